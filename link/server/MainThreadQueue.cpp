/*
 * Hands calls from other threads to the thread that built the queue. Synchronize queues a pointer
 * and blocks until Pump has run the call; an exception caught there is rethrown in the waiting
 * thread.
 */
#include "link/server/MainThreadQueue.h"

namespace kestrix {

MainThreadQueue::MainThreadQueue()
    : main_(std::this_thread::get_id()) {}

void MainThreadQueue::Synchronize(const std::function<void()>& fn) {
    if (OnMainThread()) {
        fn();
        return;
    }
    // Lives on this stack; the wait below keeps it valid until Pump has finished with it.
    Call call{&fn, false, nullptr};
    std::unique_lock lock(mutex_);
    calls_.push_back(&call);
    queued_.notify_one();
    finished_.wait(lock, [&] { return call.done; });
    if (call.error)
        std::rethrow_exception(call.error);
}

int MainThreadQueue::Pump(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (calls_.empty())
        queued_.wait_for(lock, timeout, [&] { return !calls_.empty(); });
    int ran = 0;
    while (!calls_.empty()) {
        Call* call = calls_.front();
        calls_.pop_front();
        // Unlocked while fn runs, so other threads can queue calls that this loop then picks up.
        lock.unlock();
        try {
            (*call->fn)();
        } catch (...) {
            call->error = std::current_exception();
        }
        lock.lock();
        call->done = true;
        finished_.notify_all();
        ++ran;
    }
    return ran;
}

void MainThreadQueue::WaitUntil(const std::function<bool()>& done) {
    while (!done())
        Pump(std::chrono::milliseconds(10));
}

} // namespace kestrix
