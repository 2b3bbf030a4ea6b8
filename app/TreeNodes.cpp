/*
 * Ties the nodes of the directory tree to directory objects by name. Each node made here carries
 * its name twice: as text to read and, under kNameRole, as the raw bytes that every comparison
 * uses. A lookup climbs from a node to the top and then matches those names downwards through the
 * listings.
 */
#include "TreeNodes.h"

#include "NameConflicts.h"
#include "Pictures.h"
#include "WindowShared.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTreeWidgetItem>

namespace kestrix::gui {

using namespace window;

// Constructing the item with parent appends it there and makes parent its owner; the returned
// pointer is not the caller's to free.
QTreeWidgetItem* NewDirectoryNode(QTreeWidgetItem* parent, const std::string& name) {
    auto* node = new QTreeWidgetItem(parent, QStringList(NameText(name)));
    node->setIcon(0, TreeFolderIcon());
    node->setData(0, kNameRole, QByteArray::fromStdString(name));
    // A screen reader reads the name, then what it is.
    node->setData(0, Qt::AccessibleDescriptionRole,
                  QCoreApplication::translate("kestrix::gui::TreeNodes", "folder"));
    return node;
}

// A node that was given no name under kNameRole yields an empty string.
std::string NodeName(const QTreeWidgetItem* node) {
    return node->data(0, kNameRole).toByteArray().toStdString();
}

QTreeWidgetItem* ChildNode(const QTreeWidgetItem* node, const std::string& name) {
    for (int i = 0; i < node->childCount(); ++i)
        if (NodeName(node->child(i)) == name)
            return node->child(i);
    return nullptr;
}

// Recurses to the node without a parent, which stands for root whatever its name, then resolves
// one level per return. For a node B under A, A is found among root's children first, then B among
// A's. A failure higher up passes down as nullptr.
TXPObject* DirectoryOfNode(TXPObject& root, const QTreeWidgetItem* node) {
    if (!node)
        return nullptr;
    if (!node->parent())
        return &root;
    TXPObject* parent = DirectoryOfNode(root, node->parent());
    if (!parent)
        return nullptr;
    // The type is tested along with the name, so a variable that shares the directory's name is
    // passed over.
    const std::string name = NodeName(node);
    for (const auto& entry : parent->Children())
        if (entry->IsDirectory() && entry->Name == name)
            return entry.get();
    return nullptr;
}

} // namespace kestrix::gui
