// The reporting commands of kestrix-cli that need no calculator: the port list and what an
// object file holds. Each prints to stdout, as text or as JSON, and returns the exit status.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {
struct PortStatus;
struct ObjectValue;
} // namespace kestrix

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

struct ShowOptions {
    bool json = false; // one JSON object a line, the value as its tree (ValueJson)
    bool full = false; // the whole value, however long
};

// What an object holds, for `show` and `cat`: the label (a file, or with isFile false the
// calculator path in calculator bytes), the family, the object's type, its true size and its
// value in the calculator's notation, a long one cut unless full. False when the object is
// damaged or cut short (the caller says so); what could be read is shown all the same.
bool ShowObject(const std::string& label, const std::string& data, const ShowOptions& options,
                bool isFile);

// `show FILE...`: ShowObject of each file, a blank line between two. 1 when a file could not be
// read or is not a whole object file.
int ShowObjectFiles(const std::vector<std::string>& files, const ShowOptions& options);

// The graphic a value shows as a picture (itself, or the graphic a tagged object holds), or
// null when it holds none (or one without pixels).
const ObjectValue* GraphicOf(const ObjectValue& value);

// `show --png OUT FILE`: the file's graphic as a PNG, each pixel scale x scale, written to out
// through a temporary file. Throws Failed for a file that holds no graphic, KestrixError when
// it cannot be read or out cannot be written; out is then left as it was.
void WriteGraphicPng(const std::string& file, const std::string& out, unsigned scale);

// `thumbnail IN OUT SIZE`: a PNG of at most size x size pixels of the object file in: its
// graphic's picture (a whole factor larger when that fits, else the nearest pixels at the
// largest size that fits, the aspect kept), or for any other object a pictogram of its kind,
// size x size. Throws Failed for a file that is no object file; out is then left as it was.
void WriteThumbnail(const std::string& in, const std::string& out, std::size_t size);

// A JSON number when text is a decimal number (blanks around it allowed), else null.
std::string JsonNumber(std::string_view text);

} // namespace kestrix::cli
