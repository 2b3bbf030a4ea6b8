// Screen capture: the stream from the simulated calculator in both layouts, decoded equal to
// the pattern the simulator draws, and the cases that yield no image.
#include "FakeHost.h"
#include "PtyPeer.h"
#include "Qvsim.h"
#include "TempFolder.h"
#include "link/server/XModemServer.h"
#include "objfile/ScreenDecode.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace test;

TEST(CaptureScreen, BothLayoutsDecodeToTheSimulatorsPattern) {
    for (const std::string layout : {"A", "B"}) {
        const TempFolder dir;
        const std::string pattern = dir / "pattern.pbm";
        Qvsim sim({"--screen-pattern", "text", "--write-pattern", pattern}, true);
        FakeHost host;
        TXModemServer server(host);
        server.SetSpeed("9600");
        ASSERT_TRUE(server.OpenPort(sim.Port()));
        // The command goes out before CaptureScreen is called, and its answer is collected after
        // the capture has returned, because that call keeps this thread busy while the stream
        // comes in.
        sim.Control("screen " + layout);
        const std::string stream = server.CaptureScreen().stream;
        EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok screen " + layout);
        // Both layouts give 1091 bytes, so the size does not tell them apart. The first byte does:
        // it is 0x1B in layout A and something else in layout B.
        ASSERT_EQ(stream.size(), 1091u) << layout;
        EXPECT_EQ(stream[0] == '\x1B', layout == "A");
        ScreenImage image;
        ASSERT_TRUE(DecodeScreen(stream, image));
        EXPECT_EQ(ScreenToPbm(image), FileToString(pattern)) << layout;
        // Three events without text: 10 %, 90 %, finished.
        ASSERT_EQ(host.events.size(), 3u);
        EXPECT_EQ(host.events[0], (TransferEvent{"", EventKind::Progress, 10, 100, 0}));
        EXPECT_EQ(host.events[1], (TransferEvent{"", EventKind::Progress, 90, 100, 0}));
        EXPECT_EQ(host.events[2], (TransferEvent{"", EventKind::Finished, 0, 0, 0}));
        EXPECT_EQ(host.statuses.back(), "Capturing screen");
    }
}

TEST(CaptureScreen, IncompleteOrCancelledYieldsNothing) {
    // 1079 bytes: one short of the shortest stream.
    {
        PtyPeer peer;
        FakeHost host;
        TXModemServer server(host);
        server.SetSpeed("9600");
        ASSERT_TRUE(server.OpenPort(peer.SlavePath()));
        peer.Run({Send(std::string(1079, '\x55'))});
        EXPECT_EQ(server.CaptureScreen().stream, "");
        EXPECT_EQ(peer.Finish(), "");
        // A full capture reports three events, this one two: Finished still comes, so the host
        // learns that the capture is over even when it yields nothing.
        ASSERT_EQ(host.events.size(), 2u);
        EXPECT_EQ(host.events[1].Kind, EventKind::Finished);
    }
    // The whole stream arrives, but the user pressed Cancel.
    {
        PtyPeer peer;
        FakeHost host;
        host.cancelAfterEvents = 1;
        TXModemServer server(host);
        server.SetSpeed("9600");
        ASSERT_TRUE(server.OpenPort(peer.SlavePath()));
        // The line stays silent for 300 ms, then a stream of full length follows. The result must
        // be empty all the same: the cancel decides, not the number of bytes sent.
        peer.Run({Delay(300), Send(std::string(1091, '\x01'))});
        const CapturedScreen got = server.CaptureScreen();
        EXPECT_EQ(got.stream, "");
        EXPECT_EQ(got.transfer.end, TransferEnd::Cancelled);
        EXPECT_EQ(peer.Finish(), "");
        EXPECT_EQ(host.events.back().Kind, EventKind::Finished);
    }
}

// Nothing at all is not a transfer that stopped: the reason says how long the capture waited
// and what to check; a stream cut short keeps no reason of its own.
TEST(CaptureScreen, SilenceSaysWhatToCheckAndAShortStreamDoesNot) {
    const struct {
        const char* what;
        std::string sent;
        std::string reason;
    } cases[] = {
        {"nothing", "",
         "No screen arrived within 2.2 s: check the cable and that the calculator's I/O speed is "
         "19200 baud, then capture again and press the calculator's screen-send keys (ON plus 1 "
         "on the QV-T1S, ON plus up-arrow on the QV-T2) just after OK"},
        {"one byte", "\x1b", ""},
        {"one short of the stream", std::string(1079, '\x55'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PtyPeer peer;
        FakeHost host;
        TXModemServer server(host);
        server.SetSpeed("19200");
        ASSERT_TRUE(server.OpenPort(peer.SlavePath()));
        if (!c.sent.empty())
            peer.Run({Send(c.sent)});
        const CapturedScreen got = server.CaptureScreen();
        EXPECT_EQ(got.stream, "");
        EXPECT_EQ(got.transfer.end, TransferEnd::Failed);
        // One received byte is enough to leave the reason empty, while the end is Failed in all
        // three rows. Only the reason separates silence from a stream cut short.
        EXPECT_EQ(got.transfer.reason, c.reason);
        if (!c.sent.empty()) {
            EXPECT_EQ(peer.Finish(), "");
        }
    }
}

TEST(CaptureScreen, LayoutANeedsNoMoreThan1080Bytes) {
    PtyPeer peer;
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    ASSERT_TRUE(server.OpenPort(peer.SlavePath()));
    // The stream is eight blocks of 135 bytes, one block for eight rows, and in each byte the
    // lowest bit is the top row. Row 63 is therefore bit 7 in block 7, and column 130 lies at 2 +
    // 945 + 130 = 1077, still inside the 1080 bytes.
    std::string stream(1080, '\0');
    stream[0] = '\x1B';
    stream[2] = '\x01';                 // column 0, row 0
    stream[2 + 135 * 7 + 130] = '\x80'; // column 130, row 63
    peer.Run({Send(stream)});
    const std::string got = server.CaptureScreen().stream;
    // Only 1080 bytes were sent, yet the result has 1091, so the capture itself supplies the last
    // 11. The test pins down the first 1080 and leaves the rest open.
    ASSERT_EQ(got.size(), 1091u);
    EXPECT_EQ(got.substr(0, 1080), stream);
    ScreenImage image;
    ASSERT_TRUE(DecodeScreen(got, image));
    int dark = 0;
    for (bool d : image.dark)
        dark += d;
    // Counting the whole image shows that nothing but the two set bits turned dark, neither the
    // 0x1B at the start nor the bytes added at the end.
    EXPECT_EQ(dark, 2);
    EXPECT_TRUE(image.IsDark(0, 0));
    EXPECT_TRUE(image.IsDark(130, 63));
}

} // namespace
} // namespace kestrix
