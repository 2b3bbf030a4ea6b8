// The main window: first start, connecting to the simulator, browsing, closing.
#include "GuiTest.h"
#include "Qvsim.h"

#include "app/FileList.h"
#include "app/Pictures.h"
#include "app/TFQVDir.h"
#include "dialogs/Settings.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TLogForm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace kestrix;
using namespace kestrix::gui;
using test::Qvsim;

namespace {

void SetPorts(const std::string& ports) {
    ::setenv("KESTRIX_EXTRA_PORTS", ports.c_str(), 1);
}

std::unique_ptr<TFQVDir> NewWindow() {
    auto w = std::make_unique<TFQVDir>();
    w->EndProgramOnClose = false;
    return w;
}

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList TreeChildren(const QTreeWidgetItem* node) {
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names << node->child(i)->text(0);
    return names;
}

QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& name) {
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == name)
            return node->child(i);
    return nullptr;
}

long Count(const Qvsim& sim, const std::string& line) {
    const auto log = sim.Log();
    return std::count(log.begin(), log.end(), line);
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        test::ClearSettings();
        SetPorts("");
    }
    void TearDown() override { ::unsetenv("KESTRIX_EXTRA_PORTS"); }
};

TEST_F(Window, FirstStartOffersAutoAndTheSortedPortsDisconnected) {
    SetPorts("/dev/pts/zeta:/tmp/sim/COM10:/tmp/sim/com2:/tmp/sim/Beta");
    auto w = NewWindow();
    EXPECT_EQ(w->windowTitle(), "Kestrix, QV Xmodem Connectivity Kit");
    EXPECT_EQ(Items(w->ComboBox1), QStringList({"Auto", "/dev/pts/zeta", "/tmp/sim/Beta",
                                                "/tmp/sim/COM10", "/tmp/sim/com2"}));
    EXPECT_EQ(w->ComboBox1->currentText(), "Auto");
    EXPECT_EQ(w->Server->Speed, "9600");
    EXPECT_EQ(w->RootNode()->text(0), "QV ?");
    EXPECT_EQ(w->TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(w->ListView1->Count(), 0);
    EXPECT_FALSE(w->Connected);
    EXPECT_FALSE(w->TreeView1->isEnabled());
    EXPECT_FALSE(w->ListView1->isEnabled());
    for (QAction* a : {w->Delete1, w->mnuRename2, w->Refresh1, w->Pastel1, w->Copy1})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(w->ToolButton4->toolTip(), "Connect");
    EXPECT_FALSE(w->IsFamilyT2());
    EXPECT_TRUE(w->btnLog->isHidden());
    EXPECT_TRUE(w->Panel1->isHidden());

    w->Files1Click();
    EXPECT_EQ(w->mnuConnect->text(), "Connect");
    EXPECT_FALSE(w->Property1->isEnabled());
    EXPECT_FALSE(w->mnuPutProject->isVisible());
    EXPECT_FALSE(w->mnuDownLoadProject->isVisible());
    for (QAction* a :
         {w->mnuDownLoadServer, w->mnuDownLoadFile, w->mnuUploadFile, w->mnuCaptureScreen})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

    // Hints of controls with help topics carry the topic marker.
    EXPECT_EQ(w->TreeView1->toolTip(), "?* Calculator directory structure");
    EXPECT_EQ(w->ListView1->toolTip(), "?* Calculator files, right click for properties or menu");
    EXPECT_EQ(w->ComboBox1->toolTip(), "?* Select a communications port");
    EXPECT_EQ(w->StatusBar2->toolTip(), "?* Last command");
}

TEST_F(Window, StoredPortSelectsOnlyAutoWithoutRegardToCase) {
    SetPorts("/tmp/sim/ttyUSB0:/tmp/sim/COM3");
    struct Case {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"auto", "Auto"},      {"AUTO", "Auto"}, {"/tmp/sim/COM3", "/tmp/sim/COM3"},
        {"/tmp/sim/com3", ""}, // device paths are case-sensitive
        {"/tmp/sim/gone", ""}, {"", ""},
    };
    for (const Case& c : cases) {
        QSettings(kOrganisation, kApplication).setValue("Port", c.stored);
        auto w = NewWindow();
        EXPECT_EQ(w->ComboBox1->currentText(), c.shown) << c.stored;
    }
}

TEST_F(Window, StoredSpeedIsUsedAndWrittenBackUnchanged) {
    QSettings(kOrganisation, kApplication).setValue("Speed", "19200");
    auto w = NewWindow();
    EXPECT_EQ(w->Server->Speed, "19200");
    w->close();
    QSettings s(kOrganisation, kApplication);
    EXPECT_EQ(s.value("Speed").toString(), "19200");
    EXPECT_EQ(s.value("Port").toString(), "Auto");
}

TEST_F(Window, AutoWithoutACalculatorSaysSoWithoutABox) {
    test::ErrorRecorder errors;
    auto w = NewWindow();
    w->ToolButton4Click();
    EXPECT_TRUE(errors.texts.isEmpty());
    EXPECT_EQ(w->StatusPanel0->text(),
              "No device detected. Check the cable connections and the calculator.");
    EXPECT_FALSE(w->Connected);
    EXPECT_EQ(w->ToolButton4->toolTip(), "Connect");
}

TEST_F(Window, PortThatCannotOpenShowsTheErrorBoxAndStaysDisconnected) {
    SetPorts("/nonexistent/calculator");
    test::ErrorRecorder errors;
    auto w = NewWindow();
    w->ComboBox1->setCurrentText("/nonexistent/calculator");
    w->ToolButton4->trigger();
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_EQ(errors.texts[0], "Error (The connectivity kit is unable to open the communication "
                               "com :/nonexistent/calculator)");
    EXPECT_FALSE(w->Connected);
    EXPECT_TRUE(w->Panel1->isHidden());
    EXPECT_FALSE(w->TreeView1->isEnabled());
}

// One connected session per family: caption, tree, list, status bar, menus, disconnect.
class Connected : public Window, public ::testing::WithParamInterface<const char*> {};

TEST_P(Connected, ShowsTheCalculatorAndDisconnects) {
    const std::string family = GetParam();
    Qvsim sim({"--family", family});
    SetPorts(sim.Port());
    test::ErrorRecorder errors;
    auto w = NewWindow();
    w->ComboBox1->setCurrentText(QString::fromStdString(sim.Port()));
    w->ToolButton4Click();
    ASSERT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    ASSERT_TRUE(w->Connected);

    EXPECT_EQ(w->RootNode()->text(0), QString::fromStdString("HOME (QV-" + family + ")"));
    EXPECT_EQ(w->IsFamilyT2(), family == "T2");
    EXPECT_EQ(w->CurrentPath, "\\");
    EXPECT_TRUE(w->TreeView1->isEnabled());
    EXPECT_EQ(w->ToolButton4->toolTip(), "Disconnect");
    // The first refresh lists the root twice: once as the focus selects it, once afresh.
    EXPECT_EQ(Count(sim, "cmd L"), 2);

    // The list holds the root's entries in the order of the listing, with kind and size.
    TXPObject* root = w->ObjectOf(w->RootNode());
    ASSERT_TRUE(root->Listed);
    ASSERT_EQ(w->ListView1->Count(), static_cast<int>(root->Children.size()));
    ASSERT_GE(w->ListView1->Count(), 7);
    QStringList names;
    for (int i = 0; i < w->ListView1->Count(); ++i) {
        const TXPObject& e = *root->Children[static_cast<std::size_t>(i)];
        names << w->ListView1->Caption(i);
        EXPECT_EQ(w->ListView1->Caption(i).toStdString(), e.Name);
        EXPECT_EQ(w->ListView1->ImageIndex(i), e.Kind);
        EXPECT_EQ(w->ListView1->SizeText(i), QString::number(e.Size));
        EXPECT_FALSE(w->ListView1->IsSelected(i));
    }
    for (const char* name : {"GAMES", "MATH", "HELLO", "NOTE", "X", "Y", "BIG"})
        EXPECT_TRUE(names.contains(name)) << name;
    const int games = static_cast<int>(names.indexOf("GAMES"));
    const int hello = static_cast<int>(names.indexOf("HELLO"));
    const int note = static_cast<int>(names.indexOf("NOTE"));
    EXPECT_EQ(w->ListView1->ImageIndex(games), picFolder);
    EXPECT_EQ(w->ListView1->ImageIndex(hello), picProgram);
    EXPECT_EQ(w->ListView1->ImageIndex(note), picDocument);
    EXPECT_EQ(TreeChildren(w->RootNode()), QStringList({"GAMES", "MATH"}));

    // Status bar: the version text and the free memory exactly as the calculator said it.
    EXPECT_EQ(w->StatusPanel0->text().toStdString(), w->Server->DeviceVersion);
    EXPECT_FALSE(w->Server->DeviceVersion.empty());
    EXPECT_TRUE(w->StatusPanel1->text().startsWith("Free Mem: "));
    EXPECT_GT(w->StatusPanel1->text().size(), 10);

    w->Files1Click();
    EXPECT_EQ(w->mnuConnect->text(), "Disconnect");
    for (QAction* a : {w->mnuDownLoadServer, w->mnuDownLoadFile, w->mnuUploadFile,
                       w->mnuCaptureScreen, w->mnuDownLoadProject})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    for (QAction* a : {w->Delete1, w->mnuRename2, w->Refresh1, w->Copy1, w->Pastel1})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

    // Selection commands and the edit menu's enabling.
    w->ListView1->SetSelected(0, true);
    w->ListView1->SetSelected(2, true);
    w->InvertSelection1Click();
    for (int i = 0; i < w->ListView1->Count(); ++i)
        EXPECT_EQ(w->ListView1->IsSelected(i), i != 0 && i != 2) << i;
    w->Files1Click();
    EXPECT_TRUE(w->Property1->isEnabled());
    w->SelectAll1Click();
    EXPECT_EQ(w->ListView1->SelectedCount(), w->ListView1->Count());

    // Disconnect: the calculator leaves its server, the view stays but is disabled.
    w->ToolButton4Click();
    EXPECT_FALSE(w->Connected);
    EXPECT_EQ(Count(sim, "quit"), 1);
    EXPECT_FALSE(w->TreeView1->isEnabled());
    EXPECT_EQ(w->ListView1->Count(), static_cast<int>(root->Children.size()));
    w->Files1Click();
    EXPECT_EQ(w->mnuConnect->text(), "Connect");
    EXPECT_TRUE(w->mnuCaptureScreen->isEnabled());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, Connected, ::testing::Values("T1", "T2"));

TEST_F(Window, DirectoriesAreListedOnceAndRefreshListsAgain) {
    Qvsim sim;
    SetPorts(sim.Port());
    test::ErrorRecorder errors;
    auto w = NewWindow();
    w->ComboBox1->setCurrentText(QString::fromStdString(sim.Port()));
    w->ConnectSelectedPort();
    ASSERT_TRUE(w->Connected);
    const long afterConnect = Count(sim, "cmd L");

    QTreeWidgetItem* games = Child(w->RootNode(), "GAMES");
    ASSERT_NE(games, nullptr);
    w->TreeView1->setCurrentItem(games);
    EXPECT_EQ(Count(sim, "cmd L"), afterConnect + 1);
    EXPECT_EQ(w->CurrentPath, "\\\\GAMES");
    QStringList shown;
    for (int i = 0; i < w->ListView1->Count(); ++i)
        shown << w->ListView1->Caption(i);
    EXPECT_TRUE(shown.contains("ARCADE"));
    EXPECT_TRUE(shown.contains("README"));
    EXPECT_EQ(TreeChildren(games), QStringList({"ARCADE"}));

    // Going back and forth shows the stored entries without asking the calculator.
    w->TreeView1->setCurrentItem(w->RootNode());
    w->TreeView1->setCurrentItem(games);
    w->TreeView1->setCurrentItem(w->RootNode());
    w->TreeView1->setCurrentItem(games);
    EXPECT_EQ(Count(sim, "cmd L"), afterConnect + 1);
    EXPECT_EQ(TreeChildren(games), QStringList({"ARCADE"}));
    EXPECT_EQ(TreeChildren(w->RootNode()), QStringList({"GAMES", "MATH"}));
    QStringList again;
    for (int i = 0; i < w->ListView1->Count(); ++i)
        again << w->ListView1->Caption(i);
    EXPECT_EQ(again, shown);

    // A refresh lists the selected directory once more and rebuilds its nodes, no duplicates.
    const long memoryBefore = Count(sim, "cmd M");
    w->Timer1->start();
    w->Timer1Click();
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(Count(sim, "cmd L"), afterConnect + 2);
    EXPECT_EQ(Count(sim, "cmd M"), memoryBefore + 1);
    EXPECT_EQ(w->TreeView1->currentItem(), games);
    EXPECT_EQ(TreeChildren(games), QStringList({"ARCADE"}));
    EXPECT_EQ(w->ListView1->Count(), shown.size());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();

    // A double click changes nothing and sends nothing.
    const auto commands = sim.LogLines("cmd ").size();
    const int rows = w->ListView1->Count();
    emit w->ListView1->doubleClicked();
    EXPECT_EQ(sim.LogLines("cmd ").size(), commands);
    EXPECT_EQ(w->ListView1->Count(), rows);
}

TEST_F(Window, TransferThreadEventsReachTheStatusDialogAndTheLog) {
    auto w = NewWindow();
    std::atomic<bool> done{false};
    std::thread thread;
    auto send = [&](const std::string& text, int kind, long long pos, long long max) {
        w->Synchronize([&, text, kind, pos, max] { w->UpdateStatus({text, kind, pos, max, 0}); });
    };
    // The thread starts once the dialog runs, as a transfer does after Execute.
    QTimer::singleShot(0, w.get(), [&] {
        thread = std::thread([&] {
            send("Sending", ekStatus, 0, 0);
            send("100 of 200", ekProgress, 100, 200);
            send("", ekFinished, 0, 0);
            // Events after the dialog closed must still be delivered while the main thread
            // waits for the end of the thread.
            send("after", ekStatus, 0, 0);
            done = true;
        });
    });
    EXPECT_EQ(w->ExecuteStatus("Copying A", true), 1);
    w->WaitUntil([&] { return done.load(); });
    thread.join();
    EXPECT_EQ(w->LogWindow->Lines(), QStringList({"Sending", "100 of 200", "", "after"}));
    EXPECT_FALSE(w->StatusDialog->isVisible());
}

TEST_F(Window, ViewMenuMarksTheListStyle) {
    auto w = NewWindow();
    w->View1Click();
    EXPECT_TRUE(w->Details1->isChecked());
    EXPECT_FALSE(w->SmallIcons1->isChecked());
    w->SmallIcons1->trigger();
    w->View1Click();
    EXPECT_TRUE(w->SmallIcons1->isChecked());
    EXPECT_FALSE(w->Details1->isChecked());
    w->List1->trigger();
    w->View1Click();
    EXPECT_TRUE(w->List1->isChecked());
    EXPECT_EQ(w->ListView1->Style(), ViewStyle::List);
    w->show();
    w->StatusBar1->trigger();
    w->View1Click();
    EXPECT_FALSE(w->StatusBar1->isChecked());
    EXPECT_TRUE(w->Toolbar1->isChecked());
    w->hide();
}

TEST_F(Window, CloseWhileConnectedSendsQuitAndSavesTheSettings) {
    Qvsim sim;
    SetPorts(sim.Port());
    test::ErrorRecorder errors;
    auto w = NewWindow();
    w->ComboBox1->setCurrentText(QString::fromStdString(sim.Port()));
    w->ConnectSelectedPort();
    ASSERT_TRUE(w->Connected);
    EXPECT_EQ(Count(sim, "quit"), 0);
    w->show();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(Count(sim, "quit"), 1);
    EXPECT_FALSE(w->Server->IsOpen());
    QSettings s(kOrganisation, kApplication);
    EXPECT_EQ(s.value("Port").toString().toStdString(), sim.Port());
    EXPECT_EQ(s.value("Speed").toString(), "9600");
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();

    // Closing while disconnected sends nothing.
    auto again = NewWindow();
    again->close();
    EXPECT_EQ(Count(sim, "quit"), 1);
}

TEST_F(Window, MainWindowPositionIsSavedWhenItEndsTheProgram) {
    {
        auto w = NewWindow();
        w->EndProgramOnClose = true;
        bool ended = false;
        QObject::connect(w.get(), &TFQVDir::ProgramEnds, [&] { ended = true; });
        w->move(210, 140);
        w->resize(640, 420);
        w->show();
        w->close();
        EXPECT_TRUE(ended);
    }
    auto w = NewWindow();
    EXPECT_EQ(w->pos(), QPoint(210, 140));
    EXPECT_EQ(w->size(), QSize(640, 420));
}

} // namespace
