// The calculator's side of the line protocols: command packets (2-byte big-endian length,
// data, ByteSum; answered ACK or NAK) and XModem blocks (SOH/STX, number, complement, 128 or
// 1024 data bytes, check in the mode the receiver's start byte chose), with the fault
// injection the tests ask for.
#pragma once

#include "sim/Log.h"
#include "sim/Pty.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace qvsim {

// Control bytes on the line.
constexpr unsigned char kSOH = 0x01;        // block of 128 data bytes
constexpr unsigned char kSTX = 0x02;        // block of 1024 data bytes
constexpr unsigned char kEOT = 0x04;        // end of transfer
constexpr unsigned char kACK = 0x06;        // packet, block or EOT accepted
constexpr unsigned char kNAK = 0x15;        // refused; also the start byte for check mode 1
constexpr unsigned char kCAN = 0x18;        // cancel
constexpr unsigned char kStartCrc = 'C';    // start byte for check mode 0 (CRC-16/ARC)
constexpr unsigned char kStartNibble = 'D'; // start byte for check mode 2 (CRC-16/KERMIT)

struct Faults {
    int nakFirst = 0;     // command packets still to refuse
    int badSum = 0;       // reply packets still to spoil
    double flipProb = 0;  // per block sent
    double dropProb = 0;  // per block sent
    int cancelAfter = -1; // blocks of a transfer, -1 = never
    int vanishAfter = -1;
    int stallAfter = -1;
    int repeatBlock = -1; // block number (1-based) to send twice
    int refuseBlock = -1; // block number damaged (sending) or refused (receiving) once
    int twinError = -1;   // the same, then that block once more with errors the sum misses
    int twinAfter = -1;   // (set by twinError) the block whose next crossing gets the twin errors
    int silentTwin = -1;  // block number whose first crossing carries errors the sum misses
    bool sumOnly = false; // as a sender, take only NAK as a start byte
    bool loseNameAck = false; // the ACK of a put's name packet never reaches the PC
    bool loseEotAck = false;  // the ACK of a received file's EOT never reaches the PC
};

// Thrown when --vanish-after is reached: the caller closes the pty and exits.
struct VanishRequested {};

struct TransferResult {
    bool ok = false;
    std::string why;  // when !ok
    std::string data; // receiver: the data bytes of the accepted blocks, padding included
};

class Protocol {
public:
    Protocol(Pty& pty, EventLog& log, Faults faults, std::uint64_t seed)
        : pty_(pty)
        , log_(log)
        , faults_(faults)
        , random_(seed) {}

    // Reads the command packet that follows E, G or P and answers it: NAK for a bad one (and
    // reads it again, five readings in all), ACK for a good one. nullopt when the PC gave up.
    // ackLost: the ACK is lost on the line (--lose-name-ack for a put's name).
    std::optional<std::string> ReceiveCommandPacket(bool ackLost = false);
    // Sends a reply packet; re-sends it on NAK and gives up after the fourth NAK. True on ACK.
    bool SendReply(const std::string& data);

    // XModem sender: waits up to startWaitMs for the PC's start byte (NAK, 'C' or 'D').
    TransferResult SendFile(const std::string& bytes, int startWaitMs);
    // XModem receiver: sends `startByte` (again every 3 s while the line stays quiet, at most
    // startTries times), checks every block in the chosen mode.
    TransferResult ReceiveFile(unsigned char startByte, int startTries);

private:
    std::string Block(unsigned number, const std::string& data, int mode) const;
    std::string Spoil(std::string block);
    // The one-time faults of --refuse-block and --twin-error for block `number` (1-based) of
    // this transfer: 1 = damage it (or refuse it), 2 = flip a bit in two data bytes in opposite
    // directions, which leaves the 8-bit sum as it was; 0 = nothing.
    int OneTimeFault(int number);
    static void TwinFlip(std::string& data);
    TransferResult Stall(const std::string& why);
    void CheckVanish(int blocks);

    Pty& pty_;
    EventLog& log_;
    Faults faults_;
    std::mt19937_64 random_;
};

} // namespace qvsim
