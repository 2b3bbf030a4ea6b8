// The commands on several calculators at once: each command's job for the multi-port runner,
// which runs it on every port's own thread and prints the results when all have ended.
#include "Jobs.h"

#include "ListingText.h"
#include "LocalFiles.h"
#include "Reports.h"

#include "link/jobs/PortRunner.h"
#include "link/ops/Operations.h"
#include "link/ops/TreeCopy.h"
#include "link/serial/Serial.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace kestrix::cli::many {
namespace {

namespace fs = std::filesystem;

// Fills both forms of the result: c.lines for the printed text and c.json with values already
// encoded as JSON. An empty family is shown as "?".
void InfoJob(PortContext& c) {
    c.Begin("free memory");
    const std::string free = c.server.GetFreeMemory();
    const std::string family = c.server.Family().empty() ? "?" : c.server.Family();
    c.lines = {"Version: " + c.server.DeviceVersion(), "Family: " + family,
               "ROM revision: " + c.host.RomRevision(), "Free memory: " + free};
    c.json["version"] = Json(c.server.DeviceVersion());
    c.json["rom"] = Json(c.host.RomRevision());
    c.json["free_memory"] = JsonNumber(free);
    c.Step("identified");
}

// A listing on one port of several: every listing is a step, and what a listing lacks and what
// the walk skipped fail the port.
class PortListing : public ListObserver {
public:
    explicit PortListing(PortContext& c)
        : c_(c) {}

    void CheckCancelled() override { c_.CheckCancelled(); }
    void Begin(const std::string& shown) override { c_.Begin(shown); }
    // A complete listing adds nothing here; the entries themselves are taken from the tree once
    // the walk is over.
    void Listed(const std::vector<std::string>& dirs, const ListNode& dir) override {
        if (!dir.completeness.Complete())
            c_.PartFailed(IncompleteListingText(dirs, dir.completeness));
    }
    void Skipped(const SkippedDirectory& skipped) override { c_.PartFailed(skipped.what()); }

private:
    PortContext& c_;
};

// A get on one port of several: its turn is the port's current step.
class PortGet : public OpObserver {
public:
    PortGet(PortContext& c, const std::string& operand)
        : c_(c)
        , operand_(operand) {}
    // The name the operation passes is ignored: the row shows the operand as the user typed it.
    void Begin(const std::string&) override { c_.Begin(operand_); }

private:
    PortContext& c_;
    // A reference, so the operand must outlive this object; in Get both live within one turn of
    // the loop.
    const std::string& operand_;
};

// A port's step line for a copy, with the copy's note (a noisy line's comparison) after it.
std::string WithNote(const std::string& step, const TransferResult& result) {
    // "copied X" with the note "n" becomes "copied X (n)"; OneLine keeps a longer note on the
    // row's single line.
    return result.note.empty() ? step : step + " (" + OneLine(result.note) + ")";
}

// A tree copied on one of several ports: each line goes to the port's row and result.
class PortCopy : public TreeCopyReport {
public:
    // The tree walk in BackupTree and RestoreTree calls back into this class. PartFailed and
    // Skipped record a failure and return, so the walk can go on, while Stop throws and so ends
    // the port's job.
    explicit PortCopy(PortContext& c)
        : c_(c) {}

    TXModemServer& Server() override { return c_.server; }
    TWalkGuard& Walk() override { return walk_; }
    void CheckCancelled() override { c_.CheckCancelled(); }
    // Gives a cancelled port the chance to end here, before the failed copy is treated as an
    // ordinary failure.
    void TransferFailed() override { c_.CheckCancelled(); }
    void Begin(const std::string& shown) override { c_.Begin(shown); }
    void Copied(const std::string& verb, const std::string& shown,
                const TransferResult& result) override {
        c_.Step(WithNote(verb + " " + shown, result));
    }
    void PartFailed(const std::string& text) override { c_.PartFailed(text); }
    void Skipped(const SkippedDirectory& skipped) override { c_.PartFailed(skipped.what()); }
    [[noreturn]] void Stop(const std::string& why) override { throw KestrixError(why); }
    std::string Path(const std::string& text) const override { return text; }
    std::string Reason(const std::string& text) const override { return OneLine(text); }

private:
    PortContext& c_;
    // One guard serves the whole tree, so it must live as long as the copy.
    TWalkGuard walk_;
};

} // namespace

PortJob Info(const Args&, const PortFolders&) {
    return InfoJob;
}

// The path is split here, before a port's job runs, and the job captures its own copies because it
// runs after this function has returned.
PortJob Ls(const Args& a, const PortFolders&) {
    const auto dirs = SplitCalcPath(a.operands.empty() ? "HOME" : a.operands[0]);
    const bool lng = a.flags.count("-l") > 0, recursive = a.flags.count("-R") > 0;
    return [dirs, lng, recursive](PortContext& c) {
        c.json["path"] = Json(DisplayPath(dirs));
        TWalkGuard walk;
        PortListing shown(c);
        ListNode root;
        // No listing supplies an entry for the root itself, so its kind is set by hand.
        root.kind = kindDirectory;
        try {
            ListTreeInto(root, c.server, walk, dirs, recursive, shown);
        } catch (...) {
            // Lines are added once in either case: here before the rethrow, or below after a full
            // walk. The JSON entries are set only when ListTreeInto returns.
            AppendEntryPaths(root, dirs, lng, recursive, c.lines); // what was listed
            throw;
        }
        AppendEntryPaths(root, dirs, lng, recursive, c.lines);
        c.json["entries"] = EntriesJson(root, recursive);
        if (const std::string incomplete = IncompleteJson(root.completeness); !incomplete.empty())
            c.json["incomplete"] = incomplete;
        c.Step("listed " + DisplayPath(dirs));
    };
}

PortJob Get(const Args& a, const PortFolders& folders) {
    const bool noClobber = a.flags.count("-n") > 0;
    const std::string dest = a.values.count("-o") ? a.values.at("-o") : ".";
    std::error_code ec;
    // A folder that does not exist yet is accepted, since the job creates it.
    if (fs::exists(dest, ec) && !fs::is_directory(dest, ec))
        throw std::invalid_argument("with several ports, -o must name a folder");
    const std::vector<std::string> names = a.operands;
    // The names are copied but the folder map is captured by address, so the caller must keep it
    // alive until the jobs have ended.
    return [names, dest, noClobber, folders = &folders](PortContext& c) {
        // With -o out and a port whose folder is p1, the files go to out/p1, so ports holding
        // variables of the same name do not overwrite each other's files. A port missing from the
        // map makes at() throw.
        const fs::path folder = fs::path(dest) / folders->at(c.Port());
        fs::create_directories(folder);
        TWalkGuard walk;
        std::string files = "[";
        for (const auto& operand : names) {
            c.CheckCancelled();
            auto dirs = SplitCalcPath(operand);
            // An empty path is HOME itself, which has no last name to fetch; this check also keeps
            // back() and pop_back() off an empty vector.
            if (dirs.empty()) {
                c.PartFailed("HOME is a directory: use backup to copy a whole directory");
                continue;
            }
            const std::string name = dirs.back();
            dirs.pop_back();
            std::string target;
            // A name that cannot be made into a file name fails that operand alone, and the loop
            // goes on.
            try {
                target = VariableFile(folder.string(), name);
            } catch (const KestrixError& e) {
                c.PartFailed(OneLine(e.what()));
                continue;
            }
            PortGet turn(c, operand);
            const GetResult got =
                GetVariable(c.server, walk, dirs, name, target, {noClobber}, turn);
            // A file kept because of -n is reported as a step, not as a failure, but it is left
            // out of the lines and of the JSON files, which name what was copied.
            if (got.outcome == GetResult::Outcome::KeptFile) {
                c.Step(target + " exists: not overwritten");
                continue;
            }
            if (got.outcome == GetResult::Outcome::NotListed) {
                c.PartFailed(OneLine(got.why));
                continue;
            }
            if (got.outcome == GetResult::Outcome::IsDirectory) {
                c.PartFailed(operand + " is a directory: use backup to copy it");
                continue;
            }
            const TransferResult& copied = got.transfer;
            if (!copied) {
                // Checked first, so that a cancelled port can end here rather than record the
                // broken copy as a failed part.
                c.CheckCancelled();
                c.PartFailed("copying " + operand + " failed: " + OneLine(copied.reason));
                continue;
            }
            c.lines.push_back(target);
            // files starts as "[", of size 1, so the first name gets no comma and the later ones
            // do.
            files += (files.size() > 1 ? ", " : "") + Json(target);
            c.Step(WithNote("copied " + operand, copied));
        }
        // Set after the loop, so a job that ends by a throw leaves no "files" in the JSON.
        c.json["files"] = files + "]";
    };
}

// Every file is checked before the job is made, so one bad file stops the command before anything
// is sent to any calculator.
PortJob Put(const Args& a, const PortFolders&) {
    for (const auto& file : a.operands) {
        if (::access(file.c_str(), R_OK) != 0)
            throw KestrixError("cannot read " + file + ": " + std::strerror(errno));
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            throw KestrixError("cannot send " + file + ": not a file");
        if (const std::string why = ObjectFileProblem(file); !why.empty())
            throw KestrixError(file + ": not sent: " + why);
    }
    // -n: each calculator keeps the variables it already has; it gets the other files.
    return PutFilesJob(a.operands,
                       SplitCalcPath(a.values.count("--to") ? a.values.at("--to") : "HOME"),
                       a.flags.count("-n") ? ExistingName::Keep : ExistingName::Replace);
}

// Unlike Get, the first name that fails throws and ends the port's job: names deleted before it
// stay deleted and those after it are not tried.
PortJob Rm(const Args& a, const PortFolders&) {
    const std::vector<std::string> names = a.operands;
    return [names](PortContext& c) {
        TWalkGuard walk;
        for (const auto& operand : names) {
            c.CheckCancelled();
            auto dirs = SplitCalcPath(operand);
            if (dirs.empty())
                throw KestrixError("HOME cannot be deleted");
            const std::string name = dirs.back();
            dirs.pop_back();
            c.Begin(operand);
            if (const EditResult deleted = DeleteEntry(c.server, walk, dirs, name); !deleted)
                throw KestrixError(deleted.why);
            c.Step("deleted " + operand);
        }
    };
}

// The empty path {} stands for HOME, so the whole tree is copied, into the port's own folder under
// DEST.
PortJob Backup(const Args& a, const PortFolders& folders) {
    const std::string dest = a.operands[0];
    return [dest, folders = &folders](PortContext& c) {
        const fs::path folder = fs::path(dest) / folders->at(c.Port());
        PortCopy copy(c);
        try {
            BackupTree(copy, {}, folder);
        } catch (const LineLost& lost) {
            // A lost line becomes a KestrixError whose text is built with the number of files
            // copied up to then.
            throw KestrixError(LineLostText("backup", lost, copy.copiedCount));
        }
        // Reached only when BackupTree returns, so a backup ended by a throw names no folder in
        // its results.
        c.lines.push_back(folder.string());
        c.json["folder"] = Json(folder.string());
    };
}

PortJob Restore(const Args& a, const PortFolders& folders) {
    const std::string src = a.operands[0];
    std::error_code ec;
    // Checked while the job is made, so a wrong SRC fails before any port is written to.
    if (!fs::is_directory(src, ec))
        throw KestrixError(src + " is not a folder");
    return [src, folders = &folders](PortContext& c) {
        // A folder made by a backup of several ports holds one folder per port: each port
        // gets its own. Any other folder goes to every port.
        fs::path folder = src;
        std::error_code ec;
        const fs::path own = fs::path(src) / folders->at(c.Port());
        // With SRC b and a port folder p1, b/p1 is restored if it is a folder, else b itself. The
        // choice is made for each port alone, so in one run some may use their own folder and
        // others b.
        if (fs::is_directory(own, ec))
            folder = own;
        PortCopy copy(c);
        try {
            RestoreTree(copy, {}, folder);
        } catch (const LineLost& lost) {
            throw KestrixError(LineLostText("restore", lost, copy.copiedCount));
        }
        c.json["folder"] = Json(folder.string());
    };
}

} // namespace kestrix::cli::many
