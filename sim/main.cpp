// qvsim: a simulated calculator on a pseudo-terminal, the peer of our integration tests and
// of the demo. It is an independent implementation of the calculator's side of the cable and
// shares nothing with link/ but the pure block checks.
//
// Start-up: creates a pty, publishes its slave as the symlink given by --link and prints
//   qvsim: ready LINK -> /dev/pts/N
// on stdout once it listens. With --control it reads lines on stdin and answers each on
// stdout once it has taken effect:
//   xrecv NAME   receive one file by blocks (the calculator's XRECV), store it as NAME
//   xsend NAME   send the variable NAME by blocks (the calculator's XSEND)
//   screen A|B   send the screen pattern in layout A or B after --screen-delay ms
//   server       return to the XModem server (after Q or a manual command)
//   quit         exit
// answered "qvsim: ok LINE", or for a failed transfer "qvsim: failed LINE: WHY".
// After Q, or a manual command, the calculator ignores the line until "server"; without
// --control it restarts the server at once after Q.
//
// Log (--log FILE), one line per event, flushed at once. TEXT is escaped: printable ASCII as
// is except the backslash (\\), every other byte as \xNN (uppercase hex).
//   cmd V                 a command byte received in server mode (unknown ones: cmd \xNN)
//   packet-in TEXT        a command packet from the PC accepted (after its ACK was sent)
//   nak-out               a command packet from the PC refused
//   reply TEXT            a reply packet sent (each sending)
//   reply-ack, reply-nak  the PC's answer to a reply packet
//   eval TEXT             an E command line about to be evaluated
//   eval-error TEXT       an evaluation error outside IFERR
//   start X               XModem start byte sent or received (X = NAK, C or D)
//   block-in N LEN MODE   a block received and accepted (N = number on the line, LEN 128 or
//                         1024, MODE 0/1/2)
//   block-dup N           a repeat of the block just accepted, acknowledged and dropped
//   block-bad N           a block refused
//   block-out N LEN MODE  a block sent (each sending)
//   eot-in, eot-out, can-in, can-out
//   stored PATH SIZE      a variable stored by P or xrecv (PATH like HOME/DIR/NAME)
//   quit                  Q received
//   manual xrecv NAME, manual xsend NAME, manual screen A
//   info port closed      the PC closed its end of the line (it may open it again)
//   info ignored TEXT     a byte that came while the calculator was out of the server
//   info TEXT             anything else worth knowing (a give-up, a fault that fired)
//
// --count N forks N such calculators, each on PATH-1 ... PATH-N with its own log and dump;
// SIGTERM or SIGINT to the first process stops them all, and it exits when all have ended
// (status 0 only when every one ended with 0).
//
// --help and --version print to stdout and exit 0 (1 when that cannot be written); a bad command
// line is told in one line on stderr, with where the usage is.
//
// Exit status: 0 after quit, end of the control input, SIGTERM/SIGINT or --vanish-after;
// 2 for a bad command line; 1 for any other failure. The link is removed on every exit and
// --dump-tree writes the memory out on every exit.
#include "sim/Calculator.h"
#include "sim/Options.h"
#include "sim/Screen.h"
#include "sim/Tree.h"
#include "support/Licence.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void OnSignal(int) {
    qvsim::Pty::stopSignal = 1;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// .png: PNG; .pbma: plain PBM (P1); anything else: binary PBM (P4).
void WritePattern(const qvsim::Options& o) {
    const auto screen = qvsim::MakePattern(o.screenPattern);
    const std::string image = EndsWith(o.writePattern, ".png")    ? qvsim::ToPng(screen)
                              : EndsWith(o.writePattern, ".pbma") ? qvsim::ToPbm(screen, true)
                                                                  : qvsim::ToPbm(screen, false);
    std::ofstream out(o.writePattern, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    if (!out)
        throw std::runtime_error("cannot write " + o.writePattern);
}

// Prints text on stdout; the exit status: 0, or 1 when it could not be written (a full disk),
// which is told on stderr.
int PrintAll(const std::string& text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return 0;
    const int error = errno;
    std::fprintf(stderr, "qvsim: write error%s%s\n", error ? ": " : "",
                 error ? std::strerror(error) : "");
    return 1;
}

// Starts options.count calculators as child processes and waits for them; a stop signal
// reaches every child.
int RunMany(const qvsim::Options& options, int (*runOne)(const qvsim::Options&)) {
    std::fflush(stdout);
    std::vector<pid_t> children;
    for (int i = 1; i <= options.count; ++i) {
        qvsim::Options one = options;
        one.count = 1;
        const std::string suffix = "-" + std::to_string(i);
        one.link += suffix;
        if (!one.log.empty())
            one.log += suffix;
        if (!one.dumpTree.empty())
            one.dumpTree += suffix;
        one.seed += static_cast<std::uint64_t>(i - 1);
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(runOne(one));
        if (pid < 0) {
            std::perror("qvsim: fork");
            for (pid_t child : children)
                ::kill(child, SIGTERM);
            break;
        }
        children.push_back(pid);
    }
    int result = children.size() == static_cast<size_t>(options.count) ? 0 : 1;
    bool forwarded = false;
    size_t left = children.size();
    while (left > 0) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            --left;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                result = 1;
        } else if (pid == 0 || errno == EINTR) {
            if (qvsim::Pty::stopSignal && !forwarded) {
                for (pid_t child : children)
                    ::kill(child, SIGTERM);
                forwarded = true;
            }
            ::usleep(50000);
        } else {
            break;
        }
    }
    return result;
}

int RunOne(const qvsim::Options& options) {
    qvsim::Pty pty;
    try {
        qvsim::EventLog log;
        if (!options.log.empty())
            log.Open(options.log);
        const char revision = options.rom.empty() ? 'R' : options.rom[0];
        auto home = options.tree.empty() ? qvsim::BuildDemoTree(options.family, revision)
                                         : qvsim::LoadTree(options.tree);
        qvsim::Calculator calculator(options, pty, log, home);
        if (options.control)
            pty.SetControlFd(STDIN_FILENO);
        pty.SetBaud(options.baud);
        pty.SetNoise(options.noise, options.seed);
        pty.SetOnClosed([&log] { log.Line("info port closed"); });
        const std::string slave = pty.Open(options.link);
        std::printf("qvsim: ready %s -> %s\n", options.link.c_str(), slave.c_str());
        std::fflush(stdout);

        try {
            calculator.Run();
        } catch (const qvsim::StopRequested&) {
        } catch (const qvsim::VanishRequested&) {
        }
        pty.Close();
        if (!options.dumpTree.empty())
            qvsim::DumpTree(*calculator.Eval().Home(), options.dumpTree);
        return 0;
    } catch (const std::exception& e) {
        pty.Close();
        std::cerr << "qvsim: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    qvsim::Options options;
    try {
        options = qvsim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help)
            return PrintAll(qvsim::HelpText());
        if (options.version)
            return PrintAll(std::string("qvsim ") + KESTRIX_VERSION_STRING + "\n" +
                            kestrix::kVersionNotice);
        if (!options.writePattern.empty())
            WritePattern(options);
        else
            qvsim::MakePattern(options.screenPattern); // reject a bad name before listening
        if (options.link.empty()) {
            if (!options.writePattern.empty())
                return 0;
            throw std::invalid_argument("--link PATH is required");
        }
    } catch (const std::invalid_argument& e) {
        // A mistake in the command line: what was wrong, in one line.
        std::cerr << "qvsim: " << e.what() << "\nTry 'qvsim --help'.\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "qvsim: " << e.what() << "\n";
        return 2;
    }

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    if (options.count > 1)
        return RunMany(options, RunOne);
    return RunOne(options);
}
