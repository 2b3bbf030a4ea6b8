// Runs kestrix-cli as a child process with a controlled environment.
#pragma once

#include <string>
#include <vector>

namespace kestrix::test {

struct CliResult {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs the tool with args; env entries "NAME=value" are added to a minimal environment that
// lists only the given ports (no machine ports) and points settings at configHome.
// runAsUid >= 0 drops to that user and group (with no supplementary groups) before the tool
// starts; the caller must be root.
CliResult RunCli(const std::vector<std::string>& args, const std::string& ports,
                 const std::string& configHome, const std::vector<std::string>& env = {},
                 int runAsUid = -1);

// Runs the tool with its standard output going to the file stdoutPath (such as /dev/full);
// the result's out stays empty.
CliResult RunCliWritingTo(const std::vector<std::string>& args, const std::string& stdoutPath,
                          const std::string& configHome);

// Runs the tool with its standard input read from the file stdinPath.
CliResult RunCliReading(const std::vector<std::string>& args, const std::string& stdinPath,
                        const std::string& ports, const std::string& configHome);

// Starts the tool and returns its pid; Wait collects the result. For the Ctrl-C test.
struct RunningCli {
    int pid = -1;
    int outFd = -1;
    int errFd = -1;
};
RunningCli StartCli(const std::vector<std::string>& args, const std::string& ports,
                    const std::string& configHome, const std::vector<std::string>& env = {});
CliResult WaitCli(RunningCli& running);

// Starts the tool on a new pseudo-terminal (its standard input, output and error): outFd is
// the terminal's master side, to type on and read from; errFd is -1. Collect it with waitpid.
RunningCli StartCliOnTerminal(const std::vector<std::string>& args, const std::string& ports,
                              const std::string& configHome);

} // namespace kestrix::test
