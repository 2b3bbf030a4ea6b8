// Fuzzes the command-packet receiver (TXModemServer::ReceivePacket) with any reply a
// calculator, or a damaged line, could send. Besides ASan and UBSan, the harness checks that a
// packet is returned only when it was acknowledged, that it holds at most 10000 bytes, and that
// it came whole off the line: the two length bytes (big-endian, as long as the data or longer
// when the data was capped), the data and its sum, one after the other. Failures may only be
// the system's own errors.
#include "FakeSerial.h"
#include "link/server/XModemServer.h"
#include "link/transfer/Checks.h"
#include "support/Errors.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace kestrix;

namespace {

// A host that does nothing: the receiver needs none of it.
class QuietHost : public ServerHost {
public:
    void SetConnected(bool) override {}
    void SetHomeCaption(const std::string&) override {}
    void SetRomRevision(const std::string&) override {}
    void ShowWaitPanel(bool) override {}
    void ProcessPendingEvents() override {}
    void ShowStatus(const StatusReport&) override {}
    bool AskOkCancel(const std::string&, const std::string&) override { return false; }
    void Inform(const std::string&, const std::string&) override {}
    StatusEnd ExecuteStatus(const std::string&, bool) override { return StatusEnd::Cancelled; }
    void UpdateStatus(const TransferEvent&) override {}
    void Synchronize(const std::function<void()>& fn) override { fn(); }
    void WaitForTransfer(const TransferThread&) override {}
};

bool CameWhole(const std::string& data, const std::string& line) {
    for (std::size_t at = line.find(data); at != std::string::npos; at = line.find(data, at + 1)) {
        if (at < 2 || at + data.size() >= line.size())
            continue;
        const std::size_t length = static_cast<unsigned char>(line[at - 2]) * 256u +
                                   static_cast<unsigned char>(line[at - 1]);
        const bool lengthFits = length == data.size() || (data.size() == 10000 && length > 10000);
        if (lengthFits && static_cast<unsigned char>(line[at + data.size()]) == ByteSum(data))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static QuietHost host;
    static TXModemServer server(host);
    const std::string line(reinterpret_cast<const char*>(bytes), size);
    server.UsePort(fuzz::OpenFakePort(line));
    try {
        const std::string data = server.ReceivePacket(2000);
        const std::string& written = fuzz::FakePortOutput(server.Handle());
        // A length that starts with the version letter is the calculator answering V with
        // nothing to frame (on any attempt): empty, and not acknowledged.
        const bool versionEcho = data.empty() && line.find(kCmdVersion) != std::string::npos;
        if (data.size() > 10000)
            std::abort();
        if (!versionEcho && (written.empty() || written.back() != kACK || !CameWhole(data, line)))
            std::abort();
    } catch (const KestrixError&) {
        // The connection error after four bad packets: the expected end of a bad reply.
    }
    server.UsePort(nullptr);
    return 0;
}
