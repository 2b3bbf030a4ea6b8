/*
 * Describes object files on stdout and keeps failures on stderr. Each file is read whole, its
 * family is taken from its first bytes, and a walk over the object then finds where it really
 * ends. Only a completed walk lets the value be decoded and the size be stated. One bad file does
 * not stop the rest; it only turns the exit status to 1. The JSON number check at the end stands
 * apart from this and works on text alone.
 */
#include "Reports.h"

#include "CommandArgs.h"

#include "objfile/FixObj.h"
#include "objfile/ObjectInfo.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <cstdio>

namespace kestrix::cli {
namespace {

// A long string is cut for the terminal after this many characters.
constexpr size_t kShownChars = 200;

// Shows one file; false when it is not a whole object file.
bool ShowOne(const std::string& file, bool json) {
    // Unreadable files and unknown families return before anything goes to stdout. A damaged
    // object is different: its record is still printed, with the size unknown, and the function
    // then returns false.
    std::string data;
    try {
        data = FileToString(file);
    } catch (const KestrixError& e) {
        std::fprintf(stderr, "kestrix-cli: %s\n", e.what());
        return false;
    }
    const std::string family = FamilyOfObject(data);
    if (family.empty()) {
        std::fprintf(stderr,
                     "kestrix-cli: %s: not an object file (it does not start with QVQVT1 or "
                     "QVQVT2)\n",
                     file.c_str());
        return false;
    }
    const auto prologue = ObjectPrologue(data);
    const std::string type = prologue ? ObjectTypeName(*prologue, family) : "none";
    const WalkResult walk = WalkObjectFile(data);
    const bool whole = walk.status == WalkStatus::Complete;
    // The walk counts in half bytes, so an odd end is rounded up: 21 gives 11 bytes. The number
    // means something only when whole is true, which is why both outputs test that first.
    const size_t size = (walk.end + 1) / 2;
    std::optional<std::string> text, number;
    if (whole) {
        text = DecodeStringObject(data);
        number = DecodeRealObject(data);
    }
    // Starts as the bare word null, so that the JSON branch can print it as it stands; the quotes
    // around it are added only when there is a prologue.
    char prologueText[16] = "null";
    if (prologue)
        std::snprintf(prologueText, sizeof prologueText, "0x%05X", *prologue);

    if (json) {
        // Text is quoted and a number goes in bare, so a reader of the JSON can tell the string
        // "12" from the number 12.
        std::string value = "null";
        if (text)
            value = Quoted(*text, Quoting::Json8Bit);
        else if (number)
            value = *number;
        std::printf("{\"file\": %s, \"family\": \"%s\", \"type\": \"%s\", \"prologue\": %s%s%s, "
                    "\"size\": %s, \"file_size\": %zu, \"walk\": \"%s\", \"value\": %s}\n",
                    Quoted(file, Quoting::Json8Bit).c_str(), family.c_str(), type.c_str(),
                    prologue ? "\"" : "", prologueText, prologue ? "\"" : "",
                    whole ? std::to_string(size).c_str() : "null", data.size(),
                    WalkStatusText(walk.status), value.c_str());
    } else {
        std::printf("%s\n  family: %s\n  type: %s", file.c_str(), family.c_str(), type.c_str());
        if (prologue)
            std::printf(" (prologue %s)", prologueText);
        if (whole)
            std::printf("\n  size: %zu bytes (the file holds %zu)", size, data.size());
        else if (walk.status == WalkStatus::TimeOut)
            std::printf("\n  size: unknown (the walk took too long)");
        else
            std::printf("\n  size: unknown (the object runs past the end of the file)");
        // Only the terminal output is cut: of 201 characters the first 200 appear, followed by the
        // full count.
        if (text && text->size() > kShownChars)
            std::printf("\n  value: %s... (%zu characters; --json gives them all)",
                        Quoted(text->substr(0, kShownChars), Quoting::Terminal).c_str(),
                        text->size());
        else if (text)
            std::printf("\n  value: %s", Quoted(*text, Quoting::Terminal).c_str());
        else if (number)
            std::printf("\n  value: %s", number->c_str());
        std::printf("\n");
    }
    if (!whole)
        std::fprintf(stderr, "kestrix-cli: %s: the object is damaged or cut short\n", file.c_str());
    return whole;
}

} // namespace

int ShowObjectFiles(const std::vector<std::string>& files, bool json) {
    int failures = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i && !json)
            std::printf("\n");
        // The call stands first in the sum, so every file is shown even after one has failed.
        failures += ShowOne(files[i], json) ? 0 : 1;
    }
    return failures ? 1 : 0;
}

// Checks the text against the grammar from left to right with one index, and returns it trimmed
// but otherwise unchanged. Thus " -0.5 " gives -0.5, while "007", ".5", "5." and "1e" give null.
std::string JsonNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    // JSON's grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    size_t i = 0;
    // Moves i past a run of digits and returns its length; 0 tells the caller that a required
    // digit is missing.
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    const size_t intStart = i;
    const size_t intDigits = digits();
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0'))
        return "null";
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0)
            return "null";
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return "null";
    }
    // Anything left over spoils the number: in "1 2" the index stops at 1 of 3 characters, so the
    // result is null.
    return i == text.size() ? std::string(text) : "null";
}

} // namespace kestrix::cli
