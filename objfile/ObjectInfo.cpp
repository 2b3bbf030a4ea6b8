/*
 * Identifies the object behind an object file's header from its 5-nibble prologue and turns
 * strings and real numbers into text. Reads go through a nibble view whose range check is separate
 * from its accessors, so each function tests the range before it reads. Both decoders compare the
 * prologue first, then check the remaining fields, and give nullopt on a mismatch. The type name
 * lookup works on the prologue value alone and touches no file data.
 */
#include "objfile/ObjectInfo.h"

#include "objfile/FixObj.h"

#include <array>
#include <string>

namespace kestrix {
namespace {

constexpr std::uint32_t kPrologueReal = 0x02933;
constexpr std::uint32_t kPrologueString = 0x02A2C;
constexpr std::size_t kObjectStart = 2 * kObjectHeaderSize; // first nibble of the object

struct TypeName {
    std::uint32_t prologue;
    const char* name;
    bool newerOnly;
};

// The prologues are distinct, so row order does not matter. Keep the array size equal to the
// number of rows: a spare row would hold prologue 0 and a null name, and looking up 0 would then
// build a std::string from a null pointer.
constexpr std::array<TypeName, 35> kTypeNames{{
    {0x02911, "system binary", false}, {0x02933, "real number", false},
    {0x02955, "long real", false},     {0x02977, "complex number", false},
    {0x0299D, "long complex", false},  {0x029BF, "character", false},
    {0x029E8, "array", false},         {0x02A0A, "linked array", false},
    {0x02A2C, "string", false},        {0x02A4E, "binary integer", false},
    {0x02A74, "list", false},          {0x02A96, "directory", false},
    {0x02AB8, "algebraic", false},     {0x02ADA, "unit", false},
    {0x02AFC, "tagged", false},        {0x02B1E, "graphic", false},
    {0x02B40, "library", false},       {0x02B62, "backup", false},
    {0x02B88, "library data", false},  {0x02BAA, "extended pointer", false},
    {0x02BCC, "extended 1", false},    {0x02BEE, "extended 2", false},
    {0x02C10, "extended 3", false},    {0x02D9D, "program", false},
    {0x02DCC, "code", false},          {0x02E48, "global name", false},
    {0x02E6D, "local name", false},    {0x02E92, "library name", false},
    {0x0312B, "end marker", false},    {0x02614, "integer", true},
    {0x0263A, "long real", true},      {0x02660, "long complex", true},
    {0x02686, "matrix", true},         {0x026AC, "flash pointer", true},
    {0x026D5, "aplet", true},
}};

// At and Field do no range check; call Has for the whole span first.
class Nibbles {
public:
    explicit Nibbles(std::string_view data)
        : data_(data) {}
    bool Has(std::size_t k, std::size_t count) const { return k + count <= 2 * data_.size(); }
    unsigned At(std::size_t k) const {
        // Without the unsigned cast, a byte of 0x80 or more could turn negative and the shift
        // would give a wrong high nibble.
        const auto byte = static_cast<unsigned char>(data_[k / 2]);
        return k % 2 ? byte >> 4 : byte & 0xF;
    }
    std::uint32_t Field(std::size_t k, int count) const {
        std::uint32_t value = 0;
        // Starts at the highest nibble because the least significant one is stored first: C, 2, A,
        // 2, 0 gives 0x02A2C.
        for (int i = count - 1; i >= 0; --i)
            value = value * 16 + At(k + static_cast<std::size_t>(i));
        return value;
    }

private:
    std::string_view data_;
};

} // namespace

std::optional<std::uint32_t> ObjectPrologue(std::string_view data) {
    const Nibbles n(data);
    if (!n.Has(kObjectStart, 5))
        return std::nullopt;
    return n.Field(kObjectStart, 5);
}

std::string ObjectTypeName(std::uint32_t prologue, std::string_view family) {
    for (const auto& t : kTypeNames)
        if (t.prologue == prologue && (!t.newerOnly || family == "T2"))
            return t.name;
    // Follows the same rule as the table's newerOnly rows: for another family this prologue is
    // "unknown".
    if (prologue == 0x026FE && family == "T2")
        return "minifont";
    return "unknown";
}

std::optional<std::string> DecodeStringObject(std::string_view data) {
    const Nibbles n(data);
    // An empty optional never equals a value, so data too short for a prologue also fails here.
    if (ObjectPrologue(data) != kPrologueString || !n.Has(kObjectStart + 5, 5))
        return std::nullopt;
    const std::uint32_t length = n.Field(kObjectStart + 5, 5); // counts itself
    // The test for less than 5 must come first, since the unsigned subtraction would wrap. Two
    // characters need 5 + 4 = 9 nibbles; an even length would leave half a character.
    if (length < 5 || (length - 5) % 2 != 0 || !n.Has(kObjectStart + 10, length - 5))
        return std::nullopt;
    std::string chars;
    // With length 9 this reads nibbles 26 to 29. Length 5 gives an empty string, which is a valid
    // result and not nullopt.
    for (std::size_t k = kObjectStart + 10; k < kObjectStart + 5 + length; k += 2)
        chars += static_cast<char>(n.Field(k, 2));
    return chars;
}

std::optional<std::string> DecodeRealObject(std::string_view data) {
    // Prologue, a three-digit exponent (ten's complement when negative), twelve mantissa digits
    // (d.ddddddddddd), a sign nibble (9 for negative); every field least significant digit
    // first.
    const Nibbles n(data);
    // 21 nibbles are 5 prologue, 3 exponent, 12 mantissa and 1 sign, so the At calls below need no
    // further check.
    if (ObjectPrologue(data) != kPrologueReal || !n.Has(kObjectStart, 21))
        return std::nullopt;
    std::size_t k = kObjectStart + 5;
    int exponent = 0;
    for (int i = 0, scale = 1; i < 3; ++i, scale *= 10) {
        const unsigned d = n.At(k++);
        if (d > 9)
            return std::nullopt;
        exponent += static_cast<int>(d) * scale;
    }
    // Stored values 500 to 999 stand for -500 to -1; 995 becomes -5.
    if (exponent >= 500)
        exponent -= 1000;
    std::string digits(12, '0'); // most significant first
    for (int i = 11; i >= 0; --i) {
        const unsigned d = n.At(k++);
        if (d > 9)
            return std::nullopt;
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + d);
    }
    const unsigned sign = n.At(k);
    if (sign != 0 && sign != 9)
        return std::nullopt;
    const std::size_t last = digits.find_last_not_of('0');
    // An all-zero mantissa ends here, before sign and exponent are used, so zero never prints as
    // "-0" or with an exponent.
    if (last == std::string::npos)
        return "0";
    digits.resize(last + 1);
    std::string text = sign == 9 ? "-" : "";
    if (exponent >= 0 && exponent < 12) {
        // Plain notation while the twelve digits reach the units.
        const std::size_t point = static_cast<std::size_t>(exponent) + 1;
        // Puts back zeros stripped above that belong before the point: digits "15" with exponent 2
        // give "150".
        if (digits.size() <= point)
            text += digits + std::string(point - digits.size(), '0');
        else
            text += digits.substr(0, point) + "." + digits.substr(point);
    } else if (exponent < 0 && exponent >= -4) {
        // Exponent -4 with digit "5" gives three zeros after the point: "0.0005".
        text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        // Digits "15" with exponent -120 give "1.5E-120"; a single digit gets no point, as in
        // "1E12".
        text += digits.substr(0, 1);
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        text += "E" + std::to_string(exponent);
    }
    return text;
}

} // namespace kestrix
