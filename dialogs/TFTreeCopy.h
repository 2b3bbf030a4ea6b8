// TFTreeCopy: the progress of a whole calculator copied into a folder or back (backup,
// restore): the entry being copied, how many files of how many, how many bytes of how many, and
// Cancel. Cancel asks the copy to stop at its next safe point, between two files: the file in
// flight ends whole, so no half-written file and no half-stored variable is left behind.
//
// Threads: GUI thread only; the copy reports from the connection thread through queued calls.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrix::gui {

class TFTreeCopy : public QDialog {
    Q_OBJECT
public:
    TFTreeCopy(QWidget* parent, const QString& caption);

    // What the copy does before its first file (listing the calculator).
    void ShowPhase(const QString& text);
    // The files to copy and their bytes, once known.
    void SetTotals(int files, qint64 bytes);
    // The file shown (a calculator path) starts; size counts in the totals' bytes.
    void Begin(const QString& shown, qint64 size);
    // The transfer of the current file is at position of max.
    void Progress(qint64 position, qint64 max);
    // The current file ended (saved, sent or failed).
    void Done();

    // The copy has ended: the dialog closes.
    void Finish();

    bool CancelAsked() const { return cancelAsked_; }
    int FilesDone() const { return filesDone_; }
    qint64 BytesDone() const { return bytesDone_; }

signals:
    // The user pressed Cancel, Escape or the close box: once.
    void cancelRequested();

protected:
    void reject() override;

private:
    void ShowCounts();
    // The entry line: one line, a path too long for it shortened in its middle (the whole of
    // it in the tool tip), so that a long path never pushes the lines below out of sight.
    void ShowEntry(const QString& text);

    QLabel* EntryLabel;
    QLabel* FilesLabel;
    QLabel* BytesLabel;
    QProgressBar* ProgressBar;
    QPushButton* CancelButton;
    QString current_;
    int files_ = 0;
    qint64 bytes_ = 0;
    int filesDone_ = 0;
    qint64 bytesDone_ = 0;
    qint64 currentSize_ = 0;
    qint64 currentPart_ = 0; // of currentSize_, from the transfer's progress
    bool inFile_ = false;
    bool cancelAsked_ = false;
    bool finished_ = false;
};

} // namespace kestrix::gui
