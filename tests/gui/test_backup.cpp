// The window's backup and restore of the whole calculator (File > Back Up Calculator, Restore
// Calculator) against the simulator, and the line speed chosen in the toolbar and the File
// menu.
#include "GuiTest.h"
#include "Qvsim.h"
#include "SmallFiles.h"
#include "TempFolder.h"
#include "WaitFor.h"
#include "cli/CliRun.h"

#include "app/FileList.h"
#include "app/PortSelector.h"
#include "app/TFQVDir.h"
#include "dialogs/Settings.h"
#include "dialogs/TFTreeCopy.h"
#include "support/Utils.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <termios.h>
#include <unistd.h>

using namespace kestrix;
using namespace kestrix::gui;
using test::Answers;
using test::Control;
using test::Qvsim;
using test::TempFolder;
using test::Tree;
namespace fs = std::filesystem;

namespace {

// The demo calculator's memory as the simulator writes it out.
fs::path DumpDemo(const TempFolder& folder) {
    const fs::path tree = folder / "demo";
    Qvsim dumper({"--dump-tree", tree.string()});
    dumper.Stop();
    return tree;
}

// A part of the demo's memory, with directories two deep: what most tests copy, since every
// file of a copy costs the line's pauses.
fs::path SmallTree(const TempFolder& folder) {
    const fs::path demo = DumpDemo(folder);
    const fs::path small = folder / "small";
    fs::create_directories(small);
    for (const char* file : {"NOTE.qv", "X.qv"})
        fs::copy_file(demo / file, small / file);
    for (const char* dir : {"GAMES", "MATH"})
        fs::copy(demo / dir, small / dir, fs::copy_options::recursive);
    return small;
}

// The one folder the backup made inside chosen ("" when there is not exactly one).
fs::path MadeFolder(const std::string& chosen) {
    std::vector<fs::path> made;
    for (const auto& e : fs::directory_iterator(chosen))
        if (e.is_directory())
            made.push_back(e.path());
    return made.size() == 1 ? made.front() : fs::path();
}

// The files of a tree and none of its folders.
std::map<std::string, std::string> Files(const fs::path& root) {
    auto tree = Tree(root);
    std::erase_if(tree, [](const auto& entry) { return entry.second == "<dir>"; });
    return tree;
}

// A whole copy takes a while: every file costs the line's pauses.
bool CopyEnded(const TFQVDir& w) {
    const bool ended =
        test::WaitFor([&] { return !w.Busy(); }, std::chrono::minutes(3), test::RunEvents);
    EXPECT_TRUE(ended) << "the copy did not end";
    return ended;
}

// Runs File > Back Up (backup) or Restore with folder chosen and the question about replacing
// answered as told; returns the summary's text.
QString RunCopy(TFQVDir& w, bool backup, const std::string& folder,
                QStringList replaceAnswers = {}) {
    w.FolderDialog = [folder](const QString&, const QString&) {
        return QString::fromStdString(folder);
    };
    Answers replace("RestoreReplaceQuestion", replaceAnswers);
    Answers summary("TreeCopySummary", {"OK"});
    Control<QAction>(&w, backup ? "mnuBackup" : "mnuRestore")->trigger();
    CopyEnded(w);
    return summary.texts.value(0);
}

class Backup : public test::WindowTest {};

// The window's backup is the tool's: the same files, byte for byte, in the same folders.
TEST_F(Backup, ABackupOfTheDemoIsTheToolsBackupByteForByte) {
    TempFolder folder;
    Qvsim sim;
    const std::string byTool = folder / "tool";
    const test::CliResult tool =
        test::RunCli({"-q", "--port", sim.Port(), "backup", byTool}, sim.Port(), folder / "cfg");
    ASSERT_EQ(tool.status, 0) << tool.err;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    const std::string chosen = folder / "chosen";
    fs::create_directory(chosen);

    const QString summary = RunCopy(*w, true, chosen);
    const fs::path made = MadeFolder(chosen);
    ASSERT_FALSE(made.empty());
    const auto expected = Tree(byTool);
    EXPECT_EQ(Files(byTool).size(), 25u);
    EXPECT_EQ(Tree(made), expected);
    EXPECT_TRUE(summary.startsWith("The backup saved 25 files.")) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromStdString(made.string()))) << summary.toStdString();
    EXPECT_FALSE(summary.contains("failed")) << summary.toStdString();
    EXPECT_TRUE(w->IsConnected());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Backup, ARestoreIntoAnEmptiedCalculatorBringsItBack) {
    TempFolder folder;
    const fs::path small = SmallTree(folder);
    TempFolder empty;
    const std::string after = folder / "after";
    {
        Qvsim blank({"--tree", empty.Path(), "--dump-tree", after});
        test::ErrorRecorder errors;
        auto w = test::ConnectedWindow(blank.Port());
        // Nothing there to replace: no question (none would be answered).
        const QString summary = RunCopy(*w, false, small.string());
        EXPECT_TRUE(summary.startsWith("The restore sent 8 files to the calculator."))
            << summary.toStdString();
        EXPECT_FALSE(summary.contains("failed")) << summary.toStdString();
        EXPECT_EQ(blank.LogLines("eval 'GAMES' CRDIR").size(), 1u);
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
        // The window shows what came back.
        EXPECT_NE(test::Row(Control<TFileList>(w, "ListView1"), "GAMES"), -1);
        w.reset();
        blank.Stop();
    }
    EXPECT_EQ(Tree(after), Tree(small));
}

// A second backup into the same folder writes over nothing: it gets a folder of its own.
TEST_F(Backup, EachBackupGetsAFolderOfItsOwn) {
    TempFolder folder;
    TempFolder tree;
    StringToFile(test::Real(1), tree / "ONE.qv");
    Qvsim sim({"--tree", tree.Path()});
    auto w = test::ConnectedWindow(sim.Port());
    const std::string chosen = folder / "chosen";
    fs::create_directory(chosen);
    RunCopy(*w, true, chosen);
    const fs::path first = MadeFolder(chosen);
    ASSERT_FALSE(first.empty());
    StringToFile("mine", first.string() + "/ONE.qv");
    RunCopy(*w, true, chosen);
    std::vector<std::string> folders;
    for (const auto& e : fs::directory_iterator(chosen))
        folders.push_back(e.path().string());
    std::sort(folders.begin(), folders.end());
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(FileToString(first.string() + "/ONE.qv"), "mine");
    const std::string second = folders[0] == first.string() ? folders[1] : folders[0];
    EXPECT_EQ(FileToString(second + "/ONE.qv"), test::Real(1));
}

// A restore onto a calculator that holds variables of the same names asks first; No leaves the
// calculator as it was, Yes replaces them.
TEST_F(Backup, ARestoreAsksBeforeItReplacesVariables) {
    TempFolder folder;
    StringToFile(test::Real(7), folder / "NOTE.qv");
    StringToFile(test::Real(8), folder / "FRESH.qv");
    const struct {
        const char* answer;
        std::size_t stored; // variables the calculator stored
    } cases[] = {{"No", 0}, {"Yes", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Qvsim sim;
        auto w = test::ConnectedWindow(sim.Port());
        w->FolderDialog = [&](const QString&, const QString&) {
            return QString::fromStdString(folder.Path());
        };
        Answers replace("RestoreReplaceQuestion", {c.answer});
        Answers summary("TreeCopySummary", {"OK"});
        Control<QAction>(w, "mnuRestore")->trigger();
        CopyEnded(*w);
        ASSERT_EQ(replace.texts.size(), 1);
        EXPECT_TRUE(replace.texts[0].contains("HOME/NOTE")) << replace.texts[0].toStdString();
        EXPECT_FALSE(replace.texts[0].contains("FRESH")) << replace.texts[0].toStdString();
        EXPECT_EQ(sim.LogLines("stored ").size(), c.stored);
        EXPECT_EQ(summary.texts.size(), c.stored ? 1 : 0);
    }
}

// Cancel stops between two files: what was copied is whole, the rest is not touched, the
// summary says how far it got, and the connection goes on.
TEST_F(Backup, CancelStopsBetweenTwoFilesAndSaysWhatWasDone) {
    TempFolder folder;
    const fs::path small = SmallTree(folder);
    const struct {
        bool backup;
        const char* head; // the summary's start
    } cases[] = {{true, "Backup cancelled after saving "},
                 {false, "Restore cancelled after sending "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backup ? "backup" : "restore");
        TempFolder empty;
        const std::string after = folder / (c.backup ? "after-b" : "after-r");
        Qvsim sim({"--tree", c.backup ? small.string() : empty.Path(), "--dump-tree", after});
        // Each file whole: as the tool's backup saves it, as the calculator stores the file.
        auto expected = Tree(small);
        if (c.backup) {
            const std::string byTool = folder / "tool";
            const test::CliResult tool = test::RunCli(
                {"-q", "--port", sim.Port(), "backup", byTool}, sim.Port(), folder / "cfg");
            ASSERT_EQ(tool.status, 0) << tool.err;
            expected = Tree(byTool);
        }
        auto w = test::ConnectedWindow(sim.Port());
        const std::string chosen = folder / (c.backup ? "chosen-b" : "chosen-r");
        fs::create_directory(chosen);
        w->FolderDialog = [&](const QString&, const QString&) {
            return QString::fromStdString(c.backup ? chosen : small.string());
        };
        Answers summary("TreeCopySummary", {"OK"});
        Control<QAction>(w, c.backup ? "mnuBackup" : "mnuRestore")->trigger();
        TFTreeCopy* dialog = nullptr;
        ASSERT_TRUE(test::WaitFor(
            [&] {
                dialog = w->findChild<TFTreeCopy*>("TFTreeCopy");
                return dialog && dialog->FilesDone() >= 2;
            },
            test::RunEvents));
        Control<QPushButton>(dialog, "CancelButton")->click();
        CopyEnded(*w);
        ASSERT_EQ(summary.texts.size(), 1);
        const QString text = summary.texts[0];
        EXPECT_TRUE(text.startsWith(c.head)) << text.toStdString();
        EXPECT_TRUE(text.contains(" of 8 files.")) << text.toStdString();
        const int said = text.mid(QString(c.head).size()).section(' ', 0, 0).toInt();
        EXPECT_GE(said, 2);
        EXPECT_LT(said, 8);
        EXPECT_TRUE(w->IsConnected());
        // The connection still answers: a refresh lists the calculator.
        Control<QAction>(w, "Refresh1")->trigger();
        test::Idle(w);
        EXPECT_TRUE(w->IsConnected());
        // Every file copied is whole, and there are as many as the summary says.
        std::map<std::string, std::string> copied;
        if (c.backup) {
            copied = Tree(MadeFolder(chosen));
        } else {
            w.reset();
            sim.Stop();
            copied = Tree(after);
        }
        int files = 0;
        for (const auto& [path, bytes] : copied) {
            if (bytes == "<dir>")
                continue;
            ++files;
            ASSERT_EQ(expected.count(path), 1u) << path;
            EXPECT_EQ(bytes, expected.at(path)) << path;
        }
        EXPECT_EQ(files, said);
    }
}

// An entry that cannot be copied is named in the summary with the reason; the others go.
TEST_F(Backup, TheSummaryNamesEachEntryThatFailed) {
    TempFolder tree;
    StringToFile(test::Real(1), tree / "TOP.qv");
    fs::create_directory(tree / "A%20B");
    StringToFile(test::Real(2), tree / "A%20B/IN.qv");
    TempFolder backupOf;
    StringToFile(test::Real(3), backupOf / "GOOD.qv");
    StringToFile("not an object", backupOf / "BAD.qv");
    const struct {
        bool backup;
        std::string folder;
        const char* named; // what the summary says of the entry that failed
    } cases[] = {
        {true, tree / "chosen",
         "HOME/A B: skipped, the calculator cannot change into it (its name holds a blank)"},
        {false, backupOf.Path(), "BAD.qv: not sent: it is not a calculator object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        Qvsim sim({"--tree", tree.Path()});
        auto w = test::ConnectedWindow(sim.Port());
        fs::create_directories(c.folder);
        const QString summary = RunCopy(*w, c.backup, c.folder);
        EXPECT_TRUE(summary.contains("1 entry failed:")) << summary.toStdString();
        EXPECT_TRUE(summary.contains(c.named)) << summary.toStdString();
        EXPECT_TRUE(summary.contains(c.backup ? "The backup saved 1 file."
                                              : "The restore sent 1 file to the calculator."))
            << summary.toStdString();
    }
}

// A long path shows on one line, shortened in its middle, so that the counts below it stay in
// sight; the whole path is in its tool tip. A short one is shown as it is.
TEST(TreeCopyDialog, ALongEntryStaysOnOneLineShortenedInItsMiddle) {
    test::EnsureApplication();
    TFTreeCopy dialog(nullptr, "Back Up Calculator");
    dialog.SetTotals(2, 200);
    dialog.show();
    auto* entry = Control<QLabel>(&dialog, "EntryLabel");
    const QString shortPath = "HOME/NOTE";
    const QString longPath = "HOME/" + QString("LONGFOLDERNAME/").repeated(12) + "LASTNAME";
    for (const QString& path : {shortPath, longPath}) {
        dialog.Begin(path, 100);
        const QString shown = entry->text();
        EXPECT_FALSE(shown.contains('\n'));
        EXPECT_LE(entry->fontMetrics().horizontalAdvance(shown), entry->contentsRect().width())
            << shown.toStdString();
        EXPECT_TRUE(shown.startsWith("HOME/")) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(path == shortPath ? "NOTE" : "LASTNAME")) << shown.toStdString();
        EXPECT_EQ(shown == path, path == shortPath) << shown.toStdString();
        EXPECT_EQ(entry->toolTip(), path == shortPath ? QString() : path);
    }
}

// ---------------------------------------------------------------------------------------------
// The line speed

// The speed the pseudo-terminal is set to now, read through a descriptor of its own opened
// before the window took the port.
class LineWatch {
public:
    explicit LineWatch(const std::string& port)
        : fd_(::open(port.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    ~LineWatch() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    speed_t Speed() const {
        termios tio{};
        return fd_ >= 0 && ::tcgetattr(fd_, &tio) == 0 ? ::cfgetospeed(&tio) : B0;
    }

private:
    int fd_;
};

QString StoredSpeed() {
    return QSettings(kOrganisation, kApplication).value("Speed").toString();
}

TEST_F(Backup, AChosenSpeedIsStoredAndTheNextConnectUsesIt) {
    const struct {
        const char* how;
        std::function<void(TFQVDir&, const QString&)> choose;
    } ways[] = {
        {"toolbar",
         [](TFQVDir& w, const QString& speed) {
             auto* box = Control<QComboBox>(&w, "SpeedBox");
             const int at = box->findText(speed);
             ASSERT_GE(at, 0);
             box->setCurrentIndex(at);
             emit box->activated(at);
         }},
        {"menu",
         [](TFQVDir& w, const QString& speed) {
             Control<QAction>(&w, ("mnuSpeed" + speed.toStdString()).c_str())->trigger();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        test::ClearSettings();
        Qvsim sim({"--baud", "19200"});
        LineWatch line(sim.Port());
        test::ErrorRecorder errors;
        auto w = test::WindowOn(sim.Port());
        // The toolbar's box has a label that says what it chooses.
        EXPECT_EQ(Control<QLabel>(w, "SpeedLabel")->buddy(), Control<QComboBox>(w, "SpeedBox"));
        EXPECT_EQ(Control<QComboBox>(w, "SpeedBox")->currentText(), "9600");

        way.choose(*w, "19200");
        EXPECT_EQ(StoredSpeed(), "19200");
        EXPECT_EQ(Control<QComboBox>(w, "SpeedBox")->currentText(), "19200");
        EXPECT_TRUE(Control<QAction>(w, "mnuSpeed19200")->isChecked());
        EXPECT_FALSE(Control<QAction>(w, "mnuSpeed9600")->isChecked());
        // Not connected: the connection takes it at once.
        test::Idle(w);
        EXPECT_EQ(w->ServerView().Speed(), "19200");

        w->resize(640, 420);
        w->show();
        Control<QAction>(w, "ToolButton4")->trigger();
        test::Idle(w);
        ASSERT_TRUE(w->IsConnected()) << errors.texts.join("|").toStdString();
        EXPECT_EQ(line.Speed(), speed_t(B19200));

        // While connected the session keeps its speed; the choice is stored and the next
        // connect uses it.
        way.choose(*w, "38400");
        test::Idle(w);
        EXPECT_TRUE(w->IsConnected());
        EXPECT_EQ(line.Speed(), speed_t(B19200));
        EXPECT_EQ(StoredSpeed(), "38400");
        Control<QAction>(w, "ToolButton4")->trigger(); // disconnect
        test::Idle(w);
        Control<QAction>(w, "ToolButton4")->trigger(); // connect
        test::Idle(w);
        EXPECT_TRUE(w->IsConnected()) << errors.texts.join("|").toStdString();
        EXPECT_EQ(line.Speed(), speed_t(B38400));

        // A choice made while connected and never used is what closing keeps, and the next
        // window starts with it.
        way.choose(*w, "57600");
        w->close();
        test::Idle(w);
        w.reset();
        EXPECT_EQ(StoredSpeed(), "57600");
        auto again = test::NewWindow();
        EXPECT_EQ(Control<QComboBox>(again, "SpeedBox")->currentText(), "57600");
        EXPECT_TRUE(Control<QAction>(again, "mnuSpeed57600")->isChecked());
        EXPECT_EQ(again->ServerView().Speed(), "57600");
    }
}

// A speed written into the settings file by hand stays a choice and is written back as it was.
TEST_F(Backup, AStoredSpeedOutsideTheListStaysAChoice) {
    QSettings(kOrganisation, kApplication).setValue("Speed", "14400");
    auto w = test::NewWindow();
    auto* box = Control<QComboBox>(w, "SpeedBox");
    EXPECT_EQ(box->currentText(), "14400");
    EXPECT_TRUE(Control<QAction>(w, "mnuSpeed14400")->isChecked());
    EXPECT_EQ(LineSpeedItems("14400").count("14400"), 1);
    EXPECT_EQ(LineSpeedItems("9600").count("9600"), 1);
    w->close();
    test::Idle(w);
    EXPECT_EQ(StoredSpeed(), "14400");
}

// The port's whole name comes first on the toolbar: where the speed's box would cut it, the box
// gives way (the File menu still has the speed), and comes back when there is room.
TEST_F(Backup, TheSpeedBoxGivesWayToALongPortName) {
    const QString longPort = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    test::OfferPorts(("/dev/ttyS7:" + longPort).toStdString());
    auto w = test::NewWindow();
    auto* selector = Control<TPortSelector>(w, "ComboBox1");
    auto* speed = Control<QComboBox>(w, "SpeedBox");
    w->show();
    const int charWidth = selector->fontMetrics().averageCharWidth();
    const struct {
        QString port;
        int chars; // the window's width in characters
        bool speedShown;
    } cases[] = {
        {"/dev/ttyS7", 90, true},
        {longPort, 120, false},
        {longPort, 200, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString() + " at " + std::to_string(c.chars));
        selector->setCurrentText(c.port);
        w->resize(charWidth * c.chars, w->height());
        EXPECT_TRUE(test::WaitFor([&] { return speed->isVisibleTo(w.get()) == c.speedShown; },
                                  std::chrono::seconds(2), test::RunEvents));
        EXPECT_TRUE(test::WaitFor([&] { return selector->ShownText() == c.port; },
                                  std::chrono::seconds(2), test::RunEvents))
            << selector->ShownText().toStdString();
    }
}

} // namespace
