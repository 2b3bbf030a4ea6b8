// get --text and put --text / --string: variables as text files. The calculator writes and
// compiles the text (link/ops/TextOps.h); here are the PC's sides: the files, their names, the
// character mapping of several lines, and what the user reads.
#include "Jobs.h"
#include "TerminalHost.h"

#include "JobVoice.h"

#include "link/ops/TextOps.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <cctype>
#include <filesystem>
#include <optional>

namespace kestrix::cli::jobs {
namespace {

namespace fs = std::filesystem;

// folder/NAME.txt, the name as a file name (CalcToFileName).
std::string TextFile(const std::string& folder, const std::string& name) {
    // The name is checked here, while the target is being worked out, so GetText meets an overlong
    // name before it asks the calculator for the text.
    const std::string file = CalcToFileName(name) + ".txt";
    CheckFileNameLength(folder, file, name);
    return (fs::path(folder) / file).string();
}

// The PC file a variable's text goes to: DEST/NAME.txt when DEST is a folder (or several names
// go, or on several ports the port's folder), DEST itself otherwise.
std::string TextTarget(const std::string& name, const std::string& dest, bool many) {
    // The error_code overload makes a DEST that does not exist yet count as "not a folder" instead
    // of throwing. With one name A, "out" is then the file itself, while "out/" gives out/A.txt
    // even if no such folder exists.
    std::error_code ec;
    if (many || dest.empty() || fs::is_directory(dest, ec) || dest.back() == '/')
        return TextFile(dest.empty() ? "." : dest, name);
    return dest;
}

// The variable a text file goes to: its name without ".txt" (any case), as CalculatorNameOfFile
// takes a file name.
std::string NameOfTextFile(const std::string& file) {
    std::string base = LastPathComponent(file);
    // The length test keeps a file called just ".txt" from ending up with an empty name. With it,
    // "Prog.TXT" becomes "Prog" and "notes.md" stays whole.
    if (base.size() > 4) {
        std::string ext = base.substr(base.size() - 4);
        // tolower is undefined for negative values, so a byte above 0x7F has to go through
        // unsigned char first.
        for (auto& ch : ext)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ext == ".txt")
            base.resize(base.size() - 4);
    }
    return FileNameToCalc(base);
}

// One file ready to send. The path is kept as the user typed it, for messages; name and text are
// already converted, so nothing in it can fail on the character set once the transfers run.
struct TextFileToSend {
    std::string file;
    std::string name; // calculator bytes
    std::string text; // calculator bytes
};

// The files, read and mapped before the calculator is called: a file that cannot be read or
// holds a character the calculator lacks is refused here, naming where. Names the calculator
// cannot store under are said and skipped (refused counts them).
std::vector<TextFileToSend> ReadTextFiles(const Args& a, const JobPlace& place, int& refused) {
    const bool named = a.values.count("--name") > 0;
    if (named && a.operands.size() != 1) {
        // The exception type depends on whether the command serves one port or several; fail below
        // makes the same distinction for errors in the files.
        if (place.OnePort())
            throw UsageError("--name takes one FILE");
        throw std::invalid_argument("--name takes one FILE");
    }
    // Always throws, so the code after a call to it can rely on the step before having worked. One
    // such error drops the whole command, including files already read, before anything has been
    // sent.
    auto fail = [&](const std::string& why) {
        if (place.OnePort())
            throw Failed(why);
        throw KestrixError(why);
    };
    std::vector<TextFileToSend> files;
    for (const auto& file : a.operands) {
        TextFileToSend f;
        f.file = file;
        try {
            f.name = named ? TextToCalc(a.values.at("--name")) : NameOfTextFile(file);
        } catch (const KestrixError& e) {
            fail(file + ": not sent: " + e.what());
        }
        std::error_code ec;
        // A missing file gives false here instead of an exception, and so does a folder, so both
        // get the same message.
        if (!fs::is_regular_file(file, ec))
            fail("cannot send " + file + ": not a file");
        try {
            f.text = MultilineTextToCalc(FileToString(file));
        } catch (const KestrixError& e) {
            fail(file + ": not sent: " + e.what());
        }
        // An empty answer means the name can be stored. Unlike the errors above, a bad name costs
        // only its own file: it is counted in refused and the loop goes on.
        if (const std::string why = UnstorableNameText(f.name); !why.empty()) {
            std::fprintf(stderr, "kestrix-cli: %s\n",
                         TerminalText(file + ": not sent: " + why).c_str());
            ++refused;
            continue;
        }
        files.push_back(std::move(f));
    }
    return files;
}

// Ties one transfer to its port: cancel checks go to the PortContext, and the start is announced
// under the text given here, not under the name the transfer passes to Begin. It holds a
// reference, so the context must outlive it.
class Turn : public PutObserver {
public:
    Turn(PortContext& c, std::string shown)
        : c_(c)
        , shown_(std::move(shown)) {}
    void CheckCancelled() override { c_.CheckCancelled(); }
    void Begin(const std::string&) override { c_.Begin(shown_); }

private:
    PortContext& c_;
    std::string shown_;
};

std::string Shown(const std::vector<std::string>& dirs, const std::string& name) {
    return DisplayPath(dirs) + "/" + TypedName(name);
}

} // namespace

CommandJob GetText(const Args& a, const JobPlace& place) {
    const bool noClobber = a.flags.count("-n") > 0;
    const std::string dest = GetDestination(a, place);
    // The job runs after GetText has returned, so what it needs is captured by copy.
    return {[a, place, dest, noClobber](PortContext& c) {
        const auto voice = MakeVoice(c, a, place);
        const TerminalHost::SilentTransfers silent;
        GetEach(c, *voice, a, place, dest,
                [&](const std::string& operand, const std::string& folder, TWalkGuard& walk) {
                    const auto entry = EntryOf(operand);
                    if (!entry) {
                        c.PartFailed(voice->Path("HOME is a directory: it has no text"));
                        return;
                    }
                    const std::string target =
                        TextTarget(entry->name, folder, !place.OnePort() || a.operands.size() > 1);
                    std::error_code exists;
                    // Checked before the calculator is asked, so that a file to be kept costs no
                    // transfer. If the check itself fails, exists returns false and the command
                    // goes on.
                    if (noClobber && fs::exists(target, exists)) {
                        voice->Kept(target + " exists: not overwritten");
                        return;
                    }
                    Turn turn(c, operand);
                    const TextResult text =
                        ObjectToText(c.server, walk, entry->dirs, entry->name, turn);
                    if (!text) {
                        // Comes before the failure is recorded, so that a cancelled command ends
                        // as cancelled and not as a variable without text.
                        c.CheckCancelled();
                        c.PartFailed(voice->Failure("no text of " + operand, text.why));
                        return;
                    }
                    // The file is written only once the complete text has arrived, so a failed
                    // transfer leaves an existing target as it was.
                    StringToFileAtomic(CalcToMultilineText(text.text), target);
                    // The text came without a file transfer of its own, so a result marked Done is
                    // made up for the voice to report.
                    TransferResult written;
                    written.end = TransferEnd::Done;
                    voice->Got(operand, target, written);
                });
    }};
}

CommandJob PutText(const Args& a, const JobPlace& place) {
    const auto dirs = SplitCalcPath(a.values.count("--to") ? a.values.at("--to") : "HOME");
    const bool asString = a.flags.count("--string") > 0;
    if (asString && a.flags.count("--text"))
        throw UsageError("--text and --string exclude each other");
    const ExistingName existing = a.flags.count("-n") ? ExistingName::Keep : ExistingName::Replace;
    int refused = 0;
    // All files are read here, when the job is made and not when it runs. With several ports, each
    // run therefore works from the same texts.
    std::vector<TextFileToSend> files = ReadTextFiles(a, place, refused);
    // Nothing is left to send, either because every name was refused or because no file was given.
    // An empty job goes back, still with the count of refused files.
    if (files.empty())
        return {{}, refused};
    return {[a, place, dirs, asString, existing, files](PortContext& c) {
                const auto voice = MakeVoice(c, a, place);
                // The copies are of the calculator's temporary variables, through private
                // folders: nothing the user would know by name.
                const TerminalHost::SilentTransfers silent;
                // One guard serves all files of this run, since each of them goes to the same
                // directory.
                TWalkGuard walk;
                for (const auto& f : files) {
                    // Lets a cancel take effect between two files, before the next one is begun.
                    c.CheckCancelled();
                    const std::string shown = Shown(dirs, f.name);
                    Turn turn(c, f.file);
                    if (asString) {
                        PutPolicy policy;
                        policy.existing = existing;
                        const PutFileResult r =
                            StoreString(c.server, walk, dirs, f.name, f.text, policy, turn);
                        using O = PutFileResult::Outcome;
                        // Stored and the two kept outcomes are reported as they are; everything
                        // else is a failure of this file alone. Its reason comes from the transfer
                        // when the store gave none of its own.
                        if (r.outcome == O::Stored)
                            c.Step("stored " + f.file + " as " + shown);
                        else if (r.outcome == O::Kept)
                            voice->Kept(shown + " exists: not replaced");
                        else if (r.outcome == O::MayExist)
                            voice->Kept(shown + " may exist (the listing is incomplete): not "
                                                "replaced");
                        else
                            c.PartFailed(voice->Failure(f.file + ": not stored",
                                                        r.why.empty() ? r.transfer.reason : r.why));
                        continue;
                    }
                    const CompileResult r =
                        TextToObject(c.server, walk, dirs, f.name, f.text, existing, turn);
                    switch (r.outcome) {
                    case CompileResult::Outcome::Stored:
                        c.Step("compiled " + f.file + " into " + shown);
                        break;
                    case CompileResult::Outcome::Kept:
                        voice->Kept(shown + " exists: not replaced");
                        break;
                    case CompileResult::Outcome::MayExist:
                        voice->Kept(voice->Reason(r.why));
                        break;
                    // The reason is in the calculator's characters here, so it is converted before
                    // it is shown; the other outcomes pass r.why on as it is.
                    case CompileResult::Outcome::CompileError:
                        c.PartFailed(f.file + ": the calculator cannot compile it: " +
                                     voice->Reason(CalcToText(r.why)));
                        break;
                    case CompileResult::Outcome::Refused:
                    case CompileResult::Outcome::Failed:
                        // A cancel also surfaces as a failed compilation, so it is looked for
                        // before the file is blamed.
                        c.CheckCancelled();
                        c.PartFailed(voice->Failure(f.file + ": not compiled", r.why));
                        break;
                    }
                }
            },
            refused};
}

} // namespace kestrix::cli::jobs
