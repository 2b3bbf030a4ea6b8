// What keeps a walk of the calculator's tree (ls -R, backup, restore) finite and honest.
//
// The PC enters a directory by having the calculator evaluate "HOME A B ": a name the command
// line cannot carry (a blank, a line break, a backslash, a quote, an empty name) or one that is
// a command of its own (HOME, UPDIR) leaves the calculator somewhere else, without a word, and
// the listing that follows is that other directory's. A walk that believed it would descend
// for ever. So the walk refuses such names, refuses a listing identical to that of a directory
// above it (no real directory contains an entry as large as itself), and stops at a fixed
// depth that the calculator's memory never reaches.
#pragma once

#include "link/server/XModemServer.h"
#include "link/server/XPObject.h"
#include "support/Errors.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

inline constexpr std::size_t kMaxWalkDepth = 64;

// A calculator name as the front ends print it: the text a person sees (CalcToText), with a
// slash and a backslash written %2F and %5C, since in a typed path both separate directories.
// What is printed is what a typed path takes back.
std::string TypedName(std::string_view name);

// Why the calculator cannot be sent into the directory `name`, or "" when it can.
std::string UnaddressableReason(const std::string& name);

// The entries of a listing (names, kinds, sizes) as one comparable value.
std::string ListingSignature(const TItemList& entries);

// The name each entry of a listing gets in a backup folder: NAME.qv for a variable, NAME for a
// directory. Returns, for every entry whose name is already taken by an earlier entry of the
// same listing, the index of that earlier entry.
std::map<std::size_t, std::size_t> BackupNameClashes(const TItemList& entries);

// The calculator's path of a directory ("\\A\\B"), and as a person reads it ("HOME/A/B").
std::string ObjectPath(const std::vector<std::string>& dirs);
std::string DisplayPath(const std::vector<std::string>& dirs);

// A directory a walk could not enter; the walk names it and goes on with the rest.
class SkippedDirectory : public KestrixError {
public:
    using KestrixError::KestrixError;
};

// The listings of one walk. List refuses (SkippedDirectory) a path the calculator cannot be
// sent along, one deeper than kMaxWalkDepth, and a listing equal to that of a directory above
// it: the calculator did not go where it was sent.
class TWalkGuard {
public:
    DirListing List(TXModemServer& server, const std::vector<std::string>& dirs);
    // The directory is about to change (restore): its listing says nothing about those below.
    void Forget(const std::vector<std::string>& dirs) { listings_.erase(ObjectPath(dirs)); }

private:
    std::map<std::string, std::string> listings_; // path -> ListingSignature
};

// What a person reads when the listing of dirs lacks entries: "HOME/A: this listing is
// incomplete (769 of 2000 entries shown)"; "" when it is complete.
std::string IncompleteListingText(const std::vector<std::string>& dirs,
                                  const ListingCompleteness& completeness);
// Why name is not found in the listing of dirs: "no such variable or directory" when the
// listing is complete; otherwise that the listing is incomplete and does not show it.
std::string NotListedText(const std::vector<std::string>& dirs, const std::string& name,
                          const ListingCompleteness& completeness);
// The JSON value that says a listing lacks entries, its "incomplete" field:
// {"shown": 769, "total": 2000} (total null when uncounted); "" when complete (no field).
std::string IncompleteJson(const ListingCompleteness& completeness);

// The calculator name a backup folder is restored as, inside dirs whose listing is existing
// (name -> is a directory). Throws KestrixError with the reason when the folder is skipped: a
// link to a folder, a name the calculator cannot hold or be sent into, a variable of that
// name, or a path deeper than kMaxWalkDepth.
std::string RestoreFolderName(const std::filesystem::directory_entry& folder,
                              const std::vector<std::string>& dirs,
                              const std::map<std::string, bool>& existing);

} // namespace kestrix
