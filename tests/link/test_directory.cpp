// Directory listing, the object tree, change of directory, delete and rename: the listing
// parser as a table, and every command line byte-exact against a scripted peer.
#include "FakeHost.h"
#include "PtyPeer.h"
#include "link/server/XModemServer.h"
#include "link/server/XPObject.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace kestrix {
namespace {

using namespace test;

const std::string kAckB(1, '\x06');

// Builds one entry as a listing reply carries it: length byte, name, 16-bit type code and 24-bit
// nibble count, both low byte first, then two more bytes. GAMES, 0x2A96, 10 becomes 05, the name,
// 96 2A, 0A 00 00, AB CD: 8 bytes plus the name, 13 in all.
std::string Entry(const std::string& name, unsigned typeCode, unsigned nibbles) {
    std::string e;
    e += static_cast<char>(name.size());
    e += name;
    e += static_cast<char>(typeCode & 0xFF);
    e += static_cast<char>(typeCode >> 8);
    e += static_cast<char>(nibbles & 0xFF);
    e += static_cast<char>((nibbles >> 8) & 0xFF);
    e += static_cast<char>((nibbles >> 16) & 0xFF);
    e += "\xAB\xCD"; // carried by the reply, unused
    return e;
}

struct Listed {
    std::string name;
    int kind;
    int size;
};

// Flattens the parsed entries into values a table can compare. On the way it checks that the
// parser leaves every entry unlisted and without a parent; SetChildren sets the parent later.
std::vector<Listed> Parse(const std::string& data) {
    std::vector<Listed> out;
    for (const auto& e : ParseListing(data, nullptr)) {
        EXPECT_FALSE(e->IsListed());
        EXPECT_EQ(e->Parent(), nullptr);
        out.push_back({e->Name, e->Kind, e->Size});
    }
    return out;
}

bool operator==(const Listed& a, const Listed& b) {
    return a.name == b.name && a.kind == b.kind && a.size == b.size;
}
// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints the fields
// rather than raw bytes; it has to stay in the namespace of Listed.
void PrintTo(const Listed& l, std::ostream* os) {
    *os << "{" << l.name << ", " << l.kind << ", " << l.size << "}";
}

// Sizes are nibble counts halved and rounded up: 9 nibbles give 5 bytes, 0xFFFFFF (16777215) gives
// 8388608. The swapped code 0x962A would pass for the directory code 0x2A96 if the parser read the
// high byte first.
TEST(ParseListing, KindsSizesAndOrder) {
    struct Case {
        const char* what;
        std::string data;
        std::vector<Listed> expected;
    } cases[] = {
        {"empty reply", "", {}},
        {"directory", Entry("GAMES", 0x2A96, 10), {{"GAMES", kindDirectory, 5}}},
        {"program 2D9D", Entry("P", 0x2D9D, 1), {{"P", kindProgram, 1}}},
        {"program 2DCC", Entry("Q", 0x2DCC, 2), {{"Q", kindProgram, 1}}},
        {"2A2C is data", Entry("S", 0x2A2C, 0), {{"S", kindData, 0}}},
        {"byte-swapped directory code is data", Entry("X", 0x962A, 9), {{"X", kindData, 5}}},
        {"largest nibble count", Entry("BIG", 0x2933, 0xFFFFFF), {{"BIG", kindData, 8388608}}},
        {"empty name, next entry 8 bytes on",
         Entry("", 0x2933, 4) + Entry("B", 0x2A96, 6),
         {{"", kindData, 2}, {"B", kindDirectory, 3}}},
        {"order kept, no sorting",
         Entry("Z", 0x2933, 2) + Entry("A", 0x2933, 2) + Entry("M", 0x2A96, 2),
         {{"Z", kindData, 1}, {"A", kindData, 1}, {"M", kindDirectory, 1}}},
        {"8-bit names pass unchanged", Entry("\xE0\xFF", 0x2933, 3), {{"\xE0\xFF", kindData, 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.data), c.expected) << c.what;
}

// OK takes 10 bytes and CUT 11, so keep runs from 1 to 10 and the second entry is never whole. The
// parser must return the first entry alone each time.
TEST(ParseListing, EntryCutShortIsDroppedWithoutReadingPastTheData) {
    const std::string good = Entry("OK", 0x2933, 8);
    const std::string next = Entry("CUT", 0x2933, 8);
    // Every cut point inside the second entry, including a lone name-length byte that claims
    // more bytes than remain.
    for (size_t keep = 1; keep < next.size(); ++keep) {
        const std::string data = good + next.substr(0, keep);
        // Copy into an exactly sized heap buffer so that a read past the end trips ASan.
        auto exact = std::make_unique<char[]>(data.size());
        std::memcpy(exact.get(), data.data(), data.size());
        const auto entries = ParseListing(std::string_view(exact.get(), data.size()), nullptr);
        ASSERT_EQ(entries.size(), 1u) << keep;
        EXPECT_EQ(entries[0]->Name, "OK");
    }
    EXPECT_TRUE(Parse(std::string(1, '\xFF')).empty());
}

// An entry takes 8 bytes plus a name of up to 255, so at most 263. A reply of 9737 bytes leaves
// exactly 263 below 10000, while 9738 leaves 262. Bytes that no entry accounts for, as in 500
// against 490, make a cut possible even in a short reply.
TEST(ListingCompleteness, OnlyAReplyNearTheLimitOrWithBytesLeftOverMayBeCut) {
    const struct {
        std::size_t reply, parsed;
        bool mayBeCut;
    } cases[] = {
        {0, 0, false},
        {9737, 9737, false}, // the longest entry (263 bytes) would still have fitted
        {9738, 9738, true},  // one of 263 would not have
        {10000, 10000, true},
        {500, 490, true}, // an entry cut short by the end of the data
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListingMayBeCut(c.reply, c.parsed), c.mayBeCut) << c.reply << " " << c.parsed;
}

// A count is digits with at most a trailing point. Other text gives no count, including a sign, an
// exponent and a ten-digit number, and having no count is kept distinct from a count of 0.
TEST(ListingCompleteness, CountTextsOfBothFamilies) {
    const struct {
        const char* text;
        std::optional<std::size_t> count;
    } cases[] = {
        {"2000", 2000},       {"2000.", 2000},       {"0", 0},
        {"", std::nullopt},   {".", std::nullopt},   {"20 00", std::nullopt},
        {"-1", std::nullopt}, {"1E3", std::nullopt}, {"1234567890", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseEntryCount(c.text), c.count) << c.text;
}

// Only an exact match makes a listing Whole and Complete. A count above the shown entries gives
// Cut and names both numbers; no count, or one below them, gives Uncounted, as neither tells
// whether entries are missing.
TEST(ListingCompleteness, ComparedWithTheCalculatorsCount) {
    const struct {
        std::size_t shown;
        std::optional<std::size_t> count;
        ListingCompleteness::State state;
        const char* text;
    } cases[] = {
        {769, 2000, ListingCompleteness::Cut,
         "this listing is incomplete (769 of 2000 entries shown)"},
        {38, 38, ListingCompleteness::Whole, ""},
        {769, std::nullopt, ListingCompleteness::Uncounted, "this listing may be incomplete"},
        // Fewer than listed: the count is wrong, so it confirms nothing.
        {38, 37, ListingCompleteness::Uncounted, "this listing may be incomplete"},
    };
    for (const auto& c : cases) {
        const ListingCompleteness got = CompareWithCount(c.shown, c.count);
        EXPECT_EQ(got.state, c.state) << c.shown;
        EXPECT_EQ(got.Complete(), c.state == ListingCompleteness::Whole) << c.shown;
        EXPECT_EQ(got.Text(), c.text) << c.shown;
    }
}

// A child's path is its parent's path, a backslash and its name. The root's path is already one
// backslash, hence two in front of DIR1 and one in front of SUB.
TEST(TXPObject, PathsDoubleTheRootBackslash) {
    TXPObject root;
    root.Name = "\\";
    auto dir = std::make_unique<TXPObject>();
    dir->Name = "DIR1";
    auto sub = std::make_unique<TXPObject>();
    sub->Name = "SUB";
    // The reference is taken before the move: moving the unique_ptr hands over ownership but
    // leaves the object at its address, so subShown and dirShown stay valid while root lives.
    const TXPObject& subShown = *sub;
    TItemList subs;
    subs.push_back(std::move(sub));
    dir->SetChildren(std::move(subs), {});
    const TXPObject& dirShown = *dir;
    TItemList dirs;
    dirs.push_back(std::move(dir));
    root.SetChildren(std::move(dirs), {});
    EXPECT_EQ(subShown.Parent(), &dirShown);
    EXPECT_EQ(root.GetPath(), "\\");
    EXPECT_EQ(dirShown.GetPath(), "\\\\DIR1");
    EXPECT_EQ(subShown.GetPath(), "\\\\DIR1\\SUB");
}

// A server connected to a scripted peer, without the connect exchange.
class ScriptedServer : public testing::Test {
protected:
    void SetUp() override {
        server.SetSpeed("9600");
        ASSERT_TRUE(server.OpenPort(peer.SlavePath()));
        host.statuses.clear();
    }
    // E, then the command line packet, acknowledged.
    static std::vector<PeerStep> Evaluate(const std::string& line) {
        return {Expect("E"), Expect(PtyPeer::Packet(line)), Send(kAckB)};
    }

    // The order matters: server works with host and the peer's port, so it is declared last, built
    // after them and destroyed before them.
    PtyPeer peer;
    FakeHost host;
    TXModemServer server{host};
};

// After HOME and two blanks, each part of the path becomes its name and a blank; empty parts
// vanish, however many backslashes lead the path. The status text ends in a backslash, the subject
// only for the root.
TEST_F(ScriptedServer, ChangeDirCommandLines) {
    const struct {
        std::string path, status, line, subject;
    } cases[] = {
        {"\\", "Change current dir to \\", "HOME  ", "\\"},
        {"\\\\DIR1", "Change current dir to \\DIR1\\", "HOME  DIR1 ", "\\DIR1"},
        {"\\\\DIR1\\SUB", "Change current dir to \\DIR1\\SUB\\", "HOME  DIR1 SUB ", "\\DIR1\\SUB"},
        {"\\\\\\X", "Change current dir to \\X\\", "HOME  X ", "\\X"},
    };
    for (const auto& c : cases) {
        host.statuses.clear();
        host.reports.clear();
        // The script must be running before the call, because ChangeDir waits for the
        // acknowledgement that the peer thread sends.
        peer.Run(Evaluate(c.line));
        server.ChangeDir(c.path);
        EXPECT_EQ(peer.Finish(), "") << c.path;
        EXPECT_EQ(host.statuses, (std::vector<std::string>{c.status, ""})) << c.path;
        EXPECT_EQ(host.reports,
                  (std::vector<StatusReport>{{StatusKind::OpeningDir, c.subject, c.status}, {}}))
            << c.path;
    }
}

TEST_F(ScriptedServer, GetChildrenListsOnceUntilCleared) {
    TXPObject root;
    root.Name = "\\";
    root.Server = &server;
    const std::string reply = Entry("DIR1", 0x2A96, 20) + Entry("PRG", 0x2D9D, 41);
    // One listing is two exchanges: L carries no path, so the directory is first made current by
    // evaluating HOME, and then L brings the packet, which the PC acknowledges.
    auto listing = [&](const std::string& data) {
        std::vector<PeerStep> s = Evaluate("HOME  ");
        s.push_back(Expect("L"));
        s.push_back(Send(PtyPeer::Packet(data)));
        s.push_back(Expect(kAckB));
        return s;
    };

    peer.Run(listing(reply));
    const auto& children = root.GetChildren();
    EXPECT_EQ(peer.Finish(), "");
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->Name, "DIR1");
    EXPECT_EQ(children[0]->Parent(), &root);
    EXPECT_EQ(children[1]->Size, 21);
    EXPECT_TRUE(root.IsListed());
    EXPECT_EQ(host.statuses, (std::vector<std::string>{"Change current dir to \\", "",
                                                       "Get list of files from device", ""}));

    // Asked again: no traffic at all.
    const size_t before = peer.Received().size();
    EXPECT_EQ(&root.GetChildren(), &children);
    EXPECT_EQ(peer.Received().size(), before);

    root.ClearChildren();
    EXPECT_FALSE(root.IsListed());
    EXPECT_TRUE(root.Children().empty());
    // An empty reply still counts as a listing: IsListed tells an empty directory from one that
    // has not been listed yet.
    peer.Run(listing(""));
    EXPECT_TRUE(root.GetChildren().empty());
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_TRUE(root.IsListed());
}

// A refresh lists apart from the shown entries, then hands them over: directories kept from the
// old entries come under the same parent, and one entry can go without the others.
TEST_F(ScriptedServer, ListAgainLeavesTheEntriesUntilTheyAreReplaced) {
    TXPObject root;
    root.Name = "\\";
    root.Server = &server;
    auto listing = [&](const std::string& data) {
        std::vector<PeerStep> s = Evaluate("HOME  ");
        s.push_back(Expect("L"));
        s.push_back(Send(PtyPeer::Packet(data)));
        s.push_back(Expect(kAckB));
        return s;
    };
    peer.Run(listing(Entry("DIR1", 0x2A96, 20) + Entry("A", 0x2D9D, 41)));
    ASSERT_EQ(root.GetChildren().size(), 2u);
    EXPECT_EQ(peer.Finish(), "");
    // Kept to show below that the entry itself is carried over, not a copy with the same name.
    const TXPObject* dir1 = root.Children()[0].get();

    peer.Run(listing(Entry("B", 0x2D9D, 9)));
    // ListAgain hands the new entries to the caller without touching root; they get a parent only
    // through SetChildren.
    DirListing fresh = root.ListAgain();
    EXPECT_EQ(peer.Finish(), "");
    ASSERT_EQ(fresh.entries.size(), 1u);
    EXPECT_EQ(root.Children().size(), 2u) << "the shown entries stay until replaced";
    EXPECT_EQ(fresh.entries[0]->Parent(), nullptr);

    // Taking the children empties the list but leaves root listed, so the gap does not look like a
    // directory still to be listed. old now owns both entries; A, which is not moved on below,
    // goes with it.
    TItemList old = root.TakeChildren();
    EXPECT_TRUE(root.Children().empty());
    EXPECT_TRUE(root.IsListed());
    fresh.entries.push_back(std::move(old[0]));
    root.SetChildren(std::move(fresh.entries), fresh.completeness);
    ASSERT_EQ(root.Children().size(), 2u);
    EXPECT_EQ(root.Children()[1].get(), dir1);
    EXPECT_EQ(dir1->Parent(), &root);
    EXPECT_EQ(dir1->GetPath(), "\\\\DIR1");

    const TXPObject stranger;
    root.RemoveChild(&stranger);
    EXPECT_EQ(root.Children().size(), 2u);
    // The list owned this entry, so dir1 must not be followed after the call.
    root.RemoveChild(dir1);
    ASSERT_EQ(root.Children().size(), 1u);
    EXPECT_EQ(root.Children()[0]->Name, "B");

    // Without a connection nothing is listed, and nothing shown is lost.
    root.Server = nullptr;
    EXPECT_THROW(root.ListAgain(), KestrixError);
    EXPECT_EQ(root.Children().size(), 1u);
}

// A failure must not look like an empty directory: both have no children, but here IsListed stays
// false.
TEST_F(ScriptedServer, FailedListingLeavesTheDirectoryUnlisted) {
    TXPObject root;
    root.Name = "\\";
    root.Server = &server;
    std::vector<PeerStep> s = Evaluate("HOME  ");
    s.push_back(Expect("L"));
    // The reply never comes: four NAKs, then the connection error.
    for (int i = 0; i < 4; ++i)
        s.push_back(Expect("\x15", 4000));
    peer.Run(s);
    EXPECT_THROW(root.GetChildren(), ConnectionError);
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_FALSE(root.IsListed());
    EXPECT_TRUE(root.Children().empty());
    EXPECT_FALSE(host.connected);
}

TEST_F(ScriptedServer, FreeMemoryIsTheReplyUnchanged) {
    // The reply is text, here a number with its unit still attached, and the caller gets it
    // unparsed.
    peer.Run({Expect("M"), Send(PtyPeer::Packet("123456_B")), Expect(kAckB)});
    EXPECT_EQ(server.GetFreeMemory(), "123456_B");
    EXPECT_EQ(peer.Finish(), "");
}

// Delete tries PURGE and turns to PGDIR when that fails, as on a directory with contents. For a
// rename, DUP RCL SWAP puts the contents below the name, PURGE (PGDIR when the last argument is
// true) removes the old variable, and STO stores the contents under the new name. Since the old
// one goes first, SAME to SAME works too.
TEST_F(ScriptedServer, DeleteAndRenameLines) {
    const struct {
        std::function<void(TXModemServer&)> act;
        std::string line;
    } cases[] = {
        {[](TXModemServer& s) { s.DeleteObject("A"); }, "'A' IFERR PURGE THEN PGDIR END"},
        {[](TXModemServer& s) { s.DeleteObject("$$$t"); }, "'$$$t' IFERR PURGE THEN PGDIR END"},
        {[](TXModemServer& s) { s.RenameObject("A", "B", false); },
         "'A' DUP RCL SWAP PURGE 'B' STO "},
        {[](TXModemServer& s) { s.RenameObject("DIR1", "DIR2", true); },
         "'DIR1' DUP RCL SWAP PGDIR 'DIR2' STO "},
        {[](TXModemServer& s) { s.RenameObject("SAME", "SAME", false); },
         "'SAME' DUP RCL SWAP PURGE 'SAME' STO "},
        {[](TXModemServer& s) { s.CreateDir("GAMES"); }, "'GAMES' CRDIR"},
    };
    for (const auto& c : cases) {
        peer.Run(Evaluate(c.line));
        c.act(server);
        EXPECT_EQ(peer.Finish(), "") << c.line;
    }
}

// Names stand between apostrophes in the command line, so one inside a name would end it early and
// the rest would run as commands. The length check counts the whole line, at most 65535: deleting
// 70000 letters adds 2 apostrophes and 27 characters, 70029 in all; the directory change adds
// HOME, two blanks and a closing blank to 65536, 65543 in all.
TEST_F(ScriptedServer, NamesTheCommandLineCannotCarryAreRefusedBeforeSending) {
    const struct {
        std::function<void(TXModemServer&)> act;
        std::string message;
    } cases[] = {
        {[](TXModemServer& s) { s.RenameObject("A", "", false); },
         "Error (Cannot rename 'A' to '': the name is empty)"},
        {[](TXModemServer& s) { s.RenameObject("A", "B' PURGE 'C", false); },
         "Error (Cannot rename 'A' to 'B' PURGE 'C': a name cannot contain an apostrophe)"},
        {[](TXModemServer& s) { s.RenameObject("A", "B C", false); },
         "Error (Cannot rename 'A' to 'B C': a name cannot contain a blank)"},
        {[](TXModemServer& s) { s.RenameObject("A", "2B", true); },
         "Error (Cannot rename 'A' to '2B': a name cannot start with a digit)"},
        {[](TXModemServer& s) { s.RenameObject("A", "B\xBB", false); },
         "Error (Cannot rename 'A' to 'B»': a name cannot contain »)"},
        {[](TXModemServer& s) { s.RenameObject("A", "B\nC", false); },
         "Error (Cannot rename 'A' to 'B%0AC': a name cannot contain %0A)"},
        // A packet the 2-byte length cannot carry: refused before the command letter goes out,
        // so the calculator never reads the next letter as a length byte.
        {[](TXModemServer& s) { s.DeleteObject(std::string(70000, 'A')); },
         "Error (Command too long (70029 bytes))"},
        {[](TXModemServer& s) { s.GetFile(std::string(65536, 'A'), "/dev/null", 1); },
         "Error (Command too long (65536 bytes))"},
        {[](TXModemServer& s) { s.ChangeDir("\\" + std::string(65536, 'A')); },
         "Error (Command too long (65543 bytes))"},
        {[](TXModemServer& s) { s.RenameObject("O'K", "B", true); },
         "Error (Cannot rename 'O'K': a name containing an apostrophe cannot be sent to the "
         "calculator)"},
        {[](TXModemServer& s) { s.DeleteObject("X' HOME 'Y"); },
         "Error (Cannot delete 'X' HOME 'Y': a name containing an apostrophe cannot be sent to "
         "the calculator)"},
        {[](TXModemServer& s) { s.CreateDir("X' HOME 'Y"); },
         "Error (Cannot create directory 'X' HOME 'Y': a name cannot contain an apostrophe)"},
        {[](TXModemServer& s) { s.CreateDir("1ST"); },
         "Error (Cannot create directory '1ST': a name cannot start with a digit)"},
    };
    for (const auto& c : cases) {
        try {
            c.act(server);
            ADD_FAILURE() << "not refused: " << c.message;
        } catch (const KestrixError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // No script runs here, so one read after the loop covers all the cases together.
    EXPECT_EQ(peer.Leftover(), "");
}

// A plain TEST, because the fixture would open a port. Each operation fails before it reports a
// status, so the host sees no call at all.
TEST(ServerOperations, WithoutAnOpenPortNothingIsSent) {
    FakeHost host;
    TXModemServer server(host);
    const std::string notConnected =
        "Error (No device connected. Check you are in Xmodem server (RShift RightArrow))";
    const std::function<void()> ops[] = {
        [&] { server.ChangeDir("\\"); },   [&] { server.ListDir("\\"); },
        [&] { server.DeleteObject("A"); }, [&] { server.RenameObject("A", "B", false); },
        [&] { server.CreateDir("A"); },
    };
    for (const auto& op : ops) {
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const KestrixError& e) {
            EXPECT_EQ(std::string(e.what()), notConnected);
        }
    }
    EXPECT_TRUE(host.Calls().empty());
}

} // namespace
} // namespace kestrix
