// The main window: first start, connecting to the simulator, browsing, closing.
#include "DamagedObjects.h"
#include "GuiTest.h"
#include "Qvsim.h"
#include "TempFolder.h"

#include "app/FileList.h"
#include "app/Pictures.h"
#include "app/TFQVDir.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/Settings.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TLogForm.h"
#include "support/Utils.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

using namespace kestrix;
using namespace kestrix::gui;
using test::Control;
using test::NewWindow;
using test::OfferPorts;
using test::Qvsim;
using test::Row;
using test::SelectOnly;

namespace {

// Gives the texts as the box holds them. The "(not present)" mark of an absent port is added when
// a row is shown, so it does not appear here.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// A menu item's caption as the user reads it, without the accelerator's marker.
QString Caption(const QAction* a) {
    // text() returns a string of its own, so taking the marker out leaves the action's caption as
    // it was.
    return a->text().remove('&');
}

// Names the direct children in tree order; grandchildren are left out, so a directory that was
// added twice shows up as a repeated name.
QStringList TreeChildren(const QTreeWidgetItem* node) {
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names << node->child(i)->text(0);
    return names;
}

// Looks at direct children and gives null when the name is not among them, so a caller has to
// check before it selects the node.
QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& name) {
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == name)
            return node->child(i);
    return nullptr;
}

// Counts log lines equal to the whole text, unlike the LogLines searches below, which are given
// just a part of the line. The log is taken once into a local so that begin and end belong to the
// same list while the simulator may still be writing.
long Count(const Qvsim& sim, const std::string& line) {
    const auto log = sim.Log();
    return std::count(log.begin(), log.end(), line);
}

class Window : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // With no port offered the list has nothing but Auto, so a test meets a calculator just
        // when it offers a port itself or opens its window on a simulator's.
        OfferPorts("");
    }
};

TEST_F(Window, FirstStartOffersAutoAndTheSortedPortsDisconnected) {
    OfferPorts("/dev/pts/zeta:/tmp/sim/COM10:/tmp/sim/com2:/tmp/sim/Beta");
    auto w = NewWindow();
    TPortSelector* ports = Control<TPortSelector>(w, "ComboBox1");
    QTreeWidget* tree = Control<QTreeWidget>(w, "TreeView1");
    TFileList* list = Control<TFileList>(w, "ListView1");
    EXPECT_EQ(w->windowTitle(), "Kestrix, QV Xmodem Connectivity Kit");
    // Auto stays in front and the rest is sorted by the whole path, so zeta below /dev comes
    // before Beta below /tmp. Digits compare as characters, not as numbers: COM10 comes before
    // com2 because 1 sorts before 2.
    EXPECT_EQ(Items(ports), QStringList({"Auto", "/dev/pts/zeta", "/tmp/sim/Beta", "/tmp/sim/COM10",
                                         "/tmp/sim/com2"}));
    EXPECT_EQ(ports->currentText(), "Auto");
    EXPECT_EQ(w->ServerView().Speed(), "9600");
    // The family is not known before the first connection; once connected the same node reads, for
    // example, "HOME (QV-T1)".
    EXPECT_EQ(w->RootNode()->text(0), "QV ?");
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(w->IsConnected());
    EXPECT_FALSE(tree->isEnabled());
    EXPECT_FALSE(list->isEnabled());
    for (const char* name : {"Delete1", "mnuRename2", "Refresh1", "Pastel1", "Copy1"})
        EXPECT_FALSE(Control<QAction>(w, name)->isEnabled()) << name;
    EXPECT_EQ(Control<QAction>(w, "ToolButton4")->toolTip(), "Connect");
    EXPECT_FALSE(w->IsFamilyT2());
    EXPECT_TRUE(Control<QPushButton>(w, "btnLog")->isHidden());
    EXPECT_TRUE(Control<QFrame>(w, "Panel1")->isHidden());

    // The menu's captions and enabling are brought up to date by this handler, so it has to run
    // before they are read. The four server and file commands enabled here are the ones a
    // connected session disables.
    w->Files1Click();
    EXPECT_EQ(Caption(Control<QAction>(w, "mnuConnect")), "Connect");
    EXPECT_FALSE(Control<QAction>(w, "Property1")->isEnabled());
    EXPECT_FALSE(Control<QAction>(w, "mnuPutProject")->isVisible());
    EXPECT_FALSE(Control<QAction>(w, "mnuDownLoadProject")->isVisible());
    for (const char* name :
         {"mnuDownLoadServer", "mnuDownLoadFile", "mnuUploadFile", "mnuCaptureScreen"})
        EXPECT_TRUE(Control<QAction>(w, name)->isEnabled()) << name;

    // Hints of controls with help topics carry the topic marker.
    EXPECT_EQ(tree->toolTip(), "?* Calculator directory structure");
    EXPECT_EQ(list->toolTip(), "?* Calculator files, right click for properties or menu");
    EXPECT_EQ(ports->toolTip(), "?* Select a communications port");
    EXPECT_EQ(Control<QStatusBar>(w, "StatusBar2")->toolTip(), "?* Last command");
}

TEST_F(Window, StoredPortSelectsOnlyAutoWithoutRegardToCase) {
    OfferPorts("/tmp/sim/ttyUSB0:/tmp/sim/COM3");
    struct Case {
        const char* stored;
        const char* shown;
        bool absent; // listed last, marked as not there
    };
    // Auto matches in any case, while a path has to match exactly: com3 is not the offered COM3
    // and is therefore kept as an absent port of its own. The last row chooses nothing and marks
    // nothing as absent.
    const Case cases[] = {
        {"auto", "Auto", false},
        {"AUTO", "Auto", false},
        {"/tmp/sim/COM3", "/tmp/sim/COM3", false},
        {"/tmp/sim/com3", "/tmp/sim/com3", true}, // device paths are case-sensitive
        {"/tmp/sim/gone", "/tmp/sim/gone", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        // The choice has to be stored before the window is made, because the window takes it over
        // as it starts.
        QSettings(kOrganisation, kApplication).setValue("Port", c.stored);
        auto w = NewWindow();
        auto* ports = Control<TPortSelector>(w, "ComboBox1");
        EXPECT_EQ(ports->currentText(), c.shown) << c.stored;
        EXPECT_EQ(ports->CurrentIsAbsent(), c.absent) << c.stored;
        // Auto and the two offered ports make 3 rows; a stored port that is not among them adds a
        // fourth.
        EXPECT_EQ(ports->count(), c.absent ? 4 : 3) << c.stored;
    }
}

TEST_F(Window, AbsentStoredPortIsKeptSaysSoOnConnectAndIsWrittenBack) {
    OfferPorts("/tmp/sim/COM3");
    QSettings(kOrganisation, kApplication).setValue("Port", "/tmp/sim/ttyUSB0");
    test::ErrorRecorder errors;
    auto w = NewWindow();
    auto* ports = Control<TPortSelector>(w, "ComboBox1");
    w->show();
    QApplication::processEvents();
    // ShownText is what the closed box paints, with the mark; currentText stays the bare path,
    // which is what can be opened and stored.
    EXPECT_EQ(ports->ShownText(), "/tmp/sim/ttyUSB0 (not present)");
    // The open list marks it too; the live ports are shown as they are.
    auto* rows = qobject_cast<TPortListDelegate*>(ports->view()->itemDelegate());
    ASSERT_NE(rows, nullptr);
    QStringList listed;
    for (int i = 0; i < ports->count(); ++i) {
        QStyleOptionViewItem row;
        rows->initStyleOption(&row, ports->model()->index(i, ports->modelColumn()));
        listed << row.text;
    }
    EXPECT_EQ(listed, QStringList({"Auto", "/tmp/sim/COM3", "/tmp/sim/ttyUSB0 (not present)"}));
    Control<QAction>(w, "ToolButton4")->trigger();
    test::Idle(w);
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_TRUE(errors.texts[0].contains("/tmp/sim/ttyUSB0 is not there now"))
        << errors.texts[0].toStdString();
    EXPECT_FALSE(w->IsConnected());
    w->close();
    test::Idle(w);
    // The bare path comes back, without the mark, so the port is found again by a later window
    // once the device is plugged in.
    EXPECT_EQ(QSettings(kOrganisation, kApplication).value("Port").toString(), "/tmp/sim/ttyUSB0");

    // Nothing chosen at all: Connect says so, and the stored choice is not replaced by nothing.
    QSettings(kOrganisation, kApplication).setValue("Port", "/tmp/sim/ttyUSB0");
    auto w2 = NewWindow();
    // Index -1 is Qt's way to have no row chosen, a state different from Auto.
    Control<TPortSelector>(w2, "ComboBox1")->setCurrentIndex(-1);
    errors.texts.clear();
    Control<QAction>(w2, "ToolButton4")->trigger();
    // Read without waiting for the window to be idle: the refusal has to come within trigger()
    // itself.
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_TRUE(errors.texts[0].contains("Choose the port")) << errors.texts[0].toStdString();
    w2->close();
    test::Idle(w2);
    EXPECT_EQ(QSettings(kOrganisation, kApplication).value("Port").toString(), "/tmp/sim/ttyUSB0");
}

TEST_F(Window, StoredSpeedIsUsedAndWrittenBackUnchanged) {
    QSettings(kOrganisation, kApplication).setValue("Speed", "19200");
    auto w = NewWindow();
    EXPECT_EQ(w->ServerView().Speed(), "19200");
    w->close();
    test::Idle(w);
    // Opened after the close has ended, so it reads what the window wrote. The port was never
    // stored in this test, yet the shown choice, Auto, is written too.
    QSettings s(kOrganisation, kApplication);
    EXPECT_EQ(s.value("Speed").toString(), "19200");
    EXPECT_EQ(s.value("Port").toString(), "Auto");
}

TEST_F(Window, AutoWithoutACalculatorSaysSoWithoutABox) {
    test::ErrorRecorder errors;
    auto w = NewWindow();
    // The click handler returns the running command, and Finish sees that command to its end.
    // Triggering an action returns nothing, which is why tests that trigger one wait with Idle
    // instead.
    test::Finish(w->ToolButton4Click());
    // Finding nothing on Auto is an ordinary result and goes to the status bar; a port chosen by
    // name that cannot be opened gets a box, as the next test shows.
    EXPECT_TRUE(errors.texts.isEmpty());
    EXPECT_EQ(Control<QLabel>(w, "StatusPanel0")->text(),
              "No device detected. Check the cable connections and the calculator.");
    EXPECT_FALSE(w->IsConnected());
    EXPECT_EQ(Control<QAction>(w, "ToolButton4")->toolTip(), "Connect");
}

TEST_F(Window, PortThatCannotOpenShowsTheErrorBoxAndStaysDisconnected) {
    // The path is offered although no such device exists. It is therefore not marked as absent,
    // and the failure comes from opening it rather than from the check for a missing port.
    OfferPorts("/nonexistent/calculator");
    test::ErrorRecorder errors;
    auto w = NewWindow();
    Control<TPortSelector>(w, "ComboBox1")->setCurrentText("/nonexistent/calculator");
    Control<QAction>(w, "ToolButton4")->trigger();
    test::Idle(w);
    // Exactly one box: the failed open must not be reported a second time by a later step of the
    // connect.
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_EQ(errors.texts[0], "Error (The connectivity kit is unable to open the communication "
                               "com :/nonexistent/calculator)");
    EXPECT_FALSE(w->IsConnected());
    EXPECT_TRUE(Control<QFrame>(w, "Panel1")->isHidden());
    EXPECT_FALSE(Control<QTreeWidget>(w, "TreeView1")->isEnabled());
    // The status bar does not go on saying the port is being opened.
    EXPECT_EQ(Control<QLabel>(w, "StatusPanel0")->text(),
              "Connect failed: The connectivity kit is unable to open the communication com "
              ":/nonexistent/calculator");
}

// One connected session per family: caption, tree, list, status bar, menus, disconnect.
class Connected : public Window, public ::testing::WithParamInterface<const char*> {};

// Runs once for each family, from connecting through selecting to disconnecting, on a single
// window. The later parts build on the state the earlier ones leave, such as the listing that is
// compared again after the disconnect.
TEST_P(Connected, ShowsTheCalculatorAndDisconnects) {
    const std::string family = GetParam();
    Qvsim sim({"--family", family});
    test::ErrorRecorder errors;
    auto w = test::WindowOn(sim.Port());
    TFileList* list = Control<TFileList>(w, "ListView1");
    test::Finish(w->ToolButton4Click());
    ASSERT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    ASSERT_TRUE(w->IsConnected());

    EXPECT_EQ(w->RootNode()->text(0), QString::fromStdString("HOME (QV-" + family + ")"));
    // The log names the version copy for what it is, not by its internal variable.
    const QString log = Control<TLogForm>(w, "LogForm")->Text();
    EXPECT_TRUE(log.contains("Calculator version Received at")) << log.toStdString();
    EXPECT_FALSE(log.contains("$$$t")) << log.toStdString();
    EXPECT_EQ(w->IsFamilyT2(), family == "T2");
    EXPECT_EQ(w->ShownPath(), "\\");
    EXPECT_TRUE(Control<QTreeWidget>(w, "TreeView1")->isEnabled());
    EXPECT_EQ(Control<QAction>(w, "ToolButton4")->toolTip(), "Disconnect");
    // The first refresh lists the root twice: once as the focus selects it, once afresh.
    EXPECT_EQ(Count(sim, "cmd L"), 2);

    // The list holds the root's entries in the order of the listing, with kind and size.
    const TXPObject* root = w->DirectoryOf(w->RootNode());
    ASSERT_TRUE(root->IsListed());
    // Row i of the list belongs to child i of the root object, which is what lets the loop below
    // compare the two by index.
    ASSERT_EQ(list->Count(), static_cast<int>(root->Children().size()));
    // Seven names are looked up further down; a shorter list stops the test here instead of
    // failing for each name.
    ASSERT_GE(list->Count(), 7);
    QStringList names;
    for (int i = 0; i < list->Count(); ++i) {
        const TXPObject& e = *root->Children()[static_cast<std::size_t>(i)];
        names << list->Caption(i);
        EXPECT_EQ(list->Caption(i).toStdString(), e.Name);
        // An entry's kind doubles as the index of its picture, so the two are compared directly;
        // the three named pictures below fix the meaning for a folder, a program and a document.
        EXPECT_EQ(list->ImageIndex(i), e.Kind);
        EXPECT_EQ(list->SizeText(i), QString::number(e.Size));
        EXPECT_FALSE(list->IsSelected(i));
    }
    for (const char* name : {"GAMES", "MATH", "HELLO", "NOTE", "X", "Y", "BIG"})
        EXPECT_TRUE(names.contains(name)) << name;
    const int games = static_cast<int>(names.indexOf("GAMES"));
    const int hello = static_cast<int>(names.indexOf("HELLO"));
    const int note = static_cast<int>(names.indexOf("NOTE"));
    EXPECT_EQ(list->ImageIndex(games), picFolder);
    EXPECT_EQ(list->ImageIndex(hello), picProgram);
    EXPECT_EQ(list->ImageIndex(note), picDocument);
    // Just directories become nodes; variables such as NOTE and X are in the list but not in the
    // tree.
    EXPECT_EQ(TreeChildren(w->RootNode()), QStringList({"GAMES", "MATH", "TYPES"}));

    // Status bar: the version text and the free memory exactly as the calculator said it.
    EXPECT_EQ(Control<QLabel>(w, "StatusPanel0")->text().toStdString(),
              w->ServerView().DeviceVersion());
    EXPECT_FALSE(w->ServerView().DeviceVersion().empty());
    EXPECT_TRUE(Control<QLabel>(w, "StatusPanel1")->text().startsWith("Free Mem: "));
    // "Free Mem: " is 10 characters long, so a longer text means that a value follows the caption.
    EXPECT_GT(Control<QLabel>(w, "StatusPanel1")->text().size(), 10);

    w->Files1Click();
    EXPECT_EQ(Caption(Control<QAction>(w, "mnuConnect")), "Disconnect");
    // These commands are for a calculator that is not running its server, so an open session
    // disables them; they come back after the disconnect.
    for (const char* name : {"mnuDownLoadServer", "mnuDownLoadFile", "mnuUploadFile",
                             "mnuCaptureScreen", "mnuDownLoadProject"})
        EXPECT_FALSE(Control<QAction>(w, name)->isEnabled()) << name;
    EXPECT_TRUE(Control<QAction>(w, "Refresh1")->isEnabled());
    // The commands on entries wait for an entry to be selected; the refresh selected none.
    ASSERT_EQ(list->SelectedCount(), 0);
    for (const char* name : {"Delete1", "mnuRename2", "Copy1"})
        EXPECT_FALSE(Control<QAction>(w, name)->isEnabled()) << name;

    // Selection commands and the edit menu's enabling.
    list->SetSelected(0, true);
    list->SetSelected(2, true);
    w->InvertSelection1Click();
    // Rows 0 and 2 were selected before the inversion, so they are now the unselected ones, and
    // the rest, at least five rows, are selected.
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_EQ(list->IsSelected(i), i != 0 && i != 2) << i;
    w->Files1Click();
    EXPECT_TRUE(Control<QAction>(w, "Property1")->isEnabled());
    w->SelectAll1Click();
    EXPECT_EQ(list->SelectedCount(), list->Count());

    // Disconnect: the calculator leaves its server, the view stays but is disabled.
    test::Finish(w->ToolButton4Click());
    EXPECT_FALSE(w->IsConnected());
    // One line, so the server was told to end once and not again by some later step of the
    // disconnect.
    EXPECT_EQ(Count(sim, "quit"), 1);
    EXPECT_FALSE(Control<QTreeWidget>(w, "TreeView1")->isEnabled());
    // The root object is still used after the disconnect: the listing stays in memory, so the list
    // can go on showing it.
    EXPECT_EQ(list->Count(), static_cast<int>(root->Children().size()));
    w->Files1Click();
    EXPECT_EQ(Caption(Control<QAction>(w, "mnuConnect")), "Connect");
    EXPECT_TRUE(Control<QAction>(w, "mnuCaptureScreen")->isEnabled());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, Connected, ::testing::Values("T1", "T2"));

TEST_F(Window, DirectoriesAreListedOnceAndRefreshListsAgain) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::WindowOn(sim.Port());
    QTreeWidget* tree = Control<QTreeWidget>(w, "TreeView1");
    TFileList* list = Control<TFileList>(w, "ListView1");
    test::Finish(w->ConnectSelectedPort());
    ASSERT_TRUE(w->IsConnected());
    // Connecting lists the root by itself, so later counts are taken relative to this one.
    const long afterConnect = Count(sim, "cmd L");

    QTreeWidgetItem* games = Child(w->RootNode(), "GAMES");
    ASSERT_NE(games, nullptr);
    // Selecting the node is what asks for the listing; the command runs on afterwards, so the
    // window must be idle before anything is counted.
    tree->setCurrentItem(games);
    test::Idle(w);
    EXPECT_EQ(Count(sim, "cmd L"), afterConnect + 1);
    // Without the C++ escapes this is two backslashes and GAMES, whereas the root alone is a
    // single backslash.
    EXPECT_EQ(w->ShownPath(), "\\\\GAMES");
    QStringList shown;
    for (int i = 0; i < list->Count(); ++i)
        shown << list->Caption(i);
    EXPECT_TRUE(shown.contains("ARCADE"));
    EXPECT_TRUE(shown.contains("README"));
    EXPECT_EQ(TreeChildren(games), QStringList({"ARCADE"}));

    // Going back and forth shows the stored entries without asking the calculator.
    tree->setCurrentItem(w->RootNode());
    test::Idle(w);
    tree->setCurrentItem(games);
    test::Idle(w);
    tree->setCurrentItem(w->RootNode());
    test::Idle(w);
    tree->setCurrentItem(games);
    test::Idle(w);
    // Four changes of selection since the last count and still one listing: a directory that has
    // been listed is shown from memory.
    EXPECT_EQ(Count(sim, "cmd L"), afterConnect + 1);
    EXPECT_EQ(TreeChildren(games), QStringList({"ARCADE"}));
    EXPECT_EQ(TreeChildren(w->RootNode()), QStringList({"GAMES", "MATH", "TYPES"}));
    QStringList again;
    for (int i = 0; i < list->Count(); ++i)
        again << list->Caption(i);
    EXPECT_EQ(again, shown);

    // A refresh lists the selected directory once more and rebuilds its nodes, no duplicates.
    const long memoryBefore = Count(sim, "cmd M");
    // The timer is started and its handler then called by hand, as if a refresh had been asked for
    // and came early. The handler has to stop the timer, or the same refresh would run a second
    // time.
    Control<QTimer>(w, "Timer1")->start();
    test::Finish(w->Timer1Click());
    EXPECT_FALSE(Control<QTimer>(w, "Timer1")->isActive());
    EXPECT_EQ(Count(sim, "cmd L"), afterConnect + 2);
    EXPECT_EQ(Count(sim, "cmd M"), memoryBefore + 1);
    // The very same node is still current. A refresh replaces the nodes below the selected
    // directory, not the node itself, so the pointer held here stays good.
    EXPECT_EQ(tree->currentItem(), games);
    EXPECT_EQ(TreeChildren(games), QStringList({"ARCADE"}));
    EXPECT_EQ(list->Count(), shown.size());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();

    // A double click on a variable changes nothing and sends nothing (one on a directory opens
    // it: see test_daily).
    const auto commands = sim.LogLines("cmd ").size();
    const int rows = list->Count();
    // The signal is sent directly, in place of a double click on the README row. Both the number
    // of commands and the selected node must stay as they are.
    emit list->entryActivated(static_cast<int>(shown.indexOf("README")));
    test::Idle(w);
    EXPECT_EQ(sim.LogLines("cmd ").size(), commands);
    EXPECT_EQ(list->Count(), rows);
    EXPECT_EQ(tree->currentItem(), games);
}

// A job that reports, then waits until it is asked to stop and reports once more.
class UntilStopped final : public BlockJob {
public:
    // The job is given no port, so it moves no bytes; it exists to send events at known moments.
    UntilStopped()
        : BlockJob(kNoPort, "A", 0) {}

private:
    // The first two events come before the wait and the third after the stop, so the log shows
    // whether events are still delivered once the dialog has closed.
    void Transfer(std::stop_token stop, const TransferEvents& events,
                  TransferOutcome& outcome) override {
        events.Notify("Sending", EventKind::Status);
        events.Notify("100 of 200", EventKind::Progress, 100, 200);
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        // The predicate is always false, so nothing but the stop request ends this wait. It takes
        // a condition_variable_any because the plain condition_variable has no wait with a stop
        // token. A request made before the wait begins is not lost: the wait then returns at once.
        stopped.wait(lock, stop, [] { return false; });
        events.Notify("stopped", EventKind::Status);
        outcome.failure = "stopped";
    }
};

TEST_F(Window, TransferEventsReachTheStatusDialogAndTheLogAfterACancelToo) {
    auto w = NewWindow();
    TFCmStatus* dialog = Control<TFCmStatus>(w, "FCmStatus");
    // The user cancels once the progress has arrived.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Waiting for a value above 0 makes sure that both the status and the progress event have
        // arrived before the cancel; an earlier click could change which lines were logged, and in
        // what order.
        if (dialog->isVisible() && dialog->ProgressBar2->value() > 0) {
            poll.stop();
            dialog->BitBtn1->click();
        }
    });
    poll.start(10);
    // The transfer runs as the connection runs one: on the window's connection thread, its
    // events through the connection's host.
    StatusEnd end = StatusEnd::Finished;
    TransferOutcome outcome;
    bool ended = false;
    // The work runs on another thread and writes end, outcome and ended, all captured by
    // reference. The test therefore may not leave this scope, nor read them, before ended is set.
    w->ConnectionWorker().Post(
        [&](TXModemServer&) {
            ServerHost& host = w->ConnectionWorker().ConnectionHost();
            TransferThread thread(
                std::make_unique<UntilStopped>(),
                TransferEvents([&](const TransferEvent& e) { host.UpdateStatus(e); },
                               [&](const std::function<void()>& fn) { host.Synchronize(fn); }));
            // Returns once the dialog is over, here through the cancel, and says how it ended. The
            // job is still waiting at that point.
            end = host.ExecuteStatus("Copying A", true);
            // The events after the dialog closed are still delivered while the connection
            // waits for the end of the job, the last one EventKind::Finished.
            thread.RequestStop();
            // The order matters: without the stop request before it, this wait would not end, as
            // the job itself waits for that request. It comes before Join so that the job's last
            // events still find someone to deliver them.
            host.WaitForTransfer(thread);
            outcome = thread.Join();
        },
        [&](std::exception_ptr) { ended = true; });
    ASSERT_TRUE(test::WaitFor([&] { return ended; }, test::RunEvents));
    EXPECT_EQ(end, StatusEnd::Cancelled);
    EXPECT_FALSE(outcome);
    EXPECT_EQ(outcome.end, TransferEnd::Cancelled);
    EXPECT_EQ(outcome.failure, "stopped");
    // The progress text is logged like a status text. The empty line at the end belongs to the
    // closing Finished event, which carries no text.
    EXPECT_EQ(Control<TLogForm>(w, "LogForm")->Lines(),
              QStringList({"Sending", "100 of 200", "stopped", ""}));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(Window, F1FindsTheTopicOfTheFocusedControl) {
    auto w = NewWindow();
    // Points the window at the help collection named by the build, so the titles below come from
    // real help pages.
    w->HelpCollection = KESTRIX_HELP_COLLECTION;
    TFileList* list = Control<TFileList>(w, "ListView1");
    TPortSelector* ports = Control<TPortSelector>(w, "ComboBox1");
    // Label1 is also the name of the status dialog's label: the tool bar's is meant.
    QLabel* label = Control<QLabel>(Control<QToolBar>(w, "ToolBar2"), "Label1");
    // Both views of the list give the list's topic, and so does the viewport inside the icon view,
    // which has to be traced back to the list. The tree shares that topic; the port box has its
    // own, and 0 means that there is none.
    EXPECT_EQ(TFQVDir::HelpContextOf(list->ReportView()), 125000);
    EXPECT_EQ(TFQVDir::HelpContextOf(list->IconView()->viewport()), 125000);
    EXPECT_EQ(TFQVDir::HelpContextOf(Control<QTreeWidget>(w, "TreeView1")), 125000);
    EXPECT_EQ(TFQVDir::HelpContextOf(ports), 125001);
    EXPECT_EQ(TFQVDir::HelpContextOf(label), 0);
    w->ShowContextHelp(QPoint(0, 0), TFQVDir::HelpContextOf(ports));
    // Looked up once, after the first help was shown. The later titles are read through the same
    // pointer, so further help has to reuse this viewer and not open another.
    THelpViewer* viewer = test::TopLevel<THelpViewer>("HelpViewer");
    EXPECT_EQ(viewer->CurrentTitle(), "Connecting to the calculator");
    w->ShowContextHelp(QPoint(0, 0), 125000);
    EXPECT_EQ(viewer->CurrentTitle(), "The calculator's files");
    w->mnuCommHelpClick();
    EXPECT_EQ(viewer->CurrentTitle(), "Connecting to the calculator");
    w->mnuContentsHelpClick();
    EXPECT_EQ(viewer->CurrentTitle(), "Kestrix Help");
    viewer->close();
}

TEST_F(Window, ViewMenuMarksTheListStyle) {
    auto w = NewWindow();
    // The check marks are set as the menu opens, so this handler is called again after each change
    // before a mark is read.
    w->View1Click();
    EXPECT_TRUE(Control<QAction>(w, "Details1")->isChecked());
    EXPECT_FALSE(Control<QAction>(w, "SmallIcons1")->isChecked());
    Control<QAction>(w, "SmallIcons1")->trigger();
    test::Idle(w);
    w->View1Click();
    EXPECT_TRUE(Control<QAction>(w, "SmallIcons1")->isChecked());
    EXPECT_FALSE(Control<QAction>(w, "Details1")->isChecked());
    Control<QAction>(w, "List1")->trigger();
    test::Idle(w);
    w->View1Click();
    EXPECT_TRUE(Control<QAction>(w, "List1")->isChecked());
    EXPECT_EQ(Control<TFileList>(w, "ListView1")->Style(), ViewStyle::List);
    // In Qt a child of a hidden window is never reported as visible, so the window is shown before
    // the status bar is switched off and the two marks are compared.
    w->show();
    Control<QAction>(w, "StatusBar1")->trigger();
    test::Idle(w);
    w->View1Click();
    EXPECT_FALSE(Control<QAction>(w, "StatusBar1")->isChecked());
    EXPECT_TRUE(Control<QAction>(w, "Toolbar1")->isChecked());
    w->hide();
}

TEST_F(Window, CloseWhileConnectedSendsQuitAndSavesTheSettings) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::WindowOn(sim.Port());
    test::Finish(w->ConnectSelectedPort());
    ASSERT_TRUE(w->IsConnected());
    // Counted before the close as well, so that the one line found afterwards is known to come
    // from the close.
    EXPECT_EQ(Count(sim, "quit"), 0);
    w->show();
    w->close();
    // close() does not wait for the session to end; the quit, the closing of the port and the
    // saving are checked once the window is idle.
    test::Idle(w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Count(sim, "quit"), 1);
    EXPECT_FALSE(w->ServerView().IsOpen());
    QSettings s(kOrganisation, kApplication);
    EXPECT_EQ(s.value("Port").toString().toStdString(), sim.Port());
    EXPECT_EQ(s.value("Speed").toString(), "9600");
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();

    // Closing while disconnected sends nothing.
    auto again = NewWindow();
    again->close();
    test::Idle(again);
    // The count is a total over both windows, so it is still the 1 from the first close.
    EXPECT_EQ(Count(sim, "quit"), 1);
}

TEST_F(Window, MainWindowPositionIsSavedWhenItEndsTheProgram) {
    {
        auto w = NewWindow();
        // The saving of the position belongs to a window whose close ends the program. ProgramEnds
        // is watched to show that this close really was one.
        w->EndProgramOnClose = true;
        bool ended = false;
        QObject::connect(w.get(), &TFQVDir::ProgramEnds, [&] { ended = true; });
        // On the offscreen platform's screen of 800 x 600, whole.
        w->move(110, 120);
        // The frame reaches 110 + 640 = 750 across and 120 + 420 = 540 down, inside 800 x 600, so
        // nothing has to be moved or shrunk when it is restored.
        w->resize(640, 420);
        w->show();
        w->close();
        test::Idle(w);
        EXPECT_TRUE(ended);
    }
    // Made after the block above has destroyed the first window, so the position can have come
    // from nowhere but the settings.
    auto w = NewWindow();
    EXPECT_EQ(w->pos(), QPoint(110, 120));
    EXPECT_EQ(w->size(), QSize(640, 420));
}

} // namespace

namespace {

// Gives the evaluated commands in the order the simulator logged them, so back() is the latest
// one.
std::vector<std::string> Evals(const Qvsim& sim) {
    return sim.LogLines("eval ");
}

TEST(FileNames, TemporaryFilesNeverLeaveTheFolder) {
    struct Case {
        const char* name;
        const char* file;
    };
    // A slash and a percent sign are written as % and two hex digits wherever they stand, a dot or
    // a hyphen just at the start: ".." becomes "%2E." and then gets ".qv". Coding the percent sign
    // itself keeps a name that contains "%2F" apart from one that contains a slash.
    const Case cases[] = {{"HELLO", "HELLO.qv"}, {"A/B", "A%2FB.qv"}, {"..", "%2E..qv"},
                          {"-rf", "%2Drf.qv"},   {"50%", "50%25.qv"}, {"", "%.qv"}};
    for (const Case& c : cases)
        EXPECT_EQ(TempFileName(c.name), c.file) << c.name;
    // The length is given because a plain literal would end at the zero byte and the name would be
    // just "A".
    EXPECT_EQ(TempFileName(std::string("A\0B", 3)), "A%00B.qv");
}

TEST(Dragging, StartsTenPixelsAwayWithSomethingSelected) {
    struct Case {
        bool dragging;
        Qt::MouseButtons buttons;
        QPoint origin, pos;
        int selected;
        bool starts;
    };
    // The distance counts along each axis by itself, in either direction: 9 and 9 is not enough
    // although the diagonal is longer than 10, while 10 across or 10 up is. The other rows refuse
    // a start with nothing selected, during a drag already running, and with the middle button.
    const Case cases[] = {
        {false, Qt::LeftButton, {20, 20}, {29, 29}, 1, false},
        {false, Qt::LeftButton, {20, 20}, {30, 20}, 1, true},
        {false, Qt::LeftButton, {20, 20}, {20, 10}, 1, true},
        {false, Qt::LeftButton, {20, 20}, {30, 30}, 0, false},
        {true, Qt::LeftButton, {20, 20}, {40, 40}, 1, false},
        {false, Qt::MiddleButton, {20, 20}, {40, 40}, 1, false},
        {false, Qt::RightButton, {-1, -1}, {9, 3}, 1, true},
        {false, Qt::RightButton, {-1, -1}, {8, 8}, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFileList::DragStarts(c.dragging, c.buttons, c.origin, c.pos, c.selected),
                  c.starts)
            << c.pos.x() << "," << c.pos.y();
}

TEST_F(Window, EachWindowFetchesIntoItsOwnFolderAndNeverOverwritesAnOfferedFile) {
    // Two families are used so that the first bytes of a fetched file, QVQVT1 or QVQVT2, tell
    // which calculator it came from.
    Qvsim simA;
    Qvsim simB({"--family", "T2"});
    test::ErrorRecorder errors;
    auto a = test::ConnectedWindow(simA.Port());
    const auto copyX = [](TFQVDir* w) {
        SelectOnly(Control<TFileList>(w, "ListView1"), {"X"});
        test::Finish(w->Copy1Click());
        const QStringList copied = LocalFilesOf(QApplication::clipboard()->mimeData());
        // Anything but exactly one file gives an empty path, which then fails the check for the
        // ending "/X.qv".
        return copied.size() == 1 ? copied[0] : QString();
    };
    const auto contents = [](const QString& path) {
        QFile f(path);
        // A file that cannot be opened reads as empty, so the checks on the first bytes catch a
        // missing file as well.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString fromA = copyX(a.get());
    ASSERT_TRUE(fromA.endsWith("/X.qv")) << fromA.toStdString();
    const QByteArray bytesA = contents(fromA);
    ASSERT_TRUE(bytesA.startsWith("QVQVT1"));
    // Goes up two levels: from W/1/X.qv the inner step gives W/1, the folder of this one copy, and
    // dir() then gives W, the folder that belongs to the window.
    const QDir folderA = QFileInfo(QFileInfo(fromA).path()).dir();
    EXPECT_TRUE(folderA.path().startsWith(QString::fromStdString(TempDir())))
        << folderA.path().toStdString();
    // In Qt's permission flags the lowest hex digit is for others and the next one for the group,
    // so the mask 0x0077 takes in read, write and execute for both.
    EXPECT_EQ(QFile::permissions(folderA.path()).toInt() & 0x0077, 0); // no one else may read it

    // Another window fetches a variable of the same name from another calculator: its own
    // folder, and A's file stays as it was.
    {
        auto b = test::ConnectedWindow(simB.Port());
        const QString fromB = copyX(b.get());
        ASSERT_TRUE(fromB.endsWith("/X.qv")) << fromB.toStdString();
        EXPECT_TRUE(contents(fromB).startsWith("QVQVT2"));
        // The slash is added so that a folder whose name merely begins like A's is not taken for
        // one inside it.
        EXPECT_FALSE(fromB.startsWith(folderA.path() + "/"));
        EXPECT_EQ(contents(fromA), bytesA);
    }

    // The same window copies again: a fresh folder; the one the clipboard no longer offers goes.
    const QString again = copyX(a.get());
    EXPECT_NE(again, fromA);
    EXPECT_FALSE(QFileInfo::exists(fromA));
    // The bytes equal those of the first copy although its file is gone, so the variable really
    // was fetched again.
    EXPECT_EQ(contents(again), bytesA);
    // The window's folder goes with the window.
    a.reset();
    // Destroying the window is enough to remove its folder, including the file that the clipboard
    // was still offering.
    EXPECT_FALSE(folderA.exists());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Window, FileCommandsCopyDeletePasteRenameAndKeys) {
    Qvsim sim;
    // Delete acts at once, as with its question turned off.
    SaveConfirmDelete(false);
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    QTimer* timer = Control<QTimer>(w, "Timer1");
    ASSERT_TRUE(w->IsConnected());
    TFileList* list = Control<TFileList>(w, "ListView1");

    // Copy: the two entries are fetched into the temporary folder and offered as a copy.
    SelectOnly(list, {"NOTE", "X"});
    // The context menu's items are enabled as it opens, so this handler has to run before Copy2,
    // and later Pastel2, is read.
    w->PopupMenu1Popup();
    EXPECT_TRUE(Control<QAction>(w, "Copy2")->isEnabled());
    test::Finish(w->Copy1Click());
    const QStringList copied = LocalFilesOf(QApplication::clipboard()->mimeData());
    ASSERT_EQ(copied.size(), 2);
    EXPECT_TRUE(copied[0].endsWith("/NOTE.qv"));
    EXPECT_TRUE(copied[1].endsWith("/X.qv"));
    for (const QString& path : copied) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_TRUE(f.read(6).startsWith("QVQVT1")) << path.toStdString();
    }
    // File managers that know this format read the verb on its first line: "copy" leaves the
    // source files in place, where "cut" would move them.
    EXPECT_TRUE(QApplication::clipboard()
                    ->mimeData()
                    ->data("x-special/gnome-copied-files")
                    .startsWith("copy\n"));
    EXPECT_EQ(sim.LogLines("cmd G").size(), 2u + 1u); // the identification fetched one too
    w->PopupMenu1Popup();
    EXPECT_TRUE(Control<QAction>(w, "Pastel2")->isEnabled());

    // Delete: one change of directory, then the selected entries in list order, no question.
    const auto evalsBefore = Evals(sim).size();
    SelectOnly(list, {"NOTE", "Y"});
    test::Finish(w->DeleteSelection());
    auto evals = Evals(sim);
    ASSERT_GE(evals.size(), evalsBefore + 2);
    // PURGE is tried first and PGDIR runs just when it fails, so one command text serves variables
    // and directories alike. The two latest lines are compared in order: NOTE, then Y.
    EXPECT_NE(evals[evals.size() - 2].find("'NOTE' IFERR PURGE THEN PGDIR END"), std::string::npos);
    EXPECT_NE(evals.back().find("'Y' IFERR PURGE THEN PGDIR END"), std::string::npos);
    // The delete does not list anything itself; it starts the timer. Calling the timer's handler
    // next does the refresh at once instead of waiting for it to fall due.
    EXPECT_TRUE(timer->isActive());
    test::Finish(w->Timer1Click());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(Row(list, "NOTE"), -1);
    EXPECT_EQ(Row(list, "Y"), -1);

    // Paste: the copied files go back into the shown directory under their file names; X still
    // exists, so the window asks first (answered Replace).
    const auto putsBefore = sim.LogLines("cmd P").size();
    int asked = 0;
    QTimer answer;
    answer.setInterval(20);
    // The question is modal and comes up while Finish is waiting below, so it can be answered just
    // from a timer. The property marks a box already dealt with: without it a tick during its
    // closing could count and click it twice.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->objectName() == "ConflictQuestion" && !box->property("answered").toBool()) {
            box->setProperty("answered", true);
            ++asked;
            box->button(QMessageBox::Yes)->click();
        }
    });
    answer.start();
    test::Finish(w->Pastel1Click());
    answer.stop();
    // Two files are pasted but one question comes: NOTE was deleted above, so X alone is in the
    // way. Both are sent, hence two puts.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sim.LogLines("cmd P").size(), putsBefore + 2);
    EXPECT_TRUE(timer->isActive());
    test::Finish(w->Timer1Click());
    EXPECT_NE(Row(list, "NOTE"), -1);

    // Rename in place: the caption editor, then the rename line for a variable.
    SelectOnly(list, {"HELLO"});
    w->Rename1Click();
    // The editor is a line edit that the view creates for the time of the rename, so it has to be
    // looked up after the command has opened it.
    auto* editor = list->CurrentView()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("HI");
    // What the delegate does when the user presses Return in the editor.
    QAbstractItemDelegate* delegate = list->CurrentView()->itemDelegate();
    // Committing comes first because it reads the text out of the editor; closing the editor is
    // what ends its life.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
    test::Idle(w);
    // The order keeps the contents: DUP and RCL put them on the stack beside the name, SWAP brings
    // the name up for PURGE, and STO stores what is left under the new name.
    EXPECT_NE(Evals(sim).back().find("'HELLO' DUP RCL SWAP PURGE 'HI' STO"), std::string::npos)
        << Evals(sim).back();
    ASSERT_NE(Row(list, "HI"), -1);
    EXPECT_TRUE(timer->isActive());

    // A directory is renamed with the directory form; an empty name never reaches it.
    test::Finish(w->ListView1Edited(list->ItemAt(Row(list, "MATH")), "ALGEBRA"));
    // The same steps as for a variable, but with PGDIR, since PURGE refuses a directory that is
    // not empty.
    EXPECT_NE(Evals(sim).back().find("'MATH' DUP RCL SWAP PGDIR 'ALGEBRA' STO"), std::string::npos);
    // The refresh that fell due during that rename ran after it, not inside it.
    QCoreApplication::processEvents();
    test::Idle(w);
    EXPECT_FALSE(timer->isActive());
    EXPECT_NE(Row(list, "ALGEBRA"), -1);
    const auto evalCount = Evals(sim).size();
    const int x = Row(list, "X");
    emit list->captionEdited(x, "X", "");
    test::Idle(w);
    // The empty name is turned down before anything is sent, the old caption stays, and one box
    // says so. That box is cleared from the recorder so that the check at the end covers just what
    // follows.
    EXPECT_EQ(Evals(sim).size(), evalCount);
    EXPECT_EQ(list->Caption(x), "X");
    ASSERT_EQ(errors.texts.size(), 1);
    errors.texts.clear();
    test::Finish(w->Timer1Click());

    // Keys of the list: Delete deletes the selection, Ctrl+K disconnects.
    SelectOnly(list, {"X"});
    // The key goes to the view that is showing at the moment, because that is the widget with the
    // focus when a user presses it.
    QTest::keyClick(list->CurrentView(), Qt::Key_Delete);
    test::Idle(w);
    EXPECT_NE(Evals(sim).back().find("'X' IFERR PURGE"), std::string::npos);
    QTest::keyClick(list->CurrentView(), Qt::Key_K, Qt::ControlModifier);
    test::Idle(w);
    EXPECT_FALSE(w->IsConnected());
    EXPECT_EQ(Count(sim, "quit"), 1);

    // Disconnected, paste and delete do nothing at all.
    const auto logSize = sim.LogLines("cmd ").size();
    // The clipboard still holds the copied files, so it is the missing connection that stops this
    // paste and not an empty clipboard.
    test::Finish(w->Pastel1Click());
    test::Finish(w->DeleteSelection());
    EXPECT_EQ(sim.LogLines("cmd ").size(), logSize);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    w->hide();
}

} // namespace

// A drop or a paste that holds a damaged object file sends none of its files: one box names
// the file and what is wrong, and the calculator hears no put.
TEST_F(Window, DropAndPasteOfADamagedObjectFileSendNothing) {
    Qvsim sim;
    test::TempFolder folder;
    StringToFile(test::kWholeReal, folder / "GOOD.qv");
    const auto damaged = test::DamagedFiles();
    auto w = test::ConnectedWindow(sim.Port());
    ASSERT_TRUE(w->IsConnected());
    auto* list = Control<TFileList>(w, "ListView1");
    test::ErrorRecorder errors;
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        // The same file is overwritten in each round, so one sound file and one path serve for the
        // whole table of damaged contents.
        StringToFile(c.bytes, folder / "BAD.qv");
        const QString good = QString::fromStdString(folder / "GOOD.qv");
        const QString bad = QString::fromStdString(folder / "BAD.qv");
        // One text is expected, though two files are given: the sound file is not mentioned, and
        // the message is the path, "not sent" and the reason from the table.
        const QStringList refusal = {bad + ": not sent: " + QString::fromStdString(c.problem)};

        // The drop is given as the signal the list sends, with the sound file first, so a file
        // sent ahead of the check would show up as a put.
        emit list->filesDropped({good, bad});
        test::Idle(w);
        EXPECT_EQ(errors.texts, refusal);
        errors.texts.clear();

        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(good), QUrl::fromLocalFile(bad)});
        // The clipboard takes over the object, so it is neither deleted here nor used again; each
        // round makes a new one.
        QApplication::clipboard()->setMimeData(data);
        Control<QAction>(w, "Pastel1")->trigger();
        test::Idle(w);
        EXPECT_EQ(errors.texts, refusal);
        errors.texts.clear();
    }
    // Checked once after the loop, since the simulator's log covers all the rounds, the drops as
    // well as the pastes.
    EXPECT_TRUE(sim.LogLines("cmd P").empty());
    EXPECT_TRUE(sim.LogLines("stored ").empty());
    EXPECT_TRUE(w->IsConnected());
    w->hide();
}

TEST_F(Window, RefreshDueAfterTheSessionClosedLeavesItClosed) {
    // A delete asks for a refresh a second later; a copy typed ahead runs first, and its Cancel
    // closes the session. The refresh that falls due must not open it again.
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    ASSERT_TRUE(w->IsConnected());
    QTimer* timer = Control<QTimer>(w, "Timer1");
    QLabel* status = Control<QLabel>(w, "StatusPanel0");
    // Asks for the refresh directly, in place of a delete, and the disconnect that follows takes
    // the place of the cancelled copy.
    w->RequestRefresh();
    test::Finish(w->ToolButton4Click());
    ASSERT_FALSE(w->IsConnected());
    // Written by hand as a marker: a refresh that did run would put its own text here, and a
    // command sent would change the count taken next.
    status->setText("Copy of BIG cancelled; the connection was closed.");
    const auto commands = sim.LogLines("cmd ").size();

    // Five seconds leave ample room for a refresh due after one. The events are then run once
    // more, so that whatever the timer set off has had its turn before the checks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->IsConnected());
    EXPECT_EQ(sim.LogLines("cmd ").size(), commands);
    EXPECT_EQ(status->text().toStdString(), "Copy of BIG cancelled; the connection was closed.");
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Window, NarrowWindowKeepsTheFreeMemoryWholeAndTheStatusTextInItsTip) {
    Qvsim sim;
    auto w = test::ConnectedWindow(sim.Port());
    ASSERT_TRUE(w->IsConnected());
    QLabel* memory = Control<QLabel>(w, "StatusPanel1");
    QLabel* status = Control<QLabel>(w, "StatusPanel0");
    ASSERT_EQ(memory->text(), "Free Mem: 126934");
    w->show();
    w->resize(200, w->height());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QCoreApplication::processEvents();
    // The panel has to be at least as wide as its text in the current font, so no digit of the
    // number is cut off at a window width of 200.
    EXPECT_GE(memory->width(), memory->fontMetrics().horizontalAdvance(memory->text()));

    // The status text that does not fit is cut; its tool tip holds the whole of it.
    auto tipOver = [](QLabel* panel) {
        // An earlier tip is taken away first, so that a visible tip afterwards is the answer to
        // this hover. The event is sent straight to the panel, with no mouse movement or delay,
        // and an empty result means that no tip came up.
        QToolTip::hideText();
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), panel->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(panel, &hover);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QString text = "Copy of BIG cancelled; the connection was closed. Press Connect to "
                         "resume.";
    status->setText(text);
    // Makes sure that the text really is too long for the panel; if it fitted, the tip check below
    // would prove nothing.
    ASSERT_LT(status->width(), status->fontMetrics().horizontalAdvance(text));
    EXPECT_EQ(tipOver(status).toStdString(), text.toStdString());
    // A text that fits has the status bar's own hint.
    status->setText("Ready");
    EXPECT_EQ(tipOver(status), Control<QStatusBar>(w, "StatusBar2")->toolTip());
    // The tip is a window of its own shared by the whole application, so it is hidden before the
    // next test starts.
    QToolTip::hideText();
}
