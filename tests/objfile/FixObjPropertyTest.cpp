// Properties of the object walk over many generated files (fixed seeds, so every run checks
// the same inputs): a walk that succeeds only ever shortens the data to a prefix of itself, a
// walk that fails leaves it alone, and both agree with a plain recursive walk written straight
// from the object format.
#include "NibbleWriter.h"
#include "objfile/FixObj.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using testing::NibbleWriter;

// A second, deliberately naive walk: recursive, one rule per prologue, every read checked.
// Only used on inputs small enough that their nesting cannot exhaust the stack.
class ReferenceWalk {
public:
    // Byte 5 of the header selects the family, '2' meaning the newer one. The size test comes
    // first because cut inputs can be shorter than the header; those count as the older family and
    // then fail in Skip.
    explicit ReferenceWalk(const std::string& data)
        : data_(data)
        , newer_(data.size() > 5 && data[5] == '2') {}

    // Returns the nibble position just after the first object, or nothing if the data ends too
    // early. Positions count nibbles, so 16 is the end of an 8-byte header.
    std::optional<std::size_t> End() {
        std::size_t p = 16;
        if (!Skip(p)) {
            return std::nullopt;
        }
        return p;
    }

private:
    // The low half of a byte comes first: 0x2A holds A at the even position and 2 at the odd one.
    std::optional<unsigned> Nib(std::size_t k) const {
        if (k >= 2 * data_.size()) {
            return std::nullopt;
        }
        const auto byte = static_cast<unsigned char>(data_[k / 2]);
        return k % 2 ? byte >> 4 : byte & 15u;
    }

    // Reads the least significant nibble first, so 0x02A2C is stored as C, 2, A, 2, 0. A field
    // that runs past the data gives nothing, not a partial value.
    std::optional<std::uint32_t> Field(std::size_t k, int width) const {
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i) {
            const auto n = Nib(k + static_cast<std::size_t>(i));
            if (!n) {
                return std::nullopt;
            }
            value |= *n << (4 * i);
        }
        return value;
    }

    // An end equal to the nibble count is allowed: the object may finish on the very last nibble.
    bool Within(std::size_t end) const { return end <= 2 * data_.size(); }

    // Takes p at the start of an object and leaves it just after. On failure p may already have
    // moved, even beyond the data, so callers must give up and not use it.
    bool Skip(std::size_t& p) {
        const std::size_t a = p;
        const auto prologue = Field(a, 5);
        if (!prologue) {
            return false;
        }
        // n covers the whole object, including its five prologue nibbles.
        auto fixed = [&](std::size_t n) {
            p = a + n;
            return Within(p);
        };
        // The length counts its own five nibbles but not the prologue, so 5 means an empty body
        // and an object of 10 nibbles. Smaller values are not rejected: with 0 the walk goes on
        // right after the prologue.
        auto length = [&] {
            const auto l = Field(a + 5, 5);
            return l && fixed(5 + *l);
        };
        // Gives the absolute position after a name: 5 prologue nibbles, 2 for the character count,
        // 2 per character. Three characters end at a + 13. The end is not checked against the data
        // here; fixed or the following Skip does that.
        auto name = [&]() -> std::optional<std::size_t> {
            const auto n = Field(a + 5, 2);
            return n ? std::optional<std::size_t>(a + 7 + 2 * *n) : std::nullopt;
        };
        // Blocks lie end to end, each starting with a length that includes itself. An oversized
        // length makes the next read fail, or the final check if it was in the last block.
        auto blocks = [&](int count) {
            std::size_t q = a + 5;
            for (int i = 0; i < count; ++i) {
                const auto l = Field(q, 5);
                if (!l) {
                    return false;
                }
                q += *l;
            }
            p = q;
            return Within(p);
        };
        auto composite = [&] {
            p = a + 5;
            for (;;) {
                const auto f = Field(p, 5);
                if (!f) {
                    return false;
                }
                // The end marker has to be tested before Skip, which would take it for an unknown
                // five-nibble object and walk on. Every successful Skip advances at least five
                // nibbles, so the loop ends at a marker or at the end of the data.
                if (*f == 0x0312B) {
                    p += 5;
                    return true;
                }
                if (!Skip(p)) {
                    return false;
                }
            }
        };
        switch (*prologue) {
        case 0x02BAA:
            return fixed(15);
        case 0x029E8:
        case 0x02B62:
        case 0x02DCC:
        case 0x02A2C:
        case 0x02B88:
        case 0x02BCC:
        case 0x02BEE:
        case 0x02C10:
        case 0x02B1E:
        case 0x02A4E:
        case 0x02B40:
        case 0x02A0A:
            return length();
        case 0x02911:
            return fixed(10);
        case 0x029BF:
            return fixed(7);
        case 0x02977:
            return fixed(37);
        case 0x0299D:
            return fixed(47);
        case 0x02955:
            return fixed(26);
        case 0x02933:
            return fixed(21);
        case 0x02E92:
            return fixed(11);
        case 0x02D9D:
        case 0x02ADA:
        case 0x02A74:
        case 0x02AB8:
            return composite();
        case 0x02E48:
        case 0x02E6D: {
            const auto end = name();
            // name returns a position, while fixed wants a size counted from a.
            return end && fixed(*end - a);
        }
        case 0x02AFC: {
            const auto t = name();
            if (!t) {
                return false;
            }
            // The object after the name belongs to this one, so the end is wherever that inner
            // object ends.
            p = *t;
            return Skip(p);
        }
        case 0x02A96: {
            const auto offset = Field(a + 8, 5);
            if (!offset) {
                return false;
            }
            // The offset counts from its own position at a + 8 and leads to the last name. The 4
            // added below covers the character count before that name and its repetition after it.
            // With offset 15 and three characters, the inner object starts at a + 33.
            const std::size_t q = a + 8 + *offset;
            const auto n = Field(q, 2);
            if (!n) {
                return false;
            }
            p = q + 2 * *n + 4;
            return Skip(p);
        }
        default:
            break;
        }
        // For the older family these prologues are unknown and take the five-nibble default below.
        if (newer_) {
            switch (*prologue) {
            case 0x026AC:
                return fixed(12);
            case 0x02614:
                return length();
            case 0x02660:
                return blocks(4);
            case 0x0263A:
                return blocks(2);
            case 0x02686:
                return composite();
            default:
                break;
            }
        }
        // An unknown prologue is a complete object of five nibbles, not an error. An end marker
        // outside a composite lands here too.
        return fixed(5);
    }

    // A reference, not a copy: the string must outlive the walk and stay unchanged during it.
    const std::string& data_;
    bool newer_;
};

// Writes a random well-formed object, nesting at most `depth` more levels.
void WriteRandomObject(NibbleWriter& w, std::mt19937& rng, int depth, bool newer) {
    // A plain remainder keeps the inputs the same everywhere: the standard fixes the output of
    // mt19937 but not that of its distributions.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Kinds 9 to 11 use prologues that have a meaning only in the newer family.
    const int kinds = newer ? 12 : 9;
    int kind = pick(kinds);
    // The kinds that contain other objects become a flat one when the depth is used up; this is
    // what ends the recursion and bounds the stack use of ReferenceWalk.
    if (depth <= 0 && (kind == 5 || kind == 6 || kind == 7 || kind == 11)) {
        kind = 0;
    }
    switch (kind) {
    case 0:
        w.Fixed(0x02933, 21);
        break;
    case 1:
        w.Fixed(0x029BF, 7);
        break;
    case 2:
        // Lengths from 5 to 44: 5 is the smallest that covers the length field itself.
        w.WithLength(0x02A2C, 5 + static_cast<std::uint32_t>(pick(40)));
        break;
    case 3:
        w.Named(0x02E48, static_cast<unsigned>(pick(12)));
        break;
    case 4:
        w.Field5(0x01000 + static_cast<std::uint32_t>(pick(0x100)));
        break; // not in the table
    case 5: {
        w.Field5(pick(2) ? 0x02A74 : 0x02D9D);
        // Zero to three elements, so empty composites occur as well.
        for (int i = pick(4); i > 0; --i) {
            WriteRandomObject(w, rng, depth - 1, newer);
        }
        w.Field5(0x0312B);
        break;
    }
    case 6:
        w.Named(0x02AFC, static_cast<unsigned>(pick(6)));
        WriteRandomObject(w, rng, depth - 1, newer);
        break;
    case 7: {
        // Up to 29 filler nibbles stand between the offset and the last name. The offset includes
        // its own five nibbles, hence 5 + earlier, and the name's count is written on both sides
        // of it.
        const auto earlier = static_cast<std::size_t>(pick(30));
        const auto name = static_cast<unsigned>(pick(8));
        w.Field5(0x02A96).Fill(3).Field5(static_cast<std::uint32_t>(5 + earlier)).Fill(earlier);
        w.Field2(name).Fill(2 * std::size_t{name}).Field2(name);
        WriteRandomObject(w, rng, depth - 1, newer);
        break;
    }
    case 8:
        w.Fixed(0x02911, 10);
        break;
    // newer family only
    case 9:
        // The second block is just its length field, the shortest well-formed one.
        w.Field5(0x0263A).Block(5 + static_cast<std::uint32_t>(pick(9))).Block(5);
        break;
    case 10:
        w.Field5(0x02660);
        for (int i = 0; i < 4; ++i) {
            w.Block(5 + static_cast<std::uint32_t>(pick(9)));
        }
        break;
    case 11:
        w.Field5(0x02686);
        WriteRandomObject(w, rng, depth - 1, newer);
        w.Field5(0x0312B);
        break;
    }
}

// Checks one input; returns whether the walk succeeded.
bool ExpectWalkProperties(const std::string& input) {
    // FixObjectSize changes its argument, so it gets a copy and input remains for the comparisons
    // and the reference walk.
    std::string data = input;
    const bool ok = FixObjectSize(data);
    const auto reference = ReferenceWalk(input).End();
    EXPECT_EQ(ok, reference.has_value());
    if (ok) {
        EXPECT_LE(data.size(), input.size());
        EXPECT_EQ(data, input.substr(0, data.size()));
        // EXPECT_EQ does not stop the function, so a disagreement between the walks could still
        // arrive here with an empty reference.
        if (reference) {
            // The end is in nibbles and rounds up to whole bytes: 37 gives 19.
            EXPECT_EQ(data.size(), (*reference + 1) / 2);
            // The size alone would hide an error of one nibble, as 37 and 38 both give 19 bytes;
            // this compares the exact end.
            EXPECT_EQ(WalkObjectFile(input).end, *reference);
        }
    } else {
        // A failed walk must not have cut anything, not even the padding.
        EXPECT_EQ(data, input);
    }
    return ok;
}

// The inputs must exercise both outcomes, or the comparison above proves little.
struct Outcomes {
    int complete = 0;
    int failed = 0;
    void Add(bool ok) { ++(ok ? complete : failed); }
    void ExpectBoth(int atLeast) const {
        EXPECT_GE(complete, atLeast);
        EXPECT_GE(failed, atLeast);
    }
};

TEST(ObjectWalkProperties, GeneratedObjectsEndWhereTheyWereWritten) {
    std::mt19937 rng(20240611);
    for (int i = 0; i < 3000; ++i) {
        const bool newer = i % 2 == 1;
        NibbleWriter w(newer ? "QVQVT2" : "QVQVT1");
        WriteRandomObject(w, rng, 6, newer);
        // Taken before the padding is added, so it marks the true end of the object, which may
        // fall in the middle of a byte.
        const std::size_t end = w.Position();
        // Padding as the block transfer leaves it: arbitrary bytes up to a block boundary.
        std::string data = w.Bytes();
        const std::size_t padding = rng() % 128;
        for (std::size_t k = 0; k < padding; ++k) {
            data.push_back(static_cast<char>(rng()));
        }
        const WalkResult walk = WalkObjectFile(data);
        ASSERT_EQ(walk.status, WalkStatus::Complete) << "case " << i;
        ASSERT_EQ(walk.end, end) << "case " << i;
        ASSERT_TRUE(ExpectWalkProperties(data)) << "case " << i;
    }
}

TEST(ObjectWalkProperties, MutatedObjectsNeverGrowAndMatchTheReference) {
    std::mt19937 rng(77);
    Outcomes outcomes;
    for (int i = 0; i < 4000; ++i) {
        const bool newer = i % 2 == 0;
        NibbleWriter w(newer ? "QVQVT2" : "QVQVT1");
        WriteRandomObject(w, rng, 5, newer);
        std::string data = w.Bytes() + std::string(rng() % 16, '\0');
        switch (rng() % 4) {
        case 0: // flip a few nibbles anywhere after the header
            // One to four flips, since m counts down through 0. Each inverts all four bits of one
            // nibble.
            for (int m = static_cast<int>(rng() % 4); m >= 0 && data.size() > 8; --m) {
                const std::size_t at = 8 + rng() % (data.size() - 8);
                data[at] = static_cast<char>(data[at] ^ (rng() % 2 ? 0x0F : 0xF0));
            }
            break;
        case 1: // cut anywhere
            // The cut may fall inside the header or leave nothing at all.
            data.resize(rng() % (data.size() + 1));
            break;
        case 2: // replace a byte with one of a prologue
            if (data.size() > 9) {
                // The last possible position is size - 2, which leaves room for the second byte of
                // the pair.
                const std::size_t at = 8 + rng() % (data.size() - 9);
                // Pairs holding the low four nibbles of a prologue or of the end marker: 74 2A
                // reads as 2A74. The fifth nibble comes from whatever follows, so a full prologue
                // appears when that nibble is 0.
                const char prologueBytes[] = {'\x74', '\x2A', '\xFC', '\x2A', '\x96', '\x2A',
                                              '\x2B', '\x31', '\x60', '\x26', '\x2C', '\x2A'};
                const std::size_t pair = 2 * (rng() % 6);
                data[at] = prologueBytes[pair];
                data[at + 1] = prologueBytes[pair + 1];
            }
            break;
        default: // change the family byte
            if (data.size() > 5) {
                // An object written for the newer family is now mostly read by the rules of the
                // older one.
                data[5] = static_cast<char>(rng());
            }
            break;
        }
        SCOPED_TRACE(i);
        outcomes.Add(ExpectWalkProperties(data));
        // The checks inside do not stop the loop by themselves; leaving at the first bad input
        // keeps the output short, and the trace gives its number.
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    // Guards the mix itself: a change to the mutations that left nearly all inputs complete, or
    // nearly all failed, would show here.
    outcomes.ExpectBoth(1000);
}

TEST(ObjectWalkProperties, RandomNibbleSoupNeverGrowsAndMatchesTheReference) {
    // Random sequences of prologues, end markers, small fields and stray nibbles: structure
    // appears everywhere, well-formed or not.
    const std::uint32_t prologues[] = {
        0x02BAA, 0x029E8, 0x02B62, 0x02911, 0x029BF, 0x02977, 0x02DCC, 0x02D9D, 0x02A2C,
        0x0299D, 0x02955, 0x02ADA, 0x02B88, 0x02BCC, 0x02BEE, 0x02C10, 0x02B1E, 0x02A4E,
        0x02E48, 0x02E6D, 0x02B40, 0x02A74, 0x02A0A, 0x02933, 0x02E92, 0x02A96, 0x02AB8,
        0x02AFC, 0x0312B, 0x026D5, 0x026AC, 0x02614, 0x02660, 0x0263A, 0x02686, 0x026FE};
    std::mt19937 rng(4242);
    Outcomes outcomes;
    for (int i = 0; i < 20000; ++i) {
        NibbleWriter w(i % 2 ? "QVQVT2" : "QVQVT1");
        for (int tokens = static_cast<int>(rng() % 40); tokens > 0; --tokens) {
            // Half of the draws give a prologue or an end marker; the rest supply the lengths,
            // counts and filler that those may run into.
            switch (rng() % 6) {
            case 0:
            case 1:
                w.Field5(prologues[rng() % std::size(prologues)]);
                break;
            case 2:
                w.Field5(0x0312B);
                break;
            case 3:
                // Values from 0 to 39 can serve as lengths, including those below 5 that do not
                // even cover their own field.
                w.Field5(rng() % 40);
                break;
            case 4:
                w.Field2(rng() % 12);
                break;
            default:
                // A single nibble shifts everything after it by half a byte, so prologues also
                // turn up at odd positions.
                w.Nibble(rng());
                break;
            }
        }
        std::string data = w.Bytes();
        // Every fifth input is cut at a random byte. As 5 is odd, the cuts fall on both families.
        if (i % 5 == 0) {
            data.resize(rng() % (data.size() + 1));
        }
        SCOPED_TRACE(i);
        outcomes.Add(ExpectWalkProperties(data));
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    outcomes.ExpectBoth(2000);
}

} // namespace
} // namespace kestrix
