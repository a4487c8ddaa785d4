#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <vector>

#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/platform_error.h"
#include "platform/ui/tree_view.h"

namespace tarvik::ui {
namespace {

QStringList childKeys(TreeNode* parent) {
  QStringList keys;
  for (TreeNode* n = parent->child(); n; n = n->next()) keys << n->key();
  return keys;
}

TEST(TreeView, AddsRelativeToNodesAndKeepsKeysUnique) {
  TreeView tree;
  tree.setImageList(&ImageList1());
  tree.add("D", "Orcl(Local)", "db");
  tree.add("D", tvwChild, "U1", "SCOTT", "user");
  tree.add("D", tvwChild, "U3", "SYS", "user");
  tree.add("U3", tvwPrevious, "U2", "HR");
  tree.add("U1", tvwFirst, "U0", "ANON");
  tree.add("U3", tvwNext, "U4", "ZED");
  EXPECT_EQ(childKeys(tree.node("D")), (QStringList{"U0", "U1", "U2", "U3", "U4"}));
  EXPECT_EQ(tree.node("U2")->parentNode()->key(), "D");
  EXPECT_EQ(tree.node("D")->children(), 5);
  EXPECT_EQ(tree.nodeAt(1)->key(), "D");  // adding order
  EXPECT_EQ(tree.nodeAt(5)->key(), "U0");
  EXPECT_FALSE(tree.node("U1")->expanded());
  EXPECT_THROW(tree.add("D", tvwChild, "U1", "dup"), PlatformError);
  EXPECT_THROW(tree.add("nope", tvwChild, "X", "x"), PlatformError);
  EXPECT_THROW(tree.add("D", tvwChild, "X", "x", "no_picture"), PlatformError);
  EXPECT_FALSE(tree.exists("X"));
  EXPECT_THROW(tree.node("X"), PlatformError);
}

TEST(TreeView, RemoveTakesTheSubtreeAndItsKeys) {
  TreeView tree;
  tree.add("R", "root");
  tree.add("R", tvwChild, "A", "a");
  tree.add("A", tvwChild, "A1", "a1");
  tree.add("R", tvwChild, "B", "b");
  tree.remove("A");
  EXPECT_FALSE(tree.exists("A1"));
  EXPECT_EQ(tree.count(), 2);
  tree.add("R", tvwChild, "A1", "again");  // the key is free again
  while (tree.count() > 0) tree.remove(tree.nodeAt(1)->key());
  EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST(TreeView, ExpandFiresForCodeAndEnsureVisibleAndMayAddChildrenInside) {
  TreeView tree;
  tree.add("R", "root");
  tree.add("R", tvwChild, "F", "folder");
  tree.add("F", tvwChild, "Xph", "")->setTag("X");
  std::vector<QString> expanded;
  QObject::connect(&tree, &TreeView::Expand, [&](TreeNode* n) {
    expanded.push_back(n->key());
    // The placeholder is swapped for the real children, once.
    if (n->key() == "F" && n->child()->tag() == "X") {
      tree.remove("Xph");
      tree.add("F", tvwChild, "O1", "EMP");
    }
  });
  tree.node("F")->setExpanded(true);
  EXPECT_EQ(expanded, (std::vector<QString>{"F"}));
  EXPECT_EQ(tree.node("F")->child()->key(), "O1");
  tree.node("F")->setExpanded(false);
  tree.node("O1")->ensureVisible();
  EXPECT_EQ(expanded, (std::vector<QString>{"F", "R", "F"}));
}

TEST(TreeView, NodeCheckIsForUserTogglesOnly) {
  TreeView tree;
  tree.setCheckboxes(true);
  tree.add("A", "a");
  int checks = 0;
  QObject::connect(&tree, &TreeView::NodeCheck, [&](TreeNode*) { ++checks; });
  tree.node("A")->setChecked(true);
  EXPECT_TRUE(tree.node("A")->checked());
  EXPECT_EQ(checks, 0);
  tree.node("A")->setCheckState(0, Qt::Unchecked);  // as a click does
  EXPECT_EQ(checks, 1);
}

// A narrow tree scrolls to show a long text whole, never "E...".
TEST(TreeView, ALongTextIsNotCutShort) {
  TreeView tree;
  tree.resize(80, 120);
  tree.add("DB", "DB");
  tree.add("DB", tvwChild, "EMP", "EMPLOYEE_HISTORY_ARCHIVE");
  tree.expandAll();
  tree.show();
  QCoreApplication::processEvents();
  const QRect text = tree.visualItemRect(tree.node("EMP"));
  EXPECT_GE(tree.header()->sectionSize(0), text.left() + tree.fontMetrics().horizontalAdvance("EMPLOYEE_HISTORY_ARCHIVE"));
}

TEST(ListView, ItemsByKeyWithSubItemsAndIconsThatMustExist) {
  ListView list;
  list.setSmallIcons(&ImageList1());
  list.addColumnHeader("Name", 2000);
  list.addColumnHeader("Type");
  ListItem* emp = list.add("D\\101", "EMP", "table");
  emp->setSubItem(1, "TABLE");
  emp->setTag("TABLE");
  list.add("D\\102", "DEPT");
  EXPECT_EQ(list.item("D\\101")->subItem(1), "TABLE");
  EXPECT_EQ(list.itemAt(2)->text(), "DEPT");
  EXPECT_THROW(list.add("D\\101", "again"), PlatformError);
  EXPECT_THROW(list.add("D\\103", "LOBSEG", "lob"), PlatformError);
  EXPECT_EQ(list.count(), 2);
  list.remove("D\\101");
  EXPECT_THROW(list.item("D\\101"), PlatformError);
  list.setCheckboxes(true);
  list.itemAt(1)->setChecked(true);
  EXPECT_TRUE(list.item("D\\102")->checked());
}

TEST(ListView, RightPressSelectsTheItemUnderThePointer) {
  ListView list;
  list.resize(300, 200);
  list.add("a", "first");
  list.add("b", "second");
  list.show();
  const QRect r = list.visualItemRect(list.item("b"));
  QTest::mousePress(list.viewport(), Qt::RightButton, {}, r.center());
  EXPECT_EQ(list.selectedItem()->key(), "b");
}

}  // namespace
}  // namespace tarvik::ui
