#include "link/jobs/PutJob.h"

#include "support/CalcCharset.h"

#include <algorithm>

namespace kestrix {
namespace {

// A put's files on one port: each file's turn is the port's current step, each result goes to
// the voice or fails a part as soon as it is known, and a file of the other family that was
// declined or a copy that failed ends the job.
class VoicedPut : public PutObserver {
public:
    VoicedPut(PortContext& c, PortVoice& voice, const std::vector<std::string>& dirs)
        : c_(c)
        , voice_(voice)
        , dirs_(dirs) {}

    void CheckCancelled() override { c_.CheckCancelled(); }
    void Begin(const std::string& file) override { c_.Begin(file); }
    void Listed(const ListingCompleteness& completeness) override {
        // A listing that lacks entries: a name it does not show may exist.
        if (!completeness.Complete())
            c_.PartFailed(IncompleteListingText(dirs_, completeness));
    }
    void Done(const PutFileResult& f) override {
        using Outcome = PutFileResult::Outcome;
        const std::string shown = DisplayPath(dirs_) + "/" + TypedName(f.name);
        switch (f.outcome) {
        case Outcome::Stored:
            voice_.Stored(f);
            return;
        case Outcome::Kept:
            voice_.Kept(shown + " exists: not replaced");
            return;
        case Outcome::MayExist:
            c_.PartFailed(shown + ": not sent, it may exist (-n)");
            return;
        case Outcome::Refused:
            c_.PartFailed(f.file + ": not sent: " + f.why);
            return;
        case Outcome::Declined:
            c_.CheckCancelled();
            voice_.Fail(f.file + " was not sent: it is not a file of this calculator's family");
        case Outcome::Failed:
            c_.CheckCancelled(); // the user's cancel, not a failure of the line
            voice_.Fail(voice_.Failure("sending " + f.file + " failed", f.transfer.reason));
        case Outcome::NotTried:
            return;
        }
    }

private:
    PortContext& c_;
    PortVoice& voice_;
    const std::vector<std::string>& dirs_;
};

// "\\\\GAMES" (a TXPObject path) as the directories below HOME.
std::vector<std::string> DirsOfPath(const std::string& dirPath) {
    std::vector<std::string> dirs;
    for (size_t at = 0; at < dirPath.size();) {
        const size_t from = dirPath.find_first_not_of('\\', at);
        if (from == std::string::npos)
            break;
        at = std::min(dirPath.find('\\', from), dirPath.size());
        dirs.push_back(dirPath.substr(from, at - from));
    }
    return dirs;
}

} // namespace

PortJob PutFilesJob(std::vector<std::string> files, std::vector<std::string> dirs,
                    ExistingName existing, VoiceOf voiceOf) {
    return [files = std::move(files), dirs = std::move(dirs), existing,
            voiceOf = std::move(voiceOf)](PortContext& c) {
        const std::unique_ptr<PortVoice> voice =
            voiceOf ? voiceOf(c) : std::make_unique<PortVoice>(c);
        VoicedPut turns(c, *voice, dirs);
        TWalkGuard walk;
        const PutReport put = PutFiles(c.server, walk, files, dirs, {.existing = existing}, turns);
        // What the calculator stored is what its listing shows.
        for (const auto& u : put.unconfirmed)
            c.PartFailed(voice->Unconfirmed(dirs, u));
    };
}

PortJob PutFilesJob(std::vector<std::string> files, std::string dirPath) {
    return PutFilesJob(std::move(files), DirsOfPath(dirPath), ExistingName::Replace);
}

} // namespace kestrix
