// The window's menus and keys: the tables BuildMenus walks, and the wiring of each item as a
// command.
#include "TFQVDir.h"

#include "BlockCheckMenu.h"
#include "WindowShared.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/TFSendAll.h"
#include "link/server/XModemServer.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>
#include <type_traits>
#include <vector>

namespace kestrix::gui {

using namespace window;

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
     QT_TR_NOOP("&File"),
     {
         {&W::Delete1, "Delete1", QT_TR_NOOP("&Delete"), nullptr, &W::DeleteSelection},
         {&W::mnuRename2, "mnuRename2", QT_TR_NOOP("&Rename"), nullptr, &W::Rename1Click},
         {&W::Property1, "Property1", QT_TR_NOOP("Pr&operties"), nullptr, &W::Property1Click},
         {&W::SaveToFolder1, "SaveToFolder1", QT_TR_NOOP("Sav&e to Folder…"), "Ctrl+S",
          &W::SaveToFolder1Click},
         {},
         {&W::mnuConnect, "mnuConnect", QT_TR_NOOP("&Connect"), nullptr, &W::ToolButton4Click},
         {},
         {&W::mnuPutProject, "mnuPutProject", QT_TR_NOOP("&Put Project (Auto-XSERV)"), nullptr,
          &W::mnuPutProjectClick},
         {&W::mnuDownLoadServer, "mnuDownLoadServer", QT_TR_NOOP("Download Ser&ver (Manual-XRECV)"),
          nullptr, &W::mnuDownLoadServerClick},
         {&W::mnuDownLoadProject, "mnuDownLoadProject",
          QT_TR_NOOP("Download Pro&ject (Manual-XRECV)"), nullptr, &W::mnuDownLoadProjectClick},
         {&W::mnuDownLoadFile, "mnuDownLoadFile", QT_TR_NOOP("Download &File (Manual-XRECV)"),
          nullptr, &W::mnuDownLoadFileClick},
         {&W::mnuUploadFile, "mnuUploadFile", QT_TR_NOOP("&Upload File (Manual-XSEND)"), nullptr,
          &W::mnuUploadFileClick},
         {&W::mnuCaptureScreen, "mnuCaptureScreen", QT_TR_NOOP("Capture Calculator &Screen"),
          nullptr, &W::mnuCaptureScreenClick},
         {},
         {&W::NewProgram2, "NewProgram2", QT_TR_NOOP("&New Program…"), nullptr,
          &W::NewProgram1Click},
         // Several calculators at once, each on its own connection; this window's stays as
         // it is.
         {nullptr, "mnuSendToAll", QT_TR_NOOP("Send to &All Calculators…"), nullptr,
          [](W& w) { TFSendAll(&w, w.ChosenSpeed().toStdString()).exec(); }},
         {},
         // The whole calculator into a folder and back.
         {&W::mnuBackup, "mnuBackup", QT_TR_NOOP("&Back Up Calculator…"), nullptr,
          &W::BackUpCalculatorClick},
         {&W::mnuRestore, "mnuRestore", QT_TR_NOOP("Res&tore Calculator…"), nullptr,
          &W::RestoreCalculatorClick},
         {},
         // Not a command itself: closing waits for a running command (closeEvent).
         {&W::Close1, "Close1", QT_TR_NOOP("C&lose"), nullptr, {}, nullptr},
     }},
    {&W::Edit1,
     "Edit1",
     QT_TR_NOOP("&Edit"),
     {
         {&W::Copy1, "Copy1", QT_TR_NOOP("&Copy"), "Ctrl+C", &W::Copy1Click},
         {&W::CopyAsText1, "CopyAsText1", QT_TR_NOOP("Copy as &Text"), nullptr,
          &W::CopyAsText1Click},
         {&W::CopyPicture1, "CopyPicture1", QT_TR_NOOP("Copy Pict&ure"), nullptr,
          &W::CopyPicture1Click},
         {&W::Pastel1, "Pastel1", QT_TR_NOOP("&Paste"), "Ctrl+V", &W::Pastel1Click},
         {},
         {&W::EditAsText1, "EditAsText1", QT_TR_NOOP("Edit as Te&xt…"), nullptr,
          &W::EditAsText1Click},
         {&W::NewProgram1, "NewProgram1", QT_TR_NOOP("&New Program…"), nullptr,
          &W::NewProgram1Click},
         {},
         {&W::SelectAll1, "SelectAll1", QT_TR_NOOP("Select &All"), "Ctrl+A", &W::SelectAll1Click},
         {&W::InvertSelection1, "InvertSelection1", QT_TR_NOOP("&Invert Selection"), nullptr,
          &W::InvertSelection1Click},
     }},
    {&W::View1,
     "View1",
     QT_TR_NOOP("&View"),
     {
         {&W::Toolbar1, "Toolbar1", QT_TR_NOOP("&Toolbar"), nullptr, Toggle(&W::ToolBar2)},
         {&W::StatusBar1, "StatusBar1", QT_TR_NOOP("Status &Bar"), nullptr, Toggle(&W::StatusBar2)},
         {},
         {&W::LargeIcons1, "LargeIcons1", QT_TR_NOOP("Lar&ge Icons"), nullptr,
          ShowAs(ViewStyle::LargeIcons)},
         {&W::SmallIcons1, "SmallIcons1", QT_TR_NOOP("S&mall Icons"), nullptr,
          ShowAs(ViewStyle::SmallIcons)},
         {&W::List1, "List1", QT_TR_NOOP("&List"), nullptr, ShowAs(ViewStyle::List)},
         {&W::Details1, "Details1", QT_TR_NOOP("&Details"), nullptr, ShowAs(ViewStyle::Report)},
         {},
         // The pane below the list that shows what the selected variable holds.
         {&W::mnuPreview, "mnuPreview", QT_TR_NOOP("&Preview"), nullptr,
          [](W& w) { w.SetPreviewShown(!w.PreviewShown()); }},
         {},
         {&W::Refresh1, "Refresh1", QT_TR_NOOP("&Refresh"), "F5", &W::Timer1Click, "refresh"},
         {},
         // The log of every transfer's texts, otherwise out of reach.
         {&W::mnuLog, "mnuLog", QT_TR_NOOP("L&og"), "Ctrl+L", &W::btnLogClick},
     }},
    {&W::Help1,
     "Help1",
     QT_TR_NOOP("&Help"),
     {
         {&W::mnuContentsHelp, "mnuContentsHelp", QT_TR_NOOP("&Contents and Index"), nullptr,
          &W::mnuContentsHelpClick},
         {&W::mnuCommHelp, "mnuCommHelp", QT_TR_NOOP("Communications &Topic"), nullptr,
          &W::mnuCommHelpClick},
         {&W::mnuAbout, "mnuAbout", QT_TR_NOOP("&About"), nullptr, &W::mnuAboutClick},
     }},
    {&W::PopupMenu1,
     "PopupMenu1",
     nullptr,
     {
         {&W::Delete2, "Delete2", QT_TR_NOOP("&Delete"), nullptr, &W::DeleteSelection},
         {&W::mnuRename1, "mnuRename1", QT_TR_NOOP("&Rename"), nullptr, &W::Rename1Click},
         {},
         {&W::Property2, "Property2", QT_TR_NOOP("Pr&operties"), nullptr, &W::Property1Click},
         {},
         {&W::Copy2, "Copy2", QT_TR_NOOP("&Copy"), nullptr, &W::Copy1Click},
         {&W::CopyAsText2, "CopyAsText2", QT_TR_NOOP("Copy as &Text"), nullptr,
          &W::CopyAsText1Click},
         {&W::CopyPicture2, "CopyPicture2", QT_TR_NOOP("Copy Pict&ure"), nullptr,
          &W::CopyPicture1Click},
         {&W::Pastel2, "Pastel2", QT_TR_NOOP("&Paste"), nullptr, &W::Pastel1Click},
         {&W::SaveToFolder2, "SaveToFolder2", QT_TR_NOOP("Sav&e to Folder…"), nullptr,
          &W::SaveToFolder1Click},
         {},
         {&W::EditAsText2, "EditAsText2", QT_TR_NOOP("Edit as Te&xt…"), nullptr,
          &W::EditAsText1Click},
         {},
         {&W::Refresh2, "Refresh2", QT_TR_NOOP("Re&fresh"), nullptr, &W::Timer1Click, "refresh"},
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

void TFQVDir::BuildMenus() {
    for (const MenuLayout& layout : Layout::kMenus) {
        QMenu* menu = layout.title ? menuBar()->addMenu(tr(layout.title)) : new QMenu(this);
        menu->setObjectName(layout.name);
        menu->installEventFilter(this);
        this->*layout.member = menu;
        for (const MenuItem& row : layout.items) {
            if (!row.name) {
                menu->addSeparator();
                continue;
            }
            QAction* a = Item(menu, row.name, tr(row.caption));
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
    mnuPutProject->setStatusTip(tr("Send project file using XModem Server"));
    mnuPutProject->setVisible(false);
    mnuDownLoadProject->setVisible(false);
    SetHelpContext(mnuCommHelp, kContextCommunications);
    // The list shows one style at a time: the styles are one exclusive group of radio items.
    LargeIcons1->setVisible(false);
    for (QAction* a : {Toolbar1, StatusBar1, LargeIcons1, SmallIcons1, List1, Details1, mnuPreview})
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

} // namespace kestrix::gui
