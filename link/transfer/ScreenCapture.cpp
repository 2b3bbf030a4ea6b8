#include "link/transfer/ScreenCapture.h"

#include "objfile/ScreenDecode.h"
#include "support/Errors.h"

#include <chrono>
#include <thread>

namespace kestrix {

TSRX::TSRX(PortHandle port)
    : BlockJob(port, std::string(), 0) {}

void TSRX::Transfer(std::stop_token, const TransferEvents& events, TransferOutcome& outcome) {
    std::string& buffer = outcome.data;
    try {
        events.Notify("", EventKind::Progress, 10, 100);
        SetPortTimeouts(port_, 100, 2);
        buffer.assign(kScreenLayoutASize, '\0');
        std::string tail(kScreenLayoutBSize - kScreenLayoutASize, '\0');
        outcome.end = ReadPort(port_, buffer) == static_cast<int>(kScreenLayoutASize)
                          ? TransferEnd::Done
                          : TransferEnd::Failed;
        if (outcome) {
            // Only a layout B stream (any first byte but ESC) has the 11 more bytes.
            if (static_cast<unsigned char>(buffer[0]) != kScreenLayoutAMark)
                ReadPort(port_, tail);
            events.Notify("", EventKind::Progress, 90, 100);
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
    outcome.bytes = static_cast<long long>(buffer.size());
}

} // namespace kestrix
