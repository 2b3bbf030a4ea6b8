// The command-line tool's host: status lines and a progress bar on stderr, questions on the
// terminal, Ctrl-C as the Cancel button of a transfer.
#pragma once

#include "link/server/MainThreadQueue.h"
#include "link/server/ServerHost.h"

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrix::cli {

enum class Answer { Ask, Yes, No };

// Thrown on the main thread at the next check point after Ctrl-C, SIGTERM or SIGHUP: the
// command ends (exit status 1) once the running transfer has been cancelled and cleaned up.
// Not a KestrixError, so that nothing that tries the next port or the next file catches it.
class CommandInterrupted : public std::runtime_error {
public:
    CommandInterrupted()
        : std::runtime_error("cancelled") {}
};

class TerminalHost : public ServerHost {
public:
    TerminalHost(bool quiet, bool verbose, Answer answer);

    void SetConnected(bool connected) override { connected_ = connected; }
    // The family is shown by the command that asks the connection for it.
    void SetHomeCaption(const std::string&) override {}
    void SetRomRevision(const std::string& revision) override { romRevision_ = revision; }
    void ShowWaitPanel(bool) override { CheckInterrupted(); }
    void ProcessPendingEvents() override { CheckInterrupted(); }
    void ShowStatus(const StatusReport& report) override;
    bool AskOkCancel(const std::string& text, const std::string& caption) override;
    void Inform(const std::string& text, const std::string& caption) override;
    StatusEnd ExecuteStatus(const std::string& caption, bool showCancel) override;
    // Lines of a quiet transfer are left out unless --verbose asks for everything.
    StatusEnd ExecuteQuietStatus(const std::string& caption) override;
    void UpdateStatus(const TransferEvent& event) override;
    void Synchronize(const std::function<void()>& fn) override { queue_.Synchronize(fn); }
    void WaitForTransfer(const TransferThread& thread) override { queue_.WaitForTransfer(thread); }

    bool Connected() const { return connected_; }
    const std::string& RomRevision() const { return romRevision_; }

    // Shows the instructions for the user's part on the calculator. On a terminal (without
    // --yes) waits for Enter; false when the user answered no (--no, or "n").
    bool Prompt(int kind);

    // Ctrl-C, SIGTERM and SIGHUP end the command: a running transfer is cancelled (CAN to
    // the calculator, no partial file), then CommandInterrupted is thrown at the next check
    // point (every status text, and CheckInterrupted). Should the main thread not reach one
    // in time, or a second signal come, the output is flushed and the process exits with 1.
    // SIGXFSZ is ignored: a file grown past the size limit fails its write with EFBIG and the
    // transfer ends through its error path. Call once, before any other thread starts.
    static void InstallSignalHandling();
    static bool Interrupted();
    // The flag the signal waiter raises, for runners that poll it themselves (several ports).
    static const std::atomic<bool>& InterruptFlag();
    // Marks work that needs a transfer's time to cancel while no status view runs.
    static void SetTransferRunning(bool running);
    // Throws CommandInterrupted when a signal asked the command to end. Main thread only.
    static void CheckInterrupted();
    // For the interactive shell, which goes on after Ctrl-C: a descriptor that becomes
    // readable on each signal (to wake a wait on the terminal), the last signal, and taking the
    // interrupt back once the command it ended has ended: the flag is lowered, and the next
    // signal is a first one again.
    static int InterruptFd();
    static int LastSignal();
    static void ResumeAfterInterrupt();

    // While one lives, a transfer's end says nothing unless --verbose asks for everything: a
    // command that reads a variable to show it (cat) copies it to no file the user would know.
    class SilentTransfers {
    public:
        SilentTransfers();
        ~SilentTransfers();
        SilentTransfers(const SilentTransfers&) = delete;
        SilentTransfers& operator=(const SilentTransfers&) = delete;
    };

private:
    bool AskUser(const std::string& text, const std::string& caption);
    void Line(const std::string& text);
    void ClearProgress();
    StatusEnd RunStatus(const std::string& caption);

    MainThreadQueue queue_;
    bool quiet_;
    bool verbose_;
    Answer answer_;
    bool stderrIsTerminal_;
    bool connected_ = false;
    std::string romRevision_;
    bool statusOpen_ = false;
    // How the status view closed; unset while it is open.
    std::optional<StatusEnd> statusResult_;
    bool progressShown_ = false;
    // The transfer whose status view opened last is a quiet one.
    bool quietTransfer_ = false;
};

// The system's texts use "\r\n" line breaks; a terminal wants "\n". Other control characters
// are shown as \xNN.
std::string TerminalText(const std::string& text);

} // namespace kestrix::cli
