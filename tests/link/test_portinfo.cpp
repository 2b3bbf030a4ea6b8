// Who holds a port, who may open it, and which USB adapter it is: UUCP lock files, flocks,
// sysfs, and the open failure that names the holder.
#include "Children.h"
#include "PtyPeer.h"
#include "TempFolder.h"

#include "link/serial/PortInfo.h"
#include "link/serial/PortWatch.h"
#include "link/serial/Serial.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrix;
using test::PtyPeer;
using test::Sleeper;
using test::TempFolder;

namespace {

namespace fs = std::filesystem;

// A pid that belongs to no process: a child that has ended and been reaped.
int GonePid() {
    // The child leaves through _exit, so it runs none of the exit handlers it copied from the
    // parent. waitpid is what frees the pid: until it is reaped, an ended child keeps its pid as a
    // zombie, and a check for the process could still find it.
    const int pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Points KESTRIX_LOCK_DIR at a folder of its own for the length of one test. The folder and the
// pty peer are members, made before SetUp and destroyed after TearDown, so the variable is gone
// before the folder it names.
class LockFiles : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KESTRIX_LOCK_DIR", locks.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("KESTRIX_LOCK_DIR"); }

    // The lock a terminal program writes for the peer's device (/dev/pts/N -> LCK..N).
    void Lock(const std::string& name, const std::string& content) {
        // The stream is a temporary that closes at the end of the statement, so the lock is
        // complete before a lookup reads it. Locking the same name again replaces the old content.
        std::ofstream(locks / ("LCK.." + name), std::ios::binary) << content;
    }
    std::string DeviceName() const { return fs::canonical(peer.SlavePath()).filename().string(); }

    TempFolder locks;
    PtyPeer peer;
};

std::string Ascii(int pid) {
    char text[16];
    // Pads the pid on the left to ten characters: 4242 becomes six spaces, the digits and a
    // newline. With the closing zero that is 12 bytes of the 16.
    std::snprintf(text, sizeof text, "%10d\n", pid);
    return text;
}

TEST_F(LockFiles, ALiveLockHoldsThePortAndAStaleOneDoesNot) {
    Sleeper holder;
    // held tells whether a holder must be found. pid is compared only when one is found, and 0
    // then means that the lock counts but names no process.
    struct Case {
        const char* what;
        std::string name;
        // The binary row gives its length, 4, because a small pid has zero bytes that would end a
        // C string. The text row "  1\n" is four bytes long too: read as a little-endian number it
        // would be 170991648, so the size alone cannot decide the form.
        std::string content;
        bool held;
        int pid;
    } cases[] = {
        {"ten ASCII digits", DeviceName(), Ascii(holder.Pid()), true, holder.Pid()},
        {"old binary form", DeviceName(),
         std::string(reinterpret_cast<const char*>(&(const std::int32_t&)holder.Pid()), 4), true,
         holder.Pid()},
        {"path below /dev with _", "pts_" + DeviceName(), Ascii(holder.Pid()), true, holder.Pid()},
        {"four bytes of text, not the binary form", DeviceName(), "  1\n", true, 1},
        {"stale: its process is gone", DeviceName(), Ascii(GonePid()), false, 0},
        {"written by this process", DeviceName(), Ascii(::getpid()), false, 0},
        {"unreadable content: a holder we cannot name", DeviceName(), "garbage\n", true, 0},
        {"another device's lock", "ttyS77", Ascii(holder.Pid()), false, 0},
    };
    for (const Case& c : cases) {
        // The rows share one folder, so the previous lock has to go first. Otherwise the row with
        // the pts_ name would find the LCK..N of the row before it and pass without testing its
        // own form.
        for (const auto& f : fs::directory_iterator(locks.Path()))
            fs::remove(f.path());
        Lock(c.name, c.content);
        const auto found = UucpLockHolder(peer.SlavePath());
        ASSERT_EQ(found.has_value(), c.held) << c.what;
        if (found) {
            EXPECT_EQ(found->pid, c.pid) << c.what;
            EXPECT_EQ(found->name, c.pid ? ProcessName(c.pid) : "") << c.what;
        }
    }
}

TEST_F(LockFiles, OpenRefusesALockedPortNamingTheHolderAndTakesAStaleOne) {
    Sleeper holder;
    Lock(DeviceName(), Ascii(holder.Pid()));
    // Nothing in this test has opened the port yet, so the lock file alone must bring the refusal.
    EXPECT_THROW(OpenComPort(peer.SlavePath(), 9600), ConnectionError);
    const std::string expected = peer.SlavePath() + " is in use by another program (process " +
                                 std::to_string(holder.Pid()) + ", " + ProcessName(holder.Pid()) +
                                 ").";
    EXPECT_EQ(LastOpenFailure(), expected);
    const PortStatus status = DescribePort(peer.SlavePath());
    EXPECT_EQ(status.access, PortAccess::InUse);
    ASSERT_TRUE(status.holder);
    EXPECT_EQ(status.holder->pid, holder.Pid());

    // This has the same file name, so it replaces the living holder's lock; the open below must
    // succeed although a lock file is present.
    Lock(DeviceName(), Ascii(GonePid()));
    const OwnedPort port = OpenComPort(peer.SlavePath(), 9600);
    EXPECT_NE(port.get(), kNoPort);
}

TEST(PortHolder, AnotherProcessHoldingTheDeviceIsNamedWhenTheOpenFails) {
    PtyPeer peer;
    // The child writes a byte once its open has succeeded, and the parent reads it before trying
    // its own. Without this the parent could get to the port first.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const int child = ::fork();
    if (child == 0) {
        OwnedPort held; // the device stays held until the child is killed
        try {
            held = OpenComPort(peer.SlavePath(), 9600);
        } catch (...) {
            ::_exit(1);
        }
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_THROW(OpenComPort(peer.SlavePath(), 9600), ConnectionError);
    EXPECT_NE(
        LastOpenFailure().find("is in use by another program (process " + std::to_string(child)),
        std::string::npos)
        << LastOpenFailure();
    const PortStatus status = DescribePort(peer.SlavePath());
    EXPECT_EQ(status.access, PortAccess::InUse);
    ASSERT_TRUE(status.holder);
    EXPECT_EQ(status.holder->pid, child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // SIGKILL runs no destructors, so the child never closes the port itself. The kernel does it
    // when the process ends, and after waitpid the port must be usable again.
    EXPECT_EQ(DescribePort(peer.SlavePath()).access, PortAccess::Usable);
}

TEST(PortStatus, MissingDeviceAndPlainDevice) {
    EXPECT_EQ(DescribePort("/nonexistent/ttyQ9").access, PortAccess::Missing);
    PtyPeer peer;
    const PortStatus status = DescribePort(peer.SlavePath());
    EXPECT_EQ(status.access, PortAccess::Usable);
    EXPECT_EQ(status.device, fs::canonical(peer.SlavePath()).string());
    EXPECT_EQ(status.byId, "");
    EXPECT_FALSE(status.usb);
}

// A sysfs tree as the kernel lays out a USB serial adapter: the tty's device link leads into
// the interface, whose parent USB device carries the ids and strings.
TEST(UsbDetailsOf, ReadsTheAdapterAboveTheInterface) {
    TempFolder sys;
    // The ids are written two levels above the folder that the tty's device link points to: from
    // ttyUSB0 up to 1-2:1.0, then to 1-2. The lookup has to climb from the link's target to reach
    // them.
    const fs::path usb = fs::path(sys.Path()) / "devices/pci0000:00/usb1/1-2";
    const fs::path iface = usb / "1-2:1.0/ttyUSB0";
    fs::create_directories(iface);
    fs::create_directories(fs::path(sys.Path()) / "class/tty/ttyUSB0");
    fs::create_directories(fs::path(sys.Path()) / "class/tty/ttyS0");
    fs::create_directories(fs::path(sys.Path()) / "devices/platform/serial8250/tty/ttyS0");
    fs::create_directory_symlink(iface, fs::path(sys.Path()) / "class/tty/ttyUSB0/device");
    // ttyS0 has a device link as well, but no folder above its target holds an idVendor file: a
    // port that exists and is not USB. ttyUSB9, asked for at the end, has no entry at all.
    fs::create_directory_symlink(fs::path(sys.Path()) / "devices/platform/serial8250",
                                 fs::path(sys.Path()) / "class/tty/ttyS0/device");
    auto write = [&](const char* name, const char* text) { std::ofstream(usb / name) << text; };
    write("idVendor", "0403\n");
    write("idProduct", "6001\n");
    write("manufacturer", "FTDI\n");
    write("product", "FT232R USB UART\n");
    write("serial", "A50285BI\n");

    const auto found = UsbDetailsOf("ttyUSB0", sys.Path());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->vendorId, "0403");
    EXPECT_EQ(found->productId, "6001");
    EXPECT_EQ(found->manufacturer, "FTDI");
    EXPECT_EQ(found->product, "FT232R USB UART");
    EXPECT_EQ(found->serial, "A50285BI");
    EXPECT_FALSE(UsbDetailsOf("ttyS0", sys.Path()));
    EXPECT_FALSE(UsbDetailsOf("ttyUSB9", sys.Path()));
}

} // namespace

// The by-id name of a device: found from the device node or any other link to it, by device
// number (character devices that std::filesystem::equivalent refuses); none for a device
// without a link, or for what is not a device.
TEST(ByIdName, FindsTheLinkOfTheSameDeviceByItsNumber) {
    TempFolder byId, elsewhere;
    PtyPeer adapter, other;
    const std::string link = byId / "usb-Maker_Cable_A1-if00-port0";
    fs::create_symlink(adapter.SlavePath(), link);
    fs::create_symlink("/dev/null", byId / "usb-Not_A_Port-if00-port0");
    // Leads to the adapter from outside the by-id folder; asking with this path must still return
    // the link inside byId.
    fs::create_symlink(adapter.SlavePath(), elsewhere / "calc");
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {adapter.SlavePath(), link}, {elsewhere / "calc", link}, {link, link},
        {other.SlavePath(), ""},     {byId.Path(), ""},          {"/nonexistent/ttyQ9", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByIdName(c.path, byId.Path()), c.expected) << c.path;
}

// Two looks at the port list: a port is the same while it leads to the same device, so a
// by-id link made a moment after its device is no new port.
TEST(ComparePorts, APortIsItsDevice) {
    // The first value is the port's name, the second the device it leads to. usbNode and usbById
    // differ in name but share /dev/ttyUSB0, so going from one to the other in the third row adds
    // and removes nothing.
    const PortPresence s1{"/dev/ttyS1", "/dev/ttyS1"};
    const PortPresence usbNode{"/dev/ttyUSB0", "/dev/ttyUSB0"};
    const PortPresence usbById{"/dev/serial/by-id/usb-A-if00-port0", "/dev/ttyUSB0"};
    const PortPresence usb1{"/dev/serial/by-id/usb-B-if00-port0", "/dev/ttyUSB1"};
    const struct {
        std::vector<PortPresence> before, now;
        std::vector<std::string> added, removed; // names
    } cases[] = {
        {{s1}, {s1}, {}, {}},
        {{s1}, {s1, usbNode}, {"/dev/ttyUSB0"}, {}},
        {{s1, usbNode}, {s1, usbById}, {}, {}},
        {{s1, usbById}, {s1}, {}, {"/dev/serial/by-id/usb-A-if00-port0"}},
        {{usbById},
         {usb1},
         {"/dev/serial/by-id/usb-B-if00-port0"},
         {"/dev/serial/by-id/usb-A-if00-port0"}},
        {{}, {}, {}, {}},
    };
    auto names = [](const std::vector<PortPresence>& ports) {
        std::vector<std::string> out;
        for (const auto& p : ports)
            out.push_back(p.name);
        return out;
    };
    for (const auto& c : cases) {
        const PortChanges changes = ComparePorts(c.before, c.now);
        EXPECT_EQ(names(changes.added), c.added);
        EXPECT_EQ(names(changes.removed), c.removed);
    }
}
