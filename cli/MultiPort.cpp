#include "MultiPort.h"
#include "CommandArgs.h"
#include "LocalFiles.h"
#include "TreeWalk.h"

#include "Reports.h"
#include "TerminalHost.h"

#include "link/PortRunner.h"
#include "link/Serial.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <glob.h>
#include <map>
#include <set>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kestrix::cli {
namespace {

namespace fs = std::filesystem;
using Phase = PortState::Phase;

// ---- Cancel: Ctrl-C (or SIGTERM, SIGHUP) stops every port -------------------------------------

// The tool's signal waiter (TerminalHost) raises the interrupt flag; while a run is on, it
// counts as a transfer, so the ports get the time to send their CAN bytes and clean up.
class CancelOnInterrupt {
public:
    CancelOnInterrupt() { TerminalHost::SetTransferRunning(true); }
    ~CancelOnInterrupt() { TerminalHost::SetTransferRunning(false); }
};

// ---- Jobs: what each command does on one port -------------------------------------------------

// The entry NAME of the directory; the listing makes that directory current.
std::unique_ptr<TXPObject> Find(PortContext& c, const std::vector<std::string>& dirs,
                                const std::string& name) {
    TItemList entries = c.server.ListDir(ObjectPath(dirs));
    for (auto& e : entries)
        if (e->Name == name)
            return std::move(e);
    throw KestrixError(DisplayPath(dirs) + "/" + TypedName(name) +
                       ": no such variable or directory");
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

std::string ListInto(PortContext& c, TWalkGuard& walk, const std::vector<std::string>& dirs,
                     bool lng, bool recursive) {
    c.CheckCancelled();
    c.Begin("listing " + DisplayPath(dirs));
    TItemList entries = walk.List(c.server, dirs);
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
                json += ", \"entries\": " + ListInto(c, walk, sub, lng, true);
            } catch (const SkippedDirectory& skipped) {
                c.PartFailed(skipped.what());
                json += ", \"skipped\": " + Json(skipped.what());
            }
        }
        json += "}";
    }
    return json + "]";
}

// Copies one calculator directory into a folder: its variables, then each subdirectory.
void BackupInto(PortContext& c, TWalkGuard& walk, const std::vector<std::string>& dirs,
                const fs::path& folder) {
    c.CheckCancelled();
    TItemList entries = walk.List(c.server, dirs);
    fs::create_directories(folder);
    // Two entries that would land on the same file or folder: the first is saved.
    const auto clashes = BackupNameClashes(entries);
    for (const auto& [later, first] : clashes)
        c.PartFailed(DisplayPath(dirs) + "/" + TypedName(entries[later]->Name) +
                     ": not saved, its name clashes with " + DisplayPath(dirs) + "/" +
                     TypedName(entries[first]->Name) + (entries[first]->IsDirectory() ? "/" : ""));
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (e->IsDirectory() || clashes.count(i))
            continue;
        c.CheckCancelled();
        const std::string shown = DisplayPath(dirs) + "/" + TypedName(e->Name);
        const std::string file = ObjectFileName(e->Name);
        try {
            CheckFileNameLength(folder.string(), file, e->Name);
        } catch (const KestrixError& error) {
            c.PartFailed(shown + ": skipped: " + error.what());
            continue;
        }
        c.Begin(shown);
        const TransferResult copied = c.server.GetFile(e->Name, (folder / file).string(), e->Size);
        if (copied) {
            c.Step("copied " + shown);
        } else {
            c.CheckCancelled();
            // A full disk fails every file that follows: stop this port at once.
            const int err = c.server.LastFileError();
            if (err == ENOSPC || err == EDQUOT || err == EROFS)
                throw KestrixError(shown + ": " + std::strerror(err) + "; backup stopped");
            c.PartFailed(shown + ": " + OneLine(copied.reason));
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (!e->IsDirectory() || clashes.count(i))
            continue;
        const std::string subFolder = CalcToFileName(e->Name);
        try {
            CheckFileNameLength(folder.string(), subFolder, e->Name);
        } catch (const KestrixError& error) {
            c.PartFailed(DisplayPath(dirs) + "/" + TypedName(e->Name) +
                         ": skipped: " + error.what());
            continue;
        }
        auto sub = dirs;
        sub.push_back(e->Name);
        try {
            BackupInto(c, walk, sub, folder / subFolder);
        } catch (const SkippedDirectory& skipped) {
            c.PartFailed(skipped.what());
        }
    }
}

void RestoreFrom(PortContext& c, TWalkGuard& walk, const std::vector<std::string>& dirs,
                 const fs::path& folder) {
    c.CheckCancelled();
    std::map<std::string, bool> existing; // name -> is a directory
    for (const auto& e : walk.List(c.server, dirs))
        existing.emplace(e->Name, e->IsDirectory());
    walk.Forget(dirs); // restoring changes it
    std::vector<fs::path> files;
    std::vector<fs::directory_entry> folders;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // A link that leads to itself, in a circle or nowhere: the rest is restored all the same.
        std::error_code ec;
        const bool isFolder = entry.is_directory(ec);
        if (ec)
            c.PartFailed(entry.path().string() + ": skipped: " + ec.message());
        else if (isFolder)
            folders.push_back(entry);
        else if (entry.path().extension() == ".qv")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& file : files) {
        c.CheckCancelled();
        TransferResult sent;
        std::string shown;
        try {
            shown =
                DisplayPath(dirs) + "/" + TypedName(CalculatorNameOfFile(file.filename().string()));
            if (const std::string why = ObjectFileProblem(file.string()); !why.empty()) {
                c.PartFailed(file.string() + ": not sent: " + why);
                continue;
            }
            c.Begin(shown);
            sent = c.server.PutFile(file.filename().string(), file.string());
        } catch (const ConnectionError&) {
            throw;
        } catch (const KestrixError& e) {
            c.PartFailed(file.string() + ": " + OneLine(e.what()));
            continue;
        }
        if (sent) {
            c.Step("restored " + shown);
        } else {
            c.CheckCancelled();
            c.PartFailed(file.string() + ": " +
                         (sent.declined ? std::string("not sent (family)") : OneLine(sent.reason)));
        }
    }
    for (const auto& sub : folders) {
        std::string name;
        try {
            name = RestoreFolderName(sub, dirs, existing);
        } catch (const KestrixError& e) {
            c.PartFailed(sub.path().string() + ": " + e.what());
            continue;
        }
        if (!existing.count(name)) {
            c.server.ChangeDir(ObjectPath(dirs));
            c.server.CreateDir(name);
        }
        auto next = dirs;
        next.push_back(name);
        try {
            RestoreFrom(c, walk, next, sub.path());
        } catch (const SkippedDirectory& skipped) {
            c.PartFailed(skipped.what());
        }
    }
}

// The command's job, checked before any port is touched. Throws std::invalid_argument for a
// usage error and KestrixError for a bad local file or folder.
// folders: each port's folder name under DEST or SRC, filled in before the ports start.
using FolderNames = std::map<std::string, std::string>;

PortJob MakeJob(const MultiPortRequest& r, bool& json, const FolderNames* folders) {
    const std::string& cmd = r.command;
    if (cmd == "info") {
        const Args a = ParseArgs(r.args, {"--json"}, {});
        json = a.flags.count("--json") > 0;
        if (!a.operands.empty())
            throw std::invalid_argument("info takes no operands");
        return InfoJob;
    }
    if (cmd == "ls") {
        const Args a = ParseArgs(r.args, {"-l", "-R", "--json"}, {});
        json = a.flags.count("--json") > 0;
        if (a.operands.size() > 1)
            throw std::invalid_argument("ls takes at most one directory");
        const auto dirs = SplitCalcPath(a.operands.empty() ? "HOME" : a.operands[0]);
        const bool lng = a.flags.count("-l") > 0, recursive = a.flags.count("-R") > 0;
        return [dirs, lng, recursive](PortContext& c) {
            c.json["path"] = Json(DisplayPath(dirs));
            TWalkGuard walk;
            c.json["entries"] = ListInto(c, walk, dirs, lng, recursive);
            c.Step("listed " + DisplayPath(dirs));
        };
    }
    if (cmd == "get") {
        const Args a = ParseArgs(r.args, {"-n", "--no-clobber", "--json"}, {"-o"});
        json = a.flags.count("--json") > 0;
        if (a.operands.empty())
            throw std::invalid_argument("get needs at least one NAME");
        const bool noClobber = a.flags.count("-n") || a.flags.count("--no-clobber");
        const std::string dest = a.values.count("-o") ? a.values.at("-o") : ".";
        std::error_code ec;
        if (fs::exists(dest, ec) && !fs::is_directory(dest, ec))
            throw std::invalid_argument("with several ports, -o must name a folder");
        const std::vector<std::string> names = a.operands;
        return [names, dest, noClobber, folders](PortContext& c) {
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
                c.Step("copied " + operand);
            }
            c.json["files"] = files + "]";
        };
    }
    if (cmd == "put") {
        const Args a = ParseArgs(r.args, {"-n", "--no-clobber", "--json"}, {"--to"});
        json = a.flags.count("--json") > 0;
        if (a.operands.empty())
            throw std::invalid_argument("put needs at least one FILE");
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
        if (!a.flags.count("-n") && !a.flags.count("--no-clobber"))
            return PutFilesJob(a.operands, ObjectPath(dirs));
        // -n: each calculator keeps the variables it already has; it gets the other files.
        const std::vector<std::string> files = a.operands;
        return [files, dirs](PortContext& c) {
            c.CheckCancelled();
            std::set<std::string> existing;
            for (const auto& e : c.server.ListDir(ObjectPath(dirs)))
                existing.insert(e->Name);
            std::vector<std::string> missing;
            for (const auto& file : files) {
                const std::string name = CalculatorNameOfFile(fs::path(file).filename().string());
                if (existing.count(name))
                    c.Step(DisplayPath(dirs) + "/" + TypedName(name) + " exists: not replaced");
                else
                    missing.push_back(file);
            }
            PutFilesJob(missing, ObjectPath(dirs))(c);
        };
    }
    if (cmd == "rm") {
        const Args a = ParseArgs(r.args, {"--json"}, {});
        json = a.flags.count("--json") > 0;
        if (a.operands.empty())
            throw std::invalid_argument("rm needs at least one NAME");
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
    if (cmd == "backup") {
        const Args a = ParseArgs(r.args, {"--json"}, {});
        json = a.flags.count("--json") > 0;
        if (a.operands.size() != 1)
            throw std::invalid_argument("backup needs DEST");
        const std::string dest = a.operands[0];
        return [dest, folders](PortContext& c) {
            const fs::path folder = fs::path(dest) / folders->at(c.Port());
            TWalkGuard walk;
            BackupInto(c, walk, {}, folder);
            c.lines.push_back(folder.string());
            c.json["folder"] = Json(folder.string());
        };
    }
    if (cmd == "restore") {
        const Args a = ParseArgs(r.args, {"--json"}, {});
        json = a.flags.count("--json") > 0;
        if (a.operands.size() != 1)
            throw std::invalid_argument("restore needs SRC");
        const std::string src = a.operands[0];
        std::error_code ec;
        if (!fs::is_directory(src, ec))
            throw KestrixError(src + " is not a folder");
        return [src, folders](PortContext& c) {
            // A folder made by a backup of several ports holds one folder per port: each port
            // gets its own. Any other folder goes to every port.
            fs::path folder = src;
            std::error_code ec;
            const fs::path own = fs::path(src) / folders->at(c.Port());
            if (fs::is_directory(own, ec))
                folder = own;
            TWalkGuard walk;
            RestoreFrom(c, walk, {}, folder);
            c.json["folder"] = Json(folder.string());
        };
    }
    throw std::invalid_argument(cmd + " works on one calculator at a time (give one --port)");
}

// ---- Output -----------------------------------------------------------------------------------

class Display {
public:
    Display(const std::vector<std::string>& ports, bool quiet, bool verbose)
        : quiet_(quiet)
        , verbose_(verbose)
        , live_(!quiet && ::isatty(2) == 1)
        , states_(ports.size()) {
        for (size_t i = 0; i < ports.size(); ++i) {
            states_[i].port = ports[i];
            portWidth_ = std::max(portWidth_, ports[i].size());
        }
        portWidth_ = std::min<size_t>(portWidth_, 32);
    }

    // Called by the runner, one call at a time.
    void OnEvent(const PortEvent& e) {
        const PortState before = states_[e.index];
        states_[e.index] = e.state;
        if (live_) {
            const auto now = std::chrono::steady_clock::now();
            if (before.phase != e.state.phase || e.kind == PortEvent::Kind::Step ||
                now - lastDraw_ > std::chrono::milliseconds(200))
                Draw();
            return;
        }
        if (quiet_)
            return;
        const std::string& port = e.state.port;
        if (e.kind == PortEvent::Kind::Step) {
            Print(port + ": " + e.text);
            lastStep_[e.index] = e.text;
        } else if (before.phase != e.state.phase) {
            if (e.state.phase == Phase::Working)
                Print(port + ": connected, family " +
                      (e.state.family.empty() ? "?" : e.state.family));
            else if (e.state.phase == Phase::Connecting && verbose_)
                Print(port + ": connecting");
            else if (e.state.Ended()) {
                // A port whose one failure was just printed as its step ends with the word alone.
                const bool said = lastStep_[e.index] == "failed: " + e.state.message;
                Print(port + ": " + PhaseWord(e.state.phase) +
                      (e.state.phase == Phase::Succeeded || said ? "" : ": " + e.state.message));
            }
        }
    }

    void Finish() {
        if (live_)
            Draw();
    }

private:
    static void Print(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

    std::string Row(const PortState& s) const {
        std::string port = s.port;
        if (port.size() > portWidth_)
            port = "..." + port.substr(port.size() - (portWidth_ - 3));
        std::string current = s.current.size() > 24 ? s.current.substr(0, 21) + "..." : s.current;
        char head[160];
        std::snprintf(head, sizeof head, "%-*s  %-2s  %-24s  ", static_cast<int>(portWidth_),
                      port.c_str(), s.family.empty() ? "?" : s.family.c_str(), current.c_str());
        std::string row = head;
        char progress[48] = "";
        if (s.percent >= 0)
            std::snprintf(progress, sizeof progress, "%3d%% %6lld B/s  ", s.percent, s.rate);
        else
            std::snprintf(progress, sizeof progress, "%17s", "");
        row += progress;
        row += PhaseWord(s.phase);
        if (s.phase == Phase::Failed || s.phase == Phase::Cancelled)
            row += ": " + s.message;
        return row;
    }

    void Draw() {
        winsize ws{};
        const size_t columns =
            ::ioctl(2, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 10 ? ws.ws_col - 1 : 79;
        std::string out;
        if (drawn_)
            out += "\033[" + std::to_string(drawn_) + "A";
        for (const auto& s : states_) {
            std::string row = Row(s);
            // A row that wrapped would throw off the cursor's way back up.
            if (row.size() > columns)
                row.resize(columns);
            out += "\r\033[K" + row + "\n";
        }
        std::fputs(out.c_str(), stderr);
        std::fflush(stderr);
        drawn_ = static_cast<int>(states_.size());
        lastDraw_ = std::chrono::steady_clock::now();
    }

    bool quiet_;
    bool verbose_;
    bool live_;
    std::vector<PortState> states_;
    std::map<size_t, std::string> lastStep_;
    size_t portWidth_ = 4;
    int drawn_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// The character devices (serial devices, pseudo-terminals, or links to them) whose paths
// match the shell pattern, in order.
std::vector<std::string> DevicesMatching(const std::string& pattern) {
    std::vector<std::string> devices;
    glob_t found{};
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            std::error_code ec;
            if (fs::is_character_file(found.gl_pathv[i], ec)) // follows links
                devices.push_back(found.gl_pathv[i]);
        }
    }
    ::globfree(&found);
    return devices;
}

} // namespace

bool IsMultiPort(const MultiPortRequest& request) {
    return request.ports.size() > 1 || !request.globs.empty() || request.all;
}

bool RunsOnManyPorts(const std::string& command) {
    static const std::set<std::string> kCommands = {"info", "ls",     "get",    "put",
                                                    "rm",   "backup", "restore"};
    return kCommands.count(command) > 0;
}

std::vector<std::string> SelectPorts(const MultiPortRequest& request,
                                     const std::vector<std::string>& listed) {
    std::vector<std::string> ports;
    auto add = [&](const std::string& port) {
        if (std::find(ports.begin(), ports.end(), port) == ports.end())
            ports.push_back(port);
    };
    for (const auto& port : request.ports) {
        if (NormalizePortName(port) == "AUTO")
            throw std::invalid_argument("auto cannot be one of several ports: name each port");
        add(port);
    }
    for (const auto& glob : request.globs) {
        bool matched = false;
        for (const auto& port : listed)
            if (::fnmatch(glob.c_str(), port.c_str(), FNM_PATHNAME) == 0) {
                add(port);
                matched = true;
            }
        if (!matched)
            throw std::invalid_argument("no port matches '" + glob +
                                        "' (kestrix-cli ports lists them)");
    }
    if (request.all) {
        if (listed.empty())
            throw std::invalid_argument("--all: no serial ports found");
        for (const auto& port : listed)
            add(port);
    }
    return ports;
}

int RunMultiPort(const MultiPortRequest& request) {
    bool json = false;
    PortJob job;
    FolderNames folders;
    try {
        job = MakeJob(request, json, &folders);
    } catch (const std::invalid_argument& e) {
        return UsageFailure(e.what());
    } catch (const KestrixError& e) {
        std::fprintf(stderr, "kestrix-cli: %s\n", OneLine(e.what()).c_str());
        return 1;
    }
    std::vector<std::string> ports;
    try {
        std::vector<std::string> listed;
        if (!request.globs.empty() || request.all)
            listed = SortedComPorts();
        // A pattern also names devices that are not listed, such as simulators' terminals.
        for (const auto& glob : request.globs)
            for (const auto& device : DevicesMatching(glob))
                if (std::find(listed.begin(), listed.end(), device) == listed.end())
                    listed.push_back(device);
        ports = SelectPorts(request, listed);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "kestrix-cli: %s\n", e.what());
        return 1;
    }

    const std::vector<std::string> names = PortFolderNames(ports);
    for (size_t i = 0; i < ports.size(); ++i)
        folders[ports[i]] = names[i];

    Display display(ports, request.quiet, request.verbose);
    CancelOnInterrupt cancelOnInterrupt;
    PortRunnerOptions options;
    options.speed = request.speed;
    options.receiveCheck = request.check;
    options.verify = request.verify;
    options.acceptOtherFamily = request.yes;
    options.cancel = &TerminalHost::InterruptFlag();
    PortRunner runner(ports, options, job, [&](const PortEvent& e) { display.OnEvent(e); });
    runner.Start();
    runner.Wait();
    display.Finish();

    for (const auto& r : runner.Results()) {
        const std::string& port = r.state.port;
        if (json) {
            std::string object = "{\"port\": " + Json(port) + ", \"ok\": " +
                                 (r.state.phase == Phase::Succeeded ? "true" : "false") +
                                 ", \"status\": \"" + PhaseWord(r.state.phase) + "\"";
            if (r.state.phase != Phase::Succeeded)
                object += ", \"error\": " + Json(r.state.message);
            object += ", \"family\": " + Json(r.state.family.empty() ? "?" : r.state.family);
            for (const auto& [key, value] : r.json)
                object += ", " + Json(key) + ": " + value;
            std::printf("%s}\n", object.c_str());
        } else {
            for (const auto& line : r.lines)
                std::printf("%s: %s\n", port.c_str(), line.c_str());
        }
    }
    std::fflush(stdout);

    const size_t ok = runner.Succeeded();
    if (!request.quiet || ok != ports.size())
        std::fprintf(stderr, "%zu of %zu calculators succeeded%s\n", ok, ports.size(),
                     TerminalHost::Interrupted() ? " (cancelled)" : "");
    for (const auto& r : runner.Results())
        if (r.state.phase != Phase::Succeeded)
            std::fprintf(stderr, "  %s: %s: %s\n", r.state.port.c_str(), PhaseWord(r.state.phase),
                         r.state.message.c_str());
    return ok == ports.size() ? 0 : 1;
}

} // namespace kestrix::cli
