// `kestrix-cli ports --watch`: the port list, then the ports that come and go, as they do.
#include "Reports.h"

#include "CommandArgs.h"
#include "TerminalHost.h"

#include "link/serial/PortInfo.h"
#include "link/serial/PortWatch.h"
#include "link/serial/Serial.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

namespace kestrix::cli {
namespace {

// How often the loop looks whether Ctrl-C (or SIGTERM) asked it to stop. The tool's signal
// thread gives it a few seconds before it ends the process itself.
constexpr int kStopCheckMs = 500;

std::string Text(const std::string& text) {
    return Quoted(text, Quoting::Json8Bit);
}

// "added NAME (DEVICE)": the device only where the name is another one (a by-id link, a link
// to a pseudo-terminal).
void PrintText(const char* event, const PortPresence& port) {
    if (port.name == port.device)
        std::printf("%s %s\n", event, port.name.c_str());
    else
        std::printf("%s %s (%s)\n", event, port.name.c_str(), port.device.c_str());
}

// {"event": EVENT, ...the port as `ports --json` gives it}.
void PrintJson(const char* event, const PortStatus& status) {
    const std::string port = PortJson(status);
    std::printf("{\"event\": \"%s\", %s\n", event, port.c_str() + 1);
}

using Clock = std::chrono::steady_clock;
constexpr auto kByIdWait = std::chrono::milliseconds(1000);
constexpr int kByIdLookMs = 100; // how often a held-back adapter is looked at again

// A USB serial device that has no /dev/serial/by-id name yet.
bool AwaitsItsById(const PortPresence& port) {
    return port.name.rfind("/dev/serial/by-id/", 0) != 0 && port.device.rfind("/dev/", 0) == 0 &&
           UsbDetailsOf(port.device.substr(5)).has_value();
}

} // namespace

int WatchPorts(bool json) {
    // Watching starts before the first look, so that nothing between the two is missed.
    PortWatch watch;
    if (watch.Fd() < 0) {
        std::fprintf(stderr, "kestrix-cli: cannot watch the ports: %s\n", std::strerror(errno));
        return 1;
    }
    // The ports there now, as `ports` shows them (one listed with nothing behind it yet is
    // left for its "added" line).
    std::vector<PortPresence> ports = PresentPorts();
    for (const PortPresence& port : ports) {
        const PortStatus status = DescribePort(port.name);
        if (json)
            PrintJson("present", status);
        else if (status.access == PortAccess::Usable)
            std::printf("%s\n", status.name.c_str());
        else
            std::printf("%s  [%s]\n", status.name.c_str(), status.why.c_str());
    }
    std::fflush(stdout);

    // A USB adapter's by-id link comes a moment after its device node (udev makes it once the
    // node is there): an adapter without one is held back until it has it, or for kByIdWaitMs.
    std::map<std::string, Clock::time_point> waiting; // device -> when it was first seen
    while (!TerminalHost::Interrupted()) {
        if (!watch.WaitForChange(waiting.empty() ? kStopCheckMs : kByIdLookMs) && waiting.empty())
            continue;
        std::vector<PortPresence> now = PresentPorts();
        const PortChanges changes = ComparePorts(ports, now);
        for (const PortPresence& port : changes.removed) {
            if (json)
                std::printf("{\"event\": \"removed\", \"name\": %s, \"device\": %s}\n",
                            Text(port.name).c_str(), Text(port.device).c_str());
            else
                PrintText("removed", port);
            std::erase_if(ports, [&](const PortPresence& p) { return p.device == port.device; });
        }
        std::map<std::string, Clock::time_point> stillWaiting;
        for (const PortPresence& port : changes.added) {
            const auto seen = waiting.count(port.device) ? waiting[port.device] : Clock::now();
            if (AwaitsItsById(port) && Clock::now() - seen < kByIdWait) {
                stillWaiting[port.device] = seen;
                continue;
            }
            if (json)
                PrintJson("added", DescribePort(port.name));
            else
                PrintText("added", port);
            ports.push_back(port);
        }
        waiting = std::move(stillWaiting);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace kestrix::cli
