#include "TFQVDir.h"

#include "BlockCheckMenu.h"
#include "ErrorDisplay.h"
#include "Pictures.h"
#include "PortSelector.h"
#include "PortWatcher.h"
#include "WindowShared.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/Settings.h"
#include "dialogs/TFCapture.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TFDownLd.h"
#include "dialogs/TFProperty.h"
#include "dialogs/TFSendAll.h"
#include "dialogs/TLogForm.h"
#include "dialogs/TURLForm.h"
#include "dialogs/TWindowPosSave.h"
#include "link/Serial.h"
#include "support/Utils.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <sstream>

namespace kestrix::gui {

using namespace window;

QStringList PortSelectorItems() {
    SetPortListSeparator("\n");
    QStringList ports;
    std::istringstream list(ListComPorts());
    for (std::string name; std::getline(list, name);)
        if (!name.empty())
            ports << QString::fromStdString(name);
    ports.sort(Qt::CaseInsensitive);
    ports.prepend(kDefaultPort);
    return ports;
}

int StoredPortIndex(const QStringList& items, const QString& stored) {
    if (stored.compare(kDefaultPort, Qt::CaseInsensitive) == 0)
        return 0;
    for (int i = 1; i < items.size(); ++i)
        if (items[i] == stored)
            return i;
    return -1;
}

TFQVDir::TFQVDir(QWidget* parent)
    : QMainWindow(parent) {
    FormCreate();
}

TFQVDir::~TFQVDir() {
    delete HelpViewer;
    // The tree's nodes point at objects of root_; the server outlives both.
    TreeView1->clear();
    root_.reset();
    Server.reset();
}

QAction* TFQVDir::Item(QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

void TFQVDir::BuildControls() {
    setObjectName("FQVDir");
    resize(530, 332 + 60);
    move(325, 121);
    setWindowIcon(QIcon::fromTheme("kestrix", Picture(picConnect)));

    ToolBar2 = addToolBar("Toolbar");
    ToolBar2->setObjectName("ToolBar2");
    ToolBar2->setMovable(false);
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Label1 = new QLabel("  Connect using:", ToolBar2);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignVCenter);
    ToolBar2->addWidget(Label1);
    ToolBar2->addSeparator();
    ComboBox1 = new TPortSelector(ToolBar2);
    ComboBox1->setObjectName("ComboBox1");
    // Device paths are longer than the names of the original selector's ports.
    ComboBox1->setMinimumWidth(81);
    ComboBox1->setToolTip("Select a communications port");
    SetHelpContext(ComboBox1, kContextCommunications);
    ToolBar2->addWidget(ComboBox1);
    ToolBar2->addSeparator();
    ToolButton4 = ToolBar2->addAction(Picture(picConnect), "Connect");
    ToolButton4->setObjectName("ToolButton4");
    ToolButton4->setToolTip("Connect");
    btnLog = new QPushButton("Log", ToolBar2);
    btnLog->setObjectName("btnLog");
    btnLog->setToolTip("Show log window");
    ToolBar2->addWidget(btnLog)->setObjectName("btnLogAction");

    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMouseTracking(true); // hot tracking
    TreeView1->setToolTip("Calculator directory structure");
    SetHelpContext(TreeView1, kContextFiles);

    ListView1 = new TFileList;
    ListView1->setObjectName("ListView1");
    ListView1->setToolTip("Calculator files, right click for properties or menu");
    SetHelpContext(ListView1, kContextFiles);

    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(3);
    Splitter1->setOpaqueResize(true);
    Splitter1->addWidget(TreeView1);
    Splitter1->addWidget(ListView1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({153, 377});
    setCentralWidget(Splitter1);

    StatusBar2 = statusBar();
    StatusBar2->setObjectName("StatusBar2");
    StatusBar2->setToolTip("Last command");
    SetHelpContext(StatusBar2, kContextStatusBar);
    StatusPanel0 = new QLabel;
    StatusPanel0->setObjectName("StatusPanel0");
    StatusPanel0->setMinimumWidth(300);
    StatusPanel1 = new QLabel;
    StatusPanel1->setObjectName("StatusPanel1");
    StatusPanel1->setMinimumWidth(50);
    StatusBar2->addWidget(StatusPanel0, 1);
    StatusBar2->addPermanentWidget(StatusPanel1);

    // The waiting panel floats over the window while a port opens.
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setAutoFillBackground(true);
    Panel1->setGeometry(96, 112, 185, 81);
    auto* waitLabel = new QLabel("Please wait while connecting", Panel1);
    waitLabel->setAlignment(Qt::AlignCenter);
    waitLabel->setWordWrap(true);
    auto* waitLayout = new QVBoxLayout(Panel1);
    waitLayout->addWidget(waitLabel);
    Panel1->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    Timer1->setSingleShot(false);
}

void TFQVDir::BuildMenus() {
    Files1 = menuBar()->addMenu("&File");
    Files1->setObjectName("Files1");
    Delete1 = Item(Files1, "Delete1", "&Delete");
    mnuRename2 = Item(Files1, "mnuRename2", "&Rename");
    // One accelerator letter per item of a menu, so that each letter reaches exactly one.
    Property1 = Item(Files1, "Property1", "Pr&operties");
    Files1->addSeparator();
    mnuConnect = Item(Files1, "mnuConnect", "&Connect");
    Files1->addSeparator();
    mnuPutProject = Item(Files1, "mnuPutProject", "&Put Project (Auto-XSERV)");
    mnuPutProject->setStatusTip("Send project file using XModem Server");
    mnuDownLoadServer = Item(Files1, "mnuDownLoadServer", "Download Ser&ver (Manual-XRECV)");
    mnuDownLoadProject = Item(Files1, "mnuDownLoadProject", "Download Pro&ject (Manual-XRECV)");
    mnuDownLoadFile = Item(Files1, "mnuDownLoadFile", "Download &File (Manual-XRECV)");
    mnuUploadFile = Item(Files1, "mnuUploadFile", "&Upload File (Manual-XSEND)");
    mnuCaptureScreen = Item(Files1, "mnuCaptureScreen", "Capture Calculator &Screen");
    // Several calculators at once, each on its own connection; this window's stays as it is.
    connect(Item(Files1, "mnuSendToAll", "Send to &All Calculators…"), &QAction::triggered, this,
            [this] { Command([this] { TFSendAll(this, Server->Speed).exec(); }); });
    Files1->addSeparator();
    Close1 = Item(Files1, "Close1", "C&lose");
    // Shown only once a host program sets its project hooks (Files1Click).
    mnuPutProject->setVisible(false);
    mnuDownLoadProject->setVisible(false);

    Edit1 = menuBar()->addMenu("&Edit");
    Edit1->setObjectName("Edit1");
    Copy1 = Item(Edit1, "Copy1", "&Copy");
    Copy1->setShortcut(QKeySequence("Ctrl+C"));
    Pastel1 = Item(Edit1, "Pastel1", "&Paste");
    Pastel1->setShortcut(QKeySequence("Ctrl+V"));
    Edit1->addSeparator();
    SelectAll1 = Item(Edit1, "SelectAll1", "Select &All");
    SelectAll1->setShortcut(QKeySequence("Ctrl+A"));
    InvertSelection1 = Item(Edit1, "InvertSelection1", "&Invert Selection");

    View1 = menuBar()->addMenu("&View");
    View1->setObjectName("View1");
    Toolbar1 = Item(View1, "Toolbar1", "&Toolbar");
    StatusBar1 = Item(View1, "StatusBar1", "Status &Bar");
    View1->addSeparator();
    LargeIcons1 = Item(View1, "LargeIcons1", "Lar&ge Icons");
    LargeIcons1->setVisible(false);
    SmallIcons1 = Item(View1, "SmallIcons1", "S&mall Icons");
    List1 = Item(View1, "List1", "&List");
    Details1 = Item(View1, "Details1", "&Details");
    View1->addSeparator();
    Refresh1 = Item(View1, "Refresh1", "&Refresh");
    Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    View1->addSeparator();
    // The log of every transfer's texts, otherwise out of reach.
    mnuLog = Item(View1, "mnuLog", "L&og");
    mnuLog->setShortcut(QKeySequence("Ctrl+L"));
    for (QAction* a : {Toolbar1, StatusBar1, LargeIcons1, SmallIcons1, List1, Details1})
        a->setCheckable(true);
    // The list shows one style at a time: the styles are one exclusive group of radio items.
    auto* styles = new QActionGroup(this);
    styles->setExclusive(true);
    for (QAction* a : {LargeIcons1, SmallIcons1, List1, Details1})
        styles->addAction(a);
    Details1->setChecked(true);

    Help1 = menuBar()->addMenu("&Help");
    Help1->setObjectName("Help1");
    mnuContentsHelp = Item(Help1, "mnuContentsHelp", "&Contents and Index");
    mnuCommHelp = Item(Help1, "mnuCommHelp", "Communications &Topic");
    SetHelpContext(mnuCommHelp, kContextCommunications);
    mnuAbout = Item(Help1, "mnuAbout", "&About");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Delete2 = Item(PopupMenu1, "Delete2", "&Delete");
    mnuRename1 = Item(PopupMenu1, "mnuRename1", "&Rename");
    PopupMenu1->addSeparator();
    Property2 = Item(PopupMenu1, "Property2", "Pr&operties");
    PopupMenu1->addSeparator();
    Copy2 = Item(PopupMenu1, "Copy2", "&Copy");
    Pastel2 = Item(PopupMenu1, "Pastel2", "&Paste");
    PopupMenu1->addSeparator();
    Refresh2 = Item(PopupMenu1, "Refresh2", "Re&fresh");

    for (QMenu* m : {Files1, Edit1, View1, Help1, PopupMenu1})
        m->installEventFilter(this);

    // Every handler runs through Command: one exchange at a time, and a failure shows its box
    // and the program goes on.
    auto on = [this](QAction* a, auto handler) {
        connect(a, &QAction::triggered, this, [this, handler] { Command(handler); });
    };
    on(ToolButton4, [this] { ToolButton4Click(); });
    on(mnuConnect, [this] { ToolButton4Click(); });
    // Not a command itself: closing waits for a running command (closeEvent).
    connect(Close1, &QAction::triggered, this, [this] { close(); });
    on(SelectAll1, [this] { SelectAll1Click(); });
    on(InvertSelection1, [this] { InvertSelection1Click(); });
    on(Toolbar1, [this] { ToolBar2->setVisible(!ToolBar2->isVisible()); });
    on(StatusBar1, [this] { StatusBar2->setVisible(!StatusBar2->isVisible()); });
    on(LargeIcons1, [this] { ListView1->SetViewStyle(ViewStyle::LargeIcons); });
    on(SmallIcons1, [this] { ListView1->SetViewStyle(ViewStyle::SmallIcons); });
    on(List1, [this] { ListView1->SetViewStyle(ViewStyle::List); });
    on(Details1, [this] { ListView1->SetViewStyle(ViewStyle::Report); });
    for (QAction* refresh : {Refresh1, Refresh2})
        connect(refresh, &QAction::triggered, this,
                [this] { Command([this] { Timer1Click(); }, "refresh"); });
    on(mnuLog, [this] { btnLogClick(); });
    on(mnuContentsHelp, [this] { mnuContentsHelpClick(); });
    on(mnuCommHelp, [this] { mnuCommHelpClick(); });
    on(mnuAbout, [this] { mnuAboutClick(); });

    on(Delete1, [this] { DeleteSelection(); });
    on(Delete2, [this] { DeleteSelection(); });
    on(mnuRename1, [this] { Rename1Click(); });
    on(mnuRename2, [this] { Rename1Click(); });
    on(Copy1, [this] { Copy1Click(); });
    on(Copy2, [this] { Copy1Click(); });
    on(Pastel1, [this] { Pastel1Click(); });
    on(Pastel2, [this] { Pastel1Click(); });
    on(Property1, [this] { Property1Click(); });
    on(Property2, [this] { Property1Click(); });

    on(mnuPutProject, [this] { mnuPutProjectClick(); });
    on(mnuDownLoadServer, [this] { mnuDownLoadServerClick(); });
    on(mnuDownLoadProject, [this] { mnuDownLoadProjectClick(); });
    on(mnuDownLoadFile, [this] { mnuDownLoadFileClick(); });
    on(mnuUploadFile, [this] { mnuUploadFileClick(); });
    on(mnuCaptureScreen, [this] { mnuCaptureScreenClick(); });

    connect(ListView1, &TFileList::dragRequested, this,
            [this] { Command([this] { StartDrag(); }); });
    connect(ListView1, &TFileList::filesDropped, this, [this](const QStringList& paths) {
        Command([this, paths] { DropFileTarget1Drop(paths); });
    });
    connect(ListView1, &TFileList::deleteKeyPressed, this,
            [this] { Command([this] { DeleteSelection(); }); });
    connect(ListView1, &TFileList::quitKeyPressed, this,
            [this] { Command([this] { Exchange([this] { Server->Quit(); }); }); });
    connect(ListView1, &TFileList::captionEdited, this,
            [this](int row, const std::string& oldName, const QString& text) {
                // The entry is taken now: the rename may wait for a running command that
                // rebuilds the list.
                TFileList::Item entry = ListView1->ItemAt(row);
                entry.name = oldName;
                Command([this, entry, text] { ListView1Edited(entry, text); });
            });

    connect(Files1, &QMenu::aboutToShow, this, [this] { Files1Click(); });
    connect(Edit1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    connect(View1, &QMenu::aboutToShow, this, [this] { View1Click(); });
    connect(ListView1, &TFileList::contextMenuAt, this,
            [this](const QPoint& p) { PopupMenu1->popup(p); });
    connect(btnLog, &QPushButton::clicked, this, [this] { btnLogClick(); });
    // One tick is one refresh: the timer stops at once, so no second tick can queue another.
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        Command([this] { Timer1Click(); }, "refresh");
    });
    // The node is looked up when the command runs: a click during another command waits for
    // it, and that command may have rebuilt the nodes.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this] { Command([this] { TreeView1Change(TreeView1->currentItem()); }, "tree"); });

    connect(ListView1, &TFileList::entryActivated, this, [this](int row) {
        if (row < 0 || row >= ListView1->Count())
            return;
        // The entry, not its row: the list may be rebuilt before a waiting command runs.
        const QPersistentModelIndex entry = ListView1->ItemAt(row).index;
        Command([this, entry] {
            if (entry.isValid())
                OpenEntry(entry.row());
        });
    });

    // Moving between directories as in a file browser; each move selects a tree node, exactly
    // as a click on it does.
    const auto key = [this](const char* name, const QList<QKeySequence>& keys,
                            Qt::ShortcutContext context, auto go) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        a->setShortcuts(keys);
        a->setShortcutContext(context);
        connect(a, &QAction::triggered, this, [this, go] { Command(go); });
        return a;
    };
    actGoBack = key("actGoBack", {QKeySequence(Qt::ALT | Qt::Key_Left)}, Qt::WindowShortcut,
                    [this] { GoBack(); });
    actGoForward = key("actGoForward", {QKeySequence(Qt::ALT | Qt::Key_Right)}, Qt::WindowShortcut,
                       [this] { GoForward(); });
    actGoUp = key("actGoUp", {QKeySequence(Qt::ALT | Qt::Key_Up)}, Qt::WindowShortcut,
                  [this] { GoUp(); });
    addActions({actGoBack, actGoForward, actGoUp});
    // Backspace only where it cannot mean deleting a character: in the tree and the list.
    QAction* backspace = key("actGoUpBackspace", {QKeySequence(Qt::Key_Backspace)},
                             Qt::WidgetWithChildrenShortcut, [this] { GoUp(); });
    TreeView1->addAction(backspace);
    ListView1->addAction(backspace);

    auto* f1 = new QAction(this);
    f1->setShortcut(QKeySequence::HelpContents);
    f1->setShortcutContext(Qt::WindowShortcut);
    addAction(f1);
    connect(f1, &QAction::triggered, this, [this] { ContextHelpOnFocus(); });
}

void TFQVDir::FormCreate() {
    Guard = new TExchangeGuard(this);
    BuildControls();
    BuildMenus();
    setWindowTitle("QV Xmodem Connectivity Kit");
    if (EndProgramOnClose)
        setWindowTitle("Kestrix, " + windowTitle());
    btnLog->hide();
    ToolBar2->findChild<QAction*>("btnLogAction")->setVisible(false);

    HelpCollection = HelpCollectionPath();
    LogWindow = new TLogForm(this);
    StatusDialog = new TFCmStatus(this);
    StatusRelay = std::make_unique<TStatusRelay>(StatusDialog);
    FProperty = new TFProperty(this);
    FDownLd = new TFDownLd(this);
    FCapture = new TFCapture(this);
    OpenDialog1 = [this](const QString& title, const QString& filter) {
        return RunOpenDialog(title, filter);
    };
    SaveDialog1 = [this](const QString& title, const QString& filter) {
        return RunSaveDialog(title, filter);
    };
    DragLoop = [](QDrag* drag) { drag->exec(Qt::CopyAction); };
    KeepTextOffClipboard(TreeView1);
    ServerLibrary = ExeDir() + "/" + kServerLibraryName;

    Server = std::make_unique<TXModemServer>(*this);

    WindowPosSave1 = new TWindowPosSave(this);
    WindowPosSave1->SubKey = "Connectivity";
    WindowPosSave1->Load(true, true);

    root_ = std::make_unique<TXPObject>();
    root_->Name.assign(1, '\\'); // the root directory is named by a backslash
    root_->Size = 0;
    root_->Kind = kindDirectory;
    root_->Server = Server.get();
    auto* node = new QTreeWidgetItem(TreeView1, QStringList("QV ?"));
    node->setIcon(0, TreeFolderIcon());
    node->setData(0, kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(root_.get())));

    SetPortListSeparator("\n");
    const ConnectionSettings settings = LoadConnectionSettings();
    FillPortSelector(settings.port);
    PortWatcher1 = new TPortWatcher(this);
    connect(PortWatcher1, &TPortWatcher::portsChanged, this, [this] { RefreshPortList(); });
    connect(ComboBox1, &QComboBox::activated, this,
            [this] { wantedPort_ = ComboBox1->currentText(); });
    RunCommand(this, [&] { Server->SetSpeed(settings.speed.toStdString()); });
    AddBlockCheckMenu(Files1, Close1, *Server);

    PrefixHints();
    UpdateConnectionUI();
}

void TFQVDir::FillPortSelector(const QString& storedPort) {
    wantedPort_ = storedPort;
    const QStringList items = PortSelectorItems();
    ComboBox1->SetPorts(items, StoredPortIndex(items, storedPort));
}

void TFQVDir::RefreshPortList() {
    // Not in the middle of a command, which may read the selector again.
    if (busy_) {
        PortWatcher1->ReportLater();
        return;
    }
    const QStringList items = PortSelectorItems();
    if (items == ComboBox1->Ports())
        return;
    // The port the user chose stays chosen while it exists, and is chosen again when it returns.
    ComboBox1->SetPorts(items, StoredPortIndex(items, wantedPort_));
}

void TFQVDir::PrefixHints() {
    const auto mark = [](QObject* o) {
        const int context = HelpContextProperty(o);
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->toolTip().isEmpty())
            w->setToolTip(HintMarker(context) + w->toolTip());
    };
    mark(this);
    for (QObject* o : findChildren<QObject*>())
        mark(o);
}

QTreeWidgetItem* TFQVDir::RootNode() const {
    return TreeView1->topLevelItem(0);
}

TXPObject* TFQVDir::ObjectOf(QTreeWidgetItem* node) const {
    return node ? reinterpret_cast<TXPObject*>(node->data(0, kObjectRole).value<quintptr>())
                : nullptr;
}

void TFQVDir::Command(std::function<void()> command, const char* key) {
    Guard->Run(std::move(command), key);
}

// ---------------------------------------------------------------------------------------------
// Connection control

void TFQVDir::ToolButton4Click() {
    if (Connected)
        Exchange([this] { Server->Quit(); });
    else
        ConnectSelectedPort();
}

void TFQVDir::ConnectSelectedPort() {
    // A deferred refresh runs first, so it cannot land in the middle of the connect.
    if (Timer1->isActive()) {
        try {
            RefreshView();
        } catch (const std::exception& e) {
            ShowError(this, e);
        }
    }
    SetConnected(false);
    SetBusy(true); // from the first byte on
    std::exception_ptr error;
    try {
        const std::string port = ComboBox1->currentText().toStdString();
        connecting_ = true;
        try {
            Exchange([&] { Server->Connect(port); });
        } catch (...) {
            connecting_ = false;
            throw;
        }
        connecting_ = false;
        // The nodes go before the objects they point at; the refresh below shows the root.
        const QSignalBlocker quiet(TreeView1);
        qDeleteAll(RootNode()->takeChildren());
        history_.clear();
        historyAt_ = -1;
        root_->ClearChildren();
    } catch (...) {
        error = std::current_exception();
    }
    try {
        SetConnected(Server->IsOpen());
        if (Connected)
            RefreshView();
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    SetBusy(false);
    if (error)
        std::rethrow_exception(error);
}

void TFQVDir::UpdateConnectionUI() {
    for (QWidget* w : {static_cast<QWidget*>(ListView1), static_cast<QWidget*>(TreeView1)})
        w->setEnabled(Connected);
    for (QAction* a : {Delete1, mnuRename2, Refresh1, Pastel1, Copy1})
        a->setEnabled(Connected);
    // The right panel says when there is no connection (its free memory would be stale).
    if (!Connected)
        StatusPanel1->setText("Disconnected");
    else if (StatusPanel1->text() == "Disconnected")
        StatusPanel1->clear();
    if (Connected) {
        ToolButton4->setIcon(Picture(picDisconnect));
        ToolButton4->setText("Disconnect");
        ToolButton4->setToolTip("Disconnect");
    } else {
        ToolButton4->setIcon(Picture(picConnect));
        ToolButton4->setText("Connect");
        ToolButton4->setToolTip("Connect");
        // A command that runs keeps its busy cursor to its end (a port search goes on after
        // each port that failed).
        if (!Guard->Busy() && !Guard->InExchange())
            SetBusy(false);
    }
}

void TFQVDir::SetBusy(bool busy) {
    if (busy && !busy_)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!busy && busy_)
        QApplication::restoreOverrideCursor();
    busy_ = busy;
    PaintPending();
}

void TFQVDir::ShowLastCommand(const std::string& text) {
    StatusPanel0->setText(FromBytes(text));
    PaintPending();
}

void TFQVDir::Files1Click() {
    Property1->setEnabled(ListView1->SelectedCount() > 0);
    mnuConnect->setText(Connected ? "Dis&connect" : "&Connect");
    mnuPutProject->setVisible(static_cast<bool>(OnPutProject));
    mnuDownLoadProject->setVisible(static_cast<bool>(OnDownloadProject));
    mnuPutProject->setEnabled(Connected);
    for (QAction* a :
         {mnuDownLoadProject, mnuDownLoadServer, mnuDownLoadFile, mnuUploadFile, mnuCaptureScreen})
        a->setEnabled(!Connected);
}

void TFQVDir::PopupMenu1Popup() {
    const bool selected = ListView1->SelectedCount() > 0;
    for (QAction* a :
         {Copy1, Copy2, Delete1, Delete2, mnuRename1, mnuRename2, Property1, Property2})
        a->setEnabled(selected);
    const bool files = !LocalFilesOf(QApplication::clipboard()->mimeData()).isEmpty();
    Pastel1->setEnabled(files);
    Pastel2->setEnabled(files);
}

void TFQVDir::closeEvent(QCloseEvent* event) {
    // Closing in the middle of a command would pull the port from under it: the window closes
    // when the command is over.
    if (Guard->Busy()) {
        event->ignore();
        Command([this] { QTimer::singleShot(0, this, [this] { close(); }); }, "close");
        return;
    }
    try {
        if (Connected)
            Exchange([this] { Server->Quit(); });
    } catch (const std::exception& e) {
        // The calculator may be gone already; the port is closed next all the same.
        ShowError(this, e);
    }
    try {
        Exchange([this] { Server->Connect(""); });
        SaveConnectionSettings({ComboBox1->currentText(), QString::fromStdString(Server->Speed)});
    } catch (const std::exception& e) {
        ShowError(this, e);
        event->ignore();
        return;
    }
    if (!EndProgramOnClose) {
        event->accept();
        return;
    }
    WindowPosSave1->Save();
    event->accept();
    emit ProgramEnds();
}

void TFQVDir::showEvent(QShowEvent* event) {
    TFCmStatus::SetMainWindow(this);
    TFDownLd::SetMainWindow(this);
    TURLForm::SetMainWindow(this);
    TFProperty::SetMainWindow(this);
    QMainWindow::showEvent(event);
}
} // namespace kestrix::gui
