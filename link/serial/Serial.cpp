#include "link/serial/Serial.h"

#include "link/serial/PortInfo.h"
#include "link/serial/Trace.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <linux/serial.h>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrix {

namespace detail {
bool SetArbitrarySpeed(int fd, int speed);
}

struct SerialPort {
    int fd = -1;
    std::string path;
    int speed = 0;
    int readConstantMs = 0;
    int readMultiplierMs = 0;
    // Once the line reported an error, the handle refuses all I/O until it is reopened.
    bool lineError = false;
    // The device itself went away (a USB adapter pulled out, the far end of a pseudo-terminal
    // closed): nothing written will reach anyone.
    bool gone = false;
    bool haveCounters = false;
    serial_icounter_struct counters{};
};

namespace {

using Clock = std::chrono::steady_clock;

std::mutex gSeparatorMutex;
std::string gSeparator;
thread_local std::string tLastOpenFailure;

int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool ReadCounters(int fd, serial_icounter_struct& out) {
    return ::ioctl(fd, TIOCGICOUNT, &out) == 0;
}

// Serial drivers count framing, overrun, parity and break conditions; a pseudo-terminal has no
// such counters. Any new error since the last look puts the handle into the error state.
void CheckLineErrors(SerialPort& port) {
    if (port.lineError)
        RaiseConnectionError();
    if (!port.haveCounters)
        return;
    serial_icounter_struct now{};
    if (!ReadCounters(port.fd, now))
        return;
    const serial_icounter_struct& was = port.counters;
    if (now.frame != was.frame || now.overrun != was.overrun || now.parity != was.parity ||
        now.brk != was.brk || now.buf_overrun != was.buf_overrun) {
        port.lineError = true;
        DebugLog("line error on " + port.path);
        RaiseConnectionError();
    }
}

// The failures that mean the device is no longer there. A USB serial adapter that is pulled
// out hangs its tty up: read() ends with 0 (or ENODEV while the driver unbinds), write() fails
// with EIO, poll() reports POLLHUP. A pseudo-terminal whose far end closed reads EIO.
bool MeansGone(int err) {
    return err == ENODEV || err == EIO || err == ENXIO || err == EPIPE;
}

[[noreturn]] void LineFailed(SerialPort& port, const char* what) {
    const int err = errno;
    if (MeansGone(err))
        port.gone = true;
    DebugLog(std::string(what) + " failed on " + port.path + ": " + std::strerror(err) +
             (port.gone ? " (the device is gone)" : ""));
    RaiseConnectionError();
}

speed_t StandardSpeed(int speed) {
    switch (speed) {
    case 50:
        return B50;
    case 75:
        return B75;
    case 110:
        return B110;
    case 134:
        return B134;
    case 150:
        return B150;
    case 200:
        return B200;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 1800:
        return B1800;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return B0;
    }
}

bool InGroup(gid_t gid) {
    if (::getgid() == gid)
        return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid)
            return true;
    return false;
}

// The advice for a device that no group may use: a udev rule that gives it to the serial
// ports' usual group (dialout, or uucp where that is the custom).
std::string NotOpenToAnyGroup(const std::string& name, const struct stat& st,
                              const std::string& group, const std::string& user) {
    const struct group* usual = ::getgrnam("dialout");
    if (!usual)
        usual = ::getgrnam("uucp");
    const std::string serialGroup = usual ? usual->gr_name : "dialout";
    const passwd* owner = ::getpwuid(st.st_uid);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    std::error_code ec;
    std::string kernel = std::filesystem::canonical(name, ec).filename().string();
    if (ec || kernel.empty())
        kernel = std::filesystem::path(name).filename().string();
    while (!kernel.empty() && std::isdigit(static_cast<unsigned char>(kernel.back())))
        kernel.pop_back();
    std::string text = "Permission denied on " + name +
                       ": the device is not open to any group (owner '" +
                       (owner ? owner->pw_name : std::to_string(st.st_uid)) + "', group '" + group +
                       "', mode " + mode + "). Give it to the group '" + serialGroup +
                       "' with a udev rule: a file /etc/udev/rules.d/70-serial-" + serialGroup +
                       ".rules holding the line\n  SUBSYSTEM==\"tty\", KERNEL==\"" + kernel +
                       "[0-9]*\", GROUP=\"" + serialGroup +
                       "\", MODE=\"0660\"\nthen run 'sudo udevadm control --reload-rules && sudo "
                       "udevadm trigger' (or plug the adapter in again).";
    if (!usual || !InGroup(usual->gr_gid))
        text += " Then add yourself to '" + serialGroup + "' with 'sudo usermod -aG " +
                serialGroup + " " + user + "', and log out and back in.";
    return text;
}

// Explains a failed open in words that name the fix.
std::string DescribeOpenFailure(const std::string& name, int err) {
    if (err == EACCES || err == EPERM) {
        struct stat st {};
        if (::stat(name.c_str(), &st) == 0) {
            const group* gr = ::getgrgid(st.st_gid);
            const std::string group = gr ? gr->gr_name : std::to_string(st.st_gid);
            const passwd* pw = ::getpwuid(::getuid());
            const std::string user = pw ? pw->pw_name : "$USER";
            // Joining root's group, or a group the mode keeps out, would not help (and
            // joining root would be far too much): the device itself must be opened up.
            const bool groupMayUse = (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP);
            if (st.st_gid == 0 || !groupMayUse)
                return NotOpenToAnyGroup(name, st, group, user);
            if (!InGroup(st.st_gid))
                return "Permission denied on " + name + ": the device belongs to the group '" +
                       group + "' and you are not a member. Run 'sudo usermod -aG " + group + " " +
                       user + "', then log out and back in.";
            return "Permission denied on " + name + " although you are in its group '" + group +
                   "'. If you were added recently, log out and back in.";
        }
        return "Permission denied on " + name + ".";
    }
    if (err == ENOENT)
        return "There is no device " + name + ".";
    if (err == EBUSY || err == EWOULDBLOCK)
        return PortInUseText(name, OpenHolder(name));
    return "Cannot open " + name + ": " + std::strerror(err) + ".";
}

[[noreturn]] void OpenFailed(int fd, const std::string& why) {
    if (fd >= 0) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
    tLastOpenFailure = why;
    DebugLog(why);
    RaiseConnectionError();
}

SerialPort& Checked(PortHandle port) {
    if (port == kNoPort)
        RaiseConnectionError();
    return *port;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::getline(in, out);
    return true;
}

// The stable /dev/serial/by-id name of a device node, or the node itself.
std::string StableName(const std::filesystem::path& node) {
    std::string byId = ByIdName(node.string());
    return byId.empty() ? node.string() : byId;
}

// The machine's own serial devices, as device paths, sorted by kernel name.
std::vector<std::string> SystemPorts() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/tty", ec)) {
        std::error_code dec;
        if (!std::filesystem::exists(entry.path() / "device", dec))
            continue;
        // serial8250 registers every legacy port whether or not a UART answers there; the
        // missing ones have port type 0 (unknown).
        std::string type;
        if (ReadWholeFile(entry.path() / "type", type) && type == "0")
            continue;
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (auto& name : names)
        name = StableName(std::filesystem::path("/dev") / name);
    return names;
}

// One entry of KESTRIX_EXTRA_PORTS: a folder stands for the devices in it (terminals, or links
// to them, such as a folder of emulators' pseudo-terminals), by name; any other path is a port
// as it stands, whether or not it exists yet.
std::vector<std::string> ExtraPorts(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec))
        return {path};
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
        std::error_code sec;
        if (std::filesystem::is_character_file(entry.path(), sec)) // follows links
            names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every port of the machine, then the extra ports, each followed by separator.
std::string PortList(const std::string& separator) {
    std::string result;
    const char* onlyExtra = std::getenv("KESTRIX_NO_SYSTEM_PORTS");
    if (!onlyExtra || !*onlyExtra || std::string_view(onlyExtra) == "0")
        for (const auto& name : SystemPorts())
            result += name + separator;

    if (const char* extra = std::getenv("KESTRIX_EXTRA_PORTS")) {
        std::string_view list(extra);
        while (!list.empty()) {
            const size_t colon = list.find(':');
            const std::string_view path = list.substr(0, colon);
            if (!path.empty())
                for (const auto& name : ExtraPorts(std::string(path)))
                    result += name + separator;
            if (colon == std::string_view::npos)
                break;
            list.remove_prefix(colon + 1);
        }
    }
    return result;
}

} // namespace

void SetPortListSeparator(const std::string& separator) {
    std::lock_guard lock(gSeparatorMutex);
    gSeparator = separator;
}

std::string ListComPorts() {
    std::string separator;
    {
        std::lock_guard lock(gSeparatorMutex);
        separator = gSeparator;
    }
    return PortList(separator);
}

std::vector<std::string> SortedComPorts() {
    // Its own separator: the module's one stays as its users set it, and several connections
    // may list the ports at once.
    const std::string list = PortList("\n");
    std::vector<std::string> names;
    size_t from = 0;
    for (size_t nl; (nl = list.find('\n', from)) != std::string::npos; from = nl + 1)
        if (nl > from)
            names.push_back(list.substr(from, nl - from));
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return LessIgnoringCase(a, b);
    });
    return names;
}

std::string LastOpenFailure() {
    return tLastOpenFailure;
}

OwnedPort OpenComPort(const std::string& name, int speed) {
    tLastOpenFailure.clear();
    if (speed <= 0)
        OpenFailed(-1, "The line speed " + std::to_string(speed) + " is not valid.");

    // Terminal programs announce the port they hold with a UUCP lock file.
    if (const auto holder = UucpLockHolder(name))
        OpenFailed(-1, PortInUseText(name, holder));
    const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        OpenFailed(-1, DescribeOpenFailure(name, errno));
    if (!::isatty(fd))
        OpenFailed(fd, name + " is not a serial device.");
    // flock holds against every other open of ours, root included; TIOCEXCL against other
    // programs that open the device without asking.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0)
        OpenFailed(fd, PortInUseText(name, OpenHolder(name)));

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        OpenFailed(fd, "Cannot read the settings of " + name + ": " + std::strerror(errno));
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                     IXANY | INPCK | IGNPAR);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;
    // With O_NONBLOCK and VMIN 1 an empty queue reads as EAGAIN and end-of-file means the
    // device is gone; all waiting is done with poll().
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    const speed_t standard = StandardSpeed(speed);
    if (standard != B0) {
        ::cfsetispeed(&tio, standard);
        ::cfsetospeed(&tio, standard);
    }
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        OpenFailed(fd, "Cannot configure " + name + ": " + std::strerror(errno));
    if (standard == B0 && !detail::SetArbitrarySpeed(fd, speed))
        OpenFailed(fd, name + " does not support " + std::to_string(speed) + " baud.");

    // Pseudo-terminals have no modem lines; a real port must take them.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
        OpenFailed(fd, "Cannot raise DTR and RTS on " + name + ": " + std::strerror(errno));

    OwnedPort port(new SerialPort);
    port->fd = fd;
    port->path = name;
    port->speed = speed;
    port->haveCounters = ReadCounters(fd, port->counters);
    DebugLog("opened " + name + " at " + std::to_string(speed) + " baud");
    return port;
}

void SetPortTimeouts(PortHandle handle, int constantMs, int multiplierMs) {
    SerialPort& port = Checked(handle);
    port.readConstantMs = constantMs;
    port.readMultiplierMs = multiplierMs;
}

void SetupPortBuffers(PortHandle handle, int, int) {
    Checked(handle);
}

namespace {

constexpr int kNoSilenceLimit = -1;

// The read of ReadPort and ReadPortUntilSilent: until the buffer is full, the deadline has
// passed, or (with limits) no first byte came within firstByteMs or no next one within
// silenceMs of the last.
// The longest sleep of a read between two looks at the line, while the rest of its buffer is on
// the way.
constexpr long long kGulpMs = 40;

int ReadWithin(SerialPort& port, std::string& buffer, int firstByteMs, int silenceMs) {
    CheckLineErrors(port);
    const size_t want = buffer.size();
    if (want == 0)
        return 0;
    const auto begun = Clock::now();
    const auto deadline =
        begun + std::chrono::milliseconds(port.readConstantMs +
                                          static_cast<long long>(port.readMultiplierMs) *
                                              static_cast<long long>(want));
    // When the line counts as silent: no first byte by then, or no next byte.
    auto silentAt = firstByteMs == kNoSilenceLimit
                        ? deadline
                        : std::min(deadline, begun + std::chrono::milliseconds(firstByteMs));
    size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(port.fd, buffer.data() + got, want - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
            if (got == want)
                break;
            if (silenceMs != kNoSilenceLimit)
                silentAt = std::min(deadline, Clock::now() + std::chrono::milliseconds(silenceMs));
            continue;
        }
        if (n == 0) {
            errno = ENODEV;
            LineFailed(port, "read");
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            LineFailed(port, "read");
        const int left = RemainingMs(silentAt);
        if (left == 0)
            break;
        // Part of the buffer has come and the rest comes at the line's pace: waiting for every
        // few bytes that a driver or a paced peer delivers at a time costs a wake-up each. Sleep
        // until the rest could have come (never longer than kGulpMs, nor past the limits): the
        // last bytes are not read later than they can arrive.
        if (got > 0 && port.speed > 0) {
            const long long restMs = static_cast<long long>(want - got) * 10 * 1000 / port.speed;
            const long long nap = std::min<long long>({restMs, kGulpMs, left});
            if (nap >= 2) {
                std::this_thread::sleep_for(std::chrono::milliseconds(nap));
                continue;
            }
        }
        pollfd p{port.fd, POLLIN, 0};
        const int r = ::poll(&p, 1, left);
        if (r < 0 && errno != EINTR)
            LineFailed(port, "poll");
        if (r > 0 && !(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            errno = EIO;
            LineFailed(port, "read");
        }
    }
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), '\0');
    TraceBytes("<", port.path, std::string_view(buffer.data(), got));
    CheckLineErrors(port);
    return static_cast<int>(got);
}

} // namespace

int ReadPort(PortHandle handle, std::string& buffer) {
    return ReadWithin(Checked(handle), buffer, kNoSilenceLimit, kNoSilenceLimit);
}

int ReadPortUntilSilent(PortHandle handle, std::string& buffer, int firstByteMs, int silenceMs) {
    return ReadWithin(Checked(handle), buffer, std::max(0, firstByteMs), std::max(0, silenceMs));
}

void WritePort(PortHandle handle, const std::string& data) {
    SerialPort& port = Checked(handle);
    CheckLineErrors(port);
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(100 + 10 * static_cast<long long>(data.size()));
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(port.fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            LineFailed(port, "write");
        const int left = RemainingMs(deadline);
        if (left == 0) {
            DebugLog("write time-out on " + port.path + " after " + std::to_string(done) + " of " +
                     std::to_string(data.size()) + " bytes");
            break;
        }
        pollfd p{port.fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, left);
        if (r < 0 && errno != EINTR)
            LineFailed(port, "poll");
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            errno = EIO;
            LineFailed(port, "write");
        }
    }
    TraceBytes(">", port.path, std::string_view(data.data(), done));
}

void PurgeInput(PortHandle handle) {
    SerialPort& port = Checked(handle);
    ::tcflush(port.fd, TCIFLUSH);
}

void DrainPort(PortHandle handle, int constantMs, int multiplierMs) {
    SerialPort& port = Checked(handle);
    SetPortTimeouts(handle, 200, 0);
    const auto limit = Clock::now() + std::chrono::milliseconds(kDrainLimitMs);
    for (;;) {
        std::string window(10, '\0');
        PurgeInput(handle);
        ReadPort(handle, window);
        if (window.find_first_not_of('\0') == std::string::npos)
            break;
        if (Clock::now() >= limit) {
            DebugLog("the line on " + port.path + " does not fall quiet");
            RaiseConnectionError();
        }
    }
    SetPortTimeouts(handle, constantMs, multiplierMs);
}

void PortCloser::operator()(SerialPort* handle) const noexcept {
    if (handle == kNoPort)
        return;
    // A pseudo-terminal keeps TIOCEXCL while its master lives; clear it so the next open works.
    ::ioctl(handle->fd, TIOCNXCL);
    ::close(handle->fd);
    try {
        DebugLog("closed " + handle->path);
    } catch (...) {
        // A trace line that could not be written must not keep the port from being freed.
    }
    delete handle;
}

bool PortGone(PortHandle handle) {
    return handle != kNoPort && handle->gone;
}

std::string PortPath(PortHandle handle) {
    return handle == kNoPort ? std::string() : handle->path;
}

int PortSpeed(PortHandle handle) {
    return handle == kNoPort ? 0 : handle->speed;
}

bool PortStillThere(PortHandle handle) {
    if (handle == kNoPort || handle->fd < 0 || handle->lineError || handle->gone)
        return false;
    pollfd p{handle->fd, 0, 0};
    if (::poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return false;
    struct stat opened {};
    struct stat named {};
    return ::fstat(handle->fd, &opened) == 0 && ::stat(handle->path.c_str(), &named) == 0 &&
           opened.st_rdev == named.st_rdev && opened.st_ino == named.st_ino;
}

} // namespace kestrix
