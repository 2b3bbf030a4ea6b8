// The commands on several calculators at once: each command's job for the multi-port runner,
// which runs it on every port's own thread and prints the results when all have ended.
#include "Jobs.h"

#include "LocalFiles.h"
#include "Reports.h"
#include "TreeCopy.h"
#include "TreeWalk.h"

#include "link/jobs/PortRunner.h"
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

// The entry NAME of the directory; the listing makes that directory current.
std::unique_ptr<TXPObject> Find(PortContext& c, const std::vector<std::string>& dirs,
                                const std::string& name) {
    DirListing listing = c.server.ListDir(ObjectPath(dirs));
    for (auto& e : listing.entries)
        if (e->Name == name)
            return std::move(e);
    throw KestrixError(NotListedText(dirs, name, listing.completeness));
}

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

// The entries of dirs as a JSON array; incomplete gets the value of the "incomplete" field that
// says the listing lacks entries (IncompleteJson; "" when it is complete).
std::string ListInto(PortContext& c, TWalkGuard& walk, const std::vector<std::string>& dirs,
                     bool lng, bool recursive, std::string& incomplete) {
    c.CheckCancelled();
    c.Begin("listing " + DisplayPath(dirs));
    const DirListing listing = walk.List(c.server, dirs);
    const TItemList& entries = listing.entries;
    if (!listing.completeness.Complete())
        c.PartFailed(IncompleteListingText(dirs, listing.completeness));
    incomplete = IncompleteJson(listing.completeness);
    std::string json = "[";
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        const std::string path =
            DisplayPath(dirs) + "/" + TypedName(e->Name) + (e->IsDirectory() ? "/" : "");
        if (lng) {
            char head[40];
            std::snprintf(head, sizeof head, "%-9s %8d  ", KindWord(e->Kind), e->Size);
            c.lines.push_back(head + path);
        } else {
            c.lines.push_back(path);
        }
        json += i ? ", " : "";
        json += "{\"name\": " + Json(TypedName(e->Name)) + ", \"kind\": \"" + KindWord(e->Kind) +
                "\", \"size\": " + std::to_string(e->Size);
        if (recursive && e->IsDirectory()) {
            auto sub = dirs;
            sub.push_back(e->Name);
            try {
                std::string below;
                json += ", \"entries\": " + ListInto(c, walk, sub, lng, true, below);
                json += below.empty() ? "" : ", \"incomplete\": " + below;
            } catch (const SkippedDirectory& skipped) {
                c.PartFailed(skipped.what());
                json += ", \"skipped\": " + Json(skipped.what());
            }
        }
        json += "}";
    }
    return json + "]";
}

// A port's step line for a copy, with the copy's note (a noisy line's comparison) after it.
std::string WithNote(const std::string& step, const TransferResult& result) {
    return result.note.empty() ? step : step + " (" + OneLine(result.note) + ")";
}

// A tree copied on one of several ports: each line goes to the port's row and result.
class PortCopy : public TreeCopyReport {
public:
    explicit PortCopy(PortContext& c)
        : c_(c) {}

    TXModemServer& Server() override { return c_.server; }
    TWalkGuard& Walk() override { return walk_; }
    void CheckCancelled() override { c_.CheckCancelled(); }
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
    TWalkGuard walk_;
};

} // namespace

PortJob Info(const Args&, const PortFolders&) {
    return InfoJob;
}

PortJob Ls(const Args& a, const PortFolders&) {
    const auto dirs = SplitCalcPath(a.operands.empty() ? "HOME" : a.operands[0]);
    const bool lng = a.flags.count("-l") > 0, recursive = a.flags.count("-R") > 0;
    return [dirs, lng, recursive](PortContext& c) {
        c.json["path"] = Json(DisplayPath(dirs));
        TWalkGuard walk;
        std::string incomplete;
        c.json["entries"] = ListInto(c, walk, dirs, lng, recursive, incomplete);
        if (!incomplete.empty())
            c.json["incomplete"] = incomplete;
        c.Step("listed " + DisplayPath(dirs));
    };
}

PortJob Get(const Args& a, const PortFolders& folders) {
    const bool noClobber = a.flags.count("-n") > 0;
    const std::string dest = a.values.count("-o") ? a.values.at("-o") : ".";
    std::error_code ec;
    if (fs::exists(dest, ec) && !fs::is_directory(dest, ec))
        throw std::invalid_argument("with several ports, -o must name a folder");
    const std::vector<std::string> names = a.operands;
    return [names, dest, noClobber, folders = &folders](PortContext& c) {
        const fs::path folder = fs::path(dest) / folders->at(c.Port());
        fs::create_directories(folder);
        std::string files = "[";
        for (const auto& operand : names) {
            c.CheckCancelled();
            auto dirs = SplitCalcPath(operand);
            if (dirs.empty()) {
                c.PartFailed("HOME is a directory: use backup to copy a whole directory");
                continue;
            }
            const std::string name = dirs.back();
            dirs.pop_back();
            const std::string target = (folder / ObjectFileName(name)).string();
            std::error_code ec;
            if (noClobber && fs::exists(target, ec)) {
                c.Step(target + " exists: not overwritten");
                continue;
            }
            c.Begin(operand);
            std::unique_ptr<TXPObject> entry;
            try {
                entry = Find(c, dirs, name);
            } catch (const ConnectionError&) {
                throw;
            } catch (const KestrixError& e) {
                c.PartFailed(OneLine(e.what()));
                continue;
            }
            if (entry->IsDirectory()) {
                c.PartFailed(operand + " is a directory: use backup to copy it");
                continue;
            }
            const TransferResult copied = c.server.GetFile(name, target, entry->Size);
            if (!copied) {
                c.CheckCancelled();
                c.PartFailed("copying " + operand + " failed: " + OneLine(copied.reason));
                continue;
            }
            c.lines.push_back(target);
            files += (files.size() > 1 ? ", " : "") + Json(target);
            c.Step(WithNote("copied " + operand, copied));
        }
        c.json["files"] = files + "]";
    };
}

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
    const auto dirs = SplitCalcPath(a.values.count("--to") ? a.values.at("--to") : "HOME");
    if (!a.flags.count("-n"))
        return PutFilesJob(a.operands, ObjectPath(dirs));
    // -n: each calculator keeps the variables it already has; it gets the other files.
    const std::vector<std::string> files = a.operands;
    return [files, dirs](PortContext& c) {
        c.CheckCancelled();
        std::set<std::string> existing;
        const DirListing listing = c.server.ListDir(ObjectPath(dirs));
        for (const auto& e : listing.entries)
            existing.insert(e->Name);
        // A listing that lacks entries: a name it does not show may exist.
        const bool partial = !listing.completeness.Complete();
        if (partial)
            c.PartFailed(IncompleteListingText(dirs, listing.completeness));
        std::vector<std::string> missing;
        for (const auto& file : files) {
            const std::string name = CalculatorNameOfFile(fs::path(file).filename().string());
            if (existing.count(name))
                c.Step(DisplayPath(dirs) + "/" + TypedName(name) + " exists: not replaced");
            else if (partial)
                c.PartFailed(DisplayPath(dirs) + "/" + TypedName(name) +
                             ": not sent, it may exist (-n)");
            else
                missing.push_back(file);
        }
        PutFilesJob(missing, ObjectPath(dirs))(c);
    };
}

PortJob Rm(const Args& a, const PortFolders&) {
    const std::vector<std::string> names = a.operands;
    return [names](PortContext& c) {
        for (const auto& operand : names) {
            c.CheckCancelled();
            auto dirs = SplitCalcPath(operand);
            if (dirs.empty())
                throw KestrixError("HOME cannot be deleted");
            const std::string name = dirs.back();
            dirs.pop_back();
            c.Begin(operand);
            Find(c, dirs, name); // exists, and its directory is now current
            c.server.DeleteObject(name);
            c.Step("deleted " + operand);
        }
    };
}

PortJob Backup(const Args& a, const PortFolders& folders) {
    const std::string dest = a.operands[0];
    return [dest, folders = &folders](PortContext& c) {
        const fs::path folder = fs::path(dest) / folders->at(c.Port());
        PortCopy copy(c);
        try {
            BackupTree(copy, {}, folder);
        } catch (const LineLost& lost) {
            throw KestrixError(LineLostText("backup", lost, copy.copiedCount));
        }
        c.lines.push_back(folder.string());
        c.json["folder"] = Json(folder.string());
    };
}

PortJob Restore(const Args& a, const PortFolders& folders) {
    const std::string src = a.operands[0];
    std::error_code ec;
    if (!fs::is_directory(src, ec))
        throw KestrixError(src + " is not a folder");
    return [src, folders = &folders](PortContext& c) {
        // A folder made by a backup of several ports holds one folder per port: each port
        // gets its own. Any other folder goes to every port.
        fs::path folder = src;
        std::error_code ec;
        const fs::path own = fs::path(src) / folders->at(c.Port());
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
