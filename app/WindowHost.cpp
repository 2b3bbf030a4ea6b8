#include "TFQVDir.h"

#include "WindowShared.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TLogForm.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <exception>

namespace kestrix::gui {

using namespace window;

// ---------------------------------------------------------------------------------------------
// The connection's host

bool TFQVDir::OffGuiThread() const {
    return QThread::currentThread() != thread();
}

void TFQVDir::PaintPending() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    DeliverHeldInput();
}

// The host calls below come from the exchange thread while a call into Server runs there;
// each hands itself over to the GUI thread, which serves it between paints.

void TFQVDir::SetConnected(bool connected) {
    if (OffGuiThread())
        return Synchronize([&] { SetConnected(connected); });
    if (Connected != connected)
        Connected = connected;
    UpdateConnectionUI();
}

void TFQVDir::SetHomeCaption(const std::string& familyCode) {
    if (OffGuiThread())
        return Synchronize([&] { SetHomeCaption(familyCode); });
    FamilyCode = familyCode;
    if (QTreeWidgetItem* root = RootNode())
        root->setText(0, "HOME (QV-" + FamilyText() + ")");
}

QString TFQVDir::FamilyText() const {
    return FamilyCode.empty() ? QStringLiteral("?") : FromBytes(FamilyCode);
}

bool TFQVDir::IsFamilyT2() const {
    // Read from the exchange thread too: FamilyCode changes only in SetHomeCaption, which that
    // thread itself hands over and waits for.
    return FamilyText() == "T2";
}

void TFQVDir::SetRomRevision(const std::string& revision) {
    if (OffGuiThread())
        return Synchronize([&] { SetRomRevision(revision); });
    RomRevision = revision;
}

void TFQVDir::ShowWaitPanel(bool visible) {
    if (OffGuiThread())
        return Synchronize([&] { ShowWaitPanel(visible); });
    if (visible) {
        Panel1->raise();
        Panel1->show();
    } else {
        Panel1->hide();
    }
}

void TFQVDir::ProcessPendingEvents() {
    // During an exchange the GUI thread paints on its own.
    if (!OffGuiThread())
        PaintPending();
}

void TFQVDir::ShowStatus(const std::string& text) {
    if (OffGuiThread())
        return Synchronize([&] { ShowLastCommand(text); });
    ShowLastCommand(text);
}

bool TFQVDir::AskOkCancel(const std::string& text, const std::string& caption) {
    if (OffGuiThread()) {
        bool ok = false;
        Synchronize([&] { ok = AskOkCancel(text, caption); });
        return ok;
    }
    return QMessageBox::question(this, FromBytes(caption), FromBytes(text),
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
}

void TFQVDir::Inform(const std::string& text, const std::string& caption) {
    if (OffGuiThread())
        return Synchronize([&] { Inform(text, caption); });
    QMessageBox::information(this, FromBytes(caption), FromBytes(text));
}

StatusEnd TFQVDir::ExecuteStatus(const std::string& caption, bool showCancel) {
    if (OffGuiThread()) {
        StatusEnd result = StatusEnd::Cancelled;
        Synchronize([&] { result = ExecuteStatus(caption, showCancel); });
        return result;
    }
    // A dialog that could not be shown counts as cancelled, as the user's Cancel does.
    return StatusRelay->Execute(FromBytes(caption), showCancel) == 1 ? StatusEnd::Finished
                                                                     : StatusEnd::Cancelled;
}

StatusEnd TFQVDir::ExecuteQuietStatus(const std::string&) {
    // No dialog, so no event loop of the status view: the exchange thread waits on its own while
    // the GUI thread goes on delivering the transfer's events.
    Synchronize([this] { StatusRelay->OpenQuiet(); });
    if (OffGuiThread())
        StatusRelay->WaitQuietFinished();
    else
        WaitFor([this] { return StatusRelay->QuietFinished(); });
    Synchronize([this] { StatusRelay->CloseQuiet(); });
    return StatusEnd::Finished;
}

void TFQVDir::UpdateStatus(const TransferEvent& event) {
    StatusRelay->Update(event);
}

QString FailureReason(QString text) {
    text = text.section('\n', 0, 0).trimmed();
    if (text.startsWith("Error (") && text.endsWith(')'))
        text = text.mid(7, text.size() - 8).trimmed();
    while (text.endsWith('.'))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("the transfer did not complete") : text;
}

QString ByteCount(qint64 bytes) {
    // Digits in groups of three, set apart by spaces: 70 005, 1 234 567.
    QString digits = QString::number(bytes < 0 ? -bytes : bytes);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, ' ');
    return (bytes < 0 ? "-" : "") + digits + (bytes == 1 ? " byte" : " bytes");
}

QString ResultText(const QString& verb, const QString& first, std::size_t count, qint64 bytes) {
    const QString what = count == 1 ? first : QString("%1 files").arg(count);
    return verb + " " + what + " (" + ByteCount(bytes) + ")";
}

bool TFQVDir::Transferred(const QString& what, bool serverMode,
                          const std::function<TransferResult()>& transfer, QStringList* notes) {
    TransferResult result;
    try {
        result = transfer();
    } catch (const std::exception& e) {
        KeepFailure(what + " failed: " + FailureReason(FromBytes(e.what())));
        throw;
    }
    if (result) {
        if (notes && !result.note.empty())
            *notes << FromBytes(result.note);
        return true;
    }
    if (result.end == TransferEnd::Cancelled || result.end == TransferEnd::Declined) {
        // A copy's Cancel ends the server's session too: say so, and how to go on.
        const bool closed = result.end == TransferEnd::Cancelled && serverMode && !Connected;
        KeepFailure(what + (closed ? " cancelled; the connection was closed. Press Connect to "
                                     "resume."
                                   : " cancelled."));
    } else {
        const QString note = result.note.empty() ? QString() : ". " + FromBytes(result.note);
        KeepFailure(what + " failed: " + FailureReason(FromBytes(result.reason)) + note);
    }
    return false;
}

void TFQVDir::KeepFailure(const QString& text) {
    // Set after the command's last status text, so it stays until the next command's first.
    StatusPanel0->setText(text);
    // The log says it too, after the transfer's own texts: what failed or what the user did.
    if (LogWindow)
        LogWindow->AppendText(text);
}

void TFQVDir::Synchronize(const std::function<void()>& fn) {
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    // The work runs on the GUI thread while this thread waits; a failure travels back here.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        this,
        [&] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void TFQVDir::WaitForTransfer(const TransferThread& thread) {
    if (!OffGuiThread())
        return WaitFor([&] { return thread.Finished(); });
    // The GUI thread serves the transfer's hand-overs meanwhile.
    thread.WaitFinished();
    // Every event of that transfer has been delivered: the next one starts afresh.
    Synchronize([this] { StatusRelay->TransferEnded(); });
}

void TFQVDir::WaitFor(const std::function<bool()>& done) {
    // The thread's hand-overs arrive as queued calls; the timer wakes the loop to look at
    // done() again, since a thread that simply ends posts nothing.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    if (done())
        return;
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    DeliverHeldInput();
}
} // namespace kestrix::gui
