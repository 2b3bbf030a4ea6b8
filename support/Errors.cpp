#include "Errors.h"

namespace kestrix {
namespace {
thread_local std::function<void()> tConnectionLost;
} // namespace

ConnectionError::ConnectionError()
    : KestrixError(kConnectionErrorText) {}

void RaiseError(const std::string& text) {
    throw KestrixError("Error (" + text + ")");
}

void RaiseConnectionError() {
    // A copy: the handler may install another one while it runs.
    const std::function<void()> handler = tConnectionLost;
    if (handler)
        handler();
    throw ConnectionError();
}

std::function<void()> SetConnectionLostHandler(std::function<void()> handler) {
    std::swap(tConnectionLost, handler);
    return handler;
}

std::function<void()> ConnectionLostHandler() {
    return tConnectionLost;
}

} // namespace kestrix
