#include "ExchangeGuard.h"

#include "ErrorDisplay.h"
#include "support/Errors.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <thread>

namespace kestrix::gui {

void DeliverHeldInput() {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

TExchangeGuard::TExchangeGuard(QWidget* window)
    : QObject(window)
    , window_(window) {}

TExchangeGuard::~TExchangeGuard() = default;

void TExchangeGuard::Run(std::function<void()> command, const char* key) {
    const std::string k = key ? key : "";
    // An exchange started outside a command (a direct call) holds the line as well.
    if (running_ || inExchange_) {
        if (!k.empty())
            for (const Queued& q : queue_)
                if (q.key == k)
                    return;
        queue_.push_back({std::move(command), k});
        return;
    }
    running_ = true;
    RunCommand(window_, command);
    RunQueued();
    running_ = false;
}

void TExchangeGuard::RunQueued() {
    while (!queue_.empty()) {
        Queued next = std::move(queue_.front());
        queue_.pop_front();
        RunCommand(window_, next.command);
    }
}

void TExchangeGuard::CheckNoExchange() const {
    if (inExchange_)
        throw KestrixError(
            "Kestrix is still talking to the calculator; try again when it is done.");
}

void TExchangeGuard::RunOnWorker(const std::function<void()>& work) {
    CheckNoExchange();
    inExchange_ = true;
    std::exception_ptr error;
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Painting, layout, timers and the worker's hand-overs go on; keys and clicks wait in the
    // platform's queue until the exchange is over.
    while (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    DeliverHeldInput();
    worker.join();
    inExchange_ = false;
    // What waited for an exchange made outside any command runs once the caller is done.
    if (!running_ && !queue_.empty())
        QTimer::singleShot(0, this, [this] {
            if (running_ || inExchange_)
                return;
            running_ = true;
            RunQueued();
            running_ = false;
        });
    if (error)
        std::rethrow_exception(error);
}

} // namespace kestrix::gui
