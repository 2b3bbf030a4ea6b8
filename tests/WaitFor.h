// Waiting for something another thread, another process or the event loop brings about, by
// looking again and again: the one wait of the tests, for the core's and the window's alike.
#pragma once

#include <chrono>
#include <concepts>
#include <thread>
#include <utility>

namespace kestrix::test {

// Long enough for anything a test waits for on a busy machine; a wait that ends by it failed.
inline constexpr std::chrono::milliseconds kWaitLimit{30000};

// Between two looks when the condition is brought about by another thread or process.
inline void ShortSleep() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Calls done() until it returns true (true) or timeout has passed (false). Between looks it calls
// between(): by default a short pause; a GUI test passes one that lets the Qt events run
// (test::RunEvents), since most of what it waits for happens in the event loop.
template <typename Done, typename Between = void (*)()>
bool WaitFor(Done&& done, std::chrono::milliseconds timeout = kWaitLimit,
             Between&& between = &ShortSleep) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        between();
    }
    return true;
}
// The same within kWaitLimit.
template <typename Done, std::invocable Between> bool WaitFor(Done&& done, Between&& between) {
    return WaitFor(std::forward<Done>(done), kWaitLimit, std::forward<Between>(between));
}

} // namespace kestrix::test
