/*
 * Checks the code that finds where a calculator object ends inside a file and cuts off the padding
 * behind it. Object files are built nibble by nibble, and positions count nibbles from the start
 * of the data, so the 8-byte header takes the first 16. One table feeds both the walk and the cut:
 * the walk gives a status and an end, and the cut keeps the data up to that end, rounded up to a
 * whole byte, or leaves it alone. Clocks passed in by the tests make the time limit repeatable,
 * and a last table checks the messages about damaged files.
 */
#include "objfile/FixObj.h"
#include "NibbleWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using testing::NibbleWriter;

// Fixed sizes count nibbles and include the five of the prologue, so a binary integer right behind
// the header ends at 16 + 10 = 26.
constexpr std::uint32_t kBinaryInteger = 0x02911; // fixed 10
constexpr std::uint32_t kCharacter = 0x029BF;     // fixed 7
constexpr std::uint32_t kReal = 0x02933;          // fixed 21
constexpr std::uint32_t kList = 0x02A74;          // composite
constexpr std::uint32_t kProgram = 0x02D9D;       // composite
// The length that follows the prologue counts its own five nibbles but not those of the prologue.
constexpr std::uint32_t kString = 0x02A2C;        // prologue and length
constexpr std::uint32_t kGlobalName = 0x02E48;    // name
constexpr std::uint32_t kTagged = 0x02AFC;        // tagged
constexpr std::uint32_t kDirectory = 0x02A96;     // directory
constexpr std::uint32_t kEnd = 0x0312B;           // composite end marker

// Writes a directory: prologue, three nibbles the walk skips, the offset from a + 8 to the
// last entry's name count, the earlier entries (opaque here), then the last entry: name count,
// name, the count again, and its object written by lastObject.
void WriteDirectory(NibbleWriter& w, std::size_t earlierEntries, unsigned nameLength,
                    const std::function<void(NibbleWriter&)>& lastObject) {
    w.Field5(kDirectory).Fill(3, 0x0);
    // The offset is measured from its own first nibble, so it includes the five it occupies. With
    // 60 nibbles of earlier entries it is 65, which leads to a + 73.
    w.Field5(static_cast<std::uint32_t>(5 + earlierEntries)).Fill(earlierEntries, 0x7);
    // A character takes two nibbles, so a name of five fills ten.
    w.Field2(nameLength).Fill(2 * std::size_t{nameLength}, 0x4).Field2(nameLength);
    lastObject(w);
}

// --- The family in the header -------------------------------------------------------------

TEST(FamilyOfObject, ReadsTheMagic) {
    struct Case {
        std::string data;
        std::string family;
    };
    // A literal turned into a std::string stops at its first zero byte, so the row with T3 arrives
    // as six bytes. The last row passes a length to keep its zero byte. Six bytes are enough to
    // name a family, five are not.
    const std::vector<Case> cases = {
        {"QVQVT1-R", "T1"}, {"QVQVT2\x01\x02", "T2"}, {"QVQVT1", "T1"},
        {"QVQVT3\0\0", ""}, {"qvqvT1\0\0", ""},       {"QVQVT", ""},
        {"", ""},           {"XVQVT2ab", ""},         {std::string("QVQVT2\0", 7), "T2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FamilyOfObject(c.data), c.family) << "data \"" << c.data << "\"";
    }
}

// --- The walk: one table of files and where their object ends -----------------------------

struct WalkCase {
    std::string name;
    std::string data;
    WalkStatus status;
    std::size_t end; // nibble position after the object, when Complete
};

// Object followed by padding of whole bytes, as a block transfer leaves it.
std::string Padded(const NibbleWriter& w, std::size_t padding = 40, char pad = '\x1A') {
    // The default padding is the byte the block sender uses when it has no earlier data. A caller
    // that needs the data to stop with the object passes 0 or uses Bytes() directly.
    return w.Bytes() + std::string(padding, pad);
}

std::vector<WalkCase> WalkCases() {
    std::vector<WalkCase> cases;
    auto add = [&](std::string name, std::string data, WalkStatus status, std::size_t end) {
        cases.push_back({std::move(name), std::move(data), status, end});
    };
    using enum WalkStatus;
    {
        NibbleWriter w("QVQVT1");
        w.Fixed(kBinaryInteger, 10);
        add("binary integer with padding", Padded(w), Complete, 26);
    }
    {
        NibbleWriter w("QVQVT1");
        // The character ends at 16 + 7 = 23, an odd position, so this nibble completes the twelfth
        // byte without belonging to the object.
        w.Fixed(kCharacter, 7).Nibble(0xA); // the unused high nibble of the last byte
        add("character ends mid-byte", Padded(w), Complete, 23);
    }
    {
        NibbleWriter w("QVQVT1");
        // A composite ends behind its end marker: 16 + 5 + 21 + 5 = 47.
        w.Field5(kList).Fixed(kReal, 21).Field5(kEnd);
        add("list holding one real", Padded(w), Complete, 47);
    }
    {
        NibbleWriter w("QVQVT1");
        // 16 for the header, 5 for the prologue and 15 for the length, which counts itself, make
        // 36.
        w.WithLength(kString, 15);
        add("string of length 15", Padded(w), Complete, 36);
    }
    {
        NibbleWriter w("QVQVT1");
        // The same nibbles are read in two ways. The older family stops behind the prologue at 21;
        // the newer one, in the next case, also takes the ten of the length and ends at 31.
        w.WithLength(0x02614, 10);
        add("0x02614 in an older-family file is a prologue alone", Padded(w), Complete, 21);
    }
    {
        NibbleWriter w("QVQVT2");
        w.WithLength(0x02614, 10);
        add("0x02614 in a newer-family file has a length", Padded(w), Complete, 31);
    }
    {
        // Only byte 5 decides the family; the rest of the header is not looked at.
        NibbleWriter w("XXXXX2");
        w.WithLength(0x02614, 10);
        add("byte 5 alone selects the newer family", Padded(w), Complete, 31);
    }
    for (std::uint32_t prologue : {0x026D5u, 0x026FEu}) {
        for (const char* magic : {"QVQVT1", "QVQVT2"}) {
            NibbleWriter w(magic);
            // A field follows that could pass for a length or for another object. The end has to
            // stay at 21 in both families.
            w.Field5(prologue).Field5(0x02911).Fill(20);
            add("prologue only " + std::to_string(prologue) + " " + magic, Padded(w), Complete, 21);
        }
    }
    {
        NibbleWriter w("QVQVT1");
        // An unknown prologue is not an error: the object counts as its five nibbles and the walk
        // is complete.
        w.Field5(0x01234).Fill(30);
        add("prologue outside the table", Padded(w), Complete, 21);
    }
    {
        NibbleWriter w("QVQVT1");
        // Outside a composite the marker is an object like others, five nibbles long. With no
        // padding the data also stops right there.
        w.Field5(kEnd);
        add("end marker on its own", Padded(w, 0), Complete, 21);
    }
    add("header only", NibbleWriter("QVQVT1").Bytes(), Truncated, 0);
    add("shorter than the header", "QVQV", Truncated, 0);
    add("empty", "", Truncated, 0);
    {
        NibbleWriter w("QVQVT1");
        // Fields are written low nibble first, so 0x02911 begins 1, 1, 9, 2 and lacks its closing
        // 0.
        w.Nibble(0x1).Nibble(0x1).Nibble(0x9).Nibble(0x2); // four of five prologue nibbles
        add("prologue cut short", w.Bytes(), Truncated, 0);
    }
    {
        NibbleWriter w("QVQVT1");
        // Both members are whole, but the list is still open when the data ends, so the walk wants
        // another prologue and finds none.
        w.Field5(kList).Fixed(kReal, 21).Fixed(kBinaryInteger, 10);
        add("list without its end marker", w.Bytes(), Truncated, 0);
    }
    {
        NibbleWriter w("QVQVT1");
        w.Field5(kList).Fixed(kReal, 21).Nibble(0xB).Nibble(0x2).Nibble(0x1);
        add("end marker cut short", w.Bytes(), Truncated, 0);
    }
    {
        NibbleWriter w("QVQVT1");
        // The length claims 0x400 = 1024 nibbles while 35 are there, its own field included.
        w.Field5(kString).Field5(0x00400).Fill(30);
        add("length pointing past the data", w.Bytes(), Truncated, 0);
    }
    {
        NibbleWriter w("QVQVT1");
        w.Field5(kString).Nibble(0x5).Nibble(0x1);
        add("length field cut short", w.Bytes(), Truncated, 0);
    }
    {
        NibbleWriter w("QVQVT1");
        w.Field5(0x02977).Fill(20); // 37 nibbles wanted, 25 present
        add("fixed object longer than the data", w.Bytes(), Truncated, 0);
    }
    {
        NibbleWriter w("QVQVT1");
        // No padding here: an end equal to the size of the data, 26 nibbles in 13 bytes, still
        // counts as complete.
        w.Fixed(kBinaryInteger, 10);
        add("object ends exactly at the last nibble", w.Bytes(), Complete, 26);
    }
    {
        NibbleWriter w("QVQVT1");
        w.WithLength(kString, 15).Fill(1, 0x3);
        add("object ends one nibble before the end", w.Bytes(), Complete, 36);
    }
    {
        NibbleWriter w("QVQVT1");
        // A name is a prologue, a two-nibble count and two nibbles for each character: 5 + 2 + 6.
        w.Named(kGlobalName, 3);
        add("global name of three characters", Padded(w), Complete, 16 + 7 + 6);
    }
    {
        NibbleWriter w("QVQVT1");
        w.Named(0x02E6D, 0);
        add("local name without characters", Padded(w), Complete, 16 + 7);
    }
    {
        NibbleWriter w("QVQVT1");
        // 200 characters need 400 nibbles and ten are present.
        w.Field5(kGlobalName).Field2(200).Fill(10);
        add("name longer than the data", w.Bytes(), Truncated, 0);
    }
    {
        NibbleWriter w("QVQVT1");
        // A tag is a name followed by the object it labels, so the end is that of the real behind
        // it.
        w.Named(kTagged, 4).Fixed(kReal, 21);
        add("tagged real", Padded(w), Complete, 16 + 7 + 8 + 21);
    }
    {
        NibbleWriter w("QVQVT1");
        // The name itself is whole; the walk must still fail, because a tag without an object is
        // incomplete.
        w.Named(kTagged, 2);
        add("tag without its object", w.Bytes(), Truncated, 0);
    }
    {
        NibbleWriter w("QVQVT1");
        // The walk jumps over the earlier entries by the offset, and the object of the last entry
        // ends the directory. The sum is 113.
        WriteDirectory(w, 60, 5, [](NibbleWriter& o) { o.Fixed(kBinaryInteger, 10); });
        add("directory ends with its last entry", Padded(w), Complete,
            16 + 8 + 5 + 60 + 2 + 10 + 2 + 10);
    }
    {
        NibbleWriter w("QVQVT1");
        // The last object may itself be a composite, so the walk has to go on inside it and end
        // behind its marker, at 59.
        WriteDirectory(
            w, 0, 1, [](NibbleWriter& o) { o.Field5(kList).WithLength(kString, 9).Field5(kEnd); });
        add("directory whose last entry is a list", Padded(w), Complete,
            16 + 8 + 5 + 2 + 2 + 2 + 5 + 14 + 5);
    }
    {
        NibbleWriter w("QVQVT1");
        w.Field5(kDirectory).Fill(3).Field5(0x40000).Fill(20);
        add("directory offset past the data", w.Bytes(), Truncated, 0);
    }
    {
        NibbleWriter w("QVQVT2");
        // Each block starts with a length that counts itself, so the two add 12 and 7 nibbles, and
        // the object ends at 40.
        w.Field5(0x0263A).Block(12).Block(7);
        add("two length blocks", Padded(w), Complete, 16 + 5 + 12 + 7);
    }
    {
        NibbleWriter w("QVQVT1");
        w.Field5(0x0263A).Block(12).Block(7);
        add("two length blocks are unknown to the older family", Padded(w), Complete, 21);
    }
    {
        NibbleWriter w("QVQVT2");
        // The block of 5 is the smallest possible, a length field with nothing behind it.
        w.Field5(0x02660).Block(5).Block(30).Block(6).Block(9);
        add("four length blocks", Padded(w), Complete, 16 + 5 + 5 + 30 + 6 + 9);
    }
    {
        NibbleWriter w("QVQVT2");
        // Three blocks are whole, so the failure has to come from the last length.
        w.Field5(0x02660).Block(5).Block(30).Block(6).Field5(0x10000).Fill(4);
        add("fourth block past the data", w.Bytes(), Truncated, 0);
    }
    {
        NibbleWriter w("QVQVT2");
        // Both prologues depend on the family: the older one reads 0x026AC as a bare prologue, not
        // as 12 nibbles.
        w.Field5(0x02686).Fixed(0x026AC, 12).Field5(kEnd);
        add("newer-family composite", Padded(w), Complete, 16 + 5 + 12 + 5);
    }
    {
        NibbleWriter w("QVQVT1");
        w.Field5(kProgram).Field5(kEnd);
        add("empty program", Padded(w), Complete, 26);
    }
    {
        // program { list { tagged binary-integer } name } with every rule inside a composite
        NibbleWriter w("QVQVT1");
        w.Field5(kProgram).Field5(kList).Named(kTagged, 1).Fixed(kBinaryInteger, 10);
        w.Field5(kEnd).Named(kGlobalName, 2).WithLength(kString, 5).Fixed(kCharacter, 7);
        w.Field5(kEnd);
        // Taken before the padding is added, so the expected end comes from the writer and not
        // from a hand-made sum. Here it is 83.
        const std::size_t end = w.Position();
        add("nested composites", Padded(w), Complete, end);
    }
    return cases;
}

TEST(ObjectWalk, EndsWhereTheObjectEnds) {
    for (const WalkCase& c : WalkCases()) {
        SCOPED_TRACE(c.name);
        const WalkResult walk = WalkObjectFile(c.data);
        EXPECT_EQ(walk.status, c.status) << WalkStatusText(walk.status);
        // The end is compared for complete walks only; the 0 in the other rows is a filler, not an
        // expected value.
        if (c.status == WalkStatus::Complete) {
            EXPECT_EQ(walk.end, c.end);
        }
    }
}

TEST(FixObjectSize, CutsToTheObjectOrLeavesDataAlone) {
    for (const WalkCase& c : WalkCases()) {
        SCOPED_TRACE(c.name);
        // FixObjectSize() changes its argument in place, so it gets a copy and the original stays
        // for the comparison.
        std::string data = c.data;
        const bool ok = FixObjectSize(data);
        EXPECT_EQ(ok, c.status == WalkStatus::Complete);
        if (ok) {
            // Rounding up keeps a half-used last byte: an end of 23 gives 12 bytes, and an end of
            // 26 gives 13.
            EXPECT_EQ(data.size(), (c.end + 1) / 2);
            EXPECT_EQ(data, c.data.substr(0, (c.end + 1) / 2));
        } else {
            EXPECT_EQ(data, c.data);
        }
    }
}

TEST(FixObjectSize, OddEndKeepsTheWholeLastByte) {
    NibbleWriter w("QVQVT1");
    w.Fixed(kCharacter, 7).Nibble(0xA).Fill(60, 0x5);
    std::string data = w.Bytes();
    ASSERT_TRUE(FixObjectSize(data));
    ASSERT_EQ(data.size(), 12u);
    // The low half of a byte comes first, so the object's last nibble is the low half and the
    // unused one the high half, which must survive the cut.
    EXPECT_EQ(static_cast<unsigned char>(data.back()) >> 4, 0xAu);
}

TEST(FixObjectSize, EverySizeRuleOfTheTable) {
    // Each prologue followed by a run of 5-nibble fields of value 5: every length reads 5 (a
    // block holding just its own length field) and every character count reads 5.
    struct Case {
        std::uint32_t prologue;
        std::size_t olderSize;
        std::size_t newerSize;
    };
    // Sizes leave out the header. With each field reading 5, 0x0263A in the newer family is 5 + 2
    // * 5 = 15 and 0x02660 is 5 + 4 * 5 = 25, while a name of five characters is 5 + 2 + 10 = 17.
    const std::vector<Case> cases = {
        {0x02BAA, 15, 15}, {0x029E8, 10, 10}, {0x02B62, 10, 10}, {0x02911, 10, 10},
        {0x029BF, 7, 7},   {0x02977, 37, 37}, {0x02DCC, 10, 10}, {0x02A2C, 10, 10},
        {0x0299D, 47, 47}, {0x02955, 26, 26}, {0x02B88, 10, 10}, {0x02BCC, 10, 10},
        {0x02BEE, 10, 10}, {0x02C10, 10, 10}, {0x02B1E, 10, 10}, {0x02A4E, 10, 10},
        {0x02E48, 17, 17}, {0x02E6D, 17, 17}, {0x02B40, 10, 10}, {0x02A0A, 10, 10},
        {0x02933, 21, 21}, {0x02E92, 11, 11}, {0x0312B, 5, 5},   {0x026D5, 5, 5},
        {0x026AC, 5, 12},  {0x02614, 5, 10},  {0x02660, 5, 25},  {0x0263A, 5, 15},
        {0x026FE, 5, 5},
    };
    for (const auto& c : cases) {
        for (const char* magic : {"QVQVT1", "QVQVT2"}) {
            SCOPED_TRACE(::testing::Message() << std::hex << c.prologue << " " << magic);
            NibbleWriter w(magic);
            w.Field5(c.prologue);
            // 100 nibbles follow the prologue, enough for the longest row, 47, so no case ends as
            // Truncated.
            for (int i = 0; i < 20; ++i) {
                w.Field5(5);
            }
            const WalkResult walk = WalkObjectFile(w.Bytes());
            ASSERT_EQ(walk.status, WalkStatus::Complete);
            EXPECT_EQ(walk.end - 16, magic[5] == '2' ? c.newerSize : c.olderSize);
        }
    }
}

// --- Depth and time ------------------------------------------------------------------------

constexpr std::size_t kMillion = 1'000'000;

// The depth tests run on the real clock, so they also show that a million levels fit the
// walk's time limit. Sanitizer builds are several times slower and share the machine with the
// rest of the suite; there they stop the clock and test only that the depth costs no stack.
WalkClock DepthClock() {
#if defined(__SANITIZE_ADDRESS__)
    // Two readings of this clock are equal, so the elapsed time stays zero however long the walk
    // takes.
    return [] { return std::chrono::steady_clock::time_point{}; };
#else
    return {};
#endif
}

TEST(ObjectWalk, MillionNestedCompositesNeedNoStack) {
    NibbleWriter w("QVQVT1");
    for (std::size_t i = 0; i < kMillion; ++i) {
        w.Field5(i % 2 == 0 ? kList : kProgram);
    }
    w.Fixed(kBinaryInteger, 10);
    for (std::size_t i = 0; i < kMillion; ++i) {
        w.Field5(kEnd);
    }
    const std::size_t end = w.Position();
    std::string data = Padded(w);
    const std::size_t original = data.size();

    const WalkResult walk = WalkObjectFile(data, DepthClock());
    EXPECT_EQ(walk.status, WalkStatus::Complete) << WalkStatusText(walk.status);
    EXPECT_EQ(walk.end, end);
    // The million composites and the integer inside them count as objects; the end markers that
    // close them do not.
    EXPECT_EQ(walk.objects, kMillion + 1);
    ASSERT_TRUE(FixObjectSize(data, DepthClock()));
    // The end, 10000026 nibbles, falls on a byte boundary, so the cut removes exactly the 40 bytes
    // of padding.
    EXPECT_EQ(data.size(), original - 40);
}

TEST(ObjectWalk, MillionNestedCompositesWithoutEndMarkersFail) {
    NibbleWriter w("QVQVT1");
    for (std::size_t i = 0; i < kMillion; ++i) {
        w.Field5(kList);
    }
    // The single marker closes the innermost list and leaves 999999 open.
    w.Fixed(kBinaryInteger, 10).Field5(kEnd);
    std::string data = w.Bytes();
    const std::string original = data;
    EXPECT_EQ(WalkObjectFile(data, DepthClock()).status, WalkStatus::Truncated);
    EXPECT_FALSE(FixObjectSize(data, DepthClock()));
    EXPECT_EQ(data, original);
}

TEST(ObjectWalk, MillionNestedTagsAndDirectories) {
    NibbleWriter w("QVQVT1");
    for (std::size_t i = 0; i < kMillion; ++i) {
        if (i % 2 == 0) {
            w.Named(kTagged, 0);
        } else {
            // An offset of 5 puts the last entry straight behind the offset field. Its empty name
            // takes four nibbles, and the next level follows as its object.
            w.Field5(kDirectory).Fill(3).Field5(5).Field2(0).Field2(0);
        }
    }
    // Tags and directories have no end marker, so the end of this real ends the whole chain at
    // once.
    w.Fixed(kReal, 21);
    const WalkResult walk = WalkObjectFile(Padded(w), DepthClock());
    EXPECT_EQ(walk.status, WalkStatus::Complete) << WalkStatusText(walk.status);
    EXPECT_EQ(walk.end, w.Position());
}

// A clock that stands still at its start and then jumps once the walk has read `calls` times.
struct SteppingClock {
    // Starting at one hour, a walk that measured from the clock's zero instead of from its first
    // reading would time out at once.
    std::chrono::steady_clock::time_point start{std::chrono::hours(1)};
    std::chrono::nanoseconds later;
    int stillCalls;
    int calls = 0;
    std::chrono::steady_clock::time_point operator()() {
        // The count goes up after the comparison, so exactly stillCalls readings return the start
        // and later ones the jumped time.
        return calls++ < stillCalls ? start : start + later;
    }
};

TEST(ObjectWalk, TimeLimitIsCheckedAtEveryObject) {
    NibbleWriter w("QVQVT1");
    // Four objects, two lists and two reals. Closing a list does not read the clock.
    w.Field5(kList).Field5(kList).Fixed(kReal, 21).Fixed(kReal, 21).Field5(kEnd).Field5(kEnd);
    const std::string original = Padded(w);
    using namespace std::chrono_literals;
    struct Case {
        std::chrono::nanoseconds later;
        int stillCalls; // the walk reads the clock once at its start, then once per object
        WalkStatus status;
    };
    // Reading 1 is the start, 2 and 3 are the lists, 4 and 5 the reals. Four still readings
    // therefore put the jump on the second real, and five leave no reading to see it.
    const std::vector<Case> cases = {
        {3s, 1, WalkStatus::Complete},       // exactly the limit is not more than the limit
        {3s + 1ns, 1, WalkStatus::TimeOut},  // at the first object
        {3s + 1ns, 4, WalkStatus::TimeOut},  // at the last, innermost object
        {3s + 1ns, 5, WalkStatus::Complete}, // never reached: four objects, five readings
        {1h, 3, WalkStatus::TimeOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.later.count() << "ns after " << c.stillCalls);
        SteppingClock clock{.later = c.later, .stillCalls = c.stillCalls};
        std::string data = original;
        // std::ref keeps the count in this one clock even if the callable is copied. The clock is
        // used up afterwards, so the second walk below gets a fresh one.
        const bool ok = FixObjectSize(data, std::ref(clock));
        EXPECT_EQ(ok, c.status == WalkStatus::Complete);
        if (ok) {
            EXPECT_EQ(data, original.substr(0, (w.Position() + 1) / 2));
        } else {
            EXPECT_EQ(data, original);
        }
        SteppingClock again{.later = c.later, .stillCalls = c.stillCalls};
        EXPECT_EQ(WalkObjectFile(original, std::ref(again)).status, c.status);
    }
    EXPECT_STREQ(WalkStatusText(WalkStatus::TimeOut), "TimeOut");
}

// --- Whether an object file may go to a calculator -----------------------------------------

TEST(ObjectFileDamage, NamesWhatIsWrongAndPassesWholeObjects) {
    const std::string damaged = "the object file is damaged: ";
    NibbleWriter real;
    real.Fixed(kReal, 21);
    NibbleWriter realT2("QVQVT2");
    realT2.Fixed(kReal, 21);
    NibbleWriter farLength; // a string whose length field claims half a million nibbles
    // The end would be at 16 + 5 + 524288 = 524309 nibbles, which rounds up to the 262155 bytes in
    // the message; the file has 30 nibbles, or 15 bytes.
    farLength.Field5(kString).Field5(0x80000).Fill(4);
    NibbleWriter openList; // a list whose end marker never comes
    // After 42 nibbles, 21 bytes, the walk needs at least another prologue. That makes 47 nibbles,
    // the 24 bytes of the message.
    openList.Field5(kList).Fixed(kReal, 21);
    // An empty problem means that the file may be sent. The sizes are the least the walk knows it
    // needs: a header alone wants one prologue more, 21 nibbles or 11 bytes.
    const struct {
        const char* what;
        std::string data;
        std::string problem;
    } cases[] = {
        {"empty", "", "the file is empty"},
        {"magic prefix only", "QVQV", damaged + "it is too short for the 8-byte header (4 bytes)"},
        {"header cut short", "QVQVT1-",
         damaged + "it is too short for the 8-byte header (7 bytes)"},
        {"start of the magic", "Q", damaged + "it is too short for the 8-byte header (1 byte)"},
        {"start of the newer magic", "QVQVT2",
         damaged + "it is too short for the 8-byte header (6 bytes)"},
        {"header alone", "QVQVT1-R",
         damaged + "its object runs past the end of the file (it needs at least 11 bytes; the "
                   "file holds 8)"},
        {"length far past the end", farLength.Bytes(),
         damaged + "its object runs past the end of the file (it needs at least 262155 bytes; "
                   "the file holds 15)"},
        {"composite without end marker", openList.Bytes(),
         damaged + "its object runs past the end of the file (it needs at least 24 bytes; the "
                   "file holds 21)"},
        {"real cut by one nibble", real.Bytes().substr(0, 14),
         damaged + "its object runs past the end of the file (it needs at least 19 bytes; the "
                   "file holds 14)"},
        {"whole real", real.Bytes(), ""},
        {"whole real with block padding", real.Bytes() + std::string(128 - 15, '\x1A'), ""},
        {"whole real of the newer family", realT2.Bytes(), ""},
        // Not object files at all: the family question decides about them.
        {"text", "hello, calculator", ""},
        {"short text", "QVx", ""},
        {"picture", "\x89PNG\r\n\x1A\n", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ObjectFileDamage(c.data), c.problem) << c.what;
        // A file counts as meant to be an object if it is empty, a cut-off start of the magic such
        // as "Q", or begins with the four letters. "QVx" leaves the magic at its third byte and
        // does not.
        EXPECT_EQ(ClaimsObjectFile(c.data), !c.problem.empty() || c.data.starts_with("QVQV"))
            << c.what;
    }
    // A walk that runs out of time says so.
    SteppingClock clock{.later = std::chrono::hours(1), .stillCalls = 1};
    // The clock jumps at the first object, so the time-out is reported even though this real is
    // whole, and without the words that call a file damaged.
    EXPECT_EQ(ObjectFileDamage(real.Bytes(), std::ref(clock)),
              "the object's end could not be found: the walk timed out after 3 seconds");
}

} // namespace
} // namespace kestrix
