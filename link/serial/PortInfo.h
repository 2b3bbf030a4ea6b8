// What the machine knows about a serial port without opening it: who holds it, whether this
// user may open it, and which USB adapter it is.
//
// Opening a tty raises DTR and closing it drops DTR again (which resets many boards), so none of
// this opens the device. It reads:
//
//   * UUCP lock files, /var/lock/LCK..NAME, as terminal programs (minicom, cu, many others)
//     write them: the holder's pid as ten ASCII digits and a newline (or, in the old binary
//     form, as a 4-byte integer). NAME is the device's file name (ttyUSB0), or its path below
//     /dev with '/' turned into '_' (pts_3). A lock whose process is gone is stale and holds
//     nothing; a lock that cannot be read holds the port for a process we cannot name.
//   * /proc/locks, for the flock() that Kestrix and other careful programs take on the device.
//   * /proc/PID/fd, as a last resort when a port is known to be taken (a program holding it
//     with TIOCEXCL alone leaves no other trace); only processes this user may inspect show.
//   * sysfs, for the USB vendor, product and serial of an adapter.
//
// Pure reads of the file system: safe from any thread; the results are a snapshot.
#pragma once

#include <optional>
#include <string>

namespace kestrix {

// A process that holds a port. pid 0 means a holder exists but cannot be named.
struct PortHolder {
    int pid = 0;
    std::string name; // the process's command name (/proc/PID/comm), "" when unknown
};

// Where the lock files live: the environment variable KESTRIX_LOCK_DIR when set (tests use it),
// else /var/lock.
std::string LockDirectory();

// The live holder of a UUCP lock on the device at `path` (a by-id link is followed to its
// device, and both names are looked for). Locks written by this process do not count.
std::optional<PortHolder> UucpLockHolder(const std::string& path);

// Another process holding the device open: a flock in /proc/locks, else an open descriptor
// found under /proc/*/fd. This process does not count.
std::optional<PortHolder> OpenHolder(const std::string& path);

// "NAME is in use by another program (process 1234, minicom)." with as much of the holder as
// is known.
std::string PortInUseText(const std::string& path, const std::optional<PortHolder>& holder);

// The command name of a process, "" when it is gone or hidden.
std::string ProcessName(int pid);

// The USB adapter behind a tty, read from sysfs: ids as the four hex digits sysfs shows them,
// the strings as the adapter reports them ("" when it does not).
struct UsbDetails {
    std::string vendorId;
    std::string productId;
    std::string manufacturer;
    std::string product;
    std::string serial;
};

// The USB adapter of the tty `kernelName` (ttyUSB0, ttyACM0), looked up under sysRoot (normally
// /sys). nullopt for a device that is not on USB, such as a built-in UART or a pseudo-terminal.
std::optional<UsbDetails> UsbDetailsOf(const std::string& kernelName,
                                       const std::string& sysRoot = "/sys");

// Whether this user can open a port, and if not, why.
enum class PortAccess {
    Usable,     // no holder known and the device is readable and writable
    Missing,    // there is no such device
    Permission, // the device refuses this user
    InUse,      // another program holds it (holder tells who, where known)
    NotSerial,  // it exists but is no character device (a regular file, a folder)
};

struct PortStatus {
    std::string name;              // as listed: the by-id link or the device path
    std::string device;            // the device node it names (/dev/ttyUSB0)
    std::string byId;              // the /dev/serial/by-id link, "" when there is none
    std::optional<UsbDetails> usb; // the adapter, when the device is on USB
    PortAccess access = PortAccess::Usable;
    std::optional<PortHolder> holder; // for InUse
    std::string why;                  // for anything but Usable: a short reason in words
};

// The /dev/serial/by-id link (a link in byIdFolder) that leads to the device at `path`, "" when
// there is none. Links and device are compared by the device number they stand for, so any name
// of the device (/dev/ttyUSB0, another link to it) finds its by-id name.
std::string ByIdName(const std::string& path, const std::string& byIdFolder = "/dev/serial/by-id");

// Everything above for one listed port name.
PortStatus DescribePort(const std::string& name);

// "usable", "missing", "permission", "in use", "not serial".
const char* PortAccessWord(PortAccess access);

} // namespace kestrix
