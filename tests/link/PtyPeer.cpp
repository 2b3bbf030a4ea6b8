/*
 * Plays the far end of a serial line on the master side of a pseudo-terminal, following a script
 * of steps. Run starts a thread in which Execute takes the steps in order and stops at the first
 * failure; Finish waits for done_, joins the thread and returns the failure text, empty on
 * success. The mutex guards received_ and failure_, which both threads use. Leftover reads the
 * same master as the script, so it belongs after Finish, or the two would compete for bytes.
 */
#include "PtyPeer.h"

#include "WaitFor.h"
#include "link/transfer/Checks.h"
#include "support/CalcCharset.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kestrix::test {

using Clock = std::chrono::steady_clock;

// The last field depends on the kind of step: a time limit here, a pause for Delay, the gap after
// each byte for SendSlowly.
PeerStep Expect(std::string bytes, int withinMs) {
    return {PeerStep::Expect, std::move(bytes), withinMs};
}
PeerStep Send(std::string bytes) {
    return {PeerStep::Send, std::move(bytes), 0};
}
PeerStep Delay(int ms) {
    return {PeerStep::Delay, {}, ms};
}
PeerStep SendSlowly(std::string bytes, int gapMs) {
    return {PeerStep::SendSlowly, std::move(bytes), gapMs};
}
PeerStep Vanish() {
    return {PeerStep::Vanish, {}, 0};
}

PtyPeer::PtyPeer() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("cannot create a pseudo-terminal");
    slavePath_ = ::ptsname(master_);
    // Raw mode keeps the terminal layer from echoing bytes or translating line ends and control
    // characters. Non-blocking reads let ReadExactly keep its deadline.
    termios tio{};
    ::tcgetattr(master_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPeer::~PtyPeer() {
    if (thread_.joinable())
        thread_.join();
    if (master_ >= 0)
        ::close(master_);
}

void PtyPeer::Run(std::vector<PeerStep> script) {
    if (thread_.joinable())
        thread_.join();
    // Cleared before the new thread starts, or Finish could take the previous script's end for
    // this one's. The join above is needed too: assigning to a joinable std::thread terminates the
    // program.
    done_ = false;
    thread_ = std::thread([this, s = std::move(script)]() mutable { Execute(std::move(s)); });
}

std::string PtyPeer::Finish(std::chrono::milliseconds timeout) {
    // After a time-out the thread is still running; the next Run or the destructor joins it.
    if (!WaitFor([this] { return done_.load(); }, timeout))
        return "peer script did not finish";
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    return failure_;
}

std::string PtyPeer::Received() {
    std::lock_guard lock(mutex_);
    return received_;
}

std::string PtyPeer::Leftover(std::chrono::milliseconds quiet) {
    std::string rest;
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        // The quiet time starts anew after each chunk, so this returns once the line has been
        // silent that long, or at once after Vanish.
        if (master_ < 0 || ::poll(&p, 1, static_cast<int>(quiet.count())) <= 0 ||
            !(p.revents & POLLIN))
            break;
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        rest.append(buf, static_cast<size_t>(n));
    }
    return rest;
}

std::string PtyPeer::Packet(const std::string& data) {
    std::string frame;
    // The length goes high byte first: 300 bytes of data give 0x01 0x2C, and a frame of 303 bytes.
    frame += static_cast<char>(data.size() >> 8);
    frame += static_cast<char>(data.size() & 0xFF);
    frame += data;
    frame += static_cast<char>(ByteSum(data));
    return frame;
}

bool PtyPeer::ReadExactly(size_t count, std::string& out, Clock::time_point until) {
    out.clear();
    while (out.size() < count) {
        char buf[4096];
        // Never asks for more than is missing, so bytes meant for the next Expect stay in the
        // terminal.
        const ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            std::lock_guard lock(mutex_);
            received_.append(buf, static_cast<size_t>(n));
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // Checked only when a read brought nothing, so bytes already waiting count even after the
        // deadline. On false, out keeps the partial input for Execute's message.
        if (left.count() <= 0)
            return false;
        if (n < 0 && errno == EIO) {
            // Nobody has the slave open (yet, or any more): poll would not wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Waits at most 50 ms at a time: with 120 ms left and no input, about 50, 50 and 20.
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
    return true;
}

void PtyPeer::Execute(std::vector<PeerStep> script) {
    std::string fail;
    for (size_t i = 0; i < script.size() && fail.empty(); ++i) {
        const PeerStep& step = script[i];
        switch (step.kind) {
        case PeerStep::Expect: {
            std::string got;
            const bool complete = ReadExactly(step.bytes.size(), got,
                                              Clock::now() + std::chrono::milliseconds(step.ms));
            if (!complete || got != step.bytes)
                fail = "step " + std::to_string(i) + ": expected " + EscapeBytes(step.bytes) +
                       ", got " + EscapeBytes(got);
            break;
        }
        case PeerStep::Send:
            if (::write(master_, step.bytes.data(), step.bytes.size()) !=
                static_cast<ssize_t>(step.bytes.size()))
                fail = "step " + std::to_string(i) + ": write failed";
            break;
        case PeerStep::SendSlowly:
            for (char c : step.bytes) {
                if (::write(master_, &c, 1) != 1)
                    fail = "step " + std::to_string(i) + ": write failed";
                // The gap follows the last byte too: three bytes with a gap of 10 ms take at least
                // 30 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
            }
            break;
        case PeerStep::Delay:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
            break;
        case PeerStep::Vanish:
            ::ioctl(master_, TIOCNXCL);
            ::close(master_);
            // Keeps the destructor from closing the descriptor again.
            master_ = -1;
            break;
        }
    }
    {
        std::lock_guard lock(mutex_);
        failure_ = fail;
    }
    // Set last, so that a caller who sees it finds failure_ already stored.
    done_ = true;
}

} // namespace kestrix::test
