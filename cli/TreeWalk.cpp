/*
 * Stateless helpers that judge names and listings without talking to the calculator: whether a
 * directory can be entered, whether two listings are equal, and which entries would share one
 * backup name.
 */
#include "TreeWalk.h"

#include "support/CalcCharset.h"

#include <string_view>

namespace kestrix::cli {

std::string UnaddressableReason(const std::string& name) {
    if (name.empty())
        return "its name is empty";
    if (name == "HOME" || name == "UPDIR")
        return "its name is the calculator's command " + name;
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

std::string ListingSignature(const TItemList& entries) {
    std::string signature;
    for (const auto& e : entries) {
        // The length ahead of the name keeps different listings apart even when a name holds ':'
        // or ';'. The name AB with kind 2 and size 10 gives "2:AB:2:10;".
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
        // emplace keeps the first owner, so a third entry with the same name also points to the
        // first, not to the second.
        const auto [at, inserted] = taken.emplace(name, i);
        if (!inserted)
            clashes[i] = at->second;
    }
    return clashes;
}

} // namespace kestrix::cli
