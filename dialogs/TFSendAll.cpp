/*
 * Sends a set of PC files to several serial ports at once and tabulates how each port fares.
 * SendClick checks the whole selection, lays out one table row per ticked port and hands both
 * lists to a PortRunner, whose reports reach the dialog's thread as queued calls to ShowState. The
 * rest turns on runner_: while it is set, the port list is not refreshed, Send does nothing and
 * closing means cancelling. The report that finds the runner done leads to Finished, which writes
 * the summary and drops the runner, so that another send can start.
 */
#include "TFSendAll.h"

#include "CoreTexts.h"
#include "DisplayText.h"

#include "DialogFrame.h"
#include "link/jobs/PutJob.h"
#include "link/serial/Serial.h"
#include "link/server/ObjectFileCheck.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrix::gui {
namespace {

// "HOME/GAMES" (or with backslashes) as the object tree's path "\\\GAMES"; HOME is "\\".
std::string DirectoryPath(const QString& text) {
    // Both kinds of slash separate parts and empty parts are skipped, so /HOME/GAMES/ and
    // HOME//GAMES both split into HOME and GAMES. HOME is dropped only as the first part and only
    // in capitals; GAMES alone therefore names the same directory as HOME/GAMES, and an empty text
    // the same as HOME.
    QStringList parts = QString(text).replace('\\', '/').split('/', Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.front() == "HOME")
        parts.removeFirst();
    std::string path = "\\";
    for (const QString& p : parts)
        path += "\\" + p.toStdString();
    return path;
}

// The message joins the phase word only for the two phases that stop short, failed and cancelled;
// in the other phases the word stands alone.
QString ResultText(const PortState& s) {
    if (s.phase == PortState::Phase::Failed || s.phase == PortState::Phase::Cancelled)
        return TFSendAll::tr("%1: %2").arg(CoreText(QString::fromLatin1(PhaseWord(s.phase))),
                                           CoreText(DisplayText(s.message)));
    return CoreText(QString::fromLatin1(PhaseWord(s.phase)));
}

} // namespace

TFSendAll::TFSendAll(QWidget* owner, std::string speed)
    : QDialog(owner)
    , speed_(std::move(speed)) {
    setObjectName("FSendAll");
    setWindowTitle(tr("Send to All Calculators"));
    resize(720, 520);

    // The widgets are made without a parent. They become the dialog's children, and are deleted
    // with it, once the layouts that hold them hang under the QVBoxLayout made with this.
    FileList1 = new QListWidget;
    FileList1->setObjectName("FileList1");
    btnAddFiles = new QPushButton(tr("&Add Files…"));
    btnAddFiles->setObjectName("btnAddFiles");
    btnRemoveFile = new QPushButton(tr("&Remove"));
    btnRemoveFile->setObjectName("btnRemoveFile");
    DirEdit1 = new QLineEdit("HOME");
    DirEdit1->setObjectName("DirEdit1");
    PortList1 = new QListWidget;
    PortList1->setObjectName("PortList1");
    OtherFamily1 = new QCheckBox(tr("Also send files of the &other calculator family"));
    OtherFamily1->setObjectName("OtherFamily1");
    ResultTable1 = new QTableWidget(0, colCount);
    ResultTable1->setObjectName("ResultTable1");
    // These labels stand in the order of the Column enum, by which SendClick, ShowState and
    // Finished address the cells; a new column needs its label at the same place here.
    ResultTable1->setHorizontalHeaderLabels(
        {tr("Port"), tr("Family"), tr("File"), tr("Progress"), tr("Rate"), tr("Result")});
    ResultTable1->horizontalHeader()->setStretchLastSection(true);
    ResultTable1->verticalHeader()->hide();
    ResultTable1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Summary1 = new QLabel;
    Summary1->setObjectName("Summary1");
    btnSend = new QPushButton(tr("&Send"));
    btnSend->setObjectName("btnSend");
    // Enter sends, from any field of the dialog; Escape closes it (or cancels a sending).
    btnSend->setDefault(true);
    btnCancel = new QPushButton(tr("Close"));
    btnCancel->setObjectName("btnCancel");

    // One line per cell, the whole text in the cell's tip; the columns fit their texts and
    // the result takes the rest.
    ResultTable1->setWordWrap(false);
    ResultTable1->setTextElideMode(Qt::ElideMiddle);
    // The call without a column sets every section, so the stretch of colResult has to come after
    // it.
    ResultTable1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ResultTable1->horizontalHeader()->setSectionResizeMode(colResult, QHeaderView::Stretch);
    RefreshPorts();
    // Ports come and go (adapters plugged in or pulled out) while the dialog is open.
    auto* watch = new QTimer(this);
    watch->setInterval(1000);
    // During a send the list is left alone and goes on showing the ports as they were when Send
    // was clicked.
    connect(watch, &QTimer::timeout, this, [this] {
        if (!runner_)
            RefreshPorts();
    });
    watch->start();

    auto* files = new QHBoxLayout;
    files->addWidget(FileList1, 1);
    auto* fileButtons = new QVBoxLayout;
    fileButtons->addWidget(btnAddFiles);
    fileButtons->addWidget(btnRemoveFile);
    fileButtons->addStretch();
    files->addLayout(fileButtons);
    // Each list and field is named as the label above or beside it reads.
    FileList1->setAccessibleName(tr("PC files"));
    DirEdit1->setAccessibleName(tr("Calculator directory"));
    PortList1->setAccessibleName(tr("Calculators"));
    ResultTable1->setAccessibleName(tr("Results"));
    auto* dir = new QHBoxLayout;
    auto* dirLabel = new QLabel(tr("Calculator &directory:"));
    dirLabel->setBuddy(DirEdit1);
    dir->addWidget(dirLabel);
    dir->addWidget(DirEdit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Summary1, 1);
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    auto* filesLabel = new QLabel(tr("PC &files:"));
    filesLabel->setBuddy(FileList1);
    layout->addWidget(filesLabel);
    layout->addLayout(files, 1);
    layout->addLayout(dir);
    layout->addWidget(OtherFamily1);
    auto* portsLabel = new QLabel(tr("&Calculators:"));
    portsLabel->setBuddy(PortList1);
    layout->addWidget(portsLabel);
    layout->addWidget(PortList1, 1);
    layout->addWidget(ResultTable1, 2);
    layout->addLayout(buttons);

    connect(btnAddFiles, &QPushButton::clicked, this, [this] { AddFilesClick(); });
    // Deleting a QListWidgetItem also takes it out of its list. selectedItems returns a list of
    // its own, so the deletions do not disturb the walk through it.
    connect(btnRemoveFile, &QPushButton::clicked, this,
            [this] { qDeleteAll(FileList1->selectedItems()); });
    connect(btnSend, &QPushButton::clicked, this, [this] { SendClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    NameToolkitParts(this);
}

TFSendAll::~TFSendAll() {
    // Stops and waits for every port; their last reports to this dialog are dropped.
    runner_.reset();
}

// Replaces the whole list and, unlike AddFilesClick, keeps duplicates as they come.
void TFSendAll::SetFiles(const QStringList& files) {
    FileList1->clear();
    FileList1->addItems(files);
}

QStringList TFSendAll::Files() const {
    QStringList files;
    for (int i = 0; i < FileList1->count(); ++i)
        files << FileList1->item(i)->text();
    return files;
}

// Only the unticked names are carried over a rebuild: with COM3 ticked and COM4 unticked, the
// arrival of COM5 leaves those two as they were and adds COM5 ticked. A port that goes and comes
// back after a refresh is ticked again, since its tick was kept nowhere but in its item.
void TFSendAll::RefreshPorts() {
    QStringList now;
    for (const auto& port : SortedComPorts())
        now << QString::fromStdString(port);
    QStringList listed;
    QStringList unticked;
    for (int i = 0; i < PortList1->count(); ++i) {
        listed << PortList1->item(i)->text();
        if (PortList1->item(i)->checkState() != Qt::Checked)
            unticked << PortList1->item(i)->text();
    }
    // Leaving here when nothing has changed keeps the selection and the scroll position, which the
    // timer would otherwise wipe out every second.
    if (now == listed)
        return;
    // A port that went is gone from the list; one that came is ticked; the others keep the
    // user's ticks.
    PortList1->clear();
    for (const QString& port : now) {
        auto* item = new QListWidgetItem(port, PortList1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(unticked.contains(port) ? Qt::Unchecked : Qt::Checked);
    }
}

QStringList TFSendAll::CheckedPorts() const {
    QStringList ports;
    for (int i = 0; i < PortList1->count(); ++i)
        if (PortList1->item(i)->checkState() == Qt::Checked)
            ports << PortList1->item(i)->text();
    return ports;
}

void TFSendAll::AddFilesClick() {
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, tr("Files to send"), QString(), tr("Calculator objects (*.qv);;All files (*)"));
    // A file whose text is already in the list is skipped, so choosing it twice does not send it
    // twice.
    for (const QString& file : chosen)
        if (FileList1->findItems(file, Qt::MatchExactly).isEmpty())
            FileList1->addItem(file);
}

// Everything is checked before anything is sent: the first missing, unreadable or damaged file
// ends the click with a message, and neither the table nor a runner has been touched. A click
// during a send returns at once, so the runner in use is not replaced.
void TFSendAll::SendClick() {
    if (runner_)
        return;
    // The list may be up to a second old. Refreshing first drops a port that has just been pulled
    // out; one that has just been plugged in is ticked by this and takes part in the send.
    RefreshPorts();
    const QStringList files = Files();
    const QStringList ports = CheckedPorts();
    if (files.isEmpty() || ports.isEmpty()) {
        Summary1->setText(files.isEmpty() ? tr("Add the files to send first.")
                                          : tr("Tick at least one calculator."));
        return;
    }
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.isFile() || !info.isReadable()) {
            Summary1->setText(tr("Cannot read %1.").arg(file));
            return;
        }
        // A damaged object file goes to no calculator, and the others wait until it is mended.
        const std::string problem = DamagedObjectFileProblem(file.toStdString());
        if (!problem.empty()) {
            Summary1->setText(tr("%1: not sent: %2.").arg(file, QString::fromStdString(problem)));
            return;
        }
    }
    // portList keeps the order of ports, so a report's index is also its table row: with COM3 and
    // COM5 ticked, index 1 belongs to the row of COM5.
    std::vector<std::string> fileList, portList;
    for (const QString& f : files)
        fileList.push_back(f.toStdString());
    for (const QString& p : ports)
        portList.push_back(p.toStdString());

    // Every cell gets an item now, because ShowState and Finished use item(row, col) without
    // testing it for null. The new items also clear the texts of an earlier send.
    ResultTable1->setRowCount(static_cast<int>(portList.size()));
    for (int row = 0; row < ResultTable1->rowCount(); ++row)
        for (int col = 0; col < colCount; ++col)
            ResultTable1->setItem(row, col,
                                  new QTableWidgetItem(col == colPort ? ports[row] : QString()));
    for (int row = 0; row < ResultTable1->rowCount(); ++row)
        ResultTable1->item(row, colPort)->setToolTip(ports[row]);
    Summary1->setText(tr("Sending…"));
    btnSend->setEnabled(false);
    btnCancel->setText(tr("Cancel"));

    PortRunnerOptions options;
    options.speed = speed_;
    options.acceptOtherFamily = OtherFamily1->isChecked();
    // The ports report from their own threads; the table changes on the dialog's.
    QPointer<TFSendAll> self(this);
    runner_ = std::make_unique<PortRunner>(portList, options,
                                           PutFilesJob(fileList, DirectoryPath(DirEdit1->text())),
                                           [self](const PortEvent& e) {
                                               if (!self)
                                                   return;
                                               // The event is only a reference, so its index and
                                               // state are copied into the queued call, which runs
                                               // after this report has returned. The dialog may
                                               // have gone by then, hence the second test of self.
                                               QMetaObject::invokeMethod(
                                                   self.data(),
                                                   [self, index = e.index, state = e.state] {
                                                       if (self)
                                                           self->ShowState(index, state);
                                                   },
                                                   Qt::QueuedConnection);
                                           });
    // Started only once runner_ holds the runner, since ShowState asks runner_ whether the send is
    // over.
    runner_->Start();
}

void TFSendAll::ShowState(size_t index, const PortState& s) {
    const int row = static_cast<int>(index);
    if (row >= ResultTable1->rowCount())
        return;
    // What a port last did stays in sight when it ends (its last state has no file).
    const auto set = [&](int col, const QString& text) {
        QTableWidgetItem* cell = ResultTable1->item(row, col);
        cell->setText(text);
        cell->setToolTip(text);
    };
    // An empty family, an empty current or a negative percent leaves its cells as they are, while
    // the result is written each time. With percent 40 and rate 900 the two cells read 40% and 900
    // B/s.
    if (!s.family.empty())
        set(colFamily, QString::fromStdString(s.family));
    if (!s.current.empty())
        set(colFile, QString::fromStdString(s.current));
    if (s.percent >= 0) {
        set(colProgress, QString("%1%").arg(s.percent));
        set(colRate, tr("%1 B/s").arg(s.rate));
    }
    set(colResult, ResultText(s));
    // Finished resets runner_, so reports still queued behind this one fail the test and the
    // summary is written once for each send.
    if (runner_ && runner_->Done())
        Finished();
}

void TFSendAll::Finished() {
    runner_->Wait();
    // results may refer to data inside the runner, so the reset of runner_ has to stay below its
    // last use.
    const auto& results = runner_->Results();
    const size_t ok = runner_->Succeeded();
    Summary1->setText(
        runner_->Cancelled()
            ? tr("%1 of %2 calculators succeeded (cancelled).").arg(ok).arg(results.size())
            : tr("%1 of %2 calculators succeeded.").arg(ok).arg(results.size()));
    // The final states, whatever queued reports are still on their way.
    for (size_t i = 0; i < results.size(); ++i) {
        QTableWidgetItem* cell = ResultTable1->item(static_cast<int>(i), colResult);
        cell->setText(ResultText(results[i].state));
        cell->setToolTip(cell->text());
    }
    // From here Running is false: the timer refreshes the ports again and SendClick accepts a new
    // click.
    runner_.reset();
    btnSend->setEnabled(true);
    btnCancel->setText(tr("Close"));
    if (closeWhenDone_)
        QDialog::reject();
}

// With no send running the button closes the dialog. During one it only asks the runner to stop;
// the dialog stays usable, and the summary follows from Finished when the last port has ended.
void TFSendAll::CancelClick() {
    if (!runner_) {
        QDialog::reject();
        return;
    }
    Summary1->setText(tr("Cancelling…"));

    runner_->Cancel();
}

void TFSendAll::reject() {
    // Esc or the close box while ports run: stop them, close once they have ended.
    if (runner_) {
        // Set here and not in CancelClick: the Cancel button leaves the dialog open with its
        // results, while Escape and the close box have Finished close it.
        closeWhenDone_ = true;
        CancelClick();
        return;
    }
    QDialog::reject();
}

} // namespace kestrix::gui
