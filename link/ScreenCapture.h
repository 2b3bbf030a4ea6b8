// TSRX: receives one screen stream that the calculator sends on its own (a key combination on
// the calculator), on a port opened for a manual operation. The stream has a fixed length:
// 1080 bytes, and 11 more unless it starts with ESC (see ScreenDecode.h for the layouts).
//
// The thread reports 10 % when it starts listening, 90 % once the stream is complete, and
// ekFinished last; all three events carry no text. It does not look at the stop request: after
// a Cancel the creator still waits until the reads have returned. A short or failed read leaves
// Buffer() empty. Each read waits 100 ms plus 2 ms per byte asked for: the calculator sends the
// stream in one go, at a pace far above 2 ms a byte.
#pragma once

#include "YModem.h"

namespace kestrix {

class TSRX : public TBlockThread {
public:
    TSRX(PortHandle port, TransferEventCallback event, Synchronizer sync);
    ~TSRX();

    // The received stream, empty when it was incomplete. Read after Finished().
    const std::string& Buffer() const { return buffer_; }
    void ClearBuffer() { buffer_.clear(); }
    bool Complete() const { return complete_; }

private:
    void Receive();

    std::string buffer_;
    bool complete_ = false;
};

} // namespace kestrix
