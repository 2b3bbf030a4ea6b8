// The file operations of the connection: copies through the server (G and P), manual
// transfers to the calculator's own XRECV and from its XSEND, the family check before a file
// is sent, and the identification that ends every connect.
#include "XModemServer.h"

#include "ScreenCapture.h"
#include "YModem.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace kestrix {
namespace {

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The part of a name after its last path separator (the whole name when it has none).
std::string LastComponent(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// "NAME.qv" in any case is stored on the calculator as NAME; every other name is kept.
std::string CalculatorName(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.size() - dot != 3)
        return name;
    const char q = name[dot + 1], v = name[dot + 2];
    return (q == 'q' || q == 'Q') && (v == 'v' || v == 'V') ? name.substr(0, dot) : name;
}

// The calculator stores its own version in this variable; the PC copies it and removes it.
constexpr const char* kVersionVariable = "$$$t";

// A private folder for the copy of the version variable, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string tmpl = TempDir() + "identify-XXXXXX";
        if (!::mkdtemp(tmpl.data()))
            throw KestrixError("Cannot create a temporary folder in " + TempDir());
        path_ = tmpl;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace

// Runs a transfer thread under the status view and waits for its end; the thread's events
// keep flowing to the host until it has finished (after a Cancel too).
template <class Thread>
void TXModemServer::RunTransfer(Thread& thread, const std::string& caption) {
    host_.ExecuteStatus(caption, true);
    thread.RequestStop();
    host_.WaitUntil([&] { return thread.Finished(); });
    thread.Join();
}

TransferEventCallback TXModemServer::EventSink() {
    return [this](const TransferEvent& event) { OnTransferEvent(event); };
}

Synchronizer TXModemServer::MainThread() {
    return [this](const std::function<void()>& fn) { host_.Synchronize(fn); };
}

bool TXModemServer::GetFile(const std::string& calculatorName, const std::string& pcFile, int size,
                            bool sizeFromListing) {
    CheckConnected();
    const std::string shortName = LastComponent(calculatorName);
    ReportStatus("Requesting file " + shortName);
    SendCommand(kCmdGet);
    SendPacket(calculatorName);
    ReportStatus("Copying " + shortName);
    // The calculator pads its last block; the listing's size plus the 9 bytes of header and
    // prologue slack bound what is kept; a copy that ends before them is cut short.
    ReceiveOptions options;
    options.check = ReceiveCheck;
    options.requiredSize = sizeFromListing ? static_cast<long long>(size) + 9 : 0;
    LastFileError = 0;
    TYModemRX thread(PortHandle, pcFile, EventSink(), static_cast<std::int32_t>(size) + 9,
                     MainThread(), options);
    RunTransfer(thread, "Copying " + shortName);
    LastFileError = thread.FileError();
    Pause(500);
    ReportStatus("");
    return thread.Succeeded();
}

bool TXModemServer::PutFile(const std::string& calculatorName, const std::string& pcFile) {
    CheckConnected();
    if (!CheckFileFamily(pcFile))
        return false;
    const std::string name = CalculatorName(calculatorName);
    ReportStatus("Sending PUT command");
    SendCommand(kCmdPut);
    SendPacket(name);
    ReportStatus("Copying " + LastComponent(name));
    TYModemTX thread(PortHandle, pcFile, EventSink(), false, MainThread());
    RunTransfer(thread, "Copying " + name);
    const bool succeeded = thread.Succeeded();
    Pause(1000);
    ReportStatus("");
    return succeeded;
}

bool TXModemServer::SendFileManual(const std::string& pcFile) {
    ReportStatus("Copying " + LastComponent(pcFile));
    TYModemTX thread(PortHandle, pcFile, EventSink(), true, MainThread());
    RunTransfer(thread, "Copying " + pcFile);
    ReportStatus("");
    return thread.Succeeded();
}

bool TXModemServer::ReceiveFileManual(const std::string& pcFile) {
    ReportStatus("Copying " + LastComponent(pcFile));
    ReceiveOptions options;
    options.check = ReceiveCheck;
    TYModemRX thread(PortHandle, pcFile, EventSink(), kMemoryMode, MainThread(), options);
    RunTransfer(thread, "Copying " + pcFile);
    ReceivedData = thread.Data();
    return thread.Succeeded();
}

std::string TXModemServer::CaptureScreen() {
    ReportStatus("Capturing screen");
    TSRX thread(PortHandle, EventSink(), 0, MainThread());
    const int result = host_.ExecuteStatus("Capturing Screen", true);
    thread.RequestStop();
    host_.WaitUntil([&] { return thread.Finished(); });
    thread.Join();
    // A cancelled capture is discarded even when the whole stream arrived.
    if (result != 1)
        thread.ClearBuffer();
    return thread.Buffer();
}

bool TXModemServer::CheckFileFamily(const std::string& pcFile) {
    const int fd = ::open(pcFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseError("Unable to open file " + pcFile + " " + std::to_string(errno));
    std::string header(8, '\0');
    size_t got = 0;
    while (got < header.size()) {
        const ssize_t n = ::read(fd, header.data() + got, header.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            RaiseError("Cannot read from file " + pcFile + std::to_string(err));
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    header.resize(got);

    const std::string expected = host_.IsFamilyT2() ? "QVQVT2" : "QVQVT1";
    if (header.size() >= 6 && header.compare(0, 6, expected) == 0)
        return true;
    const std::string family = header.size() > 2 ? header.substr(2, 4) : std::string();
    const std::string text =
        pcFile + "\r\n\r\nis a " + family + " file and does not match the calculator.\r\n" +
        "This may damage the calculator contents.\r\n\r\n" + "Do you wish to continue?";
    return host_.AskOkCancel(text, "Warning");
}

void TXModemServer::Identify() {
    SendCommand(kCmdEvaluate);
    SendPacket(std::string("VERSION DROP '") + kVersionVariable + "' STO");

    std::string revision;
    {
        ScratchFolder scratch;
        const std::string local = scratch.Path() + "/" + kVersionVariable;
        // The version text is short; its size is not listed.
        if (GetFile(kVersionVariable, local, 100, false)) {
            const IdentityText identity = DecodeIdentity(FileToString(local));
            host_.SetHomeCaption(identity.family);
            revision = identity.revision;
            host_.SetRomRevision(revision);
        }
    }
    DeleteObject(kVersionVariable);
    DeviceVersion += "   ROM: " + revision;
}

IdentityText DecodeIdentity(const std::string& file) {
    IdentityText id;
    if (file.size() >= 6)
        id.family = file.substr(4, 2);
    if (file.compare(0, 6, "QVQVT1") == 0) {
        if (file.size() >= 8)
            id.revision = file.substr(7, 1);
        return id;
    }
    if (file.size() < 12)
        return id;
    const int byte11 = static_cast<unsigned char>(file[10]);
    const int byte12 = static_cast<unsigned char>(file[11]);
    // Nibbles 3 to 5 of the string's length field: the length in nibbles, the field included.
    const int nibbles = (byte12 * 16) % 4096 + byte11 / 16;
    const long long cut = 13 + (nibbles - 5) / 2;
    const std::string text = file.substr(
        0, static_cast<size_t>(std::clamp<long long>(cut, 0, static_cast<long long>(file.size()))));
    const std::string marker = "Revision #";
    const size_t at = text.find(marker);
    if (at != std::string::npos)
        id.revision = text.substr(at + marker.size());
    return id;
}

} // namespace kestrix
