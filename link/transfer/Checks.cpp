/*
 * Computes the block checks and lays them out as bytes. Both CRCs shift right and take low bits
 * first, one by whole bytes, the other by nibbles, each through its own table. BlockCheckBytes
 * picks by mode and starts from zero.
 */
#include "link/transfer/Checks.h"

#include <string>

namespace kestrix {
namespace {

constexpr std::array<std::uint16_t, 256> MakeArcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        // For i = 128, seven plain shifts bring the set bit to position 0 and the eighth yields
        // 0xA001, as asserted below.
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
        table[i] = static_cast<std::uint16_t>(c);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kArcTable = MakeArcTable();
static_assert(kArcTable[1] == 0xC0C1 && kArcTable[128] == 0xA001 && kArcTable[255] == 0x4040);

std::uint16_t gNibbleTable[16][16];

// The nibble table is filled once before main(), so transfer threads only ever read it.
const bool gNibbleTableBuilt = (BuildNibbleCrcTable(), true);

} // namespace

void BuildNibbleCrcTable() {
    // The largest product, 15 * 0x1081 = 0xF78F, still fits in 16 bits.
    for (unsigned i = 0; i < 16; ++i)
        for (unsigned j = 0; j < 16; ++j)
            gNibbleTable[i][j] = static_cast<std::uint16_t>((i ^ j) * 0x1081);
}

const std::array<std::uint16_t, 256>& TableCrc16Table() {
    return kArcTable;
}

std::uint8_t ByteSum(std::string_view data) {
    unsigned s = 0;
    for (unsigned char b : data)
        s += b;
    return static_cast<std::uint8_t>(s);
}

// Passing the previous result as initial continues the CRC over data split into pieces.
std::uint16_t TableCrc16(std::uint16_t initial, std::string_view data) {
    unsigned crc = initial;
    for (unsigned char b : data)
        crc = (crc >> 8) ^ kArcTable[(crc ^ b) & 0xFF];
    return static_cast<std::uint16_t>(crc);
}

std::uint16_t NibbleCrc(std::string_view data) {
    (void)gNibbleTableBuilt;
    unsigned crc = 0;
    for (unsigned char b : data) {
        // Low nibble first: byte 0x01 gives 0x1081 here, then 0x0108 ^ 0x1081 = 0x1189 in the next
        // step.
        crc = (crc >> 4) ^ gNibbleTable[crc & 0xF][b & 0xF];
        crc = (crc >> 4) ^ gNibbleTable[crc & 0xF][b >> 4];
    }
    return static_cast<std::uint16_t>(crc);
}

std::string BlockCheckBytes(CheckMode mode, std::string_view data) {
    switch (mode) {
    case kCheckTableCrc: {
        const std::uint16_t crc = TableCrc16(0, data);
        return {static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8)};
    }
    case kCheckNibbleCrc: {
        const std::uint16_t crc = NibbleCrc(data);
        return {static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)};
    }
    case kCheckByteSum:
        break;
    }
    // A mode outside the enum also ends up here.
    return std::string(1, static_cast<char>(ByteSum(data)));
}

} // namespace kestrix
