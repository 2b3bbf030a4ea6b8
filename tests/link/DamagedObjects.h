// Object files that are damaged in the ways a calculator must never be sent (each with the text
// that names what is wrong), and whole ones, for the tests of every way of sending.
#pragma once

#include <string>
#include <vector>

namespace kestrix::test {

// Damaged object files, as the calculator would take them: a header cut short, the magic
// prefix alone (which used to reach the family question), a length field far past the end, a
// composite without its end marker.
struct DamagedFile {
    const char* what;
    std::string bytes;
    std::string problem;
};
inline std::vector<DamagedFile> DamagedFiles() {
    const std::string damaged = "the object file is damaged: ";
    // Header, then a string (0x02A2C) whose length field says 0x80000 nibbles, four of them here.
    const std::string farLength = "QVQVT1-R" + std::string("\x2C\x2A\x00\x00\x80\xEE\xEE", 7);
    // Header, then a list (0x02A74) holding one real (0x02933, 21 nibbles) and no end marker.
    const std::string openList =
        "QVQVT1-R" + std::string("\x74\x2A\x30\x93\x02", 5) + std::string(8, '\x11');
    return {
        {"header cut short", "QVQVT1-",
         damaged + "it is too short for the 8-byte header (7 bytes)"},
        {"magic prefix only", "QVQV", damaged + "it is too short for the 8-byte header (4 bytes)"},
        {"length far past the end", farLength,
         damaged + "its object runs past the end of the file (it needs at least 262155 bytes; "
                   "the file holds 15)"},
        {"composite without end marker", openList,
         damaged + "its object runs past the end of the file (it needs at least 24 bytes; the "
                   "file holds 21)"},
    };
}

// A whole real (0x02933, 21 nibbles) in an older-family header: 19 bytes, its last high nibble
// spare.
inline const std::string kWholeReal =
    "QVQVT1-R" + std::string("\x33\x29\x10") + std::string(8, '\x11');
// The same real padded to a whole 128-byte block, as the calculator's XSEND leaves it.
inline const std::string kPaddedReal = kWholeReal + std::string(128 - kWholeReal.size(), '\0');

} // namespace kestrix::test
