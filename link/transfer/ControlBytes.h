// The control bytes the PC side writes and reads: the block protocol's, and the acknowledgement
// and refusal of the server's command packets (the same ACK and NAK).
#pragma once

namespace kestrix {

inline constexpr char kSOH = 0x01; // header of a block with 128 data bytes
inline constexpr char kSTX = 0x02; // header of a block with 1024 data bytes
inline constexpr char kEOT = 0x04; // end of transfer, sender to receiver
inline constexpr char kACK = 0x06; // block, EOT or command packet accepted
inline constexpr char kNAK = 0x15; // start request for the 8-bit sum; block or packet rejected
inline constexpr char kCAN = 0x18; // cancel
inline constexpr char kStartTableCrc = 'C';
inline constexpr char kStartNibbleCrc = 'D';

} // namespace kestrix
