// Copies on a noisy line and the edges of a put, against the simulated calculator: the second
// copy that a sum-mode copy with blocks sent again is compared with, the start byte that
// answers a put's name packet, the end of transfer whose acknowledgement is lost, a put that
// ends between the start byte and the first block, and the CRC request a calculator ignores.
#include "ConnectedServer.h"
#include "FakeHost.h"
#include "Qvsim.h"
#include "TempFolder.h"
#include "WaitFor.h"
#include "link/server/XModemServer.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::Qvsim;
using Folder = test::TempFolder;

template <class Host = FakeHost> using Connected = test::ConnectedServer<Host>;

// The demo's BIG as a clean copy gives it.
std::string CleanBig(const Folder& f) {
    Connected<> t;
    EXPECT_TRUE(t.server.GetFile("BIG", f / "clean.qv", 70005));
    return FileToString(f / "clean.qv");
}

size_t Count(const std::vector<std::string>& lines) {
    return lines.size();
}

TEST(NoisyLine, GetComparesFurtherCopiesAndKeepsTheOneTwoAgreeOn) {
    Folder f;
    const std::string clean = CleanBig(f);
    const struct {
        std::vector<std::string> fault;
        bool verify;
        size_t fetches;     // G commands after the connect's own
        std::string copies; // in the note; empty: no note
        bool exact;
    } cases[] = {
        // A refused block: the second copy matches the first.
        {{"--refuse-block", "3"}, true, 2, "2 copies", true},
        // A refused block, then errors the sum cannot see: the second copy differs, the third
        // agrees with it and replaces the first.
        {{"--twin-error", "3"}, true, 3, "3 copies", true},
        // Without the check the damage passes unseen: what the defence is for.
        {{"--twin-error", "3"}, false, 1, "", false},
    };
    for (const auto& c : cases) {
        Connected<> t(c.fault);
        t.server.SetVerify(c.verify);
        const TransferResult got = t.server.GetFile("BIG", f / "big.qv", 70005);
        ASSERT_TRUE(got) << c.fault[0] << ": " << got.reason;
        EXPECT_EQ(got.verified, c.verify) << c.fault[0];
        EXPECT_EQ(Count(t.sim.LogLines("cmd G")), 1 + c.fetches) << c.fault[0];
        if (c.copies.empty()) {
            EXPECT_EQ(got.note, "");
        } else {
            EXPECT_NE(got.note.find("BIG: the line is noisy (1 block sent again"),
                      std::string::npos)
                << got.note;
            EXPECT_NE(got.note.find(c.copies), std::string::npos) << got.note;
        }
        EXPECT_EQ(FileToString(f / "big.qv") == clean, c.exact) << c.fault[0];
        // No copy made for the comparison is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(f.Path()), fs::directory_iterator()), 2)
            << c.fault[0];
    }
}

TEST(PutCheck, APutInTheSumIsFetchedBackAndSentOnceMoreWhenItDiffers) {
    Folder f;
    CleanBig(f);
    const struct {
        std::vector<std::string> sim;
        bool verify;
        bool ok;
        bool verified;
        size_t puts;      // P commands
        size_t fetches;   // G commands after the connect's own
        std::string text; // in the note when ok, else in the reason; "" none at all
    } cases[] = {
        // The calculator picks the check of a put: in the sum, even a clean put is compared.
        {{}, true, true, true, 1, 1, ""},
        {{}, false, true, false, 1, 0, ""},
        // In a CRC it needs no comparison.
        {{"--start-byte", "C"}, true, true, false, 1, 0, ""},
        {{"--refuse-block", "2"},
         true,
         true,
         true,
         1,
         1,
         "B2: the line is noisy (1 block sent again in the 8-bit sum mode); the variable fetched "
         "back matches the file"},
        // Errors the sum cannot see: the stored copy differs, the second sending is whole.
        {{"--twin-error", "2"},
         true,
         true,
         true,
         2,
         2,
         "B2 failed its check once and was sent again; the copy fetched back now matches the "
         "file"},
        {{"--silent-twin", "2"},
         true,
         true,
         true,
         2,
         2,
         "B2 failed its check once and was sent again"},
        // A calculator that spoils every copy: the second difference is the end.
        {{"--store-damaged"},
         true,
         false,
         true,
         2,
         2,
         "the variable fetched back differs from the file: B2 on the calculator is damaged; it "
         "was sent twice and failed its check both times"},
    };
    for (const auto& c : cases) {
        const std::string what = c.sim.empty() ? std::string("clean") : c.sim[0];
        Connected<> t(c.sim);
        t.server.SetVerify(c.verify);
        const TransferResult sent = t.server.PutFile("B2.qv", f / "clean.qv");
        EXPECT_EQ(static_cast<bool>(sent), c.ok) << what << ": " << sent.reason;
        EXPECT_EQ(sent.verified, c.verified) << what;
        EXPECT_EQ(Count(t.sim.LogLines("cmd P")), c.puts) << what;
        EXPECT_EQ(Count(t.sim.LogLines("cmd G")), 1 + c.fetches) << what;
        const std::string& said = c.ok ? sent.note : sent.reason;
        if (c.text.empty())
            EXPECT_EQ(said, "") << what;
        else
            EXPECT_NE(said.find(c.text), std::string::npos) << what << ": " << said;
    }
}

TEST(NoisyLine, CleanGetsFetchNothingMore) {
    Folder f;
    Connected<> t;
    const TransferResult got = t.server.GetFile("BIG", f / "big.qv", 70005);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got.verified);
    EXPECT_EQ(got.note, "");
    EXPECT_EQ(Count(t.sim.LogLines("cmd G")), 2u);
}

TEST(PutEdges, StartByteInPlaceOfTheNamesAckGoesOnWithTheTransfer) {
    Folder f;
    const std::string clean = CleanBig(f);
    Connected<> t({"--lose-name-ack"});
    const TransferResult sent = t.server.PutFile("B2.qv", f / "clean.qv");
    ASSERT_TRUE(sent) << sent.reason;
    // The name went once; no length byte was read as an end, no block as command letters.
    EXPECT_EQ(Count(t.sim.LogLines("cmd P")), 1u);
    EXPECT_EQ(Count(t.sim.LogLines("stored HOME/B2 ")), 1u);
    EXPECT_EQ(t.sim.LogLines("cmd ").back(), "cmd G"); // the comparison's fetch
    ASSERT_TRUE(t.server.GetFile("B2", f / "back.qv", 70005));
    EXPECT_EQ(FileToString(f / "back.qv"), clean);
}

TEST(PutEdges, LostAcknowledgementOfTheEndIsCheckedInTheListing) {
    Folder f;
    const std::string clean = CleanBig(f);
    Connected<> t({"--lose-eot-ack"});
    const TransferResult sent = t.server.PutFile("B2.qv", f / "clean.qv");
    EXPECT_TRUE(sent) << sent.reason;
    EXPECT_NE(sent.note.find("B2 was stored whole on the calculator"), std::string::npos)
        << sent.note;
    EXPECT_TRUE(t.host.connected);
    // The listing after the put (the failed end's CAN bytes come before it), then the
    // comparison's fetch.
    const auto commands = t.sim.LogLines("cmd ");
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(commands.end() - 2, commands.end()),
              (std::vector<std::string>{"cmd L", "cmd G"}));
    EXPECT_EQ(Count(t.sim.LogLines("cmd P")), 1u);
}

TEST(PutEdges, FailureAfterTheStartSaysTheVariableMayBeIncomplete) {
    Folder f;
    CleanBig(f);
    // The calculator cancels after one block (the connect's copy fails the same way).
    Connected<> t({"--cancel-after", "1"});
    const TransferResult sent = t.server.PutFile("B2.qv", f / "clean.qv");
    EXPECT_FALSE(sent);
    EXPECT_TRUE(sent.reason.starts_with(kConnectionErrorText)) << sent.reason;
    EXPECT_TRUE(sent.reason.ends_with("\r\nB2 on the calculator may now be incomplete"))
        << sent.reason;
}

// A host whose status text ends the command, as Ctrl-C does in kestrix-cli.
struct InterruptedAtCopying : FakeHost {
    void ShowStatus(const StatusReport& report) override {
        FakeHost::ShowStatus(report);
        if (armed && report.text.starts_with("Copying "))
            throw std::runtime_error("interrupted");
    }
    bool armed = false;
};

TEST(PutEdges, EndBetweenTheAcknowledgedNameAndTheTransferSendsCan) {
    Folder f;
    CleanBig(f);
    Connected<InterruptedAtCopying> t;
    t.host.armed = true;
    // A put: the calculator has sent its start byte and waits for block 1.
    EXPECT_THROW(t.server.PutFile("B2.qv", f / "clean.qv"), std::runtime_error);
    EXPECT_TRUE(t.sim.WaitForLog("can-in"));
    EXPECT_TRUE(t.sim.LogLines("stored ").empty());
    // A get: the calculator waits for the start byte.
    const size_t blocksSent = t.sim.LogLines("block-out").size(); // the connect's copy
    EXPECT_THROW(t.server.GetFile("BIG", f / "big.qv", 70005), std::runtime_error);
    EXPECT_TRUE(test::WaitFor([&] { return t.sim.LogLines("can-in").size() == 2; }));
    EXPECT_EQ(t.sim.LogLines("block-out").size(), blocksSent);
}

// A host whose status text ends the command when the comparison's copy begins.
struct InterruptedAtComparison : FakeHost {
    void ShowStatus(const StatusReport& report) override {
        FakeHost::ShowStatus(report);
        if (report.text.ends_with(" again to compare"))
            throw std::runtime_error("interrupted");
    }
};

TEST(NoisyLine, AnUnconfirmedCopyPutsBackTheFileItReplaced) {
    Folder f;
    StringToFile("the user's own BIG", f / "big.qv");
    Connected<InterruptedAtComparison> t({"--refuse-block", "3"});
    EXPECT_THROW(t.server.GetFile("BIG", f / "big.qv", 70005), std::runtime_error);
    EXPECT_EQ(FileToString(f / "big.qv"), "the user's own BIG");
    // Nothing else is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.Path()), fs::directory_iterator()), 1);
}

TEST(CrcRequest, AnUnansweredOneIsNotRepeatedOnTheSameConnection) {
    Folder f;
    Connected<> t({"--sum-only"}, false, kCheckTableCrc);
    // The connect's copy asked three times and fell back to the sum.
    EXPECT_EQ(Count(t.sim.LogLines("info start C ignored")), 3u);
    ASSERT_TRUE(t.server.GetFile("X", f / "x.qv", 20));
    ASSERT_TRUE(t.server.GetFile("X", f / "x.qv", 20));
    EXPECT_EQ(Count(t.sim.LogLines("info start C ignored")), 3u);
    EXPECT_EQ(Count(t.sim.LogLines("start NAK")), 3u);
    // A new connection asks again.
    t.server.Connect(t.sim.Port());
    EXPECT_EQ(Count(t.sim.LogLines("info start C ignored")), 6u);
}

} // namespace
} // namespace kestrix
