#include <gtest/gtest.h>

#include <QWidget>

#include "core/frmmenu.h"
#include "core/globals.h"

namespace tarvik::core {
namespace {

class PopupChoice_ : public ::testing::Test {
 protected:
  void TearDown() override { popupHook() = nullptr; }
  std::vector<std::vector<std::pair<int, QString>>> shown_;
  void choose(int index) {
    popupHook() = [this, index](const std::vector<std::pair<int, QString>>& items) {
      shown_.push_back(items);
      return index;
    };
  }
};

TEST_F(PopupChoice_, ChoiceSurvivesUnloadIndexDoesNot) {
  QWidget owner;
  choose(2);
  EXPECT_EQ(PopupMenuHost(&owner, {"Refresh", "-", "Drop"}), "");  // index 2 is the separator
  EXPECT_EQ(PopupChoice, "");
  choose(3);
  EXPECT_EQ(PopupMenuHost(&owner, {"Refresh", "-", "Drop"}), "Drop");
  EXPECT_EQ(PopupChoice, "Drop");
  EXPECT_EQ(PopupIndex, 0);
  EXPECT_FALSE(frmMenu::IsLoaded());
}

TEST_F(PopupChoice_, SecondPopupShowsOnlyItsOwnItems) {
  QWidget owner;
  choose(0);
  PopupMenuHost(&owner, {"A", "B", "C"});
  EXPECT_EQ(PopupChoice, "");  // dismissed
  PopupMenuHost(&owner, {"X"});
  ASSERT_EQ(shown_.size(), 2u);
  ASSERT_EQ(shown_[1].size(), 1u);  // item 0 hidden, nothing of the first menu
  EXPECT_EQ(shown_[1][0], std::make_pair(1, QString("X")));
}

TEST_F(PopupChoice_, LogonListKeepsItemsUntilUnload) {
  QWidget owner;
  frmMenu::LoadItem(1).Caption = "SCOTT@ORCL";
  frmMenu::mnuPopupMenu()[1].Tag = "TIGER";
  frmMenu::mnuPopupMenu()[0].Visible = false;
  PopupIndex = 0;
  choose(1);
  frmMenu::PopupMenu(&owner, QPoint());
  EXPECT_EQ(PopupIndex, 1);
  EXPECT_EQ(frmMenu::mnuPopupMenu()[1].Tag, "TIGER");
  choose(0);
  PopupIndex = 0;
  frmMenu::PopupMenu(&owner, QPoint());
  EXPECT_EQ(PopupIndex, 0);
  frmMenu::Unload();
  EXPECT_EQ(PopupIndex, 0);
}

}  // namespace
}  // namespace tarvik::core
