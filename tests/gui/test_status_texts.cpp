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
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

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

// Everything the status bar shows while it runs: its passing messages and panel 0.
class StatusSeen {
public:
    explicit StatusSeen(const std::unique_ptr<TFQVDir>& w)
        : bar_(test::Control<QStatusBar>(w, "StatusBar2"))
        , panel_(test::Control<QLabel>(w, "StatusPanel0")) {
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            for (const QString& t : {bar_->currentMessage(), panel_->text()})
                if (!t.isEmpty() && !texts_.contains(t))
                    texts_ << t;
        });
        watch_.start(1);
    }
    QStringList Texts() const { return texts_; }

private:
    QStatusBar* bar_;
    QLabel* panel_;
    QTimer watch_;
    QStringList texts_;
};

TEST_F(StatusWhileWorking, ACopysResultOutlastsTheRefreshAndGoesWithTheNextCommand) {
    test::ErrorRecorder errors;
    Connect();
    TFileList* list = test::Control<TFileList>(w, "ListView1");
    QLabel* panel = test::Control<QLabel>(w, "StatusPanel0");
    QTimer* refresh = test::Control<QTimer>(w, "Timer1");
    const QString version = panel->text();
    ASSERT_FALSE(version.isEmpty());

    // NOTE fetched, then given back to the calculator as AA.
    test::SelectOnly(list, {"NOTE"});
    test::Control<QAction>(w, "Copy1")->trigger();
    test::Idle(w);
    const QStringList copied = gui::LocalFilesOf(QApplication::clipboard()->mimeData());
    ASSERT_EQ(copied.size(), 1);
    QTemporaryDir folder;
    const QString aa = folder.filePath("AA.qv");
    ASSERT_TRUE(QFile::copy(copied[0], aa));
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(aa)});
    QApplication::clipboard()->setMimeData(files);

    const auto listingsBefore = sim.LogLines("cmd L").size();
    StatusSeen seen(w);
    test::Control<QAction>(w, "Pastel1")->trigger();
    test::Idle(w);
    const QString result = panel->text();
    EXPECT_TRUE(result.startsWith("Sent AA")) << result.toStdString();
    // The refresh the put asked for lists afresh and leaves the result in sight.
    ASSERT_TRUE(test::WaitFor([&] { return !refresh->isActive(); }, test::RunEvents));
    test::Idle(w);
    EXPECT_GT(sim.LogLines("cmd L").size(), listingsBefore);
    EXPECT_EQ(panel->text(), result);
    EXPECT_EQ(test::Control<QStatusBar>(w, "StatusBar2")->currentMessage(), "");

    // What it showed on the way was said in the user's words.
    const QStringList texts = seen.Texts();
    EXPECT_TRUE(texts.contains("Sending AA")) << texts.join("|").toStdString();
    for (const char* protocol :
         {"Sending PUT command", "Change current dir", "Get list of files", "Copying AA"})
        EXPECT_TRUE(texts.filter(protocol).isEmpty())
            << protocol << ": " << texts.join("|").toStdString();

    // Disconnect is the next command: the result goes, and the version of the calculator that
    // is no longer connected does not come back.
    test::Control<QAction>(w, "ToolButton4")->trigger();
    test::Idle(w);
    ASSERT_FALSE(w->IsConnected());
    EXPECT_NE(panel->text(), result);
    EXPECT_NE(panel->text(), version);
    EXPECT_FALSE(panel->text().contains("ROM:")) << panel->text().toStdString();
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

// The words of each step the connection reports, as the window renders them.
TEST(StatusWords, EachStepInTheUsersWords) {
    const struct {
        StatusReport report;
        QString shown;
    } cases[] = {
        {{StatusKind::Clear, "", ""}, ""},
        {{StatusKind::OpeningDir, "\\", "Change current dir to \\"}, "Opening HOME"},
        {{StatusKind::OpeningDir, "\\GAMES\\ARCADE", "Change current dir to \\GAMES\\ARCADE\\"},
         "Opening HOME/GAMES/ARCADE"},
        {{StatusKind::Listing, "\\", "Get list of files from device"}, "Listing HOME"},
        {{StatusKind::Counting, "\\MATH", "Count files on device"},
         "Counting the entries of HOME/MATH"},
        {{StatusKind::Sending, "AA", "Sending PUT command"}, "Sending AA"},
        {{StatusKind::Sending, "AA", "Copying AA"}, "Sending AA"},
        {{StatusKind::Copying, "AA", "Requesting file AA"}, "Copying AA"},
        {{StatusKind::Copying, "\u03a3DAT", "Copying \u03a3DAT"}, "Copying \u03a3DAT"},
        {{StatusKind::OpeningPort, "/dev/ttyUSB0", "Opening Comm /dev/ttyUSB0"},
         "Opening /dev/ttyUSB0"},
        {{StatusKind::CapturingScreen, "", "Capturing screen"},
         "Waiting for the calculator's screen"},
        {{StatusKind::ReceivingFile, "prog.qv", "Copying prog.qv"}, "Receiving prog.qv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TStatusWords::Text(c.report, "HOME"), c.shown) << c.report.text;
}
