#include "TFQVDir.h"

#include "BlockCheckMenu.h"
#include "ErrorDisplay.h"
#include "FileList.h"
#include "NameConflicts.h"
#include "Pictures.h"
#include "PortSelector.h"
#include "PortWatcher.h"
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
#include "objfile/FixObj.h"
#include "support/CalcCharset.h"
#include "support/Errors.h"
#include "support/PromptTexts.h"
#include "support/Utils.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <chrono>
#include <exception>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace kestrix::gui {
namespace {

constexpr const char* kHelpContext = "helpContext";
constexpr int kObjectRole = Qt::UserRole + 1;

void SetHelpContext(QObject* o, int context) {
    o->setProperty(kHelpContext, context);
}

int HelpContextProperty(const QObject* o) {
    return o->property(kHelpContext).toInt();
}

QString FromBytes(const std::string& s) {
    return DisplayText(s);
}

// A directory's path as the user reads it: HOME/GAMES/ARCADE, from the backslash-separated
// path of the object tree.
QString DisplayPath(const std::string& path) {
    QString shown = "HOME";
    std::string part;
    std::istringstream parts(path);
    while (std::getline(parts, part, '\\'))
        if (!part.empty())
            shown += "/" + FromBytes(part);
    return shown;
}

} // namespace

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
            [this] { Command([this] { TFSendAll(this, Server->Speed()).exec(); }); });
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
    connect(f1, &QAction::triggered, this, [this] {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != this)
            focus = nullptr;
        const int context = HelpContextOf(focus);
        if (context == 0)
            return;
        const QWidget* owner = focus;
        while (owner && HelpContextProperty(owner) == 0)
            owner = owner->parentWidget();
        RunCommand(this, [&] { ShowContextHelp(owner->mapToGlobal(QPoint(0, 0)), context); });
    });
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

// ---------------------------------------------------------------------------------------------
// The connection's host

bool TFQVDir::OffGuiThread() const {
    return QThread::currentThread() != thread();
}

void TFQVDir::PaintPending() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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

int TFQVDir::ExecuteStatus(const std::string& caption, bool showCancel) {
    if (OffGuiThread()) {
        int result = 0;
        Synchronize([&] { result = ExecuteStatus(caption, showCancel); });
        return result;
    }
    transferRan_ = true;
    const int result = StatusRelay->Execute(FromBytes(caption), showCancel, connecting_);
    transferCancelled_ = result == 2;
    return result;
}

void TFQVDir::UpdateStatus(const TransferEvent& event) {
    // Also an event the relay holds until the dialog opens: the failure is the transfer's.
    if (event.Kind == ekError)
        transferError_ = FromBytes(event.Text);
    StatusRelay->Update(event);
}

void TFQVDir::Command(std::function<void()> command, const char* key) {
    Guard->Run(std::move(command), key);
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
                          const std::function<bool()>& transfer) {
    transferRan_ = false;
    transferCancelled_ = false;
    transferError_.clear();
    try {
        if (transfer())
            return true;
    } catch (const std::exception& e) {
        KeepFailure(what + " failed: " + FailureReason(FromBytes(e.what())));
        throw;
    }
    if (!transferRan_ || transferCancelled_) {
        // A copy's Cancel ends the server's session too: say so, and how to go on.
        const bool closed = transferRan_ && serverMode && !Connected;
        KeepFailure(what + (closed ? " cancelled; the connection was closed. Press Connect to "
                                     "resume."
                                   : " cancelled."));
    } else {
        KeepFailure(what + " failed: " + FailureReason(transferError_));
    }
    return false;
}

void TFQVDir::KeepFailure(const QString& text) {
    // Set after the command's last status text, so it stays until the next command's first.
    StatusPanel0->setText(text);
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

void TFQVDir::WaitUntil(const std::function<bool()>& done) {
    if (OffGuiThread()) {
        // The GUI thread serves the transfer thread's hand-overs meanwhile.
        while (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Every event of that transfer has been delivered: the next one starts afresh.
        Synchronize([this] { StatusRelay->TransferEnded(); });
        return;
    }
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

TFQVDir::ManualScope::ManualScope(TFQVDir& window, bool showPortInUse)
    : window_(window)
    , was_(window.busy_) {
    if (showPortInUse)
        window_.SetConnected(window_.Server->IsOpen());
    window_.SetBusy(true);
}

TFQVDir::ManualScope::~ManualScope() {
    window_.SetConnected(false);
    window_.SetBusy(was_);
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

// ---------------------------------------------------------------------------------------------
// File commands

std::string TempFileName(const std::string& calculatorName) {
    return CalcToFileName(calculatorName);
}

QMimeData* FileListMimeData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome = "copy";
    for (const QString& p : paths) {
        const QUrl url = QUrl::fromLocalFile(p);
        urls << url;
        gnome += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    // GNOME's and KDE's marks of a copy (not a cut) on the clipboard.
    data->setData("x-special/gnome-copied-files", gnome);
    data->setData("application/x-kde-cutselection", "0");
    return data;
}

namespace {

std::string FileBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The data of a drag out of the list: the files are fetched from the calculator only when a
// target asks for them, at the drop, so a cancelled drag costs nothing.
class FetchOnDropData : public QMimeData {
public:
    explicit FetchOnDropData(std::function<void()> fetch)
        : fetch_(std::move(fetch)) {}

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (!fetched_ && mimeType == "text/uri-list") {
            fetched_ = true;
            fetch_();
        }
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::function<void()> fetch_;
    mutable bool fetched_ = false;
};

// What the pointer carries during a drag out of the list: a picture of the entry and its
// caption on the selection's colour, so that the user sees what is being dragged.
QPixmap DragPicture(const QWidget* list, const QIcon& icon, const QString& caption) {
    constexpr int pad = 4;
    constexpr int iconSize = 16;
    const QFontMetrics metrics(list->font());
    const QSize size(pad + iconSize + pad + metrics.horizontalAdvance(caption) + pad,
                     std::max(iconSize, metrics.height()) + 2 * pad);
    const qreal ratio = list->devicePixelRatioF();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor back = list->palette().color(QPalette::Highlight);
    back.setAlpha(210);
    painter.setPen(Qt::NoPen);
    painter.setBrush(back);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 4, 4);
    icon.paint(&painter, QRect(pad, (size.height() - iconSize) / 2, iconSize, iconSize));
    painter.setPen(list->palette().color(QPalette::HighlightedText));
    painter.setFont(list->font());
    painter.drawText(QRect(pad + iconSize + pad, 0, size.width(), size.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, caption);
    return pixmap;
}

} // namespace

std::vector<TFQVDir::OutgoingFile> TFQVDir::SelectedFiles() const {
    std::vector<OutgoingFile> files;
    const std::string temp = TempDir();
    const QString folder = QString::fromStdString(temp);
    for (const TFileList::Item& item : ListView1->SelectedItems()) {
        CheckFileNameLength(temp, TempFileName(item.name), item.name);
        files.push_back(
            {item.name, folder + QFile::decodeName(TempFileName(item.name).c_str()), item.size});
    }
    return files;
}

bool TFQVDir::DropFileSource1Drop(const std::vector<OutgoingFile>& files) {
    BusyScope busy(*this);
    const std::string path = CurrentPath;
    Exchange([&] { Server->ChangeDir(path); });
    qint64 bytes = 0;
    for (const OutgoingFile& f : files) {
        if (!Transferred("Copy of " + NameText(f.name), true, [&] {
                return Exchange(
                    [&] { return Server->GetFile(f.name, FileBytes(f.path), f.size).ok; });
            }))
            return false;
        bytes += QFileInfo(f.path).size();
    }
    if (!files.empty())
        ShowLastCommand(ResultText("Received", NameText(files.front().name), files.size(), bytes)
                            .toStdString());
    return true;
}

void TFQVDir::StartDrag() {
    const std::vector<OutgoingFile> files = SelectedFiles();
    if (files.empty())
        return;
    QStringList paths;
    for (const OutgoingFile& f : files)
        paths << f.path;
    auto* data = new FetchOnDropData([this, files] {
        // The drop goes on whatever the fetch did: the target gets every path.
        RunCommand(this, [&] { DropFileSource1Drop(files); });
    });
    QMimeData* list = FileListMimeData(paths);
    for (const QString& format : list->formats())
        data->setData(format, list->data(format));
    delete list;

    ListView1->Dragging = true;
    auto* drag = new QDrag(ListView1);
    drag->setMimeData(data);
    QString caption = FromBytes(files.front().name);
    if (files.size() > 1)
        caption += QString(" and %1 more").arg(files.size() - 1);
    drag->setPixmap(
        DragPicture(ListView1, Picture(ListView1->SelectedItems().front().kind), caption));
    // Beside the pointer rather than under it, so the target stays in sight.
    drag->setHotSpot(QPoint(-12, -12));
    struct EndDrag {
        TFileList* list;
        ~EndDrag() { list->Dragging = false; }
    } end{ListView1};
    DragLoop(drag);
}

void TFQVDir::Copy1Click() {
    // Nothing selected: nothing to copy, and the clipboard keeps what the user put there.
    const std::vector<OutgoingFile> files = SelectedFiles();
    if (files.empty() || !DropFileSource1Drop(files))
        return;
    QStringList paths;
    for (const OutgoingFile& f : files)
        paths << f.path;
    QApplication::clipboard()->setMimeData(FileListMimeData(paths));
}

bool TFQVDir::PutFiles(const QStringList& paths) {
    // Every name is mapped, and every question asked, before the calculator is called.
    std::vector<std::string> names;
    for (const QString& path : paths)
        names.push_back(CalculatorNameOfFile(FileBytes(QFileInfo(path).fileName())));
    std::vector<bool> skip(names.size(), false);
    bool replaceAll = false;
    for (std::size_t i = 0; i < names.size() && !replaceAll; ++i) {
        bool exists = false;
        for (int row = 0; row < ListView1->Count() && !exists; ++row)
            exists = ListView1->Name(row) == names[i];
        if (!exists)
            continue;
        switch (AskConflict(this, names[i])) {
        case ConflictAnswer::Replace:
            break;
        case ConflictAnswer::Skip:
            skip[i] = true;
            break;
        case ConflictAnswer::ReplaceAll:
            replaceAll = true;
            break;
        case ConflictAnswer::Cancel:
            return false;
        }
    }
    const std::string folder = CurrentPath;
    Exchange([&] { Server->ChangeDir(folder); });
    qint64 bytes = 0;
    for (int i = 0; i < paths.size(); ++i) {
        if (skip[static_cast<std::size_t>(i)])
            continue;
        const QString& path = paths[i];
        const QString name = QFileInfo(path).fileName();
        if (!Transferred("Copy of " + name, true, [&] {
                return Exchange(
                    [&] { return Server->PutFile(FileBytes(name), FileBytes(path)).ok; });
            }))
            return false;
        bytes += QFileInfo(path).size();
    }
    if (!paths.isEmpty())
        ShowLastCommand(ResultText("Sent", QFileInfo(paths.front()).fileName(), paths.size(), bytes)
                            .toStdString());
    return true;
}

void TFQVDir::Pastel1Click() {
    // The clipboard's files as they are now; with none, nothing is sent.
    const QStringList paths = LocalFilesOf(QApplication::clipboard()->mimeData());
    if (paths.isEmpty())
        return;
    bool all = false;
    {
        BusyScope busy(*this);
        if (ListView1->isEnabled())
            all = PutFiles(paths);
    }
    if (all)
        RequestRefresh();
}

void TFQVDir::DropFileTarget1Drop(const QStringList& paths) {
    bool all = false;
    {
        BusyScope busy(*this);
        if (ListView1->isEnabled())
            all = PutFiles(paths);
    }
    if (all)
        RequestRefresh();
}

void TFQVDir::DeleteSelection() {
    // The entries selected now are the ones deleted, whatever the selection becomes meanwhile.
    const std::vector<TFileList::Item> doomed = ListView1->SelectedItems();
    if (doomed.empty())
        return;
    bool done = false;
    {
        BusyScope busy(*this);
        if (ListView1->isEnabled()) {
            const std::string path = CurrentPath;
            Exchange([&] {
                Server->ChangeDir(path);
                for (const TFileList::Item& item : doomed)
                    Server->DeleteObject(item.name);
            });
            done = true;
        }
    }
    if (done)
        RequestRefresh();
}

void TFQVDir::Rename1Click() {
    ListView1->EditFirstSelected();
}

void TFQVDir::ListView1Edited(const TFileList::Item& entry, const QString& newText) {
    const bool isDirectory = entry.kind == picFolder || entry.kind == picOpenFolder;
    std::string newName;
    try {
        // The calculator removes the old name before it stores the new one: a name it cannot
        // store, one that already exists, or the same command in another directory than the
        // one shown, would lose an object. Nothing is sent unless the rename is safe.
        newName = NameOfText(newText);
        CheckNewName(entry.name, newName);
        bool taken = false;
        for (int other = 0; other < ListView1->Count() && !taken; ++other)
            taken = ListView1->Name(other) == newName;
        if (taken && newName != entry.name && !ConfirmReplace(this, newName)) {
            ListView1->SetCaption(entry, entry.name);
            return;
        }
        const std::string path = CurrentPath;
        Exchange([&] {
            Server->ChangeDir(path);
            Server->RenameObject(entry.name, newName, isDirectory);
        });
    } catch (...) {
        ListView1->SetCaption(entry, entry.name);
        throw;
    }
    ListView1->SetCaption(entry, newName);
    RequestRefresh();
}

void TFQVDir::Property1Click() {
    const std::vector<TFileList::Item> items = ListView1->SelectedItems();
    if (items.empty())
        return;
    QString names;
    long long total = 0;
    for (const TFileList::Item& item : items) {
        names += FromBytes(item.name) + '\n';
        total += item.size;
    }
    FProperty->ShowFiles(names, total, EstimateSeconds(total, Server->Speed()));
}

void TFQVDir::RequestRefresh() {
    if (!Timer1->isActive())
        Timer1->start();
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
        SaveConnectionSettings({ComboBox1->currentText(), QString::fromStdString(Server->Speed())});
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

// ---------------------------------------------------------------------------------------------
// Manual mode

QString QtFileFilter(const QString& filter) {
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
            if (pattern.toLower() != pattern)
                patterns << pattern.toLower();
        }
        patterns.removeDuplicates();
        filters << description + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

QString DecompileErrorText(const QString& fileName) {
    return fileName + "\r\n" + "Cannot decompile this file.\r\n" +
           "Length has been left with padding.\r\n" + "File may still be ok.";
}

QString TFQVDir::RunOpenDialog(const QString& title, const QString& filter) {
    QFileDialog dialog(this, title, dialogFolder_, filter);
    dialog.setObjectName("OpenDialog1");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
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
    dialog.setDefaultSuffix("qv");
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    dialogFolder_ = dialog.directory().absolutePath();
    return dialog.selectedFiles().constFirst();
}

bool TFQVDir::Prompt(int kind) {
    return FDownLd->Prompt(kind);
}

std::string TFQVDir::SelectedPort() const {
    return ComboBox1->currentText().toStdString();
}

bool TFQVDir::OpenSelectedPort() {
    const std::string port = SelectedPort();
    return Exchange([&] { return Server->OpenPort(port); });
}

bool TFQVDir::RunManualTransfer(const std::string& file, int followUpKind) {
    if (!OpenSelectedPort())
        return false;
    bool succeeded = false;
    const QString name = QFileInfo(QFile::decodeName(file.c_str())).fileName();
    {
        // The port is in use: the window shows it as connected while the blocks move.
        ManualScope manual(*this, true);
        succeeded = Transferred("Download of " + name, false, [&] {
            return Exchange([&] { return Server->SendFileManual(file).ok; });
        });
    }
    if (succeeded) {
        ShowLastCommand(
            ResultText("Sent", name, 1, QFileInfo(QFile::decodeName(file.c_str())).size())
                .toStdString());
        Prompt(followUpKind); // only OK is offered; the answer changes nothing
    }
    return succeeded;
}

void TFQVDir::mnuDownLoadServerClick() {
    if (!Prompt(kPromptBeforeServerDownload))
        return;
    if (RunManualTransfer(ServerLibrary, kPromptAfterServerDownload))
        return;
    // A transfer that ran has said what went wrong; when the library itself is the reason, say
    // where it was looked for, since it does not come with this program.
    if (Server->IsOpen() && ::access(ServerLibrary.c_str(), R_OK) != 0)
        throw KestrixError(
            "Cannot read the XModem server library " + ServerLibrary,
            std::string(kServerLibraryName) +
                " holds the calculator's XModem server program, which does not come with "
                "Kestrix. Copy it from the calculator's software into " +
                ServerLibrary.substr(0, ServerLibrary.find_last_of('/') + 1) + " and try again.");
}

void TFQVDir::mnuDownLoadFileClick() {
    const QString file = OpenDialog1("Download File to Calculator", QtFileFilter(kQvFileFilter));
    if (file.isEmpty())
        return;
    if (!Prompt(kPromptBeforeFileDownload))
        return;
    if (!OpenSelectedPort())
        return;
    RunManualTransfer(FileBytes(file), kPromptAfterFileDownload);
}

void TFQVDir::mnuDownLoadProjectClick() {
    if (!OnDownloadProject)
        return;
    if (!Prompt(kPromptBeforeFileDownload))
        return;
    if (!OpenSelectedPort())
        return;
    const std::string file = OnDownloadProject();
    if (file.empty())
        return;
    RunManualTransfer(file, kPromptAfterFileDownload);
}

void TFQVDir::mnuPutProjectClick() {
    if (!OnPutProject)
        return;
    if (!Connected)
        ConnectSelectedPort();
    SetBusy(true);
    std::exception_ptr error;
    try {
        OnPutProject(*Server);
    } catch (...) {
        error = std::current_exception();
    }
    if (!Server->IsOpen())
        SetConnected(false);
    SetBusy(false);
    if (error)
        std::rethrow_exception(error);
}

void TFQVDir::mnuUploadFileClick() {
    const QString file = SaveDialog1("Upload File to PC", QtFileFilter(kQvFileFilter));
    if (file.isEmpty())
        return;
    if (!Prompt(kPromptBeforeUpload))
        return;
    if (!OpenSelectedPort())
        return;
    const std::string fileName = FileBytes(file);
    bool padded = false;
    {
        ManualScope manual(*this, true);
        // The object arrives in memory; the file is written only once it is complete, and
        // replaced in one step, so a failed or cancelled receive leaves it as it was.
        const QString name = QFileInfo(file).fileName();
        ReceivedObject got;
        if (Transferred("Upload of " + name, false,
                        [&] {
                            return Exchange([&] {
                                got = Server->ReceiveObjectManual(fileName);
                                return got.transfer.ok;
                            });
                        }) &&
            !got.bytes.empty()) {
            padded = !got.complete;
            const std::string& kept = got.object;
            StringToFileAtomic(kept, fileName);
            ShowLastCommand(
                ResultText("Received", name, 1, static_cast<qint64>(kept.size())).toStdString());
        }
    }
    if (padded)
        QMessageBox::warning(this, "Decompile Error",
                             DecompileErrorText(file).replace("\r\n", "\n"), QMessageBox::Ok);
}

void TFQVDir::mnuCaptureScreenClick() {
    // The calculator sends its screen on its own; it must leave the server to do so.
    if (Connected)
        Exchange([this] { Server->Quit(); });
    if (!OpenSelectedPort())
        return;
    if (!Prompt(kPromptBeforeScreenCapture))
        return;
    std::string stream;
    {
        ManualScope manual(*this, false);
        Transferred("Screen capture", false, [&] {
            stream = Exchange([this] { return Server->CaptureScreen(); });
            return !stream.empty();
        });
    }
    if (!stream.empty()) {
        ShowLastCommand("Screen captured");
        FCapture->ShowScreen(stream);
    }
}

// ---------------------------------------------------------------------------------------------
// Browsing

void TFQVDir::TreeView1Change(QTreeWidgetItem* node) {
    BusyScope busy(*this);
    PaintPending();
    ListView1->Clear();
    if (node) {
        TXPObject* obj = ObjectOf(node);
        CurrentPath = obj->GetPath();
        RememberVisit(node);
        if (!obj->Listed) {
            StatusBar2->showMessage("Listing " + DisplayPath(CurrentPath) + "\u2026");
            struct ClearMessage {
                QStatusBar* bar;
                ~ClearMessage() { bar->clearMessage(); }
            } clear{StatusBar2};
            Exchange([obj] { obj->GetChildren(); });
        }
        const TItemList& entries = obj->GetChildren();
        std::vector<TFileList::Entry> rows;
        rows.reserve(entries.size());
        for (const auto& entry : entries) {
            if (entry->IsDirectory()) {
                const QString name = NameText(entry->Name);
                bool present = false;
                for (int i = 0; i < node->childCount() && !present; ++i)
                    present = node->child(i)->text(0) == name;
                if (!present) {
                    auto* child = new QTreeWidgetItem(node, QStringList(name));
                    child->setIcon(0, TreeFolderIcon());
                    child->setData(0, kObjectRole,
                                   QVariant::fromValue(reinterpret_cast<quintptr>(entry.get())));
                }
            }
            rows.push_back({entry->Name, entry->Kind, entry->Size});
        }
        ListView1->AddEntries(rows);
    }
}

void TFQVDir::RefreshView() {
    BusyScope busy(*this);
    Timer1->stop();
    // The tree's own signal would queue these changes behind this command: they are made
    // quietly and shown here, in order.
    QTreeWidgetItem* node = nullptr;
    bool newlySelected = false;
    {
        const QSignalBlocker quiet(TreeView1);
        QTreeWidgetItem* before = TreeView1->currentItem();
        TreeView1->setFocus();
        if (!TreeView1->currentItem())
            TreeView1->setCurrentItem(RootNode());
        node = TreeView1->currentItem();
        newlySelected = node != before;
    }
    if (newlySelected)
        TreeView1Change(node); // the focus selected the first node, which shows it
    if (node) {
        // The nodes go before the objects they point at.
        qDeleteAll(node->takeChildren());
        ObjectOf(node)->ClearChildren();
    }
    TreeView1Change(nullptr);
    TreeView1Change(node);
    TreeView1Change(node);
    StatusPanel0->setText(NameText(Server->DeviceVersion()));
    const std::string memory = Exchange([this] { return Server->GetFreeMemory(); });
    StatusPanel1->setText("Free Mem: " + NameText(memory));
}

void TFQVDir::Timer1Click() {
    RefreshView();
}

void TFQVDir::View1Click() {
    Toolbar1->setChecked(ToolBar2->isVisible());
    StatusBar1->setChecked(StatusBar2->isVisible());
    for (QAction* a : {LargeIcons1, SmallIcons1, List1, Details1})
        a->setChecked(false);
    switch (ListView1->Style()) {
    case ViewStyle::LargeIcons:
        LargeIcons1->setChecked(true);
        break;
    case ViewStyle::SmallIcons:
        SmallIcons1->setChecked(true);
        break;
    case ViewStyle::List:
        List1->setChecked(true);
        break;
    case ViewStyle::Report:
        Details1->setChecked(true);
        break;
    }
}

namespace {

// The texts of the nodes from below the root down to node.
QStringList NodePath(QTreeWidgetItem* node) {
    QStringList path;
    for (; node && node->parent(); node = node->parent())
        path.prepend(node->text(0));
    return path;
}

} // namespace

void TFQVDir::OpenNode(QTreeWidgetItem* node) {
    if (node && TreeView1->isEnabled() && node != TreeView1->currentItem())
        TreeView1->setCurrentItem(node);
}

void TFQVDir::OpenEntry(int row) {
    if (row < 0 || row >= ListView1->Count() || ListView1->ImageIndex(row) != kindDirectory)
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == ListView1->Caption(row)) {
            OpenNode(node->child(i));
            return;
        }
}

void TFQVDir::GoUp() {
    if (QTreeWidgetItem* node = TreeView1->currentItem())
        OpenNode(node->parent());
}

void TFQVDir::GoBack() {
    if (historyAt_ <= 0 || !TreeView1->isEnabled())
        return;
    --historyAt_;
    OpenNode(NodeAt(history_[static_cast<std::size_t>(historyAt_)]));
}

void TFQVDir::GoForward() {
    if (historyAt_ + 1 >= static_cast<int>(history_.size()) || !TreeView1->isEnabled())
        return;
    ++historyAt_;
    OpenNode(NodeAt(history_[static_cast<std::size_t>(historyAt_)]));
}

void TFQVDir::RememberVisit(QTreeWidgetItem* node) {
    const QStringList path = NodePath(node);
    // Showing the directory that back or forward just moved to, or showing one again (a
    // refresh), is no new step.
    if (historyAt_ >= 0 && history_[static_cast<std::size_t>(historyAt_)] == path)
        return;
    history_.resize(static_cast<std::size_t>(historyAt_ + 1));
    history_.push_back(path);
    historyAt_ = static_cast<int>(history_.size()) - 1;
}

QTreeWidgetItem* TFQVDir::NodeAt(const QStringList& path) const {
    QTreeWidgetItem* node = RootNode();
    for (const QString& name : path) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; node && i < node->childCount() && !next; ++i)
            if (node->child(i)->text(0) == name)
                next = node->child(i);
        if (!next)
            break;
        node = next;
    }
    return node;
}

void TFQVDir::SelectAll1Click() {
    ListView1->SelectAll();
}

void TFQVDir::InvertSelection1Click() {
    ListView1->InvertSelection();
}

// ---------------------------------------------------------------------------------------------
// Help, About, log

THelpViewer* TFQVDir::Help() {
    if (!HelpViewer)
        HelpViewer = new THelpViewer(HelpCollection, nullptr);
    return HelpViewer;
}

void TFQVDir::mnuContentsHelpClick() {
    Help()->hide();
    Help()->ShowContents();
}

void TFQVDir::mnuCommHelpClick() {
    ShowHelpContext(HelpContextProperty(mnuCommHelp));
}

void TFQVDir::ShowHelpContext(int context) {
    Help()->ShowTopic(context);
}

int TFQVDir::HelpContextOf(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (const int context = HelpContextProperty(widget); context != 0)
            return context;
    return 0;
}

void TFQVDir::ShowContextHelp(const QPoint& position, int context) {
    if (IsTopicContext(context)) {
        ShowHelpContext(context);
        return;
    }
    popupPosition_ = position;
    QString text;
    if (context > 1) {
        text = Help()->PopupText(context);
    } else {
        // The focused control's hint; an inner view of a compound control speaks for it.
        for (QWidget* w = QApplication::focusWidget(); w && text.isEmpty(); w = w->parentWidget()) {
            text = w->toolTip();
            if (w->isWindow())
                break;
        }
    }
    if (!text.isEmpty())
        QWhatsThis::showText(position, text, this);
}

bool TFQVDir::eventFilter(QObject* watched, QEvent* event) {
    // F1 on an open menu: the highlighted item's help context, or its nearest parent's.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            int context = 0;
            if (QAction* a = menu->activeAction())
                context = HelpContextProperty(a);
            for (QObject* o = menu; context == 0 && o; o = o->parent())
                context = HelpContextProperty(o);
            menu->close();
            const QPoint corner = mapToGlobal(QPoint(0, 0));
            RunCommand(this, [&] { ShowContextHelp(corner, context); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFQVDir::mnuAboutClick() {
    TURLForm box(this);
    box.exec();
}

void TFQVDir::btnLogClick() {
    LogWindow->show();
    LogWindow->raise();
}

} // namespace kestrix::gui
