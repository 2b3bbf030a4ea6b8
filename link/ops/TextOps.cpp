#include "link/ops/TextOps.h"

#include "link/server/ScratchFolder.h"
#include "objfile/FixObj.h"
#include "objfile/ObjectInfo.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

namespace kestrix {

namespace {

// The low 16 bits of the string prologue 0x02A2C: a string's type code in the listing.
constexpr std::uint16_t kStringTypeCode = 0x2A2C;

std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

const TXPObject* Listed(const DirListing& listing, const std::string& name) {
    for (const auto& e : listing.entries)
        if (e->Name == name)
            return e.get();
    return nullptr;
}

ListNode NodeOf(const TXPObject& entry) {
    ListNode node;
    node.name = entry.Name;
    node.kind = entry.Kind;
    node.size = entry.Size;
    node.typeCode = entry.TypeCode;
    return node;
}

// The string object of an entry of the current directory, read through a private folder. It is
// a step of the operation under way, not one of its own: observer is asked about a cancel only.
ReadResult ReadListed(TXModemServer& server, const std::vector<std::string>& dirs,
                      const TXPObject& entry, OpObserver& observer) {
    observer.CheckCancelled();
    TWalkGuard unused; // with the entry shown, no listing is made
    GetPolicy policy;
    policy.shown = NodeOf(entry);
    policy.directoryCurrent = true;
    OpObserver quiet;
    return ReadVariable(server, unused, dirs, entry.Name, policy, quiet);
}

// Removes the temporary variables of the current directory named in `names` when it goes out
// of scope, unless the line was lost (there is nobody to send to; the next connect removes
// them). Each is removed once, also when the operation ends by a cancel or a local failure.
class TemporaryGuard {
public:
    explicit TemporaryGuard(TXModemServer& server)
        : server_(server) {}
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;
    ~TemporaryGuard() {
        if (lineLost_)
            return;
        for (const auto& name : pending_) {
            try {
                server_.DeleteObject(name);
            } catch (const KestrixError&) {
                return; // the line went: the next connect removes the rest
            }
        }
    }
    void Expect(const std::string& name) { pending_.push_back(name); }
    void Forget(const std::string& name) { std::erase(pending_, name); }
    void LineLost() { lineLost_ = true; }

private:
    TXModemServer& server_;
    std::vector<std::string> pending_;
    bool lineLost_ = false;
};

// Runs body with the guard told when the line is lost, so that it does not try to send.
template <class Body> auto Guarded(TemporaryGuard& guard, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const ConnectionError&) {
        guard.LineLost();
        throw;
    }
}

} // namespace

std::string ObjectToTextLine(const std::string& name) {
    return Quoted(name) + " RCL \x8DSTR " + Quoted(kTextVariable) + " STO";
}

std::string TextToObjectLine(const std::string& name) {
    return "IFERR " + Quoted(kTextVariable) + " RCL STR\x8D " + Quoted(name) + " STO THEN ERRM " +
           Quoted(kErrorVariable) + " STO END " + Quoted(kTextVariable) + " PURGE";
}

std::string StringObjectFile(std::string_view family, std::string_view text) {
    std::string file(family == "T2" ? kObjectMagicT2 : kObjectMagicT1);
    file += "-R";
    // Prologue 0x02A2C, then the length in nibbles (its own five and two per character), each
    // field least significant nibble first, then the characters.
    const std::uint64_t length = 5 + 2 * static_cast<std::uint64_t>(text.size());
    if (length > 0xFFFFF)
        throw KestrixError("Error (The text is too long for one string on the calculator: " +
                               std::to_string(text.size()) + " characters)",
                           "");
    const std::uint64_t fields = 0x02A2C | (length << 20);
    for (int byte = 0; byte < 5; ++byte)
        file.push_back(static_cast<char>((fields >> (8 * byte)) & 0xFF));
    file += text;
    return file;
}

TextResult ObjectToText(TXModemServer& server, TWalkGuard& walk,
                        const std::vector<std::string>& dirs, const std::string& name,
                        OpObserver& observer) {
    TextResult r;
    observer.CheckCancelled();
    observer.Begin(name);
    const FoundEntry found = FindEntry(server, walk, dirs, name); // the directory is current
    if (!found.entry) {
        r.outcome = TextResult::Outcome::NotListed;
        r.why = found.why;
        return r;
    }
    if (found.entry->IsDirectory()) {
        r.outcome = TextResult::Outcome::IsDirectory;
        r.why = DisplayPath(dirs) + "/" + TypedName(name) + " is a directory";
        return r;
    }
    const std::string shown = DisplayPath(dirs) + "/" + TypedName(name);
    if (found.entry->TypeCode == kStringTypeCode) {
        // A string's text is its characters: no command line, no temporary variable.
        const ReadResult read = ReadListed(server, dirs, *found.entry, observer);
        if (!read) {
            r.why = read.result.why.empty() ? read.result.transfer.reason : read.result.why;
            return r;
        }
        if (auto text = DecodeStringObject(read.data)) {
            r.outcome = TextResult::Outcome::Done;
            r.text = std::move(*text);
        } else {
            r.why = shown + ": the copy does not hold a whole string";
        }
        return r;
    }
    if (const std::string problem = NameProblem(name); !problem.empty()) {
        r.why = shown + " cannot be named on the calculator's command line (" + problem + ")";
        return r;
    }
    TemporaryGuard guard(server);
    return Guarded(guard, [&] {
        observer.CheckCancelled();
        guard.Expect(kTextVariable);
        server.Evaluate(ObjectToTextLine(name));
        const DirListing after = server.ListCurrentDir();
        const TXPObject* text = Listed(after, kTextVariable);
        if (!text) {
            guard.Forget(kTextVariable);
            r.why = "the calculator did not write " + shown + " as text";
            return r;
        }
        observer.CheckCancelled();
        guard.Forget(kTextVariable); // removed by the copy, whatever happens
        const auto copy = server.TakeTemporary(kTextVariable, text->Size);
        if (!copy) {
            r.why = "the copy of the text of " + shown + " failed";
            return r;
        }
        if (auto chars = DecodeStringObject(*copy)) {
            r.outcome = TextResult::Outcome::Done;
            r.text = std::move(*chars);
        } else {
            r.why = "the calculator's text of " + shown + " is not a whole string";
        }
        return r;
    });
}

CompileResult TextToObject(TXModemServer& server, TWalkGuard& walk,
                           const std::vector<std::string>& dirs, const std::string& name,
                           const std::string& text, ExistingName existing, OpObserver& observer,
                           ReplaceAsker* asker) {
    using Outcome = CompileResult::Outcome;
    CompileResult r;
    const std::string shown = DisplayPath(dirs) + "/" + TypedName(name);
    if (const std::string why = UnstorableNameText(name); !why.empty()) {
        r.outcome = Outcome::Refused;
        r.why = why;
        return r;
    }
    const std::string file = StringObjectFile(server.Family(), text); // a text too long: raised
    observer.CheckCancelled();
    const DirListing listing = walk.List(server, dirs); // the listing makes it current
    if (const TXPObject* entry = Listed(listing, name)) {
        if (entry->IsDirectory()) {
            r.outcome = Outcome::Refused;
            r.why = shown + " is a directory";
            return r;
        }
        if (existing == ExistingName::Ask && !asker)
            existing = ExistingName::Keep; // nobody to ask: nothing is replaced without a word
        if (existing == ExistingName::Keep ||
            (existing == ExistingName::Ask && !asker->Replace(dirs, name))) {
            r.outcome = Outcome::Kept;
            return r;
        }
    } else if (!listing.completeness.Complete() && existing != ExistingName::Replace) {
        r.outcome = Outcome::MayExist;
        r.why = IncompleteListingText(dirs, listing.completeness) + ", so " + shown +
                " may exist: nothing compiled";
        return r;
    }
    TemporaryGuard guard(server);
    return Guarded(guard, [&] {
        // A message left by a compile whose line was lost would read as this one's.
        if (Listed(listing, kErrorVariable))
            server.DeleteObject(kErrorVariable);
        const ScratchFolder scratch("text");
        const std::string local = scratch.Path() + "/" + kTextVariable;
        StringToFile(file, local);
        observer.CheckCancelled();
        observer.Begin(name);
        guard.Expect(kTextVariable);
        r.transfer = server.PutFile(kTextVariable, local);
        if (!r.transfer) {
            // Part of it may be stored: the guard removes it.
            r.outcome = Outcome::Failed;
            r.why = r.transfer.reason.empty() ? "the text was not sent" : r.transfer.reason;
            return r;
        }
        guard.Expect(kErrorVariable);
        server.Evaluate(TextToObjectLine(name));
        // The line removes the text itself; the guard removes whatever it left.
        const DirListing after = server.ListCurrentDir();
        if (!Listed(after, kTextVariable))
            guard.Forget(kTextVariable);
        const TXPObject* error = Listed(after, kErrorVariable);
        if (!error) {
            guard.Forget(kErrorVariable);
            if (!Listed(after, name) && after.completeness.Complete()) {
                r.outcome = Outcome::Failed;
                r.why = "the calculator's listing does not show " + shown + " after the compile";
                return r;
            }
            r.outcome = Outcome::Stored;
            return r;
        }
        observer.CheckCancelled();
        guard.Forget(kErrorVariable); // removed by the copy, whatever happens
        const auto copy = server.TakeTemporary(kErrorVariable, error->Size);
        r.outcome = Outcome::CompileError;
        const auto message = copy ? DecodeStringObject(*copy) : std::nullopt;
        r.why = message ? *message
                        : "the calculator could not compile the text, and its message could not "
                          "be read";
        return r;
    });
}

PutFileResult StoreString(TXModemServer& server, TWalkGuard& walk,
                          const std::vector<std::string>& dirs, const std::string& name,
                          const std::string& text, const PutPolicy& policy, PutObserver& observer,
                          ReplaceAsker* asker) {
    const ScratchFolder scratch("string");
    const std::string local = scratch.Path() + "/" + ObjectFileName(name);
    StringToFile(StringObjectFile(server.Family(), text), local);
    PutReport report = PutFiles(server, walk, {local}, dirs, policy, observer, asker);
    PutFileResult result = std::move(report.files.front());
    for (const auto& u : report.unconfirmed)
        if (u.name == result.name && result.outcome == PutFileResult::Outcome::Stored) {
            result.outcome = PutFileResult::Outcome::Failed;
            result.why = u.why;
        }
    return result;
}

} // namespace kestrix
