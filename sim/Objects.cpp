/*
 * Builds calculator objects as nibble sequences, packs them into files and finds out where an
 * object in a file ends. The encoders write a prologue and then the fields of the type, least
 * significant nibble first, and their results can be nested in lists, tags or matrices.
 * PackObjectFile puts a header in front and joins nibbles to bytes; ObjectNibbles undoes that. For
 * reading, Walker follows prologues and length fields to measure the object, and trimming and
 * string decoding build on that count.
 */
#include "sim/Objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace qvsim {

// 0x02BAA with a count of 5 goes out as A A B 2 0. Digits of value above count nibbles are
// dropped.
void NibbleWriter::Field(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        Put((value >> (4 * i)) & 0xF);
}

void NibbleWriter::Chars(std::string_view chars) {
    for (unsigned char c : chars) {
        Put(c & 0xF);
        Put(c >> 4);
    }
}

std::string FileHeader(Family family, char revision) {
    std::string header = family == Family::T2 ? "QVQVT2-" : "QVQVT1-";
    header += revision;
    return header;
}

// The first nibble of a pair is the low half of the byte. An odd count is filled up with a zero
// nibble, so a real's 21 nibbles take 11 bytes.
std::string PackObjectFile(std::string_view header, const Nibbles& object) {
    std::string file(header);
    for (std::size_t i = 0; i < object.size(); i += 2) {
        unsigned low = object[i];
        unsigned high = i + 1 < object.size() ? object[i + 1] : 0;
        file.push_back(static_cast<char>(low | (high << 4)));
    }
    return file;
}

Nibbles ObjectNibbles(std::string_view file, std::size_t count) {
    Nibbles out;
    out.reserve(count);
    for (std::size_t k = 2 * kHeaderSize; out.size() < count && k / 2 < file.size(); ++k) {
        auto byte = static_cast<unsigned char>(file[k / 2]);
        out.push_back(static_cast<std::uint8_t>(k % 2 ? byte >> 4 : byte & 0xF));
    }
    return out;
}

namespace {

// A real's body: exponent, mantissa, sign, each field least significant digit first.
void PutRealBody(NibbleWriter& w, double value) {
    int exponent = 0;
    unsigned long long mantissa = 0;
    if (value != 0 && std::isfinite(value)) {
        char text[64];
        // Eleven decimals and the digit before them are the twelve the mantissa holds, and
        // snprintf rounds and adjusts the exponent itself: 42 gives 4.20000000000e+01, so mantissa
        // 420000000000 and exponent 1.
        std::snprintf(text, sizeof text, "%.11e", std::fabs(value));
        // text is d.ddddddddddde[+-]xx
        std::string digits;
        for (const char* p = text; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9')
                digits += *p;
        mantissa = std::strtoull(digits.c_str(), nullptr, 10);
        exponent = std::atoi(std::strchr(text, 'e') + 1);
    }
    unsigned expField = exponent < 0 ? static_cast<unsigned>(1000 + exponent) : exponent;
    for (int i = 0; i < 3; ++i) {
        w.Put(expField % 10);
        expField /= 10;
    }
    for (int i = 0; i < 12; ++i) {
        w.Put(static_cast<unsigned>(mantissa % 10));
        mantissa /= 10;
    }
    w.Put(value < 0 ? 9 : 0);
}

// A length field counts its own five nibbles too, which is why Walker adds it to the position of
// the field itself.
std::uint32_t LengthOf(std::size_t bodyNibbles) {
    return static_cast<std::uint32_t>(5 + bodyNibbles);
}

// The count field has two nibbles, so the name may have at most 255 bytes; a longer one would get
// a count that disagrees with its characters.
Nibbles EncodeName(std::uint32_t prologue, std::string_view name) {
    NibbleWriter w;
    w.Field(prologue, 5);
    w.Field(static_cast<std::uint32_t>(name.size()), 2);
    w.Chars(name);
    return w.Get();
}

} // namespace

Nibbles EncodeReal(double value) {
    NibbleWriter w;
    w.Field(kPrologueReal, 5);
    PutRealBody(w, value);
    return w.Get();
}

Nibbles EncodeComplex(double re, double im) {
    NibbleWriter w;
    w.Field(kPrologueComplex, 5);
    PutRealBody(w, re);
    PutRealBody(w, im);
    return w.Get();
}

Nibbles EncodeCharacter(char c) {
    NibbleWriter w;
    w.Field(kPrologueCharacter, 5);
    w.Chars(std::string_view(&c, 1));
    return w.Get();
}

Nibbles EncodeBinaryInteger(std::uint64_t value) {
    NibbleWriter w;
    w.Field(kPrologueBinary, 5);
    w.Field(LengthOf(16), 5);
    for (int i = 0; i < 16; ++i)
        w.Put(static_cast<unsigned>(value >> (4 * i)));
    return w.Get();
}

Nibbles EncodeLocalName(std::string_view name) {
    return EncodeName(kPrologueLocalName, name);
}

Nibbles EncodeLibraryName(unsigned library, unsigned command) {
    NibbleWriter w;
    w.Field(kPrologueLibraryName, 5);
    w.Field(library, 3);
    w.Field(command, 3);
    return w.Get();
}

// The object follows the tag directly, with no end marker for the tag, so the tagged object ends
// where the inner one does.
Nibbles EncodeTagged(std::string_view tag, const Nibbles& object) {
    NibbleWriter w;
    w.Field(kPrologueTagged, 5);
    w.Field(static_cast<std::uint32_t>(tag.size()), 2);
    w.Chars(tag);
    w.Append(object);
    return w.Get();
}

Nibbles EncodeRealArray(const std::vector<std::size_t>& dims, const std::vector<double>& values) {
    std::size_t count = dims.empty() ? 0 : 1;
    for (std::size_t d : dims)
        count *= d;
    if (dims.empty() || count != values.size())
        throw std::invalid_argument("an array's values must fill its dimensions");
    // Built first because the length field in front needs its size. The element type is stored
    // once and the values follow as bare 16-nibble bodies: for 2 by 3 the body has 5 + 5 + 10 + 96
    // = 116 nibbles and the length is 121.
    NibbleWriter body;
    body.Field(kPrologueReal, 5);
    body.Field(static_cast<std::uint32_t>(dims.size()), 5);
    for (std::size_t d : dims)
        body.Field(static_cast<std::uint32_t>(d), 5);
    for (double v : values)
        PutRealBody(body, v);
    NibbleWriter w;
    w.Field(kPrologueArray, 5);
    w.Field(LengthOf(body.Size()), 5);
    w.Append(body.Get());
    return w.Get();
}

Nibbles EncodeGraphic(std::size_t width, std::size_t height,
                      const std::function<bool(std::size_t x, std::size_t y)>& dark) {
    // Rows are padded to whole bytes, so a width of 9 takes 4 nibbles a row.
    const std::size_t rowNibbles = 2 * ((width + 7) / 8);
    NibbleWriter w;
    w.Field(kPrologueGraphic, 5);
    w.Field(LengthOf(10 + height * rowNibbles), 5);
    w.Field(static_cast<std::uint32_t>(height), 5);
    w.Field(static_cast<std::uint32_t>(width), 5);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t j = 0; j < rowNibbles; ++j) {
            unsigned nibble = 0;
            // The leftmost pixel is the lowest bit: dark, light, light, dark gives 1 + 8 = 9. The
            // width test comes first, so dark is not called for padding, which stays light.
            for (unsigned k = 0; k < 4; ++k) {
                const std::size_t x = 4 * j + k;
                if (x < width && dark(x, y))
                    nibble |= 1u << k;
            }
            w.Put(nibble);
        }
    }
    return w.Get();
}

Nibbles EncodeGraphic(const std::vector<std::string>& rows) {
    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.size());
    return EncodeGraphic(width, rows.size(), [&](std::size_t x, std::size_t y) {
        return x < rows[y].size() && rows[y][x] == '#';
    });
}

Nibbles EncodeInteger(std::string_view decimal) {
    const bool negative = !decimal.empty() && decimal.front() == '-';
    const std::string_view digits = negative ? decimal.substr(1) : decimal;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        throw std::invalid_argument("an integer is decimal digits with an optional '-'");
    NibbleWriter w;
    w.Field(kPrologueInteger, 5);
    // The one extra nibble is the sign, stored after the reversed digits: -12 is 2, 1, 9 with
    // length 8.
    w.Field(LengthOf(digits.size() + 1), 5);
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        w.Put(static_cast<unsigned>(*it - '0'));
    w.Put(negative ? 9 : 0);
    return w.Get();
}

Nibbles EncodeMatrix(const std::vector<std::vector<Nibbles>>& rows) {
    std::vector<Nibbles> encodedRows;
    for (const auto& row : rows)
        encodedRows.push_back(EncodeComposite(kPrologueMatrix, row));
    return EncodeComposite(kPrologueMatrix, encodedRows);
}

Nibbles EncodeString(std::string_view chars) {
    NibbleWriter w;
    w.Field(kPrologueString, 5);
    w.Field(static_cast<std::uint32_t>(5 + 2 * chars.size()), 5);
    w.Chars(chars);
    return w.Get();
}

Nibbles EncodeGlobalName(std::string_view name) {
    return EncodeName(kPrologueGlobalName, name);
}

// Items are appended as they are, so each has to be a complete object or a command address; the
// end marker tells readers where to stop.
Nibbles EncodeComposite(std::uint32_t prologue, const std::vector<Nibbles>& items) {
    NibbleWriter w;
    w.Field(prologue, 5);
    for (const auto& item : items)
        w.Append(item);
    w.Field(kEndMarker, 5);
    return w.Get();
}

Nibbles EncodePointer(std::uint32_t address) {
    NibbleWriter w;
    w.Field(address, 5);
    return w.Get();
}

// Index 5 is the digit in the header that FileHeader writes, QVQVT2- for T2. A short file or
// another character there counts as T1.
Family FileFamily(std::string_view file) {
    return file.size() > 5 && file[5] == '2' ? Family::T2 : Family::T1;
}

namespace {

enum class Rule {
    Fixed,
    PrologueOnly,
    Length,
    TwoBlocks,
    FourBlocks,
    Name,
    Tagged,
    Composite,
    Dir
};

// fixed is the size of the whole object with its prologue, in nibbles, and is used with
// Rule::Fixed alone.
struct Entry {
    std::uint32_t prologue;
    Rule rule;
    std::size_t fixed;
};

// Entries 0..28 are known to both families, 29..35 only to T2.
constexpr Entry kTable[] = {
    {0x02BAA, Rule::Fixed, 15},       {0x029E8, Rule::Length, 0},
    {0x02B62, Rule::Length, 0},       {0x02911, Rule::Fixed, 10},
    {0x029BF, Rule::Fixed, 7},        {0x02977, Rule::Fixed, 37},
    {0x02DCC, Rule::Length, 0},       {0x02D9D, Rule::Composite, 0},
    {0x02A2C, Rule::Length, 0},       {0x0299D, Rule::Fixed, 47},
    {0x02955, Rule::Fixed, 26},       {0x02ADA, Rule::Composite, 0},
    {0x02B88, Rule::Length, 0},       {0x02BCC, Rule::Length, 0},
    {0x02BEE, Rule::Length, 0},       {0x02C10, Rule::Length, 0},
    {0x02B1E, Rule::Length, 0},       {0x02A4E, Rule::Length, 0},
    {0x02E48, Rule::Name, 0},         {0x02E6D, Rule::Name, 0},
    {0x02B40, Rule::Length, 0},       {0x02A74, Rule::Composite, 0},
    {0x02A0A, Rule::Length, 0},       {0x02933, Rule::Fixed, 21},
    {0x02E92, Rule::Fixed, 11},       {0x02A96, Rule::Dir, 0},
    {0x02AB8, Rule::Composite, 0},    {0x02AFC, Rule::Tagged, 0},
    {0x0312B, Rule::PrologueOnly, 0}, {0x026D5, Rule::PrologueOnly, 0},
    {0x026AC, Rule::Fixed, 12},       {0x02614, Rule::Length, 0},
    {0x02660, Rule::FourBlocks, 0},   {0x0263A, Rule::TwoBlocks, 0},
    {0x02686, Rule::Composite, 0},    {0x026FE, Rule::PrologueOnly, 0},
};

struct WalkFailed {};

// Positions are nibble indices into the whole file, header included. T1 files search just the
// first 29 table entries, so a prologue known to T2 alone counts there as an unknown one.
class Walker {
public:
    Walker(std::string_view file)
        : file_(file)
        , limit_(2 * file.size())
        , entries_(FileFamily(file) == Family::T2 ? 36 : 29) {}

    std::size_t Skip(std::size_t a, int depth) {
        if (depth > 4096)
            throw WalkFailed{};
        const std::uint32_t prologue = Field(a, 5);
        // What the table does not know is taken as five nibbles with nothing after them, which
        // fits the command addresses inside a program.
        Rule rule = Rule::PrologueOnly;
        std::size_t fixed = 0;
        for (std::size_t i = 0; i < entries_; ++i) {
            if (kTable[i].prologue == prologue) {
                rule = kTable[i].rule;
                fixed = kTable[i].fixed;
                break;
            }
        }
        std::size_t end = 0;
        switch (rule) {
        case Rule::Fixed:
            end = a + fixed;
            break;
        case Rule::PrologueOnly:
            end = a + 5;
            break;
        case Rule::Length:
            end = a + 5 + Field(a + 5, 5);
            break;
        case Rule::TwoBlocks:
        case Rule::FourBlocks: {
            std::size_t p = a + 5;
            for (int i = 0; i < (rule == Rule::TwoBlocks ? 2 : 4); ++i)
                p += Field(p, 5);
            end = p;
            break;
        }
        case Rule::Name:
            end = a + 7 + 2 * Field(a + 5, 2);
            break;
        case Rule::Tagged:
            end = Skip(a + 7 + 2 * Field(a + 5, 2), depth + 1);
            break;
        case Rule::Composite: {
            std::size_t p = a + 5;
            // Skip returns a position at least five nibbles on, so the loop advances until it
            // meets the end marker or runs past the file, where Nibble throws.
            while (Field(p, 5) != kEndMarker)
                p = Skip(p, depth + 1);
            end = p + 5;
            break;
        }
        case Rule::Dir: {
            // The field at a + 8 is an offset from its own position to q, where a name's count and
            // characters stand, then two more nibbles and an object. That object's end is taken as
            // the directory's, so entries before it are not walked.
            const std::size_t q = a + 8 + Field(a + 8, 5);
            end = Skip(q + 2 * Field(q, 2) + 4, depth + 1);
            break;
        }
        }
        // Fixed sizes and lengths are added without looking at the nibbles they span, so a cut-off
        // file shows up here.
        if (end > limit_)
            throw WalkFailed{};
        return end;
    }

private:
    unsigned Nibble(std::size_t k) const {
        if (k >= limit_)
            throw WalkFailed{};
        auto byte = static_cast<unsigned char>(file_[k / 2]);
        return k % 2 ? byte >> 4 : byte & 0xF;
    }
    std::uint32_t Field(std::size_t k, int count) const {
        std::uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = value * 16 + Nibble(k + i);
        return value;
    }

    std::string_view file_;
    std::size_t limit_;
    std::size_t entries_;
};

std::uint32_t ReadField(const Nibbles& n, std::size_t k, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value * 16 + n.at(k + i);
    return value;
}

} // namespace

std::optional<std::uint32_t> ObjectPrologue(std::string_view file) {
    if (file.size() < kHeaderSize + 3)
        return std::nullopt;
    return ReadField(ObjectNibbles(file, 5), 0, 5);
}

std::optional<std::size_t> ObjectNibbleCount(std::string_view file) {
    if (file.size() <= kHeaderSize)
        return std::nullopt;
    try {
        Walker walker(file);
        return walker.Skip(2 * kHeaderSize, 0) - 2 * kHeaderSize;
    } catch (const WalkFailed&) {
        return std::nullopt;
    }
}

// When the object cannot be measured, the file comes back unchanged; otherwise the bytes after it
// are dropped. An odd count is rounded up, so 21 nibbles keep 11 bytes after the header.
std::string TrimObjectFile(std::string_view file) {
    auto nibbles = ObjectNibbleCount(file);
    if (!nibbles)
        return std::string(file);
    return std::string(file.substr(0, kHeaderSize + (*nibbles + 1) / 2));
}

std::optional<std::string> DecodeString(std::string_view file) {
    auto count = ObjectNibbleCount(file);
    // The characters start at nibble 10, after the prologue and length; a length field below 5
    // would give a smaller count.
    if (!count || ObjectPrologue(file) != kPrologueString || *count < 10)
        return std::nullopt;
    Nibbles n = ObjectNibbles(file, *count);
    std::string chars;
    for (std::size_t k = 10; k + 1 < n.size(); k += 2)
        chars.push_back(static_cast<char>(n[k] | (n[k + 1] << 4)));
    return chars;
}

} // namespace qvsim
