// The reporting commands of kestrix-cli that need no calculator: the port list and what an
// object file holds. Each prints to stdout, as text or as JSON, and returns the exit status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrix {
struct PortStatus;
}

namespace kestrix::cli {

// `ports`: every port, one per line; a port this user cannot open is followed by two blanks and
// the reason in brackets. With json: an array of objects (name, device, by_id, usb, usable,
// problem, holder).
int PrintPorts(bool json);

// One port of `ports --json` as a JSON object.
std::string PortJson(const PortStatus& port);

// `ports --watch`: the ports there now as `ports` prints them, then a line for each port that
// appears
// ("added NAME (DEVICE)") or goes ("removed NAME (DEVICE)") until Ctrl-C (SIGINT, SIGTERM or
// SIGHUP). With json: one object a line, each with "event": "present", "added" or "removed". 1 when
// the ports cannot be watched.
int WatchPorts(bool json);

// `show FILE...`: family, object type, true size and, for strings and real numbers, the value.
// With json: one object per file, one per line. 1 when a file could not be read or is not a
// whole object file.
int ShowObjectFiles(const std::vector<std::string>& files, bool json);

// A JSON number when text is a decimal number (blanks around it allowed), else null.
std::string JsonNumber(std::string_view text);

} // namespace kestrix::cli
