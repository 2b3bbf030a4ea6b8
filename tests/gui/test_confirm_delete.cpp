// Delete asks before it removes entries from the calculator: the question names what goes (a
// folder with the count of entries the window listed), No and Escape keep everything, and
// "Do not ask again" turns the question off in the settings, after which Delete acts at once.
#include "GuiTest.h"
#include "Qvsim.h"

#include "app/DeleteQuestion.h"
#include "app/FileList.h"
#include "app/TFQVDir.h"
#include "dialogs/Settings.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kestrix;
using namespace kestrix::gui;
using test::Control;
using test::Qvsim;
using test::Row;
using test::SelectOnly;

namespace {

// Checks the wording of the delete question by itself, then drives a connected window against a
// Qvsim and watches what each answer does. A window test sets up a DeleteAnswerer, triggers the
// delete and lets the window go idle, then compares the recorded question with the list, the
// Qvsim's log and the stored setting. The answerer has to exist before the delete starts, because
// it finds the open box from a timer. The stored setting is shared state: the window tests need it
// on when they start, and one of them turns it off.
TEST(DeleteQuestion, NamesWhatGoesAndCountsAFoldersEntries) {
    struct Case {
        std::vector<DoomedEntry> doomed;
        QString text;
    };
    // Nine is the smallest number that shows the cut in the expected text: eight names are written
    // out and the ninth becomes "1 more".
    std::vector<DoomedEntry> nine;
    for (const char* n : {"A", "B", "C", "D", "E", "F", "G", "H", "I"})
        nine.push_back({n, false, -1});
    // The number is a folder's entry count: 0 reads as empty, 1 takes the singular, and -1 stands
    // for a count that is not known, hence "everything in it". The literal "\x85" "DAT" is split
    // because D and A are hex digits, which the escape would otherwise take in.
    const Case cases[] = {
        {{{"NOTE", false, -1}}, "Delete NOTE?"},
        {{{"MATH", true, 3}}, "Delete the folder MATH and its 3 entries?"},
        {{{"MATH", true, 1}}, "Delete the folder MATH and its 1 entry?"},
        {{{"MATH", true, 0}}, "Delete the empty folder MATH?"},
        {{{"GAMES", true, -1}}, "Delete the folder GAMES and everything in it?"},
        {{{"\x85"
           "DAT",
           false, -1}},
         "Delete ΣDAT?"},
        {{{"NOTE", false, -1}, {"MATH", true, 3}, {"X", false, -1}, {"GAMES", true, -1}},
         "Delete 4 items: NOTE, MATH (a folder with 3 entries), X, GAMES (a folder, with "
         "everything in it)?"},
        {nine, "Delete 9 items: A, B, C, D, E, F, G, H and 1 more?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeleteQuestionText(c.doomed), c.text) << c.text.toStdString();
}

// Answers the next delete question: records its text, ticks "Do not ask again" when asked, and
// presses the button (or Escape).
class DeleteAnswerer {
public:
    // The lambda copies the arguments, which are gone by the time the timer fires, but keeps a
    // pointer to this object for the results. The timer is a member, so no tick can come after the
    // object is destroyed.
    DeleteAnswerer(QMessageBox::StandardButton button, bool dontAsk, bool escape = false) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [=, this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer goes on ticking after an answer, so this check limits the object to one
            // question. Other modal windows are left alone.
            if (!box || box->objectName() != "DeleteQuestion" || answered)
                return;
            answered = true;
            // Everything is read, and the box ticked, before the press that closes the question.
            text = box->text();
            defaultIsNo =
                static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No);
            if (dontAsk)
                test::Control<QCheckBox>(box, "DontAskAgain")->setChecked(true);
            // With escape set, the button argument is not used.
            if (escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(button)->click();
        });
        timer_.start();
    }
    // Stays false when no question appeared, which is how a silent delete is recognised.
    bool answered = false;
    bool defaultIsNo = false;
    QString text;

private:
    QTimer timer_;
};

class ConfirmDelete : public test::WindowTest {
protected:
    // Callers compare this count before and after a delete, so evaluations logged earlier do not
    // matter.
    std::size_t Purges(const Qvsim& sim) const { return sim.LogLines("eval '").size(); }
};

TEST_F(ConfirmDelete, AsksNamingTheFolderAndItsCountAndNoOrEscapeKeepIt) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    ASSERT_TRUE(w->IsConnected());
    TFileList* list = Control<TFileList>(w, "ListView1");
    QTreeWidget* tree = Control<QTreeWidget>(w, "TreeView1");

    // MATH shown once (its 3 variables listed), then HOME again.
    QTreeWidgetItem* math = nullptr;
    for (int i = 0; i < w->RootNode()->childCount(); ++i)
        if (w->RootNode()->child(i)->text(0) == "MATH")
            math = w->RootNode()->child(i);
    ASSERT_NE(math, nullptr);
    // Showing MATH is what makes its count known: the question can then say "its 3 entries". GAMES
    // is not opened here, so its question says "everything in it".
    tree->setCurrentItem(math);
    ASSERT_TRUE(test::Idle(w));
    ASSERT_EQ(list->Count(), 3);
    // The cases select entries of the root, so the list has to show the root again.
    tree->setCurrentItem(w->RootNode());
    ASSERT_TRUE(test::Idle(w));
    ASSERT_NE(Row(list, "MATH"), -1);

    struct Case {
        QStringList selected;
        bool escape;
        QString text;
    };
    const Case cases[] = {
        {{"MATH"}, false, "Delete the folder MATH and its 3 entries?"},
        {{"MATH"}, true, "Delete the folder MATH and its 3 entries?"},
        {{"GAMES"}, false, "Delete the folder GAMES and everything in it?"},
        {{"NOTE", "X"}, false, "Delete 2 items: NOTE, X?"},
    };
    // MATH can serve two cases in a row because a refused delete leaves it in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::size_t before = Purges(sim);
        SelectOnly(list, c.selected);
        DeleteAnswerer answer(QMessageBox::No, false, c.escape);
        Control<QAction>(w, "Delete1")->trigger();
        ASSERT_TRUE(test::Idle(w));
        // Without this, a delete that asked nothing would show only as an empty text.
        ASSERT_TRUE(answer.answered);
        EXPECT_EQ(answer.text, c.text);
        EXPECT_TRUE(answer.defaultIsNo);
        EXPECT_EQ(Purges(sim), before);
        for (const QString& name : c.selected)
            EXPECT_NE(Row(list, name), -1) << name.toStdString();
    }
    // No answer changed the setting.
    EXPECT_TRUE(LoadConfirmDelete());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(ConfirmDelete, DoNotAskAgainIsStoredAndThenDeleteActsAtOnce) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    ASSERT_TRUE(w->IsConnected());
    TFileList* list = Control<TFileList>(w, "ListView1");
    QAbstractItemView* view = list->CurrentView();

    // Delete with the box ticked: the entry goes, and the setting is written as the user's
    // configuration file holds it.
    SelectOnly(list, {"NOTE"});
    {
        // The block ends this answerer before the second delete, which gets its own.
        DeleteAnswerer answer(QMessageBox::Yes, true);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
        ASSERT_TRUE(test::Idle(w));
        ASSERT_TRUE(answer.answered);
        EXPECT_EQ(answer.text, "Delete NOTE?");
    }
    EXPECT_EQ(sim.LogLines("eval 'NOTE' IFERR PURGE").size(), 1u);
    EXPECT_EQ(Row(list, "NOTE"), -1);
    EXPECT_FALSE(LoadConfirmDelete());
    {
        QSettings store(kOrganisation, kApplication);
        // Brings the file up to date before it is read directly, without going through
        // LoadConfirmDelete.
        store.sync();
        QFile file(store.fileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << store.fileName().toStdString();
        const QString conf = QString::fromUtf8(file.readAll());
        const qsizetype general = conf.indexOf("[General]");
        ASSERT_NE(general, -1) << conf.toStdString();
        // The search starts at the section header, so a key standing before it does not count.
        EXPECT_NE(conf.indexOf("ConfirmDelete=false", general), -1) << conf.toStdString();
    }

    // Off: the next delete asks nothing and goes at once.
    SelectOnly(list, {"X"});
    // Set to No so that an unexpected question would be answered and recorded, not left open
    // waiting for the user.
    DeleteAnswerer none(QMessageBox::No, false);
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_TRUE(test::Idle(w));
    EXPECT_FALSE(none.answered);
    EXPECT_EQ(sim.LogLines("eval 'X' IFERR PURGE").size(), 1u);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

// Yes alone must leave the setting on; only the ticked box may turn it off.
TEST_F(ConfirmDelete, YesWithoutTheBoxDeletesAndKeepsAsking) {
    Qvsim sim;
    test::ErrorRecorder errors;
    auto w = test::ConnectedWindow(sim.Port());
    ASSERT_TRUE(w->IsConnected());
    TFileList* list = Control<TFileList>(w, "ListView1");
    SelectOnly(list, {"Y"});
    DeleteAnswerer answer(QMessageBox::Yes, false);
    Control<QAction>(w, "Delete1")->trigger();
    ASSERT_TRUE(test::Idle(w));
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(sim.LogLines("eval 'Y' IFERR PURGE").size(), 1u);
    EXPECT_TRUE(LoadConfirmDelete());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

} // namespace
