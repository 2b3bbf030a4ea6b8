// The serial layer over a real pseudo-terminal: deadlines, zero fill, drains, exclusive open,
// a vanishing peer and the port list.
#include "PtyPeer.h"
#include "TempFolder.h"
#include "WaitFor.h"
#include "link/serial/Serial.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrix {
namespace {

using test::Delay;
using test::Expect;
using test::PtyPeer;
using test::Send;
using test::SendSlowly;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot disturb the limits. The result is
// cut to whole milliseconds, 99.9 becoming 99; the lower limits in the tests mostly sit a little
// below the nominal time.
long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Opens the pty slave like a serial port; the owner closes it at the end of the test.
OwnedPort OpenAt9600(const std::string& path) {
    return OpenComPort(path, 9600);
}

TEST(ReadPort, TimeOutLeavesZeroFilledBuffer) {
    PtyPeer peer;
    const OwnedPort port = OpenAt9600(peer.SlavePath());
    SetPortTimeouts(port.get(), 100, 0);

    std::string one(1, 'x');
    EXPECT_EQ(ReadPort(port.get(), one), 0);
    EXPECT_EQ(one, std::string(1, '\0'));

    peer.Run({Send("A")});
    std::string two = "xy";
    EXPECT_EQ(ReadPort(port.get(), two), 1);
    EXPECT_EQ(two, std::string("A\0", 2));
    EXPECT_EQ(peer.Finish(), "");
}

TEST(ReadPort, EmptyBufferReturnsAtOnce) {
    PtyPeer peer;
    const OwnedPort port = OpenAt9600(peer.SlavePath());
    SetPortTimeouts(port.get(), 3000, 0);
    std::string empty;
    const auto start = Clock::now();
    EXPECT_EQ(ReadPort(port.get(), empty), 0);
    EXPECT_LT(MsSince(start), 1000);
}

TEST(ReadPort, DeadlineIsConstantPlusMultiplierTimesBytesWithNoIntervalLimit) {
    PtyPeer peer;
    const OwnedPort port = OpenAt9600(peer.SlavePath());
    // 100 + 100 x 4 = 500 ms for four bytes; the peer sends them 120 ms apart, so the gaps
    // exceed any per-byte interval but all four arrive within the one deadline.
    SetPortTimeouts(port.get(), 100, 100);
    peer.Run({SendSlowly("WXYZ", 120)});
    std::string buffer(4, '\0');
    EXPECT_EQ(ReadPort(port.get(), buffer), 4);
    EXPECT_EQ(buffer, "WXYZ");
    EXPECT_EQ(peer.Finish(), "");

    // Nothing more comes: the read waits out its whole deadline.
    const auto start = Clock::now();
    EXPECT_EQ(ReadPort(port.get(), buffer), 0);
    EXPECT_GE(MsSince(start), 480);
}

// The read that ends when the line falls silent: paced bytes are one read, a pause ends it,
// no first byte ends it after its own wait, and the read deadline still bounds it all. Every
// row leaves a long deadline (100 + 1000 ms per byte) unless it tests the deadline (here
// 100 + 50 x 8 = 500 ms: bytes 200 ms apart, so three come within it).
TEST(ReadPortUntilSilent, EndsWhenTheLineFallsSilent) {
    const struct {
        const char* name;
        std::vector<test::PeerStep> script;
        size_t size;
        int firstByteMs, silenceMs, multiplierMs;
        std::string got;      // what the read returns (then zero-filled to size)
        std::string leftover; // what the next plain read finds
    } cases[] = {
        {"paced_bytes_are_one_read", {SendSlowly("WXYZ", 80)}, 4, 500, 300, 1000, "WXYZ", ""},
        {"a_pause_ends_it", {Send("AB"), Delay(700), Send("C")}, 4, 500, 300, 1000, "AB", "C"},
        {"no_first_byte_ends_it", {Delay(700), Send("Z")}, 1, 300, 300, 1000, "", "Z"},
        {"the_deadline_still_holds",
         {SendSlowly("ABCDEFGH", 200)},
         8,
         500,
         300,
         50,
         "ABC",
         "DEFGH"},
    };
    for (const auto& c : cases) {
        PtyPeer peer;
        const OwnedPort port = OpenAt9600(peer.SlavePath());
        SetPortTimeouts(port.get(), 100, c.multiplierMs);
        peer.Run(c.script);
        std::string buffer(c.size, 'x');
        const int got = ReadPortUntilSilent(port.get(), buffer, c.firstByteMs, c.silenceMs);
        EXPECT_EQ(got, static_cast<int>(c.got.size())) << c.name;
        std::string expected = c.got;
        expected.resize(c.size, '\0');
        EXPECT_EQ(buffer, expected) << c.name;
        EXPECT_EQ(peer.Finish(), "") << c.name;
        SetPortTimeouts(port.get(), 1500, 0);
        std::string rest(c.leftover.size() + 1, '\0');
        EXPECT_EQ(ReadPort(port.get(), rest), static_cast<int>(c.leftover.size())) << c.name;
        EXPECT_EQ(rest.substr(0, c.leftover.size()), c.leftover) << c.name;
    }
}

TEST(PortSpeed, IsTheSpeedTheHandleWasOpenedWith) {
    PtyPeer peer;
    const OwnedPort port = OpenComPort(peer.SlavePath(), 1200);
    EXPECT_EQ(PortSpeed(port.get()), 1200);
    EXPECT_EQ(PortSpeed(kNoPort), 0);
}

TEST(WritePort, PeerReceivesEveryByte) {
    PtyPeer peer;
    const OwnedPort port = OpenAt9600(peer.SlavePath());
    std::string data;
    for (int i = 0; i < 3000; ++i)
        data += static_cast<char>(i * 7);
    peer.Run({Expect(data)});
    WritePort(port.get(), data);
    EXPECT_EQ(peer.Finish(), "");
}

TEST(PurgeInput, DiscardsWaitingInput) {
    PtyPeer peer;
    // A second open of the device, made before the port takes it for itself, shows how many
    // bytes wait in the input queue.
    const int probe =
        ::open(peer.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    const OwnedPort port = OpenAt9600(peer.SlavePath());
    peer.Run({Send("stale")});
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_TRUE(test::WaitFor([&] {
        int waiting = 0;
        return ::ioctl(probe, FIONREAD, &waiting) == 0 && waiting == 5;
    }));
    PurgeInput(port.get());
    SetPortTimeouts(port.get(), 50, 0);
    std::string buffer(5, '\0');
    EXPECT_EQ(ReadPort(port.get(), buffer), 0);
    ::close(probe);
}

TEST(DrainPort, SilentLineTakesOneWindowAndSetsTheCallersTimeouts) {
    PtyPeer peer;
    const OwnedPort port = OpenAt9600(peer.SlavePath());
    auto start = Clock::now();
    DrainPort(port.get(), 300, 0);
    const auto drained = MsSince(start);
    EXPECT_GE(drained, 190);
    EXPECT_LT(drained, 1000);

    // The caller's time-out is in force afterwards.
    std::string byte(1, '\0');
    start = Clock::now();
    ReadPort(port.get(), byte);
    EXPECT_GE(MsSince(start), 290);
}

TEST(DrainPort, ChatteringLineKeepsItWaitingAndZeroBytesCountAsQuiet) {
    PtyPeer peer;
    const OwnedPort port = OpenAt9600(peer.SlavePath());
    // Non-zero bytes every 50 ms for about a second, then zero bytes, which count as quiet.
    peer.Run({SendSlowly(std::string(20, 'z'), 50), SendSlowly(std::string(10, '\0'), 20)});
    const auto start = Clock::now();
    DrainPort(port.get(), 100, 0);
    EXPECT_GE(MsSince(start), 1000);
    EXPECT_EQ(peer.Finish(), "");
}

TEST(DrainPort, LineThatNeverFallsQuietIsAConnectionError) {
    PtyPeer peer;
    const OwnedPort port = OpenAt9600(peer.SlavePath());
    peer.Run({SendSlowly(std::string((kDrainLimitMs + 1500) / 40, 'z'), 40)});
    EXPECT_THROW(DrainPort(port.get(), 100, 0), ConnectionError);
    peer.Finish();
}

TEST(OpenComPort, SecondOpenOfAHeldPortFailsWithTheConnectionError) {
    PtyPeer peer;
    OwnedPort first = OpenAt9600(peer.SlavePath());
    try {
        const OwnedPort second = OpenComPort(peer.SlavePath(), 9600);
        ADD_FAILURE() << "second open succeeded";
    } catch (const ConnectionError& e) {
        EXPECT_STREQ(e.what(), "Connection error.\r\nPlease check your connections.");
    }
    EXPECT_NE(LastOpenFailure().find("in use"), std::string::npos) << LastOpenFailure();

    // Once the holder closes, the port opens again (the exclusive flag does not linger).
    first.reset();
    first = OpenAt9600(peer.SlavePath());
    EXPECT_NE(first.get(), kNoPort);
}

// Three refusals: a path that does not exist, a character device that opens but is no terminal,
// and a good terminal with speed 0. Each reason is read before the next open can replace it.
TEST(OpenComPort, RefusesWhatIsNotASerialDevice) {
    EXPECT_THROW(OpenComPort("/nonexistent/ttyQ9", 9600), ConnectionError);
    EXPECT_NE(LastOpenFailure().find("There is no device /nonexistent/ttyQ9"), std::string::npos);
    EXPECT_THROW(OpenComPort("/dev/null", 9600), ConnectionError);
    EXPECT_NE(LastOpenFailure().find("not a serial device"), std::string::npos);
    PtyPeer peer;
    EXPECT_THROW(OpenComPort(peer.SlavePath(), 0), ConnectionError);
}

TEST(OpenComPort, AcceptsNonStandardSpeeds) {
    PtyPeer peer;
    const OwnedPort port = OpenComPort(peer.SlavePath(), 31250);
    EXPECT_NE(port.get(), kNoPort);
}

TEST(OpenComPort, PermissionDeniedNamesTheGroupAndTheFix) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to hand the device to another group and drop privileges";
    const group* dialout = ::getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no dialout group";
    const gid_t dialoutGid = dialout->gr_gid;
    // The advice a user without privileges gets for the device with this group and mode.
    auto adviceFor = [](const std::string& device, gid_t gid, mode_t mode) {
        EXPECT_EQ(::chown(device.c_str(), 0, gid), 0);
        EXPECT_EQ(::chmod(device.c_str(), mode), 0);
        int pipefd[2];
        EXPECT_EQ(::pipe(pipefd), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipefd[0]);
            gid_t none[1] = {65534};
            if (::setgroups(1, none) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            std::string message;
            try {
                const OwnedPort opened = OpenComPort(device, 9600);
                message = "opened";
            } catch (const ConnectionError&) {
                message = LastOpenFailure();
            }
            (void)!::write(pipefd[1], message.data(), message.size());
            ::_exit(0);
        }
        ::close(pipefd[1]);
        std::string message;
        char buf[512];
        for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;)
            message.append(buf, static_cast<size_t>(n));
        ::close(pipefd[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return message;
    };
    const struct {
        gid_t gid;
        mode_t mode;
        std::vector<std::string> said, notSaid;
    } cases[] = {
        {dialoutGid,
         0660,
         {"group 'dialout'", "you are not a member", "sudo usermod -aG dialout",
          "log out and back in"},
         {"udev"}},
        // Root's group, or a group the mode keeps out: joining it would not help.
        {0,
         0660,
         {"not open to any group", "group 'root'", "udev rule", "GROUP=\"dialout\"",
          "MODE=\"0660\"", "sudo usermod -aG dialout"},
         {"usermod -aG root"}},
        {0, 0600, {"not open to any group", "mode 0600", "udev rule"}, {"usermod -aG root"}},
        {dialoutGid,
         0600,
         {"not open to any group", "group 'dialout'", "mode 0600", "udev rule"},
         {"you are not a member"}},
    };
    for (const auto& c : cases) {
        PtyPeer peer;
        const std::string message = adviceFor(peer.SlavePath(), c.gid, c.mode);
        EXPECT_NE(message.find("Permission denied on " + peer.SlavePath()), std::string::npos)
            << message;
        for (const auto& text : c.said)
            EXPECT_NE(message.find(text), std::string::npos) << text << "\n" << message;
        for (const auto& text : c.notSaid)
            EXPECT_EQ(message.find(text), std::string::npos) << text << "\n" << message;
    }
}

TEST(ReadPort, PeerVanishingMidReadIsAConnectionError) {
    PtyPeer peer;
    const OwnedPort port = OpenAt9600(peer.SlavePath());
    SetPortTimeouts(port.get(), 5000, 0);
    peer.Run({Send("ab"), Delay(100), test::Vanish()});
    std::string buffer(10, '\0');
    const auto start = Clock::now();
    EXPECT_FALSE(PortGone(port.get()));
    EXPECT_THROW(ReadPort(port.get(), buffer), ConnectionError);
    EXPECT_LT(MsSince(start), 4000) << "the vanished peer must not cost the whole deadline";
    EXPECT_TRUE(PortGone(port.get())) << "a closed far end is a device gone, not a bad line";
    peer.Finish();
    EXPECT_THROW(WritePort(port.get(), "x"), ConnectionError);
}

TEST(OwnedPort, ThePortIsClosedWhenItsOneOwnerGoes) {
    PtyPeer peer;
    OwnedPort first = OpenAt9600(peer.SlavePath());
    {
        // Handed over: the owner it left closes nothing, the new one holds the port.
        OwnedPort second = std::move(first);
        first.reset();
        EXPECT_THROW(OpenAt9600(peer.SlavePath()), ConnectionError);
        // The new owner's end closes the device: it opens again.
    }
    OwnedPort again = OpenAt9600(peer.SlavePath());
    EXPECT_NE(again.get(), kNoPort);
    // Assigned another port, an owner closes the one it had.
    again = OwnedPort();
    EXPECT_NE(OpenAt9600(peer.SlavePath()).get(), kNoPort);
    std::string buffer(1, '\0');
    EXPECT_THROW(ReadPort(kNoPort, buffer), ConnectionError);
}

TEST(ListComPorts, AppendsExtraPortsEachFollowedByTheSeparator) {
    ::setenv("KESTRIX_EXTRA_PORTS", "/tmp/qv-a::/tmp/qv-b", 1);
    // The separator outlives this test, so it is set back to an empty string below.
    SetPortListSeparator("|");
    const std::string list = ListComPorts();
    ::unsetenv("KESTRIX_EXTRA_PORTS");
    SetPortListSeparator("");
    ASSERT_GE(list.size(), 20u);
    // "/tmp/qv-a|" has 10 characters, so the two extra ports take up the last 20. They follow
    // whatever the system offers, and the empty entry between the two colons is dropped.
    EXPECT_EQ(list.substr(list.size() - 20), "/tmp/qv-a|/tmp/qv-b|");
    // Every listed name is followed by the separator, none is empty.
    EXPECT_EQ(list.find("||"), std::string::npos);
    EXPECT_NE(list.front(), '|');
}

// Fills a folder with two links to devices and three things that must be left out: a dangling
// link, a plain file and a subfolder. b-device is made before a-device so that the order of
// creation cannot pass for sorting.
TEST(ListComPorts, AFolderStandsForTheDevicesInItByName) {
    test::TempFolder folder;
    ASSERT_EQ(::symlink("/dev/null", (folder / "b-device").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/tty", (folder / "a-device").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "gone").c_str(), (folder / "dangling").c_str()), 0);
    ASSERT_EQ(::close(::creat((folder / "plain-file").c_str(), 0600)), 0);
    ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0700), 0);
    ::setenv("KESTRIX_EXTRA_PORTS", (folder.Path() + ":/tmp/qv-c").c_str(), 1);
    ::setenv("KESTRIX_NO_SYSTEM_PORTS", "1", 1);
    SetPortListSeparator("|");
    const std::string list = ListComPorts();
    ::unsetenv("KESTRIX_EXTRA_PORTS");
    ::unsetenv("KESTRIX_NO_SYSTEM_PORTS");
    SetPortListSeparator("");
    // Sorted within the folder; a path that is no folder is listed as given.
    EXPECT_EQ(list, (folder / "a-device") + "|" + (folder / "b-device") + "|/tmp/qv-c|");
}

} // namespace
} // namespace kestrix
