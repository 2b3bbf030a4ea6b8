#include "Commands.h"
#include "CommandArgs.h"
#include "CommandLine.h"
#include "CommandTable.h"
#include "Jobs.h"
#include "MultiPort.h"
#include "TerminalHost.h"

#include "support/CalcCharset.h"
#include "support/Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kestrix::cli {
namespace {

int Run(int argc, char** argv) {
    // Before any thread exists, so that every thread leaves the signals to one waiter.
    TerminalHost::InstallSignalHandling();
    Options options;
    try {
        options = ParseCommandLine(argc, argv);
    } catch (const UsageError& e) {
        return UsageFailure(e.what());
    }
    const MultiPortRequest multi{options.ports,
                                 options.portGlobs,
                                 options.allPorts,
                                 options.speed,
                                 options.answer == Answer::Yes,
                                 options.quiet,
                                 options.verbose,
                                 options.check,
                                 options.verify};
    const Command* command = FindCommand(options.command);
    if (!command)
        return UsageFailure("unknown command '" + options.command + "'");
    if (IsMultiPort(multi) && command->reach == Reach::ManyPorts) {
        Args args;
        try {
            args = ParseCommandArgs(*command, options.args, true);
        } catch (const UsageError& e) {
            return UsageFailure(e.what());
        }
        return RunMultiPort(multi, args, command->job);
    }
    if (IsMultiPort(multi) && command->reach == Reach::OnePort)
        return UsageFailure(options.command + " works on one calculator at a time");
    return RunOnePort(*command, options, options.args);
}

} // namespace

int RunOnePort(const Command& command, const Options& options,
               const std::vector<std::string>& words) {
    try {
        const Args args = ParseCommandArgs(command, words, false);
        if (command.job)
            return RunOnOnePort(options, args, command.job);
        return command.onePort(options, args);
    } catch (const CommandInterrupted& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "kestrix-cli: %s\n", e.what());
        return 1;
    } catch (const UsageError& e) {
        return UsageFailure(e.what());
    } catch (const Failed& e) {
        std::fprintf(stderr, "kestrix-cli: %s\n", e.what());
        return 1;
    } catch (const KestrixError& e) {
        std::fprintf(stderr, "kestrix-cli: %s\n", TerminalText(e.what()).c_str());
        if (!e.Detail().empty())
            std::fprintf(stderr, "%s\n", e.Detail().c_str());
        return 1;
    } catch (const std::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "kestrix-cli: %s\n", e.what());
        return 1;
    }
}

int Main(int argc, char** argv) {
    // Output to a file or a pipe is written in blocks this large: the usage text and every
    // short result leave in the one write at the end, whose failure tells its reason below
    // (a failed write inside a print leaves no reason behind).
    static char buffer[1 << 16];
    if (!::isatty(STDOUT_FILENO))
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    const int status = Run(argc, argv);
    // What could not be written is a failure, as for every tool whose output goes to a file
    // or a pipe: a full disk must not look like a success.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        std::fprintf(stderr, "kestrix-cli: write error%s%s\n", error ? ": " : "",
                     error ? std::strerror(error) : "");
        return 1;
    }
    return status;
}

} // namespace kestrix::cli
