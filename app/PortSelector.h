// TPortSelector: the port selector of the tool bar. Device paths can be long
// (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0): the selector grows with
// its ports up to a limit, beyond which the shown port is shortened in the middle, where such
// names differ least, and the whole path is given in the tool tip. The open list shows every
// path whole.
#pragma once

#include <QComboBox>

namespace kestrix::gui {

class TPortSelector : public QComboBox {
    Q_OBJECT
public:
    explicit TPortSelector(QWidget* parent = nullptr);

    // Replaces the items (each with its whole path as tool tip) and selects index (-1: none).
    void SetPorts(const QStringList& items, int index);
    QStringList Ports() const;
    // The text the closed selector shows: the current port, shortened in the middle to fit.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

    // The widest the selector grows, in average characters of its font.
    static constexpr int kWidestCharacters = 34;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect TextRect() const;
    int WidestWidth() const;
};

} // namespace kestrix::gui
