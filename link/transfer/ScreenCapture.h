// TSRX: receives one screen stream that the calculator sends on its own (a key combination on
// the calculator), on a port opened for a manual operation. The stream has a fixed length:
// 1080 bytes, and 11 more unless it starts with ESC (see objfile/ScreenDecode.h for the layouts).
//
// A BlockJob (TransferJob.h): the run reports 10 % when it starts listening, 90 % once the
// stream is complete, and EventKind::Finished last; all three events carry no text. It does not
// look at the stop request: after a Cancel the creator still waits until the reads have returned.
// The outcome is ok with the stream as its data when the whole stream arrived; a short or failed
// read leaves the data empty, with the count of the bytes that did arrive in bytes. Each read waits
// 100 ms plus 2 ms per byte asked for: the calculator sends the stream in one go, at a pace far
// above 2 ms a byte.
#pragma once

#include "link/transfer/TransferJob.h"

#include <string>

namespace kestrix {

// How long the capture waits for the first part of the stream: 100 ms plus 2 ms a byte.
int ScreenWaitMs();

// Why a capture yields nothing when not one byte arrived within waitedMs, and what to check, for
// a calculator whose I/O speed should be speed baud.
std::string NoScreenArrivedText(int waitedMs, const std::string& speed);

class TSRX final : public BlockJob {
public:
    explicit TSRX(PortHandle port);

private:
    void Transfer(std::stop_token stop, const TransferEvents& events,
                  TransferOutcome& outcome) override;
};

} // namespace kestrix
