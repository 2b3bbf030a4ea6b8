#include "TFQVDir.h"

#include "NameConflicts.h"
#include "Preview.h"
#include "TreeNodes.h"
#include "WindowShared.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <sstream>

namespace kestrix::gui {

using namespace window;

// ---------------------------------------------------------------------------------------------
// Browsing

Task<void> TFQVDir::TreeView1Change(QTreeWidgetItem* node) {
    BusyScope busy(*this);
    TXPObject* obj = ObjectOf(node);
    if (!obj) {
        ListView1->Clear();
        co_return;
    }
    const std::string path = obj->GetPath();
    // The same directory again (a refresh): its rows stay in sight until the new listing is in.
    const bool samePlace = path == CurrentPath && ListView1->Count() > 0;
    if (!samePlace)
        ListView1->Clear();
    CurrentPath = path;
    RememberVisit(node);
    bool listed = false;
    if (!obj->IsListed() || stale_.count(path)) {
        const StatusMessage listing(StatusBar2, tr("Listing %1…").arg(DisplayPath(CurrentPath)));
        co_await Relist(node);
        listed = true;
    }
    ShowEntries(node, samePlace);
    // A listing that lacks entries says so where the user looks, and in the log, once.
    if (const QString gap = ListingGapText(obj); listed && !gap.isEmpty())
        KeepFailure(gap);
}

QString TFQVDir::ListingGapText(const TXPObject* obj) const {
    if (!obj || obj->Completeness().Complete())
        return {};
    return DisplayPath(obj->GetPath()) + ": " +
           CoreText(QString::fromStdString(obj->Completeness().Text()));
}

Task<void> TFQVDir::Relist(QTreeWidgetItem* node) {
    TXPObject* obj = ObjectOf(node);
    // The listing is taken apart from the object: a failed one leaves the shown one as it was.
    DirListing fresh = co_await Exchange([&obj] { return obj->ListAgain(); });

    // Directories that are still there keep their objects, so their nodes, what was expanded
    // and what was listed below them stay; their own listings are taken afresh when shown.
    TItemList old = obj->TakeChildren();
    for (std::unique_ptr<TXPObject>& entry : fresh.entries) {
        if (entry->IsDirectory()) {
            for (std::unique_ptr<TXPObject>& was : old) {
                if (was && was->IsDirectory() && was->Name == entry->Name) {
                    was->Size = entry->Size;
                    if (was->IsListed())
                        stale_.insert(was->GetPath());
                    entry = std::move(was);
                    break;
                }
            }
        }
    }
    obj->SetChildren(std::move(fresh.entries), fresh.completeness);
    stale_.erase(obj->GetPath());
    // The values fetched from the directory go with its old listing.
    values_.erase(obj->GetPath());
    // The nodes of directories that went go before their objects (left in old) do.
    for (int i = node->childCount() - 1; i >= 0; --i) {
        const TXPObject* shown = ObjectOf(node->child(i));
        bool kept = false;
        for (const auto& entry : obj->Children())
            kept = kept || entry.get() == shown;
        if (!kept)
            delete node->takeChild(i);
    }
}

void TFQVDir::ShowEntries(QTreeWidgetItem* node, bool samePlace) {
    // On a refresh the selection, the current entry and the scroll position stay where their
    // entries are still listed.
    QAbstractItemView* view = ListView1->CurrentView();
    std::vector<std::string> selected;
    std::string current;
    int scrollX = 0;
    int scrollY = 0;
    if (samePlace) {
        for (const TFileList::Item& item : ListView1->SelectedItems())
            selected.push_back(item.name);
        if (const QModelIndex at = view->currentIndex(); at.isValid())
            current = ListView1->Name(at.row());
        scrollX = view->horizontalScrollBar()->value();
        scrollY = view->verticalScrollBar()->value();
    }
    TXPObject* obj = ObjectOf(node);
    const TItemList& entries = obj->Children();
    std::vector<TFileList::Entry> rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries) {
        if (entry->IsDirectory()) {
            if (!ChildNode(node, entry->Name))
                NewDirectoryNode(node, entry->Name);
        }
        rows.push_back({entry->Name, entry->Kind, entry->Size, entry->TypeCode});
    }
    ListView1->Clear();
    ListView1->AddEntries(rows);
    if (!samePlace) {
        // Up from a directory: the directory left is the current entry, as in a file browser.
        if (!upFromName_.empty() && upFromPath_ == CurrentPath)
            for (int row = 0; row < ListView1->Count(); ++row)
                if (ListView1->Name(row) == upFromName_) {
                    view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                                            QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
                    view->scrollTo(view->model()->index(row, 0));
                    break;
                }
        upFromName_.clear();
        return;
    }
    for (int row = 0; row < ListView1->Count(); ++row) {
        const std::string name = ListView1->Name(row);
        if (std::find(selected.begin(), selected.end(), name) != selected.end())
            ListView1->SetSelected(row, true);
        if (!current.empty() && name == current)
            view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                                    QItemSelectionModel::NoUpdate);
    }
    view->horizontalScrollBar()->setValue(scrollX);
    view->verticalScrollBar()->setValue(scrollY);
}

Task<void> TFQVDir::RefreshView() {
    BusyScope busy(*this);
    Timer1->stop();
    // The tree's own signal would queue these changes behind this command: they are made
    // quietly and shown here, in order.
    QTreeWidgetItem* node = nullptr;
    bool newlySelected = false;
    {
        const QSignalBlocker quiet(TreeView1);
        QTreeWidgetItem* before = TreeView1->currentItem();
        // The tree takes the focus when neither it nor the list has it (the first listing after
        // a connect); a refresh after a command in the list (a rename, a paste) leaves the keys
        // there, on the entry the user was at.
        const QWidget* focus = QApplication::focusWidget();
        if (!focus || (focus != TreeView1 && !ListView1->isAncestorOf(focus)))
            TreeView1->setFocus();
        if (!TreeView1->currentItem())
            TreeView1->setCurrentItem(RootNode());
        node = TreeView1->currentItem();
        newlySelected = node != before;
    }
    if (newlySelected)
        co_await TreeView1Change(node); // the focus selected the first node, which shows it
    if (node) {
        // Listed afresh; the view keeps what it can (expanded directories, selection, scroll).
        if (const TXPObject* shown = ObjectOf(node))
            stale_.insert(shown->GetPath());
        co_await TreeView1Change(node);
    } else {
        co_await TreeView1Change(nullptr);
    }
    ShowVersion(NameText(Server->DeviceVersion()), ListingGapText(node ? ObjectOf(node) : nullptr));
    const std::string memory = co_await Exchange([this] { return Server->GetFreeMemory(); });
    StatusPanel1->setText(tr("Free Mem: %1").arg(NameText(memory)));
}

Task<void> TFQVDir::Timer1Click() {
    co_await RefreshView();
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
    if (row < 0 || row >= ListView1->Count())
        return;
    OpenEntry(ListView1->EntryAt(row), CurrentPath);
}

void TFQVDir::OpenEntry(const TFileList::Entry& entry, const std::string& path) {
    if (entry.kind != kindDirectory || path != CurrentPath)
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == NameText(entry.name)) {
            OpenNode(node->child(i));
            return;
        }
}

void TFQVDir::GoUp() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node || !node->parent())
        return;
    const TXPObject* parent = ObjectOf(node->parent());
    upFromPath_ = parent ? parent->GetPath() : std::string();
    upFromName_ = parent ? NodeName(node) : std::string();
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

void TFQVDir::UpdateSelectionCommands() {
    const bool selected = ListView1->SelectedCount() > 0;
    // What talks to the calculator needs the connection; the properties are read from the list.
    for (QAction* a :
         {Copy1, Copy2, Delete1, Delete2, mnuRename1, mnuRename2, SaveToFolder1, SaveToFolder2})
        a->setEnabled(selected && Connected);
    for (QAction* a : {Property1, Property2})
        a->setEnabled(selected);
    // A value is copied of one variable; a picture of a graphic only.
    const std::optional<ValueSubject> one = SelectedSubject(false);
    const bool variable = one && one->entry.kind != kindDirectory &&
                          (Connected || ValueKept(one->path, one->entry.name));
    const bool graphic = variable && one->entry.typeCode == kGraphicTypeCode;
    for (QAction* a : {CopyAsText1, CopyAsText2})
        a->setEnabled(variable);
    // A variable's text comes from the calculator, each time.
    const bool editable = one && one->entry.kind != kindDirectory && Connected;
    for (QAction* a : {EditAsText1, EditAsText2})
        a->setEnabled(editable);
    for (QAction* a : {CopyPicture1, CopyPicture2})
        a->setEnabled(graphic);
}

void TFQVDir::UpdatePasteCommands() {
    const bool files = Connected && !LocalFilesOf(QApplication::clipboard()->mimeData()).isEmpty();
    Pastel1->setEnabled(files);
    Pastel2->setEnabled(files);
}

void TFQVDir::SelectAll1Click() {
    ListView1->SelectAll();
}

void TFQVDir::InvertSelection1Click() {
    ListView1->InvertSelection();
}
} // namespace kestrix::gui
