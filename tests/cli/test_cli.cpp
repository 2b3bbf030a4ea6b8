// kestrix-cli end to end against the simulated calculator: what a script sees (output, files,
// exit status) for every command, and for the failures a user meets.
#include "CliTest.h"
#include "DamagedObjects.h"
#include "link/serial/Serial.h"
#include "objfile/ScreenDecode.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <grp.h>
#include <png.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrix::test {
namespace {

namespace fs = std::filesystem;

using Cli = CliTest;

// The output is compared byte for byte, so order counts too. The recursive listing goes depth
// first, HOME/GAMES/ARCADE before HOME/MATH, with a blank line between folders and a slash after
// each directory's name. The JSON case asks for GAMES and must get the full path HOME/GAMES back.
TEST_F(Cli, ListingsOfTheDemoTree) {
    Qvsim sim;
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"ls", "-R"},
         "HOME:\nGAMES/\nMATH/\nHELLO\nNOTE\nX\nY\nBIG\nTYPES/\n\nHOME/GAMES:\nARCADE/\n"
         "README\n\nHOME/GAMES/ARCADE:\nPONG\nHISCORE\n\nHOME/MATH:\nTAU\nPRIMES\nSQ\n\n"
         "HOME/TYPES:\nPIC\nZ\nMAT\nVEC\nTAGGED\nBIN\nLISTS\nEXPR\nUNIT\nPROG\nTEXT\nCHAR\n"
         "SUB/\n\nHOME/TYPES/SUB:\nONE\nWHERE\n"},
        {{"ls", "-l", "HOME/MATH"},
         "data            11  TAU\ndata            58  PRIMES\nprogram         21  SQ\n"},
        {{"ls", "--json", "GAMES"},
         "{\"path\": \"HOME/GAMES\", \"entries\": [{\"name\": \"ARCADE\", \"kind\": "
         "\"directory\", \"size\": 78}, {\"name\": \"README\", \"kind\": \"data\", \"size\": "
         "29}]}\n"},
    };
    for (const auto& c : cases) {
        const CliResult r = Run(c.args, sim);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

TEST_F(Cli, InfoUsesTheStoredPortAndPrintsJson) {
    Qvsim sim({"--family", "T2", "--rom", "1.24"});
    fs::create_directories(config / "Tarvell");
    StringToFile("[General]\nPort=" + sim.Port() + "\nSpeed=9600\n",
                 config / "Tarvell/Kestrix.conf");
    // With namePorts false the port is listed but not given as an option, so the tool has to take
    // it from the settings file just written. That file is found because the run sets
    // XDG_CONFIG_HOME to the config folder.
    CliResult r = Run({"info"}, {&sim}, false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Family: T2\nROM revision: 1.24\nFree memory: 126934\n"),
              std::string::npos)
        << r.out;
    r = Run({"info", "--json"}, sim);
    EXPECT_EQ(r.out, "{\"port\": \"" + sim.Port() +
                         "\", \"version\": \"QV XModem Server 2.1   ROM: 1.24\", \"family\": "
                         "\"T2\", \"rom\": \"1.24\", \"free_memory\": 126934}\n");
}

// A variable is fetched, put into another directory and fetched from there; the two files must be
// the same bytes, so neither direction may add, drop or alter anything.
TEST_F(Cli, GetPutRoundTripAndNoClobber) {
    Qvsim sim;
    CliResult r = Run({"get", "NOTE", "GAMES/ARCADE/PONG", "-o", work.Path()}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    // The tool prints the path of each file it wrote, in the order of the arguments. The file
    // takes the variable's last name alone: GAMES/ARCADE/PONG lands as PONG.qv directly in the
    // folder.
    EXPECT_EQ(r.out, (work / "NOTE.qv") + "\n" + (work / "PONG.qv") + "\n");
    const std::string note = FileToString(work / "NOTE.qv");
    EXPECT_EQ(note.compare(0, 6, "QVQVT1"), 0);

    r = Run({"put", work / "NOTE.qv", "--to", "HOME/MATH"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    fs::create_directory(work / "again");
    r = Run({"get", "HOME/MATH/NOTE", "-o", work / "again"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FileToString(work / "again/NOTE.qv"), note);

    // -n keeps an existing file; without it the file is replaced.
    StringToFile("mine", work / "X.qv");
    r = Run({"get", "-n", "X", "-o", work.Path()}, sim);
    // Keeping an existing file because of -n counts as success, so a script can repeat the same
    // get.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(FileToString(work / "X.qv"), "mine");
    // Here -o names the file itself, while the runs above name a folder that receives NAME.qv.
    r = Run({"get", "X", "-o", work / "X.qv"}, sim);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(FileToString(work / "X.qv"), "mine");
}

TEST_F(Cli, BackupThenRestoreIntoAnEmptyCalculatorGivesTheSameTree) {
    Qvsim full;
    ASSERT_EQ(Run({"backup", work / "a"}, full).status, 0);
    TempFolder empty;
    // A simulator on an empty folder starts with no variables, so whatever the second backup finds
    // there was put there by the restore.
    Qvsim blank({"--tree", empty.Path()});
    const CliResult r = Run({"restore", work / "a"}, blank);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Run({"backup", work / "b"}, blank).status, 0);
    const auto a = Tree(work / "a"), b = Tree(work / "b");
    EXPECT_EQ(a.size(), 30u); // 5 directories, 25 variables
    EXPECT_EQ(a, b);
    // The restore has to create GAMES before it can fill it, and does so once, although the
    // directory holds both a variable and a subdirectory.
    EXPECT_EQ(blank.LogLines("eval 'GAMES' CRDIR").size(), 1u);
}

// The renamed entries move to the end of the listing, MEMO and then PLAY in the order of the mv
// runs, because a rename stores the contents anew under the new name. The recursive part follows
// that order, so HOME/PLAY comes after HOME/TYPES.
TEST_F(Cli, RemoveAndRenameShowInTheNextListing) {
    Qvsim sim;
    ASSERT_EQ(Run({"rm", "X", "MATH/TAU"}, sim).status, 0);
    ASSERT_EQ(Run({"mv", "NOTE", "MEMO"}, sim).status, 0);
    ASSERT_EQ(Run({"mv", "GAMES", "PLAY"}, sim).status, 0);
    const CliResult r = Run({"ls", "-R"}, sim);
    EXPECT_EQ(r.out,
              "HOME:\nMATH/\nHELLO\nY\nBIG\nTYPES/\nMEMO\nPLAY/\n\nHOME/MATH:\nPRIMES\nSQ\n\n"
              "HOME/TYPES:\nPIC\nZ\nMAT\nVEC\nTAGGED\nBIN\nLISTS\nEXPR\nUNIT\nPROG\nTEXT\n"
              "CHAR\nSUB/\n\nHOME/TYPES/SUB:\nONE\nWHERE\n\n"
              "HOME/PLAY:\nARCADE/\nREADME\n\nHOME/PLAY/ARCADE:\nPONG\nHISCORE\n")
        << r.err;
    // A directory is recalled, removed with PGDIR and stored under its new name. A plain variable
    // goes the same way with PURGE, as the forced rename of NOTE in a later test shows.
    EXPECT_EQ(sim.LogLines("eval 'GAMES' DUP RCL SWAP PGDIR 'PLAY' STO ").size(), 1u);
}

TEST_F(Cli, NamesInTheCalculatorsCharactersSurviveListingGetAndPut) {
    {
        // One real object is fetched to serve as the contents of each file below; only the names
        // differ, so a wrong result points to the handling of names.
        Qvsim demo;
        ASSERT_EQ(Run({"get", "X", "-o", work.Path()}, demo).status, 0);
    }
    const std::string x = FileToString(work / "X.qv");
    TempFolder tree;
    // In the simulator's folder %XX is one byte of the calculator's character set: %85 is listed
    // as Σ, %87 as π, %8D as →, %80 as ∡ and %FF as ÿ. %1B (ESC) and %0A (line break) have no
    // printable form, and the listing must show them still escaped.
    for (const char* file :
         {"%85DAT.qv", "%8DLIST.qv", "%87R2.qv", "A%1B[31mB.qv", "L%0AM.qv", "HI%FF%80.qv"})
        StringToFile(x, tree / file);
    fs::create_directory(tree / "SUB");
    Qvsim sim({"--tree", tree.Path()});

    // A name with ESC sequences or a line break never reaches the terminal raw.
    CliResult r = Run({"ls"}, sim);
    EXPECT_EQ(r.out, "ΣDAT\nπR2\n→LIST\nA%1B[31mB\nHIÿ∡\nL%0AM\nSUB/\n") << r.err;
    r = Run({"ls", "--json"}, sim);
    EXPECT_NE(r.out.find("{\"name\": \"ΣDAT\", \"kind\": \"data\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"name\": \"HIÿ∡\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\\u00"), std::string::npos) << r.out;

    // get writes UTF-8 file names; put of those files stores the very same bytes.
    fs::create_directory(work / "out");
    // Names are typed exactly as ls printed them, including the escaped L%0AM, so a listing can be
    // fed back to get.
    r = Run({"get", "ΣDAT", "→LIST", "πR2", "HIÿ∡", "L%0AM", "-o", work / "out"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (work / "out/ΣDAT.qv\n") + (work / "out/→LIST.qv\n") +
                         (work / "out/πR2.qv\n") + (work / "out/HIÿ∡.qv\n") +
                         (work / "out/L%0AM.qv\n"));
    std::vector<std::string> files;
    for (const char* name : {"ΣDAT", "→LIST", "πR2", "HIÿ∡", "L%0AM"}) {
        files.push_back(work / ("out/" + std::string(name) + ".qv"));
        EXPECT_EQ(FileToString(files.back()), x) << name;
    }
    files.pop_back(); // the calculator stores under no name holding a line break
    std::vector<std::string> args = {"put", "--to", "SUB"};
    args.insert(args.end(), files.begin(), files.end());
    r = Run(args, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    // The simulator logs such bytes as \xNN. They are the bytes the tree's files were named with,
    // so the trip through UTF-8 file names and back has lost nothing.
    for (const char* stored : {"\\x85DAT", "\\x8DLIST", "\\x87R2", "HI\\xFF\\x80"})
        EXPECT_EQ(sim.LogLines("stored HOME/SUB/" + std::string(stored) + " ").size(), 1u)
            << stored;

    // put -n keeps what exists; a name the calculator cannot hold is refused before sending.
    const auto stores = sim.LogLines("stored ").size();
    // Turns the earlier arguments, put --to SUB and the files, into put -n --to SUB and the same
    // files: the first word is overwritten with -n and put goes back in front.
    args[0] = "-n";
    args.insert(args.begin(), "put");
    r = Run(args, sim);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("HOME/SUB/ΣDAT exists: not replaced"), std::string::npos) << r.err;
    StringToFile(x, work / "€.qv");
    r = Run({"put", work / "€.qv"}, sim);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("holds the character '€' (U+20AC)"), std::string::npos) << r.err;
    // The count was taken before the last two runs, so it shows that neither the put with -n nor
    // the refused name stored anything.
    EXPECT_EQ(sim.LogLines("stored ").size(), stores);
}

// A name holding a slash or a backslash is printed as it is typed back: %2F and %5C.
TEST_F(Cli, ANameHoldingASlashIsPrintedAsGetTakesIt) {
    TempFolder tree;
    StringToFile(Real(1), tree / "A%2FB.qv");
    StringToFile(Real(2), tree / "C%5CD.qv");
    Qvsim sim({"--tree", tree.Path()});
    CliResult r = Run({"ls"}, sim);
    // An assertion, since the rest of the test types these printed names back to get.
    ASSERT_EQ(r.out, "A%2FB\nC%5CD\n") << r.err;
    r = Run({"ls", "--json"}, sim);
    EXPECT_NE(r.out.find("{\"name\": \"A%2FB\""), std::string::npos) << r.out;
    r = Run({"get", "A%2FB", "C%5CD", "-o", work.Path()}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    // A slash cannot be part of a Linux file name, so this name stays escaped on disk as well.
    EXPECT_EQ(FileToString(work / "A%2FB.qv"), Real(1));
    EXPECT_EQ(FileToString(work / "C\\D.qv"), Real(2)); // a file name may hold a backslash
}

// A restore goes past what cannot be sent or followed, names it and why, and restores the rest,
// on one port and on several.
TEST_F(Cli, RestoreSkipsALoopingLinkAndWhatIsNoObject) {
    fs::create_directories(work / "src/SUB");
    StringToFile(Real(1), work / "src/GOOD.qv");
    StringToFile(Real(2), work / "src/SUB/INNER.qv");
    // A link that points to itself: opening it fails with ELOOP, whose system text is the reason
    // expected below.
    fs::create_symlink("SELF.qv", work / "src/SELF.qv");
    fs::create_directory_symlink(".", work / "src/LOOP"); // would nest for ever
    StringToFile("", work / "src/EMPTY.qv");
    StringToFile("just some text\n", work / "src/TEXT.qv");
    StringToFile(Real(3), work / "src/%.qv"); // the empty name
    for (int ports : {1, 2}) {
        TempFolder empty;
        Qvsim a({"--tree", empty.Path()}), b({"--tree", empty.Path()});
        std::vector<const Qvsim*> sims = {&a, &b};
        // Keeps the first simulator or both, so the same checks run for a restore to one
        // calculator and to two at once.
        sims.resize(static_cast<size_t>(ports));
        const CliResult r = Run({"restore", work / "src"}, sims);
        // The run fails as a whole although the good files arrive, so a script learns that the
        // restore was not complete.
        EXPECT_EQ(r.status, 1) << r.err;
        for (const std::string& why :
             {(work / "src/SELF.qv") + ": skipped: Too many levels of symbolic links",
              (work / "src/LOOP") + ": skipped, a symbolic link to a folder is not followed",
              (work / "src/EMPTY.qv") +
                  ": not sent: it is not a calculator object (the file is empty)",
              (work / "src/TEXT.qv") +
                  ": not sent: it is not a calculator object (it does not start with QVQV)",
              (work / "src/%.qv") + ": not sent: the calculator cannot store a variable named "
                                    "'' (the name is empty)"})
            EXPECT_NE(r.err.find(why), std::string::npos) << ports << " ports: " << r.err;
        for (const Qvsim* sim : sims) {
            EXPECT_EQ(sim->LogLines("stored HOME/GOOD ").size(), 1u) << r.err;
            EXPECT_EQ(sim->LogLines("stored HOME/SUB/INNER ").size(), 1u) << r.err;
            // Two stores in total, GOOD and INNER: none of the skipped files arrived under some
            // other name either.
            EXPECT_EQ(sim->LogLines("stored ").size(), 2u) << r.err;
        }
    }
}

// A damaged object file is refused naming the file and what is wrong, on one port and on
// several, before anything reaches a calculator; a padded whole one is sent.
TEST_F(Cli, PutAndSendRefuseDamagedObjectFilesAndSendNothing) {
    Qvsim a({}, true), b;
    StringToFile(kPaddedReal, work / "PADDED.qv");
    for (const auto& c : DamagedFiles()) {
        const std::string file = work / "BAD.qv";
        StringToFile(c.bytes, file);
        const std::string why = "kestrix-cli: " + file + ": not sent: " + c.problem + "\n";
        // The same pair of files goes to one port and then to two, and both ways must give the
        // same refusal. BAD.qv is rewritten for each kind of damage, while the good file stays.
        for (const auto& sims :
             {std::vector<const Qvsim*>{&a}, std::vector<const Qvsim*>{&a, &b}}) {
            // The good file first: it is not sent either.
            const CliResult r = Run({"put", work / "PADDED.qv", file}, sims);
            EXPECT_EQ(r.status, 1) << c.what;
            EXPECT_NE(r.err.find(why), std::string::npos) << c.what << "\n" << r.err;
        }
        // With --yes no prompt can hold the transfer back, so the check of the file is all that
        // stops it.
        const CliResult r = Run({"--yes", "send", file}, a);
        EXPECT_EQ(r.status, 1) << c.what;
        // An exact match, unlike the search above: the user must not even be shown the
        // instructions for a manual transfer that will not take place.
        EXPECT_EQ(r.err, why) << c.what;
    }
    for (const Qvsim* sim : {&a, &b})
        EXPECT_TRUE(sim->Log().empty()) << "something reached a calculator";

    // The good file was held back only by its damaged companion: sent alone, it reaches both
    // calculators in spite of its padding.
    const CliResult r = Run({"put", work / "PADDED.qv"}, {&a, &b});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const Qvsim* sim : {&a, &b})
        EXPECT_EQ(sim->LogLines("stored HOME/PADDED ").size(), 1u);
}

// A restore names each damaged file, sends the rest and fails at the end.
TEST_F(Cli, RestoreSendsAllButTheDamagedObjectFilesAndFails) {
    fs::create_directories(work / "src");
    // By name, A comes before the BAD files and Z after them, so a restore working in name order
    // that gave up at the first damaged file would leave Z out.
    StringToFile(Real(1), work / "src/A.qv");
    StringToFile(kPaddedReal, work / "src/Z.qv");
    const auto damaged = DamagedFiles();
    for (size_t i = 0; i < damaged.size(); ++i)
        StringToFile(damaged[i].bytes, work / ("src/BAD" + std::to_string(i) + ".qv"));
    for (int ports : {1, 2}) {
        TempFolder empty;
        Qvsim a({"--tree", empty.Path()}), b({"--tree", empty.Path()});
        std::vector<const Qvsim*> sims = {&a, &b};
        sims.resize(static_cast<size_t>(ports));
        const CliResult r = Run({"restore", work / "src"}, sims);
        EXPECT_EQ(r.status, 1) << r.err;
        for (size_t i = 0; i < damaged.size(); ++i)
            EXPECT_NE(r.err.find((work / ("src/BAD" + std::to_string(i) + ".qv")) +
                                 ": not sent: " + damaged[i].problem),
                      std::string::npos)
                << ports << " ports: " << r.err;
        for (const Qvsim* sim : sims) {
            EXPECT_EQ(sim->LogLines("stored HOME/A ").size(), 1u) << r.err;
            EXPECT_EQ(sim->LogLines("stored HOME/Z ").size(), 1u) << r.err;
            // Exactly A and Z were stored, so no damaged file reached any calculator, whichever
            // port it would have gone to.
            EXPECT_EQ(sim->LogLines("stored ").size(), 2u) << r.err;
        }
    }
}

// A rename stores over whatever has the new name, so the tool must look first and refuse unless
// --force is given. It must also refuse names the calculator cannot hold, before it sends
// anything.
TEST_F(Cli, RenameNeverReplacesAVariableUnaskedNorSendsAnUnusableName) {
    Qvsim sim;
    CliResult r = Run({"mv", "NOTE", "X"}, sim);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("HOME/X already exists: nothing renamed (--force replaces it)"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(sim.LogLines("eval 'NOTE'").empty());

    // The refused rename above has already sent commands, since finding X takes a look at the
    // calculator. Counting from here lets the check after the loop demand that bad names cost no
    // command at all.
    const auto commands = sim.LogLines("cmd ").size();
    // One name for each rule: the empty name, a space, quotes, the number sign, brackets of each
    // kind, guillemets, separators, a leading digit, a character outside the calculator's set, and
    // an escaped line break.
    for (const char* name : {"", "A B", "A'B", "A\"B", "#A", "A[", "A]", "{A", "A}", "(A", "A)",
                             "«A", "A»", "A,B", "A;B", "1A", "x€", "A%0AB"}) {
        r = Run({"mv", "NOTE", name}, sim);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("kestrix-cli: "), std::string::npos) << name;
    }
    EXPECT_EQ(sim.LogLines("cmd ").size(), commands) << "a refused rename sent something";

    r = Run({"mv", "--force", "NOTE", "X"}, sim);
    EXPECT_EQ(r.status, 0) << r.err;
    // The old variable is purged and its value stored under the new name within one evaluated
    // line, so the tool does not have to send a second command to finish the rename.
    EXPECT_EQ(sim.LogLines("eval 'NOTE' DUP RCL SWAP PURGE 'X' STO ").size(), 1u);
}

TEST_F(Cli, PutsAreConfirmedByTheListingAndUnstorableNamesRefused) {
    // A CRC put is not fetched back; the listing says what the calculator stored. It stores
    // nothing over the directory GAMES.
    StringToFile(Real(1), work / "GAMES.qv");
    StringToFile(Real(2), work / "NEW.qv");
    StringToFile(Real(3), work / "1ST.qv");
    for (int ports : {1, 2}) {
        // In XModem the receiver chooses the check: starting with the letter C asks for CRC
        // blocks. In a put the calculator receives, so this option decides the mode.
        Qvsim a({"--start-byte", "C"}), b({"--start-byte", "C"});
        std::vector<const Qvsim*> sims = {&a, &b};
        sims.resize(static_cast<size_t>(ports));
        const CliResult r = Run({"put", work / "GAMES.qv", work / "1ST.qv", work / "NEW.qv"}, sims);
        EXPECT_EQ(r.status, 1) << r.err;
        for (const std::string& why :
             {std::string("GAMES: not confirmed: the calculator's listing does not show it"),
              (work / "1ST.qv") + ": not sent: the calculator cannot store a variable named '1ST' "
                                  "(a name cannot start with a digit)"})
            EXPECT_NE(r.err.find(why), std::string::npos) << ports << " ports: " << r.err;
        for (const Qvsim* sim : sims) {
            EXPECT_EQ(sim->LogLines("stored HOME/NEW ").size(), 1u) << r.err;
            EXPECT_EQ(sim->LogLines("packet-in 1ST").size(), 0u) << r.err;
            // The listing is asked for once per calculator after the puts, not once per file,
            // which would be slow on a serial line.
            EXPECT_EQ(sim->LogLines("cmd L").size(), 1u) << "one listing confirms them all";
        }
    }
}

// Four things that are no regular files: a FIFO, a folder, a socket and a device. Each has to be
// turned down by its kind, as opening or reading it may block, fail oddly or give nothing.
TEST_F(Cli, PutRefusesWhatIsNoFileAtOnceAndSendsNothing) {
    Qvsim sim;
    ASSERT_EQ(::mkfifo((work / "fifo").c_str(), 0600), 0);
    fs::create_directory(work / "folder");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = work / "sock";
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sockPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    for (const std::string& path :
         {work / "fifo", work / "folder", sockPath, std::string("/dev/null")}) {
        // Opening a FIFO for reading waits until somebody opens it for writing, and here nobody
        // does. The limit of one second turns such a hang into a failure; the other kinds are held
        // to the same limit.
        const auto start = std::chrono::steady_clock::now();
        const CliResult r = Run({"put", path}, sim);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << path;
        EXPECT_EQ(r.status, 1) << path;
        EXPECT_NE(r.err.find("Unable to open file " + path), std::string::npos) << r.err;
    }
    ::close(sock);
    EXPECT_TRUE(sim.LogLines("cmd ").empty());
}

TEST_F(Cli, ManualSendAndReceive) {
    Qvsim sim({}, true);
    ASSERT_EQ(Run({"get", "HELLO", "-o", work.Path()}, sim).status, 0);
    ASSERT_EQ(Run({"get", "BIG", "-o", work.Path()}, sim).status, 0);
    sim.Control("server"); // the connect above left the server running; manual mode follows
    sim.WaitForAnswer();

    // Start returns at once, which the test needs: the tool and the simulated user have to act at
    // the same time. The simulator is told to receive while the tool is already running, and
    // WaitCli then collects the result.
    auto send = Start({"--yes", "send", work / "HELLO.qv"}, sim);
    sim.Control("xrecv COPY");
    const CliResult sent = WaitCli(send);
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok xrecv COPY");
    EXPECT_NE(sent.err.find("The file should now be in the 'X' variable"), std::string::npos);

    // The opposite direction works the same way: the tool waits for blocks and the simulator is
    // then told to send BIG.
    auto receive = Start({"--yes", "receive", work / "big.qv"}, sim);
    sim.Control("xsend BIG");
    const CliResult got = WaitCli(receive);
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok xsend BIG");
    // Trimmed to the object's true size: the server copy has one padding byte more at most.
    const std::string server = FileToString(work / "BIG.qv");
    const std::string manual = FileToString(work / "big.qv");
    // The manual copy must equal the beginning of the server copy. XModem fills up its last block,
    // so a copy that was not trimmed would be longer than the server copy or differ from it at the
    // end.
    EXPECT_EQ(manual, server.substr(0, manual.size()));
    EXPECT_LE(server.size() - manual.size(), 1u);
}

// Decodes the file to one grey byte per pixel and calls values below 128 dark. The pixels come row
// by row, so column x of row y is at y * width + x. If the file cannot be read the result is empty
// and width and height keep the caller's values.
std::vector<bool> ReadPngPixels(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_GRAY;
    // PNG_IMAGE_SIZE works from the format as well as the dimensions, so the format has to be set
    // before this line.
    std::vector<unsigned char> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr))
        return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<bool> dark;
    for (unsigned char v : buffer)
        dark.push_back(v < 128);
    return dark;
}

TEST_F(Cli, CaptureWritesThePatternAsPbmAndPng) {
    for (const std::string layout : {"A", "B"}) {
        // The user presses the screen keys a moment after the prompt: by then the tool has
        // opened (and drained) the port.
        Qvsim sim({"--screen-pattern", "text", "--write-pattern", work / "pattern.pbm",
                   "--screen-delay", "1200"},
                  true);
        // Each picture needs its own run and its own press of the screen keys; one simulator
        // serves both, so both must show the same pattern.
        for (const std::string file : {"screen.pbm", "screen.png"}) {
            auto capture = Start({"--yes", "capture", "-o", work / file}, sim);
            sim.Control("screen " + layout);
            const CliResult r = WaitCli(capture);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok screen " + layout);
        }
        EXPECT_EQ(FileToString(work / "screen.pbm"), FileToString(work / "pattern.pbm"));
        // The PNG holds the same pixels.
        const std::string pbm = FileToString(work / "pattern.pbm");
        // A row of 131 pixels is packed into 17 bytes, the last of them only partly used, and 64
        // rows make 1088 bytes. Counting from the end of the file skips the PBM header without
        // parsing it.
        const std::string bits = pbm.substr(pbm.size() - 17 * 64);
        int w = 0, h = 0;
        const auto dark = ReadPngPixels(work / "screen.png", w, h);
        // A picture that could not be read leaves both at 0, so these assertions stop the test
        // before the loop indexes an empty vector.
        ASSERT_EQ(w, 131);
        ASSERT_EQ(h, 64);
        int differences = 0;
        // PBM stores the leftmost pixel in the highest bit, and a set bit is black. Pixel x = 10
        // is in byte 1 of its row under the mask 0x80 >> 2, which is 0x20.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 131; ++x)
                differences +=
                    dark[static_cast<size_t>(y * 131 + x)] !=
                    bool(static_cast<unsigned char>(bits[static_cast<size_t>(y * 17 + x / 8)]) &
                         (0x80 >> (x % 8)));
        EXPECT_EQ(differences, 0) << layout;
    }
}

TEST_F(Cli, FailuresHaveClearMessagesAndExitStatus) {
    Qvsim sim;
    Qvsim t2({"--family", "T2"});
    fs::create_directories(work / "t1");
    ASSERT_EQ(Run({"get", "X", "-o", work / "t1"}, sim).status, 0);
    const std::string t1file = work / "t1/X.qv";
    const std::string text = work / "t1/TEXT.qv";
    StringToFile("hello\n", text);

    // Status 1 means that the work failed, 2 that the command line was wrong. The two cases on t2
    // put a file from the other family: --no declines the warning, and without an option there is
    // nobody to ask, since standard input is /dev/null, so the tool has to give up instead of
    // guessing.
    const struct {
        const char* what;
        std::vector<std::string> args;
        const Qvsim* target; // nullptr: no port listed at all
        int status;
        std::string err;
    } cases[] = {
        {"no calculator",
         {"--port", "auto", "info"},
         nullptr,
         1,
         "No device detected. Check the cable connections and the calculator."},
        {"missing device",
         {"--port", "/nonexistent/ttyQ", "info"},
         nullptr,
         1,
         "There is no device /nonexistent/ttyQ."},
        {"unknown variable", {"get", "NOPE"}, &sim, 1, "HOME/NOPE: no such variable or directory"},
        {"unknown in rm",
         {"rm", "GAMES/NOPE"},
         &sim,
         1,
         "HOME/GAMES/NOPE: no such variable or directory"},
        {"declined family warning", {"--no", "put", t1file}, &t2, 1, "was not sent"},
        {"no terminal to ask on", {"put", t1file}, &t2, 1, "pass --yes to continue"},
        {"manual mode needs a port",
         {"--port", "auto", "send", t1file},
         nullptr,
         1,
         "needs a named port"},
        {"unknown command", {"frobnicate"}, nullptr, 2, "unknown command 'frobnicate'"},
        {"missing operand", {"get"}, nullptr, 2, "get needs at least one NAME"},
        {"unknown option", {"ls", "-z"}, nullptr, 2, "unknown option -z"},
        {"no command", {"-q"}, nullptr, 2, "no command given"},
        {"text file", {"put", text}, &sim, 1, text + ": not sent: it is not a calculator object"},
        {"not an object file", {"fix", "/dev/null"}, nullptr, 1, "not a regular file"},
    };
    for (const auto& c : cases) {
        std::vector<const Qvsim*> sims;
        if (c.target)
            sims.push_back(c.target);
        // Cases that begin with --port bring their own choice of port, so none is added for them.
        const CliResult r = Run(c.args, sims, c.args[0] != "--port");
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << "\n" << r.err;
        // A usage error is one line and where the usage is, not the usage itself.
        if (c.status == 2) {
            // Compared whole, so nothing beyond the two lines may appear; the other failures are
            // only searched for their message.
            EXPECT_EQ(r.err, "kestrix-cli: " + c.err + "\nTry 'kestrix-cli --help'.\n");
        }
    }
    EXPECT_TRUE(t2.LogLines("cmd P").empty()) << "a refused file must not be announced";
    EXPECT_TRUE(sim.LogLines("cmd P").empty()) << "a text file must not be announced";
}

TEST_F(Cli, HelpAndVersionAsGnuToolsGiveThem) {
    const std::vector<const Qvsim*> none;
    // The three spellings must all succeed and write to standard output, so that help can be piped
    // into a pager; standard error stays empty.
    for (const char* help : {"--help", "-h", "help"}) {
        const CliResult r = Run({help}, none);
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.err, "") << help;
        EXPECT_TRUE(r.out.starts_with("Usage: kestrix-cli [OPTIONS] COMMAND")) << r.out;
        // Every command has its line, and the note on names follows the list.
        for (const char* command :
             {"ports", "info", "ls", "get", "cat", "put", "rm", "mv", "backup", "restore", "send",
              "receive", "capture", "fix", "show", "thumbnail", "shell", "version", "help"})
            EXPECT_NE(r.out.find("\n  " + std::string(command) + " "), std::string::npos)
                << command;
        EXPECT_GT(r.out.find("Names are shown"), r.out.find("\n  help "));
    }
    const CliResult version = Run({"--version"}, none);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    // The name and version, then the copyright and the licence.
    const std::string first = version.out.substr(0, version.out.find('\n'));
    // The prefix "kestrix-cli " is 12 characters long, so index 12 is where the version begins.
    // The length is tested before that character is read, and a digit there shows that a real
    // version was found and not the dashes of an unknown one.
    EXPECT_TRUE(first.starts_with("kestrix-cli ") && first.size() > 12 &&
                std::isdigit(static_cast<unsigned char>(first[12])))
        << version.out;
    EXPECT_NE(version.out.find("\nLicense GPLv3+: GNU GPL version 3 or later "
                               "<https://gnu.org/licenses/gpl.html>.\n"),
              std::string::npos)
        << version.out;
    EXPECT_TRUE(version.out.ends_with("There is NO WARRANTY, to the extent permitted by law.\n"))
        << version.out;
    // The command and the option must print the same text.
    EXPECT_EQ(Run({"version"}, none).out, version.out);
}

// A command's own help: its usage line and what it does, however it is asked for; every
// command has one.
TEST_F(Cli, HelpForOneCommand) {
    const std::vector<const Qvsim*> none;
    for (const char* command :
         {"ports", "info", "ls", "get", "cat", "put", "rm", "mv", "backup", "restore", "send",
          "receive", "capture", "fix", "show", "thumbnail", "shell", "version", "help"}) {
        const CliResult r = Run({"help", command}, none);
        EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
        EXPECT_TRUE(r.out.starts_with("Usage: kestrix-cli [OPTIONS] " + std::string(command)))
            << r.out;
        // The heading "Commands:" belongs to the general help, so finding it here would mean that
        // the tool fell back to the whole usage.
        EXPECT_EQ(r.out.find("Commands:"), std::string::npos) << command << ": the whole usage";
    }
    const CliResult get = Run({"help", "get"}, none);
    EXPECT_EQ(get.out.substr(0, get.out.find('\n')),
              "Usage: kestrix-cli [OPTIONS] get [-n] [--text] NAME... [-o DEST]");
    EXPECT_NE(get.out.find("copy variables"), std::string::npos) << get.out;
    // The option may stand before the command, after it, or after an operand. In the last form A
    // must not be fetched: there is no port, and the help text alone is expected.
    for (const std::vector<std::string>& asked :
         {std::vector<std::string>{"get", "--help"}, {"--help", "get"}, {"get", "A", "-h"}}) {
        const CliResult r = Run(asked, none);
        EXPECT_EQ(r.status, 0) << asked[0];
        EXPECT_EQ(r.out, get.out) << asked[0] << " " << asked[1];
    }
    // Asking for help does not excuse a mistake: a misspelt command is reported as such even with
    // --help, instead of being answered with the general help.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } mistakes[] = {
        {{"help", "lss"}, "unknown command 'lss'"},
        {{"lss", "--help"}, "unknown command 'lss'"},
        {{"help", "get", "put"}, "help takes at most one COMMAND"},
    };
    for (const auto& m : mistakes) {
        const CliResult r = Run(m.args, none);
        EXPECT_EQ(r.status, 2) << m.args[0];
        // The complaint goes to standard error alone, so a script reading the output does not take
        // it for help text.
        EXPECT_EQ(r.out, "") << m.args[0];
        EXPECT_EQ(r.err, "kestrix-cli: " + std::string(m.err) + "\nTry 'kestrix-cli --help'.\n");
    }
}

// Output that cannot be written is a failure that says so, not a silent success.
TEST_F(Cli, FullOutputIsAWriteError) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--version"}, {"help", "get"}}) {
        // Each write to /dev/full fails with ENOSPC. Output this short may still be in a buffer
        // when the command has done its work, so the tool also has to notice a failure that shows
        // up only at the final flush.
        const CliResult r = RunCliWritingTo(args, "/dev/full", config.Path());
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "kestrix-cli: write error: No space left on device\n") << args[0];
    }
}

TEST_F(Cli, BusyPortIsReportedAsInUse) {
    Qvsim sim;
    // The test process plays the other program: it opens the port first and keeps it until the
    // tool has ended.
    OwnedPort held = OpenComPort(sim.Port(), 9600);
    const CliResult r = Run({"info"}, sim);
    held.reset();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("unable to open the communication com :" + sim.Port()), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("in use by another program"), std::string::npos) << r.err;
}

TEST_F(Cli, PermissionDeniedNamesTheGroupAndTheFix) {
    const group* dialout = ::getgrnam("dialout");
    // Only root can give the device to another group and then run the tool as a different user; on
    // other machines the test is skipped, not failed.
    if (::getuid() != 0 || !dialout)
        GTEST_SKIP() << "needs root and a dialout group";
    Qvsim sim;
    // The device itself (the link lives in a private folder another user cannot enter).
    const std::string device = fs::canonical(sim.Port()).string();
    // Owner root, group dialout and mode 0660 leave a user outside the group with no access, which
    // is the situation the message has to explain.
    ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
    ::chmod(config.Path().c_str(), 0777);
    // Runs as user and group 65534 without supplementary groups, so root's rights and memberships
    // do not carry over. The settings folder was opened to everyone just above, because this user
    // has to get into it.
    const CliResult r = RunCli({"--port", device, "info"}, device, config.Path(), {}, 65534);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("unable to open the communication com :" + device), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Permission denied on " + device +
                         ": the device belongs to the group "
                         "'dialout' and you are not a member. Run 'sudo usermod -aG dialout"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("log out and back in"), std::string::npos) << r.err;
}

TEST_F(Cli, CtrlCDuringATransferCancelsItAndLeavesNoFile) {
    // At the speed of a real 9600 baud line BIG takes long enough for the signal to arrive in the
    // middle of the transfer.
    Qvsim sim({"--baud", "9600"});
    auto get = Start({"get", "BIG", "-o", work.Path()}, sim);
    // Wait until the variable's blocks are on their way.
    ASSERT_TRUE(sim.WaitForLog("block-out 3 "));
    ::kill(get.pid, SIGINT);
    const CliResult r = WaitCli(get);
    // Status 1 shows that the tool handled the signal and ended by itself; had SIGINT killed it,
    // WaitCli would report 130.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Cancelled."), std::string::npos) << r.err;
    // The calculator must be told as well: without the XModem cancel it would go on waiting for an
    // answer to its last block.
    EXPECT_TRUE(sim.WaitForLog("can-in"));
    EXPECT_TRUE(fs::is_empty(work.Path())) << "no partial or temporary file may be left";
}

TEST_F(Cli, GetsAskForTheCrcAndSeeErrorsTheSumMisses) {
    // Block 30 of BIG carries two bit errors that cancel out in the 8-bit sum.
    std::string clean;
    {
        Qvsim sim;
        ASSERT_EQ(Run({"get", "BIG", "-o", work / "clean.qv"}, sim).status, 0);
        clean = FileToString(work / "clean.qv");
    }
    // The first case uses the default check and must give a clean copy. The second asks for the
    // 8-bit sum without a second copy, and there the damage has to get through unnoticed, which
    // proves that the simulator's errors really do fool the sum.
    const struct {
        std::vector<std::string> options;
        bool exact;
    } cases[] = {{{}, true}, {{"--check", "sum", "--no-verify"}, false}};
    for (const auto& c : cases) {
        // Such errors cancel when one byte gains what another loses: a bit worth 4 set in one byte
        // and cleared in another leaves the sum as it was, while a CRC also depends on where the
        // bits stand.
        Qvsim sim({"--silent-twin", "30"});
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"get", "BIG", "-o", work / "big.qv"});
        const CliResult r = Run(args, sim);
        ASSERT_EQ(r.status, 0) << r.err;
        // Two transfers begin with C by default, one made while connecting and one for BIG. With
        // --check sum there must be none.
        EXPECT_EQ(sim.LogLines("start C").size(), c.options.empty() ? 2u : 0u);
        EXPECT_EQ(FileToString(work / "big.qv") == clean, c.exact) << r.err;
    }
}

TEST_F(Cli, NoisyCopyIsComparedWithASecondOneUnlessTurnedOff) {
    // Block 3 of the copy is refused once: a sum-mode copy on a noisy line.
    const std::string note = "kestrix-cli: BIG: the line is noisy (1 block sent again in the 8-bit "
                             "sum mode); 2 copies were fetched and the kept one matched another\n";
    {
        Qvsim sim({"--refuse-block", "3"});
        // The sum check is asked for on purpose: the doubt about a copy, and so the second fetch,
        // belongs to blocks sent again in that mode.
        const CliResult r = Run({"--check", "sum", "get", "BIG", "-o", work.Path()}, sim);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(note), std::string::npos) << r.err;
        EXPECT_EQ(sim.LogLines("cmd G").size(), 3u); // the connect's, the copy, the second copy
    }
    Qvsim sim({"--refuse-block", "3"});
    const CliResult r =
        Run({"--check", "sum", "--no-verify", "get", "BIG", "-o", work.Path()}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("noisy"), std::string::npos) << r.err;
    // Only the connect's transfer and the copy itself: --no-verify drops the second fetch and the
    // note with it.
    EXPECT_EQ(sim.LogLines("cmd G").size(), 2u);
}

// backup and restore give each noisy copy's note, as get and put do.
TEST_F(Cli, BackupAndRestoreGiveANoisyCopysNote) {
    // The part both notes share. They end differently because a backup compares two fetched
    // copies, while a restore fetches the stored variable back and compares it with the file.
    const std::string noisy =
        "kestrix-cli: BIG: the line is noisy (1 block sent again in the 8-bit sum mode); ";
    {
        Qvsim sim({"--refuse-block", "3"});
        const CliResult r = Run({"--check", "sum", "backup", work / "bk"}, sim);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(noisy + "2 copies were fetched and the kept one matched another\n"),
                  std::string::npos)
            << r.err;
    }
    // A new simulator, because the block is refused only once and the backup has used that up. The
    // restore needs no --check option, as the receiving calculator chooses the check.
    Qvsim sim({"--refuse-block", "3"});
    const CliResult r = Run({"restore", work / "bk"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(noisy + "the variable fetched back matches the file\n"), std::string::npos)
        << r.err;
}

} // namespace
} // namespace kestrix::test
