// The block transfers: one PC file (or one object's bytes) moved in XModem-style blocks over a
// port that the connection object lends to the job for the length of the transfer.
//
// On the line:
//
//     header (SOH: 128 data bytes, STX: 1024) | block number | 255 - number | data | check
//
// Block numbers start at 1 and run modulo 256; there is no header block with a name or a size.
// The receiver picks the check with its start byte: 'C' -> CRC-16/ARC (2 bytes, low byte first),
// NAK -> 8-bit sum (1 byte), 'D' -> CRC-16/KERMIT (2 bytes, high byte first). The sender ends
// with EOT until it is acknowledged. Our receiver asks for the 8-bit sum unless its creator
// asks for a CRC; a sender that does not answer the CRC request within three tries gets NAK
// (the sum) after all, as XModem-CRC receivers do.
//
// What the receiver takes as the end or a cancel. A header byte lost on the line makes the next
// byte the header: block 4's number reads as EOT, block 24's as CAN. So an EOT counts only when
// the line stays quiet behind it, and a CAN only when a second CAN or silence follows; anything
// else is noise that is drained and answered with NAK. With a size known, the EOT after the
// whole object is the end at once (nothing else can follow it); a copy that ends short of it
// fails ("cut short"), and a sender that runs more than one block past the expected
// size is cancelled; without one, the received bytes are capped at kMemoryModeLimit.
//
// A lost ACK. A sender that missed the ACK of a block sends the same block again; the receiver
// acknowledges a whole, well-checked block with the number of the one it just accepted and
// drops it, as XModem receivers do, so one lost ACK costs one block's time. A sender that
// repeats one block more than ten times is given up on.
//
// Jobs. Each object is a BlockJob (link/transfer/TransferJob.h): it does one transfer on the thread
// that calls Run, usually a TransferThread's, reports through TransferEvents and returns a
// TransferOutcome.
//
// A stop request is honoured at fixed points, where the run then fails with the connection
// error: the sender after every answer to a block, before every EOT and for every byte that is
// not a start byte; the receiver before every header byte. A failing sender writes CAN x3,
// a failing receiver CAN x4, and both pause 2 s so that the calculator sees the end.
//
// Files. The sender reads the file as it goes. The receiver in file mode writes to a hidden
// temporary file beside the target (".name.kestrix-XXXXXX") and renames it over the target only
// when the transfer succeeded: a failed or cancelled receive leaves an existing target as it
// was and no partial file behind. A failed write to that file ends the transfer.
#pragma once

#include "link/serial/Serial.h"
#include "link/transfer/Checks.h"
#include "link/transfer/ControlBytes.h"
#include "link/transfer/TransferJob.h"

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

namespace kestrix {

inline constexpr int kSmallBlock = 128;
inline constexpr int kLargeBlock = 1024;

// Expected size that makes the receiver keep the bytes in memory instead of writing a file.
inline constexpr std::int32_t kMemoryMode = 0x7FFFFFFF;

// Memory mode keeps at most this much: the largest object a listing can describe (0xFFFFFF
// nibbles) with its 8-byte header, plus one block of padding.
inline constexpr long long kMemoryModeLimit = 8 + 8388608 + 1024;

// The value of the padding of a file shorter than one block. Every later short block is padded
// with the tail of the block before it; the calculator drops padding by walking the object.
inline constexpr char kFirstPadding = 0x1A;

// One block as it goes on the line: the header by the data length (128 -> SOH, otherwise STX),
// blockCounter modulo 256, its complement, the data and the check bytes of the mode.
std::string BuildBlock(CheckMode mode, std::uint32_t blockCounter, std::string_view data);

// A rate in Kbyte/s from bytes per second: one decimal below 10 Kbyte/s ("0.9", "9.9"), whole
// Kbytes from 10 on ("10", "2048"); truncated, never rounded up.
std::string KbyteRate(long long bytesPerSecond);

// The progress text for done of total bytes, elapsedMs after the start:
//   total below 10000:  done "/" total " bytes\r\n(" done*100/total "%)\r\n" rate " byte/s"
//   otherwise:          done/1024 "/" total/1024 " Kbytes\r\n(" (done-1)*100/total "%)\r\n"
//                       KbyteRate(rate) " Kbyte/s"
// with rate = done / (whole seconds + 1), every division truncating toward zero.
// Empty when total is not above zero (no progress is reported then).
std::string ProgressText(long long done, long long total, long long elapsedMs);

// The closing text of a transfer: the last path component of fileName, then " sent at " (or
// " Received at "), then KbyteRate(bytes / (whole seconds + 1)), then " Kbyte/s".
enum class TransferDirection { Sent, Received };
std::string FinalRateText(const std::string& fileName, TransferDirection direction, long long bytes,
                          long long elapsedMs);

// What the sender knows before it starts.
struct SendOptions {
    // The receiver's start byte, when the creator has already read it (it came as the answer
    // to the put's name packet, whose ACK was lost): the sender does not wait for another.
    // A NAK there may also have been the calculator refusing the packet, still waiting for it;
    // then block 1 is refused as a bad packet, and after kPacketNakRefusals refusals the sender
    // gives up (CAN) before the calculator reads blocks as commands.
    char startByte = 0;
};
inline constexpr int kPacketNakRefusals = 3;

// Sends the PC file fileName to the calculator. smallBlocks: every block has 128 data bytes;
// otherwise 1024-byte blocks while at least 1024 bytes remain, then 128-byte blocks.
class TYModemTX final : public BlockJob {
public:
    TYModemTX(PortHandle port, std::string fileName, bool smallBlocks, SendOptions options = {});

private:
    class Source; // the PC file being sent

    void Transfer(std::stop_token stop, const TransferEvents& events,
                  TransferOutcome& outcome) override;
    // The receiver's start byte, which chooses the check.
    CheckMode WaitForStart(std::stop_token stop);
    // Every block of the file, each acknowledged.
    void SendBlocks(std::stop_token stop, const TransferEvents& events, TransferOutcome& outcome,
                    Source& source, std::chrono::steady_clock::time_point start);
    // One block, until the receiver accepts it. afterPacketNak: block 1 after a start NAK that
    // answered the name packet (SendOptions).
    void SendBlock(std::stop_token stop, const TransferEvents& events, TransferOutcome& outcome,
                   const std::string& block, bool afterPacketNak);
    // EOT until the receiver acknowledges it.
    void SendEnd(std::stop_token stop);

    bool smallBlocks_;
    SendOptions options_;
};

// What a receiver asks of the sender and of the copy.
struct ReceiveOptions {
    // The check asked for first. kCheckTableCrc ('C') and kCheckNibbleCrc ('D') fall back to
    // the sum (NAK) when the sender does not start within kCrcStartTries requests.
    CheckMode check = kCheckByteSum;
    // File mode: a copy that ends with fewer bytes than this fails as cut short (0: no check).
    // Once this many have arrived the object is whole, and the EOT that follows is the end:
    // it is acknowledged at once, without waiting for the quiet line behind it.
    long long requiredSize = 0;
};
inline constexpr int kCrcStartTries = 3;
// How long each CRC request waits for the first block before it is repeated.
inline constexpr int kCrcStartWaitMs = 1000;

// Receives one file from the calculator. File mode writes at most expectedSize bytes to
// fileName; expectedSize kMemoryMode keeps every accepted block, padding included, in the
// outcome's data and touches no file (fileName then only names the transfer in its texts). The
// outcome's mode is the check the blocks came with.
class TYModemRX final : public BlockJob {
public:
    TYModemRX(PortHandle port, std::string fileName, std::int32_t expectedSize,
              ReceiveOptions options = {});

private:
    struct Output; // the temporary file in file mode

    void Transfer(std::stop_token stop, const TransferEvents& events,
                  TransferOutcome& outcome) override;
    void Receive(std::stop_token stop, const TransferEvents& events, TransferOutcome& outcome,
                 Output& out);
    // One block after its header byte: the expected one is stored and acknowledged; a whole
    // repeat of the one before (the sender missed our ACK) is dropped, for the caller to
    // acknowledge; anything else is refused with NAK after the line is drained.
    enum class BlockAnswer { Accepted, Repeat, Rejected };
    BlockAnswer ReceiveBlock(const TransferEvents& events, TransferOutcome& outcome, int length,
                             std::uint32_t blockCounter, Output& out);
    // Whether nothing follows within ms (an EOT); whether a CAN follows or nothing (a CAN).
    // Both set the read time-out to restoreMs again.
    bool LineStaysQuiet(int ms, int restoreMs);
    bool CancelConfirmed(int restoreMs);
    // File mode with a required size: all of it has arrived.
    bool WholeObjectArrived(long long receivedBytes) const;

    bool MemoryMode() const { return expectedSize_ == kMemoryMode; }

    std::int32_t expectedSize_;
    ReceiveOptions options_;
    bool clockStarted_ = false;
    std::chrono::steady_clock::time_point start_{};
};

} // namespace kestrix
