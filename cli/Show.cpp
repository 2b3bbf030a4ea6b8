/*
 * Decodes calculator object files and reports them on stdout, as indented text or as one JSON
 * object per line, with errors on stderr. ShowObjectFiles hands each path to ShowOne, which reads
 * the file, refuses an unknown header and passes the bytes to ShowObject; that prints what could
 * be decoded and returns whether the object was whole, which ends up in the exit status.
 * WriteGraphicPng takes the same bytes another way: GraphicOf finds the picture inside the decoded
 * value and its pixels go to a PNG file. JsonNumber stands apart and decides whether a text can be
 * put into JSON as a number.
 */
#include "Reports.h"

#include "CommandArgs.h"
#include "Jobs.h"
#include "Png.h"

#include "objfile/FixObj.h"
#include "objfile/ObjectInfo.h"
#include "objfile/ObjectValue.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <cstdio>

namespace kestrix::cli {
namespace {

// A long value is cut for the terminal after this many bytes of text.
constexpr size_t kShownBytes = 400;

// Prints the value's lines: "value: TEXT" for a one-line value, the lines indented under
// "value:" for more (a directory's entries, a string's lines).
void PrintValue(const ObjectValue& value, bool full) {
    // The whole text is built even when it will be cut, because its length decides the cut and is
    // named in the closing note. A text of exactly kShownBytes is not cut.
    const std::string all = ValueText(value);
    const bool cut = !full && all.size() > kShownBytes;
    const std::string text = cut ? ValueText(value, {kShownBytes}) : all;
    const std::string shown = CalcToMultilineText(text);
    std::vector<std::string> lines;
    for (size_t from = 0;;) {
        const size_t end = shown.find('\n', from);
        // For the last line end is npos, and substr clamps the huge count to the rest of the text.
        // An empty text still gives one empty line, so lines is never empty; "a\n" gives two and
        // takes the indented form.
        lines.push_back(shown.substr(from, end - from));
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    if (lines.size() == 1) {
        std::printf("\n  value: %s", lines[0].c_str());
    } else {
        std::printf("\n  value:");
        for (const auto& line : lines)
            std::printf("\n    %s", line.c_str());
    }
    if (cut)
        std::printf("\n  (cut: the value's text has %zu bytes; --full shows it all)", all.size());
}

} // namespace

bool ShowObject(const std::string& label, const std::string& data, const ShowOptions& options,
                bool isFile) {
    const std::string family = FamilyOfObject(data);
    const auto prologue = ObjectPrologue(data);
    const std::string type = prologue ? ObjectTypeName(*prologue, family) : "none";
    const WalkResult walk = WalkObjectFile(data);
    const ObjectValue value = DecodeObjectFile(data);
    // The walk finds where the object ends and the decoder finds damage inside it; both must be
    // content. The result is only returned at the end, so a damaged object is still printed as far
    // as it decodes.
    const bool whole = walk.status == WalkStatus::Complete && !value.HasDamage();
    // walk.end counts half bytes, so an odd end is rounded up: 21 gives 11 bytes. The number is
    // printed only after a complete walk.
    const size_t size = (walk.end + 1) / 2;
    char prologueText[16] = "null";
    if (prologue)
        std::snprintf(prologueText, sizeof prologueText, "0x%05X", *prologue);
    const bool sized = walk.status == WalkStatus::Complete;

    if (options.json) {
        std::string fileFields = isFile ? "{\"file\": " + Quoted(label, Quoting::Json8Bit)
                                        : "{\"name\": " + Json(CalcToText(label));
        // The prologue is quoted only when there is one, so that a missing one comes out as a bare
        // JSON null. The brace opened in fileFields is closed by the last printf of this branch.
        std::printf("%s, \"family\": \"%s\", \"type\": \"%s\", \"prologue\": %s%s%s, "
                    "\"size\": %s",
                    fileFields.c_str(), family.c_str(), type.c_str(), prologue ? "\"" : "",
                    prologueText, prologue ? "\"" : "",
                    sized ? std::to_string(size).c_str() : "null");
        if (isFile)
            std::printf(", \"file_size\": %zu", data.size());
        std::printf(", \"walk\": \"%s\", \"value\": %s}\n", WalkStatusText(walk.status),
                    ValueJson(value).c_str());
    } else {
        const std::string shown = isFile ? label : CalcToText(label);
        std::printf("%s\n  family: %s\n  type: %s", shown.c_str(), family.c_str(), type.c_str());
        if (prologue)
            std::printf(" (prologue %s)", prologueText);
        if (sized && isFile)
            std::printf("\n  size: %zu bytes (the file holds %zu)", size, data.size());
        else if (sized)
            std::printf("\n  size: %zu bytes", size);
        else if (walk.status == WalkStatus::TimeOut)
            std::printf("\n  size: unknown (the walk took too long)");
        else
            std::printf("\n  size: unknown (the object runs past the end of the %s)",
                        isFile ? "file" : "data");
        PrintValue(value, options.full);
        std::printf("\n");
    }
    // Puts the report out before the caller writes a complaint about it to stderr, which would
    // otherwise overtake buffered output.
    std::fflush(stdout);
    return whole;
}

namespace {

// Shows one file; false when it is not a whole object file.
bool ShowOne(const std::string& file, const ShowOptions& options) {
    std::string data;
    try {
        data = FileToString(file);
    } catch (const KestrixError& e) {
        // A file that cannot be read counts as one failure, and the remaining files are still
        // shown.
        std::fprintf(stderr, "kestrix-cli: %s\n", e.what());
        return false;
    }
    if (FamilyOfObject(data).empty()) {
        std::fprintf(stderr,
                     "kestrix-cli: %s: not an object file (it does not start with QVQVT1 or "
                     "QVQVT2)\n",
                     file.c_str());
        return false;
    }
    if (ShowObject(file, data, options, true))
        return true;
    std::fprintf(stderr, "kestrix-cli: %s: the object is damaged or cut short\n", file.c_str());
    return false;
}

} // namespace

int ShowObjectFiles(const std::vector<std::string>& files, const ShowOptions& options) {
    int failures = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i && !options.json)
            std::printf("\n");
        failures += ShowOne(files[i], options) ? 0 : 1;
    }
    return failures ? 1 : 0;
}

const ObjectValue* GraphicOf(const ObjectValue& value) {
    // Looks through any number of nested tags. The size check guarantees that the pixels fill
    // width x height, which both callers rely on when they build a Bitmap. The result points into
    // value and is valid only as long as value lives.
    const ObjectValue* v = &value;
    while (v->type == ValueType::Tagged && v->items.size() == 1)
        v = &v->items[0];
    if (v->type != ValueType::Graphic || v->width == 0 || v->height == 0 ||
        v->pixels.size() != Bitmap::RowBytes(v->width) * v->height)
        return nullptr;
    return v;
}

void WriteGraphicPng(const std::string& file, const std::string& out, unsigned scale) {
    const std::string data = FileToString(file);
    if (FamilyOfObject(data).empty())
        throw Failed(file + ": not an object file (it does not start with QVQVT1 or QVQVT2); " +
                     out + " not written");
    const ObjectValue value = DecodeObjectFile(data);
    const ObjectValue* graphic = GraphicOf(value);
    if (!graphic) {
        const auto prologue = ObjectPrologue(data);
        // A value that is itself a graphic gets here only when GraphicOf refused its dimensions or
        // its pixel count.
        const std::string what = value.type == ValueType::Graphic ? "a graphic without pixels"
                                 : prologue ? ObjectTypeName(*prologue, FamilyOfObject(data))
                                            : "nothing";
        throw Failed(file + ": not a graphic (it holds " + what + "): " + out + " not written");
    }
    Bitmap picture{graphic->width, graphic->height, graphic->pixels};
    // A scale of 0 or 1 keeps the original size.
    if (scale > 1)
        picture = Resized(picture, picture.width * scale, picture.height * scale);
    StringToFileAtomic(BitmapToPng(picture), out);
}

std::string JsonNumber(std::string_view text) {
    // Returns the trimmed text unchanged when it is a JSON number, otherwise the word null: "1.50
    // \n" gives 1.50, while ".5", "1." and "007" give null.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    // JSON's grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    size_t i = 0;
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
    // A lone 0 is allowed, but a zero before further digits is not.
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
    return i == text.size() ? std::string(text) : "null";
}

} // namespace kestrix::cli
