/*
 * Collects trace and progress texts in a window of their own, stamped with the time, and lets the
 * user copy or save them. Trace lines arrive through a sink the constructor installs, are queued
 * to the window's thread and pass through AppendLine to AppendText. Two records are kept there:
 * entries_ has every text as it came, shown_ the stamped lines that the memo displays, where a
 * progress report replaces the one directly before it. The window also stores its place when it is
 * hidden or its owner closes.
 */
#include "TLogForm.h"

#include "DisplayText.h"
#include "Settings.h"
#include "TWindowPosSave.h"
#include "link/serial/Trace.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QTextCursor>
#include <QVBoxLayout>

namespace kestrix::gui {

TLogForm* LogForm = nullptr;

QString TLogForm::StampedLine(const QTime& time, const QString& text) {
    // The stamp is 14 characters, 12 for the time and 2 spaces, so each further line of the text
    // is indented by 14 spaces.
    const QString stamp = time.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  ");
    QString line = stamp + text;
    // The rest of a several-line text (the progress texts have three) stays in the text's
    // column, so the stamps read as one column.
    line.replace('\n', '\n' + QString(stamp.size(), ' '));
    return line;
}

TLogForm::TLogForm(QWidget* owner)
    : QWidget(owner, Qt::Window) {
    setObjectName("LogForm");
    setWindowTitle(tr("Log"));
    resize(kDesignedWidth, kDesignedHeight);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    // Progress reports are removed and appended over and over; an undo history would keep all of
    // them.
    Memo1->setUndoRedoEnabled(false);
    Memo1->setAccessibleName(tr("Log"));
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    btnCopy = new QPushButton(tr("&Copy"), this);
    btnCopy->setObjectName("btnCopy");
    btnCopy->setToolTip(tr("Copy the selected lines, or all lines when none are selected"));
    btnSave = new QPushButton(tr("&Save As..."), this);
    btnSave->setObjectName("btnSave");
    btnSave->setToolTip(tr("Save the log to a text file"));
    btnClose = new QPushButton(tr("C&lose"), this);
    btnClose->setObjectName("btnClose");
    connect(btnCopy, &QPushButton::clicked, this, &TLogForm::CopyClick);
    connect(btnSave, &QPushButton::clicked, this, &TLogForm::SaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    auto* save = new QAction(this);
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &TLogForm::SaveClick);
    addAction(save);
    auto* close = new QAction(this);
    close->setShortcut(Qt::Key_Escape);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnSave);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);

    SaveDialog = [this] {
        QFileDialog dialog(this, tr("Save Log As"), QDir::homePath());
        dialog.setObjectName("SaveLogDialog");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters({tr("Text Files (*.txt)"), tr("All Files (*)")});
        dialog.setDefaultSuffix("txt");
        dialog.selectFile("kestrix-log.txt");
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };

    WindowPosSave1 = new TWindowPosSave(this);
    WindowPosSave1->SubKey = "LogForm";
    // A stored Left means that the window has had a place before; without one, showEvent chooses
    // the first place beside the main window.
    placed_ = !PositionStore(WindowPosSave1->SubKey).ReadString("Left", "").isEmpty();
    WindowPosSave1->Load(true, true);
    // The main window's closing ends the program with this window still open: its place is
    // stored then.
    if (owner)
        owner->installEventFilter(this);
    LogForm = this;
    // The trace lines come from whichever thread talks to the line; they are added here, in
    // order, on the window's own thread.
    SetTraceSink([this](const std::string& line) {
        // The text is copied into the queued call, because the reference may not outlive the
        // sink's return.
        QMetaObject::invokeMethod(
            this, [this, line] { AppendLine(line); }, Qt::QueuedConnection);
    });
}

TLogForm::~TLogForm() {
    // A log window made later has taken over both LogForm and the trace sink, so an older one must
    // leave them alone when it goes.
    if (LogForm == this) {
        LogForm = nullptr;
        // Waits for a trace line being handed over; lines still queued go with the window.
        SetTraceSink(nullptr);
    }
}

// Tries the right of the main window, then the left, then centres over it. With main at x 100 and
// 800 wide, a window 400 wide would start at 908 and end at 1308; on a screen 1280 wide that is
// too far, the left side would give -308, and so it is centred at x 300. FitToScreen has the last
// word in each case.
QPoint TLogForm::FirstPosition(const QRect& main, const QSize& window, const QRect& screen) {
    constexpr int gap = 8;
    QPoint at(main.right() + 1 + gap, main.top());
    if (at.x() + window.width() > screen.right() + 1) {
        at.setX(main.left() - gap - window.width());
        if (at.x() < screen.left())
            at = QPoint(main.left() + (main.width() - window.width()) / 2,
                        main.top() + (main.height() - window.height()) / 2);
    }
    return TWindowPosSave::FitToScreen(QRect(at, window), screen).topLeft();
}

void TLogForm::showEvent(QShowEvent* event) {
    // Set even when there is no visible main window to stand beside, so the choice is made at the
    // first showing only and later ones leave the window where the user put it.
    if (!placed_) {
        placed_ = true;
        if (const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
            main && main->isVisible()) {
            const QRect screen = TWindowPosSave::AvailableAreaAt(main->frameGeometry().center());
            // The frame is not there before the first showing; the main window's is the same.
            const QSize frame = main->frameGeometry().size() - main->size();
            move(FirstPosition(main->frameGeometry(), size() + frame, screen));
        }
    }
    QWidget::showEvent(event);
}

void TLogForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised, and is no
    // closing by the program or the user, so nothing is stored.
    if (!event->spontaneous())
        StorePlace();
}

bool TLogForm::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the close before the owner handles it, while this window is still visible. A
    // log already hidden stored its place in hideEvent.
    if (watched == parentWidget() && event->type() == QEvent::Close && isVisible())
        StorePlace();
    return QWidget::eventFilter(watched, event);
}

void TLogForm::StorePlace() {
    WindowPosSave1->Save();
    PositionStore(WindowPosSave1->SubKey).WriteBool("Visible", false);
}

void TLogForm::AppendLine(const std::string& text, bool progress) {
    AppendText(DisplayText(text), progress);
}

// An empty text is recorded in entries_ but not displayed, and it does not end a run of progress
// reports. Any other ordinary line does: the next report then starts a line of its own and the
// earlier one stays.
void TLogForm::AppendText(const QString& line, bool progress) {
    entries_ << line;
    if (line.isEmpty())
        return;
    QTextCursor end(Memo1->document());
    end.movePosition(QTextCursor::End);
    if (progress && progressShown_) {
        // Three reports a second would bury everything else: the new one takes the place of
        // the one before.
        shown_.removeLast();
        end.setPosition(progressStart_, QTextCursor::KeepAnchor);
        end.removeSelectedText();
    }
    // Taken before the append, so it lies ahead of the paragraph break that appendPlainText puts
    // in. The next removal thus takes the break along with the report, all its lines included, and
    // leaves no blank line.
    progressStart_ = end.position();
    progressShown_ = progress;
    shown_ << StampedLine(QTime::currentTime(), line);
    Memo1->appendPlainText(shown_.back());
}

// Unlike Text, this has no stamps and still contains the progress reports that were replaced in
// the memo.
QStringList TLogForm::Lines() const {
    return entries_;
}

QString TLogForm::Text() const {
    QString text;
    for (const QString& line : shown_)
        text += line + '\n';
    return text;
}

void TLogForm::CopyClick() {
    QString text = Memo1->textCursor().selectedText();
    // The document separates selected paragraphs with U+2029.
    text.replace(QChar::ParagraphSeparator, '\n');
    // An empty selection means the whole log, stamps included.
    QApplication::clipboard()->setText(text.isEmpty() ? Text() : text);
}

bool TLogForm::SaveTo(const QString& path, QString* error) const {
    // QSaveFile writes to a temporary file and puts it in place of path only at commit, so a
    // failed save leaves an existing file as it was. error may be null when the caller wants no
    // reason.
    QSaveFile file(path);
    const QByteArray data = Text().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void TLogForm::SaveClick() {
    // SaveDialog is a replaceable function that yields a path; an empty path, as after a cancelled
    // dialog, ends the save without a message.
    const QString path = SaveDialog ? SaveDialog() : QString();
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveTo(path, &error))
        QMessageBox::warning(this, tr("Log"),
                             tr("Cannot save the log to\n%1\n\n%2").arg(path, error));
}

} // namespace kestrix::gui
