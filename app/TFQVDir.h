// TFQVDir: the main window. It shows the calculator's directories as a tree and the entries of
// the selected one as a file list, and connects and disconnects. The one connection object lives
// on the window's connection worker (TConnectionWorker), whose reports land here as queued
// signals.
//
// Threads: everything here runs on the GUI thread; the calls into the connection run as jobs on
// the worker's thread (Exchange) while the window paints.
//
// The window's source files, one job each: TFQVDir.cpp builds the controls, wires them, and
// connects and disconnects; WindowMenus.cpp holds the tables of menus and keys; WindowHost.cpp
// shows what the connection worker reports; WindowBrowse.cpp shows the tree and the list and
// moves between directories; WindowFiles.cpp holds the file commands (copy, paste, drag, drop,
// delete, rename, properties); WindowManual.cpp the manual-mode commands and the screen capture;
// WindowHelp.cpp help, F1, About and the log.
#pragma once

#include "ConnectionWorker.h"
#include "ExchangeGuard.h"
#include "FileList.h"
#include "PortSelector.h"
#include "StatusRelay.h"
#include "Task.h"
#include "link/ops/Operations.h"
#include "link/ops/TextOps.h"
#include "link/server/ServerHost.h"
#include "link/server/XModemServer.h"
#include "link/server/XPObject.h"
#include "objfile/ObjectValue.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QDrag;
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

class TFCapture;
class TFCmStatus;
class TFDownLd;
class TFProperty;
class THelpViewer;
class TLogForm;
class TPortWatcher;
class TPreviewPane;
class TTextEditor;
class TWindowPosSave;

class TFQVDir : public QMainWindow {
    Q_OBJECT
public:
    explicit TFQVDir(QWidget* parent = nullptr);
    ~TFQVDir() override;

    // --- What the connection worker reports, on the GUI thread ---
    // Whether the family the calculator named is T2.
    bool IsFamilyT2() const;
    // One transfer event: to the status dialog that shows the transfer, and to the log.
    void UpdateStatus(const TransferEvent& event);

    // --- One exchange at a time ---
    // The entry of every command the user starts (menu items, shortcuts, keys, drops, tree
    // clicks) and of the refresh timer: runs it now, or after the command that is running (see
    // TExchangeGuard). A command is a plain function or a coroutine returning Task<void> that
    // does its talking to the calculator through Exchange:
    //     Command([this] { return MyClick(); });
    // The entries selected when the command was given are the ones it acts on, however the
    // selection changes before it starts (keys typed ahead during another command).
    // A command the user gave ends the status bar's showing of the last one's result when it
    // starts; the refresh timer's keeps it.
    enum class GivenBy { User, Timer };
    template <class F>
    void Command(F command, const char* key = nullptr, GivenBy given = GivenBy::User) {
        std::function<Task<void>()> start;
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>)
            start = [command] { return Now(command); };
        else
            start = std::move(command);
        Guard->Run(
            [this, start = std::move(start), chosen = ListView1->SelectedItems(), given] {
                if (given == GivenBy::User)
                    ForgetLastResult();
                return WithChosen(chosen, start);
            },
            key);
    }
    // One call into Server on the connection worker, for a command to co_await; the window
    // keeps painting and taking input meanwhile.
    template <class F> auto Exchange(F work) { return Guard->OffThread(std::move(work)); }
    // True while a command runs or waits, or a job posted to the connection has not ended (what a
    // test waits for before it looks).
    bool Busy() const { return Guard->Busy() || Worker->Busy(); }
    // True while a call into the connection runs on the worker.
    bool InExchange() const { return Guard->InExchange(); }

    // --- What the window shows, read only ---
    // Whether the calculator's server answers on the open port.
    bool IsConnected() const { return Connected; }
    // The calculator's path of the directory shown ("\\GAMES"; empty before the first listing).
    const std::string& ShownPath() const { return CurrentPath; }
    // The connection object, to read its settings and what it learnt (speed, block checks, the
    // version, whether the port is open) on the GUI thread while no command runs.
    const TXModemServer& ServerView() const { return *Server; }
    // The worker that owns the connection: a job posted there runs on the connection thread
    // after the exchanges before it.
    TConnectionWorker& ConnectionWorker() const { return *Worker; }
    QTreeWidgetItem* RootNode() const;
    // The directory a tree node shows, as the window holds it (nullptr when none).
    const TXPObject* DirectoryOf(const QTreeWidgetItem* node) const;

    // --- Connection control ---
    // The connect button and File > Connect: disconnects when connected, else connects.
    Task<void> ToolButton4Click();
    // Connects on the port the selector shows ("Auto" searches every port). Failures raise.
    Task<void> ConnectSelectedPort();
    void UpdateConnectionUI();
    // The busy cursor on or off.
    void SetBusy(bool busy);
    // The result of the command that runs ("Sent AA.qv (20 bytes)"): panel 0 of the status
    // bar, kept until the user gives the next command.
    void ShowLastCommand(const std::string& text);
    // What the connection is doing, in the user's words, over panel 0 while it lasts; the end
    // of the step (StatusKind::Clear) gives back what panel 0 holds.
    void ShowServerStatus(const StatusReport& report);
    // What panel 0 shows when no command result is kept: the calculator's version and what the
    // directory shown lacks (gap), while connected.
    void ShowVersion(const QString& version, const QString& gap);
    // The text panel 0 holds now (without a passing status message over it).
    QString RestingStatusText() const;
    // Prepares the File menu each time it opens.
    void Files1Click();
    // Prepares the Edit menu and the list's pop-up menu each time one opens.
    void PopupMenu1Popup();
    // Enables the commands that act on the selected entries (in the menus, the pop-up menu and
    // the tool bar) from the selection and the connection as they are now; run whenever either
    // changes, so that no item shows a state left over from the last time a menu opened.
    void UpdateSelectionCommands();
    // Enables Paste from the clipboard's content and the connection; run when either changes.
    void UpdatePasteCommands();

    // --- Browsing ---
    // The tree's selected node changed: lists the node's directory (once) into the list and
    // the node's child nodes.
    Task<void> TreeView1Change(QTreeWidgetItem* node);
    // Lists the selected directory afresh; status bar: version and free memory.
    Task<void> RefreshView();
    // Lists node's directory afresh (on the connection worker), keeping the objects and nodes of
    // the directories still there; a failed listing changes nothing.
    Task<void> Relist(QTreeWidgetItem* node);
    // Fills the list with node's entries and adds the nodes of new directories; samePlace keeps
    // the selection, the current entry and the scroll position of the rows shown before.
    void ShowEntries(QTreeWidgetItem* node, bool samePlace);
    // "HOME/BIG: this listing is incomplete (769 of 2000 entries shown)" when the last listing
    // of obj's directory lacks entries, else empty.
    QString ListingGapText(const TXPObject* obj) const;
    Task<void> Timer1Click();
    // "?" while the family is unknown.
    QString FamilyText() const;
    void View1Click();
    void SelectAll1Click();
    void InvertSelection1Click();
    // Opens the list's entry at row when it is a directory (double click, Enter), by selecting
    // its tree node.
    void OpenEntry(int row);
    // Opens entry, taken from the list when the user activated it, when it is a directory of
    // the directory at path and that directory is still the one shown.
    void OpenEntry(const TFileList::Entry& entry, const std::string& path);
    // The parent of the shown directory (Backspace, Alt+Up); back and forward through the
    // directories shown since the connect (Alt+Left, Alt+Right).
    void GoUp();
    void GoBack();
    void GoForward();

    // --- File commands ---
    // One entry on its way out: the calculator's name, its file in the temporary folder, the
    // size the listing gave.
    struct OutgoingFile {
        std::string name;
        QString path;
        int size;
        int kind;
    };
    // The selected entries, in list order, as they are now, with their files in a fresh folder
    // of their own inside the window's temporary folder (none when nothing is selected).
    std::vector<OutgoingFile> SelectedFiles();
    // A new folder for one fetch, inside the window's own temporary folder: a file another
    // fetch wrote (one on the clipboard, one given to a drop) is never written over. Folders of
    // earlier copies that the clipboard no longer offers are removed.
    QString NewFetchFolder();
    // A drag out of the list: offers the temporary files; they are fetched when dropped.
    void StartDrag();
    // Fetches the files from the shown directory; false at the first that fails.
    Task<bool> DropFileSource1Drop(std::vector<OutgoingFile> files);
    // Copies the variable name of the directory dirs into the file path through the exchange
    // guard. An error of the transfer itself is shown under the title what (the guard shows
    // the others); either is thrown on.
    Task<GetResult> FetchVariable(std::vector<std::string> dirs, std::string name, QString path,
                                  GetPolicy policy, QString what);
    Task<void> Copy1Click();
    Task<void> Pastel1Click();
    Task<void> DropFileTarget1Drop(QStringList paths);
    // Files handed to the program (a file manager's "Open with Kestrix"): asks whether to send
    // them to the shown directory, connects first when needed, then sends them as a drop does.
    void OpenObjectFiles(const QStringList& paths);
    Task<void> DeleteSelection();
    // An entry of the directory at path that the calculator deleted: out of the list, and out
    // of the tree and its objects when that directory is the one shown.
    void ForgetEntry(const std::string& path, const TFileList::Item& item);
    // How many entries the window's last listing of the directory name of the directory at
    // path held (what the delete question counts); -1 when it never listed it, or name is no
    // directory there.
    int ListedEntries(const std::string& path, const std::string& name) const;
    void Rename1Click();
    // The properties of the selection: names, total size, copy time at the line speed.
    void Property1Click();
    // Renames entry (taken when the edit ended) to newText on the calculator.
    Task<void> ListView1Edited(TFileList::Item entry, QString newText);
    // The list's rows as entries of the shown directory's listing (what the operations on them
    // decide on).
    std::vector<ListNode> ShownRows() const;
    // Enables the one-shot refresh; a running period is not restarted.
    void RequestRefresh();
    // File > Save to Folder (Ctrl+S), pop-up > Save to Folder: the selected entries into a
    // folder chosen in FolderDialog (the last one offered first), a variable as NAME.qv, a
    // directory as a folder with everything in it. An existing file or folder is asked about
    // first; each copy shows its progress and Cancel, which ends the save; what failed is named
    // at the end.
    Task<void> SaveToFolder1Click();
    // The folder chooser of Save to Folder, Back Up and Restore: title and the folder it opens
    // in; returns the folder chosen, "" when the user cancelled. QFileDialog by default; tests
    // replace it.
    std::function<QString(const QString& title, const QString& start)> FolderDialog;

    // --- The preview: what a variable holds ---
    // What a preview or a copy of a value is of: the entry as the list showed it when the user
    // asked, and the path of its directory.
    struct ValueSubject {
        std::string path;
        TFileList::Entry entry;
        bool operator==(const ValueSubject& other) const {
            return path == other.path && entry.name == other.entry.name;
        }
    };
    // Space in the list: shows the pane and the value of the selected entry (the current one
    // when it is selected), fetched unless it is kept.
    void PreviewKeyPressed();
    // View > Preview: shows or hides the pane and remembers it.
    void SetPreviewShown(bool shown);
    bool PreviewShown() const;
    // The selection changed while the pane is shown: shows the one selected entry, fetching a
    // small one by itself (a later selection supersedes one that still waits).
    void PreviewSelectionChanged();
    // Fetches the value of subject unless it is kept (a large one under the status dialog) and
    // shows it, or why it could not be had, if subject is still what the pane shows.
    Task<void> FetchPreview(ValueSubject subject);
    // The value of subject: kept, or fetched and kept. Raises why it could not be fetched.
    Task<ObjectValue> ValueOf(ValueSubject subject);
    // Edit > Copy as Text, Copy Picture: the value of the one selected variable on the
    // clipboard, as text (UTF-8), or as a graphic's picture (black on white, one pixel a pixel).
    Task<void> CopyAsText1Click();
    Task<void> CopyPicture1Click();
    // Whether the value of name in the directory at path is kept (until that directory is
    // listed afresh).
    bool ValueKept(const std::string& path, const std::string& name) const;

    // --- Variables as text: the calculator decompiles and compiles, the editor edits ---
    // Edit > Edit as Text: the editor of the one selected variable, with its text from the
    // calculator; an editor open on it already is raised instead.
    Task<void> EditAsText1Click();
    // File or Edit > New Program: an empty editor for a program of the shown directory, named
    // on its first save.
    void NewProgram1Click();
    // The open editor of name in the directory at path (nullptr when none).
    TTextEditor* EditorOf(const std::string& path, const std::string& name) const;
    // Asks for a variable's name (title, the name suggested) and returns the text typed, ""
    // when the user cancelled. QInputDialog by default; tests replace it.
    std::function<QString(QWidget* parent, const QString& title, const QString& suggested)>
        NameDialog;

    // Runs one transfer of a command and returns whether it succeeded. When it fails, is
    // cancelled (or declined) or raises, the status bar says so ("Copy of BIG failed:
    // Connection error", with the result's note) until the next command's first status text;
    // a cancelled copy through the server also says that the connection was closed and that
    // Connect resumes. A copy that went well leaves its note (a second copy compared, a
    // variable stored although its end was not acknowledged) in notes, when given.
    Task<bool> Transferred(QString what, bool serverMode,
                           std::function<TExchangeGuard::Call<TransferResult>()> transfer,
                           QStringList* notes = nullptr);
    // What Transferred shows for a transfer that ended with result (the return value), or that
    // raised error, when the transfer ran inside an operation of its own.
    bool ShowTransfer(const QString& what, bool serverMode, const TransferResult& result,
                      QStringList* notes);
    void ShowTransferError(const QString& what, const std::exception& error);
    // Puts text into panel 0 of the status bar, where it stays until the next status text.
    void KeepFailure(const QString& text);

    // --- Manual mode: the calculator's own XRECV and XSEND, the screen capture, projects ---
    // Sends file to the calculator's XRECV on the selected port, in 128-byte blocks under the
    // status dialog, and shows the instructions of followUpKind when it arrived. Returns whether
    // the transfer succeeded (false too when the port was refused).
    Task<bool> RunManualTransfer(std::string file, int followUpKind);
    // Installs the XModem server: sends the library ServerLibrary.
    Task<void> mnuDownLoadServerClick();
    // Sends a PC file chosen in OpenDialog1.
    Task<void> mnuDownLoadFileClick();
    // Sends the file that the host's OnDownloadProject names.
    Task<void> mnuDownLoadProjectClick();
    // Receives one object from the calculator's XSEND into a file chosen in SaveDialog1, cut
    // to the object's true size. A failed or cancelled receive leaves the file as it was.
    Task<void> mnuUploadFileClick();
    // Hands the server connection to the host's OnPutProject, connecting first if needed.
    Task<void> mnuPutProjectClick();
    // Listens for the screen the calculator sends and shows it in FCapture.
    Task<void> mnuCaptureScreenClick();

    // Hooks of a host program that embeds the window. While one is unset its File menu item
    // stays hidden; the program on its own sets neither.
    // OnPutProject performs the whole put-project operation over the given connection.
    std::function<void(TXModemServer& server)> OnPutProject;
    // OnDownloadProject returns the path of the project file to send ("" sends nothing).
    std::function<std::string()> OnDownloadProject;

    // The window's file dialogs: each gets a title and a filter in Qt's syntax and returns the
    // chosen path, "" when the user cancelled. They default to QFileDialog (open: an existing
    // file; save: default suffix "qv", asks before replacing a file); tests replace them.
    using FileDialog = std::function<QString(const QString& title, const QString& filter)>;
    FileDialog OpenDialog1;
    FileDialog SaveDialog1;
    // Runs a drag out of the list until it ends; QDrag::exec by default, tests replace it.
    std::function<void(QDrag* drag)> DragLoop;

    // The calculator's XModem server library that "Download Server" sends: ZIdivU1.qv beside
    // the executable. It is the calculator's program, not ours: we send whatever lies there.
    std::string ServerLibrary;

    // --- The whole calculator: backup and restore ---
    // File > Back Up Calculator: every variable into a new folder inside a folder the user
    // picks, as the tool's backup saves them. File > Restore Calculator: a backup folder back
    // onto the calculator, asking first when it replaces variables. Both under a progress
    // dialog whose Cancel stops between two files, and end with a summary naming what failed.
    Task<void> BackUpCalculatorClick();
    Task<void> RestoreCalculatorClick();
    // Asks for the folder through FolderDialog (declared with Save to Folder, which shares it).

    // --- The line speed ---
    // The speed chosen in the toolbar's Speed box or File > Line Speed: stored at once; used
    // from the next connect on (a session that runs keeps its speed, since the calculator's
    // end must be set to the new one by hand).
    void ChooseSpeed(const QString& speed);
    const QString& ChosenSpeed() const { return chosenSpeed_; }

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

    // The English help collection (beside the program, or where it was installed); the viewer
    // opens its translation in the user's language where one lies beside it.
    QString HelpCollection;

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
    // The tables of menus and keys that BuildMenus walks.
    struct Layout;

    // What the connection worker reports, on the GUI thread: the window's state and how it
    // shows it.
    void SetConnected(bool connected);
    void SetHomeCaption(const std::string& familyCode);
    void SetRomRevision(const std::string& revision);
    void ShowWaitPanel(bool visible);

    // The state of the connection, in the order of the original window.
    bool Connected = false;
    // The connection thread and the connection object it owns (Server is the worker's).
    std::unique_ptr<TConnectionWorker> Worker;
    TXModemServer* Server = nullptr;
    std::string CurrentPath;
    std::string FamilyCode;
    std::string RomRevision;
    // Runs the commands one at a time, their exchanges on the worker.
    TExchangeGuard* Guard;
    std::unique_ptr<TStatusRelay> StatusRelay;

    // The directory object node shows: found from the root by the names its nodes hold, so
    // that a node never points at an object freed by a fresh listing (nullptr when none).
    TXPObject* ObjectOf(const QTreeWidgetItem* node) const;

    // Controls; tests find them by their object names.
    QToolBar* ToolBar2;
    QLabel* Label1;
    TPortSelector* ComboBox1;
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
    // Tells when serial ports come or go; the selector then lists them afresh.
    TPortWatcher* PortWatcher1;
    TLogForm* LogWindow;
    TFCmStatus* StatusDialog;
    TFProperty* FProperty;
    TFDownLd* FDownLd;
    TFCapture* FCapture;
    THelpViewer* HelpViewer = nullptr;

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
    QAction* mnuLog;
    QAction *actGoBack, *actGoForward, *actGoUp;
    QAction *mnuContentsHelp, *mnuCommHelp, *mnuAbout;
    QAction *Delete2, *mnuRename1, *Property2, *Copy2, *Pastel2, *Refresh2;
    QAction *mnuPreview, *CopyAsText1, *CopyPicture1, *CopyAsText2, *CopyPicture2;
    QAction *EditAsText1, *EditAsText2, *NewProgram1, *NewProgram2;
    QAction *SaveToFolder1, *SaveToFolder2;
    // The list and the preview pane below it.
    QSplitter* Splitter2;
    TPreviewPane* Preview1;

    void FormCreate();
    // The dialogs the window owns and the file dialogs and drag loop tests may replace.
    void CreateDialogs();
    // The tree's root node and the root directory object it shows ("QV ?" until a connect).
    void CreateRootNode();
    void BuildControls();
    void BuildToolBar();
    // The tree and the file list side by side.
    void BuildBrowser();
    // The status bar, the waiting panel and the refresh timer.
    void BuildStatusArea();
    // Gives the controls their names, hints and help contexts.
    void NameControls();
    void BuildMenus();
    // The signals of the controls that are no menu item: the list's, the tree's, the timer's.
    void ConnectControls();
    // Runs handler as a command (with key, see Command) whenever action is triggered.
    void OnTrigger(QAction* action, const std::function<Task<void>(TFQVDir&)>& handler,
                   const char* key = nullptr);
    void FillPortSelector(const QString& storedPort);
    void RefreshPortList();
    void PrefixHints();
    // What the keyboard and a screen reader need beyond the controls' own: the names and
    // descriptions a control's text or hint does not give, the tab order of the layout, and
    // Shift+F10 for the context menu.
    void SetUpKeyboardAndReaders();
    // Shift+F10: the context menu of the focused control at its current item, as the Menu key.
    void ContextMenuOnFocus();
    // F1 outside a menu: the help of the focused control of this window, or of its nearest
    // enclosing control that has a help context.
    void ContextHelpOnFocus();
    QString RunOpenDialog(const QString& title, const QString& filter);
    QString RunSaveDialog(const QString& title, const QString& filter);
    QString RunFolderDialog(const QString& title, const QString& start);
    // Shows the instructions of kind; true when the user confirmed with OK.
    bool Prompt(int kind);
    // The text of the port selector, as the connection takes it.
    std::string SelectedPort() const;
    // OpenPort on the selected port, as an exchange.
    Task<bool> OpenSelectedPort();
    // Copies PC files into the shown directory; false when one was not sent.
    Task<bool> PutFiles(QStringList paths);
    QAction* Item(QMenu* menu, const char* name, const QString& caption);
    // Wires the worker's reports and questions to the window.
    void ConnectWorker();
    // Leaves the server (the File menu's Disconnect, the list's Q key).
    Task<void> QuitServer();
    // The files handed to the program, once the user agreed: connects first when needed.
    Task<void> SendOpenedFiles(QStringList files);
    // What closing does before the window goes: leaves the server, closes the port and saves
    // the connection settings; then closes the window again, which goes this time.
    Task<void> CloseConnection();
    bool closeReady_ = false;

    // Backup and restore (WindowBackup.cpp).
    QAction *mnuBackup, *mnuRestore;
    void BuildTreeCopyCommands();
    // The walk of a backup (into folder, made new) or a restore (from folder).
    Task<void> RunTreeCopy(bool backup, QString folder);
    // The line speed's controls, their choice and its use at a connect (connection thread).
    QLabel* SpeedLabel = nullptr;
    QComboBox* SpeedBox = nullptr;
    QMenu* mnuSpeed = nullptr;
    QActionGroup* speedGroup_ = nullptr;
    QString chosenSpeed_;
    void BuildSpeedChoice(const QString& stored);
    void ShowChosenSpeed();
    static void UseChosenSpeed(TXModemServer& server, const std::string& speed);
    Task<void> ApplySpeed(std::string speed);

    std::unique_ptr<TXPObject> root_;
    // Listed directories whose entries may be out of date (below a directory listed afresh):
    // listed again when shown. Kept by path: an object that went leaves no address behind that a
    // new one could take.
    std::set<std::string> stale_;
    // The selection a running command was given with (Command); unset outside such a command.
    std::optional<std::vector<TFileList::Item>> chosen_;
    Task<void> WithChosen(std::vector<TFileList::Item> chosen, std::function<Task<void>()> start);
    // The entries a command acts on: those chosen when it was given, else those selected now.
    std::vector<TFileList::Item> ChosenItems() const;
    bool busy_ = false;

    // Panel 0 of the status bar: the last command's result while one is kept, else the
    // version and the listing's gap while connected.
    void ForgetLastResult();
    void ShowRestingStatus();
    QString lastResult_;
    QString version_;
    QString listingGap_;
    // The connection's step shown over panel 0 (empty when none is).
    QString serverMessage_;

    // The busy cursor for the length of a command; the state it found comes back at its end,
    // also when the command fails (so a nested command does not end an outer one's cursor).
    class BusyScope {
    public:
        explicit BusyScope(TFQVDir& window)
            : window_(window)
            , was_(window.busy_) {
            window_.SetBusy(true);
        }
        ~BusyScope() { window_.SetBusy(was_); }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        TFQVDir& window_;
        bool was_;
    };
    // A manual-mode command's use of the port: the busy cursor (and, when asked, the port shown
    // as in use) for its length; at its end the window is disconnected and not busy.
    class ManualScope {
    public:
        ManualScope(TFQVDir& window, bool showPortInUse);
        ~ManualScope();
        ManualScope(const ManualScope&) = delete;
        ManualScope& operator=(const ManualScope&) = delete;

    private:
        TFQVDir& window_;
        bool was_;
    };
    QPoint popupPosition_;
    // The directories shown since the connect, as the node texts below the root, and the one
    // shown now; back and forward move along them.
    std::vector<QStringList> history_;
    int historyAt_ = -1;
    // Going up from a directory: the parent's path and the directory's name, made the current
    // and selected entry once the parent is shown.
    std::string upFromPath_;
    std::string upFromName_;
    void RememberVisit(QTreeWidgetItem* node);
    // The node for a path of node texts below the root: the deepest one that still exists.
    QTreeWidgetItem* NodeAt(const QStringList& path) const;
    // Selects node in the tree, as a click does (nothing while the tree is not in use).
    void OpenNode(QTreeWidgetItem* node);
    // The port the user chose (or the stored one): selected whenever the list holds it.
    QString wantedPort_;
    // Where the file dialogs open: the folder of the last file chosen.
    QString dialogFolder_;
    // The window's own temporary folder (made on first use, removed with the window) and the
    // fetch folders made in it by copies to the clipboard.
    std::unique_ptr<QTemporaryDir> tempFolder_;
    QStringList clipboardFolders_;
    int fetches_ = 0;

    // The preview's state: the values fetched, by directory path and name, dropped with the
    // directory's listing; what the pane shows; the entry whose fetch waits for its turn.
    std::map<std::string, std::map<std::string, ObjectValue>> values_;
    std::optional<ValueSubject> previewed_;
    std::optional<ValueSubject> previewWaiting_;
    // The one selected entry as a subject (none when none or several are selected); with
    // chosen, of the entries the command was given (ChosenItems).
    std::optional<ValueSubject> SelectedSubject(bool chosen) const;
    // Shows subject in the pane: kept, a directory's entries, the Fetch button, or a fetch
    // that starts (fetch) and shows it when done.
    void ShowPreviewOf(const ValueSubject& subject, bool fetch);
    // The value or why there is none, for the pane, when subject is what it shows.
    void ShowValue(const ValueSubject& subject, const ObjectValue& value);
    QString PreviewCaption(const TFileList::Entry& entry, const ObjectValue* value) const;
    Task<void> FetchWaitingPreview();
    // The editors' side of the window: a save asked for (the text checked and the name asked
    // here, before the command), the text fetched into an editor, the text compiled into a
    // variable (an existing one that is not the editor's own replaced only when the user
    // agrees), and what a variable stored from text changes in the window.
    TTextEditor* OpenEditor(const std::string& path, const std::string& name);
    void SaveEditorText(TTextEditor& editor, bool saveAs);
    Task<void> LoadEditor(QPointer<TTextEditor> editor);
    Task<void> CompileEditor(QPointer<TTextEditor> editor, std::string text, std::string name,
                             bool own);
    Task<CompileResult> CompileInto(QPointer<QWidget> asker, std::string path, std::string name,
                                    std::string text, bool replace);
    void VariableStored(const std::string& path, const std::string& name);
    // The name typed for a variable of text, checked as a put checks it; nullopt when the user
    // cancelled. Raises why a name cannot be taken.
    std::optional<std::string> AskVariableName(QWidget* parent, const QString& title,
                                               const std::string& suggested);
    // Text files dropped or pasted onto the list: each asked about (compiled into a program, or
    // stored as a string, under its file's name) and sent; false when one was not stored.
    Task<bool> PutTextFiles(QStringList paths);
    // True while a fetch for the preview runs: its transfer shows no status dialog, so the keys
    // the user types meanwhile reach the list.
    bool quietFetch_ = false;
    // Whether the status dialog of the last transfer closed by the user's Cancel (or could not
    // be shown): set on the GUI thread, read by a tree copy on the connection worker.
    std::atomic<bool> statusCancelled_{false};
};

// The file in the program's temporary folder that holds a fetched entry: NAME.qv, the name a
// get or Save to Folder writes (ObjectFileName: the bytes that cannot stand in a file name,
// '/', NUL, '%', a leading '.' or '-', written as %XX).
std::string TempFileName(const std::string& calculatorName);

// The clipboard's content for a list of files to copy: the URIs, and the markers that tell
// file managers to copy rather than move.
QMimeData* FileListMimeData(const QStringList& paths);

// The filter of the window's file dialogs, as the user knows it from the calculator's
// software: pairs of description and patterns, separated by '|'.
inline constexpr const char* kQvFileFilter =
    QT_TRANSLATE_NOOP("kestrix::gui::TFQVDir", "QV Files (*.qv)|*.QV|All Files (*.*)|*.*");
// A filter of that form in Qt's syntax: "Description (pattern pattern);;...". Patterns match
// without regard to case there, so a pattern is given as written and in lower case; "*.*",
// which matches every file there, becomes "*".
QString QtFileFilter(const QString& filter);

// The reason a failed transfer gives, for the status bar: its first line, without the "Error (...)"
// wrapping and the final period ("Connection error").
QString FailureReason(QString text);
// A byte count in digit groups: "1 byte", "1 234 bytes".
QString ByteCount(qint64 bytes);
// What a finished transfer did: "Received NOTE (a file of 27 bytes)", "Sent 3 files (1 234
// bytes)".
QString ResultText(const QString& verb, const QString& first, std::size_t count, qint64 bytes);

// What a Save to Folder did: how many of the items chosen were saved whole, how many files
// that made (a directory's count as many as it held), and what failed, one text a line.
struct SaveSummary {
    QString folder;
    int items = 0;
    int itemsSaved = 0;
    int filesSaved = 0;
    QString firstFile; // the first file saved ("NOTE.qv")
    bool cancelled = false;
    QStringList failures;
};
// "Saved NOTE.qv to /home/u/calc.", "Saved 5 files to ...", or what was not saved, with each
// failure on a line of its own after the first.
QString SaveSummaryText(const SaveSummary& summary);
// The speeds the line speed choice offers: the standard rates from 1200 to 115200 baud, and a
// stored speed that is none of them.
QStringList LineSpeedItems(const QString& stored);

// The name of the calculator's XModem server library beside the executable.
inline constexpr const char* kServerLibraryName = "ZIdivU1.qv";

// The text of the box shown when a received object's structure cannot be walked.
QString DecompileErrorText(const QString& fileName);

// The port selector's items: "Auto", then the ports in the order SortedComPorts gives them
// (sorted as text without regard to case, the order the port search tries them in).
QStringList PortSelectorItems();
// The selector index for a stored port: "Auto" in any spelling selects item 0; a device path
// must match exactly (paths are case-sensitive); -1 when nothing matches.
int StoredPortIndex(const QStringList& items, const QString& stored);

} // namespace kestrix::gui
