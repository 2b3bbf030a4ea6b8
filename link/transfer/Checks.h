// Block checks: the three check values that protect data on the serial line.
//
//   ByteSum     8-bit additive sum: every command packet, and file blocks in check mode 1.
//   TableCrc16  CRC-16/ARC (poly 0x8005 reflected, no final xor): file blocks in check mode 0.
//   NibbleCrc   CRC-16/KERMIT computed four bits at a time: file blocks in check mode 2.
//
// All are pure functions of a byte string, safe to call from any thread once the nibble table
// has been built (it is built during static initialisation of this library, before main()).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrix {

// The receiver chooses the check mode with its start byte: 'C' -> 0, NAK -> 1, 'D' -> 2.
enum CheckMode : int {
    kCheckTableCrc = 0,
    kCheckByteSum = 1,
    kCheckNibbleCrc = 2,
};

std::uint8_t ByteSum(std::string_view data);
std::uint16_t TableCrc16(std::uint16_t initial, std::string_view data);
std::uint16_t NibbleCrc(std::string_view data);

// Fills the 16 x 16 nibble table; idempotent. Runs automatically at program start.
void BuildNibbleCrcTable();

// The constant CRC-16/ARC table, exposed for tests.
const std::array<std::uint16_t, 256>& TableCrc16Table();

// The check bytes of a block as a sender puts them on the line: mode 0 low byte first,
// mode 1 the single sum byte, mode 2 high byte first.
std::string BlockCheckBytes(CheckMode mode, std::string_view data);

} // namespace kestrix
