/*
 * Turns a ListNode tree into text for printing, either as lines or as JSON. Both forms walk the
 * children depth first and in their stored order, and neither asks the calculator for anything.
 */
#include "ListingText.h"

#include "CommandArgs.h"

#include <cstdio>

namespace kestrix::cli {

std::string EntryLine(const ListNode& entry, const std::string& text, bool lng) {
    if (!lng)
        return text;
    // The head normally takes 9 + 1 + 8 + 2 = 20 characters; snprintf cuts anything that would not
    // fit in the buffer.
    char head[40];
    std::snprintf(head, sizeof head, "%-9s %8d  ", KindWord(entry.kind), entry.size);
    return head + text;
}

std::string EntriesJson(const ListNode& dir, bool recursive) {
    std::string out = "[";
    for (size_t i = 0; i < dir.children.size(); ++i) {
        const ListNode& e = dir.children[i];
        out += i ? ", " : "";
        out += "{\"name\": " + Json(TypedName(e.name)) + ", \"kind\": \"" + KindWord(e.kind) +
               "\", \"size\": " + std::to_string(e.size);
        if (recursive && e.IsDirectory()) {
            // A skipped directory gets its reason in place of "entries", so an empty array means
            // that it was entered.
            if (!e.skipped.empty()) {
                out += ", \"skipped\": " + Json(e.skipped);
            } else {
                const std::string below = IncompleteJson(e.completeness);
                out += ", \"entries\": " + EntriesJson(e, true);
                out += below.empty() ? "" : ", \"incomplete\": " + below;
            }
        }
        out += "}";
    }
    return out + "]";
}

bool AppendEntryPaths(const ListNode& dir, const std::vector<std::string>& dirs, bool lng,
                      bool recursive, std::vector<std::string>& lines) {
    if (!dir.listed)
        return false;
    for (const ListNode& e : dir.children) {
        lines.push_back(EntryLine(
            e, DisplayPath(dirs) + "/" + TypedName(e.name) + (e.IsDirectory() ? "/" : ""), lng));
        if (!recursive || !e.IsDirectory() || !e.skipped.empty())
            continue;
        auto sub = dirs;
        sub.push_back(e.name);
        // One unlisted directory ends the whole walk: false passes up through every level, and the
        // lines added so far stay.
        if (!AppendEntryPaths(e, sub, lng, true, lines))
            return false;
    }
    return true;
}

} // namespace kestrix::cli
