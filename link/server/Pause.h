// The pauses the PC makes for the calculator's sake, each named for its reason.
#pragma once

#include <chrono>
#include <thread>

namespace kestrix {

// After a command letter: the server reads the letter before the packet or reply that follows.
inline constexpr std::chrono::milliseconds kPauseAfterLetter{20};
// After an acknowledged command packet: the calculator evaluates it before it reads again.
inline constexpr std::chrono::milliseconds kPauseAfterPacket{500};
// Between the listing or free-memory letter and reading the reply: the calculator composes
// the reply first.
inline constexpr std::chrono::milliseconds kPauseBeforeReply{300};
// After a copy from the calculator: it leaves its sender and returns to the server loop.
inline constexpr std::chrono::milliseconds kPauseAfterGet{500};
// After a copy to the calculator: it stores the object before the server loop takes commands.
inline constexpr std::chrono::milliseconds kPauseAfterPut{1000};
// After a rename: the calculator recalls, purges and stores the object.
inline constexpr std::chrono::milliseconds kPauseAfterRename{1000};

inline void Pause(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

} // namespace kestrix
