// TExchangeGuard: one exchange with the calculator at a time, for the whole window.
//
// Every command the user can start (menus, shortcuts, keys of the list, drops, tree clicks) and
// the refresh timer enter through Run. While one command runs, another that arrives (a key, a
// click, a drop from another program, a timer) is not run inside it: it is queued and runs after
// it, in the order it came; a refresh that falls due meanwhile runs once.
//
// Inside a command (a coroutine, see Task.h), each call that talks to the calculator is a
// co_await of OffThread: the call runs as a job on the window's connection worker, and the
// command waits for it without holding the GUI thread, which goes on painting and taking the
// user's input. What the user starts meanwhile comes here too and waits its turn; nothing runs
// inside an exchange. The worker reaches the window only through its queued signals.
//
// Threads: everything here is for the GUI thread; the work given to OffThread runs on the
// worker's thread.
#pragma once

#include "ConnectionWorker.h"
#include "Task.h"

#include <QObject>

#include <coroutine>

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

class QWidget;

namespace kestrix::gui {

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
    void Run(std::function<Task<void>()> command, const char* key = nullptr);
    // True from the start of a command to the end of the last one queued meanwhile.
    bool Busy() const { return running_; }
    // True while a call of OffThread is in flight.
    bool InExchange() const { return inExchange_; }
    // Raises the error of a second exchange while one is in flight.
    void CheckNoExchange() const;
    // Called at the start and the end of every exchange (the status relay's bracket).
    void SetExchangeHooks(std::function<void()> begin, std::function<void()> end);

    // One call on the connection worker, for a command to co_await: the call is handed to the
    // worker when awaited, and the command resumes on the GUI thread with its result, or its
    // failure raised, once the worker is done with it.
    template <class R> class Call {
    public:
        Call(TExchangeGuard& guard, std::function<R()> work)
            : guard_(guard)
            , work_(std::move(work)) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> command) {
            guard_.Begin();
            guard_.worker_.Post(
                [this](TXModemServer&) {
                    if constexpr (std::is_void_v<R>)
                        work_();
                    else
                        result_.emplace(work_());
                },
                [this, command](std::exception_ptr error) {
                    error_ = error;
                    guard_.End();
                    command.resume();
                });
        }
        R await_resume() {
            if (error_)
                std::rethrow_exception(error_);
            if constexpr (!std::is_void_v<R>)
                return std::move(*result_);
        }

    private:
        struct Nothing {};
        TExchangeGuard& guard_;
        std::function<R()> work_;
        std::optional<std::conditional_t<std::is_void_v<R>, Nothing, R>> result_;
        std::exception_ptr error_;
    };
    // The call of work, refused with an error while another is in flight.
    template <class F> auto OffThread(F work) -> Call<std::invoke_result_t<F&>> {
        CheckNoExchange();
        return Call<std::invoke_result_t<F&>>(*this, std::move(work));
    }

private:
    void Start(std::function<Task<void>()> command);
    // The running command ended: the next queued one starts from the event loop.
    void Next();
    void Begin();
    void End();

    QWidget* window_;
    TConnectionWorker& worker_;
    bool running_ = false;
    bool inExchange_ = false;
    std::function<void()> onBegin_;
    std::function<void()> onEnd_;
    struct Queued {
        std::function<Task<void>()> command;
        std::string key;
    };
    std::deque<Queued> queue_;
};

} // namespace kestrix::gui
