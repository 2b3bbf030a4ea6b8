// The main-thread queue sleeps until there is something to do: a hand-over, or a wake-up from
// whatever changes what it waits for. A wake-up that never came would leave these tests waiting
// until CTest's time-out.
#include "link/server/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kestrix {
namespace {

// A job that ends without a word and without touching a line.
class SilentJob final : public BlockJob {
public:
    explicit SilentJob(std::atomic<bool>& release)
        : BlockJob(kNoPort, "silent", 0)
        , release_(release) {}

private:
    void Transfer(std::stop_token, const TransferEvents&, TransferOutcome& outcome) override {
        release_.wait(false);
        outcome.end = TransferEnd::Done;
    }
    std::atomic<bool>& release_;
};

TEST(MainThreadQueue, WaitsForHandOversAndWakeUpsFromOtherThreads) {
    MainThreadQueue queue;
    int handedOver = 0;
    std::atomic<bool> flag{false};
    std::thread other([&] {
        queue.Synchronize([&] { ++handedOver; }); // runs on the main thread
        flag = true;
        queue.Wake();
    });
    queue.WaitUntil([&] { return flag.load(); });
    other.join();
    EXPECT_EQ(handedOver, 1);

    // WakeAll reaches every queue, for changes such as a signal taken.
    flag = false;
    std::thread signal([&] {
        flag = true;
        MainThreadQueue::WakeAll();
    });
    queue.WaitUntil([&] { return flag.load(); });
    signal.join();
}

TEST(MainThreadQueue, TheEndOfATransferWakesItsWaiter) {
    MainThreadQueue queue;
    std::atomic<bool> release{false};
    // The run ends after the wait has begun, with no event to hand over: only its end can wake
    // the queue.
    TransferThread thread(std::make_unique<SilentJob>(release), TransferEvents());
    std::thread releaser([&] {
        release = true;
        release.notify_all();
    });
    queue.WaitForTransfer(thread);
    releaser.join();
    EXPECT_TRUE(thread.Finished());
    EXPECT_TRUE(thread.Join());

    // A thread that has finished already wakes at once.
    std::atomic<bool> done{true};
    TransferThread ended(std::make_unique<SilentJob>(done), TransferEvents());
    ended.WaitFinished();
    queue.WaitForTransfer(ended);
    EXPECT_TRUE(ended.Join());
}

} // namespace
} // namespace kestrix
