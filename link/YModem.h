// The block transfer threads: one PC file (or one object's bytes) moved in XModem-style blocks
// over a port that the connection object lends to the thread for the length of the transfer.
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
// Threads. Each object starts its thread at once, runs one transfer and ends. It reports through
// TransferEvents that Notify hands to the creator's main thread with the Synchronizer, blocking
// until they have been delivered; ekFinished is the last event of every run, successful or not.
// The creator therefore has to keep delivering until Finished() holds, after a Cancel too
// (the thread still raises ekError and ekFinished). The pattern:
//
//     TYModemTX thread(port, path, callback, smallBlocks,
//                      [&](const auto& fn) { host.Synchronize(fn); });
//     host.ExecuteStatus(caption, true);     // returns on ekFinished, or early on Cancel
//     thread.RequestStop();                  // harmless when the run has already ended
//     host.WaitUntil([&] { return thread.Finished(); });
//     thread.Join();
//     ... thread.Succeeded(), thread.Data() ...
//
// Destroying a thread object requests the stop and joins, so it blocks while the thread waits
// in Notify for a main thread that does not deliver: wait for Finished() first.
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

#include "Checks.h"
#include "ControlBytes.h"
#include "Serial.h"
#include "TransferEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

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

// Runs a call on the creator's main thread and returns when it has run.
using Synchronizer = std::function<void(const std::function<void()>&)>;

// One block as it goes on the line: the header by the data length (128 -> SOH, otherwise STX),
// blockCounter modulo 256, its complement, the data and the check bytes of the mode.
std::string BuildBlock(CheckMode mode, std::uint32_t blockCounter, std::string_view data);

// The progress text for done of total bytes, elapsedMs after the start:
//   total below 10000:  done "/" total " bytes\r\n(" done*100/total "%)\r\n" rate " byte/s"
//   otherwise:          done/1024 "/" total/1024 " Kbytes\r\n(" (done-1)*100/total "%)\r\n"
//                       rate/1024 " Kbyte/s"
// with rate = done / (whole seconds + 1), every division truncating toward zero.
// Empty when total is not above zero (no progress is reported then).
std::string ProgressText(long long done, long long total, long long elapsedMs);

// The closing text of a transfer: the last path component of fileName, then " sent at " (or
// " Received at "), then bytes / (whole seconds + 1) / 1024, then " Kbyte/s".
enum class TransferDirection { Sent, Received };
std::string FinalRateText(const std::string& fileName, TransferDirection direction, long long bytes,
                          long long elapsedMs);

// What both threads share: the event hand-over, the stop request and the results.
class TBlockThread {
public:
    TBlockThread(const TBlockThread&) = delete;
    TBlockThread& operator=(const TBlockThread&) = delete;

    // Asks the run to stop at its next check point. Any thread; harmless after the end.
    void RequestStop();
    // True once the run has raised ekFinished and returned.
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // Waits for the thread to end. Deliver its events meanwhile (see above).
    void Join();
    // True only when the other side acknowledged the end of the transfer. Read after Finished().
    bool Succeeded() const { return succeeded_.load(std::memory_order_acquire); }
    // The text of the error that ended a failed run (also its last ekError event); empty when
    // the run succeeded. Read after Finished().
    const std::string& Failure() const { return failure_; }
    // True when the run ended with the connection error (a broken line, a peer that stopped
    // answering, a stop request): the creator's connection counts as lost. Read after
    // Finished().
    bool LineLost() const { return lineLost_; }
    // How many times a block had to come again: a block the receiver refused (or, receiving,
    // a header byte that was noise, a block that repeated the one before). Any at all in the
    // 8-bit sum mode means a noisy line, where two errors in one block can cancel out in the
    // sum. Read after Finished().
    int RetriedBlocks() const { return retriedBlocks_; }
    // The check of the transfer's blocks. Read after Finished().
    CheckMode Mode() const { return mode_; }

protected:
    TBlockThread(PortHandle port, std::string fileName, TransferEventCallback event,
                 Synchronizer sync);
    ~TBlockThread();

    // Starts the run; derived constructors call it once all their fields are set. When body
    // throws, the run ends as every failed transfer does: the error event, cancelBytes CAN
    // bytes to the other side, and a pause so that the calculator sees the end. ekFinished is
    // the last event of every run.
    void Start(int cancelBytes, std::function<void(std::stop_token)> body);
    // Derived destructors stop and join before their own fields go away.
    void StopAndJoin();

    // Hands one event to the main thread and waits until it has been delivered. An unset
    // callback drops it; an unset synchronizer calls the callback on this thread.
    void Notify(const std::string& text, int kind, long long position = 0, long long max = 0,
                int spare = 0);
    // Raises ekProgress with ProgressText; nothing when total is not above zero.
    void ReportProgress(long long done, long long total,
                        std::chrono::steady_clock::time_point start);
    // Notify for the failure handlers: a host that throws must not stop the clean-up.
    void NotifyQuietly(const std::string& text, int kind);
    // Remembers a connection error among the failures of the run (LineLost).
    void NoteLineLost(const std::exception& e);
    // The thread's whole run (see Start).
    void Run(std::stop_token stop, int cancelBytes,
             const std::function<void(std::stop_token)>& body);

    PortHandle port_;
    std::string fileName_;
    TransferEventCallback event_;
    Synchronizer sync_;
    std::atomic<bool> succeeded_{false};
    std::atomic<bool> finished_{false};
    std::string failure_;
    bool lineLost_ = false;
    int retriedBlocks_ = 0;
    CheckMode mode_ = kCheckByteSum;

private:
    std::jthread thread_;
};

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
class TYModemTX : public TBlockThread {
public:
    TYModemTX(PortHandle port, std::string fileName, TransferEventCallback event, bool smallBlocks,
              Synchronizer sync, SendOptions options = {});
    ~TYModemTX();

    // The receiver has sent its start byte: from here on it may store something, also when
    // the transfer fails (it stores what it got when noise reads as an EOT). Read after
    // Finished().
    bool Started() const { return started_; }
    // Every block was acknowledged and the end of transfer was sent: a failure from here on is
    // an EOT that was never acknowledged, although the receiver may have stored everything.
    // Read after Finished().
    bool AllBlocksSent() const { return allBlocksSent_; }

private:
    class Source; // the PC file being sent

    void Transfer(std::stop_token stop);
    // The receiver's start byte, which chooses the check.
    CheckMode WaitForStart(std::stop_token stop);
    // Every block of the file, each acknowledged.
    void SendBlocks(std::stop_token stop, CheckMode mode, Source& source,
                    std::chrono::steady_clock::time_point start);
    // One block, until the receiver accepts it. afterPacketNak: block 1 after a start NAK that
    // answered the name packet (SendOptions).
    void SendBlock(std::stop_token stop, const std::string& block, bool afterPacketNak);
    // EOT until the receiver acknowledges it.
    void SendEnd(std::stop_token stop);

    bool smallBlocks_;
    SendOptions options_;
    bool started_ = false;
    bool allBlocksSent_ = false;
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
// fileName; expectedSize kMemoryMode keeps every accepted block, padding included, in Data()
// and touches no file (fileName then only names the transfer in its texts).
class TYModemRX : public TBlockThread {
public:
    TYModemRX(PortHandle port, std::string fileName, TransferEventCallback event,
              std::int32_t expectedSize, Synchronizer sync, ReceiveOptions options = {});
    ~TYModemRX();

    // Memory mode: the data of the blocks accepted so far, in order. Read after Finished().
    const std::string& Data() const { return data_; }
    // Mode() is the check the blocks came with (the sum after a CRC request went unanswered).
    // The errno of a failure of the PC file (open, write, rename), 0 when the file did not
    // fail. Read after Finished(): a full disk (ENOSPC) is worth telling apart.
    int FileError() const { return fileError_; }

private:
    struct Output; // the temporary file in file mode

    void Transfer(std::stop_token stop, Output& out);
    bool ReceiveBlock(int length, std::uint32_t blockCounter, Output& out);
    // Whether nothing follows within ms (an EOT); whether a CAN follows or nothing (a CAN).
    // Both set the read time-out to restoreMs again.
    bool LineStaysQuiet(int ms, int restoreMs);
    bool CancelConfirmed(int restoreMs);
    // File mode with a required size: all of it has arrived.
    bool WholeObjectArrived() const;

    bool MemoryMode() const { return expectedSize_ == kMemoryMode; }

    std::int32_t expectedSize_;
    ReceiveOptions options_;
    int fileError_ = 0;
    std::string data_;
    long long receivedBytes_ = 0;
    bool clockStarted_ = false;
    std::chrono::steady_clock::time_point start_{};
};

} // namespace kestrix
