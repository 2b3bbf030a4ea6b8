/*
 * Runs one command's job on several ports side by side and reports how each one ended.
 * RunMultiPort has the job made first, then settles the list of ports, then fills the folder map
 * that the job reaches through a pointer, and starts the runner last. During the run the runner's
 * events go to Display, which keeps the latest state of each port and either redraws a block of
 * rows on a terminal or prints single lines. Results go to stdout after the run, progress and
 * failures to stderr, so a pipe on stdout gets results alone.
 */
#include "MultiPort.h"
#include "CommandArgs.h"

#include "TerminalHost.h"

#include "link/jobs/PortRunner.h"
#include "link/serial/Serial.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <glob.h>
#include <map>
#include <set>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kestrix::cli {
namespace {

namespace fs = std::filesystem;
using Phase = PortState::Phase;

// ---- Cancel: Ctrl-C (or SIGTERM, SIGHUP) stops every port -------------------------------------

// The tool's signal waiter (TerminalHost) raises the interrupt flag; while a run is on, it
// counts as a transfer, so the ports get the time to send their CAN bytes and clean up.
class CancelOnInterrupt {
public:
    CancelOnInterrupt() { TerminalHost::SetTransferRunning(true); }
    ~CancelOnInterrupt() { TerminalHost::SetTransferRunning(false); }
};

// ---- Output -----------------------------------------------------------------------------------

class Display {
public:
    // Live rows need stderr to be a terminal; otherwise events become plain lines, or nothing when
    // quiet. The port column is as wide as the longest name, within 4 to 32 characters.
    Display(const std::vector<std::string>& ports, bool quiet, bool verbose)
        : quiet_(quiet)
        , verbose_(verbose)
        , live_(!quiet && ::isatty(2) == 1)
        , states_(ports.size()) {
        for (size_t i = 0; i < ports.size(); ++i) {
            states_[i].port = ports[i];
            portWidth_ = std::max(portWidth_, ports[i].size());
        }
        portWidth_ = std::min<size_t>(portWidth_, 32);
    }

    // Called by the runner, one call at a time.
    void OnEvent(const PortEvent& e) {
        // The old state is copied before it is overwritten, because a change of phase shows only
        // by comparing the two.
        const PortState before = states_[e.index];
        states_[e.index] = e.state;
        if (live_) {
            const auto now = std::chrono::steady_clock::now();
            // A step or a change of phase is drawn at once, other events only when the last draw
            // is more than 200 ms old. What is held back is already in states_, so the next draw
            // shows it.
            if (before.phase != e.state.phase || e.kind == PortEvent::Kind::Step ||
                now - lastDraw_ > std::chrono::milliseconds(200))
                Draw();
            return;
        }
        if (quiet_)
            return;
        const std::string& port = e.state.port;
        if (e.kind == PortEvent::Kind::Step) {
            Print(port + ": " + e.text);
            // Kept for the port's end: a last step of "failed: " plus the state's message means
            // that the reason is already on stderr.
            lastStep_[e.index] = e.text;
        } else if (before.phase != e.state.phase) {
            if (e.state.phase == Phase::Working)
                Print(port + ": connected, family " +
                      (e.state.family.empty() ? "?" : e.state.family));
            else if (e.state.phase == Phase::Connecting && verbose_)
                Print(port + ": connecting");
            else if (e.state.Ended()) {
                // A port whose one failure was just printed as its step ends with the word alone.
                const bool said = lastStep_[e.index] == "failed: " + e.state.message;
                Print(port + ": " + PhaseWord(e.state.phase) +
                      (e.state.phase == Phase::Succeeded || said ? "" : ": " + e.state.message));
            }
        }
    }

    // Shows the final states, including a change that the 200 ms limit held back.
    void Finish() {
        if (live_)
            Draw();
    }

private:
    static void Print(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

    std::string Row(const PortState& s) const {
        std::string port = s.port;
        // The end of a long name is kept, as it tells similar devices apart: with a width of 32, a
        // name of 40 characters becomes "..." and its last 29. The width is never below 4, so the
        // subtraction cannot wrap around.
        if (port.size() > portWidth_)
            port = "..." + port.substr(port.size() - (portWidth_ - 3));
        std::string current = s.current.size() > 24 ? s.current.substr(0, 21) + "..." : s.current;
        char head[160];
        std::snprintf(head, sizeof head, "%-*s  %-2s  %-24s  ", static_cast<int>(portWidth_),
                      port.c_str(), s.family.empty() ? "?" : s.family.c_str(), current.c_str());
        std::string row = head;
        char progress[48] = "";
        // A negative percent means there is no progress to show. The 17 blanks are as wide as
        // "%3d%% %6lld B/s  ", so the phase words stay in one column.
        if (s.percent >= 0)
            std::snprintf(progress, sizeof progress, "%3d%% %6lld B/s  ", s.percent, s.rate);
        else
            std::snprintf(progress, sizeof progress, "%17s", "");
        row += progress;
        row += PhaseWord(s.phase);
        if (s.phase == Phase::Failed || s.phase == Phase::Cancelled)
            row += ": " + s.message;
        return row;
    }

    void Draw() {
        // Without a usable width (the call fails or reports 10 columns or fewer) 79 is taken.
        // Otherwise one column is left free: a terminal of 80 columns gets rows of at most 79
        // characters.
        winsize ws{};
        const size_t columns =
            ::ioctl(2, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 10 ? ws.ws_col - 1 : 79;
        std::string out;
        // Goes back to the first row of the previous draw. The first draw skips this, since many
        // terminals read a count of 0 as 1 and would move up a line.
        if (drawn_)
            out += "\033[" + std::to_string(drawn_) + "A";
        for (const auto& s : states_) {
            std::string row = Row(s);
            // A row that wrapped would throw off the cursor's way back up.
            if (row.size() > columns)
                row.resize(columns);
            // The old row is erased first, or the tail of a longer one would stay behind a shorter
            // new one.
            out += "\r\033[K" + row + "\n";
        }
        std::fputs(out.c_str(), stderr);
        std::fflush(stderr);
        drawn_ = static_cast<int>(states_.size());
        lastDraw_ = std::chrono::steady_clock::now();
    }

    bool quiet_;
    bool verbose_;
    bool live_;
    // Indexed by the event's index, in the order of the ports given to the constructor.
    std::vector<PortState> states_;
    std::map<size_t, std::string> lastStep_;
    size_t portWidth_ = 4;
    // Rows on the screen from the last draw; 0 until the first one.
    int drawn_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// The character devices (serial devices, pseudo-terminals, or links to them) whose paths
// match the shell pattern, in order.
std::vector<std::string> DevicesMatching(const std::string& pattern) {
    std::vector<std::string> devices;
    glob_t found{};
    // A pattern that matches nothing leaves the list empty rather than failing here; SelectPorts
    // reports it if no listed port matches either.
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            // With an error code the check does not throw: an entry that cannot be examined is
            // just not taken as a device.
            std::error_code ec;
            if (fs::is_character_file(found.gl_pathv[i], ec)) // follows links
                devices.push_back(found.gl_pathv[i]);
        }
    }
    ::globfree(&found);
    return devices;
}

} // namespace

// Judged from the request alone: a pattern or --all counts even if it turns out to select a single
// port, while one plain --port does not.
bool IsMultiPort(const MultiPortRequest& request) {
    return request.ports.size() > 1 || !request.globs.empty() || request.all;
}

// Named ports come first, and a later match does not move them: with B named, --all and A, B, C
// listed, the result is B, A, C.
std::vector<std::string> SelectPorts(const MultiPortRequest& request,
                                     const std::vector<std::string>& listed) {
    std::vector<std::string> ports;
    auto add = [&](const std::string& port) {
        // A port taken twice would be run twice, on two connections to the same device.
        if (std::find(ports.begin(), ports.end(), port) == ports.end())
            ports.push_back(port);
    };
    for (const auto& port : request.ports) {
        if (NormalizePortName(port) == "AUTO")
            throw std::invalid_argument("auto cannot be one of several ports: name each port");
        add(port);
    }
    for (const auto& glob : request.globs) {
        // Set even when add drops the port as a duplicate, so a pattern that matches only ports
        // already named is no error.
        bool matched = false;
        for (const auto& port : listed)
            if (::fnmatch(glob.c_str(), port.c_str(), FNM_PATHNAME) == 0) {
                add(port);
                matched = true;
            }
        if (!matched)
            throw std::invalid_argument("no port matches '" + glob +
                                        "' (kestrix-cli ports lists them)");
    }
    if (request.all) {
        if (listed.empty())
            throw std::invalid_argument("--all: no serial ports found");
        for (const auto& port : listed)
            add(port);
    }
    return ports;
}

namespace {

// The ports the request selects from the listed ports and, for a pattern, the devices it names.
std::vector<std::string> SelectedPorts(const MultiPortRequest& request) {
    std::vector<std::string> listed;
    // Ports given by name do not need the machine's list, so it is not fetched for them.
    if (!request.globs.empty() || request.all)
        listed = SortedComPorts();
    // A pattern also names devices that are not listed, such as simulators' terminals.
    for (const auto& glob : request.globs)
        for (const auto& device : DevicesMatching(glob))
            if (std::find(listed.begin(), listed.end(), device) == listed.end())
                listed.push_back(device);
    // Devices found by a pattern now stand in the list behind the machine's ports, so SelectPorts
    // can match them like the others.
    return SelectPorts(request, listed);
}

// Every port's result on stdout, in the order of the ports: one JSON object per port, or each
// result line after the port's name.
void PrintResults(const std::vector<PortResult>& results, bool json) {
    for (const auto& r : results) {
        const std::string& port = r.state.port;
        if (json) {
            std::string object = "{\"port\": " + Json(port) + ", \"ok\": " +
                                 (r.state.phase == Phase::Succeeded ? "true" : "false") +
                                 ", \"status\": \"" + PhaseWord(r.state.phase) + "\"";
            if (r.state.phase != Phase::Succeeded)
                object += ", \"error\": " + Json(r.state.message);
            object += ", \"family\": " + Json(r.state.family.empty() ? "?" : r.state.family);
            // The values go in as they are, without quoting, so a job must supply them as finished
            // JSON.
            for (const auto& [key, value] : r.json)
                object += ", " + Json(key) + ": " + value;
            std::printf("%s}\n", object.c_str());
        } else {
            // A port without result lines prints nothing here; if it failed, the summary on stderr
            // names it.
            for (const auto& line : r.lines)
                std::printf("%s: %s\n", port.c_str(), line.c_str());
        }
    }
}

} // namespace

int RunMultiPort(const MultiPortRequest& request, const Args& args, MakeJob makeJob) {
    const bool json = args.flags.count("--json") > 0;
    PortJob job;
    // Still empty when makeJob gets its address. Jobs look up their port's folder when they run,
    // so the map must outlive the runner and is declared before it.
    PortFolders folders;
    try {
        job = makeJob(args, JobPlace{&folders, request.quiet}).job;
    } catch (const std::invalid_argument& e) {
        return UsageFailure(e.what());
    } catch (const KestrixError& e) {
        std::fprintf(stderr, "kestrix-cli: %s\n", OneLine(e.what()).c_str());
        return 1;
    }
    std::vector<std::string> ports;
    // A selection that fails exits with 1, unlike a bad argument found by makeJob, which is a
    // usage error.
    try {
        ports = SelectedPorts(request);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "kestrix-cli: %s\n", e.what());
        return 1;
    }

    const std::vector<std::string> names = PortFolderNames(ports);
    // Must be complete before Start(): jobs look up their port with at(), which throws for a
    // missing key.
    for (size_t i = 0; i < ports.size(); ++i)
        folders[ports[i]] = names[i];

    Display display(ports, request.quiet, request.verbose);
    // Declared before the runner and so destroyed after it: the transfer mark stays on until the
    // runner is gone.
    CancelOnInterrupt cancelOnInterrupt;
    PortRunnerOptions options;
    options.speed = request.speed;
    options.receiveCheck = request.check;
    options.verify = request.verify;
    options.acceptOtherFamily = request.yes;
    options.cancel = &TerminalHost::InterruptFlag();
    // The callback holds a reference to display, which therefore has to be constructed before the
    // runner.
    PortRunner runner(ports, options, job, [&](const PortEvent& e) { display.OnEvent(e); });
    runner.Start();
    runner.Wait();
    display.Finish();

    PrintResults(runner.Results(), json);
    // Pushes the results out before the summary, so they keep this order when stdout and stderr go
    // to the same place.
    std::fflush(stdout);

    const size_t ok = runner.Succeeded();
    // Quiet silences only a full success: with 2 of 3 ports done, the count and the failed port
    // are still printed, and the exit status is 1.
    if (!request.quiet || ok != ports.size())
        std::fprintf(stderr, "%zu of %zu calculators succeeded%s\n", ok, ports.size(),
                     TerminalHost::Interrupted() ? " (cancelled)" : "");
    for (const auto& r : runner.Results())
        if (r.state.phase != Phase::Succeeded)
            std::fprintf(stderr, "  %s: %s: %s\n", r.state.port.c_str(), PhaseWord(r.state.phase),
                         r.state.message.c_str());
    return ok == ports.size() ? 0 : 1;
}

} // namespace kestrix::cli
