// TConnectionWorker: the window's one connection thread, for the life of the window.
//
// The thread owns the connection object (TXModemServer) and its host (TWorkerHost, in the .cpp):
// it is the host's connection thread, so every exchange runs there, and the transfer threads'
// hand-overs (Synchronize) wait in its queue (MainThreadQueue) until it pumps them. Jobs reach it
// as calls carrying the values they act on (names, sizes, paths taken when the user gave the
// command); it runs them one at a time, in the order they came.
//
// What the connection tells its host comes back to the GUI thread as queued signals carrying
// values, in the order the connection made the calls: the connected state, the family, the ROM
// revision, the waiting panel, the status texts, the transfer events. A question to the user
// (OK or Cancel, an information box) is the one blocking hand-over: the connection thread waits
// while the GUI thread asks it. The status view of a transfer is asked for by a signal and
// answered by StatusViewClosed; the connection thread goes on pumping the transfer's hand-overs
// meanwhile.
//
// Threads: construct, post and destroy on the GUI thread. The destructor lets the running job
// end, then destroys the connection object on its own thread (which closes the port) and joins.
#pragma once

#include "link/server/ServerHost.h"
#include "link/transfer/TransferEvent.h"

#include <QObject>

#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kestrix {
class MainThreadQueue;
class TXModemServer;
} // namespace kestrix

namespace kestrix::gui {

class TConnectionWorker final : public QObject {
    Q_OBJECT
public:
    // The questions the connection asks, answered on the GUI thread (a modal box may run there
    // meanwhile). Until they are set, OK-or-Cancel is Cancel and an information box is nothing.
    using AskOkCancelFn = std::function<bool(const std::string& text, const std::string& caption)>;
    using InformFn = std::function<void(const std::string& text, const std::string& caption)>;

    explicit TConnectionWorker(QObject* parent = nullptr);
    ~TConnectionWorker() override;
    TConnectionWorker(const TConnectionWorker&) = delete;
    TConnectionWorker& operator=(const TConnectionWorker&) = delete;

    void SetQuestions(AskOkCancelFn ask, InformFn inform);

    // Runs job on the connection thread after the jobs posted before it; then done runs on the
    // GUI thread with what job raised (null when it returned). done is dropped when the worker
    // goes first.
    void Post(std::function<void(TXModemServer&)> job,
              std::function<void(std::exception_ptr)> done);
    // True from a Post to the done of the last job posted.
    bool Busy() const { return pending_ > 0; }

    // The connection object. Its settings (speed, block checks) are read and changed here on the
    // GUI thread only while no job runs; everything that talks to the calculator is a job.
    TXModemServer& Server() const { return *server_; }
    // The connection's host, for a job that reports to it as the connection does: connection
    // thread only.
    ServerHost& ConnectionHost() const;

    // The status view that statusViewRequested asked for has closed.
    void StatusViewClosed(StatusEnd end);

signals:
    void connectedChanged(bool connected);
    void homeCaptionChanged(const std::string& familyCode);
    void romRevisionChanged(const std::string& revision);
    void waitPanelShown(bool visible);
    void statusReport(const kestrix::StatusReport& report);
    void transferEvent(const kestrix::TransferEvent& event);
    // Every event of the transfer that just ended has been sent.
    void transferEnded();
    // Show the status view of a transfer until its EventKind::Finished event or the user's Cancel,
    // then call StatusViewClosed.
    void statusViewRequested(const std::string& caption, bool showCancel);
    // A transfer the user did not ask for: its events until quietViewClosed only reach the log.
    void quietViewOpened();
    void quietViewClosed();

private:
    class Host;
    struct Job {
        std::function<void(TXModemServer&)> work;
        std::function<void(std::exception_ptr)> done;
    };

    void Run();
    bool Ask(const std::string& text, const std::string& caption);
    void Tell(const std::string& text, const std::string& caption);

    std::mutex mutex_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    int pending_ = 0; // GUI thread only
    AskOkCancelFn ask_;
    InformFn inform_;
    // Set by the connection thread before the constructor returns, gone when it ends.
    MainThreadQueue* queue_ = nullptr;
    TXModemServer* server_ = nullptr;
    Host* host_ = nullptr;
    std::thread thread_;
};

} // namespace kestrix::gui
