/*
 * Turns the nibbles of an object file into a tree of ObjectValue nodes and writes such a tree as
 * text or as JSON. DecodeObjectFile runs a Decoder, which first counts the items of the
 * containers, then reads objects one after another and keeps the open containers on its own stack
 * instead of recursing. Data that cannot be read becomes a Damaged node, the decoding stops there,
 * and what was read before it stays in the tree. ValueText writes through PutValue into a TextOut
 * that may cut at a limit; ValueJson writes through PutJson without one.
 */
#include "objfile/ObjectValue.h"

#include "support/CalcCharset.h"

#include <algorithm>
#include <array>
#include <string>

namespace kestrix {

namespace {

// How the decoder reads the object a prologue starts.
enum class Kind : std::uint8_t {
    Real,
    LongReal,
    Complex,
    LongComplex,
    Character,
    SystemBinary,
    String,
    Binary,
    Array,
    Graphic,
    GlobalName,
    LocalName,
    LibraryName,
    Tagged,
    List,
    Program,
    Algebraic,
    Unit,
    Matrix,
    Directory,
    Integer,
    IntegerLongReal,  // the newer family's long real: two integer bodies
    OpaqueFixed,      // not decoded, of a fixed size
    OpaqueLength,     // not decoded, prologue and length
    OpaqueFourBlocks, // not decoded, four length-prefixed blocks
    OpaquePrologue,   // not decoded, the prologue alone
};

// A row of kTypes. When nibbles is 0 the size comes from the object's own fields, and CountItems
// relies on that to tell the two cases apart. A fixed size is the sum of the parts: a real's 21 is
// 5 for the prologue, 3 for the exponent, 12 for the mantissa and 1 for the sign.
struct TypeEntry {
    std::uint32_t prologue;
    Kind kind;
    std::uint8_t nibbles; // fixed sizes, prologue included
    const char* name;     // for Opaque nodes
};

// The size walk's table, in its order: the older family knows the first 29 entries, the newer
// all 36. Any other prologue is a built-in command's address.
constexpr std::array<TypeEntry, 36> kTypes{{
    {0x02BAA, Kind::OpaqueFixed, 15, "extended pointer"},
    {0x029E8, Kind::Array, 0, "array"},
    {0x02B62, Kind::OpaqueLength, 0, "backup"},
    {0x02911, Kind::SystemBinary, 10, ""},
    {0x029BF, Kind::Character, 7, ""},
    {0x02977, Kind::Complex, 37, ""},
    {0x02DCC, Kind::OpaqueLength, 0, "code"},
    {0x02D9D, Kind::Program, 0, ""},
    {0x02A2C, Kind::String, 0, ""},
    {0x0299D, Kind::LongComplex, 47, ""},
    {0x02955, Kind::LongReal, 26, ""},
    {0x02ADA, Kind::Unit, 0, ""},
    {0x02B88, Kind::OpaqueLength, 0, "library data"},
    {0x02BCC, Kind::OpaqueLength, 0, "extended 1"},
    {0x02BEE, Kind::OpaqueLength, 0, "extended 2"},
    {0x02C10, Kind::OpaqueLength, 0, "extended 3"},
    {0x02B1E, Kind::Graphic, 0, ""},
    {0x02A4E, Kind::Binary, 0, ""},
    {0x02E48, Kind::GlobalName, 0, ""},
    {0x02E6D, Kind::LocalName, 0, ""},
    {0x02B40, Kind::OpaqueLength, 0, "library"},
    {0x02A74, Kind::List, 0, ""},
    {0x02A0A, Kind::OpaqueLength, 0, "linked array"},
    {0x02933, Kind::Real, 21, ""},
    {0x02E92, Kind::LibraryName, 11, ""},
    {0x02A96, Kind::Directory, 0, ""},
    {0x02AB8, Kind::Algebraic, 0, ""},
    {0x02AFC, Kind::Tagged, 0, ""},
    {kCompositeEndMarker, Kind::OpaquePrologue, 5, "end marker"},
    // Known to the newer family only.
    {0x026D5, Kind::OpaquePrologue, 5, "aplet"},
    {0x026AC, Kind::OpaqueFixed, 12, "flash pointer"},
    {0x02614, Kind::Integer, 0, ""},
    {0x02660, Kind::OpaqueFourBlocks, 0, "long complex"},
    {0x0263A, Kind::IntegerLongReal, 0, ""},
    {0x02686, Kind::Matrix, 0, ""},
    {0x026FE, Kind::OpaquePrologue, 5, "minifont"},
}};

// Lookup compares an entry's number with one of these two counts, so the order of kTypes matters:
// an entry for both families belongs before the ones of the newer family, and then both counts and
// the array's size go up by one.
constexpr std::size_t kOlderFamilyEntries = 29;
constexpr std::size_t kNewerFamilyEntries = 36;
// The header byte that tells the families apart: the constructor compares it with the last
// character of kObjectMagicT2.
constexpr std::size_t kFamilyByte = 5;
constexpr std::size_t kFirstObjectNibble = 2 * kObjectHeaderSize;

// Every prologue of the table lies in [kLowestPrologue, kCompositeEndMarker]: a direct index
// finds its entry in one step (the entry's number + 1, 0 for none).
constexpr std::uint32_t kLowestPrologue = 0x02600;
// Both ends of the range are included, hence the + 1.
constexpr std::size_t kIndexSize = kCompositeEndMarker - kLowestPrologue + 1;
// Built at compile time, where a prologue outside the range would index past the array and stop
// the build. For example 0x02614, the 32nd entry, puts 32 at index 0x14. A byte is enough as long
// as the table has at most 255 entries.
constexpr auto kTypeIndex = [] {
    std::array<std::uint8_t, kIndexSize> index{};
    for (std::size_t i = 0; i < kTypes.size(); ++i) {
        // The entry's number is stored from 1 on, so that the zeros the array starts with can mean
        // that no entry has this prologue.
        index[kTypes[i].prologue - kLowestPrologue] = static_cast<std::uint8_t>(i + 1);
    }
    return index;
}();

// A byte's bits in the opposite order: a graphic's nibbles hold the leftmost pixel in their
// lowest bit, a row byte of the tree in its highest.
constexpr auto kReversedBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned r = 0;
        for (unsigned k = 0; k < 8; ++k) {
            // Bit k moves to bit 7 - k: 0x13 (00010011) becomes 0xC8 (11001000).
            r |= ((b >> k) & 1u) << (7 - k);
        }
        table[b] = static_cast<std::uint8_t>(r);
    }
    return table;
}();

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The reasons a Damaged node can carry in why. PutDamage writes them after a colon and PutJson as
// the value of "why", so they are worded to follow on from the place of the damage. The nodes keep
// only the pointer, which is why these are literals that outlive any tree.
const char* const kPastEnd = "it runs past the end of the data";
const char* const kTooDeep = "nested too deep";
const char* const kTooMany = "too many objects to show";
const char* const kTimeOut = "the time limit ran out";
const char* const kNoHeader = "the file is too short for its header";
const char* const kNotDecimal = "a digit of the number is not decimal";
const char* const kBadSign = "its sign is neither 0 nor 9";
const char* const kShortLength = "its length is too short for its fields";
const char* const kOverLength = "its contents run past its length";
const char* const kNoDimensions = "the array has no dimensions";
const char* const kBadLink = "a directory entry's link does not lead to the entry before it";
const char* const kPastLastEntry = "a directory entry lies beyond the last entry its offset names";
const char* const kLastInHeader = "the directory's offset points into its own header";
const char* const kNameCounts = "a directory entry's two name lengths differ";
const char* const kHugeExponent = "its exponent is too large to show";

// The real-number text: digits (most significant first, no trailing zeros, none for zero)
// times 10^exponent, plain while the exponent is 0..plainMax, else scientific.
std::string FormatReal(bool negative, std::string_view digits, long long exponent,
                       long long plainMax) {
    // Zero leaves before the sign is looked at, so a negative zero also reads "0.".
    if (digits.empty()) {
        return "0.";
    }
    std::string text;
    text.reserve(digits.size() + 8);
    if (negative) {
        text += '-';
    }
    // The exponent belongs to the first digit, so the point stands after exponent + 1 digits.
    // "314" with exponent 0 gives "3.14", "42" with exponent 1 gives "42." and "42" with exponent
    // 3 is filled up with zeros to "4200.". The point is written even when nothing follows it;
    // PutJsonNumber takes it out again for JSON.
    if (exponent >= 0 && exponent <= plainMax) {
        const auto point = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= point) {
            text += digits;
            text.append(point - digits.size(), '0');
            text += '.';
        } else {
            text += digits.substr(0, point);
            text += '.';
            text += digits.substr(point);
        }
    } else {
        // One digit, the point, the rest: "5" with exponent -4 gives "5.E-4". With a single digit
        // substr(1) is empty, which is allowed.
        text += digits[0];
        text += '.';
        text += digits.substr(1);
        text += 'E';
        text += std::to_string(exponent);
    }
    return text;
}

// The result is a view into the caller's digits and must not outlive them. Digits that are all
// zero, or none at all, give an empty view, the form in which FormatReal expects zero.
std::string_view StripTrailingZeros(std::string_view digits) {
    const std::size_t last = digits.find_last_not_of('0');
    return last == std::string_view::npos ? std::string_view{} : digits.substr(0, last + 1);
}

// One open object that continues after an inner object ends.
struct Frame {
    ObjectValue* node;
    Kind kind;                 // List .. Matrix (composites), Tagged or Directory
    std::size_t lastEntry = 0; // Directory: the name count position of its last entry
    // 0 until the first entry is read; no entry can have its name count there, since five nibbles
    // of link come before it.
    std::size_t previous = 0;  // Directory: the name count position of the entry before
    bool atLastEntry = false;  // Directory: the entry being read is the last
};

// Why Begin stopped: the object is whole, it holds more to read, or the decoding ends here.
enum class Step { Done, Opened, Damaged };

// Reads one file, once: nodes_, counts_ and nextCount_ only grow, so a second Run on the same
// Decoder would start from used-up counts. It refers to the caller's data and clock without
// copying them, and both must outlive it.
class Decoder {
public:
    // A file too short to have the family byte counts as the older family. start_ is taken through
    // Now(), which reads now_, so now_ has to stay declared before start_.
    Decoder(std::string_view data, const WalkClock& now)
        : data_(reinterpret_cast<const unsigned char*>(data.data()))
        , nibbleCount_(2 * data.size())
        , entries_(data.size() > kFamilyByte && data[kFamilyByte] == kObjectMagicT2.back()
                       ? kNewerFamilyEntries
                       : kOlderFamilyEntries)
        , now_(now)
        , start_(Now()) {}

    // The loop has two states. With needObject set, an object starts at position and Begin reads
    // it into slot; without it, position is just behind a finished object or a composite's
    // prologue and the innermost frame decides what follows. A list at a with one real: Begin
    // opens the list, position is a + 5, no end marker is there, so an item is added; the real
    // ends at a + 26, the end marker follows, and the list is 31 nibbles long.
    ObjectValue Run() {
        ObjectValue root;
        if (nibbleCount_ < kFirstObjectNibble) {
            Damage(root, 0, nibbleCount_, kNoHeader);
            return root;
        }
        // Must run before the first Begin, which takes the counts for its reserves.
        CountItems();
        std::size_t position = kFirstObjectNibble;
        ObjectValue* slot = &root;
        bool needObject = true;
        for (;;) {
            if (needObject) {
                const Step step = Begin(position, *slot);
                // Nothing behind the damage is read, since where the next object starts is no
                // longer known. The containers still open are given the size up to the end of what
                // slot covers.
                if (step == Step::Damaged) {
                    CloseAll(slot->offset + slot->nibbles);
                    return root;
                }
                if (step == Step::Done) {
                    position = slot->offset + slot->nibbles;
                    needObject = false;
                    continue;
                }
                // Opened: the container's first inner object, or its end.
                Frame& frame = stack_.back();
                // For an opened container nibbles covers only its head so far, so this is the
                // first nibble behind the head.
                position = slot->offset + slot->nibbles;
                // A tag is followed by exactly one object, so it is read at once, with no look for
                // an end marker.
                if (frame.kind == Kind::Tagged) {
                    slot = &NewItem(frame);
                    continue;
                }
                if (frame.kind == Kind::Directory) {
                    slot = &NewItem(frame);
                    if (!BeginEntry(frame, position, *slot)) {
                        CloseAll(slot->offset + slot->nibbles);
                        return root;
                    }
                    continue;
                }
                // A composite can be empty, so the end marker has to be looked for before an item
                // is added.
                needObject = false;
                continue;
            }

            // position is the end of an object: what follows in the innermost open one?
            if (stack_.empty()) {
                return root;
            }
            Frame& frame = stack_.back();
            ObjectValue& node = *frame.node;
            switch (frame.kind) {
            case Kind::Tagged:
                // A tagged object has no end of its own: it ends where its inner object ends.
                // position stays as it is, so the next round asks the container around it about
                // the same place.
                node.nibbles = position - node.offset;
                stack_.pop_back();
                continue;
            case Kind::Directory:
                // A directory has no end marker either; the object of its last entry closes it.
                if (frame.atLastEntry) {
                    node.nibbles = position - node.offset;
                    stack_.pop_back();
                    continue;
                }
                slot = &NewItem(frame);
                if (!BeginEntry(frame, position, *slot)) {
                    CloseAll(slot->offset + slot->nibbles);
                    return root;
                }
                needObject = true;
                continue;
            default:
                // When fewer than five nibbles are left this fails too, and Begin then reports the
                // end of the data in a new item. Only here does the end marker close something:
                // where an object must stand, as after a tag, it is read as an opaque object.
                if (Has(position, 5) && Field5(position) == kCompositeEndMarker) {
                    position += 5;
                    node.nibbles = position - node.offset;
                    stack_.pop_back();
                    continue;
                }
                slot = &NewItem(frame);
                needObject = true;
                continue;
            }
        }
    }

private:
    // An empty clock means the steady clock; a caller can pass its own to control the time limit.
    std::chrono::steady_clock::time_point Now() const {
        return now_ ? now_() : std::chrono::steady_clock::now();
    }

    // Compares with what is left instead of adding, so that a large count cannot wrap around; the
    // first test keeps the subtraction from going below zero. A count of 0 asks only whether
    // position is still within the data.
    bool Has(std::size_t position, std::size_t count) const {
        return position <= nibbleCount_ && count <= nibbleCount_ - position;
    }

    // The low half of a byte comes first: of the byte 0x2B, the even position gives B and the odd
    // one 2. There is no bounds check, so a Has must come before it.
    unsigned Nibble(std::size_t position) const {
        const unsigned byte = data_[position >> 1];
        return (position & 1) ? byte >> 4 : byte & 0x0Fu;
    }

    // count nibbles (at most 8), the first the least significant; the caller checked Has.
    std::uint32_t Field(std::size_t position, std::size_t count) const {
        // Goes from the last nibble to the first, as the last is the most significant. The nibbles
        // A, A, B, 2, 0 read as 0x02BAA.
        std::uint32_t value = 0;
        for (std::size_t i = count; i-- > 0;) {
            value = (value << 4) | Nibble(position + i);
        }
        return value;
    }
    std::uint32_t Field5(std::size_t position) const { return Field(position, 5); }
    std::uint32_t Field2(std::size_t position) const { return Field(position, 2); }

    const TypeEntry* Lookup(std::uint32_t prologue) const {
        if (prologue < kLowestPrologue || prologue > kCompositeEndMarker) {
            return nullptr;
        }
        // An entry with a number above entries_ is as good as absent: in a file of the older
        // family, the prologues of the newer one become built-in addresses.
        const std::size_t n = kTypeIndex[prologue - kLowestPrologue];
        return n != 0 && n <= entries_ ? &kTypes[n - 1] : nullptr;
    }

    // Makes node a Damaged node for the object at offset, of which everything up to reached
    // could be read. Always returns Step::Damaged.
    Step Damage(ObjectValue& node, std::size_t offset, std::size_t reached, const char* why) {
        // Both ends are kept within the data and end is never before offset, so the size cannot go
        // below zero whatever the caller passes. Items and text read so far are dropped; prologue
        // and entryName stay.
        const std::size_t end = std::min(std::max(reached, offset), nibbleCount_);
        node.type = ValueType::Damaged;
        node.offset = std::min(offset, nibbleCount_);
        node.nibbles = end - node.offset;
        node.why = why;
        node.text.clear();
        node.items.clear();
        node.dims.clear();
        node.pixels.clear();
        return Step::Damaged;
    }

    // The open objects end with the damage: each reaches up to end.
    void CloseAll(std::size_t end) {
        while (!stack_.empty()) {
            ObjectValue& node = *stack_.back().node;
            node.nibbles = end - node.offset;
            stack_.pop_back();
        }
    }

    // A new inner object of the innermost open one. Its parent's items do not grow again until
    // it is done, so the reference stays good while it is open.
    static ObjectValue& NewItem(Frame& frame) { return frame.node->items.emplace_back(); }

    // Reads a directory entry's link and name at position into node's entryName; position
    // becomes its object's first nibble. False (node Damaged) when it cannot be read.
    bool BeginEntry(Frame& frame, std::size_t& position, ObjectValue& node) {
        // An entry is a link (5 nibbles), the name's length (2), its characters (2 each), the
        // length again (2) and then the object. The entry is identified by the position of its
        // first length, here count, and both frame.lastEntry and frame.previous hold such
        // positions.
        const std::size_t p = position;
        if (!Has(p, 7)) {
            Damage(node, p, nibbleCount_, kPastEnd);
            return false;
        }
        const std::uint32_t link = Field5(p);
        const std::size_t count = p + 5;
        const bool first = frame.previous == 0;
        // The link is the distance from this entry's first nibble back to the name count of the
        // entry before, and 0 in the first. With a first entry at 100, a name of one character and
        // a real, the name count is at 105 and the object takes 111 to 131; the second entry at
        // 132 must then hold 132 - 105 = 27.
        if (first ? link != 0 : link != count - 5 - frame.previous) {
            Damage(node, p, p + 5, kBadLink);
            return false;
        }
        // Without this a last entry position that no entry matches would let the walk run on
        // behind the directory.
        if (count > frame.lastEntry) {
            Damage(node, p, p + 5, kPastLastEntry);
            return false;
        }
        const std::size_t n = Field2(count);
        if (!Has(count + 2, 2 * n + 2)) {
            Damage(node, p, nibbleCount_, kPastEnd);
            return false;
        }
        if (Field2(count + 2 + 2 * n) != n) {
            Damage(node, p, count + 2 + 2 * n, kNameCounts);
            return false;
        }
        std::string name;
        name.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            name[i] = static_cast<char>(Field2(count + 2 + 2 * i));
        }
        // Changed only once the whole head has passed its checks; the next entry's link is
        // measured from here.
        frame.previous = count;
        frame.atLastEntry = count == frame.lastEntry;
        position = count + 4 + 2 * n;
        // Kept here, not in node, until the Begin that follows moves it over. The early returns
        // above leave it empty, so an entry whose head is damaged has no entryName.
        pendingName_ = std::move(name);
        return true;
    }

    // Reads the object at a into node: a leaf whole, or the head of a container (pushed on
    // the stack, its nibbles so far up to its first inner object).
    Step Begin(std::size_t a, ObjectValue& node) {
        node.offset = a;
        if (!pendingName_.empty()) {
            node.entryName = std::move(pendingName_);
            pendingName_.clear();
        }
        // The limits come before any reading, so that each object costs at least this check and a
        // crafted or huge file ends in a Damaged node instead of running on. The time is measured
        // from the construction of the Decoder and so includes CountItems.
        if (Now() - start_ > kObjectWalkTimeLimit) {
            return Damage(node, a, a, kTimeOut);
        }
        // The stack holds the containers around this object, not the object itself.
        if (stack_.size() > kValueDepthLimit) {
            return Damage(node, a, a, kTooDeep);
        }
        if (++nodes_ > kValueNodeLimit) {
            return Damage(node, a, a, kTooMany);
        }
        if (!Has(a, 5)) {
            return Damage(node, a, nibbleCount_, kPastEnd);
        }
        const std::uint32_t prologue = Field5(a);
        node.prologue = prologue;
        const TypeEntry* entry = Lookup(prologue);
        // A prologue outside the family's table is the address of a built-in command, and the five
        // nibbles are the whole object. Unknown prologues are therefore no damage.
        if (entry == nullptr) {
            node.type = ValueType::BuiltIn;
            node.address = prologue;
            node.nibbles = 5;
            return Step::Done;
        }
        switch (entry->kind) {
        case Kind::Real:
        case Kind::LongReal:
        case Kind::Character:
        case Kind::SystemBinary:
        case Kind::LibraryName:
        case Kind::OpaqueFixed:
        case Kind::OpaquePrologue:
        case Kind::Complex:
        case Kind::LongComplex:
            // This one check covers the whole object, so Fixed and RealBody read their fields
            // without asking again.
            if (!Has(a, entry->nibbles)) {
                return Damage(node, a, nibbleCount_, kPastEnd);
            }
            node.nibbles = entry->nibbles;
            return Fixed(*entry, a, node);
        case Kind::String:
        case Kind::Binary:
        case Kind::Array:
        case Kind::Graphic:
        case Kind::Integer:
        case Kind::OpaqueLength: {
            if (!Has(a + 5, 5)) {
                return Damage(node, a, nibbleCount_, kPastEnd);
            }
            // The length counts its own five nibbles but not the prologue. A string of three
            // characters has the length 5 + 6 = 11 and takes 16 nibbles in all. Below 5 it could
            // not even cover itself.
            const std::size_t length = Field5(a + 5);
            if (length < 5) {
                return Damage(node, a, a + 10, kShortLength);
            }
            if (!Has(a + 5, length)) {
                return Damage(node, a, a + 10, kPastEnd);
            }
            node.nibbles = 5 + length;
            return WithLength(*entry, a, length, node);
        }
        case Kind::OpaqueFourBlocks:
        case Kind::IntegerLongReal: {
            // The blocks follow each other directly, each with a length that includes itself. All
            // of them are checked here, so IntegerLongReal can go straight to the second one.
            const int blocks = entry->kind == Kind::IntegerLongReal ? 2 : 4;
            std::size_t p = a + 5;
            for (int i = 0; i < blocks; ++i) {
                if (!Has(p, 5)) {
                    return Damage(node, a, nibbleCount_, kPastEnd);
                }
                const std::size_t length = Field5(p);
                if (length < 5) {
                    return Damage(node, a, p + 5, kShortLength);
                }
                if (!Has(p, length)) {
                    return Damage(node, a, p + 5, kPastEnd);
                }
                p += length;
            }
            node.nibbles = p - a;
            if (entry->kind == Kind::OpaqueFourBlocks) {
                return Opaque(*entry, node);
            }
            return IntegerLongReal(a, node);
        }
        case Kind::GlobalName:
        case Kind::LocalName:
        case Kind::Tagged: {
            if (!Has(a + 5, 2)) {
                return Damage(node, a, nibbleCount_, kPastEnd);
            }
            // The length of a name or tag is one byte, so 255 characters at most. Unlike in a
            // directory entry, it is not repeated after the characters: a name of two characters
            // takes 5 + 2 + 4 = 11 nibbles.
            const std::size_t n = Field2(a + 5);
            if (!Has(a + 7, 2 * n)) {
                return Damage(node, a, nibbleCount_, kPastEnd);
            }
            node.text = Characters(a + 7, n);
            node.nibbles = 7 + 2 * n;
            if (entry->kind == Kind::Tagged) {
                node.type = ValueType::Tagged;
                stack_.push_back({&node, Kind::Tagged});
                return Step::Opened;
            }
            node.type =
                entry->kind == Kind::GlobalName ? ValueType::GlobalName : ValueType::LocalName;
            return Step::Done;
        }
        case Kind::List:
        case Kind::Program:
        case Kind::Algebraic:
        case Kind::Unit:
        case Kind::Matrix:
            node.type = CompositeType(entry->kind);
            node.nibbles = 5;
            // The counts are handed out in the order the containers open, so each composite and
            // each directory with entries must take exactly one, just as CountItems adds one for
            // each. A tagged object takes none in either place.
            node.items.reserve(NextItemCount());
            stack_.push_back({&node, entry->kind});
            return Step::Opened;
        case Kind::Directory: {
            node.type = ValueType::Directory;
            if (!Has(a + 5, 8)) {
                return Damage(node, a, nibbleCount_, kPastEnd);
            }
            // Three nibbles after the prologue are passed over, then comes the offset. It is
            // measured from its own position and leads to the name count of the last entry; 0
            // means an empty directory, which ends after these 13 nibbles.
            const std::size_t offset = Field5(a + 8);
            node.nibbles = 13;
            if (offset == 0) {
                return Step::Done; // no entries
            }
            const std::size_t last = a + 8 + offset;
            // The first entry starts at a + 13, and its name count stands five nibbles later at a
            // + 18; the last entry cannot be before the first.
            if (last < a + 18) {
                return Damage(node, a, a + 13, kLastInHeader);
            }
            if (!Has(last, 2)) {
                return Damage(node, a, a + 13, kPastEnd);
            }
            node.items.reserve(NextItemCount());
            stack_.push_back({&node, Kind::Directory, last});
            return Step::Opened;
        }
        }
        // The cases above return for each Kind there is, so this is reached only by one that is
        // added without a case.
        return Damage(node, a, a, kPastEnd);
    }

    // The number of items of each composite and directory, in the order they open: a pass
    // over the structure alone, so that each item list is allocated once at its size and the
    // items are built in place. It stops, leaving the rest uncounted, at anything the decoding
    // proper will find damaged or at the node limit; the counts are only sizes to reserve.
    void CountItems() {
        struct Open {
            std::size_t count;     // index in counts_, or npos for a tagged object
            std::size_t lastEntry; // directories: the last entry's name count position
        };
        // Marks a tagged object, which has no place in counts_ because it holds a single item.
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::vector<Open> open;
        std::size_t position = kFirstObjectNibble;
        std::size_t objects = 0;
        bool atObjectStart = true;
        for (;;) {
            if (!atObjectStart) {
                if (open.empty()) {
                    return;
                }
                const Open top = open.back();
                if (top.count == kNone) { // a tagged object ends with its object
                    open.pop_back();
                    continue;
                }
                // A directory's lastEntry lies behind its head and is therefore not 0, which
                // leaves 0 to mean a composite.
                if (top.lastEntry != 0) {
                    // Between entries position is the start of the next one, at least five nibbles
                    // before lastEntry. Behind the last entry's object it is past the name count's
                    // two nibbles, so the comparison tells the two apart without a flag.
                    if (position > top.lastEntry + 2) { // past the last entry: its object ended
                        open.pop_back();
                        continue;
                    }
                    // The next entry: link, name count, name, name count again.
                    if (!Has(position, 7)) {
                        return;
                    }
                    const std::size_t n = Field2(position + 5);
                    // The link and the repeated name count are not compared here. The decoding
                    // stops at an entry where they are wrong, so whatever is counted behind it is
                    // never used.
                    if (position + 5 > top.lastEntry || !Has(position + 7, 2 * n + 2)) {
                        return;
                    }
                    position += 9 + 2 * n;
                } else if (Has(position, 5) && Field5(position) == kCompositeEndMarker) {
                    position += 5;
                    open.pop_back();
                    continue;
                }
                atObjectStart = true;
                ++counts_[top.count];
                continue;
            }
            // The same limits as in Begin, which also keeps the sum of the counts, and so the
            // memory reserved from them, bounded. Array elements and the parts of complex numbers
            // are not counted in this pass, so it can get further than the decoding does; the
            // extra counts stay unused.
            if (++objects > kValueNodeLimit || open.size() > kValueDepthLimit ||
                !Has(position, 5)) {
                return;
            }
            const std::size_t a = position;
            const TypeEntry* entry = Lookup(Field5(a));
            // A built-in address has no entry; it goes to the default case, which gives it five
            // nibbles.
            const Kind kind = entry == nullptr ? Kind::OpaquePrologue : entry->kind;
            switch (kind) {
            case Kind::List:
            case Kind::Program:
            case Kind::Algebraic:
            case Kind::Unit:
            case Kind::Matrix:
                open.push_back({counts_.size(), 0});
                counts_.push_back(0);
                position = a + 5;
                atObjectStart = false;
                continue;
            case Kind::Tagged:
            case Kind::GlobalName:
            case Kind::LocalName:
                if (!Has(a + 5, 2)) {
                    return;
                }
                position = a + 7 + 2 * std::size_t{Field2(a + 5)};
                if (kind == Kind::Tagged) {
                    // atObjectStart stays true, since the tag's object must follow. Whether
                    // position is still within the data is checked at the top of the next round.
                    open.push_back({kNone, 0});
                    continue;
                }
                break;
            case Kind::Directory: {
                if (!Has(a + 5, 8)) {
                    return;
                }
                const std::size_t offset = Field5(a + 8);
                position = a + 13;
                if (offset != 0) {
                    // The same test as last < a + 18 in Begin, with a taken away on both sides.
                    if (offset < 10) {
                        return;
                    }
                    open.push_back({counts_.size(), a + 8 + offset});
                    counts_.push_back(0);
                    atObjectStart = false;
                    continue;
                }
                break;
            }
            case Kind::OpaqueFourBlocks:
            case Kind::IntegerLongReal: {
                position = a + 5;
                for (int i = 0; i < (kind == Kind::IntegerLongReal ? 2 : 4); ++i) {
                    if (!Has(position, 5) || Field5(position) < 5) {
                        return;
                    }
                    position += Field5(position);
                }
                break;
            }
            default:
                // An array is passed over as one object here by its length field; Array reserves
                // room for its elements itself.
                if (entry == nullptr) {
                    position = a + 5;
                } else if (entry->nibbles != 0) {
                    position = a + entry->nibbles;
                } else {
                    if (!Has(a + 5, 5) || Field5(a + 5) < 5) {
                        return;
                    }
                    position = a + 5 + Field5(a + 5);
                }
                break;
            }
            if (!Has(position, 0)) {
                return;
            }
            atObjectStart = false;
        }
    }

    // Gives 0 when CountItems stopped early and the counts have run out. Nothing is reserved then
    // and the list grows as items come in.
    std::size_t NextItemCount() { return nextCount_ < counts_.size() ? counts_[nextCount_++] : 0; }

    static ValueType CompositeType(Kind kind) {
        switch (kind) {
        case Kind::Program:
            return ValueType::Program;
        case Kind::Algebraic:
            return ValueType::Algebraic;
        case Kind::Unit:
            return ValueType::Unit;
        case Kind::Matrix:
            return ValueType::Matrix;
        default:
            return ValueType::List;
        }
    }

    // Two nibbles per character, the low one first. The bytes stay in the calculator's character
    // set; only PutJson converts them. The caller has checked that the characters are there.
    std::string Characters(std::size_t position, std::size_t count) const {
        std::string text;
        text.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            text[i] = static_cast<char>(Field2(position + 2 * i));
        }
        return text;
    }

    static Step Opaque(const TypeEntry& entry, ObjectValue& node) {
        node.type = ValueType::Opaque;
        node.typeName = entry.name;
        return Step::Done;
    }

    // A real body at k (exponent, mantissa, sign; the data holds it) into node as a Real or,
    // with the longer fields, a LongReal.
    Step RealBody(std::size_t k, bool isLong, ObjectValue& node, std::size_t objectStart) {
        // The nibbles are the exponent, the mantissa and the sign, each number with its least
        // significant digit first. objectStart is where a Damaged node begins; it lies before k
        // only when the object has a prologue of its own.
        const std::size_t expDigits = isLong ? 5 : 3;
        const std::size_t mantDigits = isLong ? 15 : 12;
        long long exponent = 0;
        long long scale = 1;
        for (std::size_t i = 0; i < expDigits; ++i, scale *= 10) {
            const unsigned d = Nibble(k + i);
            if (d > 9) {
                return Damage(node, objectStart, k + i, kNotDecimal);
            }
            exponent += d * scale;
        }
        // After the loop scale is 1000 or, for the long form, 100000. The upper half of the range
        // stands for negative exponents: 499 is 499, 500 is -500 and 996 is -4. So the exponent
        // 996 with the mantissa 500000000000 and sign 9 reads "-5.E-4".
        if (exponent >= scale / 2) {
            exponent -= scale; // ten's complement
        }
        char digits[15];
        for (std::size_t i = 0; i < mantDigits; ++i) {
            const unsigned d = Nibble(k + expDigits + i);
            if (d > 9) {
                return Damage(node, objectStart, k + expDigits + i, kNotDecimal);
            }
            digits[mantDigits - 1 - i] = static_cast<char>('0' + d);
        }
        const unsigned sign = Nibble(k + expDigits + mantDigits);
        if (sign != 0 && sign != 9) {
            return Damage(node, objectStart, k + expDigits + mantDigits, kBadSign);
        }
        // The calculator keeps the first digit non-zero; should it not be, the value is still
        // what the digits say, with the leading zeros moved into the exponent.
        std::size_t first = 0;
        // 001200000000 with exponent 3 has two leading zeros: the digits become "12" with exponent
        // 1, which is "12.". When all digits are zero nothing is left, and FormatReal writes "0.".
        while (first < mantDigits && digits[first] == '0') {
            ++first;
        }
        node.type = isLong ? ValueType::LongReal : ValueType::Real;
        // The last argument is the number of mantissa digits less one, so a plain number has no
        // more digits before its point than the mantissa holds: for a real, exponent 11 is still
        // plain and exponent 12 gives "1.E12".
        node.text = FormatReal(sign == 9, StripTrailingZeros({digits + first, mantDigits - first}),
                               exponent - static_cast<long long>(first), isLong ? 14 : 11);
        return Step::Done;
    }

    Step Fixed(const TypeEntry& entry, std::size_t a, ObjectValue& node) {
        switch (entry.kind) {
        case Kind::Real:
        case Kind::LongReal:
            return RealBody(a + 5, entry.kind == Kind::LongReal, node, a);
        case Kind::Complex:
        case Kind::LongComplex: {
            const bool isLong = entry.kind == Kind::LongComplex;
            // A part is a real body without a prologue: 3 + 12 + 1 nibbles, or 5 + 15 + 1 for the
            // long form. Two of them and the prologue make the 37 and 47 of the table.
            const std::size_t body = isLong ? 21 : 16;
            node.type = ValueType::Complex;
            node.items.resize(2);
            // Added without a look at the limit, so the count can pass it by two; the next object
            // is then refused in Begin.
            nodes_ += 2;
            for (std::size_t i = 0; i < 2; ++i) {
                ObjectValue& part = node.items[i];
                part.offset = a + 5 + i * body;
                part.nibbles = body;
                // The data holds no prologue for a part, so it gets the one a real of this kind
                // would have.
                part.prologue = isLong ? 0x02955 : 0x02933;
                if (RealBody(part.offset, isLong, part, part.offset) == Step::Damaged) {
                    // Damage clears node.items and with them part. The end is worked out before
                    // the call and why points to a literal, so neither depends on part any more.
                    return Damage(node, a, part.offset + part.nibbles, part.why);
                }
            }
            return Step::Done;
        }
        case Kind::Character:
            node.type = ValueType::Character;
            node.text = Characters(a + 5, 1);
            return Step::Done;
        case Kind::SystemBinary:
            node.type = ValueType::SystemBinary;
            node.text = std::to_string(Field5(a + 5));
            return Step::Done;
        case Kind::LibraryName:
            node.type = ValueType::LibraryName;
            // Two numbers of three nibbles each: the library first, then the command.
            node.library = Field(a + 5, 3);
            node.command = Field(a + 8, 3);
            return Step::Done;
        default:
            return Opaque(entry, node);
        }
    }

    // The decimal digits of an integer body at p (length, digits least significant first,
    // sign), most significant first without leading zeros; nullptr or why it is damaged.
    const char* IntegerBody(std::size_t p, std::string& digits, bool& negative) const {
        // The length covers itself, the digits and the sign, so 6 is the least and means no
        // digits. The nibbles 8 0 0 0 0 2 1 9 are length 8, the digits 2 and 1 and the sign 9:
        // -12. The caller has checked that the data holds the whole body.
        const std::size_t length = Field5(p);
        if (length < 6) {
            return kShortLength;
        }
        const std::size_t count = length - 6;
        digits.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned d = Nibble(p + 5 + i);
            if (d > 9) {
                return kNotDecimal;
            }
            digits[count - 1 - i] = static_cast<char>('0' + d);
        }
        const unsigned sign = Nibble(p + length - 1);
        if (sign != 0 && sign != 9) {
            return kBadSign;
        }
        negative = sign == 9;
        const std::size_t first = digits.find_first_not_of('0');
        // Zero comes out as an empty string, whatever its sign; the callers must write the "0"
        // themselves, without a minus.
        digits.erase(0, first == std::string::npos ? digits.size() : first);
        return nullptr;
    }

    Step IntegerLongReal(std::size_t a, ObjectValue& node) {
        std::string mantissa, exponentDigits;
        bool negative = false, negativeExponent = false;
        const std::size_t second = a + 5 + Field5(a + 5);
        if (const char* why = IntegerBody(a + 5, mantissa, negative)) {
            return Damage(node, a, a + 10, why);
        }
        if (const char* why = IntegerBody(second, exponentDigits, negativeExponent)) {
            return Damage(node, a, second + 5, why);
        }
        // Fifteen digits fit a long long with ample room, so stoll cannot throw and adding the
        // mantissa's size below cannot overflow.
        if (exponentDigits.size() > 15) {
            return Damage(node, a, second + 5, kHugeExponent);
        }
        long long exponent = exponentDigits.empty() ? 0 : std::stoll(exponentDigits);
        if (negativeExponent) {
            exponent = -exponent;
        }
        // The mantissa is a whole number here, while FormatReal wants the exponent of the first
        // digit. 314 with exponent -2 becomes -2 + 3 - 1 = 0, which reads "3.14". An empty
        // mantissa gives an exponent that FormatReal does not look at.
        exponent += static_cast<long long>(mantissa.size()) - 1;
        node.type = ValueType::LongReal;
        node.text = FormatReal(negative, StripTrailingZeros(mantissa), exponent, 14);
        return Step::Done;
    }

    Step WithLength(const TypeEntry& entry, std::size_t a, std::size_t length, ObjectValue& node) {
        const std::size_t body = a + 10;
        // What is left of the length after its own five nibbles.
        const std::size_t bodyNibbles = length - 5;
        switch (entry.kind) {
        case Kind::String:
            node.type = ValueType::String;
            // An odd nibble at the end of the body is not part of any character and is left out.
            node.text = Characters(body, bodyNibbles / 2);
            return Step::Done;
        case Kind::Binary:
            node.type = ValueType::BinaryInteger;
            node.text = HexDigits(body, bodyNibbles);
            return Step::Done;
        case Kind::Integer: {
            bool negative = false;
            std::string digits;
            // Starts at the length field, not at body, because IntegerBody reads the length
            // itself.
            if (const char* why = IntegerBody(a + 5, digits, negative)) {
                return Damage(node, a, body, why);
            }
            node.type = ValueType::Integer;
            node.text = digits.empty() ? "0" : (negative ? "-" : "") + digits;
            return Step::Done;
        }
        case Kind::Graphic: {
            if (bodyNibbles < 10) {
                return Damage(node, a, body, kShortLength);
            }
            // The height comes before the width.
            const std::size_t height = Field5(body);
            const std::size_t width = Field5(body + 5);
            // Each row fills whole bytes: a width of 131 takes (131 + 7) / 8 = 17 bytes, or 34
            // nibbles.
            const std::size_t rowBytes = (width + 7) / 8;
            // Compared before the pixels are allocated, since both numbers come straight from the
            // file. A body with more nibbles than the rows need is accepted and the rest ignored.
            if (height * rowBytes * 2 > bodyNibbles - 10) {
                return Damage(node, a, body + 10, kOverLength);
            }
            node.type = ValueType::Graphic;
            node.width = width;
            node.height = height;
            node.pixels.resize(height * rowBytes);
            std::size_t k = body + 10;
            for (std::size_t i = 0; i < node.pixels.size(); ++i, k += 2) {
                node.pixels[i] = static_cast<char>(kReversedBits[Field2(k)]);
            }
            return Step::Done;
        }
        case Kind::Array:
            return Array(a, length, node);
        default:
            return Opaque(entry, node);
        }
    }

    std::string HexDigits(std::size_t position, std::size_t count) const {
        // Leading zeros are at the end of the nibbles. The loop keeps one digit, so A, 1, 0, 0
        // gives "1A" and all zeros give "0"; an empty body also gives "0".
        std::size_t top = count;
        while (top > 1 && Nibble(position + top - 1) == 0) {
            --top;
        }
        std::string text;
        text.resize(top == 0 ? 1 : top);
        if (top == 0) {
            text[0] = '0';
        }
        for (std::size_t i = 0; i < top; ++i) {
            text[top - 1 - i] = kHexDigits[Nibble(position + i)];
        }
        return text;
    }

    // Behind the length come the prologue shared by the elements, the number of dimensions, the
    // dimensions at five nibbles each, and then the elements without prologues. The elements are
    // read in this one call instead of through Begin, so this method keeps the time and node
    // limits itself.
    Step Array(std::size_t a, std::size_t length, ObjectValue& node) {
        const std::size_t end = a + 5 + length;
        if (length < 15) {
            return Damage(node, a, a + 10, kShortLength);
        }
        const std::uint32_t elementPrologue = Field5(a + 10);
        const std::size_t dimCount = Field5(a + 15);
        const TypeEntry* element = Lookup(elementPrologue);
        std::size_t fixedBody = 0; // 0: the element has a length field
        if (element != nullptr) {
            switch (element->kind) {
            case Kind::Real:
            case Kind::LongReal:
            case Kind::Complex:
            case Kind::LongComplex:
            case Kind::Character:
            case Kind::SystemBinary:
                // An element is stored without its prologue: a real takes 16 nibbles here, not 21.
                fixedBody = element->nibbles - 5u;
                break;
            case Kind::String:
            case Kind::Binary:
                break;
            default:
                // An array of another kind is not damaged, only not decoded: the whole of it
                // becomes an opaque object named "array".
                element = nullptr;
                break;
            }
        }
        if (element == nullptr) {
            static constexpr TypeEntry kArray{0x029E8, Kind::OpaqueLength, 0, "array"};
            return Opaque(kArray, node);
        }
        if (dimCount == 0) {
            return Damage(node, a, a + 20, kNoDimensions);
        }
        // Each dimension adds a level of brackets in PutArray, so they are held to the same limit
        // as nested objects.
        if (dimCount > kValueDepthLimit) {
            return Damage(node, a, a + 20, kTooDeep);
        }
        // Checked before the dimensions are read, and it keeps room below from going under zero.
        if (20 + 5 * dimCount > 5 + length) {
            return Damage(node, a, a + 20, kOverLength);
        }
        std::size_t position = a + 20;
        const std::size_t room = end - (position + 5 * dimCount);
        std::size_t count = 1;
        node.dims.resize(dimCount);
        for (std::size_t i = 0; i < dimCount; ++i, position += 5) {
            node.dims[i] = Field5(position);
            // count is at most room before each multiplication, so checking after every dimension
            // keeps the product from growing out of hand. A dimension of 0 gives an array without
            // elements.
            count *= node.dims[i];
            if (count > room) {
                // Even the smallest element takes two nibbles: they cannot all fit.
                return Damage(node, a, position + 5, kOverLength);
            }
        }
        node.type = ValueType::Array;
        // Never more than the nibbles could hold, with one to spare for a Damaged item at the end.
        // For 2 by 3 reals, room is 96: the smallest of 6, 96 / 16 + 1 = 7 and the node limit
        // reserves 6.
        node.items.reserve(
            std::min({count, room / std::max<std::size_t>(fixedBody, 5) + 1, kValueNodeLimit}));
        for (std::size_t i = 0; i < count; ++i) {
            if (Now() - start_ > kObjectWalkTimeLimit) {
                return Item(node, position, position, kTimeOut);
            }
            if (++nodes_ > kValueNodeLimit) {
                return Item(node, position, position, kTooMany);
            }
            ObjectValue& item = node.items.emplace_back();
            item.offset = position;
            item.prologue = elementPrologue;
            std::size_t size = fixedBody;
            if (size == 0) {
                // The element's length must fit in the array, not merely in the data.
                if (end - position < 5 || Field5(position) < 5 ||
                    Field5(position) > end - position) {
                    // The item just added is taken away because Item adds a Damaged one in its
                    // place.
                    node.items.pop_back();
                    return Item(node, position, position + 5, kOverLength);
                }
                size = Field5(position);
            } else if (end - position < size) {
                node.items.pop_back();
                return Item(node, position, end, kOverLength);
            }
            item.nibbles = size;
            Step step = Step::Done;
            switch (element->kind) {
            case Kind::Real:
            case Kind::LongReal:
                step = RealBody(position, element->kind == Kind::LongReal, item, position);
                break;
            case Kind::Complex:
            case Kind::LongComplex: {
                const bool isLong = element->kind == Kind::LongComplex;
                item.type = ValueType::Complex;
                item.items.resize(2);
                for (std::size_t j = 0; j < 2 && step == Step::Done; ++j) {
                    ObjectValue& part = item.items[j];
                    // The two parts share the element evenly: 32 / 2 = 16 nibbles, or 42 / 2 = 21
                    // for the long form.
                    part.offset = position + j * (size / 2);
                    part.nibbles = size / 2;
                    part.prologue = isLong ? 0x02955 : 0x02933;
                    step = RealBody(part.offset, isLong, part, part.offset);
                    if (step == Step::Damaged) {
                        // The element as a whole becomes the Damaged one, and part is gone after
                        // this call. step already says Damaged, so the result is not needed.
                        Damage(item, position, part.offset + part.nibbles, part.why);
                    }
                }
                break;
            }
            case Kind::Character:
                item.type = ValueType::Character;
                item.text = Characters(position, 1);
                break;
            case Kind::SystemBinary:
                item.type = ValueType::SystemBinary;
                item.text = std::to_string(Field5(position));
                break;
            case Kind::String:
                item.type = ValueType::String;
                item.text = Characters(position + 5, (size - 5) / 2);
                break;
            default:
                item.type = ValueType::BinaryInteger;
                item.text = HexDigits(position + 5, size - 5);
                break;
            }
            if (step == Step::Damaged) {
                // The node stays an Array with the elements read so far although Damaged is
                // returned: the step tells Run to stop, not that this node itself is of type
                // Damaged. Run takes the end of the reading from nibbles.
                node.nibbles = item.offset + item.nibbles - a;
                return step;
            }
            position += size;
        }
        return Step::Done;
    }

    // Ends an array's elements with a Damaged one at position; the array reaches up to it.
    Step Item(ObjectValue& array, std::size_t position, std::size_t reached, const char* why) {
        ObjectValue& item = array.items.emplace_back();
        Damage(item, position, reached, why);
        array.nibbles = item.offset + item.nibbles - array.offset;
        return Step::Damaged;
    }

    const unsigned char* data_;
    std::size_t nibbleCount_;
    std::size_t entries_;
    const WalkClock& now_;
    std::chrono::steady_clock::time_point start_;
    // Objects begun so far, array elements and the parts of single complex numbers included;
    // compared with kValueNodeLimit.
    std::size_t nodes_ = 0;
    std::vector<Frame> stack_;
    std::string pendingName_;
    std::vector<std::uint32_t> counts_; // see CountItems
    std::size_t nextCount_ = 0;
};

} // namespace

// These names are also the "type" in the JSON, so changing one changes the output for whoever
// reads it. The switch has no default, and the last return answers for a value outside the enum.
const char* ValueTypeName(ValueType type) {
    switch (type) {
    case ValueType::Real:
        return "real number";
    case ValueType::LongReal:
        return "long real";
    case ValueType::Complex:
        return "complex number";
    case ValueType::String:
        return "string";
    case ValueType::Character:
        return "character";
    case ValueType::BinaryInteger:
        return "binary integer";
    case ValueType::SystemBinary:
        return "system binary";
    case ValueType::Integer:
        return "integer";
    case ValueType::GlobalName:
        return "global name";
    case ValueType::LocalName:
        return "local name";
    case ValueType::LibraryName:
        return "library name";
    case ValueType::List:
        return "list";
    case ValueType::Program:
        return "program";
    case ValueType::Algebraic:
        return "algebraic";
    case ValueType::Unit:
        return "unit";
    case ValueType::Matrix:
        return "matrix";
    case ValueType::Array:
        return "array";
    case ValueType::Tagged:
        return "tagged";
    case ValueType::Directory:
        return "directory";
    case ValueType::Graphic:
        return "graphic";
    case ValueType::BuiltIn:
        return "built-in";
    case ValueType::Opaque:
        return "opaque";
    case ValueType::Damaged:
        return "damaged";
    }
    return "damaged";
}

bool ObjectValue::IsDark(std::size_t x, std::size_t y) const {
    if (x >= width || y >= height) {
        return false;
    }
    // Rows start on whole bytes and the leftmost pixel is the highest bit. With a width of 10 a
    // row has 2 bytes; x = 9, y = 1 is byte 2 + 1 = 3 and bit 7 - 1 = 6.
    const std::size_t index = y * ((width + 7) / 8) + x / 8;
    if (index >= pixels.size()) {
        return false;
    }
    return (static_cast<unsigned char>(pixels[index]) >> (7 - x % 8)) & 1u;
}

// Damage usually lies deep in the tree while the containers around it keep their own types, so
// looking at the root's type is not enough. The recursion goes as deep as the tree.
bool ObjectValue::HasDamage() const {
    if (type == ValueType::Damaged) {
        return true;
    }
    for (const ObjectValue& item : items) {
        if (item.HasDamage()) {
            return true;
        }
    }
    return false;
}

ObjectValue DecodeObjectFile(std::string_view data, const WalkClock& now) {
    return Decoder(data, now).Run();
}

namespace {

// Text that stops growing at a limit and remembers that more was left out.
class TextOut {
public:
    explicit TextOut(std::size_t maxBytes)
        : max_(maxBytes) {}

    // Lets the writers leave their loops early. They may go without closing their brackets,
    // because Put drops everything once the text is cut.
    bool Full() const { return cut_; }

    void Put(std::string_view s) {
        if (cut_) {
            return;
        }
        // A limit of 0 means none. text_ is never longer than max_, so the subtraction holds. Text
        // that fills the limit exactly is not cut: with a limit of 5, "{ 1" followed by " 22"
        // keeps "{ 1 2" and is then cut.
        if (max_ != 0 && s.size() > max_ - text_.size()) {
            text_.append(s.substr(0, max_ - text_.size()));
            cut_ = true;
            return;
        }
        text_.append(s);
    }
    void Put(char c) { Put(std::string_view(&c, 1)); }

    std::string Take() {
        // The dots come on top of the limit, so a cut text can be three bytes longer than it. The
        // text is moved out, so this is for one call at the end.
        if (cut_) {
            text_ += "...";
        }
        return std::move(text_);
    }

private:
    std::size_t max_;
    std::string text_;
    bool cut_ = false;
};

// Single bytes of the calculator's character set, not UTF-8. The text of strings and names goes
// into a TextOut unconverted, so these must be in the same set.
constexpr char kTimes = '\xD7';
constexpr char kOpenProgram = '\xAB';
constexpr char kCloseProgram = '\xBB';

// For an opaque object the table's name, such as "library", says more than "opaque".
const char* TypeNameOf(const ObjectValue& value) {
    return value.type == ValueType::Opaque ? value.typeName : ValueTypeName(value.type);
}

std::string SizeText(std::size_t nibbles) {
    // Half a byte counts as a whole one: a real's 21 nibbles are 11 bytes.
    const std::size_t bytes = (nibbles + 1) / 2;
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string Hex5(std::uint32_t value) {
    // Leading zeros are kept and bits above the lowest twenty are dropped.
    std::string text(5, '0');
    for (std::size_t i = 5; i-- > 0; value >>= 4) {
        text[i] = kHexDigits[value & 0xF];
    }
    return text;
}

void PutDamage(TextOut& out, const ObjectValue& value) {
    out.Put("<damaged at nibble ");
    out.Put(std::to_string(value.offset));
    out.Put(": ");
    out.Put(value.why);
    out.Put('>');
}

// Writes value; quoted: a name keeps its apostrophes (the top level and a tagged object).
void PutValue(TextOut& out, const ObjectValue& value, bool quoted);

// The items of a composite between open and close, each after a blank, as a list reads.
void PutItems(TextOut& out, const ObjectValue& value, std::string_view open,
              std::string_view close) {
    out.Put(open);
    for (const ObjectValue& item : value.items) {
        if (out.Full()) {
            return;
        }
        out.Put(' ');
        PutValue(out, item, false);
    }
    // With no items this blank alone stands between the signs: "{ }".
    out.Put(' ');
    out.Put(close);
}

// A matrix's rows: "[[ 1 2 ] [ 3 4 ]]", a row's own brackets close to the outer ones.
void PutMatrix(TextOut& out, const ObjectValue& value) {
    out.Put('[');
    bool first = true;
    bool lastWasRow = false;
    for (const ObjectValue& item : value.items) {
        if (out.Full()) {
            return;
        }
        const bool row = item.type == ValueType::Matrix;
        // The blank is left out only before a row that comes first, which gives "[["; a first item
        // that is not a row gives "[ 1".
        if (!first || !row) {
            out.Put(' ');
        }
        PutValue(out, item, false);
        first = false;
        lastWasRow = row;
    }
    // After a row its bracket meets the outer one; otherwise a blank comes first, so an empty
    // matrix reads "[ ]".
    if (!lastWasRow) {
        out.Put(' ');
    }
    out.Put(']');
}

// An array's elements, row after row, each dimension in brackets: the brackets that open
// before element i are those of the dimensions whose stride divides i.
void PutArray(TextOut& out, const ObjectValue& value) {
    const std::size_t dims = value.dims.size();
    if (dims == 0) {
        out.Put("[ ]");
        return;
    }
    // The strides of the dimensions, innermost last; equal strides (dimensions of 1) are
    // counted together so that a step costs as many divisions as there are distinct strides.
    std::vector<std::pair<std::size_t, std::size_t>> strides; // stride, how many dimensions
    // A dimension's stride is the number of elements in one of its bracket pairs. For 2 by 3 the
    // inner one is 3 and the outer 6; for 1 by 3 both are 3 and share one record with the count 2.
    std::size_t stride = 1;
    for (std::size_t i = dims; i-- > 0;) {
        stride *= value.dims[i];
        // No elements, so the strides are not needed; the brackets are written by the branch for
        // empty items.
        if (stride == 0) {
            break;
        }
        if (!strides.empty() && strides.back().first == stride) {
            ++strides.back().second;
        } else {
            strides.emplace_back(stride, 1);
        }
    }
    // How many brackets open before element i, or close after element i - 1. Each stride is a
    // multiple of the one before, so the first that does not divide i ends the search. For 2 by 3:
    // 2 at i = 0, 1 at i = 3 and 2 at i = 6, which gives "[[ a b c ] [ d e f ]]".
    const auto boundaries = [&](std::size_t i) {
        std::size_t n = 0;
        for (const auto& [s, count] : strides) {
            if (i % s != 0) {
                break;
            }
            n += count;
        }
        return n;
    };
    if (value.items.empty()) {
        out.Put(std::string(dims, '['));
        out.Put(' ');
        out.Put(std::string(dims, ']'));
        return;
    }
    std::size_t open = 0;
    for (std::size_t i = 0; i < value.items.size(); ++i) {
        if (out.Full()) {
            return;
        }
        const ObjectValue& item = value.items[i];
        // A Damaged item stands where the decoding stopped, so it opens no new row.
        const std::size_t opens = item.type == ValueType::Damaged ? 0 : boundaries(i);
        if (opens != 0) {
            if (i != 0) {
                out.Put(' ');
            }
            out.Put(std::string(opens, '['));
            open += opens;
        }
        out.Put(' ');
        PutValue(out, item, false);
        // After a Damaged item no more elements come, so all open brackets close; otherwise those
        // that end before element i + 1, and never more than are open.
        const std::size_t closes =
            item.type == ValueType::Damaged ? open : std::min(open, boundaries(i + 1));
        if (closes != 0) {
            out.Put(' ');
            out.Put(std::string(closes, ']'));
            open -= closes;
        }
    }
    // Needed only when the items end before the dimensions are filled and the last of them is not
    // Damaged.
    if (open != 0) {
        out.Put(' ');
        out.Put(std::string(open, ']'));
    }
}

// Gives a line for each entry and does not go into the objects: a real named X reads "X  real
// number  11 bytes". Damage deeper inside an entry does not show here; HasDamage finds it.
void PutDirectory(TextOut& out, const ObjectValue& value) {
    out.Put("DIR");
    for (const ObjectValue& entry : value.items) {
        if (out.Full()) {
            return;
        }
        out.Put("\n  ");
        if (entry.type == ValueType::Damaged) {
            PutDamage(out, entry);
            continue;
        }
        out.Put(entry.entryName);
        out.Put("  ");
        out.Put(TypeNameOf(entry));
        out.Put("  ");
        out.Put(SizeText(entry.nibbles));
    }
    out.Put("\nEND");
}

// Goes through the tree by recursion, with the Put functions above calling back for their items.
// The switch names each ValueType and has no default.
void PutValue(TextOut& out, const ObjectValue& value, bool quoted) {
    if (out.Full()) {
        return;
    }
    switch (value.type) {
    case ValueType::Real:
    case ValueType::LongReal:
    case ValueType::Integer:
        out.Put(value.text);
        return;
    case ValueType::Complex:
        out.Put('(');
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            if (i != 0) {
                out.Put(',');
            }
            PutValue(out, value.items[i], false);
        }
        out.Put(')');
        return;
    case ValueType::String:
        out.Put('"');
        out.Put(value.text);
        out.Put('"');
        return;
    case ValueType::Character:
        out.Put("Character \"");
        out.Put(value.text);
        out.Put('"');
        return;
    case ValueType::BinaryInteger:
        out.Put("# ");
        out.Put(value.text);
        out.Put('h');
        return;
    case ValueType::SystemBinary:
        out.Put('<');
        out.Put(value.text);
        out.Put("d>");
        return;
    case ValueType::GlobalName:
    case ValueType::LocalName:
        if (quoted) {
            out.Put('\'');
        }
        out.Put(value.text);
        if (quoted) {
            out.Put('\'');
        }
        return;
    case ValueType::LibraryName:
        out.Put("XLIB ");
        out.Put(std::to_string(value.library));
        out.Put(' ');
        out.Put(std::to_string(value.command));
        return;
    case ValueType::List:
        PutItems(out, value, "{", "}");
        return;
    case ValueType::Program:
        PutItems(out, value, std::string_view(&kOpenProgram, 1),
                 std::string_view(&kCloseProgram, 1));
        return;
    case ValueType::Algebraic: {
        out.Put('\'');
        // The items stand in their stored order with a blank between them, but none next to the
        // apostrophes: a name X and the real 1 give 'X 1.'. The names within have no apostrophes
        // of their own.
        bool first = true;
        for (const ObjectValue& item : value.items) {
            if (out.Full()) {
                return;
            }
            if (!first) {
                out.Put(' ');
            }
            PutValue(out, item, false);
            first = false;
        }
        out.Put('\'');
        return;
    }
    case ValueType::Unit:
        PutItems(out, value, "Unit(", ")");
        return;
    case ValueType::Matrix:
        PutMatrix(out, value);
        return;
    case ValueType::Array:
        PutArray(out, value);
        return;
    case ValueType::Tagged:
        out.Put(':');
        out.Put(value.text);
        out.Put(": ");
        if (!value.items.empty()) {
            PutValue(out, value.items.front(), true);
        }
        return;
    case ValueType::Directory:
        PutDirectory(out, value);
        return;
    case ValueType::Graphic:
        out.Put("Graphic ");
        out.Put(std::to_string(value.width));
        out.Put(' ');
        out.Put(kTimes);
        out.Put(' ');
        out.Put(std::to_string(value.height));
        return;
    case ValueType::BuiltIn:
        out.Put("PTR ");
        out.Put(Hex5(value.address));
        return;
    case ValueType::Opaque: {
        // The name starts a phrase here, so its first letter is made a capital: "Library (12
        // bytes)". The range test leaves anything but a to z alone.
        std::string name = value.typeName;
        if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') {
            name[0] = static_cast<char>(name[0] - 'a' + 'A');
        }
        out.Put(name);
        out.Put(" (");
        out.Put(SizeText(value.nibbles));
        out.Put(')');
        return;
    }
    case ValueType::Damaged:
        PutDamage(out, value);
        return;
    }
}

// JSON text of UTF-8 text: quotes, backslashes and control characters escaped.
void PutJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

// A real's text as a JSON number: the point that closes the digits ("42.", "1.E-3") goes.
void PutJsonNumber(std::string& out, std::string_view text) {
    // JSON wants a digit after the point, so a bare one is dropped: "0." becomes "0" and "5.E-4"
    // becomes "5E-4", while "1.5E-120" stays. FormatReal puts a digit before the point, as JSON
    // also requires.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.' && (i + 1 == text.size() || text[i + 1] == 'E')) {
            continue;
        }
        out += text[i];
    }
}

// Each node becomes one object: its type, the entry name if it has one, then keys that depend on
// the type. Text in the calculator's character set is converted before PutJsonString, which
// expects UTF-8. There is no size limit, and damage inside a container appears as an item of its
// own.
void PutJson(std::string& out, const ObjectValue& value) {
    out += "{\"type\": ";
    PutJsonString(out, TypeNameOf(value));
    if (!value.entryName.empty()) {
        out += ", \"entry\": ";
        PutJsonString(out, CalcToText(value.entryName));
    }
    const auto items = [&](const char* key) {
        out += ", \"";
        out += key;
        out += "\": [";
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            if (i != 0) {
                out += ", ";
            }
            PutJson(out, value.items[i]);
        }
        out += ']';
    };
    switch (value.type) {
    case ValueType::Real:
    case ValueType::LongReal:
        out += ", \"value\": ";
        PutJsonNumber(out, value.text);
        break;
    case ValueType::Complex:
        out += ", \"value\": [";
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            if (i != 0) {
                out += ", ";
            }
            // The parts go out as two plain numbers in an array, without a type of their own.
            PutJsonNumber(out, value.items[i].text);
        }
        out += ']';
        break;
    case ValueType::String:
    case ValueType::Character:
        out += ", \"value\": ";
        PutJsonString(out, CalcToMultilineText(value.text));
        break;
    case ValueType::BinaryInteger:
        out += ", \"hex\": ";
        PutJsonString(out, value.text);
        break;
    case ValueType::SystemBinary:
    case ValueType::Integer:
        out += ", \"value\": ";
        // The decimal digits go out as they are, never through a number type, so an integer of any
        // length stays exact.
        out += value.text;
        break;
    case ValueType::GlobalName:
    case ValueType::LocalName:
        out += ", \"name\": ";
        PutJsonString(out, CalcToText(value.text));
        break;
    case ValueType::LibraryName:
        out += ", \"library\": " + std::to_string(value.library) +
               ", \"command\": " + std::to_string(value.command);
        break;
    case ValueType::List:
    case ValueType::Program:
    case ValueType::Algebraic:
    case ValueType::Unit:
    case ValueType::Matrix:
    case ValueType::Directory:
        items("items");
        break;
    case ValueType::Array:
        out += ", \"dims\": [";
        for (std::size_t i = 0; i < value.dims.size(); ++i) {
            if (i != 0) {
                out += ", ";
            }
            out += std::to_string(value.dims[i]);
        }
        out += ']';
        items("items");
        break;
    case ValueType::Tagged:
        out += ", \"tag\": ";
        PutJsonString(out, CalcToText(value.text));
        out += ", \"object\": ";
        if (value.items.empty()) {
            out += "null";
        } else {
            PutJson(out, value.items.front());
        }
        break;
    case ValueType::Graphic:
        // Only the size is written; the pixels are left out.
        out += ", \"width\": " + std::to_string(value.width) +
               ", \"height\": " + std::to_string(value.height);
        break;
    case ValueType::BuiltIn:
        out += ", \"address\": \"0x" + Hex5(value.address) + '"';
        break;
    case ValueType::Opaque:
        // In nibbles, where PutValue gives rounded bytes.
        out += ", \"nibbles\": " + std::to_string(value.nibbles);
        break;
    case ValueType::Damaged:
        out += ", \"why\": ";
        PutJsonString(out, value.why);
        out += ", \"offset\": " + std::to_string(value.offset);
        break;
    }
    out += '}';
}

} // namespace

std::string ValueText(const ObjectValue& value, const TextOptions& options) {
    TextOut out(options.maxBytes);
    // The outermost value is written as quoted, so a lone name appears in apostrophes.
    PutValue(out, value, true);
    return out.Take();
}

std::string ValueJson(const ObjectValue& value) {
    std::string out;
    PutJson(out, value);
    return out;
}

} // namespace kestrix
