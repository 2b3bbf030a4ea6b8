// The check that keeps a damaged object file off the line: every way of sending a PC file to a
// calculator (the server's put, the manual send to XRECV) makes it before the first byte goes
// out and before any question is asked.
#pragma once

#include <string>

namespace kestrix {

// Why the PC file must not be sent (ObjectFileDamage of its bytes: a file that claims to be an
// object file but whose object does not end within it), or "" when it may be. A file that
// cannot be opened or read, or is not a regular file, gives "": the send's own checks report
// that. A file that is not an object file at all gives "" too.
std::string DamagedObjectFileProblem(const std::string& pcFile);

// Raises KestrixError(pcFile + ": not sent: " + the problem) when DamagedObjectFileProblem
// finds one.
void RefuseDamagedObjectFile(const std::string& pcFile);

} // namespace kestrix
