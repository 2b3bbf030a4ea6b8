/*
 * Checks each step of a walk through the calculator's directories and words the reasons when a
 * step is refused. A path is a vector of names below HOME, so an empty vector is HOME itself.
 * TWalkGuard::List vets the path, asks the server for the listing, then compares its signature
 * with those stored for the directories above, so parents must be listed before their children for
 * the comparison to work. RestoreFolderName applies the same name and depth rules to folders on
 * the PC before they are restored.
 */
#include "link/ops/TreeWalk.h"

#include "support/CalcCharset.h"

#include <string_view>

namespace kestrix {

// Escaping runs on the converted text, so a slash or backslash that CalcToText produces is escaped
// too.
std::string TypedName(std::string_view name) {
    std::string typed;
    for (char c : CalcToText(name)) {
        if (c == '/')
            typed += "%2F";
        else if (c == '\\')
            typed += "%5C";
        else
            typed += c;
    }
    return typed;
}

std::string UnaddressableReason(const std::string& name) {
    if (name.empty())
        return "its name is empty";
    // Only the whole name counts: HOME1 passes.
    if (name == "HOME" || name == "UPDIR")
        return "its name is the calculator's command " + name;
    // The unsigned type matters: as negative chars, bytes from 0x80 up would pass the < 0x20 test
    // and be refused as control characters.
    for (unsigned char c : name) {
        if (c == ' ')
            return "its name holds a blank";
        if (c == '\n' || c == '\r')
            return "its name holds a line break";
        if (c < 0x20 || c == 0x7F)
            return "its name holds a control character";
        if (c == '\\')
            return "its name holds a backslash";
        if (c == '\'' || c == '"')
            return "its name holds a quote";
    }
    return {};
}

// The length prefix keeps a name containing ':' or ';' from imitating other fields. Name AB, kind
// 2, size 10 gives "2:AB:2:10;". Entry order counts too.
std::string ListingSignature(const TItemList& entries) {
    std::string signature;
    for (const auto& e : entries) {
        signature += std::to_string(e->Name.size()) + ':' + e->Name + ':' +
                     std::to_string(e->Kind) + ':' + std::to_string(e->Size) + ';';
    }
    return signature;
}

std::map<std::size_t, std::size_t> BackupNameClashes(const TItemList& entries) {
    std::map<std::string, std::size_t> taken;
    std::map<std::size_t, std::size_t> clashes;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        const std::string name =
            e->IsDirectory() ? CalcToFileName(e->Name) : ObjectFileName(e->Name);
        // emplace leaves an existing key alone, so later duplicates all point to the first: the
        // same name at 0, 2 and 5 yields {2: 0, 5: 0}.
        const auto [at, inserted] = taken.emplace(name, i);
        if (!inserted)
            clashes[i] = at->second;
    }
    return clashes;
}

std::string ObjectPath(const std::vector<std::string>& dirs) {
    std::string path = "\\";
    for (const auto& d : dirs)
        path += "\\" + d;
    return path;
}

std::string DisplayPath(const std::vector<std::string>& dirs) {
    std::string path = "HOME";
    for (const auto& d : dirs)
        path += "/" + TypedName(d);
    return path;
}

DirListing TWalkGuard::List(TXModemServer& server, const std::vector<std::string>& dirs) {
    // Exactly 64 names still pass; 65 are refused before the server is asked.
    if (dirs.size() > kMaxWalkDepth)
        throw SkippedDirectory(DisplayPath(dirs) + ": not entered, deeper than " +
                               std::to_string(kMaxWalkDepth) + " levels");
    // Every name on the path is tested, and the message stops at the first bad one.
    for (size_t i = 0; i < dirs.size(); ++i) {
        const std::string why = UnaddressableReason(dirs[i]);
        if (!why.empty())
            throw SkippedDirectory(
                DisplayPath({dirs.begin(), dirs.begin() + static_cast<long>(i) + 1}) +
                ": skipped, the calculator cannot change into it (" + why + ")");
    }
    DirListing listing = server.ListDir(ObjectPath(dirs));
    const std::string signature = ListingSignature(listing.entries);
    // For {A, B} this compares with HOME, then A, but not with B's own earlier listing, so listing
    // a directory again is allowed. Ancestors with no stored listing are passed over.
    for (size_t depth = 0; depth < dirs.size(); ++depth) {
        const auto above =
            listings_.find(ObjectPath({dirs.begin(), dirs.begin() + static_cast<long>(depth)}));
        if (above != listings_.end() && above->second == signature)
            throw SkippedDirectory(
                DisplayPath(dirs) + ": skipped, the calculator lists it as " +
                DisplayPath({dirs.begin(), dirs.begin() + static_cast<long>(depth)}) +
                " (it cannot be entered)");
    }
    // Stored only after the comparison, so a refused listing never becomes a reference for deeper
    // ones.
    listings_[ObjectPath(dirs)] = signature;
    return listing;
}

std::string IncompleteListingText(const std::vector<std::string>& dirs,
                                  const ListingCompleteness& completeness) {
    return completeness.Complete() ? std::string() : DisplayPath(dirs) + ": " + completeness.Text();
}

std::string NotListedText(const std::vector<std::string>& dirs, const std::string& name,
                          const ListingCompleteness& completeness) {
    const std::string shown = DisplayPath(dirs) + "/" + TypedName(name);
    if (completeness.Complete())
        return shown + ": no such variable or directory";
    return shown + ": not found, and " + IncompleteListingText(dirs, completeness);
}

std::string IncompleteJson(const ListingCompleteness& completeness) {
    if (completeness.Complete())
        return {};
    // The total is written only in the Cut state; otherwise it is null.
    return "{\"shown\": " + std::to_string(completeness.shown) + ", \"total\": " +
           (completeness.state == ListingCompleteness::Cut ? std::to_string(completeness.total)
                                                           : std::string("null")) +
           "}";
}

std::string RestoreFolderName(const std::filesystem::directory_entry& folder,
                              const std::vector<std::string>& dirs,
                              const std::map<std::string, bool>& existing) {
    // A link to a folder can lead back up the tree (a link to "." nests for ever).
    if (folder.is_symlink())
        throw KestrixError("skipped, a symbolic link to a folder is not followed");
    // A failed conversion and a name rejected by NameProblem both end up in problem, so they share
    // one message form.
    std::string name, problem;
    try {
        name = FileNameToCalc(folder.path().filename().string());
        problem = NameProblem(name);
    } catch (const KestrixError& e) {
        problem = e.what();
    }
    if (!problem.empty())
        throw KestrixError("skipped: " + problem);
    if (const std::string why = UnaddressableReason(name); !why.empty())
        throw KestrixError("skipped, the calculator cannot change into it (" + why + ")");
    // A directory of that name is accepted; only a false entry, a variable, blocks the folder.
    if (existing.count(name) && !existing.at(name))
        throw KestrixError("skipped, a variable of that name exists on the calculator");
    // The added 1 counts this folder, matching List's limit: 63 parents pass, 64 do not.
    if (dirs.size() + 1 > kMaxWalkDepth)
        throw KestrixError("skipped, deeper than " + std::to_string(kMaxWalkDepth) + " levels");
    return name;
}

} // namespace kestrix
