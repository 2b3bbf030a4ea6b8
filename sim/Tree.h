// The calculator's memory: a tree of directories below HOME holding variables, each variable
// kept as the object file the calculator would send for it (header + object, true size).
#pragma once

#include "sim/Objects.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

struct Node {
    std::string name;
    bool isDir = false;
    std::string file;                           // a variable's object file
    std::vector<std::shared_ptr<Node>> entries; // a directory's entries, oldest first
    Node* parent = nullptr;

    std::shared_ptr<Node> Find(std::string_view entryName) const;
    void Add(std::shared_ptr<Node> entry); // replaces an entry of the same name
    std::shared_ptr<Node> Remove(std::string_view entryName);
    // HOME/DIR/NAME
    std::string Path() const;
};

std::shared_ptr<Node> MakeDir(std::string name);
std::shared_ptr<Node> MakeVar(std::string name, std::string file);

// What a listing says of an entry: the low 16 bits of its prologue and its size in nibbles.
struct EntryInfo {
    std::uint16_t typeCode = 0;
    std::uint32_t nibbles = 0;
};
EntryInfo DescribeEntry(const Node& entry);

// A directory as one object: prologue, attached-library count (3 nibbles, 0), the offset from
// that field's end to the last entry's name, then per entry a 5-nibble link back to the
// previous entry (0 for the first), name length, name, name length again, object.
Nibbles EncodeDirectory(const Node& dir);

// The object file G sends for an entry; directories are encoded with `header`.
std::string EntryFile(const Node& entry, std::string_view header);

// The reply to L: per entry its name length, name, type code (2 bytes, low first), size in
// nibbles (3 bytes, low first) and two spare bytes (0). Entries that would take the reply
// beyond the 10000 bytes the PC reads are left out.
std::string ListingReply(const Node& dir);
constexpr std::size_t kMaxReplyData = 10000;

// HOME with GAMES/ARCADE, MATH, programs, strings, reals, a list, a 70000-byte string, and
// TYPES: one variable of every common type (a graphic, a complex, real arrays, a tagged object,
// a binary integer, a list of lists, an algebraic, a unit, a program with local names, a
// string with a line feed, a character, a directory SUB, and in T2 memory a T2 integer and a
// T2 matrix).
std::shared_ptr<Node> BuildDemoTree(Family family, char revision);

// A folder as a tree: NAME.qv files are variables, subfolders directories. Names are
// unescaped from their file names (see FileNameFor).
std::shared_ptr<Node> LoadTree(const std::filesystem::path& folder);
void DumpTree(const Node& dir, const std::filesystem::path& folder);

// A calculator name as a safe file-name component: bytes other than letters, digits and
// "$_+-=#!~,." become %XX, as do a leading '.' or '-', so no name can climb out of the
// folder or become an option.
std::string FileNameFor(std::string_view name);
std::string NameFromFileName(std::string_view fileName);

} // namespace qvsim
