// The window talks to the calculator one exchange at a time: what the user does meanwhile (keys,
// clicks, the refresh timer) never runs inside an exchange, commands act on the entries chosen
// when they began, and the window stays alive while it waits for the line.
#include "GuiTest.h"
#include "Qvsim.h"
#include "TempFolder.h"
#include "WaitFor.h"

#include "app/ConnectionWorker.h"
#include "app/FileList.h"
#include "app/Pictures.h"
#include "app/TFQVDir.h"
#include "dialogs/Settings.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TLogForm.h"
#include "support/Utils.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace kestrix;
using namespace kestrix::gui;
using test::Captions;
using test::Control;
using test::FindLogLine;
using test::Qvsim;
using test::Row;

namespace {

// What the status bar shows: the step that runs, else panel 0.
QString StatusShown(const std::unique_ptr<TFQVDir>& w) {
    const QString message = Control<QStatusBar>(w, "StatusBar2")->currentMessage();
    return message.isEmpty() ? Control<QLabel>(w, "StatusPanel0")->text() : message;
}

namespace fs = std::filesystem;

// Does act once, on the GUI thread, as soon as when() holds; looks every 2 ms, also while
// the window waits for the calculator.
class When {
public:
    When(std::function<bool()> when, std::function<void()> act)
        : when_(std::move(when))
        , act_(std::move(act)) {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!done && when_()) {
                done = true;
                timer_.stop();
                act_();
            }
        });
        timer_.start();
    }
    bool done = false;

private:
    std::function<bool()> when_;
    std::function<void()> act_;
    QTimer timer_;
};

std::vector<std::string> Lines(const Qvsim& sim) {
    return sim.Log();
}

long CountFrom(const std::vector<std::string>& log, const std::string& line, std::size_t from) {
    return std::count(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())),
                      log.end(), line);
}

QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& name) {
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == name)
            return node->child(i);
    return nullptr;
}

class Exchange : public test::WindowTest {};

// The demo memory plus a directory MANY of n small variables.
fs::path TreeWithMany(const fs::path& folder, int n) {
    const fs::path tree = folder / "tree";
    Qvsim dumper({"--dump-tree", tree.string()});
    dumper.Stop();
    fs::create_directories(tree / "MANY");
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "V%03d.qv", i);
        fs::copy_file(tree / "X.qv", tree / "MANY" / name);
    }
    return tree;
}

TEST_F(Exchange, DeleteActsOnTheEntryChosenWhenKeysAreTypedAhead) {
    Qvsim sim;
    // Delete acts at once here, as with the question turned off (what these keys test).
    SaveConfirmDelete(false);
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    TFileList* list = Control<TFileList>(w, "ListView1");
    QAbstractItemView* view = list->CurrentView();
    const QString last = list->Caption(list->Count() - 1);
    ASSERT_NE(last, "HELLO");
    list->SetSelected(Row(list, "HELLO"), true);
    view->setFocus();
    const std::size_t start = Lines(sim).size();

    // The user goes on typing while the delete changes the calculator's directory: End selects
    // the last entry, Ctrl+C copies it.
    When keys([&] { return w->InExchange() && StatusShown(w).startsWith("Deleting HELLO"); },
              [&] {
                  QTest::keyClick(view, Qt::Key_End);
                  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
              });
    QTest::keyClick(view, Qt::Key_Delete);
    test::Idle(w);
    ASSERT_TRUE(keys.done);

    const auto log = Lines(sim);
    const std::size_t purge = FindLogLine(log, "eval 'HELLO' IFERR PURGE", start);
    ASSERT_NE(purge, std::string::npos);
    EXPECT_EQ(FindLogLine(log, "eval '" + last.toStdString() + "' IFERR PURGE", start),
              std::string::npos);
    // The change of directory and the purge, nothing else inside the delete.
    EXPECT_EQ(FindLogLine(log, "cmd E", start), FindLogLine(log, "packet-in HOME", start) - 1);
    EXPECT_EQ(FindLogLine(log, "cmd ", FindLogLine(log, "cmd E", start) + 1), purge - 2);
    // The copy waited for the delete, then fetched the entry End had selected.
    const std::size_t get = FindLogLine(log, "cmd G", start);
    ASSERT_NE(get, std::string::npos);
    EXPECT_GT(get, purge);
    EXPECT_EQ(FindLogLine(log, "packet-in " + last.toStdString(), get), get + 1);
    const QStringList copied = LocalFilesOf(QApplication::clipboard()->mimeData());
    ASSERT_EQ(copied.size(), 1);
    EXPECT_TRUE(copied[0].endsWith("/" + last + ".qv"));
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Exchange, KeysTypedDuringACopyActOnWhatWasSelectedAsEachWasTyped) {
    Qvsim sim;
    // Delete acts at once here, as with the question turned off (what these keys test).
    SaveConfirmDelete(false);
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    TFileList* list = Control<TFileList>(w, "ListView1");
    QAbstractItemView* view = list->CurrentView();
    const QString last = list->Caption(list->Count() - 1);
    ASSERT_NE(last, "HELLO");
    list->SetSelected(Row(list, "HELLO"), true);
    view->setFocus();
    const std::size_t start = Lines(sim).size();

    // While the copy of HELLO runs, the user presses Delete (HELLO still selected), then End
    // (the last entry) and Ctrl+C: each command acts on the selection of its own key.
    When keys([&] { return w->InExchange(); },
              [&] {
                  QTest::keyClick(view, Qt::Key_Delete);
                  QTest::keyClick(view, Qt::Key_End);
                  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
              });
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(test::WaitFor([&] { return keys.done; }, test::RunEvents));
    test::Idle(w);

    const auto log = Lines(sim);
    const std::size_t first = FindLogLine(log, "cmd G", start);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(FindLogLine(log, "packet-in HELLO", first), first + 1);
    const std::size_t purge = FindLogLine(log, "eval 'HELLO' IFERR PURGE", first);
    ASSERT_NE(purge, std::string::npos);
    EXPECT_EQ(FindLogLine(log, "eval '" + last.toStdString() + "' IFERR PURGE", start),
              std::string::npos);
    const std::size_t second = FindLogLine(log, "cmd G", purge);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(FindLogLine(log, "packet-in " + last.toStdString(), second), second + 1);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Exchange, RefreshFallingDueDuringACopyRunsOnceAfterIt) {
    Qvsim sim({"--baud", "9600"});
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    QTimer* timer = Control<QTimer>(w, "Timer1");
    TFCmStatus* statusDialog = Control<TFCmStatus>(w, "FCmStatus");
    TFileList* list = Control<TFileList>(w, "ListView1");
    list->SetSelected(Row(list, "HELLO"), true);
    const std::size_t start = Lines(sim).size();
    bool dialogSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { dialogSeen = dialogSeen || statusDialog->isVisible(); });
    watch.start(2);

    // The timer falls due again and again between the copy's command and its last block.
    When due([&] { return StatusShown(w).startsWith("Copying HELLO"); }, [&] { timer->start(1); });
    Control<QAction>(w, "Copy1")->trigger();
    test::Idle(w);
    ASSERT_TRUE(due.done);
    EXPECT_TRUE(dialogSeen);
    EXPECT_FALSE(timer->isActive());

    const auto log = Lines(sim);
    const std::size_t get = FindLogLine(log, "cmd G", start);
    const std::size_t end = FindLogLine(log, "eot-out", get);
    ASSERT_NE(end, std::string::npos);
    for (std::size_t i = get; i < end; ++i)
        EXPECT_TRUE(log[i] != "cmd E" && log[i] != "cmd L" && log[i] != "cmd M") << log[i];
    EXPECT_EQ(CountFrom(log, "cmd L", end), 1);
    EXPECT_EQ(CountFrom(log, "cmd M", end), 1);
    EXPECT_EQ(LocalFilesOf(QApplication::clipboard()->mimeData()).size(), 1);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Exchange, TimerTickAndTreeClickDuringASlowListingWaitForIt) {
    test::TempFolder folder;
    Qvsim sim({"--tree", TreeWithMany(folder.Path(), 150).string(), "--baud", "9600"});
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    QTreeWidget* treeView = Control<QTreeWidget>(w, "TreeView1");
    QStatusBar* statusBar = Control<QStatusBar>(w, "StatusBar2");
    QTimer* timer = Control<QTimer>(w, "Timer1");
    TFileList* list = Control<TFileList>(w, "ListView1");
    QTreeWidgetItem* many = Child(w->RootNode(), "MANY");
    QTreeWidgetItem* games = Child(w->RootNode(), "GAMES");
    ASSERT_TRUE(many && games);
    const std::size_t start = Lines(sim).size();

    // While MANY is listed: the status bar says so, the window keeps handling its timers, and
    // the user clicks GAMES in the tree, then the refresh timer falls due.
    int ticks = 0;
    QStringList messages;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++ticks;
        if (!statusBar->currentMessage().isEmpty())
            messages << statusBar->currentMessage();
    });
    watch.start(5);
    When input([&] { return w->InExchange() && !messages.isEmpty(); },
               [&] {
                   const QRect r = treeView->visualItemRect(games);
                   QTest::mouseClick(treeView->viewport(), Qt::LeftButton, {}, r.center());
                   timer->start(1);
               });
    treeView->setCurrentItem(many);
    test::Idle(w);
    ASSERT_TRUE(input.done);
    watch.stop();
    EXPECT_TRUE(messages.contains(QString("Listing HOME/MANY\u2026")))
        << messages.join("|").toStdString();
    EXPECT_GT(ticks, 50); // more than a second of listing at 9600 baud, timers served

    // One listing of MANY; then GAMES as the click asked; then the refresh lists GAMES again.
    const auto log = Lines(sim);
    EXPECT_EQ(CountFrom(log, "cmd L", start), 3);
    EXPECT_EQ(CountFrom(log, "cmd M", start), 1);
    const TXPObject* manyObject = w->DirectoryOf(many);
    ASSERT_TRUE(manyObject->IsListed());
    EXPECT_EQ(manyObject->Children().size(), 150u);
    EXPECT_EQ(treeView->currentItem(), games);
    EXPECT_EQ(w->ShownPath(), "\\\\GAMES");
    QStringList shown = Captions(list);
    EXPECT_TRUE(shown.contains("ARCADE"));
    shown.removeDuplicates();
    EXPECT_EQ(shown.size(), list->Count());
    EXPECT_EQ(list->Count(), static_cast<int>(w->DirectoryOf(games)->Children().size()));
    EXPECT_EQ(many->childCount(), 0);
    EXPECT_EQ(w->RootNode()->childCount(), 4); // GAMES, MANY, MATH, TYPES: no node twice
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

// A directory the calculator lists only in part (its reply stops at 10 000 bytes): the status
// bar and the log say so, with the count the calculator gives, and a refresh keeps it in sight.
TEST_F(Exchange, CutListingIsSaidInTheStatusBarAndTheLog) {
    test::TempFolder folder;
    Qvsim sim({"--tree", TreeWithMany(folder.Path(), 2000).string()});
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    QLabel* status0 = Control<QLabel>(w, "StatusPanel0");
    QTreeWidget* treeView = Control<QTreeWidget>(w, "TreeView1");
    TFileList* list = Control<TFileList>(w, "ListView1");
    TLogForm* logForm = Control<TLogForm>(w, "LogForm");
    QTreeWidgetItem* many = Child(w->RootNode(), "MANY");
    ASSERT_TRUE(many);
    EXPECT_FALSE(status0->text().contains("incomplete")) << "HOME is whole";

    treeView->setCurrentItem(many);
    test::Idle(w);
    ASSERT_TRUE(test::WaitFor([&] { return w->DirectoryOf(many)->IsListed(); }, test::RunEvents));
    const int shown = list->Count();
    EXPECT_GT(shown, 700);
    EXPECT_LT(shown, 2000);
    const QString text = "HOME/MANY: this listing is incomplete (" + QString::number(shown) +
                         " of 2000 entries shown)";
    EXPECT_EQ(status0->text(), text);
    EXPECT_EQ(logForm->Lines().filter(text).size(), 1);
    EXPECT_FALSE(Captions(list).contains("$$$n"));

    const std::size_t memoryAsked = sim.LogLines("cmd M").size();
    Control<QAction>(w, "Refresh1")->trigger();
    test::Idle(w);
    // The refresh ends with the free memory, after the version was shown.
    ASSERT_TRUE(test::WaitFor(
        [&] { return sim.LogLines("cmd M").size() > memoryAsked && !w->InExchange(); },
        test::RunEvents));
    EXPECT_EQ(status0->text(), text);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Exchange, RenameActsOnTheEditedEntryWhateverHappensMeanwhile) {
    Qvsim sim({"--baud", "9600"});
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    QTreeWidget* treeView = Control<QTreeWidget>(w, "TreeView1");
    QAction* refresh = Control<QAction>(w, "Refresh1");
    TFileList* list = Control<TFileList>(w, "ListView1");
    const std::size_t start = Lines(sim).size();

    // While the rename runs the user asks for a refresh and clicks another directory.
    QTreeWidgetItem* games = Child(w->RootNode(), "GAMES");
    When input([&] { return StatusShown(w).startsWith("Opening HOME"); },
               [&] {
                   refresh->trigger();
                   treeView->setCurrentItem(games);
               });
    emit list->captionEdited(Row(list, "HELLO"), "HELLO", "HI");
    test::Idle(w);
    ASSERT_TRUE(input.done);
    const auto log = Lines(sim);
    const std::size_t rename = FindLogLine(log, "eval 'HELLO' DUP RCL SWAP PURGE 'HI' STO", start);
    ASSERT_NE(rename, std::string::npos);
    ASSERT_NE(FindLogLine(log, "cmd L", start), std::string::npos);
    EXPECT_EQ(FindLogLine(log, "cmd L", start),
              FindLogLine(log, "cmd L", rename)); // nothing listed inside
    EXPECT_EQ(treeView->currentItem(), games);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();

    // An entry taken before the list was rebuilt is not there any more: nothing is relabelled.
    const TFileList::Item arcade = list->ItemAt(Row(list, "ARCADE"));
    list->Clear();
    list->AddEntry("OTHER", 1, 5);
    list->SetCaption(arcade, "NEW");
    EXPECT_EQ(Captions(list), QStringList({"OTHER"}));
}

TEST_F(Exchange, EveryViewStyleSelectsRowsAndDragsExactlyTheSelection) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    TFileList* list = Control<TFileList>(w, "ListView1");
    QStringList offered;
    w->DragLoop = [&](QDrag* drag) {
        offered.clear();
        for (const QString& path : LocalFilesOf(drag->mimeData()))
            offered << QFileInfo(path).fileName();
    };
    const int note = Row(list, "NOTE");
    const int x = Row(list, "X");
    for (QAction* style :
         {Control<QAction>(w, "Details1"), Control<QAction>(w, "List1"),
          Control<QAction>(w, "SmallIcons1"), Control<QAction>(w, "LargeIcons1")}) {
        SCOPED_TRACE(style->objectName().toStdString());
        style->trigger();
        test::Idle(w);
        QAbstractItemView* view = list->CurrentView();
        QWidget* port = view->viewport();
        view->scrollTo(view->model()->index(note, 0));
        const QPoint at = view->visualRect(view->model()->index(note, 0)).center();
        QTest::mouseClick(port, Qt::LeftButton, {}, at);
        EXPECT_TRUE(list->IsSelected(note));
        EXPECT_EQ(list->SelectedCount(), 1);
        w->PopupMenu1Popup();
        EXPECT_TRUE(Control<QAction>(w, "Copy1")->isEnabled());
        EXPECT_TRUE(Control<QAction>(w, "Delete2")->isEnabled());

        // Two entries, then a drag from one of them: the first pixels change nothing.
        list->SetSelected(x, true);
        auto move = [&](const QPoint& p) {
            QMouseEvent e(QEvent::MouseMove, p, port->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(port, &e);
        };
        QTest::mousePress(port, Qt::LeftButton, {}, at);
        EXPECT_EQ(list->SelectedCount(), 2);
        offered.clear();
        move(at + QPoint(4, 5));
        move(at + QPoint(9, 9));
        EXPECT_EQ(list->SelectedCount(), 2);
        EXPECT_TRUE(offered.isEmpty());
        move(at + QPoint(10, 12));
        EXPECT_EQ(offered, QStringList({"NOTE.qv", "X.qv"}));
        QTest::mouseRelease(port, Qt::LeftButton, {}, at + QPoint(10, 12));
        list->SetSelected(note, false);
        list->SetSelected(x, false);
    }
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Exchange, CopyPasteAndDeleteKeysWithNothingToDoLeaveTheClipboardAndTheLineAlone) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    TFileList* list = Control<TFileList>(w, "ListView1");
    QAbstractItemView* view = list->CurrentView();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(Row(list, "NOTE"), 0));
    list->SetSelected(Row(list, "NOTE"), false);
    ASSERT_EQ(list->SelectedCount(), 0);
    QApplication::clipboard()->setText("the user's text");
    // The simulator logs the window's last acknowledgement when it has read it, which may be
    // after the window has moved on.
    ASSERT_TRUE(test::WaitFor([&] { return Lines(sim).back() == "reply-ack"; }));
    const std::size_t start = Lines(sim).size();

    // Before and after the Edit menu opened (Copy is disabled with nothing selected either
    // way); in the list and in the tree.
    for (bool menuOpened : {false, true}) {
        if (menuOpened)
            w->PopupMenu1Popup();
        EXPECT_FALSE(Control<QAction>(w, "Copy1")->isEnabled()) << menuOpened;
        for (QWidget* target : {static_cast<QWidget*>(view),
                                static_cast<QWidget*>(Control<QTreeWidget>(w, "TreeView1"))}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(target, Qt::Key_Delete);
            EXPECT_EQ(QApplication::clipboard()->text(), "the user's text");
            EXPECT_TRUE(LocalFilesOf(QApplication::clipboard()->mimeData()).isEmpty());
        }
    }
    EXPECT_EQ(Lines(sim).size(), start);
    EXPECT_FALSE(Control<QTimer>(w, "Timer1")->isActive());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Exchange, ConnectShowsTheBusyCursorThroughoutAndNoCopyDialog) {
    Qvsim sim({"--baud", "9600"});
    test::ErrorRecorder errors;
    auto w = test::WindowOn(sim.Port());
    TFCmStatus* statusDialog = Control<TFCmStatus>(w, "FCmStatus");
    w->show();
    int samples = 0;
    int busy = 0;
    bool dialog = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // While the window talks to the calculator (the cursor goes back once it is done).
        if (!w->InExchange())
            return;
        ++samples;
        const QCursor* c = QApplication::overrideCursor();
        busy += c && c->shape() == Qt::WaitCursor ? 1 : 0;
        dialog = dialog || statusDialog->isVisible();
    });
    watch.start(5);
    Control<QAction>(w, "ToolButton4")->trigger();
    test::Idle(w);
    watch.stop();
    ASSERT_TRUE(w->IsConnected());
    EXPECT_EQ(w->RootNode()->text(0), "HOME (QV-T1)"); // the identification copy happened
    EXPECT_GT(samples, 50);
    EXPECT_EQ(busy, samples);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

} // namespace

namespace {

// The window's connection worker: every job on the one thread it keeps for its life, in the
// order posted, each job's end back on the GUI thread in the same order, a failure with it.
TEST(ConnectionWorker, RunsEveryJobInOrderOnItsOwnThreadAndReportsEachEndOnTheGuiThread) {
    test::EnsureApplication();
    kestrix::gui::TConnectionWorker worker;
    const std::thread::id gui = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    std::vector<int> ran;
    std::vector<int> ended;
    std::vector<bool> endedOnGui;
    std::vector<std::string> failures;
    for (int job = 1; job <= 4; ++job)
        worker.Post(
            [&, job](kestrix::TXModemServer&) {
                ranOn.push_back(std::this_thread::get_id());
                ran.push_back(job);
                if (job == 3)
                    throw std::runtime_error("job 3 failed");
            },
            [&, job](std::exception_ptr error) {
                ended.push_back(job);
                endedOnGui.push_back(std::this_thread::get_id() == gui);
                try {
                    if (error)
                        std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    failures.push_back(e.what());
                }
            });
    EXPECT_TRUE(worker.Busy());
    ASSERT_TRUE(test::WaitFor([&] { return !worker.Busy(); }, test::RunEvents));
    EXPECT_EQ(ran, std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(ended, std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(endedOnGui, std::vector<bool>(4, true));
    EXPECT_EQ(failures, std::vector<std::string>({"job 3 failed"}));
    ASSERT_EQ(ranOn.size(), 4u);
    EXPECT_NE(ranOn[0], gui);
    EXPECT_EQ(std::count(ranOn.begin(), ranOn.end(), ranOn[0]), 4);
}

// An entry's picture follows its kind; a kind without a picture of its own is a document.
TEST(Pictures, EachKindHasItsPicture) {
    const struct {
        int kind;
        kestrix::gui::PictureIndex picture;
    } cases[] = {
        {kestrix::kindDirectory, kestrix::gui::picFolder},
        {kestrix::kindData, kestrix::gui::picDocument},
        {kestrix::kindProgram, kestrix::gui::picProgram},
        {2, kestrix::gui::picDocument},
        {12, kestrix::gui::picDocument},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestrix::gui::KindPicture(c.kind), c.picture) << c.kind;
}

} // namespace
