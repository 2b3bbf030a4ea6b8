/*
 * Pins the checksum functions to known results. One table of inputs drives the byte sum and both
 * CRCs, and the separate tests cover what a single result cannot show: table entries, continuing
 * from an earlier CRC, rebuilding the nibble table, and the byte order of each block check.
 */
#include "link/transfer/Checks.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrix {
namespace {

struct CheckCase {
    const char* name;
    std::string data;
    // The sum keeps only its low 8 bits: 0xFF + 0x01 is 0x100 and gives 0x00, as do 256 bytes of
    // 0x01.
    unsigned sum;
    // An empty optional means that this CRC is not checked for the case.
    std::optional<unsigned> arc;
    std::optional<unsigned> kermit;
};

// Published check values of CRC-16/ARC and CRC-16/KERMIT, and the edge cases of the sums.
const CheckCase kCases[] = {
    {"empty", "", 0x00, 0x0000, 0x0000},
    {"abc", "abc", 0x26, 0x9738, 0x58E9},
    {"123456789", "123456789", 0xDD, 0xBB3D, 0x2189},
    {"single 0x01", "\x01", 0x01, 0xC0C1, 0x1189},
    {"sum wraps", "\xFF\x01", 0x00, {}, {}},
    {"256 ones wrap", std::string(256, '\x01'), 0x00, {}, {}},
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class Checks : public testing::TestWithParam<CheckCase> {};

TEST_P(Checks, MatchPublishedValues) {
    const CheckCase& c = GetParam();
    EXPECT_EQ(ByteSum(c.data), c.sum);
    if (c.arc) {
        EXPECT_EQ(TableCrc16(0, c.data), *c.arc);
    }
    if (c.kermit) {
        EXPECT_EQ(NibbleCrc(c.data), *c.kermit);
    }
}

// Test names may hold only letters, digits and underscores, so "sum wraps" becomes "sum_wraps".
INSTANTIATE_TEST_SUITE_P(Values, Checks, testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST(Checks, ArcTableEntries) {
    const auto& table = TableCrc16Table();
    EXPECT_EQ(table[0], 0x0000);
    EXPECT_EQ(table[1], 0xC0C1);
    EXPECT_EQ(table[128], 0xA001);
    EXPECT_EQ(table[255], 0x4040);
}

TEST(Checks, TableCrcStartsFromTheInitialValue) {
    EXPECT_EQ(TableCrc16(0x1234, ""), 0x1234);
    // Feeding the data in two parts with the first result as initial value gives the same CRC.
    EXPECT_EQ(TableCrc16(TableCrc16(0, "1234"), "56789"), 0xBB3D);
}

TEST(Checks, NibbleTableIsBuiltBeforeMainAndRebuildingChangesNothing) {
    const auto before = NibbleCrc("123456789");
    BuildNibbleCrcTable();
    EXPECT_EQ(before, 0x2189);
    EXPECT_EQ(NibbleCrc("123456789"), 0x2189);
}

// The table CRC 0xBB3D is laid out low byte first, as 3D BB, but the nibble CRC 0x2189 high byte
// first, as 21 89.
TEST(Checks, BlockCheckBytesUseEachModesByteOrder) {
    EXPECT_EQ(BlockCheckBytes(kCheckTableCrc, "123456789"), std::string("\x3D\xBB"));
    EXPECT_EQ(BlockCheckBytes(kCheckNibbleCrc, "123456789"), std::string("\x21\x89"));
    EXPECT_EQ(BlockCheckBytes(kCheckByteSum, "abc"), std::string("\x26"));
}

} // namespace
} // namespace kestrix
