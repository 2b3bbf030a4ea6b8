/*
 * Runs jobs on one thread whose stack holds the connection object, its host and the hand-over
 * queue. The constructor returns once their pointers are published; Post then appends a job and
 * wakes the queue, Run takes jobs out one by one, and each outcome goes back as a queued call to
 * the GUI thread. mutex_ guards the job list and the stop flag, which both threads touch. Host
 * turns the connection's calls into signals and waits by pumping the queue, so a transfer can hand
 * over work meanwhile.
 */
#include "ConnectionWorker.h"

#include "link/server/MainThreadQueue.h"
#include "link/server/XModemServer.h"

#include <QMetaObject>
#include <QMetaType>

#include <atomic>
#include <condition_variable>
#include <utility>

namespace kestrix::gui {

// The connection's host on the connection thread: what the connection tells it leaves as the
// worker's signals; transfer hand-overs wait in the thread's queue.
class TConnectionWorker::Host final : public ServerHost {
public:
    Host(TConnectionWorker& worker, MainThreadQueue& queue)
        : worker_(worker)
        , queue_(queue) {}

    void SetConnected(bool connected) override { emit worker_.connectedChanged(connected); }
    void SetHomeCaption(const std::string& familyCode) override {
        emit worker_.homeCaptionChanged(familyCode);
    }
    void SetRomRevision(const std::string& revision) override {
        emit worker_.romRevisionChanged(revision);
    }
    void ShowWaitPanel(bool visible) override { emit worker_.waitPanelShown(visible); }
    // The GUI thread paints on its own while this thread talks to the calculator.
    void ProcessPendingEvents() override {}
    void ShowStatus(const StatusReport& report) override { emit worker_.statusReport(report); }
    bool AskOkCancel(const std::string& text, const std::string& caption) override {
        return worker_.Ask(text, caption);
    }
    void Inform(const std::string& text, const std::string& caption) override {
        worker_.Tell(text, caption);
    }

    StatusEnd ExecuteStatus(const std::string& caption, bool showCancel) override {
        // Cleared before the request goes out: cleared afterwards, it could wipe the answer of a
        // view that closed at once, and the wait would not end. Zero stands for no answer yet.
        viewEnd_ = 0;
        emit worker_.statusViewRequested(caption, showCancel);
        queue_.WaitUntil([this] { return viewEnd_ != 0; });
        return static_cast<StatusEnd>(viewEnd_.load());
    }
    // No view to wait for: the transfer's own EventKind::Finished event ends the wait.
    StatusEnd ExecuteQuietStatus(const std::string&) override {
        quiet_ = true;
        quietFinished_ = false;
        emit worker_.quietViewOpened();
        queue_.WaitUntil([this] { return quietFinished_; });
        quiet_ = false;
        emit worker_.quietViewClosed();
        return StatusEnd::Finished;
    }
    void UpdateStatus(const TransferEvent& event) override {
        if (quiet_ && event.Kind == EventKind::Finished)
            quietFinished_ = true;
        emit worker_.transferEvent(event);
    }
    void Synchronize(const std::function<void()>& fn) override { queue_.Synchronize(fn); }
    void WaitForTransfer(const TransferThread& thread) override {
        queue_.WaitForTransfer(thread);
        emit worker_.transferEnded();
    }

    // From the GUI thread.
    void ViewClosed(StatusEnd end) {
        viewEnd_ = static_cast<int>(end);
        queue_.Wake();
    }

private:
    TConnectionWorker& worker_;
    MainThreadQueue& queue_;
    std::atomic<int> viewEnd_{0};
    // Connection thread only.
    bool quiet_ = false;
    bool quietFinished_ = false;
};

TConnectionWorker::TConnectionWorker(QObject* parent)
    : QObject(parent) {
    // Signals from the connection thread reach GUI objects queued, and Qt must know these types to
    // copy the arguments.
    qRegisterMetaType<std::string>();
    qRegisterMetaType<kestrix::TransferEvent>();
    qRegisterMetaType<kestrix::StatusReport>();
    std::condition_variable started;
    // Taken before the thread starts and released only inside wait, so the thread cannot set the
    // pointers and notify before the constructor is waiting.
    std::unique_lock lock(mutex_);
    thread_ = std::thread([this, &started] {
        MainThreadQueue queue;
        Host host(*this, queue);
        TXModemServer server(host);
        {
            std::lock_guard ready(mutex_);
            queue_ = &queue;
            host_ = &host;
            server_ = &server;
        }
        started.notify_one();
        Run();
        // Cleared under the lock while the objects still exist. Leaving the lambda then releases
        // the lock first and destroys server, host and queue in that order, so the host and its
        // queue outlive the server that uses them.
        std::lock_guard gone(mutex_);
        queue_ = nullptr;
        host_ = nullptr;
        server_ = nullptr;
    });
    started.wait(lock, [this] { return server_ != nullptr; });
}

TConnectionWorker::~TConnectionWorker() {
    {
        // Jobs not yet started are dropped along with their done callbacks. The lock also keeps
        // queue_ valid for Wake, since the thread needs the same lock to clear it.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
        queue_->Wake();
    }
    thread_.join();
}

void TConnectionWorker::SetQuestions(AskOkCancelFn ask, InformFn inform) {
    ask_ = std::move(ask);
    inform_ = std::move(inform);
}

void TConnectionWorker::Post(std::function<void(TXModemServer&)> job,
                             std::function<void(std::exception_ptr)> done) {
    // Counted up here and down in Run's queued call, both on the GUI thread, so it needs no lock.
    ++pending_;
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(job), std::move(done)});
    queue_->Wake();
}

ServerHost& TConnectionWorker::ConnectionHost() const {
    return *host_;
}

void TConnectionWorker::StatusViewClosed(StatusEnd end) {
    host_->ViewClosed(end);
}

void TConnectionWorker::Run() {
    for (;;) {
        queue_->WaitUntil([this] {
            std::lock_guard lock(mutex_);
            return stopping_ || !jobs_.empty();
        });
        Job job;
        {
            std::lock_guard lock(mutex_);
            // Stopping wins over waiting jobs. Past this test the list cannot be empty: only this
            // thread takes single jobs out, and the destructor, which clears them all, sets
            // stopping_ under the same lock.
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        std::exception_ptr error;
        try {
            job.work(*server_);
        } catch (...) {
            error = std::current_exception();
        }
        // Run goes on to the next job without waiting for done. With two jobs posted and no more,
        // the first done sees pending_ at 1 and the second at 0, so Busy is already false inside
        // the last one.
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(job.done), error] {
                --pending_;
                if (done)
                    done(error);
            },
            Qt::QueuedConnection);
    }
}

// Must be called off the GUI thread, since a blocking call to one's own thread deadlocks. The wait
// keeps the locals captured by reference alive, and an exception from the question is caught there
// and raised again here, so it reaches the job and not the event loop.
bool TConnectionWorker::Ask(const std::string& text, const std::string& caption) {
    bool ok = false;
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        this,
        [&] {
            try {
                ok = ask_ && ask_(text, caption);
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
    return ok;
}

void TConnectionWorker::Tell(const std::string& text, const std::string& caption) {
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        this,
        [&] {
            try {
                if (inform_)
                    inform_(text, caption);
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

} // namespace kestrix::gui
