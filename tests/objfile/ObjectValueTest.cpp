// The value tree of an object file and its two renderings. Every fixture is written from the
// layout of its type (ObjectValue.h), nibble by nibble: the expected trees and texts are what a
// calculator shows for that object, never the decoder's own output.
#include "JsonCheck.h"
#include "NibbleWriter.h"

#include "objfile/ObjectValue.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kestrix {
namespace {

using testing::JsonCheck;
using testing::NibbleWriter;

// An object (or a part of one) as nibbles, without the file header.
using Nibbles = std::vector<std::uint8_t>;

// Writes the low nibbles of value, least significant first: Field(0x1A2B, 4) gives B, 2, A, 1.
// Higher bits are dropped silently, so a value too large for its field makes a wrong fixture, not
// an error.
Nibbles Field(std::uint64_t value, std::size_t count) {
    Nibbles n;
    for (std::size_t i = 0; i < count; ++i, value >>= 4) {
        n.push_back(static_cast<std::uint8_t>(value & 0xF));
    }
    return n;
}
Nibbles F5(std::uint64_t value) {
    return Field(value, 5);
}

Nibbles Cat(std::initializer_list<Nibbles> parts) {
    Nibbles all;
    for (const Nibbles& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// Decimal digits written most significant first, stored least significant first.
Nibbles Decimal(std::string_view digits) {
    Nibbles n;
    for (std::size_t i = digits.size(); i-- > 0;) {
        n.push_back(static_cast<std::uint8_t>(digits[i] - '0'));
    }
    return n;
}

// A real's body: exponent (ten's complement), mantissa "d.ddddddddddd" as 12 digits, sign.
Nibbles RealBody(int exponent, std::string_view mantissa, bool negative = false,
                 std::size_t exponentDigits = 3) {
    long long modulus = 1;
    for (std::size_t i = 0; i < exponentDigits; ++i) {
        modulus *= 10;
    }
    const long long e = exponent < 0 ? modulus + exponent : exponent;
    std::string padded(mantissa);
    // The mantissa is left-aligned, so "42" stands for 4.2 followed by zeros. With exponent and
    // sign the body is 16 nibbles, or 21 for a long real.
    padded.resize(exponentDigits == 3 ? 12 : 15, '0');
    // Exponent -3 has become 1000 - 3 = 997 above. Adding modulus and dropping the first digit
    // keeps leading zeros: exponent 4 becomes 1004, then "004".
    return Cat({Decimal(std::to_string(e + modulus).substr(1)), Decimal(padded),
                Field(negative ? 9 : 0, 1)});
}
Nibbles Real(int exponent, std::string_view mantissa, bool negative = false) {
    return Cat({F5(0x02933), RealBody(exponent, mantissa, negative)});
}
Nibbles LongReal(int exponent, std::string_view mantissa, bool negative = false) {
    return Cat({F5(0x02955), RealBody(exponent, mantissa, negative, 5)});
}

Nibbles Chars(std::string_view chars) {
    Nibbles n;
    for (const char c : chars) {
        const Nibbles byte = Field(static_cast<unsigned char>(c), 2);
        n.insert(n.end(), byte.begin(), byte.end());
    }
    return n;
}
// The length counts its own five nibbles and the body but not the prologue. String("AB") has the
// length 5 + 4 = 9 and takes 14 nibbles in all.
Nibbles WithLength(std::uint32_t prologue, const Nibbles& body) {
    return Cat({F5(prologue), F5(5 + body.size()), body});
}
Nibbles String(std::string_view chars) {
    return WithLength(0x02A2C, Chars(chars));
}
// Global names, local names and tags share this layout and differ only in the prologue. The
// two-nibble count is in characters, not nibbles, so 255 is the longest name.
Nibbles Name(std::string_view chars, std::uint32_t prologue = 0x02E48) {
    return Cat({F5(prologue), Field(chars.size(), 2), Chars(chars)});
}
// A T2 integer body: length, digits least significant first, sign.
Nibbles IntegerBody(std::string_view digits, bool negative = false) {
    // 6 is the five nibbles of the length itself plus the sign: "123" gets the length 9. There is
    // no prologue here because a newer long real holds two such bodies after one prologue.
    return Cat({F5(6 + digits.size()), Decimal(digits), Field(negative ? 9 : 0, 1)});
}
Nibbles Integer(std::string_view digits, bool negative = false) {
    return Cat({F5(0x02614), IntegerBody(digits, negative)});
}
// A composite has no length: its items follow the prologue directly and the marker 0x0312B ends
// it, so its end is found only by measuring the items one after another.
Nibbles Composite(std::uint32_t prologue, std::initializer_list<Nibbles> items) {
    Nibbles n = F5(prologue);
    for (const Nibbles& item : items) {
        n.insert(n.end(), item.begin(), item.end());
    }
    const Nibbles end = F5(0x0312B);
    n.insert(n.end(), end.begin(), end.end());
    return n;
}
Nibbles List(std::initializer_list<Nibbles> items) {
    return Composite(0x02A74, items);
}
Nibbles Tagged(std::string_view tag, const Nibbles& object) {
    return Cat({Name(tag, 0x02AFC), object});
}
// An array of the element prologue, dimensions rows first, the elements' bodies.
Nibbles Array(std::uint32_t element, std::vector<std::size_t> dims,
              std::initializer_list<Nibbles> bodies) {
    // The element prologue is written once here, so the bodies come without their own. The length
    // covers all that follows the array's prologue: for a vector of two reals 5 + 5 + 5 + 5 + 32 =
    // 52.
    Nibbles after = Cat({F5(element), F5(dims.size())});
    for (const std::size_t d : dims) {
        const Nibbles f = F5(d);
        after.insert(after.end(), f.begin(), f.end());
    }
    for (const Nibbles& b : bodies) {
        after.insert(after.end(), b.begin(), b.end());
    }
    return WithLength(0x029E8, after);
}
// A directory: entries in stored order, each linked back to the previous entry's name count.
Nibbles Directory(std::vector<std::pair<std::string, Nibbles>> entries) {
    Nibbles body;
    std::size_t previousCount = 0; // relative to the directory's first nibble
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // 13 is the size of what precedes the entries: prologue 5, a zero field 3, offset 5. So
        // link is where this entry's link field starts, counted from the prologue.
        const std::size_t link = 13 + body.size();
        const auto& [name, object] = entries[i];
        // A link holds the distance from its own field back to the previous entry's name count,
        // and 0 in the first entry. With entries A and B of one real each, the first count is at
        // 18 and the second link at 13 + 32 = 45, so that link holds 27.
        body = Cat({body, F5(i == 0 ? 0 : link - previousCount), Field(name.size(), 2), Chars(name),
                    Field(name.size(), 2), object});
        previousCount = link + 5;
    }
    // The offset field starts at nibble 8 and holds the distance from there to the last entry's
    // name count: 50 - 8 = 42 for A and B.
    return Cat({F5(0x02A96), Field(0, 3), F5(entries.empty() ? 0 : previousCount - 8), body});
}

// The header takes 16 nibbles, hence the 16 in the expected offsets. The magic chooses the family
// whose prologues the decoder knows: QVQVT1 the older, QVQVT2 the newer. An object of odd size is
// followed by a zero nibble in the last byte.
std::string File(const Nibbles& object, std::string_view magic = "QVQVT1") {
    NibbleWriter w(magic);
    for (const std::uint8_t n : object) {
        w.Nibble(n);
    }
    return w.Bytes();
}

// A file and what the calculator shows for it.
struct Shown {
    const char* what;
    std::string file;
    ValueType type;
    std::string text;
    std::string json;
};

// Holds a fixture to its type, both renderings and its size, then decodes the prefixes that lack
// part of the object. An empty json skips only the exact comparison: the output must still pass
// JsonCheck.
void ExpectShown(const Shown& c) {
    SCOPED_TRACE(c.what);
    const ObjectValue value = DecodeObjectFile(c.file);
    EXPECT_EQ(value.type, c.type) << ValueTypeName(value.type);
    EXPECT_EQ(ValueText(value), c.text);
    EXPECT_FALSE(value.HasDamage());
    const std::string json = ValueJson(value);
    EXPECT_TRUE(JsonCheck::IsJson(json)) << json;
    if (!c.json.empty()) {
        EXPECT_EQ(json, c.json);
    }
    // Cut anywhere before its end, the object is damaged, never read past the cut, and its
    // JSON still reads.
    const std::size_t end = 16 + value.nibbles;
    // The size walk takes a directory's offset to its last entry as always naming one, so it
    // cannot end an empty directory (13 nibbles, offset 0); every other object ends where it
    // says.
    if (value.type != ValueType::Directory || !value.items.empty()) {
        EXPECT_EQ(end, WalkObjectFile(c.file).end);
    }
    // Stops before the first cut that would still hold the whole object: a real ends at nibble 16
    // + 21 = 37, so the last cut is 18 bytes, 36 nibbles. Cuts under 8 bytes fall inside the
    // header and must count as damage too.
    for (std::size_t bytes = 0; 2 * bytes < end; ++bytes) {
        const std::string cut = c.file.substr(0, bytes);
        const ObjectValue damaged = DecodeObjectFile(cut);
        EXPECT_TRUE(damaged.HasDamage()) << "cut to " << bytes << " bytes";
        EXPECT_LE(damaged.offset + damaged.nibbles, 2 * bytes);
        EXPECT_TRUE(JsonCheck::IsJson(ValueJson(damaged))) << ValueJson(damaged);
    }
}

// The decimal point is after the first mantissa digit, so exponent 1 with "42" is 4.2 x 10^1. The
// text keeps a trailing point ("42."), which JSON does not allow, so the JSON column drops it.
// Twelve digits still print in full, while 10^12 becomes 1.E12.
TEST(ObjectValue, RealsInTheCalculatorsNotationAndAsJsonNumbers) {
    const struct {
        int exponent;
        const char* mantissa;
        bool negative;
        const char* text;
        const char* json;
    } cases[] = {
        {1, "42", false, "42.", "42"},
        {4, "125", false, "12500.", "12500"},
        {0, "628318530718", false, "6.28318530718", "6.28318530718"},
        {0, "25", true, "-2.5", "-2.5"},
        {-3, "1", true, "-1.E-3", "-1E-3"},
        {-120, "15", false, "1.5E-120", "1.5E-120"},
        {12, "1", false, "1.E12", "1E12"},
        {11, "123456789012", false, "123456789012.", "123456789012"},
        {-1, "5", false, "5.E-1", "5E-1"},
        {499, "999999999999", true, "-9.99999999999E499", "-9.99999999999E499"},
        {0, "0", false, "0.", "0"},
        // Leading zeros (not written by the calculator) move into the exponent: 0.05 x 10^1.
        {1, "005", false, "5.E-1", "5E-1"},
    };
    for (const auto& c : cases) {
        ExpectShown({c.text, File(Real(c.exponent, c.mantissa, c.negative)), ValueType::Real,
                     c.text,
                     std::string("{\"type\": \"real number\", \"value\": ") + c.json + "}"});
    }
    // A long real has 15 mantissa digits, so exponent 14 still prints as a whole number and
    // exponent 15, in the next case, goes to scientific notation.
    ExpectShown({"long real", File(LongReal(14, "123456789012345")), ValueType::LongReal,
                 "123456789012345.", "{\"type\": \"long real\", \"value\": 123456789012345}"});
    ExpectShown({"long real, scientific", File(LongReal(15, "123456789012345", true)),
                 ValueType::LongReal, "-1.23456789012345E15", ""});
    ExpectShown(
        {"long real, small", File(LongReal(-20000, "5")), ValueType::LongReal, "5.E-20000", ""});
}

// Opaque sizes are rounded up to bytes: the code object is 5 + 5 + 70 = 80 nibbles, 40 bytes, the
// library 11 nibbles, 6 bytes. The text keeps the calculator's character bytes and leaves inner
// quotes alone; the JSON escapes quotes and writes \x85 as a sigma.
TEST(ObjectValue, EveryLeafType) {
    const Shown cases[] = {
        {"complex", File(Cat({F5(0x02977), RealBody(0, "1"), RealBody(0, "2", true)})),
         ValueType::Complex, "(1.,-2.)", "{\"type\": \"complex number\", \"value\": [1, -2]}"},
        {"long complex",
         File(Cat({F5(0x0299D), RealBody(-3, "25", false, 5), RealBody(1, "3", false, 5)})),
         ValueType::Complex, "(2.5E-3,30.)",
         "{\"type\": \"complex number\", \"value\": [2.5E-3, 30]}"},
        {"string", File(String("Hi \"you\"")), ValueType::String, "\"Hi \"you\"\"",
         "{\"type\": \"string\", \"value\": \"Hi \\\"you\\\"\"}"},
        {"string of two lines, calculator characters", File(String("\x85X\nA\\")),
         ValueType::String, "\"\x85X\nA\\\"",
         "{\"type\": \"string\", \"value\": \"\u03a3X\\nA\\\\\"}"},
        {"empty string", File(String("")), ValueType::String, "\"\"", ""},
        {"character", File(Cat({F5(0x029BF), Chars("A")})), ValueType::Character, "Character \"A\"",
         "{\"type\": \"character\", \"value\": \"A\"}"},
        {"binary integer", File(WithLength(0x02A4E, Field(0x1A2B, 16))), ValueType::BinaryInteger,
         "# 1A2Bh", "{\"type\": \"binary integer\", \"hex\": \"1A2B\"}"},
        {"binary zero", File(WithLength(0x02A4E, Field(0, 16))), ValueType::BinaryInteger, "# 0h",
         ""},
        {"system binary", File(Cat({F5(0x02911), F5(123)})), ValueType::SystemBinary, "<123d>",
         "{\"type\": \"system binary\", \"value\": 123}"},
        {"integer", File(Integer("00123"), "QVQVT2"), ValueType::Integer, "123",
         "{\"type\": \"integer\", \"value\": 123}"},
        {"negative integer", File(Integer("45", true), "QVQVT2"), ValueType::Integer, "-45",
         "{\"type\": \"integer\", \"value\": -45}"},
        {"integer zero", File(Integer("0"), "QVQVT2"), ValueType::Integer, "0", ""},
        {"newer family's long real 15 x 10^-1",
         File(Cat({F5(0x0263A), IntegerBody("15"), IntegerBody("1", true)}), "QVQVT2"),
         ValueType::LongReal, "1.5", "{\"type\": \"long real\", \"value\": 1.5}"},
        {"newer family's long real 7 x 10^20",
         File(Cat({F5(0x0263A), IntegerBody("700"), IntegerBody("18")}), "QVQVT2"),
         ValueType::LongReal, "7.E20", ""},
        {"global name",
         File(Name("\x85"
                   "DAT")),
         ValueType::GlobalName,
         "'\x85"
         "DAT'",
         "{\"type\": \"global name\", \"name\": \"\u03a3DAT\"}"},
        {"local name", File(Name("j", 0x02E6D)), ValueType::LocalName, "'j'",
         "{\"type\": \"local name\", \"name\": \"j\"}"},
        {"library name", File(Cat({F5(0x02E92), Field(1234, 3), Field(5, 3)})),
         ValueType::LibraryName, "XLIB 1234 5",
         "{\"type\": \"library name\", \"library\": 1234, \"command\": 5}"},
        {"built-in command", File(F5(0x1FB87)), ValueType::BuiltIn, "PTR 1FB87",
         "{\"type\": \"built-in\", \"address\": \"0x1FB87\"}"},
        {"code", File(WithLength(0x02DCC, Nibbles(70, 3))), ValueType::Opaque, "Code (40 bytes)",
         "{\"type\": \"code\", \"nibbles\": 80}"},
        {"library", File(WithLength(0x02B40, Nibbles(1, 3))), ValueType::Opaque,
         "Library (6 bytes)", ""},
    };
    for (const Shown& c : cases) {
        ExpectShown(c);
    }
}

TEST(ObjectValue, TheLeafFieldsOfTheTree) {
    const ObjectValue complex =
        DecodeObjectFile(File(Cat({F5(0x02977), RealBody(0, "1"), RealBody(0, "2")})));
    ASSERT_EQ(complex.items.size(), 2u);
    EXPECT_EQ(complex.items[1].type, ValueType::Real);
    EXPECT_EQ(complex.items[1].text, "2.");
    // The parts of a complex number have no prologue of their own, so the second one starts after
    // the header (16), the number's prologue (5) and the first body (16).
    EXPECT_EQ(complex.items[1].offset, 16u + 5 + 16);
    EXPECT_EQ(complex.nibbles, 37u);

    const ObjectValue library =
        DecodeObjectFile(File(Cat({F5(0x02E92), Field(0x7FF, 3), Field(12, 3)})));
    EXPECT_EQ(library.library, 0x7FFu);
    EXPECT_EQ(library.command, 12u);

    const ObjectValue code = DecodeObjectFile(File(WithLength(0x02DCC, Nibbles(70, 3))));
    EXPECT_STREQ(code.typeName, "code");
    EXPECT_EQ(code.nibbles, 80u);
    EXPECT_EQ(code.prologue, 0x02DCCu);

    const ObjectValue builtIn = DecodeObjectFile(File(F5(0x1FB87)));
    EXPECT_EQ(builtIn.address, 0x1FB87u);
}

// Quotes around a name depend on where it stands: X is bare inside a list or a program but quoted
// right after a tag, and an algebraic puts one pair around its whole content, with the items in
// stored order.
TEST(ObjectValue, Composites) {
    const Shown cases[] = {
        {"list", File(List({Real(0, "1"), Real(0, "2"), String("A")})), ValueType::List,
         "{ 1. 2. \"A\" }",
         "{\"type\": \"list\", \"items\": [{\"type\": \"real number\", \"value\": 1}, {\"type\": "
         "\"real number\", \"value\": 2}, {\"type\": \"string\", \"value\": \"A\"}]}"},
        {"empty list", File(List({})), ValueType::List, "{ }",
         "{\"type\": \"list\", \"items\": []}"},
        {"list of lists", File(List({List({Real(0, "1")}), List({})})), ValueType::List,
         "{ { 1. } { } }", ""},
        {"program", File(Composite(0x02D9D, {Real(0, "3"), Name("BALL"), F5(0x1FB87)})),
         ValueType::Program, "\xAB 3. BALL PTR 1FB87 \xBB", ""},
        {"empty program", File(Composite(0x02D9D, {})), ValueType::Program, "\xAB \xBB", ""},
        {"algebraic", File(Composite(0x02AB8, {Name("X"), Real(0, "1"), F5(0x1AD09)})),
         ValueType::Algebraic, "'X 1. PTR 1AD09'",
         "{\"type\": \"algebraic\", \"items\": [{\"type\": \"global name\", \"name\": \"X\"}, "
         "{\"type\": \"real number\", \"value\": 1}, {\"type\": \"built-in\", \"address\": "
         "\"0x1AD09\"}]}"},
        {"unit", File(Composite(0x02ADA, {Real(0, "1"), String("m"), F5(0x10B5E)})),
         ValueType::Unit, "Unit( 1. \"m\" PTR 10B5E )", ""},
        {"matrix of rows",
         File(Composite(0x02686, {Composite(0x02686, {Integer("1"), Integer("2")}),
                                  Composite(0x02686, {Integer("3"), Integer("4")})}),
              "QVQVT2"),
         ValueType::Matrix, "[[ 1 2 ] [ 3 4 ]]", ""},
        {"one row", File(Composite(0x02686, {Integer("1"), Name("X")}), "QVQVT2"),
         ValueType::Matrix, "[ 1 X ]", ""},
        {"tagged real", File(Tagged("TAG", Real(0, "5"))), ValueType::Tagged, ":TAG: 5.",
         "{\"type\": \"tagged\", \"tag\": \"TAG\", \"object\": {\"type\": \"real number\", "
         "\"value\": "
         "5}}"},
        {"tagged name", File(Tagged("T", Name("X"))), ValueType::Tagged, ":T: 'X'", ""},
        {"tagged list", File(Tagged("L", List({Name("X")}))), ValueType::Tagged, ":L: { X }", ""},
        {"tagged tagged", File(Tagged("A", Tagged("B", Real(0, "1")))), ValueType::Tagged,
         ":A: :B: 1.", ""},
    };
    for (const Shown& c : cases) {
        ExpectShown(c);
    }
}

TEST(ObjectValue, ThePrologueTableIsTheFamilys) {
    // The older family does not know the newer one's prologues: inside a composite they are
    // addresses of built-in commands.
    ExpectShown({"older family", File(List({F5(0x02614), F5(0x026D5), Real(0, "7")})),
                 ValueType::List, "{ PTR 02614 PTR 026D5 7. }", ""});
    ExpectShown({"newer family", File(List({Integer("7"), F5(0x026D5)}), "QVQVT2"), ValueType::List,
                 "{ 7 Aplet (3 bytes) }", ""});
    // Only the five nibbles of the unknown prologue count as the object. The end marker that
    // Composite writes after it lies outside and is not damage.
    ExpectShown({"older family's matrix", File(Composite(0x02686, {})), ValueType::BuiltIn,
                 "PTR 02686", ""});
}

// String elements bring only their length and characters: 7 for "A", 9 for "BC". The brackets
// follow the dimensions, so {1, 3} keeps its outer pair around a single row. An element type that
// is not shown makes the whole array opaque, here 5 + 24 = 29 nibbles, 15 bytes.
TEST(ObjectValue, Arrays) {
    const Shown cases[] = {
        {"vector", File(Array(0x02933, {2}, {RealBody(0, "1"), RealBody(0, "2")})),
         ValueType::Array, "[ 1. 2. ]",
         "{\"type\": \"array\", \"dims\": [2], \"items\": [{\"type\": \"real number\", \"value\": "
         "1}, "
         "{\"type\": \"real number\", \"value\": 2}]}"},
        {"matrix",
         File(Array(0x02933, {2, 2},
                    {RealBody(0, "1"), RealBody(0, "2"), RealBody(0, "3"), RealBody(0, "4")})),
         ValueType::Array, "[[ 1. 2. ] [ 3. 4. ]]", ""},
        {"three dimensions",
         File(Array(0x02933, {2, 1, 2},
                    {RealBody(0, "1"), RealBody(0, "2"), RealBody(0, "3"), RealBody(0, "4")})),
         ValueType::Array, "[[[ 1. 2. ]] [[ 3. 4. ]]]", ""},
        {"one row",
         File(Array(0x02933, {1, 3}, {RealBody(0, "1"), RealBody(0, "2"), RealBody(0, "3")})),
         ValueType::Array, "[[ 1. 2. 3. ]]", ""},
        {"complex vector", File(Array(0x02977, {1}, {Cat({RealBody(0, "1"), RealBody(0, "2")})})),
         ValueType::Array, "[ (1.,2.) ]", ""},
        {"strings",
         File(Array(0x02A2C, {2}, {Cat({F5(7), Chars("A")}), Cat({F5(9), Chars("BC")})})),
         ValueType::Array, "[ \"A\" \"BC\" ]", ""},
        {"empty", File(Array(0x02933, {0}, {})), ValueType::Array, "[ ]", ""},
        {"an element type not shown", File(Array(0x02E48, {1}, {Chars("AB")})), ValueType::Opaque,
         "Array (15 bytes)", ""},
    };
    for (const Shown& c : cases) {
        ExpectShown(c);
    }
    const ObjectValue matrix = DecodeObjectFile(cases[1].file);
    EXPECT_EQ(matrix.dims, (std::vector<std::size_t>{2, 2}));
    ASSERT_EQ(matrix.items.size(), 4u);
    EXPECT_EQ(matrix.items[2].text, "3.");
    // 30 nibbles come before the elements: prologue, length, element prologue, number of
    // dimensions and two dimensions, 5 each. The two reals of the first row follow, 16 each.
    EXPECT_EQ(matrix.items[2].offset, 16u + 30 + 2 * 16);
}

TEST(ObjectValue, GraphicPixels) {
    // 9 x 2: each row two bytes (four nibbles). Row 0: pixels 0 and 8 dark; row 1: pixel 5.
    const Nibbles rows = Cat({Field(0x1, 1), Field(0, 1), Field(0x1, 1), Field(0, 1), Field(0, 1),
                              Field(0x2, 1), Field(0, 1), Field(0, 1)});
    // The height comes before the width. A row is padded to whole bytes, so 9 pixels take four
    // nibbles and 7 of the 16 bits are unused.
    const std::string file = File(WithLength(0x02B1E, Cat({F5(2), F5(9), rows})));
    ExpectShown({"graphic", file, ValueType::Graphic, "Graphic 9 \xD7 2",
                 "{\"type\": \"graphic\", \"width\": 9, \"height\": 2}"});
    const ObjectValue g = DecodeObjectFile(file);
    // The file keeps the leftmost pixel in the lowest bit, the decoded pixels keep it in the
    // highest. Pixel 5 is 0x2 in the second nibble of its row and 0x80 >> 5 = 0x04 here. The
    // explicit 4 keeps the zero byte at the end.
    EXPECT_EQ(g.pixels, std::string("\x80\x80\x04\x00", 4));
    std::string dark;
    // Goes one row and one column beyond the 9 x 2 graphic: IsDark must answer false there, not
    // take padding or the next row for pixels.
    for (std::size_t y = 0; y < 3; ++y) {
        for (std::size_t x = 0; x < 10; ++x) {
            dark += g.IsDark(x, y) ? '#' : '.';
        }
        dark += '|';
    }
    EXPECT_EQ(dark, "#.......#.|.....#....|..........|");
}

// The sizes shown are those of the entries' objects alone, without link and name: a real's 21
// nibbles give 11 bytes, "hello" has 20 and gives 10, and SUB has 13 + 11 + 21 = 45 and gives 23.
TEST(ObjectValue, DirectoriesListTheirEntriesInStoredOrder) {
    const std::string file = File(Directory({
        {"A", Real(0, "1")},
        {"\x85"
         "DAT",
         String("hello")},
        {"SUB", Directory({{"X", Real(0, "2")}})},
    }));
    const ObjectValue dir = DecodeObjectFile(file);
    ASSERT_EQ(dir.type, ValueType::Directory);
    ASSERT_EQ(dir.items.size(), 3u);
    // Split after \x85 because a hex escape takes all the hex digits that follow it, and D and A
    // are hex digits.
    EXPECT_EQ(dir.items[1].entryName, "\x85"
                                      "DAT");
    EXPECT_EQ(dir.items[1].text, "hello");
    EXPECT_EQ(dir.items[2].items.at(0).entryName, "X");
    EXPECT_EQ(16 + dir.nibbles, WalkObjectFile(file).end);
    EXPECT_EQ(ValueText(dir), "DIR\n"
                              "  A  real number  11 bytes\n"
                              "  \x85"
                              "DAT  string  10 bytes\n"
                              "  SUB  directory  23 bytes\n"
                              "END");
    EXPECT_EQ(ValueJson(dir),
              "{\"type\": \"directory\", \"items\": [{\"type\": \"real number\", \"entry\": \"A\", "
              "\"value\": 1}, {\"type\": \"string\", \"entry\": \"\u03a3DAT\", \"value\": "
              "\"hello\"}, {\"type\": \"directory\", \"entry\": \"SUB\", \"items\": [{\"type\": "
              "\"real number\", \"entry\": \"X\", \"value\": 2}]}]}");
    ExpectShown({"empty directory", File(Directory({})), ValueType::Directory, "DIR\nEND", ""});
}

// A damaged input keeps everything read before the damage; the rest is one Damaged node.
TEST(ObjectValue, DamageIsMarkedWhereItIs) {
    // The list starts at nibble 16, its real at 21 and its string at 42. The string runs to nibble
    // 55, so the file shortened by 5 bytes, 52 nibbles long, ends inside it.
    const Nibbles list = List({Real(0, "1"), String("AB")});
    const std::string whole = File(list);
    const Nibbles dir = Directory({{"A", Real(0, "1")}, {"B", Real(0, "2")}});
    Nibbles badLink = dir;
    // 13 is the directory's head, 9 the first entry's link, count and name, 2 the repeated count
    // and 21 the real. Only the lowest nibble changes: the link goes from 27 (0x1B) to 0x17 = 23.
    badLink[13 + 9 + 2 + 21] = 7; // the second entry's link
    Nibbles outside = dir;
    outside[8 + 4] = 0xF; // the offset to the last entry points far past the data
    Nibbles badDigit = Real(0, "1");
    // After prologue and exponent this is the last stored mantissa nibble, which is the first
    // digit of the number.
    badDigit[5 + 3 + 11] = 0xA;
    // A leaf is reported from its own prologue, while a container whose own fields were read keeps
    // its items and reports the one that failed. The array's length has room for one real and 5
    // spare nibbles, so the second real, at 16 + 25 + 16 = 57, is damaged although the file holds
    // its data.
    const struct {
        const char* what;
        std::string file;
        std::string text;
        std::size_t offset; // of the Damaged node
    } cases[] = {
        {"a header only", File({}), "<damaged at nibble 16: it runs past the end of the data>", 16},
        {"shorter than the header", "QVQV",
         "<damaged at nibble 0: the file is too short for its "
         "header>",
         0},
        {"a real cut in the middle", File(Real(0, "1")).substr(0, 14),
         "<damaged at nibble 16: it runs past the end of the data>", 16},
        {"a list cut inside its string", whole.substr(0, whole.size() - 5),
         "{ 1. <damaged at nibble 42: it runs past the end of the data> }", 42},
        {"a list without its end marker", File(Cat({F5(0x02A74), Real(0, "1")})),
         "{ 1. <damaged at nibble 42: it runs past the end of the data> }", 42},
        {"a length past the data", File(Cat({F5(0x02A2C), F5(999), Chars("AB")})),
         "<damaged at nibble 16: it runs past the end of the data>", 16},
        {"a length shorter than itself", File(Cat({F5(0x02A2C), F5(3), Chars("AB")})),
         "<damaged at nibble 16: its length is too short for its fields>", 16},
        {"a directory entry's wrong link", File(badLink),
         "DIR\n  A  real number  11 bytes\n  <damaged at nibble 61: a directory entry's link does "
         "not "
         "lead to the entry before it>\nEND",
         61},
        {"a directory offset pointing outside", File(outside),
         "<damaged at nibble 16: it runs past the end of the data>", 16},
        {"a digit that is not decimal", File(badDigit),
         "<damaged at nibble 16: a digit of the number is not decimal>", 16},
        {"array elements past its length",
         File(Cat({F5(0x029E8), F5(5 + 15 + 5 + 16), F5(0x02933), F5(1), F5(2), RealBody(0, "1"),
                   RealBody(0, "2")})),
         "[ 1. <damaged at nibble 57: its contents run past its length> ]", 57},
        {"graphic rows past its length",
         File(WithLength(0x02B1E, Cat({F5(8), F5(8), Nibbles(4, 0)}))),
         "<damaged at nibble 16: its contents run past its length>", 16},
        {"a tagged object without its object", File(Name("T", 0x02AFC)),
         ":T: <damaged at nibble 25: it runs past the end of the data>", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ObjectValue value = DecodeObjectFile(c.file);
        EXPECT_TRUE(value.HasDamage());
        EXPECT_EQ(ValueText(value), c.text);
        const ObjectValue* damaged = &value;
        // Damage ends the decoding, so it can only be the last item at its level; following the
        // last items down leads to it.
        while (damaged->type != ValueType::Damaged && !damaged->items.empty()) {
            damaged = &damaged->items.back();
        }
        ASSERT_EQ(damaged->type, ValueType::Damaged);
        EXPECT_EQ(damaged->offset, c.offset);
        EXPECT_LE(damaged->offset + damaged->nibbles, 2 * c.file.size());
        const std::string json = ValueJson(value);
        EXPECT_TRUE(JsonCheck::IsJson(json)) << json;
        EXPECT_NE(json.find("\"offset\": " + std::to_string(c.offset)), std::string::npos) << json;
    }
}

TEST(ObjectValue, TheCompositeThatHoldsTheDamageEndsThere) {
    // { { 1. <cut> : the inner list ends at the damage and so does the outer one.
    const std::string file = File(Cat({F5(0x02A74), F5(0x02A74), Real(0, "1"), F5(0x02A2C)}));
    const ObjectValue value = DecodeObjectFile(file);
    ASSERT_EQ(value.items.size(), 1u);
    const ObjectValue& inner = value.items[0];
    ASSERT_EQ(inner.items.size(), 2u);
    EXPECT_EQ(inner.items[0].text, "1.");
    EXPECT_EQ(inner.items[1].type, ValueType::Damaged);
    // Both lists reach to the end of the data: neither has an end marker to stop at, and the outer
    // one must not look for more items after the inner one broke off.
    EXPECT_EQ(inner.offset + inner.nibbles, 2 * file.size());
    EXPECT_EQ(value.offset + value.nibbles, 2 * file.size());
    EXPECT_FALSE(inner.items[0].HasDamage());
}

TEST(ObjectValue, NestingDeeperThanTheLimitIsDamaged) {
    // The lists are properly closed, so their depth is the only thing wrong, and 40 levels beyond
    // the limit show that the decoding stops before the bottom.
    const std::size_t depth = kValueDepthLimit + 40;
    NibbleWriter w;
    for (std::size_t i = 0; i < depth; ++i) {
        w.Field5(0x02A74);
    }
    w.Field5(0x02911).Field5(1);
    for (std::size_t i = 0; i < depth; ++i) {
        w.Field5(0x0312B);
    }
    const ObjectValue value = DecodeObjectFile(w.Bytes());
    const ObjectValue* node = &value;
    std::size_t level = 0;
    while (!node->items.empty()) {
        node = &node->items.back();
        ++level;
    }
    EXPECT_EQ(node->type, ValueType::Damaged);
    EXPECT_STREQ(node->why, "nested too deep");
    // The outermost list is level 0, and lists down to level kValueDepthLimit are opened. That is
    // kValueDepthLimit + 1 prologues of 5 nibbles after the header, which gives the offset below.
    EXPECT_EQ(level, kValueDepthLimit + 1);
    EXPECT_EQ(node->offset, 16 + 5 * (kValueDepthLimit + 1));

    // An array's dimensions count as nesting too.
    Nibbles dims;
    // Dimensions of 1 keep the array at a single element, so the one body is complete and just the
    // number of dimensions is too large.
    for (std::size_t i = 0; i < kValueDepthLimit + 1; ++i) {
        dims = Cat({dims, F5(1)});
    }
    const ObjectValue array = DecodeObjectFile(File(
        WithLength(0x029E8, Cat({F5(0x02933), F5(kValueDepthLimit + 1), dims, RealBody(0, "1")}))));
    EXPECT_EQ(array.type, ValueType::Damaged);
    EXPECT_STREQ(array.why, "nested too deep");
}

TEST(ObjectValue, TheTimeLimitEndsTheDecoding) {
    // Each reading of the clock moves it on by a second: the limit passes at the fourth
    // object.
    auto now = std::chrono::steady_clock::time_point{};
    // Holds now by reference, so the outcome depends on how often the decoder asks for the time
    // and not on the machine's speed.
    const WalkClock clock = [&now] { return now += std::chrono::seconds(1); };
    const ObjectValue value = DecodeObjectFile(
        File(List({Real(0, "1"), Real(0, "2"), Real(0, "3"), Real(0, "4"), Real(0, "5")})), clock);
    // The list is the first object and two reals follow, so the third real is refused, at 16 + 5 +
    // 2 * 21 = 63.
    EXPECT_EQ(ValueText(value), "{ 1. 2. <damaged at nibble 63: the time limit ran out> }");

    // Puts the shared clock back so that the second decoding gets the same readings. Array
    // elements count as objects here too: the third is refused at 16 + 25 + 2 * 16 = 73.
    now = {};
    const ObjectValue array =
        DecodeObjectFile(File(Array(0x02933, {5},
                                    {RealBody(0, "1"), RealBody(0, "2"), RealBody(0, "3"),
                                     RealBody(0, "4"), RealBody(0, "5")})),
                         clock);
    EXPECT_EQ(ValueText(array), "[ 1. 2. <damaged at nibble 73: the time limit ran out> ]");
}

TEST(ObjectValue, TheNodeLimitEndsTheDecoding) {
    NibbleWriter w;
    w.Field5(0x02A74);
    for (std::size_t i = 0; i < kValueNodeLimit + 10; ++i) {
        w.Field5(0x02911).Field5(i);
    }
    w.Field5(0x0312B);
    const ObjectValue value = DecodeObjectFile(w.Bytes());
    // The list and kValueNodeLimit - 1 numbers use up the limit. The Damaged node that marks the
    // stop comes on top of it and takes the last place, so the last number shown is at
    // kValueNodeLimit - 2.
    ASSERT_EQ(value.items.size(), kValueNodeLimit); // the list itself is one node
    EXPECT_EQ(value.items[kValueNodeLimit - 2].text, std::to_string(kValueNodeLimit - 2));
    EXPECT_EQ(value.items.back().type, ValueType::Damaged);
    EXPECT_STREQ(value.items.back().why, "too many objects to show");
}

TEST(ObjectValue, MaxBytesCutsTheText) {
    const std::string file = File(List({String("ABCDEFGH"), Real(0, "1")}));
    const ObjectValue value = DecodeObjectFile(file);
    const std::string whole = ValueText(value);
    ASSERT_EQ(whole, "{ \"ABCDEFGH\" 1. }");
    EXPECT_EQ(ValueText(value, {5}), "{ \"AB...");
    EXPECT_EQ(ValueText(value, {whole.size()}), whole);
    // The dots are not counted in the limit: one byte short of the 17, the result is 16 bytes plus
    // three dots, longer than the whole text. A caller with a fixed buffer must allow for them.
    EXPECT_EQ(ValueText(value, {whole.size() - 1}), whole.substr(0, whole.size() - 1) + "...");
}

} // namespace
} // namespace kestrix
