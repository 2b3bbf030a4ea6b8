// The dialogs on their own: the status dialog and its log, window positions, help rules and
// the help collection, the About box.
#include "GuiTest.h"

#include "app/ErrorDisplay.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/Settings.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TLogForm.h"
#include "dialogs/TURLForm.h"
#include "dialogs/TWindowPosSave.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace kestrix;
using namespace kestrix::gui;

namespace {

// Fixture for the status dialog tests. The log is built before the dialog and is not handed to it,
// yet the tests expect every event given to the dialog to show up in the log's lines.
class Dialogs : public ::testing::Test {
protected:
    // The application object must exist before the first widget, and the settings are cleared so
    // that nothing stored by another test shapes these windows.
    void SetUp() override {
        test::EnsureApplication();
        test::ClearSettings();
        main = std::make_unique<QWidget>();
        log = std::make_unique<TLogForm>(main.get());
        status = std::make_unique<TFCmStatus>(main.get());
    }

    // Runs steps one after the other inside the dialog's modal loop, then returns Execute's
    // result. A step that leaves the dialog open lets the next run; the test fails if the
    // dialog is still open after the last step plus a grace period.
    int ExecuteWith(std::vector<std::function<void()>> steps, bool showCancel = true) {
        // The timers are queued before Execute because Execute blocks until the dialog closes; its
        // modal loop is what fires them. Steps are 10 ms apart, so the first runs at 10 ms and the
        // third at 30 ms.
        for (std::size_t i = 0; i < steps.size(); ++i)
            QTimer::singleShot(static_cast<int>(10 * (i + 1)), status.get(), steps[i]);
        bool timedOut = false;
        // The fallback that keeps a stuck dialog from hanging the run. With one step it is due at
        // 10 * 2 + 2000 = 2020 ms.
        QTimer::singleShot(static_cast<int>(10 * (steps.size() + 1)) + 2000, status.get(), [&] {
            if (status->isVisible()) {
                timedOut = true;
                // The dialog refuses to close while its button is disabled, so the button is
                // enabled first. The result 99 cannot be mistaken for 1 (finished) or 2
                // (cancelled).
                status->BitBtn1->setEnabled(true);
                status->done(99);
            }
        });
        const int result = status->Execute("Copying X", showCancel);
        EXPECT_FALSE(timedOut) << "the dialog did not close";
        return result;
    }

    // Feeds an event straight to the dialog on the calling thread, so a test can read the changed
    // label, bar or button on its next line.
    void Event(const std::string& text, EventKind kind, long long position = 0, long long max = 0) {
        status->UpdateStatus(TransferEvent{text, kind, position, max, 0});
    }

    // Members are destroyed in reverse order, so the dialog and the log go before the parent
    // widget. With main declared last, its destructor would delete both children and the
    // unique_ptrs would then delete them again.
    std::unique_ptr<QWidget> main;
    std::unique_ptr<TLogForm> log;
    std::unique_ptr<TFCmStatus> status;
};

TEST_F(Dialogs, StatusShowsEachKindAndFinishesWithResultOne) {
    // Each event overwrites the same label, so its text is copied out after each one and compared
    // once the dialog has closed.
    QString label0, label1, label2, label4;
    int barValue = -1, barMax = -1;
    bool cancelAfterZero = true, cancelAfterOne = false;
    const int result = ExecuteWith({
        [&] {
            EXPECT_EQ(status->windowTitle(), "Copying X");
            EXPECT_TRUE(status->BitBtn1->isVisible());
            EXPECT_EQ(status->ProgressBar2->maximum(), 1);
            Event("Bad block", EventKind::Error);
            label0 = status->Label1->text();
            Event("Sending", EventKind::Status);
            label1 = status->Label1->text();
            // The label and the log both get the text with CR LF turned into LF. Position and
            // maximum go to the bar unscaled: 512 of 2048, not 25 of 100.
            Event("512 of 2048\r\n25 %\r\n96 bytes/s", EventKind::Progress, 512, 2048);
            label2 = status->Label1->text();
            barValue = status->ProgressBar2->value();
            barMax = status->ProgressBar2->maximum();
            // The text of a CancelEnable event is the switch itself, but it is also shown and
            // logged like any other, which is why the label ends up as "1".
            Event("0", EventKind::CancelEnable);
            cancelAfterZero = status->BitBtn1->isEnabled();
            Event("1", EventKind::CancelEnable);
            cancelAfterOne = status->BitBtn1->isEnabled();
            label4 = status->Label1->text();
            Event("", EventKind::Finished);
        },
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(label0, "Bad block");
    EXPECT_EQ(label1, "Sending");
    EXPECT_EQ(label2, "512 of 2048\n25 %\n96 bytes/s");
    EXPECT_EQ(barValue, 512);
    EXPECT_EQ(barMax, 2048);
    EXPECT_FALSE(cancelAfterZero);
    EXPECT_TRUE(cancelAfterOne);
    EXPECT_EQ(label4, "1");
    // Every text reaches the log, the empty one of the finish included.
    EXPECT_EQ(log->Lines(),
              QStringList({"Bad block", "Sending", "512 of 2048\n25 %\n96 bytes/s", "0", "1", ""}));
}

TEST_F(Dialogs, CancelEnableTakesOnlyTheExactTextOne) {
    struct Case {
        const char* text;
        bool enabled;
    };
    const Case cases[] = {{"1", true}, {"0", false}, {"", false}, {"true", false}, {"11", false}};
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a step that did not run fails the check
        // instead of passing by luck.
        bool enabled = !c.enabled;
        ExecuteWith({[&] {
            Event(c.text, EventKind::CancelEnable);
            enabled = status->BitBtn1->isEnabled();
            // Four of the five cases leave the button disabled, and a finish is refused in that
            // state. Without this line those dialogs would stay open until the fallback closed
            // them.
            Event("1", EventKind::CancelEnable);
            Event("", EventKind::Finished);
        }});
        EXPECT_EQ(enabled, c.enabled) << "text \"" << c.text << "\"";
    }
}

TEST_F(Dialogs, CloseAndFinishAreRefusedWhileCancelIsDisabled) {
    bool openAfterClose = false, openAfterEsc = false, openAfterFinish = false;
    // A refused finish is not remembered. After "0" the close, Escape and Finished are all
    // ignored; "1" then only enables the button and leaves the dialog open, so the last close ends
    // it with 2 and not with 1.
    const int result = ExecuteWith({
        [&] { Event("0", EventKind::CancelEnable); },
        [&] {
            status->close();
            openAfterClose = status->isVisible();
            QTest::keyClick(status.get(), Qt::Key_Escape);
            openAfterEsc = status->isVisible();
            Event("", EventKind::Finished);
            openAfterFinish = status->isVisible();
        },
        [&] { Event("1", EventKind::CancelEnable); },
        [&] { status->close(); },
    });
    EXPECT_TRUE(openAfterClose);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_TRUE(openAfterFinish);
    EXPECT_EQ(result, 2);
}

TEST_F(Dialogs, CancelButtonEscAndCloseBoxAllReturnTwo) {
    // Each way takes the dialog as a parameter, since these lambdas capture nothing and the table
    // stays independent of the fixture.
    const std::vector<std::pair<const char*, std::function<void(TFCmStatus&)>>> ways = {
        {"button", [](TFCmStatus& d) { QTest::mouseClick(d.BitBtn1, Qt::LeftButton); }},
        {"escape", [](TFCmStatus& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](TFCmStatus& d) { d.close(); }},
    };
    // The init capture copies the function under a new name, because C++17 does not let a lambda
    // capture a structured binding directly.
    for (const auto& [name, cancel] : ways)
        EXPECT_EQ(ExecuteWith({[&, fn = cancel] { fn(*status); }}), 2) << name;
}

TEST_F(Dialogs, HiddenCancelStillLetsTheCloseBoxCancel) {
    bool visible = true, enabled = false;
    // Passing false hides the button but leaves it enabled. The enabled state, not the visibility,
    // decides whether the dialog may close, so the close box still cancels with 2.
    const int result = ExecuteWith({[&] {
                                       visible = status->BitBtn1->isVisible();
                                       enabled = status->BitBtn1->isEnabled();
                                       status->close();
                                   }},
                                   false);
    EXPECT_FALSE(visible);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(result, 2);
}

TEST_F(Dialogs, EventsWhileHiddenOnlyReachTheLog) {
    // A finish that arrives while the dialog is hidden neither shows it nor carries over: the
    // Execute further down still opens and runs its step.
    Event("late", EventKind::Finished);
    Event("", EventKind::Status);
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(log->Lines(), QStringList({"late", ""}));
    // Each Execute starts afresh: nothing of the previous transfer shows.
    QString label = "x";
    // Neither "x" nor -1 is a value a fresh dialog shows, so both checks also prove that the step
    // ran.
    int value = -1;
    ExecuteWith({[&] {
        label = status->Label1->text();
        value = status->ProgressBar2->value();
        Event("", EventKind::Finished);
    }});
    EXPECT_EQ(label, "");
    EXPECT_EQ(value, 0);
}

TEST(Centring, TruncatesTowardZero) {
    struct Case {
        QRect main;
        QSize dialog;
        QPoint expected;
    };
    // Each row is main window (x, y, width, height), dialog size and expected corner. First row:
    // 100 + (500 - 200) / 2 = 250 and 200 + (300 - 100) / 2 = 300. Last row: -300 + (10 - 13) / 2
    // = -301 and -40 + (10 - 17) / 2 = -43, where rounding down would give -302 and -44.
    const Case cases[] = {
        {{100, 200, 500, 300}, {200, 100}, {250, 300}},
        {{100, 200, 201, 301}, {200, 100}, {100, 300}}, // +1 and +201 halve downward
        {{100, 200, 100, 100}, {200, 100}, {50, 200}},  // 100 narrower: 50 to the left
        {{100, 200, 195, 95}, {200, 100}, {98, 198}},   // -5 moves by -2, not -3
        {{-300, -40, 10, 10}, {13, 17}, {-301, -43}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFCmStatus::CentredOn(c.main, c.dialog), c.expected)
            << c.main.width() << "x" << c.main.height();
}

TEST_F(Dialogs, StatusCentresOnTheMainWindowWhenShown) {
    main->setGeometry(400, 300, 100, 95);
    TFCmStatus::SetMainWindow(main.get());
    QPoint at;
    ExecuteWith({[&] {
        at = status->frameGeometry().topLeft();
        Event("", EventKind::Finished);
    }});
    // The main window is a static setting that outlasts this test, while the widget does not. Left
    // set, it would point a later dialog at a destroyed widget.
    TFCmStatus::SetMainWindow(nullptr);
    const QRect m = main->frameGeometry();
    EXPECT_EQ(at, TFCmStatus::CentredOn(m, status->frameGeometry().size()));
    // Repeats the horizontal sum by hand, so the test does not rest on CentredOn alone.
    EXPECT_EQ(at.x(), m.left() + (m.width() - status->frameGeometry().width()) / 2);
}

// ---------------------------------------------------------------------------------------------

class Positions : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        test::ClearSettings();
    }
};

TEST_F(Positions, RoundTripOfASizeableWindowAndAListedControl) {
    {
        // The block destroys this form before the second one loads, so whatever the second gets
        // has come from the settings.
        QWidget form;
        form.setObjectName("Form");
        auto* panel = new QWidget(&form);
        panel->setObjectName("Panel1");
        panel->setGeometry(7, 9, 50, 40);
        form.setGeometry(-2000, 123, 444, 333);
        TWindowPosSave save(&form);
        save.SubKey = "Probe";
        // Spelled in lower case on purpose: the control is matched whatever the case, and its keys
        // still carry the object's own name, as in Panel1Width.
        save.ImportantComponents = {"panel1"};
        save.Save();
    }
    QSettings raw(kOrganisation, kPositionApplication);
    raw.beginGroup("Probe");
    EXPECT_EQ(raw.value("Left").toString(), "-2000");
    EXPECT_EQ(raw.value("Width").toString(), "444");
    // The form was not shown, hence "0". The panel is "1" all the same: its own hidden flag is
    // what counts, as isVisible() is false for any child of a hidden window.
    EXPECT_EQ(raw.value("Visible").toString(), "0");
    EXPECT_EQ(raw.value("Panel1Width").toString(), "50");
    EXPECT_EQ(raw.value("Panel1Visible").toString(), "1");
    // Flipped by hand so that the load has a state to change; a new panel is not hidden by itself.
    raw.setValue("Panel1Visible", "0");
    raw.endGroup();
    raw.sync();

    QWidget form;
    auto* panel = new QWidget(&form);
    panel->setObjectName("Panel1");
    const QFont designed = form.font();
    TWindowPosSave load(&form);
    load.SubKey = "Probe";
    load.ImportantComponents = {"Panel1"};
    load.Load(true, true);
    // Off the screen: brought back onto it, at the height it had.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form.x(), screen.left());
    EXPECT_EQ(form.y(), 123);
    EXPECT_EQ(form.size(), QSize(444, 333));
    EXPECT_EQ(panel->geometry(), QRect(7, 9, 50, 40));
    // isHidden() is the telling check here, since isVisible() would be false anyway while the form
    // is not shown.
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(form.font(), designed); // the stored font is the one it had
}

TEST_F(Positions, MissingOrBadValuesKeepTheDesign) {
    QSettings raw(kOrganisation, kPositionApplication);
    raw.beginGroup("Bad");
    // None of these parses as a whole number, and Height is missing altogether. Each one leaves
    // the form's own value in place, and "yes" does not count as visible.
    raw.setValue("Left", "12a");
    raw.setValue("Top", "");
    raw.setValue("Width", "--3");
    raw.setValue("Visible", "yes");
    raw.endGroup();
    raw.sync();
    QWidget form;
    form.setGeometry(10, 20, 300, 200);
    TWindowPosSave load(&form);
    load.SubKey = "Bad";
    load.Load(true, true);
    EXPECT_EQ(form.geometry(), QRect(10, 20, 300, 200));
    EXPECT_FALSE(form.isVisible());

    TWindowPosSave none(&form);
    none.SubKey = "NeverWritten";
    none.Load(true, true);
    EXPECT_EQ(form.geometry(), QRect(10, 20, 300, 200));
}

TEST_F(Positions, FixedSizeWindowKeepsItsSizeAndNonWindowOwnerDoesNothing) {
    {
        // Plants a size the dialog must ignore, together with a position and a visibility it must
        // accept.
        PositionStore store("Fixed");
        store.WriteInteger("Width", 900);
        store.WriteInteger("Height", 700);
        store.WriteInteger("Left", 5);
        store.WriteString("Visible", "2");
    }
    QDialog dialog;
    dialog.setFixedSize(208, 110);
    TWindowPosSave load(&dialog);
    load.SubKey = "Fixed";
    load.Load(true, true);
    EXPECT_EQ(dialog.size(), QSize(208, 110));
    // Left 5, moved no further than its frame takes to stay on the screen.
    EXPECT_LE(std::abs(dialog.x() - 5), dialog.geometry().x() - dialog.frameGeometry().x());
    EXPECT_TRUE(dialog.isVisible()); // 2 counts as true
    dialog.hide();

    // Empties the store so that the keys checked next can only come from Save. Otherwise the
    // planted Width of 900 would still be there.
    test::ClearSettings();
    load.Save();
    QSettings raw(kOrganisation, kPositionApplication);
    EXPECT_TRUE(raw.contains("Fixed/Left"));
    EXPECT_FALSE(raw.contains("Fixed/Width"));

    QWidget form;
    // A widget with a parent is not a window, so Save has no position to record and does not even
    // create the group.
    auto* child = new QWidget(&form);
    TWindowPosSave onChild(child);
    onChild.SubKey = "Child";
    onChild.Save();
    EXPECT_FALSE(raw.childGroups().contains("Child"));
}

TEST(Decimal, OnlyPlainDecimalNumbers) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // The limits of a 32-bit int are accepted and one above the maximum is refused. The minimum is
    // written as -2147483647 - 1 because 2147483648 does not fit an int before the minus is
    // applied.
    const Case cases[] = {{"0", true, 0},
                          {"-11", true, -11},
                          {"2147483647", true, 2147483647},
                          {"-2147483648", true, -2147483647 - 1},
                          {"2147483648", false, 0},
                          {"", false, 0},
                          {"-", false, 0},
                          {" 5", false, 0},
                          {"5 ", false, 0},
                          {"+5", false, 0},
                          {"1e3", false, 0}};
    for (const Case& c : cases) {
        // A start value found in no row, so a parse that reports success without storing its
        // number is caught.
        int v = 12345;
        EXPECT_EQ(ParseDecimal(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// ---------------------------------------------------------------------------------------------

TEST(Help, MarkersFollowTheContextNumber) {
    struct Case {
        int context;
        const char* marker;
    };
    // The marker is not a single threshold: the star appears at 5000, is absent at 24000 and is
    // back at 125000. The exact switching points above 15000 are not pinned by these rows.
    const Case cases[] = {{0, ""},       {1, ""},         {3, "? "},
                          {4999, "? "},  {5000, "?* "},   {15000, "?* "},
                          {24000, "? "}, {125000, "?* "}, {125001, "?* "}};
    for (const Case& c : cases)
        EXPECT_EQ(HintMarker(c.context), c.marker) << c.context;
}

TEST(Help, PopupTextsAreFoundByNumber) {
    // Mixes CR LF with bare LF, has a blank line before the next topic, which must not end up in
    // the text, and ends without a line break.
    const QByteArray source = ".topic 12\r\nFirst line\r\nsecond line\r\n\r\n.topic 1234\n"
                              "Popup 1234\n.topic 77\nlast";
    EXPECT_EQ(PopupTextFrom(source, 12), "First line\nsecond line");
    EXPECT_EQ(PopupTextFrom(source, 1234), "Popup 1234");
    EXPECT_EQ(PopupTextFrom(source, 77), "last");
    // 1 is the start of both 12 and 1234, so a match on the beginning of the number would wrongly
    // find a text here.
    EXPECT_EQ(PopupTextFrom(source, 1), "");
}

TEST(Help, CollectionHasTheContentsTheTopicsAndThePopups) {
    test::EnsureApplication();
    THelpViewer viewer(KESTRIX_HELP_COLLECTION);
    // Stops here if the collection did not open, since every later check reads from it.
    ASSERT_TRUE(viewer.IsReady());
    viewer.ShowContents();
    EXPECT_EQ(viewer.CurrentTitle(), "Kestrix Help");
    const std::pair<int, const char*> topics[] = {{125000, "The calculator's files"},
                                                  {125001, "Connecting to the calculator"},
                                                  {125002, "The status bar"}};
    for (const auto& [context, title] : topics) {
        EXPECT_TRUE(viewer.ShowTopic(context)) << context;
        EXPECT_EQ(viewer.CurrentTitle(), title) << context;
        EXPECT_FALSE(viewer.Browser->toPlainText().isEmpty());
    }
    // An unknown number is reported by the return value for a topic and by an empty text for a
    // popup.
    EXPECT_FALSE(viewer.ShowTopic(125009));
    EXPECT_TRUE(viewer.PopupText(121000).startsWith("Pick the serial port"));
    EXPECT_EQ(viewer.PopupText(4), "");
    viewer.close();
}

// ---------------------------------------------------------------------------------------------

TEST(About, VersionLabelAppendsTheVersion) {
    test::EnsureApplication();
    const QString version = QString::fromStdString(VersionText());
    ASSERT_TRUE(version.startsWith("Version ")) << version.toStdString();
    TVersionLabel label;
    label.SetCaption("");
    EXPECT_EQ(label.text(), version);
    // The caption is only the prefix: the label shows it followed by the version, while Caption()
    // gives back the prefix alone.
    label.SetCaption("Kit ");
    EXPECT_EQ(label.text(), "Kit " + version);
    EXPECT_EQ(label.Caption(), "Kit ");
}

TEST(About, BoxTakesTheMainCaptionAndCentresOnIt) {
    test::EnsureApplication();
    QWidget main;
    main.setWindowTitle("Kestrix, QV Xmodem Connectivity Kit");
    main.setGeometry(100, 100, 301, 200);
    TURLForm box;
    // Without a main window the box keeps its own title; the main window's title and position are
    // taken when it is shown. The reset right after show() therefore does not undo them.
    EXPECT_EQ(box.windowTitle(), "Ombrel connectivity kit");
    EXPECT_EQ(box.VersionLabel1->text(), " " + QString::fromStdString(VersionText()));
    TURLForm::SetMainWindow(&main);
    box.show();
    TURLForm::SetMainWindow(nullptr);
    EXPECT_EQ(box.windowTitle(), "Kestrix, QV Xmodem Connectivity Kit");
    EXPECT_EQ(box.frameGeometry().topLeft(),
              TFCmStatus::CentredOn(main.frameGeometry(), box.frameGeometry().size()));
    EXPECT_TRUE(box.FPUrlLabel1->text().contains(kMakerUrl));
    // The licence, linked to its text, in sight beside the Close button.
    EXPECT_TRUE(box.LicenceLabel->text().contains("GNU GPL version 3 or later"))
        << box.LicenceLabel->text().toStdString();
    EXPECT_TRUE(box.LicenceLabel->text().contains("https://gnu.org/licenses/gpl.html"));
    EXPECT_TRUE(box.LicenceLabel->isVisible());
    EXPECT_TRUE(box.rect().contains(box.LicenceLabel->geometry()));
    EXPECT_FALSE(box.LicenceLabel->geometry().intersects(box.btnClose->geometry()));
    // The label is at least as wide as its text asks for, so the licence line is not cut off.
    EXPECT_LE(box.LicenceLabel->sizeHint().width(), box.LicenceLabel->width());
}

TEST(ErrorBox, PeriodOnlyAfterCharactersThatSortAfterIt) {
    struct Case {
        const char* message;
        const char* shown;
    };
    // The last character decides. ')' and '!' sort before '.' in ASCII and '.' equals it, so
    // nothing is added; 'y' and '5' sort after it and get a period. CR LF becomes LF as well.
    const Case cases[] = {
        {"Error (The connectivity kit is unable to open the communication com :/dev/x)",
         "Error (The connectivity kit is unable to open the communication com :/dev/x)"},
        {"Connection error.\r\nPlease check your connections.",
         "Connection error.\nPlease check your connections."},
        {"Out of memory", "Out of memory."},
        {"Value 5", "Value 5."},
        {"Done!", "Done!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(KestrixError(c.message)), c.shown) << c.message;
    // The second argument of the error is the detail, returned apart from the message and without
    // an added period.
    EXPECT_EQ(ErrorBoxDetail(KestrixError("x", "add yourself to dialout")),
              "add yourself to dialout");
}

} // namespace
