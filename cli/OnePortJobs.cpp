// The commands on one calculator: each connects for the length of the command and prints as it
// goes, on stdout the results and on stderr what failed.
#include "Jobs.h"

#include "Connection.h"
#include "LocalFiles.h"
#include "Png.h"
#include "Reports.h"
#include "TerminalHost.h"
#include "TreeCopy.h"
#include "TreeWalk.h"
#include "link/serial/Serial.h"
#include "link/server/ObjectFileCheck.h"
#include "link/server/XModemServer.h"
#include "objfile/FixObj.h"
#include "objfile/ScreenDecode.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/PromptTexts.h"
#include "support/Utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrix::cli::one {
namespace {

namespace fs = std::filesystem;

// ---- Sessions --------------------------------------------------------------------------

// Connected to the calculator's server for the length of a command (inside the shell, on the
// connection its commands share).
class Session {
    ConnectionLease lease_; // before host and server, which refer into it

public:
    explicit Session(const Options& o)
        : lease_(o)
        , host(lease_.Get().host)
        , server(lease_.Get().server) {}

    // The listing of a directory, through the walk's guard (TWalkGuard::List).
    DirListing List(const std::vector<std::string>& dirs) { return walk_.List(server, dirs); }
    void Forget(const std::vector<std::string>& dirs) { walk_.Forget(dirs); }

    // A directory a walk skips: the reason on stderr, and the command fails in the end.
    void Skipped(const SkippedDirectory& e) {
        std::fprintf(stderr, "kestrix-cli: %s\n", e.what());
        ++skipped;
    }
    int skipped = 0;
    // A listing that lacks entries: said on stderr after what it shows, and the command fails
    // in the end.
    void Incomplete(const std::vector<std::string>& dirs, const ListingCompleteness& c) {
        if (c.Complete())
            return;
        std::fprintf(stderr, "kestrix-cli: %s\n", IncompleteListingText(dirs, c).c_str());
        ++incomplete;
    }
    int incomplete = 0;
    TWalkGuard& Walk() { return walk_; }
    bool headingShown = false; // ls -R: a blank line goes before every later heading

    // The entry NAME of the directory; the listing makes that directory current.
    std::unique_ptr<TXPObject> Find(const std::vector<std::string>& dirs, const std::string& name) {
        DirListing listing = List(dirs);
        for (auto& e : listing.entries)
            if (e->Name == name)
                return std::move(e);
        throw KestrixError(NotListedText(dirs, name, listing.completeness));
    }

    // After a transfer that failed: why.
    [[noreturn]] void TransferFailed(const std::string& what, const TransferResult& result) {
        TerminalHost::CheckInterrupted(); // the user's cancel, not a failure of the line
        const std::string& why = result.reason;
        throw Failed(what + (why.empty() ? std::string() : ": " + TerminalText(why)));
    }

    TerminalHost& host;
    TXModemServer& server;

private:
    TWalkGuard walk_;
};

// A port opened for a manual operation (the calculator's XRECV, XSEND or screen keys).
class ManualSession {
public:
    explicit ManualSession(const Options& o)
        : host(o.quiet, o.verbose, o.answer)
        , server(host) {
        SharedConnectionScope::Release(); // the shell's connection holds the port
        server.SetSpeed(o.speed);
        server.SetReceiveCheck(o.check);
        if (!server.OpenPort(o.port))
            throw Failed("a manual transfer needs a named port (--port PATH), not auto");
    }
    TerminalHost host;
    TXModemServer server;
};

void Say(const Options& o, const std::string& text) {
    if (!o.quiet)
        std::fprintf(stderr, "%s\n", text.c_str());
}

// What a copy that went well has to say (a second copy compared, an end never acknowledged).
void ShowNote(const TransferResult& result) {
    if (!result.note.empty())
        std::fprintf(stderr, "kestrix-cli: %s\n", TerminalText(result.note).c_str());
}

void ListText(Session& s, const std::vector<std::string>& dirs, bool lng, bool recursive,
              bool heading) {
    const DirListing listing = s.List(dirs);
    const TItemList& entries = listing.entries;
    if (heading)
        std::printf("%s%s:\n", s.headingShown ? "\n" : "", DisplayPath(dirs).c_str());
    s.headingShown = s.headingShown || heading;
    for (const auto& e : entries) {
        const std::string name = TypedName(e->Name) + (e->IsDirectory() ? "/" : "");
        if (lng)
            std::printf("%-9s %8d  %s\n", KindWord(e->Kind), e->Size, name.c_str());
        else
            std::printf("%s\n", name.c_str());
    }
    std::fflush(stdout); // what was listed comes before the word that it is not all
    s.Incomplete(dirs, listing.completeness);
    if (!recursive)
        return;
    for (const auto& e : entries) {
        if (!e->IsDirectory())
            continue;
        auto sub = dirs;
        sub.push_back(e->Name);
        try {
            ListText(s, sub, lng, recursive, true);
        } catch (const SkippedDirectory& skipped) {
            s.Skipped(skipped);
        }
    }
}

// The entries of dirs as a JSON array; incomplete gets the value of the "incomplete" field that
// says the listing lacks entries (IncompleteJson; "" when it is complete).
std::string ListJson(Session& s, const std::vector<std::string>& dirs, bool recursive,
                     std::string& incomplete) {
    const DirListing listing = s.List(dirs);
    const TItemList& entries = listing.entries;
    incomplete = IncompleteJson(listing.completeness);
    s.Incomplete(dirs, listing.completeness);
    std::string out = "[";
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        out += i ? ", " : "";
        out += "{\"name\": " + Json(TypedName(e->Name)) + ", \"kind\": \"" + KindWord(e->Kind) +
               "\", \"size\": " + std::to_string(e->Size);
        if (recursive && e->IsDirectory()) {
            auto sub = dirs;
            sub.push_back(e->Name);
            try {
                std::string below;
                out += ", \"entries\": " + ListJson(s, sub, true, below);
                out += below.empty() ? "" : ", \"incomplete\": " + below;
            } catch (const SkippedDirectory& skipped) {
                s.Skipped(skipped);
                out += ", \"skipped\": " + Json(skipped.what());
            }
        }
        out += "}";
    }
    return out + "]";
}

// The PC file a calculator variable is copied to: DEST/NAME.qv when DEST is a folder.
std::string TargetFile(const std::string& name, const std::string& dest, bool many) {
    std::error_code ec;
    if (many || dest.empty() || fs::is_directory(dest, ec) || dest.back() == '/') {
        const std::string folder = dest.empty() ? "." : dest;
        const std::string file = ObjectFileName(name);
        CheckFileNameLength(folder, file, name);
        return (fs::path(folder) / file).string();
    }
    return dest;
}

// A tree copied on one port: each line goes out at once, and the failures are counted.
class OnePortCopy : public TreeCopyReport {
public:
    OnePortCopy(Session& s, const Options& o)
        : s_(s)
        , o_(o) {}

    TXModemServer& Server() override { return s_.server; }
    TWalkGuard& Walk() override { return s_.Walk(); }
    void TransferFailed() override { TerminalHost::CheckInterrupted(); }
    void Begin(const std::string&) override {}
    void Copied(const std::string&, const std::string& shown,
                const TransferResult& result) override {
        ShowNote(result);
        Say(o_, shown);
    }
    void PartFailed(const std::string& text) override {
        std::fprintf(stderr, "kestrix-cli: %s\n", text.c_str());
        ++failures;
    }
    void Skipped(const SkippedDirectory& skipped) override { s_.Skipped(skipped); }
    [[noreturn]] void Stop(const std::string& why) override { throw Failed(why); }
    std::string Path(const std::string& text) const override { return TerminalText(text); }
    std::string Reason(const std::string& text) const override { return TerminalText(text); }

    int failures = 0;

private:
    Session& s_;
    const Options& o_;
};

} // namespace

int Ports(const Options&, const Args& a) {
    if (a.flags.count("--watch"))
        return WatchPorts(a.flags.count("--json") > 0);
    return PrintPorts(a.flags.count("--json") > 0);
}

int Info(const Options& o, const Args& a) {
    Session s(o);
    const std::string family = s.server.Family().empty() ? "?" : s.server.Family();
    const std::string free = s.server.GetFreeMemory();
    if (a.flags.count("--json")) {
        std::printf("{\"port\": %s, \"version\": %s, \"family\": %s, \"rom\": %s, "
                    "\"free_memory\": %s}\n",
                    Json(s.server.PortName()).c_str(),
                    Json(CalcToText(s.server.DeviceVersion())).c_str(),
                    Json(CalcToText(family)).c_str(),
                    Json(CalcToText(s.host.RomRevision())).c_str(), JsonNumber(free).c_str());
    } else {
        std::printf("Port: %s\nVersion: %s\nFamily: %s\nROM revision: %s\nFree memory: %s\n",
                    TerminalText(s.server.PortName()).c_str(),
                    CalcToText(s.server.DeviceVersion()).c_str(), CalcToText(family).c_str(),
                    CalcToText(s.host.RomRevision()).c_str(), CalcToText(free).c_str());
    }
    return 0;
}

int Ls(const Options& o, const Args& a) {
    const auto dirs = SplitCalcPath(a.operands.empty() ? "HOME" : a.operands[0]);
    Session s(o);
    const bool recursive = a.flags.count("-R") > 0;
    if (a.flags.count("--json")) {
        std::string incomplete;
        const std::string entries = ListJson(s, dirs, recursive, incomplete);
        std::printf("{\"path\": %s, \"entries\": %s%s}\n", Json(DisplayPath(dirs)).c_str(),
                    entries.c_str(),
                    incomplete.empty() ? "" : (", \"incomplete\": " + incomplete).c_str());
    } else {
        ListText(s, dirs, a.flags.count("-l") > 0, recursive, recursive);
    }
    return s.skipped || s.incomplete ? 1 : 0;
}

int Get(const Options& o, const Args& a) {
    const bool noClobber = a.flags.count("-n") > 0;
    const std::string dest = a.values.count("-o") ? a.values.at("-o") : "";
    std::error_code ec;
    if (a.operands.size() > 1 && !dest.empty() && !fs::is_directory(dest, ec))
        throw UsageError("with several NAMEs, -o must name an existing folder");
    Session s(o);
    int failures = 0;
    for (const auto& operand : a.operands) {
        try {
            auto dirs = SplitCalcPath(operand);
            if (dirs.empty())
                throw KestrixError("HOME is a directory: use backup to copy a whole directory");
            const std::string name = dirs.back();
            dirs.pop_back();
            const std::string target = TargetFile(name, dest, a.operands.size() > 1);
            if (noClobber && fs::exists(target, ec)) {
                Say(o, target + " exists: not overwritten");
                continue;
            }
            const auto entry = s.Find(dirs, name);
            if (entry->IsDirectory())
                throw KestrixError(operand + " is a directory: use backup to copy it");
            const TransferResult copied = s.server.GetFile(name, target, entry->Size);
            if (!copied)
                s.TransferFailed("copying " + operand + " failed", copied);
            ShowNote(copied);
            std::printf("%s\n", target.c_str());
        } catch (const Failed& e) {
            std::fprintf(stderr, "kestrix-cli: %s\n", e.what());
            ++failures;
        } catch (const ConnectionError&) {
            throw;
        } catch (const KestrixError& e) {
            std::fprintf(stderr, "kestrix-cli: %s\n", TerminalText(e.what()).c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

int Put(const Options& o, const Args& a) {
    const bool noClobber = a.flags.count("-n") > 0;
    const auto dirs = SplitCalcPath(a.values.count("--to") ? a.values.at("--to") : "HOME");
    // Every file is checked before the calculator is called: a folder, fifo or device fails at
    // once and sends nothing; a name the calculator cannot store under is refused, and the
    // others are sent.
    std::vector<std::string> names;
    std::vector<std::string> refused;
    for (const auto& file : a.operands) {
        if (const std::string why = ObjectFileProblem(file); !why.empty())
            throw Failed(file + ": not sent: " + why);
        names.push_back(CalculatorNameOfFile(fs::path(file).filename().string()));
        if (const std::string why = UnstorableNameText(names.back()); !why.empty())
            refused.push_back(file + ": not sent: " + why);
    }
    for (const auto& why : refused)
        std::fprintf(stderr, "kestrix-cli: %s\n", TerminalText(why).c_str());
    if (refused.size() == a.operands.size())
        return 1; // nothing to send
    Session s(o);
    std::set<std::string> existing;
    bool partial = false; // the listing lacks entries: a name it does not show may exist
    if (noClobber) {
        const DirListing listing = s.List(dirs); // the listing makes the directory current
        for (const auto& e : listing.entries)
            existing.insert(e->Name);
        partial = !listing.completeness.Complete();
        s.Incomplete(dirs, listing.completeness);
    } else {
        s.server.ChangeDir(ObjectPath(dirs));
    }
    std::vector<TransferResult> sent;
    for (size_t i = 0; i < a.operands.size(); ++i) {
        const std::string& file = a.operands[i];
        if (!NameProblem(names[i]).empty())
            continue;
        if (existing.count(names[i])) {
            Say(o, DisplayPath(dirs) + "/" + TypedName(names[i]) + " exists: not replaced");
            continue;
        }
        if (partial) {
            std::fprintf(stderr, "kestrix-cli: %s/%s: not sent, it may exist (-n)\n",
                         DisplayPath(dirs).c_str(), TypedName(names[i]).c_str());
            continue;
        }
        sent.push_back(s.server.PutFile(fs::path(file).filename().string(), file));
        const TransferResult& put = sent.back();
        if (!put) {
            if (put.end == TransferEnd::Declined)
                throw Failed(file + " was not sent: it is not a file of this calculator's family");
            s.TransferFailed("sending " + file + " failed", put);
        }
        ShowNote(put);
    }
    // What the calculator stored is what its listing shows.
    int failures = static_cast<int>(refused.size());
    for (const auto& u : s.server.UnconfirmedPuts(ObjectPath(dirs), sent)) {
        std::fprintf(stderr, "kestrix-cli: %s/%s: %s\n", DisplayPath(dirs).c_str(),
                     TypedName(u.name).c_str(), u.why.c_str());
        ++failures;
    }
    return failures || s.incomplete ? 1 : 0;
}

int Rm(const Options& o, const Args& a) {
    Session s(o);
    for (const auto& operand : a.operands) {
        auto dirs = SplitCalcPath(operand);
        if (dirs.empty())
            throw Failed("HOME cannot be deleted");
        const std::string name = dirs.back();
        dirs.pop_back();
        s.Find(dirs, name); // exists, and its directory is now current
        s.server.DeleteObject(name);
    }
    return 0;
}

int Mv(const Options& o, const Args& a) {
    auto dirs = SplitCalcPath(a.operands[0]);
    if (dirs.empty())
        throw Failed("HOME cannot be renamed");
    if (a.operands[1].find('/') != std::string::npos)
        throw UsageError("NEW is a name in the same directory, not a path");
    const std::string newName = TextToCalc(a.operands[1]);
    const std::string name = dirs.back();
    dirs.pop_back();
    CheckNewName(name, newName);
    Session s(o);
    // The calculator purges the old name and stores under the new one: a variable already
    // under the new name would be replaced without a word.
    const DirListing listing = s.List(dirs);
    const TItemList& entries = listing.entries;
    const TXPObject* entry = nullptr;
    bool taken = false;
    for (const auto& e : entries) {
        if (e->Name == name)
            entry = e.get();
        else if (e->Name == newName)
            taken = true;
    }
    if (!entry)
        throw KestrixError(NotListedText(dirs, name, listing.completeness));
    if (!taken && !listing.completeness.Complete() && !a.flags.count("--force"))
        throw Failed(IncompleteListingText(dirs, listing.completeness) + ", so " +
                     DisplayPath(dirs) + "/" + TypedName(newName) +
                     " may exist: nothing renamed (--force replaces it)");
    if (taken && !a.flags.count("--force"))
        throw Failed(DisplayPath(dirs) + "/" + TypedName(newName) +
                     " already exists: nothing renamed (--force replaces it)");
    s.server.RenameObject(name, newName, entry->IsDirectory());
    return 0;
}

int Backup(const Options& o, const Args& a) {
    Session s(o);
    OnePortCopy copy(s, o);
    try {
        BackupTree(copy, {}, a.operands[0]);
    } catch (const LineLost& lost) {
        throw Failed(LineLostText("backup", lost, copy.copiedCount));
    }
    return copy.failures || s.skipped ? 1 : 0;
}

int Restore(const Options& o, const Args& a) {
    std::error_code ec;
    if (!fs::is_directory(a.operands[0], ec))
        throw Failed(a.operands[0] + " is not a folder");
    Session s(o);
    OnePortCopy copy(s, o);
    try {
        RestoreTree(copy, {}, a.operands[0]);
    } catch (const LineLost& lost) {
        throw Failed(LineLostText("restore", lost, copy.copiedCount));
    }
    return copy.failures || s.skipped ? 1 : 0;
}

int Send(const Options& o, const Args& a) {
    const std::string& file = a.operands[0];
    if (::access(file.c_str(), R_OK) != 0)
        throw Failed("cannot read " + file + ": " + std::strerror(errno));
    // Refused before the port is opened and before the user starts XRECV on the calculator.
    if (const std::string why = DamagedObjectFileProblem(file); !why.empty())
        throw Failed(file + ": not sent: " + why);
    ManualSession m(o);
    if (!m.host.Prompt(kPromptBeforeFileDownload))
        throw Failed("cancelled");
    const TransferResult sent = m.server.SendFileManual(file);
    TerminalHost::CheckInterrupted();
    if (!sent)
        throw Failed("sending " + file + " failed: " + TerminalText(sent.reason));
    Say(o, TerminalText(PromptText(kPromptAfterFileDownload)));
    return 0;
}

int Receive(const Options& o, const Args& a) {
    const std::string& file = a.operands[0];
    std::error_code ec;
    if (a.flags.count("-n") && fs::exists(file, ec))
        throw Failed(file + " exists: not overwritten");
    ManualSession m(o);
    if (!m.host.Prompt(kPromptBeforeUpload))
        throw Failed("cancelled");
    const ReceivedObject got = m.server.ReceiveObjectManual(file);
    TerminalHost::CheckInterrupted();
    if (!got.transfer || got.bytes.empty())
        throw Failed("receiving " + file + " failed: " + TerminalText(got.transfer.reason));
    const bool raw = a.flags.count("--raw") > 0;
    // Without a size from a listing, only the object's own structure tells a whole copy from
    // a cut-short one; what does not walk to a complete object is not stored as one.
    if (!raw && !got.complete)
        throw Failed("receiving " + file + " failed: " + std::to_string(got.bytes.size()) +
                     " bytes arrived but they do not hold a complete object (cut short, or not "
                     "an object file); nothing was written. Use --raw to keep the bytes as "
                     "received.");
    StringToFileAtomic(raw ? got.bytes : got.object, file);
    return 0;
}

int Capture(const Options& o, const Args& a) {
    const std::string file = a.values.count("-o") ? a.values.at("-o") : "screen.png";
    ManualSession m(o);
    if (!m.host.Prompt(kPromptBeforeScreenCapture))
        throw Failed("cancelled");
    const std::string stream = m.server.CaptureScreen().stream;
    TerminalHost::CheckInterrupted();
    ScreenImage image;
    if (stream.empty() || !DecodeScreen(stream, image))
        throw Failed("no screen arrived from the calculator");
    const bool pbm = file.size() >= 4 && file.compare(file.size() - 4, 4, ".pbm") == 0;
    StringToFileAtomic(pbm ? ScreenToPbm(image) : ScreenToPng(image), file);
    std::printf("%s\n", file.c_str());
    return 0;
}

int Fix(const Options& o, const Args& a) {
    const std::string& file = a.operands[0];
    const FixResult r = FixObjectFile(file, a.values.count("-o") ? a.values.at("-o") : "");
    Say(o, file + ": " + std::to_string(r.before) + " -> " + std::to_string(r.after) + " bytes");
    return 0;
}

int Show(const Options&, const Args& a) {
    return ShowObjectFiles(a.operands, a.flags.count("--json") > 0);
}

} // namespace kestrix::cli::one
