// The listing tree (ListTree) as kestrix-cli writes it: one line an entry, or JSON.
#pragma once

#include "link/ops/Operations.h"

#include <string>
#include <vector>

namespace kestrix::cli {

// An entry's line: its text alone, or with lng its kind and size before it
// ("program        42  NAME").
std::string EntryLine(const ListNode& entry, const std::string& text, bool lng);

// The entries of a listed directory as a JSON array of {"name", "kind", "size"}; with recursive,
// a directory also has its "entries" (and "incomplete" when its listing lacks entries: see
// IncompleteJson), or "skipped" with the reason the walk did not enter it.
std::string EntriesJson(const ListNode& dir, bool recursive);

// Each entry below the directory dirs as its path ("HOME/A/X", a directory with a slash behind),
// every directory's entries right after its own line when recursive. Ends at a directory that
// a walk cut short did not list; false then.
bool AppendEntryPaths(const ListNode& dir, const std::vector<std::string>& dirs, bool lng,
                      bool recursive, std::vector<std::string>& lines);

} // namespace kestrix::cli
