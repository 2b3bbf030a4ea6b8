// TLogForm: the log window. Every text a transfer reports is appended here, for the life of the
// program, and so is every trace line while tracing is on (KESTRIX_TRACE=1, see
// link/serial/Trace.h); nothing clears it. Each line carries the time it arrived. The window shows
// no empty lines, and a transfer's progress as one line that each new report of it replaces. The
// user can copy the lines (the selection, or everything when nothing is selected) and save them to
// a text file. The main window creates the one instance at start and keeps it hidden until the user
// asks for it (View > Log).
//
// The window is wide enough for a stamped progress line. Shown for the first time, it stands
// beside the main window (centred on it when neither side has room); from then on it opens where
// the user last left it, with the size they gave it, and always hidden at start.
#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace kestrix::gui {

class TWindowPosSave;

class TLogForm : public QWidget {
    Q_OBJECT
public:
    explicit TLogForm(QWidget* owner);
    ~TLogForm() override;

    // Appends text as one new line (an empty text adds an empty entry to Lines, and nothing to
    // the window), stamped with the time. A progress report replaces a progress report shown
    // directly before it.
    void AppendLine(const std::string& text, bool progress = false);
    // The same for a text of the program's own, already in display form.
    void AppendText(const QString& line, bool progress = false);
    // The appended texts, one per AppendLine (a text may hold several display lines).
    QStringList Lines() const;
    // What the window shows: every text that is not empty behind its time stamp, a continued
    // line indented to the text's column, the latest of a run of progress reports only.
    QString Text() const;

    // Copy: the selected lines, or all of them when nothing is selected, to the clipboard.
    void CopyClick();
    // Save As: asks for a file (SaveDialog) and writes Text() there.
    void SaveClick();
    // Writes Text() to path in one step (an existing file is replaced only once the new one is
    // complete); false, with the reason in *error, when it cannot.
    bool SaveTo(const QString& path, QString* error = nullptr) const;

    // Asks for the file to save to; "" when the user cancelled. Defaults to QFileDialog; tests
    // replace it.
    std::function<QString()> SaveDialog;

    // The line as the window shows it: "HH:mm:ss.zzz  text", continued lines indented.
    static QString StampedLine(const QTime& time, const QString& text);

    // Where a window of size opens the first time, for a main window at main on a screen whose
    // available area is screen: on main's right with a small gap, else on its left, else
    // centred on main, top edges level; then moved onto the screen.
    static QPoint FirstPosition(const QRect& main, const QSize& window, const QRect& screen);
    // The size the window opens at before the user has given it one.
    static constexpr int kDesignedWidth = 640;
    static constexpr int kDesignedHeight = 400;

    QPlainTextEdit* Memo1;
    QPushButton* btnCopy;
    QPushButton* btnSave;
    QPushButton* btnClose;
    TWindowPosSave* WindowPosSave1;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Stores the place and size; the window opens hidden at the next start all the same.
    void StorePlace();
    // False until the window has a place of its own (stored, or given at its first showing).
    bool placed_ = false;
    QStringList entries_;
    QStringList shown_;
    // Whether the last line shown is a progress report, and where in Memo1 it begins.
    bool progressShown_ = false;
    int progressStart_ = 0;
};

// The one log window, while it exists; the status dialog writes through it.
extern TLogForm* LogForm;

} // namespace kestrix::gui
