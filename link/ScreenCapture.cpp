#include "ScreenCapture.h"

#include "ScreenDecode.h"

#include <chrono>
#include <thread>

namespace kestrix {

TSRX::TSRX(PortHandle port, TransferEventCallback event, int count, Synchronizer sync)
    : TBlockThread(port, std::string(), std::move(event), std::move(sync))
    , expected_(count) {
    Start([this](std::stop_token) { Execute(); });
}

TSRX::~TSRX() {
    StopAndJoin();
}

void TSRX::Execute() {
    complete_ = false;
    try {
        Notify("", ekProgress, 10, 100);
        expected_ = static_cast<int>(kScreenLayoutASize);
        buffer_.assign(kScreenLayoutASize, '\0');
        std::string tail(kScreenLayoutBSize - kScreenLayoutASize, '\0');
        complete_ = ReadPort(port_, buffer_) == expected_;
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
        NoteLineLost(e);
        buffer_.clear();
    } catch (...) {
        buffer_.clear();
    }
    NotifyQuietly("", ekFinished);
}

} // namespace kestrix
