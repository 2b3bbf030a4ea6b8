// Objects, listing and screen streams of the simulated calculator, against bytes worked out
// by hand from the formats.
#include "sim/Objects.h"
#include "sim/Screen.h"
#include "sim/Tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvsim {
namespace {

// Builds a string from byte values. Each value is narrowed to a char, so values above 127 fit, and
// zero bytes are kept, which a plain C string literal would cut short.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// One file and the nibble count the walk should report for it. The count leaves out the eight
// header bytes; std::nullopt means that no complete object is found.
struct WalkCase {
    const char* what;
    std::string file;
    std::optional<std::size_t> nibbles;
};

class WalkTable : public ::testing::TestWithParam<WalkCase> {};

// Compares optional with optional, so a walk that finds no end passes only where the table says
// std::nullopt, and nothing is dereferenced.
TEST_P(WalkTable, FindsTheObjectEnd) {
    EXPECT_EQ(ObjectNibbleCount(GetParam().file), GetParam().nibbles) << GetParam().what;
}

// Nibbles are read low half first, so 0x74 0x2A 0x30 begins 4 7 A 2 0 and then 3. The one-element
// list adds up as 5 for its prologue, 21 for the real and 5 for the end marker, 31 in all. In the
// string case the length field F0000 is 15 and counts its own five nibbles, so 5 + 15 = 20. The
// T2-only prologue ends after its five nibbles in a T1 file, while under a T2 header its length
// field of 10 is followed, giving 15.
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

// The nibbles of an object in order as hexadecimal digits, e.g. "33920" for the real prologue.
std::string Digits(const Nibbles& nibbles) {
    std::string text;
    // Only the low four bits of an element choose the digit, which keeps the index within the
    // sixteen characters.
    for (auto n : nibbles)
        text.push_back("0123456789ABCDEF"[n & 0xF]);
    return text;
}

// Drops the spaces that group the fields in the expected text, because Digits writes none.
std::string Squeezed(std::string_view spaced) {
    std::string text;
    for (char c : spaced)
        if (c != ' ')
            text.push_back(c);
    return text;
}

// One encoder result with the digits it must have. The encoder runs while the parameter table is
// being built, not inside the test body.
struct EncodeCase {
    const char* what;
    Nibbles object;
    // Each nibble in the order it is sent, spaces between the fields.
    const char* expected;
    // The T2 cases must set this: a T1 walk stops a T2-only object after its prologue, so its
    // count would not match.
    Family family = Family::T1; // whose walk knows the type
};

class EncodeTable : public ::testing::TestWithParam<EncodeCase> {};

// Checks each object twice: its digits against the hand-written layout, then its size against a
// walk that sees only the packed bytes. A length field that disagrees with the body fails the
// second check.
TEST_P(EncodeTable, WritesTheLayoutAndTheWalkFindsItsEnd) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(Digits(c.object), Squeezed(c.expected)) << c.what;
    // Behind a header, with bytes after it as a transfer pads a file: the walk ends exactly at
    // the object's last nibble.
    const std::string file = PackObjectFile(FileHeader(c.family, 'R'), c.object) + "\x1A\x1A";
    // The count is in nibbles, so the half byte that fills up an odd object must not be included.
    // Character A has 7 nibbles and takes four bytes, yet the walk has to answer 7.
    EXPECT_EQ(ObjectNibbleCount(file), c.object.size()) << c.what;
}

// Real bodies used below: exponent (3), mantissa (12), sign (1), least significant first.
#define ONE "000 000000000001 0"
// These are macros so that the literals join with their neighbours into one expected string; a
// named constant could not be spliced in that way.
#define TWO "000 000000000002 0"

// Numbers are written least significant digit first. For -0.001 the exponent -3 is held as 997 and
// appears as 799, and the sign digit is 9. Length fields are hexadecimal and count themselves: the
// string "C" has 5 + 2 = 7, written 70000, and the 2 by 2 array has 5 + 5 + 5 + 10 + 64 = 89 =
// 0x59, written 95000. Names instead carry a two-nibble count of characters. In the graphic 9
// pixels wide, pixels 0, 7 and 8 give the nibbles 1, 8, 1 and a filling 0.
INSTANTIATE_TEST_SUITE_P(
    Objects, EncodeTable,
    ::testing::Values(
        EncodeCase{"real 5.", EncodeReal(5), "33920 000 000000000005 0"},
        EncodeCase{"real -0.001", EncodeReal(-0.001), "33920 799 000000000001 9"},
        EncodeCase{"real 6.28318530718", EncodeReal(6.28318530718), "33920 000 817035813826 0"},
        EncodeCase{"complex (1.,2.)", EncodeComplex(1, 2), "77920 " ONE " " TWO},
        EncodeCase{"complex (-1.5,1.E12)", EncodeComplex(-1.5, 1e12),
                   "77920 000 000000000051 9 210 000000000001 0"},
        EncodeCase{"character A", EncodeCharacter('A'), "FB920 14"},
        EncodeCase{"character 255", EncodeCharacter('\xFF'), "FB920 FF"},
        EncodeCase{"binary # 1A2Bh", EncodeBinaryInteger(0x1A2B), "E4A20 51000 B2A1000000000000"},
        EncodeCase{"binary of 16 digits", EncodeBinaryInteger(0xFEDCBA9876543210ull),
                   "E4A20 51000 0123456789ABCDEF"},
        EncodeCase{"global name XY", EncodeGlobalName("XY"), "84E20 20 85 95"},
        EncodeCase{"local name A", EncodeLocalName("A"), "D6E20 10 14"},
        EncodeCase{"library name 1234:5", EncodeLibraryName(1234, 5), "29E20 2D4 500"},
        EncodeCase{"tagged :T: 5.", EncodeTagged("T", EncodeReal(5)),
                   "CFA20 10 45 33920 000 000000000005 0"},
        EncodeCase{"tagged string", EncodeTagged("AB", EncodeString("C")),
                   "CFA20 20 14 24 C2A20 70000 34"},
        EncodeCase{"array [[ 1. 2. ] [ 3. 4. ]]", EncodeRealArray({2, 2}, {1, 2, 3, 4}),
                   "8E920 95000 33920 20000 20000 20000 " ONE " " TWO
                   " 000 000000000003 0 000 000000000004 0"},
        EncodeCase{"vector [ 1. ]", EncodeRealArray({1}, {1}),
                   "8E920 42000 33920 10000 10000 " ONE},
        EncodeCase{"graphic 3 x 2", EncodeGraphic({"#.#", ".#"}), "E1B20 31000 20000 30000 50 20"},
        EncodeCase{"graphic 9 wide: two bytes a row", EncodeGraphic({"#......##"}),
                   "E1B20 31000 10000 90000 1810"},
        EncodeCase{"graphic from a function",
                   EncodeGraphic(8, 2, [](std::size_t x, std::size_t y) { return x == 7 - y; }),
                   "E1B20 31000 20000 80000 08 04"},
        EncodeCase{"empty graphic", EncodeGraphic({}), "E1B20 F0000 00000 00000"},
        EncodeCase{"algebraic 'X+1'",
                   EncodeComposite(kPrologueAlgebraic,
                                   {EncodeGlobalName("X"), EncodeReal(1), EncodePointer(0x1AD09)}),
                   "8BA20 84E20 10 85 33920 " ONE " 90DA1 B2130"},
        EncodeCase{"unit 1._m",
                   EncodeComposite(kPrologueUnit,
                                   {EncodeReal(1), EncodeString("m"), EncodePointer(0x10B5E)}),
                   "ADA20 33920 " ONE " C2A20 70000 D6 E5B01 B2130"},
        EncodeCase{"T2 integer 0", EncodeInteger("0"), "41620 70000 0 0", Family::T2},
        EncodeCase{"T2 integer -120", EncodeInteger("-120"), "41620 90000 021 9", Family::T2},
        EncodeCase{"T2 integer of 20 digits", EncodeInteger("98765432109876543210"),
                   "41620 A1000 01234567890123456789 0", Family::T2},
        EncodeCase{"T2 matrix [[ 1 X ]]",
                   EncodeMatrix({{EncodeInteger("1"), EncodeGlobalName("X")}}),
                   "68620 68620 41620 70000 1 0 84E20 10 85 B2130 B2130", Family::T2},
        EncodeCase{"T2 empty matrix", EncodeMatrix({}), "68620 B2130", Family::T2}));

#undef ONE
#undef TWO

// The encoders throw on input they cannot represent, so no malformed object comes back to the
// caller.
TEST(Objects, EncodersRefuseWhatTheyCannotWrite) {
    // A leading minus is the one sign accepted and must be followed by digits; "+5" is refused
    // although "-120" encodes.
    for (const char* bad : {"", "-", "12a", "+5", "1 2", "--1"})
        EXPECT_THROW(EncodeInteger(bad), std::invalid_argument) << bad;
    // The number of values must equal the product of the dimensions: 2 by 2 needs four, and three
    // are given.
    EXPECT_THROW(EncodeRealArray({2, 2}, {1, 2, 3}), std::invalid_argument);
    // An array needs at least one dimension, even when there are no values to place.
    EXPECT_THROW(EncodeRealArray({}, {}), std::invalid_argument);
    EXPECT_THROW(EncodeRealArray({2, 0}, {1}), std::invalid_argument);
}

// Whether pixel (x, y) of a graphic object is dark, read from the layout: the rows begin after
// prologue, length, height and width, bit k of a row's nibble j is the pixel 4 j + k.
bool GraphicPixel(const Nibbles& object, std::size_t width, std::size_t x, std::size_t y) {
    // Rows are filled up to whole bytes: 131 pixels take 17 bytes, so 34 nibbles.
    const std::size_t rowNibbles = 2 * ((width + 7) / 8);
    // The 20 skips four fields of five nibbles. Pixel (81, 8) lies in nibble 20 + 8 * 34 + 20 =
    // 312 at bit 1. Using at() makes a position beyond the object throw instead of reading past
    // its end.
    return (object.at(20 + y * rowNibbles + x / 4) >> (x % 4)) & 1;
}

// Checks names, types and the number of entries for both families, then walks the directories as
// objects to test nesting.
TEST(Objects, DemoTypesHoldOneVariableOfEachType) {
    struct Expected {
        const char* name;
        std::uint32_t prologue;
    };
    const std::vector<Expected> common = {
        {"PIC", kPrologueGraphic},   {"Z", kPrologueComplex},      {"MAT", kPrologueArray},
        {"VEC", kPrologueArray},     {"TAGGED", kPrologueTagged},  {"BIN", kPrologueBinary},
        {"LISTS", kPrologueList},    {"EXPR", kPrologueAlgebraic}, {"UNIT", kPrologueUnit},
        {"PROG", kPrologueProgram},  {"TEXT", kPrologueString},    {"CHAR", kPrologueCharacter},
        {"SUB", kPrologueDirectory},
    };
    // These entries must be absent from a T1 tree, not merely different there, so they are kept
    // apart from the common list.
    const std::vector<Expected> t2Only = {{"BIGINT", kPrologueInteger},
                                          {"SYMMAT", kPrologueMatrix}};
    for (Family family : {Family::T1, Family::T2}) {
        SCOPED_TRACE(family == Family::T2 ? "T2" : "T1");
        auto home = BuildDemoTree(family, 'R');
        const auto types = home->Find("TYPES");
        // A fatal check, since the following lines dereference the pointer.
        ASSERT_NE(types, nullptr);
        ASSERT_TRUE(types->isDir);
        for (const auto& e : common) {
            const auto entry = types->Find(e.name);
            ASSERT_NE(entry, nullptr) << e.name;
            // SUB is a directory, so the object is obtained through EntryFile, which serves
            // directories and variables alike.
            EXPECT_EQ(ObjectPrologue(EntryFile(*entry, FileHeader(family, 'R'))), e.prologue)
                << e.name;
        }
        for (const auto& e : t2Only) {
            const auto entry = types->Find(e.name);
            if (family == Family::T1) {
                EXPECT_EQ(entry, nullptr) << e.name << " is unknown to a T1 calculator";
            } else {
                ASSERT_NE(entry, nullptr) << e.name;
                EXPECT_EQ(ObjectPrologue(entry->file), e.prologue) << e.name;
            }
        }
        // The lookups above would not notice an extra entry; this total does. It is 13 for T1 and
        // 15 for T2.
        EXPECT_EQ(types->entries.size(), common.size() + (family == Family::T2 ? 2 : 0));

        // The subdirectory is walkable as one object and holds variables of its own.
        const auto sub = types->Find("SUB");
        EXPECT_FALSE(sub->entries.empty());
        const std::string subFile = EntryFile(*sub, FileHeader(family, 'R'));
        // The walk, reading the packed file, and the encoder, building the nibbles, must arrive at
        // the same length.
        EXPECT_EQ(ObjectNibbleCount(subFile), EncodeDirectory(*sub).size());
        // So is TYPES itself, with SUB inside it.
        const std::string typesFile = EntryFile(*types, FileHeader(family, 'R'));
        EXPECT_EQ(ObjectNibbleCount(typesFile), EncodeDirectory(*types).size());

        // The text holds a line feed; the T2 integer is 2^100 with every digit.
        EXPECT_EQ(DecodeString(types->Find("TEXT")->file), "First line\nSecond line");
        if (family == Family::T2) {
            const std::string big = types->Find("BIGINT")->file;
            // Ten nibbles of prologue and length, then the 31 decimal digits of 2^100, then the
            // sign.
            EXPECT_EQ(ObjectNibbleCount(big), 10u + 31u + 1u);
        }
    }
}

// Samples single pixels instead of comparing a whole image, then scans the columns for gaps in the
// curve.
TEST(Objects, DemoPictureIsAFramedSineCurveOnAxes) {
    auto home = BuildDemoTree(Family::T1, 'R');
    const std::string file = home->Find("TYPES")->Find("PIC")->file;
    const auto count = ObjectNibbleCount(file);
    ASSERT_TRUE(count);
    const Nibbles pic = ObjectNibbles(file, *count);
    // This gives 2196 nibbles: 20 of fields, then 64 rows of 34. The size is checked first because
    // the pixel reads below depend on it.
    ASSERT_EQ(pic.size(), 20u + 64u * 34u);
    // height 64, width 131
    EXPECT_EQ(Digits(Nibbles(pic.begin() + 10, pic.begin() + 20)), "04000"
                                                                   "38000");
    // Fixes the object and its width, so that the checks below need only a column and a row,
    // counted from the top left.
    auto dark = [&](std::size_t x, std::size_t y) { return GraphicPixel(pic, 131, x, y); };
    // The frame's corners and the middle of each side.
    for (auto [x, y] : {std::pair<int, int>{0, 0},
                        {130, 0},
                        {0, 63},
                        {130, 63},
                        {40, 0},
                        {40, 63},
                        {0, 20},
                        {130, 20}})
        EXPECT_TRUE(dark(x, y)) << x << "," << y;
    // The axes cross at the centre.
    EXPECT_TRUE(dark(65, 32));
    EXPECT_TRUE(dark(10, 32));
    EXPECT_TRUE(dark(65, 5));
    // The curve: a crest a quarter period right of the centre, a trough a quarter period left,
    // and light space between the crest and the axis.
    EXPECT_TRUE(dark(81, 8));
    EXPECT_TRUE(dark(49, 56));
    // These two points lie between the curve and the axis. They must be light, so a picture with
    // the area under the curve filled in would fail.
    EXPECT_FALSE(dark(81, 20));
    EXPECT_FALSE(dark(49, 44));
    // The curve is unbroken: every column inside the frame has a dark pixel off the axis rows
    // and away from the frame.
    for (std::size_t x = 1; x < 130; ++x) {
        bool any = false;
        // Rows 3 to 60 keep clear of the frame at the top and bottom. Row 32 is left out because
        // the horizontal axis would otherwise satisfy the check in every column.
        for (std::size_t y = 3; y < 61; ++y)
            if (y != 32 && dark(x, y))
                any = true;
        EXPECT_TRUE(any) << "column " << x;
    }
}

// Visits the whole demo tree for both families and checks that file sizes follow from the objects
// in them.
TEST(Objects, DemoSetIsWalkableAndSizedExactly) {
    for (Family family : {Family::T1, Family::T2}) {
        auto home = BuildDemoTree(family, 'R');
        ASSERT_NE(home->Find("GAMES"), nullptr);
        ASSERT_NE(home->Find("GAMES")->Find("ARCADE"), nullptr);
        ASSERT_NE(home->Find("MATH"), nullptr);
        std::size_t variables = 0;
        bool sawBig = false;
        // A std::function, because the lambda calls itself for subdirectories. It must return
        // void: a failed ASSERT inside it returns from that call only, and the walk goes on in the
        // caller.
        std::function<void(const Node&)> check = [&](const Node& dir) {
            for (const auto& e : dir.entries) {
                if (e->isDir) {
                    check(*e);
                    continue;
                }
                ++variables;
                // Names the variable in the message of any failure below, as the checks themselves
                // do not say which entry they are looking at.
                SCOPED_TRACE(e->Path());
                EXPECT_EQ(e->file.substr(0, 6), family == Family::T2 ? "QVQVT2" : "QVQVT1");
                const auto nibbles = ObjectNibbleCount(e->file);
                ASSERT_TRUE(nibbles);
                // The file holds the object and not one byte more.
                EXPECT_EQ(e->file.size(), kHeaderSize + (*nibbles + 1) / 2);
                // Trimming must undo the padding of a transfer. A real of 21 nibbles takes 11
                // bytes, so its file is 19 bytes long and has to come back at that length.
                EXPECT_EQ(TrimObjectFile(e->file + std::string(100, '\x1A')), e->file);
                // An object this large has more than 65535 nibbles, so its size needs the third
                // byte of a listing entry.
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

// An entry is the name's length, the name, the low two bytes of the prologue, three bytes of
// nibble count with the low byte first, and two zero bytes. Entries follow the order in which they
// were added.
TEST(Listing, EntriesAreNameTypeNibblesAndTwoSpareBytes) {
    auto dir = MakeDir("HOME");
    // "AB": 5 + 5 + 4 = 14 nibbles of string
    dir->Add(MakeVar("S", "QVQVT1-R" + Bytes({0x2C, 0x2A, 0x90, 0x00, 0x00, 0x41, 0x42})));
    // The real 0. has 5 + 16 = 21 nibbles in 11 bytes; the count listed is 21, without the filling
    // half byte.
    dir->Add(MakeVar("R", "QVQVT1-R" + Bytes({0x33, 0x29, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
    auto sub = MakeDir("SUB");
    dir->Add(sub);
    const std::string expected = Bytes({1, 'S', 0x2C, 0x2A, 14, 0, 0, 0, 0}) +
                                 Bytes({1, 'R', 0x33, 0x29, 21, 0, 0, 0, 0}) +
                                 // an empty directory: prologue, 3 + 5 nibbles of fields
                                 Bytes({3, 'S', 'U', 'B', 0x96, 0x2A, 13, 0, 0, 0, 0});
    EXPECT_EQ(ListingReply(*dir), expected);
    // An empty directory lists as no bytes at all, with no terminator or empty entry.
    EXPECT_EQ(ListingReply(*MakeDir("EMPTY")), "");
}

TEST(Listing, BigObjectSizeUsesAllThreeBytes) {
    auto home = BuildDemoTree(Family::T1, 'R');
    const std::string reply = ListingReply(*home);
    // Searching with the length byte in front avoids a match inside a longer name. The literal is
    // split because "\x03B" would be read as one longer hexadecimal escape.
    const auto at = reply.find(std::string("\x03") + "BIG");
    ASSERT_NE(at, std::string::npos);
    // Offset 6 skips the length byte, three letters and two prologue bytes. The casts keep bytes
    // above 127 from being sign-extended into the higher ones.
    const std::size_t nibbles = static_cast<unsigned char>(reply[at + 6]) |
                                static_cast<unsigned char>(reply[at + 7]) << 8 |
                                static_cast<unsigned char>(reply[at + 8]) << 16;
    // The sum is 140010 = 0x222EA, sent as EA 22 02, so a count cut to two bytes would be seen
    // here.
    EXPECT_EQ(nibbles, 10u + 2 * 70000u);
}

TEST(Listing, DirectoryObjectWalksToItsLastEntry) {
    auto home = BuildDemoTree(Family::T1, 'R');
    const auto games = home->Find("GAMES");
    const std::string file = EntryFile(*games, FileHeader(Family::T1, 'R'));
    const auto nibbles = ObjectNibbleCount(file);
    ASSERT_TRUE(nibbles);
    EXPECT_EQ(*nibbles, EncodeDirectory(*games).size());
    // The size used for listings must agree with the walk and with the encoder, since all three
    // describe the same object.
    EXPECT_EQ(DescribeEntry(*games).nibbles, *nibbles);
}

// The names include path parts, a leading dash or dot, a zero byte and the escape character
// itself. Each must become a single path component and still decode to exactly the same name.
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

// Three dark pixels, two of them in opposite corners, pin down row order, bit order and offsets in
// both layouts.
TEST(Screen, LayoutsPutPixelsWhereThePcLooks) {
    Screen s;
    s.dark[0][0] = true;
    s.dark[63][130] = true;
    s.dark[9][3] = true;
    const std::string a = EncodeLayoutA(s);
    ASSERT_EQ(a.size(), 1080u);
    EXPECT_EQ(a[0], '\x1B');
    EXPECT_EQ(a[2], '\x01');
    // Layout A has eight bands of 135 bytes, each with two bytes before its pixel columns. A byte
    // covers eight rows, the top one in bit 0, so row 63 is bit 7 of band 7.
    EXPECT_EQ(static_cast<unsigned char>(a[2 + 135 * 7 + 130]), 0x80);
    EXPECT_EQ(a[135 * 1 + 2 + 3], '\x02'); // row 9 = band 1, bit 1
    const std::string b = EncodeLayoutB(s);
    ASSERT_EQ(b.size(), 1091u);
    EXPECT_NE(b[0], '\x1B');
    EXPECT_EQ(b[2], '\x01');
    // Layout B has 17 bytes a row after two leading bytes, with the leftmost pixel in bit 0.
    // Column 130 is 16 * 8 + 2, so it is bit 2 of byte 16.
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
    // The raw form packs 131 pixels into 17 bytes a row, filling up the last byte.
    ASSERT_EQ(p4.size(), std::string("P4\n131 64\n").size() + 17u * 64u);
    EXPECT_EQ(p4.substr(0, 10), "P4\n131 64\n");
    EXPECT_EQ(static_cast<unsigned char>(p4[10 + 17]), 0x80); // row 1: only column 0
    const std::string p1 = ToPbm(checker, true);
    // The plain form writes each pixel as a digit and a space, with 1 for dark.
    EXPECT_EQ(p1.substr(0, 14), "P1\n131 64\n1 0 ");
    EXPECT_THROW(MakePattern("nope"), std::invalid_argument);
}

TEST(Screen, PngHoldsThePbmRowsInvertedInOneStoredBlock) {
    const Screen text = MakePattern("text");
    const std::string png = ToPng(text);
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    // IHDR: 131 x 64, bit depth 1, greyscale.
    EXPECT_EQ(png.substr(12, 4 + 13),
              std::string("IHDR\x00\x00\x00\x83\x00\x00\x00\x40\x01\x00\x00\x00\x00", 17));
    // The chunk is found by its type tag, and the offset below then skips the four letters and the
    // seven bytes of headers.
    const auto idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // zlib header (2), stored block header (5), then the filtered rows.
    const std::string rows = png.substr(idat + 4 + 7, 64 * 18);
    const std::string pbm = ToPbm(text, false).substr(10);
    for (int y = 0; y < 64; ++y) {
        // Filter type 0 leaves the row's bytes unchanged, so they can be compared directly with
        // the PBM.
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
