/*
 * Builds two menu controls for how received data is checked, and keeps each in step with both the
 * stored settings and the connection object on the worker's thread. At build time the stored
 * choices are read, shown and posted to the worker; later, a choice by the user is posted first
 * and then saved. The server's setters run only inside posted jobs, since another job may be using
 * the connection.
 */
#include "BlockCheckMenu.h"

#include "ConnectionWorker.h"
#include "dialogs/Settings.h"
#include "link/server/XModemServer.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <functional>
#include <utility>

namespace kestrix::gui {

namespace {

// A change of the connection's settings is a job of its own on the connection thread, after the
// exchanges posted before it: a copy that runs meanwhile goes on with the settings it began with.
void Apply(TConnectionWorker& worker, std::function<void(TXModemServer&)> change) {
    // With no done callback, whatever the change throws is caught by the worker and goes no
    // further.
    worker.Post(std::move(change), nullptr);
}

} // namespace

QMenu* AddBlockCheckMenu(QMenu* menu, QAction* before, TConnectionWorker& worker) {
    auto* sub = new QMenu(QMenu::tr("Receive C&heck"), menu);
    sub->setObjectName("mnuReceiveCheck");
    menu->insertMenu(before, sub);
    auto* group = new QActionGroup(sub);
    const struct {
        const char* key;
        const char* caption;
        CheckMode mode;
    } choices[] = {
        {"crc", QT_TRANSLATE_NOOP("QMenu", "&CRC-16 (C), else Sum"), kCheckTableCrc},
        {"sum", QT_TRANSLATE_NOOP("QMenu", "&8-bit Sum (every calculator)"), kCheckByteSum},
        {"kermit", QT_TRANSLATE_NOOP("QMenu", "CRC-16/&Kermit (D), else Sum"), kCheckNibbleCrc},
    };
    const QString stored = LoadReceiveCheck();
    for (const auto& c : choices) {
        QAction* a = sub->addAction(QMenu::tr(c.caption));

        a->setObjectName(QString("mnuReceiveCheck_") + c.key);
        a->setCheckable(true);
        group->addAction(a);
        const QString key = c.key;
        const CheckMode mode = c.mode;
        // A stored key that matches none of the three leaves every entry unchecked and posts
        // nothing, so the server keeps the mode it has.
        if (stored == key) {
            a->setChecked(true);
            Apply(worker, [mode](TXModemServer& server) { server.SetReceiveCheck(mode); });
        }
        // triggered comes from the user and not from setChecked, so restoring the stored choice
        // above saves nothing.
        QObject::connect(a, &QAction::triggered, sub, [&worker, key, mode] {
            Apply(worker, [mode](TXModemServer& server) { server.SetReceiveCheck(mode); });
            SaveReceiveCheck(key);
        });
    }
    QAction* verify = new QAction(QMenu::tr("Verify Sum-&Mode Copies"), menu);
    verify->setObjectName("mnuVerifyCopies");
    verify->setCheckable(true);
    verify->setChecked(LoadVerifyCopies());
    verify->setStatusTip(QMenu::tr("Fetch back every variable put in the 8-bit sum mode and "
                                   "compare it with the file; after a get in the sum that needed "
                                   "blocks again, fetch the object once more and compare"));
    const bool verifying = verify->isChecked();
    Apply(worker, [verifying](TXModemServer& server) { server.SetVerify(verifying); });
    menu->insertAction(before, verify);
    // Connected after setChecked, because toggled also fires for changes made in code and would
    // post and save the stored value again.
    QObject::connect(verify, &QAction::toggled, menu, [&worker](bool on) {
        Apply(worker, [on](TXModemServer& server) { server.SetVerify(on); });
        SaveVerifyCopies(on);
    });
    return sub;
}

} // namespace kestrix::gui
