// Fuzzes the directory listing parser. ASan catches any read beyond the reply; the harness
// checks that the entries are exactly the reply read from its start: for each entry the name
// length byte, the name, the type code (through the kind it stands for), the 3-byte nibble
// count (through the size) and two unused bytes, back to back, and that parsing stopped only
// where the next entry would have been cut short by the end of the reply.
#include "link/server/XPObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // A private copy of exactly `size` bytes, so that ASan sees the end of the reply.
    const auto copy = std::make_unique<char[]>(size == 0 ? 1 : size);
    if (size > 0)
        std::memcpy(copy.get(), bytes, size);
    const std::string_view reply(copy.get(), size);

    // A server pointer that is never followed: it is only handed on to the entries.
    static char marker;
    auto* const server = reinterpret_cast<kestrix::TXModemServer*>(&marker);
    const kestrix::TItemList entries = kestrix::ParseListing(reply, server);

    const auto at = [&](std::size_t offset) -> std::uint32_t {
        return static_cast<unsigned char>(reply[offset]);
    };
    std::size_t offset = 0;
    for (const auto& entry : entries) {
        if (!entry || offset >= size)
            std::abort();
        const std::size_t n = at(offset);
        if (size - offset < 8 + n)
            std::abort(); // an entry made from a cut-short record
        if (entry->Name != reply.substr(offset + 1, n))
            std::abort();
        const auto type = static_cast<std::uint16_t>(at(offset + 1 + n) | at(offset + 2 + n) << 8);
        if (entry->Kind != kestrix::KindOfTypeCode(type))
            std::abort();
        const std::uint32_t nibbles =
            at(offset + 3 + n) | at(offset + 4 + n) << 8 | at(offset + 5 + n) << 16;
        if (entry->Size != static_cast<std::int32_t>((nibbles + 1) / 2) || entry->Size < 0)
            std::abort();
        if (entry->Server != server || entry->Parent() != nullptr || entry->IsListed() ||
            !entry->Children().empty())
            std::abort();
        offset += 8 + n;
    }
    // Whatever is left is less than one whole record.
    if (offset < size && size - offset >= 8 + at(offset))
        std::abort();
    return 0;
}
