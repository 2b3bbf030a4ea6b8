#include "ExchangeGuard.h"

#include "ErrorDisplay.h"
#include "support/Errors.h"

#include <QMetaObject>
#include <QWidget>

namespace kestrix::gui {

TExchangeGuard::TExchangeGuard(QWidget* window, TConnectionWorker& worker)
    : QObject(window)
    , window_(window)
    , worker_(worker) {}

TExchangeGuard::~TExchangeGuard() = default;

void TExchangeGuard::SetExchangeHooks(std::function<void()> begin, std::function<void()> end) {
    onBegin_ = std::move(begin);
    onEnd_ = std::move(end);
}

void TExchangeGuard::Run(std::function<Task<void>()> command, const char* key) {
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
    Start(std::move(command));
}

void TExchangeGuard::Start(std::function<Task<void>()> command) {
    running_ = true;
    Spawn(command(), [this](std::exception_ptr error) {
        if (error)
            RunCommand(window_, [&] { std::rethrow_exception(error); });
        Next();
    });
}

void TExchangeGuard::Next() {
    if (queue_.empty()) {
        running_ = false;
        return;
    }
    // Still busy: what arrives before the next one starts queues behind it.
    Queued next = std::move(queue_.front());
    queue_.pop_front();
    QMetaObject::invokeMethod(
        this, [this, command = std::move(next.command)] { Start(command); }, Qt::QueuedConnection);
}

void TExchangeGuard::CheckNoExchange() const {
    if (inExchange_)
        throw KestrixError(
            tr("Kestrix is still talking to the calculator; try again when it is done.")
                .toStdString());
}

void TExchangeGuard::Begin() {
    inExchange_ = true;
    if (onBegin_)
        onBegin_();
}

void TExchangeGuard::End() {
    inExchange_ = false;
    if (onEnd_)
        onEnd_();
    // What waited for an exchange made outside any command runs once that exchange is over.
    if (!running_ && !queue_.empty()) {
        running_ = true;
        Next();
    }
}

} // namespace kestrix::gui
