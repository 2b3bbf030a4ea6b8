// Runs the calculator simulator qvsim as a child process on its own pseudo-terminal, for tests
// that need a whole calculator. The port is a symlink in a private temporary folder.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace kestrix::test {

// The index of the first line of a simulator's log at or after from that starts with prefix
// (npos: none).
inline std::size_t FindLogLine(const std::vector<std::string>& log, const std::string& prefix,
                               std::size_t from = 0) {
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i].rfind(prefix, 0) == 0)
            return i;
    return std::string::npos;
}

class Qvsim {
public:
    // Starts qvsim with the extra arguments (for example {"--family", "T2"}) and waits until
    // it is listening. With control = true the test plays the user through stdin.
    explicit Qvsim(std::vector<std::string> args = {}, bool control = false);
    ~Qvsim();
    Qvsim(const Qvsim&) = delete;
    Qvsim& operator=(const Qvsim&) = delete;

    const std::string& Port() const { return port_; }
    const std::string& Folder() const { return folder_; }

    // The simulator's event log so far, one entry per line.
    std::vector<std::string> Log() const;
    // Log lines starting with prefix.
    std::vector<std::string> LogLines(const std::string& prefix) const;
    // Waits until a log line starts with prefix; false when none did within timeout.
    bool WaitForLog(const std::string& prefix,
                    std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

    // Sends one control line (xrecv NAME, xsend NAME, screen A, server) and returns at once.
    void Control(const std::string& line);
    // Waits for the simulator's "qvsim: ok ..." or "qvsim: failed ..." answer to a control
    // line; returns that line, or "" after the timeout.
    std::string WaitForAnswer(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Stops the simulator (SIGTERM) and waits for it; the tree is dumped if asked for.
    void Stop();

private:
    std::string folder_;
    std::string port_;
    std::string log_;
    int pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string pending_;
};

} // namespace kestrix::test
