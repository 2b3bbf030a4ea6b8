#include "link/serial/PortInfo.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace kestrix {
namespace {

namespace fs = std::filesystem;

std::string FirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    if (in)
        std::getline(in, line);
    return line;
}

bool Alive(int pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// The device node a port name leads to: a by-id link followed to /dev/ttyUSB0.
std::string DeviceOf(const std::string& path) {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    return ec ? path : real.string();
}

// The lock names that programs use for a device path: its file name, and its path below /dev
// with '/' as '_' (pts/3 -> pts_3).
std::vector<std::string> LockNames(const std::string& path) {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (!name.empty() && name != "." && name != ".." &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    for (const std::string& p : {path, DeviceOf(path)}) {
        add(fs::path(p).filename().string());
        if (p.rfind("/dev/", 0) == 0) {
            std::string below = p.substr(5);
            for (char& c : below)
                if (c == '/')
                    c = '_';
            add(below);
        }
    }
    return names;
}

// The pid written in a lock file: ASCII digits (with blanks around them), or the old 4-byte
// binary form. 0 when it holds neither.
int LockPid(const std::string& content) {
    // "123\n" is four bytes too: only what is not text is the binary form.
    const bool text = content.find_first_not_of("0123456789 \t\r\n") == std::string::npos;
    if (content.size() == 4 && !text) {
        std::int32_t pid = 0;
        std::memcpy(&pid, content.data(), 4);
        return pid > 0 ? pid : 0;
    }
    const char* p = content.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(p, &end, 10);
    if (end == p || errno != 0 || pid <= 0 || pid > 0x3FFFFFFF)
        return 0;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        ++end;
    return *end ? 0 : static_cast<int>(pid);
}

// A flock on the device, from /proc/locks ("1: FLOCK  ADVISORY  WRITE 1234 00:05:85 0 EOF";
// the device field is major:minor in hex and the inode in decimal).
std::optional<PortHolder> FlockHolder(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, type, mode, rw, device;
        int pid = 0;
        if (!(fields >> id >> type) || type == "->" || type != "FLOCK")
            continue;
        if (!(fields >> mode >> rw >> pid >> device))
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(device.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3)
            continue;
        if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino &&
            pid != ::getpid())
            return PortHolder{pid, ProcessName(pid)};
    }
    return std::nullopt;
}

// A process with the device open, from its descriptors; only the processes this user may look
// into can be found.
std::optional<PortHolder> DescriptorHolder(const std::string& path) {
    struct stat dev {};
    if (::stat(path.c_str(), &dev) != 0 || !S_ISCHR(dev.st_mode))
        return std::nullopt;
    std::error_code ec;
    for (const auto& proc : fs::directory_iterator("/proc", ec)) {
        const std::string pidText = proc.path().filename().string();
        if (pidText.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::atoi(pidText.c_str());
        if (pid == ::getpid())
            continue;
        std::error_code fec;
        for (const auto& fd : fs::directory_iterator(proc.path() / "fd", fec)) {
            struct stat st {};
            if (::stat(fd.path().c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
                st.st_rdev == dev.st_rdev)
                return PortHolder{pid, ProcessName(pid)};
        }
    }
    return std::nullopt;
}

std::string SysfsText(const fs::path& path) {
    std::string text = FirstLine(path);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

std::string LockDirectory() {
    const char* dir = std::getenv("KESTRIX_LOCK_DIR");
    return dir && *dir ? dir : "/var/lock";
}

std::optional<PortHolder> UucpLockHolder(const std::string& path) {
    const fs::path dir = LockDirectory();
    for (const auto& name : LockNames(path)) {
        const fs::path lock = dir / ("LCK.." + name);
        std::error_code ec;
        if (!fs::exists(lock, ec))
            continue;
        std::ifstream in(lock, std::ios::binary);
        if (!in)
            return PortHolder{}; // there is a lock we may not read: someone holds the port
        std::string content(64, '\0');
        in.read(content.data(), static_cast<std::streamsize>(content.size()));
        content.resize(static_cast<size_t>(in.gcount()));
        const int pid = LockPid(content);
        if (pid == 0)
            return PortHolder{};
        if (pid == ::getpid() || !Alive(pid))
            continue; // ours, or stale: the process that wrote it is gone
        return PortHolder{pid, ProcessName(pid)};
    }
    return std::nullopt;
}

std::optional<PortHolder> OpenHolder(const std::string& path) {
    const std::string device = DeviceOf(path);
    if (auto holder = FlockHolder(device))
        return holder;
    return DescriptorHolder(device);
}

std::string PortInUseText(const std::string& path, const std::optional<PortHolder>& holder) {
    std::string text = path + " is in use by another program";
    if (holder && holder->pid > 0) {
        text += " (process " + std::to_string(holder->pid);
        if (!holder->name.empty())
            text += ", " + holder->name;
        text += ")";
    }
    return text + ".";
}

std::string ProcessName(int pid) {
    if (pid <= 0)
        return {};
    return FirstLine(fs::path("/proc") / std::to_string(pid) / "comm");
}

std::optional<UsbDetails> UsbDetailsOf(const std::string& kernelName, const std::string& sysRoot) {
    std::error_code ec;
    // The tty's device link leads into the USB interface; the device with the ids is one of
    // its ancestors.
    fs::path dir = fs::canonical(fs::path(sysRoot) / "class/tty" / kernelName / "device", ec);
    if (ec)
        return std::nullopt;
    const fs::path root = fs::canonical(sysRoot, ec);
    for (; !ec && dir != root && dir.has_relative_path(); dir = dir.parent_path()) {
        std::error_code vec;
        if (!fs::exists(dir / "idVendor", vec))
            continue;
        UsbDetails usb;
        usb.vendorId = SysfsText(dir / "idVendor");
        usb.productId = SysfsText(dir / "idProduct");
        usb.manufacturer = SysfsText(dir / "manufacturer");
        usb.product = SysfsText(dir / "product");
        usb.serial = SysfsText(dir / "serial");
        return usb;
    }
    return std::nullopt;
}

std::string ByIdName(const std::string& path, const std::string& byIdFolder) {
    // Not std::filesystem::equivalent: libstdc++ refuses it for character devices ("Operation
    // not supported"). A device node is the same device when its st_rdev is.
    struct stat want {};
    if (::stat(path.c_str(), &want) != 0 || !S_ISCHR(want.st_mode))
        return {};
    std::error_code ec;
    std::vector<std::string> found;
    for (const auto& link : fs::directory_iterator(byIdFolder, ec)) {
        struct stat st {};
        if (::stat(link.path().c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
            st.st_rdev == want.st_rdev)
            found.push_back(link.path().string());
    }
    // The same name every time, whatever order the folder is read in.
    return found.empty() ? std::string() : *std::min_element(found.begin(), found.end());
}

PortStatus DescribePort(const std::string& name) {
    PortStatus status;
    status.name = name;
    status.device = DeviceOf(name);
    if (name.rfind("/dev/serial/by-id/", 0) == 0)
        status.byId = name;
    else
        status.byId = ByIdName(name);
    if (status.device.rfind("/dev/", 0) == 0)
        status.usb = UsbDetailsOf(fs::path(status.device).filename().string());

    struct stat st {};
    if (::stat(status.device.c_str(), &st) != 0) {
        status.access = PortAccess::Missing;
        status.why = "no such device";
        return status;
    }
    if (!S_ISCHR(st.st_mode)) {
        status.access = PortAccess::NotSerial;
        status.why = "not a serial device";
        return status;
    }
    auto holder = UucpLockHolder(name);
    if (!holder)
        holder = FlockHolder(status.device);
    if (holder) {
        status.access = PortAccess::InUse;
        status.holder = holder;
        status.why = "in use";
        if (holder->pid > 0)
            status.why += " by process " + std::to_string(holder->pid) +
                          (holder->name.empty() ? "" : " (" + holder->name + ")");
        return status;
    }
    if (::access(status.device.c_str(), R_OK | W_OK) != 0) {
        if (errno != EACCES && errno != EPERM && errno != EROFS) {
            // The node went between the two looks (a device being unplugged, or udev or mdev
            // making its node anew): no such device now, not a question of permission.
            status.access = PortAccess::Missing;
            status.why = "no such device";
            return status;
        }
        status.access = PortAccess::Permission;
        const group* gr = ::getgrgid(st.st_gid);
        status.why = "permission denied (the device belongs to the group '" +
                     (gr ? std::string(gr->gr_name) : std::to_string(st.st_gid)) + "')";
        return status;
    }
    return status;
}

const char* PortAccessWord(PortAccess access) {
    switch (access) {
    case PortAccess::Usable:
        return "usable";
    case PortAccess::Missing:
        return "missing";
    case PortAccess::Permission:
        return "permission";
    case PortAccess::InUse:
        return "in use";
    case PortAccess::NotSerial:
        return "not serial";
    }
    return "usable";
}

} // namespace kestrix
