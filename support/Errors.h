// The system's failures: one general error type carrying the message the user reads.
#pragma once

#include <functional>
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

// Tells the connection-lost handler (the owner of the connection marks its host disconnected,
// on the host's main thread) and then throws ConnectionError on the calling thread.
[[noreturn]] void RaiseConnectionError();

// Installs, for the calling thread, the handler that RaiseConnectionError calls before it
// throws; an empty function removes it. Returns the thread's previous handler. Each connection
// lives on one thread and installs its own handler there, so with several connections on
// several threads a broken line marks only its own connection lost; a transfer thread takes
// over the handler of the thread that started it (ConnectionLostHandler()).
std::function<void()> SetConnectionLostHandler(std::function<void()> handler);
// The calling thread's handler.
std::function<void()> ConnectionLostHandler();

} // namespace kestrix
