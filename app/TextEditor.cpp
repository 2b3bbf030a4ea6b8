/*
 * Builds the editor window and runs its small state machine around loading, saving and closing.
 * The menu and toolbar actions, and the Save answer of the closing question, go through one method
 * that hands the request to OnSave; whoever serves it reports back through SetSaving, Saved or
 * SaveFailed. Three flags steer this: loading_ blocks saves, saving_ refuses a second one and
 * holds the window open, and closeAfterSave_ remembers a close that waits for the save. Whether
 * there are edits is kept by the text document alone.
 */
#include "TextEditor.h"

#include "NameConflicts.h"
#include "Preview.h"
#include "WindowShared.h"
#include "dialogs/DialogFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace window;

// Splitting at the empty string gives one entry per UTF-16 unit plus an empty one at each end,
// which SkipEmptyParts drops. This works because each character here fits in one unit; one beyond
// the first plane would come apart into two halves.
QStringList PaletteCharacters() {
    // The program characters first, then the rest of the calculator's mathematical signs and
    // arrows, then its Greek letters (capitals last).
    return QString::fromUtf8("→«»∡Σπ√≤≥≠∫∂∞∇←↓↑▶αγδεηθλρστωΔΠΩ")
        .split(QString(), Qt::SkipEmptyParts);
}

// The first "line L, column C" found in message counts. Without a match line and column keep the
// caller's values, so they mean something only after true.
bool PlaceOfError(const QString& message, int& line, int& column) {
    static const QRegularExpression place("line (\\d+), column (\\d+)");
    const QRegularExpressionMatch m = place.match(message);
    if (!m.hasMatch())
        return false;
    line = m.captured(1).toInt();
    column = m.captured(2).toInt();
    return true;
}

TTextEditor::TTextEditor(QWidget* parent, std::string path, std::string name)
    : QMainWindow(parent, Qt::Window)
    , path_(std::move(path))
    , name_(std::move(name)) {
    setObjectName("TextEditor");
    // An accepted close also frees the editor, so a pointer kept to it must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    Message = new QLabel(central);
    Message->setObjectName("EditorMessage");
    Message->setWordWrap(true);
    Message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Message->setMargin(4);
    Message->setAccessibleName(tr("Message"));
    Message->hide();
    layout->addWidget(Message);

    Text = new QPlainTextEdit(central);
    Text->setObjectName("EditorText");
    Text->setFont(CalculatorFont());
    Text->setAccessibleName(tr("Text of the variable"));
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text->setTabChangesFocus(false);
    layout->addWidget(Text, 1);

    Palette = new QWidget(central);
    Palette->setObjectName("EditorPalette");
    Palette->setAccessibleName(tr("Characters the keyboard lacks"));
    auto* grid = new QGridLayout(Palette);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const QStringList characters = PaletteCharacters();
    // Rounds up so that two rows hold all the buttons: 32 characters give 33 / 2 = 16 per row, and
    // button 16 starts the second row at column 0. An odd count leaves the second row one short.
    const int perRow = (static_cast<int>(characters.size()) + 1) / 2;
    for (int i = 0; i < characters.size(); ++i) {
        const QString c = characters[i];
        auto* button = new QToolButton(Palette);
        button->setObjectName("PaletteButton");
        button->setText(c);
        button->setFont(CalculatorFont());
        button->setToolTip(tr("Insert %1").arg(c));
        button->setAccessibleName(tr("Insert %1").arg(c));
        // A click leaves the keyboard focus where it is, and Tab does not walk through the
        // palette.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        button->setMinimumWidth(26);
        connect(button, &QToolButton::clicked, this, [this, c] {
            Text->insertPlainText(c);
            Text->setFocus();
        });
        grid->addWidget(button, i / perRow, i % perRow);
    }
    // The empty column after the last button takes the spare width, which keeps the buttons packed
    // at the left.
    grid->setColumnStretch(perRow, 1);
    layout->addWidget(Palette);
    setCentralWidget(central);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    SaveToCalculator = file->addAction(tr("&Save to Calculator"));
    SaveToCalculator->setObjectName("SaveToCalculator");
    SaveToCalculator->setShortcut(QKeySequence::Save);
    SaveAs = file->addAction(tr("Save &As…"));
    SaveAs->setObjectName("SaveAs");
    file->addSeparator();
    CloseEditor = file->addAction(tr("&Close"));
    CloseEditor->setObjectName("CloseEditor");
    CloseEditor->setShortcut(QKeySequence::Close);
    connect(SaveToCalculator, &QAction::triggered, this, [this] { AskSave(false); });
    connect(SaveAs, &QAction::triggered, this, [this] { AskSave(true); });
    connect(CloseEditor, &QAction::triggered, this, [this] { close(); });

    QToolBar* bar = addToolBar(tr("Text"));
    bar->setObjectName("EditorToolBar");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(SaveToCalculator);
    bar->addAction(SaveAs);

    // The document reports each change of its modified flag, and this passes it to the window,
    // where it shows or hides the [*] mark of the title. Code that clears the flag need not touch
    // the title for that.
    connect(Text->document(), &QTextDocument::modificationChanged, this,
            [this](bool modified) { setWindowModified(modified); });
    UpdateTitle();
    resize(560, 420);
    NameToolkitParts(this);
}

bool TTextEditor::IsModified() const {
    return Text->document()->isModified();
}

void TTextEditor::UpdateTitle() {
    const QString where = DisplayPath(path_);
    const QString title =
        name_.empty() ? tr("New program in %1").arg(where) : where + "/" + NameText(name_);
    setWindowTitle(tr("%1[*] — Kestrix").arg(title));
}

void TTextEditor::ShowLoading() {
    loading_ = true;
    Text->setReadOnly(true);
    SaveToCalculator->setEnabled(false);
    SaveAs->setEnabled(false);
    ShowMessage(tr("Fetching the text of %1…").arg(NameText(name_)), false);
}

// The flag is cleared after the text is set, so that the loaded text counts as the unedited state.
// The empty message takes down the one ShowLoading put up.
void TTextEditor::SetText(const QString& text) {
    loading_ = false;
    Text->setPlainText(text);
    Text->document()->setModified(false);
    Text->setReadOnly(false);
    SaveToCalculator->setEnabled(true);
    SaveAs->setEnabled(true);
    ShowMessage({}, false);
}

void TTextEditor::ShowMessage(const QString& text, bool error) {
    Message->setText(text);
    Message->setProperty("error", error);
    Message->setStyleSheet(error ? "QLabel { background: #fbe3e3; color: #7a1010; }"
                                 : "QLabel { background: #eef3fa; color: #1c2e4a; }");
    Message->setVisible(!text.isEmpty());
}

// With false only the flag changes: the message and a waiting close stay as they are. Saved and
// SaveFailed clear the flag themselves.
void TTextEditor::SetSaving(bool saving) {
    saving_ = saving;
    if (saving)
        ShowMessage(tr("Saving to the calculator…"), false);
}

// The order matters: close() comes back through closeEvent, which would refuse while saving_ is
// set and would ask about edits while the document is still modified. Both are cleared first, and
// close() stands last.
void TTextEditor::Saved(const std::string& name) {
    saving_ = false;
    name_ = name;
    Text->document()->setModified(false);
    UpdateTitle();
    ShowMessage(tr("Saved to the calculator as %1/%2").arg(DisplayPath(path_), NameText(name)),
                false);
    if (closeAfterSave_)
        close();
}

void TTextEditor::SaveFailed(const QString& why) {
    saving_ = false;
    // Forgets the waiting close; otherwise a later, ordinary save would close the window
    // unexpectedly.
    closeAfterSave_ = false;
    ShowMessage(why, true);
}

void TTextEditor::GoTo(int line, int column) {
    // Blocks count from 0 and lines from 1; a line below 1 is taken as the first. A line past the
    // end gives an invalid block, and the cursor stays where it was.
    const QTextBlock block = Text->document()->findBlockByNumber(std::max(0, line - 1));
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    // Columns count characters; a character beyond the first plane takes two positions.
    const QString text = block.text();
    // Steps over column - 1 characters, stopping at the end of the line. In a line of "a", a
    // character of two units and "b", column 3 goes 0, 1, 3 and lands before "b".
    int position = 0;
    for (int c = 1; c < column && position < text.size(); ++c)
        position += text[position].isHighSurrogate() ? 2 : 1;
    cursor.setPosition(block.position() + position);
    Text->setTextCursor(cursor);
    Text->ensureCursorVisible();
    Text->setFocus();
}

// Only passes the request on: saving_ is set by the receiver through SetSaving, not here. With no
// OnSave set, nothing happens.
void TTextEditor::AskSave(bool saveAs) {
    if (loading_)
        return;
    if (saving_) {
        ShowMessage(tr("A save is under way: wait for its end before saving again."), true);
        return;
    }
    if (OnSave)
        OnSave(*this, saveAs);
}

void TTextEditor::closeEvent(QCloseEvent* event) {
    if (saving_) {
        // The save decides: the editor closes when the text is in the calculator.
        event->ignore();
        closeAfterSave_ = true;
        return;
    }
    // While loading there is nothing of the user's to lose, so the window closes without a
    // question.
    if (!IsModified() || loading_) {
        event->accept();
        return;
    }
    const QString what = name_.empty() ? tr("The new program") : NameText(name_);
    QMessageBox box(QMessageBox::Question, tr("Kestrix"),
                    tr("%1 has edits that are not in the calculator. Save them?").arg(what),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName("UnsavedQuestion");
    box.button(QMessageBox::Save)->setText(tr("&Save"));
    box.button(QMessageBox::Discard)->setText(tr("&Discard"));
    box.button(QMessageBox::Cancel)->setText(tr("Cancel"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        event->ignore();
        closeAfterSave_ = true;
        // The check below reads saving_ as soon as OnSave returns, so a save that starts must have
        // called SetSaving(true) by then. If it were marked later, the text would be saved but the
        // editor would stay open.
        AskSave(false);
        // A save that did not start (nothing to start it, a refused name) keeps the editor.
        if (!saving_)
            closeAfterSave_ = false;
        return;
    case QMessageBox::Discard:
        event->accept();
        return;
    default:
        event->ignore();
        return;
    }
}

void TTextEditor::keyPressEvent(QKeyEvent* event) {
    // Escape closes as the window's close does: unsaved edits are asked about first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

} // namespace kestrix::gui
