// TFSendAll: "Send to All Calculators…". The user picks PC files and the ports (all ticked at
// first); Send puts the files on every ticked calculator at once, each port on its own thread
// with its own connection (the core's PortRunner, the same code as kestrix-cli's several-port
// put), and the table shows each port's family, file, progress, rate and result. A port that
// fails shows why and never holds up the others; Cancel stops them all.
#pragma once

#include "link/jobs/PortRunner.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace kestrix::gui {

class TFSendAll : public QDialog {
    Q_OBJECT
public:
    // speed: the line speed of every port (the main window's).
    TFSendAll(QWidget* owner, std::string speed);
    ~TFSendAll() override;

    // The files to send (what "Add Files…" adds to).
    void SetFiles(const QStringList& files);
    QStringList Files() const;
    // The ticked ports, in the list's order.
    QStringList CheckedPorts() const;
    // True while a send runs.
    bool Running() const { return runner_ != nullptr; }

    QListWidget* FileList1;
    QPushButton* btnAddFiles;
    QPushButton* btnRemoveFile;
    QLineEdit* DirEdit1;
    QListWidget* PortList1;
    QCheckBox* OtherFamily1;
    QTableWidget* ResultTable1;
    QLabel* Summary1;
    QPushButton* btnSend;
    QPushButton* btnCancel;

    // Columns of the table.
    enum Column { colPort, colFamily, colFile, colProgress, colRate, colResult, colCount };

protected:
    void reject() override;

private:
    // Lists the ports there are now, keeping the user's ticks.
    void RefreshPorts();
    void AddFilesClick();
    void SendClick();
    void CancelClick();
    // On the dialog's thread: one port's new state; when every port has ended, the summary.
    void ShowState(size_t index, const PortState& state);
    void Finished();

    std::string speed_;
    std::unique_ptr<PortRunner> runner_;
    bool closeWhenDone_ = false;
};

} // namespace kestrix::gui
