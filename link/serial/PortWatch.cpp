/*
 * Turns inotify events on the port folders into a plain "something changed", and works out what
 * changed by comparing two port listings. WaitForChange polls the descriptor, drains it through
 * ReadEvents, waits for quiet and then calls WatchFolders. ReadEvents erases entries of watches_
 * and WatchFolders fills them in, so a caller that polls Fd() and calls ReadEvents itself must
 * also call WatchFolders to pick up new folders. The events do not tell which port came or went:
 * for that, take PresentPorts before and after and pass both to ComparePorts.
 */
#include "link/serial/PortWatch.h"

#include "link/serial/Serial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Creation, removal and renaming of entries, and the folder itself going away.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool IsFolder(const std::string& path) {
    std::error_code ec;
    // With the error code a missing or unreadable path gives false instead of an exception.
    return fs::is_directory(path, ec);
}

// Waits up to timeoutMs (negative: for ever) for fd to become readable; a signal ends the wait
// too, so that the caller can look at why.
bool Readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

} // namespace

PortWatch::PortWatch() {
    // Non-blocking, because ReadEvents reads until the queue is empty and would otherwise hang on
    // its last read.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    WatchFolders();
}

PortWatch::~PortWatch() {
    // Closing the descriptor drops its watches too, so they need no removal one by one.
    if (fd_ >= 0)
        ::close(fd_);
}

std::vector<std::string> PortWatch::PortFolders() {
    std::vector<std::string> folders{"/dev", "/dev/serial", "/dev/serial/by-id"};
    if (const char* extra = std::getenv("KESTRIX_EXTRA_PORTS")) {
        std::string list(extra);
        size_t from = 0;
        // "/a::/b" (length 6) gives "/a", an empty piece that is skipped, and "/b"; there the
        // missing colon counts as 6, from becomes 7 and the loop ends.
        while (from <= list.size()) {
            const size_t colon = std::min(list.find(':', from), list.size());
            const std::string path = list.substr(from, colon - from);
            from = colon + 1;
            if (path.empty())
                continue;
            if (IsFolder(path)) {
                folders.push_back(path);
            } else {
                // A port named by itself appears and goes in its folder.
                const std::string parent = fs::path(path).parent_path().string();
                if (!parent.empty() && IsFolder(parent))
                    folders.push_back(parent);
            }
        }
    }
    // Two ports in one folder name it twice; the first mention keeps its place.
    std::vector<std::string> unique;
    for (const auto& folder : folders)
        if (std::find(unique.begin(), unique.end(), folder) == unique.end())
            unique.push_back(folder);
    return unique;
}

void PortWatch::WatchFolders() {
    if (fd_ < 0)
        return;
    for (const std::string& folder : PortFolders()) {
        const bool watched = std::any_of(watches_.begin(), watches_.end(),
                                         [&](const auto& watch) { return watch.second == folder; });
        if (watched)
            continue;
        // Fails for a folder that does not exist yet; it stays out of watches_ and is tried again
        // on the next call.
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), kFolderEvents);
        if (wd >= 0)
            watches_[wd] = folder;
    }
}

bool PortWatch::ReadEvents() {
    if (fd_ < 0)
        return false;
    // Aligned because the events are read in place as inotify_event structures.
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_IGNORED)
                watches_.erase(event->wd); // the folder went away; watched again if it returns
            changed = true;
            // len counts the name with its padding, so a 16-byte header with len 16 moves on by 32
            // bytes.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

// The settling time comes on top of timeoutMs: with 1000, a lone change at 900 ms returns true at
// about 1150 ms.
bool PortWatch::WaitForChange(int timeoutMs) {
    if (fd_ < 0)
        return false;
    // Fixed once, so that a wake-up without events does not start the time-out afresh.
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto left = [&] {
        if (timeoutMs < 0)
            return -1;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        return ms > 0 ? static_cast<int>(ms) : 0;
    };
    bool changed = false;
    while (!changed) {
        if (!Readable(fd_, left()))
            return false;
        changed = ReadEvents();
    }
    // The burst settles: wait until the folders are quiet for the settling time.
    while (Readable(fd_, kSettleMs))
        ReadEvents();
    WatchFolders();
    return true;
}

std::vector<std::string> PortWatch::Folders() const {
    std::vector<std::string> folders;
    for (const auto& watch : watches_)
        folders.push_back(watch.second);
    // The map is ordered by watch descriptor, not by folder name.
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::vector<PortPresence> PresentPorts() {
    std::vector<PortPresence> ports;
    for (const std::string& name : SortedComPorts()) {
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0)
            continue; // listed but not there (an extra path with nothing behind it yet)
        std::error_code ec;
        // Resolves links, so a by-id name and the plain node give the same device for
        // ComparePorts; if that fails, the name stands in.
        const fs::path device = fs::canonical(name, ec);
        ports.push_back({name, ec ? name : device.string()});
    }
    return ports;
}

PortChanges ComparePorts(const std::vector<PortPresence>& before,
                         const std::vector<PortPresence>& now) {
    auto has = [](const std::vector<PortPresence>& list, const std::string& device) {
        return std::any_of(list.begin(), list.end(),
                           [&](const PortPresence& p) { return p.device == device; });
    };
    // Removed ports keep their name from `before`, added ones carry the name from `now`.
    PortChanges changes;
    for (const auto& p : before)
        if (!has(now, p.device))
            changes.removed.push_back(p);
    for (const auto& p : now)
        if (!has(before, p.device))
            changes.added.push_back(p);
    return changes;
}

} // namespace kestrix
