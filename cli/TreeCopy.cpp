/*
 * Copies a calculator directory tree into a PC folder and back, one recursive call per directory,
 * with dirs as the place on the calculator and folder as the place on the PC. Both directions list
 * the calculator directory, then transfer the files, then descend: the transfers use the current
 * directory that the listing has set, and the descent changes it. What goes wrong with one file or
 * folder is reported through r and the copy goes on, while a cancel, a lost connection during a
 * put or a full disk during a backup ends it.
 */
#include "TreeCopy.h"
#include "CommandArgs.h"
#include "LocalFiles.h"

#include "support/CalcCharset.h"
#include "support/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace kestrix::cli {

namespace fs = std::filesystem;

// A SkippedDirectory that leaves this call is caught by the loop of the parent directory, so just
// that branch is missing from the backup. For the topmost directory it reaches the caller.
void BackupTree(TreeCopyReport& r, const std::vector<std::string>& dirs, const fs::path& folder) {
    r.CheckCancelled();
    // Makes dirs the current directory as well, which GetFile below needs because it is given a
    // bare name.
    TItemList entries = r.Walk().List(r.Server(), dirs);
    // Made after the listing, so a directory that cannot be listed leaves no folder, and made even
    // when there are no entries, so an empty directory is kept.
    fs::create_directories(folder);
    // Two entries that would land on the same file or folder: the first is saved.
    const auto clashes = BackupNameClashes(entries);
    for (const auto& [later, first] : clashes)
        r.PartFailed(DisplayPath(dirs) + "/" + TypedName(entries[later]->Name) +
                     ": not saved, its name clashes with " + DisplayPath(dirs) + "/" +
                     TypedName(entries[first]->Name) + (entries[first]->IsDirectory() ? "/" : ""));
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (e->IsDirectory() || clashes.count(i))
            continue;
        r.CheckCancelled();
        const std::string shown = DisplayPath(dirs) + "/" + TypedName(e->Name);
        const std::string file = ObjectFileName(e->Name);
        try {
            CheckFileNameLength(folder.string(), file, e->Name);
        } catch (const KestrixError& error) {
            r.PartFailed(shown + ": skipped: " + error.what());
            continue;
        }
        r.Begin(shown);
        const TransferResult copied =
            r.Server().GetFile(e->Name, (folder / file).string(), e->Size);
        if (copied) {
            r.Copied("copied", shown, copied);
            continue;
        }
        // Comes before any report, so that a user's cancel ends the copy here and is not shown as
        // a failed file.
        r.TransferFailed();
        // A full disk fails every file that follows: stop at once.
        const int err = copied.fileError;
        // An exhausted quota and a read-only disk count like a full one. Stop does not return, so
        // other errors alone reach the line below.
        if (err == ENOSPC || err == EDQUOT || err == EROFS)
            r.Stop(shown + ": " + std::strerror(err) + "; backup stopped");
        r.PartFailed(shown + ": " + r.Reason(copied.reason));
    }
    // A second pass, since the first recursion makes another directory current and variables
    // fetched after it would be looked up there.
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (!e->IsDirectory() || clashes.count(i))
            continue;
        const std::string sub = CalcToFileName(e->Name);
        try {
            CheckFileNameLength(folder.string(), sub, e->Name);
        } catch (const KestrixError& error) {
            r.PartFailed(DisplayPath(dirs) + "/" + TypedName(e->Name) +
                         ": skipped: " + error.what());
            continue;
        }
        auto next = dirs;
        next.push_back(e->Name);
        try {
            BackupTree(r, next, folder / sub);
        } catch (const SkippedDirectory& skipped) {
            r.Skipped(skipped);
        }
    }
}

namespace {

// Sends one object file into the current directory dirs; sent is what the put returned.
void RestoreFile(TreeCopyReport& r, const std::vector<std::string>& dirs, const fs::path& file,
                 TransferResult& sent) {
    // Outside the try, so that whatever a cancel throws is not turned into the failure of one
    // file.
    r.CheckCancelled();
    std::string shown;
    try {
        // Inside the try, so a KestrixError over the name costs this file alone.
        shown = DisplayPath(dirs) + "/" + TypedName(CalculatorNameOfFile(file.filename().string()));
        if (const std::string why = ObjectFileProblem(file.string()); !why.empty()) {
            r.PartFailed(r.Path(file.string()) + ": not sent: " + why);
            return;
        }
        const std::string name = CalculatorNameOfFile(file.filename().string());
        if (const std::string why = UnstorableNameText(name); !why.empty()) {
            r.PartFailed(r.Path(file.string()) + ": not sent: " + why);
            return;
        }
        r.Begin(shown);
        sent = r.Server().PutFile(file.filename().string(), file.string());
    } catch (const ConnectionError&) {
        // Stands ahead of the KestrixError handler, so a lost connection ends the restore instead
        // of being reported for one file after another.
        throw;
    } catch (const KestrixError& e) {
        r.PartFailed(r.Path(file.string()) + ": " + r.Reason(e.what()));
        return;
    }
    if (sent) {
        r.Copied("restored", shown, sent);
        return;
    }
    r.TransferFailed();
    r.PartFailed(r.Path(file.string()) + ": " +
                 (sent.declined ? std::string("not sent (family)") : r.Reason(sent.reason)));
}

// After the files of a folder went into dirs: each one that the calculator's listing does not
// show with its object's size fails the restore.
void ConfirmRestored(TreeCopyReport& r, const std::vector<std::string>& dirs,
                     const std::vector<TransferResult>& sent) {
    for (const auto& name : r.Server().UnconfirmedPuts(ObjectPath(dirs), sent))
        r.PartFailed(DisplayPath(dirs) + "/" + TypedName(name) +
                     ": not confirmed: the calculator's listing does not show it with the size "
                     "of its file");
}

} // namespace

void RestoreTree(TreeCopyReport& r, const std::vector<std::string>& dirs, const fs::path& folder) {
    r.CheckCancelled();
    std::map<std::string, bool> existing; // name -> is a directory
    for (const auto& e : r.Walk().List(r.Server(), dirs))
        existing.emplace(e->Name, e->IsDirectory());
    r.Walk().Forget(dirs); // restoring changes it
    std::vector<fs::path> files, folders;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // A link that leads to itself, in a circle or nowhere: the rest is restored all the same.
        std::error_code ec;
        // Follows links, so a link to a folder gives true here too; its branch has to come before
        // the one for plain folders.
        const bool isFolder = entry.is_directory(ec);
        if (ec)
            r.PartFailed(r.Path(entry.path().string()) + ": skipped: " + ec.message());
        else if (entry.is_symlink() && isFolder)
            // A link to a folder can lead back up the tree (a link to "." nests for ever).
            r.PartFailed(entry.path().string() +
                         ": skipped, a symbolic link to a folder is not followed");
        else if (isFolder)
            folders.push_back(entry.path());
        else if (entry.path().extension() == ".qv")
            files.push_back(entry.path());
    }
    // The directory iterator gives no fixed order; sorting makes each run go the same way.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    std::vector<TransferResult> sent;
    for (const auto& file : files) {
        // Every file gets a slot, including those refused before the transfer, whose result stays
        // as constructed.
        sent.emplace_back();
        RestoreFile(r, dirs, file, sent.back());
    }
    ConfirmRestored(r, dirs, sent);
    for (const auto& sub : folders) {
        std::string name;
        try {
            // Without a usable name the folder is left out with all it holds.
            name = RestoreFolderName(fs::directory_entry(sub), dirs, existing);
        } catch (const KestrixError& e) {
            r.PartFailed(r.Path(sub.string()) + ": " + r.Path(e.what()));
            continue;
        }
        auto next = dirs;
        next.push_back(name);
        // CreateDir works in the current directory, and the restore of the previous subfolder has
        // left another one current, so the walk goes back to dirs first. An existing directory
        // needs neither step, as the recursion lists it itself.
        if (!existing.count(name)) {
            r.Server().ChangeDir(ObjectPath(dirs));
            r.Server().CreateDir(name);
        }
        try {
            RestoreTree(r, next, sub);
        } catch (const SkippedDirectory& skipped) {
            r.Skipped(skipped);
        }
    }
}

} // namespace kestrix::cli
