// What the window says while it talks to the calculator: the status bar names what a command is
// doing (the text is gone once the command is over), and with tracing on the log window shows
// the bytes on the line.
#include "GuiTest.h"
#include "Qvsim.h"

#include "app/FileList.h"
#include "app/TFQVDir.h"
#include "dialogs/TLogForm.h"
#include "link/Trace.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace kestrix;
using namespace kestrix::gui;
using test::Qvsim;

namespace {

int Row(const TFileList* list, const QString& caption) {
    for (int i = 0; i < list->Count(); ++i)
        if (list->Caption(i) == caption)
            return i;
    return -1;
}

void Select(TFileList* list, const QStringList& captions) {
    for (int i = 0; i < list->Count(); ++i)
        list->SetSelected(i, captions.contains(list->Caption(i)));
}

} // namespace

class StatusWhileWorking : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        test::ClearSettings();
        ::setenv("KESTRIX_EXTRA_PORTS", sim.Port().c_str(), 1);
        w = std::make_unique<TFQVDir>();
        w->EndProgramOnClose = false;
        w->show();
        w->ComboBox1->setCurrentText(QString::fromStdString(sim.Port()));
    }
    void TearDown() override {
        w.reset();
        ::unsetenv("KESTRIX_EXTRA_PORTS");
    }

    Qvsim sim;
    std::unique_ptr<TFQVDir> w;
};

TEST_F(StatusWhileWorking, DeleteNamesTheEntryOrCountsThem) {
    test::ErrorRecorder errors;
    w->ToolButton4->trigger();
    ASSERT_TRUE(w->Connected);

    struct Case {
        QStringList selected;
        QString shown;
    };
    const Case cases[] = {
        {{"NOTE"}, "Deleting NOTE\u2026"},
        {{"X", "Y"}, "Deleting 2 entries\u2026"},
    };
    for (const Case& c : cases) {
        Select(w->ListView1, c.selected);
        ASSERT_EQ(w->ListView1->SelectedCount(), c.selected.size());
        QStringList seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (w->Guard->InExchange())
                seen << w->StatusBar2->currentMessage();
        });
        watch.start(1);
        w->Delete1->trigger();
        watch.stop();
        seen.removeDuplicates();
        EXPECT_EQ(seen, QStringList(c.shown)) << seen.join("|").toStdString();
        EXPECT_EQ(w->StatusBar2->currentMessage(), "");
        // The refresh the delete asked for shows what is left.
        for (int i = 0; i < 1000 && w->Timer1->isActive(); ++i)
            QTest::qWait(10);
        ASSERT_FALSE(w->Timer1->isActive());
        for (const QString& name : c.selected)
            EXPECT_EQ(Row(w->ListView1, name), -1) << name.toStdString();
    }
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(StatusWhileWorking, TraceLinesShowInTheLogWindow) {
    const int before = static_cast<int>(w->LogWindow->Lines().size());
    EnableTrace(true);
    w->ToolButton4->trigger();
    EnableTrace(false);
    ASSERT_TRUE(w->Connected);
    // The lines the exchange thread handed over, the last ones not yet delivered.
    QCoreApplication::sendPostedEvents();
    const QStringList lines = w->LogWindow->Lines().mid(before);
    const QString port = QString::fromStdString(sim.Port());
    // Bytes both ways on the simulator's port, each line behind its time since the first.
    for (const QString direction : {">", "<"}) {
        const QRegularExpression line("^\\[ *\\d+ ms\\] " + direction + " " +
                                      QRegularExpression::escape(port) + " \\(\\d+\\):");
        EXPECT_FALSE(lines.filter(line).isEmpty()) << direction.toStdString();
    }
}
