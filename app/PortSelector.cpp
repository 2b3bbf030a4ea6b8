#include "PortSelector.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace kestrix::gui {

TPortSelector::TPortSelector(QWidget* parent)
    : QComboBox(parent) {
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The selector takes the toolbar's spare room: a long path is shortened only where the
    // window is too narrow for it, and ports that come and go do not move the buttons after it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setItemDelegate(new TPortListDelegate(this));
}

namespace {
// The item data that marks a port that is not there now.
constexpr int kAbsentRole = Qt::UserRole + 1;
} // namespace

void TPortListDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(kAbsentRole).toBool())
        option->text = TPortSelector::AbsentText(option->text);
}

void TPortSelector::SetPorts(const QStringList& items, int index, const QString& absent) {
    // An open list is opened again around the new items: left open it keeps its old height
    // (one row, with "Auto" cut off, after a port appeared in an empty list).
    const bool open = view()->isVisible();
    if (open)
        hidePopup();
    clear();
    addItems(items);
    for (int i = 0; i < count(); ++i)
        setItemData(i, items[i], Qt::ToolTipRole);
    if (!absent.isEmpty()) {
        addItem(absent);
        const int last = count() - 1;
        setItemData(last, AbsentText(absent), Qt::ToolTipRole);
        setItemData(last, true, kAbsentRole);
        setItemData(last, palette().brush(QPalette::Disabled, QPalette::Text), Qt::ForegroundRole);
        if (index < 0)
            index = last;
    }
    setCurrentIndex(index);
    updateGeometry();
    if (open)
        showPopup();
}

bool TPortSelector::CurrentIsAbsent() const {
    return currentIndex() >= 0 && itemData(currentIndex(), kAbsentRole).toBool();
}

QString TPortSelector::AbsentPort() const {
    const int last = count() - 1;
    return last >= 0 && itemData(last, kAbsentRole).toBool() ? itemText(last) : QString();
}

QString TPortSelector::AbsentText(const QString& port) {
    return tr("%1 (not present)").arg(port);
}

QStringList TPortSelector::Ports() const {
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

int TPortSelector::WidestWidth() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QSize text(fontMetrics().averageCharWidth() * kWidestCharacters, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, this).width();
}

QSize TPortSelector::sizeHint() const {
    QSize size = QComboBox::sizeHint();
    // Room for the mark of a port that is not there (and for the few pixels the label keeps
    // clear inside the field, see TextRect).
    if (!AbsentPort().isEmpty())
        size.rwidth() += fontMetrics().horizontalAdvance(AbsentText("")) + 6;
    size.setWidth(std::min(size.width(), WidestWidth()));
    return size;
}

QSize TPortSelector::minimumSizeHint() const {
    QSize size = QComboBox::minimumSizeHint();
    size.setWidth(std::min(size.width(), WidestWidth()));
    return size;
}

void TPortSelector::showPopup() {
    // The list opens as wide as its longest path (within the screen), whatever the selector's
    // own width.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest =
            std::max(widest, view()->sizeHintForIndex(model()->index(i, modelColumn())).width());
    widest += 2 * view()->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    if (const QScreen* s = screen())
        widest = std::min(widest, s->availableGeometry().width());
    view()->setMinimumWidth(std::max(widest, width()));
    QComboBox::showPopup();
}

QRect TPortSelector::TextRect() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The style draws the label a few pixels inside the edit field.
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this)
        .adjusted(2, 0, -4, 0);
}

QString TPortSelector::ShownText() const {
    // An absent port keeps its mark in sight: the path is shortened, not the mark.
    if (CurrentIsAbsent()) {
        const QString mark = AbsentText("");
        const int room = TextRect().width() - fontMetrics().horizontalAdvance(mark);
        return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, std::max(room, 0)) + mark;
    }
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, TextRect().width());
}

void TPortSelector::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    opt.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

bool TPortSelector::event(QEvent* event) {
    // A shortened port: the tool tip gives its whole path below the selector's hint.
    if (event->type() == QEvent::ToolTip && ShownText() != currentText()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QString tip = toolTip();
        tip += (tip.isEmpty() ? "" : "\n") +
               (CurrentIsAbsent() ? AbsentText(currentText()) : currentText());
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QComboBox::event(event);
}

} // namespace kestrix::gui
