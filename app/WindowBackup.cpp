// File > Back Up Calculator and Restore Calculator: the whole calculator copied into a folder
// and back, by the same tree walk as the tool's backup and restore, as one command of the
// window's connection worker under a progress dialog; and the line speed, chosen in the toolbar
// and in the File menu.
#include "TFQVDir.h"

#include "ErrorDisplay.h"
#include "PortSelector.h"
#include "WindowShared.h"
#include "dialogs/Settings.h"
#include "dialogs/TFTreeCopy.h"
#include "dialogs/TLogForm.h"
#include "link/ops/TreeCopy.h"
#include "support/CalcCharset.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolBar>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>

namespace kestrix::gui {

using namespace window;
namespace fs = std::filesystem;

namespace {

// The copy stops at a safe point because the user asked it to.
struct CopyCancelled {};
// The copy cannot go on (a full disk): why.
struct CopyStopped {
    std::string why;
};

// What the totals of a copy are: the files it copies, keyed by the calculator path it shows
// for each (HOME/A/X), with their sizes; and, for a restore, the variables it replaces.
struct CopyPlan {
    std::map<std::string, qint64> sizes;
    qint64 bytes = 0;
    std::vector<std::string> replaced;
    void Add(const std::string& shown, qint64 size) {
        if (sizes.emplace(shown, size).second)
            bytes += size;
    }
};

std::string Shown(const std::vector<std::string>& dirs, const std::string& name) {
    return kestrix::DisplayPath(dirs) + "/" + TypedName(name);
}

// The variables of a recursive listing, as a backup saves them.
void PlanBackup(const ListNode& dir, const std::vector<std::string>& dirs, CopyPlan& plan) {
    for (const ListNode& e : dir.children) {
        if (!e.IsDirectory()) {
            plan.Add(Shown(dirs, e.name), e.size);
            continue;
        }
        auto next = dirs;
        next.push_back(e.name);
        PlanBackup(e, next, plan);
    }
}

// The object files below folder as a restore sends them, beside the calculator's listing of
// the same directory (null: the directory is not there yet); a file whose variable exists is
// one the restore replaces. Names the restore refuses are left to it to report.
void PlanRestore(const ListNode* dir, const std::vector<std::string>& dirs, const fs::path& folder,
                 CopyPlan& plan) {
    std::map<std::string, bool> existing;
    std::map<std::string, const ListNode*> children;
    if (dir)
        for (const ListNode& e : dir->children) {
            existing.emplace(e.name, e.IsDirectory());
            children.emplace(e.name, &e);
        }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code kind;
        if (entry.is_symlink(kind) && entry.is_directory(kind))
            continue;
        if (entry.is_directory(kind)) {
            std::string name;
            try {
                name = RestoreFolderName(entry, dirs, existing);
            } catch (const KestrixError&) {
                continue;
            }
            auto next = dirs;
            next.push_back(name);
            const auto child = children.find(name);
            PlanRestore(child == children.end() ? nullptr : child->second, next, entry.path(),
                        plan);
            continue;
        }
        if (entry.path().extension() != ".qv")
            continue;
        std::string name;
        try {
            name = CalculatorNameOfFile(entry.path().filename().string());
        } catch (const KestrixError&) {
            continue;
        }
        const std::string shown = Shown(dirs, name);
        plan.Add(shown, static_cast<qint64>(entry.file_size(kind)));
        if (const auto found = existing.find(name); found != existing.end() && !found->second)
            plan.replaced.push_back(shown);
    }
}

// The listing that gives a copy its totals; Cancel is heard between its directories.
class PlanListing : public ListObserver {
public:
    explicit PlanListing(const std::atomic<bool>& cancel)
        : cancel_(cancel) {}
    void CheckCancelled() override {
        if (cancel_)
            throw CopyCancelled{};
    }

private:
    const std::atomic<bool>& cancel_;
};

// The tree walk's report in the window: on the connection thread, each step goes to the
// progress dialog as a queued call; what failed is kept for the summary.
class WindowTreeCopy : public TreeCopyReport {
public:
    WindowTreeCopy(TXModemServer& server, const std::atomic<bool>& cancel,
                   QPointer<TFTreeCopy> dialog, std::map<std::string, qint64> sizes)
        : server_(server)
        , cancel_(cancel)
        , dialog_(std::move(dialog))
        , sizes_(std::move(sizes)) {}

    TXModemServer& Server() override { return server_; }
    TWalkGuard& Walk() override { return walk_; }
    void CheckCancelled() override {
        if (cancel_)
            throw CopyCancelled{};
    }
    // A transfer is never cancelled in the middle: Cancel waits for the next file.
    void TransferFailed() override {}
    void Begin(const std::string& shown) override {
        const auto found = sizes_.find(shown);
        const qint64 size = found == sizes_.end() ? 0 : found->second;
        Post(
            [shown = QString::fromStdString(shown), size](TFTreeCopy& d) { d.Begin(shown, size); });
    }
    void Copied(const std::string&, const std::string& shown,
                const TransferResult& result) override {
        if (!result.note.empty())
            notes.push_back(shown + ": " + result.note);
        Post([](TFTreeCopy& d) { d.Done(); });
    }
    void PartFailed(const std::string& text) override {
        failures.push_back(text);
        Post([](TFTreeCopy& d) { d.Done(); });
    }
    void Skipped(const SkippedDirectory& skipped) override { failures.push_back(skipped.what()); }
    [[noreturn]] void Stop(const std::string& why) override { throw CopyStopped{why}; }
    std::string Path(const std::string& text) const override { return text; }
    std::string Reason(const std::string& text) const override {
        return FailureReason(QString::fromStdString(text)).toStdString();
    }

    std::vector<std::string> failures;
    std::vector<std::string> notes;

private:
    template <class F> void Post(F f) {
        QPointer<TFTreeCopy> dialog = dialog_;
        QMetaObject::invokeMethod(
            dialog.data(),
            [dialog, f] {
                if (dialog)
                    f(*dialog);
            },
            Qt::QueuedConnection);
    }

    TXModemServer& server_;
    const std::atomic<bool>& cancel_;
    QPointer<TFTreeCopy> dialog_;
    std::map<std::string, qint64> sizes_;
    TWalkGuard walk_;
};

// How a copy ended, for its summary.
struct CopyOutcome {
    enum class End { Done, Cancelled, Stopped, LineLost };
    End end = End::Done;
    std::string why; // Stopped, LineLost: what the report says
    int copied = 0;
    std::vector<std::string> failures;
    std::vector<std::string> notes;
};

// Runs walk on report and says how it ended; verb: "backup" or "restore".
template <class Walk> CopyOutcome RunWalk(WindowTreeCopy& report, const char* verb, Walk walk) {
    CopyOutcome outcome;
    try {
        walk();
    } catch (const CopyCancelled&) {
        outcome.end = CopyOutcome::End::Cancelled;
    } catch (const CopyStopped& stopped) {
        outcome.end = CopyOutcome::End::Stopped;
        outcome.why = stopped.why;
    } catch (const LineLost& lost) {
        outcome.end = CopyOutcome::End::LineLost;
        outcome.why = LineLostText(verb, lost, report.copiedCount);
    }
    outcome.copied = report.copiedCount;
    outcome.failures = std::move(report.failures);
    outcome.notes = std::move(report.notes);
    return outcome;
}

QString Count(int n, const QString& one, const QString& many) {
    return (n == 1 ? one : many).arg(n);
}

// A new folder for a backup inside the folder the user chose, named after the moment: a backup
// never writes over the files of another.
QString NewBackupFolder(const QString& chosen) {
    const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd HH-mm-ss");
    const QString base = QDir(chosen).filePath(
        QCoreApplication::translate("TFQVDir", "Calculator backup %1").arg(stamp));
    QString folder = base;
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = base + QString(" (%1)").arg(n);
    return folder;
}

} // namespace

void TFQVDir::BuildTreeCopyCommands() {
    // Both talk to the server: only while connected.
    const auto enable = [this](bool connected) {
        mnuBackup->setEnabled(connected);
        mnuRestore->setEnabled(connected);
    };
    enable(false);
    connect(Worker.get(), &TConnectionWorker::connectedChanged, this, enable);
}

Task<void> TFQVDir::BackUpCalculatorClick() {
    if (!Connected)
        co_return;
    const QString chosen = FolderDialog(tr("Back Up Calculator"), dialogFolder_);
    if (chosen.isEmpty())
        co_return;
    dialogFolder_ = chosen;
    const QString folder = NewBackupFolder(chosen);
    co_await RunTreeCopy(true, folder);
}

Task<void> TFQVDir::RestoreCalculatorClick() {
    if (!Connected)
        co_return;
    const QString folder = FolderDialog(tr("Restore Calculator"), dialogFolder_);
    if (folder.isEmpty())
        co_return;
    dialogFolder_ = QFileInfo(folder).path();
    co_await RunTreeCopy(false, folder);
}

Task<void> TFQVDir::RunTreeCopy(bool backup, QString folder) {
    const fs::path path(FileBytes(folder));
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    QPointer<TFTreeCopy> dialog = new TFTreeCopy(this, backup ? tr("Backing Up the Calculator")
                                                              : tr("Restoring the Calculator"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &TFTreeCopy::cancelRequested, this, [cancel] { *cancel = true; });
    // The transfer of each file moves the bar within it.
    const QMetaObject::Connection progress = connect(
        Worker.get(), &TConnectionWorker::transferEvent, dialog, [dialog](const TransferEvent& e) {
            if (dialog && e.Kind == EventKind::Progress)
                dialog->Progress(e.Position, e.Max);
        });
    dialog->ShowPhase(tr("Listing the calculator…"));
    dialog->open();

    // The totals: what the calculator holds (backup), what the folder holds (restore).
    CopyPlan plan;
    std::exception_ptr error;
    bool cancelled = false;
    try {
        plan = co_await Exchange([&] {
            PlanListing observer(*cancel);
            TWalkGuard walk;
            const ListNode tree = ListTree(*Server, walk, {}, true, observer);
            CopyPlan p;
            if (backup)
                PlanBackup(tree, {}, p);
            else
                PlanRestore(&tree, {}, path, p);
            return p;
        });
    } catch (const CopyCancelled&) {
        cancelled = true;
    } catch (...) {
        error = std::current_exception();
    }
    if (error || cancelled) {
        disconnect(progress);
        if (dialog)
            dialog->Finish();
        if (error)
            std::rethrow_exception(error);
        KeepFailure(backup ? tr("Backup cancelled; nothing was saved.")
                           : tr("Restore cancelled; nothing was sent."));
        co_return;
    }

    // A restore replaces the variables of the same names, as the tool's does: the user agrees
    // first.
    if (!backup && !plan.replaced.empty()) {
        QStringList names;
        std::sort(plan.replaced.begin(), plan.replaced.end());
        for (const std::string& shown : plan.replaced)
            names << FromBytes(shown);
        const int shownMax = 12;
        QString list = names.mid(0, shownMax).join('\n');
        if (names.size() > shownMax)
            list += '\n' + tr("and %1 more").arg(names.size() - shownMax);
        QMessageBox box(QMessageBox::Question, "Kestrix",
                        Count(names.size(),
                              tr("%1 variable on the calculator has the name of a file in the "
                                 "backup and will be replaced:"),
                              tr("%1 variables on the calculator have the names of files in "
                                 "the backup and will be replaced:")) +
                            "\n\n" + list + "\n\n" + tr("Replace them?"),
                        QMessageBox::Yes | QMessageBox::No,
                        dialog ? static_cast<QWidget*>(dialog.data()) : this);
        box.setObjectName("RestoreReplaceQuestion");
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes) {
            disconnect(progress);
            if (dialog)
                dialog->Finish();
            KeepFailure(tr("Restore not started; nothing on the calculator was replaced."));
            co_return;
        }
    }

    if (dialog)
        dialog->SetTotals(static_cast<int>(plan.sizes.size()), plan.bytes);
    CopyOutcome outcome;
    try {
        // The files go under no status dialog of their own: the progress dialog shows them.
        const QuietFetch quiet(quietFetch_, true);
        outcome = co_await Exchange([&] {
            WindowTreeCopy report(*Server, *cancel, dialog, plan.sizes);
            return backup ? RunWalk(report, "backup", [&] { BackupTree(report, {}, path); })
                          : RunWalk(report, "restore", [&] { RestoreTree(report, {}, path); });
        });
    } catch (...) {
        error = std::current_exception();
    }
    disconnect(progress);
    if (dialog)
        dialog->Finish();
    if (error) {
        RequestRefresh(); // what the calculator holds may have changed
        std::rethrow_exception(error);
    }
    // The window shows what the restore put there before the summary is read.
    if (!backup && Connected) {
        try {
            co_await RefreshView();
        } catch (const std::exception& e) {
            ShowError(this, e);
        }
    }

    const int total = static_cast<int>(plan.sizes.size());
    QString head;
    switch (outcome.end) {
    case CopyOutcome::End::Done:
        head = backup ? Count(outcome.copied, tr("The backup saved %1 file."),
                              tr("The backup saved %1 files."))
                      : Count(outcome.copied, tr("The restore sent %1 file to the calculator."),
                              tr("The restore sent %1 files to the calculator."));
        break;
    case CopyOutcome::End::Cancelled:
        head = (backup ? tr("Backup cancelled after saving %1 of %2 files.")
                       : tr("Restore cancelled after sending %1 of %2 files."))
                   .arg(outcome.copied)
                   .arg(total) +
               ' ' +
               (backup ? tr("Each file saved is complete; the others were not saved.")
                       : tr("Each variable sent is complete; the others were not sent."));
        break;
    case CopyOutcome::End::Stopped:
    case CopyOutcome::End::LineLost:
        head = FromBytes(outcome.why);
        break;
    }
    const QString where = backup ? tr("The backup is in %1").arg(QDir::toNativeSeparators(folder))
                                 : tr("Restored from %1").arg(QDir::toNativeSeparators(folder));
    QString text = head + "\n\n" + where;
    if (!outcome.failures.empty()) {
        text += "\n\n" + Count(static_cast<int>(outcome.failures.size()), tr("%1 entry failed:"),
                               tr("%1 entries failed:"));
        for (const std::string& f : outcome.failures)
            text += "\n" + FromBytes(f);
    }
    for (const std::string& n : outcome.notes)
        text += "\n" + FromBytes(n);
    const bool clean = outcome.end == CopyOutcome::End::Done && outcome.failures.empty();
    StatusPanel0->setText(head);
    if (LogWindow)
        LogWindow->AppendText(text);
    QMessageBox summary(clean ? QMessageBox::Information : QMessageBox::Warning, "Kestrix", text,
                        QMessageBox::Ok, this);
    summary.setObjectName("TreeCopySummary");
    summary.setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary.exec();
}

// ---------------------------------------------------------------------------------------------
// The line speed

namespace {

// Shows the speed's label and box on the toolbar only while the port selector keeps room for
// its whole text beside them.
class TSpeedRoom : public QObject {
public:
    TSpeedRoom(QToolBar* bar, TPortSelector* ports, QList<QWidget*> fixed, QList<QWidget*> speed)
        : QObject(bar)
        , bar_(bar)
        , ports_(ports)
        , fixed_(std::move(fixed))
        , speed_(std::move(speed)) {
        bar_->installEventFilter(this);
    }

    void Fit() {
        int others = 0;
        for (QWidget* w : fixed_)
            if (w)
                others += w->sizeHint().width();
        int speed = 0;
        for (QWidget* w : speed_)
            speed += w->sizeHint().width();
        // The separators, the spacing between items and the bar's margins.
        const int spacing = bar_->layout() ? bar_->layout()->spacing() : 0;
        const int chrome = 2 * bar_->style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent) +
                           8 * spacing +
                           2 * bar_->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth) +
                           2 * bar_->style()->pixelMetric(QStyle::PM_ToolBarItemMargin) + 16;
        const bool fits = others + PortsWant() + speed + chrome <= bar_->width();
        for (QWidget* w : speed_)
            if (QAction* a = ActionOf(w); a && a->isVisible() != fits)
                a->setVisible(fits);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == bar_ && event->type() == QEvent::Resize)
            Fit();
        return false;
    }

private:
    // The width that shows the selector's whole text (and the mark of a port not there).
    int PortsWant() const {
        QStyleOptionComboBox opt;
        opt.initFrom(ports_);
        const int text =
            ports_->fontMetrics().horizontalAdvance(
                ports_->CurrentIsAbsent() ? TPortSelector::AbsentText(ports_->currentText())
                                          : ports_->currentText()) +
            12;
        return ports_->style()
            ->sizeFromContents(QStyle::CT_ComboBox, &opt,
                               QSize(text, ports_->fontMetrics().height()), ports_)
            .width();
    }
    QAction* ActionOf(QWidget* w) const {
        for (QAction* a : bar_->actions())
            if (bar_->widgetForAction(a) == w)
                return a;
        return nullptr;
    }

    QToolBar* bar_;
    TPortSelector* ports_;
    QList<QWidget*> fixed_;
    QList<QWidget*> speed_;
};

} // namespace

QStringList LineSpeedItems(const QString& stored) {
    QStringList items;
    for (const int speed : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        items << QString::number(speed);
    // A speed set by hand in the settings file stays a choice.
    if (!stored.isEmpty() && !items.contains(stored))
        items << stored;
    return items;
}

void TFQVDir::BuildSpeedChoice(const QString& stored) {
    chosenSpeed_ = stored;
    const QStringList speeds = LineSpeedItems(stored);

    SpeedLabel = new QLabel(tr("  Speed:"), ToolBar2);
    SpeedLabel->setObjectName("SpeedLabel");
    SpeedBox = new QComboBox(ToolBar2);
    SpeedBox->setObjectName("SpeedBox");
    SpeedBox->addItems(speeds);
    SpeedBox->setToolTip(tr("The line speed in baud; the calculator must use the same"));
    // Qt on Linux names a combo box by its current text: the label and the description say
    // what it chooses.
    SpeedBox->setAccessibleName(tr("Line speed"));
    SpeedBox->setAccessibleDescription(tr("The line speed in baud"));
    SpeedLabel->setBuddy(SpeedBox);
    // Before Connect, which it applies to.
    ToolBar2->insertWidget(ToolButton4, SpeedLabel)->setObjectName("SpeedLabelAction");
    ToolBar2->insertWidget(ToolButton4, SpeedBox)->setObjectName("SpeedBoxAction");

    mnuSpeed = new QMenu(tr("L&ine Speed"), Files1);
    mnuSpeed->setObjectName("mnuSpeed");
    speedGroup_ = new QActionGroup(mnuSpeed);
    speedGroup_->setExclusive(true);
    for (const QString& speed : speeds) {
        QAction* a = mnuSpeed->addAction(tr("%1 baud").arg(speed));
        a->setObjectName("mnuSpeed" + speed);
        a->setData(speed);
        a->setCheckable(true);
        speedGroup_->addAction(a);
    }
    // Beside Connect, which it applies to.
    const QList<QAction*> items = Files1->actions();
    const qsizetype at = items.indexOf(mnuConnect);
    Files1->insertMenu(at + 1 < items.size() ? items[at + 1] : nullptr, mnuSpeed);

    // The port's name has the first claim on the toolbar's room; where both do not fit, the
    // speed is chosen in the File menu.
    auto* fit =
        new TSpeedRoom(ToolBar2, ComboBox1, {Label1, ToolBar2->widgetForAction(ToolButton4)},
                       {SpeedLabel, SpeedBox});
    connect(ComboBox1, &QComboBox::currentTextChanged, fit, &TSpeedRoom::Fit);

    ShowChosenSpeed();
    connect(SpeedBox, &QComboBox::activated, this,
            [this] { ChooseSpeed(SpeedBox->currentText()); });
    connect(speedGroup_, &QActionGroup::triggered, this,
            [this](QAction* a) { ChooseSpeed(a->data().toString()); });
}

void TFQVDir::ShowChosenSpeed() {
    const QSignalBlocker quiet(SpeedBox);
    SpeedBox->setCurrentIndex(SpeedBox->findText(chosenSpeed_));
    for (QAction* a : speedGroup_->actions())
        a->setChecked(a->data().toString() == chosenSpeed_);
}

void TFQVDir::ChooseSpeed(const QString& speed) {
    if (speed.isEmpty() || speed == chosenSpeed_) {
        ShowChosenSpeed();
        return;
    }
    chosenSpeed_ = speed;
    ShowChosenSpeed();
    RunCommand(this, [&] { SaveSpeedSetting(speed); });
    // The session that runs goes on at its speed: the calculator's end is set to the new one
    // by hand, and the next connect uses it on both ends.
    if (Connected) {
        StatusPanel0->setText(
            tr("The line speed %1 baud applies at the next connect; set the calculator to the "
               "same speed.")
                .arg(speed));
        return;
    }
    // Not connected: the connection takes it now (what the properties' copy time and the
    // manual transfers go by).
    Command([this, chosen = speed.toStdString()] { return ApplySpeed(chosen); });
}

Task<void> TFQVDir::ApplySpeed(std::string speed) {
    co_await Exchange([&] { UseChosenSpeed(*Server, speed); });
}

void TFQVDir::UseChosenSpeed(TXModemServer& server, const std::string& speed) {
    if (speed.empty() || speed == server.Speed())
        return;
    // Closed first, so that the change reopens nothing.
    server.Connect("");
    server.SetSpeed(speed);
}

} // namespace kestrix::gui
