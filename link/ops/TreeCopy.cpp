#include "link/ops/TreeCopy.h"

#include "link/ops/Operations.h"

#include "support/CalcCharset.h"
#include "support/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

namespace kestrix {

namespace fs = std::filesystem;

namespace {

// The directory's listing through the walk's guard; a lost line ends the walk there.
DirListing ListForCopy(TreeCopyReport& r, const std::vector<std::string>& dirs) {
    try {
        return r.Walk().List(r.Server(), dirs);
    } catch (const ConnectionError&) {
        throw LineLost("the listing of " + DisplayPath(dirs));
    }
}

// What a walk had still to do below the folders it had not entered.
void NotReached(LineLost& lost, const std::vector<std::string>& shown) {
    lost.notReached.insert(lost.notReached.end(), shown.begin(), shown.end());
}

// "X and 27 more variables of HOME/A", "X", or "" for none.
std::string RestOfDirectory(const std::vector<std::string>& names, const std::string& where,
                            const std::string& noun) {
    if (names.empty())
        return {};
    if (names.size() == 1)
        return names.front();
    return names.front() + " and " + std::to_string(names.size() - 1) + " more " + noun +
           (names.size() == 2 ? "" : "s") + " of " + where;
}

} // namespace

std::string LineLostText(const std::string& verb, const LineLost& lost, int copied) {
    const bool backup = verb == "backup";
    std::string text = lost.at + ": the connection to the calculator was lost; " + verb +
                       " stopped after " + (backup ? "saving " : "sending ") +
                       std::to_string(copied) + " file" + (copied == 1 ? "" : "s") + ".";
    if (lost.notReached.empty())
        return text;
    text += backup ? " Not saved:" : " Not sent:";
    for (size_t i = 0; i < lost.notReached.size(); ++i)
        text += (i ? "; " : " ") + lost.notReached[i];
    return text;
}

void BackupTree(TreeCopyReport& r, const std::vector<std::string>& dirs, const fs::path& folder) {
    r.CheckCancelled();
    DirListing listing = ListForCopy(r, dirs);
    const TItemList& entries = listing.entries;
    fs::create_directories(folder);
    // Two entries that would land on the same file or folder: the first is saved.
    const auto clashes = BackupNameClashes(entries);
    for (const auto& [later, first] : clashes)
        r.PartFailed(DisplayPath(dirs) + "/" + TypedName(entries[later]->Name) +
                     ": not saved, its name clashes with " + DisplayPath(dirs) + "/" +
                     TypedName(entries[first]->Name) + (entries[first]->IsDirectory() ? "/" : ""));
    std::vector<size_t> variables, directories;
    for (size_t i = 0; i < entries.size(); ++i)
        if (!clashes.count(i))
            (entries[i]->IsDirectory() ? directories : variables).push_back(i);
    // What a lost line leaves unsaved here: the variables from the one being copied on, then
    // every directory.
    auto lostAt = [&](size_t from, const std::string& at) {
        LineLost lost(at);
        std::vector<std::string> rest;
        for (size_t k = from; k < variables.size(); ++k)
            rest.push_back(DisplayPath(dirs) + "/" + TypedName(entries[variables[k]]->Name));
        if (const std::string left = RestOfDirectory(rest, DisplayPath(dirs), "variable");
            !left.empty())
            lost.notReached.push_back(left);
        for (size_t d : directories)
            lost.notReached.push_back(DisplayPath(dirs) + "/" + TypedName(entries[d]->Name) +
                                      "/ and everything in it");
        return lost;
    };
    for (size_t k = 0; k < variables.size(); ++k) {
        const auto& e = entries[variables[k]];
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
        TransferResult copied;
        try {
            copied = r.Server().GetFile(e->Name, (folder / file).string(), e->Size);
        } catch (const ConnectionError&) {
            throw lostAt(k, shown);
        }
        if (copied) {
            ++r.copiedCount;
            r.Copied("copied", shown, copied);
            continue;
        }
        r.TransferFailed();
        if (copied.end == TransferEnd::LineLost)
            throw lostAt(k, shown);
        // A full disk fails every file that follows: stop at once.
        const int err = copied.fileError;
        if (err == ENOSPC || err == EDQUOT || err == EROFS)
            r.Stop(shown + ": " + std::strerror(err) + "; backup stopped");
        r.PartFailed(shown + ": " + r.Reason(copied.reason));
    }
    if (!listing.completeness.Complete())
        r.PartFailed(IncompleteListingText(dirs, listing.completeness) +
                     "; the entries it does not show were not saved");
    for (size_t k = 0; k < directories.size(); ++k) {
        const auto& e = entries[directories[k]];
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
        } catch (LineLost& lost) {
            std::vector<std::string> later;
            for (size_t j = k + 1; j < directories.size(); ++j)
                later.push_back(DisplayPath(dirs) + "/" + TypedName(entries[directories[j]]->Name) +
                                "/ and everything in it");
            NotReached(lost, later);
            throw;
        }
    }
}

namespace {

// The files of a folder going into the current directory dirs: each one's turn and end as the
// tree copy's report shows them.
class RestoreFiles : public PutObserver {
public:
    RestoreFiles(TreeCopyReport& r, const std::vector<std::string>& dirs)
        : r_(r)
        , dirs_(dirs) {}

    void CheckCancelled() override { r_.CheckCancelled(); }
    void Begin(const std::string& file) override { r_.Begin(Shown(CalculatorNameOfFile(file))); }
    void Done(const PutFileResult& f) override {
        ++done;
        const std::string path = r_.Path(f.file);
        switch (f.outcome) {
        case PutFileResult::Outcome::Stored:
            ++r_.copiedCount;
            r_.Copied("restored", Shown(f.name), f.transfer);
            return;
        case PutFileResult::Outcome::Refused:
            r_.PartFailed(path + ": not sent: " + f.why);
            return;
        case PutFileResult::Outcome::Declined:
        case PutFileResult::Outcome::Failed:
            if (!f.attempted) { // refused by the connection before the copy
                r_.PartFailed(path + ": " + r_.Reason(f.why));
                return;
            }
            r_.TransferFailed();
            if (f.transfer.end == TransferEnd::LineLost)
                return;
            r_.PartFailed(path + ": " +
                          (f.transfer.end == TransferEnd::Declined
                               ? std::string(TransferEndText(f.transfer.end))
                               : r_.Reason(f.transfer.reason)));
            return;
        default:
            return;
        }
    }

    size_t done = 0; // the files whose turn ended; the next one is in flight

private:
    std::string Shown(const std::string& name) const {
        return DisplayPath(dirs_) + "/" + TypedName(name);
    }

    TreeCopyReport& r_;
    const std::vector<std::string>& dirs_;
};

// The object files (NAME.qv) and the folders of a backup folder, each sorted by name. A link to
// a folder and an entry that cannot be looked at are reported and left out.
struct FolderContents {
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
};
FolderContents RestoreContents(TreeCopyReport& r, const fs::path& folder) {
    FolderContents contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // A link that leads to itself, in a circle or nowhere: the rest is restored all the same.
        std::error_code ec;
        const bool isFolder = entry.is_directory(ec);
        if (ec)
            r.PartFailed(r.Path(entry.path().string()) + ": skipped: " + ec.message());
        else if (entry.is_symlink() && isFolder)
            // A link to a folder can lead back up the tree (a link to "." nests for ever).
            r.PartFailed(entry.path().string() +
                         ": skipped, a symbolic link to a folder is not followed");
        else if (isFolder)
            contents.folders.push_back(entry.path());
        else if (entry.path().extension() == ".qv")
            contents.files.push_back(entry.path());
    }
    std::sort(contents.files.begin(), contents.files.end());
    std::sort(contents.folders.begin(), contents.folders.end());
    return contents;
}

// Every file goes into the current directory dirs, a variable of the same name replaced, listed
// or not; one that fails is reported and the others go on, and what the calculator stored is
// what its listing shows. A lost line throws what lostFrom makes of the first file not sent.
void RestoreFolderFiles(TreeCopyReport& r, const std::vector<std::string>& dirs,
                        const std::vector<fs::path>& files,
                        const std::function<LineLost(size_t)>& lostFrom) {
    std::vector<std::string> paths;
    for (const auto& f : files)
        paths.push_back(f.string());
    RestoreFiles turns(r, dirs);
    PutReport put;
    try {
        put = PutFiles(r.Server(), r.Walk(), paths, dirs,
                       {.existing = ExistingName::Replace,
                        .stopAtFailure = false,
                        .refuseNonObjectFiles = true,
                        .directoryCurrent = true},
                       turns);
    } catch (const ConnectionError&) {
        if (turns.done >= files.size())
            throw; // the listing that confirms them
        throw lostFrom(turns.done);
    }
    for (const auto& f : put.files)
        if (f.transfer.end == TransferEnd::LineLost)
            throw lostFrom(static_cast<size_t>(&f - put.files.data()));
    for (const auto& u : put.unconfirmed)
        r.PartFailed(DisplayPath(dirs) + "/" + TypedName(u.name) + ": " + u.why);
}

} // namespace

void RestoreTree(TreeCopyReport& r, const std::vector<std::string>& dirs, const fs::path& folder) {
    r.CheckCancelled();
    const DirListing listing = ListForCopy(r, dirs);
    std::map<std::string, bool> existing; // name -> is a directory
    for (const auto& e : listing.entries)
        existing.emplace(e->Name, e->IsDirectory());
    r.Walk().Forget(dirs); // restoring changes it
    const FolderContents contents = RestoreContents(r, folder);
    const std::vector<fs::path>& files = contents.files;
    const std::vector<fs::path>& folders = contents.folders;
    // What a lost line leaves unsent: the files from the one being sent on, then every folder.
    auto lostAt = [&](size_t fileFrom, size_t folderFrom, const std::string& at) {
        LineLost lost(at);
        std::vector<std::string> rest;
        for (size_t k = fileFrom; k < files.size(); ++k)
            rest.push_back(r.Path(files[k].string()));
        if (const std::string left = RestOfDirectory(rest, r.Path(folder.string()), "file");
            !left.empty())
            lost.notReached.push_back(left);
        for (size_t k = folderFrom; k < folders.size(); ++k)
            lost.notReached.push_back(r.Path(folders[k].string()) + "/ and everything in it");
        return lost;
    };
    RestoreFolderFiles(r, dirs, files,
                       [&](size_t from) { return lostAt(from, 0, r.Path(files[from].string())); });
    const bool partial = !listing.completeness.Complete();
    if (partial)
        r.PartFailed(IncompleteListingText(dirs, listing.completeness) +
                     "; folders whose names it does not show were not restored");
    for (size_t k = 0; k < folders.size(); ++k) {
        const fs::path& sub = folders[k];
        std::string name;
        try {
            name = RestoreFolderName(fs::directory_entry(sub), dirs, existing);
        } catch (const KestrixError& e) {
            r.PartFailed(r.Path(sub.string()) + ": " + r.Path(e.what()));
            continue;
        }
        if (partial && !existing.count(name)) {
            // Unseen, it may be a variable: entering it would evaluate it (run a program).
            r.PartFailed(r.Path(sub.string()) + ": not restored, the incomplete listing of " +
                         DisplayPath(dirs) + " does not show " + TypedName(name) +
                         ", which may be a variable there");
            continue;
        }
        auto next = dirs;
        next.push_back(name);
        try {
            if (!existing.count(name)) {
                r.Server().ChangeDir(ObjectPath(dirs));
                r.Server().CreateDir(name);
            }
        } catch (const ConnectionError&) {
            throw lostAt(files.size(), k, DisplayPath(next));
        }
        try {
            RestoreTree(r, next, sub);
        } catch (const SkippedDirectory& skipped) {
            r.Skipped(skipped);
        } catch (LineLost& lost) {
            for (size_t j = k + 1; j < folders.size(); ++j)
                lost.notReached.push_back(r.Path(folders[j].string()) + "/ and everything in it");
            throw;
        }
    }
}

} // namespace kestrix
