// kestrix-cli when things go wrong on purpose: directories the calculator cannot enter, name
// clashes and a full disk in a backup, signals in the middle of a command, hostile local files
// for fix, a cut-short manual receive, and "--".
#include "CliTest.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::test {
namespace {

namespace fs = std::filesystem;

class CliRobust : public CliTest {
protected:
    CliRobust() { env = {"TMPDIR=" + tmp.Path()}; }
    TempFolder tmp; // the tool's private temporary folder lives here
};

// Directories whose change of directory cannot work (the calculator stays where it was and its
// listing would be taken for theirs) are skipped by name; ls -R and backup end, and every
// saved file comes from its own folder.
TEST_F(CliRobust, WalksSkipDirectoriesTheCalculatorCannotEnter) {
    const struct {
        const char* folder; // as qvsim loads it (%XX escapes a byte)
        std::string name;   // as the tool shows it, and takes it typed
        std::string why;
    } cases[] = {
        {"A%20B", "A B", "its name holds a blank"},
        {"A%5CB", "A%5CB", "its name holds a backslash"},  // a backslash would read as a separator
        {"A%0AB", "A%0AB", "its name holds a line break"}, // shown escaped, never raw
        {"HOME", "HOME", "its name is the calculator's command HOME"},
        {"UPDIR", "UPDIR", "its name is the calculator's command UPDIR"},
        {"%", "", "its name is empty"},
        // DUP fails on the calculator's empty stack: the calculator stays in HOME and lists it.
        {"DUP", "DUP", "the calculator lists it as HOME"},
    };
    TempFolder tree;
    StringToFile(Real(1), tree / "TOP.qv");
    fs::create_directory(tree / "GOOD");
    StringToFile(Real(2), tree / "GOOD/IN.qv");
    for (const auto& c : cases) {
        fs::create_directory(tree / c.folder);
        StringToFile(Real(3), tree / (std::string(c.folder) + "/LOST.qv"));
        fs::create_directory(tree / (std::string(c.folder) + "/DEEP"));
    }
    Qvsim sim({"--tree", tree.Path()});

    CliResult r = Run({"ls", "-R"}, sim);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("HOME/GOOD:\nIN\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("LOST"), std::string::npos) << r.out;
    for (const auto& c : cases)
        EXPECT_NE(r.err.find("HOME/" + c.name + ": skipped, "), std::string::npos)
            << c.folder << "\n"
            << r.err;

    r = Run({"backup", work / "b"}, sim);
    EXPECT_EQ(r.status, 1) << r.err;
    for (const auto& c : cases)
        EXPECT_NE(r.err.find("HOME/" + c.name + ": skipped, "), std::string::npos)
            << c.folder << "\n"
            << r.err;
    const auto saved = Tree(work / "b");
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved.at("TOP.qv"), Real(1));
    EXPECT_EQ(saved.at("GOOD"), "<dir>");
    EXPECT_EQ(saved.at("GOOD/IN.qv"), Real(2));
}

// A variable X beside a directory X.qv would be the same file; the first in the listing is
// saved, the other reported, the rest saved.
TEST_F(CliRobust, BackupReportsANameClashAndSavesTheRest) {
    TempFolder tree;
    StringToFile(Real(1), tree / "X.qv");
    fs::create_directory(tree / "X%2Eqv"); // qvsim loads it as the directory X.qv
    StringToFile(Real(2), tree / "X%2Eqv/IN.qv");
    StringToFile(Real(3), tree / "Z.qv");
    Qvsim sim({"--tree", tree.Path()});
    const CliResult r = Run({"backup", work / "b"}, sim);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("clashes with"), std::string::npos) << r.err;
    const auto saved = Tree(work / "b");
    EXPECT_EQ(saved.count("Z.qv"), 1u) << r.err;
    EXPECT_EQ(saved.at("Z.qv"), Real(3));
    EXPECT_EQ(saved.count("X.qv"), 1u);
}

// A full disk ends the backup at the first file that does not fit: nothing more is asked of
// the calculator.
TEST_F(CliRobust, FullDiskEndsTheBackupAtOnce) {
    const std::string disk = work / "disk";
    fs::create_directory(disk);
    if (::getuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=48k") != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    Qvsim sim;
    const CliResult r = Run({"backup", disk + "/b"}, sim);
    ::umount(disk.c_str());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("HOME/BIG: No space left on device; backup stopped"), std::string::npos)
        << r.err;
    EXPECT_TRUE(sim.LogLines("eval HOME  GAMES").empty()) << "the backup went on after BIG";
}

// Ctrl-C, SIGTERM or SIGHUP in the middle of a multi-file command cancel the transfer and end
// the command: no later file is asked for, no partial or temporary file is left.
TEST_F(CliRobust, SignalsEndTheWholeCommand) {
    const struct {
        const char* what;
        int sig;
        std::vector<std::string> args;
        std::string waitFor; // log line prefix that shows the moment to signal
        std::string never;   // log line prefix that must not appear afterwards
    } cases[] = {
        {"SIGINT during get A B",
         SIGINT,
         {"get", "BIG", "NOTE", "-o", "OUT"},
         "block-out 3 ",
         "packet-in NOTE"},
        {"SIGTERM during get A B",
         SIGTERM,
         {"get", "BIG", "NOTE", "-o", "OUT"},
         "block-out 3 ",
         "packet-in NOTE"},
        // BIG is the last variable of HOME; the subdirectories would follow.
        {"SIGTERM during backup", SIGTERM, {"backup", "OUT"}, "block-out 3 ", "eval HOME  GAMES"},
        {"SIGHUP during backup", SIGHUP, {"backup", "OUT"}, "block-out 3 ", "eval HOME  GAMES"},
        {"SIGINT during put A B",
         SIGINT,
         {"put", "DEMO/BIG.qv", "DEMO/NOTE.qv"},
         "block-in 3 ",
         "packet-in NOTE"},
        // The identification copy is the connect's own transfer.
        {"SIGINT during connect", SIGINT, {"get", "NOTE", "-o", "OUT"}, "packet-in $$$t", "cmd L"},
    };
    // The demo calculator's variables as files, to be sent.
    const std::string demo = work / "demo";
    { Qvsim dumper({"--dump-tree", demo}); }
    for (const auto& c : cases) {
        Qvsim sim({"--baud", "9600"});
        const std::string out = work / "out";
        fs::create_directories(out);
        std::vector<std::string> args;
        for (const auto& a : c.args)
            args.push_back(a == "OUT" ? out : a.starts_with("DEMO/") ? demo + a.substr(4) : a);
        auto running = Start(args, sim);
        ASSERT_TRUE(sim.WaitForLog(c.waitFor, std::chrono::seconds(60))) << c.what;
        ::kill(running.pid, c.sig);
        const auto started = std::chrono::steady_clock::now();
        const CliResult r = WaitCli(running);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(9)) << c.what;
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find("kestrix-cli: cancelled"), std::string::npos) << c.what << r.err;
        EXPECT_EQ(r.err.find("Connection error"), std::string::npos) << c.what << r.err;
        // The identification copy is one short block: it may be over before the signal lands.
        if (c.never != "cmd L") {
            EXPECT_TRUE(sim.WaitForLog("can-in")) << c.what << ": no CAN reached the calculator";
        }
        // A command that went on would show within moments; give it 300 ms to fail the test.
        EXPECT_FALSE(sim.WaitForLog(c.never, std::chrono::milliseconds(300)))
            << c.what << ": the command went on";
        // Files fetched before the signal are whole; BIG, cut off, must leave nothing behind.
        for (const auto& e : fs::recursive_directory_iterator(out)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name != "BIG.qv" && name[0] != '.') << c.what << ": left " << e.path();
        }
        for (const auto& e : fs::recursive_directory_iterator(tmp.Path()))
            EXPECT_TRUE(e.is_directory()) << c.what << ": left " << e.path();
        fs::remove_all(out);
    }
}

// Outside a transfer SIGTERM ends the command with status 1, and what it printed so far is
// not lost in a buffer.
TEST_F(CliRobust, SigtermBetweenTransfersFlushesTheOutput) {
    Qvsim sim;
    auto running = Start({"ls", "-R"}, sim);
    sim.WaitForLog("eval HOME  GAMES ", std::chrono::seconds(12));
    ::kill(running.pid, SIGTERM);
    const CliResult r = WaitCli(running);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.rfind("HOME:\nGAMES/\nMATH/\nHELLO\n", 0), 0u) << r.out;
    EXPECT_NE(r.err.find("kestrix-cli: cancelled"), std::string::npos) << r.err;
}

// fix trims object files only, in place through a link and keeping the mode; everything else
// is refused quickly and left as it was.
TEST_F(CliRobust, FixRefusesWhatIsNoObjectFileAndTrimsInPlace) {
    const std::string padded = Real(5) + std::string(100, '\x1A');
    StringToFile(padded, work / "obj.qv");
    ::chmod((work / "obj.qv").c_str(), 0640);
    fs::create_symlink(work / "obj.qv", work / "link.qv");
    const std::string text(1740, 'a');
    StringToFile(text, work / "notes.txt");
    ::mkfifo((work / "fifo").c_str(), 0600);
    {
        std::ofstream big(work / "huge.qv");
        big << "QVQVT1";
    }
    fs::resize_file(work / "huge.qv", 20'000'000); // sparse

    const struct {
        const char* what;
        std::string file;
        int status;
        std::string err;
    } cases[] = {
        {"text file", work / "notes.txt", 1, "does not start with QVQV"},
        {"device", "/dev/zero", 1, "not a regular file"},
        {"fifo", work / "fifo", 1, "not a regular file"},
        {"too large", work / "huge.qv", 1, "larger than any object"},
        {"through a link", work / "link.qv", 0, ""},
    };
    for (const auto& c : cases) {
        const CliResult r = RunCli({"fix", c.file}, "", config.Path());
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << "\n" << r.err;
    }
    EXPECT_EQ(FileToString(work / "notes.txt"), text);
    EXPECT_TRUE(fs::is_symlink(work / "link.qv"));
    EXPECT_EQ(FileToString(work / "obj.qv"), Real(5).substr(0, 19)); // 21 nibbles -> 19 bytes
    struct stat st {};
    ASSERT_EQ(::stat((work / "obj.qv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A manual receive has no size to go by: bytes that do not walk to a whole object are refused
// (nothing written) unless --raw keeps them as they came.
TEST_F(CliRobust, ReceiveRefusesAnIncompleteObjectUnlessRaw) {
    TempFolder tree;
    // A string whose length field points far past its data: no walk can complete it.
    StringToFile(std::string("QVQVT1\0\0\x2C\x2A\xF0\xFF\x0F", 13) + "ABC", tree / "CUT.qv");
    for (const bool raw : {false, true}) {
        Qvsim sim({"--tree", tree.Path()}, true);
        std::vector<std::string> args = {"--port", sim.Port(), "--yes", "receive"};
        if (raw)
            args.push_back("--raw");
        args.push_back(work / "cut.qv");
        auto receive = StartCli(args, sim.Port(), config.Path());
        sim.Control("xsend CUT");
        const CliResult r = WaitCli(receive);
        EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok xsend CUT");
        if (raw) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(fs::file_size(work / "cut.qv"), 128u); // one block, padding and all
        } else {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("do not hold a complete object"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(work / "cut.qv"));
        }
    }
}

// --check asks for a CRC; a calculator that knows only the sum gets NAK after three requests.
// Either way the copy is the same.
TEST_F(CliRobust, CheckOptionAsksForACrcAndFallsBack) {
    const struct {
        std::vector<std::string> sim;
        std::string check;
        std::string start; // the simulator's log line for the start byte it took
    } cases[] = {
        {{}, "crc", "start C"},
        {{}, "kermit", "start D"},
        {{"--sum-only"}, "crc", "start NAK"},
    };
    std::string first;
    for (const auto& c : cases) {
        Qvsim sim(c.sim);
        const CliResult r = Run({"--check", c.check, "get", "NOTE", "-o", work / "n.qv"}, sim);
        ASSERT_EQ(r.status, 0) << c.check << "\n" << r.err;
        // The identification copy comes first; NOTE is the second transfer.
        const auto starts = sim.LogLines("start ");
        ASSERT_EQ(starts.size(), 2u) << c.check;
        EXPECT_EQ(starts[1], c.start) << c.check;
        const std::string copy = FileToString(work / "n.qv");
        if (first.empty())
            first = copy;
        EXPECT_EQ(copy, first) << c.check;
    }
    EXPECT_EQ(RunCli({"--check", "md5", "ports"}, "", config.Path()).status, 2);
}

// With several calculators each connection asks for the same check.
TEST_F(CliRobust, CheckOptionReachesEveryPort) {
    Qvsim a, b({"--sum-only"});
    const CliResult r = RunCli({"--port", a.Port(), "--port", b.Port(), "--check", "crc", "get",
                                "NOTE", "-o", work.Path()},
                               a.Port() + ":" + b.Port(), config.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(a.LogLines("start ").back(), "start C");
    EXPECT_EQ(b.LogLines("start ").back(), "start NAK"); // after three unanswered requests
}

// No walk goes deeper than 64 directories: the calculator's memory never holds a deeper tree.
TEST_F(CliRobust, PathsDeeperThanTheWalkLimitAreRefused) {
    Qvsim sim;
    std::string deep = "HOME";
    for (int i = 0; i < 65; ++i)
        deep += "/D";
    const CliResult r = Run({"ls", deep}, sim);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("not entered, deeper than 64 levels"), std::string::npos) << r.err;
    EXPECT_TRUE(sim.LogLines("cmd L").empty()) << "nothing is listed";
}

// A file that grows past the process's size limit fails its write (SIGXFSZ is ignored): the
// copy fails with the write error, the old file stays, no temporary file is left.
TEST_F(CliRobust, FileSizeLimitFailsTheCopyCleanly) {
    Qvsim sim;
    StringToFile("old", work / "BIG.qv");
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    limit.rlim_cur = 10000;
    ::setrlimit(RLIMIT_FSIZE, &limit); // inherited by the tool only: this process writes nothing
    const CliResult r = Run({"get", "BIG", "-o", work.Path()}, sim);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Cannot write to file " + (work / "BIG.qv") + " " + std::to_string(EFBIG)),
              std::string::npos)
        << r.err;
    EXPECT_EQ(FileToString(work / "BIG.qv"), "old");
    EXPECT_EQ(Tree(work.Path()).size(), 1u);
}

// "--" ends the options: a file whose name starts with a dash can be sent, and the options
// given before "--" still count, on one port and on several.
TEST_F(CliRobust, DoubleDashEndsTheOptions) {
    Qvsim sim, other;
    const auto cwd = fs::current_path();
    fs::current_path(work.Path());
    StringToFile(Real(7), "-dash.qv");
    const CliResult put = Run({"put", "--", "-dash.qv"}, sim);
    fs::create_directory("one");
    const CliResult get = Run({"get", "-o", "one", "--", "NOTE", "X"}, sim);
    const CliResult many = Run({"get", "-o", "many", "--", "NOTE"}, {&sim, &other});
    fs::current_path(cwd);
    EXPECT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(sim.LogLines("stored HOME/-dash ").size(), 1u) << put.err;
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(many.status, 0) << many.err;
    const auto files = Tree(work.Path());
    for (const char* file : {"one/NOTE.qv", "one/X.qv"})
        EXPECT_TRUE(files.count(file)) << file;
    size_t copies = 0;
    for (const auto& [path, contents] : files)
        copies += path.starts_with("many/") && path.ends_with("/NOTE.qv");
    EXPECT_EQ(copies, 2u);
    EXPECT_FALSE(files.count("NOTE.qv")) << "written into the current folder";
}

} // namespace
} // namespace kestrix::test
