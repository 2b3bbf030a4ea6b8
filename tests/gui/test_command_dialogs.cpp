// The dialogs that the window's commands open, on their own: the instruction dialog of the
// manual transfers, the properties dialog and the screen capture window.
#include "GuiTest.h"

#include "dialogs/Settings.h"
#include "dialogs/TFCapture.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TFDownLd.h"
#include "dialogs/TFProperty.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kestrix;
using namespace kestrix::gui;

namespace {

// Runs inLoop once the modal loop that start opens is running, then returns start's result.
// inLoop must close the dialog; if it is still open two seconds later it is closed by force
// and the test fails.
template <class Result>
Result RunModal(QWidget& dialog, const std::function<void()>& inLoop,
                const std::function<Result()>& start) {
    // The zero-argument callbacks run from an event loop, and none runs until start opens its
    // modal one, so a delay of 10 ms is enough to land inside it. Passing the dialog as context
    // drops the call if the dialog is destroyed first.
    QTimer::singleShot(10, &dialog, inLoop);
    bool forced = false;
    QTimer::singleShot(2000, &dialog, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            forced = true;
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->done(99);
        }
    });
    // Blocks here until the dialog is closed, so whatever inLoop recorded is ready once this
    // returns.
    const Result result = start();
    EXPECT_FALSE(forced) << "the modal window did not close";
    return result;
}

// ---------------------------------------------------------------------------------------------
// Instruction dialog

// The six instruction texts, as the user must see them (line breaks shown as new lines).
const char* const kPromptTexts[7] = {
    nullptr,
    "On the QV-T1:\n\n1.  Type ' ALPHA  X   (or any other name)\n2.  Press: Left-Shift   I/O   "
    "NXT   XRECV\n3.  The receive command should start.\n4.  Press OK below.\n\nIt is faster if "
    "you press OK then do XRECV\nbut this prompt will disappear when you press\nOK\n",
    "On the QV-T1:\n\n1.  The server should now be in the 'X' variable \n     (or name that you "
    "used)\n2.  Press VAR  then  X to place the library on the \n     stack\n3.  Type 0 (or 1)  "
    "STO  to store into port 0 (or 1)\n4.  Turn the QV-T1 off then on\n5.  Press:  right-shit   "
    "LIBRARY\n6.  The menu labeled XSRVR contains the \n     XModem Server\n",
    "Setup Calculator Screen, then\n\nOn the QV-T1S:\n   Press ON plus 1\n\nOn the QV-T2\n   "
    "Press ON plus up-arrow\n",
    "On the calculator:\n\n1.  Type  '  ALPHA  X  (or any other name)\n2.  Press (QV-T1): "
    "Left-Shift   I/O   NXT   XRECV\n     Press (QV-T2): XRECV\n3.  The receive command should "
    "start.\n4.  Press OK below.\n\nIt is faster if you press OK then do XRECV\nbut this prompt "
    "will disappear when you press\nOK\n",
    "On the calculator:\n\n1.  The file should now be in the 'X' variable \n     (or name that "
    "you used)\n",
    "On the Calculator:\n\n1.  Type ' and the name of the item to send\n2.  Press: XSEND\n3.  "
    "The send command should start.\n4.  Press OK below.\n",
};

// What the dialog looked like while a prompt was open.
struct PromptView {
    // The defaults are values that the checks reject: a view that was not filled in still says
    // that it scrolls and has an outer width of -1, so a prompt whose loop did not run cannot pass
    // as a good one.
    QString title;
    QString text;
    bool cancelShown = false;
    int okLeft = -1;
    int outerWidth = -1;
    QPoint position;
    bool scrolls = true;
};

// Gives each test a new dialog. The main window is a static setting shared by all TFDownLd
// objects, so it is cleared before the dialog is made; otherwise a window left by another test
// would change where the prompts appear.
class Instructions : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs the application object before any widget is constructed, so this comes first.
        test::EnsureApplication();
        TFDownLd::SetMainWindow(nullptr);
        dialog = std::make_unique<TFDownLd>();
    }

    // Prompts for kind; close is how the user ends it; the view is read just before.
    bool Prompt(int kind, const std::function<void(TFDownLd&)>& close, PromptView* view = nullptr) {
        // The dialog is reused from one call to the next within a test, which lets tests check
        // what one prompt leaves behind for another. The view has to be read before close runs,
        // because isVisible() on Cancel answers false as soon as the dialog itself is hidden.
        return RunModal<bool>(
            *dialog,
            [&] {
                if (view) {
                    view->title = dialog->windowTitle();
                    view->text = dialog->Memo1->toPlainText();
                    view->cancelShown = dialog->btnCancel->isVisible();
                    view->okLeft = dialog->btnOK->x();
                    view->outerWidth = dialog->frameGeometry().width();
                    view->position = dialog->frameGeometry().topLeft();
                    // A scroll bar whose maximum is 0 has nowhere to go, which means the whole
                    // text fits in that direction.
                    view->scrolls = dialog->Memo1->verticalScrollBar()->maximum() > 0 ||
                                    dialog->Memo1->horizontalScrollBar()->maximum() > 0;
                }
                close(*dialog);
            },
            [&] { return dialog->Prompt(kind); });
    }

    static void ClickOk(TFDownLd& d) { QTest::mouseClick(d.btnOK, Qt::LeftButton); }

    std::unique_ptr<TFDownLd> dialog;
};

TEST_F(Instructions, EachKindShowsItsTextAndItsButtons) {
    // Starts at 1 because entry 0 of kPromptTexts is a null pointer that keeps the index equal to
    // the kind.
    for (int kind = 1; kind <= 6; ++kind) {
        PromptView view;
        EXPECT_TRUE(Prompt(kind, ClickOk, &view)) << "kind " << kind;
        EXPECT_EQ(view.title, "Set the Calculator");
        EXPECT_EQ(view.text, QString::fromLatin1(kPromptTexts[kind])) << "kind " << kind;
        const bool offersCancel = kind == 1 || kind == 3 || kind == 4 || kind == 6;
        EXPECT_EQ(view.cancelShown, offersCancel) << "kind " << kind;
        // With Cancel beside it OK keeps its designed place; alone it is centred on the outer
        // width.
        EXPECT_EQ(view.okLeft, offersCancel ? 16 : (view.outerWidth - 75) / 2) << "kind " << kind;
        EXPECT_GT(view.outerWidth, 0);
        // Every instruction is readable at once: nothing wraps, nothing needs scrolling.
        EXPECT_FALSE(view.scrolls) << "kind " << kind;
    }
}

// Tries every way of ending the prompt on one dialog in turn, so a false answer from the close box
// is followed by a true one from OK on the next kind. That shows an answer is not carried over
// from the prompt before.
TEST_F(Instructions, OnlyOkOrReturnAnswerTrue) {
    const std::vector<std::pair<const char*, std::function<void(TFDownLd&)>>> ways = {
        {"OK button", ClickOk},
        {"Return key", [](TFDownLd& d) { QTest::keyClick(&d, Qt::Key_Return); }},
        {"Cancel button", [](TFDownLd& d) { QTest::mouseClick(d.btnCancel, Qt::LeftButton); }},
        {"Esc key", [](TFDownLd& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](TFDownLd& d) { d.close(); }},
    };
    // Matched to ways by index: a way added or moved there needs the same change here.
    const std::vector<bool> expected = {true, true, false, false, false};
    for (int kind : {1, 3, 4, 6})
        for (std::size_t i = 0; i < ways.size(); ++i)
            EXPECT_EQ(Prompt(kind, ways[i].second), expected[i])
                << "kind " << kind << ", " << ways[i].first;
    // Where OK stands alone, the close box and Esc still answer false.
    for (int kind : {2, 5}) {
        EXPECT_FALSE(Prompt(kind, [](TFDownLd& d) { d.close(); })) << "kind " << kind;
        // Index 3 is the Esc entry of ways.
        EXPECT_FALSE(Prompt(kind, ways[3].second)) << "kind " << kind;
        EXPECT_TRUE(Prompt(kind, ClickOk)) << "kind " << kind;
    }
}

// Moving OK to the centre changes the dialog itself, so a later prompt with Cancel has to put it
// back. The kinds run as 2, 3, 5 on the same dialog to cover both directions: centred, beside
// Cancel, centred again.
TEST_F(Instructions, OkGoesBackBesideCancelAfterAPromptWithoutCancel) {
    PromptView alone, beside, againAlone;
    Prompt(2, ClickOk, &alone);
    Prompt(3, ClickOk, &beside);
    Prompt(5, ClickOk, &againAlone);
    EXPECT_FALSE(alone.cancelShown);
    EXPECT_EQ(alone.okLeft, (alone.outerWidth - 75) / 2);
    // Makes sure the two places differ at all; if centring happened to give 16, the check on the
    // second prompt would prove nothing.
    EXPECT_NE(alone.okLeft, 16);
    EXPECT_TRUE(beside.cancelShown);
    EXPECT_EQ(beside.okLeft, 16);
    EXPECT_EQ(againAlone.okLeft, alone.okLeft);
}

TEST_F(Instructions, UnknownKindKeepsThePreviousTextWithOkAlone) {
    // 0 and 7 lie just outside the valid range of 1 to 6; -1 and 100 lie well outside it.
    for (int unknown : {0, 7, -1, 100}) {
        // Kind 6 is shown first because it has both a text and a Cancel button: the unknown kind
        // must then keep the first and hide the second.
        Prompt(6, ClickOk);
        PromptView view;
        EXPECT_TRUE(Prompt(unknown, ClickOk, &view)) << "kind " << unknown;
        EXPECT_EQ(view.text, QString::fromLatin1(kPromptTexts[6])) << "kind " << unknown;
        EXPECT_FALSE(view.cancelShown) << "kind " << unknown;
        EXPECT_EQ(view.okLeft, (view.outerWidth - 75) / 2) << "kind " << unknown;
    }
    // Before any prompt the text area is empty, and stays so.
    TFDownLd fresh;
    EXPECT_EQ(fresh.Memo1->toPlainText(), "");
}

TEST(InstructionsLayout, CentredButtonTruncatesTowardZero) {
    struct Case {
        int outer, button, left;
    };
    // The odd differences show the rounding: 272 - 75 = 197 gives 98, and 76 - 75 = 1 gives 0.
    // When the button is wider than the window the result is negative and still goes toward zero:
    // 70 - 75 = -5 gives -2, not -3.
    const Case cases[] = {{264, 75, 94}, {272, 75, 98}, {273, 75, 99}, {76, 75, 0}, {70, 75, -2}};
    for (const Case& c : cases)
        EXPECT_EQ(TFDownLd::CentredButtonLeft(c.outer, c.button), c.left) << c.outer;
}

TEST_F(Instructions, CentresOnTheMainWindowOrKeepsItsDesignedPlace) {
    PromptView designed;
    Prompt(3, ClickOk, &designed);
    // With no main window set there is nothing to centre on, so the dialog uses its fixed place.
    EXPECT_EQ(designed.position, kDownLdDesignedPosition);

    QWidget main;
    main.setGeometry(150, 120, 701, 503);
    main.show();
    TFDownLd::SetMainWindow(&main);
    PromptView centred;
    Prompt(3, ClickOk, &centred);
    // Both rectangles are taken with their window frames, so the centring is that of the outer
    // edges, title bar included, not of the client areas.
    const QRect frame = main.frameGeometry();
    const QSize size = dialog->frameGeometry().size();
    EXPECT_EQ(centred.position, QPoint(frame.left() + (frame.width() - size.width()) / 2,
                                       frame.top() + (frame.height() - size.height()) / 2));
    // Guards the choice of geometry above: were the centred place the same as the designed one,
    // the check before this would not show that centring took place.
    EXPECT_NE(centred.position, designed.position);
    // main is a local widget that is destroyed when the test ends, so the shared setting must not
    // go on naming it.
    TFDownLd::SetMainWindow(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Properties dialog

TEST(PropertyTexts, SizeText) {
    // The switch to KB comes after 1024, not at it, and the division drops the remainder: 2047 /
    // 1024 gives 1. KB is the largest unit, so ten megabytes and five bytes read 10240 KB.
    const std::pair<long long, const char*> cases[] = {
        {0, "0 B"},
        {1, "1 B"},
        {1024, "1024 B"},
        {1025, "1 KB"},
        {2047, "1 KB"},
        {2048, "2 KB"},
        {10 * 1024 * 1024 + 5, "10240 KB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(PropertySizeText(bytes), text) << bytes;
}

TEST(PropertyTexts, TimeText) {
    // Anything below two seconds, negative values included, is raised to two. Minutes are not
    // turned into hours: 3601 seconds is 60 minutes and 1 second.
    const std::pair<long long, const char*> cases[] = {
        {0, "0min : 2s"},   {1, "0min : 2s"},     {2, "0min : 2s"},  {-5, "0min : 2s"},
        {10, "0min : 10s"}, {59, "0min : 59s"},   {60, "1min : 0s"}, {104, "1min : 44s"},
        {125, "2min : 5s"}, {3601, "60min : 1s"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PropertyTimeText(seconds), text) << seconds;
}

TEST(PropertyTexts, EstimateFromSpeedNeverDividesByZero) {
    struct Case {
        long long bytes;
        const char* speed;
        // Empty means that no estimate can be given. That is different from 0, which is a proper
        // result for a transfer of less than one second.
        std::optional<long long> seconds;
    };
    // The speed is divided by ten to get bytes per second, and both divisions drop the remainder.
    // 9600 gives 960, so 10000 bytes take 10 seconds and 959 bytes take 0. A speed of 19 gives 1
    // byte per second and 20 gives 2, hence 1000 and 500 seconds; 9 would give 0 and so has no
    // estimate. The text must be a plain number in full: blanks around it, letters in it or a
    // value too large to hold are refused.
    const Case cases[] = {
        {1024, "9600", 1},
        {10000, "9600", 10},
        {100000, "9600", 104},
        {0, "9600", 0},
        {959, "9600", 0},
        {960, "9600", 1},
        {5000, "115200", 0},
        {1000, "10", 1000},
        {1000, "19", 1000},
        {1000, "20", 500},
        // No estimate where the line's bytes per second would be zero, negative or nonsense.
        {1000, "9", std::nullopt},
        {100, "9", std::nullopt},
        {100, "fast", std::nullopt},
        {1000, "0", std::nullopt},
        {1000, "", std::nullopt},
        {1000, "-9600", std::nullopt},
        {1000, "96OO", std::nullopt},
        {1000, " 9600", std::nullopt},
        {1000, "9600 ", std::nullopt},
        {1000, "99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EstimateSeconds(c.bytes, c.speed), c.seconds)
            << c.bytes << " bytes at \"" << c.speed << "\"";
}

// Gives each test its own dialog with no main window set, as that setting is static and would
// carry over from one test to another.
class Properties : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        TFProperty::SetMainWindow(nullptr);
        dialog = std::make_unique<TFProperty>();
    }

    // Copies the rows out as plain strings, so that a whole list can be compared at once and kept
    // after the dialog has closed.
    QStringList Lines() const {
        QStringList lines;
        for (int i = 0; i < dialog->ListBox1->count(); ++i)
            lines << dialog->ListBox1->item(i)->text();
        return lines;
    }

    std::unique_ptr<TFProperty> dialog;
};

TEST_F(Properties, EachNameHasItsTypeBesideIt) {
    const QString type = "library data";
    dialog->Fill("PROG\nDATA\nX\n", 300, EstimateSeconds(300, "9600"),
                 {"program", type, "real number"});
    // The names stay the list's texts; each type is shown beside its name.
    EXPECT_EQ(Lines(), (QStringList{"PROG", "DATA", "X"}));
    EXPECT_EQ(dialog->TypeAt(0), "program");
    EXPECT_EQ(dialog->TypeAt(1), type);
    EXPECT_EQ(dialog->TypeAt(2), "real number");
    // The list is wide enough for a name and its type, and the size and time stay right of it.
    const QFontMetrics metrics(dialog->ListBox1->font());
    EXPECT_GE(dialog->ListBox1->width(),
              metrics.horizontalAdvance("DATA") + metrics.horizontalAdvance(type) + 12);
    EXPECT_GE(dialog->Size->x(), dialog->ListBox1->geometry().right());
    EXPECT_LE(dialog->Size->geometry().right(), dialog->width());
    // Without types, nothing beside the names.
    dialog->Fill("A\n", 1, EstimateSeconds(1, "9600"));
    EXPECT_EQ(dialog->TypeAt(0), "");
}

TEST_F(Properties, FillsNamesSizeAndTime) {
    struct Case {
        QString names;
        long long bytes;
        const char* speed;
        QStringList lines;
        const char* size;
        const char* time;
    };
    // Names end at a line break; the last may lack one, as in "A\nB", and a final break adds no
    // empty row. The time shown passes through both rules tested above: 1025 bytes at 9600 are 1
    // second, shown as 2, and 100000 bytes are 104 seconds, shown as 1min : 44s.
    const Case cases[] = {
        {"X\n", 10000, "9600", {"X"}, "9 KB", "0min : 10s"},
        {"HELLO\nX\n", 1025, "9600", {"HELLO", "X"}, "1 KB", "0min : 2s"},
        {"PROG\nDATA\n\u00e9t\u00e9\n",
         100000,
         "9600",
         {"PROG", "DATA", "\u00e9t\u00e9"},
         "97 KB",
         "1min : 44s"},
        {"A\nB", 1024, "9600", {"A", "B"}, "1024 B", "0min : 2s"},
        {"", 0, "9600", {}, "0 B", "0min : 2s"},
        // A speed setting that gives no estimate still shows the names and the size.
        {"BIG\n", 2047, "0", {"BIG"}, "1 KB", "unknown"},
        {"BIG\n", 2047, "fast", {"BIG"}, "1 KB", "unknown"},
        {"ONE\n", 5, "9", {"ONE"}, "5 B", "unknown"},
    };
    for (const Case& c : cases) {
        // The same dialog is filled again for each case, so rows left from the case before would
        // show up as extra lines.
        dialog->Fill(c.names, c.bytes, EstimateSeconds(c.bytes, c.speed));
        EXPECT_EQ(Lines(), c.lines) << c.names.toStdString();
        EXPECT_EQ(dialog->Size->text(), c.size) << c.names.toStdString();
        EXPECT_EQ(dialog->Time->text(), c.time) << c.names.toStdString();
    }
    EXPECT_EQ(dialog->windowTitle(), "Properties");
}

TEST_F(Properties, GrowsForManyNamesAndCanBeResized) {
    QString names;
    for (int i = 0; i < 40; ++i)
        names += QString("V%1\n").arg(i);
    dialog->Fill(names, 100, EstimateSeconds(100, "9600"));
    dialog->show();
    // Lets the pending layout and resize events run, since the heights measured below are not
    // settled until then.
    QApplication::processEvents();
    const int rowHeight = dialog->ListBox1->sizeHintForRow(0);
    // Taller than designed, showing kNamesShown names without scrolling.
    EXPECT_GT(dialog->height(), kPropertyClientSize.height());
    EXPECT_GE(dialog->ListBox1->viewport()->height(), TFProperty::kNamesShown * rowHeight);
    // The lower limit is the designed height, not the grown one, so the user can shrink the dialog
    // again; its width cannot go below the current one.
    EXPECT_EQ(dialog->minimumSize(), QSize(dialog->width(), kPropertyClientSize.height()));
    EXPECT_GT(dialog->maximumHeight(), 1000);
    // The user makes it taller still: the list takes the room, Close stays in the corner.
    dialog->resize(dialog->width() + 50, dialog->height() + 100);
    QApplication::processEvents();
    // bottom() is the last row inside the list, so height - 9 leaves 8 free rows below it: in a
    // dialog 300 high the list ends at row 291, and rows 292 to 299 are the margin.
    EXPECT_EQ(dialog->ListBox1->geometry().bottom(), dialog->height() - 9);
    EXPECT_EQ(dialog->Button1->geometry().bottomRight(),
              QPoint(dialog->width() - 9, dialog->height() - 9));
    dialog->hide();
}

TEST_F(Properties, ShowFilesIsModalAndCentresOnTheMainWindow) {
    QWidget main;
    main.setGeometry(200, 100, 640, 480);
    main.show();
    TFProperty::SetMainWindow(&main);
    QStringList lines;
    QString size, time, title;
    QPoint position;
    QSize client;
    bool modal = false;
    // Everything about the open dialog is copied into locals inside the loop and checked after it,
    // when the dialog is closed again.
    RunModal<int>(
        *dialog,
        [&] {
            modal = QApplication::activeModalWidget() == dialog.get();
            title = dialog->windowTitle();
            lines = Lines();
            size = dialog->Size->text();
            time = dialog->Time->text();
            position = dialog->frameGeometry().topLeft();
            client = dialog->size();
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        },
        [&] {
            // 2400 gives 240 bytes per second, so 3000 bytes take 12 seconds with the remainder
            // dropped, and 3000 / 1024 gives 2 KB.
            dialog->ShowFiles("ONE\n", 3000, EstimateSeconds(3000, "2400"));
            return dialog->result();
        });
    EXPECT_TRUE(modal);
    // 1 is QDialog::Accepted, so the Close button ended the dialog; closing by force would leave
    // 99.
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(title, "Properties");
    EXPECT_EQ(client.height(), kPropertyClientSize.height());
    EXPECT_GE(client.width(), kPropertyClientSize.width());
    EXPECT_EQ(lines, QStringList{"ONE"});
    EXPECT_EQ(size, "2 KB");
    EXPECT_EQ(time, "0min : 12s");
    EXPECT_EQ(position,
              TFCmStatus::CentredOn(main.frameGeometry(), dialog->frameGeometry().size()));
    TFProperty::SetMainWindow(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Screen capture window

using Pattern = std::function<bool(int x, int y)>;

// A pattern with both corners set, diagonals, and irregular dots, so that a swapped axis, a
// shifted row or a mirrored bit order all show.
bool TestPattern(int x, int y) {
    // The far corner has to be named, since no other term sets it: 130 * 7 + 63 * 13 = 1729 leaves
    // 2 when divided by 11. The dots are uneven in x and y: at (1, 2) the sum is 33 and the pixel
    // is dark, at (2, 1) it is 27 and the pixel is light, which gives a swapped axis away.
    return (x == 0 && y == 0) || (x == 130 && y == 63) || x == y || x == 2 * y + 3 ||
           (x * 7 + y * 13) % 11 == 0;
}

// The stream of layout A: eight bands of 135 bytes, column bytes with the band's top row in
// bit 0. The spare bytes hold junk that must not show.
std::string LayoutA(const Pattern& dark) {
    // Each band has 2 leading bytes, 131 column bytes and 2 spare ones, and 8 * 135 = 1080. Pixel
    // (130, 63) is in band 7, so it goes to byte 135 * 7 + 2 + 130 = 1077, bit 7.
    std::string s(1080, '\0');
    for (int band = 0; band < 8; ++band) {
        s[135 * band] = '\x1b';
        s[135 * band + 1] = '\x5a';
        s[135 * band + 133] = '\xff';
        s[135 * band + 134] = '\xff';
        for (int x = 0; x < 131; ++x) {
            unsigned char column = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (dark(x, 8 * band + bit))
                    column |= static_cast<unsigned char>(1u << bit);
            s[static_cast<std::size_t>(135 * band + 2 + x)] = static_cast<char>(column);
        }
    }
    return s;
}

// The stream of layout B: two spare bytes, 64 rows of 17 bytes with the leftmost pixel in bit 0,
// one spare byte. The unused pixels 131 to 135 of each row are set: they must not show.
std::string LayoutB(const Pattern& dark) {
    // 2 + 64 * 17 + 1 = 1091 bytes. Pixel (130, 63) goes to byte 17 * 63 + 2 + 130 / 8 = 1089, bit
    // 130 % 8 = 2.
    std::string s(1091, '\0');
    s[0] = '\x01';
    s[1] = '\xff';
    s[1090] = '\xff';
    // Runs to 136 because 17 bytes hold that many pixels. The test for x >= 131 comes first, so
    // the pattern is not asked about columns that the screen does not have.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 136; ++x)
            if (x >= 131 || dark(x, y))
                s[static_cast<std::size_t>(17 * y + 2 + x / 8)] |= static_cast<char>(1u << (x % 8));
    return s;
}

// Compares a picture with the pattern: exactly the 131 x 64 screen, nothing round it; describes
// the first difference, empty when equal.
std::string DiffersFromPattern(const QImage& picture, const Pattern& dark) {
    if (picture.size() != QSize(131, 64))
        return "size " + std::to_string(picture.width()) + " x " + std::to_string(picture.height());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 131; ++x) {
            const QRgb want = dark(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            if ((picture.pixel(x, y) & 0xffffff) != (want & 0xffffff))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    return {};
}

// Samples a picture shown at scale times its size back to picture pixels, checking that every
// screen pixel of one block has the same colour.
QImage SampleDown(const QImage& shown, int scale, QSize pictureSize, std::string* problem) {
    // shown must be at least scale times pictureSize, and problem must point to an empty string;
    // the first uneven block is written there and later ones are ignored. The picture is completed
    // either way, from the top left pixel of each block.
    QImage picture(pictureSize, QImage::Format_RGB32);
    for (int y = 0; y < pictureSize.height(); ++y)
        for (int x = 0; x < pictureSize.width(); ++x) {
            const QRgb first = shown.pixel(scale * x, scale * y);
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    if (shown.pixel(scale * x + dx, scale * y + dy) != first && problem->empty())
                        *problem = "block " + std::to_string(x) + "," + std::to_string(y) +
                                   " is not one colour";
            picture.setPixel(x, y, first);
        }
    return picture;
}

// Starts from cleared settings and a known clipboard text. The settings are cleared before the
// window is made because its constructor restores the stored place, and the text "before" lets a
// test tell whether a capture has touched the clipboard.
class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        test::ClearSettings();
        QApplication::clipboard()->setText("before");
        window = std::make_unique<TFCapture>();
    }

    // Gives a null image when the clipboard holds text, which DiffersFromPattern then reports as a
    // wrong size.
    QImage Clipboard() const { return QApplication::clipboard()->image(); }
    QImage Shown() const {
        return window->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<TFCapture> window;
    QTemporaryDir folder;
};

TEST_F(Capture, BothLayoutsShowCopyAndSaveTheScreenPixelForPixel) {
    const std::pair<const char*, std::string> streams[] = {
        {"layout A", LayoutA(TestPattern)},
        {"layout B", LayoutB(TestPattern)},
        // Bytes beyond the layout's length are not looked at.
        {"layout A with more", LayoutA(TestPattern) + std::string(40, '\xff')},
    };
    for (const auto& [name, stream] : streams) {
        SCOPED_TRACE(name);
        window->close();
        QApplication::clipboard()->setText("before");
        ASSERT_TRUE(window->ShowScreen(stream));
        QApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(DiffersFromPattern(window->Picture(), TestPattern), "");
        EXPECT_EQ(DiffersFromPattern(Clipboard(), TestPattern), "") << "clipboard";

        // Shown at double size: each calculator pixel a 2 x 2 block.
        EXPECT_EQ(window->Image1->size(), QSize(262, 128));
        const QImage shown = Shown();
        ASSERT_EQ(shown.size(), QSize(262, 128));
        std::string problem;
        const QImage sampled = SampleDown(shown, 2, {131, 64}, &problem);
        EXPECT_EQ(problem, "");
        EXPECT_EQ(DiffersFromPattern(sampled, TestPattern), "") << "window";

        const QString path = folder.filePath(QString(name).replace(' ', '_') + ".png");
        ASSERT_TRUE(window->SavePicture(path));
        EXPECT_EQ(DiffersFromPattern(QImage(path, "PNG"), TestPattern), "") << "saved PNG";
    }
}

TEST_F(Capture, StreamsOfZerosGiveAWhitePicture) {
    const Pattern none = [](int, int) { return false; };
    // The shortened layout B stream is exactly as long as one of layout A, so length alone cannot
    // tell them apart, and its set filler bits would show as dark pixels if it were read as A. The
    // 11 bytes cut off are the last 10 of row 63, which begins at byte 1073, and the spare byte.
    const std::pair<const char*, std::string> streams[] = {
        {"zeros, layout B", std::string(1091, '\0')},
        {"ESC then zeros, layout A", '\x1b' + std::string(1079, '\0')},
        // A layout B stream a few bytes short: the missing bytes read as light pixels.
        {"layout B cut to 1080 bytes", LayoutB(none).substr(0, 1080)},
    };
    for (const auto& [name, stream] : streams) {
        ASSERT_TRUE(window->ShowScreen(stream)) << name;
        EXPECT_EQ(DiffersFromPattern(window->Picture(), none), "") << name;
        EXPECT_EQ(DiffersFromPattern(Clipboard(), none), "") << name;
    }
}

TEST_F(Capture, EmptyOrShortStreamShowsNothingAndLeavesTheClipboard) {
    // An empty stream, a lone first byte and a layout A stream that lacks a single byte of its
    // 1080.
    for (const std::string& stream :
         {std::string(), std::string(1, '\x1b'), LayoutA(TestPattern).substr(0, 1079)}) {
        EXPECT_FALSE(window->ShowScreen(stream)) << stream.size() << " bytes";
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(window->Picture().isNull());
        EXPECT_EQ(QApplication::clipboard()->text(), "before");
        // Without a picture there is nothing to write, and SavePicture says so by its result.
        EXPECT_FALSE(window->SavePicture(folder.filePath("none.png")));
    }
    // After a good capture, a short stream keeps the last screen where it was.
    ASSERT_TRUE(window->ShowScreen(LayoutB(TestPattern)));
    EXPECT_FALSE(window->ShowScreen(LayoutB(TestPattern).substr(0, 500)));
    EXPECT_EQ(DiffersFromPattern(window->Picture(), TestPattern), "");
}

TEST_F(Capture, EnlargedWindowScalesWithoutDistortionFromTheTopLeft) {
    ASSERT_TRUE(window->ShowScreen(LayoutA(TestPattern)));
    // Three times the width fits; the height then leaves a band below the picture.
    window->resize(window->size() + QSize(399, 400) - window->Image1->size());
    QApplication::processEvents();
    ASSERT_EQ(window->Image1->size(), QSize(399, 400));
    EXPECT_EQ(window->Image1->PictureRect(), QRect(0, 0, 393, 192));
    const QImage shown = Shown();
    std::string problem;
    EXPECT_EQ(DiffersFromPattern(SampleDown(shown, 3, {131, 64}, &problem), TestPattern), "");
    EXPECT_EQ(problem, "");
    const QRgb background = window->Image1->palette().color(QPalette::Window).rgb();
    for (int y = 192; y < 400; y += 17)
        for (int x = 0; x < 399; x += 19)
            ASSERT_EQ(shown.pixel(x, y), background) << x << "," << y;
    for (int y = 0; y < 192; y += 17)
        ASSERT_EQ(shown.pixel(396, y), background) << "right of the picture, " << y;

    // The next capture puts back the double size.
    ASSERT_TRUE(window->ShowScreen(LayoutB(TestPattern)));
    QApplication::processEvents();
    EXPECT_EQ(window->Image1->size(), QSize(262, 128));
}

TEST(CaptureLayout, ProportionalRectKeepsTheAspectAnchoredTopLeft) {
    struct Case {
        QSize area;
        QRect drawn;
    };
    // The tighter direction sets the scale. In 600 x 132 the height allows twice the size, hence
    // 266 wide; in 100 x 100 the width decides, and 66 * 100 / 133 = 49.6 is cut to 49. An area
    // without width gives an empty rectangle.
    const Case cases[] = {
        {{266, 132}, {0, 0, 266, 132}}, {{399, 400}, {0, 0, 399, 198}},
        {{600, 132}, {0, 0, 266, 132}}, {{100, 100}, {0, 0, 100, 49}},
        {{133, 66}, {0, 0, 133, 66}},   {{0, 50}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TScreenView::ProportionalRect({133, 66}, c.area), c.drawn)
            << c.area.width() << " x " << c.area.height();
}

TEST_F(Capture, CopyPutsThePictureOnTheClipboardAgain) {
    ASSERT_TRUE(window->ShowScreen(LayoutB(TestPattern)));
    // ShowScreen has already copied the picture, so it is replaced here; only the menu command can
    // bring it back.
    QApplication::clipboard()->setText("something else");
    window->mnuCopy->trigger();
    EXPECT_EQ(DiffersFromPattern(Clipboard(), TestPattern), "");
    EXPECT_EQ(window->mnuCopy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
}

TEST_F(Capture, SaveAsAsksForAFileAndWritesThePng) {
    ASSERT_TRUE(window->ShowScreen(LayoutA(TestPattern)));
    const QString path = folder.filePath("screen-copy");
    bool asked = false;
    QString suffix;
    // Waits for the save dialog, types the name as a user would (without the extension) and
    // presses Save; gives up after two seconds.
    QTimer poll;
    int tries = 0;
    // The trigger below does not return while the save dialog is open, so the dialog has to be
    // handled from a timer that fires inside its modal loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // More than 200 ticks of 10 ms is the two seconds. Any other modal window is closed
            // then, so that the trigger can return and the test can fail.
            if (++tries > 200) {
                poll.stop();
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
            }
            return;
        }
        poll.stop();
        asked = true;
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        suffix = dialog->defaultSuffix();
        // "fileNameEdit" is the object name that Qt's own file dialog gives its name field.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(path);
        // Called by name because accept() is not public in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll.start(10);
    window->mnuSaveAs->trigger();
    ASSERT_TRUE(asked);
    EXPECT_EQ(suffix, "png");
    // The dialog adds the extension the user left out.
    EXPECT_EQ(DiffersFromPattern(QImage(path + ".png", "PNG"), TestPattern), "")
        << QDir(folder.path()).entryList(QDir::Files).join(", ").toStdString();
}

TEST_F(Capture, CloseHidesAndStoresThePositionHidden) {
    ASSERT_TRUE(window->ShowScreen(LayoutB(TestPattern)));
    window->move(123, 87);
    QApplication::processEvents();
    // The place is read back, not taken from the move, because the window system may put the
    // window somewhere other than asked.
    const QPoint where = window->pos();
    const QSize size = window->size();
    window->mnuClose->trigger();
    EXPECT_FALSE(window->isVisible());
    {
        // The default of -1 makes a missing entry fail the checks, in particular that for Visible,
        // where the stored value must be 0.
        PositionStore store("ScreenCapture");
        EXPECT_EQ(store.ReadInteger("Visible", -1), 0);
        EXPECT_EQ(store.ReadInteger("Left", -1), where.x());
        EXPECT_EQ(store.ReadInteger("Top", -1), where.y());
        EXPECT_EQ(store.ReadInteger("Width", -1), size.width());
    }
    // The next start restores the place but keeps the window hidden until a capture.
    TFCapture next;
    EXPECT_FALSE(next.isVisible());
    EXPECT_EQ(next.pos(), where);
    ASSERT_TRUE(next.ShowScreen(LayoutA(TestPattern)));
    EXPECT_TRUE(next.isVisible());
    EXPECT_EQ(next.windowTitle(), "Screen capture");
    EXPECT_EQ(next.Image1->toolTip(), "Calculator Screen Image");
}

} // namespace
