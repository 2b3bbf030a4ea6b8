/*
 * Runs kestrix-cli in a forked child, on two pipes or on a new pseudo-terminal, with an
 * environment built from a short list instead of the test's own. Start does the piped launch for
 * the four functions that use pipes; the RunningCli it returns carries the pid and the parent's
 * read ends to WaitCli, which drains and closes both pipes and then reaps the child. A piped child
 * therefore needs one WaitCli call and no more. A child on a terminal has no error pipe, and its
 * caller reads the master side and reaps it.
 */
#include "CliRun.h"

#include "Children.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#ifndef KESTRIX_CLI_PATH
#error "needs KESTRIX_CLI_PATH"
#endif

namespace kestrix::test {

namespace {

RunningCli Start(const std::vector<std::string>& args, const std::string& ports,
                 const std::string& configHome, const std::vector<std::string>& env, int runAsUid,
                 const std::string& stdoutPath = {}, const std::string& stdinPath = {}) {
    int out[2], err[2];
    // Close-on-exec keeps these four descriptors out of the tool; just the copies dup2 makes on 1
    // and 2 survive, since dup2 clears the flag. A write end left open in some other child would
    // keep WaitCli from seeing the end of the output.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::vector<std::string> argv = {KESTRIX_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envv = {"PATH=/usr/bin:/bin", "KESTRIX_NO_SYSTEM_PORTS=1",
                                     "KESTRIX_EXTRA_PORTS=" + ports,
                                     "XDG_CONFIG_HOME=" + configHome, "HOME=" + configHome};
    envv.insert(envv.end(), env.begin(), env.end());
    // Taken before the fork, because getpid in the child gives the child's own pid.
    const pid_t parent = ::getpid();
    const int pid = ::fork();
    if (pid == 0) {
        DieWithParent(parent);
        ::dup2(out[1], 1);
        if (!stdoutPath.empty()) {
            const int file = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file < 0)
                ::_exit(126);
            ::dup2(file, 1);
        }
        ::dup2(err[1], 2);
        const int input = ::open(stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY);
        if (input < 0)
            ::_exit(126);
        ::dup2(input, 0);
        if (runAsUid >= 0) {
            const gid_t gid = static_cast<gid_t>(runAsUid);
            // The user changes last: setgroups and setgid need the root rights that setuid gives
            // away.
            if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 ||
                ::setuid(static_cast<uid_t>(runAsUid)) != 0)
                ::_exit(126);
        }
        Exec(argv, &envv);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends are closed by now; otherwise its reads would still wait after the
    // tool had ended.
    return {pid, out[0], err[0]};
}

} // namespace

RunningCli StartCli(const std::vector<std::string>& args, const std::string& ports,
                    const std::string& configHome, const std::vector<std::string>& env) {
    return Start(args, ports, configHome, env, -1);
}

CliResult WaitCli(RunningCli& running) {
    CliResult result;
    pollfd fds[2] = {{running.outFd, POLLIN, 0}, {running.errFd, POLLIN, 0}};
    int open = 2;
    // Both pipes are watched together. Reading one to its end first could hang, with the tool
    // blocked on the other once that pipe's buffer is full.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll passes over a negative descriptor, so the finished stream stays in the
                // array while the other is read on.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    int status = 0;
    ::waitpid(running.pid, &status, 0);
    // As a shell reports it: a tool killed by SIGINT, signal 2, gives 130.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& ports,
                 const std::string& configHome, const std::vector<std::string>& env, int runAsUid) {
    RunningCli running = Start(args, ports, configHome, env, runAsUid);
    return WaitCli(running);
}

CliResult RunCliReading(const std::vector<std::string>& args, const std::string& stdinPath,
                        const std::string& ports, const std::string& configHome) {
    RunningCli running = Start(args, ports, configHome, {}, -1, {}, stdinPath);
    return WaitCli(running);
}

RunningCli StartCliOnTerminal(const std::vector<std::string>& args, const std::string& ports,
                              const std::string& configHome) {
    int master = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 100;
    const pid_t parent = ::getpid();
    const int pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        throw std::runtime_error("forkpty");
    if (pid == 0) {
        DieWithParent(parent);
        std::vector<std::string> argv = {KESTRIX_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> envv = {
            "PATH=/usr/bin:/bin", "KESTRIX_NO_SYSTEM_PORTS=1",     "KESTRIX_EXTRA_PORTS=" + ports,
            "TERM=xterm",         "XDG_CONFIG_HOME=" + configHome, "HOME=" + configHome};
        Exec(argv, &envv);
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    return {pid, master, -1};
}

CliResult RunCliWritingTo(const std::vector<std::string>& args, const std::string& stdoutPath,
                          const std::string& configHome) {
    RunningCli running = Start(args, "", configHome, {}, -1, stdoutPath);
    return WaitCli(running);
}

} // namespace kestrix::test
