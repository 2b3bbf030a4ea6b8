// TPortWatcher: the window's side of the port watch (link/serial/PortWatch.h). It reads the watch's
// events in the event loop and reports once a burst has settled, so that the port selector
// follows a USB adapter plugged in or pulled out without a restart.
#pragma once

#include "link/serial/PortWatch.h"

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
    static constexpr int kSettleMs = PortWatch::kSettleMs;

signals:
    // Something appeared or disappeared in a watched folder.
    void portsChanged();

private:
    PortWatch watch_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* settle_;
};

} // namespace kestrix::gui
