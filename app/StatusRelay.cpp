#include "StatusRelay.h"

#include "dialogs/TFCmStatus.h"

#include <QEventLoop>
#include <QTimer>

#include <utility>

namespace kestrix::gui {

void TStatusRelay::BeginExchange() {
    inExchange_ = true;
    phase_ = Phase::Before;
    early_.clear();
}

void TStatusRelay::EndExchange() {
    inExchange_ = false;
    // Events of a transfer that never got as far as its dialog still belong in the log.
    for (const TransferEvent& e : std::exchange(early_, {}))
        Deliver(e);
    phase_ = Phase::Before;
}

int TStatusRelay::Execute(const QString& caption, bool showCancel, bool silent) {
    phase_ = Phase::Open;
    const std::vector<TransferEvent> early = std::exchange(early_, {});
    int result = 1;
    if (silent) {
        QEventLoop loop;
        silentFinished_ = false;
        silent_ = &loop;
        for (const TransferEvent& e : early)
            Deliver(e);
        if (!silentFinished_)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        silent_ = nullptr;
    } else {
        if (!early.empty())
            QTimer::singleShot(0, dialog_, [this, early] {
                for (const TransferEvent& e : early)
                    Deliver(e);
            });
        result = dialog_->Execute(caption, showCancel);
    }
    phase_ = Phase::After;
    return result;
}

void TStatusRelay::Update(const TransferEvent& event) {
    if (inExchange_ && phase_ == Phase::Before) {
        early_.push_back(event);
        return;
    }
    Deliver(event);
}

void TStatusRelay::Deliver(const TransferEvent& event) {
    dialog_->UpdateStatus(event);
    if (silent_ && event.Kind == ekFinished) {
        silentFinished_ = true;
        silent_->quit();
    }
}

} // namespace kestrix::gui
