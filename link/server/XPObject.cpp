/*
 * Turns listing replies into a tree of entries. ParseListing leaves Parent unset; GetChildren
 * obtains entries through Server, sets their Parent and caches them. GetPath climbs those links,
 * so they must be set before a nested directory is listed.
 */
#include "link/server/XPObject.h"

#include "link/server/XModemServer.h"
#include "support/Errors.h"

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
        // An entry takes 1 + n + 2 + 3 + 2 bytes, so n = 3 needs 11. The loop keeps i below the
        // size, so the subtraction can't wrap.
        if (data.size() - i < 8 + n)
            break; // cut short by the end of the reply: nothing trustworthy in it
        auto entry = std::make_unique<TXPObject>();
        entry->Server = server;
        entry->Name.assign(data.substr(i + 1, n));
        const auto type = static_cast<std::uint16_t>(byte(i + 1 + n) | byte(i + 2 + n) << 8);
        entry->Kind = KindOfTypeCode(type);
        const std::uint32_t nibbles =
            byte(i + 3 + n) | byte(i + 4 + n) << 8 | byte(i + 5 + n) << 16;
        // Rounds up: 5 nibbles give 3 bytes.
        entry->Size = static_cast<std::int32_t>((nibbles + 1) / 2);
        result.push_back(std::move(entry));
        i += 8 + n;
    }
    return result;
}

const TItemList& TXPObject::GetChildren() {
    if (!Listed) {
        if (!Server)
            RaiseError(kNotConnectedText);
        // Filling a local list first means a throw leaves Children and Listed untouched.
        TItemList entries = Server->ListDir(GetPath());
        for (auto& entry : entries)
            entry->Parent = this;
        Children = std::move(entries);
        Listed = true;
    }
    return Children;
}

void TXPObject::ClearChildren() {
    // Raw pointers to the entries dangle after this.
    Children.clear();
    Listed = false;
}

std::string TXPObject::GetPath() const {
    return Parent ? Parent->GetPath() + "\\" + Name : Name;
}

} // namespace kestrix
