#include "Errors.h"

#include <mutex>

namespace kestrix {
namespace {
std::mutex gHandlerMutex;
std::function<void()> gConnectionLost;
} // namespace

ConnectionError::ConnectionError()
    : KestrixError(kConnectionErrorText) {}

void RaiseError(const std::string& text) {
    throw KestrixError("Error (" + text + ")");
}

void RaiseConnectionError() {
    std::function<void()> handler;
    {
        std::lock_guard lock(gHandlerMutex);
        handler = gConnectionLost;
    }
    if (handler)
        handler();
    throw ConnectionError();
}

std::function<void()> SetConnectionLostHandler(std::function<void()> handler) {
    std::lock_guard lock(gHandlerMutex);
    std::swap(gConnectionLost, handler);
    return handler;
}

} // namespace kestrix
