// Synchronize and WaitUntil for hosts without an event loop of their own (the command-line
// tool, the tests): work handed over by a transfer thread waits in a queue until the main
// thread pumps it.
#pragma once

#include "link/transfer/TransferJob.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrix {

class MainThreadQueue {
public:
    // The thread that constructs the queue is its main thread.
    MainThreadQueue();

    // Runs fn on the main thread and returns after it has run. On the main thread itself it
    // runs fn at once.
    void Synchronize(const std::function<void()>& fn);

    // Runs every queued call, waiting up to timeout for the first one. Main thread only.
    // Returns the number of calls run.
    int Pump(std::chrono::milliseconds timeout);

    // Pumps until done() holds. Main thread only.
    void WaitUntil(const std::function<bool()>& done);
    // Pumps until thread has Finished(): ServerHost::WaitForTransfer for the hosts on a queue.
    void WaitForTransfer(const TransferThread& thread) {
        WaitUntil([&] { return thread.Finished(); });
    }

    bool OnMainThread() const { return std::this_thread::get_id() == main_; }

private:
    struct Call {
        const std::function<void()>* fn;
        bool done = false;
        std::exception_ptr error;
    };

    std::thread::id main_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Call*> calls_;
};

} // namespace kestrix
