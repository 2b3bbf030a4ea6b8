// PortRunner: one job on several calculators at once, a classroom's worth of ports.
//
// Each port gets its own thread, and on that thread its own host (PortHost) and its own
// connection object: the thread is the host's main thread, so the connection's exchanges, its
// transfer thread's Synchronize calls and its lost-line reports all stay with that port.
// The ports share nothing but the observer, whose calls the runner serializes. A port that fails
// (no answer, a vanished cable, a declined family) ends with its reason and never holds up the
// others; Cancel stops every port at its next check point, a running transfer with CAN bytes
// and no partial file.
//
//     // a job is a function of the port's context (PortJob), the put's in PutJob.h
//     PortRunner runner(ports, {.speed = "19200"}, PutFilesJob(files, "\\"), observer);
//     runner.Start();
//     runner.Wait();                 // or poll Done() from an event loop
//     for (const auto& r : runner.Results()) ... r.phase, r.message ...
//
// One port is the N = 1 case: RunOnConnection runs the same job on a connection the front end
// holds already, on its own thread, and the job's steps go to the front end's PortReport
// instead of a row.
#pragma once

#include "link/server/MainThreadQueue.h"
#include "link/server/ServerHost.h"
#include "link/server/XModemServer.h"
#include "support/SettingsFile.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kestrix {

// What one port is doing, as the front ends show it.
struct PortState {
    enum class Phase { Waiting, Connecting, Working, Succeeded, Failed, Cancelled };

    std::string port;
    Phase phase = Phase::Waiting;
    std::string family;  // "T1", "T2", or empty until identified
    std::string current; // the file or step in progress (empty between steps)
    int percent = -1;    // of the running transfer; -1 when none runs
    long long rate = 0;  // bytes per second of the running transfer
    std::string message; // the reason of a failure; the last finished step otherwise

    bool Ended() const { return phase >= Phase::Succeeded; }
};

// "waiting", "connecting", "working", "ok", "failed", "cancelled".
const char* PhaseWord(PortState::Phase phase);

// What the observer hears. Changed: the state of one port changed (progress, phase, current
// file). Step: the port finished one step (text says which). Calls come from the ports'
// threads, one at a time; keep them short.
struct PortEvent {
    enum class Kind { Changed, Step };
    Kind kind = Kind::Changed;
    size_t index = 0; // the port's position in the runner's list
    PortState state;
    std::string text;
};

class PortRunner;

// The host of one port's connection: no window, no questions. Its main thread is the port's
// thread, which must construct it.
class PortHost : public ServerHost {
public:
    PortHost(PortRunner& runner, size_t index, bool acceptOtherFamily);

    void SetConnected(bool connected) override { connected_ = connected; }
    void SetHomeCaption(const std::string& familyCode) override;
    void SetRomRevision(const std::string& revision) override { romRevision_ = revision; }
    void ShowWaitPanel(bool) override {}
    void ProcessPendingEvents() override {}
    void ShowStatus(const StatusReport&) override {}
    // The family warning has nobody to ask: the runner's policy answers it.
    bool AskOkCancel(const std::string& text, const std::string& caption) override;
    void Inform(const std::string&, const std::string&) override {}
    // Waits for the transfer's end, or returns at once as cancelled when the runner is.
    StatusEnd ExecuteStatus(const std::string& caption, bool showCancel) override;
    void UpdateStatus(const TransferEvent& event) override;
    void Synchronize(const std::function<void()>& fn) override { queue_.Synchronize(fn); }
    void WaitForTransfer(const TransferThread& thread) override { queue_.WaitForTransfer(thread); }

    bool Connected() const { return connected_; }
    const std::string& FamilyCode() const { return familyCode_; }
    const std::string& RomRevision() const { return romRevision_; }

private:
    MainThreadQueue queue_;
    PortRunner& runner_;
    size_t index_;
    bool acceptOtherFamily_;
    bool connected_ = false;
    std::string familyCode_;
    std::string romRevision_;
    bool transferOpen_ = false;
    bool transferFinished_ = false;
    std::chrono::steady_clock::time_point transferStart_{};
};

// A job was stopped by the runner's Cancel.
class JobCancelled : public std::runtime_error {
public:
    JobCancelled()
        : std::runtime_error("cancelled") {}
};

// How a job's steps are heard: on several ports the runner's row of the port, on one port the
// front end's own report (a terminal that prints as it goes). Called on the job's thread.
class PortReport {
public:
    virtual ~PortReport() = default;
    // Throws (JobCancelled, or the front end's own exception) once the job was cancelled.
    virtual void CheckCancelled() = 0;
    // The file or step now in progress.
    virtual void Begin(const std::string& what) = 0;
    // One step done.
    virtual void Step(const std::string& text) = 0;
    // One part of the job failed and the job goes on.
    virtual void PartFailed(const std::string& reason) = 0;
};

// What a job gets: its port's connection and the ways to report.
class PortContext {
public:
    PortContext(TXModemServer& server, const std::string& romRevision, PortReport& report)
        : server(server)
        , romRevision_(romRevision)
        , report_(report) {}

    TXModemServer& server;

    const std::string& Port() const { return server.PortName(); }
    // The calculator's ROM revision, as the connection's host heard it.
    const std::string& RomRevision() const { return romRevision_; }
    // Throws once the job was cancelled. Jobs call it before every step.
    void CheckCancelled() const { report_.CheckCancelled(); }
    // The file or step now in progress.
    void Begin(const std::string& what) { report_.Begin(what); }
    // One step done: the report hears it (on several ports it stays as the port's message).
    void Step(const std::string& text) { report_.Step(text); }
    // One part of the job failed and the job goes on; the port ends failed with the first such
    // reason (and the count when there were more).
    void PartFailed(const std::string& reason);
    int PartFailures() const { return partFailures_; }
    const std::string& FirstPartFailure() const { return firstPartFailure_; }

    // Results the front end prints when everything has ended (lines, and JSON fields by name).
    std::vector<std::string> lines;
    std::map<std::string, std::string> json;

private:
    const std::string& romRevision_;
    PortReport& report_;
    int partFailures_ = 0;
    std::string firstPartFailure_;
};

// Runs on the port's thread after the connection has identified the calculator; throws (a
// KestrixError, or anything else) to fail the port.
using PortJob = std::function<void(PortContext&)>;

struct PortRunnerOptions {
    std::string speed = kDefaultSpeed;
    // The answer to the family warning (a file of the other family).
    bool acceptOtherFamily = false;
    // Set from outside (a signal handler) to cancel like Cancel(); may be null.
    const std::atomic<bool>* cancel = nullptr;
    // The check asked for when receiving (TXModemServer::ReceiveCheck).
    CheckMode receiveCheck = kDefaultReceiveCheck;
    // TXModemServer::SetVerify.
    bool verify = true;
};

// What a port ended with, after Wait().
struct PortResult {
    PortState state;
    std::vector<std::string> lines;
    std::map<std::string, std::string> json;
    std::string romRevision;
    std::string version;
};

class PortRunner {
public:
    using Observer = std::function<void(const PortEvent&)>;

    PortRunner(std::vector<std::string> ports, PortRunnerOptions options, PortJob job,
               Observer observer);
    // Cancels what still runs and waits for every port.
    ~PortRunner();
    PortRunner(const PortRunner&) = delete;
    PortRunner& operator=(const PortRunner&) = delete;

    // Starts one thread per port.
    void Start();
    // Asks every port to stop. Any thread.
    void Cancel() {
        cancelled_ = true;
        MainThreadQueue::WakeAll(); // the ports' status waits look again
    }
    bool Cancelled() const;
    // Waits until every port has ended.
    void Wait();
    // True once every port has ended and stored its result (the threads may still be finishing;
    // Wait joins them). True already during the observer's call for the last port's end.
    bool Done() const { return running_.load() == 0 && started_; }

    // After Wait: one result per port, in the order of the list.
    const std::vector<PortResult>& Results() const { return results_; }
    size_t Succeeded() const;

    // Called by the ports' hosts and contexts: changes a port's state under the lock and tells
    // the observer.
    void Update(size_t index, const std::function<void(PortState&)>& change,
                PortEvent::Kind kind = PortEvent::Kind::Changed, const std::string& text = {});
    PortState State(size_t index);

private:
    void RunPort(size_t index);

    std::vector<std::string> ports_;
    PortRunnerOptions options_;
    PortJob job_;
    Observer observer_;
    std::mutex mutex_;
    std::vector<PortState> states_;
    std::vector<PortResult> results_;
    std::vector<std::thread> threads_;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> running_{0};
    bool started_ = false;
};

// The N = 1 case on a connection that is open already: runs job on the calling thread, which
// must be the connection's host's main thread, reporting to report. For a front end that keeps
// its connection between jobs (a shell's commands) and asks its questions on its own thread.
// The result is the port's as the runner keeps it (failed when a part failed); what the job
// throws goes out to the caller, who says it as that front end does.
PortResult RunOnConnection(TXModemServer& server, const std::string& romRevision,
                           const PortJob& job, PortReport& report);

// The system's texts break lines with "\r\n"; a table cell or a prefixed line wants one line.
std::string OneLine(const std::string& text);

// A port's name as a folder name: the last path component (a by-id name stays whole), with
// every byte that a file name should not hold replaced by '_'.
std::string PortFolderName(const std::string& port);
// The folder names of a list of ports, one each and all different: PortFolderName, or, for
// ports whose last components coincide, the whole path made safe the same way.
std::vector<std::string> PortFolderNames(const std::vector<std::string>& ports);

} // namespace kestrix
