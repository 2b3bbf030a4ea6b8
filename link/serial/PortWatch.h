// PortWatch: tells when the machine's serial ports may have changed, so that a port list follows
// a USB adapter plugged in or pulled out, or a simulator started or stopped, without a restart.
// The window's port selector and `kestrix-cli ports --watch` both use it.
//
// It watches, with inotify, the folders where serial devices and their names appear: /dev,
// /dev/serial, /dev/serial/by-id (the last two once they exist), every folder named in
// KESTRIX_EXTRA_PORTS, and the folder holding each other path named there (where a simulator
// publishes its link). Events come in bursts (udev makes the device, then its links): a change
// counts once the folders have stayed quiet for kSettleMs.
//
// Without inotify (or when it refuses) Fd() is -1 and no change is ever reported. One thread
// uses an object at a time.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kestrix {

class PortWatch {
public:
    PortWatch();
    ~PortWatch();
    PortWatch(const PortWatch&) = delete;
    PortWatch& operator=(const PortWatch&) = delete;

    // How long the folders must stay quiet before a change counts, in milliseconds.
    static constexpr int kSettleMs = 250;

    // The inotify descriptor, readable when events wait (for poll() or an event loop); -1 when
    // there is no inotify.
    int Fd() const { return fd_; }

    // Reads the waiting events without blocking. True when an entry of a watched folder
    // appeared, went or changed, or a folder itself went.
    bool ReadEvents();

    // Adds a watch for every port folder that exists and is not yet watched (a folder made in a
    // burst, such as /dev/serial/by-id for the first adapter, is watched from then on).
    void WatchFolders();

    // Blocks until a change has settled (true), or until timeoutMs has passed without one or a
    // signal came (false; a negative timeout waits for ever). Calls WatchFolders once the
    // change has settled.
    bool WaitForChange(int timeoutMs);

    // The folders being watched now, sorted.
    std::vector<std::string> Folders() const;

    // The folders that hold serial devices or their names, whether or not they exist now.
    static std::vector<std::string> PortFolders();

private:
    int fd_ = -1;
    std::map<int, std::string> watches_; // watch descriptor -> folder
};

// How the list of ports changed between two looks: the ports (by name, with the device they
// lead to) that are there now and were not before, and those that went.
struct PortPresence {
    std::string name;   // as listed: the by-id link or the device path
    std::string device; // the device node it leads to
};

struct PortChanges {
    std::vector<PortPresence> added;
    std::vector<PortPresence> removed;
};

// The listed ports whose device exists now, in the listing's order (SortedComPorts).
std::vector<PortPresence> PresentPorts();

// What changed from `before` to `now`. A port is the same port while it leads to the same
// device, even if its name changed (its by-id link made a moment after the device).
PortChanges ComparePorts(const std::vector<PortPresence>& before,
                         const std::vector<PortPresence>& now);

} // namespace kestrix
