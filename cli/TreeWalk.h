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

#include "link/XPObject.h"

#include <cstddef>
#include <map>
#include <string>

namespace kestrix::cli {

inline constexpr std::size_t kMaxWalkDepth = 64;

// Why the calculator cannot be sent into the directory `name`, or "" when it can.
std::string UnaddressableReason(const std::string& name);

// The entries of a listing (names, kinds, sizes) as one comparable value.
std::string ListingSignature(const TItemList& entries);

// The name each entry of a listing gets in a backup folder: NAME.qv for a variable, NAME for a
// directory. Returns, for every entry whose name is already taken by an earlier entry of the
// same listing, the index of that earlier entry.
std::map<std::size_t, std::size_t> BackupNameClashes(const TItemList& entries);

} // namespace kestrix::cli
