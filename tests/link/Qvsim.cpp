/*
 * Starts the simulator as a child with its stdin and stdout on two pipes and talks to it line by
 * line. The constructor returns only after the ready line has arrived. From then on Control writes
 * commands, WaitForAnswer takes replies from the stdout pipe through pending_, and the log
 * functions read the log file afresh on each call. Stop ends the child before the destructor
 * removes the folder it works in.
 */
#include "Qvsim.h"

#include "Children.h"
#include "WaitFor.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef QVSIM_PATH
#error "tests using Qvsim need QVSIM_PATH"
#endif

namespace kestrix::test {

using Clock = std::chrono::steady_clock;

Qvsim::Qvsim(std::vector<std::string> args, bool control) {
    char tmpl[] = "/tmp/kestrix-qvsim-XXXXXX";
    if (!::mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    folder_ = tmpl;
    port_ = folder_ + "/calculator";
    log_ = folder_ + "/qvsim.log";

    // Close-on-exec keeps these four descriptors out of the simulator. The child's dup2 copies on
    // 0 and 1 do not inherit the flag, so they alone survive the exec.
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> argv = {QVSIM_PATH, "--link", port_, "--log", log_};
    if (control)
        argv.push_back("--control");
    argv.insert(argv.end(), args.begin(), args.end());

    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        DieWithParent(parent);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        Exec(argv);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    const std::string ready = WaitForAnswer(std::chrono::seconds(10));
    if (ready.rfind("qvsim: ready", 0) != 0) {
        // No destructor runs when a constructor throws, so the child and the pipe ends are
        // released here first.
        Stop();
        throw std::runtime_error("qvsim did not start: " + ready);
    }
}

Qvsim::~Qvsim() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void Qvsim::Stop() {
    // The pid and both descriptors go back to -1 below, so a second call, such as the destructor's
    // after a test's own Stop, does nothing.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (stdin_ >= 0)
        ::close(stdin_);
    if (stdout_ >= 0)
        ::close(stdout_);
    stdin_ = stdout_ = -1;
}

std::vector<std::string> Qvsim::Log() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Qvsim::LogLines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& line : Log())
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

bool Qvsim::WaitForLog(const std::string& prefix, std::chrono::milliseconds timeout) const {
    return WaitFor([&] { return !LogLines(prefix).empty(); }, timeout);
}

void Qvsim::Control(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(stdin_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write to qvsim");
}

// Bytes after the first newline stay in pending_ for the next call, as does an unfinished line
// when time runs out. Complete lines without the "qvsim: " prefix are dropped. End of file or a
// read error also gives "", without waiting for the timeout.
std::string Qvsim::WaitForAnswer(std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    for (;;) {
        const size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (line.rfind("qvsim: ", 0) == 0)
                return line;
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || stdout_ < 0)
            return "";
        pollfd p{stdout_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buf[512];
        const ssize_t n = ::read(stdout_, buf, sizeof buf);
        if (n <= 0)
            return "";
        pending_.append(buf, static_cast<size_t>(n));
    }
}

} // namespace kestrix::test
