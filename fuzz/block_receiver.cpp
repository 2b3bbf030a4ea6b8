// Fuzzes the block receiver (TYModemRX in memory mode) with whatever a calculator, or a line
// that damages what it sends, could put on the wire. The first byte chooses the check asked
// for (sum, CRC-16/ARC or CRC-16/KERMIT); the rest is the line. Besides ASan and UBSan, the
// harness checks that every accepted byte came in a well-formed block: the data splits into
// 128- and 1024-byte blocks numbered 1, 2, ... each of which, header, number, complement and
// check, occurs on the line as the sender builds it; that a success ends with ACK; and that a
// failure ends with four CAN bytes and no ACK after them.
#include "FakeSerial.h"
#include "link/transfer/YModem.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace kestrix;

namespace {

// Whether data, from offset on, splits into blocks from counter on that all occur in line.
bool Explained(const std::string& data, std::size_t offset, std::uint32_t counter, CheckMode mode,
               const std::string& line) {
    while (offset < data.size()) {
        bool found = false;
        for (const std::size_t length : {std::size_t{1024}, std::size_t{128}}) {
            if (data.size() - offset < length)
                continue;
            const std::string block = BuildBlock(mode, counter, data.substr(offset, length));
            if (line.find(block) != std::string::npos) {
                offset += length;
                ++counter;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0)
        return 0;
    ReceiveOptions options;
    options.check = static_cast<CheckMode>(bytes[0] % 3);
    const std::string line(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    const OwnedPort owned = fuzz::OpenFakePort(line);
    const PortHandle port = owned.get();
    // The job runs on the fuzzer's own thread: no transfer thread is needed to drive it.
    TYModemRX rx(port, "fuzz", kMemoryMode, options);
    const TransferOutcome outcome = rx.Run({}, TransferEvents());
    const bool succeeded = static_cast<bool>(outcome);
    const std::string& data = outcome.data;
    const CheckMode mode = outcome.mode;
    const std::string& written = fuzz::FakePortOutput(port);
    if (data.size() % 128 != 0 || static_cast<long long>(data.size()) > kMemoryModeLimit)
        std::abort();
    if (!Explained(data, 0, 1, mode, line))
        std::abort(); // a byte was accepted that no well-formed block carried
    if (succeeded && (written.empty() || written.back() != kACK))
        std::abort();
    if (!succeeded &&
        (written.size() < 4 || written.substr(written.size() - 4) != std::string(4, kCAN)))
        std::abort();
    return 0;
}
