#include "objfile/FixObj.h"

#include <array>
#include <string>

namespace kestrix {

namespace {

// How far an object reaches from its first nibble a.
enum class SizeRule : std::uint8_t {
    Fixed,             // a + nibbles, prologue included
    PrologueOnly,      // a + 5
    PrologueAndLength, // a + 5 + L, L the 5-nibble field at a + 5 (counting itself)
    TwoLengthBlocks,   // two length-prefixed blocks after the prologue
    FourLengthBlocks,  // four of them
    Name,              // a + 7 + 2 n, n the 2-nibble character count at a + 5
    Tagged,            // a name as above, then one object whose end is the tagged object's end
    Composite,         // objects from a + 5 up to and including the end marker
    Directory,         // its last entry's object ends the directory
};

struct PrologueEntry {
    std::uint32_t prologue;
    SizeRule rule;
    std::uint8_t nibbles; // for SizeRule::Fixed only
};

// Searched from the top: the older family knows the first 29 entries, the newer all 36. A
// prologue that is not among the searched entries counts as a prologue alone.
constexpr std::array<PrologueEntry, 36> kPrologueTable{{
    {0x02BAA, SizeRule::Fixed, 15},
    {0x029E8, SizeRule::PrologueAndLength, 0},
    {0x02B62, SizeRule::PrologueAndLength, 0},
    {0x02911, SizeRule::Fixed, 10},
    {0x029BF, SizeRule::Fixed, 7},
    {0x02977, SizeRule::Fixed, 37},
    {0x02DCC, SizeRule::PrologueAndLength, 0},
    {0x02D9D, SizeRule::Composite, 0},
    {0x02A2C, SizeRule::PrologueAndLength, 0},
    {0x0299D, SizeRule::Fixed, 47},
    {0x02955, SizeRule::Fixed, 26},
    {0x02ADA, SizeRule::Composite, 0},
    {0x02B88, SizeRule::PrologueAndLength, 0},
    {0x02BCC, SizeRule::PrologueAndLength, 0},
    {0x02BEE, SizeRule::PrologueAndLength, 0},
    {0x02C10, SizeRule::PrologueAndLength, 0},
    {0x02B1E, SizeRule::PrologueAndLength, 0},
    {0x02A4E, SizeRule::PrologueAndLength, 0},
    {0x02E48, SizeRule::Name, 0},
    {0x02E6D, SizeRule::Name, 0},
    {0x02B40, SizeRule::PrologueAndLength, 0},
    {0x02A74, SizeRule::Composite, 0},
    {0x02A0A, SizeRule::PrologueAndLength, 0},
    {0x02933, SizeRule::Fixed, 21},
    {0x02E92, SizeRule::Fixed, 11},
    {0x02A96, SizeRule::Directory, 0},
    {0x02AB8, SizeRule::Composite, 0},
    {0x02AFC, SizeRule::Tagged, 0},
    {kCompositeEndMarker, SizeRule::PrologueOnly, 0},
    // Known to the newer family only.
    {0x026D5, SizeRule::PrologueOnly, 0},
    {0x026AC, SizeRule::Fixed, 12},
    {0x02614, SizeRule::PrologueAndLength, 0},
    {0x02660, SizeRule::FourLengthBlocks, 0},
    {0x0263A, SizeRule::TwoLengthBlocks, 0},
    {0x02686, SizeRule::Composite, 0},
    {0x026FE, SizeRule::PrologueOnly, 0},
}};

constexpr std::size_t kOlderFamilyEntries = 29;
constexpr std::size_t kNewerFamilyEntries = 36;
constexpr std::size_t kFamilyByte = 5;
constexpr std::size_t kFirstObjectNibble = 2 * kObjectHeaderSize;

constexpr PrologueEntry kUnknownPrologue{0, SizeRule::PrologueOnly, 0};

// Ends the walk at once from any depth; caught by Walker::Run.
struct WalkFailure {
    WalkStatus status;
    std::size_t needed = 0; // for Truncated: the nibble count the walk needed the data to hold
};

// One walk over one file. Composites are the only objects that continue after an inner object
// has ended, and all they need then is the current position, so the walk keeps a count of open
// composites instead of a call stack: nesting depth costs no memory at all. Tagged objects and
// directories end where their last inner object ends, so the walk simply continues there.
class Walker {
public:
    Walker(std::string_view data, const WalkClock& now)
        : data_(data)
        , nibbleCount_(2 * data.size())
        , entries_(data.size() > kFamilyByte && data[kFamilyByte] == kObjectMagicT2.back()
                       ? kNewerFamilyEntries
                       : kOlderFamilyEntries)
        , now_(now)
        , start_(Now()) {}

    WalkResult Run() {
        WalkResult result;
        try {
            result.end = SkipObject(kFirstObjectNibble);
            result.status = WalkStatus::Complete;
        } catch (const WalkFailure& failure) {
            result.status = failure.status;
            result.end = 0;
            result.needed = failure.needed;
        }
        result.objects = objects_;
        return result;
    }

private:
    std::chrono::steady_clock::time_point Now() const {
        return now_ ? now_() : std::chrono::steady_clock::now();
    }

    [[noreturn]] static void Fail(WalkStatus status, std::size_t needed = 0) {
        throw WalkFailure{status, needed};
    }

    // Fails unless the count nibbles from position lie inside the data.
    void Require(std::size_t position, std::size_t count) const {
        if (position > nibbleCount_ || count > nibbleCount_ - position) {
            Fail(WalkStatus::Truncated, position + count);
        }
    }

    unsigned Nibble(std::size_t position) const {
        const auto byte = static_cast<unsigned char>(data_[position / 2]);
        return (position % 2 == 0) ? (byte & 0x0Fu) : (byte >> 4);
    }

    // Five nibbles, the first the least significant.
    std::uint32_t Field5(std::size_t position) const {
        Require(position, 5);
        std::uint32_t value = 0;
        for (std::size_t i = 5; i-- > 0;) {
            value = (value << 4) | Nibble(position + i);
        }
        return value;
    }

    std::uint32_t Field2(std::size_t position) const {
        Require(position, 2);
        return Nibble(position) | (Nibble(position + 1) << 4);
    }

    const PrologueEntry& Lookup(std::uint32_t prologue) const {
        for (std::size_t i = 0; i < entries_; ++i) {
            if (kPrologueTable[i].prologue == prologue) {
                return kPrologueTable[i];
            }
        }
        return kUnknownPrologue;
    }

    // p advanced over the given number of length-prefixed blocks (each length counts itself).
    std::size_t SkipLengthBlocks(std::size_t p, int blocks) const {
        for (int i = 0; i < blocks; ++i) {
            p += Field5(p);
        }
        return p;
    }

    // The position after the object that starts at position, and after every object it holds.
    std::size_t SkipObject(std::size_t position) {
        std::size_t openComposites = 0;
        bool atObjectStart = true;
        for (;;) {
            if (!atObjectStart) {
                // position is the end of an object; inside a composite, either the end marker
                // follows (closing the composite) or the next inner object does.
                if (openComposites == 0) {
                    return position;
                }
                if (Field5(position) == kCompositeEndMarker) {
                    position += 5;
                    --openComposites;
                } else {
                    atObjectStart = true;
                }
                continue;
            }

            if (Now() - start_ > kObjectWalkTimeLimit) {
                Fail(WalkStatus::TimeOut);
            }
            const std::size_t a = position;
            const PrologueEntry& entry = Lookup(Field5(a));
            ++objects_;
            switch (entry.rule) {
            case SizeRule::Fixed:
                position = a + entry.nibbles;
                break;
            case SizeRule::PrologueOnly:
                position = a + 5;
                break;
            case SizeRule::PrologueAndLength:
                position = a + 5 + Field5(a + 5);
                break;
            case SizeRule::TwoLengthBlocks:
                position = SkipLengthBlocks(a + 5, 2);
                break;
            case SizeRule::FourLengthBlocks:
                position = SkipLengthBlocks(a + 5, 4);
                break;
            case SizeRule::Name:
                position = a + 7 + 2 * std::size_t{Field2(a + 5)};
                break;
            case SizeRule::Tagged:
                // The tag is a name; the tagged object follows it and ends the whole.
                position = a + 7 + 2 * std::size_t{Field2(a + 5)};
                continue;
            case SizeRule::Directory: {
                // The last entry's name-count byte lies at q; its object ends the directory.
                const std::size_t q = a + 8 + Field5(a + 8);
                position = q + 2 * std::size_t{Field2(q)} + 4;
                continue;
            }
            case SizeRule::Composite:
                position = a + 5;
                ++openComposites;
                atObjectStart = false;
                continue;
            }
            Require(position, 0);
            atObjectStart = false;
        }
    }

    std::string_view data_;
    std::size_t nibbleCount_;
    std::size_t entries_;
    const WalkClock& now_;
    std::chrono::steady_clock::time_point start_;
    std::size_t objects_ = 0;
};

} // namespace

std::string FamilyOfObject(std::string_view data) {
    if (data.starts_with(kObjectMagicT1)) {
        return "T1";
    }
    if (data.starts_with(kObjectMagicT2)) {
        return "T2";
    }
    return {};
}

const char* WalkStatusText(WalkStatus status) {
    switch (status) {
    case WalkStatus::Complete:
        return "Complete";
    case WalkStatus::Truncated:
        return "Truncated";
    case WalkStatus::TimeOut:
        return "TimeOut";
    }
    return "Truncated";
}

WalkResult WalkObjectFile(std::string_view data, const WalkClock& now) {
    return Walker(data, now).Run();
}

bool ClaimsObjectFile(std::string_view data) {
    if (data.starts_with(kObjectMagicPrefix)) {
        return true;
    }
    return data.size() < kObjectHeaderSize &&
           (kObjectMagicT1.starts_with(data) || kObjectMagicT2.starts_with(data));
}

std::string ObjectFileDamage(std::string_view data, const WalkClock& now) {
    if (!ClaimsObjectFile(data)) {
        return {};
    }
    if (data.empty()) {
        return "the file is empty";
    }
    const auto bytes = [](std::size_t n) {
        return std::to_string(n) + (n == 1 ? " byte" : " bytes");
    };
    if (data.size() < kObjectHeaderSize) {
        return "the object file is damaged: it is too short for the " +
               std::to_string(kObjectHeaderSize) + "-byte header (" + bytes(data.size()) + ")";
    }
    const WalkResult walk = WalkObjectFile(data, now);
    switch (walk.status) {
    case WalkStatus::Complete:
        return {};
    case WalkStatus::Truncated:
        return "the object file is damaged: its object runs past the end of the file (it needs "
               "at least " +
               bytes((walk.needed + 1) / 2) + "; the file holds " + std::to_string(data.size()) +
               ")";
    case WalkStatus::TimeOut:
        break;
    }
    return "the object's end could not be found: the walk timed out after " +
           std::to_string(kObjectWalkTimeLimit.count()) + " seconds";
}

bool FixObjectSize(std::string& data, const WalkClock& now) {
    const WalkResult walk = WalkObjectFile(data, now);
    if (walk.status != WalkStatus::Complete) {
        return false;
    }
    // An odd end keeps the byte it ends in; end never exceeds 2 x size, so data only shrinks.
    data.resize((walk.end + 1) / 2);
    return true;
}

bool FixObjectSize(std::string& data) {
    return FixObjectSize(data, WalkClock{});
}

} // namespace kestrix
