// The PC's model of the calculator's directory tree: one TXPObject per directory or variable
// that a listing reported, filled lazily (a directory is listed the first time its entries are
// asked for, and keeps them until ClearChildren).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

class TXModemServer;
class TXPObject;

// A directory's entries, in the order of the calculator's listing. Owning.
using TItemList = std::vector<std::unique_ptr<TXPObject>>;

// What an entry is. The values double as indexes into the window's picture list.
enum ObjectKind : std::int32_t {
    kindDirectory = 0,
    kindData = 1,
    kindProgram = 3,
};

class TXPObject {
public:
    TXPObject() = default;
    TXPObject(const TXPObject&) = delete;
    TXPObject& operator=(const TXPObject&) = delete;

    // Lists the directory through Server unless it is Listed, then returns the entries. The
    // entries belong to this object; a failed listing leaves it unlisted and empty.
    const TItemList& GetChildren();
    // Frees the whole subtree and marks the directory unlisted.
    void ClearChildren();
    // The parent's path, a backslash and the name; the root's path is its name ("\").
    std::string GetPath() const;
    bool IsDirectory() const { return Kind == kindDirectory; }

    TItemList Children;
    bool Listed = false;
    TXPObject* Parent = nullptr;
    std::string Name;
    std::int32_t Size = 0;
    std::int32_t Kind = kindDirectory;
    TXModemServer* Server = nullptr;
};

// The kind the calculator's type code (the low 16 bits of the object's prologue) stands for.
std::int32_t KindOfTypeCode(std::uint16_t typeCode);

// Turns the data of a listing reply into entries: per entry a name length n, n name bytes, a
// 2-byte little-endian type code, a 3-byte little-endian size in nibbles and 2 unused bytes.
// Never reads beyond the data: an entry cut short by the end of the data is dropped.
// Entries get Server = server, no parent, unlisted; Size = (nibbles + 1) / 2.
TItemList ParseListing(std::string_view data, TXModemServer* server);

} // namespace kestrix
