// The PC's model of the calculator's directory tree: one TXPObject per directory or variable
// that a listing reported, filled lazily (a directory is listed the first time its entries are
// asked for, and keeps them until ClearChildren).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// The calculator's server keeps a listing reply within this many data bytes and leaves out,
// without a word, the entries that would not fit. An entry takes 8 bytes and its name (at most
// 255), so only a reply longer than the limit less the longest entry can have been cut.
inline constexpr std::size_t kListingReplyLimit = 10000;
inline constexpr std::size_t kLongestListingEntry = 8 + 255;
inline constexpr std::size_t kListingCutThreshold = kListingReplyLimit - kLongestListingEntry;

// Whether a listing holds every entry of its directory.
struct ListingCompleteness {
    enum State {
        Whole,     // every entry: the reply could not have been cut, or the calculator's count
                   // of its entries matched
        Cut,       // the calculator counts more entries than the reply held
        Uncounted, // the reply may have been cut, and the calculator's count could not be had
    };
    State state = Whole;
    std::size_t shown = 0; // entries in the listing
    std::size_t total = 0; // entries the calculator counts (Cut only)

    bool Complete() const { return state == Whole; }
    // "" when whole; "this listing is incomplete (N of M entries shown)", or "this listing may
    // be incomplete" when uncounted.
    std::string Text() const;
};

// What ListDir brings: the entries and whether they are all.
struct DirListing {
    TItemList entries;
    ListingCompleteness completeness;
};

class TXPObject {
public:
    TXPObject() = default;
    TXPObject(const TXPObject&) = delete;
    TXPObject& operator=(const TXPObject&) = delete;

    // Lists the directory through Server unless it is listed, then returns the entries. The
    // entries belong to this object; a failed listing leaves it unlisted and empty.
    const TItemList& GetChildren();
    // The entries as they are, without listing (empty while unlisted).
    const TItemList& Children() const { return children_; }
    // A fresh listing of the directory through Server, leaving the entries as they are (raises
    // "Error (No device connected. ...)" without a Server, and what ListDir raises).
    DirListing ListAgain() const;
    // Takes the entries of a listing (this object becomes their parent) and marks the directory
    // listed; the entries it had are freed.
    void SetChildren(TItemList entries, ListingCompleteness completeness);
    // Hands the entries over to the caller, who then owns them; the directory keeps its listed
    // state and is empty until SetChildren.
    TItemList TakeChildren();
    // Frees the entry child, when it is one of the entries.
    void RemoveChild(const TXPObject* child);
    // Frees the whole subtree and marks the directory unlisted.
    void ClearChildren();
    // The directory whose entries hold this one (nullptr for the root and a detached entry).
    TXPObject* Parent() const { return parent_; }
    // Whether the entries are from a listing (GetChildren or SetChildren since the last clear).
    bool IsListed() const { return listed_; }
    // Whether the entries are every entry of the directory (from its last listing).
    const ListingCompleteness& Completeness() const { return completeness_; }
    // The parent's path, a backslash and the name; the root's path is its name ("\").
    std::string GetPath() const;
    bool IsDirectory() const { return Kind == kindDirectory; }

    std::string Name;
    std::int32_t Size = 0;
    std::int32_t Kind = kindDirectory;
    // The calculator's type code of the entry: the low 16 bits of its object's prologue, which
    // for every prologue of the object file table is the whole prologue (ObjectTypeName names
    // it). 0 for the root.
    std::uint16_t TypeCode = 0;
    TXModemServer* Server = nullptr;

private:
    TItemList children_;
    bool listed_ = false;
    ListingCompleteness completeness_;
    TXPObject* parent_ = nullptr;
};

// The kind the calculator's type code (the low 16 bits of the object's prologue) stands for.
std::int32_t KindOfTypeCode(std::uint16_t typeCode);

// Turns the data of a listing reply into entries: per entry a name length n, n name bytes, a
// 2-byte little-endian type code, a 3-byte little-endian size in nibbles and 2 unused bytes.
// Never reads beyond the data: an entry cut short by the end of the data is dropped.
// Entries get Server = server, no parent, unlisted; Size = (nibbles + 1) / 2.
TItemList ParseListing(std::string_view data, TXModemServer* server);

// Whether a listing reply of replyBytes data bytes whose entries took parsedBytes may lack
// entries: it ends within one entry's length of the server's limit (the next entry may not
// have fitted), or bytes were left over that no whole entry holds.
bool ListingMayBeCut(std::size_t replyBytes, std::size_t parsedBytes);
// The bytes the entries take in a reply (8 + the name's length each).
std::size_t ListingBytes(const TItemList& entries);
// The calculator's count of a directory's entries, as its string: decimal digits, a trailing
// point allowed ("2000" or "2000."); nullopt for anything else.
std::optional<std::size_t> ParseEntryCount(std::string_view text);
// A listing of `shown` entries compared with the calculator's count (nullopt: no count).
ListingCompleteness CompareWithCount(std::size_t shown, std::optional<std::size_t> count);

} // namespace kestrix
