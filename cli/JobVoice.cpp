// The two voices of a job, and the one port as the runner's N = 1 case: the job runs on the
// main thread, on the connection a command gets (the shell's shared one inside the shell), so
// that the terminal host's progress bar, its questions and Ctrl-C work as for any exchange.
#include "JobVoice.h"

#include "Connection.h"
#include "ListingText.h"
#include "Reports.h"
#include "TerminalHost.h"

#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <cstdio>

namespace kestrix::cli {
namespace {

// What a copy that went well has to say on a terminal (a second copy compared, an end never
// acknowledged).
void ShowNote(const TransferResult& result) {
    if (!result.note.empty())
        std::fprintf(stderr, "kestrix-cli: %s\n", TerminalText(result.note).c_str());
}

// One port: results on stdout and what failed on stderr, each as it happens.
class TerminalVoice : public JobVoice {
public:
    TerminalVoice(PortContext& c, const Args& a, bool quiet)
        : JobVoice(c)
        , quiet_(quiet)
        , json_(a.flags.count("--json") > 0)
        , lng_(a.flags.count("-l") > 0)
        , heading_(a.flags.count("-R") > 0) {}

    std::string Path(const std::string& text) const override { return TerminalText(text); }
    std::string Reason(const std::string& text) const override { return TerminalText(text); }
    void Kept(const std::string& text) override { Say(text); }

    void Identified(const Identity& id) override {
        const TXModemServer& server = c_.server;
        if (json_) {
            std::printf("{\"port\": %s, \"version\": %s, \"family\": %s, \"rom\": %s, "
                        "\"free_memory\": %s}\n",
                        Json(server.PortName()).c_str(), Json(CalcToText(id.version)).c_str(),
                        Json(CalcToText(id.family)).c_str(), Json(CalcToText(id.rom)).c_str(),
                        JsonNumber(id.freeMemory).c_str());
        } else {
            std::printf("Port: %s\nVersion: %s\nFamily: %s\nROM revision: %s\nFree memory: %s\n",
                        TerminalText(server.PortName()).c_str(), CalcToText(id.version).c_str(),
                        CalcToText(id.family).c_str(), CalcToText(id.rom).c_str(),
                        CalcToText(id.freeMemory).c_str());
        }
    }

    // Each directory's entries as soon as it is listed, with its heading when recursive.
    void Listed(const std::vector<std::string>& dirs, const ListNode& dir) override {
        if (json_)
            return;
        if (heading_)
            std::printf("%s%s:\n", headingShown_ ? "\n" : "", DisplayPath(dirs).c_str());
        headingShown_ = headingShown_ || heading_; // a blank line before every later heading
        for (const auto& e : dir.children) {
            const std::string name = TypedName(e.name) + (e.IsDirectory() ? "/" : "");
            std::printf("%s\n", EntryLine(e, name, lng_).c_str());
        }
        std::fflush(stdout); // what was listed comes before the word that it is not all
    }
    void ListingEnded(const std::vector<std::string>& dirs, const ListNode& root,
                      bool whole) override {
        if (!whole || !json_)
            return;
        const std::string incomplete = IncompleteJson(root.completeness);
        std::printf("{\"path\": %s, \"entries\": %s%s}\n", Json(DisplayPath(dirs)).c_str(),
                    EntriesJson(root, heading_).c_str(),
                    incomplete.empty() ? "" : (", \"incomplete\": " + incomplete).c_str());
    }

    void Got(const std::string&, const std::string& target, const TransferResult& result) override {
        ShowNote(result);
        std::printf("%s\n", target.c_str());
    }
    void GetEnded() override {}

    void Stored(const PutFileResult& f) override { ShowNote(f.transfer); }
    std::string Unconfirmed(const std::vector<std::string>& dirs,
                            const TXModemServer::Unconfirmed& u) const override {
        return DisplayPath(dirs) + "/" + TypedName(u.name) + ": " + u.why;
    }

    void TreeCopied(const std::string&, const std::string& shown,
                    const TransferResult& result) override {
        ShowNote(result);
        Say(shown);
    }
    void TreeEnded(const std::string&, bool) override {}

private:
    void RaiseFailure(const std::string& why) const override { throw Failed(why); }
    void Say(const std::string& text) const {
        if (!quiet_)
            std::fprintf(stderr, "%s\n", text.c_str());
    }

    bool quiet_, json_, lng_, heading_;
    bool headingShown_ = false;
};

// A port's step line for a copy, with the copy's note (a noisy line's comparison) after it.
std::string WithNote(const std::string& step, const TransferResult& result) {
    return result.note.empty() ? step : step + " (" + OneLine(result.note) + ")";
}

// One port of several: steps in the port's row (PortVoice's own way for a put's results), results
// kept for the end.
class RowVoice : public JobVoice {
public:
    RowVoice(PortContext& c, const Args& a)
        : JobVoice(c)
        , lng_(a.flags.count("-l") > 0)
        , recursive_(a.flags.count("-R") > 0) {}

    void Identified(const Identity& id) override {
        c_.lines = {"Version: " + id.version, "Family: " + id.family, "ROM revision: " + id.rom,
                    "Free memory: " + id.freeMemory};
        c_.json["version"] = Json(id.version);
        c_.json["rom"] = Json(id.rom);
        c_.json["free_memory"] = JsonNumber(id.freeMemory);
        c_.Step("identified");
    }

    void Listed(const std::vector<std::string>&, const ListNode&) override {}
    void ListingEnded(const std::vector<std::string>& dirs, const ListNode& root,
                      bool whole) override {
        c_.json["path"] = Json(DisplayPath(dirs));
        AppendEntryPaths(root, dirs, lng_, recursive_, c_.lines); // what was listed
        if (!whole)
            return;
        c_.json["entries"] = EntriesJson(root, recursive_);
        if (const std::string incomplete = IncompleteJson(root.completeness); !incomplete.empty())
            c_.json["incomplete"] = incomplete;
        c_.Step("listed " + DisplayPath(dirs));
    }

    void Got(const std::string& operand, const std::string& target,
             const TransferResult& result) override {
        c_.lines.push_back(target);
        files_ += (files_.size() > 1 ? ", " : "") + Json(target);
        c_.Step(WithNote("copied " + operand, result));
    }
    void GetEnded() override { c_.json["files"] = files_ + "]"; }

    void TreeCopied(const std::string& verb, const std::string& shown,
                    const TransferResult& result) override {
        c_.Step(WithNote(verb + " " + shown, result));
    }
    void TreeEnded(const std::string& folder, bool backup) override {
        if (backup)
            c_.lines.push_back(folder);
        c_.json["folder"] = Json(folder);
    }

private:
    bool lng_, recursive_;
    std::string files_ = "[";
};

// The one port's report: no rows, what failed on stderr at once, and Ctrl-C as the cancel.
class TerminalReport : public PortReport {
public:
    void CheckCancelled() override { TerminalHost::CheckInterrupted(); }
    void Begin(const std::string&) override {}
    void Step(const std::string&) override {}
    void PartFailed(const std::string& reason) override {
        std::fprintf(stderr, "kestrix-cli: %s\n", reason.c_str());
    }
};

} // namespace

std::unique_ptr<JobVoice> MakeVoice(PortContext& c, const Args& args, const JobPlace& place) {
    if (place.OnePort())
        return std::make_unique<TerminalVoice>(c, args, place.quiet);
    return std::make_unique<RowVoice>(c, args);
}

int RunOnOnePort(const Options& options, const Args& args, MakeJob makeJob) {
    const CommandJob made = makeJob(args, JobPlace{nullptr, options.quiet});
    if (!made.job)
        return made.refused ? 1 : 0;
    ConnectionLease lease(options);
    TerminalReport report;
    const PortResult result =
        RunOnConnection(lease.Get().server, lease.Get().host.RomRevision(), made.job, report);
    return made.refused || result.state.phase != PortState::Phase::Succeeded ? 1 : 0;
}

} // namespace kestrix::cli
