#include "link/server/XModemServer.h"

#include "link/serial/Trace.h"
#include "link/server/Pause.h"
#include "link/transfer/Checks.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <vector>

namespace kestrix {
namespace {

// The calculator keeps every reply within this many data bytes; a length field that claims more
// was damaged on the line.
constexpr size_t kMaxReplyData = 10000;

// How long the line must stay quiet before a command that brought no reply is sent again (the
// quiet window of DrainPort, which a refusal would have cost).
constexpr int kQuietBeforeAskingAgainMs = 200;

} // namespace

int ReplySilenceMs(int speed) {
    // A byte takes 10 bits on the line. Within one reply the calculator sends byte after byte;
    // what makes gaps is outside the line: a USB serial adapter holds received bytes for its
    // latency timer (16 ms by default), a simulator paces its output in slices of a few
    // milliseconds, and either end on a loaded machine can be descheduled for tens of
    // milliseconds, rarely a few hundred. 400 ms stays clear of all of that (twice the quiet
    // window after which a drain takes the line for quiet), and 40 byte times on top keep it
    // clear of a calculator that refills a small send buffer at slow speeds: 442 ms at 9600
    // baud, 733 ms at 1200, 403 ms at 115200.
    constexpr int kFloorMs = 400;
    constexpr int kByteTimes = 40;
    const int byteTimesMs = speed > 0 ? kByteTimes * 10 * 1000 / speed : 0;
    return kFloorMs + byteTimesMs;
}

std::string NoAnswerDetail(const std::string& port, const std::string& speed) {
    return "The port " + port +
           " opened, but no calculator answered on it. Start the XModem server on the "
           "calculator (its XSRVR menu), check that the calculator's I/O speed is " +
           speed + " baud, and connect again.";
}

std::string NormalizePortName(const std::string& port) {
    return EqualsIgnoringCase(port, "auto") ? std::string("AUTO") : port;
}

int ParseSpeed(const std::string& speed) {
    // Nine digits at most keep std::stoi in range: 999999999 fits a 32-bit int, while ten digits
    // might not. Signs and spaces fail the digit test, so only zero is left for the check below.
    if (speed.empty() || speed.size() > 9 ||
        !std::all_of(speed.begin(), speed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw KestrixError("The speed '" + speed + "' is not a number.");
    const int value = std::stoi(speed);
    if (value <= 0)
        throw KestrixError("The speed '" + speed + "' is not valid.");
    return value;
}

TXModemServer::TXModemServer(ServerHost& host)
    : host_(host) {}

// Connect with an empty name only closes the port and clears the selection. Exceptions stop here
// because one leaving a destructor would end the program.
TXModemServer::~TXModemServer() {
    try {
        Connect("");
    } catch (...) {
    }
}

void TXModemServer::CheckConnected() const {
    if (!IsOpen())
        RaiseError(kNotConnectedText);
}

void TXModemServer::Connect(const std::string& port) {
    port_.reset();
    crcUnanswered_ = false;
    portName_ = NormalizePortName(port);
    if (portName_ == "AUTO") {
        AutoDetect();
        return;
    }
    if (portName_.empty() || speed_.empty())
        return;
    std::string detail;
    bool silent = false;
    try {
        OpenSelectedPort(detail);
        silent = true;
        SendCommand(kCmdVersion);
        deviceVersion_ = OnLine([&] { return ReceiveFrame(500, kCmdVersion); });
        silent = false;
        SetFamily("");
        host_.SetRomRevision("");
        ReportStatus(StatusKind::PortOpened, portName_, "Device connected on " + portName_);
        Identify();
    } catch (const KestrixError&) {
        // The device opened, so cable and permissions are not the question; the calculator's
        // end is.
        if (silent && detail.empty())
            detail = NoAnswerDetail(portName_, speed_);
        portName_.clear();
        throw KestrixError("Error (" + std::string(kOpenFailedText) + port + ")", detail);
    }
}

void TXModemServer::AutoDetect() {
    const std::vector<std::string> names = SortedComPorts();
    for (const auto& name : names) {
        try {
            Connect(name);
            return;
        } catch (const KestrixError&) {
            // Not this port: try the next.
        }
    }
    portName_.clear();
    ReportStatus(StatusKind::NoDevice, "", kNoDeviceDetectedText);
}

bool TXModemServer::OpenPort(const std::string& port) {
    const std::string name = NormalizePortName(port);
    // The same port stays open, unless the device went away meanwhile (unplugged, or plugged
    // in again): then it is opened afresh, not read through a handle that is dead.
    if (!portName_.empty() && portName_ == name && (!port_ || PortStillThere(port_.get())))
        return true;
    port_.reset();
    crcUnanswered_ = false;
    portName_ = name;
    if (portName_ == "AUTO") {
        host_.Inform("Com port cannot be auto for this operation", "Com Setting Error");
        portName_.clear();
        return false;
    }
    if (portName_.empty() || speed_.empty())
        return true;
    std::string detail;
    try {
        OpenSelectedPort(detail);
        ReportStatus(StatusKind::PortOpened, portName_, "Device connected on " + portName_);
        OnLine([&] { DrainPort(port_.get(), 100, 2); });
        return true;
    } catch (const KestrixError&) {
        portName_.clear();
        throw KestrixError("Error (" + std::string(kOpenFailedText) + port + ")", detail);
    }
}

void TXModemServer::OpenSelectedPort(std::string& detail) {
    ReportStatus(StatusKind::OpeningPort, portName_, "Opening Comm " + portName_);
    int speed = 0;
    try {
        speed = ParseSpeed(speed_);
    } catch (const KestrixError& e) {
        detail = e.what();
        throw;
    }
    host_.ShowWaitPanel(true);
    host_.ProcessPendingEvents();
    try {
        port_ = OnLine([&] { return OpenComPort(portName_, speed); });
    } catch (const KestrixError&) {
        host_.ShowWaitPanel(false);
        detail = LastOpenFailure();
        throw;
    }
    host_.ShowWaitPanel(false);
    host_.ProcessPendingEvents();
}

void TXModemServer::SetSpeed(const std::string& speed) {
    if (speed == speed_)
        return;
    // A copy is needed because Connect("") clears portName_. The old port closes before the new
    // speed is set, and the last Connect opens it at that speed; with no port selected it does
    // nothing more.
    const std::string port = portName_;
    Connect("");
    speed_ = speed;
    Connect(port);
}

void TXModemServer::UsePort(OwnedPort handle) {
    port_ = std::move(handle);
    crcUnanswered_ = false;
}

void TXModemServer::SetFamily(const std::string& familyCode) {
    family_ = familyCode;
    host_.SetHomeCaption(familyCode);
}

void TXModemServer::SendCommand(char letter) {
    OnLine([&] {
        DrainPort(port_.get(), 1000, 30);
        WritePort(port_.get(), std::string(1, letter));
    });
    Pause(kPauseAfterLetter);
}

namespace {
void CheckPacketLength(const std::string& data) {
    if (data.size() > 0xFFFF)
        RaiseError("Command too long (" + std::to_string(data.size()) + " bytes)");
}

// Length (2 bytes, high first), data, ByteSum of the data.
std::string PacketFrame(const std::string& data) {
    std::string frame;
    frame.reserve(data.size() + 3);
    // For 300 data bytes (0x012C) the frame starts with 0x01 0x2C and is 303 bytes long in all.
    frame += static_cast<char>(data.size() >> 8);
    frame += static_cast<char>(data.size() & 0xFF);
    frame += data;
    frame += static_cast<char>(ByteSum(data));
    return frame;
}
} // namespace

void TXModemServer::SendCommandPacket(char letter, const std::string& data) {
    CheckPacketLength(data);
    SendCommand(letter);
    SendPacket(data);
}

char TXModemServer::SendPutCommand(const std::string& name) {
    CheckPacketLength(name);
    SendCommand(kCmdPut);
    const std::string frame = PacketFrame(name);
    // A start byte has been taken off the line by the time it is returned, so the return value is
    // the only trace of it.
    const char start = OnLine([&] { return SendFrame(frame, true); });
    Pause(kPauseAfterPacket);
    host_.SetConnected(true);
    return start;
}

void TXModemServer::SendPacket(const std::string& data) {
    CheckPacketLength(data);
    const std::string frame = PacketFrame(data);
    OnLine([&] { SendFrame(frame); });
    Pause(kPauseAfterPacket);
    host_.SetConnected(true);
}

namespace {
bool IsStartByte(char c) {
    return c == kNAK || c == kStartTableCrc || c == kStartNibbleCrc;
}
// How long the line must stay quiet before a packet that was not acknowledged is sent again.
constexpr int kQuietBeforeResendMs = 200;
} // namespace

char TXModemServer::SendFrame(const std::string& frame, bool startAnswers) {
    SetPortTimeouts(port_.get(), 1000, 0);
    SetupPortBuffers(port_.get(), 1029, 1029);
    for (int attempts = 0;;) {
        WritePort(port_.get(), frame);
        std::string answer(1, '\0');
        ReadPort(port_.get(), answer);
        if (answer[0] == kACK)
            return 0;
        // A put's calculator that took the packet starts receiving at once: its start byte in
        // place of the ACK means the ACK was lost. Sending the packet again would feed the
        // receiver a length byte it could read as EOT (an empty variable stored), and then
        // blocks that it reads as command letters.
        if (startAnswers && IsStartByte(answer[0]))
            return answer[0];
        if (++attempts > 4)
            RaiseConnectionError();
        ReportStatus(StatusKind::LineRetry, "", kConnectionErrorText);
        if (!startAnswers) {
            DrainPort(port_.get(), 1000, 0);
            continue;
        }
        // A damaged ACK may be followed by the start byte: look at what is drained.
        SetPortTimeouts(port_.get(), kQuietBeforeResendMs, 0);
        for (std::string next(1, '\0'); ReadPort(port_.get(), next) == 1;) {
            if (IsStartByte(next[0])) {
                SetPortTimeouts(port_.get(), 1000, 0);
                return next[0];
            }
        }
        SetPortTimeouts(port_.get(), 1000, 0);
    }
}

std::string TXModemServer::ReceivePacket(int timeoutMs) {
    return OnLine([&] { return ReceiveFrame(timeoutMs); });
}

std::string TXModemServer::ReceiveFrame(int timeoutMs, char askAgain) {
    SetPortTimeouts(port_.get(), timeoutMs, 30);
    SetupPortBuffers(port_.get(), 10000, 10000);
    // The first byte waits the caller's time-out; after it, a line that falls silent ends the
    // read: the calculator sends a reply in one go, so bytes that a damaged length claims
    // beyond those sent never come.
    const int silenceMs = ReplySilenceMs(PortSpeed(port_.get()));
    for (int attempts = 0;;) {
        std::string length(2, '\0');
        bool good = false;
        std::string data;
        const int lengthBytes = ReadPortUntilSilent(port_.get(), length, timeoutMs, silenceMs);
        if (lengthBytes == 2) {
            if (length[0] == kCmdVersion)
                return {};
            const size_t size = static_cast<unsigned char>(length[0]) * 256u +
                                static_cast<unsigned char>(length[1]);
            DebugLog("got command packet size = " + std::to_string(size));
            if (size > kMaxReplyData) {
                DebugLog("the command packet size is more than a reply holds");
            } else {
                data.assign(size, '\0');
                if (ReadPortUntilSilent(port_.get(), data, silenceMs, silenceMs) ==
                    static_cast<int>(data.size())) {
                    std::string sum(1, '\0');
                    good = ReadPortUntilSilent(port_.get(), sum, silenceMs, silenceMs) == 1 &&
                           static_cast<unsigned char>(sum[0]) == ByteSum(data);
                    DebugLog(good ? "CRC ok " : "CRC pb ");
                } else {
                    DebugLog("cannot get the command packet");
                }
            }
        } else {
            DebugLog("cannot get the command packet size");
        }
        if (good) {
            WritePort(port_.get(), std::string(1, kACK));
            return data;
        }
        ++attempts;
        // Nothing at all came back: the calculator most likely never got its command, and a
        // NAK would ask it for a reply it never began. The command goes once more in place of
        // the first NAK, once the line has stayed quiet as long as the drain would have waited,
        // so a port without a calculator costs no more than before.
        if (askAgain && attempts == 1 && lengthBytes == 0) {
            SetPortTimeouts(port_.get(), kQuietBeforeAskingAgainMs, 0);
            std::string next(1, '\0');
            const bool quiet = ReadPort(port_.get(), next) == 0;
            SetPortTimeouts(port_.get(), timeoutMs, 30);
            if (quiet) {
                DebugLog("no reply: the command goes again");
                WritePort(port_.get(), std::string(1, askAgain));
                Pause(kPauseAfterLetter);
                continue;
            }
        }
        DrainPort(port_.get(), timeoutMs, 30);
        WritePort(port_.get(), std::string(1, kNAK));
        if (attempts >= 4)
            RaiseConnectionError();
    }
}

// No reply is awaited, and the port stays open and selected.
void TXModemServer::Quit() {
    SendCommand(kCmdQuit);
    host_.SetConnected(false);
}

void TXModemServer::ReportStatus(StatusKind kind, const std::string& subject,
                                 const std::string& text) {
    host_.ShowStatus(StatusReport{kind, subject, text});
}

void TXModemServer::ReportStatusEnd() {
    host_.ShowStatus(StatusReport{});
}

void TXModemServer::OnTransferEvent(const TransferEvent& event) {
    host_.UpdateStatus(event);
}

} // namespace kestrix
