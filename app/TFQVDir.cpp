#include "TFQVDir.h"

#include "BlockCheckMenu.h"
#include "ErrorDisplay.h"
#include "Pictures.h"
#include "PortSelector.h"
#include "PortWatcher.h"
#include "Preview.h"
#include "TextEditor.h"
#include "TreeNodes.h"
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
#include <QInputDialog>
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
    // The tree goes before the objects its nodes show; the server outlives both.
    TreeView1->clear();
    root_.reset();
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
    ToolBar2 = addToolBar(tr("Toolbar"));
    ToolBar2->setMovable(false);
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Label1 = new QLabel(tr("  Connect using:"), ToolBar2);
    Label1->setAlignment(Qt::AlignVCenter);
    ToolBar2->addWidget(Label1);
    ToolBar2->addSeparator();
    ComboBox1 = new TPortSelector(ToolBar2);
    // Device paths are longer than the names of the original selector's ports.
    ComboBox1->setMinimumWidth(81);
    ToolBar2->addWidget(ComboBox1);
    ToolBar2->addSeparator();
    ToolButton4 = ToolBar2->addAction(Picture(picConnect), tr("Connect"));
    btnLog = new QPushButton(tr("Log"), ToolBar2);
    ToolBar2->addWidget(btnLog)->setObjectName("btnLogAction");
}

void TFQVDir::BuildBrowser() {
    TreeView1 = new QTreeWidget;
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMouseTracking(true); // hot tracking
    ListView1 = new TFileList;
    // The preview pane below the list, hidden until the user shows it.
    Preview1 = new TPreviewPane;
    Preview1->hide();
    Splitter2 = new QSplitter(Qt::Vertical);
    Splitter2->setHandleWidth(3);
    Splitter2->setOpaqueResize(true);
    Splitter2->addWidget(ListView1);
    Splitter2->addWidget(Preview1);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setSizes({190, 210});
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setHandleWidth(3);
    Splitter1->setOpaqueResize(true);
    Splitter1->addWidget(TreeView1);
    Splitter1->addWidget(Splitter2);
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
    auto* waitLabel = new QLabel(tr("Please wait while connecting"), Panel1);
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
        {ComboBox1, "ComboBox1", QT_TR_NOOP("Select a communications port"),
         kContextCommunications},
        {ToolButton4, "ToolButton4", QT_TR_NOOP("Connect"), 0},
        {btnLog, "btnLog", QT_TR_NOOP("Show log window"), 0},
        {TreeView1, "TreeView1", QT_TR_NOOP("Calculator directory structure"), kContextFiles},
        {ListView1, "ListView1", QT_TR_NOOP("Calculator files, right click for properties or menu"),
         kContextFiles},
        {Splitter1, "Splitter1", nullptr, 0},
        {Splitter2, "Splitter2", nullptr, 0},
        {Preview1, "Preview1", nullptr, kContextFiles},
        {StatusBar2, "StatusBar2", QT_TR_NOOP("Last command"), kContextStatusBar},
        {StatusPanel0, "StatusPanel0", nullptr, 0},
        {StatusPanel1, "StatusPanel1", nullptr, 0},
        {Panel1, "Panel1", nullptr, 0},
        {Timer1, "Timer1", nullptr, 0},
    };
    for (const auto& c : controls) {
        c.control->setObjectName(c.name);
        if (c.hint)
            c.control->setProperty("toolTip", tr(c.hint));
        if (c.context != 0)
            SetHelpContext(c.control, c.context);
    }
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
    connect(ListView1, &TFileList::previewKeyPressed, this, [this] { PreviewKeyPressed(); });
    connect(ListView1, &TFileList::selectionChanged, this, [this] { PreviewSelectionChanged(); });
    connect(ListView1, &TFileList::selectionChanged, this, [this] { UpdateSelectionCommands(); });
    connect(ListView1, &TFileList::entriesChanged, this, [this] { UpdateSelectionCommands(); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { UpdatePasteCommands(); });
    connect(Preview1, &TPreviewPane::fetchClicked, this, [this] {
        // The entry the pane shows now, whatever is selected when the fetch starts.
        if (previewed_)
            Command([this, subject = *previewed_] { return FetchPreview(subject); });
    });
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
        Command([this] { return Connected ? Timer1Click() : Now([] {}); }, "refresh",
                GivenBy::Timer);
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
    // A step the connection reported last is over with its exchange (a connect or an open port
    // ends on one that says it is open).
    Guard->SetExchangeHooks([this] { StatusRelay->BeginExchange(); },
                            [this] {
                                StatusRelay->EndExchange();
                                ShowServerStatus(StatusReport{});
                            });
    BuildControls();
    BuildMenus();
    ConnectControls();
    setWindowTitle(tr("QV Xmodem Connectivity Kit"));
    if (EndProgramOnClose)
        setWindowTitle(tr("Kestrix, %1").arg(windowTitle()));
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
    SetPreviewShown(PositionStore(WindowPosSave1->SubKey).ReadBool("Preview", false));

    const ConnectionSettings settings = LoadConnectionSettings();
    FillPortSelector(settings.port);
    PortWatcher1 = new TPortWatcher(this);
    PortWatcher1->setObjectName("PortWatcher1");
    connect(PortWatcher1, &TPortWatcher::portsChanged, this, [this] { RefreshPortList(); });
    connect(ComboBox1, &QComboBox::activated, this,
            [this] { wantedPort_ = ComboBox1->currentText(); });
    RunCommand(this, [&] { Server->SetSpeed(settings.speed.toStdString()); });
    BuildSpeedChoice(settings.speed);
    BuildTreeCopyCommands();
    AddBlockCheckMenu(Files1, Close1, *Worker);

    PrefixHints();
    SetUpKeyboardAndReaders();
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
    FolderDialog = [this](const QString& title, const QString& start) {
        return RunFolderDialog(title, start);
    };
    OpenDialog1 = [this](const QString& title, const QString& filter) {
        return RunOpenDialog(title, filter);
    };
    SaveDialog1 = [this](const QString& title, const QString& filter) {
        return RunSaveDialog(title, filter);
    };
    DragLoop = [](QDrag* drag) { drag->exec(Qt::CopyAction); };
    NameDialog = [](QWidget* parent, const QString& title, const QString& suggested) {
        QInputDialog dialog(parent);
        dialog.setObjectName("NameDialog");
        dialog.setWindowTitle(title);
        dialog.setLabelText(tr("Name of the variable:"));
        dialog.setTextValue(suggested);
        return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
    };
}

void TFQVDir::CreateRootNode() {
    root_ = std::make_unique<TXPObject>();
    root_->Name.assign(1, '\\'); // the root directory is named by a backslash
    root_->Size = 0;
    root_->Kind = kindDirectory;
    root_->Server = Server;
    auto* node = new QTreeWidgetItem(TreeView1, QStringList("QV ?"));
    node->setIcon(0, TreeFolderIcon());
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
        if (auto* w = qobject_cast<QWidget*>(o))
            MarkHint(w, HelpContextProperty(o));
    };
    mark(this);
    for (QObject* o : findChildren<QObject*>())
        mark(o);
}

QTreeWidgetItem* TFQVDir::RootNode() const {
    return TreeView1->topLevelItem(0);
}

TXPObject* TFQVDir::ObjectOf(const QTreeWidgetItem* node) const {
    return node && node->treeWidget() == TreeView1 ? DirectoryOfNode(*root_, node) : nullptr;
}

const TXPObject* TFQVDir::DirectoryOf(const QTreeWidgetItem* node) const {
    return ObjectOf(node);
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
    // The port is closed after the calculator has left its server, and also when it could not
    // be told: a disconnected window holds no port, so that another program can open it.
    co_await Exchange([this] {
        try {
            Server->Quit();
        } catch (...) {
            Server->Connect("");
            throw;
        }
        Server->Connect("");
    });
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
            RaiseError(tr("Choose the port of the calculator's cable, or Auto, before you connect.")
                           .toStdString());
        if (ComboBox1->CurrentIsAbsent())
            RaiseError(tr("The port %1 is not there now. Plug in the calculator's cable, or "
                          "choose another port.")
                           .arg(chosen)
                           .toStdString());
        const std::string port = chosen.toStdString();
        const std::string speed = chosenSpeed_.toStdString();
        co_await Exchange([&] {
            UseChosenSpeed(*Server, speed);
            Server->Connect(port);
        });
        // The nodes go before the objects they show; the refresh below shows the root.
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
                KeepFailure(tr("Connect failed: %1").arg(FailureReason(FromBytes(e.what()))));
            } catch (...) {
                KeepFailure(tr("Connect failed."));
            }
        }
        std::rethrow_exception(error);
    }
}

void TFQVDir::UpdateConnectionUI() {
    for (QWidget* w : {static_cast<QWidget*>(ListView1), static_cast<QWidget*>(TreeView1)})
        w->setEnabled(Connected);
    Refresh1->setEnabled(Connected);
    UpdateSelectionCommands();
    UpdatePasteCommands();
    // The right panel says when there is no connection (its free memory would be stale).
    if (!Connected) {
        // The version and free memory were the calculator's that is no longer there.
        version_.clear();
        listingGap_.clear();
        ShowRestingStatus();
    }
    if (!Connected)
        StatusPanel1->setText(tr("Disconnected"));
    else if (StatusPanel1->text() == tr("Disconnected"))
        StatusPanel1->clear();
    if (Connected) {
        ToolButton4->setIcon(Picture(picDisconnect));
        ToolButton4->setText(tr("Disconnect"));
        ToolButton4->setToolTip(tr("Disconnect"));
    } else {
        ToolButton4->setIcon(Picture(picConnect));
        ToolButton4->setText(tr("Connect"));
        ToolButton4->setToolTip(tr("Connect"));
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
    lastResult_ = FromBytes(text);
    ShowRestingStatus();
}

void TFQVDir::ShowServerStatus(const StatusReport& report) {
    switch (report.kind) {
    case StatusKind::Clear:
        if (!serverMessage_.isEmpty() && StatusBar2->currentMessage() == serverMessage_)
            StatusBar2->clearMessage();
        serverMessage_.clear();
        return;
    case StatusKind::NoDevice:
    case StatusKind::IdentifyFailed:
        // The outcome of a connect: it stays, as a command's result does.
        lastResult_ = TStatusWords::Text(report, "HOME");
        ShowRestingStatus();
        return;
    default:
        // A command that says what it does ("Deleting NOTE...") keeps saying so over the
        // steps it takes.
        if (!StatusBar2->currentMessage().isEmpty() &&
            StatusBar2->currentMessage() != serverMessage_)
            return;
        serverMessage_ = TStatusWords::Text(report, "HOME");
        StatusBar2->showMessage(serverMessage_);
    }
}

void TFQVDir::ShowVersion(const QString& version, const QString& gap) {
    version_ = version;
    listingGap_ = gap;
    ShowRestingStatus();
}

QString TFQVDir::RestingStatusText() const {
    return StatusPanel0->text();
}

void TFQVDir::ForgetLastResult() {
    lastResult_.clear();
    ShowRestingStatus();
}

void TFQVDir::ShowRestingStatus() {
    // A result replaces what a step of the connection still shows over it.
    if (!serverMessage_.isEmpty() && StatusBar2->currentMessage() == serverMessage_)
        StatusBar2->clearMessage();
    serverMessage_.clear();
    if (!lastResult_.isEmpty())
        StatusPanel0->setText(lastResult_);
    else if (!Connected)
        StatusPanel0->clear();
    // The version would hide that the directory shown lacks entries.
    else if (!listingGap_.isEmpty())
        StatusPanel0->setText(listingGap_);
    else
        StatusPanel0->setText(version_);
}

void TFQVDir::Files1Click() {
    Property1->setEnabled(ListView1->SelectedCount() > 0);
    mnuConnect->setText(Connected ? tr("Dis&connect") : tr("&Connect"));

    mnuPutProject->setVisible(static_cast<bool>(OnPutProject));
    mnuDownLoadProject->setVisible(static_cast<bool>(OnDownloadProject));
    mnuPutProject->setEnabled(Connected);
    for (QAction* a :
         {mnuDownLoadProject, mnuDownLoadServer, mnuDownLoadFile, mnuUploadFile, mnuCaptureScreen})
        a->setEnabled(!Connected);
}

void TFQVDir::PopupMenu1Popup() {
    UpdateSelectionCommands();
    UpdatePasteCommands();
}

void TFQVDir::closeEvent(QCloseEvent* event) {
    // An editor with edits that are not in the calculator asks first; one kept open keeps the
    // window open.
    for (TTextEditor* editor : findChildren<TTextEditor*>(QString(), Qt::FindDirectChildrenOnly))
        if (!editor->close()) {
            event->ignore();
            return;
        }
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
        SaveConnectionSettings({port, chosenSpeed_});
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
