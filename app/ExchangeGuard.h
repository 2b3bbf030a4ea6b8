// TExchangeGuard: one exchange with the calculator at a time, for the whole window.
//
// Every command the user can start (menus, shortcuts, keys of the list, drops, tree clicks) and
// the refresh timer enter through Run. While one command runs, another that arrives (through a
// modal dialog's event loop, a drop from another program, a timer) is not run inside it: it is
// queued and runs after it, in the order it came; a refresh that falls due meanwhile runs once.
//
// Inside a command, each call that talks to the calculator goes through OffThread: the call
// runs as a job on the window's connection worker while the GUI thread keeps painting and laying
// out, with the user's input held back by the platform until the call is over
// (ExcludeUserInputEvents), so keys typed meanwhile arrive afterwards, in order. The worker
// reaches the window only through its queued signals.
//
// Threads: everything here is for the GUI thread; the work given to OffThread runs on the
// worker's thread.
#pragma once

#include <QObject>

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

class QWidget;

namespace kestrix::gui {

class TConnectionWorker;

// To be called after every event loop or processEvents that excluded user input. On X, the keys
// and clicks that arrived meanwhile wait in the platform plugin's own queue, which the event
// loop looks at again only when something wakes it (a new event from the X server, or an event
// posted to a Qt object). When the last wake-up was spent inside the excluding loop, they wait
// until the user does something else: typed-ahead keys seem lost, and the next key brings them
// all at once. A wake-up here makes the next ordinary pass of the event loop deliver them.
void DeliverHeldInput();

class TExchangeGuard : public QObject {
    Q_OBJECT
public:
    // Errors of commands go to the error display over window; exchanges run on worker.
    TExchangeGuard(QWidget* window, TConnectionWorker& worker);
    ~TExchangeGuard() override;

    // Runs command now when no command runs, otherwise after the running one (and after those
    // queued before it). A command queued under a non-empty key replaces nothing but is queued
    // only once: a second one with the same key while the first still waits is dropped (a
    // refresh, showing the tree's current node). A failure goes to the error display.
    void Run(std::function<void()> command, const char* key = nullptr);
    // True from the start of a command to its end (queued commands included).
    bool Busy() const { return running_; }
    // True while OffThread's work is in flight.
    bool InExchange() const { return inExchange_; }
    // Raises the error of a second exchange while one is in flight.
    void CheckNoExchange() const;

    // Runs work on the connection worker's thread and returns its result (or rethrows its failure)
    // once it has ended; meanwhile the GUI thread paints and serves the worker's hand-overs, but
    // takes no user input. A second exchange while one is in flight is refused with an error.
    template <class F> auto OffThread(F&& work) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<R>) {
            RunOnWorker([&] { work(); });
        } else {
            std::optional<R> result;
            RunOnWorker([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

private:
    void RunOnWorker(const std::function<void()>& work);
    void RunQueued();

    QWidget* window_;
    TConnectionWorker& worker_;
    bool running_ = false;
    bool inExchange_ = false;
    struct Queued {
        std::function<void()> command;
        std::string key;
    };
    std::deque<Queued> queue_;
};

} // namespace kestrix::gui
