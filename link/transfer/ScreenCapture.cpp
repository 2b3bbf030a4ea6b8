/*
 * Receives one calculator screen as raw bytes over the serial port; Transfer only reads and sends
 * no reply. It first reads a full layout A, lets the first byte decide whether to read the rest of
 * a layout B, and reports through outcome. ScreenWaitMs computes the wait from the same constants
 * Transfer gives the port, so NoScreenArrivedText can be handed a matching figure.
 */
#include "link/transfer/ScreenCapture.h"

#include "objfile/ScreenDecode.h"
#include "support/Errors.h"

#include <chrono>
#include <thread>

namespace kestrix {

namespace {

constexpr int kWaitBaseMs = 100;
constexpr int kWaitPerByteMs = 2;

} // namespace

int ScreenWaitMs() {
    return kWaitBaseMs + kWaitPerByteMs * static_cast<int>(kScreenLayoutASize);
}

std::string NoScreenArrivedText(int waitedMs, const std::string& speed) {
    // Tenths of a second, truncated: 2260 ms reads 2.2 s.
    const int tenths = waitedMs / 100;
    // Whole seconds lose the decimal: 3000 ms gives 30 tenths and reads 3.
    const std::string seconds =
        std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
    return "No screen arrived within " + seconds +
           " s: check the cable and that the calculator's I/O speed is " + speed +
           " baud, then capture again and press the calculator's screen-send keys (ON plus 1 on "
           "the QV-T1S, ON plus up-arrow on the QV-T2) just after OK";
}

TSRX::TSRX(PortHandle port)
    : BlockJob(port, std::string(), 0) {}

void TSRX::Transfer(std::stop_token, const TransferEvents& events, TransferOutcome& outcome) {
    std::string& buffer = outcome.data;
    int arrived = 0;
    try {
        events.Notify("", EventKind::Progress, 10, 100);
        SetPortTimeouts(port_, kWaitBaseMs, kWaitPerByteMs);
        buffer.assign(kScreenLayoutASize, '\0');
        std::string tail(kScreenLayoutBSize - kScreenLayoutASize, '\0');
        arrived = ReadPort(port_, buffer);
        outcome.end = arrived == static_cast<int>(kScreenLayoutASize) ? TransferEnd::Done
                                                                      : TransferEnd::Failed;
        if (outcome) {
            // Only a layout B stream (any first byte but ESC) has the 11 more bytes.
            if (static_cast<unsigned char>(buffer[0]) != kScreenLayoutAMark)
                ReadPort(port_, tail);
            events.Notify("", EventKind::Progress, 90, 100);
            // For layout A nothing was read into tail, so its zeros pad the data to the length of
            // layout B.
            buffer += tail;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        } else {
            buffer.clear();
        }
    } catch (const std::exception& e) {
        // A failed capture is an empty one; a broken line still counts as lost.
        outcome.end = TransferEnd::Failed;
        outcome.connectionLost = dynamic_cast<const ConnectionError*>(&e) != nullptr;
        buffer.clear();
    } catch (...) {
        outcome.end = TransferEnd::Failed;
        buffer.clear();
    }
    // On failure this keeps the count of the first read although the data is dropped, so a partial
    // screen can be told from silence; it is 0 when that read raised. On success the padding
    // counts too.
    outcome.bytes = outcome ? static_cast<long long>(buffer.size()) : arrived;
}

} // namespace kestrix
