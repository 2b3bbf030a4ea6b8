// A scripted peer on a real pseudo-terminal: the other end of the serial line for byte-exact
// protocol tests. The code under test opens SlavePath() like a serial device; the peer works
// the master side on its own thread, step by step, and records every byte it received.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrix::test {

struct PeerStep {
    enum Kind { Expect, Send, Delay, SendSlowly, Vanish };
    Kind kind;
    std::string bytes; // Expect: bytes that must arrive next; Send: bytes to answer
    int ms = 0;        // Expect: time allowed; Delay: pause; SendSlowly: pause between bytes
};

// Step builders, so that a script reads like the exchange on the line.
PeerStep Expect(std::string bytes, int withinMs = 3000);
PeerStep Send(std::string bytes);
PeerStep Delay(int ms);
PeerStep SendSlowly(std::string bytes, int gapMs);
PeerStep Vanish();

class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();

    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }

    // Runs the script on the peer thread. Expect steps compare exactly; a mismatch or time-out
    // stops the script and is reported by Failure().
    void Run(std::vector<PeerStep> script);
    // Waits for the script to end (or gives up after timeout) and returns "" or the failure.
    std::string Finish(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Everything received from the code under test so far.
    std::string Received();
    // What reaches the peer outside a script, read until the line has been quiet for quiet:
    // for checking that nothing more was sent.
    std::string Leftover(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));

    // Builds a command packet: big-endian length, data, ByteSum.
    static std::string Packet(const std::string& data);

private:
    void Execute(std::vector<PeerStep> script);
    bool ReadExactly(size_t count, std::string& out, std::chrono::steady_clock::time_point until);

    int master_ = -1;
    std::string slavePath_;
    std::thread thread_;
    std::mutex mutex_;
    std::string received_;
    std::string failure_;
    std::atomic<bool> done_{true};
};

} // namespace kestrix::test
