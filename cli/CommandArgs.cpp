/*
 * Turns the words after a command into flags, valued options and operands, splits typed calculator
 * paths into names, and renders text for output. ParseArgs reports mistakes by throwing
 * UsageError, while UsageFailure prints a message and supplies the exit status.
 */
#include "CommandArgs.h"

#include "link/server/XPObject.h"
#include "support/CalcCharset.h"

#include <algorithm>
#include <cstdio>

namespace kestrix::cli {

int UsageFailure(const std::string& what) {
    std::fprintf(stderr, "kestrix-cli: %s\nTry 'kestrix-cli --help'.\n", what.c_str());
    return 2;
}

Args ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& flags,
               const std::set<std::string>& valued) {
    Args out;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-' && a != "-") {
            // The whole word is looked up before it is tried as a group of letters, so a flag
            // named "-ab" would win over "-a" with "-b".
            if (flags.count(a)) {
                out.flags.insert(a);
            } else if (valued.count(a)) {
                if (i + 1 >= args.size())
                    throw UsageError(a + " needs a value");
                // The next word is taken as it stands, even "--" or one with a leading dash; a
                // repeated option keeps its last value.
                out.values[a] = args[++i];
            } else if (a.size() > 2 && a[1] != '-' &&
                       std::all_of(a.begin() + 1, a.end(),
                                   [&](char c) { return flags.count(std::string("-") + c); })) {
                // Every letter was checked beforehand, so "-lR" adds "-l" and "-R", while a group
                // with one unknown letter adds nothing and throws.
                for (size_t k = 1; k < a.size(); ++k)
                    out.flags.insert(std::string("-") + a[k]);
            } else {
                throw UsageError("unknown option " + a);
            }
        } else {
            out.operands.push_back(a);
        }
    }
    return out;
}

std::vector<std::string> SplitCalcPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    // The added slash flushes the last name; empty parts are dropped, so "/HOME//GAMES" gives HOME
    // and GAMES.
    for (char c : path + "/") {
        if (c == '/' || c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // "HOME" alone therefore yields an empty list.
    if (!parts.empty() && parts.front() == "HOME")
        parts.erase(parts.begin());
    for (auto& p : parts)
        p = TextToCalc(p);
    return parts;
}

const char* KindWord(int kind) {
    switch (kind) {
    case kindDirectory:
        return "directory";
    case kindProgram:
        return "program";
    default:
        return "data";
    }
}

std::string Quoted(std::string_view text, Quoting how) {
    std::string out = "\"";
    // Unsigned, because a negative char would pass the < 0x20 test and print as more than two hex
    // digits.
    for (unsigned char c : text) {
        const bool asCode = c < 0x20 || c == 0x7F || (c > 0x7F && how != Quoting::JsonUtf8);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (asCode) {
            char hex[8];
            std::snprintf(hex, sizeof hex, how == Quoting::Terminal ? "\\x%02X" : "\\u%04x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Json(const std::string& s) {
    return Quoted(s, Quoting::JsonUtf8);
}

} // namespace kestrix::cli
