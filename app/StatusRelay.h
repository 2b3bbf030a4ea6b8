// TStatusRelay: the window's side of a transfer's status reports while the call into the
// connection runs on the connection worker's thread.
//
// That thread starts a transfer thread and then asks for the status dialog; the transfer
// thread may report before the dialog is open. Such early events are held and shown once it
// is, so that an early finished event still closes it. Events after the dialog closed (a
// cancelled transfer winding down) only reach the log, as the dialog does with them.
//
// Threads: GUI thread only.
#pragma once

#include "link/server/StatusReport.h"
#include "link/transfer/TransferEvent.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <vector>

namespace kestrix::gui {

class TFCmStatus;

// The status bar's words for what the connection reports: the user's words ("Opening HOME",
// "Sending AA"), translated, where the report's own text is the protocol's ("Change current
// dir to \\", "Sending PUT command"). Empty for StatusKind::Clear.
class TStatusWords {
    Q_DECLARE_TR_FUNCTIONS(TStatusWords)
public:
    // home: what the window calls the calculator's root directory.
    static QString Text(const StatusReport& report, const QString& home);
};

class TStatusRelay {
public:
    explicit TStatusRelay(TFCmStatus* dialog)
        : dialog_(dialog) {}

    // A call into the connection starts or ends on the connection worker.
    void BeginExchange();
    void EndExchange();
    // The connection thread has waited for the end of its transfer thread: every event of that
    // transfer has been delivered.
    void TransferEnded() { phase_ = Phase::Before; }

    // The status dialog for a transfer: 1 when its finished event closed it, 2 when cancelled.
    int Execute(const QString& caption, bool showCancel);
    // The next status dialog of this exchange waits for what the calculator sends on its own
    // (the screen): it shows text and a busy bar while it waits (see TFCmStatus::Execute).
    void WaitFor(const QString& text) { waitingFor_ = text; }
    // A transfer shown by no dialog (the identification copy of a connect): from Open to Close
    // its events only reach the log.
    void OpenQuiet();
    void CloseQuiet();
    // The status view of a transfer asked for with a dialog, shown by none (a preview's fetch):
    // its events only reach the log, and finished runs once its finished event has come (at
    // once when it came before).
    void ExecuteQuietly(std::function<void()> finished);
    // One event from a transfer thread.
    void Update(const TransferEvent& event);

private:
    void Deliver(const TransferEvent& event);

    enum class Phase { Before, Open, After };
    TFCmStatus* dialog_;
    bool inExchange_ = false;
    Phase phase_ = Phase::Before;
    std::vector<TransferEvent> early_;
    std::function<void()> quietFinished_;
    QString waitingFor_;
};

} // namespace kestrix::gui
