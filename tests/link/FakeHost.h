// A host that records every call the connection object makes, and answers questions from a
// script. Its Synchronize and WaitForTransfer run on a MainThreadQueue like the command-line
// host.
#pragma once

#include "link/server/MainThreadQueue.h"
#include "link/server/ServerHost.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrix::test {

class FakeHost : public ServerHost {
public:
    void SetConnected(bool connected) override {
        Record(std::string("connected ") + (connected ? "1" : "0"));
        this->connected = connected;
    }
    void SetHomeCaption(const std::string& family) override {
        Record("home " + family);
        familyCode = family;
    }
    void SetRomRevision(const std::string& revision) override {
        Record("rom " + revision);
        romRevision = revision;
    }
    void ShowWaitPanel(bool visible) override { Record(visible ? "panel 1" : "panel 0"); }
    void ProcessPendingEvents() override {}
    void ShowStatus(const StatusReport& report) override {
        Record("status " + report.text);
        statuses.push_back(report.text);
        reports.push_back(report);
    }
    bool AskOkCancel(const std::string& text, const std::string& caption) override {
        Record("ask " + caption + ": " + text);
        return answerOk;
    }
    void Inform(const std::string& text, const std::string& caption) override {
        Record("inform " + caption + ": " + text);
    }
    StatusEnd ExecuteStatus(const std::string& caption, bool showCancel) override {
        Record("execute " + caption + (showCancel ? " cancel" : ""));
        return RunStatus();
    }
    StatusEnd ExecuteQuietStatus(const std::string& caption) override {
        Record("execute quietly " + caption);
        return RunStatus();
    }
    StatusEnd RunStatus() {
        statusOpen = true;
        statusResult.reset();
        queue.WaitUntil([&] {
            // The user presses Cancel as soon as enough events have arrived, unless the
            // transfer has finished first.
            if (cancelAfterEvents >= 0 && eventCount >= cancelAfterEvents && !statusResult)
                statusResult = StatusEnd::Cancelled;
            return statusResult.has_value();
        });
        statusOpen = false;
        return *statusResult;
    }
    void UpdateStatus(const TransferEvent& event) override {
        events.push_back(event);
        ++eventCount;
        if (statusOpen && event.Kind == EventKind::Finished)
            statusResult = StatusEnd::Finished;
    }
    void Synchronize(const std::function<void()>& fn) override { queue.Synchronize(fn); }
    void WaitForTransfer(const TransferThread& thread) override { queue.WaitForTransfer(thread); }

    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }

    bool connected = false;
    std::string familyCode = "?";
    std::string romRevision = "?";
    bool answerOk = true;
    int cancelAfterEvents = -1; // >= 0: the user presses Cancel once this many events arrived
    std::vector<std::string> statuses;
    std::vector<StatusReport> reports;
    std::vector<TransferEvent> events;

private:
    void Record(const std::string& call) {
        std::lock_guard lock(mutex);
        calls.push_back(call);
    }

    MainThreadQueue queue;
    std::mutex mutex;
    std::vector<std::string> calls;
    bool statusOpen = false;
    std::optional<StatusEnd> statusResult;
    int eventCount = 0;
};

// How a job run under a host's status view ended.
struct Ran {
    StatusEnd view;
    TransferOutcome outcome;
};

// Runs job on a transfer thread the way the connection does: the status view until
// EventKind::Finished (or Cancel), then the stop request, the wait that delivers the last events,
// and the join.
inline Ran RunUnderStatus(FakeHost& host, std::unique_ptr<BlockJob> job) {
    TransferThread thread(
        std::move(job),
        TransferEvents([&host](const TransferEvent& e) { host.UpdateStatus(e); },
                       [&host](const std::function<void()>& fn) { host.Synchronize(fn); }));
    const StatusEnd view = host.ExecuteStatus("Transfer", true);
    thread.RequestStop();
    host.WaitForTransfer(thread);
    return {view, thread.Join()};
}

} // namespace kestrix::test
