#include "TFQVDir.h"

#include "NameConflicts.h"
#include "Pictures.h"
#include "WindowShared.h"

#include <QAction>
#include <QLabel>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <sstream>

namespace kestrix::gui {

using namespace window;

namespace {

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
            const StatusMessage listing(StatusBar2,
                                        "Listing " + DisplayPath(CurrentPath) + "\u2026");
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
    if (row < 0 || row >= ListView1->Count())
        return;
    const TFileList::Entry entry = ListView1->EntryAt(row);
    if (entry.kind != kindDirectory)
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
} // namespace kestrix::gui
