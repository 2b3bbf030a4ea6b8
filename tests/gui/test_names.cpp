// The main window and calculator names: the calculator's characters in the list and in the
// temporary files, and the questions before a rename or a copy replaces an existing name.
#include "GuiTest.h"
#include "Qvsim.h"
#include "TempFolder.h"

#include "app/FileList.h"
#include "app/TFQVDir.h"
#include "dialogs/Settings.h"
#include "dialogs/TFProperty.h"
#include "support/Utils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace kestrix;
using namespace kestrix::gui;
using test::Control;
using test::Qvsim;
using test::Row;
using test::SelectOnly;

namespace {

// Answers the question boxes named `name` that open from now on, one answer per box, by
// clicking the button; records each box's text and default button.
class Answers : public QObject {
public:
    Answers(const QString& name, QList<QMessageBox::StandardButton> answers)
        : name_(name)
        , answers_(std::move(answers)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start();
    }
    QStringList texts;
    QList<QMessageBox::StandardButton> defaults;
    int Left() const { return static_cast<int>(answers_.size()); }

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box answered already may still be on its way out.
        if (!box || box->objectName() != name_ || answers_.isEmpty() ||
            box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        texts << box->text();
        defaults << box->standardButton(box->defaultButton());
        box->button(answers_.takeFirst())->click();
    }
    QString name_;
    QList<QMessageBox::StandardButton> answers_;
    QTimer timer_;
};

class Names : public test::WindowTest {};

std::vector<std::string> Evals(const Qvsim& sim) {
    return sim.LogLines("eval ");
}

TEST(TemporaryFiles, CarryTheCalculatorsCharacters) {
    EXPECT_EQ(TempFileName("\x85"
                           "DAT"),
              "ΣDAT.qv");
    EXPECT_EQ(TempFileName("HI\xFF\x80"), "HIÿ∡.qv");
    EXPECT_EQ(TempFileName("A\x1B"), "A%1B.qv");
}

TEST_F(Names, TheCalculatorsCharactersSurviveCopyAndPaste) {
    Qvsim demo;
    // Delete acts at once, as with its question turned off.
    SaveConfirmDelete(false);
    test::TempFolder tree;
    {
        test::TempFolder out;
        auto w = test::ConnectedWindow(demo.Port());
        ASSERT_TRUE(w->IsConnected());
        SelectOnly(Control<TFileList>(w, "ListView1"), {"X"});
        test::Finish(w->Copy1Click());
        const QStringList copied = LocalFilesOf(QApplication::clipboard()->mimeData());
        ASSERT_EQ(copied.size(), 1);
        const std::string x = FileToString(copied[0].toStdString());
        StringToFile(x, tree / "%85DAT.qv");
        StringToFile(x, tree / "HI%FF%80.qv");
        w->hide();
    }
    Qvsim sim({"--tree", tree.Path()});
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    ASSERT_TRUE(w->IsConnected());
    TFileList* list = Control<TFileList>(w, "ListView1");
    ASSERT_NE(Row(list, "ΣDAT"), -1);
    ASSERT_NE(Row(list, "HIÿ∡"), -1);

    // Properties names them as the list does.
    SelectOnly(list, {"ΣDAT", "HIÿ∡"});
    auto* properties = Control<TFProperty>(w, "FProperty");
    QStringList named;
    QTimer::singleShot(0, properties, [&] {
        for (int i = 0; i < properties->ListBox1->count(); ++i)
            named << properties->ListBox1->item(i)->text();
        properties->done(1);
    });
    w->Property1Click();
    named.sort();
    QStringList expected{"ΣDAT", "HIÿ∡"};
    expected.sort();
    EXPECT_EQ(named, expected);

    // Copied out under their own names, deleted, and pasted back: the same bytes return.
    SelectOnly(list, {"ΣDAT", "HIÿ∡"});
    test::Finish(w->Copy1Click());
    const QStringList copied = LocalFilesOf(QApplication::clipboard()->mimeData());
    ASSERT_EQ(copied.size(), 2);
    EXPECT_TRUE(copied[0].endsWith("/ΣDAT.qv")) << copied[0].toStdString();
    EXPECT_TRUE(copied[1].endsWith("/HIÿ∡.qv")) << copied[1].toStdString();
    test::Finish(w->DeleteSelection());
    test::Finish(w->Timer1Click());
    EXPECT_EQ(Row(list, "ΣDAT"), -1);
    test::Finish(w->Pastel1Click());
    EXPECT_EQ(sim.LogLines("stored HOME/\\x85DAT ").size(), 1u);
    EXPECT_EQ(sim.LogLines("stored HOME/HI\\xFF\\x80 ").size(), 1u);
    test::Finish(w->Timer1Click());
    EXPECT_NE(Row(list, "ΣDAT"), -1);

    // A typed name: the calculator's characters are sent as its bytes; a character it lacks is
    // refused, and nothing is sent.
    test::Finish(w->ListView1Edited(list->ItemAt(Row(list, "ΣDAT")), "πR2"));
    EXPECT_NE(Evals(sim).back().find("'\\x85DAT' DUP RCL SWAP PURGE '\\x87R2' STO"),
              std::string::npos)
        << Evals(sim).back();
    test::Finish(w->Timer1Click());
    const auto evals = Evals(sim).size();
    emit list->captionEdited(Row(list, "πR2"), "\x87R2", "€R2"); // as the caption editor does
    test::Idle(w);
    EXPECT_EQ(Evals(sim).size(), evals);
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_TRUE(errors.texts[0].contains("'€' (U+20AC)")) << errors.texts[0].toStdString();
    EXPECT_EQ(list->Caption(Row(list, "πR2")), "πR2");
    w->hide();
}

TEST_F(Names, RenameOntoAnExistingNameAsksAndNoSendsNothing) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    ASSERT_TRUE(w->IsConnected());
    TFileList* list = Control<TFileList>(w, "ListView1");
    const auto evals = Evals(sim).size();
    {
        Answers answers("ReplaceQuestion", {QMessageBox::No});
        test::Finish(w->ListView1Edited(list->ItemAt(Row(list, "NOTE")), "X"));
        ASSERT_EQ(answers.texts, QStringList{"X already exists. Replace it?"});
        EXPECT_EQ(answers.defaults.front(), QMessageBox::No);
    }
    EXPECT_EQ(Evals(sim).size(), evals) << "a declined rename sent something";
    EXPECT_NE(Row(list, "NOTE"), -1);

    // Names the calculator would not read as one name never reach it.
    for (const char* name : {"A B", "1A", "A'B", "A\"B", "#A", "«A»", "A,B", "(A)", "{A}", " "}) {
        emit list->captionEdited(Row(list, "NOTE"), "NOTE", name);
        test::Idle(w);
        EXPECT_EQ(Evals(sim).size(), evals) << name;
        EXPECT_NE(Row(list, "NOTE"), -1) << name;
    }
    EXPECT_EQ(errors.texts.size(), 10);

    {
        Answers answers("ReplaceQuestion", {QMessageBox::Yes});
        test::Finish(w->ListView1Edited(list->ItemAt(Row(list, "NOTE")), "X"));
        EXPECT_EQ(answers.Left(), 0);
    }
    EXPECT_NE(Evals(sim).back().find("'NOTE' DUP RCL SWAP PURGE 'X' STO"), std::string::npos);
    w->hide();
}

TEST_F(Names, PasteOntoExistingNamesAsksOncePerConflict) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    ASSERT_TRUE(w->IsConnected());
    TFileList* list = Control<TFileList>(w, "ListView1");
    SelectOnly(list, {"X", "Y"});
    test::Finish(w->Copy1Click());
    ASSERT_EQ(LocalFilesOf(QApplication::clipboard()->mimeData()).size(), 2);
    auto puts = [&] { return sim.LogLines("cmd P").size(); };

    const struct {
        QList<QMessageBox::StandardButton> answers;
        size_t sent;
        int asked;
    } cases[] = {
        {{QMessageBox::No, QMessageBox::Yes}, 1, 2}, // Skip X, Replace Y
        {{QMessageBox::YesToAll}, 2, 1},             // Replace All: one question
        {{QMessageBox::Cancel}, 0, 1},               // Cancel: nothing at all
        {{QMessageBox::No, QMessageBox::No}, 0, 2},  // Skip both
    };
    for (const auto& c : cases) {
        const auto before = puts();
        Answers answers("ConflictQuestion", c.answers);
        test::Finish(w->Pastel1Click());
        EXPECT_EQ(puts() - before, c.sent);
        EXPECT_EQ(answers.texts.size(), c.asked);
        EXPECT_EQ(answers.texts.value(0), "X already exists. Replace it?");
        // The refresh a paste asks for runs now, not inside the next paste's questions.
        if (Control<QTimer>(w, "Timer1")->isActive())
            test::Finish(w->Timer1Click());
    }
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    w->hide();
}

TEST_F(Names, DropRefusesNamesTheCalculatorCannotStoreAndSendsTheOthers) {
    Qvsim sim;
    test::TempFolder f;
    auto w = test::ConnectedWindow(sim.Port());
    ASSERT_TRUE(w->IsConnected());
    // A copy of X under a good name and under none at all.
    TFileList* list = Control<TFileList>(w, "ListView1");
    SelectOnly(list, {"X"});
    test::Finish(w->Copy1Click());
    const QString x = LocalFilesOf(QApplication::clipboard()->mimeData()).value(0);
    ASSERT_FALSE(x.isEmpty());
    ::rename(x.toStdString().c_str(), (f / "NEWX.qv").c_str());
    StringToFile(FileToString(f / "NEWX.qv"), f / "%.qv");
    test::Finish(w->DropFileTarget1Drop(
        {QString::fromStdString(f / "%.qv"), QString::fromStdString(f / "NEWX.qv")}));
    EXPECT_EQ(sim.LogLines("stored HOME/NEWX ").size(), 1u);
    EXPECT_EQ(sim.LogLines("cmd P").size(), 1u);
    const QString status =
        Control<QLabel>(w, "StatusPanel0")->toolTip() + Control<QLabel>(w, "StatusPanel0")->text();
    EXPECT_TRUE(status.contains(
        "%.qv not sent: the calculator cannot store a variable named '' (the name is empty)"))
        << status.toStdString();
    w->hide();
}

} // namespace
