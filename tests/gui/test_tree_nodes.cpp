// The tree's nodes hold their directories' names and find the objects through the listings:
// after a fresh listing replaced the objects, a node finds its directory's new object, and
// nothing once the directory went.
#include "GuiTest.h"

#include "app/TreeNodes.h"

#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

using namespace kestrix;
using namespace kestrix::gui;

namespace {

TItemList Entries(std::initializer_list<std::pair<std::string, std::int32_t>> entries) {
    TItemList list;
    for (const auto& [name, kind] : entries) {
        auto entry = std::make_unique<TXPObject>();
        entry->Name = name;
        entry->Kind = kind;
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace

TEST(TreeNodes, NodesFindTheirDirectoriesThroughTheListingsAndNothingOnceTheyWent) {
    test::EnsureApplication();
    // A name that is no text: the node keeps the calculator's bytes, not what it shows.
    const std::string odd = "\xff\x01Z";
    TXPObject root;
    root.Name = "\\";
    root.SetChildren(Entries({{"GAMES", kindDirectory}, {"NOTE", kindData}, {odd, kindDirectory}}),
                     {});
    TXPObject* games = root.Children()[0].get();
    games->SetChildren(Entries({{"ARCADE", kindDirectory}}), {});

    QTreeWidgetItem top;
    QTreeWidgetItem* gamesNode = NewDirectoryNode(&top, "GAMES");
    QTreeWidgetItem* arcadeNode = NewDirectoryNode(gamesNode, "ARCADE");
    QTreeWidgetItem* oddNode = NewDirectoryNode(&top, odd);
    // A variable of the same name as a node is no directory for it.
    QTreeWidgetItem* noteNode = NewDirectoryNode(&top, "NOTE");

    EXPECT_EQ(NodeName(oddNode), odd);
    EXPECT_EQ(ChildNode(&top, "GAMES"), gamesNode);
    EXPECT_EQ(ChildNode(&top, odd), oddNode);
    EXPECT_EQ(ChildNode(&top, "ARCADE"), nullptr);
    EXPECT_EQ(DirectoryOfNode(root, nullptr), nullptr);
    EXPECT_EQ(DirectoryOfNode(root, &top), &root);
    EXPECT_EQ(DirectoryOfNode(root, gamesNode), games);
    EXPECT_EQ(DirectoryOfNode(root, arcadeNode), games->Children()[0].get());
    EXPECT_EQ(DirectoryOfNode(root, oddNode), root.Children()[2].get());
    EXPECT_EQ(DirectoryOfNode(root, noteNode), nullptr);

    // A fresh listing: GAMES is a variable now (its objects are freed), the odd directory is a
    // new object of the same name.
    root.SetChildren(Entries({{"GAMES", kindData}, {odd, kindDirectory}}), {});
    EXPECT_EQ(DirectoryOfNode(root, gamesNode), nullptr);
    EXPECT_EQ(DirectoryOfNode(root, arcadeNode), nullptr);
    EXPECT_EQ(DirectoryOfNode(root, oddNode), root.Children()[1].get());
}
