// Save to Folder: the selected variables and directories of the shown directory copied into a
// PC folder the user picks, a variable as NAME.qv, a directory as a folder of its own with
// everything in it (the tree copy of a backup).
#include "TFQVDir.h"

#include "NameConflicts.h"
#include "WindowShared.h"
#include "dialogs/Settings.h"
#include "link/ops/Operations.h"
#include "link/ops/TreeCopy.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>

namespace kestrix::gui {

using namespace window;

namespace {

namespace fs = std::filesystem;

// The user cancelled a copy of a directory's tree: the save ends there.
class SaveCancelled : public KestrixError {
public:
    SaveCancelled()
        : KestrixError("cancelled") {}
};

// The tree copy cannot go on at all (a full disk): the save ends there.
class SaveStopped : public KestrixError {
public:
    using KestrixError::KestrixError;
};

// Whether a folder below holds no file at all (only empty folders, or nothing).
bool HoldsNoFile(const fs::path& folder) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory(ec))
            return false;
    return !ec;
}

// Hears when a variable's copy has begun (after its change of directory).
// A directory's tree copied by the save: on the connection worker's thread while the copy
// runs, read by the window once the exchange is over. What failed is kept to be named at the
// end; a cancelled transfer ends the whole copy.
class SavedTree : public TreeCopyReport {
public:
    SavedTree(TXModemServer& server, const std::atomic<bool>& cancelled)
        : server_(server)
        , cancelled_(cancelled) {}

    TXModemServer& Server() override { return server_; }
    TWalkGuard& Walk() override { return walk_; }
    void TransferFailed() override {
        if (cancelled_)
            throw SaveCancelled();
    }
    void Begin(const std::string&) override {}
    void Copied(const std::string&, const std::string&, const TransferResult& result) override {
        if (!result.note.empty())
            notes.push_back(result.note);
    }
    void PartFailed(const std::string& text) override { failures.push_back(text); }
    void Skipped(const SkippedDirectory& skipped) override { failures.push_back(skipped.what()); }
    [[noreturn]] void Stop(const std::string& why) override { throw SaveStopped(why); }
    std::string Path(const std::string& text) const override { return text; }
    std::string Reason(const std::string& text) const override {
        return FailureReason(FromBytes(text)).toStdString();
    }

    std::vector<std::string> failures;
    std::vector<std::string> notes;

private:
    TXModemServer& server_;
    const std::atomic<bool>& cancelled_;
    TWalkGuard walk_;
};

// One entry of the selection and where it goes: the PC file of a variable, the PC folder of a
// directory.
struct SaveTarget {
    TFileList::Item item;
    QString path;
    bool IsFolder() const { return item.kind == kindDirectory; }
};

} // namespace

QString TFQVDir::RunFolderDialog(const QString& title, const QString& start) {
    QFileDialog dialog(this, title, start);
    dialog.setObjectName("FolderDialog");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

QString SaveSummaryText(const SaveSummary& s) {
    const QString folder = QDir::toNativeSeparators(s.folder);
    const QString files =
        s.filesSaved == 1 ? TFQVDir::tr("1 file") : TFQVDir::tr("%1 files").arg(s.filesSaved);
    QString head;
    if (s.cancelled)
        head = TFQVDir::tr("Save to %1 cancelled after %2 of %3 items (%4 saved).")
                   .arg(folder)
                   .arg(s.itemsSaved)
                   .arg(s.items)
                   .arg(files);
    else if (!s.failures.isEmpty())
        head = TFQVDir::tr("Saved %1 to %2; not everything was saved.").arg(files, folder);
    else if (s.filesSaved == 1 && s.items == 1)
        head = TFQVDir::tr("Saved %1 to %2.").arg(s.firstFile, folder);
    else
        head = TFQVDir::tr("Saved %1 to %2.").arg(files, folder);
    if (s.failures.isEmpty())
        return head;
    return head + "\n" + s.failures.join("\n");
}

Task<void> TFQVDir::SaveToFolder1Click() {
    // The entries selected when the user asked, whatever the selection becomes meanwhile.
    const std::vector<TFileList::Item> items = ChosenItems();
    if (items.empty() || !ListView1->isEnabled())
        co_return;
    const QString folder = FolderDialog(tr("Save to Folder"), LoadSaveFolder());
    if (folder.isEmpty())
        co_return;
    SaveSaveFolder(folder);

    SaveSummary summary;
    summary.folder = folder;
    summary.items = static_cast<int>(items.size());
    // Every name mapped and every question asked before the calculator is called.
    std::vector<SaveTarget> targets;
    bool replaceAll = false;
    for (const TFileList::Item& item : items) {
        const bool isFolder = item.kind == kindDirectory;
        const std::string file = isFolder ? CalcToFileName(item.name) : ObjectFileName(item.name);
        try {
            CheckFileNameLength(FileBytes(folder), file, item.name);
        } catch (const KestrixError& e) {
            summary.failures << NameText(item.name) + ": " + FailureReason(FromBytes(e.what()));
            continue;
        }
        const QString path = QDir(folder).filePath(QFile::decodeName(file.c_str()));
        const QFileInfo there(path);
        if (there.exists() && !replaceAll) {
            const QString shown = there.fileName();
            if (items.size() == 1) {
                if (!ConfirmReplace(this, shown))
                    co_return;
            } else {
                const ConflictAnswer answer = AskConflict(this, shown);
                if (answer == ConflictAnswer::Cancel)
                    co_return;
                if (answer == ConflictAnswer::Skip) {
                    --summary.items;
                    continue;
                }
                replaceAll = answer == ConflictAnswer::ReplaceAll;
            }
        }
        targets.push_back({item, path});
    }

    const std::vector<std::string> dirs = DirsOfPath(CurrentPath);
    statusCancelled_ = false;
    bool current = false; // the directory shown is the calculator's current one
    bool stopped = false;
    std::size_t stopAt = 0;
    QStringList notes;
    {
        BusyScope busy(*this);
        const StatusMessage saving(StatusBar2, tr("Saving to %1\u2026").arg(folder));
        for (std::size_t i = 0; i < targets.size() && !stopped; ++i) {
            const SaveTarget& t = targets[i];
            const QString name = NameText(t.item.name);
            if (t.IsFolder()) {
                std::vector<std::string> below = dirs;
                below.push_back(t.item.name);
                SavedTree report(*Server, statusCancelled_);
                const fs::path target(FileBytes(t.path));
                std::error_code ec;
                const bool existed = fs::exists(target, ec);
                std::exception_ptr error;
                try {
                    co_await Exchange([&] { BackupTree(report, below, target); });
                } catch (...) {
                    error = std::current_exception();
                }
                current = false; // the walk went down into the directory
                summary.filesSaved += report.copiedCount;
                for (const std::string& f : report.failures)
                    summary.failures << FromBytes(f);
                for (const std::string& n : report.notes)
                    notes << FromBytes(n);
                if (error) {
                    // A folder this save made and left without a file goes again.
                    if (!existed && HoldsNoFile(target))
                        fs::remove_all(target, ec);
                    // What ends the whole save: the user's Cancel, a lost line, a full disk.
                    // Anything else fails this directory only.
                    stopped = true;
                    try {
                        std::rethrow_exception(error);
                    } catch (const SaveCancelled&) {
                        summary.cancelled = true;
                    } catch (const LineLost& lost) {
                        summary.failures << FromBytes(lost.at) +
                                                tr(": the connection to the calculator was lost");
                        for (const std::string& rest : lost.notReached)
                            summary.failures << tr("Not saved: %1").arg(FromBytes(rest));
                    } catch (const SaveStopped& e) {
                        summary.failures << FromBytes(e.what());
                    } catch (const ConnectionError& e) {
                        summary.failures << name + ": " + FailureReason(FromBytes(e.what()));
                    } catch (const std::exception& e) {
                        summary.failures << name + ": " + FailureReason(FromBytes(e.what()));
                        stopped = false;
                    }
                    if (stopped)
                        stopAt = i;
                } else if (report.failures.empty()) {
                    ++summary.itemsSaved;
                }
                continue;
            }
            GetPolicy policy;
            policy.shown = ListNode{.name = t.item.name, .kind = t.item.kind, .size = t.item.size};
            policy.directoryCurrent = current;
            GetResult got;
            std::exception_ptr error;
            try {
                got = co_await FetchVariable(dirs, t.item.name, t.path, policy,
                                             tr("Copy of %1").arg(name));
            } catch (const std::exception& e) {
                summary.failures << name + ": " + FailureReason(FromBytes(e.what()));
                error = std::current_exception();
            }
            if (error) {
                stopped = true;
                stopAt = i;
                break;
            }
            current = true;
            if (got.outcome == GetResult::Outcome::Copied) {
                if (!got.transfer.note.empty())
                    notes << FromBytes(got.transfer.note);
                if (summary.filesSaved == 0)
                    summary.firstFile = QFileInfo(t.path).fileName();
                ++summary.filesSaved;
                ++summary.itemsSaved;
                continue;
            }
            if (got.outcome == GetResult::Outcome::Failed) {
                ShowTransfer(tr("Copy of %1").arg(name), true, got.transfer, nullptr);
                if (got.transfer.end == TransferEnd::Cancelled) {
                    summary.cancelled = true;
                    stopped = true;
                    stopAt = i;
                    break;
                }
                // The PC's side of a failed copy: the file and what the system said of it.
                const QString why =
                    got.transfer.fileError != 0
                        ? tr("cannot write %1: %2")
                              .arg(QDir::toNativeSeparators(t.path),
                                   QString::fromLocal8Bit(std::strerror(got.transfer.fileError)))
                        : FailureReason(FromBytes(got.transfer.reason));
                summary.failures << name + ": " + why;
                if (got.transfer.end == TransferEnd::LineLost) {
                    stopped = true;
                    stopAt = i;
                }
                continue;
            }
            summary.failures << name + ": " + FromBytes(got.why);
        }
    }
    // What a stop left undone is named too.
    if (stopped) {
        QStringList rest;
        for (std::size_t j = stopAt + 1; j < targets.size(); ++j)
            rest << NameText(targets[j].item.name);
        if (!rest.isEmpty())
            summary.failures << tr("Not saved: %1").arg(rest.join(", "));
    }
    const QString text = SaveSummaryText(summary);
    KeepFailure(text.section('\n', 0, 0) + (notes.isEmpty() ? QString() : ". " + notes.join(". ")));
    if (summary.cancelled || !summary.failures.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, "Kestrix", text.section('\n', 0, 0), QMessageBox::Ok,
                        this);
        box.setObjectName("SaveSummary");
        box.setInformativeText(summary.failures.join("\n"));
        box.exec();
    }
}

} // namespace kestrix::gui
