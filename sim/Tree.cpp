/*
 * Keeps the simulated calculator's variables as a tree of named nodes and converts that tree to
 * and from the forms it is needed in. A variable holds a complete object file, while a directory
 * has its object built from its entries each time it is described or sent. BuildDemoTree and
 * LoadTree both make a root called HOME and fill it through MakeDir, MakeVar and Node::Add, and
 * DumpTree writes a tree out in the folder layout LoadTree reads. FileNameFor and NameFromFileName
 * must stay inverses of each other, or names change between a dump and a load. Entry order matters
 * throughout, since directory objects and listings follow it.
 */
#include "sim/Tree.h"

#include "sim/ObjectText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qvsim {

// Names are compared exactly, case included. The result shares ownership with the tree, so it
// stays alive even if the entry is removed afterwards.
std::shared_ptr<Node> Node::Find(std::string_view entryName) const {
    for (const auto& entry : entries)
        if (entry->name == entryName)
            return entry;
    return nullptr;
}

// Keeps names unique within a directory: an entry with a known name takes the old one's place in
// the order, and a new name goes to the end. The entry must not be null.
void Node::Add(std::shared_ptr<Node> entry) {
    // Has to come before the moves below, which leave `entry` empty.
    entry->parent = this;
    for (auto& existing : entries) {
        if (existing->name == entry->name) {
            existing = std::move(entry);
            return;
        }
    }
    entries.push_back(std::move(entry));
}

std::shared_ptr<Node> Node::Remove(std::string_view entryName) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const auto& e) { return e->name == entryName; });
    if (it == entries.end())
        return nullptr;
    // Copied before the erase, which destroys the directory's own pointer; without the copy the
    // node could be freed here.
    auto removed = *it;
    entries.erase(it);
    // A detached node must not point at its old directory, or Path would still climb through it.
    removed->parent = nullptr;
    return removed;
}

// Climbs to the root and joins the names on the way back, so the root's name comes first:
// HOME/GAMES/ARCADE/PONG.
std::string Node::Path() const {
    return parent ? parent->Path() + "/" + name : name;
}

std::shared_ptr<Node> MakeDir(std::string name) {
    auto node = std::make_shared<Node>();
    node->name = std::move(name);
    node->isDir = true;
    return node;
}

// `file` is the whole object file, header included; the size calculations below subtract
// kHeaderSize from its length.
std::shared_ptr<Node> MakeVar(std::string name, std::string file) {
    auto node = std::make_shared<Node>();
    node->name = std::move(name);
    node->file = std::move(file);
    return node;
}

// Builds the directory object: prologue, a 3-nibble zero field, the offset of the last entry's
// name, then the entries. Each entry is a link, name length, name, name length again, and the
// object itself. The links point backwards, so a reader starts at the last entry and walks to the
// first. Subdirectories are encoded in place by recursion.
Nibbles EncodeDirectory(const Node& dir) {
    NibbleWriter body; // everything after the offset field
    std::size_t lastNamePos = 0;
    std::size_t previousNamePos = 0;
    for (std::size_t i = 0; i < dir.entries.size(); ++i) {
        const Node& entry = *dir.entries[i];
        const std::size_t linkPos = body.Size();
        // The link holds the distance from itself back to the previous entry's name length field;
        // 0 ends the chain at the first entry. If the first record is 40 nibbles long, its name
        // field is at 5, the second link is at 40 and stores 35.
        body.Field(i == 0 ? 0 : static_cast<std::uint32_t>(linkPos - previousNamePos), 5);
        previousNamePos = lastNamePos = body.Size();
        // The length field has two nibbles, so it can hold at most 255; a longer name is cut to
        // match.
        const auto nameLength =
            static_cast<std::uint32_t>(std::min<std::size_t>(entry.name.size(), 255));
        body.Field(nameLength, 2);
        body.Chars(std::string_view(entry.name).substr(0, nameLength));
        body.Field(nameLength, 2);
        if (entry.isDir) {
            body.Append(EncodeDirectory(entry));
        } else {
            // The object's own nibble count leaves out anything after it in the file. When no
            // count can be had, everything after the header is taken, two nibbles per byte.
            auto count = ObjectNibbleCount(entry.file);
            body.Append(
                ObjectNibbles(entry.file, count ? *count : 2 * (entry.file.size() - kHeaderSize)));
        }
    }
    NibbleWriter w;
    w.Field(kPrologueDirectory, 5);
    // With a single entry the name field is at body position 5, so the offset written next is 10.
    // An empty directory gets 0.
    w.Field(0, 3);
    // The offset counts from the offset field itself: its 5 nibbles, then the body.
    w.Field(dir.entries.empty() ? 0 : static_cast<std::uint32_t>(5 + lastNamePos), 5);
    w.Append(body.Get());
    return w.Get();
}

// A directory's size is found by encoding its whole subtree, so the cost grows with what lies
// below it. The type code is the low 16 bits of the prologue, or 0 when the file yields none.
EntryInfo DescribeEntry(const Node& entry) {
    if (entry.isDir)
        return {static_cast<std::uint16_t>(kPrologueDirectory & 0xFFFF),
                static_cast<std::uint32_t>(EncodeDirectory(entry).size())};
    EntryInfo info;
    info.typeCode = static_cast<std::uint16_t>(ObjectPrologue(entry.file).value_or(0) & 0xFFFF);
    auto count = ObjectNibbleCount(entry.file);
    // The sizes are unsigned, so a file shorter than the header must give 0 here instead of
    // wrapping to a huge count.
    const std::size_t body = entry.file.size() > kHeaderSize ? entry.file.size() - kHeaderSize : 0;
    info.nibbles = static_cast<std::uint32_t>(count ? *count : 2 * body);
    return info;
}

// `header` is used for directories only; a variable goes out with the header already in its file.
std::string EntryFile(const Node& entry, std::string_view header) {
    return entry.isDir ? PackObjectFile(header, EncodeDirectory(entry)) : entry.file;
}

// Each item is a length byte, the name, the type code in two bytes, the nibble count in three and
// two zero bytes, with low bytes first: a count of 0x012345 goes out as 45 23 01. An entry named X
// therefore takes 9 bytes.
std::string ListingReply(const Node& dir) {
    std::string reply;
    for (const auto& entry : dir.entries) {
        const EntryInfo info = DescribeEntry(*entry);
        const std::string name = entry->name.substr(0, 255);
        std::string item;
        item.push_back(static_cast<char>(name.size()));
        item += name;
        item.push_back(static_cast<char>(info.typeCode & 0xFF));
        item.push_back(static_cast<char>(info.typeCode >> 8));
        item.push_back(static_cast<char>(info.nibbles & 0xFF));
        item.push_back(static_cast<char>((info.nibbles >> 8) & 0xFF));
        item.push_back(static_cast<char>((info.nibbles >> 16) & 0xFF));
        item.push_back('\0');
        item.push_back('\0');
        // Items are never split. The listing ends at the first one that does not fit, even if a
        // later, shorter one would.
        if (reply.size() + item.size() > kMaxReplyData)
            break;
        reply += item;
    }
    return reply;
}

namespace {

// The demo picture, 131 x 64 like the screen: a frame, the two axes with ticks every 16
// pixels, and two periods of a sine curve through the origin at the centre.
bool SinePicture(std::size_t x, std::size_t y) {
    constexpr double kPi = 3.14159265358979323846;
    constexpr long kWidth = 131, kHeight = 64, kCentreX = 65, kCentreY = 32;
    // Signed copies are needed because the differences from the centre below go negative.
    const long col = static_cast<long>(x), row = static_cast<long>(y);
    if (col == 0 || col == kWidth - 1 || row == 0 || row == kHeight - 1)
        return true;
    if (row == kCentreY || col == kCentreX)
        return true;
    if ((col - kCentreX) % 16 == 0 && std::labs(row - kCentreY) <= 2)
        return true;
    if ((row - kCentreY) % 16 == 0 && std::labs(col - kCentreX) <= 2)
        return true;
    // The curve is drawn as the span of rows it passes through within this column, so that
    // its steep parts stay connected.
    auto curve = [&](double at) {
        // Rows grow downwards, hence the minus. One period is 64 columns and the swing is 24 rows:
        // column 65 gives row 32, and column 81, a quarter period on, gives row 8.
        return kCentreY - 24.0 * std::sin(2 * kPi * (at - kCentreX) / 64);
    };
    // One column's right edge is the next one's left edge, so their spans meet. The middle is
    // sampled too because at a crest, such as column 81, both edges miss the extreme.
    const double a = curve(col - 0.5), b = curve(col), c = curve(col + 0.5);
    const long low = std::lround(std::min({a, b, c}));
    const long high = std::lround(std::max({a, b, c}));
    return row >= low && row <= high;
}

std::string BigText() {
    // 70000 bytes of every value, from a fixed generator, so a corrupted byte shows.
    std::string text(70000, '\0');
    // The start value must not be zero: shifts and XORs would keep it at zero, and the text would
    // be all zero bytes.
    std::uint32_t x = 0x2545F491;
    for (auto& c : text) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return text;
}

} // namespace

// The order of the Add calls is the order in which entries appear in listings and directory
// objects. A directory may be attached before or after it is filled, as parents and children are
// linked by pointer.
std::shared_ptr<Node> BuildDemoTree(Family family, char revision) {
    const std::string header = FileHeader(family, revision);
    auto file = [&](const Nibbles& object) { return PackObjectFile(header, object); };

    auto home = MakeDir("HOME");
    auto games = MakeDir("GAMES");
    auto arcade = MakeDir("ARCADE");
    arcade->Add(MakeVar(
        "PONG",
        file(EncodeComposite(kPrologueProgram, {EncodeReal(3), EncodeGlobalName("BALL"),
                                                EncodePointer(kCmdDup), EncodePointer(kCmdPlus),
                                                EncodeString("PONG!"), EncodePointer(kCmdDisp)}))));
    arcade->Add(MakeVar("HISCORE", file(EncodeReal(12500))));
    games->Add(arcade);
    games->Add(MakeVar("README", file(EncodeString("Games for the calculator"))));
    home->Add(games);

    auto math = MakeDir("MATH");
    math->Add(MakeVar("TAU", file(EncodeReal(6.28318530718))));
    math->Add(MakeVar(
        "PRIMES", file(EncodeComposite(kPrologueList, {EncodeReal(2), EncodeReal(3), EncodeReal(5),
                                                       EncodeReal(7), EncodeReal(11)}))));
    math->Add(MakeVar(
        "SQ", file(EncodeComposite(kPrologueProgram, {EncodePointer(kCmdDup), EncodeReal(-2.5),
                                                      EncodePointer(kCmdPlus)}))));
    home->Add(math);

    home->Add(MakeVar("HELLO", file(EncodeComposite(kPrologueProgram, {EncodeString("Hello, world"),
                                                                       EncodePointer(kCmdDisp)}))));
    home->Add(MakeVar("NOTE", file(EncodeString("Buy batteries"))));
    home->Add(MakeVar("X", file(EncodeReal(42))));
    home->Add(MakeVar("Y", file(EncodeReal(-0.001))));
    home->Add(MakeVar("BIG", file(EncodeString(BigText()))));

    // One variable of every common type, so that the demo and the tests see each of them.
    auto types = MakeDir("TYPES");
    // The size must match kWidth and kHeight in SinePicture, which draws the right and bottom
    // frame edges from its own constants.
    types->Add(MakeVar("PIC", file(EncodeGraphic(131, 64, SinePicture))));
    types->Add(MakeVar("Z", file(EncodeComplex(1, 2))));
    types->Add(MakeVar("MAT", file(EncodeRealArray({2, 2}, {1, 2, 3, 4}))));
    types->Add(MakeVar("VEC", file(EncodeRealArray({3}, {1.5, -2, 3}))));
    types->Add(MakeVar("TAGGED", file(EncodeTagged("TAG", EncodeReal(5)))));
    types->Add(MakeVar("BIN", file(EncodeBinaryInteger(0x1A2B))));
    // This is { { 1 2 } { "A" { } } }: lists nested three deep, with an empty one innermost.
    types->Add(MakeVar(
        "LISTS", file(EncodeComposite(
                     kPrologueList,
                     {EncodeComposite(kPrologueList, {EncodeReal(1), EncodeReal(2)}),
                      EncodeComposite(kPrologueList,
                                      {EncodeString("A"), EncodeComposite(kPrologueList, {})})}))));
    // 'X+1' as the calculator keeps it: the operands, then the operator.
    types->Add(MakeVar(
        "EXPR", file(EncodeComposite(kPrologueAlgebraic, {EncodeGlobalName("X"), EncodeReal(1),
                                                          EncodePointer(kCmdPlus)}))));
    // 1._m
    types->Add(
        MakeVar("UNIT", file(EncodeComposite(kPrologueUnit, {EncodeReal(1), EncodeString("m"),
                                                             EncodePointer(kCmdUnitEnd)}))));
    // << -> A << A A * >> >>: a local name bound and used in an inner program.
    types->Add(MakeVar(
        "PROG", file(EncodeComposite(
                    kPrologueProgram,
                    {EncodePointer(kCmdLocalBind), EncodeLocalName("A"),
                     EncodeComposite(kPrologueProgram, {EncodeLocalName("A"), EncodeLocalName("A"),
                                                        EncodePointer(kCmdTimes)})}))));
    types->Add(MakeVar("TEXT", file(EncodeString("First line\nSecond line"))));
    types->Add(MakeVar("CHAR", file(EncodeCharacter('A'))));
    auto sub = MakeDir("SUB");
    sub->Add(MakeVar("ONE", file(EncodeReal(1))));
    sub->Add(MakeVar("WHERE", file(EncodeString("In TYPES/SUB"))));
    types->Add(sub);
    // Integer and matrix objects are added for this family only, so other families get a TYPES
    // directory without them.
    if (family == Family::T2) {
        // The value is 2 to the power 100, too large for a 64-bit integer, which is why it is
        // given as decimal text.
        types->Add(MakeVar("BIGINT", file(EncodeInteger("1267650600228229401496703205376"))));
        types->Add(
            MakeVar("SYMMAT", file(EncodeMatrix({{EncodeInteger("1"), EncodeInteger("2")},
                                                 {EncodeInteger("3"), EncodeGlobalName("X")}}))));
    }
    home->Add(types);
    return home;
}

namespace {

// '%' must stay out of this set: FileNameFor uses it to start an escape, so a literal one has to
// be escaped itself.
bool SafeChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("$_+-=#!~,.").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Folders become directories and .qv files become variables; anything else is skipped without an
// error. File contents are taken as they are. If two file names decode to the same name, the later
// one wins: %41.qv sorts before A.qv, so A.qv is kept.
void LoadInto(Node& dir, const std::filesystem::path& folder) {
    std::vector<std::filesystem::directory_entry> items(std::filesystem::directory_iterator(folder),
                                                        std::filesystem::directory_iterator{});
    // The directory iterator gives no fixed order, so sorting makes the tree the same on each
    // load. The order is that of the encoded file names, which need not be the entry order of a
    // tree that was dumped.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const auto& item : items) {
        const std::string fileName = item.path().filename().string();
        if (item.is_directory()) {
            auto sub = MakeDir(NameFromFileName(fileName));
            LoadInto(*sub, item.path());
            dir.Add(sub);
        } else if (item.is_regular_file() && fileName.size() > 3 &&
                   fileName.compare(fileName.size() - 3, 3, ".qv") == 0) {
            // The length test above needs at least one character before the extension, so a file
            // called just .qv is ignored.
            dir.Add(MakeVar(NameFromFileName(fileName.substr(0, fileName.size() - 3)),
                            ReadWholeFile(item.path())));
        }
    }
}

} // namespace

// Turns an entry name into a file name that NameFromFileName can reverse: A/B becomes A%2FB. A
// leading dot or minus is escaped as well, so the name .. becomes %2E. and cannot mean the parent
// folder. An empty name becomes a lone %, which no other name produces, since an escape has two
// digits after its %.
std::string FileNameFor(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // The unsigned type keeps bytes from 0x80 up to two hex digits; a negative value would
        // print as more and not fit in `hex`.
        const auto c = static_cast<unsigned char>(name[i]);
        const bool leadingDanger = i == 0 && (c == '.' || c == '-');
        if (SafeChar(c) && !leadingDanger) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out.empty() ? "%" : out;
}

// Reverses FileNameFor and also accepts names typed by hand: lower-case hex digits work, and a %
// without two hex digits after it is kept as it stands, so 50% stays 50%. Decoding is done once,
// so %2541 gives %41.
std::string NameFromFileName(std::string_view fileName) {
    if (fileName == "%")
        return "";
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < fileName.size(); ++i) {
        if (fileName[i] == '%' && i + 2 < fileName.size() && hexValue(fileName[i + 1]) >= 0 &&
            hexValue(fileName[i + 2]) >= 0) {
            out.push_back(
                static_cast<char>(hexValue(fileName[i + 1]) * 16 + hexValue(fileName[i + 2])));
            // Skips the two digits; the loop's own increment passes the %.
            i += 2;
        } else {
            out.push_back(fileName[i]);
        }
    }
    return out;
}

// The root is named HOME whatever the folder is called.
std::shared_ptr<Node> LoadTree(const std::filesystem::path& folder) {
    if (!std::filesystem::is_directory(folder))
        throw std::runtime_error("not a folder: " + folder.string());
    auto home = MakeDir("HOME");
    LoadInto(*home, folder);
    return home;
}

// The entries go straight into `folder`; the name of `dir` itself is not used. Files already there
// are overwritten when their names match and otherwise left, so a later LoadTree would pick up old
// .qv files too.
void DumpTree(const Node& dir, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const auto& entry : dir.entries) {
        const std::string fileName = FileNameFor(entry->name);
        if (entry->isDir) {
            DumpTree(*entry, folder / fileName);
        } else {
            std::ofstream out(folder / (fileName + ".qv"), std::ios::binary | std::ios::trunc);
            out.write(entry->file.data(), static_cast<std::streamsize>(entry->file.size()));
            // A failed open leaves the stream in a failed state, so this test catches that as
            // well.
            if (!out)
                throw std::runtime_error("cannot write " + (folder / fileName).string());
        }
    }
}

} // namespace qvsim
