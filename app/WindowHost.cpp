#include "TFQVDir.h"

#include "FileList.h"
#include "Preview.h"
#include "WindowShared.h"
#include "dialogs/DialogFrame.h"
#include "dialogs/TFCmStatus.h"
#include "dialogs/TLogForm.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <exception>

namespace kestrix::gui {

using namespace window;

// ---------------------------------------------------------------------------------------------
// The keyboard and screen readers

void TFQVDir::SetUpKeyboardAndReaders() {
    // A tool bar's buttons take no focus of their own: the connect button must, or no key but
    // the menu's reaches it.
    QWidget* connectButton = ToolBar2->widgetForAction(ToolButton4);
    connectButton->setFocusPolicy(Qt::TabFocus);
    connectButton->setObjectName("ToolButton4Button");

    // Names where a control's own text says nothing, or nothing yet (an empty list).
    ToolBar2->setAccessibleName(tr("Toolbar"));
    menuBar()->setAccessibleName(tr("Menu bar"));
    // A combo box is read by its current text: the label beside it says what it chooses.
    Label1->setBuddy(ComboBox1);
    ComboBox1->setAccessibleName(tr("Connect using"));
    TreeView1->setAccessibleName(tr("Calculator folders"));
    ListView1->setAccessibleName(tr("Calculator files"));
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(ListView1->ReportView()),
                                    static_cast<QAbstractItemView*>(ListView1->IconView())}) {
        view->setAccessibleName(tr("Calculator files"));
        view->setAccessibleDescription(tr("Calculator files, right click for properties or menu"));
    }
    Splitter1->setAccessibleName(tr("Folders and files"));
    Splitter2->setAccessibleName(tr("Files and preview"));
    StatusBar2->setAccessibleName(tr("Status bar"));
    StatusPanel0->setAccessibleDescription(tr("Last command"));
    StatusPanel1->setAccessibleDescription(tr("Free memory of the calculator"));
    Panel1->setAccessibleName(tr("Please wait while connecting"));

    // The tab order of the layout: the tool bar left to right, the tree, the list, the preview.
    const QList<QWidget*> order = {ComboBox1,
                                   SpeedBox,
                                   connectButton,
                                   TreeView1,
                                   ListView1->ReportView(),
                                   ListView1->IconView(),
                                   Preview1->Text,
                                   Preview1->FetchButton};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    NameToolkitParts(this);

    // The tree's context menu: what acts on the folder it shows. A right click on a folder
    // shows that folder first, so the menu acts on the one it was opened on.
    auto* treeMenu = new QMenu(this);
    treeMenu->setObjectName("TreeMenu1");
    treeMenu->addAction(Refresh1);
    treeMenu->addAction(Pastel1);
    connect(treeMenu, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this, treeMenu](const QPoint& at) {
                if (QTreeWidgetItem* node = TreeView1->itemAt(at))
                    TreeView1->setCurrentItem(node);
                treeMenu->popup(TreeView1->viewport()->mapToGlobal(at));
            });

    auto* menuKey = new QAction(this);
    menuKey->setObjectName("actContextMenu");
    menuKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    menuKey->setShortcutContext(Qt::WindowShortcut);
    addAction(menuKey);
    connect(menuKey, &QAction::triggered, this, [this] { ContextMenuOnFocus(); });
}

void TFQVDir::ContextMenuOnFocus() {
    // What the Menu key does: a context menu event from the keyboard, to the focused control,
    // at its cursor (an item view's current item).
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        return;
    const QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
    QApplication::sendEvent(focus, &event);
}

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
                const int end = StatusRelay->Execute(CoreText(FromBytes(caption)), showCancel);
                statusCancelled_ = end != 1;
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
        root->setText(0, tr("HOME (QV-%1)").arg(FamilyText()));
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
    return text.isEmpty() ? TFQVDir::tr("the transfer did not complete") : CoreText(text);
}

QString ByteCount(qint64 bytes) {
    // Digits in groups of three, set apart by spaces: 70 005, 1 234 567.
    QString digits = QString::number(bytes < 0 ? -bytes : bytes);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, ' ');
    if (bytes < 0)
        digits.prepend('-');
    return bytes == 1 ? TFQVDir::tr("%1 byte").arg(digits) : TFQVDir::tr("%1 bytes").arg(digits);
}

QString ResultText(const QString& verb, const QString& first, std::size_t count, qint64 bytes) {
    // The bytes are those of the PC file, header included: more than the size the list shows
    // for the same variable on the calculator, so the text says which it is.
    if (count == 1)
        return TFQVDir::tr("%1 %2 (a file of %3)").arg(verb, first, ByteCount(bytes));
    return TFQVDir::tr("%1 %2 (%3)")
        .arg(verb, TFQVDir::tr("%1 files").arg(count), ByteCount(bytes));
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
    KeepFailure(tr("%1 failed: %2").arg(what, FailureReason(FromBytes(error.what()))));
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
        KeepFailure(closed ? tr("%1 cancelled; the connection was closed. Press Connect to "
                                "resume.")
                                 .arg(what)
                           : tr("%1 cancelled.").arg(what));
    } else {
        const QString note =
            result.note.empty() ? QString() : ". " + CoreText(FromBytes(result.note));
        KeepFailure(tr("%1 failed: %2").arg(what, FailureReason(FromBytes(result.reason))) + note);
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
