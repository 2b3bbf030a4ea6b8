// Copies through the server, manual transfers, the family check and the identification,
// against the simulated calculator (and its log of what reached it).
#include "ConnectedServer.h"
#include "DamagedObjects.h"
#include "FakeHost.h"
#include "Qvsim.h"
#include "TempFolder.h"
#include "link/server/ObjectFileCheck.h"
#include "link/server/XModemServer.h"
#include "objfile/NibbleWriter.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using test::DamagedFiles;
using test::FakeHost;
using test::kPaddedReal;
using test::kWholeReal;
using test::Qvsim;

using Folder = test::TempFolder;

using Connected = test::ConnectedServer<>;

// The identification runs while Connected is constructed, so the checks can follow at once. Each
// row has its own simulator and runtime folder, which keeps the counts of one log line and the
// look for leftovers free of the other row.
TEST(Identification, FindsFamilyAndRomRevisionAndCleansUp) {
    const struct {
        std::vector<std::string> args;
        std::string family, rom;
    } cases[] = {
        {{"--family", "T1", "--rom", "R"}, "T1", "R"},
        {{"--family", "T2", "--rom", "1.2"}, "T2", "1.2"},
    };
    for (const auto& c : cases) {
        // The runtime folder must exist and be in the environment before the connection is made,
        // because the local copy of the version variable is made during it. Declared before the
        // server, it is also destroyed after it.
        Folder runtime;
        ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        Connected t(c.args);
        EXPECT_EQ(t.host.familyCode, c.family);
        EXPECT_EQ(t.server.Family(), c.family);
        EXPECT_EQ(t.host.romRevision, c.rom);
        EXPECT_TRUE(t.server.DeviceVersion().ends_with("   ROM: " + c.rom))
            << t.server.DeviceVersion();
        // The version variable was removed on the calculator and no local copy is left.
        EXPECT_EQ(t.sim.LogLines("eval VERSION DROP '$$$t' STO").size(), 1u);
        // PGDIR runs if PURGE raises an error. The count of one shows that the removal was sent,
        // and sent once.
        EXPECT_EQ(t.sim.LogLines("eval '$$$t' IFERR PURGE THEN PGDIR END").size(), 1u);
        // is_empty throws for a path that does not exist, so this also proves that the kestrix
        // folder was made here and that the empty result is not due to a copy kept elsewhere.
        EXPECT_TRUE(fs::is_empty(runtime / "kestrix")) << "a temporary file was left behind";
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

// A failed identification must not fail the connection: the server stays open, family and revision
// stay empty, and the version text ends right after its ROM label. The variable already exists on
// the calculator by then, so its removal must still be sent.
TEST(Identification, FailedCopyLeavesTheFamilyEmptyButStillDeletes) {
    // Every block transfer is cancelled by the calculator at once.
    Connected t({"--cancel-after", "0"});
    EXPECT_TRUE(t.server.IsOpen());
    EXPECT_EQ(t.host.familyCode, "");
    EXPECT_EQ(t.host.romRevision, "");
    EXPECT_TRUE(t.server.DeviceVersion().ends_with("   ROM: "));
    EXPECT_EQ(t.sim.LogLines("eval '$$$t' IFERR PURGE THEN PGDIR END").size(), 1u);
}

TEST(Identification, UnusableTemporaryFolderIsAFailedCopy) {
    // No folder can be made for the copy: the connection stands and the variable is removed.
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", "/nonexistent/kestrix-test", 1);
    // TMPDIR needs to hold the bad path just while this constructor runs, since that is when the
    // copy is attempted.
    Connected t;
    ::unsetenv("TMPDIR");
    EXPECT_TRUE(t.server.IsOpen());
    EXPECT_EQ(t.host.familyCode, "");
    EXPECT_TRUE(t.server.DeviceVersion().ends_with("   ROM: "));
    EXPECT_EQ(t.sim.LogLines("eval '$$$t' IFERR PURGE THEN PGDIR END").size(), 1u);
    // The local failure is met before the calculator is asked for the variable, so no G command is
    // left half done on the line.
    EXPECT_TRUE(t.sim.LogLines("cmd G").empty());
}

TEST(Identification, DecodesVersionFiles) {
    // Builds a T2 file: 8 header bytes, 2 prologue bytes, 3 bytes with the rest of the prologue
    // and the length, then the characters from byte 14 on. The length counts its own 5 nibbles
    // plus 2 per character. The 28 characters of text give 5 + 56 = 61 = 0x3D, so byte 11 is 0xD2,
    // byte 12 is 0x03 and byte 13 is 0.
    auto t2 = [](const std::string& chars, int lengthNibbles) {
        std::string f = "QVQVT2-\x01";
        f += std::string("\x2C\x2A", 2); // bytes 9, 10
        // Bytes 11 and 12 hold nibbles 3 to 5 of the length field (after the prologue's last
        // nibble in the low half of byte 11).
        f += static_cast<char>((lengthNibbles & 0xF) << 4 | 0x2);
        f += static_cast<char>((lengthNibbles >> 4) & 0xFF);
        // The top two nibbles of the length stay zero, so this helper can express lengths up to
        // 4095; the largest one used below is 4000.
        f += static_cast<char>(0);
        return f + chars;
    };
    const std::string text = "Version HP-49C Revision #1.2";
    const struct {
        std::string file;
        std::string family, revision;
    } cases[] = {
        {"QVQVT1-R", "T1", "R"},
        {"QVQVT1-Rxyz", "T1", "R"},
        {"QVQVT1-", "T1", ""}, // shorter than the revision byte
        {t2(text, 5 + 2 * static_cast<int>(text.size())), "T2", "1.2"},
        // The length field cuts the text: nothing beyond it is read as revision.
        {t2(text + "junk", 5 + 2 * static_cast<int>(text.size())), "T2", "1.2"},
        // A length field that claims more than the file holds: only what is there.
        {t2(text, 4000), "T2", "1.2"},
        {t2("no marker here", 33), "T2", ""},
        {"QVQVT2-", "T2", ""},
        {"QV", "", ""},
    };
    for (const auto& c : cases) {
        // DecodeIdentity works on the bytes alone, without a connection. Input that is too short
        // or has no revision gives empty fields, not an error.
        const IdentityText id = DecodeIdentity(c.file);
        EXPECT_EQ(id.family, c.family) << c.file;
        EXPECT_EQ(id.revision, c.revision) << c.file;
    }
}

TEST(Copies, GetAndPutRoundTripByteExact) {
    Connected t;
    Folder f;
    for (const std::string name : {"NOTE", "BIG"}) {
        const auto entries = t.server.ListDir("\\").entries;
        int size = -1;
        for (const auto& e : entries)
            if (e->Name == name)
                size = e->Size;
        ASSERT_GT(size, 0) << name;
        ASSERT_TRUE(t.server.GetFile(name, f / name, size)) << name;
        const std::string original = FileToString(f / name);
        EXPECT_EQ(original.compare(0, 6, "QVQVT1"), 0);
        EXPECT_LE(original.size(), static_cast<size_t>(size) + 9);

        ASSERT_TRUE(t.server.PutFile(name + "2.qv", f / name)) << name;
        ASSERT_TRUE(t.server.GetFile(name + "2", f / (name + "2"), size)) << name;
        EXPECT_EQ(FileToString(f / (name + "2")), original) << name;
    }
    // The .qv was taken off the calculator name.
    EXPECT_EQ(t.sim.LogLines("stored HOME/NOTE2 ").size(), 1u);
}

// What each step reports: its kind and subject for a window's own words, beside the protocol's
// text that the tool prints. A check's fetch says it is a check, not a copy.
TEST(Copies, StepsReportWhatTheyDoAndToWhat) {
    Folder f;
    using K = StatusKind;
    const struct {
        const char* what;
        bool verify;
        std::vector<StatusReport> put, get;
    } cases[] = {
        {"plain",
         false,
         {{K::Sending, "NOTE2", "Sending PUT command"}, {K::Sending, "NOTE2", "Copying NOTE2"}, {}},
         {{K::Copying, "NOTE", "Requesting file NOTE"}, {K::Copying, "NOTE", "Copying NOTE"}, {}}},
        {"checked",
         true,
         {{K::Sending, "NOTE2", "Sending PUT command"},
          {K::Sending, "NOTE2", "Copying NOTE2"},
          {},
          {K::CheckingSent, "NOTE2", "Copying NOTE2 back to compare"},
          {K::CheckingSent, "NOTE2", "Requesting file NOTE2"},
          {K::CheckingSent, "NOTE2", "Copying NOTE2"},
          {}},
         {{K::Copying, "NOTE", "Requesting file NOTE"}, {K::Copying, "NOTE", "Copying NOTE"}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connected t;
        t.server.SetVerify(c.verify);
        int size = -1;
        for (const auto& e : t.server.ListDir("\\").entries)
            if (e->Name == "NOTE")
                size = e->Size;
        ASSERT_GT(size, 0);
        t.host.reports.clear();
        ASSERT_TRUE(t.server.GetFile("NOTE", f / "NOTE", size));
        EXPECT_EQ(t.host.reports, c.get);
        t.host.reports.clear();
        ASSERT_TRUE(t.server.PutFile("NOTE2.qv", f / "NOTE"));
        EXPECT_EQ(t.host.reports, c.put);
        // A listing names the directory the last change of directory made current.
        t.server.ChangeDir("\\\\GAMES");
        t.host.reports.clear();
        t.server.ListCurrentDir();
        EXPECT_EQ(t.host.reports,
                  (std::vector<StatusReport>{
                      {K::Listing, "\\GAMES", "Get list of files from device"}, {}}));
    }
}

// The listing's size bounds the copy both ways: at most size + 9 bytes are kept, a calculator
// that sends more than a block beyond that is cancelled, and one that ends before size + 9
// bytes leaves a copy cut short, which fails. The old file stays.
TEST(Copies, GetFileKeepsToTheListedSize) {
    Connected t;
    Folder f;
    ASSERT_TRUE(t.server.GetFile("BIG", f / "big", 70005));
    EXPECT_EQ(fs::file_size(f / "big"), 70014u);
    const auto lastError = [&] {
        std::string text;
        for (const auto& e : t.host.events)
            if (e.Kind == EventKind::Error)
                text = e.Text;
        return text;
    };
    StringToFile("old", f / "big");
    EXPECT_FALSE(t.server.GetFile("BIG", f / "big", 100));
    EXPECT_NE(lastError().find("past the end of the object"), std::string::npos) << lastError();
    EXPECT_FALSE(t.server.GetFile("X", f / "big", 500));
    EXPECT_NE(lastError().find("cut short"), std::string::npos) << lastError();
    EXPECT_EQ(FileToString(f / "big"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(f.Path()), fs::directory_iterator{}), 1);
}

TEST(Copies, FailedGetLeavesNoFileAndKeepsAnExistingOne) {
    // The simulator disappears during the transfer, so this failure also ends the connection,
    // which the last check looks at.
    Connected t({"--vanish-after", "3"});
    Folder f;
    StringToFile("keep me", f / "BIG");
    EXPECT_FALSE(t.server.GetFile("BIG", f / "BIG", 70000));
    EXPECT_EQ(FileToString(f / "BIG"), "keep me");
    EXPECT_EQ(std::distance(fs::directory_iterator(f.Path()), fs::directory_iterator{}), 1);
    EXPECT_FALSE(t.host.connected);
}

TEST(Copies, NoisyLineDeliversIdenticalBytesOrFailsCleanly) {
    Folder f;
    std::string clean;
    {
        Connected t;
        ASSERT_TRUE(t.server.GetFile("BIG", f / "clean", 70005));
        clean = FileToString(f / "clean");
    }
    const std::vector<std::string> faults[] = {
        {"--flip-prob", "0.2", "--seed", "7"},
        {"--drop-prob", "0.04", "--seed", "11"}, // each drop costs a 2 s read time-out
    };
    for (const auto& fault : faults) {
        Connected t(fault);
        const std::string target = f / "noisy";
        const bool ok = static_cast<bool>(t.server.GetFile("BIG", target, 70005));
        if (ok) {
            EXPECT_EQ(FileToString(target), clean) << fault[0];
            fs::remove(target);
        } else {
            EXPECT_FALSE(fs::exists(target)) << fault[0];
        }
        EXPECT_GT(std::count_if(t.host.events.begin(), t.host.events.end(),
                                [](const TransferEvent& e) { return e.Kind == EventKind::Error; }),
                  0)
            << fault[0] << ": no block was rejected, so the fault did not fire";
    }
}

// The calculator missed the PC's ACK of block 5 and sends it again: the repeat is acknowledged
// and dropped, so the copy goes on and ends byte-exact, with no block refused.
TEST(Copies, AGetWithOneLostAckIsExact) {
    Folder f;
    std::string clean;
    {
        Connected t;
        ASSERT_TRUE(t.server.GetFile("BIG", f / "clean", 70005));
        clean = FileToString(f / "clean");
    }
    Connected t({"--repeat-block", "5"});
    const TransferResult got = t.server.GetFile("BIG", f / "got", 70005);
    ASSERT_TRUE(got) << got.reason;
    EXPECT_EQ(FileToString(f / "got"), clean);
    EXPECT_EQ(std::count_if(t.host.events.begin(), t.host.events.end(),
                            [](const TransferEvent& e) { return e.Kind == EventKind::Error; }),
              0);
    // The fault fired: block 5 went out twice in the first copy.
    const auto sent = t.sim.LogLines("block-out 5 ");
    EXPECT_GE(sent.size(), 2u);
}

TEST(Copies, PutFileNames) {
    Connected t;
    Folder f;
    ASSERT_TRUE(t.server.GetFile("X", f / "x", 20));
    const std::pair<std::string, std::string> cases[] = {
        {"prog.Qv", "prog"}, {"prog", "prog"},        {"GAME.QV2", "GAME.QV2"},
        {"N.TXT", "N.TXT"},  {"ΣDAT.qv", "\\x85DAT"}, {"x\u0305%25.qv", "\\x81%"},
        {"A.B.qv", "A.B"}};
    for (const auto& [given, sent] : cases) {
        ASSERT_TRUE(t.server.PutFile(given, f / "x")) << given;
        EXPECT_TRUE(t.sim.LogLines("stored ").back().starts_with("stored HOME/" + sent + " "))
            << given << ": " << t.sim.LogLines("stored ").back();
    }
}

TEST(Copies, NamesTheCalculatorCannotStoreUnderAreRefusedBeforeAnythingIsSent) {
    Connected t;
    Folder f;
    ASSERT_TRUE(t.server.GetFile("X", f / "x", 20));
    const std::pair<std::string, std::string> cases[] = {
        {"%.qv", "the name is empty"},
        {"L%0AM.qv", "a name cannot contain %0A"},
        {"3D.qv", "a name cannot start with a digit"},
        {"MY GAME.qv", "a name cannot contain a blank"},
        {"A'B.qv", "a name cannot contain an apostrophe"},
    };
    const size_t commands = t.sim.LogLines("cmd ").size();
    for (const auto& [given, why] : cases) {
        try {
            t.server.PutFile(given, f / "x");
            ADD_FAILURE() << given << " was sent";
        } catch (const KestrixError& e) {
            EXPECT_NE(std::string(e.what()).find(
                          (f / "x") + " not sent: the calculator cannot store a variable named '"),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(t.sim.LogLines("cmd ").size(), commands);
}

TEST(FamilyCheck, WarningTextAndAnswers) {
    Folder f;
    StringToFile("QVQVT1\x01\x02 rest", f / "t1.qv");
    StringToFile("QVQ", f / "short.qv");
    {
        FakeHost host;
        TXModemServer server(host);
        // Not yet identified: the older family is expected.
        EXPECT_TRUE(server.CheckFileFamily(f / "t1.qv"));
        EXPECT_TRUE(host.Calls().empty());
    }

    Connected t({"--family", "T2"});
    // Connecting has already recorded host calls, so the comparison below starts from this count.
    const size_t before = t.host.Calls().size();
    t.host.answerOk = false;
    EXPECT_FALSE(t.server.CheckFileFamily(f / "t1.qv"));
    t.host.answerOk = true;
    EXPECT_TRUE(t.server.CheckFileFamily(f / "t1.qv"));
    // The type named in the question is bytes 3 to 6 of the file: QVQVT1 gives QVT1, and the three
    // bytes QVQ leave just Q.
    const std::string warning = "ask Warning: " + (f / "t1.qv") +
                                "\r\n\r\nis a QVT1 file and does not match the calculator.\r\n"
                                "This may damage the calculator contents.\r\n\r\n"
                                "Do you wish to continue?";
    const auto calls = t.host.Calls();
    // Two identical questions: the answer is not remembered, so the same file is asked about
    // again, and the host's answer becomes the return value.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()),
              (std::vector<std::string>{warning, warning}));

    EXPECT_TRUE(t.server.CheckFileFamily(f / "short.qv"));
    EXPECT_NE(t.host.Calls().back().find("is a Q file"), std::string::npos)
        << t.host.Calls().back();

    // A file that cannot be opened throws instead of returning false, so callers can tell it from
    // a declined warning. The number at the end is the system's error number, here 2 for a missing
    // file.
    try {
        t.server.CheckFileFamily(f / "missing.qv");
        FAIL();
    } catch (const KestrixError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Error (Unable to open file " + (f / "missing.qv") + " 2)");
    }
}

TEST(FamilyCheck, WhatIsNoRegularFileIsRefusedAtOnceWithTheSystemsWords) {
    FakeHost host;
    TXModemServer server(host);
    Folder f;
    // Opening a fifo for reading normally waits until a writer appears, and none ever does here.
    // The one-second limit in the loop catches a check that blocks in this way.
    ASSERT_EQ(::mkfifo((f / "fifo").c_str(), 0600), 0);
    fs::create_directory(f / "folder");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = f / "sock";
    // sun_path is a small fixed array; snprintf keeps the path within it and ends it with a zero
    // byte. The bind is needed just to create the socket's entry in the folder.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sockPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const struct {
        std::string path, message, detail;
    } cases[] = {
        {f / "fifo", "Error (Unable to open file " + (f / "fifo") + " 22)",
         "It is a named pipe (fifo), not a file."},
        {f / "folder", "Error (Unable to open file " + (f / "folder") + " 21)",
         "It is a folder, not a file."},
        {sockPath, "Error (Unable to open file " + sockPath + " 6)", "No such device or address"},
        {"/dev/null", "Error (Unable to open file /dev/null 22)", "It is a device, not a file."},
        {f / "missing", "Error (Unable to open file " + (f / "missing") + " 2)",
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        try {
            server.CheckFileFamily(c.path);
            ADD_FAILURE() << "accepted " << c.path;
        } catch (const KestrixError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.Detail(), c.detail);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.path;
    }
    ::close(sock);
    // All these paths are refused by exception before the host is asked anything.
    EXPECT_TRUE(host.Calls().empty());

    // The warning shows whatever bytes the file starts with readably.
    StringToFile("\x89PNG\r\n\x1A\n", f / "picture.png");
    host.answerOk = false;
    EXPECT_FALSE(server.CheckFileFamily(f / "picture.png"));
    EXPECT_NE(host.Calls().back().find("is a NG\\x0D\\x0A file"), std::string::npos)
        << host.Calls().back();
}

TEST(FamilyCheck, DeclinedWarningSendsNothing) {
    Connected t({"--family", "T2"});
    Folder f;
    StringToFile(kWholeReal, f / "old.qv"); // a whole object of the older family
    t.host.answerOk = false;
    const TransferResult declined = t.server.PutFile("OLD", f / "old.qv");
    EXPECT_FALSE(declined);
    EXPECT_EQ(declined.end, TransferEnd::Declined);
    EXPECT_TRUE(declined.reason.empty());
    EXPECT_TRUE(t.sim.LogLines("cmd P").empty());
}

TEST(Copies, CancelledPutSendsCanAndReturnsFalse) {
    Connected t;
    Folder f;
    StringToFile("QVQVT1" + std::string(60000, 'x'), f / "big");
    t.host.cancelAfterEvents = static_cast<int>(t.host.events.size()) + 4;
    const TransferResult cancelled = t.server.PutFile("BIG3", f / "big");
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(cancelled.end, TransferEnd::Cancelled);
    // The cancel ends the copy with the connection error: the connection counts as lost, once.
    EXPECT_FALSE(t.host.connected);
    const auto calls = t.host.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "connected 0"), 1);
    // The reason is the error that ended the copy, the same text as its last error event.
    const auto errors =
        std::count_if(t.host.events.begin(), t.host.events.end(),
                      [](const TransferEvent& e) { return e.Kind == EventKind::Error; });
    ASSERT_GT(errors, 0);
    EXPECT_EQ(
        cancelled.reason,
        std::find_if(t.host.events.rbegin(), t.host.events.rend(), [](const TransferEvent& e) {
            return e.Kind == EventKind::Error;
        })->Text);
    EXPECT_TRUE(t.sim.WaitForLog("can-in"));
    EXPECT_TRUE(t.sim.LogLines("stored HOME/BIG3").empty());
    EXPECT_EQ(t.host.events.back().Kind, EventKind::Finished);
}

// One end for every copy. A user's Cancel ends the transfer thread with the connection error
// and the connection counts as lost, yet it is the user's Cancel; a line that fails on its own is
// a lost line, also when it fails in the copy fetched to compare with.
TEST(TransferEnds, ACancelIsNeverALostLine) {
    // Stops the simulator as the given copy of BIG starts (1: the first).
    struct Host : FakeHost {
        void ShowStatus(const StatusReport& report) override {
            FakeHost::ShowStatus(report);
            if (report.text == "Copying BIG" && ++copies == stopAtCopy)
                sim->Stop();
        }
        Qvsim* sim = nullptr;
        int stopAtCopy = 0;
        int copies = 0;
    };
    const struct {
        const char* what;
        std::vector<std::string> simArgs;
        int cancelAfterEvents; // -1: no Cancel
        int stopAtCopy;        // 0: the simulator stays
        bool put;
        TransferEnd end;
    } cases[] = {
        {"cancelled get", {}, 4, 0, false, TransferEnd::Cancelled},
        {"cancelled put", {}, 4, 0, true, TransferEnd::Cancelled},
        {"line lost in a get", {}, -1, 1, false, TransferEnd::LineLost},
        {"line lost in the copy to compare",
         {"--refuse-block", "3"},
         -1,
         2,
         false,
         TransferEnd::LineLost},
        {"calculator breaks a get off",
         {"--cancel-after", "2"},
         -1,
         0,
         false,
         TransferEnd::LineLost},
    };
    Folder f;
    StringToFile("QVQVT1" + std::string(60000, 'x'), f / "big");
    for (const auto& c : cases) {
        test::ConnectedServer<Host> t(c.simArgs);
        t.host.sim = &t.sim;
        t.host.stopAtCopy = c.stopAtCopy;
        if (c.cancelAfterEvents >= 0)
            t.host.cancelAfterEvents = static_cast<int>(t.host.events.size()) + c.cancelAfterEvents;
        const TransferResult r =
            c.put ? t.server.PutFile("BIG", f / "big") : t.server.GetFile("BIG", f / "got", 70005);
        EXPECT_EQ(r.end, c.end) << c.what << ": " << TransferEndText(r.end) << ", " << r.reason;
        EXPECT_FALSE(r) << c.what;
        EXPECT_FALSE(fs::exists(f / "got")) << c.what;
    }
}

// Failures that leave the line standing: the next copy goes through.
TEST(TransferEnds, FailuresOnThePcsSideLeaveTheLine) {
    Connected t;
    Folder f;
    const struct {
        const char* what;
        std::string target;
        int size;
        TransferEnd end;
        int fileError;
    } cases[] = {
        {"no such folder", f.Path() + "/no such folder/hello.qv", 25, TransferEnd::PcFileFailed,
         ENOENT},
        {"cut short of the listed size", f / "hello.qv", 500, TransferEnd::Failed, 0},
    };
    for (const auto& c : cases) {
        const TransferResult r = t.server.GetFile("HELLO", c.target, c.size);
        EXPECT_EQ(r.end, c.end) << c.what << ": " << TransferEndText(r.end) << ", " << r.reason;
        EXPECT_EQ(r.fileError, c.fileError) << c.what;
        EXPECT_TRUE(t.server.GetFile("HELLO", f / "next.qv", 25)) << c.what;
    }
}

TEST(Manual, SendToXrecvAndReceiveFromXsend) {
    Qvsim sim({}, true);
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    Folder f;
    {
        // First fetch a real object through the server, then leave the server.
        server.Connect(sim.Port());
        server.ChangeDir("\\");
        ASSERT_TRUE(server.GetFile("HELLO", f / "hello.qv", 25));
        server.Quit();
    }
    ASSERT_TRUE(server.OpenPort(sim.Port()));
    sim.Control("xrecv COPY");
    EXPECT_TRUE(server.SendFileManual(f / "hello.qv"));
    EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok xrecv COPY");
    for (const auto& line : sim.LogLines("block-in"))
        EXPECT_NE(line.find(" 128 "), std::string::npos) << "manual sends use 128-byte blocks";

    sim.Control("xsend COPY");
    const ReceivedBytes received = server.ReceiveFileManual(f / "copy.qv");
    EXPECT_TRUE(received.transfer);
    EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok xsend COPY");
    const std::string original = FileToString(f / "hello.qv");
    ASSERT_GE(received.bytes.size(), original.size());
    EXPECT_EQ(received.bytes.substr(0, original.size()), original);
    EXPECT_EQ(received.bytes.size() % 128, 0u) << "padded to whole blocks";
    EXPECT_FALSE(fs::exists(f / "copy.qv")) << "memory mode writes no file";
}

// A receive the calculator breaks off still returns the blocks that came, for a look at them.
TEST(Manual, FailedReceiveReturnsTheBlocksThatCame) {
    Qvsim sim({"--cancel-after", "2"}, true);
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    ASSERT_TRUE(server.OpenPort(sim.Port()));
    sim.Control("xsend BIG");
    Folder f;
    const ReceivedBytes received = server.ReceiveFileManual(f / "big.qv");
    EXPECT_FALSE(received.transfer);
    EXPECT_EQ(received.bytes.size(), 2u * 1024); // two 1K blocks
    EXPECT_TRUE(received.bytes.starts_with("QVQV"));
}

TEST(DamagedObjectFile, PutRefusesBeforeTheFamilyQuestionAndAnyByte) {
    Connected t;
    Folder f;
    const std::size_t calls = t.host.Calls().size();
    const std::size_t logged = t.sim.Log().size();
    for (const auto& c : DamagedFiles()) {
        StringToFile(c.bytes, f / "bad.qv");
        try {
            t.server.PutFile("bad.qv", f / "bad.qv");
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const KestrixError& e) {
            EXPECT_EQ(std::string(e.what()), (f / "bad.qv") + ": not sent: " + c.problem) << c.what;
        }
    }
    EXPECT_EQ(t.host.Calls().size(), calls) << "a question was asked or a status shown";
    EXPECT_EQ(t.sim.Log().size(), logged) << "something reached the calculator";

    // A whole object with block padding behind it goes as it is.
    StringToFile(kPaddedReal, f / "padded.qv");
    ASSERT_TRUE(t.server.PutFile("padded.qv", f / "padded.qv"));
    EXPECT_EQ(t.sim.LogLines("stored HOME/padded ").size(), 1u);
    EXPECT_TRUE(t.server.IsOpen());
}

TEST(DamagedObjectFile, ManualSendRefusesWithoutTouchingTheLine) {
    Qvsim sim({}, true);
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    Folder f;
    ASSERT_TRUE(server.OpenPort(sim.Port()));
    sim.Control("xrecv COPY");
    for (const auto& c : DamagedFiles()) {
        StringToFile(c.bytes, f / "bad.qv");
        try {
            server.SendFileManual(f / "bad.qv");
            ADD_FAILURE() << c.what << " was sent";
        } catch (const KestrixError& e) {
            EXPECT_EQ(std::string(e.what()), (f / "bad.qv") + ": not sent: " + c.problem) << c.what;
        }
    }
    // The calculator still waits for its first block: what it stores is the next, whole file.
    StringToFile(kWholeReal, f / "whole.qv");
    EXPECT_TRUE(server.SendFileManual(f / "whole.qv"));
    EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok xrecv COPY");
    EXPECT_TRUE(sim.LogLines("block-bad").empty());
}

// Files larger than any object: what lies beyond the largest object is padding when the object
// ended before it, and an object that has not ended by then is refused.
TEST(DamagedObjectFile, LargeFilesAreReadOnlyAsFarAsAnObjectCanReach) {
    Folder f;
    const auto sparse = [&](const std::string& name, const std::string& start, off_t size) {
        StringToFile(start, f / name);
        EXPECT_EQ(::truncate((f / name).c_str(), size), 0);
        return f / name;
    };
    const off_t large = 17LL * 1024 * 1024;
    EXPECT_EQ(DamagedObjectFileProblem(sparse("padded.qv", kWholeReal, large)), "");
    EXPECT_EQ(DamagedObjectFileProblem(sparse("zeros.bin", "", large)), "");
    // A list (0x02A74) of the longest strings (0x02A2C), and no end marker: a walk of few
    // steps, whatever the machine's speed.
    testing::NibbleWriter list;
    list.Field5(0x02A74);
    while (list.Position() / 2 < static_cast<size_t>(large))
        list.WithLength(0x02A2C, 0xFFFFF);
    StringToFile(list.Bytes(), f / "list.qv");
    EXPECT_EQ(DamagedObjectFileProblem(f / "list.qv"),
              "the object file is damaged: its object does not end within the first 16 MiB of "
              "the file, more than any calculator object holds");
    EXPECT_EQ(DamagedObjectFileProblem(sparse("short.qv", "QVQVT1-R\x74\x2A", 1024)),
              "the object file is damaged: its object runs past the end of the file (it needs at "
              "least 1026 bytes; the file holds 1024)");
}

} // namespace
} // namespace kestrix
