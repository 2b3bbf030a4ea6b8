// TFCmStatus: the small modal dialog a transfer runs under. It shows the latest status text,
// a progress bar and a Cancel button, and closes by itself when the transfer thread reports
// that it has finished. Every event text also goes to the log window.
#pragma once

#include "link/transfer/TransferEvent.h"

#include <QDialog>
#include <QPoint>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kestrix::gui {

class TFCmStatus : public QDialog {
    Q_OBJECT
public:
    explicit TFCmStatus(QWidget* parent = nullptr);

    // The window the dialog centres on; shared by every status dialog.
    static void SetMainWindow(QWidget* mainWindow);
    // Where a window of size dialog goes to be centred on the frame main (integer division
    // truncating toward zero, as the arithmetic of every dialog here).
    static QPoint CentredOn(const QRect& main, const QSize& dialog);

    // Resets caption, label, bar and Cancel, shows the dialog modally and returns 1 when a
    // finished event closed it, 2 when the user cancelled. With a waitingFor text the dialog
    // waits for something the other side sends on its own (the calculator's screen): the label
    // says what, and the bar runs as a busy indicator until the first progress after the one
    // that starts the wait; events without text leave the label as it is.
    int Execute(const QString& caption, bool showCancel, const QString& waitingFor = {});
    // True while the bar is a busy indicator.
    bool Waiting() const { return waiting_; }
    // One transfer event: appended to the log; while the dialog is open, shown in it.
    void UpdateStatus(const TransferEvent& event);

    QLabel* Label1;
    QProgressBar* ProgressBar2;
    QPushButton* BitBtn1;
    QTimer* Timer1;

    // The designed size of the dialog, which a long title widens.
    static constexpr QSize kDesignedSize{208, 110};

public slots:
    // Esc, the Cancel button and the close box: refused while Cancel is disabled.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Widens the dialog so that its title can be read whole.
    void FitTitle();
    bool waiting_ = false;
    bool waitStarted_ = false;
};

// Where the dialog goes when no main window is known.
inline constexpr QPoint kStatusDesignedPosition{285, 234};

} // namespace kestrix::gui
