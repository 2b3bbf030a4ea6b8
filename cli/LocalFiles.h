// The tool's work on PC files alone: trimming an object file to its true size, and telling a
// file that cannot be a calculator object before it is sent.
#pragma once

#include <cstddef>
#include <string>

namespace kestrix::cli {

// The largest object file worth reading: the largest object a listing can describe (0xFFFFFF
// nibbles, 8388608 bytes) with its 8-byte header and one block of padding behind it.
inline constexpr long long kLargestObjectFile = 8 + 8388608 + 1024;

struct FixResult {
    std::size_t before = 0;
    std::size_t after = 0;
};

// Trims the object file `file` to its object's true size. With `out` empty (or naming the same
// file) the file is cut in place: it keeps its mode, owner and links, and a symbolic link is
// written through. Otherwise the trimmed copy replaces `out` in one step. Refuses, with a
// KestrixError naming the file, anything that is not a regular file, a file larger than
// kLargestObjectFile, a file without the "QVQV" magic, and an object whose end cannot be found;
// the file is then left as it was.
FixResult FixObjectFile(const std::string& file, const std::string& out);

// ObjectFileProblem (link/ops/Operations.h) tells a PC file that must not be sent.

} // namespace kestrix::cli
