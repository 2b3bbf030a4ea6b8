#include "TFProperty.h"

#include "TFCmStatus.h"
#include "TLogForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <charconv>

namespace kestrix::gui {
namespace {

QPointer<QWidget> gMainWindow;

// The serial line sends a start bit, eight data bits and a stop bit for every byte.
constexpr long long kBitsPerByte = 10;
// No copy is announced as quicker than this, however small.
constexpr long long kShortestEstimate = 2;

QLabel* Caption(QWidget* parent, const char* text, int x, int y, int width) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, width, 16);
    return label;
}

} // namespace

std::string PropertySizeText(long long totalBytes) {
    if (totalBytes <= 1024)
        return std::to_string(totalBytes) + " B";
    return std::to_string(totalBytes / 1024) + " KB";
}

std::string PropertyTimeText(std::optional<long long> seconds) {
    if (!seconds)
        return "unknown";
    const long long s = std::max(*seconds, kShortestEstimate);
    return std::to_string(s / 60) + "min : " + std::to_string(s % 60) + "s";
}

std::optional<long long> EstimatedSeconds(long long totalBytes, const std::string& speed) {
    long long bitsPerSecond = 0;
    const char* end = speed.data() + speed.size();
    const auto [stop, error] = std::from_chars(speed.data(), end, bitsPerSecond);
    if (speed.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    const long long bytesPerSecond = bitsPerSecond / kBitsPerByte;
    if (bytesPerSecond <= 0)
        return std::nullopt;
    return totalBytes / bytesPerSecond;
}

TFProperty::TFProperty(QWidget* owner)
    : QDialog(owner) {
    setObjectName("FProperty");
    setWindowTitle("Properties");
    setModal(true);
    setFixedSize(kPropertyClientSize);

    Caption(this, "File name(s)", 8, 6, 160)->setObjectName("Label1");
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(8, 24, 169, 105);
    ListBox1->setSelectionMode(QAbstractItemView::NoSelection);

    Caption(this, "Total File size", 188, 24, 135)->setObjectName("Label2");
    Size = Caption(this, "", 196, 42, 127);
    Size->setObjectName("Size");
    Caption(this, "Estimated download time", 188, 64, 135)->setObjectName("Label3");
    Time = Caption(this, "", 196, 82, 127);
    Time->setObjectName("Time");
    for (QLabel* value : {Size, Time}) {
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    Button1 = new QPushButton("Close", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(248, 104, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
}

void TFProperty::SetMainWindow(QWidget* mainWindow) {
    gMainWindow = mainWindow;
}

void TFProperty::Fill(const std::string& names, long long totalBytes,
                      std::optional<long long> seconds) {
    ListBox1->clear();
    std::size_t start = 0;
    while (start < names.size()) {
        std::size_t end = names.find('\n', start);
        if (end == std::string::npos)
            end = names.size();
        std::string line = names.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ListBox1->addItem(DisplayText(line));
        start = end + 1;
    }
    Size->setText(QString::fromStdString(PropertySizeText(totalBytes)));
    Time->setText(QString::fromStdString(PropertyTimeText(seconds)));
}

void TFProperty::ShowFiles(const std::string& names, long long totalBytes,
                           std::optional<long long> seconds) {
    Fill(names, totalBytes, seconds);
    exec();
}

void TFProperty::showEvent(QShowEvent* event) {
    if (gMainWindow)
        move(TFCmStatus::CentredOn(gMainWindow->frameGeometry(), frameGeometry().size()));
    QDialog::showEvent(event);
}

} // namespace kestrix::gui
