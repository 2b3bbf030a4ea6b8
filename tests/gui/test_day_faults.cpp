// Faults met in a day of use of the window: commands enabled from a stale selection, the focus
// after a rename, a port still held after Disconnect, restored windows off the screen, the list's
// columns and the log window's first place and size.
#include "GuiTest.h"
#include "Qvsim.h"
#include "WaitFor.h"

#include "app/FileList.h"
#include "app/TFQVDir.h"
#include "dialogs/Settings.h"
#include "dialogs/TLogForm.h"
#include "dialogs/TWindowPosSave.h"
#include "link/serial/Serial.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace kestrix;
using namespace kestrix::gui;
using test::Control;
using test::Qvsim;
using test::Row;
using test::SelectOnly;

namespace {

class DayFaults : public test::WindowTest {};

// The enabled state of the named actions of w.
std::map<std::string, bool> Enabled(const TFQVDir& w, const std::vector<std::string>& names) {
    std::map<std::string, bool> state;
    for (const std::string& name : names)
        state[name] = Control<QAction>(&w, name.c_str())->isEnabled();
    return state;
}

// ---------------------------------------------------------------------------------------------
// The commands on the selection follow it at all times

TEST_F(DayFaults, SelectionCommandsFollowTheSelectionAndTheConnectionWithoutAMenuOpening) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    TFileList* list = Control<TFileList>(w, "ListView1");
    QMenu* edit = Control<QMenu>(w->menuBar(), "Edit1");
    const std::vector<std::string> onCalculator = {"Delete1",     "Delete2",    "mnuRename1",
                                                   "mnuRename2",  "Copy1",      "Copy2",
                                                   "EditAsText1", "EditAsText2"};
    const std::vector<std::string> fromTheList = {"Property1", "Property2"};
    std::vector<std::string> all = onCalculator;
    all.insert(all.end(), fromTheList.begin(), fromTheList.end());

    struct Step {
        const char* what;
        std::function<void()> act;
        bool calculatorItems; // the items that talk to the calculator
        bool listItems;       // the properties, read from the list
    };
    const Step steps[] = {
        {"connected, nothing selected", [] {}, false, false},
        {"a variable selected", [&] { SelectOnly(list, {"NOTE"}); }, true, true},
        // The Edit menu opened with nothing selected used to leave its state behind.
        {"the Edit menu opened with nothing selected",
         [&] {
             SelectOnly(list, {});
             emit edit->aboutToShow();
         },
         false, false},
        {"then a variable selected", [&] { SelectOnly(list, {"HELLO"}); }, true, true},
        {"the Edit menu opened with it selected, then nothing selected",
         [&] {
             emit edit->aboutToShow();
             SelectOnly(list, {});
         },
         false, false},
        {"selected again, then the list emptied by a listing",
         [&] {
             SelectOnly(list, {"X"});
             list->Clear();
         },
         false, false},
        {"a listing, a variable selected",
         [&] {
             test::Finish(w->RefreshView());
             SelectOnly(list, {"X"});
         },
         true, true},
        {"disconnected with it still selected",
         [&] {
             Control<QAction>(w, "ToolButton4")->trigger();
             test::Idle(w);
         },
         false, true},
    };
    for (const Step& step : steps) {
        step.act();
        for (const auto& [name, enabled] : Enabled(*w, all)) {
            const bool onCalc =
                std::find(onCalculator.begin(), onCalculator.end(), name) != onCalculator.end();
            EXPECT_EQ(enabled, onCalc ? step.calculatorItems : step.listItems)
                << name << " after: " << step.what;
        }
    }
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(DayFaults, PasteFollowsTheClipboardAndTheConnection) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    const auto files = [](const QStringList& paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool paste;
    };
    const Step steps[] = {
        {"files on the clipboard",
         [&] { QApplication::clipboard()->setMimeData(files({"/tmp/A.qv"})); }, true},
        {"text on the clipboard", [] { QApplication::clipboard()->setText("some text"); }, false},
        {"files again", [&] { QApplication::clipboard()->setMimeData(files({"/tmp/B.qv"})); },
         true},
        {"disconnected",
         [&] {
             Control<QAction>(w, "ToolButton4")->trigger();
             test::Idle(w);
         },
         false},
    };
    for (const Step& step : steps) {
        step.act();
        QApplication::processEvents();
        for (const char* name : {"Pastel1", "Pastel2"})
            EXPECT_EQ(Control<QAction>(w, name)->isEnabled(), step.paste)
                << name << " after: " << step.what;
    }
    QApplication::clipboard()->clear();
}

// ---------------------------------------------------------------------------------------------
// After a rename the keys stay in the list

TEST_F(DayFaults, AfterARenameTheFocusStaysOnTheRenamedEntryInTheList) {
    {
        // The Delete key below acts at once.
        QSettings settings(kOrganisation, kApplication);
        settings.setValue("ConfirmDelete", false);
    }
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    TFileList* list = Control<TFileList>(w, "ListView1");
    QAbstractItemView* view = list->CurrentView();
    QTimer* refresh = Control<QTimer>(w, "Timer1");

    view->setFocus();
    SelectOnly(list, {"NOTE"});
    view->setCurrentIndex(view->model()->index(Row(list, "NOTE"), 0));
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = view->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "MEMO");
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over in the next round of the event loop.
    QApplication::processEvents();
    test::Idle(w);
    ASSERT_TRUE(refresh->isActive()) << "no rename";
    // The refresh a second later lists the directory afresh.
    ASSERT_TRUE(test::WaitFor([&] { return !refresh->isActive() && !w->Busy(); }, test::RunEvents));
    test::Idle(w);
    EXPECT_NE(sim.LogLines("cmd L").size(), 0u);

    const int renamed = Row(list, "MEMO");
    ASSERT_NE(renamed, -1) << test::Captions(list).join(",").toStdString() << " "
                           << errors.texts.join("|").toStdString();
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(view->currentIndex().row(), renamed);
    EXPECT_TRUE(list->IsSelected(renamed));
    EXPECT_EQ(list->SelectedCount(), 1);

    // The next arrow key moves in the list (the calculator stored the new name last), and
    // Delete deletes the entry it moved to.
    ASSERT_GT(renamed, 0);
    const QString next = list->Caption(renamed - 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(view->currentIndex().row(), renamed - 1);
    EXPECT_TRUE(list->IsSelected(renamed - 1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    test::Idle(w);
    ASSERT_TRUE(test::WaitFor([&] { return !refresh->isActive() && !w->Busy(); }, test::RunEvents));
    EXPECT_EQ(Row(list, next), -1) << next.toStdString();
    EXPECT_NE(Row(list, "MEMO"), -1);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

// ---------------------------------------------------------------------------------------------
// Disconnect lets go of the port

TEST_F(DayFaults, DisconnectReleasesThePortForAnotherProgram) {
    const struct {
        const char* how;
        std::function<void(TFQVDir&)> disconnect;
    } ways[] = {
        {"the connect button", [](TFQVDir& w) { Control<QAction>(&w, "ToolButton4")->trigger(); }},
        {"File > Disconnect", [](TFQVDir& w) { Control<QAction>(&w, "mnuConnect")->trigger(); }},
        {"Ctrl+K in the list",
         [](TFQVDir& w) {
             QAbstractItemView* view = Control<TFileList>(&w, "ListView1")->CurrentView();
             view->setFocus();
             QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
         }},
    };
    for (const auto& way : ways) {
        Qvsim sim;
        test::ErrorRecorder errors;
        auto w = test::ConnectedWindow(sim.Port());
        // While connected the port is the window's: a second open is refused.
        EXPECT_THROW((void)OpenComPort(sim.Port(), 9600), std::exception) << way.how;
        way.disconnect(*w);
        test::Idle(w);
        EXPECT_FALSE(w->IsConnected()) << way.how;
        EXPECT_FALSE(w->ServerView().IsOpen()) << way.how;
        try {
            OwnedPort port = OpenComPort(sim.Port(), 9600);
            EXPECT_NE(port.get(), kNoPort) << way.how;
        } catch (const std::exception& e) {
            ADD_FAILURE() << way.how << ": the port is still held: " << e.what();
        }
        EXPECT_TRUE(sim.WaitForLog("cmd Q")) << way.how;
        // Connect opens it again.
        Control<QAction>(w, "ToolButton4")->trigger();
        test::Idle(w);
        EXPECT_TRUE(w->IsConnected()) << way.how;
        EXPECT_TRUE(errors.texts.isEmpty()) << way.how << errors.texts.join("|").toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// A restored window fits its screen

TEST(FitToScreen, StoredGeometriesAreBroughtOntoTheScreen) {
    const QRect screen(0, 0, 1366, 800);
    const struct {
        const char* what;
        QRect stored;
        QRect fitted;
    } cases[] = {
        {"fits: unchanged", {100, 80, 700, 500}, {100, 80, 700, 500}},
        {"too big: the screen's size", {50, 40, 3000, 2000}, {0, 0, 1366, 800}},
        {"off the right edge", {1200, 100, 600, 400}, {766, 100, 600, 400}},
        {"off the bottom", {100, 700, 600, 400}, {100, 400, 600, 400}},
        {"negative", {-2000, -30, 600, 400}, {0, 0, 600, 400}},
        {"wider only", {300, 100, 1500, 300}, {0, 100, 1366, 300}},
        // Stored at scale 1 (760 x 460 at 201, 170) and opened at scale 2, where this screen is
        // 683 x 400 device-independent pixels.
        {"a scale 1 window at scale 2", {201, 170, 760, 460}, {0, 0, 683, 400}},
    };
    for (const auto& c : cases) {
        const QRect area = QString(c.what).contains("scale 2") ? QRect(0, 0, 683, 400) : screen;
        EXPECT_EQ(TWindowPosSave::FitToScreen(c.stored, area), c.fitted) << c.what;
    }
    // A screen that does not start at 0, 0 (a second monitor, a panel on the left).
    EXPECT_EQ(TWindowPosSave::FitToScreen({0, 0, 400, 300}, {1366, 40, 1920, 1040}),
              QRect(1366, 40, 400, 300));
}

TEST_F(DayFaults, RestoredWindowsOpenOnTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        int left, top, width, height;
    } stored[] = {
        {"far off to the left", -2000, 120, 500, 300},
        {"larger than the screen", 10, 10, available.width() * 2, available.height() * 2},
        {"off the bottom right", available.right() - 50, available.bottom() - 20, 400, 300},
    };
    for (const auto& s : stored) {
        {
            PositionStore store("Connectivity");
            store.WriteInteger("Left", s.left);
            store.WriteInteger("Top", s.top);
            store.WriteInteger("Width", s.width);
            store.WriteInteger("Height", s.height);
        }
        auto w = test::NewWindow();
        const QRect outer(w->pos(), w->frameGeometry().size());
        EXPECT_TRUE(available.contains(outer)) << s.what << ": " << outer.x() << "," << outer.y()
                                               << " " << outer.width() << "x" << outer.height();
        EXPECT_LE(w->width(), available.width()) << s.what;
        EXPECT_LE(w->height(), available.height()) << s.what;
    }
}

// ---------------------------------------------------------------------------------------------
// The log window

TEST(LogPlace, BesideTheMainWindowElseCentredOnIt) {
    const QRect screen(0, 0, 1366, 800);
    const QSize log(640, 400);
    const struct {
        QRect main;
        QPoint at;
    } cases[] = {
        {{20, 50, 530, 392}, {558, 50}},    // room on the right
        {{700, 50, 530, 392}, {52, 50}},    // on the left
        {{300, 100, 800, 500}, {380, 150}}, // neither side: centred on it
        {{20, 600, 530, 392}, {558, 400}},  // kept on the screen from below
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLogForm::FirstPosition(c.main, log, screen), c.at) << c.main.x();
}

TEST_F(DayFaults, LogOpensBesideTheMainWindowWideEnoughAndComesBackWhereItWasLeft) {
    QWidget main;
    main.setGeometry(20, 40, 120, 250); // room on its right on the offscreen 800 x 600 screen
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    {
        TLogForm log(&main);
        log.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
        EXPECT_GE(log.width(), TLogForm::kDesignedWidth);
        // A stamped progress line fits without scrolling sideways.
        const QString line =
            TLogForm::StampedLine(QTime(12, 0), "Sending 70005 of 70005 bytes 100%");
        EXPECT_GE(log.Memo1->viewport()->width(), log.Memo1->fontMetrics().horizontalAdvance(line));
        EXPECT_GT(log.frameGeometry().left(), main.frameGeometry().right());
        EXPECT_EQ(log.frameGeometry().top(), main.frameGeometry().top());
        log.setGeometry(60, 300, 700, 320);
        log.close();
    }
    TLogForm again(&main);
    EXPECT_FALSE(again.isVisible()); // hidden until asked for
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.geometry(), QRect(60, 300, 700, 320));
}

// ---------------------------------------------------------------------------------------------
// The list's columns

TEST(NameColumn, AsWideAsTheNamesWithinTheRoomTheOtherColumnsLeave) {
    const struct {
        int content, room, width;
    } cases[] = {
        {80, 1200, TFileList::kDesignedNameWidth}, // short names: as designed
        {300, 1200, 300},                          // longer ones: their width, not the room
        {900, 400, 400},                           // longer than the room: shortened
        {300, 10, TFileList::kLeastNameWidth},     // no room at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFileList::NameColumnWidth(c.content, c.room), c.width)
            << c.content << " in " << c.room;
}

TEST_F(DayFaults, OnAWideWindowTheSizesStandBesideTheNamesAndSayTheirUnit) {
    auto w = test::NewWindow();
    TFileList* list = Control<TFileList>(w, "ListView1");
    w->resize(1400, 500);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    list->AddEntries({{"GAMES", 0, 134}, {"NOTE", 1, 27}, {"BIG", 1, 70005}});
    QApplication::processEvents();
    QTreeView* report = list->ReportView();
    QHeaderView* header = report->header();
    const QAbstractItemModel* model = report->model();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Size (bytes)");
    EXPECT_EQ(list->SizeText(2), "70005");
    // The sizes start where the names end, close to the names.
    EXPECT_EQ(header->sectionPosition(1), header->sectionSize(0));
    EXPECT_EQ(header->sectionSize(0), TFileList::kDesignedNameWidth);
    const QRect name = report->visualRect(model->index(2, 0));
    const QRect size = report->visualRect(model->index(2, 1));
    EXPECT_LT(size.right() - name.left(), 400);
    // The row is still highlighted across the whole list.
    EXPECT_EQ(header->length(), report->viewport()->width());
    w->hide();
}

} // namespace
