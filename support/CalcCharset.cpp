/*
 * Converts names and strings between the calculator's 8-bit characters and UTF-8, and decides
 * which names may be stored, renamed, quoted or used as PC file names. On the way out, bytes pass
 * through AppendCharacter, and the callers escape a '%' first where it would read back as
 * something else. On the way in, Decode undoes this, trying at each position an escape, then x
 * with its overline, then a single character through ByteOf. LineProblem walks text in the same
 * steps before Decode does, so that an error can carry a line and column. The only state shared is
 * constant tables and values.
 */
#include "CalcCharset.h"

#include "Errors.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace kestrix {
namespace {

// The calculator's characters 0x80-0x9F. 0x81 (x with a bar) has no single code point: it is
// written as x followed by a combining overline.
constexpr std::array<char32_t, 32> kHighCharacters = {
    0x2221, 0x0305, 0x2207, 0x221A, 0x222B, 0x03A3, 0x25B6, 0x03C0, 0x2202, 0x2264, 0x2265,
    0x2260, 0x03B1, 0x2192, 0x2190, 0x2193, 0x2191, 0x03B3, 0x03B4, 0x03B5, 0x03B7, 0x03B8,
    0x03BB, 0x03C1, 0x03C3, 0x03C4, 0x03C9, 0x0394, 0x03A0, 0x03A9, 0x25A0, 0x221E,
};
// The table entry for this byte holds just the overline, half of the character, so both directions
// must handle it apart from the table.
constexpr unsigned char kXBar = 0x81;
constexpr char32_t kCombiningOverline = 0x0305;
constexpr char32_t kEllipsis = 0x2026;    // 0x1F
constexpr char32_t kMediumShade = 0x2592; // 0x7F

// Does no checking of its own: callers pass table values, single bytes or code points that
// DecodeUtf8 accepted. Example: 0x221A takes the three-byte branch and gives E2 88 9A.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the UTF-8 character at text[at]; returns its length (0 when the bytes there are not
// well-formed UTF-8: overlong forms, surrogates and values above U+10FFFF included).
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& cp) {
    // The first byte is read unchecked, so at must be below text.size().
    const auto b0 = static_cast<unsigned char>(text[at]);
    size_t len = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this length. C0 AF would decode to 0x2F, below
        // 0x80, and is refused at the end as overlong.
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        // A continuation byte (80-BF) or F8-FF cannot start a character.
        return 0;
    }
    // A character cut off by the end of the text is refused before its missing bytes are read.
    if (text.size() - at < len)
        return 0;
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[at + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // By now cp has been written even if the answer is 0, so callers must look at the length
    // before using it.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// The byte of the calculator's character cp (not 'x' + overline, which the caller handles);
// -1 when the calculator has no such character.
int ByteOf(char32_t cp) {
    // Control characters, U+007F and U+0080-U+009F match nothing here and end at -1, so those code
    // points are refused. The bytes 0x00-0x1E can be typed only as %XX.
    if (cp >= 0x20 && cp <= 0x7E)
        return static_cast<int>(cp);
    if (cp >= 0xA0 && cp <= 0xFF)
        return static_cast<int>(cp);
    if (cp == kEllipsis)
        return 0x1F;
    if (cp == kMediumShade)
        return 0x7F;
    // The 0x81 entry is skipped so that an overline without an x before it is refused. Otherwise
    // 'a' plus overline would become 'a' and a stray x-bar.
    for (size_t i = 0; i < kHighCharacters.size(); ++i)
        if (kHighCharacters[i] == cp && i + 0x80 != kXBar)
            return static_cast<int>(0x80 + i);
    return -1;
}

// Lower-case digits count too, so %2f and %2F are the same byte, and a '%' before either form has
// to be escaped on output.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A position past the end is simply not a hex digit, which lets callers look one and two places
// ahead without checking the length.
bool IsHex(std::string_view s, size_t at) {
    return at < s.size() && HexValue(s[at]) >= 0;
}

void AppendEscape(std::string& out, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// Writes '%' as it stands, so a caller that needs it escaped must do so first. The x-bar test has
// to come before the table range that contains it. From 0xA0 up the byte is its own code point:
// 0xE9 becomes C3 A9.
void AppendCharacter(std::string& out, unsigned char byte) {
    if (byte >= 0x20 && byte <= 0x7E) {
        out += static_cast<char>(byte);
    } else if (byte == kXBar) {
        out += 'x';
        AppendUtf8(out, kCombiningOverline);
    } else if (byte >= 0x80 && byte <= 0x9F) {
        AppendUtf8(out, kHighCharacters[byte - 0x80]);
    } else if (byte == 0x1F) {
        AppendUtf8(out, kEllipsis);
    } else if (byte == 0x7F) {
        AppendUtf8(out, kMediumShade);
    } else if (byte >= 0xA0) {
        AppendUtf8(out, byte);
    } else {
        AppendEscape(out, byte);
    }
}

// "U+20AC" and, for a character that prints, the character itself in quotes.
std::string DescribeCharacter(char32_t cp) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    // Controls would disturb the message, and U+2028 and U+2029 are line and paragraph separators,
    // so these are shown by code alone.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029)
        return code;
    std::string shown = "'";
    AppendUtf8(shown, cp);
    return shown + "' (" + code + ")";
}

// Decodes text into calculator bytes; %XX stands for the byte XX. With raw, a byte that does
// not start a well-formed UTF-8 character is taken as it is; otherwise such text is refused.
std::string Decode(std::string_view text, bool raw) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // A '%' without two hex digits after it falls through and stands for itself: "%41" gives
        // the byte 0x41, while "50%" is kept whole.
        if (text[i] == '%' && IsHex(text, i + 1) && IsHex(text, i + 2)) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 3;
            continue;
        }
        char32_t cp = 0;
        const size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) {
            // CalcToText reads each byte as a calculator character, so the message is valid UTF-8
            // even though the text is not.
            if (!raw)
                throw KestrixError("The name '" + CalcToText(text) + "' is not valid UTF-8 text.");
            out += text[i];
            ++i;
            continue;
        }
        // If the bytes after the x are malformed, the x is taken alone and the next round deals
        // with them.
        if (cp == 'x' && i + len < text.size()) {
            char32_t next = 0;
            const size_t nextLen = DecodeUtf8(text, i + len, next);
            if (nextLen && next == kCombiningOverline) {
                out += static_cast<char>(kXBar);
                i += len + nextLen;
                continue;
            }
        }
        const int byte = ByteOf(cp);
        if (byte < 0) {
            // The text is UTF-8 here, not calculator bytes, so CalcToText would garble it.
            // Well-formed printable characters are copied and the rest become '?'.
            std::string shown;
            for (size_t k = 0; k < text.size();) {
                char32_t c = 0;
                const size_t l = DecodeUtf8(text, k, c);
                if (l == 0 || c < 0x20 || (c >= 0x7F && c < 0xA0)) {
                    shown += '?';
                    // A malformed byte has length 0; stepping by 1 keeps the loop moving.
                    k += l ? l : 1;
                } else {
                    shown.append(text.substr(k, l));
                    k += l;
                }
            }
            throw KestrixError("The name '" + shown + "' holds the character " +
                               DescribeCharacter(cp) +
                               ", which the calculator's character set does not have.");
        }
        out += static_cast<char>(byte);
        i += len;
    }
    return out;
}

} // namespace

std::string CalcToText(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // A '%' followed by two hex digits would read back as one escaped byte.
        if (byte == '%' && IsHex(name, i + 1) && IsHex(name, i + 2))
            AppendEscape(out, byte);
        else
            AppendCharacter(out, byte);
    }
    return out;
}

std::string CalcToMultilineText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Tested first, because AppendCharacter would write the line feed as %0A.
        if (byte == '\n')
            out += '\n';
        else if (byte == '%' && IsHex(text, i + 1) && IsHex(text, i + 2))
            AppendEscape(out, byte);
        else
            AppendCharacter(out, byte);
    }
    return out;
}

std::string TextToCalc(std::string_view text) {
    return Decode(text, false);
}

namespace {

// The position and the words for the first character of line that Decode refuses ("" when it
// takes them all). The units are Decode's: an escape, the x with its overline, a character.
std::string LineProblem(std::string_view line, size_t lineNumber) {
    // An escape counts as one column: in "%41b" the b is at column 2.
    size_t column = 1;
    for (size_t i = 0; i < line.size(); ++column) {
        const std::string where =
            "line " + std::to_string(lineNumber) + ", column " + std::to_string(column) + ": ";
        if (line[i] == '%' && IsHex(line, i + 1) && IsHex(line, i + 2)) {
            i += 3;
            continue;
        }
        char32_t cp = 0;
        const size_t len = DecodeUtf8(line, i, cp);
        if (len == 0)
            return where + "the text is not valid UTF-8";
        if (cp == 'x' && i + len < line.size()) {
            char32_t next = 0;
            const size_t nextLen = DecodeUtf8(line, i + len, next);
            if (nextLen && next == kCombiningOverline) {
                i += len + nextLen;
                continue;
            }
        }
        // These tests must stay in step with Decode's, or Decode would throw its own message,
        // which has no position.
        if (ByteOf(cp) < 0)
            return where + "the character " + DescribeCharacter(cp) +
                   " is not in the calculator's character set";
        i += len;
    }
    return {};
}

} // namespace

std::string MultilineTextToCalc(std::string_view text) {
    std::string out;
    size_t lineNumber = 1;
    for (size_t start = 0;; ++lineNumber) {
        size_t end = text.find('\n', start);
        // After a final line feed start equals text.size(), which substr allows; the empty last
        // line adds nothing, so "a\n" stays "a\n".
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        // A carriage return at the end of the last line, with no line feed after it, is kept and
        // then refused as a character the calculator lacks.
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        if (const std::string problem = LineProblem(line, lineNumber); !problem.empty())
            throw KestrixError(problem);
        out += Decode(line, false);
        if (end == std::string_view::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}

std::string CalcToFileName(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // Example: ".A/B" becomes "%2EA%2FB". A dot or minus further on is left alone.
        if (byte == '/' || byte == '%' || (i == 0 && (byte == '.' || byte == '-')))
            AppendEscape(out, byte);
        else
            AppendCharacter(out, byte);
    }
    // No calculator name is empty; should one arrive, it still gets a file name of its own.
    return out.empty() ? std::string("%") : out;
}

std::string FileNameToCalc(std::string_view fileName) {
    // Only the empty name maps to a lone "%"; a name that is itself "%" becomes "%25", so the two
    // cannot collide.
    if (fileName == "%")
        return {};
    return Decode(fileName, true);
}

std::string CalculatorNameOfFile(std::string_view fileName) {
    const size_t dot = fileName.find_last_of('.');
    // Exactly two characters follow the last dot, so both reads below stay in range. "A.B.qv"
    // gives "A.B".
    if (dot != std::string_view::npos && fileName.size() - dot == 3) {
        const char q = fileName[dot + 1], v = fileName[dot + 2];
        if ((q == 'q' || q == 'Q') && (v == 'v' || v == 'V'))
            fileName = fileName.substr(0, dot);
    }
    return FileNameToCalc(fileName);
}

std::string ObjectFileName(std::string_view name) {
    return CalcToFileName(name) + ".qv";
}

void CheckFileNameLength(const std::string& folder, const std::string& fileName,
                         std::string_view calculatorName) {
    errno = 0;
    long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 for a folder it cannot query and also where there is no fixed limit.
    if (limit <= 0)
        limit = 255;
    // The size is in UTF-8 bytes, extension included if the caller added it. A name of 127 bytes
    // 0x83 takes 381 bytes, or 384 with ".qv", and fails a limit of 255.
    if (fileName.size() > static_cast<size_t>(limit))
        throw KestrixError("The name " + CalcToText(calculatorName) +
                           " is too long for a file name on this computer (" +
                           std::to_string(fileName.size()) + " bytes, at most " +
                           std::to_string(limit) + "); rename it on the calculator first.");
}

// Works on calculator bytes, not UTF-8, and reports the first problem found. The empty test must
// come before name[0] is read.
std::string NameProblem(std::string_view name) {
    if (name.empty())
        return "the name is empty";
    if (name.size() > 127)
        return "a name has at most 127 characters";
    if (name[0] >= '0' && name[0] <= '9')
        return "a name cannot start with a digit";
    // The unsigned type matters: as negative chars, 0xA0, 0xAB and 0xBB would never match.
    for (unsigned char c : name) {
        if (c == ' ' || c == 0xA0)
            return "a name cannot contain a blank";
        if (c < 0x20 || c == 0x7F) {
            // AppendCharacter keeps the message printable: a line feed is shown as %0A.
            std::string shown;
            AppendCharacter(shown, c);
            return "a name cannot contain " + shown;
        }
        switch (c) {
        case '\'':
            return "a name cannot contain an apostrophe";
        case '"':
            return "a name cannot contain a quote";
        case '#':
        case '[':
        case ']':
        case '{':
        case '}':
        case '(':
        case ')':
        case 0xAB:
        case 0xBB:
        case ',':
        case ';': {
            std::string shown;
            AppendCharacter(shown, c);
            return "a name cannot contain " + shown;
        }
        default:
            break;
        }
    }
    return {};
}

void CheckNewName(std::string_view oldName, std::string_view newName) {
    // Just the new name is judged, so a variable whose present name breaks the rules can still be
    // renamed.
    const std::string problem = NameProblem(newName);
    if (!problem.empty())
        RaiseError("Cannot rename '" + CalcToText(oldName) + "' to '" + CalcToText(newName) +
                   "': " + problem);
}

void CheckQuotable(std::string_view name, std::string_view action) {
    // Looks for the apostrophe alone, not NameProblem, so names with other forbidden characters
    // pass.
    if (name.find('\'') != std::string_view::npos)
        RaiseError("Cannot " + std::string(action) + " '" + CalcToText(name) +
                   "': a name containing an apostrophe cannot be sent to the calculator");
}

void CheckNewDirectoryName(std::string_view name) {
    const std::string problem = NameProblem(name);
    if (!problem.empty())
        RaiseError("Cannot create directory '" + CalcToText(name) + "': " + problem);
}

std::string UnstorableNameText(std::string_view name) {
    const std::string problem = NameProblem(name);
    if (problem.empty())
        return {};
    return "the calculator cannot store a variable named '" + CalcToText(name) + "' (" + problem +
           ")";
}

void CheckStorableName(std::string_view name, std::string_view pcFile) {
    if (const std::string why = UnstorableNameText(name); !why.empty())
        RaiseError(std::string(pcFile) + " not sent: " + why);
}

std::string EscapeBytes(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        // The backslash is escaped too, as \x5C, so a backslash in the result always starts an
        // escape.
        if (c >= 0x20 && c <= 0x7E && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

} // namespace kestrix
