#include "TFProperty.h"

#include "DialogFrame.h"
#include "Settings.h"
#include "TFCmStatus.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace kestrix::gui {
namespace {

QPointer<QWidget> gMainWindow;

// The serial line sends a start bit, eight data bits and a stop bit for every byte.
constexpr int kBitsPerByte = 10;
// No copy is announced as quicker than this, however small.
constexpr long long kShortestEstimate = 2;
// Where the list of names begins, and the margin around it.
constexpr int kListTop = 24;
constexpr int kMargin = 8;

// The role of a name's item that holds its type.
constexpr int kTypeRole = Qt::UserRole + 1;
// Room between a name and its type.
constexpr int kTypeGap = 12;
// The widest the names and their types make the list.
constexpr int kWidestList = 320;

// Draws each name as the list does, with its type in the item's right end, dimmed.
class NameAndTypeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString type = index.data(kTypeRole).toString();
        if (type.isEmpty())
            return;
        painter->save();
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                          type);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString type = index.data(kTypeRole).toString();
        if (!type.isEmpty())
            size.rwidth() += kTypeGap + option.fontMetrics.horizontalAdvance(type) + 4;
        return size;
    }
};

QLabel* Label(QWidget* parent, const char* name, const QString& text, const QRect& bounds) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(bounds);
    return label;
}

} // namespace

QString PropertySizeText(long long totalBytes) {
    if (totalBytes <= 1024)
        return TFProperty::tr("%1 B").arg(totalBytes);
    return TFProperty::tr("%1 KB").arg(totalBytes / 1024);
}

QString PropertyTimeText(long long seconds) {
    if (seconds < kShortestEstimate)
        seconds = kShortestEstimate;
    return TFProperty::tr("%1min : %2s").arg(seconds / 60).arg(seconds % 60);
}

std::optional<long long> EstimateSeconds(long long totalBytes, const std::string& speed) {
    int bits = 0;
    if (!ParseDecimal(QString::fromStdString(speed), &bits) || bits < kBitsPerByte)
        return std::nullopt;
    return totalBytes / (bits / kBitsPerByte);
}

TFProperty::TFProperty(QWidget* parent)
    : QDialog(parent) {
    setObjectName("FProperty");
    setWindowTitle(tr("Properties"));
    SetDialogFrame(this);
    setModal(true);

    // The labels' column keeps its designed width unless the desktop's font needs more; the
    // dialog then grows to the right, never cutting a caption.
    constexpr int column = 168;
    const QString timeCaption = tr("Estimated download time");
    const int columnWidth = std::max(155, QFontMetrics(font()).horizontalAdvance(timeCaption) + 6);
    const int width = std::max(
        {kPropertyClientSize.width(), column + columnWidth + 8, TitleWidth(this, windowTitle())});
    // At least the designed size; larger as the user likes (or as the names need, see Fill).
    setMinimumSize(width, kPropertyClientSize.height());
    resize(width, kPropertyClientSize.height());

    QLabel* namesLabel = Label(this, "Label1", tr("File name(s)"), {8, 6, 150, 16});
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    namesLabel->setBuddy(ListBox1);
    ListBox1->setAccessibleName(tr("File names"));
    ListBox1->setGeometry(8, 24, 150, 105);
    ListBox1->setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by Tab, so that a long list of names can be read and scrolled from the keyboard;
    // Enter there still closes the dialog.
    ListBox1->setFocusPolicy(Qt::TabFocus);
    ListBox1->setItemDelegate(new NameAndTypeDelegate(ListBox1));

    columnWidth_ = columnWidth;
    label2_ = Label(this, "Label2", tr("Total File size"), {column, 24, columnWidth, 16});
    Size = Label(this, "Size", "", {column + 8, 42, columnWidth - 8, 16});
    label3_ = Label(this, "Label3", timeCaption, {column, 64, columnWidth, 16});
    Time = Label(this, "Time", "", {column + 8, 82, columnWidth - 8, 16});
    for (QLabel* value : {Size, Time}) {
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    Button1 = new QPushButton(tr("Close"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(width - 83, 104, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
}

void TFProperty::SetMainWindow(QWidget* mainWindow) {
    gMainWindow = mainWindow;
}

void TFProperty::Fill(const QString& names, long long totalBytes, std::optional<long long> seconds,
                      const QStringList& types) {
    // One line per name; the line feed after the last name adds no empty line.
    QStringList lines = names.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    ListBox1->clear();
    ListBox1->addItems(lines);
    // Each name's type beside it; the list grows wider for them, up to a limit.
    int widest = 0;
    for (int row = 0; row < ListBox1->count(); ++row) {
        QListWidgetItem* item = ListBox1->item(row);
        if (row < types.size())
            item->setData(kTypeRole, types[row]);
        widest =
            std::max(widest, ListBox1->sizeHintForIndex(ListBox1->model()->index(row, 0)).width());
    }
    const int chrome =
        2 * ListBox1->frameWidth() + 8 +
        (lines.size() > kNamesShown ? ListBox1->verticalScrollBar()->sizeHint().width() : 0);
    PlaceColumns(std::clamp(widest + chrome, 150, kWidestList));
    // Tall enough for the names, up to kNamesShown of them; never smaller than designed.
    const int rows = std::min(static_cast<int>(lines.size()), kNamesShown);
    const int rowHeight =
        ListBox1->sizeHintForRow(0) > 0 ? ListBox1->sizeHintForRow(0) : fontMetrics().height();
    const int listHeight = rows * rowHeight + 2 * ListBox1->frameWidth() + 4;
    resize(width(), std::max(minimumHeight(), kListTop + listHeight + kMargin));
    Size->setText(PropertySizeText(totalBytes));
    // Without a usable line speed there is nothing to estimate; the size is still worth seeing.
    Time->setText(seconds ? PropertyTimeText(*seconds) : tr("unknown"));
}

QString TFProperty::TypeAt(int row) const {
    const QListWidgetItem* item = ListBox1->item(row);
    return item ? item->data(kTypeRole).toString() : QString();
}

void TFProperty::PlaceColumns(int listWidth) {
    listWidth_ = listWidth;
    const int column = kMargin + listWidth + 10;
    label2_->move(column, label2_->y());
    Size->move(column + 8, Size->y());
    label3_->move(column, label3_->y());
    Time->move(column + 8, Time->y());
    resize(std::max(minimumWidth(), column + columnWidth_ + 8), height());
    ListBox1->setGeometry(kMargin, kListTop, listWidth_, height() - kListTop - kMargin);
}

void TFProperty::ShowFiles(const QString& names, long long totalBytes,
                           std::optional<long long> seconds, const QStringList& types) {
    Fill(names, totalBytes, seconds, types);
    // The dialog opens on its Close button, as before the list took the focus; Tab reaches it.
    Button1->setFocus();
    exec();
}

void TFProperty::resizeEvent(QResizeEvent* event) {
    ListBox1->setGeometry(kMargin, kListTop, listWidth_, height() - kListTop - kMargin);
    Button1->move(width() - 83, height() - 33);
    QDialog::resizeEvent(event);
}

void TFProperty::showEvent(QShowEvent* event) {
    if (gMainWindow)
        move(TFCmStatus::CentredOn(gMainWindow->frameGeometry(), frameGeometry().size()));
    QDialog::showEvent(event);
}

} // namespace kestrix::gui
