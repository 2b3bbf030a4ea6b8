// A block job's run ends with one value: the stop request before the line (a Cancel is never a
// lost line, although the connection counts as lost after it), the line before the PC file, and
// the PC file before any other failure. Each run is on a real line, whose far end hears the CAN
// bytes of a failed run.
#include "PtyPeer.h"
#include "link/serial/Serial.h"
#include "link/transfer/ControlBytes.h"
#include "link/transfer/TransferJob.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stop_token>
#include <string>

namespace kestrix {
namespace {

// A job that ends as it is told: well, or by raising the connection error or another error,
// with or without a failed PC file.
class EndingJob final : public BlockJob {
public:
    enum class Raise { Nothing, ConnectionError, OtherError };
    EndingJob(PortHandle port, Raise raise, int fileError)
        : BlockJob(port, "ending", 2)
        , raise_(raise)
        , fileError_(fileError) {}

private:
    void Transfer(std::stop_token, const TransferEvents&, TransferOutcome& outcome) override {
        outcome.fileError = fileError_;
        switch (raise_) {
        case Raise::Nothing:
            outcome.end = TransferEnd::Done;
            return;
        case Raise::ConnectionError:
            RaiseConnectionError();
        case Raise::OtherError:
            throw KestrixError("cut short");
        }
    }
    Raise raise_;
    int fileError_;
};

TEST(TransferRun, EndsWithOneValue) {
    using Raise = EndingJob::Raise;
    const struct {
        const char* what;
        bool stop;
        Raise raise;
        int fileError;
        TransferEnd end;
        bool connectionLost;
    } cases[] = {
        {"done", false, Raise::Nothing, 0, TransferEnd::Done, false},
        {"stopped", true, Raise::ConnectionError, 0, TransferEnd::Cancelled, true},
        {"stopped as the PC file failed", true, Raise::OtherError, ENOSPC, TransferEnd::Cancelled,
         false},
        {"line lost", false, Raise::ConnectionError, 0, TransferEnd::LineLost, true},
        {"line lost after the PC file failed", false, Raise::ConnectionError, ENOSPC,
         TransferEnd::LineLost, true},
        {"PC file failed", false, Raise::OtherError, ENOSPC, TransferEnd::PcFileFailed, false},
        {"failed", false, Raise::OtherError, 0, TransferEnd::Failed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::PtyPeer peer;
        const OwnedPort port = OpenComPort(peer.SlavePath(), 9600);
        ASSERT_TRUE(port);
        std::stop_source stop;
        if (c.stop)
            stop.request_stop();
        EndingJob job(port.get(), c.raise, c.fileError);
        const TransferOutcome outcome = job.Run(stop.get_token(), TransferEvents());
        EXPECT_EQ(outcome.end, c.end) << TransferEndText(outcome.end);
        EXPECT_EQ(static_cast<bool>(outcome), c.end == TransferEnd::Done);
        EXPECT_EQ(outcome.connectionLost, c.connectionLost);
        EXPECT_EQ(outcome.fileError, c.fileError);
        EXPECT_EQ(outcome.failure.empty(), c.end == TransferEnd::Done);
        EXPECT_EQ(peer.Leftover(),
                  c.end == TransferEnd::Done ? std::string() : std::string(2, kCAN));
    }
}

} // namespace
} // namespace kestrix
