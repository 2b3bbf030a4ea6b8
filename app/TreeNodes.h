// The tree's nodes and the directory objects they show. A node holds its directory's name, as
// the calculator's bytes, never a pointer: a fresh listing frees the objects of the directories
// that went, and a node is then simply found to show nothing. The object of a node is looked up
// from the root object through the names of the nodes above it.
//
// Threads: GUI thread (the nodes are widgets' items).
#pragma once

#include "link/server/XPObject.h"

#include <string>

class QTreeWidgetItem;

namespace kestrix::gui {

// A node for the directory named name (its text the name as the user reads it, the folder
// picture), the last child of parent.
QTreeWidgetItem* NewDirectoryNode(QTreeWidgetItem* parent, const std::string& name);
// The calculator's name of the directory a node below the root shows.
std::string NodeName(const QTreeWidgetItem* node);
// The child node of node for the directory named name; nullptr when there is none.
QTreeWidgetItem* ChildNode(const QTreeWidgetItem* node, const std::string& name);
// The directory object node shows, where root is the object of the node without a parent: the
// first directory of each listing on the way down with the name of the node there; nullptr
// for no node, or when a directory on the way is not (or no longer) among its parent's entries.
TXPObject* DirectoryOfNode(TXPObject& root, const QTreeWidgetItem* node);

} // namespace kestrix::gui
