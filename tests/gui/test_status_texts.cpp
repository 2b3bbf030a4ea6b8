// What the window says while it talks to the calculator: the status bar names what a command is
// doing (the text is gone once the command is over), and with tracing on the log window shows
// the bytes on the line.
#include "GuiTest.h"
#include "Qvsim.h"
#include "WaitFor.h"

#include "app/FileList.h"
#include "app/TFQVDir.h"
#include "dialogs/Settings.h"
#include "dialogs/TLogForm.h"
#include "link/serial/Trace.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrix;
using namespace kestrix::gui;
using test::Qvsim;

class StatusWhileWorking : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        w = test::WindowOn(sim.Port());
        w->show();
    }
    void TearDown() override {
        w.reset();
        WindowTest::TearDown();
    }
    void Connect() {
        test::Control<QAction>(w, "ToolButton4")->trigger();
        test::Idle(w);
        ASSERT_TRUE(w->IsConnected());
    }

    Qvsim sim;
    std::unique_ptr<TFQVDir> w;
};

TEST_F(StatusWhileWorking, DeleteNamesTheEntryOrCountsThem) {
    test::ErrorRecorder errors;
    // What the delete shows while it runs, after its question (turned off here).
    SaveConfirmDelete(false);
    Connect();
    TFileList* list = test::Control<TFileList>(w, "ListView1");
    QStatusBar* bar = test::Control<QStatusBar>(w, "StatusBar2");
    QTimer* refresh = test::Control<QTimer>(w, "Timer1");
    QAction* remove = test::Control<QAction>(w, "Delete1");

    struct Case {
        QStringList selected;
        QString shown;
    };
    const Case cases[] = {
        {{"NOTE"}, "Deleting NOTE\u2026"},
        {{"X", "Y"}, "Deleting 2 entries\u2026"},
    };
    for (const Case& c : cases) {
        test::SelectOnly(list, c.selected);
        ASSERT_EQ(list->SelectedCount(), c.selected.size());
        QStringList seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (w->InExchange())
                seen << bar->currentMessage();
        });
        watch.start(1);
        remove->trigger();
        test::Idle(w);
        watch.stop();
        // The refresh the delete asked for runs before the next case looks.
        ASSERT_TRUE(test::WaitFor([&] { return !refresh->isActive(); }, test::RunEvents));
        test::Idle(w);
        seen.removeDuplicates();
        EXPECT_EQ(seen, QStringList(c.shown)) << seen.join("|").toStdString();
        EXPECT_EQ(bar->currentMessage(), "");
        // The refresh the delete asked for shows what is left.
        ASSERT_TRUE(test::WaitFor([&] { return !refresh->isActive(); }, test::RunEvents));
        for (const QString& name : c.selected)
            EXPECT_EQ(test::Row(list, name), -1) << name.toStdString();
    }
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(StatusWhileWorking, TraceLinesShowInTheLogWindow) {
    TLogForm* log = test::Control<TLogForm>(w, "LogForm");
    const int before = static_cast<int>(log->Lines().size());
    EnableTrace(true);
    Connect();
    EnableTrace(false);
    // The lines the exchange thread handed over, the last ones not yet delivered.
    QCoreApplication::sendPostedEvents();
    const QStringList lines = log->Lines().mid(before);
    const QString port = QString::fromStdString(sim.Port());
    // Bytes both ways on the simulator's port, each line behind its time since the first.
    for (const QString direction : {">", "<"}) {
        const QRegularExpression line("^\\[ *\\d+ ms\\] " + direction + " " +
                                      QRegularExpression::escape(port) + " \\(\\d+\\):");
        EXPECT_FALSE(lines.filter(line).isEmpty()) << direction.toStdString();
    }
}
