/*
 * Moves files, projects and screens between the PC and the calculator, mostly in manual mode,
 * where prompts tell the user what to do around each transfer. The commands are coroutines: they
 * settle the file and the prompt, open the selected port, and let Exchange run the Server call
 * while ManualScope marks the window busy. Transferred turns the outcome into a status text and a
 * yes or no. The downloads share RunManualTransfer, while mnuPutProjectClick works over the
 * window's ordinary connection instead.
 */
#include "TFQVDir.h"

#include "WindowShared.h"
#include "dialogs/TFCapture.h"
#include "dialogs/TFDownLd.h"
#include "link/server/ObjectFileCheck.h"
#include "objfile/FixObj.h"
#include "support/Errors.h"
#include "support/PromptTexts.h"
#include "support/Utils.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <unistd.h>

namespace kestrix::gui {

using namespace window;

// ---------------------------------------------------------------------------------------------
// Manual mode

QString QtFileFilter(const QString& filter) {
    // The input is pairs of description and patterns, all split by bars; an odd last part is
    // ignored. For example, "QV files (*.qv)|*.QV;*.*" becomes "QV files (*.QV *.qv *)".
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // The description's own "(*.qv)" gives way to the patterns Qt actually matches.
        if (description.endsWith(')')) {
            const qsizetype open = description.lastIndexOf('(');
            if (open >= 0)
                description = description.left(open).trimmed();
        }
        QStringList patterns;
        for (const QString& raw : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            const QString pattern = raw.trimmed();
            if (pattern == "*.*") {
                // Every file, including those without a dot in their name.
                patterns << "*";
                continue;
            }
            patterns << pattern;
            // Where file names are case-sensitive, an upper-case pattern alone would hide files
            // with a lower-case extension.
            if (pattern.toLower() != pattern)
                patterns << pattern.toLower();
        }
        // A filter that lists both "*.QV" and "*.qv" would otherwise show the lower-case one
        // twice.
        patterns.removeDuplicates();
        filters << description + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

QString DecompileErrorText(const QString& fileName) {
    return fileName + "\r\n" + CoreText(kDecompileErrorLines);
}

// The old busy state is saved before the body sets it, so a scope entered while the window is
// already busy leaves it busy at its end.
TFQVDir::ManualScope::ManualScope(TFQVDir& window, bool showPortInUse)
    : window_(window)
    , was_(window.busy_) {
    // The port itself is asked, so the window shows a connection only if the port really is open.
    if (showPortInUse)
        window_.SetConnected(window_.Server->IsOpen());
    window_.SetBusy(true);
}

// Runs on an exception too, so a failed transfer cannot leave the window busy. It shows the window
// as disconnected even when the constructor was told not to touch that state.
TFQVDir::ManualScope::~ManualScope() {
    window_.SetConnected(false);
    window_.SetBusy(was_);
}

QString TFQVDir::RunOpenDialog(const QString& title, const QString& filter) {
    QFileDialog dialog(this, title, dialogFolder_, filter);
    dialog.setObjectName("OpenDialog1");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancel gives an empty name, which the callers take as the end of the command, and leaves the
    // remembered folder alone. Open and save dialogs share that folder.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    dialogFolder_ = dialog.directory().absolutePath();
    return dialog.selectedFiles().constFirst();
}

QString TFQVDir::RunSaveDialog(const QString& title, const QString& filter) {
    QFileDialog dialog(this, title, dialogFolder_, filter);
    dialog.setObjectName("SaveDialog1");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets this one; the option below keeps the question before
    // an existing file is replaced.
    dialog.setDefaultSuffix("qv");
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    dialogFolder_ = dialog.directory().absolutePath();
    return dialog.selectedFiles().constFirst();
}

// The commands below stop on false before any transfer starts; only the follow-up prompt in
// RunManualTransfer ignores the answer.
bool TFQVDir::Prompt(int kind) {
    return FDownLd->Prompt(kind);
}

std::string TFQVDir::SelectedPort() const {
    return ComboBox1->currentText().toStdString();
}

Task<bool> TFQVDir::OpenSelectedPort() {
    // The combo box is read here, before the exchange, so the work handed to Exchange touches no
    // control. The copy lives in the coroutine until the wait is over, which makes the reference
    // capture valid.
    const std::string port = SelectedPort();
    const bool open = co_await Exchange([&] { return Server->OpenPort(port); });
    co_return open;
}

// The file name is taken by value because the coroutine still needs it after its waits, when a
// caller's string could be gone. False means either that the port did not open or that the
// transfer failed.
Task<bool> TFQVDir::RunManualTransfer(std::string file, int followUpKind) {
    const bool open = co_await OpenSelectedPort();
    if (!open)
        co_return false;
    bool succeeded = false;
    const QString name = QFileInfo(QFile::decodeName(file.c_str())).fileName();
    {
        // The port is in use: the window shows it as connected while the blocks move.
        ManualScope manual(*this, true);
        succeeded = co_await Transferred(tr("Download of %1").arg(name), false, [&] {
            return Exchange([&] { return Server->SendFileManual(file); });
        });
    }
    // The scope has closed by now, so the window is no longer shown as connected while the
    // follow-up prompt is up. With a file of 1234 bytes the status text ends in "(a file of 1 234
    // bytes)".
    if (succeeded) {
        ShowLastCommand(
            ResultText(tr("Sent"), name, 1, QFileInfo(QFile::decodeName(file.c_str())).size())
                .toStdString());
        Prompt(followUpKind); // only OK is offered; the answer changes nothing
    }
    co_return succeeded;
}

Task<void> TFQVDir::mnuDownLoadServerClick() {
    // A damaged library is refused before the user is asked to start XRECV (a missing one is
    // reported after the attempt, below).
    RefuseDamagedObjectFile(ServerLibrary);
    if (!Prompt(kPromptBeforeServerDownload))
        co_return;
    const bool sent = co_await RunManualTransfer(ServerLibrary, kPromptAfterServerDownload);
    // A port that did not open also gives false, so the test below asks for an open port before it
    // blames the library.
    if (sent)
        co_return;
    // A transfer that ran has said what went wrong; when the library itself is the reason, say
    // where it was looked for, since it does not come with this program.
    if (Server->IsOpen() && ::access(ServerLibrary.c_str(), R_OK) != 0)
        throw KestrixError(
            tr("Cannot read the XModem server library %1")
                .arg(QFile::decodeName(ServerLibrary.c_str()))
                .toStdString(),
            tr("%1 holds the calculator's XModem server program, which does not come with "
               "Kestrix. Copy it from the calculator's software into %2 and try again.")
                .arg(QString::fromLatin1(kServerLibraryName),
                     QFile::decodeName(
                         ServerLibrary.substr(0, ServerLibrary.find_last_of('/') + 1).c_str()))
                .toStdString());
}

Task<void> TFQVDir::mnuDownLoadFileClick() {
    const QString file =
        OpenDialog1(tr("Download File to Calculator"), QtFileFilter(tr(kQvFileFilter)));
    if (file.isEmpty())
        co_return;
    // No result is tested here, so a refusal has to leave by an exception; it comes before the
    // user is asked to prepare the calculator.
    RefuseDamagedObjectFile(FileBytes(file));
    if (!Prompt(kPromptBeforeFileDownload))
        co_return;
    const bool open = co_await OpenSelectedPort();
    if (!open)
        co_return;
    co_await RunManualTransfer(FileBytes(file), kPromptAfterFileDownload);
}

Task<void> TFQVDir::mnuDownLoadProjectClick() {
    if (!OnDownloadProject)
        co_return;
    if (!Prompt(kPromptBeforeFileDownload))
        co_return;
    // The host is asked for its file only once the port is open. An empty name from it ends the
    // command without a message.
    const bool open = co_await OpenSelectedPort();
    if (!open)
        co_return;
    const std::string file = OnDownloadProject();
    if (file.empty())
        co_return;
    co_await RunManualTransfer(file, kPromptAfterFileDownload);
}

Task<void> TFQVDir::mnuPutProjectClick() {
    if (!OnPutProject)
        co_return;
    if (!Connected)
        co_await ConnectSelectedPort();
    SetBusy(true);
    std::exception_ptr error;
    try {
        // The host's operation talks to the calculator: on the connection's thread.
        co_await Exchange([this] { OnPutProject(*Server); });
    } catch (...) {
        // The error is held back until the connection display and the busy state are settled;
        // rethrown at once, it would leave the window busy.
        error = std::current_exception();
    }
    // The host's operation may have closed the port, and the window must then stop showing a
    // connection.
    if (!Server->IsOpen())
        SetConnected(false);
    SetBusy(false);
    if (error)
        std::rethrow_exception(error);
}

Task<void> TFQVDir::mnuUploadFileClick() {
    const QString file = SaveDialog1(tr("Upload File to PC"), QtFileFilter(tr(kQvFileFilter)));
    if (file.isEmpty())
        co_return;
    if (!Prompt(kPromptBeforeUpload))
        co_return;
    const bool open = co_await OpenSelectedPort();
    if (!open)
        co_return;
    const std::string fileName = FileBytes(file);
    bool padded = false;
    {
        ManualScope manual(*this, true);
        // The object arrives in memory; the file is written only once it is complete, and
        // replaced in one step, so a failed or cancelled receive leaves it as it was.
        const QString name = QFileInfo(file).fileName();
        // Filled inside the exchange and read only after the wait for it ends, so the two sides do
        // not use it at the same time. Transferred sees just the transfer part.
        ReceivedObject got;
        const bool received = co_await Transferred(tr("Upload of %1").arg(name), false, [&] {
            return Exchange([&] {
                got = Server->ReceiveObjectManual(fileName);
                return got.transfer;
            });
        });
        if (received && !got.bytes.empty()) {
            // An incomplete object is still saved. The flag outlives the scope so that the warning
            // appears after the window has left its busy state.
            padded = !got.complete;
            const std::string& kept = got.object;
            StringToFileAtomic(kept, fileName);
            ShowLastCommand(ResultText(tr("Received"), name, 1, static_cast<qint64>(kept.size()))
                                .toStdString());
        }
    }
    if (padded)
        QMessageBox::warning(this, CoreText(kDecompileErrorCaption),
                             DecompileErrorText(file).replace("\r\n", "\n"), QMessageBox::Ok);
}

Task<void> TFQVDir::mnuCaptureScreenClick() {
    // The calculator sends its screen on its own; it must leave the server to do so.
    if (Connected)
        co_await QuitServer();
    // The port comes before the prompt here, the reverse of the upload's order, so a port that
    // does not open ends the command before the user is asked for anything.
    const bool open = co_await OpenSelectedPort();
    if (!open)
        co_return;
    if (!Prompt(kPromptBeforeScreenCapture))
        co_return;
    std::string stream;
    {
        // False leaves the connection display alone at the start, since the server has been left
        // by now.
        ManualScope manual(*this, false);
        StatusRelay->WaitFor(tr("Waiting for the calculator's screen\u2026"));
        co_await Transferred(tr("Screen capture"), false, [&] {
            return Exchange([&] {
                CapturedScreen got = Server->CaptureScreen();
                // The stream is moved out before the result is judged, and Transferred's answer is
                // not used: any bytes that came are shown below, even if the transfer ended badly.
                // An exception skips that step.
                stream = std::move(got.stream);
                return got.transfer;
            });
        });
    }
    if (!stream.empty()) {
        ShowLastCommand(tr("Screen captured").toStdString());

        FCapture->ShowScreen(stream);
    }
}
} // namespace kestrix::gui
