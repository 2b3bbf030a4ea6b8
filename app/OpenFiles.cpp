// Object files handed to the program on its command line: the file manager's "Open with
// Kestrix" for .qv files.
#include "ErrorDisplay.h"
#include "TFQVDir.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QTreeWidget>

namespace kestrix::gui {

void TFQVDir::OpenObjectFiles(const QStringList& paths) {
    QStringList files, unreadable;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile() && info.isReadable())
            files << info.absoluteFilePath();
        else
            unreadable << path;
    }
    if (!unreadable.isEmpty())
        QMessageBox::warning(
            this, "Kestrix",
            tr("These files cannot be read and are left out:\n%1").arg(unreadable.join('\n')));
    if (files.isEmpty())
        return;

    QString where;
    if (Connected && TreeView1->currentItem())
        where = tr("the calculator's directory %1").arg(TreeView1->currentItem()->text(0));
    else if (ComboBox1->currentText().compare("Auto", Qt::CaseInsensitive) == 0)
        where = tr("the calculator, after searching every port for it");
    else if (ComboBox1->currentText().isEmpty())
        where = tr("the calculator, after you have chosen its port and connected");
    else
        where = tr("the calculator, after connecting on %1").arg(ComboBox1->currentText());
    QStringList names;
    for (const QString& file : files)
        names << QFileInfo(file).fileName();
    const QString question =
        (files.size() == 1 ? tr("Send 1 file to %1?\n\n%2")
                           : tr("Send %3 files to %1?\n\n%2").arg(files.size()))
            .arg(where, names.join('\n'));
    if (QMessageBox::question(this, "Kestrix", question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Yes) != QMessageBox::Yes)
        return;

    // Through the exchange guard, like a drop: it waits for a command that is running.
    Command([this, files] { return SendOpenedFiles(files); });
}

Task<void> TFQVDir::SendOpenedFiles(QStringList files) {
    if (!Connected && !ComboBox1->currentText().isEmpty())
        co_await ConnectSelectedPort();
    if (Connected)
        co_await DropFileTarget1Drop(files);
    else
        QMessageBox::information(this, "Kestrix",
                                 tr("Kestrix is not connected, so the files were not "
                                    "sent. Connect to the calculator and paste or drop "
                                    "them."));
}

} // namespace kestrix::gui
