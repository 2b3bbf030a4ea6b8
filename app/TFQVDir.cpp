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
#include "link/serial/Serial.h"
#include "support/Errors.h"
#include "support/Utils.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace kestrix::gui {

using namespace window;

namespace {

// A panel of the status bar, as wide as designed where the window has room. A text panel gives
// way when the window is narrow or its text is long: the text then ends in "..." and the whole
// of it is the panel's tool tip (and in the log). A number panel never gets narrower than its
// text: cut short, "Free Mem: 126934" would read "Free Mem: 126", another number.
class StatusPanel : public QLabel {
public:
    enum class Narrow { CutText, KeepText };
    StatusPanel(int width, Narrow narrow)
        : width_(width)
        , narrow_(narrow) {}
    QSize sizeHint() const override { return Wider(QLabel::sizeHint(), width_); }
    QSize minimumSizeHint() const override {
        const QSize least = QLabel::minimumSizeHint();
        return narrow_ == Narrow::KeepText ? Wider(least, width_) : QSize(0, least.height());
    }
    // The text as the panel shows it.
    QString Shown() const {
        return narrow_ == Narrow::KeepText
                   ? text()
                   : fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (narrow_ == Narrow::KeepText)
            return QLabel::paintEvent(event);
        QPainter painter(this);
        style()->drawItemText(&painter, contentsRect(), alignment(), palette(), isEnabled(),
                              Shown(), foregroundRole());
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip && Shown() != text()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
            return true;
        }
        return QLabel::event(event);
    }

private:
    static QSize Wider(QSize size, int width) {
        size.setWidth(std::max(size.width(), width));
        return size;
    }
    int width_;
    Narrow narrow_;
};

} // namespace

QStringList PortSelectorItems() {
    QStringList ports{QString(kDefaultPort)};
    for (const std::string& name : SortedComPorts())
        ports << QString::fromStdString(name);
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
    // A call still running on the connection thread ends first; the calls queued behind it
    // and the commands waiting for them are dropped. The connection object goes on its own
    // thread, which closes the port.
    Worker.reset();
    Server = nullptr;
    delete HelpViewer;
    // The tree's nodes point at objects of root_; the server outlives both.
    TreeView1->clear();
    root_.reset();
}

namespace {

// What a menu item or key does: a member function of the window, or a few lines on it; either
// a plain function or a command that talks to the calculator (a coroutine).
struct Handler {
    std::function<Task<void>(TFQVDir&)> run;
    Handler() = default;
    template <class F> Handler(F f) {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, TFQVDir&>>)
            run = [f](TFQVDir& w) { return Now([f, &w] { std::invoke(f, w); }); };
        else
            run = [f](TFQVDir& w) { return std::invoke(f, w); };
    }
    explicit operator bool() const { return static_cast<bool>(run); }
};

// One item of a menu: the member that keeps it (none for an item only its handler knows), its
// object name (none: a separator), caption, shortcut, what it does (nothing: it is wired
// elsewhere) and, for a command that runs once however often it is asked for meanwhile, its
// key.
struct MenuItem {
    QAction* TFQVDir::*member = nullptr;
    const char* name = nullptr;
    const char* caption = "";
    const char* shortcut = nullptr;
    Handler handler;
    const char* key = nullptr;
};

// A menu of the menu bar (or, without a title, the list's pop-up menu) and its items in order.
struct MenuLayout {
    QMenu* TFQVDir::*member;
    const char* name;
    const char* title;
    std::vector<MenuItem> items;
};

// A key that moves between directories as in a file browser: the member that keeps it (none:
// it belongs to the tree and the list rather than to the window), name, key, reach, move.
struct MoveKey {
    QAction* TFQVDir::*member;
    const char* name;
    QKeySequence key;
    Qt::ShortcutContext context;
    void (TFQVDir::*go)();
};

} // namespace

// The tables the window is built from: members of the window, so that they reach its controls.
struct TFQVDir::Layout {
    static Handler ShowAs(ViewStyle style);
    template <class Bar> static Handler Toggle(Bar* TFQVDir::*bar);
    static const MenuLayout kMenus[5];
    static const MoveKey kMoves[4];
};

using W = TFQVDir;

Handler TFQVDir::Layout::ShowAs(ViewStyle style) {
    return [style](TFQVDir& w) { w.ListView1->SetViewStyle(style); };
}

template <class Bar> Handler TFQVDir::Layout::Toggle(Bar* TFQVDir::*bar) {
    return [bar](TFQVDir& w) { (w.*bar)->setVisible(!(w.*bar)->isVisible()); };
}

// One accelerator letter per item of a menu, so that each letter reaches exactly one.
const MenuLayout TFQVDir::Layout::kMenus[] = {
    {&W::Files1,
     "Files1",
     "&File",
     {
         {&W::Delete1, "Delete1", "&Delete", nullptr, &W::DeleteSelection},
         {&W::mnuRename2, "mnuRename2", "&Rename", nullptr, &W::Rename1Click},
         {&W::Property1, "Property1", "Pr&operties", nullptr, &W::Property1Click},
         {},
         {&W::mnuConnect, "mnuConnect", "&Connect", nullptr, &W::ToolButton4Click},
         {},
         {&W::mnuPutProject, "mnuPutProject", "&Put Project (Auto-XSERV)", nullptr,
          &W::mnuPutProjectClick},
         {&W::mnuDownLoadServer, "mnuDownLoadServer", "Download Ser&ver (Manual-XRECV)", nullptr,
          &W::mnuDownLoadServerClick},
         {&W::mnuDownLoadProject, "mnuDownLoadProject", "Download Pro&ject (Manual-XRECV)", nullptr,
          &W::mnuDownLoadProjectClick},
         {&W::mnuDownLoadFile, "mnuDownLoadFile", "Download &File (Manual-XRECV)", nullptr,
          &W::mnuDownLoadFileClick},
         {&W::mnuUploadFile, "mnuUploadFile", "&Upload File (Manual-XSEND)", nullptr,
          &W::mnuUploadFileClick},
         {&W::mnuCaptureScreen, "mnuCaptureScreen", "Capture Calculator &Screen", nullptr,
          &W::mnuCaptureScreenClick},
         // Several calculators at once, each on its own connection; this window's stays as
         // it is.
         {nullptr, "mnuSendToAll", "Send to &All Calculators…", nullptr,
          [](W& w) { TFSendAll(&w, w.Server->Speed()).exec(); }},
         {},
         // Not a command itself: closing waits for a running command (closeEvent).
         {&W::Close1, "Close1", "C&lose", nullptr, {}, nullptr},
     }},
    {&W::Edit1,
     "Edit1",
     "&Edit",
     {
         {&W::Copy1, "Copy1", "&Copy", "Ctrl+C", &W::Copy1Click},
         {&W::Pastel1, "Pastel1", "&Paste", "Ctrl+V", &W::Pastel1Click},
         {},
         {&W::SelectAll1, "SelectAll1", "Select &All", "Ctrl+A", &W::SelectAll1Click},
         {&W::InvertSelection1, "InvertSelection1", "&Invert Selection", nullptr,
          &W::InvertSelection1Click},
     }},
    {&W::View1,
     "View1",
     "&View",
     {
         {&W::Toolbar1, "Toolbar1", "&Toolbar", nullptr, Toggle(&W::ToolBar2)},
         {&W::StatusBar1, "StatusBar1", "Status &Bar", nullptr, Toggle(&W::StatusBar2)},
         {},
         {&W::LargeIcons1, "LargeIcons1", "Lar&ge Icons", nullptr, ShowAs(ViewStyle::LargeIcons)},
         {&W::SmallIcons1, "SmallIcons1", "S&mall Icons", nullptr, ShowAs(ViewStyle::SmallIcons)},
         {&W::List1, "List1", "&List", nullptr, ShowAs(ViewStyle::List)},
         {&W::Details1, "Details1", "&Details", nullptr, ShowAs(ViewStyle::Report)},
         {},
         {&W::Refresh1, "Refresh1", "&Refresh", "F5", &W::Timer1Click, "refresh"},
         {},
         // The log of every transfer's texts, otherwise out of reach.
         {&W::mnuLog, "mnuLog", "L&og", "Ctrl+L", &W::btnLogClick},
     }},
    {&W::Help1,
     "Help1",
     "&Help",
     {
         {&W::mnuContentsHelp, "mnuContentsHelp", "&Contents and Index", nullptr,
          &W::mnuContentsHelpClick},
         {&W::mnuCommHelp, "mnuCommHelp", "Communications &Topic", nullptr, &W::mnuCommHelpClick},
         {&W::mnuAbout, "mnuAbout", "&About", nullptr, &W::mnuAboutClick},
     }},
    {&W::PopupMenu1,
     "PopupMenu1",
     nullptr,
     {
         {&W::Delete2, "Delete2", "&Delete", nullptr, &W::DeleteSelection},
         {&W::mnuRename1, "mnuRename1", "&Rename", nullptr, &W::Rename1Click},
         {},
         {&W::Property2, "Property2", "Pr&operties", nullptr, &W::Property1Click},
         {},
         {&W::Copy2, "Copy2", "&Copy", nullptr, &W::Copy1Click},
         {&W::Pastel2, "Pastel2", "&Paste", nullptr, &W::Pastel1Click},
         {},
         {&W::Refresh2, "Refresh2", "Re&fresh", nullptr, &W::Timer1Click, "refresh"},
     }},
};

const MoveKey TFQVDir::Layout::kMoves[] = {
    {&W::actGoBack, "actGoBack", QKeySequence(Qt::ALT | Qt::Key_Left), Qt::WindowShortcut,
     &W::GoBack},
    {&W::actGoForward, "actGoForward", QKeySequence(Qt::ALT | Qt::Key_Right), Qt::WindowShortcut,
     &W::GoForward},
    {&W::actGoUp, "actGoUp", QKeySequence(Qt::ALT | Qt::Key_Up), Qt::WindowShortcut, &W::GoUp},
    // Backspace only where it cannot mean deleting a character: in the tree and the list.
    {nullptr, "actGoUpBackspace", QKeySequence(Qt::Key_Backspace), Qt::WidgetWithChildrenShortcut,
     &W::GoUp},
};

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
    // Windows without a parent (the help viewer) take the program's picture from here.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(windowIcon());
    BuildToolBar();
    BuildBrowser();
    BuildStatusArea();
    NameControls();
}

void TFQVDir::BuildToolBar() {
    ToolBar2 = addToolBar("Toolbar");
    ToolBar2->setMovable(false);
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Label1 = new QLabel("  Connect using:", ToolBar2);
    Label1->setAlignment(Qt::AlignVCenter);
    ToolBar2->addWidget(Label1);
    ToolBar2->addSeparator();
    ComboBox1 = new TPortSelector(ToolBar2);
    // Device paths are longer than the names of the original selector's ports.
    ComboBox1->setMinimumWidth(81);
    ToolBar2->addWidget(ComboBox1);
    ToolBar2->addSeparator();
    ToolButton4 = ToolBar2->addAction(Picture(picConnect), "Connect");
    btnLog = new QPushButton("Log", ToolBar2);
    ToolBar2->addWidget(btnLog)->setObjectName("btnLogAction");
}

void TFQVDir::BuildBrowser() {
    TreeView1 = new QTreeWidget;
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMouseTracking(true); // hot tracking
    ListView1 = new TFileList;
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setHandleWidth(3);
    Splitter1->setOpaqueResize(true);
    Splitter1->addWidget(TreeView1);
    Splitter1->addWidget(ListView1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({153, 377});
    setCentralWidget(Splitter1);
}

void TFQVDir::BuildStatusArea() {
    StatusBar2 = statusBar();
    StatusPanel0 = new StatusPanel(300, StatusPanel::Narrow::CutText);
    StatusPanel1 = new StatusPanel(50, StatusPanel::Narrow::KeepText);
    StatusBar2->addWidget(StatusPanel0, 1);
    StatusBar2->addPermanentWidget(StatusPanel1);

    // The waiting panel floats over the window while a port opens.
    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setAutoFillBackground(true);
    Panel1->setGeometry(96, 112, 185, 81);
    auto* waitLabel = new QLabel("Please wait while connecting", Panel1);
    waitLabel->setAlignment(Qt::AlignCenter);
    waitLabel->setWordWrap(true);
    (new QVBoxLayout(Panel1))->addWidget(waitLabel);
    Panel1->hide();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer1->setSingleShot(false);
}

void TFQVDir::NameControls() {
    // Each control's name, hint (a widget's or an action's tool tip) and help context.
    const struct {
        QObject* control;
        const char* name;
        const char* hint;
        int context;
    } controls[] = {
        {ToolBar2, "ToolBar2", nullptr, 0},
        {Label1, "Label1", nullptr, 0},
        {ComboBox1, "ComboBox1", "Select a communications port", kContextCommunications},
        {ToolButton4, "ToolButton4", "Connect", 0},
        {btnLog, "btnLog", "Show log window", 0},
        {TreeView1, "TreeView1", "Calculator directory structure", kContextFiles},
        {ListView1, "ListView1", "Calculator files, right click for properties or menu",
         kContextFiles},
        {Splitter1, "Splitter1", nullptr, 0},
        {StatusBar2, "StatusBar2", "Last command", kContextStatusBar},
        {StatusPanel0, "StatusPanel0", nullptr, 0},
        {StatusPanel1, "StatusPanel1", nullptr, 0},
        {Panel1, "Panel1", nullptr, 0},
        {Timer1, "Timer1", nullptr, 0},
    };
    for (const auto& c : controls) {
        c.control->setObjectName(c.name);
        if (c.hint)
            c.control->setProperty("toolTip", QString(c.hint));
        if (c.context != 0)
            SetHelpContext(c.control, c.context);
    }
}

void TFQVDir::BuildMenus() {
    for (const MenuLayout& layout : Layout::kMenus) {
        QMenu* menu = layout.title ? menuBar()->addMenu(layout.title) : new QMenu(this);
        menu->setObjectName(layout.name);
        menu->installEventFilter(this);
        this->*layout.member = menu;
        for (const MenuItem& row : layout.items) {
            if (!row.name) {
                menu->addSeparator();
                continue;
            }
            QAction* a = Item(menu, row.name, row.caption);
            if (row.shortcut)
                a->setShortcut(QKeySequence(row.shortcut));
            if (row.member)
                this->*row.member = a;
            if (row.handler)
                OnTrigger(a, row.handler.run, row.key);
        }
    }
    connect(Close1, &QAction::triggered, this, [this] { close(); });

    // Shown only once a host program sets its project hooks (Files1Click).
    mnuPutProject->setStatusTip("Send project file using XModem Server");
    mnuPutProject->setVisible(false);
    mnuDownLoadProject->setVisible(false);
    SetHelpContext(mnuCommHelp, kContextCommunications);
    // The list shows one style at a time: the styles are one exclusive group of radio items.
    LargeIcons1->setVisible(false);
    for (QAction* a : {Toolbar1, StatusBar1, LargeIcons1, SmallIcons1, List1, Details1})
        a->setCheckable(true);
    auto* styles = new QActionGroup(this);
    styles->setExclusive(true);
    for (QAction* a : {LargeIcons1, SmallIcons1, List1, Details1})
        styles->addAction(a);
    Details1->setChecked(true);

    // Moving between directories as in a file browser; each move selects a tree node, exactly
    // as a click on it does.
    for (const MoveKey& move : Layout::kMoves) {
        auto* a = new QAction(this);
        a->setObjectName(move.name);
        a->setShortcut(move.key);
        a->setShortcutContext(move.context);
        OnTrigger(a, Handler(move.go).run);
        if (move.member) {
            this->*move.member = a;
            addAction(a);
        } else {
            TreeView1->addAction(a);
            ListView1->addAction(a);
        }
    }

    auto* f1 = new QAction(this);
    f1->setShortcut(QKeySequence::HelpContents);
    f1->setShortcutContext(Qt::WindowShortcut);
    addAction(f1);
    connect(f1, &QAction::triggered, this, [this] { ContextHelpOnFocus(); });
}

void TFQVDir::OnTrigger(QAction* action, const std::function<Task<void>(TFQVDir&)>& handler,
                        const char* key) {
    // Every handler runs through Command: one exchange at a time, and a failure shows its box
    // and the program goes on.
    connect(action, &QAction::triggered, this,
            [this, handler, key] { Command([this, handler] { return handler(*this); }, key); });
}

void TFQVDir::ConnectControls() {
    OnTrigger(ToolButton4, [](TFQVDir& w) { return w.ToolButton4Click(); });
    connect(btnLog, &QPushButton::clicked, this, [this] { btnLogClick(); });
    connect(Files1, &QMenu::aboutToShow, this, [this] { Files1Click(); });
    connect(Edit1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    connect(View1, &QMenu::aboutToShow, this, [this] { View1Click(); });
    connect(ListView1, &TFileList::dragRequested, this,
            [this] { Command([this] { StartDrag(); }); });
    connect(ListView1, &TFileList::filesDropped, this, [this](const QStringList& paths) {
        Command([this, paths] { return DropFileTarget1Drop(paths); });
    });
    connect(ListView1, &TFileList::deleteKeyPressed, this,
            [this] { Command([this] { return DeleteSelection(); }); });
    connect(ListView1, &TFileList::quitKeyPressed, this,
            [this] { Command([this] { return QuitServer(); }); });
    connect(ListView1, &TFileList::captionEdited, this,
            [this](int row, const std::string& oldName, const QString& text) {
                // The entry is taken now: the rename may wait for a running command that
                // rebuilds the list.
                TFileList::Item entry = ListView1->ItemAt(row);
                entry.name = oldName;
                Command([this, entry, text] { return ListView1Edited(entry, text); });
            });

    connect(ListView1, &TFileList::contextMenuAt, this,
            [this](const QPoint& p) { PopupMenu1->popup(p); });
    // One tick is one refresh: the timer stops at once, so no second tick can queue another.
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        // A refresh falls due while a copy runs and waits for its end; a copy cancelled or cut
        // off by then has closed the session. Listing now would open it again behind the
        // user's back and wipe the text that says it was closed: the next connect lists.
        Command([this] { return Connected ? Timer1Click() : Now([] {}); }, "refresh");
    });
    // The node is looked up when the command runs: a click during another command waits for
    // it, and that command may have rebuilt the nodes.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        Command([this] { return TreeView1Change(TreeView1->currentItem()); }, "tree");
    });

    connect(ListView1, &TFileList::entryActivated, this, [this](int row) {
        if (row < 0 || row >= ListView1->Count())
            return;
        // The entry and its directory, not its row: the list may be rebuilt (a refresh that
        // is running) before the command runs.
        const TFileList::Entry entry = ListView1->EntryAt(row);
        const std::string path = CurrentPath;
        Command([this, entry, path] { OpenEntry(entry, path); });
    });
}

void TFQVDir::FormCreate() {
    Worker = std::make_unique<TConnectionWorker>();
    Server = &Worker->Server();
    Guard = new TExchangeGuard(this, *Worker);
    Guard->SetExchangeHooks([this] { StatusRelay->BeginExchange(); },
                            [this] { StatusRelay->EndExchange(); });
    BuildControls();
    BuildMenus();
    ConnectControls();
    setWindowTitle("QV Xmodem Connectivity Kit");
    if (EndProgramOnClose)
        setWindowTitle("Kestrix, " + windowTitle());
    btnLog->hide();
    ToolBar2->findChild<QAction*>("btnLogAction")->setVisible(false);

    CreateDialogs();
    KeepTextOffClipboard(TreeView1);
    ServerLibrary = ExeDir() + "/" + kServerLibraryName;

    ConnectWorker();

    WindowPosSave1 = new TWindowPosSave(this);
    WindowPosSave1->SubKey = "Connectivity";
    WindowPosSave1->Load(true, true);
    CreateRootNode();

    const ConnectionSettings settings = LoadConnectionSettings();
    FillPortSelector(settings.port);
    PortWatcher1 = new TPortWatcher(this);
    PortWatcher1->setObjectName("PortWatcher1");
    connect(PortWatcher1, &TPortWatcher::portsChanged, this, [this] { RefreshPortList(); });
    connect(ComboBox1, &QComboBox::activated, this,
            [this] { wantedPort_ = ComboBox1->currentText(); });
    RunCommand(this, [&] { Server->SetSpeed(settings.speed.toStdString()); });
    AddBlockCheckMenu(Files1, Close1, *Server);

    PrefixHints();
    UpdateConnectionUI();
}

void TFQVDir::CreateDialogs() {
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
}

void TFQVDir::CreateRootNode() {
    root_ = std::make_unique<TXPObject>();
    root_->Name.assign(1, '\\'); // the root directory is named by a backslash
    root_->Size = 0;
    root_->Kind = kindDirectory;
    root_->Server = Server;
    auto* node = new QTreeWidgetItem(TreeView1, QStringList("QV ?"));
    node->setIcon(0, TreeFolderIcon());
    node->setData(0, kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(root_.get())));
}

void TFQVDir::FillPortSelector(const QString& storedPort) {
    wantedPort_ = storedPort;
    const QStringList items = PortSelectorItems();
    const int index = StoredPortIndex(items, wantedPort_);
    ComboBox1->SetPorts(items, index, index < 0 ? wantedPort_ : QString());
}

void TFQVDir::RefreshPortList() {
    // Not in the middle of a command, which may read the selector again.
    if (busy_) {
        PortWatcher1->ReportLater();
        return;
    }
    const QStringList items = PortSelectorItems();
    // The port the user chose stays chosen while it exists, and is chosen again when it returns;
    // while it is away it stays in the list, marked as not present.
    const int index = StoredPortIndex(items, wantedPort_);
    const QString absent = index < 0 ? wantedPort_ : QString();
    if (items + (absent.isEmpty() ? QStringList() : QStringList(absent)) == ComboBox1->Ports() &&
        absent == ComboBox1->AbsentPort())
        return;
    ComboBox1->SetPorts(items, index, absent);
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
// Connection control

Task<void> TFQVDir::ToolButton4Click() {
    if (Connected)
        co_await QuitServer();
    else
        co_await ConnectSelectedPort();
}

Task<void> TFQVDir::QuitServer() {
    co_await Exchange([this] { Server->Quit(); });
}

Task<void> TFQVDir::ConnectSelectedPort() {
    // A deferred refresh runs first, so it cannot land in the middle of the connect.
    if (Timer1->isActive()) {
        try {
            co_await RefreshView();
        } catch (const std::exception& e) {
            ShowError(this, e);
        }
    }
    SetConnected(false);
    SetBusy(true); // from the first byte on
    std::exception_ptr error;
    try {
        const QString chosen = ComboBox1->currentText();
        // An empty name would only close the port: say what is missing instead.
        if (chosen.isEmpty())
            RaiseError("Choose the port of the calculator's cable, or Auto, before you connect.");
        if (ComboBox1->CurrentIsAbsent())
            RaiseError("The port " + chosen.toStdString() +
                       " is not there now. Plug in the calculator's cable, or choose another "
                       "port.");
        const std::string port = chosen.toStdString();
        co_await Exchange([&] { Server->Connect(port); });
        // The nodes go before the objects they point at; the refresh below shows the root.
        const QSignalBlocker quiet(TreeView1);
        qDeleteAll(RootNode()->takeChildren());
        // A connect starts afresh: nothing of the rows shown before is kept.
        ListView1->Clear();
        CurrentPath.clear();
        history_.clear();
        historyAt_ = -1;
        root_->ClearChildren();
        stale_.clear();
    } catch (...) {
        error = std::current_exception();
    }
    try {
        SetConnected(Server->IsOpen());
        if (Connected)
            co_await RefreshView();
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    SetBusy(false);
    if (error) {
        // The connect's last status text ("Opening Comm ...") would claim it still runs.
        if (!Connected) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                KeepFailure("Connect failed: " + FailureReason(FromBytes(e.what())));
            } catch (...) {
                KeepFailure("Connect failed.");
            }
        }
        std::rethrow_exception(error);
    }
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
}

void TFQVDir::ShowLastCommand(const std::string& text) {
    StatusPanel0->setText(FromBytes(text));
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
    // when the command is over. Once the port is closed, nothing is in the way.
    if (Guard->Busy() && !closeReady_) {
        event->ignore();
        Command([this] { QTimer::singleShot(0, this, [this] { close(); }); }, "close");
        return;
    }
    if (!closeReady_) {
        event->ignore();
        Command([this] { return CloseConnection(); }, "close");
        return;
    }
    closeReady_ = false;
    if (!EndProgramOnClose) {
        event->accept();
        return;
    }
    WindowPosSave1->Save();
    event->accept();
    emit ProgramEnds();
}

Task<void> TFQVDir::CloseConnection() {
    try {
        if (Connected)
            co_await QuitServer();
    } catch (const std::exception& e) {
        // The calculator may be gone already; the port is closed next all the same.
        ShowError(this, e);
    }
    bool closed = false;
    try {
        co_await Exchange([this] { Server->Connect(""); });
        // A port that is not listed (nothing chosen) keeps the stored choice.
        const QString port =
            ComboBox1->currentText().isEmpty() ? wantedPort_ : ComboBox1->currentText();
        SaveConnectionSettings({port, QString::fromStdString(Server->Speed())});
        closed = true;
    } catch (const std::exception& e) {
        ShowError(this, e);
    }
    if (!closed)
        co_return;
    closeReady_ = true;
    close();
}

void TFQVDir::showEvent(QShowEvent* event) {
    TFCmStatus::SetMainWindow(this);
    TFDownLd::SetMainWindow(this);
    TURLForm::SetMainWindow(this);
    TFProperty::SetMainWindow(this);
    QMainWindow::showEvent(event);
}
} // namespace kestrix::gui
