// kestrix-cli and listings the calculator cut at its reply limit (10 000 bytes, so 769 entries
// of five-letter names): ls, backup and restore say so and fail, and a listing that is only
// near the limit is confirmed by the calculator's count. And a backup or restore that loses
// the line ends there and says what was saved and what was not.
#include "CliTest.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace kestrix::test {
namespace {

namespace fs = std::filesystem;

// count variables V0001, V0002, ... in folder.
void FillFolder(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "V%04d.qv", i);
        StringToFile(Real(static_cast<unsigned char>(i)), folder / name);
    }
}

// A name of length characters starting with tag. 38 of 252 characters (the longest whose
// NAME.qv a file system takes) fill a listing to 9880 bytes, 48 of 200 to 9984: within one
// entry's length of the limit. A backup's temporary file name needs room beyond NAME.qv.
std::string LongName(int tag, size_t length = 252) {
    char head[8];
    std::snprintf(head, sizeof head, "L%02d", tag);
    return head + std::string(length - 3, 'x');
}

// An object file holding a string of n bytes: large enough to take several blocks.
std::string StringFile(size_t n) {
    const auto length = static_cast<unsigned>(5 + 2 * n); // in nibbles, the field included
    std::string file = "QVQVT1-R";
    file += '\x2C'; // prologue 02A2C, least significant nibble first
    file += '\x2A';
    file += static_cast<char>((length & 0xF) << 4);
    file += static_cast<char>((length >> 4) & 0xFF);
    file += static_cast<char>((length >> 12) & 0xFF);
    return file + std::string(n, 'S');
}

size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class CliListing : public CliTest {};

TEST_F(CliListing, APutIntoACutDirectorySaysWhyTheListingCannotConfirmIt) {
    TempFolder tree;
    FillFolder(tree / "BIG", 2000);
    StringToFile(Real(7), work / "NEWV.qv");
    // A put in a CRC is not fetched back: only the listing could confirm it.
    Qvsim sim({"--tree", tree.Path(), "--start-byte", "C"});
    const CliResult r = Run({"put", "--to", "HOME/BIG", work / "NEWV.qv"}, sim);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("HOME/BIG/NEWV: not confirmed: the calculator's listing of the directory "
                         "is incomplete and does not show it"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(sim.LogLines("stored HOME/BIG/NEWV ").size(), 1u);
}

TEST_F(CliListing, LsSaysTheCalculatorCutTheListingAndFails) {
    TempFolder tree;
    StringToFile(Real(1), tree / "SMALL.qv");
    FillFolder(tree / "BIG", 2000);
    TempFolder dump;
    {
        Qvsim sim({"--tree", tree.Path(), "--dump-tree", dump.Path()});

        CliResult r = Run({"ls"}, sim); // HOME itself is whole
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "BIG/\nSMALL\n");
        EXPECT_TRUE(sim.LogLines("eval '$$$n'").empty()) << "a short listing costs nothing more";

        r = Run({"ls", "-l", "HOME/BIG"}, sim);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(Lines(r.out), 769u); // what was listed is printed all the same
        EXPECT_NE(r.out.find("V0769"), std::string::npos);
        EXPECT_EQ(
            r.err,
            "kestrix-cli: HOME/BIG: this listing is incomplete (769 of 2000 entries shown)\n");

        r = Run({"ls", "-R"}, sim);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("HOME/BIG: this listing is incomplete (769 of 2000 entries shown)"),
                  std::string::npos)
            << r.err;

        r = Run({"ls", "--json", "-R"}, sim);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.out.find("], \"incomplete\": {\"shown\": 769, \"total\": 2000}}"),
                  std::string::npos)
            << r.out.substr(r.out.size() - 200);
        EXPECT_EQ(r.out.find("$$$"), std::string::npos);
        sim.Stop();
    }
    // The count's variable went each time.
    const auto left = Tree(dump.Path());
    EXPECT_EQ(left.size(), 2002u);
    EXPECT_EQ(left.count("BIG/$$$n.qv"), 0u);
}

// 38 long names take the reply within one entry's length of the limit: the calculator's count
// confirms that nothing is missing. A count left by an earlier run that lost the line is removed
// and not shown.
TEST_F(CliListing, NearTheLimitButWholeIsConfirmedByTheCount) {
    TempFolder tree;
    for (int i = 0; i < 38; ++i)
        StringToFile(Real(static_cast<unsigned char>(i)), tree / (LongName(i) + ".qv"));
    StringToFile(Real(99), tree / "$$$n.qv");
    TempFolder dump;
    Qvsim sim({"--tree", tree.Path(), "--dump-tree", dump.Path()});
    const CliResult r = Run({"ls"}, sim);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Lines(r.out), 38u) << r.out;
    EXPECT_EQ(r.out.find("$$$"), std::string::npos);
    EXPECT_FALSE(sim.LogLines("eval '$$$n' IFERR PURGE").empty()) << "the count was asked for";
    sim.Stop();
    const auto left = Tree(dump.Path());
    EXPECT_EQ(left.size(), 38u);
    EXPECT_EQ(left.count("$$$n.qv"), 0u);
}

// A backup saves what the cut listing shows and fails naming the directory. A restore into
// that directory sends its files but enters no folder whose name the listing does not show:
// the calculator's unseen ZZ is a variable, and entering it would evaluate it.
TEST_F(CliListing, BackupAndRestoreOfACutDirectoryFailNamingIt) {
    TempFolder tree;
    for (int i = 0; i < 49; ++i)
        StringToFile(Real(static_cast<unsigned char>(i)), tree / (LongName(i, 200) + ".qv"));
    StringToFile(Real(77), tree / "ZZ.qv");
    TempFolder dump;
    Qvsim sim({"--tree", tree.Path(), "--dump-tree", dump.Path()});

    CliResult r = Run({"-q", "backup", work / "b"}, sim);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "kestrix-cli: HOME: this listing is incomplete (48 of 50 entries shown); the "
                     "entries it does not show were not saved\n");
    const auto saved = Tree(work / "b");
    EXPECT_EQ(saved.size(), 48u);
    EXPECT_EQ(saved.count(LongName(47, 200) + ".qv"), 1u);
    EXPECT_EQ(saved.at(LongName(0, 200) + ".qv"), Real(0));

    const fs::path src = work / "src";
    fs::create_directories(src / "ZZ");
    StringToFile(Real(5), src / "NEW.qv");
    StringToFile(Real(6), src / "ZZ/IN.qv");
    r = Run({"-q", "restore", src}, sim);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("HOME: this listing is incomplete (48 of 50 entries shown); folders "
                         "whose names it does not show were not restored"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("/src/ZZ: not restored, the incomplete listing of HOME does not show "
                         "ZZ, which may be a variable there"),
              std::string::npos)
        << r.err;
    sim.Stop();
    const auto after = Tree(dump.Path());
    // Stored at its object's true size: the file has one padding byte more.
    const std::string stored = after.at("NEW.qv");
    EXPECT_EQ(stored, Real(5).substr(0, stored.size()));
    EXPECT_LE(Real(5).size() - stored.size(), 1u);
    EXPECT_EQ(after.at("ZZ.qv"), Real(77)); // untouched, never entered
    EXPECT_EQ(after.count("IN.qv"), 0u);
    EXPECT_EQ(after.count("$$$n.qv"), 0u);
    EXPECT_EQ(after.size(), 51u);
}

// The calculator stops answering in the middle of B: the backup ends there, asks nothing more
// of it, and says what was saved and what was not.
TEST_F(CliListing, BackupEndsAtTheLostLine) {
    TempFolder tree;
    StringToFile(Real(1), tree / "A.qv");
    StringToFile(StringFile(3000), tree / "B.qv");
    StringToFile(Real(3), tree / "C.qv");
    fs::create_directory(tree / "SUB");
    StringToFile(Real(4), tree / "SUB/D.qv");
    Qvsim sim({"--tree", tree.Path(), "--stall-after", "2"});
    const CliResult r = Run({"-q", "backup", work / "b"}, sim);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "kestrix-cli: HOME/B: the connection to the calculator was lost; backup "
                     "stopped after saving 1 file. Not saved: HOME/B and 1 more variable of HOME; "
                     "HOME/SUB/ and everything in it\n");
    const auto saved = Tree(work / "b");
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.at("A.qv"), Real(1));
    const auto log = sim.Log();
    const size_t stalled = FindLogLine(log, "info stalled");
    ASSERT_NE(stalled, std::string::npos);
    EXPECT_EQ(FindLogLine(log, "cmd", stalled), std::string::npos)
        << "a command went out after the line was lost: " << log[FindLogLine(log, "cmd", stalled)];
}

// The calculator vanishes while B is sent: the restore ends there.
TEST_F(CliListing, RestoreEndsAtTheLostLine) {
    const fs::path src = work / "src";
    fs::create_directories(src / "SUB");
    StringToFile(Real(1), src / "A.qv");
    StringToFile(StringFile(3000), src / "B.qv");
    StringToFile(Real(3), src / "C.qv");
    StringToFile(Real(4), src / "SUB/D.qv");
    Qvsim sim({"--vanish-after", "2"});
    const CliResult r = Run({"-q", "restore", src}, sim);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string s = src.string();
    EXPECT_EQ(r.err, "kestrix-cli: " + s +
                         "/B.qv: the connection to the calculator was lost; restore stopped after "
                         "sending 1 file. Not sent: " +
                         s + "/B.qv and 1 more file of " + s + "; " + s +
                         "/SUB/ and everything in it\n");
}

} // namespace
} // namespace kestrix::test
