// Connecting to a whole simulated calculator: the version, the status texts, the port search,
// the failures a user meets, and the manual-mode port.
#include "FakeHost.h"
#include "PtyPeer.h"
#include "Qvsim.h"
#include "link/server/XModemServer.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace kestrix {
namespace {

using test::FakeHost;
using test::Qvsim;

// Lists only the given ports (not the machine's own) while it lives.
class PortList {
public:
    // The list goes through environment variables of the whole process, so the object must stay
    // alive across the Connect that searches the ports, and two of them must not overlap.
    explicit PortList(const std::string& ports) {
        ::setenv("KESTRIX_NO_SYSTEM_PORTS", "1", 1);
        ::setenv("KESTRIX_EXTRA_PORTS", ports.c_str(), 1);
    }
    ~PortList() {
        ::unsetenv("KESTRIX_NO_SYSTEM_PORTS");
        ::unsetenv("KESTRIX_EXTRA_PORTS");
    }
};

// Gives the message of the KestrixError that fn throws, or "" when it throws nothing. Other
// exceptions pass through and fail the test.
std::string ErrorText(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const KestrixError& e) {
        return e.what();
    }
    return "";
}

TEST(Connect, ReadsTheVersionAndReportsEachStep) {
    Qvsim sim;
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    server.Connect(sim.Port());
    EXPECT_TRUE(server.IsOpen());
    EXPECT_EQ(server.PortName(), sim.Port());
    EXPECT_FALSE(server.DeviceVersion().empty());
    ASSERT_GE(host.statuses.size(), 2u);
    EXPECT_EQ(host.statuses[0], "Opening Comm " + sim.Port());
    EXPECT_EQ(host.statuses[1], "Device connected on " + sim.Port());
    // One version command in the simulator's log shows that the connect asked once, with no
    // repeat.
    EXPECT_EQ(sim.LogLines("cmd V").size(), 1u);
    // The waiting panel is shown around the open and hidden again.
    const auto calls = host.Calls();
    const auto shown = std::find(calls.begin(), calls.end(), "panel 1");
    ASSERT_NE(shown, calls.end());
    // The two calls are neighbours, so the panel is hidden again before the host gets any other
    // call that Calls() records, the quiet copy of the version included.
    EXPECT_EQ(*(shown + 1), "panel 0");
    // The copy of the version is the connect's own: its status view shows nothing.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "execute quietly Copying $$$t"), 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.starts_with("execute Copying"); }),
              0);
}

// A line that breaks under an exchange marks the host of that connection disconnected, once,
// and leaves another connection's host alone.
TEST(ConnectionLost, ABrokenLineMarksOnlyItsOwnHostDisconnected) {
    // Two complete connections live side by side, each with its own simulator, host and server, so
    // that a disconnect reported to the wrong host would show.
    Qvsim lostSim, keptSim;
    FakeHost lostHost, keptHost;
    TXModemServer lost(lostHost), kept(keptHost);
    lost.SetSpeed("9600");
    kept.SetSpeed("9600");
    lost.Connect(lostSim.Port());
    kept.Connect(keptSim.Port());
    ASSERT_TRUE(lostHost.connected);
    ASSERT_TRUE(keptHost.connected);
    // Connecting has already filled the call list. Counting from this position leaves just the
    // calls that the broken line causes.
    const size_t before = lostHost.Calls().size();

    // The port is still open on the server's side. The loss is noticed only when the next
    // exchange, the ListDir below, fails.
    lostSim.Stop();
    EXPECT_THROW(lost.ListDir("\\"), ConnectionError);
    EXPECT_FALSE(lostHost.connected);
    const auto calls = lostHost.Calls();
    EXPECT_EQ(std::count(calls.begin() + static_cast<long>(before), calls.end(), "connected 0"), 1);

    // The other server must still complete a real exchange; its connected flag alone would not
    // prove that its line works.
    EXPECT_NO_THROW(kept.ListDir("\\"));
    EXPECT_TRUE(keptHost.connected);
}

TEST(Connect, EmptyNameClosesTheConnection) {
    Qvsim sim;
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    server.Connect(sim.Port());
    ASSERT_TRUE(server.IsOpen());
    server.Connect("");
    EXPECT_FALSE(server.IsOpen());
    // The handle must be reset as well, so that nothing goes on using the closed port.
    EXPECT_EQ(server.Handle(), kNoPort);
}

TEST(Connect, FailuresNameThePortExactlyAsGiven) {
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    // The mixed case is deliberate: a server that changed the case of the name would fail the
    // comparison of the message.
    const std::string port = "/nonexistent/TtyQ7";
    EXPECT_EQ(ErrorText([&] { server.Connect(port); }),
              "Error (The connectivity kit is unable to open the communication com :" + port + ")");
    EXPECT_FALSE(server.IsOpen());
    EXPECT_FALSE(host.connected);
    const auto calls = host.Calls();
    // The panel must be hidden on the failure path too, or it would stay up after the error.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "panel 1"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "panel 0"), 1);
}

TEST(Connect, ExplainsWhyADeviceCouldNotBeOpened) {
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    try {
        server.Connect("/nonexistent/ttyQ8");
        FAIL();
    } catch (const KestrixError& e) {
        // The reason is carried by Detail(), apart from the general message in what().
        EXPECT_EQ(e.Detail(), "There is no device /nonexistent/ttyQ8.");
    }
}

TEST(Connect, SilentCalculatorAndBadSpeedFailWithTheConnectMessage) {
    Qvsim silent({"--silent"});
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    const std::string expected =
        "Error (The connectivity kit is unable to open the communication com :" + silent.Port() +
        ")";
    const auto detail = [&](const std::string& port) {
        try {
            server.Connect(port);
        } catch (const KestrixError& e) {
            return e.Detail();
        }
        return std::string("no error");
    };
    EXPECT_EQ(ErrorText([&] { server.Connect(silent.Port()); }), expected);
    EXPECT_FALSE(server.IsOpen());
    // The port opened: the detail points at the calculator's server, not at cable or rights.
    EXPECT_EQ(detail(silent.Port()), NoAnswerDetail(silent.Port(), "9600"));
    EXPECT_NE(detail(silent.Port()).find("opened, but no calculator answered"), std::string::npos);
    server.SetSpeed("96OO");
    EXPECT_EQ(ErrorText([&] { server.Connect(silent.Port()); }), expected);
    EXPECT_EQ(detail(silent.Port()), "The speed '96OO' is not a number.");
    // A device that did not open keeps its own explanation.
    server.SetSpeed("9600");
    const OwnedPort held = OpenComPort(silent.Port(), 9600);
    EXPECT_EQ(detail(silent.Port()), silent.Port() + " is in use by another program.");
}

// The single letter V lost on the line: the calculator never answered, so the PC asks once
// more, and the connect succeeds with no refusal sent.
TEST(Connect, AsksForTheVersionAgainWhenTheFirstRequestIsLost) {
    Qvsim sim({"--lose-letters", "1"});
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    ASSERT_NO_THROW(server.Connect(sim.Port()));
    EXPECT_TRUE(server.IsOpen());
    EXPECT_FALSE(server.DeviceVersion().empty());
    EXPECT_EQ(sim.LogLines("info letter lost V").size(), 1u);
    EXPECT_EQ(sim.LogLines("cmd V").size(), 1u);
    EXPECT_TRUE(sim.LogLines("cmd \\x15").empty()); // no NAK reached the server
}

// What a port without a calculator sees: the version request twice (the second in place of
// the first NAK), then three NAKs, and the connect fails; four waits for a reply in all, as
// many as with four NAKs.
TEST(Connect, APortWithoutACalculatorIsAskedTwiceThenRefusedThreeTimes) {
    test::PtyPeer peer;
    const std::string nak(1, '\x15');
    peer.Run({test::Expect("V"), test::Expect("V", 3000), test::Expect(nak, 3000),
              test::Expect(nak, 3000), test::Expect(nak, 3000)});
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    EXPECT_THROW(server.Connect(peer.SlavePath()), KestrixError);
    EXPECT_FALSE(server.IsOpen());
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(EscapeBytes(peer.Leftover(std::chrono::milliseconds(300))), "");
}

TEST(AutoDetect, TriesPortsInCaseInsensitiveOrderAndSkipsOneWithoutACalculator) {
    Qvsim silent({"--silent"});
    Qvsim calculator;
    // Names that sort differently with and without case: only a case-insensitive sort tries
    // the silent port first.
    const std::string folder = silent.Folder();
    const std::string first = folder + "/port-a", second = folder + "/PORT-B";
    ASSERT_EQ(::symlink(silent.Port().c_str(), first.c_str()), 0);
    ASSERT_EQ(::symlink(calculator.Port().c_str(), second.c_str()), 0);
    PortList ports(second + ":" + first);
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    server.Connect("auto");
    EXPECT_TRUE(server.IsOpen());
    EXPECT_EQ(server.PortName(), second);
    // The silent port was asked twice: nothing at all came back from the first request.
    EXPECT_EQ(silent.LogLines("cmd V").size(), 2u);
    EXPECT_EQ(calculator.LogLines("cmd V").size(), 1u);
    EXPECT_NE(
        std::find(host.statuses.begin(), host.statuses.end(), "Device connected on " + second),
        host.statuses.end());
}

TEST(AutoDetect, NoCalculatorAnywhere) {
    for (const std::string list : {"", "/nonexistent/ttyQ1:/nonexistent/ttyQ2"}) {
        PortList ports(list);
        FakeHost host;
        TXModemServer server(host);
        server.SetSpeed("9600");
        // Unlike a named port that fails, a search that finds nothing does not throw; it ends with
        // a status text. The capitals show that the word is recognised in either case.
        server.Connect("AUTO");
        EXPECT_FALSE(server.IsOpen());
        ASSERT_FALSE(host.statuses.empty());
        EXPECT_EQ(host.statuses.back(),
                  "No device detected. Check the cable connections and the calculator.");
    }
}

TEST(OpenPort, RefusesAutoThroughTheHost) {
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    // Each spelling is refused with a return value of false and one message to the host, which
    // makes the three messages counted below.
    for (const char* spelling : {"auto", "Auto", "AUTO"}) {
        EXPECT_FALSE(server.OpenPort(spelling));
        EXPECT_FALSE(server.IsOpen());
    }
    const auto calls = host.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(),
                         "inform Com Setting Error: Com port cannot be auto for this operation"),
              3);
}

TEST(OpenPort, AfterQuitTheSamePortIsNotReopened) {
    Qvsim sim;
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600");
    server.Connect(sim.Port());
    const PortHandle handle = server.Handle();
    server.Quit();
    EXPECT_FALSE(host.connected);
    // Quit ends the session with the calculator and tells the host, but keeps the port itself
    // open.
    EXPECT_TRUE(server.IsOpen());
    EXPECT_TRUE(server.OpenPort(sim.Port()));
    // The same handle and the single "quit" in the log show that OpenPort reused the open port.
    EXPECT_EQ(server.Handle(), handle);
    EXPECT_EQ(sim.LogLines("quit").size(), 1u);

    // Another port: the first is closed, the second opened.
    Qvsim other;
    EXPECT_TRUE(server.OpenPort(other.Port()));
    EXPECT_EQ(server.PortName(), other.Port());
    EXPECT_NE(server.Handle(), kNoPort);
}

TEST(SetSpeed, ReconnectsOnTheSamePort) {
    Qvsim sim;
    FakeHost host;
    TXModemServer server(host);
    server.SetSpeed("9600"); // no port selected yet: nothing opens
    EXPECT_FALSE(server.IsOpen());
    server.Connect(sim.Port());
    server.SetSpeed("19200");
    EXPECT_TRUE(server.IsOpen());
    EXPECT_EQ(server.Speed(), "19200");
    // One version command comes from Connect and one from the change of speed, which runs the
    // whole connect again.
    EXPECT_EQ(sim.LogLines("cmd V").size(), 2u);
}

} // namespace
} // namespace kestrix
