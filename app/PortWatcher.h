// TPortWatcher: tells when the machine's serial ports may have changed, so that the port
// selector follows a USB adapter plugged in or pulled out without a restart.
//
// It watches, with inotify, the folders where serial devices and their names appear: /dev,
// /dev/serial, /dev/serial/by-id (the last two once they exist) and every folder named in
// KESTRIX_EXTRA_PORTS. Events come in bursts (udev makes the device, then its links); the
// watcher reports once, a short while after the burst has settled.
#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

class QSocketNotifier;
class QTimer;

namespace kestrix::gui {

class TPortWatcher : public QObject {
    Q_OBJECT
public:
    explicit TPortWatcher(QObject* parent = nullptr);
    ~TPortWatcher() override;

    // The folders being watched now.
    QStringList Folders() const;
    // Reports again after the settling time (for a listener that could not act just now).
    void ReportLater();
    // The folders that hold serial devices or their names, whether or not they exist now.
    static QStringList PortFolders();

    // How long the folders must stay quiet before a change is reported, in milliseconds.
    static constexpr int kSettleMs = 250;

signals:
    // Something appeared or disappeared in a watched folder.
    void portsChanged();

private:
    // Adds a watch for every port folder that exists and is not yet watched.
    void WatchFolders();
    void ReadEvents();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* settle_;
    QHash<int, QString> watches_; // watch descriptor -> folder
};

} // namespace kestrix::gui
