#include "PortWatcher.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

namespace kestrix::gui {
namespace {

QStringList ToQt(const std::vector<std::string>& paths) {
    QStringList list;
    for (const auto& path : paths)
        list << QFile::decodeName(path.c_str());
    return list;
}

} // namespace

QStringList TPortWatcher::PortFolders() {
    return ToQt(PortWatch::PortFolders());
}

TPortWatcher::TPortWatcher(QObject* parent)
    : QObject(parent) {
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, [this] {
        // A folder that appeared in the burst (the first adapter makes /dev/serial/by-id) is
        // watched from now on.
        watch_.WatchFolders();
        emit portsChanged();
    });
    if (watch_.Fd() < 0)
        return; // no inotify: the list stays as it was at start, as it always has
    notifier_ = new QSocketNotifier(watch_.Fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (watch_.ReadEvents())
            settle_->start();
    });
}

TPortWatcher::~TPortWatcher() {
    delete notifier_; // before the watch closes its descriptor
}

QStringList TPortWatcher::Folders() const {
    return ToQt(watch_.Folders());
}

void TPortWatcher::ReportLater() {
    settle_->start();
}

} // namespace kestrix::gui
