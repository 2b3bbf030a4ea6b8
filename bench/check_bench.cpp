// What the stronger block checks cost against the simulated calculator on a 9600-baud line.
//
// The PC receives one object from the calculator's XSEND with each start request: NAK (the
// 8-bit sum, the default), 'C' (CRC-16/ARC) and 'D' (CRC-16/KERMIT), first from a calculator
// that answers every request, then from one that knows only the sum (qvsim --sum-only), where
// a CRC request is repeated kCrcStartTries times before the receiver falls back to NAK. The
// figures: seconds from the XSEND to the end, the check the blocks came with, and the data rate
// as a fraction of the line rate (baud / 10 bytes per second).
//
//   check_bench [BYTES]     (default 8192; rounded up to whole 1024-byte blocks)
#include "Qvsim.h"
#include "link/serial/Serial.h"
#include "link/server/MainThreadQueue.h"
#include "link/transfer/YModem.h"
#include "support/Utils.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kBaud = 9600;

const char* Name(kestrix::CheckMode mode) {
    switch (mode) {
    case kestrix::kCheckTableCrc:
        return "crc";
    case kestrix::kCheckNibbleCrc:
        return "kermit";
    default:
        return "sum";
    }
}

} // namespace

int main(int argc, char** argv) {
    const long requested = argc > 1 ? std::atol(argv[1]) : 8192;
    const std::size_t size =
        static_cast<std::size_t>((std::max(requested, 1L) + 1023) / 1024 * 1024);
    char tmpl[] = "/tmp/kestrix-check-bench-XXXXXX";
    const std::filesystem::path tree = ::mkdtemp(tmpl);
    std::string object(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        object[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    kestrix::StringToFile(object, (tree / "VAR.qv").string());

    std::printf("%zu bytes at %ld baud (%ld bytes/s)\n\n", size, kBaud, kBaud / 10);
    std::printf("%-10s %-8s %9s %8s %8s\n", "calculator", "asked", "seconds", "got", "of line");
    for (const bool sumOnly : {false, true}) {
        for (const auto asked :
             {kestrix::kCheckByteSum, kestrix::kCheckTableCrc, kestrix::kCheckNibbleCrc}) {
            std::vector<std::string> args = {"--tree", tree.string(), "--baud",
                                             std::to_string(kBaud)};
            if (sumOnly)
                args.push_back("--sum-only");
            kestrix::test::Qvsim sim(args, true);
            kestrix::MainThreadQueue queue;
            kestrix::OwnedPort port = kestrix::OpenComPort(sim.Port(), static_cast<int>(kBaud));
            const kestrix::Synchronizer sync = [&queue](const std::function<void()>& fn) {
                queue.Synchronize(fn);
            };
            kestrix::ReceiveOptions options;
            options.check = asked;
            const auto t0 = Clock::now();
            sim.Control("xsend VAR");
            kestrix::TransferThread thread(std::make_unique<kestrix::TYModemRX>(
                                               port.get(), "bench", kestrix::kMemoryMode, options),
                                           kestrix::TransferEvents({}, sync));
            queue.WaitForTransfer(thread);
            const kestrix::TransferOutcome rx = thread.Join();
            const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            port.reset();
            const bool ok = static_cast<bool>(rx) && rx.data.substr(0, size) == object;
            std::printf("%-10s %-8s %9.2f %8s %7.1f%%%s\n", sumOnly ? "sum only" : "all checks",
                        Name(asked), seconds, Name(rx.mode),
                        100.0 * static_cast<double>(size) / seconds / (kBaud / 10.0),
                        ok ? "" : "  FAILED");
        }
    }
    std::filesystem::remove_all(tree);
    return 0;
}
