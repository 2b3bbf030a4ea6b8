// Task<T>: a window command that waits for the connection without blocking the GUI thread.
//
// A command is a coroutine: it runs on the GUI thread up to its first co_await of an exchange
// (TFQVDir::Exchange), which hands the call to the connection worker and returns to the event
// loop; the worker's end of the call resumes the command on the GUI thread, with the call's
// result or its failure. A command that calls another co_awaits it.
//
//     Task<bool> TFQVDir::OpenSelectedPort() {
//         const std::string port = SelectedPort();
//         const bool open = co_await Exchange([&] { return Server->OpenPort(port); });
//         co_return open;
//     }
//
// A task starts when it is awaited, or when Spawn runs it. Its parameters are copied into it:
// a coroutine takes its arguments by value, never by reference, since it outlives the caller's
// full expression. Lambdas that are coroutines capture nothing for the same reason. A lambda
// written inside a co_await expression captures by reference only ([&] or [this]): the
// command's locals outlive the wait, and GCC 12 destroys a lambda's by-value captures twice
// there (a string captured by copy is freed twice). For the same compiler, a co_await stands
// in a statement of its own or on the right of an initialisation, never inside a condition
// (`if (co_await ...)` there never resumes the command).
//
// Threads: GUI thread only.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace kestrix::gui {

template <class T = void> class [[nodiscard]] Task;

namespace detail {

struct TaskPromiseBase {
    std::exception_ptr error;
    std::coroutine_handle<> continuation = std::noop_coroutine();

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Final {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            return h.promise().continuation;
        }
        void await_resume() noexcept {}
    };
    Final final_suspend() noexcept { return {}; }
    void unhandled_exception() { error = std::current_exception(); }
};

template <class T> struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    template <class U> void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
    T Take() {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <> struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object();
    void return_void() {}
    void Take() {
        if (error)
            std::rethrow_exception(error);
    }
};

} // namespace detail

template <class T> class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    explicit Task(Handle h)
        : h_(h) {}
    Task(Task&& other) noexcept
        : h_(std::exchange(other.h_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (h_)
                h_.destroy();
            h_ = std::exchange(other.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (h_)
            h_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
        h_.promise().continuation = caller;
        return h_;
    }
    T await_resume() { return h_.promise().Take(); }

private:
    Handle h_;
};

namespace detail {

template <class T> Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

// A coroutine that starts at once and frees itself at its end: the driver of a spawned task.
struct Detached {
    struct promise_type {
        Detached get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
};

template <class T>
Detached Drive(Task<T> task, std::function<void(std::exception_ptr, std::optional<T>)> done) {
    std::exception_ptr error;
    std::optional<T> value;
    try {
        T result = co_await task;
        value.emplace(std::move(result));
    } catch (...) {
        error = std::current_exception();
    }
    done(error, std::move(value));
}

inline Detached Drive(Task<void> task, std::function<void(std::exception_ptr)> done) {
    std::exception_ptr error;
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done(error);
}

} // namespace detail

// Runs task now, up to its first wait; done runs at its end with its failure (null when it
// succeeded).
inline void Spawn(Task<void> task, std::function<void(std::exception_ptr)> done) {
    detail::Drive(std::move(task), std::move(done));
}
template <class T>
void Spawn(Task<T> task,
           std::type_identity_t<std::function<void(std::exception_ptr, std::optional<T>)>> done) {
    detail::Drive(std::move(task), std::move(done));
}

// A task that runs a plain function: a command that does not talk to the calculator.
inline Task<void> Now(std::function<void()> fn) {
    fn();
    co_return;
}

} // namespace kestrix::gui
