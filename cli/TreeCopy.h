// A whole calculator tree copied into a folder (backup) and back (restore), for one port and for
// several alike. The walk is the same; what differs is how it reports: on one port each line
// goes out at once, on several it goes to the port's row and result (TreeCopyReport).
#pragma once

#include "TreeWalk.h"

#include "link/server/XModemServer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kestrix::cli {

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
};

// Copies the calculator directory dirs into folder: its variables first (the listing made the
// directory current), then each subdirectory into a folder of its own.
void BackupTree(TreeCopyReport& report, const std::vector<std::string>& dirs,
                const std::filesystem::path& folder);

// Puts the object files of folder into the calculator directory dirs, and each subfolder into a
// subdirectory, made when missing.
void RestoreTree(TreeCopyReport& report, const std::vector<std::string>& dirs,
                 const std::filesystem::path& folder);

} // namespace kestrix::cli
