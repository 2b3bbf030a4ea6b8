// What an object file holds: type names, string and real values.
#include "NibbleWriter.h"

#include "objfile/ObjectInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrix {
namespace {

using testing::NibbleWriter;

// A real number: exponent (3 digits, ten's complement when negative), 12 mantissa digits
// (most significant first as written here), sign nibble.
std::string Real(int exponent, const std::string& mantissa, unsigned sign,
                 std::string_view magic = "QVQVT1") {
    NibbleWriter w(magic);
    w.Field5(0x02933);
    // Ten's complement in three digits: -3 becomes 997, which the loop below writes as 7, 9, 9.
    unsigned e = exponent < 0 ? static_cast<unsigned>(1000 + exponent) : exponent;
    for (int i = 0; i < 3; ++i, e /= 10)
        w.Nibble(e % 10);
    // Digits go out from last to first, because the file holds the least significant one first.
    // The mantissa must be 12 characters long, as the loop reads indexes 11 down to 0.
    for (int i = 11; i >= 0; --i)
        w.Nibble(static_cast<unsigned>(mantissa[static_cast<size_t>(i)] - '0'));
    w.Nibble(sign);
    return w.Bytes();
}

std::string String(const std::string& chars) {
    NibbleWriter w("QVQVT2");
    // The length counts its own five nibbles and two per character, so "HELLO" gives 15.
    w.Field5(0x02A2C).Field5(static_cast<std::uint32_t>(5 + 2 * chars.size()));
    for (unsigned char c : chars)
        w.Field2(c);
    return w.Bytes();
}

TEST(DecodeRealObject, GivesTheDigitsExactlyAsDecimalText) {
    struct Case {
        int exponent;
        const char* mantissa;
        unsigned sign;
        const char* text;
    } cases[] = {
        {0, "420000000000", 0, "4.2"},
        {1, "420000000000", 0, "42"},
        {11, "123456789012", 0, "123456789012"},
        {0, "314159265359", 0, "3.14159265359"},
        {-3, "100000000000", 9, "-0.001"},
        {-4, "250000000000", 0, "0.00025"},
        {-5, "100000000000", 0, "1E-5"},
        {12, "100000000000", 0, "1E12"},
        {-499, "999999999999", 9, "-9.99999999999E-499"},
        {499, "150000000000", 0, "1.5E499"},
        {0, "000000000000", 0, "0"},
    };
    // The rows fix the notation as well as the value: those with exponents from -4 to 11 come out
    // as plain decimals, those with -5 and 12 with an E, and trailing zeros are dropped. Mantissa
    // 1 with exponent -3 and sign 9 gives -0.001.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeRealObject(Real(c.exponent, c.mantissa, c.sign)), c.text)
            << c.exponent << " " << c.mantissa;
}

TEST(DecodeRealObject, RefusesWhatIsNotAWholeDecimalReal) {
    std::string bad = Real(0, "100000000000", 0);
    bad[9] = static_cast<char>(0xA9); // exponent digit A
    EXPECT_EQ(DecodeRealObject(bad), std::nullopt);
    EXPECT_EQ(DecodeRealObject(Real(0, "100000000000", 5)), std::nullopt); // sign 5
    const std::string whole = Real(0, "100000000000", 0);
    // A real file has 37 nibbles in 19 bytes; the remaining 17 bytes hold 34 and lack the two
    // leading digits and the sign.
    EXPECT_EQ(DecodeRealObject(whole.substr(0, whole.size() - 2)), std::nullopt);
    EXPECT_EQ(DecodeRealObject(String("1")), std::nullopt);
}

TEST(DecodeStringObject, GivesTheBytesAndRefusesACutOrOddString) {
    EXPECT_EQ(DecodeStringObject(String("Buy batteries")), "Buy batteries");
    EXPECT_EQ(DecodeStringObject(String("")), "");
    // Bytes come back unconverted, a zero byte included; the explicit length keeps it in the
    // literal.
    EXPECT_EQ(DecodeStringObject(String(std::string("\x00\x8D\xFF", 3))),
              std::string("\x00\x8D\xFF", 3));
    const std::string s = String("HELLO");
    EXPECT_EQ(DecodeStringObject(s.substr(0, s.size() - 1)), std::nullopt);
    NibbleWriter odd("QVQVT1");
    // Packing adds a zero nibble that would complete the second character, so the refusal has to
    // come from the length, which covers three body nibbles.
    odd.Field5(0x02A2C).Field5(8).Fill(3); // a length that leaves half a character
    EXPECT_EQ(DecodeStringObject(odd.Bytes()), std::nullopt);
    EXPECT_EQ(DecodeStringObject(Real(0, "100000000000", 0)), std::nullopt);
}

TEST(ObjectTypeName, NamesByPrologueAndFamily) {
    EXPECT_EQ(ObjectTypeName(0x02933, "T1"), "real number");
    EXPECT_EQ(ObjectTypeName(0x02A2C, "T1"), "string");
    EXPECT_EQ(ObjectTypeName(0x02D9D, "T2"), "program");
    EXPECT_EQ(ObjectTypeName(0x02A96, "T1"), "directory");
    // Known to the newer family only.
    EXPECT_EQ(ObjectTypeName(0x02614, "T2"), "integer");
    EXPECT_EQ(ObjectTypeName(0x02614, "T1"), "unknown");
    EXPECT_EQ(ObjectTypeName(0x12345, "T2"), "unknown");
    EXPECT_EQ(ObjectPrologue(String("A")), 0x02A2Cu);
    // The two bytes after the header hold four nibbles, one short of a prologue.
    EXPECT_EQ(ObjectPrologue("QVQVT1-R\x33\x29"), std::nullopt);
}

} // namespace
} // namespace kestrix
