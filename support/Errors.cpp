/*
 * Builds and throws the shared errors, so that callers get the same wording everywhere.
 */
#include "Errors.h"

namespace kestrix {
ConnectionError::ConnectionError()
    : KestrixError(kConnectionErrorText) {}

void RaiseError(const std::string& text) {
    throw KestrixError("Error (" + text + ")");
}

void RaiseConnectionError() {
    throw ConnectionError();
}

} // namespace kestrix
