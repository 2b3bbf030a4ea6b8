// The operations every front end runs on the calculator's tree: put files into a directory, get
// variables into a folder, the safe rename, delete, and the listing as a tree of entries. The
// backup and restore walks are in TreeCopy.h.
//
// Each takes its policy as a value and returns what happened as a value. None prints, none asks
// the user itself: a question goes to a ReplaceAsker, and the steps as they happen to an
// OpObserver, whose calls may throw to stop the operation there (a cancel). Every call runs on
// the thread of the connection it is given, one exchange after another; a lost line raises
// ConnectionError out of any of them.
#pragma once

#include "link/ops/TreeWalk.h"
#include "link/server/XModemServer.h"
#include "link/server/XPObject.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrix {

// The steps of an operation as they happen. Every call may throw to stop it there.
class OpObserver {
public:
    virtual ~OpObserver() = default;
    // Before every exchange that starts a step (a listing, a copy).
    virtual void CheckCancelled() {}
    // The step named by shown (a path, a file) is about to start.
    virtual void Begin(const std::string& shown) { (void)shown; }
};

// ---- Finding an entry ------------------------------------------------------------------------

// The entry name of the calculator directory dirs, listed through walk; the listing makes that
// directory current. When it is not there, entry is null and why says so (NotListedText); a
// directory the walk refuses gives its SkippedDirectory text.
struct FoundEntry {
    std::unique_ptr<TXPObject> entry;
    std::string why;
};
FoundEntry FindEntry(TXModemServer& server, TWalkGuard& walk, const std::vector<std::string>& dirs,
                     const std::string& name);

// ---- The listing -----------------------------------------------------------------------------

// One entry of a listing; a directory of a recursive listing has its own entries below it.
struct ListNode {
    std::string name; // calculator bytes
    int kind = kindData;
    int size = 0;
    std::uint16_t typeCode = 0; // the listing's type code (TXPObject::TypeCode)
    bool IsDirectory() const { return kind == kindDirectory; }

    // A directory: whether it was listed, what its listing held and whether that was all.
    bool listed = false;
    ListingCompleteness completeness{};
    std::vector<ListNode> children{};
    // Why the walk did not enter it (SkippedDirectory); "" when it did, or was not asked to.
    std::string skipped{};
};

// Hears a recursive listing in the order it is made: every directory once listed (before the
// directories below it), and every directory the walk refuses.
class ListObserver : public OpObserver {
public:
    virtual void Listed(const std::vector<std::string>& dirs, const ListNode& dir) {
        (void)dirs;
        (void)dir;
    }
    virtual void Skipped(const SkippedDirectory& skipped) { (void)skipped; }
};

// Lists the directory dirs into root (its name is left as it is), and with recursive every
// directory below it, depth first in the listing's order. A directory the walk refuses keeps
// the reason in its skipped field and the walk goes on. On a throw (a lost line, a cancel),
// root holds what was listed until then; a directory being listed is left unlisted. The top
// directory refused by the walk raises its SkippedDirectory.
void ListTreeInto(ListNode& root, TXModemServer& server, TWalkGuard& walk,
                  const std::vector<std::string>& dirs, bool recursive, ListObserver& observer);
ListNode ListTree(TXModemServer& server, TWalkGuard& walk, const std::vector<std::string>& dirs,
                  bool recursive, ListObserver& observer);

// ---- Put -------------------------------------------------------------------------------------

// What to do about a variable of the same name in the target directory.
enum class ExistingName {
    Replace, // send it all the same; the calculator replaces the variable
    Keep,    // leave the variable as it is and send nothing
    Ask,     // ask the ReplaceAsker, once for each such name, before anything is sent
};

struct PutPolicy {
    ExistingName existing = ExistingName::Replace;
    // True: the first copy that fails ends the put, and a refusal raised by the connection (a
    // file that cannot be read) is raised out of it. False: each file that fails is reported
    // and the others go on, until the line is lost.
    bool stopAtFailure = true;
    // Refuse, before its turn on the line, a PC file that is no calculator object or a damaged
    // one (ObjectFileProblem). The connection refuses a damaged one in any case.
    bool refuseNonObjectFiles = false;
    // The directory is current already (a walk just listed it): Replace sends no change of
    // directory first.
    bool directoryCurrent = false;
    // Confirm at the end by the calculator's listing every put that was not fetched back
    // (TXModemServer::UnconfirmedPuts).
    bool confirm = true;
};

// Answers, before the first file goes, whether the variable name that exists in the directory
// is replaced.
class ReplaceAsker {
public:
    virtual ~ReplaceAsker() = default;
    virtual bool Replace(const std::vector<std::string>& dirs, const std::string& name) = 0;
};

struct PutFileResult {
    enum class Outcome {
        Stored,   // sent and acknowledged (transfer has its note)
        Kept,     // a variable of that name exists and stays (the policy, or the answer)
        MayExist, // kept too: the listing lacks entries, so a variable of that name may exist
        Refused,  // not sent: why (a name the calculator cannot store under, not an object)
        Declined, // not sent: a file of the other family, and the family question said no
        Failed,   // the copy failed: transfer says how, or why holds the connection's refusal
        NotTried, // not reached: an earlier file ended the put
    };
    std::string file;
    std::string name; // the calculator name; "" when the file's name does not map to one
    Outcome outcome = Outcome::NotTried;
    std::string why;
    bool attempted = false; // the copy ran: transfer is how it ended
    TransferResult transfer;
};

struct PutReport {
    std::vector<PutFileResult> files; // one per file, in the order given
    // The listing made for Keep and Ask (complete when none was made).
    ListingCompleteness completeness;
    // Stored files that the listing at the end does not show with their object's size.
    std::vector<TXModemServer::Unconfirmed> unconfirmed;
};

// Why the PC file cannot be a calculator object ("it is not a calculator object (the file is
// empty)", or "... (it does not start with QVQV)"), or why it is a damaged one (its object does
// not end within the file: DamagedObjectFileProblem), or "" when it may be sent. Such a file is
// never sent: the calculator would store whatever bytes it got. A file of the other family may
// be one; the family warning asks about it. Raises ReadFileHeader's errors for a file that
// cannot be read or is not a regular file.
std::string ObjectFileProblem(const std::string& file);

// The calculator name of a PC file (CalculatorNameOfFile of its last component) and why the
// calculator cannot store under it ("" when it can). Raises what CalculatorNameOfFile raises.
struct PutName {
    std::string name;
    std::string unstorable;
};
PutName PutNameOf(const std::string& file);

// Puts the PC files into the calculator directory dirs with the policy. With Keep or Ask the
// directory is listed first through walk (a listing that lacks entries keeps every name it does
// not show: MayExist); otherwise it is made current. observer hears each file's turn (Begin with
// its name) and sees each result as soon as it is known (Done); it may throw to stop.
class PutObserver : public OpObserver {
public:
    // The listing made for Keep or Ask, once made (before any question and any file).
    virtual void Listed(const ListingCompleteness& completeness) { (void)completeness; }
    virtual void Done(const PutFileResult& result) { (void)result; }
};
PutReport PutFiles(TXModemServer& server, TWalkGuard& walk, const std::vector<std::string>& files,
                   const std::vector<std::string>& dirs, const PutPolicy& policy,
                   PutObserver& observer, ReplaceAsker* asker = nullptr);

// ---- Get -------------------------------------------------------------------------------------

// The PC file a variable is saved as in folder: folder/NAME.qv. Raises KestrixError when the
// name is too long for the folder's file system (CheckFileNameLength).
std::string VariableFile(const std::string& folder, const std::string& name);

struct GetPolicy {
    bool keepExistingFile = false; // a PC file already at the target stays, and nothing is copied
    // The entry as a listing the caller already shows it (a window's row): no listing is made,
    // its kind and size are taken as they are, and the directory is made current unless
    // directoryCurrent says it is already.
    std::optional<ListNode> shown = std::nullopt;
    bool directoryCurrent = false;
    // A directory is copied as the one object the calculator sends for it, instead of being
    // IsDirectory.
    bool directoryAsObject = false;
};

struct GetResult {
    enum class Outcome {
        Copied,      // the variable is in target (transfer has its note)
        KeptFile,    // the PC file exists and stays (the policy)
        NotListed,   // why: not in the listing (or the directory could not be entered)
        IsDirectory, // a directory: a backup copies it
        Failed,      // the copy failed: transfer says how; no file was left
    };
    Outcome outcome = Outcome::Failed;
    std::string why;
    TransferResult transfer;
};

// Copies the variable name of the calculator directory dirs into the PC file target.
// observer's Begin comes after the policy's look at the PC file and, with an entry shown, after
// the change of directory: just before the first exchange of the copy.
GetResult GetVariable(TXModemServer& server, TWalkGuard& walk, const std::vector<std::string>& dirs,
                      const std::string& name, const std::string& target, const GetPolicy& policy,
                      OpObserver& observer);

// What a variable holds, read without leaving a file behind: the object file as a get saves it
// (data), or the reason there is none (result.outcome is not Copied). The copy goes through a
// private folder that is removed again, whatever happens. With the policy's directoryAsObject a
// directory is read as its one object too.
struct ReadResult {
    GetResult result;
    std::string data;
    explicit operator bool() const { return result.outcome == GetResult::Outcome::Copied; }
};
ReadResult ReadVariable(TXModemServer& server, TWalkGuard& walk,
                        const std::vector<std::string>& dirs, const std::string& name,
                        const GetPolicy& policy, OpObserver& observer);

// ---- Rename and delete -----------------------------------------------------------------------

struct EditResult {
    enum class Outcome {
        Done,
        NotListed, // why: the entry is not in the listing
        Taken,     // rename: the new name exists; nothing renamed
        MayExist,  // rename: the listing lacks entries, so the new name may exist; nothing renamed
    };
    Outcome outcome = Outcome::Done;
    std::string why; // what a person reads when it is not Done
    explicit operator bool() const { return outcome == Outcome::Done; }
};

// The safe rename: renames the entry name of dirs to newName unless a variable or directory
// already has that name (the calculator would replace it without a word) or the listing lacks
// entries and may hide one; force renames in both cases.
EditResult RenameEntry(TXModemServer& server, TWalkGuard& walk,
                       const std::vector<std::string>& dirs, const std::string& name,
                       const std::string& newName, bool force);

// Deletes the entry name of dirs, once the listing shows it.
EditResult DeleteEntry(TXModemServer& server, TWalkGuard& walk,
                       const std::vector<std::string>& dirs, const std::string& name);

// The same two on the entries of a listing the caller already shows (a window's rows), which
// are taken as they are: no listing is made. The directory is made current first, unless
// directoryCurrent says it is already (the entries before, in one command). An entry not among
// shown is NotListed; the rename refuses (Taken) a new name that one of them has, unless force.
EditResult RenameShownEntry(TXModemServer& server, const std::vector<std::string>& dirs,
                            const std::vector<ListNode>& shown, const std::string& name,
                            const std::string& newName, bool force);
EditResult DeleteShownEntry(TXModemServer& server, const std::vector<std::string>& dirs,
                            const std::vector<ListNode>& shown, const std::string& name,
                            bool directoryCurrent);

} // namespace kestrix
