// The commands' jobs on the calculator, each written once for one port and for several: the
// checks that need no calculator, then the job the runner runs on each port. How each speaks is
// its voice's part (JobVoice.h).
#include "Jobs.h"

#include "JobVoice.h"
#include "LocalFiles.h"
#include "Reports.h"
#include "TerminalHost.h"

#include "link/jobs/PutJob.h"
#include "link/ops/Operations.h"
#include "link/ops/TreeCopy.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace kestrix::cli::jobs {
namespace {

namespace fs = std::filesystem;

// The largest directory cat reads as one object; a bigger one is a backup's work.
constexpr int kCatDirectoryLimit = 8192;

// A listing: each directory to the voice as it is listed; what a listing lacks and what the
// walk skipped fail a part.
class VoicedListing : public ListObserver {
public:
    VoicedListing(PortContext& c, JobVoice& voice)
        : c_(c)
        , voice_(voice) {}

    void CheckCancelled() override { c_.CheckCancelled(); }
    void Begin(const std::string& shown) override { c_.Begin(shown); }
    void Listed(const std::vector<std::string>& dirs, const ListNode& dir) override {
        voice_.Listed(dirs, dir);
        if (!dir.completeness.Complete())
            c_.PartFailed(IncompleteListingText(dirs, dir.completeness));
    }
    void Skipped(const SkippedDirectory& skipped) override { c_.PartFailed(skipped.what()); }

private:
    PortContext& c_;
    JobVoice& voice_;
};

// A get's turn: the operand is the step in progress.
class GetTurn : public OpObserver {
public:
    GetTurn(PortContext& c, const std::string& operand)
        : c_(c)
        , operand_(operand) {}
    void Begin(const std::string&) override { c_.Begin(operand_); }

private:
    PortContext& c_;
    const std::string& operand_;
};

// A tree copied: each line to the voice, each failure a part that failed.
class VoicedCopy : public TreeCopyReport {
public:
    VoicedCopy(PortContext& c, JobVoice& voice)
        : c_(c)
        , voice_(voice) {}

    TXModemServer& Server() override { return c_.server; }
    TWalkGuard& Walk() override { return walk_; }
    void CheckCancelled() override { c_.CheckCancelled(); }
    void TransferFailed() override { c_.CheckCancelled(); }
    void Begin(const std::string& shown) override { c_.Begin(shown); }
    void Copied(const std::string& verb, const std::string& shown,
                const TransferResult& result) override {
        voice_.TreeCopied(verb, shown, result);
    }
    void PartFailed(const std::string& text) override { c_.PartFailed(text); }
    void Skipped(const SkippedDirectory& skipped) override { c_.PartFailed(skipped.what()); }
    [[noreturn]] void Stop(const std::string& why) override { voice_.Fail(why); }
    std::string Path(const std::string& text) const override { return voice_.Path(text); }
    std::string Reason(const std::string& text) const override { return voice_.Reason(text); }

private:
    PortContext& c_;
    JobVoice& voice_;
    TWalkGuard walk_;
};

// The PC file a calculator variable is copied to on one port: DEST/NAME.qv when DEST is a
// folder (or several names go), DEST itself otherwise.
std::string TargetFile(const std::string& name, const std::string& dest, bool many) {
    std::error_code ec;
    if (many || dest.empty() || fs::is_directory(dest, ec) || dest.back() == '/')
        return VariableFile(dest.empty() ? "." : dest, name);
    return dest;
}

// Where a variable goes: on one port DEST as TargetFile says, on several NAME.qv in the port's
// folder.
using TargetOf = std::function<std::string(const std::string& name)>;
TargetOf TargetOnOnePort(const std::string& dest, size_t names) {
    return [dest, names](const std::string& name) { return TargetFile(name, dest, names > 1); };
}
TargetOf TargetIn(const std::string& folder) {
    return [folder](const std::string& name) { return VariableFile(folder, name); };
}

// One operand of a get: each outcome but a lost line is said, and the next operand goes.
void GetOne(PortContext& c, JobVoice& voice, TWalkGuard& walk, const std::string& operand,
            const TargetOf& targetOf, bool noClobber) {
    const auto entry = EntryOf(operand);
    if (!entry) {
        c.PartFailed(voice.Path("HOME is a directory: use backup to copy a whole directory"));
        return;
    }
    std::string target;
    try {
        target = targetOf(entry->name);
    } catch (const KestrixError& e) {
        c.PartFailed(voice.Reason(e.what()));
        return;
    }
    GetTurn turn(c, operand);
    const GetResult got =
        GetVariable(c.server, walk, entry->dirs, entry->name, target, {noClobber}, turn);
    switch (got.outcome) {
    case GetResult::Outcome::KeptFile:
        voice.Kept(target + " exists: not overwritten");
        return;
    case GetResult::Outcome::NotListed:
        c.PartFailed(voice.Reason(got.why));
        return;
    case GetResult::Outcome::IsDirectory:
        c.PartFailed(voice.Path(operand + " is a directory: use backup to copy it"));
        return;
    case GetResult::Outcome::Failed:
        c.CheckCancelled(); // the user's cancel, not a failure of the line
        c.PartFailed(voice.Failure("copying " + operand + " failed", got.transfer.reason));
        return;
    case GetResult::Outcome::Copied:
        voice.Got(operand, target, got.transfer);
        return;
    }
}

} // namespace

std::optional<Entry> EntryOf(const std::string& operand) {
    auto dirs = SplitCalcPath(operand);
    if (dirs.empty())
        return std::nullopt;
    std::string name = dirs.back();
    dirs.pop_back();
    return Entry{std::move(dirs), std::move(name)};
}

CommandJob Info(const Args& a, const JobPlace& place) {
    return {[a, place](PortContext& c) {
        const auto voice = MakeVoice(c, a, place);
        c.Begin("free memory");
        Identity id;
        id.freeMemory = c.server.GetFreeMemory();
        id.family = c.server.Family().empty() ? "?" : c.server.Family();
        id.version = c.server.DeviceVersion();
        id.rom = c.RomRevision();
        voice->Identified(id);
    }};
}

CommandJob Ls(const Args& a, const JobPlace& place) {
    const auto dirs = SplitCalcPath(a.operands.empty() ? "HOME" : a.operands[0]);
    const bool recursive = a.flags.count("-R") > 0;
    return {[a, place, dirs, recursive](PortContext& c) {
        const auto voice = MakeVoice(c, a, place);
        VoicedListing shown(c, *voice);
        TWalkGuard walk;
        ListNode root;
        root.kind = kindDirectory;
        root.name = dirs.empty() ? "HOME" : dirs.back();
        try {
            ListTreeInto(root, c.server, walk, dirs, recursive, shown);
        } catch (...) {
            voice->ListingEnded(dirs, root, false);
            throw;
        }
        voice->ListingEnded(dirs, root, true);
    }};
}

std::string GetDestination(const Args& a, const JobPlace& place) {
    std::string dest = a.values.count("-o") ? a.values.at("-o") : "";
    std::error_code ec;
    if (place.OnePort()) {
        if (a.operands.size() > 1 && !dest.empty() && !fs::is_directory(dest, ec))
            throw UsageError("with several NAMEs, -o must name an existing folder");
    } else {
        if (dest.empty())
            dest = ".";
        if (fs::exists(dest, ec) && !fs::is_directory(dest, ec))
            throw std::invalid_argument("with several ports, -o must name a folder");
    }
    return dest;
}

void GetEach(PortContext& c, JobVoice& voice, const Args& a, const JobPlace& place,
             const std::string& dest, const GetOneOperand& one) {
    // Several ports: each port's variables go to its own folder under DEST.
    std::string folder = place.OnePort() ? dest : "";
    if (!place.OnePort()) {
        folder = (fs::path(dest) / place.folders->at(c.Port())).string();
        fs::create_directories(folder);
    }
    TWalkGuard walk;
    for (const auto& operand : a.operands) {
        c.CheckCancelled();
        try {
            one(operand, folder, walk);
        } catch (const ConnectionError&) {
            throw;
        } catch (const KestrixError& e) {
            // On one port a name that fails leaves the others to go; on several the port ends.
            if (!place.OnePort())
                throw;
            c.PartFailed(voice.Reason(e.what()));
        }
    }
    voice.GetEnded();
}

CommandJob Get(const Args& a, const JobPlace& place) {
    if (a.flags.count("--text"))
        return GetText(a, place);
    const bool noClobber = a.flags.count("-n") > 0;
    const std::string dest = GetDestination(a, place);
    return {[a, place, dest, noClobber](PortContext& c) {
        const auto voice = MakeVoice(c, a, place);
        GetEach(c, *voice, a, place, dest,
                [&](const std::string& operand, const std::string& folder, TWalkGuard& walk) {
                    GetOne(c, *voice, walk, operand,
                           place.OnePort() ? TargetOnOnePort(dest, a.operands.size())
                                           : TargetIn(folder),
                           noClobber);
                });
    }};
}
CommandJob Put(const Args& a, const JobPlace& place) {
    if (a.flags.count("--text") || a.flags.count("--string"))
        return PutText(a, place);
    if (a.values.count("--name"))
        throw UsageError("--name goes with --text or --string");
    const auto dirs = SplitCalcPath(a.values.count("--to") ? a.values.at("--to") : "HOME");
    // -n: the calculator keeps the variables it already has; it gets the other files.
    const ExistingName existing = a.flags.count("-n") ? ExistingName::Keep : ExistingName::Replace;
    // Every file is checked before the calculator is called: a folder, fifo or device fails at
    // once and sends nothing.
    std::vector<std::string> files;
    int refused = 0;
    if (place.OnePort()) {
        // A name the calculator cannot store under is refused here, and the others are sent.
        std::vector<std::string> refusals;
        for (const auto& file : a.operands) {
            if (const std::string why = ObjectFileProblem(file); !why.empty())
                throw Failed(file + ": not sent: " + why);
            if (const std::string why = PutNameOf(file).unstorable; !why.empty())
                refusals.push_back(file + ": not sent: " + why);
            else
                files.push_back(file);
        }
        for (const auto& why : refusals)
            std::fprintf(stderr, "kestrix-cli: %s\n", TerminalText(why).c_str());
        refused = static_cast<int>(refusals.size());
        if (files.empty())
            return {{}, refused}; // nothing to send
    } else {
        // Each port refuses the unstorable names itself, and sends the others.
        for (const auto& file : a.operands) {
            if (::access(file.c_str(), R_OK) != 0)
                throw KestrixError("cannot read " + file + ": " + std::strerror(errno));
            std::error_code ec;
            if (!fs::is_regular_file(file, ec))
                throw KestrixError("cannot send " + file + ": not a file");
            if (const std::string why = ObjectFileProblem(file); !why.empty())
                throw KestrixError(file + ": not sent: " + why);
        }
        files = a.operands;
    }
    return {PutFilesJob(files, dirs, existing,
                        [a, place](PortContext& c) -> std::unique_ptr<PortVoice> {
                            return MakeVoice(c, a, place);
                        }),
            refused};
}

CommandJob Rm(const Args& a, const JobPlace& place) {
    return {[a, place](PortContext& c) {
        const auto voice = MakeVoice(c, a, place);
        TWalkGuard walk;
        for (const auto& operand : a.operands) {
            c.CheckCancelled();
            const auto entry = EntryOf(operand);
            if (!entry)
                voice->Fail("HOME cannot be deleted");
            c.Begin(operand);
            if (const EditResult deleted = DeleteEntry(c.server, walk, entry->dirs, entry->name);
                !deleted)
                throw KestrixError(deleted.why);
            c.Step("deleted " + operand);
        }
    }};
}

CommandJob Mv(const Args& a, const JobPlace& place) {
    auto entry = EntryOf(a.operands[0]);
    if (!entry)
        throw Failed("HOME cannot be renamed");
    if (a.operands[1].find('/') != std::string::npos)
        throw UsageError("NEW is a name in the same directory, not a path");
    const std::string newName = TextToCalc(a.operands[1]);
    CheckNewName(entry->name, newName);
    const bool force = a.flags.count("--force") > 0;
    return {[a, place, entry = *entry, newName, force](PortContext& c) {
        const auto voice = MakeVoice(c, a, place);
        TWalkGuard walk;
        const EditResult renamed =
            RenameEntry(c.server, walk, entry.dirs, entry.name, newName, force);
        if (renamed.outcome == EditResult::Outcome::NotListed)
            throw KestrixError(renamed.why);
        if (!renamed)
            voice->Fail(renamed.why);
    }};
}

CommandJob Backup(const Args& a, const JobPlace& place) {
    return {[a, place](PortContext& c) {
        const auto voice = MakeVoice(c, a, place);
        // Several ports: each port's tree goes to its own folder under DEST.
        const fs::path folder = place.OnePort()
                                    ? fs::path(a.operands[0])
                                    : fs::path(a.operands[0]) / place.folders->at(c.Port());
        VoicedCopy copy(c, *voice);
        try {
            BackupTree(copy, {}, folder);
        } catch (const LineLost& lost) {
            voice->Fail(LineLostText("backup", lost, copy.copiedCount));
        }
        voice->TreeEnded(folder.string(), true);
    }};
}

CommandJob Restore(const Args& a, const JobPlace& place) {
    const std::string src = a.operands[0];
    std::error_code ec;
    if (!fs::is_directory(src, ec)) {
        if (place.OnePort())
            throw Failed(src + " is not a folder");
        throw KestrixError(src + " is not a folder");
    }
    return {[a, place, src](PortContext& c) {
        const auto voice = MakeVoice(c, a, place);
        // A folder made by a backup of several ports holds one folder per port: each port gets
        // its own. Any other folder goes to every port.
        fs::path folder = src;
        std::error_code ec;
        if (!place.OnePort()) {
            const fs::path own = fs::path(src) / place.folders->at(c.Port());
            if (fs::is_directory(own, ec))
                folder = own;
        }
        VoicedCopy copy(c, *voice);
        try {
            RestoreTree(copy, {}, folder);
        } catch (const LineLost& lost) {
            voice->Fail(LineLostText("restore", lost, copy.copiedCount));
        }
        voice->TreeEnded(folder.string(), false);
    }};
}

CommandJob Cat(const Args& a, const JobPlace& place) {
    const auto entry = EntryOf(a.operands[0]);
    if (!entry)
        throw Failed("HOME is a directory: use ls to see its entries");
    const ShowOptions options{a.flags.count("--json") > 0, a.flags.count("--full") > 0};
    return {[a, place, entry = *entry, options](PortContext& c) {
        const auto voice = MakeVoice(c, a, place);
        const std::string& operand = a.operands[0];
        TWalkGuard walk;
        GetTurn turn(c, operand);
        c.Begin(operand);
        FoundEntry found = FindEntry(c.server, walk, entry.dirs, entry.name);
        if (!found.entry)
            throw KestrixError(found.why);
        GetPolicy policy;
        policy.shown = ListNode{found.entry->Name, found.entry->Kind, found.entry->Size,
                                found.entry->TypeCode};
        policy.directoryCurrent = true; // the listing made it current
        if (found.entry->IsDirectory()) {
            if (found.entry->Size > kCatDirectoryLimit)
                voice->Fail(operand + " is a directory of " + std::to_string(found.entry->Size) +
                            " bytes, too large to read as one object: use ls to see its entries");
            policy.directoryAsObject = true;
        }
        const TerminalHost::SilentTransfers silent;
        const ReadResult read = ReadVariable(c.server, walk, entry.dirs, entry.name, policy, turn);
        if (!read) {
            c.CheckCancelled(); // the user's cancel, not a failure of the line
            voice->Fail(
                voice->Failure("reading " + operand + " failed", read.result.transfer.reason));
        }
        const std::string label = DisplayPath(entry.dirs) + "/" + entry.name;
        if (!ShowObject(label, read.data, options, false))
            c.PartFailed(voice->Path(CalcToText(label)) + ": the object is damaged or cut short");
    }};
}

} // namespace kestrix::cli::jobs
