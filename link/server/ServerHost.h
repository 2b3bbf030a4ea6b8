// The narrow interface through which the connection object reaches the program that hosts it:
// the main window in the GUI, the terminal in kestrix-cli, a recording fake in the tests.
//
// Threads: every call is made on the host's connection thread, the one that owns the connection
// object and pumps the host's queue (the tool's main thread, a runner port's thread, the window's
// connection worker), except Synchronize, which a transfer thread uses to have work run on that
// thread. A host with a GUI thread of its own turns the calls into queued signals to it.
#pragma once

#include "link/server/StatusReport.h"
#include "link/transfer/TransferEvent.h"
#include "link/transfer/TransferJob.h"

#include <functional>
#include <string>

namespace kestrix {

// How the status view of a transfer closed.
enum class StatusEnd {
    Finished = 1,  // the transfer's EventKind::Finished event closed it
    Cancelled = 2, // the user cancelled (or the view could not be shown)
};

class ServerHost {
public:
    virtual ~ServerHost() = default;

    // The connected state and its display. Called after every acknowledged command packet,
    // on Quit, after a connect attempt, and when the line fails.
    virtual void SetConnected(bool connected) = 0;
    // The calculator family code ("T1", "T2" or empty) for the root caption that shows it. The
    // connection keeps the family itself (TXModemServer::Family); this is for display.
    virtual void SetHomeCaption(const std::string& familyCode) = 0;
    // The calculator's ROM revision text (empty while unknown).
    virtual void SetRomRevision(const std::string& revision) = 0;
    // The "please wait while connecting" panel around the opening of a port.
    virtual void ShowWaitPanel(bool visible) = 0;
    // Lets the host repaint in the middle of a synchronous exchange (not act on the user's
    // input: that would start a second exchange inside this one).
    virtual void ProcessPendingEvents() = 0;

    // What the connection is doing now (StatusKind::Clear: that step is over).
    virtual void ShowStatus(const StatusReport& report) = 0;
    // An OK/Cancel question; true for OK.
    virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;
    // An information box with an OK button.
    virtual void Inform(const std::string& text, const std::string& caption) = 0;

    // The modal status view of a transfer, until an EventKind::Finished event closes it or the user
    // cancels. While it runs, the host delivers Synchronize calls.
    virtual StatusEnd ExecuteStatus(const std::string& caption, bool showCancel) = 0;
    // The same wait for a transfer the user did not ask for (the connect's copy of the
    // calculator's version): the user can still cancel it, but nothing of it is shown; its
    // events still arrive at UpdateStatus, and are not shown either. A host that shows no
    // status view has nothing to hide.
    virtual StatusEnd ExecuteQuietStatus(const std::string& caption) {
        return ExecuteStatus(caption, true);
    }
    // One transfer event, on the main thread, in the order the thread raised them.
    virtual void UpdateStatus(const TransferEvent& event) = 0;

    // Runs fn on the main thread and returns when it has run. Called from transfer threads; the
    // host must keep serving these calls while ExecuteStatus runs and while it waits for a
    // transfer to end (WaitForTransfer).
    virtual void Synchronize(const std::function<void()>& fn) = 0;
    // Returns once thread has Finished(), its Synchronize calls delivered meanwhile: by the
    // calling thread when that is the one that serves them, otherwise by the thread that does.
    virtual void WaitForTransfer(const TransferThread& thread) = 0;
};

} // namespace kestrix
