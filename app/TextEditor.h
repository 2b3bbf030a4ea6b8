// TTextEditor: a window that edits one calculator variable as text. It shows the text in the
// font of the preview (which has the calculator's characters), a palette of the calculator's
// characters that a keyboard lacks, and a message bar that says what the last load or save did.
//
// The editor never talks to the calculator: loading and saving are commands of the main window
// (WindowEditor.cpp), which the editor asks for through OnSave and which report back through
// the calls below. Its title names the variable and marks unsaved edits.
//
// Threads: GUI thread only.
#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>
#include <string>

class QAction;
class QLabel;
class QPlainTextEdit;
class QWidget;

namespace kestrix::gui {

// The calculator's characters beyond ASCII that the palette offers, in its order.
QStringList PaletteCharacters();

// Where a text's character check failed: line and column (from 1) of "line L, column C: ..."
// at the start of message; false when message names no place.
bool PlaceOfError(const QString& message, int& line, int& column);

class TTextEditor : public QMainWindow {
    Q_OBJECT
public:
    // An editor of the variable name in the calculator directory path ("\\GAMES"); an empty
    // name edits a new program, named on its first save.
    TTextEditor(QWidget* parent, std::string path, std::string name);

    const std::string& Path() const { return path_; }
    const std::string& Name() const { return name_; }
    bool IsModified() const;

    // The variable's text is on its way: the text cannot be edited meanwhile.
    void ShowLoading();
    // The variable's text came: shown unmodified, ready to edit.
    void SetText(const QString& text);
    // The bar's message (an error in the error colour); an empty text hides the bar.
    void ShowMessage(const QString& text, bool error);
    // A save is asked for and not yet over: a second one is refused meanwhile.
    bool Saving() const { return saving_; }
    void SetSaving(bool saving);
    // The text is in the calculator as name: no longer modified, the title names it. An editor
    // that was closing with its edits saved closes now.
    void Saved(const std::string& name);
    // The save asked for failed: the editor stays open, its text as it was.
    void SaveFailed(const QString& why);
    // Puts the cursor on line and column (from 1) and shows it.
    void GoTo(int line, int column);

    // The main window's part: a save of the text (saveAs: under a name to be asked).
    std::function<void(TTextEditor& editor, bool saveAs)> OnSave;

    // Controls; tests and screenshots find them by their object names too.
    QPlainTextEdit* Text;
    QLabel* Message;
    QWidget* Palette;
    QAction* SaveToCalculator;
    QAction* SaveAs;
    QAction* CloseEditor;

protected:
    // Unsaved edits: asks whether to save them, drop them, or go on editing.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateTitle();
    void AskSave(bool saveAs);
    std::string path_;
    std::string name_;
    bool saving_ = false;
    bool closeAfterSave_ = false;
    bool loading_ = false;
};

} // namespace kestrix::gui
