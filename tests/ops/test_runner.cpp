// The many-port runner's N = 1 case on a connection that is open already, against a simulated
// calculator: the job's steps reach the front end's report in order, its part failures make the
// port's result, the connection stays open for the next job, and what the job throws (the front
// end's cancel) goes out to the caller. And the put job on it: the row's voice and a front
// end's own each say every file's result, and the end of a put the way that voice ends one.
#include "ConnectedServer.h"
#include "SmallFiles.h"
#include "TempFolder.h"
#include "link/jobs/PortRunner.h"
#include "link/jobs/PutJob.h"
#include "link/ops/Operations.h"
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <memory>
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

// A front end's own failure.
class Stopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A front end's own voice: what it is told, and its own failure.
class OwnVoice : public PortVoice {
public:
    OwnVoice(PortContext& c, std::vector<std::string>& said)
        : PortVoice(c)
        , said_(said) {}
    void Kept(const std::string& text) override { said_.push_back("kept " + text); }
    void Stored(const PutFileResult& f) override { said_.push_back("stored " + f.name); }

private:
    void RaiseFailure(const std::string& why) const override { throw Stopped(why); }
    std::vector<std::string>& said_;
};

// HOME holds X; X.qv, NEW.qv and a file whose name the calculator cannot store go with Keep:
// X stays, NEW is stored and the third fails a part. The row says each as a step of the port;
// a front end's voice hears the kept name and the stored file instead, and the refusal still
// fails the part. Either way the port ends failed with the refusal, and NEW is on the
// calculator.
TEST(PutJob, EachFilesResultIsSaidByTheVoice) {
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own voice" : "row");
        TempFolder tree, work;
        StringToFile(Real(1), tree / "X.qv");
        StringToFile(Real(2), work / "X.qv");
        StringToFile(Real(3), work / "NEW.qv");
        StringToFile(Real(4), work / "1BAD.qv");
        ConnectedServer<> connected({"--tree", tree.Path()});
        Heard report;
        std::vector<std::string> voiced;
        VoiceOf voiceOf;
        if (own)
            voiceOf = [&voiced](PortContext& c) { return std::make_unique<OwnVoice>(c, voiced); };
        const PortResult result =
            RunOnConnection(connected.server, connected.host.romRevision,
                            PutFilesJob({work / "X.qv", work / "NEW.qv", work / "1BAD.qv"}, {},
                                        ExistingName::Keep, voiceOf),
                            report);
        const std::string refusal = work / "1BAD.qv: not sent: the calculator cannot store a "
                                           "variable named '1BAD' (a name cannot start with a "
                                           "digit)";
        if (own) {
            EXPECT_EQ(report.said, (std::vector<std::string>{"begin NEW.qv", "failed " + refusal}));
            EXPECT_EQ(voiced,
                      (std::vector<std::string>{"kept HOME/X exists: not replaced", "stored NEW"}));
        } else {
            EXPECT_EQ(report.said,
                      (std::vector<std::string>{"step HOME/X exists: not replaced", "begin NEW.qv",
                                                "step sent NEW.qv", "failed " + refusal}));
        }
        EXPECT_EQ(result.state.phase, PortState::Phase::Failed);
        EXPECT_EQ(result.state.message, refusal);
        TWalkGuard walk;
        OpObserver quiet;
        ASSERT_EQ(
            GetVariable(connected.server, walk, {}, "NEW", work / "new.fetched", {}, quiet).outcome,
            GetResult::Outcome::Copied);
        EXPECT_EQ(FileToString(work / "new.fetched"), Real(3));
    }
}

// A file of the other family that the question declines ends the put there: the row's port
// fails with a KestrixError, a front end with its own failure, each saying which file; the
// next file is not sent.
TEST(PutJob, ADeclinedFileEndsThePutTheVoicesWay) {
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own voice" : "row");
        TempFolder work;
        StringToFile(Real(1), work / "OLD.qv");
        StringToFile(Real(2), work / "NEXT.qv");
        ConnectedServer<> connected({"--family", "T2"});
        connected.host.answerOk = false;
        Heard report;
        std::vector<std::string> voiced;
        VoiceOf voiceOf;
        if (own)
            voiceOf = [&voiced](PortContext& c) { return std::make_unique<OwnVoice>(c, voiced); };
        const PortJob job =
            PutFilesJob({work / "OLD.qv", work / "NEXT.qv"}, {}, ExistingName::Replace, voiceOf);
        const std::string why =
            work / "OLD.qv was not sent: it is not a file of this calculator's family";
        try {
            RunOnConnection(connected.server, connected.host.romRevision, job, report);
            ADD_FAILURE() << "the put went on";
        } catch (const Stopped& e) {
            EXPECT_TRUE(own);
            EXPECT_EQ(e.what(), why);
        } catch (const KestrixError& e) {
            EXPECT_FALSE(own);
            EXPECT_EQ(e.what(), why);
        }
        EXPECT_EQ(report.said, std::vector<std::string>{"begin OLD.qv"});
        EXPECT_TRUE(voiced.empty());
        EXPECT_TRUE(connected.sim.LogLines("cmd P").empty());
    }
}

} // namespace
} // namespace kestrix
