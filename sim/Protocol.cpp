/*
 * Plays the calculator's side of the serial line: command packets in, reply packets out, and
 * XModem transfers both ways, with faults injected on request. SendFile waits for a start byte
 * from the PC, which fixes the check mode, while ReceiveFile sends the start byte itself; both
 * then count blocks from 1 and use the same check and fault helpers. Bytes pass through pty_ and
 * events go to log_. The settings in faults_ are live state: counters run down and one-time faults
 * switch themselves off, so what one transfer uses up is gone for the next. Transfers report
 * through TransferResult, except for a vanish, which is thrown.
 */
#include "sim/Protocol.h"

#include "link/transfer/Checks.h"

#include <string_view>

namespace qvsim {

namespace {

// Any byte other than the two CRC start bytes gives the byte sum, not just NAK, so SendFile
// filters what it reads before it calls this.
int ModeOf(unsigned char startByte) {
    switch (startByte) {
    case kStartCrc:
        return kestrix::kCheckTableCrc;
    case kStartNibble:
        return kestrix::kCheckNibbleCrc;
    default:
        return kestrix::kCheckByteSum;
    }
}

std::string StartName(unsigned char startByte) {
    switch (startByte) {
    case kNAK:
        return "NAK";
    case kStartCrc:
        return "C";
    case kStartNibble:
        return "D";
    default:
        return Escape(std::string(1, static_cast<char>(startByte)));
    }
}

// ReceiveFile reads this many bytes behind the data and compares them with BlockCheckBytes, so the
// two must agree on the length for each mode.
std::size_t CheckLength(int mode) {
    return mode == kestrix::kCheckByteSum ? 1 : 2;
}

// How long the PC may take to answer a block or a reply packet; its own drains and
// time-outs are around two seconds.
constexpr int kAnswerTimeoutMs = 10000;
// SendFile tests with >=, so a block goes out at most 10 times. ReceiveFile tests with >, so it
// gives up at the 11th error since the last new block.
constexpr int kMaxBlockRetries = 10;

} // namespace

// A packet is a two-byte length, high byte first, then the data and one sum byte: length bytes 01
// 02 announce 258 bytes. A bad packet is answered with NAK and read again, five readings in all;
// silence at the start of a reading ends the wait at once. With ackLost the packet is returned as
// usual and only the ACK is left out.
std::optional<std::string> Protocol::ReceiveCommandPacket(bool ackLost) {
    for (int reading = 0; reading < 5; ++reading) {
        const std::string length = pty_.Read(2, 3000);
        if (length.empty()) {
            log_.Line("info no command packet");
            return std::nullopt;
        }
        bool good = false;
        std::string data;
        if (length.size() == 2) {
            // The casts matter where char is signed: a length byte of 0x80 or more would otherwise
            // count as negative.
            const std::size_t size = static_cast<unsigned char>(length[0]) * 256u +
                                     static_cast<unsigned char>(length[1]);
            data = pty_.Read(size, 1000);
            // The sum is awaited only after complete data, so a packet cut short does not cost
            // another second.
            const auto sum = data.size() == size ? pty_.ReadByte(1000) : std::nullopt;
            good = sum && *sum == kestrix::ByteSum(data);
        }
        // Only intact packets use up this counter: with nakFirst at 2, the third intact packet is
        // the first to be accepted.
        if (good && faults_.nakFirst > 0) {
            --faults_.nakFirst;
            good = false;
        }
        if (!good) {
            // What is left of the bad packet has to go before the NAK, or the next reading would
            // take it for the length of the repeated packet.
            pty_.Drain(50);
            pty_.Write(std::string(1, static_cast<char>(kNAK)));
            log_.Line("nak-out");
            continue;
        }
        if (ackLost)
            log_.Line("info ack lost");
        else
            pty_.Write(std::string(1, static_cast<char>(kACK)));
        log_.Line("packet-in " + Escape(data));
        return data;
    }
    return std::nullopt;
}

// Sends the frame again after each NAK and gives up at the fourth. Only an ACK returns true. The
// length field has 16 bits, so data must be shorter than 65536 bytes.
bool Protocol::SendReply(const std::string& data) {
    std::string frame;
    frame.push_back(static_cast<char>((data.size() >> 8) & 0xFF));
    frame.push_back(static_cast<char>(data.size() & 0xFF));
    frame += data;
    const auto sum = kestrix::ByteSum(data);
    for (int naks = 0;;) {
        char sent = static_cast<char>(sum);
        // Counted per sending, not per reply: with badSum at 2, the first two sendings of one
        // reply are wrong and the third is right. Adding 1 always changes the byte, even when 255
        // wraps to 0.
        if (faults_.badSum > 0) {
            --faults_.badSum;
            sent = static_cast<char>(sum + 1);
        }
        pty_.Write(frame + sent);
        log_.Line("reply " + Escape(data));
        const auto answer = pty_.ReadByte(kAnswerTimeoutMs);
        if (!answer) {
            log_.Line("info reply not answered");
            return false;
        }
        if (*answer == kACK) {
            log_.Line("reply-ack");
            return true;
        }
        if (*answer != kNAK) {
            // Not an answer: the PC has moved on. Leave the byte for the command loop.
            pty_.Unread(*answer);
            return false;
        }
        log_.Line("reply-nak");
        if (++naks >= 4)
            return false;
    }
}

// The number is followed by its complement, 5 by 250, and the check covers the data alone. Each
// size but 1024 gets the SOH header, which stands for 128 bytes, so the caller has to pad the data
// first.
std::string Protocol::Block(unsigned number, const std::string& data, int mode) const {
    std::string block;
    block.push_back(static_cast<char>(data.size() == 1024 ? kSTX : kSOH));
    block.push_back(static_cast<char>(number & 0xFF));
    block.push_back(static_cast<char>(255 - (number & 0xFF)));
    block += data;
    block += kestrix::BlockCheckBytes(static_cast<kestrix::CheckMode>(mode), data);
    return block;
}

std::string Protocol::Spoil(std::string block) {
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // Damage only behind the header byte, so the PC sees a block that fails its check.
    if (faults_.flipProb > 0 && chance(random_) < faults_.flipProb) {
        // Index 3 is the first data byte, so a flip leaves the block number and its complement
        // whole. A dropped byte may be one of those two, and both faults can hit the same block.
        std::uniform_int_distribution<std::size_t> at(3, block.size() - 1);
        std::uniform_int_distribution<int> bit(0, 7);
        block[at(random_)] ^= static_cast<char>(1 << bit(random_));
    }
    if (faults_.dropProb > 0 && chance(random_) < faults_.dropProb) {
        std::uniform_int_distribution<std::size_t> at(1, block.size() - 1);
        block.erase(at(random_), 1);
    }
    return block;
}

// Returns 0 for no fault, 1 for visible damage and 2 for twin errors. Each call counts as one
// crossing and clears the setting it used, so call it once per crossing. It takes the full count,
// not the 8-bit number, so that block 257 is not mistaken for block 1. Faults set for the same
// block take successive crossings in the order of the tests.
int Protocol::OneTimeFault(int number) {
    if (faults_.refuseBlock == number) {
        faults_.refuseBlock = -1;
        return 1;
    }
    if (faults_.twinError == number) {
        // The first crossing is damaged visibly; the next one silently.
        faults_.twinError = -1;
        // With twinError at 3, the first crossing of block 3 returns 1 and arms twinAfter; the
        // repeat returns 2, and later crossings return 0.
        faults_.twinAfter = number;
        return 1;
    }
    if (faults_.twinAfter == number) {
        faults_.twinAfter = -1;
        return 2;
    }
    if (faults_.silentTwin == number) {
        faults_.silentTwin = -1;
        return 2;
    }
    return 0;
}

// Takes the first even and the first odd byte: 02 03 becomes 03 02, and the sum stays 5. Data with
// only even or only odd bytes, such as all zeros, is left unchanged.
void Protocol::TwinFlip(std::string& data) {
    // Bit 0 set in one byte and cleared in another: +1 and -1 in the sum.
    std::size_t set = 0;
    while (set < data.size() && (data[set] & 1))
        ++set;
    std::size_t cleared = 0;
    while (cleared < data.size() && !(data[cleared] & 1))
        ++cleared;
    if (set < data.size() && cleared < data.size()) {
        data[set] = static_cast<char>(data[set] | 1);
        data[cleared] = static_cast<char>(data[cleared] & ~1);
    }
}

// Swallows what the PC still sends without answering it, then reports failure with empty data;
// ReceiveFile puts its own data back into the result.
TransferResult Protocol::Stall(const std::string& why) {
    log_.Line("info stalled");
    pty_.Drain(3000, 60000);
    return {false, why, {}};
}

// The exception passes through SendFile and ReceiveFile uncaught. It is tested before the stall
// and cancel faults, so it wins when they name the same count. The value -1 never matches, as
// counts start at 0.
void Protocol::CheckVanish(int blocks) {
    if (faults_.vanishAfter == blocks) {
        log_.Line("info vanish");
        throw VanishRequested{};
    }
}

// Each block is repeated until it is acknowledged or the retries run out, then EOT closes the
// transfer. With empty bytes no block is sent, just the EOT.
TransferResult Protocol::SendFile(const std::string& bytes, int startWaitMs) {
    const std::string cancel(3, static_cast<char>(kCAN));
    int mode = -1;
    // One deadline covers the whole wait, so stray or ignored bytes cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startWaitMs);
    while (mode < 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The deadline may have passed while a byte was handled; the clamp keeps the time-out from
        // going negative.
        const auto byte = pty_.ReadByte(static_cast<int>(std::max<long long>(0, left.count())));
        if (!byte)
            return {false, "no start byte from the PC", {}};
        const bool crcStart = *byte == kStartCrc || *byte == kStartNibble;
        if (crcStart && faults_.sumOnly)
            log_.Line("info start " + StartName(*byte) + " ignored");
        if (*byte == kNAK || (crcStart && !faults_.sumOnly)) {
            mode = ModeOf(*byte);
            log_.Line("start " + StartName(*byte));
        } else if (*byte == kCAN) {
            log_.Line("can-in");
            pty_.Drain(200); // the rest of the CAN burst is no command
            return {false, "cancelled by the PC", {}};
        }
    }

    int blocks = 0;
    // Before each block and before the end of transfer: the "after N blocks" faults.
    auto faultAfter = [&]() -> std::optional<TransferResult> {
        // Runs before each block and once before EOT, so a count equal to the file's number of
        // blocks still takes effect.
        CheckVanish(blocks);
        if (faults_.stallAfter == blocks)
            return Stall("stalled after " + std::to_string(blocks) + " blocks");
        if (faults_.cancelAfter == blocks) {
            pty_.Write(cancel);
            log_.Line("can-out");
            return TransferResult{
                false, "cancelled after " + std::to_string(blocks) + " blocks", {}};
        }
        return std::nullopt;
    };

    for (std::size_t offset = 0; offset < bytes.size();) {
        if (auto stop = faultAfter())
            return *stop;
        // 2200 bytes go out as 1024, 1024, 128 and a last block of 24 bytes padded to 128. The
        // subtraction cannot wrap, because the loop runs only while offset is below the size.
        const std::size_t length = bytes.size() - offset >= 1024 ? 1024 : 128;
        std::string data = bytes.substr(offset, length);
        data.resize(length, '\0'); // the last block is padded with zero bytes
        // The number on the line has 8 bits: block 256 is sent as 0 and block 257 as 1.
        const unsigned number = static_cast<unsigned>(blocks + 1) & 0xFF;
        const int sendings = faults_.repeatBlock == blocks + 1 ? 2 : 1;
        for (int sending = 0; sending < sendings; ++sending) {
            for (int retries = 0;;) {
                // Built anew for each attempt, so damage done to one sending does not carry over
                // to the next.
                std::string block = Block(number, data, mode);
                switch (OneTimeFault(blocks + 1)) {
                case 1:
                    // Index 3 is the first data byte. The check bytes behind it still belong to
                    // the true data, so they no longer match.
                    block[3] = static_cast<char>(block[3] ^ 0x10);
                    log_.Line("info block damaged");
                    break;
                case 2: {
                    std::string twin = data;
                    TwinFlip(twin);
                    // The check bytes stay those of the true data.
                    block =
                        Block(number, twin, mode).substr(0, 3 + length) + block.substr(3 + length);
                    log_.Line("info block with twin errors");
                    break;
                }
                default:
                    break;
                }
                pty_.Write(Spoil(block));
                log_.Line("block-out " + std::to_string(number) + " " + std::to_string(length) +
                          " " + std::to_string(mode));
                const auto answer = pty_.ReadByte(kAnswerTimeoutMs);
                // A time-out leaves answer empty, which equals neither ACK nor CAN, so it counts
                // as a retry just like a NAK.
                if (answer == kACK)
                    break;
                if (answer == kCAN) {
                    log_.Line("can-in");
                    pty_.Drain(200); // the rest of the CAN burst is no command
                    return {false, "cancelled by the PC", {}};
                }
                if (answer && *answer != kNAK)
                    pty_.Drain(100);
                if (++retries >= kMaxBlockRetries) {
                    pty_.Write(cancel);
                    log_.Line("can-out");
                    return {false, "block " + std::to_string(number) + " refused too often", {}};
                }
            }
        }
        ++blocks;
        offset += length;
    }
    if (auto stop = faultAfter())
        return *stop;
    // Silence and any answer other than ACK or CAN lead to another EOT, ten at most.
    for (int tries = 0; tries < 10; ++tries) {
        pty_.Write(std::string(1, static_cast<char>(kEOT)));
        log_.Line("eot-out");
        const auto answer = pty_.ReadByte(5000);
        if (answer == kACK)
            return {true, {}, {}};
        if (answer == kCAN) {
            log_.Line("can-in");
            pty_.Drain(200); // the rest of the CAN burst is no command
            return {false, "cancelled by the PC", {}};
        }
    }
    return {false, "end of transfer not acknowledged", {}};
}

// Reads one header byte at a time and then the rest of its block. The result holds the data
// gathered so far even on failure, and the sender's padding stays in it, since the blocks carry no
// file length.
TransferResult Protocol::ReceiveFile(unsigned char startByte, int startTries) {
    const int mode = ModeOf(startByte);
    TransferResult result;
    auto sendStart = [&]() {
        pty_.Write(std::string(1, static_cast<char>(startByte)));
        log_.Line("start " + StartName(startByte));
    };
    // The drain comes first so that the rest of a damaged block is not read as new header bytes.
    auto refuse = [&]() {
        pty_.Drain(100);
        pty_.Write(std::string(1, static_cast<char>(kNAK)));
    };
    auto fail = [&](std::string why) {
        pty_.Write(std::string(4, static_cast<char>(kCAN)));
        log_.Line("can-out");
        result.ok = false;
        result.why = std::move(why);
        return result;
    };

    sendStart();
    // Counts the start bytes sent, including the one above: with startTries at 3, three go out and
    // the third silence fails.
    int tries = 1;
    int blocks = 0;
    int errors = 0;
    bool started = false;
    for (;;) {
        const auto byte = pty_.ReadByte(started ? kAnswerTimeoutMs : 3000);
        if (!byte) {
            if (!started) {
                if (tries++ >= startTries)
                    return fail("no sender");
                sendStart();
                continue;
            }
            if (++errors > kMaxBlockRetries)
                return fail("sender went quiet");
            pty_.Write(std::string(1, static_cast<char>(kNAK)));
            continue;
        }
        if (*byte == kSOH || *byte == kSTX || *byte == kEOT) {
            // Set by the header byte alone, even if the block proves bad. From here on silence is
            // answered with NAK instead of another start byte.
            started = true;
            CheckVanish(blocks);
            if (faults_.stallAfter == blocks) {
                auto stalled = Stall("stalled after " + std::to_string(blocks) + " blocks");
                stalled.data = std::move(result.data);
                return stalled;
            }
            if (faults_.cancelAfter == blocks) {
                pty_.Drain(100);
                pty_.Write(std::string(3, static_cast<char>(kCAN)));
                log_.Line("can-out");
                result.why = "cancelled after " + std::to_string(blocks) + " blocks";
                return result;
            }
        }
        if (*byte == kEOT) {
            if (faults_.loseEotAck)
                log_.Line("info ack lost");
            else
                pty_.Write(std::string(1, static_cast<char>(kACK)));
            log_.Line("eot-in");
            result.ok = true;
            return result;
        }
        if (*byte == kCAN) {
            log_.Line("can-in");
            pty_.Drain(200); // the rest of the CAN burst is no command
            result.why = "cancelled by the PC";
            return result;
        }
        if (*byte != kSOH && *byte != kSTX) {
            if (started)
                refuse();
            continue; // before the first block: a stray byte, ignore it
        }
        const std::size_t length = *byte == kSTX ? 1024 : 128;
        // Number, complement, data and check: 131 bytes for a short block with the sum, 1028 for a
        // long one with a CRC.
        const std::string rest = pty_.Read(2 + length + CheckLength(mode), 1000);
        const unsigned expected = static_cast<unsigned>(blocks + 1) & 0xFF;
        // The fallback only gives the log a number; a block with nothing behind its header fails
        // the size test below, which also guards the access to rest[1].
        const unsigned number = rest.empty() ? expected : static_cast<unsigned char>(rest[0]);
        bool intact = rest.size() == 2 + length + CheckLength(mode) &&
                      static_cast<unsigned char>(rest[1]) == 255 - number;
        if (intact) {
            const std::string data = rest.substr(2, length);
            intact = rest.substr(2 + length) ==
                     kestrix::BlockCheckBytes(static_cast<kestrix::CheckMode>(mode), data);
            // Damaged, repeated or out-of-order blocks do not use up a one-time fault, because
            // OneTimeFault is called only for the intact block expected next.
            const int fault = intact && number == expected ? OneTimeFault(blocks + 1) : 0;
            if (fault == 1) {
                log_.Line("info block refused");
                refuse();
                continue;
            }
            if (intact && number == expected) {
                std::string kept = data;
                if (fault == 2) {
                    TwinFlip(kept);
                    log_.Line("info block with twin errors");
                }
                result.data += kept;
                ++blocks;
                errors = 0;
                pty_.Write(std::string(1, static_cast<char>(kACK)));
                log_.Line("block-in " + std::to_string(number) + " " + std::to_string(length) +
                          " " + std::to_string(mode));
                continue;
            }
            // Without the test on blocks, a first block wrongly numbered 0 would pass as a repeat
            // of a block never received.
            if (intact && blocks > 0 && number == (static_cast<unsigned>(blocks) & 0xFF)) {
                // The sender missed our ACK and sent the last block again: take it once.
                pty_.Write(std::string(1, static_cast<char>(kACK)));
                log_.Line("block-dup " + std::to_string(number));
                continue;
            }
        }
        // Reached by damaged blocks and by intact ones whose number is neither the next nor the
        // last.
        log_.Line("block-bad " + std::to_string(number));
        if (++errors > kMaxBlockRetries)
            return fail("too many bad blocks");
        refuse();
    }
}

} // namespace qvsim
