// The main window's manual-mode commands against the simulator: sending a file or the server
// library to the calculator's XRECV, receiving from its XSEND, the screen capture, and the
// project commands of a host program. A scripted user answers every modal window.
#include "GuiTest.h"
#include "Qvsim.h"
#include "TempFolder.h"

#include "app/TFQVDir.h"
#include "dialogs/TFCapture.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TFDownLd.h"
#include "dialogs/TLogForm.h"
#include "objfile/FixObj.h"
#include "support/PromptTexts.h"
#include "support/Utils.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kestrix;
using namespace kestrix::gui;
using test::Control;
using test::NewWindow;
using test::OfferPorts;
using test::Qvsim;
using test::TempFolder;
using test::WindowOn;
namespace fs = std::filesystem;

// Readable failures for Qt's strings.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// Google Test finds PrintTo by argument-dependent lookup, so the overloads for Qt's types stand in
// the global namespace, where those types live, and not in the unnamed one below.
void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{' << list.join(" | ").toStdString() << '}';
}

namespace {

// The kind of instruction prompt whose text the dialog shows (0: none of the six).
int KindOf(const QString& shown) {
    // The prompt texts hold CR LF line ends, while a plain text edit hands its text back with LF
    // alone, so each candidate is converted before the comparison.
    for (int kind = 1; kind <= 6; ++kind) {
        const std::string& text = PromptText(kind);
        if (QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))
                .replace("\r\n", "\n") == shown)
            return kind;
    }
    // A text that matches no prompt turns up as "prompt 0" in User::seen, so a test that compares
    // the list fails visibly instead of taking it for a known prompt.
    return 0;
}

// Plays the user at the modal windows a command opens. Each dialog that opens is answered
// once its modal loop runs (a single-shot timer finds the active modal widget): instruction
// prompts with OK or Cancel as answerPrompt says, message boxes with OK, status dialogs are
// left to run (atStatus may start the calculator's side; cancelStatus presses Cancel). What it
// saw is kept in seen, in order. A window left open for longer than patience is closed by
// force and recorded as "forced".
class User : public QObject {
public:
    // The filter sits on the application and so sees the events of all its widgets. A User
    // therefore needs the application to exist already, and one User at a time should be alive, or
    // two would answer the same dialog.
    User() { qApp->installEventFilter(this); }
    ~User() override { qApp->removeEventFilter(this); }

    // Returning true presses OK and false presses Cancel. The tests' lambdas refer to local
    // variables, which must outlive the User.
    std::function<bool(int kind)> answerPrompt = [](int) { return true; };
    // Runs when a status dialog has entered its modal loop, before cancelStatus is applied, so a
    // test can have the calculator start sending and still cancel the transfer at once.
    std::function<void()> atStatus;
    bool cancelStatus = false;
    std::function<void(QFileDialog&)> atFileDialog;
    QStringList seen;
    int patienceMs = 5000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // Dialogs embedded in another widget are not windows of their own and are left alone.
            // The event itself is passed on, so watching does not change how the dialog is shown.
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
                QPointer<QDialog> shown = dialog;
                // The Show event comes before the dialog's modal loop runs, so the answer has to
                // wait. With this as the timer's context, a User that is destroyed first takes the
                // pending call with it, and the QPointer turns null if the dialog goes first.
                QTimer::singleShot(20, this, [this, shown] { Answer(shown); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Answer(QPointer<QDialog> dialog) {
        // This also ends the polling below for a dialog that is closed or destroyed without ever
        // becoming the active modal widget, such as one shown with show().
        if (!dialog || !dialog->isVisible())
            return;
        if (QApplication::activeModalWidget() != dialog) {
            // Not yet in its modal loop: look again shortly.
            QTimer::singleShot(20, this, [this, dialog] { Answer(dialog); });
            return;
        }
        // The time limit is set before the dialog is answered, because the answer may leave it
        // open: a status dialog is left to run, and a file dialog callback can return without
        // closing its dialog.
        Watch(dialog);
        if (auto* prompt = qobject_cast<TFDownLd*>(dialog.data())) {
            // The kind is worked out from the text the user would read, not from a number held by
            // the program, so a prompt with the wrong text is noticed.
            const int kind = KindOf(prompt->Memo1->toPlainText());
            seen << "prompt " + QString::number(kind);
            (answerPrompt(kind) ? prompt->btnOK : prompt->btnCancel)->click();
        } else if (auto* status = qobject_cast<TFCmStatus*>(dialog.data())) {
            seen << "status " + status->windowTitle();
            // The calculator's side starts before Cancel is pressed. In the other order a cancel
            // test would never have data on its way when the transfer is stopped.
            if (atStatus)
                atStatus();
            if (cancelStatus)
                status->BitBtn1->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(dialog.data())) {
            seen << "box " + box->windowTitle() + ": " + box->text();
            // A box without an OK button is rejected, so that it cannot block the command until
            // patience runs out.
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        } else if (auto* files = qobject_cast<QFileDialog*>(dialog.data())) {
            seen << "file dialog " + files->windowTitle();
            if (atFileDialog)
                atFileDialog(*files);
            else
                files->reject();
        } else {
            // The class name goes into seen, so a window the test did not foresee shows up in the
            // comparison, and rejecting it lets the command go on to its end.
            seen << QString("unexpected ") + dialog->metaObject()->className();
            dialog->reject();
        }
    }

    // Closes the dialog by force if it is still open after patience.
    void Watch(QPointer<QDialog> dialog) {
        // The same dialog object may be shown several times, and an earlier timer must not close a
        // later showing. The first showing gets 1 and the second 2; when the first timer fires it
        // still holds 1, finds 2 in the map and does nothing.
        const int generation = ++generation_[dialog.data()];
        QTimer::singleShot(patienceMs, this, [this, dialog, generation] {
            // The null check comes first, since the QPointer may have been cleared in the meantime
            // and dialog.data() would then look up the wrong key.
            if (dialog && dialog->isVisible() && generation_[dialog.data()] == generation) {
                seen << "forced";
                dialog->done(QDialog::Rejected);
            }
        });
    }

    std::map<QDialog*, int> generation_;
};

// Counts whole lines, not parts of them, so the text must match the simulator's log line exactly,
// including any size at its end.
long Count(const Qvsim& sim, const std::string& line) {
    const auto log = sim.Log();
    return std::count(log.begin(), log.end(), line);
}

// An object file of the older family holding one string of n characters: 8-byte header,
// prologue 02A2C, length field (5 nibbles, counting itself), 2 nibbles per character.
std::string StringObjectFile(int n) {
    // For n = 300 the length is 5 + 600 = 605 nibbles, or 0x25D. The prologue's five nibbles are
    // not part of it.
    const unsigned length = 5 + 2 * static_cast<unsigned>(n);
    std::string file = "QVQVT1R";
    file += '\0';
    // Both five-nibble fields are stored lowest nibble first: 02A2C becomes C, 2, A, 2, 0, and the
    // length 0x25D becomes D, 5, 2, 0, 0.
    const unsigned nibbles[10] = {0xC,
                                  0x2,
                                  0xA,
                                  0x2,
                                  0x0,
                                  length & 15,
                                  (length >> 4) & 15,
                                  (length >> 8) & 15,
                                  (length >> 12) & 15,
                                  (length >> 16) & 15};
    // The first nibble of each pair goes into the low half of the byte. For n = 300 the five bytes
    // are 2C 2A D0 25 00; the middle one holds the prologue's last nibble and the length's first.
    for (int i = 0; i < 10; i += 2)
        file += static_cast<char>(nibbles[i] | (nibbles[i + 1] << 4));
    // Ten nibbles take five bytes and each character one, so the whole file has 8 + 5 + n bytes,
    // 313 for n = 300. The tests rely on this exact size, without any padding.
    for (int i = 0; i < n; ++i)
        file += static_cast<char>('A' + i % 26);
    return file;
}

// An object whose walk cannot end: a string whose length field reaches far beyond the file.
std::string MalformedObjectFile() {
    std::string file = "QVQVT1R";
    file += '\0';
    // Read low nibble first, the bytes give the prologue 02A2C and the length FFFFF, which is
    // 1048575 nibbles, while just 40 characters follow. The file is 8 + 5 + 40 = 53 bytes long, so
    // it fits in one 128-byte block.
    file += std::string("\x2C\x2A\xF0\xFF\xFF", 5);
    file += std::string(40, 'Z');
    return file;
}

// "" when picture is exactly the pattern (a 131 x 64 bitmap, set pixels dark), pixel for pixel,
// with nothing round it; otherwise the first difference.
std::string DiffersFromPattern(const QImage& picture, const QImage& pattern) {
    // The pattern is measured first, so that a pattern file that failed to load is not blamed on
    // the picture. Together the two size checks keep the pixel coordinates below within both
    // images.
    if (pattern.size() != QSize(131, 64))
        return "pattern is not 131 x 64";
    if (picture.size() != QSize(131, 64))
        return "picture is " + std::to_string(picture.width()) + " x " +
               std::to_string(picture.height());
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 131; ++x) {
            // The pattern's pixels are reduced to dark or light at half brightness, and the
            // picture must then have pure black or pure white there; a grey pixel from smoothing
            // or scaling counts as a difference.
            const bool dark = qGray(pattern.pixel(x, y)) < 128;
            const QRgb want = dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            // The mask drops the alpha byte, which may differ between image formats, for example
            // after a trip through the clipboard.
            if ((picture.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    return "";
}

class Manual : public test::WindowTest {
protected:
    // Replaces the window's file dialogs: each returns answer and records its title and filter.
    void ChooseFiles(TFQVDir& w, const QString& answer) {
        // The answer is captured by value because the window calls the function long after
        // ChooseFiles has returned. An empty answer stands for a dialog the user cancelled.
        auto dialog = [this, answer](const QString& title, const QString& filter) {
            dialogs << title + " | " + filter;
            return answer;
        };
        // Both dialogs get the same function, so a test tells which command asked from the
        // recorded title, not from which of the two was called.
        w.OpenDialog1 = dialog;
        w.SaveDialog1 = dialog;
    }

    QStringList dialogs;
};

const QString kQtFilter = "QV Files (*.QV *.qv);;All Files (*)";

TEST(ManualTexts, FilterInQtSyntaxAndDecompileErrorText) {
    struct Case {
        const char* windows;
        const char* qt;
    };
    // Semicolons between patterns become blanks. A pattern in capitals gains its lower-case form
    // unless that is already there: "*.PBM" adds "*.pbm", "*.txt;*.TXT" stays as it is, and the
    // lower-case "*.png" gains nothing.
    const Case cases[] = {
        {kQvFileFilter, "QV Files (*.QV *.qv);;All Files (*)"},
        {"Text (*.txt)|*.txt;*.TXT", "Text (*.txt *.TXT)"},
        {"Pictures|*.png; *.PBM", "Pictures (*.png *.PBM *.pbm)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtFileFilter(c.windows), c.qt) << c.windows;
    // This text has CR LF line ends. In the message box that shows it after an upload the same
    // lines are separated by LF alone, so the two expected texts differ on purpose.
    EXPECT_EQ(DecompileErrorText("/home/u/x.qv"),
              "/home/u/x.qv\r\nCannot decompile this file.\r\nLength has been left with "
              "padding.\r\nFile may still be ok.");
}

// ---------------------------------------------------------------------------------------------
// Download File

struct DownloadCase {
    // Also serves as the last part of the test's name, where Google Test accepts letters, digits
    // and underscores only, so no blanks here.
    const char* what;
    std::vector<std::string> simArgs;
    bool arrives;
};

// Has to stand in the same namespace as DownloadCase, or Google Test would not find it and would
// print the parameter as raw bytes.
void PrintTo(const DownloadCase& c, std::ostream* out) {
    *out << c.what;
}

// Manual is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base class.
class DownloadFile : public Manual, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadFile, SendsTheChosenFileInSmallBlocksThenPrompts) {
    const DownloadCase& c = GetParam();
    TempFolder folder;
    const std::string file = folder / "long string.qv";
    const std::string object = StringObjectFile(300);
    {
        // FixObjectSize changes the string it is given, hence the copy. If it trimmed or refused
        // the test's object, the sizes expected further down would be wrong for reasons unrelated
        // to the transfer.
        std::string copy = object;
        ASSERT_TRUE(FixObjectSize(copy));
        ASSERT_EQ(copy, object) << "the test object's own size must walk exactly";
    }
    StringToFile(object, file);

    Qvsim sim(c.simArgs, true);
    auto w = WindowOn(sim.Port());
    test::ErrorRecorder errors;
    ChooseFiles(*w, QString::fromStdString(file));
    User user;
    bool connectedDuring = false;
    // The calculator's XRECV starts once the status dialog is up, which is after the prompt was
    // accepted. The connection state is noted at that moment because it is false again when the
    // command ends.
    user.atStatus = [&] {
        connectedDuring = w->IsConnected();
        sim.Control("xrecv COPY");
    };
    // Opening the File menu is what brings its items up to date, so this call comes before the
    // test asks whether the item is enabled.
    w->Files1Click();
    ASSERT_TRUE(Control<QAction>(w, "mnuDownLoadFile")->isEnabled());
    Control<QAction>(w, "mnuDownLoadFile")->trigger();
    test::Idle(w);
    const std::string answer = sim.WaitForAnswer();

    EXPECT_EQ(dialogs, QStringList({"Download File to Calculator | " + kQtFilter}));
    // An ASSERT, because the next lines index the first two entries and later ones use them as
    // expected values.
    ASSERT_GE(user.seen.size(), 2);
    EXPECT_EQ(user.seen[0], "prompt 4");
    EXPECT_TRUE(user.seen[1].startsWith("status Copying ")) << user.seen[1].toStdString();
    EXPECT_TRUE(connectedDuring) << "the port is shown in use while the blocks move";
    EXPECT_FALSE(w->IsConnected());
    EXPECT_TRUE(w->ServerView().IsOpen()) << "the port stays open after a manual transfer";
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();

    const auto blocks = sim.LogLines("block-in");
    ASSERT_FALSE(blocks.empty());
    // The blocks must be numbered from 1 without gaps, each of 128 bytes and not the 1024 that the
    // protocol's larger blocks hold. A block sent twice would break the sequence.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i], "block-in " + std::to_string(i + 1) + " 128 1");
    if (c.arrives) {
        EXPECT_EQ(answer, "qvsim: ok xrecv COPY");
        // The first two entries were checked above and are repeated as their own expected values,
        // so what this adds is that "prompt 5" follows and nothing comes after it.
        EXPECT_EQ(user.seen, QStringList({user.seen[0], user.seen[1], "prompt 5"}));
        // Rounds up to whole blocks: 313 bytes need (313 + 127) / 128 = 3. The stored size
        // expected next is 313 again, not the 384 bytes that three blocks carry.
        EXPECT_EQ(blocks.size(), (object.size() + 127) / 128);
        EXPECT_EQ(Count(sim, "stored HOME/COPY " + std::to_string(object.size())), 1);
    } else {
        EXPECT_NE(answer.find("qvsim: failed xrecv COPY"), std::string::npos) << answer;
        // After a failed transfer the list ends with the status dialog: the prompt that tells the
        // user how to go on must not appear.
        EXPECT_EQ(user.seen.size(), 2) << user.seen.join("|").toStdString();
        EXPECT_TRUE(sim.LogLines("stored").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, DownloadFile,
    ::testing::Values(DownloadCase{"arrives", {}, true},
                      DownloadCase{"calculatorCancels", {"--cancel-after", "1"}, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Manual, DownloadFileEndsWithNothingSentWhenDeclinedOrOnAuto) {
    struct Case {
        const char* what;
        bool chooseFile;
        bool confirm;
        bool autoPort;
        QStringList seen;
    };
    // The cases follow the order of the command's steps: choosing a file, confirming the prompt,
    // checking the port. Each stops one step later than the one before, which shows in how many
    // windows were seen.
    const Case cases[] = {
        {"open dialog cancelled", false, true, false, {}},
        {"prompt cancelled", true, false, false, {"prompt 4"}},
        {"port Auto",
         true,
         true,
         true,
         {"prompt 4", "box Com Setting Error: Com port cannot be auto for this operation"}},
    };
    TempFolder folder;
    const std::string file = folder / "x.qv";
    StringToFile(StringObjectFile(10), file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qvsim sim({}, true);
        auto w = WindowOn(sim.Port());
        if (c.autoPort)
            Control<TPortSelector>(w, "ComboBox1")->setCurrentText("Auto");
        test::ErrorRecorder errors;
        ChooseFiles(*w, c.chooseFile ? QString::fromStdString(file) : QString());
        User user;
        user.answerPrompt = [&](int) { return c.confirm; };
        // Not expected to run in these cases. If a transfer began by mistake, the calculator would
        // take part and leave block-in lines, which the checks below would find.
        user.atStatus = [&] { sim.Control("xrecv COPY"); };
        Control<QAction>(w, "mnuDownLoadFile")->trigger();
        test::Idle(w);
        EXPECT_EQ(user.seen, c.seen) << user.seen.join("|").toStdString();
        EXPECT_FALSE(w->ServerView().IsOpen());
        EXPECT_FALSE(w->IsConnected());
        EXPECT_TRUE(sim.LogLines("block-in").empty());
        EXPECT_TRUE(sim.LogLines("start").empty());
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    }
}

// The window's own file dialogs: titles, filters, and the save dialog's suffix and question.
TEST_F(Manual, FileDialogsOfTheWindow) {
    TempFolder folder;
    const std::string existing = folder / "there.qv";
    StringToFile(StringObjectFile(4), existing);
    OfferPorts("");
    auto w = NewWindow();

    User user;
    QFileDialog::FileMode openMode = QFileDialog::AnyFile;
    QStringList openFilters;
    // The settings are copied out because the dialog belongs to the window's function and cannot
    // be looked at after it has returned.
    user.atFileDialog = [&](QFileDialog& d) {
        openMode = d.fileMode();
        openFilters = d.nameFilters();
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
        d.reject();
    };
    // Cancelled in the real dialog: no prompt follows.
    Control<QAction>(w, "mnuDownLoadFile")->trigger();
    test::Idle(w);
    EXPECT_EQ(user.seen, QStringList({"file dialog Download File to Calculator"}));
    EXPECT_EQ(openMode, QFileDialog::ExistingFile);
    EXPECT_EQ(openFilters, QStringList({"QV Files (*.QV *.qv)", "All Files (*)"}));

    // The user types a name without the extension: the save dialog adds ".qv".
    user.seen.clear();
    QString suffix;
    bool confirms = false;
    user.atFileDialog = [&](QFileDialog& d) {
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(d.nameFilters(), QStringList({"QV Files (*.QV *.qv)", "All Files (*)"}));
        suffix = d.defaultSuffix();
        // The option is a negative one, so the dialog asks before overwriting when it is not set.
        confirms = !d.testOption(QFileDialog::DontConfirmOverwrite);
        d.setDirectory(QString::fromStdString(folder.Path()));
        // "fileNameEdit" is the object name inside Qt's own file dialog; a native dialog of the
        // desktop has no such child. The ASSERT then leaves this callback only, and the dialog
        // stays open until User closes it by force.
        auto* name = d.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("upload");
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        // It runs the dialog's own checks on the typed name, including adding the default suffix.
        QMetaObject::invokeMethod(&d, "accept");
    };
    const QString chosen = w->SaveDialog1("Upload File to PC", QtFileFilter(kQvFileFilter));
    EXPECT_EQ(user.seen, QStringList({"file dialog Upload File to PC"}));
    EXPECT_EQ(suffix, "qv");
    EXPECT_TRUE(confirms);
    EXPECT_EQ(chosen.toStdString(), folder / "upload.qv");

    // Choosing an existing file in the open dialog hands back its path.
    user.seen.clear();
    user.atFileDialog = [&](QFileDialog& d) {
        auto* name = d.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // A full path in the name field overrides the folder the dialog is showing, so
        // setDirectory is not needed here.
        name->setText(QString::fromStdString(existing));
        QMetaObject::invokeMethod(&d, "accept");
    };
    EXPECT_EQ(w->OpenDialog1("Download File to Calculator", kQtFilter).toStdString(), existing);
    EXPECT_EQ(user.seen, QStringList({"file dialog Download File to Calculator"}));
}

// ---------------------------------------------------------------------------------------------
// Download Server

TEST_F(Manual, DownloadServerSendsTheLibraryThenExplainsTheInstall) {
    TempFolder folder;
    const std::string library = folder / "ZIdivU1.qv";
    const std::string object = StringObjectFile(200);
    StringToFile(object, library);

    Qvsim sim({}, true);
    auto w = WindowOn(sim.Port());
    // The default is checked before it is replaced: the library is looked for beside the
    // executable. The test then points the window at a file of its own and so needs no installed
    // library.
    EXPECT_EQ(w->ServerLibrary, ExeDir() + "/ZIdivU1.qv");
    w->ServerLibrary = library;
    test::ErrorRecorder errors;
    User user;
    user.atStatus = [&] { sim.Control("xrecv X"); };
    Control<QAction>(w, "mnuDownLoadServer")->trigger();
    test::Idle(w);
    EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok xrecv X");
    ASSERT_EQ(user.seen.size(), 3) << user.seen.join("|").toStdString();
    EXPECT_EQ(user.seen[0], "prompt 1");
    EXPECT_EQ(user.seen[1].toStdString(), "status Copying " + library);
    EXPECT_EQ(user.seen[2], "prompt 2");
    EXPECT_EQ(Count(sim, "stored HOME/X " + std::to_string(object.size())), 1);
    // The blanks round 128 make it match the size as a whole word, not digits within another
    // number.
    for (const auto& block : sim.LogLines("block-in"))
        EXPECT_NE(block.find(" 128 "), std::string::npos) << block;
    EXPECT_FALSE(w->IsConnected());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Manual, DownloadServerWithoutTheLibraryNamesItsPath) {
    TempFolder folder;
    const std::string library = folder / "ZIdivU1.qv"; // never created
    Qvsim sim({}, true);
    auto w = WindowOn(sim.Port());
    w->ServerLibrary = library;
    test::ErrorRecorder errors;
    User user;
    user.atStatus = [&] { sim.Control("xrecv X"); };
    Control<QAction>(w, "mnuDownLoadServer")->trigger();
    test::Idle(w);
    EXPECT_NE(sim.WaitForAnswer().find("qvsim: failed xrecv X"), std::string::npos);

    // The transfer's own report, in the status dialog and the log ...
    const QString openError =
        QString::fromStdString("Error (Unable to open file " + library + " 2)");
    EXPECT_TRUE(Control<TLogForm>(w, "LogForm")->Lines().contains(openError))
        << Control<TLogForm>(w, "LogForm")->Lines().join("|").toStdString();
    // ... then one box that says which file is missing, and no further prompt.
    EXPECT_EQ(user.seen.size(), 2) << user.seen.join("|").toStdString();
    EXPECT_EQ(user.seen.value(0), "prompt 1");
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_EQ(errors.texts[0].toStdString(),
              "Cannot read the XModem server library " + library + ".");
    // The first text names the file for the user, while the details must also contain its folder.
    // Exactly one error was asserted above, so index 0 exists if both lists are filled together.
    EXPECT_TRUE(errors.details[0].contains(QString::fromStdString(folder.Path())));
    EXPECT_TRUE(sim.LogLines("block-in").empty());
    EXPECT_TRUE(sim.LogLines("stored").empty());
    EXPECT_FALSE(w->IsConnected());
}

TEST_F(Manual, DownloadServerEndsAfterPromptOneWhenDeclinedOrOnAuto) {
    TempFolder folder;
    const std::string present = folder / "ZIdivU1.qv";
    StringToFile(StringObjectFile(20), present);
    // Shared by the two cases on Auto: with and without the library the outcome must be the same,
    // because the port is refused before the missing file is mentioned.
    const QStringList refused = {
        "prompt 1", "box Com Setting Error: Com port cannot be auto for this operation"};
    struct Case {
        const char* what;
        bool confirm;
        bool autoPort;
        bool libraryPresent;
        QStringList seen;
    };
    const Case cases[] = {
        {"prompt cancelled", false, false, true, {"prompt 1"}},
        {"port Auto", true, true, true, refused},
        // Nothing was tried, so nothing is said about the library either.
        {"port Auto, library missing", true, true, false, refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qvsim sim({}, true);
        auto w = WindowOn(sim.Port());
        w->ServerLibrary = c.libraryPresent ? present : folder / "missing.qv";
        if (c.autoPort)
            Control<TPortSelector>(w, "ComboBox1")->setCurrentText("Auto");
        test::ErrorRecorder errors;
        User user;
        user.answerPrompt = [&](int) { return c.confirm; };
        Control<QAction>(w, "mnuDownLoadServer")->trigger();
        test::Idle(w);
        EXPECT_EQ(user.seen, c.seen);
        EXPECT_FALSE(w->ServerView().IsOpen());
        EXPECT_TRUE(sim.LogLines("start").empty());
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Upload File

// The demo calculator's memory as files, so that a test knows each variable's exact bytes.
fs::path DumpDemoTree(const TempFolder& folder) {
    const fs::path tree = folder / "tree";
    // A separate simulator run writes its demo variables as files. The tests then start their own
    // simulator on that folder with --tree, so the bytes in a file such as HELLO.qv are those the
    // calculator sends.
    Qvsim dumper({"--dump-tree", tree.string()});
    dumper.Stop();
    return tree;
}

// The bytes the calculator's last XSEND put on the line: file in as many blocks as the simulator
// logged, the last one padded with its zero bytes.
std::string SentByXsend(const Qvsim& sim, const std::string& file) {
    const std::vector<std::string> log = sim.Log();
    // Block numbers go into a set, so a block that was sent again after an error is counted once,
    // as the receiver keeps it once.
    std::set<std::string> numbers;
    std::size_t length = 0;
    // Goes backwards from the end of the log to the line that started the last XSEND, so blocks of
    // earlier transfers are left out.
    for (auto line = log.rbegin(); line != log.rend() && !line->starts_with("manual xsend");
         ++line) {
        std::istringstream words(*line);
        std::string what, number;
        words >> what >> number;
        if (what != "block-out")
            continue;
        numbers.insert(number);
        // Each pass overwrites the length, so the last one read is used for all blocks; the result
        // is right as long as the transfer keeps to one block size.
        words >> length;
    }
    std::string sent = file;
    // Fills up to whole blocks with zero bytes: a 53-byte file sent in one block of 128 bytes
    // gives 128 bytes, the last 75 of them zero.
    sent.resize(numbers.size() * length, '\0');
    return sent;
}

TEST_F(Manual, UploadSavesTheObjectAtItsTrueSize) {
    TempFolder folder;
    const fs::path tree = DumpDemoTree(folder);
    const std::string hello = FileToString((tree / "HELLO.qv").string());
    // An empty dump would make the final comparison of file contents meaningless.
    ASSERT_FALSE(hello.empty());
    Qvsim sim({"--tree", tree.string()}, true);
    auto w = WindowOn(sim.Port());
    const std::string target = folder / "hello.qv";
    // The target exists beforehand, so the test also shows that an upload replaces an older file
    // completely, leaving nothing of its text.
    StringToFile("an older file of that name", target);
    ChooseFiles(*w, QString::fromStdString(target));
    test::ErrorRecorder errors;
    User user;
    user.atStatus = [&] { sim.Control("xsend HELLO"); };
    Control<QAction>(w, "mnuUploadFile")->trigger();
    test::Idle(w);
    EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok xsend HELLO");

    EXPECT_EQ(dialogs, QStringList({"Upload File to PC | " + kQtFilter}));
    ASSERT_EQ(user.seen.size(), 2) << user.seen.join("|").toStdString();
    EXPECT_EQ(user.seen[0], "prompt 6");
    EXPECT_TRUE(user.seen[1].startsWith("status Copying"));
    // The blocks padded the object; the file holds the object alone.
    EXPECT_GT(SentByXsend(sim, hello).size(), hello.size());
    // The size comes from walking the object, as the protocol sends whole blocks and does not tell
    // where the data ends. The check before this one makes sure there was padding to remove.
    EXPECT_EQ(FileToString(target), hello);
    EXPECT_FALSE(w->IsConnected());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Manual, UploadThatCannotBeWalkedKeepsThePaddingAndSaysSo) {
    TempFolder folder;
    const fs::path tree = folder / "tree";
    fs::create_directories(tree);
    const std::string bad = MalformedObjectFile();
    {
        // Pads the 53 bytes with 75 zeros to one full block, the form in which the receiver will
        // see them, and makes sure that walking fails on that form and not just on the bare file.
        std::string padded = bad + std::string(128 - bad.size(), '\0');
        ASSERT_FALSE(FixObjectSize(padded)) << "the test object must not walk";
    }
    StringToFile(bad, (tree / "BAD.qv").string());
    Qvsim sim({"--tree", tree.string()}, true);
    auto w = WindowOn(sim.Port());
    const std::string target = folder / "bad.qv";
    ChooseFiles(*w, QString::fromStdString(target));
    test::ErrorRecorder errors;
    User user;
    user.atStatus = [&] { sim.Control("xsend BAD"); };
    Control<QAction>(w, "mnuUploadFile")->trigger();
    test::Idle(w);
    EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok xsend BAD");

    const std::string saved = FileToString(target);
    // When the object cannot be walked, the data is kept as it came, so the saved file is the
    // padded block and its size a multiple of 128. The user loses nothing, and the box explains
    // the extra bytes.
    EXPECT_EQ(saved, SentByXsend(sim, bad));
    EXPECT_EQ(saved.size() % 128, 0u);
    EXPECT_EQ(saved.substr(0, bad.size()), bad);
    ASSERT_EQ(user.seen.size(), 3) << user.seen.join("|").toStdString();
    EXPECT_EQ(user.seen[2].toStdString(),
              "box Decompile Error: " + target +
                  "\nCannot decompile this file.\nLength has been left with padding.\nFile "
                  "may still be ok.");
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
}

TEST_F(Manual, UploadCancelledOrDeclinedLeavesTheFileAsItWas) {
    struct Case {
        const char* what;
        bool confirm;
        bool cancelStatus;
        bool autoPort;
    };
    const Case cases[] = {
        {"cancelled in the status dialog", true, true, false},
        {"prompt cancelled", false, false, false},
        {"port Auto", true, false, true},
    };
    // Each case gets a folder of its own, because the count of its entries at the end would
    // otherwise include files from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string target = folder / "keep.qv";
        StringToFile("keep me", target);
        Qvsim sim({}, true);
        auto w = WindowOn(sim.Port());
        if (c.autoPort)
            Control<TPortSelector>(w, "ComboBox1")->setCurrentText("Auto");
        ChooseFiles(*w, QString::fromStdString(target));
        test::ErrorRecorder errors;
        User user;
        user.answerPrompt = [&](int) { return c.confirm; };
        user.cancelStatus = c.cancelStatus;
        // The calculator starts sending; the user cancels at once.
        user.atStatus = [&] { sim.Control("xsend HELLO"); };
        Control<QAction>(w, "mnuUploadFile")->trigger();
        test::Idle(w);
        EXPECT_EQ(FileToString(target), "keep me");
        // Exactly one entry, the target itself, so received data that was given up must not stay
        // behind under another name either.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator{}), 1)
            << "no temporary file is left beside it";
        EXPECT_EQ(user.seen.value(0), "prompt 6");
        EXPECT_EQ(user.seen.filter("Decompile").size(), 0);
        EXPECT_FALSE(w->IsConnected());
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Screen capture

class CaptureLayout : public Manual, public ::testing::WithParamInterface<const char*> {};

TEST_P(CaptureLayout, ShowsAndCopiesTheCalculatorsScreen) {
    const std::string layout = GetParam();
    TempFolder folder;
    const std::string pattern = folder / "pattern.pbm";
    // The simulator writes the screen it is going to send to a file as well, so the expected
    // picture does not come from the code under test.
    Qvsim sim({"--screen-pattern", "text", "--write-pattern", pattern}, true);
    auto w = WindowOn(sim.Port());
    TFCapture* capture = Control<TFCapture>(w, "FCapture");
    test::ErrorRecorder errors;
    // Puts a known text on the clipboard, so an image found there later must have come from this
    // capture and not from an earlier test.
    QApplication::clipboard()->setText("before");
    User user;
    user.atStatus = [&] { sim.Control("screen " + layout); };
    w->Files1Click();
    ASSERT_TRUE(Control<QAction>(w, "mnuCaptureScreen")->isEnabled());
    Control<QAction>(w, "mnuCaptureScreen")->trigger();
    test::Idle(w);
    EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok screen " + layout);

    EXPECT_EQ(user.seen, QStringList({"prompt 3", "status Capturing Screen"}));
    const QImage expected(QString::fromStdString(pattern), "PBM");
    ASSERT_FALSE(expected.isNull());
    EXPECT_TRUE(capture->isVisible());
    EXPECT_EQ(DiffersFromPattern(capture->Picture(), expected), "");
    EXPECT_EQ(DiffersFromPattern(QApplication::clipboard()->image(), expected), "");
    // The window shows the screen at twice its size, 2 x 131 by 2 x 64, while the picture and the
    // clipboard image keep one pixel for each pixel of the calculator.
    EXPECT_EQ(capture->Image1->size(), QSize(262, 128));
    EXPECT_FALSE(w->IsConnected());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    capture->close();
}

INSTANTIATE_TEST_SUITE_P(Layouts, CaptureLayout, ::testing::Values("A", "B"));

TEST_F(Manual, CaptureCancelledYieldsNoImage) {
    struct Case {
        const char* what;
        bool confirm;
        QStringList seen;
    };
    const Case cases[] = {
        // The screen arrives after Cancel was pressed: it is discarded all the same.
        {"cancelled in the status dialog", true, {"prompt 3", "status Capturing Screen"}},
        {"prompt cancelled", false, {"prompt 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qvsim sim({}, true);
        auto w = WindowOn(sim.Port());
        test::ErrorRecorder errors;
        QApplication::clipboard()->setText("before");
        User user;
        user.answerPrompt = [&](int) { return c.confirm; };
        // Set for both cases, though it matters just for the first: when the prompt is declined,
        // no status dialog opens that could be cancelled.
        user.cancelStatus = true;
        user.atStatus = [&] { sim.Control("screen A"); };
        Control<QAction>(w, "mnuCaptureScreen")->trigger();
        test::Idle(w);
        // The simulator is told to send from the status dialog, so after a declined prompt there
        // is no answer to wait for.
        if (c.confirm) {
            EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok screen A");
        }
        EXPECT_EQ(user.seen, c.seen) << user.seen.join("|").toStdString();
        EXPECT_FALSE(Control<TFCapture>(w, "FCapture")->isVisible());
        EXPECT_TRUE(Control<TFCapture>(w, "FCapture")->Picture().isNull());
        EXPECT_EQ(QApplication::clipboard()->text(), "before");
        // Nothing of the port's opening stays over the status bar once the command is over.
        EXPECT_EQ(Control<QStatusBar>(w, "StatusBar2")->currentMessage(), "");
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    }
}

TEST_F(Manual, CaptureWhileConnectedLeavesTheServerFirst) {
    TempFolder folder;
    const std::string pattern = folder / "pattern.pbm";
    Qvsim sim({"--write-pattern", pattern}, true);
    auto w = WindowOn(sim.Port());
    test::ErrorRecorder errors;
    test::Finish(w->ConnectSelectedPort());
    ASSERT_TRUE(w->IsConnected());
    // Connecting must not have sent a quit already; otherwise the one found later could not be put
    // down to the capture.
    EXPECT_EQ(Count(sim, "quit"), 0);
    User user;
    user.atStatus = [&] { sim.Control("screen B"); };
    test::Finish(w->mnuCaptureScreenClick());
    EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok screen B");

    // The log is copied once and both searches run on that copy, since iterators can be compared
    // only within the same container.
    const auto log = sim.Log();
    const auto quit = std::find(log.begin(), log.end(), "quit");
    const auto screen = std::find(log.begin(), log.end(), "manual screen B");
    ASSERT_NE(quit, log.end());
    EXPECT_LT(quit, screen) << "Q goes out before the calculator sends its screen";
    EXPECT_EQ(Count(sim, "quit"), 1);
    EXPECT_FALSE(w->IsConnected());
    EXPECT_EQ(Control<QAction>(w, "ToolButton4")->toolTip(), "Connect");
    EXPECT_EQ(DiffersFromPattern(Control<TFCapture>(w, "FCapture")->Picture(),
                                 QImage(QString::fromStdString(pattern))),
              "");
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    Control<TFCapture>(w, "FCapture")->close();
}

TEST_F(Manual, CaptureAfterTheCalculatorWasPluggedInAgainOpensThePortAfresh) {
    TempFolder folder;
    // A symbolic link plays the device name: it stays the same while the simulator's port behind
    // it changes, as when a cable is pulled out and put back.
    const std::string port = folder / "calc";
    auto first = std::make_unique<Qvsim>(std::vector<std::string>{}, true);
    ASSERT_EQ(::symlink(first->Port().c_str(), port.c_str()), 0);
    auto w = WindowOn(port);
    test::ErrorRecorder errors;
    // The callback below refers to this pointer and not to a simulator, so pointing it elsewhere
    // later is enough to have the same User drive the second one.
    Qvsim* calculator = first.get();
    User user;
    user.atStatus = [&] { calculator->Control("screen A"); };
    test::Finish(w->mnuCaptureScreenClick());
    EXPECT_EQ(first->WaitForAnswer(), "qvsim: ok screen A");
    TFCapture* capture = Control<TFCapture>(w, "FCapture");
    EXPECT_TRUE(capture->isVisible());
    capture->close();

    // Unplugged, and plugged in again under the same name: the next capture works at once.
    first->Stop();
    // The pointer calculator is left dangling here until it is set to the second simulator, which
    // has to happen before the next capture opens its status dialog.
    first.reset();
    Qvsim second({}, true);
    ASSERT_EQ(::unlink(port.c_str()), 0);
    ASSERT_EQ(::symlink(second.Port().c_str(), port.c_str()), 0);
    calculator = &second;
    test::Finish(w->mnuCaptureScreenClick());
    EXPECT_EQ(second.WaitForAnswer(), "qvsim: ok screen A");
    EXPECT_TRUE(capture->isVisible());
    EXPECT_FALSE(capture->Picture().isNull());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    capture->close();
}

// A capture that gets no screen, or one that stops short: the status dialog says what it waits
// for with a busy bar while it waits, no picture is shown, and the status bar and the log say
// which of the two it was.
TEST_F(Manual, CaptureWithoutAWholeScreenSaysWhatCameAndWhatToCheck) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* screen; // sent at the status dialog, or nothing
        QString result;
    } cases[] = {
        {"nothing sent",
         {},
         nullptr,
         "Screen capture failed: No screen arrived within 2.2 s: check the cable and that the "
         "calculator's I/O speed is 9600 baud, then capture again and press the calculator's "
         "screen-send keys (ON plus 1 on the QV-T1S, ON plus up-arrow on the QV-T2) just after "
         "OK"},
        {"cut short",
         {"--screen-cut", "500"},
         "screen A",
         "Screen capture failed: the transfer did not complete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Qvsim sim(c.args, true);
        auto w = WindowOn(sim.Port());
        test::ErrorRecorder errors;
        TFCmStatus* status = Control<TFCmStatus>(w, "FCmStatus");
        QStringList labels;
        bool busy = false;
        User user;
        user.atStatus = [&] {
            labels << status->Label1->text();
            // A minimum and maximum both 0 put a QProgressBar into its busy state, without a
            // percentage, which suits a wait of unknown length.
            busy = status->ProgressBar2->minimum() == 0 && status->ProgressBar2->maximum() == 0;
            if (c.screen)
                sim.Control(c.screen);
        };
        Control<QAction>(w, "mnuCaptureScreen")->trigger();
        test::Idle(w);
        // Without a command to the simulator there is no answer, so the wait is skipped when
        // nothing was sent. For the cut screen the simulator still answers ok: the failure has to
        // be noticed by the receiving side.
        if (c.screen) {
            EXPECT_EQ(sim.WaitForAnswer(), std::string("qvsim: ok ") + c.screen);
        }
        EXPECT_EQ(user.seen, QStringList({"prompt 3", "status Capturing Screen"}));
        // Comparing the whole list also shows that the status dialog opened once; a silent retry
        // would have added a second label.
        EXPECT_EQ(labels, QStringList("Waiting for the calculator's screen\u2026"));
        EXPECT_TRUE(busy);
        EXPECT_FALSE(Control<TFCapture>(w, "FCapture")->isVisible());
        EXPECT_EQ(Control<QLabel>(w, "StatusPanel0")->text(), c.result);
        EXPECT_TRUE(Control<TLogForm>(w, "LogForm")->Lines().contains(c.result));
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    }
}

TEST_F(Manual, EscapeClosesTheCaptureWindow) {
    Qvsim sim({}, true);
    auto w = WindowOn(sim.Port());
    TFCapture* capture = Control<TFCapture>(w, "FCapture");
    User user;
    user.atStatus = [&] { sim.Control("screen B"); };
    test::Finish(w->mnuCaptureScreenClick());
    EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok screen B");
    ASSERT_TRUE(capture->isVisible());
    capture->activateWindow();
    // The key press is meant for the active window, and activation is up to the window system and
    // takes time, so the test waits for it and stops if it does not come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(capture));
    QTest::keyClick(capture, Qt::Key_Escape);
    EXPECT_FALSE(capture->isVisible());
    // Closing the window must not take the copied picture off the clipboard, which keeps it at the
    // calculator's own size.
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(131, 64));
}

// ---------------------------------------------------------------------------------------------
// Project commands of a host program

TEST_F(Manual, ProjectItemsOnlyWithTheirHooks) {
    OfferPorts("");
    auto w = NewWindow();
    QAction* put = Control<QAction>(w, "mnuPutProject");
    QAction* download = Control<QAction>(w, "mnuDownLoadProject");
    // Visibility is worked out when the menu opens, so each change of a hook below is followed by
    // another Files1Click before the items are looked at.
    w->Files1Click();
    EXPECT_FALSE(put->isVisible());
    EXPECT_FALSE(download->isVisible());

    w->OnPutProject = [](TXModemServer&) {};
    w->Files1Click();
    EXPECT_TRUE(put->isVisible());
    EXPECT_FALSE(download->isVisible());
    // The hook makes the item visible, but it stays disabled while the window is not connected.
    // The download item needs no connection and is enabled as soon as its hook is set.
    EXPECT_FALSE(put->isEnabled()) << "put project needs the server";

    w->OnDownloadProject = [] { return std::string(); };
    w->Files1Click();
    EXPECT_TRUE(download->isVisible());
    EXPECT_TRUE(download->isEnabled());
    EXPECT_EQ(put->statusTip(), "Send project file using XModem Server");

    w->OnPutProject = nullptr;
    w->OnDownloadProject = nullptr;
    w->Files1Click();
    EXPECT_FALSE(put->isVisible());
    EXPECT_FALSE(download->isVisible());
}

TEST_F(Manual, PutProjectConnectsFirstAndHandsOverTheServer) {
    struct Case {
        const char* what;
        bool closesPort;
    };
    for (const Case c : {Case{"keeps the port", false}, Case{"closes the port", true}}) {
        SCOPED_TRACE(c.what);
        Qvsim sim;
        auto w = WindowOn(sim.Port());
        test::ErrorRecorder errors;
        int calls = 0;
        bool busy = false;
        bool connected = false;
        w->OnPutProject = [&](TXModemServer& server) {
            ++calls;
            // The addresses are compared to make sure the host gets the window's own server object
            // and not a copy, so what the host does to the connection is seen by the window.
            EXPECT_EQ(&server, &w->ServerView());
            connected = w->IsConnected();
            // overrideCursor() returns null when no cursor is set, so it is tested before its
            // shape is read.
            busy = QApplication::overrideCursor() &&
                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            server.ChangeDir("\\");
            // Connecting to an empty name closes the port from inside the hook. The window has to
            // notice this after the hook returns and show itself as disconnected, which the check
            // on IsConnected covers.
            if (c.closesPort)
                server.Connect("");
        };
        w->Files1Click();
        EXPECT_FALSE(Control<QAction>(w, "mnuPutProject")->isEnabled());
        // Called while disconnected, it connects on the selected port first.
        test::Finish(w->mnuPutProjectClick());
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(connected);
        EXPECT_TRUE(busy);
        // "cmd V" serves as the mark of a connect in the log. One line after the first run and
        // still one after the second show that an existing connection is used again.
        EXPECT_EQ(Count(sim, "cmd V"), 1);
        EXPECT_EQ(w->IsConnected(), !c.closesPort);
        // The wait cursor set for the hook has to be taken back in both cases, including the one
        // in which the hook closed the port.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (!c.closesPort) {
            // Connected already: the menu item runs the hook without a second connect.
            w->Files1Click();
            EXPECT_TRUE(Control<QAction>(w, "mnuPutProject")->isEnabled());
            Control<QAction>(w, "mnuPutProject")->trigger();
            test::Idle(w);
            EXPECT_EQ(calls, 2);
            EXPECT_EQ(Count(sim, "cmd V"), 1);
        }
        EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    }
}

TEST_F(Manual, DownloadProjectSendsTheHostsFile) {
    TempFolder folder;
    const std::string project = folder / "project.qv";
    const std::string object = StringObjectFile(150);
    StringToFile(object, project);

    Qvsim sim({}, true);
    auto w = WindowOn(sim.Port());
    test::ErrorRecorder errors;
    int asked = 0;
    bool portOpen = false;
    w->OnDownloadProject = [&] {
        ++asked;
        // Noted inside the hook, because the order is the point: the prompt is accepted, the port
        // is opened, and only then is the host asked for its file.
        portOpen = w->ServerView().IsOpen();
        return project;
    };
    User user;
    user.atStatus = [&] { sim.Control("xrecv PRJ"); };
    Control<QAction>(w, "mnuDownLoadProject")->trigger();
    test::Idle(w);
    EXPECT_EQ(sim.WaitForAnswer(), "qvsim: ok xrecv PRJ");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(portOpen) << "the port is opened before the host is asked";
    ASSERT_EQ(user.seen.size(), 3) << user.seen.join("|").toStdString();
    EXPECT_EQ(user.seen[0], "prompt 4");
    EXPECT_EQ(user.seen[2], "prompt 5");
    EXPECT_EQ(Count(sim, "stored HOME/PRJ " + std::to_string(object.size())), 1);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();

    // Declined at the prompt: the host is not asked and nothing is sent.
    user.seen.clear();
    user.answerPrompt = [](int) { return false; };
    // The log goes on growing through the test, so the count before the declined attempt is kept
    // and must be unchanged after it.
    const auto blocks = sim.LogLines("block-in").size();
    test::Finish(w->mnuDownLoadProjectClick());
    EXPECT_EQ(user.seen, QStringList({"prompt 4"}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sim.LogLines("block-in").size(), blocks);
}

// A damaged object file is refused with one box that names it and what is wrong, before the
// prompt that has the user start XRECV where the file is known that early, and before any byte
// in every case.
TEST_F(Manual, DamagedObjectFileIsRefusedBeforeThePromptAndAnyByte) {
    TempFolder folder;
    const std::string bad = folder / "bad.qv";
    // Seven bytes, one short of the 8-byte header, which is the size the refusal reports.
    StringToFile("QVQVT1-", bad);
    const std::string refusal =
        bad + ": not sent: the object file is damaged: it is too short for the 8-byte header "
              "(7 bytes)";
    const struct {
        const char* what;
        const char* action;
        QStringList seen;
    } cases[] = {
        {"download file", "mnuDownLoadFile", {}},
        {"download server", "mnuDownLoadServer", {}},
        // The host names its file only once the user has started XRECV.
        {"download project", "mnuDownLoadProject", {"prompt 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Qvsim sim({}, true);
        auto w = WindowOn(sim.Port());
        // All three sources of a file name lead to the same damaged file, so one loop can run each
        // command and expect the same refusal.
        ChooseFiles(*w, QString::fromStdString(bad));
        w->ServerLibrary = bad;
        w->OnDownloadProject = [&] { return bad; };
        test::ErrorRecorder errors;
        User user;
        user.atStatus = [&] { sim.Control("xrecv X"); };
        Control<QAction>(w, c.action)->trigger();
        test::Idle(w);
        // The first two commands know their file beforehand and must refuse it without opening a
        // window. The project command learns its file from the hook, after prompt 4, and must
        // still stop before the status dialog.
        EXPECT_EQ(user.seen, c.seen);
        EXPECT_EQ(errors.texts, QStringList({QString::fromStdString(refusal)}));
        EXPECT_FALSE(w->IsConnected());
        // With neither a start nor a block-in line in the log, the refusal came before the
        // transfer and not as a failure in the middle of it.
        EXPECT_TRUE(sim.LogLines("start").empty());
        EXPECT_TRUE(sim.LogLines("block-in").empty());
    }
}

} // namespace
