/*
 * Builds the directory tree from listing replies and judges whether a reply held everything.
 * ParseListing makes detached entries from raw bytes, ListingBytes and ListingMayBeCut tell
 * whether some may be missing, and CompareWithCount settles that against a count read by
 * ParseEntryCount. In the tree, GetChildren lists a directory on first use through ListAgain and
 * stores the result with SetChildren, which sets the parent links that GetPath climbs.
 */
#include "link/server/XPObject.h"

#include "link/server/XModemServer.h"
#include "support/Errors.h"

#include <algorithm>

namespace kestrix {

std::int32_t KindOfTypeCode(std::uint16_t typeCode) {
    switch (typeCode) {
    case 0x2A96:
        return kindDirectory;
    case 0x2D9D:
    case 0x2DCC:
        return kindProgram;
    default:
        return kindData;
    }
}

TItemList ParseListing(std::string_view data, TXModemServer* server) {
    TItemList result;
    auto byte = [&](size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at]));
    };
    for (size_t i = 0; i < data.size();) {
        const size_t n = byte(i);
        // For a 2-byte name this asks for 10 bytes. i is below data.size() here, so the
        // subtraction cannot wrap, and passing the test keeps the reads below in bounds.
        if (data.size() - i < 8 + n)
            break; // cut short by the end of the reply: nothing trustworthy in it
        auto entry = std::make_unique<TXPObject>();
        entry->Server = server;
        entry->Name.assign(data.substr(i + 1, n));
        const auto type = static_cast<std::uint16_t>(byte(i + 1 + n) | byte(i + 2 + n) << 8);
        entry->Kind = KindOfTypeCode(type);
        entry->TypeCode = type;
        const std::uint32_t nibbles =
            byte(i + 3 + n) | byte(i + 4 + n) << 8 | byte(i + 5 + n) << 16;
        // Two nibbles make a byte and an odd one rounds up: 5 nibbles give 3 bytes.
        entry->Size = static_cast<std::int32_t>((nibbles + 1) / 2);
        result.push_back(std::move(entry));
        i += 8 + n;
    }
    return result;
}

bool ListingMayBeCut(std::size_t replyBytes, std::size_t parsedBytes) {
    // The threshold is 10000 - 263 = 9737: at exactly that length the longest entry would still
    // have fitted, so only 9738 bytes and up are in doubt.
    return replyBytes > kListingCutThreshold || parsedBytes != replyBytes;
}

std::size_t ListingBytes(const TItemList& entries) {
    std::size_t bytes = 0;
    for (const auto& e : entries)
        bytes += 8 + e->Name.size();
    return bytes;
}

std::optional<std::size_t> ParseEntryCount(std::string_view text) {
    if (text.ends_with('.'))
        text.remove_suffix(1);
    // A directory holds far fewer entries than this; more digits are no count.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    std::size_t count = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // At most nine digits reach 999999999, so this cannot overflow even a 32-bit size_t.
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    return count;
}

ListingCompleteness CompareWithCount(std::size_t shown, std::optional<std::size_t> count) {
    ListingCompleteness c;
    c.shown = shown;
    // A count below the entries in hand contradicts the listing, so it is treated like no count.
    // Equal numbers match neither branch and keep the default Whole.
    if (!count || *count < shown) {
        c.state = ListingCompleteness::Uncounted;
    } else if (*count > shown) {
        c.state = ListingCompleteness::Cut;
        c.total = *count;
    }
    return c;
}

std::string ListingCompleteness::Text() const {
    switch (state) {
    case Whole:
        break;
    case Cut:
        return "this listing is incomplete (" + std::to_string(shown) + " of " +
               std::to_string(total) + " entries shown)";
    case Uncounted:
        return "this listing may be incomplete";
    }
    return {};
}

const TItemList& TXPObject::GetChildren() {
    if (!listed_) {
        // If this raises, listed_ is still false, so the next call lists again.
        DirListing listing = ListAgain();
        SetChildren(std::move(listing.entries), listing.completeness);
    }
    return children_;
}

DirListing TXPObject::ListAgain() const {
    if (!Server)
        RaiseError(kNotConnectedText);
    return Server->ListDir(GetPath());
}

void TXPObject::SetChildren(TItemList entries, ListingCompleteness completeness) {
    for (auto& entry : entries)
        entry->parent_ = this;
    children_ = std::move(entries);
    completeness_ = completeness;
    listed_ = true;
}

TItemList TXPObject::TakeChildren() {
    TItemList taken = std::move(children_);
    children_.clear();
    return taken;
}

void TXPObject::RemoveChild(const TXPObject* child) {
    // Only addresses are compared, so child itself is not dereferenced.
    const auto at = std::find_if(children_.begin(), children_.end(),
                                 [child](const auto& entry) { return entry.get() == child; });
    if (at != children_.end())
        children_.erase(at);
}

void TXPObject::ClearChildren() {
    children_.clear();
    completeness_ = {};
    listed_ = false;
}

std::string TXPObject::GetPath() const {
    // The recursion ends at the entry without a parent: with the root named "\", a directory A and
    // its entry B, B's path is \\A\B.
    return parent_ ? parent_->GetPath() + "\\" + Name : Name;
}

} // namespace kestrix
