// Synchronize and WaitUntil for hosts without an event loop of their own (the command-line
// tool, the many-port runner's ports, the tests): work handed over by a transfer thread waits
// in a queue until the main thread pumps it.
//
// The main thread sleeps until there is something to do: a hand-over, or a wake-up that says a
// condition it waits for may have changed. Whatever changes such a condition from another
// thread wakes the queue: the end of a transfer (WaitForTransfer arranges it), a signal or a
// cancel (WakeAll). Nothing polls.
#pragma once

#include "link/transfer/TransferJob.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrix {

class MainThreadQueue {
public:
    // The thread that constructs the queue is its main thread.
    MainThreadQueue();
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Runs fn on the main thread and returns after it has run. On the main thread itself it
    // runs fn at once.
    void Synchronize(const std::function<void()>& fn);

    // Runs every queued call, waiting up to timeout for the first one. Main thread only.
    // Returns the number of calls run.
    int Pump(std::chrono::milliseconds timeout);

    // Runs the queued calls until done() holds, sleeping between them until a call comes or the
    // queue is woken. done is asked again after every call and every wake-up. Main thread only.
    void WaitUntil(const std::function<bool()>& done);
    // WaitUntil thread has Finished(), woken by the thread's end: ServerHost::WaitForTransfer
    // for the hosts on a queue.
    void WaitForTransfer(const TransferThread& thread);

    // Tells the main thread to ask its condition again. Any thread; never blocks for long.
    void Wake();
    // Wake for every queue that exists: after a change that any of them may wait for (a signal
    // taken, a cancel of many ports).
    static void WakeAll();

    bool OnMainThread() const { return std::this_thread::get_id() == main_; }

private:
    struct Call {
        const std::function<void()>* fn;
        bool done = false;
        std::exception_ptr error;
    };
    // Runs the calls queued now; called with lock held, returns with it held.
    int RunQueued(std::unique_lock<std::mutex>& lock);

    std::thread::id main_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Call*> calls_;
    std::uint64_t wakes_ = 0;
};

} // namespace kestrix
