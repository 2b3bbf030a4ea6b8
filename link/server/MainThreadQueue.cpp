/*
 * Lets other threads run functions on a main thread and wait for the result. Synchronize queues a
 * pointer to a call and blocks; Pump or WaitUntil takes calls in order through RunQueued, which
 * hands back completion or an exception. A wake counter under the same mutex also ends WaitUntil's
 * sleep when no call is queued, so its condition is tested again.
 */
#include "link/server/MainThreadQueue.h"

#include <algorithm>
#include <vector>

namespace kestrix {
namespace {

// Every queue that exists, for WakeAll.
std::mutex gQueuesMutex;
std::vector<MainThreadQueue*>& Queues() {
    static std::vector<MainThreadQueue*> queues;
    return queues;
}

} // namespace

MainThreadQueue::MainThreadQueue()
    : main_(std::this_thread::get_id()) {
    std::lock_guard lock(gQueuesMutex);
    Queues().push_back(this);
}

MainThreadQueue::~MainThreadQueue() {
    std::lock_guard lock(gQueuesMutex);
    auto& queues = Queues();
    queues.erase(std::remove(queues.begin(), queues.end(), this), queues.end());
}

void MainThreadQueue::Synchronize(const std::function<void()>& fn) {
    if (OnMainThread()) {
        fn();
        return;
    }
    // The call lives on this stack frame; the pointer in the queue stays valid because this thread
    // does not return before done is set.
    Call call{&fn, false, nullptr};
    std::unique_lock lock(mutex_);
    calls_.push_back(&call);
    queued_.notify_one();
    finished_.wait(lock, [&] { return call.done; });
    if (call.error)
        std::rethrow_exception(call.error);
}

int MainThreadQueue::RunQueued(std::unique_lock<std::mutex>& lock) {
    int ran = 0;
    while (!calls_.empty()) {
        Call* call = calls_.front();
        calls_.pop_front();
        // Runs the function unlocked, so it may itself call Wake, and other threads can queue
        // calls, which this same loop then picks up.
        lock.unlock();
        try {
            (*call->fn)();
        } catch (...) {
            call->error = std::current_exception();
        }
        lock.lock();
        call->done = true;
        // Callers share one condition variable, so all are woken and each checks its own done
        // flag.
        finished_.notify_all();
        ++ran;
    }
    return ran;
}

int MainThreadQueue::Pump(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (calls_.empty())
        queued_.wait_for(lock, timeout, [&] { return !calls_.empty(); });
    // After a time-out the queue is empty and this returns 0.
    return RunQueued(lock);
}

void MainThreadQueue::WaitUntil(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A wake-up after this look at the count makes the wait below return at once, so a
        // change made while done() runs is not slept through.
        const std::uint64_t seen = wakes_;
        lock.unlock();
        if (done())
            return;
        lock.lock();
        queued_.wait(lock, [&] { return !calls_.empty() || wakes_ != seen; });
        RunQueued(lock);
    }
}

void MainThreadQueue::WaitForTransfer(const TransferThread& thread) {
    thread.OnFinished([this] { Wake(); });
    WaitUntil([&] { return thread.Finished(); });
}

void MainThreadQueue::Wake() {
    std::lock_guard lock(mutex_);
    ++wakes_;
    queued_.notify_all();
}

void MainThreadQueue::WakeAll() {
    // Holding the list lock keeps a queue's destructor from finishing while it is being woken.
    std::lock_guard lock(gQueuesMutex);
    for (MainThreadQueue* queue : Queues())
        queue->Wake();
}

} // namespace kestrix
