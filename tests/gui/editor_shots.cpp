// Pictures of the text editor, offscreen, for a person to look at (not a test): a program's
// text, the palette, and a compile error shown above the text. Writes editor-*.png into the
// folder given (default: the working folder).
#include "Qvsim.h"
#include "ShotRun.h"

#include "app/FileList.h"
#include "app/TFQVDir.h"
#include "app/TextEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace kestrix;
using namespace kestrix::gui;
namespace fs = std::filesystem;

namespace {

void Settle(int ms = 200) {
    shots::Settle(ms);
}

using shots::Finish;

} // namespace

int main(int argc, char** argv) {
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    fs::create_directories(out);
    char tmpl[] = "/tmp/kestrix-editor-shots-XXXXXX";
    const fs::path scratch = ::mkdtemp(tmpl);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("KESTRIX_NO_SYSTEM_PORTS", "1", 1);
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    QApplication app(argc, argv);

    test::Qvsim sim;
    ::setenv("KESTRIX_EXTRA_PORTS", sim.Port().c_str(), 1);
    TFQVDir w;
    w.EndProgramOnClose = false;
    w.resize(640, 420);
    w.show();
    w.findChild<QComboBox*>("ComboBox1")->setCurrentText(QString::fromStdString(sim.Port()));
    Finish(w.ToolButton4Click());
    auto* list = w.findChild<TFileList*>("ListView1");
    for (int i = 0; i < list->Count(); ++i)
        list->SetSelected(i, list->Caption(i) == "HELLO");
    Finish(w.EditAsText1Click());
    TTextEditor* editor = w.EditorOf(w.ShownPath(), "HELLO");
    if (!editor) {
        std::fprintf(stderr, "no editor of HELLO\n");
        return 1;
    }
    Settle();
    editor->grab().save(QString::fromStdString((out / "editor-text.png").string()));

    // The palette's characters typed into an edit: a longer program with local names.
    editor->Text->selectAll();
    editor->Text->insertPlainText(QString::fromUtf8(
        "« → a b\n  « IF a b ≤ THEN a √ ELSE b π * END\n    \"Σ∫∂∞ αγ ΔΩ\" DISP\n  »\n»"));
    Settle();
    editor->grab().save(QString::fromStdString((out / "editor-palette.png").string()));

    editor->Text->selectAll();
    editor->Text->insertPlainText(QString::fromUtf8("« \"Hello, world\" DISP"));
    editor->SaveToCalculator->trigger();
    while (editor->Saving())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    Settle();
    editor->grab().save(QString::fromStdString((out / "editor-error.png").string()));
    std::printf("message: %s\n", editor->Message->text().toStdString().c_str());
    editor->Text->document()->setModified(false);
    editor->close();
    Finish(w.ToolButton4Click());
    fs::remove_all(scratch);
    return 0;
}
