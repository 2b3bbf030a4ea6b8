#include "TFProperty.h"

#include "Settings.h"
#include "TFCmStatus.h"

#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrix::gui {
namespace {

QPointer<QWidget> gMainWindow;

} // namespace

QString PropertySizeText(long long totalBytes) {
    if (totalBytes <= 1024)
        return QString::number(totalBytes) + " B";
    return QString::number(totalBytes / 1024) + " KB";
}

QString PropertyTimeText(long long seconds) {
    if (seconds < 2)
        seconds = 2;
    return QString::number(seconds / 60) + "min : " + QString::number(seconds % 60) + "s";
}

std::optional<long long> EstimateSeconds(long long totalBytes, const std::string& speed) {
    int bits = 0;
    if (!ParseDecimal(QString::fromStdString(speed), &bits) || bits < 10)
        return std::nullopt;
    return totalBytes / (bits / 10);
}

TFProperty::TFProperty(QWidget* parent)
    : QDialog(parent) {
    setObjectName("FProperty");
    setWindowTitle("Properties");
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    Size = new QLabel(this);
    Size->setObjectName("Size");
    Time = new QLabel(this);
    Time->setObjectName("Time");
    Button1 = new QPushButton("Close", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });

    auto* form = new QFormLayout;
    form->addRow("File name(s)", ListBox1);
    form->addRow("Total File size", Size);
    form->addRow("Estimated download time", Time);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    resize(331, 137 + 60);
}

void TFProperty::SetMainWindow(QWidget* mainWindow) {
    gMainWindow = mainWindow;
}

void TFProperty::Fill(const QString& names, long long totalBytes,
                      std::optional<long long> seconds) {
    QStringList lines = names.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    ListBox1->clear();
    ListBox1->addItems(lines);
    Size->setText(PropertySizeText(totalBytes));
    // Without a usable line speed there is nothing to estimate.
    Time->setText(seconds ? PropertyTimeText(*seconds) : QStringLiteral("unknown"));
}

void TFProperty::ShowFiles(const QString& names, long long totalBytes,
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
