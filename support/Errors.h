// The system's failures: one general error type carrying the message the user reads.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrix {

// Every failure that reaches a user is a KestrixError; what() is the text shown to them.
// Detail() optionally says more (for example why a device could not be opened); front ends
// show it below the message, which stays exactly the system's text.
class KestrixError : public std::runtime_error {
public:
    explicit KestrixError(const std::string& message, std::string detail = {})
        : std::runtime_error(message)
        , detail_(std::move(detail)) {}
    const std::string& Detail() const { return detail_; }

private:
    std::string detail_;
};

// The line failed (or the peer stopped answering): the one error every broken exchange ends in.
class ConnectionError : public KestrixError {
public:
    ConnectionError();
};

inline constexpr const char* kConnectionErrorText =
    "Connection error.\r\nPlease check your connections.";

// Throws KestrixError("Error (" + text + ")").
[[noreturn]] void RaiseError(const std::string& text);

// Throws ConnectionError. The connection object that owns the line catches it at its own
// exchanges and marks its host disconnected.
[[noreturn]] void RaiseConnectionError();

} // namespace kestrix
