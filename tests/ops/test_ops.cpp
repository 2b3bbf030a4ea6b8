// The operations every front end runs, against a simulated calculator: put with each answer to
// an existing name, the safe rename, the listing tree of a directory the calculator cut short,
// and a backup restored onto another calculator; and the walk's refusals of names.
#include "Answers.h"
#include "ConnectedServer.h"
#include "SmallFiles.h"
#include "TempFolder.h"
#include "link/ops/Operations.h"
#include "link/ops/TreeCopy.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace kestrix {
namespace {

using namespace test;
namespace fs = std::filesystem;

// The variable name of HOME as the calculator holds it now.
std::string Fetch(TXModemServer& server, const std::string& name, const fs::path& folder) {
    TWalkGuard walk;
    OpObserver quiet;
    const std::string target = (folder / (name + ".fetched")).string();
    const GetResult got = GetVariable(server, walk, {}, name, target, {}, quiet);
    return got.outcome == GetResult::Outcome::Copied ? FileToString(target) : "";
}

class Turns : public PutObserver {
public:
    void Begin(const std::string& file) override { begun.push_back(file); }
    std::vector<std::string> begun;
};

using Outcome = PutFileResult::Outcome;

// A variable X exists; X.qv and NEW.qv go: NEW is stored in every case, X as the policy or the
// answer says, and a question is asked once, for X alone, before any file goes.
TEST(Operations, PutAnswersAnExistingNameByItsPolicy) {
    const struct {
        const char* what;
        ExistingName existing;
        bool answer;
        Outcome x;
        std::vector<std::string> asked;
    } cases[] = {
        {"replace", ExistingName::Replace, false, Outcome::Stored, {}},
        {"keep", ExistingName::Keep, true, Outcome::Kept, {}},
        {"ask, yes", ExistingName::Ask, true, Outcome::Stored, {"X"}},
        {"ask, no", ExistingName::Ask, false, Outcome::Kept, {"X"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tree, work;
        StringToFile(Real(1), tree / "X.qv");
        StringToFile(Real(2), work / "X.qv");
        StringToFile(Real(3), work / "NEW.qv");
        ConnectedServer<> s({"--tree", tree.Path()});
        TWalkGuard walk;
        Turns turns;
        Answers answers(c.answer);
        const PutReport put = PutFiles(s.server, walk, {work / "X.qv", work / "NEW.qv"}, {},
                                       {.existing = c.existing}, turns, &answers);
        ASSERT_EQ(put.files.size(), 2u);
        EXPECT_EQ(put.files[0].outcome, c.x);
        EXPECT_EQ(put.files[1].outcome, Outcome::Stored);
        EXPECT_TRUE(put.unconfirmed.empty());
        EXPECT_EQ(answers.asked, c.asked);
        EXPECT_EQ(turns.begun.size(), c.x == Outcome::Stored ? 2u : 1u);
        EXPECT_EQ(Fetch(s.server, "X", work.Path()), Real(c.x == Outcome::Stored ? 2 : 1));
        EXPECT_EQ(Fetch(s.server, "NEW", work.Path()), Real(3));
    }
}

// The rename refuses a name that exists, says so, and changes nothing; forced, it renames.
TEST(Operations, SafeRenameRefusesAnExistingNameUnlessForced) {
    TempFolder tree, work;
    StringToFile(Real(1), tree / "A.qv");
    StringToFile(Real(2), tree / "B.qv");
    ConnectedServer<> s({"--tree", tree.Path()});
    TWalkGuard walk;
    EditResult r = RenameEntry(s.server, walk, {}, "A", "B", false);
    EXPECT_EQ(r.outcome, EditResult::Outcome::Taken);
    EXPECT_EQ(r.why, "HOME/B already exists: nothing renamed (--force replaces it)");
    EXPECT_EQ(Fetch(s.server, "A", work.Path()), Real(1));
    EXPECT_EQ(Fetch(s.server, "B", work.Path()), Real(2));

    r = RenameEntry(s.server, walk, {}, "C", "D", false);
    EXPECT_EQ(r.outcome, EditResult::Outcome::NotListed);
    EXPECT_EQ(r.why, "HOME/C: no such variable or directory");

    r = RenameEntry(s.server, walk, {}, "A", "B", true);
    EXPECT_TRUE(r) << r.why;
    EXPECT_EQ(Fetch(s.server, "B", work.Path()), Real(1));
    EXPECT_EQ(FindEntry(s.server, walk, {}, "A").why, "HOME/A: no such variable or directory");
}

ListNode Shown(const std::string& name, int kind, int size) {
    ListNode n;
    n.name = name;
    n.kind = kind;
    n.size = size;
    return n;
}

// On the entries a front end shows (its rows) the edits make no listing and decide on those
// entries: a name not among them is NotListed and nothing changes; a name among them is
// refused for a rename unless forced. Each makes the directory current itself, unless told
// that it is already.
TEST(Operations, EditsOnShownEntriesDecideOnThemInTheirDirectory) {
    TempFolder tree, work;
    fs::create_directories(tree / "D");
    StringToFile(Real(1), tree / "D/A.qv");
    StringToFile(Real(2), tree / "D/B.qv");
    StringToFile(Real(3), tree / "D/C.qv");
    StringToFile(Real(9), tree / "A.qv"); // the same name in HOME, which must stay
    ConnectedServer<> s({"--tree", tree.Path()});
    TWalkGuard walk;
    const std::vector<ListNode> shown = {Shown("A", kindData, 10), Shown("B", kindData, 10)};

    EditResult r = RenameShownEntry(s.server, {"D"}, shown, "A", "B", false);
    EXPECT_EQ(r.outcome, EditResult::Outcome::Taken);
    EXPECT_EQ(r.why, "HOME/D/B already exists: nothing renamed (--force replaces it)");
    r = RenameShownEntry(s.server, {"D"}, shown, "C", "E", false);
    EXPECT_EQ(r.outcome, EditResult::Outcome::NotListed);
    r = DeleteShownEntry(s.server, {"D"}, shown, "C", false);
    EXPECT_EQ(r.outcome, EditResult::Outcome::NotListed);
    ASSERT_TRUE(FindEntry(s.server, walk, {"D"}, "C").entry) << "C was not to be touched";

    s.server.ChangeDir(ObjectPath({}));
    r = RenameShownEntry(s.server, {"D"}, shown, "A", "B", true);
    EXPECT_TRUE(r) << r.why;
    s.server.ChangeDir(ObjectPath({}));
    r = DeleteShownEntry(s.server, {"D"}, {Shown("C", kindData, 10)}, "C", false);
    EXPECT_TRUE(r) << r.why;
    OpObserver quiet;
    const std::string target = work / "B.fetched";
    EXPECT_EQ(GetVariable(s.server, walk, {"D"}, "B", target, {}, quiet).outcome,
              GetResult::Outcome::Copied);
    EXPECT_EQ(FileToString(target), Real(1));
    EXPECT_EQ(FindEntry(s.server, walk, {"D"}, "A").why, "HOME/D/A: no such variable or directory");
    EXPECT_EQ(FindEntry(s.server, walk, {"D"}, "C").why, "HOME/D/C: no such variable or directory");
    EXPECT_EQ(Fetch(s.server, "A", work.Path()), Real(9));
}

// A get of an entry shown by the front end copies it from its directory without a listing of
// its own; a directory is refused unless it is to be copied as one object.
TEST(Operations, GetOfAShownEntryCopiesFromItsDirectory) {
    TempFolder tree, work;
    fs::create_directories(tree / "D/SUB");
    StringToFile(Real(4), tree / "D/V.qv");
    ConnectedServer<> s({"--tree", tree.Path()});
    TWalkGuard walk;
    Turns turns;
    const std::string target = work / "V.fetched";
    // The size as the front end's listing gave it.
    const int size = FindEntry(s.server, walk, {"D"}, "V").entry->Size;
    s.server.ChangeDir(ObjectPath({}));
    GetPolicy policy;
    policy.shown = Shown("V", kindData, size);
    GetResult got = GetVariable(s.server, walk, {"D"}, "V", target, policy, turns);
    EXPECT_EQ(got.outcome, GetResult::Outcome::Copied);
    EXPECT_EQ(FileToString(target), Real(4));
    EXPECT_EQ(turns.begun, std::vector<std::string>{"V"});

    policy.shown = Shown("SUB", kindDirectory, 0);
    got = GetVariable(s.server, walk, {"D"}, "SUB", work / "SUB", policy, turns);
    EXPECT_EQ(got.outcome, GetResult::Outcome::IsDirectory);
    EXPECT_FALSE(fs::exists(work / "SUB"));
}

// A read brings the variable's object file and leaves nothing behind on the PC: no file, no
// private folder; a name not listed brings nothing. The listing carries each entry's type code.
TEST(Operations, ReadVariableLeavesNoFileBehind) {
    TempFolder tree, runtime;
    fs::create_directories(tree / "D/SUB");
    StringToFile(Real(4), tree / "D/V.qv");
    ConnectedServer<> s({"--tree", tree.Path()});
    TWalkGuard walk;
    OpObserver quiet;
    // The private folders go below a runtime folder of this test's own, where no other reader
    // of a variable makes or removes any.
    const char* shared = std::getenv("XDG_RUNTIME_DIR");
    const std::string restore = shared ? shared : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    struct Restore {
        std::string value;
        ~Restore() {
            if (value.empty())
                ::unsetenv("XDG_RUNTIME_DIR");
            else
                ::setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
        }
    } restored{restore};
    auto scratch = [] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(TempDir()))
            if (e.path().filename().string().starts_with("value-"))
                names.insert(e.path().filename().string());
        return names;
    };
    ASSERT_EQ(TempDir().rfind(runtime.Path(), 0), 0u) << TempDir();

    ReadResult read = ReadVariable(s.server, walk, {"D"}, "V", {}, quiet);
    ASSERT_TRUE(read) << read.result.why;
    EXPECT_EQ(read.data, Real(4));
    read = ReadVariable(s.server, walk, {"D"}, "W", {}, quiet);
    EXPECT_EQ(read.result.outcome, GetResult::Outcome::NotListed);
    EXPECT_EQ(read.data, "");
    EXPECT_EQ(scratch(), std::set<std::string>{});

    ListObserver heard;
    const ListNode d = ListTree(s.server, walk, {"D"}, false, heard);
    std::map<std::string, std::uint16_t> codes;
    for (const auto& e : d.children)
        codes[e.name] = e.typeCode;
    EXPECT_EQ(codes, (std::map<std::string, std::uint16_t>{{"SUB", 0x2A96}, {"V", 0x2933}}));
}

class Heard : public ListObserver {
public:
    void Listed(const std::vector<std::string>& dirs, const ListNode& dir) override {
        listed.push_back(DisplayPath(dirs) + (dir.completeness.Complete() ? "" : " (cut)"));
    }
    std::vector<std::string> listed;
};

// A directory whose listing the calculator cut at its reply limit: the tree holds what was
// shown, says that it is not all and how many there are; the rest of the tree is whole.
TEST(Operations, ListingTreeKeepsWhatAListingLacks) {
    TempFolder tree;
    fs::create_directories(tree / "BIG");
    for (int i = 1; i <= 2000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "V%04d.qv", i);
        StringToFile(Real(static_cast<unsigned char>(i)), tree / ("BIG/" + std::string(name)));
    }
    StringToFile(Real(1), tree / "SMALL.qv");
    ConnectedServer<> s({"--tree", tree.Path()});
    TWalkGuard walk;
    Heard heard;
    const ListNode root = ListTree(s.server, walk, {}, true, heard);
    EXPECT_EQ(heard.listed, (std::vector<std::string>{"HOME", "HOME/BIG (cut)"}));
    EXPECT_TRUE(root.completeness.Complete());
    ASSERT_EQ(root.children.size(), 2u);
    const ListNode& big = root.children[0];
    EXPECT_EQ(big.name, "BIG");
    EXPECT_TRUE(big.listed);
    EXPECT_EQ(big.completeness.state, ListingCompleteness::Cut);
    EXPECT_EQ(big.completeness.shown, 769u);
    EXPECT_EQ(big.completeness.total, 2000u);
    EXPECT_EQ(big.children.size(), 769u);
    EXPECT_EQ(root.children[1].name, "SMALL");
    EXPECT_FALSE(root.children[1].listed);
}

// A tree copy that keeps what it hears.
class Copy : public TreeCopyReport {
public:
    explicit Copy(TXModemServer& server)
        : server_(server) {}
    TXModemServer& Server() override { return server_; }
    TWalkGuard& Walk() override { return walk_; }
    void TransferFailed() override {}
    void Begin(const std::string&) override {}
    void Copied(const std::string& verb, const std::string& shown, const TransferResult&) override {
        copied.push_back(verb + " " + shown);
    }
    void PartFailed(const std::string& text) override { failed.push_back(text); }
    void Skipped(const SkippedDirectory& skipped) override { failed.push_back(skipped.what()); }
    [[noreturn]] void Stop(const std::string& why) override { throw KestrixError(why); }
    std::string Path(const std::string& text) const override { return text; }
    std::string Reason(const std::string& text) const override { return text; }

    std::vector<std::string> copied, failed;

private:
    TXModemServer& server_;
    TWalkGuard walk_;
};

// A backup restored onto an empty calculator gives it the same tree: a second backup is the
// same folder, byte for byte.
TEST(Operations, BackupRestoredOntoAnotherCalculatorIsTheSameTree) {
    TempFolder tree, empty, work;
    StringToFile(Real(1), tree / "X.qv");
    fs::create_directories(tree / "DIR/SUB");
    StringToFile(Real(2), tree / "DIR/Y.qv");
    StringToFile(Real(3), tree / "DIR/SUB/Z.qv");
    {
        ConnectedServer<> s({"--tree", tree.Path()});
        Copy backup(s.server);
        BackupTree(backup, {}, work / "first");
        EXPECT_TRUE(backup.failed.empty()) << backup.failed.front();
        EXPECT_EQ(backup.copiedCount, 3);
    }
    const auto first = Tree(work / "first");
    EXPECT_EQ(first.at("X.qv"), Real(1));
    EXPECT_EQ(first.at("DIR/SUB/Z.qv"), Real(3));

    ConnectedServer<> s({"--tree", empty.Path()});
    Copy restore(s.server);
    RestoreTree(restore, {}, work / "first");
    EXPECT_TRUE(restore.failed.empty()) << restore.failed.front();
    EXPECT_EQ(restore.copied, (std::vector<std::string>{"restored HOME/X", "restored HOME/DIR/Y",
                                                        "restored HOME/DIR/SUB/Z"}));
    Copy again(s.server);
    BackupTree(again, {}, work / "second");
    EXPECT_EQ(Tree(work / "second"), first);
}

TEST(TreeWalk, NamesTheCalculatorCannotEnterAndBackupClashes) {
    EXPECT_EQ(UnaddressableReason("GAMES"), "");
    EXPECT_EQ(UnaddressableReason("home"), "");
    EXPECT_EQ(UnaddressableReason("A'B"), "its name holds a quote");
    EXPECT_EQ(UnaddressableReason("A\tB"), "its name holds a control character");

    TItemList entries;
    auto add = [&](const std::string& name, int kind) {
        auto e = std::make_unique<TXPObject>();
        e->Name = name;
        e->Kind = kind;
        entries.push_back(std::move(e));
    };
    add("X", kindData);
    add("X.qv", kindDirectory); // the folder X.qv would take the place of the file X.qv
    add("Y", kindProgram);
    add("Y", kindData);      // a duplicate
    add("X", kindDirectory); // a folder X beside the file X.qv is fine
    const auto clashes = BackupNameClashes(entries);
    EXPECT_EQ(clashes, (std::map<std::size_t, std::size_t>{{1, 0}, {3, 2}}));
}

} // namespace
} // namespace kestrix
