#include "TerminalHost.h"

#include "support/PromptTexts.h"
#include "support/Utils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace kestrix::cli {
namespace {

std::atomic<bool> gInterrupted{false};
std::atomic<bool> gInTransfer{false};
// Set while a TerminalHost::SilentTransfers lives.
std::atomic<bool> gSilentTransfers{false};

// How long the main thread has to end the command after a signal: a cancelled transfer needs
// its current read (2 s) and its pause after the CAN bytes (2 s); any other exchange reaches a
// status text within one read.
constexpr std::chrono::seconds kGraceInTransfer{10};
constexpr std::chrono::seconds kGraceOutside{4};

[[noreturn]] void FlushAndExit() {
    ::flockfile(stdout);
    std::fflush(stdout);
    std::fputs("kestrix-cli: cancelled\n", stderr);
    std::fflush(stderr);
    ::_exit(1);
}

std::atomic<int> gSignal{0};
// Raised by the shell when it has ended the interrupted command and goes on.
std::atomic<bool> gResumed{false};
// Readable after each signal, for a reader that waits on the terminal (the shell's prompt).
int gWake[2] = {-1, -1};

// Takes the signals on a thread of its own (they are blocked everywhere else), so that what
// happens on a signal is ordinary code, not a handler's.
void WaitForSignals(sigset_t set) {
    for (;;) {
        int sig = 0;
        while (::sigwait(&set, &sig) != 0) {
        }
        gSignal = sig;
        gResumed = false;
        gInterrupted = true;
        // A transfer's status waits for the interrupt as for its events.
        MainThreadQueue::WakeAll();
        const char byte = 1;
        [[maybe_unused]] const ssize_t woken = ::write(gWake[1], &byte, 1);
        // A second signal, or the end of the grace period, ends the process at once, unless
        // the shell has taken the interrupt back by then: it waits for the next one.
        const auto grace = gInTransfer.load() ? kGraceInTransfer : kGraceOutside;
        const auto end = std::chrono::steady_clock::now() + grace;
        while (!gResumed.load()) {
            const auto left = end - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
                FlushAndExit();
            const auto slice =
                std::min<std::chrono::nanoseconds>(left, std::chrono::milliseconds(20));
            timespec wait{0, static_cast<long>(slice.count())};
            if (::sigtimedwait(&set, nullptr, &wait) >= 0)
                FlushAndExit();
        }
    }
}

} // namespace

std::string TerminalText(const std::string& text) {
    // Control characters (ESC sequences, a lone carriage return, C1 controls in UTF-8) from a
    // file name or a calculator's text must not drive the user's terminal: they are shown as
    // \xNN. Line breaks and tabs stay.
    const std::string lines = ReplaceAll(text, "\r\n", "\n");
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto c = static_cast<unsigned char>(lines[i]);
        const bool c1 = c == 0xC2 && i + 1 < lines.size() &&
                        static_cast<unsigned char>(lines[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(lines[i + 1]) <= 0x9F;
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F || c1) {
            const unsigned value = c1 ? static_cast<unsigned char>(lines[++i]) : c;
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", value);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

TerminalHost::SilentTransfers::SilentTransfers() {
    gSilentTransfers = true;
}
TerminalHost::SilentTransfers::~SilentTransfers() {
    gSilentTransfers = false;
}

TerminalHost::TerminalHost(bool quiet, bool verbose, Answer answer)
    : quiet_(quiet)
    , verbose_(verbose)
    , answer_(answer)
    , stderrIsTerminal_(::isatty(2) == 1) {}

void TerminalHost::InstallSignalHandling() {
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // Threads inherit the mask: every thread started later leaves these signals to the waiter.
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0)
        gWake[0] = gWake[1] = -1;
    std::thread(WaitForSignals, set).detach();
}

int TerminalHost::InterruptFd() {
    return gWake[0];
}

int TerminalHost::LastSignal() {
    return gSignal.load();
}

void TerminalHost::ResumeAfterInterrupt() {
    char bytes[16];
    while (gWake[0] >= 0 && ::read(gWake[0], bytes, sizeof bytes) > 0) {
    }
    gInterrupted = false;
    gResumed = true;
}

bool TerminalHost::Interrupted() {
    return gInterrupted.load();
}

const std::atomic<bool>& TerminalHost::InterruptFlag() {
    return gInterrupted;
}

void TerminalHost::SetTransferRunning(bool running) {
    gInTransfer = running;
}

void TerminalHost::CheckInterrupted() {
    if (gInterrupted.load())
        throw CommandInterrupted();
}

void TerminalHost::ClearProgress() {
    if (progressShown_) {
        std::fputs("\r\033[K", stderr);
        progressShown_ = false;
    }
}

void TerminalHost::Line(const std::string& text) {
    if (quiet_)
        return;
    ClearProgress();
    std::fprintf(stderr, "%s\n", TerminalText(text).c_str());
}

void TerminalHost::ShowStatus(const StatusReport& report) {
    CheckInterrupted();
    if (verbose_ && !report.text.empty())
        Line(report.text);
}

bool TerminalHost::AskOkCancel(const std::string& text, const std::string& caption) {
    return AskUser(text, caption);
}

bool TerminalHost::Prompt(int kind) {
    ClearProgress();
    if (!quiet_)
        std::fprintf(stderr, "%s\n", TerminalText(PromptText(kind)).c_str());
    if (answer_ == Answer::No)
        return false;
    if (answer_ == Answer::Yes || !::isatty(0))
        return true;
    std::fputs("Press Enter when ready (n to cancel): ", stderr);
    std::string reply;
    if (!std::getline(std::cin, reply))
        return false;
    return reply.empty() || (reply[0] != 'n' && reply[0] != 'N');
}

bool TerminalHost::AskUser(const std::string& text, const std::string& caption) {
    ClearProgress();
    std::fprintf(stderr, "%s:\n%s\n", caption.c_str(), TerminalText(text).c_str());
    if (answer_ != Answer::Ask) {
        std::fprintf(stderr, "%s\n",
                     answer_ == Answer::Yes ? "(yes, --yes given)" : "(no, --no given)");
        return answer_ == Answer::Yes;
    }
    if (!::isatty(0)) {
        std::fputs("(no: not a terminal to ask on; pass --yes to continue)\n", stderr);
        return false;
    }
    std::fputs("Continue? [y/N] ", stderr);
    std::string reply;
    std::getline(std::cin, reply);
    return !reply.empty() && (reply[0] == 'y' || reply[0] == 'Y');
}

void TerminalHost::Inform(const std::string& text, const std::string& caption) {
    ClearProgress();
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), TerminalText(text).c_str());
}

StatusEnd TerminalHost::ExecuteStatus(const std::string& caption, bool) {
    quietTransfer_ = false;
    return RunStatus(caption);
}

StatusEnd TerminalHost::ExecuteQuietStatus(const std::string& caption) {
    quietTransfer_ = true;
    return RunStatus(caption);
}

StatusEnd TerminalHost::RunStatus(const std::string& caption) {
    if (verbose_)
        Line(caption);
    statusOpen_ = true;
    statusResult_.reset();
    gInTransfer = true;
    queue_.WaitUntil([&] {
        if (!statusResult_ && gInterrupted.load()) {
            statusResult_ = StatusEnd::Cancelled;
            Line("Cancelled.");
        }
        return statusResult_.has_value();
    });
    statusOpen_ = false;
    ClearProgress();
    return *statusResult_;
}

void TerminalHost::UpdateStatus(const TransferEvent& event) {
    switch (event.Kind) {
    case EventKind::Finished:
        gInTransfer = false;
        if (statusOpen_)
            statusResult_ = StatusEnd::Finished;
        break;
    case EventKind::Progress:
        if (quiet_)
            break;
        if (stderrIsTerminal_) {
            const int width = 30;
            const int filled =
                event.Max > 0 ? static_cast<int>(std::min<long long>(event.Position, event.Max) *
                                                 width / event.Max)
                              : 0;
            std::string text = TerminalText(event.Text);
            for (char& c : text)
                if (c == '\n')
                    c = ' ';
            std::fprintf(stderr, "\r\033[K[%s%s] %s", std::string(filled, '#').c_str(),
                         std::string(width - filled, '.').c_str(), text.c_str());
            progressShown_ = true;
        } else if (verbose_) {
            Line(event.Text);
        }
        break;
    case EventKind::Error:
        // Retries report the same text; the command prints the final one (the transfer's
        // result) when it fails.
        if (verbose_)
            Line(event.Text);
        break;
    default:
        if (verbose_ || (!stderrIsTerminal_ && !quietTransfer_ && !gSilentTransfers.load()))
            Line(event.Text);
        break;
    }
}

} // namespace kestrix::cli
