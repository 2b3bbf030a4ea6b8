#include "ScreenCapture.h"

#include "ScreenDecode.h"

#include <chrono>
#include <thread>

namespace kestrix {

TSRX::TSRX(PortHandle port, TransferEventCallback event, Synchronizer sync)
    : TBlockThread(port, std::string(), std::move(event), std::move(sync)) {
    Start(0, [this](std::stop_token) { Receive(); });
}

TSRX::~TSRX() {
    StopAndJoin();
}

void TSRX::Receive() {
    complete_ = false;
    try {
        Notify("", ekProgress, 10, 100);
        SetPortTimeouts(port_, 100, 2);
        buffer_.assign(kScreenLayoutASize, '\0');
        std::string tail(kScreenLayoutBSize - kScreenLayoutASize, '\0');
        complete_ = ReadPort(port_, buffer_) == static_cast<int>(kScreenLayoutASize);
        if (complete_) {
            // Only a layout B stream (any first byte but ESC) has the 11 more bytes.
            if (static_cast<unsigned char>(buffer_[0]) != kScreenLayoutAMark)
                ReadPort(port_, tail);
            Notify("", ekProgress, 90, 100);
            buffer_ += tail;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        } else {
            buffer_.clear();
        }
    } catch (const std::exception& e) {
        // A failed capture is an empty one; a broken line still counts as lost.
        NoteLineLost(e);
        buffer_.clear();
    } catch (...) {
        buffer_.clear();
    }
}

} // namespace kestrix
