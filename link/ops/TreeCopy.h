// A whole calculator tree copied into a folder (backup) and back (restore), for every front end
// alike. The walk is the same; what differs is how it reports (TreeCopyReport): a terminal
// prints each line at once, a port of several keeps it in its row and result.
#pragma once

#include "link/ops/TreeWalk.h"

#include "link/server/XModemServer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kestrix {

// The line to the calculator was lost in the middle of a backup or restore: the walk ends at
// once, since every later command could only wait for a calculator that no longer answers.
class LineLost : public KestrixError {
public:
    explicit LineLost(std::string at)
        : KestrixError(kConnectionErrorText)
        , at(std::move(at)) {}
    std::string at;                      // the variable or file that was copied, or the listing
    std::vector<std::string> notReached; // what the walk had still to do, in its order
};

class TreeCopyReport {
public:
    virtual ~TreeCopyReport() = default;

    virtual TXModemServer& Server() = 0;
    virtual TWalkGuard& Walk() = 0;
    // Before every directory and every file: stops the copy once it was cancelled.
    virtual void CheckCancelled() {}
    // A transfer failed: stops the copy when that was the user's cancel.
    virtual void TransferFailed() = 0;
    // The file shown is about to go (Begin) or went (Copied; verb "copied" or "restored";
    // result the transfer's, with its note).
    virtual void Begin(const std::string& shown) = 0;
    virtual void Copied(const std::string& verb, const std::string& shown,
                        const TransferResult& result) = 0;
    // One entry failed and the copy goes on.
    virtual void PartFailed(const std::string& text) = 0;
    // A directory that the walk skips (TWalkGuard).
    virtual void Skipped(const SkippedDirectory& skipped) = 0;
    // The copy cannot go on (a full disk).
    [[noreturn]] virtual void Stop(const std::string& why) = 0;
    // A PC path or a message as the report shows it, and the reason of a failed transfer.
    virtual std::string Path(const std::string& text) const = 0;
    virtual std::string Reason(const std::string& text) const = 0;

    // The files a backup saved or a restore sent so far.
    int copiedCount = 0;
};

// What a walk that LineLost ended says: where the line went, how many files were copied, and
// what was not. verb: "backup" or "restore".
std::string LineLostText(const std::string& verb, const LineLost& lost, int copied);

// Copies the calculator directory dirs into folder: its variables first (the listing made the
// directory current), then each subdirectory into a folder of its own. A directory whose listing
// lacks entries fails (PartFailed) after what it shows was saved. A lost line throws LineLost.
void BackupTree(TreeCopyReport& report, const std::vector<std::string>& dirs,
                const std::filesystem::path& folder);

// Puts the object files of folder into the calculator directory dirs, and each subfolder into a
// subdirectory, made when missing. A variable of the same name is replaced, listed or not. When
// the listing of dirs lacks entries, a subfolder whose name it does not show is not entered (the
// calculator may hold a variable of that name, and entering it would evaluate that variable),
// and the directory fails (PartFailed). A lost line throws LineLost.
void RestoreTree(TreeCopyReport& report, const std::vector<std::string>& dirs,
                 const std::filesystem::path& folder);

} // namespace kestrix
