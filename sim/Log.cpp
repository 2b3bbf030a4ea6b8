/*
 * Turns raw bytes into printable text and writes event lines to a file, doing nothing until that
 * file is opened.
 */
#include "sim/Log.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qvsim {

std::string Escape(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes from 0x80 up; 0x9C becomes \x9C.
    for (unsigned char c : bytes) {
        // Doubling the backslash keeps a literal \x41 in the data apart from an escaped byte.
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

EventLog::~EventLog() {
    if (file_)
        std::fclose(file_);
}

void EventLog::Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_)
        throw std::runtime_error("cannot create log " + path + ": " + std::strerror(errno));
}

void EventLog::Line(std::string_view text) {
    if (!file_)
        return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

} // namespace qvsim
