// The right press and the object popup on the demo database's tree.
#include <QApplication>
#include <QClipboard>

#include "main_window_fixture.h"

using namespace tarvik;
using namespace tarvik::mainwin;

namespace tarvik::test {
namespace {

using BT = BrowserTree;

TEST_F(MainWindowTest, RightPressSelectsFillsTheRequestAndShowsThePopup) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Node* scott = ExpandUser("SCOTT");
  ASSERT_NE(scott, nullptr);
  Node* folder = Expand(Child(scott, "Package"));
  ASSERT_NE(folder, nullptr);
  Node* pkg = Child(folder, "EMP_PKG");
  ASSERT_NE(pkg, nullptr);
  window->tvwObject()->scrollToItem(pkg);

  std::vector<QString> shown;
  core::popupHook() = [&](const std::vector<std::pair<int, QString>>& items) {
    for (const auto& item : items) shown.push_back(item.second);
    return 0;  // dismissed
  };
  window->Request().RequestObjectId = "untouched";
  const QPoint point = window->tvwObject()->visualItemRect(folder).center();
  window->tvwObject_MouseDown(Qt::RightButton, point);
  EXPECT_EQ(window->tvwObject()->currentItem(), folder);
  EXPECT_EQ(window->Request().RequestDatabase, Root());
  EXPECT_EQ(window->Request().RequestOwner, "SCOTT");
  EXPECT_EQ(window->Request().RequestType, "PACKAGE");
  EXPECT_EQ(window->Request().RequestName, "");
  EXPECT_EQ(window->Request().RequestObjectId, "untouched");
  EXPECT_EQ(shown, std::vector<QString>({"Refresh", "-", "New"}));

  shown.clear();
  window->tvwObject_MouseDown(Qt::RightButton, window->tvwObject()->visualItemRect(pkg).center());
  EXPECT_EQ(window->Request().RequestType, "PACKAGE");
  EXPECT_EQ(window->Request().RequestName, "EMP_PKG");
  EXPECT_EQ(window->Request().RequestObjectId, BT::Key(pkg).mid(Root().size() + 1));
  EXPECT_EQ(shown, std::vector<QString>({"New", "View", "Edit", "Rename", "Drop", "-", "Recompile"}));
  // The press left the remembered point of the double-click alone.
  EXPECT_EQ(window->LastClickX(), 0);

  // A column shows no menu and writes nothing.
  Node* emp = Expand(Child(Expand(Child(scott, "Table")), "EMP"));
  window->tvwObject()->scrollToItem(emp->child(0));
  shown.clear();
  window->Request().RequestName = "before";
  window->tvwObject_MouseDown(Qt::RightButton,
                              window->tvwObject()->visualItemRect(emp->child(0)).center());
  EXPECT_EQ(window->tvwObject()->currentItem(), emp->child(0));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(window->Request().RequestName, "before");

  // A press on empty space forgets the point and keeps the selection.
  window->tvwObject_MouseDown(Qt::LeftButton, window->tvwObject()->visualItemRect(emp).center());
  EXPECT_EQ(window->tvwObject()->currentItem(), emp);
  EXPECT_NE(window->LastClickX(), 0);
  // Ctrl+C copies the selected node's text.
  window->tvwObject_KeyPress(3);
  EXPECT_EQ(QApplication::clipboard()->text(), "EMP");

  window->tvwObject()->collapseAll();
  Node* selected = window->tvwObject()->currentItem();
  const QRect last = window->tvwObject()->visualItemRect(
      window->tvwObject()->topLevelItem(window->tvwObject()->topLevelItemCount() - 1));
  window->tvwObject_MouseDown(Qt::LeftButton, QPoint(last.left() + 5, last.bottom() + 20));
  EXPECT_EQ(window->LastClickX(), 0);
  EXPECT_EQ(window->LastClickY(), 0);
  EXPECT_EQ(window->tvwObject()->currentItem(), selected);
}

TEST_F(MainWindowTest, ObjectPopupOpensTheEditorOrTheUnderDevelopmentBox) {
  ASSERT_TRUE(db.isValid());
  REQUIRE_BROWSER_VIEWS();
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  Node* scott = ExpandUser("SCOTT");
  ASSERT_NE(scott, nullptr);
  Node* seq = Child(Expand(Child(scott, "Sequence")), "EMP_SEQ");
  ASSERT_NE(seq, nullptr);
  window->tvwObject()->scrollToItem(seq);
  core::popupHook() = [](const std::vector<std::pair<int, QString>>& items) {
    for (const auto& [index, caption] : items)
      if (caption == "Edit") return index;
    return 0;
  };
  window->tvwObject_MouseDown(Qt::RightButton, window->tvwObject()->visualItemRect(seq).center());
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_TRUE(boxes.last().prompt.contains("개 발 중"));
}

}  // namespace
}  // namespace tarvik::test
