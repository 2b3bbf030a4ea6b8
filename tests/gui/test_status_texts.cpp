// While the calculator works on a command, the status bar says what it is doing; the text is
// gone once the command is over.
#include "GuiTest.h"
#include "Qvsim.h"

#include "app/FileList.h"
#include "app/TFQVDir.h"

#include <QAction>
#include <QComboBox>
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

TEST(StatusWhileWorking, DeleteNamesTheEntryOrCountsThem) {
    test::EnsureApplication();
    test::ClearSettings();
    Qvsim sim;
    ::setenv("KESTRIX_EXTRA_PORTS", sim.Port().c_str(), 1);
    test::ErrorRecorder errors;
    auto w = std::make_unique<TFQVDir>();
    w->EndProgramOnClose = false;
    w->show();
    w->ComboBox1->setCurrentText(QString::fromStdString(sim.Port()));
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
    w.reset();
    ::unsetenv("KESTRIX_EXTRA_PORTS");
}
