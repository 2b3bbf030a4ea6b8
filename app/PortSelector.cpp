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
}

void TPortSelector::SetPorts(const QStringList& items, int index) {
    clear();
    addItems(items);
    for (int i = 0; i < count(); ++i)
        setItemData(i, items[i], Qt::ToolTipRole);
    setCurrentIndex(index);
    updateGeometry();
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
        tip += (tip.isEmpty() ? "" : "\n") + currentText();
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QComboBox::event(event);
}

} // namespace kestrix::gui
