// Tracing of the line, switched on from outside: KESTRIX_TRACE=1 in the environment makes the
// serial layer report every byte in and out (hex, direction, milliseconds since the first trace
// line) and the packet trace texts. Lines go to stderr, and to the one sink a front end installs
// (the GUI's log window installs itself).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrix {

// True when KESTRIX_TRACE is set to a non-empty value other than "0" (read once), or after
// EnableTrace(true).
bool TraceEnabled();
void EnableTrace(bool on);

// Receives each finished trace line (without newline); may be called from any thread.
void SetTraceSink(std::function<void(const std::string&)> sink);

// One line of bytes: direction is "<" for received, ">" for sent.
void TraceBytes(const char* direction, const std::string& port, std::string_view bytes);

// The command-packet trace hook: records text when tracing is on, nothing otherwise.
void DebugLog(const std::string& text);

} // namespace kestrix
