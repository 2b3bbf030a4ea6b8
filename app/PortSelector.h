// TPortSelector: the port selector of the tool bar. Device paths can be long
// (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0): the selector grows with
// its ports up to a limit, beyond which the shown port is shortened in the middle, where such
// names differ least, and the whole path is given in the tool tip. The open list shows every
// path whole.
#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

namespace kestrix::gui {

// Draws the rows of the selector's open list: a port that is not there now with its mark, as
// the closed selector shows it, so that it does not look like a live one.
class TPortListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Public so that what a row shows can be read back.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class TPortSelector : public QComboBox {
    Q_OBJECT
public:
    explicit TPortSelector(QWidget* parent = nullptr);

    // Replaces the items (each with its whole path as tool tip) and selects index (-1: none).
    // A non-empty absent is a port the user chose that is not there now (unplugged): it is
    // listed last, greyed and marked, and selected when index is -1, so that the choice is
    // neither lost nor replaced by an empty text.
    void SetPorts(const QStringList& items, int index, const QString& absent = {});
    QStringList Ports() const;
    // Whether the selected item is a port that is not there now.
    bool CurrentIsAbsent() const;
    // The port listed as not there now ("" when none is).
    QString AbsentPort() const;
    // The mark of a port that is not there: "/dev/ttyUSB0 (not present)".
    static QString AbsentText(const QString& port);
    // The text the closed selector shows: the current port, shortened in the middle to fit.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

    // The widest the selector asks to be, in average characters of its font (a toolbar with
    // room to spare gives it more).
    static constexpr int kWidestCharacters = 34;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect TextRect() const;
    int WidestWidth() const;
};

} // namespace kestrix::gui
