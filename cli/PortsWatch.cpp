// `kestrix-cli ports --watch`: the port list, then the ports that come and go, as they do.
#include "Reports.h"

#include "CommandArgs.h"
#include "TerminalHost.h"

#include "link/PortInfo.h"
#include "link/PortWatch.h"
#include "link/Serial.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

    while (!TerminalHost::Interrupted()) {
        if (!watch.WaitForChange(kStopCheckMs))
            continue;
        std::vector<PortPresence> now = PresentPorts();
        const PortChanges changes = ComparePorts(ports, now);
        for (const PortPresence& port : changes.removed) {
            if (json)
                std::printf("{\"event\": \"removed\", \"name\": %s, \"device\": %s}\n",
                            Text(port.name).c_str(), Text(port.device).c_str());
            else
                PrintText("removed", port);
        }
        for (const PortPresence& port : changes.added) {
            if (json)
                PrintJson("added", DescribePort(port.name));
            else
                PrintText("added", port);
        }
        std::fflush(stdout);
        ports = std::move(now);
    }
    return 0;
}

} // namespace kestrix::cli
