#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/platform_error.h"
#include "platform/ui/twips.h"

namespace tarvik::ui {
namespace {

TEST(TextBox, CodeSetTextRaisesChangeAndIsCutToMaxLength) {
  TextBox box;
  int changes = 0;
  QObject::connect(&box, &TextBox::Change, [&] { ++changes; });
  box.setMaxLength(5);
  box.setText("ABCDEFG");
  EXPECT_EQ(box.text(), "ABCDE");
  EXPECT_EQ(changes, 1);
  box.setText("ABCDE");  // unchanged: no Change
  EXPECT_EQ(changes, 1);
  box.setLocked(true);
  EXPECT_TRUE(box.isReadOnly());
}

TEST(ComboBox, ListStyleTakesOnlyItsItemsIgnoringCaseAndRaisesClick) {
  ComboBox combo;
  combo.setStyle(vbComboList);
  combo.addItem("ENABLED");
  combo.addItem("DISABLED");
  combo.setItemData(1, 42);
  int clicks = 0;
  QObject::connect(&combo, &ComboBox::Click, [&] { ++clicks; });
  combo.setText("disabled");
  EXPECT_EQ(combo.listIndex(), 1);
  EXPECT_EQ(combo.text(), "DISABLED");
  EXPECT_EQ(combo.itemData(1), 42);
  EXPECT_EQ(clicks, 1);
  combo.setListIndex(1);  // unchanged, still runs the handler
  EXPECT_EQ(clicks, 2);
  EXPECT_THROW(combo.setText("UNKNOWN"), PlatformError);
  EXPECT_EQ(combo.listIndex(), 1);
}

TEST(ComboBox, SortedIgnoresCaseAndDropdownTakesAnyText) {
  ComboBox combo;
  combo.setSorted(true);
  for (const char* s : {"scott", "HR", "Ann"}) combo.addItem(s);
  EXPECT_EQ(combo.list(0), "Ann");
  EXPECT_EQ(combo.list(1), "HR");
  EXPECT_EQ(combo.list(2), "scott");
  int changes = 0;
  QObject::connect(&combo, &ComboBox::Change, [&] { ++changes; });
  combo.setText("typed");
  EXPECT_EQ(combo.text(), "typed");
  EXPECT_EQ(changes, 1);
}

TEST(CheckAndOption, CodeSetValuesRaiseClick) {
  QWidget group;
  CheckBox check;
  OptionButton a(QString(), &group), b(QString(), &group);
  std::vector<std::string> events;
  QObject::connect(&check, &CheckBox::Click, [&] { events.push_back("check " + std::to_string(check.value())); });
  QObject::connect(&a, &OptionButton::Click, [&] { events.push_back("a"); });
  QObject::connect(&b, &OptionButton::Click, [&] { events.push_back("b"); });
  check.setValue(1);
  check.setValue(1);
  check.setValue(0);
  a.setValue(true);
  b.setValue(true);
  EXPECT_FALSE(a.value());
  EXPECT_EQ(events, (std::vector<std::string>{"check 1", "check 0", "a", "b"}));
}

TEST(MenuArray, ItemsByIndexWithGapsInOrder) {
  QMenu menu;
  MenuArray items(&menu);
  items.setItem(3, "Close");
  items.setItem(0, "Open");
  items.setItem(1, "-");
  int clicked = -1;
  QObject::connect(&items, &MenuArray::Click, [&](int i) { clicked = i; });
  ASSERT_EQ(menu.actions().size(), 3);
  EXPECT_EQ(menu.actions()[0]->text(), "Open");
  EXPECT_TRUE(menu.actions()[1]->isSeparator());
  EXPECT_EQ(menu.actions()[1]->text(), "");  // no "-" drawn beside the line
  EXPECT_EQ(menu.actions()[2]->text(), "Close");
  items.item(3)->trigger();
  EXPECT_EQ(clicked, 3);
  items.setChecked(0, true);
  EXPECT_TRUE(items.checked(0));
  EXPECT_THROW(items.item(2), PlatformError);
}

TEST(SplitterBar, ReportsThePointerInTheWindowsTwips) {
  Twips::setDpiOverride(96);
  QWidget window;
  window.resize(400, 300);
  SplitterBar bar(Qt::Vertical, &window);
  bar.setGeometry(100, 0, 4, 300);
  window.show();
  std::vector<std::pair<int, int>> moves;
  QObject::connect(&bar, &SplitterBar::DragOver, [&](int x, int y) { moves.push_back({x, y}); });
  int dropX = -1;
  QObject::connect(&bar, &SplitterBar::DragDrop, [&](int x, int) { dropX = x; });
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(2, 10));
  QTest::mouseMove(&bar, QPoint(22, 10));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(22, 10));
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), std::make_pair(122 * 15, 150));
  EXPECT_EQ(dropX, 122 * 15);
  Twips::setDpiOverride(0);
}

}  // namespace
}  // namespace tarvik::ui
