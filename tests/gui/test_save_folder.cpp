// Save to Folder: the selected variables as NAME.qv files and directories as folders with
// everything in them, in a folder the user picks (offered again next time); an existing file
// is asked about first; a Cancel ends the save leaving no partial file, and the end names what
// was not saved.
#include "GuiTest.h"
#include "Qvsim.h"
#include "TempFolder.h"

#include "app/FileList.h"
#include "app/TFQVDir.h"
#include "dialogs/Settings.h"
#include "dialogs/TFCmStatus.h"
#include "support/Utils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace kestrix;
using namespace kestrix::gui;
using test::Control;
using test::Qvsim;
using test::Row;
using test::SelectOnly;

namespace fs = std::filesystem;

namespace {

// Answers the boxes that open from now on, in order: each expected by its object name and
// answered with its button; records each box's text and informative text.
class Boxes {
public:
    explicit Boxes(std::vector<std::pair<QString, QMessageBox::StandardButton>> answers)
        : answers_(std::move(answers)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            names << box->objectName();
            texts << box->text();
            details << box->informativeText();
            if (next_ < answers_.size() && answers_[next_].first == box->objectName())
                box->button(answers_[next_++].second)->click();
            else
                box->reject(); // not expected: names shows it
        });
        timer_.start();
    }
    QStringList names, texts, details;

private:
    std::vector<std::pair<QString, QMessageBox::StandardButton>> answers_;
    std::size_t next_ = 0;
    QTimer timer_;
};

// Every name below folder (relative, "/"-separated), hidden ones included.
std::set<std::string> Tree(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(e.path(), folder).string());
    return names;
}

class SaveFolder : public test::WindowTest {
protected:
    // The window's folder chooser answers with folder and records where it opened.
    void ChooseFolder(TFQVDir& w, const std::string& folder) {
        w.FolderDialog = [this, folder](const QString&, const QString& start) {
            offered << start;
            return QString::fromStdString(folder);
        };
    }
    void Save(TFQVDir& w) {
        Control<QAction>(&w, "SaveToFolder1")->trigger();
        ASSERT_TRUE(test::Idle(w));
    }
    QStringList offered;
};

TEST_F(SaveFolder, VariablesBecomeQvFilesAndFoldersKeepTheirContents) {
    Qvsim sim;
    test::ErrorRecorder errors;
    test::TempFolder out;
    auto w = test::ConnectedWindow(sim.Port());
    ASSERT_TRUE(w->IsConnected());
    TFileList* list = Control<TFileList>(w, "ListView1");
    ChooseFolder(*w, out.Path());
    Boxes boxes({});

    SelectOnly(list, {"NOTE", "MATH", "X"});
    Save(*w);
    EXPECT_EQ(Tree(out.Path()), std::set<std::string>({"MATH", "MATH/PRIMES.qv", "MATH/SQ.qv",
                                                       "MATH/TAU.qv", "NOTE.qv", "X.qv"}));
    for (const char* f : {"NOTE.qv", "X.qv", "MATH/TAU.qv"})
        EXPECT_EQ(FileToString(out / f).substr(0, 6), "QVQVT1") << f;
    EXPECT_EQ(Control<QLabel>(w, "StatusPanel0")->text(),
              QString("Saved 5 files to %1.").arg(QString::fromStdString(out.Path())));
    // The folder chooser opened at home the first time, and where the last save went after.
    SelectOnly(list, {"Y"});
    Save(*w);
    EXPECT_EQ(offered, QStringList({QDir::homePath(), QString::fromStdString(out.Path())}));
    EXPECT_EQ(LoadSaveFolder(), QString::fromStdString(out.Path()));
    EXPECT_EQ(Control<QLabel>(w, "StatusPanel0")->text(),
              QString("Saved Y.qv to %1.").arg(QString::fromStdString(out.Path())));

    // Copy names its temporary files the same way, with the same bytes.
    SelectOnly(list, {"NOTE"});
    test::Finish(w->Copy1Click());
    const QStringList copied = LocalFilesOf(QApplication::clipboard()->mimeData());
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(fs::path(copied[0].toStdString()).filename(), "NOTE.qv");
    EXPECT_EQ(FileToString(copied[0].toStdString()), FileToString(out / "NOTE.qv"));
    EXPECT_TRUE(boxes.names.isEmpty()) << boxes.names.join("|").toStdString();
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(SaveFolder, NamesFollowThePcFileNamingRule) {
    test::TempFolder tree;
    {
        Qvsim demo;
        test::TempFolder got;
        auto w = test::ConnectedWindow(demo.Port());
        ChooseFolder(*w, got.Path());
        SelectOnly(Control<TFileList>(w, "ListView1"), {"X"});
        Save(*w);
        const std::string x = FileToString(got / "X.qv");
        // The simulator's own file names for ΣDAT, HIÿ∡ and a directory ∫DIR holding X.
        StringToFile(x, tree / "%85DAT.qv");
        StringToFile(x, tree / "HI%FF%80.qv");
        fs::create_directory(tree / "%84DIR");
        StringToFile(x, tree / "%84DIR/X.qv");
    }
    Qvsim sim({"--tree", tree.Path()});
    test::ErrorRecorder errors;
    test::TempFolder out;
    auto w = test::ConnectedWindow(sim.Port());
    ChooseFolder(*w, out.Path());
    SelectOnly(Control<TFileList>(w, "ListView1"), {"ΣDAT", "HIÿ∡", "∫DIR"});
    Save(*w);
    EXPECT_EQ(Tree(out.Path()), std::set<std::string>({"ΣDAT.qv", "HIÿ∡.qv", "∫DIR", "∫DIR/X.qv"}));
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(SaveFolder, AnExistingFileOrFolderIsAskedAboutFirst) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    TFileList* list = Control<TFileList>(w, "ListView1");
    using B = QMessageBox::StandardButton;
    struct Case {
        const char* what;
        QStringList selected;
        std::vector<std::pair<QString, B>> answers;
        QStringList questions;
        std::set<std::string> replaced; // of NOTE.qv, X.qv, MATH/TAU.qv
    };
    const Case cases[] = {
        {"one file, No", {"NOTE"}, {{"ReplaceQuestion", B::No}}, {"NOTE.qv"}, {}},
        {"one file, Yes", {"NOTE"}, {{"ReplaceQuestion", B::Yes}}, {"NOTE.qv"}, {"NOTE.qv"}},
        {"two files, Skip and Replace",
         {"NOTE", "X"},
         {{"ConflictQuestion", B::No}, {"ConflictQuestion", B::Yes}},
         {"NOTE.qv", "X.qv"},
         {"X.qv"}},
        {"two files, Replace All",
         {"NOTE", "X"},
         {{"ConflictQuestion", B::YesToAll}},
         {"NOTE.qv"},
         {"NOTE.qv", "X.qv"}},
        {"two files, Cancel", {"NOTE", "X"}, {{"ConflictQuestion", B::Cancel}}, {"NOTE.qv"}, {}},
        {"a folder, Yes", {"MATH"}, {{"ReplaceQuestion", B::Yes}}, {"MATH"}, {"MATH/TAU.qv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder out;
        fs::create_directory(out / "MATH");
        for (const char* f : {"NOTE.qv", "X.qv", "MATH/TAU.qv", "MATH/KEEP.txt"})
            StringToFile("old", out / f);
        ChooseFolder(*w, out.Path());
        const std::size_t gets = sim.LogLines("cmd G").size();
        Boxes boxes(c.answers);
        SelectOnly(list, c.selected);
        Save(*w);
        QStringList asked;
        for (const QString& q : c.questions)
            asked << q + " already exists. Replace it?";
        EXPECT_EQ(boxes.texts, asked);
        for (const char* f : {"NOTE.qv", "X.qv", "MATH/TAU.qv"})
            EXPECT_EQ(FileToString(out / f).substr(0, 6), c.replaced.count(f) ? "QVQVT1" : "old")
                << f;
        // What is in a folder saved over and not on the calculator stays.
        EXPECT_EQ(FileToString(out / "MATH/KEEP.txt"), "old");
        // Nothing was fetched that the answers kept.
        if (c.replaced.empty()) {
            EXPECT_EQ(sim.LogLines("cmd G").size(), gets);
        }
    }
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(SaveFolder, AFailedFileIsNamedAtTheEndAndTheOthersAreSaved) {
    Qvsim sim;
    test::ErrorRecorder errors;
    test::TempFolder out;
    auto w = test::ConnectedWindow(sim.Port());
    ChooseFolder(*w, out.Path());
    // A folder where X.qv would go and a file where the folder MATH would: neither can take
    // its place.
    fs::create_directory(out / "X.qv");
    StringToFile("old", out / "MATH");
    Boxes boxes({{"ConflictQuestion", QMessageBox::YesToAll}, {"SaveSummary", QMessageBox::Ok}});
    SelectOnly(Control<TFileList>(w, "ListView1"), {"MATH", "X", "Y"});
    Save(*w);
    ASSERT_EQ(boxes.names, QStringList({"ConflictQuestion", "SaveSummary"}));
    EXPECT_EQ(boxes.texts[1],
              QString("Saved 1 file to %1; not everything was saved.").arg(out.Path().c_str()));
    const QStringList failed = boxes.details[1].split('\n');
    ASSERT_EQ(failed.size(), 2) << boxes.details[1].toStdString();
    EXPECT_TRUE(failed[0].startsWith("MATH: ")) << failed[0].toStdString();
    EXPECT_EQ(failed[1],
              QString("X: cannot write %1/X.qv: Is a directory").arg(out.Path().c_str()));
    EXPECT_EQ(Tree(out.Path()), std::set<std::string>({"MATH", "X.qv", "Y.qv"}));
    EXPECT_EQ(FileToString(out / "MATH"), "old");
    EXPECT_TRUE(fs::is_directory(out / "X.qv"));
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(SaveFolder, CancelEndsTheSaveLeavingNoPartialFileAndNamesWhatWasNotSaved) {
    // A tree with BIG at the top, in DIR after A, alone in DIR2, and Z after them.
    test::TempFolder tree;
    {
        Qvsim demo;
        test::TempFolder got;
        auto w = test::ConnectedWindow(demo.Port());
        ChooseFolder(*w, got.Path());
        SelectOnly(Control<TFileList>(w, "ListView1"), {"X", "BIG"});
        Save(*w);
        fs::create_directory(tree / "DIR");
        fs::create_directory(tree / "DIR2");
        for (const char* f : {"BIG.qv", "DIR/BIG.qv", "DIR2/BIG.qv"})
            fs::copy_file(got / "BIG.qv", tree / f);
        for (const char* f : {"DIR/A.qv", "Z.qv"})
            fs::copy_file(got / "X.qv", tree / f);
    }
    Qvsim sim({"--tree", tree.Path(), "--baud", "9600"});
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    TFCmStatus* statusDialog = Control<TFCmStatus>(w, "FCmStatus");
    TFileList* list = Control<TFileList>(w, "ListView1");
    struct Case {
        QStringList selected;
        std::set<std::string> left;
    };
    const Case cases[] = {
        {{"DIR", "Z"}, {"DIR", "DIR/A.qv"}},
        {{"BIG", "Z"}, {}},
        // The folder made for DIR2 goes again, with no file in it.
        {{"DIR2", "Z"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.join(",").toStdString());
        if (!w->IsConnected())
            test::Finish(w->ConnectSelectedPort());
        ASSERT_TRUE(w->IsConnected());
        test::TempFolder out;
        ChooseFolder(*w, out.Path());
        // Cancel once BIG's blocks are moving, as a user would.
        bool cancelled = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (statusDialog->isVisible() && statusDialog->windowTitle().contains("BIG") &&
                statusDialog->ProgressBar2->value() > 0) {
                poll.stop();
                cancelled = true;
                statusDialog->BitBtn1->click();
            }
        });
        poll.start(20);
        Boxes boxes({{"SaveSummary", QMessageBox::Ok}});
        SelectOnly(list, c.selected);
        Save(*w);
        ASSERT_TRUE(cancelled);
        EXPECT_EQ(Tree(out.Path()), c.left);
        ASSERT_EQ(boxes.names, QStringList({"SaveSummary"}));
        EXPECT_TRUE(boxes.texts[0].contains("cancelled after 0 of 2 items"))
            << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.details[0].contains("Not saved: Z")) << boxes.details[0].toStdString();
    }
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

} // namespace
