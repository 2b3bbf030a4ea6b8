// Variables as text: the editors' commands (open with the text the calculator makes of a
// variable, save by having it compile the text) and text files dropped or pasted onto the list.
// The calculator does the decompiling and compiling (link/ops/TextOps.h); here are the PC's
// sides: the character mapping, the names, the questions and what the window shows.
#include "TFQVDir.h"

#include "NameConflicts.h"
#include "Preview.h"
#include "TextEditor.h"
#include "WindowShared.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

namespace kestrix::gui {

using namespace window;

namespace {

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// DropFileTarget1Drop sorts files with the same case-insensitive test, so "A.TXT" and "a.txt" both
// arrive here and both lose their ending in NameOfTextFile. The two tests have to stay alike.
bool IsTextFile(const QString& path) {
    return path.endsWith(".txt", Qt::CaseInsensitive);
}

// The variable a text file goes to: its name without ".txt", as a file name made of a
// calculator name reads (CalculatorNameOfFile does the same for ".qv").
std::string NameOfTextFile(const QString& fileName) {
    QString base = fileName;
    // The length test keeps a file called just ".txt" (4 characters) whole, where chopping would
    // leave an empty name; "x.txt" (5) becomes "x".
    if (IsTextFile(base) && base.size() > 4)
        base.chop(4);
    return FileNameToCalc(base.toStdString());
}

// One dropped file, filled by PutTextFiles before anything is sent: name and text are already in
// the calculator's characters, file stays as the PC writes it.
struct TextFile {
    QString file; // the file's name, for what the user reads
    std::string name;
    std::string text;
};

enum class TextFileUse { Compile, String, Cancel };

// Asks once per file and waits for the answer. Whatever closes the box other than the two named
// buttons counts as Cancel, which makes PutTextFiles stop there and leave the remaining files
// unsent.
TextFileUse AskTextFileUse(QWidget* parent, const TextFile& f) {
    QMessageBox box(QMessageBox::Question, TFQVDir::tr("Kestrix"),
                    TFQVDir::tr("%1 is a text file. Compile it on the calculator into the "
                                "variable %2, or store it there as a string?")
                        .arg(f.file, NameText(f.name)),
                    QMessageBox::NoButton, parent);
    box.setObjectName("TextFileQuestion");
    QPushButton* compile = box.addButton(TFQVDir::tr("Compile as a program"), QMessageBox::YesRole);
    QPushButton* string = box.addButton(TFQVDir::tr("Store as a string"), QMessageBox::NoRole);
    box.addButton(QMessageBox::Cancel);
    // Enter compiles and Escape cancels, so a hasty key press does not store a program as a plain
    // string.
    box.setDefaultButton(compile);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == compile)
        return TextFileUse::Compile;
    if (box.clickedButton() == string)
        return TextFileUse::String;
    return TextFileUse::Cancel;
}

} // namespace

// Finds the open editor of a variable among the window's direct children. Editors from
// NewProgram1Click have an empty name and are passed over, so several unnamed ones can be open on
// the same path.
TTextEditor* TFQVDir::EditorOf(const std::string& path, const std::string& name) const {
    for (TTextEditor* editor : findChildren<TTextEditor*>(QString(), Qt::FindDirectChildrenOnly))
        if (editor->Path() == path && editor->Name() == name && !name.empty())
            return editor;
    return nullptr;
}

// Gives back an editor that is not shown yet, with its save hook leading to SaveEditorText; the
// callers show it and, for an existing variable, load its text. An empty name means a program that
// has no variable so far.
TTextEditor* TFQVDir::OpenEditor(const std::string& path, const std::string& name) {
    auto* editor = new TTextEditor(this, path, name);
    editor->OnSave = [this](TTextEditor& e, bool saveAs) { SaveEditorText(e, saveAs); };
    return editor;
}

Task<void> TFQVDir::EditAsText1Click() {
    const std::optional<ValueSubject> subject = SelectedSubject(true);
    if (!subject || subject->entry.kind == kindDirectory)
        co_return;
    // A variable already being edited is brought to the front and not fetched again, which would
    // put the calculator's text over the user's changes. This comes before the connection check,
    // so it works offline too.
    if (TTextEditor* open = EditorOf(subject->path, subject->entry.name)) {
        open->show();
        open->raise();
        open->activateWindow();
        co_return;
    }
    // Checked before the editor is created, so a failure here leaves no empty window behind.
    if (!Connected)
        RaiseError(tr("Not connected: connect to edit %1")
                       .arg(NameText(subject->entry.name))
                       .toStdString());
    // The user can close the editor while its text is being fetched; the QPointer then turns null
    // instead of dangling.
    QPointer<TTextEditor> editor = OpenEditor(subject->path, subject->entry.name);
    editor->ShowLoading();
    editor->show();
    co_await LoadEditor(editor);
}

// Needs no connection: the empty name makes the first save ask for one, and only CompileEditor
// checks that the calculator is there.
void TFQVDir::NewProgram1Click() {
    TTextEditor* editor = OpenEditor(CurrentPath, {});
    editor->show();
    editor->activateWindow();
}

Task<void> TFQVDir::LoadEditor(QPointer<TTextEditor> editor) {
    // Path and name are copied before the first co_await, as the editor may be gone when the
    // exchange returns and the messages below still need the name.
    const std::string path = editor->Path();
    const std::string name = editor->Name();
    const std::vector<std::string> dirs = DirsOfPath(path);
    TextResult text;
    std::exception_ptr error;
    try {
        // The editor says that the text is on its way; the user goes on in the list meanwhile.
        const QuietFetch quiet(quietFetch_, true);
        const StatusMessage fetching(StatusBar2,
                                     tr("Fetching the text of %1…").arg(NameText(name)));
        // The lambda may capture by reference because the locals it uses live in this coroutine's
        // frame, which stays in place while it is suspended.
        text = co_await Exchange([&] {
            TWalkGuard walk;
            OpObserver observer;
            return ObjectToText(*Server, walk, dirs, name, observer);
        });
    } catch (...) {
        // The exception is kept, not handled here, so that a thrown error and a refused text (text
        // converts to false) share the closing of the editor below.
        error = std::current_exception();
    }
    if (error || !text) {
        // An editor without the variable's text would save an empty one over it: it goes.
        if (editor)
            editor->close();
        if (error)
            std::rethrow_exception(error);
        RaiseError(tr("Cannot edit %1 as text: %2")
                       .arg(NameText(name), CoreText(FromBytes(text.why)))
                       .toStdString());
    }
    // If the user closed the editor meanwhile, the fetched text is dropped without an error.
    if (editor)
        editor->SetText(QString::fromStdString(CalcToMultilineText(text.text)));
}

// Has three ends: nullopt for an empty or blank answer, an exception for a name the calculator
// cannot store, otherwise the name in the calculator's characters. SaveEditorText shows the
// exception in the editor and treats nullopt as a save called off.
std::optional<std::string> TFQVDir::AskVariableName(QWidget* parent, const QString& title,
                                                    const std::string& suggested) {
    const QString typed = NameDialog(parent, title, NameText(suggested)).trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    const std::string name = NameOfText(typed);
    if (const std::string why = UnstorableNameText(name); !why.empty())
        RaiseError(tr("Not saved: %1").arg(CoreText(FromBytes(why))).toStdString());
    return name;
}

void TFQVDir::SaveEditorText(TTextEditor& editor, bool saveAs) {
    // Every character is checked before anything is sent: one the calculator lacks is shown
    // where it stands.
    std::string text;
    try {
        text = MultilineTextToCalc(editor.Text->toPlainText().toStdString());
    } catch (const KestrixError& e) {
        editor.SaveFailed(tr("Not sent: %1").arg(Utf8(e.what())));
        int line = 0, column = 0;
        // The place is read out of the error's own message, so the cursor moves only when that
        // message names a line and column.
        if (PlaceOfError(Utf8(e.what()), line, column))
            editor.GoTo(line, column);
        return;
    }
    std::string name = editor.Name();
    // own decides whether an existing variable is replaced without a question. For an editor of A:
    // Save gives true; Save As answered with A also gives true; Save As answered with B gives
    // false, and CompileInto asks before it replaces an existing B.
    bool own = !name.empty() && !saveAs;
    if (!own) {
        std::optional<std::string> typed;
        try {
            typed =
                AskVariableName(&editor, saveAs ? tr("Save As") : tr("Save to Calculator"), name);
        } catch (const std::exception& e) {
            editor.SaveFailed(Utf8(e.what()));
            return;
        }
        if (!typed)
            return;
        // The editor's own variable again: replacing it is what saving means.
        own = *typed == editor.Name();
        name = *typed;
    }
    editor.SetSaving(true);
    // text, name and own are captured as copies and the editor as a QPointer, since the command
    // can outlast both this call and the editor window.
    Command([this, target = QPointer<TTextEditor>(&editor), text, name, own] {
        return CompileEditor(target, text, name, own);
    });
}

// Compiles text into path/name for both the editors and dropped files. The parameters are taken by
// value because the coroutine's frame must hold them across its suspensions; references could
// dangle. asker is the parent of the replace question, and the main window steps in if it has been
// closed.
Task<CompileResult> TFQVDir::CompileInto(QPointer<QWidget> asker, std::string path,
                                         std::string name, std::string text, bool replace) {
    const std::vector<std::string> dirs = DirsOfPath(path);
    ExistingName existing = replace ? ExistingName::Replace : ExistingName::Keep;
    CompileResult result;
    // Runs at most twice. With replace false, the first round keeps an existing variable and
    // reports Kept; if the user agrees, the second runs with Replace and ends the loop whatever
    // its outcome. With replace true there is one round and no question.
    for (;;) {
        {
            // The inner block ends the quiet fetch and the status message before the question
            // appears. The fetch is quiet only for texts shorter than kPreviewFetchLimit; one of
            // exactly that size is not.
            const QuietFetch quiet(quietFetch_, text.size() < std::size_t(kPreviewFetchLimit));
            const StatusMessage compiling(StatusBar2, tr("Compiling %1…").arg(NameText(name)));
            result = co_await Exchange([&] {
                TWalkGuard walk;
                OpObserver observer;
                return TextToObject(*Server, walk, dirs, name, text, existing, observer);
            });
        }
        // A name that exists is replaced only when the user says so, as a put asks.
        if (result.outcome != CompileResult::Outcome::Kept || existing == ExistingName::Replace ||
            !ConfirmReplace(asker ? asker.data() : this, name))
            break;
        existing = ExistingName::Replace;
    }
    co_return result;
}

// Carries out the save that SaveEditorText prepared. Standard exceptions are turned into text for
// the editor, not passed on, so the reason appears beside the text it concerns.
Task<void> TFQVDir::CompileEditor(QPointer<TTextEditor> editor, std::string text, std::string name,
                                  bool own) {
    if (!editor)
        co_return;
    const std::string path = editor->Path();
    CompileResult result;
    QString failure;
    try {
        if (!Connected)
            RaiseError(tr("Not connected: connect to save %1").arg(NameText(name)).toStdString());
        result = co_await CompileInto(QPointer<QWidget>(editor.data()), path, name, text, own);
    } catch (const std::exception& e) {
        failure = FromBytes(e.what());
    }
    if (!editor)
        co_return;
    if (!failure.isEmpty()) {
        editor->SaveFailed(tr("Not saved: %1. The text is kept here.").arg(failure));
        co_return;
    }
    using O = CompileResult::Outcome;
    switch (result.outcome) {
    case O::Stored:
        VariableStored(path, name);
        editor->Saved(name);
        break;
    case O::CompileError:
        editor->SaveFailed(
            tr("The calculator cannot compile the text: %1").arg(FromBytes(result.why)));
        break;
    case O::Kept:
        // Reached when the user declined the replacement in CompileInto.
        editor->SaveFailed(tr("Not saved: %1 exists and stays as it is.").arg(NameText(name)));
        break;
    case O::MayExist:
    case O::Refused:
    case O::Failed: {
        // Some failures carry their reason in the transfer instead of in why; without this
        // fallback the message would end after the colon.
        const std::string why = result.why.empty() ? result.transfer.reason : result.why;
        editor->SaveFailed(tr("Not saved: %1").arg(CoreText(FromBytes(why))));
        break;
    }
    }
}

// Called after each successful store from text, to drop whatever the window remembers of the old
// value: the kept values, the current preview and the listing.
void TFQVDir::VariableStored(const std::string& path, const std::string& name) {
    // What the preview kept of the variable is no longer what it holds.
    if (const auto dir = values_.find(path); dir != values_.end())
        dir->second.erase(name);
    if (previewed_ && previewed_->path == path && previewed_->entry.name == name)
        previewed_.reset();
    // Only the directory on show is listed again now; another is marked in stale_. RequestRefresh
    // does nothing while Timer1 is active, so several files stored in quick succession do not
    // restart it.
    if (path == CurrentPath)
        RequestRefresh();
    else
        stale_.insert(path);
    ShowLastCommand(
        tr("Stored %1/%2 from text").arg(DisplayPath(path), NameText(name)).toStdString());
}

// Gives false only when the user cancels; a file whose existing variable is kept is skipped and
// does not change the result. Failures are thrown and end the run, but files stored before a
// cancel or failure stay stored.
Task<bool> TFQVDir::PutTextFiles(QStringList paths) {
    // Fixed once, so that all files go to the same directory even if CurrentPath changes during an
    // exchange.
    const std::string path = CurrentPath;
    const std::vector<std::string> dirs = DirsOfPath(path);
    // Every file read and mapped before the calculator is called.
    std::vector<TextFile> files;
    for (const QString& p : paths) {
        TextFile f;
        f.file = QFileInfo(p).fileName();
        try {
            f.name = NameOfTextFile(f.file);
            f.text = MultilineTextToCalc(FileToString(FileBytes(p)));
        } catch (const KestrixError& e) {
            RaiseError(tr("%1 not sent: %2").arg(f.file, Utf8(e.what())).toStdString());
        }
        // Still inside the reading loop: if the second of three files has an unusable name, none
        // of the three is sent and no question has been asked.
        if (const std::string why = UnstorableNameText(f.name); !why.empty())
            RaiseError(tr("%1 not sent: %2").arg(f.file, CoreText(FromBytes(why))).toStdString());
        files.push_back(std::move(f));
    }
    for (const TextFile& f : files) {
        const TextFileUse use = AskTextFileUse(this, f);
        if (use == TextFileUse::Cancel)
            co_return false;
        if (use == TextFileUse::Compile) {
            // replace is false because a dropped file has no claim to the variable of its name,
            // unlike an editor saving its own.
            const CompileResult r = co_await CompileInto(this, path, f.name, f.text, false);
            using O = CompileResult::Outcome;
            if (r.outcome == O::Kept)
                continue;
            if (r.outcome == O::CompileError)
                RaiseError(tr("%1: the calculator cannot compile it: %2")
                               .arg(f.file, CoreText(FromBytes(r.why)))
                               .toStdString());
            if (r.outcome != O::Stored)
                RaiseError(
                    tr("%1 not compiled: %2")
                        .arg(f.file, CoreText(FromBytes(r.why.empty() ? r.transfer.reason : r.why)))
                        .toStdString());
            VariableStored(path, f.name);
            continue;
        }
        PutPolicy policy;
        // Set explicitly, as a default PutPolicy replaces what exists: PutFiles relies on that
        // after asking its questions beforehand.
        policy.existing = ExistingName::Keep;
        PutFileResult r;
        // The same two-round scheme as in CompileInto: keep first, ask, then replace. The inner
        // block takes the status message away before the question.
        for (;;) {
            {
                const StatusMessage storing(StatusBar2, tr("Storing %1…").arg(NameText(f.name)));
                r = co_await Exchange([&] {
                    TWalkGuard walk;
                    PutObserver observer;
                    return StoreString(*Server, walk, dirs, f.name, f.text, policy, observer);
                });
            }
            if (r.outcome != PutFileResult::Outcome::Kept ||
                policy.existing == ExistingName::Replace || !ConfirmReplace(this, f.name))
                break;
            policy.existing = ExistingName::Replace;
        }
        // Kept here means the user said no, which is a choice and not a failure: the next file
        // follows.
        if (r.outcome == PutFileResult::Outcome::Kept)
            continue;
        if (r.outcome != PutFileResult::Outcome::Stored)
            RaiseError(
                tr("%1 not stored: %2")
                    .arg(f.file, CoreText(FromBytes(r.why.empty() ? r.transfer.reason : r.why)))
                    .toStdString());
        VariableStored(path, f.name);
    }
    co_return true;
}

} // namespace kestrix::gui
