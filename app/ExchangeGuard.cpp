#include "ExchangeGuard.h"

#include "ConnectionWorker.h"
#include "ErrorDisplay.h"
#include "support/Errors.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

namespace kestrix::gui {

void DeliverHeldInput() {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

TExchangeGuard::TExchangeGuard(QWidget* window, TConnectionWorker& worker)
    : QObject(window)
    , window_(window)
    , worker_(worker) {}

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
    bool done = false;
    QEventLoop loop;
    worker_.Post([&](TXModemServer&) { work(); },
                 [&](std::exception_ptr failure) {
                     error = failure;
                     done = true;
                     loop.quit();
                 });
    // Painting, layout, timers and the worker's hand-overs go on; keys and clicks wait in the
    // platform's queue until the exchange is over.
    while (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    DeliverHeldInput();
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
