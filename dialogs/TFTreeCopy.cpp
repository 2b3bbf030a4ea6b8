/*
 * Shows how far a copy of many files has got and turns attempts to close the dialog into one
 * request to stop. The copy gives the totals, then brackets each file with Begin and Done, with
 * Progress in between; these update the counters from which ShowCounts redraws the lines and the
 * bar. Until Finish is called, reject keeps the dialog open: it emits cancelRequested and leaves
 * the stopping to the receiver.
 */
#include "TFTreeCopy.h"

#include "DialogFrame.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrix::gui {

namespace {

// Digits in groups of three, set apart by spaces, as the window writes byte counts.
QString Grouped(qint64 n) {
    // Works from the right, so an inserted space never shifts the places still to come: 1234567
    // gets a space at 4, then at 1, and reads 1 234 567.
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, ' ');
    return (n < 0 ? "-" : "") + digits;
}

} // namespace

TFTreeCopy::TFTreeCopy(QWidget* parent, const QString& caption)
    : QDialog(parent) {
    setObjectName("TFTreeCopy");
    setWindowTitle(caption);
    SetDialogFrame(this);
    setModal(true);
    EntryLabel = new QLabel(this);
    EntryLabel->setObjectName("EntryLabel");
    EntryLabel->setMinimumWidth(320);
    FilesLabel = new QLabel(this);
    FilesLabel->setObjectName("FilesLabel");
    BytesLabel = new QLabel(this);
    BytesLabel->setObjectName("BytesLabel");
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 1000);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setAccessibleName(tr("Progress of the copy"));
    CancelButton = new QPushButton(tr("Cancel"), this);
    CancelButton->setObjectName("CancelButton");
    // Otherwise Enter would press Cancel.
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &TFTreeCopy::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EntryLabel);
    layout->addWidget(FilesLabel);
    layout->addWidget(BytesLabel);
    layout->addWidget(ProgressBar);
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
    ShowCounts();
}

void TFTreeCopy::ShowPhase(const QString& text) {
    ShowEntry(text);
}

void TFTreeCopy::ShowEntry(const QString& text) {
    const int room = std::max(EntryLabel->minimumWidth(), EntryLabel->contentsRect().width());
    const QString shown = EntryLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, room);
    EntryLabel->setText(shown);
    EntryLabel->setToolTip(shown == text ? QString() : text);
    EntryLabel->setAccessibleDescription(text);
}

void TFTreeCopy::SetTotals(int files, qint64 bytes) {
    files_ = files;
    bytes_ = bytes;
    ShowCounts();
}

void TFTreeCopy::Begin(const QString& shown, qint64 size) {
    // A file still open counts as done before the next one starts.
    if (inFile_)
        Done();
    current_ = shown;
    currentSize_ = std::max<qint64>(0, size);
    currentPart_ = 0;
    inFile_ = true;
    // After a cancel the line keeps saying what is being waited for, while the counts go on.
    if (!cancelAsked_)
        ShowEntry(shown);
    ShowCounts();
}

// Scales the position to the entry's size: at 512 of 2048, an entry of 1000 bytes counts 250.
void TFTreeCopy::Progress(qint64 position, qint64 max) {
    if (!inFile_ || max <= 0)
        return;
    // The transfer counts the bytes of its file; the totals count the entries' sizes.
    currentPart_ = std::clamp<qint64>(currentSize_ * position / max, 0, currentSize_);
    ShowCounts();
}

void TFTreeCopy::Done() {
    if (!inFile_)
        return;
    inFile_ = false;
    ++filesDone_;
    // The whole size counts, however far Progress had come.
    bytesDone_ += currentSize_;
    currentPart_ = 0;
    ShowCounts();
}

void TFTreeCopy::Finish() {
    finished_ = true;
    QDialog::accept();
}

void TFTreeCopy::reject() {
    if (finished_) {
        QDialog::reject();
        return;
    }
    // The dialog stays until the copy has stopped; it says what it waits for.
    if (cancelAsked_)
        return;
    // Set before the signal, so a directly connected receiver already finds CancelAsked true.
    cancelAsked_ = true;
    CancelButton->setEnabled(false);
    ShowEntry(inFile_ ? tr("Stopping after %1…").arg(current_) : tr("Stopping…"));
    emit cancelRequested();
}

void TFTreeCopy::ShowCounts() {
    const int shownFile = std::min(files_, filesDone_ + (inFile_ ? 1 : 0));
    FilesLabel->setText(tr("File %1 of %2").arg(shownFile).arg(files_));
    const qint64 done = bytesDone_ + currentPart_;
    BytesLabel->setText(tr("%1 of %2 bytes").arg(Grouped(done), Grouped(bytes_)));
    // The bar runs in thousandths: 1500 of 6000 bytes give 250. When the total is 0 bytes it goes
    // by files instead, 1 of 4 giving 250 too.
    ProgressBar->setValue(bytes_ > 0
                              ? static_cast<int>(std::min<qint64>(1000, done * 1000 / bytes_))
                              : (files_ > 0 ? 1000 * filesDone_ / files_ : 0));
}

} // namespace kestrix::gui
