#include "TFQVDir.h"

#include "WindowShared.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TLogForm.h"

#include <QLabel>
#include <QMessageBox>
#include <QTreeWidget>

#include <exception>

namespace kestrix::gui {

using namespace window;

// ---------------------------------------------------------------------------------------------
// What the connection worker reports

void TFQVDir::ConnectWorker() {
    TConnectionWorker* w = Worker.get();
    connect(w, &TConnectionWorker::connectedChanged, this, &TFQVDir::SetConnected);
    connect(w, &TConnectionWorker::homeCaptionChanged, this, &TFQVDir::SetHomeCaption);
    connect(w, &TConnectionWorker::romRevisionChanged, this, &TFQVDir::SetRomRevision);
    connect(w, &TConnectionWorker::waitPanelShown, this, &TFQVDir::ShowWaitPanel);
    connect(w, &TConnectionWorker::statusReport, this, &TFQVDir::ShowServerStatus);
    connect(w, &TConnectionWorker::transferEvent, this, &TFQVDir::UpdateStatus);
    connect(w, &TConnectionWorker::transferEnded, this, [this] { StatusRelay->TransferEnded(); });
    connect(w, &TConnectionWorker::statusViewRequested, this,
            [this](const std::string& caption, bool showCancel) {
                // A preview's fetch goes on under no dialog: the user's keys go to the list.
                if (quietFetch_) {
                    StatusRelay->ExecuteQuietly(
                        [this] { Worker->StatusViewClosed(StatusEnd::Finished); });
                    return;
                }
                // A dialog that could not be shown counts as cancelled, as the user's Cancel does.
                const int end = StatusRelay->Execute(FromBytes(caption), showCancel);
                Worker->StatusViewClosed(end == 1 ? StatusEnd::Finished : StatusEnd::Cancelled);
            });
    connect(w, &TConnectionWorker::quietViewOpened, this, [this] { StatusRelay->OpenQuiet(); });
    connect(w, &TConnectionWorker::quietViewClosed, this, [this] { StatusRelay->CloseQuiet(); });
    Worker->SetQuestions(
        [this](const std::string& text, const std::string& caption) {
            return QMessageBox::question(this, FromBytes(caption), FromBytes(text),
                                         QMessageBox::Ok | QMessageBox::Cancel,
                                         QMessageBox::Cancel) == QMessageBox::Ok;
        },
        [this](const std::string& text, const std::string& caption) {
            QMessageBox::information(this, FromBytes(caption), FromBytes(text));
        });
}

void TFQVDir::SetConnected(bool connected) {
    if (Connected != connected) {
        Connected = connected;
        // Another connection may reach another calculator: no value is kept across.
        values_.clear();
    }
    UpdateConnectionUI();
}

void TFQVDir::SetHomeCaption(const std::string& familyCode) {
    FamilyCode = familyCode;
    // The type names are the family's.
    ListView1->SetFamily(FamilyText().toStdString());
    if (QTreeWidgetItem* root = RootNode())
        root->setText(0, "HOME (QV-" + FamilyText() + ")");
}

QString TFQVDir::FamilyText() const {
    return FamilyCode.empty() ? QStringLiteral("?") : FromBytes(FamilyCode);
}

bool TFQVDir::IsFamilyT2() const {
    return FamilyText() == "T2";
}

void TFQVDir::SetRomRevision(const std::string& revision) {
    RomRevision = revision;
}

void TFQVDir::ShowWaitPanel(bool visible) {
    if (visible) {
        Panel1->raise();
        Panel1->show();
    } else {
        Panel1->hide();
    }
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

Task<bool> TFQVDir::Transferred(QString what, bool serverMode,
                                std::function<TExchangeGuard::Call<TransferResult>()> transfer,
                                QStringList* notes) {
    TransferResult result;
    std::exception_ptr error;
    try {
        result = co_await transfer();
    } catch (const std::exception& e) {
        ShowTransferError(what, e);
        error = std::current_exception();
    }
    if (error)
        std::rethrow_exception(error);
    co_return ShowTransfer(what, serverMode, result, notes);
}

void TFQVDir::ShowTransferError(const QString& what, const std::exception& error) {
    KeepFailure(what + " failed: " + FailureReason(FromBytes(error.what())));
}

bool TFQVDir::ShowTransfer(const QString& what, bool serverMode, const TransferResult& result,
                           QStringList* notes) {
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
    lastResult_ = text;
    ShowRestingStatus();
    // The log says it too, after the transfer's own texts: what failed or what the user did.
    if (LogWindow)
        LogWindow->AppendText(text);
}

} // namespace kestrix::gui
