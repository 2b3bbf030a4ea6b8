// Objects, listing and screen streams of the simulated calculator, against bytes worked out
// by hand from the formats.
#include "sim/Objects.h"
#include "sim/Screen.h"
#include "sim/Tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qvsim {
namespace {

// Tests the simulator's byte formats without a serial line. Hand-made files and a demo tree go
// through the object walker, whose nibble count the size, trimming and listing tests then rely on.
// The screen tests set single pixels or draw a named pattern, encode it, and look at chosen
// offsets, with the PBM output serving as the reference for the PNG. Expected values are written
// as literal bytes, so a change of layout or bit order shows up here even if encoder and decoder
// change together.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// `file` is a whole object file, 8-byte header included, while `nibbles` counts the object alone.
// nullopt means the walk must report that no complete object is there.
struct WalkCase {
    const char* what;
    std::string file;
    std::optional<std::size_t> nibbles;
};

class WalkTable : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkTable, FindsTheObjectEnd) {
    EXPECT_EQ(ObjectNibbleCount(GetParam().file), GetParam().nibbles) << GetParam().what;
}

// Nibbles are stored low half first, so 2C 2A F0 00 00 reads C,2,A,2,0 (prologue 02A2C) and then
// F,0,0,0,0 (length 15). The length counts its own five nibbles, which gives 5 + 15 = 20. The list
// is 5 for its prologue, 21 for the real and 5 for the end marker 0312B, together 31. Prologue
// 02614 has a length field only under a T2 header: 5 + 10 = 15 there, but just the 5 prologue
// nibbles under T1.
INSTANTIATE_TEST_SUITE_P(
    Objects, WalkTable,
    ::testing::Values(
        WalkCase{"fixed 10 with padding", "QVQVT1-R" + Bytes({0x11, 0x29, 0x00, 0xAA, 0xBB}), 10},
        WalkCase{"fixed 7, odd end", "QVQVT1-R" + Bytes({0xBF, 0x29, 0xF0, 0xFF}), 7},
        WalkCase{"list of one real",
                 "QVQVT1-R" + Bytes({0x74, 0x2A, 0x30, 0x93, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0x2B,
                                     0x31, 0x00}),
                 31},
        WalkCase{"string with length 15",
                 "QVQVT1-R" + Bytes({0x2C, 0x2A, 0xF0, 0, 0, 0, 0, 0, 0, 0}), 20},
        WalkCase{"T2-only prologue in a T1 file", "QVQVT1-R" + Bytes({0x14, 0x26, 0x00, 0x01}), 5},
        WalkCase{"T2-only prologue in a T2 file",
                 "QVQVT2-X" + Bytes({0x14, 0x26, 0xA0, 0x00, 0, 0, 0, 0, 0}), 15},
        WalkCase{"header only", "QVQVT1-R", std::nullopt},
        WalkCase{"list without end marker",
                 "QVQVT1-R" + Bytes({0x74, 0x2A, 0x30, 0x93, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                 std::nullopt}));

TEST(Objects, DemoSetIsWalkableAndSizedExactly) {
    for (Family family : {Family::T1, Family::T2}) {
        auto home = BuildDemoTree(family, 'R');
        ASSERT_NE(home->Find("GAMES"), nullptr);
        ASSERT_NE(home->Find("GAMES")->Find("ARCADE"), nullptr);
        ASSERT_NE(home->Find("MATH"), nullptr);
        std::size_t variables = 0;
        bool sawBig = false;
        // A std::function rather than auto, because the lambda has to call itself by name for
        // subdirectories. A failed ASSERT inside it leaves only the current call, so the walk of
        // the parent directory goes on.
        std::function<void(const Node&)> check = [&](const Node& dir) {
            for (const auto& e : dir.entries) {
                if (e->isDir) {
                    check(*e);
                    continue;
                }
                ++variables;
                SCOPED_TRACE(e->Path());
                EXPECT_EQ(e->file.substr(0, 6), family == Family::T2 ? "QVQVT2" : "QVQVT1");
                const auto nibbles = ObjectNibbleCount(e->file);
                ASSERT_TRUE(nibbles);
                // The file holds the object and not one byte more.
                EXPECT_EQ(e->file.size(), kHeaderSize + (*nibbles + 1) / 2);
                // The 0x1A bytes imitate the filler that pads the last XModem block. Trimming has
                // to find the end from the object's own structure.
                EXPECT_EQ(TrimObjectFile(e->file + std::string(100, '\x1A')), e->file);
                // From 64 KiB up the nibble count no longer fits in 16 bits, so the demo set must
                // hold at least one such object.
                if (e->file.size() >= 64 * 1024)
                    sawBig = true;
            }
        };
        check(*home);
        EXPECT_GE(variables, 8u);
        EXPECT_TRUE(sawBig);
        // Each kind the demo promises is there: program, string, real, list.
        EXPECT_EQ(ObjectPrologue(home->Find("HELLO")->file), kPrologueProgram);
        EXPECT_EQ(ObjectPrologue(home->Find("NOTE")->file), kPrologueString);
        EXPECT_EQ(ObjectPrologue(home->Find("X")->file), kPrologueReal);
        EXPECT_EQ(ObjectPrologue(home->Find("MATH")->Find("PRIMES")->file), kPrologueList);
    }
}

TEST(Listing, EntriesAreNameTypeNibblesAndTwoSpareBytes) {
    auto dir = MakeDir("HOME");
    // "AB": 5 + 5 + 4 = 14 nibbles of string
    dir->Add(MakeVar("S", "QVQVT1-R" + Bytes({0x2C, 0x2A, 0x90, 0x00, 0x00, 0x41, 0x42})));
    dir->Add(MakeVar("R", "QVQVT1-R" + Bytes({0x33, 0x29, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
    auto sub = MakeDir("SUB");
    dir->Add(sub);
    // An entry is the name length, the name, the low two prologue bytes, the nibble count in three
    // bytes low first, and two zero bytes. Entries come in the order they were added. R counts 5 +
    // 16 = 21 nibbles although its 11 bytes could hold 22.
    const std::string expected = Bytes({1, 'S', 0x2C, 0x2A, 14, 0, 0, 0, 0}) +
                                 Bytes({1, 'R', 0x33, 0x29, 21, 0, 0, 0, 0}) +
                                 // an empty directory: prologue, 3 + 5 nibbles of fields
                                 Bytes({3, 'S', 'U', 'B', 0x96, 0x2A, 13, 0, 0, 0, 0});
    EXPECT_EQ(ListingReply(*dir), expected);
    EXPECT_EQ(ListingReply(*MakeDir("EMPTY")), "");
}

TEST(Listing, BigObjectSizeUsesAllThreeBytes) {
    auto home = BuildDemoTree(Family::T1, 'R');
    const std::string reply = ListingReply(*home);
    // The literal is split because B is a hex digit: "\x03BIG" would be read as the escape \x03B.
    const auto at = reply.find(std::string("\x03") + "BIG");
    ASSERT_NE(at, std::string::npos);
    // From the length byte at `at`, the name takes 1 to 3, the type 4 and 5, and the size 6 to 8.
    // The casts stop a byte such as 0xEA from being sign-extended into the higher bits.
    const std::size_t nibbles = static_cast<unsigned char>(reply[at + 6]) |
                                static_cast<unsigned char>(reply[at + 7]) << 8 |
                                static_cast<unsigned char>(reply[at + 8]) << 16;
    // Prologue and length field are 10 nibbles and each character is two: 140010 = 0x222EA, so the
    // third byte is 2.
    EXPECT_EQ(nibbles, 10u + 2 * 70000u);
}

TEST(Listing, DirectoryObjectWalksToItsLastEntry) {
    auto home = BuildDemoTree(Family::T1, 'R');
    const auto games = home->Find("GAMES");
    const std::string file = EntryFile(*games, FileHeader(Family::T1, 'R'));
    const auto nibbles = ObjectNibbleCount(file);
    ASSERT_TRUE(nibbles);
    // EncodeDirectory yields one element per nibble, so its size compares directly with the
    // walker's count. The listing must announce that same number.
    EXPECT_EQ(*nibbles, EncodeDirectory(*games).size());
    EXPECT_EQ(DescribeEntry(*games).nibbles, *nibbles);
}

// "100%" checks that the escape character is itself escaped; otherwise the way back would be
// ambiguous. The name with a NUL needs its explicit length of 3, or it would end after the x.
TEST(Listing, NamesBecomeSafeFileNamesAndBack) {
    const std::vector<std::string> names = {
        "A", "$$$t", "../../etc", "-rf", "a/b", std::string("x\0y", 3), "100%", ".hidden"};
    for (const std::string& name : names) {
        const std::string file = FileNameFor(name);
        EXPECT_EQ(file.find('/'), std::string::npos) << name;
        EXPECT_NE(file[0], '.');
        EXPECT_NE(file[0], '-');
        EXPECT_EQ(file.find('\0'), std::string::npos);
        EXPECT_EQ(NameFromFileName(file), name);
    }
}

TEST(Screen, LayoutsPutPixelsWhereThePcLooks) {
    Screen s;
    s.dark[0][0] = true;
    s.dark[63][130] = true;
    s.dark[9][3] = true;
    // Layout A is 8 bands of 135 bytes, with pixel columns starting at offset 2 of a band. Each
    // byte holds eight rows of one column, top row in bit 0, so row 63 is band 7, bit 7.
    const std::string a = EncodeLayoutA(s);
    ASSERT_EQ(a.size(), 1080u);
    EXPECT_EQ(a[0], '\x1B');
    EXPECT_EQ(a[2], '\x01');
    EXPECT_EQ(static_cast<unsigned char>(a[2 + 135 * 7 + 130]), 0x80);
    EXPECT_EQ(a[135 * 1 + 2 + 3], '\x02'); // row 9 = band 1, bit 1
    // Layout B goes row by row, 17 bytes each after two leading bytes, with the leftmost pixel in
    // bit 0. Column 130 is byte 16, bit 2, hence 0x04. The total is 2 + 17 * 64 + 1 = 1091.
    const std::string b = EncodeLayoutB(s);
    ASSERT_EQ(b.size(), 1091u);
    EXPECT_NE(b[0], '\x1B');
    EXPECT_EQ(b[2], '\x01');
    EXPECT_EQ(b[2 + 17 * 63 + 16], '\x04');
    EXPECT_EQ(b[2 + 17 * 9 + 0], '\x08');
}

TEST(Screen, PatternsAndPbm) {
    const Screen checker = MakePattern("checker");
    EXPECT_TRUE(checker.dark[0][0]);
    EXPECT_FALSE(checker.dark[0][1]);
    const Screen border = MakePattern("border");
    EXPECT_TRUE(border.dark[63][65]);
    EXPECT_FALSE(border.dark[1][1]);
    const std::string p4 = ToPbm(border, false);
    ASSERT_EQ(p4.size(), std::string("P4\n131 64\n").size() + 17u * 64u);
    EXPECT_EQ(p4.substr(0, 10), "P4\n131 64\n");
    // PBM packs the leftmost pixel into the top bit, the reverse of layout B.
    EXPECT_EQ(static_cast<unsigned char>(p4[10 + 17]), 0x80); // row 1: only column 0
    const std::string p1 = ToPbm(checker, true);
    EXPECT_EQ(p1.substr(0, 14), "P1\n131 64\n1 0 ");
    EXPECT_THROW(MakePattern("nope"), std::invalid_argument);
}

TEST(Screen, PngHoldsThePbmRowsInvertedInOneStoredBlock) {
    const Screen text = MakePattern("text");
    const std::string png = ToPng(text);
    // The PNG signature takes 8 bytes and the first chunk's length 4, which puts "IHDR" at offset
    // 12.
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    // IHDR: 131 x 64, bit depth 1, greyscale.
    EXPECT_EQ(png.substr(12, 4 + 13),
              std::string("IHDR\x00\x00\x00\x83\x00\x00\x00\x40\x01\x00\x00\x00\x00", 17));
    const auto idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // zlib header (2), stored block header (5), then the filtered rows.
    const std::string rows = png.substr(idat + 4 + 7, 64 * 18);
    const std::string pbm = ToPbm(text, false).substr(10);
    for (int y = 0; y < 64; ++y) {
        // Each PNG row is a filter byte and 17 pixel bytes. Filter type 0 leaves the pixels as
        // they are, which is what allows the direct comparison below.
        EXPECT_EQ(rows[18 * y], '\0');
        for (int b = 0; b < 17; ++b) {
            // Dark is 1 in PBM and 0 in greyscale PNG; bits past column 130 are white.
            const unsigned mask = b == 16 ? 0x80u : 0xFFu;
            EXPECT_EQ((static_cast<unsigned char>(rows[18 * y + 1 + b]) ^ 0xFFu) & mask,
                      static_cast<unsigned char>(pbm[17 * y + b]) & mask)
                << "row " << y << " byte " << b;
        }
    }
}

} // namespace
} // namespace qvsim
