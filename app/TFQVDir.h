// TFQVDir: the main window. It shows the calculator's directories as a tree and the entries of
// the selected one as a file list, connects and disconnects, and is the host of the one
// connection object: every call the connection makes back into the program lands here.
//
// Threads: everything runs on the GUI thread. A transfer thread reaches the window only
// through Synchronize, which runs the work on the GUI thread and waits for it.
#pragma once

#include "link/ServerHost.h"
#include "link/XModemServer.h"
#include "link/XPObject.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrix::gui {

class TFCmStatus;
class TFProperty;
class TFileList;
class THelpViewer;
class TLogForm;
class TWindowPosSave;

class TFQVDir : public QMainWindow, public ServerHost {
    Q_OBJECT
public:
    explicit TFQVDir(QWidget* parent = nullptr);
    ~TFQVDir() override;

    // --- The connection's host (ServerHost) ---
    void SetConnected(bool connected) override;
    void SetHomeCaption(const std::string& familyCode) override;
    bool IsFamilyT2() const override;
    void SetRomRevision(const std::string& revision) override;
    void ShowWaitPanel(bool visible) override;
    void ProcessPendingEvents() override;
    void ShowStatus(const std::string& text) override;
    bool AskOkCancel(const std::string& text, const std::string& caption) override;
    void Inform(const std::string& text, const std::string& caption) override;
    int ExecuteStatus(const std::string& caption, bool showCancel) override;
    void UpdateStatus(const TransferEvent& event) override;
    void Synchronize(const std::function<void()>& fn) override;
    void WaitUntil(const std::function<bool()>& done) override;

    // --- Connection control ---
    // The connect button and File > Connect: disconnects when connected, else connects.
    void ToolButton4Click();
    // Connects on the port the selector shows ("Auto" searches every port). Failures raise.
    void ConnectSelectedPort();
    void UpdateConnectionUI();
    // The busy cursor on or off; pending window events run in both cases.
    void SetBusy(bool busy);
    // The connection's status texts: panel 0 of the status bar, seen at once.
    void ShowLastCommand(const std::string& text);
    // Prepares the File menu each time it opens.
    void Files1Click();
    // Prepares the Edit menu and the list's pop-up menu each time one opens.
    void PopupMenu1Popup();

    // --- Browsing ---
    // The tree's selected node changed: lists the node's directory (once) into the list and
    // the node's child nodes.
    void TreeView1Change(QTreeWidgetItem* node);
    // Lists the selected directory afresh; status bar: version and free memory.
    void RefreshView();
    void Timer1Click();
    // "?" while the family is unknown.
    QString FamilyText() const;
    void View1Click();
    void SelectAll1Click();
    void InvertSelection1Click();

    // --- File commands ---
    // One entry on its way out: the calculator's name, its file in the temporary folder, the
    // size the listing gave.
    struct OutgoingFile {
        std::string name;
        QString path;
        int size;
    };
    // The selected entries, in list order, with their temporary files.
    std::vector<OutgoingFile> SelectedFiles() const;
    // A drag out of the list: offers the temporary files; they are fetched when dropped.
    void StartDrag();
    // Fetches the files from the shown directory; false at the first that fails.
    bool DropFileSource1Drop(const std::vector<OutgoingFile>& files);
    void Copy1Click();
    void Pastel1Click();
    void DropFileTarget1Drop(const QStringList& paths);
    void DeleteSelection();
    void Rename1Click();
    // The properties of the selection: names, total size, copy time at the line speed.
    void Property1Click();
    void ListView1Edited(int row, const std::string& oldName, const QString& newText);
    // Enables the one-shot refresh; a running period is not restarted.
    void RequestRefresh();

    // --- Help ---
    void mnuContentsHelpClick();
    void mnuCommHelpClick();
    void ShowHelpContext(int context);
    // F1: a topic for a topic context, otherwise a popup text at position (context 0 or 1:
    // the focused control's hint).
    void ShowContextHelp(const QPoint& position, int context);
    // The help context of a widget or its nearest enclosing widget that has one (0: none).
    static int HelpContextOf(const QWidget* widget);
    void mnuAboutClick();
    void btnLogClick();

    // Whether this is the program's main window: closing it then saves its position and
    // announces the end of the program (ProgramEnds). Tests that only need the window turn it
    // off.
    bool EndProgramOnClose = true;

    // Fields, in the order of the original window.
    bool Connected = false;
    std::unique_ptr<TXModemServer> Server;
    std::string CurrentPath;
    std::string FamilyCode;
    std::string RomRevision;

    // Controls.
    QToolBar* ToolBar2;
    QLabel* Label1;
    QComboBox* ComboBox1;
    QAction* ToolButton4;
    QPushButton* btnLog;
    QSplitter* Splitter1;
    QTreeWidget* TreeView1;
    TFileList* ListView1;
    QStatusBar* StatusBar2;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QFrame* Panel1;
    QTimer* Timer1;
    TWindowPosSave* WindowPosSave1;
    TLogForm* LogWindow;
    TFCmStatus* StatusDialog;
    TFProperty* FProperty;
    THelpViewer* HelpViewer = nullptr;
    // The help collection the viewer opens (beside the program, or where it was installed).
    QString HelpCollection;

    // Menus and their items.
    QMenu* Files1;
    QMenu* Edit1;
    QMenu* View1;
    QMenu* Help1;
    QMenu* PopupMenu1;
    QAction *Delete1, *mnuRename2, *Property1, *mnuConnect, *mnuPutProject, *mnuDownLoadServer,
        *mnuDownLoadProject, *mnuDownLoadFile, *mnuUploadFile, *mnuCaptureScreen, *Close1;
    QAction *Copy1, *Pastel1, *SelectAll1, *InvertSelection1;
    QAction *Toolbar1, *StatusBar1, *LargeIcons1, *SmallIcons1, *List1, *Details1, *Refresh1;
    QAction *mnuContentsHelp, *mnuCommHelp, *mnuAbout;
    QAction *Delete2, *mnuRename1, *Property2, *Copy2, *Pastel2, *Refresh2;

    QTreeWidgetItem* RootNode() const;
    TXPObject* ObjectOf(QTreeWidgetItem* node) const;
    THelpViewer* Help();

signals:
    // The main window has closed and saved everything: the program is to end now, whatever
    // other windows are open.
    void ProgramEnds();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildControls();
    void BuildMenus();
    void FillPortSelector(const QString& storedPort);
    void PrefixHints();
    void NotYetAvailable(const QString& command);
    // Copies PC files into the shown directory; false when one was not sent.
    bool PutFiles(const QStringList& paths);
    QAction* Item(QMenu* menu, const char* name, const QString& caption);

    std::unique_ptr<TXPObject> root_;
    bool busy_ = false;
    QPoint popupPosition_;
};

// The file in the program's temporary folder that holds a fetched entry: the entry's name,
// with the bytes that cannot stand in a file name ('/', NUL, '%', a leading '.' or '-')
// written as %XX.
std::string TempFileName(const std::string& calculatorName);

// The clipboard's content for a list of files to copy: the URIs, and the markers that tell
// file managers to copy rather than move.
QMimeData* FileListMimeData(const QStringList& paths);
// The local files a clipboard or drop content lists.
QStringList LocalFilesOf(const QMimeData* data);

// The port selector's items: "Auto", then the ports of ListComPorts sorted as text without
// regard to case.
QStringList PortSelectorItems();
// The selector index for a stored port: "Auto" in any spelling selects item 0; a device path
// must match exactly (paths are case-sensitive); -1 when nothing matches.
int StoredPortIndex(const QStringList& items, const QString& stored);

} // namespace kestrix::gui
