/*
 * Runs listing, put, get, rename and delete on a calculator's directory tree over one connection.
 * The server's copy, rename and delete calls take a bare name, so the target directory has to be
 * current first: a listing through the walk makes it so, or ChangeDir does, unless the caller says
 * it is already. Single lookups go through FindEntry, both renames end in RenameListed, and the
 * variants for shown entries decide on rows the caller already holds instead of listing again.
 * Ordinary refusals come back as an outcome with a reason, while a ConnectionError passes through
 * to the caller.
 */
#include "link/ops/Operations.h"

#include "link/server/ObjectFileCheck.h"
#include "link/server/ScratchFolder.h"
#include "objfile/FixObj.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <filesystem>
#include <set>

namespace kestrix {

namespace fs = std::filesystem;

FoundEntry FindEntry(TXModemServer& server, TWalkGuard& walk, const std::vector<std::string>& dirs,
                     const std::string& name) {
    DirListing listing;
    try {
        // Only the walk's refusal becomes a reason in the result; a lost line or another error
        // still leaves as an exception.
        listing = walk.List(server, dirs);
    } catch (const SkippedDirectory& skipped) {
        return {nullptr, skipped.what()};
    }
    // The loop variable is not const because the matching entry is moved out of the local listing,
    // so the caller owns it after the listing is gone.
    for (auto& e : listing.entries)
        if (e->Name == name)
            return {std::move(e), {}};
    return {nullptr, NotListedText(dirs, name, listing.completeness)};
}

// ---- The listing -----------------------------------------------------------------------------

void ListTreeInto(ListNode& root, TXModemServer& server, TWalkGuard& walk,
                  const std::vector<std::string>& dirs, bool recursive, ListObserver& observer) {
    observer.CheckCancelled();
    observer.Begin("listing " + DisplayPath(dirs));
    const DirListing listing = walk.List(server, dirs);
    // Cleared only once the listing has succeeded, so a throw from List leaves the earlier
    // children in place.
    root.children.clear();
    for (const auto& e : listing.entries) {
        ListNode node;
        node.name = e->Name;
        node.kind = e->Kind;
        node.size = e->Size;
        node.typeCode = e->TypeCode;
        root.children.push_back(std::move(node));
    }
    root.completeness = listing.completeness;
    root.listed = true;
    observer.Listed(dirs, root);
    if (!recursive)
        return;
    // Runs after the whole level is filled in and reported, so the observer hears a directory
    // before those below it. The recursion fills only the child's own children, never this vector,
    // so the reference stays valid. Each listing changes the calculator's current directory, so
    // after a recursive run it need not be dirs.
    for (auto& child : root.children) {
        if (!child.IsDirectory())
            continue;
        // A copy for each child keeps siblings apart: below {A}, the children B and C are listed
        // as {A, B} and {A, C}.
        auto sub = dirs;
        sub.push_back(child.name);
        // Caught one level above the refused directory: the child keeps the reason and its
        // siblings are still listed. The top call has no such handler, so a refusal of the
        // starting directory reaches the caller.
        try {
            ListTreeInto(child, server, walk, sub, true, observer);
        } catch (const SkippedDirectory& skipped) {
            child.skipped = skipped.what();
            observer.Skipped(skipped);
        }
    }
}

ListNode ListTree(TXModemServer& server, TWalkGuard& walk, const std::vector<std::string>& dirs,
                  bool recursive, ListObserver& observer) {
    ListNode root;
    root.kind = kindDirectory;
    root.name = dirs.empty() ? "HOME" : dirs.back();
    ListTreeInto(root, server, walk, dirs, recursive, observer);
    return root;
}

// ---- Put -------------------------------------------------------------------------------------

std::string ObjectFileProblem(const std::string& file) {
    const std::string header = ReadFileHeader(file);
    // Tested before the signature, since an empty file would fail that test too and get the less
    // exact reason.
    if (header.empty())
        return "it is not a calculator object (the file is empty)";
    if (!ClaimsObjectFile(header))
        return "it is not a calculator object (it does not start with QVQV)";
    return DamagedObjectFileProblem(file);
}

// The planning pass and the sending pass of PutFiles both take the name from here, so a name put
// into the keep set matches the one looked up when the file's turn comes.
PutName PutNameOf(const std::string& file) {
    PutName n;
    n.name = CalculatorNameOfFile(LastPathComponent(file));
    n.unstorable = UnstorableNameText(n.name);
    return n;
}

namespace {

using Outcome = PutFileResult::Outcome;

// The names the directory holds, from a listing made for Keep or Ask.
std::set<std::string> ListedNames(TXModemServer& server, TWalkGuard& walk,
                                  const std::vector<std::string>& dirs, PutObserver& observer,
                                  ListingCompleteness& completeness) {
    observer.CheckCancelled();
    const DirListing listing = walk.List(server, dirs); // the listing makes it current
    completeness = listing.completeness;
    std::set<std::string> names;
    for (const auto& e : listing.entries)
        names.insert(e->Name);
    return names;
}

// The checks that need no calculator: false when the file is not to be sent (result says why).
bool Sendable(PutFileResult& result, const PutPolicy& policy) {
    // When this check refuses the file, result.name stays empty, because the name is worked out
    // only afterwards.
    if (policy.refuseNonObjectFiles) {
        if (const std::string why = ObjectFileProblem(result.file); !why.empty()) {
            result.outcome = Outcome::Refused;
            result.why = why;
            return false;
        }
    }
    const PutName n = PutNameOf(result.file);
    result.name = n.name;
    if (!n.unstorable.empty()) {
        result.outcome = Outcome::Refused;
        result.why = n.unstorable;
        return false;
    }
    return true;
}

} // namespace

PutReport PutFiles(TXModemServer& server, TWalkGuard& walk, const std::vector<std::string>& files,
                   const std::vector<std::string>& dirs, const PutPolicy& policy,
                   PutObserver& observer, ReplaceAsker* asker) {
    PutReport report;
    // Every file has its result from the start, with the default outcome NotTried, so an early
    // return still reports the files it did not reach.
    report.files.resize(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        report.files[i].file = files[i];
    ExistingName existing = policy.existing;
    if (existing == ExistingName::Ask && !asker)
        existing = ExistingName::Keep; // nobody to ask: nothing is replaced without a word
    std::set<std::string> listed;
    // Replace needs no names, so it skips the listing and only changes directory. The other branch
    // gets the current directory as a by-product of its listing and does not look at
    // directoryCurrent.
    if (existing == ExistingName::Replace) {
        if (!policy.directoryCurrent) {
            observer.CheckCancelled();
            server.ChangeDir(ObjectPath(dirs));
        }
    } else {
        listed = ListedNames(server, walk, dirs, observer, report.completeness);
        observer.Listed(report.completeness);
    }
    // Always false for Replace, whose completeness keeps its default. For Keep and Ask it means
    // that a name absent from listed may still exist on the calculator.
    const bool partial = !report.completeness.Complete();
    // The names that stay, decided (and asked) before the first file goes.
    std::set<std::string> keep;
    if (existing != ExistingName::Replace) {
        // Two PC files that map to the same name X raise one question, and the answer holds for
        // both: either X is in keep and both stay behind, or both are sent.
        std::set<std::string> asked;
        for (const auto& file : files) {
            std::string name;
            try {
                name = PutNameOf(file).name;
            } catch (const KestrixError&) {
                continue; // refused in its turn
            }
            if (!listed.count(name) || asked.count(name))
                continue;
            asked.insert(name);
            // The order of the test matters: with Keep the asker may be null and is not reached,
            // and with Ask it was checked above.
            if (existing == ExistingName::Keep || !asker->Replace(dirs, name))
                keep.insert(name);
        }
    }
    std::vector<TransferResult> sent;
    for (auto& result : report.files) {
        // Stands outside the try block, so a cancel ends the put under either policy and is not
        // recorded as this file's failure.
        observer.CheckCancelled();
        try {
            // Inside the try block because reading the PC file's header or mapping its name can
            // raise, which is then treated like a refusal by the connection.
            if (!Sendable(result, policy)) {
                observer.Done(result);
                continue;
            }
            if (keep.count(result.name)) {
                result.outcome = Outcome::Kept;
                observer.Done(result);
                continue;
            }
            // Say the listing is incomplete and shows only A. If the asker agreed to replace A, it
            // is in listed and goes on to be sent; a file for B is not in listed and ends as
            // MayExist.
            if (partial && !listed.count(result.name)) {
                result.outcome = Outcome::MayExist;
                observer.Done(result);
                continue;
            }
            observer.Begin(LastPathComponent(result.file));
            result.transfer = server.PutFile(LastPathComponent(result.file), result.file);
            // Set only after PutFile has returned. When it throws, attempted stays false and the
            // outcome given in the handler below is not overwritten from an empty transfer.
            result.attempted = true;
        } catch (const ConnectionError&) {
            // A lost line leaves even when stopAtFailure is false, so this handler has to come
            // before the one for KestrixError.
            throw;
        } catch (const KestrixError& e) {
            if (policy.stopAtFailure)
                throw;
            result.outcome = Outcome::Failed;
            result.why = e.what();
        }
        if (result.attempted) {
            sent.push_back(result.transfer);
            // Success is tested first; only a transfer that did not succeed is split into Declined
            // and Failed by how it ended.
            result.outcome = result.transfer                                ? Outcome::Stored
                             : result.transfer.end == TransferEnd::Declined ? Outcome::Declined
                                                                            : Outcome::Failed;
        }
        // Comes before the stop test, so the observer also hears of the file that ends the put.
        observer.Done(result);
        if (result.outcome == Outcome::Declined || result.outcome == Outcome::Failed) {
            // With stopAtFailure off, a declined or failed file lets the loop go on, except when
            // the line is lost. This return bypasses the confirmation below, so unconfirmed stays
            // empty.
            if (policy.stopAtFailure || result.transfer.end == TransferEnd::LineLost)
                return report; // what follows stays NotTried
        }
    }
    if (policy.confirm)
        report.unconfirmed = server.UnconfirmedPuts(ObjectPath(dirs), sent);
    return report;
}

// ---- Get -------------------------------------------------------------------------------------

std::string VariableFile(const std::string& folder, const std::string& name) {
    const std::string file = ObjectFileName(name);
    CheckFileNameLength(folder, file, name);
    return (fs::path(folder) / file).string();
}

GetResult GetVariable(TXModemServer& server, TWalkGuard& walk, const std::vector<std::string>& dirs,
                      const std::string& name, const std::string& target, const GetPolicy& policy,
                      OpObserver& observer) {
    GetResult r;
    std::error_code ec;
    // Looked at before any exchange. The error_code overload does not throw: if the target cannot
    // be examined it counts as absent and the copy goes ahead.
    if (policy.keepExistingFile && fs::exists(target, ec)) {
        r.outcome = GetResult::Outcome::KeptFile;
        return r;
    }
    bool isDirectory = false;
    int size = 0;
    if (policy.shown) {
        isDirectory = policy.shown->IsDirectory();
        size = policy.shown->size;
        // A directory that will only be answered with IsDirectory costs no exchange, so the change
        // of directory is left out for it.
        if ((!isDirectory || policy.directoryAsObject) && !policy.directoryCurrent)
            server.ChangeDir(ObjectPath(dirs));
        observer.Begin(name);
    } else {
        observer.Begin(name);
        // The lookup's listing makes dirs current, so this branch needs no ChangeDir before
        // GetFile.
        FoundEntry found = FindEntry(server, walk, dirs, name);
        if (!found.entry) {
            r.outcome = GetResult::Outcome::NotListed;
            r.why = found.why;
            return r;
        }
        isDirectory = found.entry->IsDirectory();
        size = found.entry->Size;
    }
    if (isDirectory && !policy.directoryAsObject) {
        r.outcome = GetResult::Outcome::IsDirectory;
        return r;
    }
    r.transfer = server.GetFile(name, target, size);
    r.outcome = r.transfer ? GetResult::Outcome::Copied : GetResult::Outcome::Failed;
    return r;
}

ReadResult ReadVariable(TXModemServer& server, TWalkGuard& walk,
                        const std::vector<std::string>& dirs, const std::string& name,
                        const GetPolicy& policy, OpObserver& observer) {
    // Has to outlive the read at the end of the function, because the folder is removed when this
    // object is destroyed.
    const ScratchFolder scratch("value");
    // Named after the variable, so that the copy's status texts name it.
    std::string file = scratch.Path() + "/" + ObjectFileName(name);
    // Many file systems allow at most 255 bytes in a name. One of 255 is kept; at 256 the short
    // fixed name is used and the status texts show that instead.
    if (LastPathComponent(file).size() > 255)
        file = scratch.Path() + "/object.qv";
    GetPolicy copy = policy;
    // The caller's policy may ask to keep an existing file, but here that could only yield
    // KeptFile and no data.
    copy.keepExistingFile = false;
    ReadResult r;
    r.result = GetVariable(server, walk, dirs, name, file, copy, observer);
    if (r)
        r.data = FileToString(file);
    return r;
}

// ---- Rename and delete -----------------------------------------------------------------------

namespace {

// The safe rename's rule on one listing of dirs: entry is the one renamed (null: not listed),
// taken whether another entry has newName. Renames when it may; the directory is current.
EditResult RenameListed(TXModemServer& server, const std::vector<std::string>& dirs,
                        const std::string& name, const std::string& newName, int kind, bool found,
                        bool taken, const ListingCompleteness& completeness, bool force) {
    const std::string shown = DisplayPath(dirs) + "/" + TypedName(newName);
    // The order of the tests picks the reason: a missing entry comes first, and a new name that
    // was seen gives Taken even if the listing is incomplete. Force lifts the two tests on the new
    // name, not this one.
    if (!found)
        return {EditResult::Outcome::NotListed, NotListedText(dirs, name, completeness)};
    if (!taken && !completeness.Complete() && !force)
        return {EditResult::Outcome::MayExist,
                IncompleteListingText(dirs, completeness) + ", so " + shown +
                    " may exist: nothing renamed (--force replaces it)"};
    if (taken && !force)
        return {EditResult::Outcome::Taken,
                shown + " already exists: nothing renamed (--force replaces it)"};
    server.RenameObject(name, newName, kind == kindDirectory);
    return {};
}

// The pointer leads into the caller's vector and is valid only while that vector is unchanged.
const ListNode* ShownEntry(const std::vector<ListNode>& shown, const std::string& name) {
    for (const auto& e : shown)
        if (e.name == name)
            return &e;
    return nullptr;
}

} // namespace

EditResult RenameEntry(TXModemServer& server, TWalkGuard& walk,
                       const std::vector<std::string>& dirs, const std::string& name,
                       const std::string& newName, bool force) {
    // The calculator purges the old name and stores under the new one: a variable already
    // under the new name would be replaced without a word.
    const DirListing listing = walk.List(server, dirs); // the listing makes it current
    // Points into listing, which owns the entry, so it must not be used beyond this function. In
    // the loop the old name is matched first, so renaming an entry to its own name does not count
    // as taken.
    const TXPObject* entry = nullptr;
    bool taken = false;
    for (const auto& e : listing.entries) {
        if (e->Name == name)
            entry = e.get();
        else if (e->Name == newName)
            taken = true;
    }
    return RenameListed(server, dirs, name, newName, entry ? entry->Kind : kindData,
                        entry != nullptr, taken, listing.completeness, force);
}

EditResult RenameShownEntry(TXModemServer& server, const std::vector<std::string>& dirs,
                            const std::vector<ListNode>& shown, const std::string& name,
                            const std::string& newName, bool force) {
    const ListNode* entry = ShownEntry(shown, name);
    const bool taken = newName != name && ShownEntry(shown, newName);
    // What the caller shows is all it knows: the rule is decided on it before anything is sent.
    const bool allowed = entry && (!taken || force);
    if (allowed)
        server.ChangeDir(ObjectPath(dirs));
    // The default completeness stands for a full listing, so MayExist cannot come out of this
    // path.
    return RenameListed(server, dirs, name, newName, entry ? entry->kind : kindData,
                        entry != nullptr, taken, {}, force);
}

EditResult DeleteEntry(TXModemServer& server, TWalkGuard& walk,
                       const std::vector<std::string>& dirs, const std::string& name) {
    const FoundEntry found = FindEntry(server, walk, dirs, name); // its directory is now current
    // A directory the walk refused also ends here as NotListed, with the refusal's text as the
    // reason.
    if (!found.entry)
        return {EditResult::Outcome::NotListed, found.why};
    server.DeleteObject(name);
    return {};
}

EditResult DeleteShownEntry(TXModemServer& server, const std::vector<std::string>& dirs,
                            const std::vector<ListNode>& shown, const std::string& name,
                            bool directoryCurrent) {
    if (!ShownEntry(shown, name))
        return {EditResult::Outcome::NotListed, NotListedText(dirs, name, {})};
    // When several rows are deleted in one command, the first call passes false and the later ones
    // can pass true, which saves a change of directory for each.
    if (!directoryCurrent)
        server.ChangeDir(ObjectPath(dirs));
    server.DeleteObject(name);
    return {};
}

} // namespace kestrix
