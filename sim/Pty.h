// The simulated calculator's end of the cable: the master side of a pseudo-terminal whose
// slave a PC program opens as its serial port.
//
// The PC may close and reopen the slave at any time. While no slave is open the master reads
// EIO (or hangs up in poll); that is normal, and the reads below then simply wait. Bytes from
// the optional control descriptor (stdin with --control) are collected into lines while any
// read waits, so a test's commands are never lost during a transfer.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace qvsim {

// Thrown out of any wait when SIGTERM/SIGINT has arrived.
struct StopRequested {};

class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Creates the pty (both sides raw) and publishes the slave as the symlink `link`.
    // Throws std::runtime_error on failure. Returns the slave's device path.
    std::string Open(const std::string& link);
    // Clears TIOCEXCL (a PC that set it would otherwise lock the next non-root open out),
    // closes the master and removes the link. Safe to call twice.
    void Close();

    void SetControlFd(int fd) { controlFd_ = fd; }
    // Called each time the PC closes its end of the line (the last open slave is closed).
    void SetOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }
    // Paces the line both ways at baud (10 bits per byte): what the PC writes becomes input
    // only at the rate a real line would deliver it, and Write sends no faster. 0: unpaced.
    void SetBaud(long baud);
    // Line noise: every byte crossing the line, either way, gets one random bit flipped with
    // probability p. 0: a clean line.
    void SetNoise(double p, std::uint64_t seed);

    // One byte, or nullopt when none arrives within timeoutMs.
    std::optional<unsigned char> ReadByte(int timeoutMs);
    // Up to n bytes; each byte must come within byteTimeoutMs of the previous one.
    std::string Read(std::size_t n, int byteTimeoutMs);
    // Reads and throws away input until the line has been quiet for quietMs (at most maxMs).
    void Drain(int quietMs, int maxMs = 10000);
    // Puts a byte back in front of the input.
    void Unread(unsigned char byte) { input_.push_front(static_cast<char>(byte)); }
    // Writes all bytes, paced at the baud rate when one is set: a byte reaches the PC only once
    // its ten bits would have crossed the line. Bytes the PC does not take within 5 s (no slave
    // open, nobody reading) are dropped.
    void Write(std::string_view bytes);
    // Waits up to timeoutMs for input or a control line; true when either is available.
    bool Wait(int timeoutMs);

    bool HasControlLine() const { return !controlLines_.empty(); }
    std::string TakeControlLine();
    bool ControlEnded() const { return controlEof_ && controlLines_.empty(); }
    bool HasInput() const { return !input_.empty(); }

    // Set from the signal handler.
    static volatile int stopSignal;

private:
    using Clock = std::chrono::steady_clock;

    void Pump(int timeoutMs);
    // Notes whether a slave is open; open to absent is the PC closing its port.
    void SetSlaveAbsent(bool absent);
    std::size_t ReadMaster();
    void ReadControl();
    // Moves the bytes whose time on the line is over from inLine_ to input_.
    void ReleaseArrived();
    Clock::duration ByteTime() const;
    // The bytes as the noise on the line leaves them.
    void AddNoise(char* bytes, std::size_t n);

    int master_ = -1;
    int controlFd_ = -1;
    bool controlEof_ = false;
    bool slaveAbsent_ = true;
    std::function<void()> onClosed_;
    long baud_ = 0;
    double noise_ = 0;
    std::mt19937_64 noiseRandom_;
    std::string link_;
    std::deque<char> input_;
    // With a baud rate: bytes taken from the master that are still crossing the line. The front
    // one has arrived at nextArrival_; the last one arrives at lineFree_.
    std::deque<char> inLine_;
    Clock::time_point nextArrival_{};
    Clock::time_point lineFree_{};
    // How many bytes the current read still waits for: a wait for input sleeps until the last
    // of them has arrived (when it is already on the line) instead of waking for every byte.
    std::size_t wanted_ = 1;
    std::string controlPartial_;
    std::deque<std::string> controlLines_;
};

} // namespace qvsim
