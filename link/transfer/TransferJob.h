// A block transfer as a job, and the one thread that runs it.
//
// A job (the sender TYModemTX, the receiver TYModemRX, the screen receiver TSRX) is a plain
// object with no thread of its own: Run(stop, events) does the whole transfer on the calling
// thread and returns its TransferOutcome. TransferThread runs one job on a thread of its own,
// owns both, and joins in its own destructor before the job goes, so no job can be destroyed
// while its run still uses it.
//
// Events. A job reports through TransferEvents: every event is handed to the creator's main
// thread with the Synchronizer and the job blocks until it has been delivered; EventKind::Finished
// is the last event of every run, successful or not. The creator therefore has to keep delivering
// until Finished() holds, after a stop request too (the job still raises EventKind::Error and
// EventKind::Finished). The pattern:
//
//     TransferThread thread(std::make_unique<TYModemTX>(port, path, smallBlocks),
//                           TransferEvents(callback, sync));
//     host.ExecuteStatus(caption, true);     // returns on EventKind::Finished, or early on Cancel
//     thread.RequestStop();                  // harmless when the run has already ended
//     host.WaitForTransfer(thread);          // delivers events until Finished()
//     const TransferOutcome outcome = thread.Join();
//
// Destroying a TransferThread requests the stop and joins, so it blocks while the job waits
// in Notify for a main thread that does not deliver: wait for Finished() first.
#pragma once

#include "link/serial/Serial.h"
#include "link/transfer/Checks.h"
#include "link/transfer/TransferEnd.h"
#include "link/transfer/TransferEvent.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace kestrix {

// Runs a call on the creator's main thread and returns when it has run.
using Synchronizer = std::function<void(const std::function<void()>&)>;

// How one run of a job ended.
struct TransferOutcome {
    // Done: the other side acknowledged the end of the transfer (the screen receiver: the whole
    // stream arrived). A run that did not end well is Cancelled when a stop request came, else
    // LineLost when the connection error ended it, else PcFileFailed when the PC file failed
    // (fileError), else Failed. Never Declined: a declined put does not run.
    TransferEnd end = TransferEnd::Failed;
    // The text of the error that ended a failed run (also its last EventKind::Error event); empty
    // when the run succeeded.
    std::string failure;
    // The connection error ended the run: a broken line, a peer that stopped answering, or a
    // stop request, which the job honours with it. The creator's connection counts as lost in
    // each case, although only the first two end the run as LineLost.
    bool connectionLost = false;
    // The errno of a failure of the PC file (open, write, rename), 0 when the file did not fail:
    // a full disk (ENOSPC) is worth telling apart.
    int fileError = 0;
    // Bytes sent, or accepted from the other side.
    long long bytes = 0;
    // How many times a block had to come again: a block the receiver refused (or, receiving, a
    // header byte that was noise, a block that repeated the one before). Any at all in the 8-bit
    // sum mode means a noisy line, where two errors in one block can cancel out in the sum.
    int retriedBlocks = 0;
    // The check of the transfer's blocks (the sum after a CRC request went unanswered).
    CheckMode mode = kCheckByteSum;
    // Sender: the receiver has sent its start byte; from here on it may store something, also
    // when the transfer fails (it stores what it got when noise reads as an EOT).
    bool started = false;
    // Sender: every block was acknowledged and the end of transfer was sent; a failure from here
    // on is an EOT that was never acknowledged, although the receiver may have stored everything.
    bool allBlocksSent = false;
    // Memory mode: the data of the blocks accepted, in order, padding included (also of a failed
    // run). The screen receiver: the stream, empty when it was incomplete.
    std::string data;

    explicit operator bool() const { return end == TransferEnd::Done; }
};

// The channel from a job to its creator.
class TransferEvents {
public:
    // An unset callback drops every event; an unset synchronizer calls the callback on the job's
    // own thread.
    TransferEvents() = default;
    TransferEvents(TransferEventCallback callback, Synchronizer sync)
        : callback_(std::move(callback))
        , sync_(std::move(sync)) {}

    // Hands one event to the main thread and waits until it has been delivered.
    void Notify(const std::string& text, EventKind kind, long long position = 0, long long max = 0,
                int spare = 0) const;
    // Notify for the failure handlers: a host that throws must not stop the clean-up.
    void NotifyQuietly(const std::string& text, EventKind kind) const;
    // Raises EventKind::Progress with ProgressText; nothing when total is not above zero.
    void ReportProgress(long long done, long long total,
                        std::chrono::steady_clock::time_point start) const;

private:
    TransferEventCallback callback_;
    Synchronizer sync_;
};

// What the three jobs share: the port they borrow, the name of the PC file, and the ending of a
// failed run.
class BlockJob {
public:
    virtual ~BlockJob() = default;
    BlockJob(const BlockJob&) = delete;
    BlockJob& operator=(const BlockJob&) = delete;

    // The whole transfer, on the calling thread. A stop request is honoured at the job's fixed
    // points (see YModem.h). A run that fails sends the other side CAN bytes and pauses so
    // that the calculator sees the end; EventKind::Finished is its last event in every case.
    TransferOutcome Run(std::stop_token stop, const TransferEvents& events);

protected:
    // cancelBytes: the CAN bytes a failed run sends the other side.
    BlockJob(PortHandle port, std::string fileName, int cancelBytes)
        : port_(port)
        , fileName_(std::move(fileName))
        , cancelBytes_(cancelBytes) {}

    // The job's own work; throwing ends the run as a failure. It records what it learns in
    // outcome as it goes, so that a failed run still returns the bytes and the counts so far.
    virtual void Transfer(std::stop_token stop, const TransferEvents& events,
                          TransferOutcome& outcome) = 0;

    PortHandle port_;
    std::string fileName_;

private:
    int cancelBytes_;
};

// Runs one job on a thread of its own. Final: the thread is its last member, so it joins in
// this class's destructor, before the job and the outcome it writes go away.
class TransferThread final {
public:
    TransferThread(std::unique_ptr<BlockJob> job, TransferEvents events);
    ~TransferThread() = default;
    TransferThread(const TransferThread&) = delete;
    TransferThread& operator=(const TransferThread&) = delete;

    // Asks the run to stop at its next check point. Any thread; harmless after the end.
    void RequestStop() { thread_.request_stop(); }
    // True once the run has raised EventKind::Finished and returned.
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // Blocks until Finished() without serving any hand-over: only for a thread other than the
    // one that delivers the job's events.
    void WaitFinished() const { finished_.wait(false, std::memory_order_acquire); }
    // Calls wake once the run has finished (at once when it has): on the job's thread, so wake
    // must not block; it tells a waiting thread to look at Finished() again. One wake at a time.
    void OnFinished(std::function<void()> wake) const;
    // Waits for the thread to end and returns how the run ended. Once; deliver the job's
    // events until Finished() first (see above).
    TransferOutcome Join();

private:
    std::unique_ptr<BlockJob> job_;
    TransferEvents events_;
    TransferOutcome outcome_;
    std::atomic<bool> finished_{false};
    mutable std::mutex endMutex_; // between the run's end and OnFinished
    mutable std::function<void()> onFinished_;
    std::jthread thread_;
};

} // namespace kestrix
