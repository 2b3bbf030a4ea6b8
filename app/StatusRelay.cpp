/*
 * Passes a transfer's events on to the status dialog, holding back those that come before a view
 * is open, and puts status reports into words. BeginExchange starts an exchange, Execute,
 * OpenQuiet or ExecuteQuietly opens its view, and EndExchange closes it, while phase_ moves from
 * Before through Open to After. Update stores events in early_ only inside an exchange whose phase
 * is Before; the opening methods and EndExchange empty that store in order of arrival.
 */
#include "StatusRelay.h"

#include "dialogs/TFCmStatus.h"

#include <QFile>
#include <QTimer>

#include <string_view>
#include <utility>

namespace kestrix::gui {

void TStatusRelay::BeginExchange() {
    inExchange_ = true;
    phase_ = Phase::Before;
    early_.clear();
}

// inExchange_ falls first, so that later events go straight to Deliver although phase_ returns to
// Before. A callback still waiting for its Finished event is dropped without being called.
void TStatusRelay::EndExchange() {
    inExchange_ = false;
    waitingFor_.clear();
    quietFinished_ = {};
    // Events of a transfer that never got as far as its dialog still belong in the log.
    for (const TransferEvent& e : std::exchange(early_, {}))
        Deliver(e);
    phase_ = Phase::Before;
}

int TStatusRelay::Execute(const QString& caption, bool showCancel) {
    phase_ = Phase::Open;
    const std::vector<TransferEvent> early = std::exchange(early_, {});
    // The timer cannot fire until an event loop runs, so the early events reach the dialog after
    // its Execute has been entered, not before.
    if (!early.empty())
        QTimer::singleShot(0, dialog_, [this, early] {
            for (const TransferEvent& e : early)
                Deliver(e);
        });
    // waitingFor_ is emptied as it is handed over, so it serves one dialog only.
    const int result = dialog_->Execute(caption, showCancel, std::exchange(waitingFor_, {}));
    phase_ = Phase::After;
    return result;
}

void TStatusRelay::OpenQuiet() {
    phase_ = Phase::Open;
    for (const TransferEvent& e : std::exchange(early_, {}))
        Deliver(e);
}

// Later events of the same exchange are delivered at once, since only the phase Before holds them
// back.
void TStatusRelay::CloseQuiet() {
    phase_ = Phase::After;
}

// The phase and the callback are set before the replay, which goes through Update and not Deliver:
// a Finished event already among the early ones must trigger the callback too. With the phase
// still at Before, Update would store the events again.
void TStatusRelay::ExecuteQuietly(std::function<void()> finished) {
    phase_ = Phase::Open;
    quietFinished_ = std::move(finished);
    for (const TransferEvent& e : std::exchange(early_, {}))
        Update(e);
}

void TStatusRelay::Update(const TransferEvent& event) {
    if (inExchange_ && phase_ == Phase::Before) {
        early_.push_back(event);
        return;
    }
    Deliver(event);
    if (quietFinished_ && phase_ == Phase::Open && event.Kind == EventKind::Finished) {
        // The phase is moved on and the member emptied before the call, so the callback runs once
        // and may itself start another quiet view without its new callback being wiped.
        phase_ = Phase::After;
        std::exchange(quietFinished_, {})();
    }
}

namespace {

// The variable the calculator's server keeps its version in, which the connect copies without a
// dialog; the log names it for what it is. (Its events may come before the quiet view opens,
// so they are known by the name, not by the view.)
constexpr std::string_view kVersionVariable = "$$$t";
constexpr std::string_view kVersionShown = "Calculator version";

} // namespace

void TStatusRelay::Deliver(const TransferEvent& event) {
    if (event.Text.find(kVersionVariable) != std::string::npos) {
        TransferEvent shown = event;
        // The search resumes behind the inserted words: in "Copying $$$t" the name is found at 8
        // and replaced by 18 characters, so the next search starts at 26.
        for (std::size_t at = shown.Text.find(kVersionVariable); at != std::string::npos;
             at = shown.Text.find(kVersionVariable, at + kVersionShown.size()))
            shown.Text.replace(at, kVersionVariable.size(), kVersionShown);
        dialog_->UpdateStatus(shown);
    } else {
        dialog_->UpdateStatus(event);
    }
}

} // namespace kestrix::gui

namespace kestrix::gui {

namespace {

// A directory's path as the connection reports it ("\", "\GAMES\ARCADE"), as the window names
// it: HOME, HOME/GAMES/ARCADE.
QString DirectoryWords(const std::string& path, const QString& home) {
    // Skipping empty parts drops the one before the leading backslash, which would give a double
    // slash; the root "\" has no parts left and stays home alone.
    QString shown = home;
    for (const QString& part : QString::fromStdString(path).split('\\', Qt::SkipEmptyParts))
        shown += "/" + part;
    return shown;
}

} // namespace

QString TStatusWords::Text(const StatusReport& report, const QString& home) {
    const QString subject = QString::fromStdString(report.subject);
    // A kind without a case here falls through to the report's own text at the end.
    switch (report.kind) {
    case StatusKind::Clear:
        return {};
    case StatusKind::OpeningPort:
        return tr("Opening %1").arg(subject);
    case StatusKind::PortOpened:
        return tr("Connected on %1").arg(subject);
    case StatusKind::NoDevice:
        return tr("No device detected. Check the cable connections and the calculator.");
    case StatusKind::LineRetry:
        return tr("No answer from the calculator: trying again");
    case StatusKind::OpeningDir:
        return tr("Opening %1").arg(DirectoryWords(report.subject, home));
    case StatusKind::Listing:
        return tr("Listing %1").arg(DirectoryWords(report.subject, home));
    case StatusKind::Counting:
        return tr("Counting the entries of %1").arg(DirectoryWords(report.subject, home));
    case StatusKind::Copying:
        return tr("Copying %1").arg(subject);
    case StatusKind::CopyingToCheck:
        return tr("Copying %1 again to compare").arg(subject);
    case StatusKind::Sending:
        return tr("Sending %1").arg(subject);
    case StatusKind::SendingFile:
        // File names are bytes in the system's file name encoding, hence decodeName, while the
        // other subjects are read as UTF-8.
        return tr("Sending %1").arg(QFile::decodeName(QByteArray::fromStdString(report.subject)));
    case StatusKind::SendingAgain:
        return tr("Sending %1 again").arg(subject);
    case StatusKind::CheckingSent:
        return tr("Checking %1 on the calculator").arg(subject);
    case StatusKind::ReceivingFile:
        return tr("Receiving %1").arg(QFile::decodeName(QByteArray::fromStdString(report.subject)));
    case StatusKind::CapturingScreen:
        return tr("Waiting for the calculator's screen");
    case StatusKind::IdentifyFailed:
        return tr("Cannot identify the calculator: %1").arg(subject);
    }
    return QString::fromStdString(report.text);
}

} // namespace kestrix::gui
