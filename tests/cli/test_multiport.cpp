// kestrix-cli on several simulated calculators at once: every port gets the command, a failing
// calculator fails alone, and the files of different calculators never mix.
#include "CliTest.h"
#include "cli/MultiPort.h"
#include "link/jobs/PortRunner.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>

namespace kestrix::test {
namespace {

namespace fs = std::filesystem;

using MultiPort = CliTest;

// A port's folder takes the last component of its path. When two ports share that component, both
// fall back to the whole path with its inner slashes turned into underscores, so /tmp/a/calc gives
// tmp_a_calc.
TEST(PortFolders, LastComponentUnlessTwoPortsShareIt) {
    EXPECT_EQ(PortFolderNames({"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_A1-if00-port0"}),
              (std::vector<std::string>{"ttyUSB0", "usb-FTDI_A1-if00-port0"}));
    EXPECT_EQ(PortFolderNames({"/tmp/a/calc", "/tmp/b/calc"}),
              (std::vector<std::string>{"tmp_a_calc", "tmp_b_calc"}));
    // Nothing of a port's name can lead out of DEST.
    for (const char* port : {"..", "/dev/..", "-rf", ".hidden", "a\nb", ""}) {
        const std::string name = PortFolderName(port);
        EXPECT_TRUE(IsSafeFileName(name)) << port << " -> " << name;
        EXPECT_NE(name[0], '.') << port;
    }
}

TEST(PortSelection, NamedPortsThenPatternMatchesThenAll) {
    const std::vector<std::string> listed = {"/dev/serial/by-id/usb-A", "/dev/serial/by-id/usb-B",
                                             "/dev/ttyS0"};
    cli::MultiPortRequest r;
    // The same port named twice must come out once. It also comes first in the result although the
    // listing has it last, because named ports go ahead of pattern matches.
    r.ports = {"/dev/ttyS0", "/dev/ttyS0"};
    r.globs = {"/dev/serial/by-id/*"};
    EXPECT_EQ(cli::SelectPorts(r, listed),
              (std::vector<std::string>{"/dev/ttyS0", "/dev/serial/by-id/usb-A",
                                        "/dev/serial/by-id/usb-B"}));
    // '*' does not cross a '/'.
    r = {};
    r.globs = {"/dev/*"};
    EXPECT_EQ(cli::SelectPorts(r, listed), std::vector<std::string>{"/dev/ttyS0"});
    r = {};
    r.all = true;
    EXPECT_EQ(cli::SelectPorts(r, listed), listed);
    r.all = false;
    // A pattern without a match throws instead of giving an empty selection, so a command cannot
    // run on no calculator at all and pass for a success.
    r.globs = {"/dev/ttyUSB*"};
    EXPECT_THROW(cli::SelectPorts(r, listed), std::invalid_argument);
    r = {};
    // The word auto is refused beside another port, even though that other port is listed and
    // valid.
    r.ports = {"/dev/ttyS0", "auto"};
    EXPECT_THROW(cli::SelectPorts(r, listed), std::invalid_argument);
}

TEST_F(MultiPort, PutOfTwoFilesReachesFourCalculatorsByteExact) {
    // Two real objects from one calculator.
    {
        // The simulator that supplies the two files lives only in this block, so it is gone before
        // the four receivers start.
        Qvsim source;
        ASSERT_EQ(Run({"get", "NOTE", "BIG", "-o", work.Path()}, source).status, 0);
    }
    std::vector<std::unique_ptr<Qvsim>> sims;
    std::vector<const Qvsim*> all;
    for (int i = 0; i < 4; ++i) {
        // Each simulator dumps its memory into a numbered folder of its own, dump0 to dump3, which
        // lets the end of the test compare them one by one.
        sims.push_back(std::make_unique<Qvsim>(
            std::vector<std::string>{"--dump-tree", work / ("dump" + std::to_string(i))}));
        all.push_back(sims.back().get());
    }
    // By pattern, as qvsim --count names its calculators: DIR/calc-1 ... DIR/calc-4. No port
    // is listed at all; the pattern names the terminals by itself.
    fs::create_directory(work / "room");
    for (int i = 0; i < 4; ++i)
        fs::create_symlink(sims[i]->Port(), work / ("room/calc-" + std::to_string(i + 1)));
    // The files go to HOME/MATH while the calculators' own NOTE and BIG stay in HOME, so each dump
    // holds the original and the copy side by side.
    const CliResult r = Run({"--ports", work / "room/calc-*", "put", work / "NOTE.qv",
                             work / "BIG.qv", "--to", "HOME/MATH"},
                            {}, false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("4 of 4 calculators succeeded"), std::string::npos) << r.err;
    for (int i = 0; i < 4; ++i) {
        // Without a terminal each finished step is a line of its own, prefixed with the port.
        const std::string port = work / ("room/calc-" + std::to_string(i + 1));
        EXPECT_NE(r.err.find(port + ": sent NOTE.qv\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(port + ": sent BIG.qv\n"), std::string::npos) << r.err;
        // Exactly one line per object shows that nothing was sent twice. The blank after the name
        // keeps objects whose names merely begin with NOTE from being counted.
        EXPECT_EQ(sims[i]->LogLines("stored HOME/MATH/NOTE ").size(), 1u);
        EXPECT_EQ(sims[i]->LogLines("stored HOME/MATH/BIG ").size(), 1u);
    }
    for (int i = 0; i < 4; ++i) {
        // The simulator is stopped before its dump is read, so the comparison sees the final state
        // of the memory.
        sims[i]->Stop();
        const fs::path dump = work / ("dump" + std::to_string(i));
        // Stored as the calculator holds its own objects: the same bytes as the originals.
        EXPECT_TRUE(FileToString(dump / "MATH/NOTE.qv") == FileToString(dump / "NOTE.qv"));
        EXPECT_TRUE(FileToString(dump / "MATH/BIG.qv") == FileToString(dump / "BIG.qv"));
    }
}

// put -n on several ports: each calculator keeps what it has and gets the rest.
TEST_F(MultiPort, PutNoClobberKeepsWhatEachCalculatorHas) {
    TempFolder empty;
    // One calculator starts with the default memory, which has a NOTE, and the other with an empty
    // tree. The same command must therefore skip NOTE on the first and store it on the second.
    Qvsim full, blank({"--tree", empty.Path()});
    StringToFile(Real(3), work / "NOTE.qv");
    StringToFile(Real(4), work / "NEW.qv");
    const CliResult r = Run({"put", "-n", work / "NOTE.qv", work / "NEW.qv"}, {&full, &blank});
    // Keeping an existing object is no failure: the status stays 0, and NEW still follows the
    // skipped NOTE.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(full.Port() + ": HOME/NOTE exists: not replaced\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(full.LogLines("stored HOME/NOTE ").size(), 0u);
    EXPECT_EQ(full.LogLines("stored HOME/NEW ").size(), 1u);
    EXPECT_EQ(blank.LogLines("stored HOME/NOTE ").size(), 1u);
    EXPECT_EQ(blank.LogLines("stored HOME/NEW ").size(), 1u);
}

TEST_F(MultiPort, NoisyCopiesSayWhatTheComparisonFound) {
    // Only one of the two lines refuses a block, so the remark about noise must appear for that
    // port and not for its neighbour.
    Qvsim noisy({"--refuse-block", "3"}), clean;
    const CliResult got =
        Run({"--check", "sum", "get", "BIG", "-o", work / "dest"}, {&noisy, &clean});
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_NE(got.err.find(noisy.Port() + ": copied BIG (BIG: the line is noisy"),
              std::string::npos)
        << got.err;
    // The newline directly after the name proves that the clean port's message carries no remark
    // in brackets.
    EXPECT_NE(got.err.find(clean.Port() + ": copied BIG\n"), std::string::npos) << got.err;

    // Folder names come in the order of the ports given, so index 1 is the clean calculator's
    // folder. Its copy of BIG is the file sent in the second half.
    const std::string big =
        (fs::path(work / "dest") / PortFolderNames({noisy.Port(), clean.Port()})[1] / "BIG.qv")
            .string();
    Qvsim noisyPut({"--refuse-block", "2"}), cleanPut;
    const CliResult sent = Run({"put", big}, {&noisyPut, &cleanPut});
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_NE(sent.err.find(noisyPut.Port() + ": sent BIG.qv (BIG: the line is noisy"),
              std::string::npos)
        << sent.err;
    EXPECT_NE(sent.err.find(cleanPut.Port() + ": sent BIG.qv\n"), std::string::npos) << sent.err;
    // After a noisy put the variable is fetched back and compared with the file, and the message
    // must report the result of that comparison.
    EXPECT_NE(sent.err.find("the variable fetched back matches the file)"), std::string::npos)
        << sent.err;
}

TEST_F(MultiPort, SilentAndVanishingCalculatorsFailAloneAndLeaveNoFiles) {
    // The two failing calculators are passed between the two good ones, so in the folder list
    // below indexes 0 and 3 are the good ones and 1 and 2 the failing ones.
    Qvsim good1, good2, silent({"--silent"}), vanishing({"--vanish-after", "2"});
    const CliResult r =
        Run({"get", "BIG", "NOTE", "-o", work / "dest"}, {&good1, &silent, &vanishing, &good2});
    // Two failures out of four are enough for status 1, while the summary still counts the two
    // successes.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("2 of 4 calculators succeeded"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  " + silent.Port() + ": failed: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no calculator answered"), std::string::npos) << r.err;
    EXPECT_NE(
        r.err.find("  " + vanishing.Port() + ": failed: copying BIG failed: Connection error."),
        std::string::npos)
        << r.err;

    const auto folders =
        PortFolderNames({good1.Port(), silent.Port(), vanishing.Port(), good2.Port()});
    for (int i : {0, 3}) {
        EXPECT_TRUE(fs::exists(fs::path(work / "dest") / folders[i] / "BIG.qv")) << folders[i];
        EXPECT_TRUE(fs::exists(fs::path(work / "dest") / folders[i] / "NOTE.qv")) << folders[i];
    }
    // Nothing half-written where the calculators failed: no file, no hidden temporary.
    for (int i : {1, 2}) {
        // A folder made before the failure may remain, but it has to be empty; a folder that was
        // never made is accepted as well.
        const fs::path folder = fs::path(work / "dest") / folders[i];
        EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder)) << folder;
    }
    // The same through --json: one object per port, in the order given.
    const CliResult j = Run({"info", "--json"}, {&good1, &silent});
    EXPECT_EQ(j.status, 1);
    // Cuts out the first line with its newline, which must be exactly the first port's object.
    // Without any newline, npos + 1 wraps to 0, the piece is empty and the comparison fails.
    EXPECT_EQ(j.out.substr(0, j.out.find('\n') + 1),
              "{\"port\": \"" + good1.Port() +
                  "\", \"ok\": true, \"status\": \"ok\", \"family\": \"T1\", \"free_memory\": "
                  "126934, \"rom\": \"R\", \"version\": \"QV XModem Server 2.1   ROM: R\"}\n");
    // A failed port still gets an object of its own in the output, with ok set to false and the
    // error in place of the calculator's data.
    EXPECT_NE(j.out.find("{\"port\": \"" + silent.Port() +
                         "\", \"ok\": false, \"status\": \"failed\", \"error\": \"Error (The "
                         "connectivity kit is unable to open the communication com :"),
              std::string::npos)
        << j.out;
}

TEST_F(MultiPort, BackupOfThreeDifferentCalculatorsRestoresEachIdentical) {
    // Three different calculators made of parts of the demo memory.
    {
        Qvsim source;
        ASSERT_EQ(Run({"backup", work / "seed"}, source).status, 0);
    }
    // ARCADE lies inside GAMES, so two of the calculators hold partly the same objects, and files
    // landing in the wrong port's folder would show up as a difference between the trees.
    Qvsim games({"--tree", work / "seed/GAMES"}), math({"--tree", work / "seed/MATH"}),
        arcade({"--tree", work / "seed/GAMES/ARCADE"});
    const std::vector<const Qvsim*> all = {&games, &math, &arcade};
    CliResult r = Run({"backup", work / "dest"}, all);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto folders = PortFolderNames({games.Port(), math.Port(), arcade.Port()});
    std::vector<std::map<std::string, std::string>> before;
    for (const auto& f : folders)
        before.push_back(Tree(fs::path(work / "dest") / f));
    // The first backup is checked against the seed folders before it serves as the reference for
    // the restore; otherwise a loss in both backups would go unnoticed.
    EXPECT_EQ(before[0], Tree(work / "seed/GAMES"));
    EXPECT_EQ(before[1], Tree(work / "seed/MATH"));
    EXPECT_EQ(before[2], Tree(work / "seed/GAMES/ARCADE"));

    // Empty every calculator, then restore each from its own folder.
    for (const Qvsim* sim : all) {
        r = Run({"ls"}, *sim);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> names = {"rm"};
        // Takes the listing line by line. For "GAMES/\nNOTE\n" the newlines are at 6 and 11, which
        // gives GAMES/ and NOTE; the search from 12 finds none and ends the loop.
        for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1) {
            std::string name = r.out.substr(at, nl - at);
            // Directories are listed with a trailing slash, which is cut off before the name goes
            // to rm. The test for an empty name comes first because back() needs at least one
            // character.
            if (!name.empty() && name.back() == '/')
                name.pop_back();
            names.push_back(name);
        }
        ASSERT_EQ(Run(names, *sim).status, 0);
    }
    r = Run({"restore", work / "dest"}, all);
    ASSERT_EQ(r.status, 0) << r.err;
    // The second backup goes to a fresh folder, so nothing left from the first can stand in for an
    // object the restore missed. The ports are the same, so the folder names computed earlier
    // still apply.
    r = Run({"backup", work / "again"}, all);
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(Tree(fs::path(work / "again") / folders[i]), before[i]) << folders[i];
}

// The walks of several calculators end as the single-port ones do: a directory the calculator
// cannot be sent into, or one it lists as its parent, is named and skipped, and nothing is saved
// from the wrong folder.
TEST_F(MultiPort, WalksSkipDirectoriesTheCalculatorCannotEnter) {
    TempFolder tree;
    fs::create_directory(tree / "GOOD");
    StringToFile(Real(2), tree / "GOOD/IN.qv");
    // A%20B holds a blank; DUP fails on the calculator's empty stack, which stays in HOME.
    for (const std::string folder : {"A%20B", "DUP"}) {
        fs::create_directory(tree / folder);
        StringToFile(Real(3), tree / (folder + "/LOST.qv"));
        // The nested directory checks that a walk does not go on below a folder it failed to
        // enter.
        fs::create_directory(tree / (folder + "/DEEP"));
    }
    Qvsim one({"--tree", tree.Path()}), two({"--tree", tree.Path()});
    const std::vector<const Qvsim*> both = {&one, &two};

    CliResult r = Run({"ls", "-R"}, both);
    // A skipped directory makes the status 1, although the rest of the memory is still walked and
    // listed.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.find("LOST"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("HOME/GOOD/IN"), std::string::npos) << r.out;
    for (const char* skipped : {"HOME/A B: skipped, ", "HOME/DUP: skipped, "})
        EXPECT_NE(r.err.find(skipped), std::string::npos) << skipped << "\n" << r.err;

    r = Run({"backup", work / "b"}, both);
    EXPECT_EQ(r.status, 1) << r.err;
    for (const auto& f : PortFolderNames({one.Port(), two.Port()})) {
        const auto saved = Tree(fs::path(work / "b") / f);
        // The whole tree is compared, so even an empty folder left for A B or DUP would fail the
        // test.
        EXPECT_EQ(saved, (std::map<std::string, std::string>{
                             {"GOOD", "<dir>"}, {"GOOD/IN.qv", FileToString(tree / "GOOD/IN.qv")}}))
            << f;
    }
}

TEST_F(MultiPort, CtrlCCancelsEveryCalculatorAndLeavesNoFile) {
    // The low speed stretches the transfer, so that the signal arrives while BIG is still on its
    // way.
    Qvsim a({"--baud", "9600"}), b({"--baud", "9600"});
    auto get = Start({"get", "BIG", "-o", work.Path()}, {&a, &b});
    // Both calculators must have reached their second block before the signal is sent; otherwise
    // one of them might be cancelled before its copy had begun.
    ASSERT_TRUE(a.WaitForLog("block-out 2 "));
    ASSERT_TRUE(b.WaitForLog("block-out 2 "));
    ::kill(get.pid, SIGINT);
    const CliResult r = WaitCli(get);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("0 of 2 calculators succeeded (cancelled)"), std::string::npos) << r.err;
    // Each simulator has to log the cancellation itself, so a command that merely quit without
    // telling the calculators would fail here.
    EXPECT_TRUE(a.WaitForLog("can-in"));
    EXPECT_TRUE(b.WaitForLog("can-in"));
    // Folders may stay behind but files may not. The iterator also visits names with a leading
    // dot, so a hidden temporary would be found.
    for (const auto& e : fs::recursive_directory_iterator(work.Path()))
        EXPECT_TRUE(e.is_directory()) << "left behind: " << e.path();
}

// Bad requests are refused before any calculator hears a byte.
TEST_F(MultiPort, BadRequestsAreRefusedBeforeAnyExchange) {
    Qvsim a, b;
    // This file serves two cases: as something to send that is no calculator object, and as an -o
    // target that is no folder.
    StringToFile("x", work / "plain");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"mv", "X", "Z"}, 2, "mv works on one calculator at a time"},
        {{"put", work / "missing.qv"}, 1, "cannot read " + (work / "missing.qv")},
        {{"put", work.Path()}, 1, "not a file"},
        {{"put", work / "plain"}, 1, "not sent: it is not a calculator object"},
        {{"get", "X", "-o", work / "plain"}, 2, "with several ports, -o must name a folder"},
        {{"--ports", "/nowhere/*", "info"}, 1, "no port matches '/nowhere/*'"},
        {{"--port", "auto", "info"}, 1, "auto cannot be one of several ports"},
    };
    for (const auto& c : cases) {
        const CliResult r = Run(c.args, {&a, &b});
        EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Status 2 stands for wrong usage here, and then the error output must be exactly the
        // message and the hint about --help. With status 1 the message only has to occur somewhere
        // in it.
        if (c.status == 2) {
            EXPECT_EQ(r.err, "kestrix-cli: " + c.message + "\nTry 'kestrix-cli --help'.\n");
        }
    }
    // The same two simulators serve every case, so one look at their logs after the loop covers
    // all the requests.
    EXPECT_TRUE(a.LogLines("cmd").empty());
    EXPECT_TRUE(b.LogLines("cmd").empty());
}

} // namespace
} // namespace kestrix::test
