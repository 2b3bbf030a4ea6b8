// The event log: one line per event, flushed at once, so a test can follow the exchange.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qvsim {

// Printable ASCII as is except the backslash (written \\), every other byte as \xNN.
std::string Escape(std::string_view bytes);

class EventLog {
public:
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Opens (and empties) the log file; throws when it cannot be created.
    void Open(const std::string& path);
    void Line(std::string_view text);

private:
    std::FILE* file_ = nullptr;
};

} // namespace qvsim
