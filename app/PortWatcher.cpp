#include "PortWatcher.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <sys/inotify.h>
#include <unistd.h>

namespace kestrix::gui {
namespace {

// Creation, removal and renaming of entries, and the folder itself going away.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

QStringList TPortWatcher::PortFolders() {
    QStringList folders{"/dev", "/dev/serial", "/dev/serial/by-id"};
    if (const char* extra = std::getenv("KESTRIX_EXTRA_PORTS"))
        for (const QString& path : QString::fromLocal8Bit(extra).split(':', Qt::SkipEmptyParts))
            if (QFileInfo(path).isDir())
                folders << path;
    folders.removeDuplicates();
    return folders;
}

TPortWatcher::TPortWatcher(QObject* parent)
    : QObject(parent) {
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, [this] {
        // A folder that appeared in the burst (the first adapter makes /dev/serial/by-id) is
        // watched from now on.
        WatchFolders();
        emit portsChanged();
    });

    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return; // no inotify: the list stays as it was at start, as it always has
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TPortWatcher::ReadEvents);
    WatchFolders();
}

TPortWatcher::~TPortWatcher() {
    if (fd_ >= 0)
        ::close(fd_);
}

QStringList TPortWatcher::Folders() const {
    QStringList folders = watches_.values();
    folders.sort();
    return folders;
}

void TPortWatcher::ReportLater() {
    settle_->start();
}

void TPortWatcher::WatchFolders() {
    if (fd_ < 0)
        return;
    for (const QString& folder : PortFolders()) {
        if (watches_.key(folder, -1) >= 0)
            continue;
        const int wd =
            ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kFolderEvents);
        if (wd >= 0)
            watches_.insert(wd, folder);
    }
}

void TPortWatcher::ReadEvents() {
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
                watches_.remove(event->wd); // the folder went away; watched again if it returns
            changed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (changed)
        settle_->start();
}

} // namespace kestrix::gui
