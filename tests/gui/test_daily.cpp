// The window in daily use: navigating like a file browser, failures that stay in the status
// bar, the log window, ports that come and go, the help viewer's navigation, the capture
// window's place and scale, dialog frames, pictures that follow the palette.
#include "GuiTest.h"
#include "Qvsim.h"
#include "TempFolder.h"
#include "WaitFor.h"

#include "app/FileList.h"
#include "app/Pictures.h"
#include "app/PortWatcher.h"
#include "app/TFQVDir.h"
#include "dialogs/DialogFrame.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/Settings.h"
#include "dialogs/TFCapture.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TFDownLd.h"
#include "dialogs/TFProperty.h"
#include "dialogs/TLogForm.h"
#include "dialogs/TURLForm.h"
#include "link/server/XModemServer.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace kestrix;
using namespace kestrix::gui;
using namespace std::chrono_literals;
using test::Control;
using test::NewWindow;
using test::Qvsim;
using test::Row;
using test::SelectOnly;
using test::TempFolder;

namespace {

// A double click as an X server delivers it: press, release, double-click press, release.
void DoubleClick(QWidget* widget, const QPoint& at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(widget, &twice);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

QString Shown(const TFQVDir& w) {
    const QTreeWidgetItem* node = Control<QTreeWidget>(&w, "TreeView1")->currentItem();
    return node ? node->text(0) : QString();
}

class Daily : public test::WindowTest {};

// ---------------------------------------------------------------------------------------------
// Navigation

TEST_F(Daily, DirectoriesOpenAndTheKeysMoveLikeAFileBrowser) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    QTreeWidget* tree = Control<QTreeWidget>(w, "TreeView1");
    TFileList* list = Control<TFileList>(w, "ListView1");
    QAbstractItemView* view = list->CurrentView();
    const auto at = [&](const QString& name) {
        const int row = Row(list, name);
        EXPECT_GE(row, 0) << name.toStdString();
        return view->visualRect(view->model()->index(row, 0)).center();
    };

    // A double click on a directory opens it, through the tree.
    DoubleClick(view->viewport(), at("GAMES"));
    test::Idle(w);
    EXPECT_EQ(Shown(*w), "GAMES");
    EXPECT_EQ(w->ShownPath(), "\\\\GAMES");
    EXPECT_NE(Row(list, "ARCADE"), -1);

    // Enter on the current entry opens it.
    view->setFocus();
    view->setCurrentIndex(view->model()->index(Row(list, "ARCADE"), 0));
    QTest::keyClick(view, Qt::Key_Return);
    test::Idle(w);
    EXPECT_EQ(Shown(*w), "ARCADE");
    EXPECT_EQ(w->ShownPath(), "\\\\GAMES\\ARCADE");

    // Backspace and Alt+Up: the parent.
    QTest::keyClick(view, Qt::Key_Backspace);
    test::Idle(w);
    EXPECT_EQ(Shown(*w), "GAMES");
    QTest::keyClick(tree, Qt::Key_Up, Qt::AltModifier);
    test::Idle(w);
    EXPECT_EQ(tree->currentItem(), w->RootNode());
    QTest::keyClick(tree, Qt::Key_Up, Qt::AltModifier); // the root has no parent
    test::Idle(w);
    EXPECT_EQ(tree->currentItem(), w->RootNode());

    // Back and forward through root, GAMES, ARCADE, GAMES, root.
    QTest::keyClick(view, Qt::Key_Left, Qt::AltModifier);
    test::Idle(w);
    EXPECT_EQ(Shown(*w), "GAMES");
    QTest::keyClick(view, Qt::Key_Left, Qt::AltModifier);
    test::Idle(w);
    EXPECT_EQ(Shown(*w), "ARCADE");
    QTest::keyClick(view, Qt::Key_Right, Qt::AltModifier);
    test::Idle(w);
    EXPECT_EQ(Shown(*w), "GAMES");
    // A directory chosen in between drops the way forward.
    tree->setCurrentItem(w->RootNode()->child(1)); // MATH
    test::Idle(w);
    EXPECT_EQ(Shown(*w), "MATH");
    QTest::keyClick(view, Qt::Key_Right, Qt::AltModifier);
    test::Idle(w);
    EXPECT_EQ(Shown(*w), "MATH");
    QTest::keyClick(view, Qt::Key_Left, Qt::AltModifier);
    test::Idle(w);
    EXPECT_EQ(Shown(*w), "GAMES");

    // Activating a variable sends nothing and changes nothing; nor does any key while the
    // window is disconnected.
    tree->setCurrentItem(w->RootNode());
    test::Idle(w);
    const auto commands = sim.LogLines("cmd ").size();
    DoubleClick(view->viewport(), at("NOTE"));
    test::Idle(w);
    EXPECT_EQ(sim.LogLines("cmd ").size(), commands);
    EXPECT_EQ(tree->currentItem(), w->RootNode());
    test::Finish(w->ToolButton4Click());
    ASSERT_FALSE(w->IsConnected());
    QTest::keyClick(w.get(), Qt::Key_Left, Qt::AltModifier);
    test::Idle(w);
    w->OpenEntry(Row(list, "GAMES"));
    EXPECT_EQ(tree->currentItem(), w->RootNode());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Daily, NameColumnStretchesAndLongNamesAreShortenedInTheMiddle) {
    auto w = NewWindow();
    TFileList* list = Control<TFileList>(w, "ListView1");
    w->resize(640, 420);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const QString longName = "A_RATHER_LONG_NAME_THAT_NEEDS_MORE_ROOM_THAN_THE_COLUMN_HAS_XYZ";
    list->AddEntry("GAMES", 0, 134);
    list->AddEntry(longName.toStdString(), 1, 25);
    QTreeView* report = list->ReportView();
    QHeaderView* header = report->header();
    QApplication::processEvents();
    // The names take all the width the sizes and types leave, so a selected row is highlighted
    // across.
    const auto columns = [&] { return header->length(); };
    EXPECT_EQ(columns(), report->viewport()->width());
    const int before = header->sectionSize(0);
    w->resize(840, 420);
    QApplication::processEvents();
    // The long name gets more of the room it needs; the sizes stay right after the names.
    EXPECT_GT(header->sectionSize(0), before);
    EXPECT_EQ(header->sectionPosition(1), header->sectionSize(0));
    EXPECT_EQ(columns(), report->viewport()->width());
    EXPECT_EQ(report->textElideMode(), Qt::ElideMiddle);

    // The whole name is the tool tip of a shortened one; a name that fits keeps the list's hint.
    const auto tipOver = [&](QAbstractItemView* view, int row) {
        QToolTip::hideText();
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QHelpEvent help(QEvent::ToolTip, r.center(), view->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(view->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    w->resize(500, 420);
    QApplication::processEvents();
    EXPECT_EQ(tipOver(report, 1), longName);
    EXPECT_NE(tipOver(report, 0), "GAMES");

    // Small Icons: each name gets its cell, not a sliver of it ("GAMES" read "G..." before).
    Control<QAction>(w, "SmallIcons1")->trigger();
    test::Idle(w);
    QApplication::processEvents();
    QListView* icons = list->IconView();
    const QRect games = icons->visualRect(icons->model()->index(0, 0));
    EXPECT_GE(games.width(), icons->fontMetrics().horizontalAdvance("GAMES") + 16);
    const QRect other = icons->visualRect(icons->model()->index(1, 0));
    EXPECT_LE(other.width(), icons->gridSize().width()); // shortened, not over its neighbour
    EXPECT_EQ(tipOver(icons, 1), longName);
    w->hide();
}

// Every letter marked with '&' in one menu leads to one item only.
TEST_F(Daily, MenuAcceleratorsAreUniqueAndViewStylesAreOneRadioGroup) {
    auto w = NewWindow();
    w->Files1Click();
    const auto letters = [](const QList<QAction*>& actions) {
        QStringList seen;
        for (const QAction* a : actions) {
            if (a->isSeparator() || a->text().isEmpty())
                continue;
            const qsizetype amp = a->text().indexOf('&');
            if (amp >= 0 && amp + 1 < a->text().size())
                seen << a->text().mid(amp + 1, 1).toLower();
            else
                seen << "(none: " + a->text() + ")";
        }
        return seen;
    };
    QList<QList<QAction*>> menus{w->menuBar()->actions()};
    // The menus of the menu bar (the capture window has an Edit1 of its own), and the pop-up.
    for (const char* name : {"Files1", "Edit1", "View1", "Help1"})
        menus << Control<QMenu>(w->menuBar(), name)->actions();
    menus << Control<QMenu>(w, "PopupMenu1")->actions();
    for (const auto& actions : menus) {
        QStringList seen = letters(actions);
        const QString all = seen.join(' ');
        seen.removeDuplicates();
        EXPECT_EQ(seen.join(' '), all) << all.toStdString();
        EXPECT_FALSE(all.contains("(none")) << all.toStdString();
    }
    // The texts the user reads are the same as ever.
    EXPECT_EQ(Control<QAction>(w, "Property1")->text().remove('&'), "Properties");
    EXPECT_EQ(Control<QAction>(w, "Close1")->text().remove('&'), "Close");
    EXPECT_EQ(Control<QAction>(w, "Refresh2")->text().remove('&'), "Refresh");
    test::Finish(w->ToolButton4Click()); // "Auto" without a calculator: stays disconnected
    w->Files1Click();
    EXPECT_EQ(Control<QAction>(w, "mnuConnect")->text().remove('&'), "Connect");

    QAction* details = Control<QAction>(w, "Details1");
    QAction* listStyle = Control<QAction>(w, "List1");
    QActionGroup* group = details->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    for (const char* name : {"LargeIcons1", "SmallIcons1", "List1"})
        EXPECT_EQ(Control<QAction>(w, name)->actionGroup(), group) << name;
    EXPECT_TRUE(details->isChecked());
    listStyle->trigger();
    EXPECT_TRUE(listStyle->isChecked());
    EXPECT_FALSE(details->isChecked()); // at once, not only when the menu opens
    EXPECT_EQ(Control<TFileList>(w, "ListView1")->Style(), ViewStyle::List);
}

// ---------------------------------------------------------------------------------------------
// The status bar

TEST(StatusTexts, ReasonsAndByteCounts) {
    EXPECT_EQ(FailureReason("Connection error.\nPlease check your connections."),
              "Connection error");
    EXPECT_EQ(FailureReason("Error (Unable to open file x 2)"), "Unable to open file x 2");
    EXPECT_EQ(FailureReason(""), "the transfer did not complete");
    const std::pair<qint64, const char*> counts[] = {
        {0, "0 bytes"},        {1, "1 byte"},           {999, "999 bytes"},
        {1234, "1 234 bytes"}, {70005, "70 005 bytes"}, {1234567, "1 234 567 bytes"}};
    for (const auto& [n, text] : counts)
        EXPECT_EQ(ByteCount(n), text);
    EXPECT_EQ(ResultText("Received", "X", 1, 27), "Received X (a file of 27 bytes)");
    EXPECT_EQ(ResultText("Sent", "X", 3, 1234), "Sent 3 files (1 234 bytes)");
}

TEST_F(Daily, FinishedCopiesSayWhatTheyMovedAndAFailureStaysUntilTheNextCommand) {
    // The calculator vanishes two blocks into any transfer longer than that: the identification
    // (one block) and NOTE pass, BIG does not.
    Qvsim sim({"--vanish-after", "2"});
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    QLabel* status0 = Control<QLabel>(w, "StatusPanel0");
    TFileList* list = Control<TFileList>(w, "ListView1");
    EXPECT_EQ(Control<QLabel>(w, "StatusPanel1")->text().left(10), "Free Mem: ");

    list->SetSelected(Row(list, "NOTE"), true);
    test::Finish(w->Copy1Click());
    const QString note = LocalFilesOf(QApplication::clipboard()->mimeData()).value(0);
    ASSERT_FALSE(note.isEmpty());
    EXPECT_EQ(status0->text(),
              "Received NOTE (a file of " + ByteCount(QFileInfo(note).size()) + ")");

    SelectOnly(list, {"BIG"});
    test::Finish(w->Copy1Click());
    EXPECT_FALSE(w->IsConnected());
    EXPECT_EQ(status0->text(), "Copy of BIG failed: Connection error");
    EXPECT_EQ(Control<QLabel>(w, "StatusPanel1")->text(), "Disconnected");
    // Nothing that comes later by itself takes it away. The refresh timer is what could: a marker
    // set now for the timer's interval fires after any tick it had due.
    bool intervalPassed = false;
    QTimer::singleShot(Control<QTimer>(w, "Timer1")->interval(), [&] { intervalPassed = true; });
    ASSERT_TRUE(test::WaitFor([&] { return intervalPassed; }, test::RunEvents));
    EXPECT_EQ(status0->text(), "Copy of BIG failed: Connection error");
    // The next command's own texts do.
    Control<QAction>(w, "ToolButton4")->trigger();
    test::Idle(w);
    EXPECT_NE(status0->text(), "Copy of BIG failed: Connection error");
    EXPECT_EQ(errors.texts.size(), 1); // the calculator is gone: the connect fails
    w->hide();
}

TEST_F(Daily, CancelledCopySaysTheConnectionClosedAndThatConnectResumes) {
    Qvsim sim({"--baud", "9600"});
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    TFCmStatus* statusDialog = Control<TFCmStatus>(w, "FCmStatus");
    QLabel* status0 = Control<QLabel>(w, "StatusPanel0");
    TFileList* list = Control<TFileList>(w, "ListView1");
    list->SetSelected(Row(list, "BIG"), true);
    // Cancel once the blocks are moving, as a user would.
    bool cancelled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (statusDialog->isVisible() && statusDialog->ProgressBar2->value() > 0) {
            poll.stop();
            cancelled = true;
            statusDialog->BitBtn1->click();
        }
    });
    poll.start(20);
    test::Finish(w->Copy1Click());
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(w->IsConnected());
    EXPECT_EQ(status0->text(),
              "Copy of BIG cancelled; the connection was closed. Press Connect to resume.");
    EXPECT_EQ(Control<QLabel>(w, "StatusPanel1")->text(), "Disconnected");
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();

    // Connect resumes, and the window says what the copy did.
    test::Finish(w->ConnectSelectedPort());
    ASSERT_TRUE(w->IsConnected());
    EXPECT_TRUE(Control<QLabel>(w, "StatusPanel1")->text().startsWith("Free Mem: "));
    list->SetSelected(Row(list, "X"), true);
    test::Finish(w->Copy1Click());
    EXPECT_TRUE(status0->text().startsWith("Received X (")) << status0->text().toStdString();
    w->hide();
}

TEST_F(Daily, SilentCalculatorGetsTheConnectMessageAndADetailLine) {
    Qvsim silent({"--silent"});
    test::ErrorRecorder errors;
    auto w = test::WindowOn(silent.Port());
    Control<QAction>(w, "ToolButton4")->trigger();
    test::Idle(w);
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_EQ(errors.texts[0].toStdString(),
              "Error (The connectivity kit is unable to open the communication com :" +
                  silent.Port() + ")");
    EXPECT_EQ(errors.details[0].toStdString(), NoAnswerDetail(silent.Port(), "9600"));
    EXPECT_FALSE(w->IsConnected());
    EXPECT_EQ(Control<QLabel>(w, "StatusPanel1")->text(), "Disconnected");
}

// ---------------------------------------------------------------------------------------------
// The log window

TEST_F(Daily, ViewLogOpensTheStampedLogWhichCopiesAndSaves) {
    auto w = NewWindow();
    TLogForm* logForm = Control<TLogForm>(w, "LogForm");
    EXPECT_FALSE(logForm->isVisible());
    EXPECT_EQ(Control<QAction>(w, "mnuLog")->shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_TRUE(Control<QMenu>(w, "View1")->actions().contains(Control<QAction>(w, "mnuLog")));
    Control<QAction>(w, "mnuLog")->trigger();
    test::Idle(w);
    EXPECT_TRUE(logForm->isVisible());
    EXPECT_EQ(logForm->windowTitle(), "Log");

    w->UpdateStatus({"Sending", EventKind::Status, 0, 0, 0});
    w->UpdateStatus({"50 of 200\r\n25 %", EventKind::Progress, 50, 200, 0});
    w->UpdateStatus({"100 of 200\r\n50 %", EventKind::Progress, 100, 200, 0});
    w->UpdateStatus({"", EventKind::Finished, 0, 0, 0});
    w->UpdateStatus({"Sent", EventKind::Status, 0, 0, 0});
    // The texts themselves are kept as they came; the window puts the time in front, shows
    // no empty line, and the progress as one line that the next report replaces.
    EXPECT_EQ(logForm->Lines(),
              QStringList({"Sending", "50 of 200\n25 %", "100 of 200\n50 %", "", "Sent"}));
    const QStringList shown = logForm->Text().split('\n');
    ASSERT_EQ(shown.size(), 5) << logForm->Text().toStdString(); // four lines and the end
    const QRegularExpression stamp("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  ");
    EXPECT_TRUE(stamp.match(shown[0]).hasMatch()) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith("  Sending"));
    EXPECT_TRUE(shown[1].endsWith("  100 of 200"));
    EXPECT_EQ(shown[2], QString(14, ' ') + "50 %"); // continued in the text's column
    EXPECT_TRUE(shown[3].endsWith("  Sent"));
    EXPECT_EQ(logForm->Memo1->toPlainText() + '\n', logForm->Text());
    EXPECT_EQ(TLogForm::StampedLine(QTime(9, 5, 7, 42), "a\nb"),
              "09:05:07.042  a\n" + QString(14, ' ') + "b");

    // Copy: everything without a selection, else the selection.
    QApplication::clipboard()->clear();
    logForm->btnCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), logForm->Text());
    QTextCursor cursor = logForm->Memo1->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
    logForm->Memo1->setTextCursor(cursor);
    logForm->btnCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), shown[0] + '\n' + shown[1] + '\n');

    // Save As: the file chosen gets every line; a place that cannot be written says why.
    TempFolder folder;
    const QString path = QString::fromStdString(folder / "log.txt");
    logForm->SaveDialog = [&] { return path; };
    logForm->btnSave->click();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), logForm->Text());
    QString error;
    EXPECT_FALSE(logForm->SaveTo(QString::fromStdString(folder / "no/such/folder.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
    logForm->btnClose->click();
    EXPECT_FALSE(logForm->isVisible());
    EXPECT_EQ(logForm->Lines().size(), 5); // closing keeps the lines
}

// ---------------------------------------------------------------------------------------------
// Ports that come and go

// A pseudo-terminal for as long as it lives: a character device to link to.
class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        path_ = ::ptsname(master_);
    }
    ~Pty() { ::close(master_); }
    const std::string& Path() const { return path_; }

private:
    int master_;
    std::string path_;
};

TEST_F(Daily, PortListFollowsLinksThatComeAndGoKeepingTheChoice) {
    TempFolder folder;
    Pty a, b;
    test::OfferPorts(folder.Path());
    auto w = NewWindow();
    TPortSelector* ports = Control<TPortSelector>(w, "ComboBox1");
    const QString calcA = QString::fromStdString(folder / "calc-a");
    const QString calcB = QString::fromStdString(folder / "calc-b");
    EXPECT_EQ(ports->Ports(), QStringList({"Auto"}));
    EXPECT_TRUE(Control<TPortWatcher>(w, "PortWatcher1")
                    ->Folders()
                    .contains(QString::fromStdString(folder.Path())));
    EXPECT_TRUE(Control<TPortWatcher>(w, "PortWatcher1")->Folders().contains("/dev"));

    // Plugged in: listed within two seconds.
    ASSERT_EQ(::symlink(b.Path().c_str(), (folder / "calc-b").c_str()), 0);
    EXPECT_TRUE(test::WaitFor([&] { return ports->Ports().contains(calcB); }, 2s, test::RunEvents));
    // The user picks it.
    ports->setFocus();
    QTest::keyClick(ports, Qt::Key_Down);
    test::Idle(w);
    ASSERT_EQ(ports->currentText(), calcB);

    // Another one comes: sorted in, the choice stays.
    ASSERT_EQ(::symlink(a.Path().c_str(), (folder / "calc-a").c_str()), 0);
    EXPECT_TRUE(test::WaitFor([&] { return ports->Ports().size() == 3; }, 2s, test::RunEvents));
    EXPECT_EQ(ports->Ports(), QStringList({"Auto", calcA, calcB}));
    EXPECT_EQ(ports->currentText(), calcB);

    // Pulled out: still chosen, marked as not there, last in the list; back again: chosen
    // again in its place.
    ASSERT_EQ(::unlink((folder / "calc-b").c_str()), 0);
    EXPECT_TRUE(test::WaitFor([&] { return ports->CurrentIsAbsent(); }, 2s, test::RunEvents));
    EXPECT_EQ(ports->Ports(), QStringList({"Auto", calcA, calcB}));
    EXPECT_EQ(ports->currentText(), calcB);
    EXPECT_TRUE(ports->ShownText().endsWith("calc-b (not present)"))
        << ports->ShownText().toStdString();
    ASSERT_EQ(::symlink(b.Path().c_str(), (folder / "calc-b").c_str()), 0);
    EXPECT_TRUE(test::WaitFor([&] { return !ports->CurrentIsAbsent(); }, 2s, test::RunEvents));
    EXPECT_EQ(ports->currentText(), calcB);

    // A link to nothing is no port: the port made after it is listed, the link is not.
    ASSERT_EQ(::symlink((folder / "missing").c_str(), (folder / "dangling").c_str()), 0);

    // A port that comes while the list is open: the list opens again around every port.
    w->show();
    ports->showPopup();
    ASSERT_TRUE(ports->view()->isVisible());
    ASSERT_EQ(::symlink(a.Path().c_str(), (folder / "calc-c").c_str()), 0);
    const QString calcC = QString::fromStdString(folder / "calc-c");
    EXPECT_TRUE(test::WaitFor([&] { return ports->Ports().contains(calcC); }, 2s, test::RunEvents));
    EXPECT_EQ(ports->Ports(), QStringList({"Auto", calcA, calcB, calcC}));
    EXPECT_TRUE(ports->view()->isVisible());
    EXPECT_GE(ports->view()->viewport()->height(), 4 * ports->view()->sizeHintForRow(0));
    ports->hidePopup();
    w->hide();
}

TEST_F(Daily, LongPortNamesAreShortenedInTheMiddleWithTheWholePathAsTip) {
    const QString longPort = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    test::OfferPorts(("/dev/ttyS7:" + longPort).toStdString());
    auto w = NewWindow();
    TPortSelector* selector = Control<TPortSelector>(w, "ComboBox1");
    w->show();
    selector->setCurrentText(longPort);
    // A window wide enough shows the whole path; a narrow one shortens it.
    const int charWidth = selector->fontMetrics().averageCharWidth();
    w->resize(charWidth * 120, w->height());
    EXPECT_TRUE(test::WaitFor([&] { return selector->ShownText() == longPort; }, test::RunEvents))
        << selector->ShownText().toStdString();
    w->resize(charWidth * 75, w->height());
    EXPECT_TRUE(test::WaitFor([&] { return selector->ShownText() != longPort; }, test::RunEvents));
    const QString shown = selector->ShownText();
    EXPECT_NE(shown, longPort);
    EXPECT_TRUE(shown.startsWith("/dev/serial/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("port0")) << shown.toStdString();
    EXPECT_EQ(selector->currentText(), longPort); // what a connect takes is the whole path
    EXPECT_EQ(selector->itemData(selector->findText(longPort), Qt::ToolTipRole).toString(),
              longPort);

    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), selector->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(selector, &help);
    EXPECT_EQ(QToolTip::text(), "?* Select a communications port\n" + longPort);
    // The hint itself is as it always was.
    EXPECT_EQ(selector->toolTip(), "?* Select a communications port");

    selector->setCurrentText("/dev/ttyS7");
    EXPECT_EQ(selector->ShownText(), "/dev/ttyS7");
    w->hide();
}

// ---------------------------------------------------------------------------------------------
// Help viewer

TEST_F(Daily, HelpViewerGoesBackForwardAndHomeOpensOnOneClickAndFiltersTheIndex) {
    THelpViewer viewer(KESTRIX_HELP_COLLECTION);
    ASSERT_TRUE(viewer.IsReady());
    viewer.ShowContents();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    EXPECT_EQ(viewer.CurrentTitle(), "Kestrix Help");
    EXPECT_FALSE(viewer.Back->isEnabled());
    EXPECT_FALSE(viewer.Forward->isEnabled());

    // One click on a contents entry.
    QHelpContentWidget* contents = viewer.Engine()->contentWidget();
    ASSERT_TRUE(test::WaitFor([&] { return contents->model()->rowCount() > 0; }, test::RunEvents));
    contents->expandAll();
    QModelIndex logEntry;
    const QModelIndex top = contents->model()->index(0, 0);
    for (int i = 0; i < contents->model()->rowCount(top); ++i)
        if (contents->model()->index(i, 0, top).data().toString() == "The log window")
            logEntry = contents->model()->index(i, 0, top);
    ASSERT_TRUE(logEntry.isValid());
    QApplication::processEvents();
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {},
                      contents->visualRect(logEntry).center());
    EXPECT_EQ(viewer.CurrentTitle(), "The log window");

    EXPECT_TRUE(viewer.Back->isEnabled());
    viewer.Back->trigger();
    EXPECT_EQ(viewer.CurrentTitle(), "Kestrix Help");
    EXPECT_TRUE(viewer.Forward->isEnabled());
    viewer.Forward->trigger();
    EXPECT_EQ(viewer.CurrentTitle(), "The log window");
    viewer.Home->trigger();
    EXPECT_EQ(viewer.CurrentTitle(), "Kestrix Help");

    // The index, narrowed by typing; Return opens the entry, "Log window" the log's page.
    viewer.Navigation->setCurrentIndex(1);
    QTest::keyClicks(viewer.IndexFilter, "log win");
    EXPECT_EQ(viewer.Engine()->indexWidget()->model()->rowCount(), 1);
    QTest::keyClick(viewer.IndexFilter, Qt::Key_Return);
    EXPECT_EQ(viewer.CurrentTitle(), "The log window");
    viewer.IndexFilter->clear();
    EXPECT_GT(viewer.Engine()->indexWidget()->model()->rowCount(), 10);

    // Escape closes it, as it closes the log window.
    viewer.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    QTest::keyClick(viewer.Browser, Qt::Key_Escape);
    EXPECT_FALSE(viewer.isVisible());
}

TEST_F(Daily, HelpPagesOnADarkPaletteAreLightOnDark) {
    THelpViewer viewer(KESTRIX_HELP_COLLECTION);
    QPalette dark = viewer.palette();
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    viewer.setPalette(dark);
    viewer.resize(860, 600);
    viewer.ShowContents();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    const QImage page = viewer.Browser->viewport()->grab().toImage();
    // The text's pixels are light; with the pages' own dark text there would be next to none.
    long light = 0, dim = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const int l = QColor(page.pixel(x, y)).lightness();
            light += l > 170;
            dim += l < 80;
        }
    EXPECT_GT(dim, page.width() * page.height() / 2) << "the page is dark";
    EXPECT_GT(light, 2000) << "and its text is light";
    viewer.close();
}

// ---------------------------------------------------------------------------------------------
// Capture window

TEST(CapturePlace, BesideTheMainWindowOnTheScreen) {
    const QRect screen(0, 0, 1000, 700);
    const QSize window(300, 200);
    struct Case {
        QRect main;
        QPoint at;
    };
    const Case cases[] = {
        {{100, 100, 400, 300}, {508, 100}}, // on the right
        {{600, 100, 300, 300}, {292, 100}}, // no room on the right: on the left
        {{50, 100, 900, 300}, {700, 100}},  // no room on either side: the right edge
        {{100, 600, 400, 300}, {508, 500}}, // kept on the screen from below
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFCapture::BesidePosition(c.main, window, screen), c.at) << c.main.x();
}

TEST(CaptureScale, WholeMultiplesOfThePictureInScreenPixels) {
    const QSize picture(133, 66);
    struct Case {
        QSize area;
        qreal ratio;
        QRectF drawn;
    };
    const Case cases[] = {
        {{266, 132}, 1, {0, 0, 266, 132}},   {{399, 400}, 1, {0, 0, 399, 198}},
        {{350, 300}, 1, {0, 0, 266, 132}}, // 2.6 times fits: 2 times is drawn
        {{266, 132}, 2, {0, 0, 266, 132}}, // 4 screen pixels for each calculator pixel
        {{266, 132}, 1.5, {0, 0, 266, 132}}, {{300, 150}, 1.5, {0, 0, 266, 132}},
        {{100, 100}, 1, {0, 0, 100, 49}}, // smaller than the picture: shrunk
    };
    for (const Case& c : cases)
        EXPECT_EQ(TScreenView::WholeMultipleRect(picture, c.area, c.ratio), c.drawn)
            << c.area.width() << "x" << c.area.height() << " @" << c.ratio;
}

std::string BlankScreen() {
    return std::string(1091, '\0');
}

TEST_F(Daily, CaptureOpensBesideTheMainWindowFirstThenWhereTheUserPutIt) {
    QWidget main;
    main.setGeometry(60, 80, 300, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    {
        TFCapture capture(&main);
        ASSERT_TRUE(capture.ShowScreen(BlankScreen()));
        EXPECT_GT(capture.frameGeometry().left(), main.frameGeometry().right());
        EXPECT_EQ(capture.frameGeometry().top(), main.frameGeometry().top());
        capture.move(20, 400);
        ASSERT_TRUE(capture.ShowScreen(BlankScreen()));
        EXPECT_EQ(capture.pos(), QPoint(20, 400)); // a later capture leaves it there
        capture.close();                           // stores the place
    }
    TFCapture again(&main);
    ASSERT_TRUE(again.ShowScreen(BlankScreen()));
    EXPECT_EQ(again.pos(), QPoint(20, 400));
}

// ---------------------------------------------------------------------------------------------
// Dialogs and pictures

TEST_F(Daily, DialogsHaveACloseButtonOnlyAndRoomForTheirTitle) {
    QWidget main;
    TFCmStatus status(&main);
    TFDownLd instructions(&main);
    TFProperty properties(&main);
    TURLForm about(&main);
    for (QWidget* d :
         std::initializer_list<QWidget*>{&status, &instructions, &properties, &about}) {
        const Qt::WindowFlags flags = d->windowFlags();
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << d->objectName().toStdString();
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << d->objectName().toStdString();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << d->objectName().toStdString();
        EXPECT_GE(d->width(), TitleWidth(d, d->windowTitle())) << d->objectName().toStdString();
    }

    // A long title widens the status dialog, and its label and bar with it.
    const QString caption = "Copying /home/someone/calculator/backups/2026/PROGRAMS.qv";
    int width = 0, bar = 0;
    QTimer::singleShot(50, &status, [&] {
        width = status.width();
        bar = status.ProgressBar2->width();
        status.done(1);
    });
    status.Execute(caption, true);
    EXPECT_GE(width, TitleWidth(&status, caption));
    EXPECT_EQ(bar, width - (TFCmStatus::kDesignedSize.width() - 161));
    // The About box takes the main window's long title and grows to show it; Close closes it.
    main.setWindowTitle("Kestrix, QV Xmodem Connectivity Kit");
    TURLForm::SetMainWindow(&main);
    QTimer::singleShot(50, &about, [&] { about.btnClose->click(); });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    TURLForm::SetMainWindow(nullptr);
    EXPECT_GE(about.width(), TitleWidth(&about, about.windowTitle()));
    EXPECT_EQ(about.Image1->width(), about.width() + 3);
}

// How many of a picture's pixels, drawn 32 pixels wide, stand out clearly from the background
// (a contrast ratio of at least 4.5, as for text): its outline at least. The plug drawn in
// fixed greys reached only 3.1 on a dark window.
int Visible(const QIcon& icon, const QColor& background) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(background);
    QPainter p(&image);
    icon.paint(&p, QRect(0, 0, 32, 32));
    p.end();
    const double back = luminance(background);
    int standing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QColor c = image.pixelColor(x, y);
            const double l = luminance(c);
            standing += (std::max(l, back) + 0.05) / (std::min(l, back) + 0.05) >= 4.5;
        }
    return standing;
}

TEST_F(Daily, DrawnPicturesStandOutOnLightAndDarkPalettesAndAreSharpWhenScaled) {
    const QPalette saved = QApplication::palette();
    const std::pair<QColor, QColor> looks[] = {
        {QColor(0xef, 0xef, 0xef), Qt::black},                // light: window, text
        {QColor(0x2b, 0x2b, 0x2b), QColor(0xe6, 0xe6, 0xe6)}, // dark
    };
    for (const auto& [window, text] : looks) {
        QPalette p = saved;
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        QApplication::setPalette(p);
        for (int index :
             {picFolder, picDocument, picProgram, picOpenFolder, picConnect, picDisconnect}) {
            const QIcon icon = DrawnPicture(index);
            ASSERT_FALSE(icon.isNull()) << index;
            EXPECT_GE(Visible(icon, window), 60)
                << "picture " << index << " on " << window.name().toStdString();
        }
    }
    QApplication::setPalette(saved);

    // At a scale of 2 a 16-pixel picture is drawn with 32 pixels, not blown up from 16.
    const QPixmap sharp = DrawnPicture(picConnect).pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(sharp.size(), QSize(32, 32));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(16, 16));
}

} // namespace
