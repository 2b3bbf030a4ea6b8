#include "link/transfer/YModem.h"

#include "support/Errors.h"
#include "support/Utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {
namespace {

using Clock = std::chrono::steady_clock;

// Every exchange of a block transfer waits up to 2 s for the other side.
constexpr int kReadTimeoutMs = 2000;
constexpr int kQueueBytes = 2048;
// Non-start bytes (time-outs included) the sender accepts before it gives up.
constexpr int kStartAttempts = 6;
// Refusals of one block, and EOTs, before the sender gives up.
constexpr int kSendRetries = 10;
// Unusable header bytes for one block before the receiver gives up.
constexpr int kHeaderRetries = 5;
// Repeats of the block just accepted (each one acknowledged again) before the receiver gives
// up: a sender whose ACKs keep getting lost gives up after as many sendings of one block.
constexpr int kRepeatLimit = kSendRetries;
// After silence the sender gives a slow calculator a moment before it sends the block again.
constexpr auto kSilencePause = std::chrono::milliseconds(800);
long long ElapsedMs(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// One byte from the line; 0 when nothing arrived within the read time-out.
unsigned char ReadByte(PortHandle port) {
    std::string buffer(1, '\0');
    ReadPort(port, buffer);
    return static_cast<unsigned char>(buffer[0]);
}

void WriteByte(PortHandle port, char byte) {
    WritePort(port, std::string(1, byte));
}

[[noreturn]] void RaiseOpenError(const std::string& fileName, int code) {
    RaiseError("Unable to open file " + fileName + " " + std::to_string(code));
}

[[noreturn]] void RaiseWriteError(const std::string& fileName, int code) {
    RaiseError("Cannot write to file " + fileName + " " + std::to_string(code));
}

} // namespace

std::string BuildBlock(CheckMode mode, std::uint32_t blockCounter, std::string_view data) {
    const auto number = static_cast<unsigned char>(blockCounter & 0xFF);
    std::string block;
    block.reserve(data.size() + 5);
    block += data.size() == static_cast<size_t>(kSmallBlock) ? kSOH : kSTX;
    block += static_cast<char>(number);
    block += static_cast<char>(255 - number);
    block.append(data);
    block += BlockCheckBytes(mode, data);
    return block;
}

std::string KbyteRate(long long bytesPerSecond) {
    // Tenths of a Kbyte, truncated like every other division of these texts: 960 byte/s (a
    // 9600 baud line) reads 0.9, not 0.
    const long long tenths = bytesPerSecond * 10 / 1024;
    if (tenths >= 100)
        return std::to_string(tenths / 10);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string ProgressText(long long done, long long total, long long elapsedMs) {
    if (total <= 0)
        return {};
    const long long rate = done / (elapsedMs / 1000 + 1);
    if (total < 10000)
        return std::to_string(done) + "/" + std::to_string(total) + " bytes\r\n(" +
               std::to_string(done * 100 / total) + "%)\r\n" + std::to_string(rate) + " byte/s";
    // The Kbytes form takes the percentage from done - 1, so a finished total shows 99%.
    return std::to_string(done / 1024) + "/" + std::to_string(total / 1024) + " Kbytes\r\n(" +
           std::to_string((done - 1) * 100 / total) + "%)\r\n" + KbyteRate(rate) + " Kbyte/s";
}

std::string FinalRateText(const std::string& fileName, TransferDirection direction, long long bytes,
                          long long elapsedMs) {
    const long long rate = bytes / (elapsedMs / 1000 + 1);
    return LastPathComponent(fileName) +
           (direction == TransferDirection::Sent ? " sent at " : " Received at ") +
           KbyteRate(rate) + " Kbyte/s";
}

// ---------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------
// Sender

// The PC file being sent, open for reading. A device or a fifo would block or never end; only
// a regular file is sent.
class TYModemTX::Source {
public:
    explicit Source(const std::string& fileName) {
        fd_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            RaiseOpenError(fileName, errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            Refuse(fileName, errno);
        if (!S_ISREG(st.st_mode))
            Refuse(fileName, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        size_ = st.st_size;
    }
    ~Source() { ::close(fd_); }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    long long Size() const { return size_; }

    // Up to length bytes into buffer; fewer only at the end of the file.
    size_t Read(std::string& buffer, size_t length) {
        const long got = ReadFully(fd_, buffer.data(), length);
        if (got < 0)
            RaiseError("Cannot read from file " + std::to_string(errno));
        return static_cast<size_t>(got);
    }

private:
    [[noreturn]] void Refuse(const std::string& fileName, int code) {
        ::close(fd_);
        RaiseOpenError(fileName, code);
    }

    int fd_ = -1;
    long long size_ = 0;
};

TYModemTX::TYModemTX(PortHandle port, std::string fileName, bool smallBlocks, SendOptions options)
    : BlockJob(port, std::move(fileName), 3)
    , smallBlocks_(smallBlocks)
    , options_(options) {}

void TYModemTX::Transfer(std::stop_token stop, const TransferEvents& events,
                         TransferOutcome& outcome) {
    SetupPortBuffers(port_, kQueueBytes, kQueueBytes);
    SetPortTimeouts(port_, kReadTimeoutMs, 0);
    events.Notify("Connecting ...", EventKind::Status);
    outcome.mode = WaitForStart(stop);
    outcome.started = true;
    Source source(fileName_);
    const Clock::time_point start = Clock::now();
    events.Notify("Copying " + fileName_, EventKind::Status);
    SendBlocks(stop, events, outcome, source, start);
    events.Notify(
        FinalRateText(fileName_, TransferDirection::Sent, source.Size(), ElapsedMs(start)),
        EventKind::Status);
    outcome.allBlocksSent = true;
    SendEnd(stop);
    outcome.end = TransferEnd::Done;
}

CheckMode TYModemTX::WaitForStart(std::stop_token stop) {
    // Anything but a start byte (a time-out reads as 0) is counted; a calculator that never
    // starts costs six time-outs.
    for (int others = 0;; ++others) {
        const char c = others == 0 && options_.startByte ? options_.startByte
                                                         : static_cast<char>(ReadByte(port_));
        if (c == kNAK)
            return kCheckByteSum;
        if (c == kStartTableCrc)
            return kCheckTableCrc;
        if (c == kStartNibbleCrc)
            return kCheckNibbleCrc;
        if (c == kCAN || others + 1 >= kStartAttempts || stop.stop_requested())
            RaiseConnectionError();
    }
}

void TYModemTX::SendBlocks(std::stop_token stop, const TransferEvents& events,
                           TransferOutcome& outcome, Source& source, Clock::time_point start) {
    // The buffer keeps what the previous block left in it: a short final block is padded with
    // the tail of the block before it.
    std::string buffer(kLargeBlock, kFirstPadding);
    // A start NAK that answered the name packet may have been a refusal of the packet.
    const bool packetNak = options_.startByte == kNAK;
    int blockLength = smallBlocks_ ? kSmallBlock : kLargeBlock;
    long long bytesSent = 0;
    for (std::uint32_t blockCounter = 1;; ++blockCounter) {
        if (source.Size() - bytesSent < kLargeBlock)
            blockLength = kSmallBlock;
        if (source.Read(buffer, static_cast<size_t>(blockLength)) == 0)
            return;
        events.ReportProgress(bytesSent, source.Size(), start);
        SendBlock(
            stop, events, outcome,
            BuildBlock(outcome.mode, blockCounter, std::string_view(buffer.data(), blockLength)),
            blockCounter == 1 && packetNak);
        bytesSent += blockLength;
        outcome.bytes = bytesSent;
    }
}

void TYModemTX::SendBlock(std::stop_token stop, const TransferEvents& events,
                          TransferOutcome& outcome, const std::string& block, bool afterPacketNak) {
    for (int retries = 0, naks = 0;;) {
        WritePort(port_, block);
        const char answer = static_cast<char>(ReadByte(port_));
        if (stop.stop_requested())
            RaiseConnectionError();
        if (answer == kACK)
            return;
        if (answer == 0) {
            if (++retries > kSendRetries)
                RaiseConnectionError();
            std::this_thread::sleep_for(kSilencePause);
        } else if (answer == kNAK) {
            if (++retries > kSendRetries || (afterPacketNak && ++naks >= kPacketNakRefusals))
                RaiseConnectionError();
        } else if (answer == kCAN) {
            RaiseConnectionError();
        } else {
            // Line noise or a confused calculator: let it settle, then try again for free.
            DrainPort(port_, kReadTimeoutMs, 0);
        }
        ++outcome.retriedBlocks;
        events.Notify(kConnectionErrorText, EventKind::Error);
    }
}

void TYModemTX::SendEnd(std::stop_token stop) {
    for (int sent = 0;;) {
        if (stop.stop_requested() || ++sent > kSendRetries)
            RaiseConnectionError();
        WriteByte(port_, kEOT);
        if (static_cast<char>(ReadByte(port_)) == kACK)
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Receiver

// The file being received: a hidden temporary file beside the target, renamed over it only
// after a successful transfer, so that a failure never destroys the file that was there.
struct TYModemRX::Output {
    std::string fileName; // as the caller gave it, for the texts
    std::string target;   // where the file ends up (a symbolic link is followed)
    std::string temp;     // the temporary file; empty when none exists
    int fd = -1;
    int error = 0; // the errno of the failure, for the creator

    ~Output() { Discard(); }

    [[noreturn]] void OpenFailed(int code) {
        error = code;
        RaiseOpenError(fileName, code);
    }
    [[noreturn]] void WriteFailed(int code) {
        error = code;
        RaiseWriteError(fileName, code);
    }

    void Open(const std::string& name) {
        fileName = name;
        target = name;
        if (char* real = ::realpath(name.c_str(), nullptr)) {
            target = real;
            ::free(real);
        }
        struct stat st {};
        const bool exists = ::stat(target.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode))
            OpenFailed(EISDIR);
        // Replacing a file that could not be written in place would go around its protection.
        if (exists && ::access(target.c_str(), W_OK) != 0)
            OpenFailed(errno);

        const auto slash = target.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        if (base.empty())
            OpenFailed(EISDIR);
        std::random_device random;
        static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = (slash == std::string::npos ? "" : dir) + "." + base;
            candidate += ".kestrix-";
            for (int i = 0; i < 6; ++i)
                candidate += kDigits[random() % (sizeof kDigits - 1)];
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                temp = candidate;
                break;
            }
            if (errno != EEXIST)
                OpenFailed(errno);
        }
        if (fd < 0)
            OpenFailed(EEXIST);
        if (exists)
            ::fchmod(fd, st.st_mode & 07777);
    }

    void Write(const char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                WriteFailed(n < 0 ? errno : ENOSPC);
            data += n;
            size -= static_cast<size_t>(n);
        }
    }

    void Commit() {
        if (::fsync(fd) != 0)
            WriteFailed(errno);
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0)
            WriteFailed(errno);
        if (::rename(temp.c_str(), target.c_str()) != 0)
            WriteFailed(errno);
        temp.clear();
    }

    void Discard() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!temp.empty())
            ::unlink(temp.c_str());
        temp.clear();
    }
};

TYModemRX::TYModemRX(PortHandle port, std::string fileName, std::int32_t expectedSize,
                     ReceiveOptions options)
    : BlockJob(port, std::move(fileName), 4)
    , expectedSize_(expectedSize)
    , options_(options) {}

void TYModemRX::Transfer(std::stop_token stop, const TransferEvents& events,
                         TransferOutcome& outcome) {
    // A failed or cancelled receive leaves no partial file (Output's destructor).
    Output out;
    try {
        Receive(stop, events, outcome, out);
    } catch (...) {
        outcome.fileError = out.error;
        throw;
    }
}

namespace {

char StartByte(CheckMode mode) {
    switch (mode) {
    case kCheckTableCrc:
        return kStartTableCrc;
    case kCheckNibbleCrc:
        return kStartNibbleCrc;
    default:
        return kNAK;
    }
}

// A real end of transfer or cancel is followed by silence (the sender waits for our answer);
// a block whose header was lost goes on at once. At the slowest line speed the calculator
// uses, bytes of a block follow each other within a few milliseconds.
constexpr int kQuietAfterEndMs = 250;
constexpr int kQuietAfterCancelMs = 500;

} // namespace

bool TYModemRX::LineStaysQuiet(int ms, int restoreMs) {
    SetPortTimeouts(port_, ms, 0);
    std::string next(1, '\0');
    const bool quiet = ReadPort(port_, next) == 0;
    SetPortTimeouts(port_, restoreMs, 0);
    return quiet;
}

bool TYModemRX::WholeObjectArrived(long long receivedBytes) const {
    return !MemoryMode() && options_.requiredSize > 0 && receivedBytes >= options_.requiredSize;
}

bool TYModemRX::CancelConfirmed(int restoreMs) {
    SetPortTimeouts(port_, kQuietAfterCancelMs, 0);
    std::string next(1, '\0');
    const int got = ReadPort(port_, next);
    SetPortTimeouts(port_, restoreMs, 0);
    return got == 0 || next[0] == kCAN;
}

void TYModemRX::Receive(std::stop_token stop, const TransferEvents& events,
                        TransferOutcome& outcome, Output& out) {
    clockStarted_ = false;
    CheckMode& mode = outcome.mode;
    mode = options_.check;
    SetupPortBuffers(port_, kQueueBytes, kQueueBytes);
    SetPortTimeouts(port_, kReadTimeoutMs, 0);
    if (!MemoryMode())
        out.Open(fileName_);

    // A CRC is asked for a few times, briefly; then the sum, which every calculator knows.
    int crcRequests = mode == kCheckByteSum ? 0 : 1;
    if (crcRequests)
        SetPortTimeouts(port_, kCrcStartWaitMs, 0);
    WriteByte(port_, StartByte(mode));
    bool started = false;
    auto fallBack = [&] {
        mode = kCheckByteSum;
        crcRequests = 0;
        SetPortTimeouts(port_, kReadTimeoutMs, 0);
        WriteByte(port_, kNAK);
    };

    bool ended = false;
    for (std::uint32_t blockCounter = 1; !ended; ++blockCounter) {
        for (int headerRetries = 0, repeats = 0;;) {
            if (stop.stop_requested())
                RaiseConnectionError();
            const int waitMs = !started && crcRequests ? kCrcStartWaitMs : kReadTimeoutMs;
            const char c = static_cast<char>(ReadByte(port_));
            if (c == kSOH || c == kSTX) {
                if (!started && crcRequests)
                    SetPortTimeouts(port_, kReadTimeoutMs, 0);
                started = true;
                // A rejected block is asked for again without limit; the sender limits it.
                const BlockAnswer answer = ReceiveBlock(
                    events, outcome, c == kSOH ? kSmallBlock : kLargeBlock, blockCounter, out);
                if (answer == BlockAnswer::Accepted)
                    break;
                if (answer == BlockAnswer::Repeat) {
                    if (++repeats > kRepeatLimit)
                        RaiseConnectionError();
                    WriteByte(port_, kACK);
                }
                continue;
            }
            // With the whole object in, nothing but the end can follow; otherwise an EOT counts
            // only when the line stays quiet behind it.
            if (c == kEOT &&
                (WholeObjectArrived(outcome.bytes) || LineStaysQuiet(kQuietAfterEndMs, waitMs))) {
                ended = true;
                break;
            }
            if (c == kCAN && CancelConfirmed(waitMs))
                RaiseConnectionError();
            if (!started && crcRequests) {
                // No block yet for the CRC request: ask again, or settle for the sum.
                if (c != 0)
                    DrainPort(port_, kCrcStartWaitMs, 0);
                if (++crcRequests > kCrcStartTries)
                    fallBack();
                else
                    WriteByte(port_, StartByte(mode));
                continue;
            }
            DrainPort(port_, kReadTimeoutMs, 0);
            WriteByte(port_, kNAK);
            ++outcome.retriedBlocks;
            if (++headerRetries > kHeaderRetries)
                RaiseConnectionError();
        }
    }
    if (!MemoryMode() && outcome.bytes < options_.requiredSize)
        RaiseError("The copy was cut short: " + std::to_string(outcome.bytes) + " of " +
                   std::to_string(options_.requiredSize) + " bytes arrived");
    WriteByte(port_, kACK);

    const long long elapsed = clockStarted_ ? ElapsedMs(start_) : 0;
    events.Notify(FinalRateText(fileName_, TransferDirection::Received, outcome.bytes, elapsed),
                  EventKind::Status);
    if (!MemoryMode())
        out.Commit();
    outcome.end = TransferEnd::Done;
}

TYModemRX::BlockAnswer TYModemRX::ReceiveBlock(const TransferEvents& events,
                                               TransferOutcome& outcome, int length,
                                               std::uint32_t blockCounter, Output& out) {
    if (!clockStarted_) {
        start_ = Clock::now();
        clockStarted_ = true;
    }
    // Done is what the accepted blocks brought: a short block after long ones does not set it
    // back. Without a known size the total grows with every block.
    const long long total = MemoryMode() ? outcome.bytes + length : expectedSize_;
    events.ReportProgress(outcome.bytes, total, start_);

    // Number, complement, data and the check arrive in one read.
    const size_t checkLength = outcome.mode == kCheckByteSum ? 1 : 2;
    std::string buffer(length + 2 + checkLength, '\0');
    const int got = ReadPort(port_, buffer);
    const auto number = static_cast<unsigned char>(buffer[0]);
    const auto complement = static_cast<unsigned char>(buffer[1]);
    const std::string_view data(buffer.data() + 2, length);
    const bool whole =
        got == static_cast<int>(buffer.size()) && complement == 255 - number &&
        BlockCheckBytes(outcome.mode, data) == std::string_view(buffer).substr(2 + length);
    if (whole && blockCounter > 1 && number == ((blockCounter - 1) & 0xFF)) {
        // The block just accepted, again: the sender missed our ACK. The caller acknowledges it
        // again; it is dropped (the first copy is kept, as XModem receivers do, whatever this
        // one holds). It counts as a block that came again: the line lost a byte, and in the
        // 8-bit sum mode that makes the copy be checked against a second fetch.
        ++outcome.retriedBlocks;
        return BlockAnswer::Repeat;
    }
    if (!whole || number != (blockCounter & 0xFF)) {
        ++outcome.retriedBlocks;
        events.Notify(kConnectionErrorText, EventKind::Error);
        DrainPort(port_, kReadTimeoutMs, 0);
        WriteByte(port_, kNAK);
        return BlockAnswer::Rejected;
    }

    // A sender that runs on past the object (or past anything a calculator can hold) would
    // otherwise be acknowledged for ever.
    const long long limit =
        MemoryMode() ? kMemoryModeLimit : static_cast<long long>(expectedSize_) + kLargeBlock;
    if (outcome.bytes + length > limit)
        RaiseError("The calculator kept sending past the end of the object (" +
                   std::to_string(outcome.bytes + length) + " bytes, at most " +
                   std::to_string(limit) + " expected); the copy was cancelled");

    if (MemoryMode()) {
        outcome.data.append(data);
    } else {
        const long long room = static_cast<long long>(expectedSize_) - outcome.bytes;
        const long long count = std::min<long long>(length, room);
        if (count > 0)
            out.Write(data.data(), static_cast<size_t>(count));
    }
    outcome.bytes += length;
    WriteByte(port_, kACK);
    return BlockAnswer::Accepted;
}

} // namespace kestrix
