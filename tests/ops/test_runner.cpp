// The many-port runner's N = 1 case on a connection that is open already, against a simulated
// calculator: the job's steps reach the front end's report in order, its part failures make the
// port's result, the connection stays open for the next job, and what the job throws (the front
// end's cancel) goes out to the caller.
#include "ConnectedServer.h"
#include "link/jobs/PortRunner.h"
#include "link/ops/Operations.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kestrix {
namespace {

using namespace test;

class Heard : public PortReport {
public:
    void CheckCancelled() override {
        if (cancelled)
            throw std::runtime_error("interrupted");
    }
    void Begin(const std::string& what) override { said.push_back("begin " + what); }
    void Step(const std::string& text) override { said.push_back("step " + text); }
    void PartFailed(const std::string& reason) override { said.push_back("failed " + reason); }
    std::vector<std::string> said;
    bool cancelled = false;
};

// Lists HOME, then deletes a name it does not hold: a part that fails, and the job goes on.
void ListThenDeleteMissing(PortContext& c) {
    c.CheckCancelled();
    c.Begin("HOME");
    TWalkGuard walk;
    ListObserver quiet;
    const ListNode home = ListTree(c.server, walk, {}, false, quiet);
    c.lines.push_back(std::to_string(home.children.size()));
    c.Step("listed");
    const EditResult deleted = DeleteEntry(c.server, walk, {}, "NOSUCH");
    if (!deleted)
        c.PartFailed(deleted.why);
    c.PartFailed("second");
}

TEST(RunOnConnection, ReportsToTheFrontEndAndLeavesTheConnectionOpen) {
    ConnectedServer<> connected;
    Heard report;
    const PortResult first = RunOnConnection(connected.server, connected.host.romRevision,
                                             ListThenDeleteMissing, report);
    ASSERT_EQ(report.said.size(), 4u);
    EXPECT_EQ(report.said[0], "begin HOME");
    EXPECT_EQ(report.said[1], "step listed");
    EXPECT_EQ(report.said[2].rfind("failed ", 0), 0u);
    EXPECT_EQ(report.said[3], "failed second");
    EXPECT_EQ(first.state.phase, PortState::Phase::Failed);
    EXPECT_EQ(first.state.message, report.said[2].substr(7) + " (and 1 more)");
    EXPECT_EQ(first.state.port, connected.server.PortName());
    ASSERT_EQ(first.lines.size(), 1u);
    EXPECT_NE(first.lines[0], "0"); // the simulator's HOME holds variables

    // The same connection takes the next job: nothing was closed, nothing was connected again.
    ASSERT_TRUE(connected.server.IsOpen());
    Heard again;
    const PortResult second = RunOnConnection(
        connected.server, connected.host.romRevision,
        [](PortContext& c) {
            TWalkGuard walk;
            ListObserver quiet;
            c.lines.push_back(
                std::to_string(ListTree(c.server, walk, {}, false, quiet).children.size()));
        },
        again);
    EXPECT_EQ(second.state.phase, PortState::Phase::Succeeded);
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_TRUE(again.said.empty());

    // The front end's cancel, raised by its report, ends the job and goes out as it was.
    Heard cancelled;
    cancelled.cancelled = true;
    EXPECT_THROW(RunOnConnection(connected.server, connected.host.romRevision,
                                 ListThenDeleteMissing, cancelled),
                 std::runtime_error);
    EXPECT_TRUE(cancelled.said.empty());
}

} // namespace
} // namespace kestrix
