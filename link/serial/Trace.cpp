/*
 * Builds time-stamped trace lines and writes each to stderr, then to the sink if one is set.
 * TraceBytes and DebugLog test the flag first and pass their text to Emit only when tracing is on.
 * One mutex guards the flag, the sink and the output.
 */
#include "link/serial/Trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kestrix {
namespace {

std::mutex gMutex;
std::function<void(const std::string&)> gSink;

// Callers hold gMutex. The environment gives only the starting value, which EnableTrace
// overwrites.
bool& TraceFlag() {
    static bool on = [] {
        const char* value = std::getenv("KESTRIX_TRACE");
        return value && *value && std::string_view(value) != "0";
    }();
    return on;
}

long long ElapsedMs() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

void Emit(const std::string& body) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%8lld ms] ", ElapsedMs());
    const std::string line = stamp + body;
    // Not recursive and still held during the sink call, so a sink must not call back into these
    // functions.
    std::lock_guard lock(gMutex);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (gSink)
        gSink(line);
}

} // namespace

bool TraceEnabled() {
    std::lock_guard lock(gMutex);
    return TraceFlag();
}

void EnableTrace(bool on) {
    std::lock_guard lock(gMutex);
    TraceFlag() = on;
}

void SetTraceSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(gMutex);
    gSink = std::move(sink);
}

void TraceBytes(const char* direction, const std::string& port, std::string_view bytes) {
    if (!TraceEnabled() || bytes.empty())
        return;
    static const char kHex[] = "0123456789ABCDEF";
    std::string body =
        std::string(direction) + " " + port + " (" + std::to_string(bytes.size()) + "):";
    // Unsigned, so that b >> 4 stays within 0 to 15: byte 0xA5 gives "A5".
    for (unsigned char b : bytes) {
        body += ' ';
        body += kHex[b >> 4];
        body += kHex[b & 0xF];
    }
    Emit(body);
}

void DebugLog(const std::string& text) {
    if (TraceEnabled())
        Emit("# " + text);
}

} // namespace kestrix
