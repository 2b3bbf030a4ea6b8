#include "link/transfer/TransferJob.h"

#include "link/transfer/ControlBytes.h"
#include "link/transfer/YModem.h"
#include "support/Errors.h"

namespace kestrix {
namespace {

// After a failure the calculator needs a moment to see the CAN bytes and leave its transfer.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr auto kFailurePause = std::chrono::milliseconds(0); // no calculator on a fuzzed line
#else
constexpr auto kFailurePause = std::chrono::milliseconds(2000);
#endif

bool IsConnectionError(const std::exception& e) {
    return dynamic_cast<const ConnectionError*>(&e) != nullptr;
}

// A run that did not end well ended for one reason: the stop request first (a Cancel is never a
// lost line), then the line, then the PC file.
TransferEnd EndOfRun(const TransferOutcome& outcome, const std::stop_token& stop) {
    if (outcome.end == TransferEnd::Done)
        return TransferEnd::Done;
    if (stop.stop_requested())
        return TransferEnd::Cancelled;
    if (outcome.connectionLost)
        return TransferEnd::LineLost;
    if (outcome.fileError != 0)
        return TransferEnd::PcFileFailed;
    return TransferEnd::Failed;
}

} // namespace

void TransferEvents::Notify(const std::string& text, EventKind kind, long long position,
                            long long max, int spare) const {
    if (!callback_)
        return;
    const TransferEvent pending{text, kind, position, max, spare};
    if (sync_)
        sync_([&] { callback_(pending); });
    else
        callback_(pending);
}

void TransferEvents::NotifyQuietly(const std::string& text, EventKind kind) const {
    try {
        Notify(text, kind);
    } catch (...) {
        // The run is ending anyway; the host's trouble must not keep the calculator waiting.
    }
}

void TransferEvents::ReportProgress(long long done, long long total,
                                    std::chrono::steady_clock::time_point start) const {
    if (total <= 0)
        return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    Notify(ProgressText(done, total, elapsed), EventKind::Progress, done, total, 0);
}

TransferOutcome BlockJob::Run(std::stop_token stop, const TransferEvents& events) {
    TransferOutcome outcome;
    try {
        Transfer(stop, events, outcome);
    } catch (const std::exception& e) {
        outcome.end = TransferEnd::Failed;
        outcome.failure = e.what();
        outcome.connectionLost = IsConnectionError(e);
        events.NotifyQuietly(e.what(), EventKind::Error);
        try {
            WritePort(port_, std::string(static_cast<size_t>(cancelBytes_), kCAN));
        } catch (const std::exception& gone) {
            // The line is gone; there is nobody left to cancel.
            outcome.connectionLost = outcome.connectionLost || IsConnectionError(gone);
        }
        // A calculator behind a device that is gone cannot be waited for.
        if (!PortGone(port_))
            std::this_thread::sleep_for(kFailurePause);
    }
    outcome.end = EndOfRun(outcome, stop);
    events.NotifyQuietly("", EventKind::Finished);
    return outcome;
}

TransferThread::TransferThread(std::unique_ptr<BlockJob> job, TransferEvents events)
    : job_(std::move(job))
    , events_(std::move(events))
    , thread_([this](std::stop_token stop) {
        outcome_ = job_->Run(stop, events_);
        std::lock_guard lock(endMutex_);
        finished_.store(true, std::memory_order_release);
        finished_.notify_all();
        if (onFinished_)
            onFinished_();
    }) {}

void TransferThread::OnFinished(std::function<void()> wake) const {
    std::lock_guard lock(endMutex_);
    if (Finished())
        wake();
    else
        onFinished_ = std::move(wake);
}

TransferOutcome TransferThread::Join() {
    if (thread_.joinable())
        thread_.join();
    return std::move(outcome_);
}

} // namespace kestrix
