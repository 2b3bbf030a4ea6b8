// A variable edited as text in the window: the editor opens with the text the simulated
// calculator makes of a program, saves it compiled back, shows a compile error in itself, asks
// before Save As replaces a variable and before unsaved edits are dropped, names a new program
// on its first save, and refuses a character the calculator lacks before anything is sent; text
// files dropped onto the list are asked about and compiled or stored as strings.
#include "GuiTest.h"
#include "Qvsim.h"
#include "TempFolder.h"
#include "WaitFor.h"

#include "app/FileList.h"
#include "app/NameConflicts.h"
#include "app/Preview.h"
#include "app/TFQVDir.h"
#include "app/TextEditor.h"
#include "sim/ObjectText.h"
#include "sim/Objects.h"
#include "support/Utils.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kestrix;
using namespace kestrix::gui;
using test::Answers;
using test::Control;
using test::Qvsim;
using test::Row;
using test::SelectOnly;

namespace {

namespace fs = std::filesystem;

// The object file of a program of the simulator's objects.
std::string Program(const std::vector<qvsim::Nibbles>& body) {
    return qvsim::PackObjectFile(qvsim::FileHeader(qvsim::Family::T1, 'R'),
                                 qvsim::EncodeComposite(qvsim::kPrologueProgram, body));
}
qvsim::Nibbles Command(std::string_view name) {
    return qvsim::EncodePointer(qvsim::BuiltInAddress(name).value());
}
// The demo's HELLO as it starts: « "Hello, world" DISP ».
std::string Hello() {
    return Program({qvsim::EncodeString("Hello, world"), Command("DISP")});
}

// Replaces the editor's whole text as the user does (an edit, unlike setPlainText).
void Type(TTextEditor* editor, const QString& text) {
    editor->Text->selectAll();
    editor->Text->insertPlainText(text);
}

class Editor : public test::WindowTest {
protected:
    void SetUp() override {
        test::WindowTest::SetUp();
        Start({});
    }
    void TearDown() override {
        w.reset();
        sim.reset();
        test::WindowTest::TearDown();
    }
    void Start(std::vector<std::string> faults) {
        faults.insert(faults.end(), {"--dump-tree", dump.Path()});
        sim = std::make_unique<Qvsim>(faults);
        w = test::ConnectedWindow(sim->Port());
        ASSERT_TRUE(w->IsConnected());
        list = Control<TFileList>(w, "ListView1");
    }

    // Edit as Text on the entry shown as caption: the editor, once its text came.
    TTextEditor* Open(const QString& caption) {
        SelectOnly(list, {caption});
        w->PopupMenu1Popup();
        Control<QAction>(w, "EditAsText1")->trigger();
        test::Idle(w);
        for (TTextEditor* e : w->findChildren<TTextEditor*>())
            if (NameText(e->Name()) == caption)
                return e;
        ADD_FAILURE() << "no editor of " << caption.toStdString();
        return nullptr;
    }
    // Ctrl+S in the editor, and the save's end.
    void Save(TTextEditor* editor) {
        // The key is the editor's shortcut: it reaches the active window.
        // (A window shown a moment ago may take the activation back: wait until it stays.)
        ASSERT_TRUE(test::WaitFor(
            [&] {
                editor->activateWindow();
                test::RunEvents();
                return QApplication::activeWindow() == editor;
            },
            test::RunEvents));
        QTest::keyClick(editor->Text, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(test::WaitFor([&] { return !editor->Saving(); }, test::RunEvents));
        test::Idle(w);
    }
    // The calculator's memory once it stopped: the variable's object file ("" when none).
    std::string Stored(const std::string& name) {
        if (!stopped) {
            stopped = true;
            sim->Stop();
        }
        const fs::path file = fs::path(dump.Path()) / (name + ".qv");
        return fs::exists(file) ? qvsim::TrimObjectFile(FileToString(file.string())) : "";
    }
    bool TemporariesLeft() { return fs::exists(dump / "$$$x.qv") || fs::exists(dump / "$$$e.qv"); }

    test::TempFolder dump, files;
    std::unique_ptr<Qvsim> sim;
    std::unique_ptr<TFQVDir> w;
    TFileList* list = nullptr;
    bool stopped = false;
};

TEST_F(Editor, OpensAProgramsTextAndSavesTheEditCompiled) {
    test::ErrorRecorder errors;
    // The preview keeps HELLO's value; the save makes it out of date.
    test::Finish(w->ValueOf({w->ShownPath(), list->ItemAt(Row(list, "HELLO"))}));
    ASSERT_TRUE(w->ValueKept(w->ShownPath(), "HELLO"));

    TTextEditor* editor = Open("HELLO");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->Text->toPlainText(), "« \"Hello, world\" DISP »");
    EXPECT_FALSE(editor->isWindowModified());
    EXPECT_TRUE(editor->windowTitle().startsWith("HOME/HELLO"))
        << editor->windowTitle().toStdString();
    EXPECT_EQ(editor->Text->font().family(), "DejaVu Sans Mono");

    // A second Edit as Text raises the editor that is open.
    Open("HELLO");
    EXPECT_EQ(w->findChildren<TTextEditor*>().size(), 1);

    QString edited = editor->Text->toPlainText();
    edited.replace("DISP", "DUP DISP");
    Type(editor, edited);
    EXPECT_TRUE(editor->isWindowModified());
    Save(editor);
    EXPECT_FALSE(editor->isWindowModified());
    EXPECT_TRUE(editor->Message->text().startsWith("Saved"))
        << editor->Message->text().toStdString();
    EXPECT_FALSE(w->ValueKept(w->ShownPath(), "HELLO"));
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    EXPECT_EQ(Stored("HELLO"),
              Program({qvsim::EncodeString("Hello, world"), Command("DUP"), Command("DISP")}));
    EXPECT_FALSE(TemporariesLeft());
}

TEST_F(Editor, ACompileErrorShowsTheCalculatorsMessageAndKeepsTheText) {
    test::ErrorRecorder errors;
    TTextEditor* editor = Open("HELLO");
    ASSERT_TRUE(editor);
    const QString broken = "« \"Hello, world\" DISP";
    Type(editor, broken);
    Save(editor);
    EXPECT_TRUE(editor->Message->isVisible());
    EXPECT_TRUE(editor->Message->text().contains("Invalid Syntax"))
        << editor->Message->text().toStdString();
    EXPECT_EQ(editor->Text->toPlainText(), broken);
    EXPECT_TRUE(editor->isWindowModified());
    // No box: the editor says it.
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    EXPECT_EQ(Stored("HELLO"), Hello());
    EXPECT_FALSE(TemporariesLeft());
}

TEST_F(Editor, ACharacterTheCalculatorLacksIsRefusedWhereItStandsBeforeAnythingIsSent) {
    TTextEditor* editor = Open("HELLO");
    ASSERT_TRUE(editor);
    Type(editor, "« \"Hello\"\n  ✓ DISP »");
    const std::size_t before = sim->Log().size();
    Save(editor);
    EXPECT_TRUE(editor->Message->text().contains("line 2, column 3"))
        << editor->Message->text().toStdString();
    const QTextCursor at = editor->Text->textCursor();
    EXPECT_EQ(at.blockNumber(), 1);
    EXPECT_EQ(at.positionInBlock(), 2);
    EXPECT_EQ(sim->Log().size(), before);
    EXPECT_EQ(Stored("HELLO"), Hello());
}

TEST_F(Editor, SaveAsAnExistingNameAsksBeforeReplacingIt) {
    test::ErrorRecorder errors;
    TTextEditor* editor = Open("HELLO");
    ASSERT_TRUE(editor);
    w->NameDialog = [](QWidget*, const QString&, const QString&) { return QString("X"); };
    Type(editor, "« 7. »");
    {
        Answers no("ReplaceQuestion", {"No"});
        editor->SaveAs->trigger();
        ASSERT_TRUE(test::WaitFor([&] { return !editor->Saving(); }, test::RunEvents));
        test::Idle(w);
        EXPECT_EQ(no.Left(), 0);
        EXPECT_EQ(no.texts, QStringList{"X already exists. Replace it?"});
    }
    EXPECT_TRUE(editor->isWindowModified());
    EXPECT_EQ(editor->Name(), "HELLO");
    {
        Answers yes("ReplaceQuestion", {"Yes"});
        editor->SaveAs->trigger();
        ASSERT_TRUE(test::WaitFor([&] { return !editor->Saving(); }, test::RunEvents));
        test::Idle(w);
        EXPECT_EQ(yes.Left(), 0);
    }
    // The editor edits X now.
    EXPECT_EQ(editor->Name(), "X");
    EXPECT_FALSE(editor->isWindowModified());
    EXPECT_TRUE(editor->windowTitle().startsWith("HOME/X")) << editor->windowTitle().toStdString();
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    EXPECT_EQ(Stored("X"), Program({qvsim::EncodeReal(7)}));
    EXPECT_EQ(Stored("HELLO"), Hello());
}

TEST_F(Editor, NewProgramIsSavedUnderTheNameAsked) {
    test::ErrorRecorder errors;
    QStringList asked;
    w->NameDialog = [&](QWidget*, const QString& title, const QString&) {
        asked << title;
        return QString("INC");
    };
    Control<QAction>(w, "NewProgram1")->trigger();
    test::Idle(w);
    auto* editor = Control<TTextEditor>(w, "TextEditor");
    EXPECT_TRUE(editor->Name().empty());
    EXPECT_TRUE(editor->Text->toPlainText().isEmpty());
    Type(editor, "« 1 + »");
    Save(editor);
    EXPECT_EQ(asked.size(), 1) << editor->Message->text().toStdString()
                               << editor->Text->toPlainText().toStdString();
    EXPECT_EQ(editor->Name(), "INC");
    EXPECT_TRUE(editor->windowTitle().startsWith("HOME/INC"))
        << editor->windowTitle().toStdString();
    // The list shows it once listed afresh.
    ASSERT_TRUE(test::WaitFor([&] { return Row(list, "INC") >= 0; }, test::RunEvents));
    // A second save goes to INC without asking.
    editor->Text->insertPlainText(" ");
    Save(editor);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    EXPECT_EQ(Stored("INC"), Program({qvsim::EncodeReal(1), Command("+")}));
}

TEST_F(Editor, ClosingWithUnsavedEditsAsks) {
    test::ErrorRecorder errors;
    TTextEditor* editor = Open("HELLO");
    ASSERT_TRUE(editor);
    QPointer<TTextEditor> alive(editor);
    Type(editor, "« 1. »");
    {
        Answers cancel("UnsavedQuestion", {"Cancel"});
        editor->close();
        EXPECT_EQ(cancel.Left(), 0);
        EXPECT_TRUE(alive && editor->isVisible());
        // Escape asks too.
        Answers discard("UnsavedQuestion", {"Discard"});
        QTest::keyClick(editor->Text, Qt::Key_Escape);
        EXPECT_EQ(discard.Left(), 0);
    }
    ASSERT_TRUE(test::WaitFor([&] { return alive.isNull(); }, test::RunEvents));

    // Save in the question saves, then closes.
    editor = Open("HELLO");
    ASSERT_TRUE(editor);
    alive = editor;
    Type(editor, "« 2. »");
    Answers save("UnsavedQuestion", {"Save"});
    editor->close();
    EXPECT_EQ(save.Left(), 0);
    ASSERT_TRUE(test::WaitFor([&] { return alive.isNull(); }, test::RunEvents));
    test::Idle(w);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    EXPECT_EQ(Stored("HELLO"), Program({qvsim::EncodeReal(2)}));
}

TEST_F(Editor, ALostLineSaysSoAndKeepsTheText) {
    test::ErrorRecorder errors;
    sim.reset();
    w.reset();
    Start({"--vanish-on-eval", "RCL STR"});
    TTextEditor* editor = Open("HELLO");
    ASSERT_TRUE(editor);
    Type(editor, "« 3. »");
    Save(editor);
    EXPECT_TRUE(editor->Message->text().contains("Connection error"))
        << editor->Message->text().toStdString();
    EXPECT_EQ(editor->Text->toPlainText(), "« 3. »");
    EXPECT_TRUE(editor->isWindowModified());
}

TEST_F(Editor, DroppedTextFilesAreAskedAboutAndCompiledOrStored) {
    test::ErrorRecorder errors;
    StringToFile("« 2. * »\r\n", files / "TWICE.txt");
    StringToFile("milk\r\nbread\r\n", files / "NOTE.TXT");
    {
        Answers use("TextFileQuestion", {"Compile as a program", "Store as a string"});
        // NOTE exists: the put's question.
        Answers replace("ReplaceQuestion", {"Yes"});
        emit list->filesDropped({QString::fromStdString(files / "TWICE.txt"),
                                 QString::fromStdString(files / "NOTE.TXT")});
        test::Idle(w);
        EXPECT_EQ(use.Left(), 0);
        EXPECT_EQ(replace.Left(), 0);
        EXPECT_TRUE(use.texts.value(0).contains("TWICE.txt")) << use.texts.join("|").toStdString();
    }
    test::Idle(w);
    EXPECT_GE(Row(list, "TWICE"), 0);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();

    // A character the calculator lacks: refused, with the file, line and column, before
    // anything is asked or sent.
    StringToFile("« 1\n2 ✓ »", files / "BAD.txt");
    const std::size_t before = sim->LogLines("eval ").size();
    {
        Answers use("TextFileQuestion", {"Compile as a program"});
        errors.texts.clear();
        emit list->filesDropped({QString::fromStdString(files / "BAD.txt")});
        test::Idle(w);
        ASSERT_EQ(errors.texts.size(), 1);
        EXPECT_TRUE(errors.texts[0].contains("BAD.txt")) << errors.texts[0].toStdString();
        EXPECT_TRUE(errors.texts[0].contains("line 2, column 3")) << errors.texts[0].toStdString();
        EXPECT_EQ(use.Left(), 1);
    }
    EXPECT_EQ(sim->LogLines("eval ").size(), before);

    EXPECT_EQ(Stored("TWICE"), Program({qvsim::EncodeReal(2), Command("*")}));
    EXPECT_EQ(Stored("NOTE"), qvsim::PackObjectFile(qvsim::FileHeader(qvsim::Family::T1, 'R'),
                                                    qvsim::EncodeString("milk\nbread\n")));
    EXPECT_FALSE(fs::exists(dump / "BAD.qv"));
}

// The editor's own parts, without a calculator.
// What a screen reader says of the editor's and the preview's controls: each one that shows a
// value or takes a click has a name of its own (a palette button: the character it inserts).
TEST(EditorParts, EveryControlHasAnAccessibleName) {
    test::EnsureApplication();
    TTextEditor editor(nullptr, "", "P");
    TPreviewPane pane(nullptr);
    std::vector<QWidget*> controls = {editor.Text, editor.Message, editor.Palette,
                                      pane.Text,   pane.Picture,   &pane};
    for (QToolButton* b : editor.Palette->findChildren<QToolButton*>("PaletteButton"))
        controls.push_back(b);
    for (QWidget* c : controls)
        EXPECT_FALSE(c->accessibleName().isEmpty()) << c->objectName().toStdString();
    for (QToolButton* b : editor.Palette->findChildren<QToolButton*>("PaletteButton"))
        EXPECT_EQ(b->accessibleName(), "Insert " + b->text());
    // A push button is read by its text.
    EXPECT_EQ(pane.FetchButton->text(), "Fetch");
}

TEST(EditorParts, ThePaletteInsertsItsCharactersAtTheCursor) {
    test::EnsureApplication();
    TTextEditor editor(nullptr, "", "P");
    editor.SetText("ab");
    const QStringList wanted = {"→", "«", "»", "∡", "Σ", "π", "√", "≤", "≥",
                                "≠", "∫", "∂", "∞", "α", "γ", "δ", "ε", "η",
                                "θ", "λ", "ρ", "σ", "τ", "ω", "Δ", "Π", "Ω"};
    QStringList offered;
    for (QToolButton* b : editor.Palette->findChildren<QToolButton*>("PaletteButton"))
        offered << b->text();
    for (const QString& c : wanted)
        EXPECT_TRUE(offered.contains(c)) << c.toStdString();
    QTextCursor cursor = editor.Text->textCursor();
    cursor.setPosition(1);
    editor.Text->setTextCursor(cursor);
    for (QToolButton* b : editor.Palette->findChildren<QToolButton*>("PaletteButton"))
        if (b->text() == "≤")
            b->click();
    EXPECT_EQ(editor.Text->toPlainText(), "a≤b");
    EXPECT_TRUE(editor.IsModified());
}

TEST(EditorParts, PlaceOfAnErrorIsReadFromItsMessage) {
    const struct {
        const char* message;
        bool found;
        int line, column;
    } cases[] = {
        {"line 2, column 3: the calculator has no character \"✓\"", true, 2, 3},
        {"line 12, column 40: not UTF-8", true, 12, 40},
        {"Invalid Syntax", false, 0, 0},
    };
    for (const auto& c : cases) {
        int line = 0, column = 0;
        EXPECT_EQ(PlaceOfError(QString::fromUtf8(c.message), line, column), c.found) << c.message;
        if (c.found) {
            EXPECT_EQ(line, c.line) << c.message;
            EXPECT_EQ(column, c.column) << c.message;
        }
    }
}

} // namespace
