// Waiting for something another thread or process brings about, by looking again and again.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kestrix::test {

// Calls done every few milliseconds until it returns true (true) or timeout has passed (false).
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace kestrix::test
