#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QAbstractItemView>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/flexgrid.h"
#include "platform/ui/platform_error.h"
#include "support/qt_warnings.h"

namespace tarvik::ui {
namespace {

// A shown 5x4 grid (header row 0, marker column 0) that logs its events.
class FlexGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = std::make_unique<FlexGrid>();
    grid->resize(600, 300);
    grid->setCols(4);
    grid->setRows(6);
    for (int r = 1; r < 6; ++r)
      for (int c = 1; c < 4; ++c) grid->setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    grid->show();
    grid->activateWindow();
    grid->setFocus();
    QApplication::processEvents();
    auto log = [this](const std::string& s) { events.push_back(s); };
    QObject::connect(grid.get(), &FlexGrid::BeforeEdit, [this, log](int r, int c, bool* cancel) {
      log("BeforeEdit " + std::to_string(r) + "," + std::to_string(c));
      if (cancelEdit) *cancel = true;
    });
    QObject::connect(grid.get(), &FlexGrid::AfterEdit, [log](int r, int c) {
      log("AfterEdit " + std::to_string(r) + "," + std::to_string(c));
    });
    QObject::connect(grid.get(), &FlexGrid::ChangeEdit, [log] { log("ChangeEdit"); });
    QObject::connect(grid.get(), &FlexGrid::BeforeRowColChange, [log](int, int, int r, int c, bool*) {
      log("BeforeRowColChange " + std::to_string(r) + "," + std::to_string(c));
    });
    QObject::connect(grid.get(), &FlexGrid::AfterRowColChange, [log](int, int, int r, int c) {
      log("AfterRowColChange " + std::to_string(r) + "," + std::to_string(c));
    });
    QObject::connect(grid.get(), &FlexGrid::Click, [log] { log("Click"); });
    QObject::connect(grid.get(), &FlexGrid::DblClick, [log] { log("DblClick"); });
    QObject::connect(grid.get(), &FlexGrid::MouseDown, [log](int b, int, int, int) {
      log("MouseDown " + std::to_string(b));
    });
    QObject::connect(grid.get(), &FlexGrid::KeyDown, [log](int* k, int) { log("KeyDown " + std::to_string(*k)); });
    QObject::connect(grid.get(), &FlexGrid::KeyPress, [log](int* k) { log("KeyPress " + std::to_string(*k)); });
    QObject::connect(grid.get(), &FlexGrid::KeyDownEdit, [log](int, int, int* k, int) {
      log("KeyDownEdit " + std::to_string(*k));
    });
    QObject::connect(grid.get(), &FlexGrid::CellButtonClick, [log](int r, int c) {
      log("CellButtonClick " + std::to_string(r) + "," + std::to_string(c));
    });
  }

  QPoint cellCenter(int r, int c) const { return grid->visualRect(grid->gridData()->index(r, c)).center(); }
  void click(int r, int c) { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(r, c)); }
  template <class T>
  T* editor() const {
    return grid->viewport()->findChild<T*>(QStringLiteral("flexGridEditor"));
  }

  std::unique_ptr<FlexGrid> grid;
  std::vector<std::string> events;
  bool cancelEdit = false;
};

using Events = std::vector<std::string>;

TEST_F(FlexGridTest, TypingOpensTheEditorAndEnterWritesTheCellInEventOrder) {
  grid->setEditable(flexEDKbdMouse);
  grid->setRowCol(2, 1);
  events.clear();
  QTest::keyClick(grid.get(), Qt::Key_X);
  auto* line = editor<QLineEdit>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "x");
  QTest::keyClick(line, Qt::Key_Y);
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(grid->textMatrix(2, 1), "xy");
  EXPECT_FALSE(grid->isEditing());
  EXPECT_EQ(events, (Events{"KeyDown 88", "KeyPress 120", "BeforeEdit 2,1", "ChangeEdit", "KeyDownEdit 89",
                            "ChangeEdit", "KeyDownEdit 13", "AfterEdit 2,1"}));
}

TEST_F(FlexGridTest, EscapeKeepsTheOldTextButStillRaisesAfterEdit) {
  grid->setEditable(flexEDKbd);
  grid->setRowCol(1, 2);
  QTest::keyClick(grid.get(), Qt::Key_Q);
  auto* line = editor<QLineEdit>();
  ASSERT_NE(line, nullptr);
  events.clear();
  QTest::keyClick(line, Qt::Key_Escape);
  EXPECT_EQ(grid->textMatrix(1, 2), "r1c2");
  EXPECT_EQ(events.back(), "AfterEdit 1,2");
}

TEST_F(FlexGridTest, BeforeEditCancelKeepsTheCellClosed) {
  grid->setEditable(flexEDKbdMouse);
  grid->setRowCol(3, 3);
  cancelEdit = true;
  QTest::keyClick(grid.get(), Qt::Key_Z);
  EXPECT_FALSE(grid->isEditing());
  EXPECT_EQ(editor<QLineEdit>(), nullptr);
  grid->editCell();
  EXPECT_FALSE(grid->isEditing());
  EXPECT_EQ(grid->textMatrix(3, 3), "r3c3");
  EXPECT_EQ(std::count(events.begin(), events.end(), "AfterEdit 3,3"), 0);
}

TEST_F(FlexGridTest, EditableZeroIgnoresTypingButEditCellStillOpens) {
  grid->setRowCol(1, 1);
  QTest::keyClick(grid.get(), Qt::Key_A);
  EXPECT_FALSE(grid->isEditing());
  grid->editCell();
  EXPECT_TRUE(grid->isEditing());
  grid->setEditText("code");
  grid->finishEditing();
  EXPECT_EQ(grid->textMatrix(1, 1), "code");
}

TEST_F(FlexGridTest, ClickOnAnotherCellRaisesRowChangeThenClick) {
  grid->setEditable(flexEDKbdMouse);
  grid->setRowCol(1, 1);
  events.clear();
  click(3, 2);
  EXPECT_EQ(grid->row(), 3);
  EXPECT_EQ(grid->col(), 2);
  EXPECT_EQ(grid->mouseRow(), 3);
  EXPECT_EQ(grid->mouseCol(), 2);
  EXPECT_EQ(events, (Events{"MouseDown 1", "BeforeRowColChange 3,2", "AfterRowColChange 3,2", "Click"}));
}

TEST_F(FlexGridTest, DoubleClickGivesMouseDownClickMouseDownDblClickThenTheEditor) {
  grid->setEditable(flexEDKbdMouse);
  grid->setRowCol(1, 1);
  events.clear();
  // A real double click: press, release, then the double-click press.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(2, 2));
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(2, 2));
  EXPECT_EQ(events, (Events{"MouseDown 1", "BeforeRowColChange 2,2", "AfterRowColChange 2,2", "Click",
                            "MouseDown 1", "DblClick", "BeforeEdit 2,2"}));
  EXPECT_TRUE(grid->isEditing());
}

TEST_F(FlexGridTest, LeavingTheGridEndsTheEditBeforeLostFocus) {
  QWidget other;
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  grid->setEditable(flexEDKbd);
  grid->setRowCol(2, 2);
  QObject::connect(grid.get(), &FlexGrid::LostFocus, [this] { events.push_back("LostFocus"); });
  QObject::connect(grid.get(), &FlexGrid::GotFocus, [this] { events.push_back("GotFocus"); });
  grid->activateWindow();
  grid->setFocus();
  QTest::keyClick(grid.get(), Qt::Key_N);
  QLineEdit* line = editor<QLineEdit>();
  ASSERT_NE(line, nullptr);
  line->setFocus();
  events.clear();
  other.activateWindow();
  other.setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(grid->isEditing());
  EXPECT_EQ(grid->textMatrix(2, 2), "n");
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "AfterEdit 2,2");
  EXPECT_EQ(events[1], "LostFocus");
}

TEST_F(FlexGridTest, KeysSetToZeroInTheEditEventsAreDropped) {
  grid->setEditable(flexEDKbd);
  QObject::connect(grid.get(), &FlexGrid::KeyPressEdit, [](int, int, int* ascii) {
    if (*ascii == 'q') *ascii = 0;
  });
  QObject::connect(grid.get(), &FlexGrid::KeyDownEdit, [](int, int, int* code, int) {
    if (*code == 13) *code = 0;  // Enter does not end this edit
  });
  grid->setRowCol(1, 1);
  QTest::keyClick(grid.get(), Qt::Key_A);
  QLineEdit* line = editor<QLineEdit>();
  ASSERT_NE(line, nullptr);
  QTest::keyClick(line, Qt::Key_Q);
  QTest::keyClick(line, Qt::Key_B);
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_TRUE(grid->isEditing());
  EXPECT_EQ(grid->editText(), "ab");
  QTest::keyClick(line, Qt::Key_Tab);
  EXPECT_EQ(grid->textMatrix(1, 1), "ab");
  EXPECT_EQ(grid->col(), 2);
}

TEST_F(FlexGridTest, RightClickMovesNothing) {
  grid->setRowCol(1, 1);
  events.clear();
  QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cellCenter(4, 3));
  EXPECT_EQ(grid->row(), 1);
  EXPECT_EQ(grid->mouseRow(), 4);
  EXPECT_EQ(events, (Events{"MouseDown 2"}));
}

TEST_F(FlexGridTest, CheckBoxClickTogglesOneAndZeroAsAnEdit) {
  grid->setColDataType(3, flexDTBoolean);
  grid->setEditable(flexEDKbdMouse);
  grid->setTextMatrix(2, 3, "2");  // a loaded value other than 1 counts as ticked
  grid->setTextMatrix(4, 3, " ");
  grid->setRowCol(1, 1);
  events.clear();
  click(2, 3);
  EXPECT_EQ(grid->textMatrix(2, 3), "0");
  EXPECT_EQ(events, (Events{"MouseDown 1", "BeforeRowColChange 2,3", "AfterRowColChange 2,3", "BeforeEdit 2,3",
                            "AfterEdit 2,3", "Click"}));
  click(2, 3);
  EXPECT_EQ(grid->textMatrix(2, 3), "1");
  EXPECT_DOUBLE_EQ(grid->valueMatrix(4, 3), 0);
  grid->setRowCol(4, 3);
  QTest::keyClick(grid.get(), Qt::Key_Space);
  EXPECT_EQ(grid->textMatrix(4, 3), "1");
  EXPECT_FALSE(grid->isEditing());
  cancelEdit = true;
  QTest::keyClick(grid.get(), Qt::Key_Space);
  EXPECT_EQ(grid->textMatrix(4, 3), "1");
}

TEST_F(FlexGridTest, ClosedListOffersItsItemsOnlyAndWritesTheChoice) {
  grid->setColComboList(2, "PRIMARY|UNIQUE| ");
  grid->setRowCol(1, 2);
  grid->editCell();
  auto* combo = editor<QComboBox>();
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(2), " ");
  combo->hidePopup();
  events.clear();
  combo->setCurrentIndex(1);
  grid->finishEditing();
  EXPECT_EQ(grid->textMatrix(1, 2), "UNIQUE");
  EXPECT_EQ(events, (Events{"ChangeEdit", "AfterEdit 1,2"}));
}

TEST_F(FlexGridTest, OpenListAcceptsTypedTextAndHasNoEmptyItem) {
  grid->setColComboList(2, "|varchar2()|number|date");
  grid->setRowCol(2, 2);
  grid->editCell();
  auto* combo = editor<QComboBox>();
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->isEditable());
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), "varchar2()");
  combo->hidePopup();
  combo->setEditText("raw(16)");
  grid->finishEditing();
  EXPECT_EQ(grid->textMatrix(2, 2), "raw(16)");
}

TEST_F(FlexGridTest, PerEditListOverridesTheColumnListAndEmptyRestoresIt) {
  grid->setColComboList(1, "a|b");
  grid->setComboList("|x|y");
  EXPECT_EQ(grid->effectiveComboList(1, 1), "|x|y");
  grid->setComboList("");
  EXPECT_EQ(grid->effectiveComboList(1, 1), "a|b");
}

TEST_F(FlexGridTest, EllipsisCellShowsAButtonAfterBeforeEditAndRaisesCellButtonClick) {
  grid->setColComboList(3, "...");
  grid->setEditable(flexEDKbdMouse);
  grid->setRowCol(1, 1);
  events.clear();
  click(2, 3);
  EXPECT_EQ(events, (Events{"MouseDown 1", "BeforeRowColChange 2,3", "AfterRowColChange 2,3", "BeforeEdit 2,3",
                            "Click"}));
  ASSERT_TRUE(grid->cellButton()->isVisible());
  events.clear();
  QTest::mouseClick(grid->cellButton(), Qt::LeftButton);
  EXPECT_EQ(events, (Events{"CellButtonClick 2,3"}));
  // Typing into the cell is an edit with the button in the editor.
  QTest::keyClick(grid.get(), Qt::Key_K);
  auto* line = editor<QLineEdit>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "k");
  grid->finishEditing();
  EXPECT_EQ(grid->textMatrix(2, 3), "k");
}

TEST_F(FlexGridTest, EllipsisButtonStaysHiddenWhenBeforeEditCancelsOrGridIsReadOnly) {
  grid->setColComboList(3, "...");
  grid->setRowCol(3, 3);
  EXPECT_FALSE(grid->cellButton()->isVisible());  // Editable 0
  grid->setEditable(flexEDKbdMouse);
  cancelEdit = true;
  grid->setRowCol(4, 3);
  EXPECT_FALSE(grid->cellButton()->isVisible());
}

TEST_F(FlexGridTest, HiddenRowsStayInTheStoreAndAreSkippedByTheKeyboard) {
  grid->setRowHidden(3, true);
  EXPECT_EQ(grid->rows(), 6);
  EXPECT_EQ(grid->textMatrix(3, 1), "r3c1");
  EXPECT_TRUE(grid->isRowHidden(3));
  grid->setRowCol(2, 1);
  QTest::keyClick(grid.get(), Qt::Key_Down);
  EXPECT_EQ(grid->row(), 4);
  grid->setRowHidden(3, false);
  EXPECT_FALSE(grid->isRowHidden(3));
}

TEST_F(FlexGridTest, HiddenColumnsKeepTheirWidthAndTheMarkerColumnItsHeader) {
  grid->setColWidth(2, 1500);
  grid->setColHidden(2, true);
  EXPECT_TRUE(grid->isColumnHidden(2));
  EXPECT_EQ(grid->textMatrix(1, 2), "r1c2");
  grid->setColHidden(2, false);
  EXPECT_EQ(grid->colWidth(2), 1500);
  EXPECT_EQ(grid->columnWidth(2), 100);
  grid->setColWidth(0, 300);
  EXPECT_EQ(grid->verticalHeader()->width(), 20);
}

TEST_F(FlexGridTest, HeaderRowAndMarkerColumnAreShownAsHeaders) {
  grid->setTextMatrix(0, 1, "Name");
  grid->setTextMatrix(2, 0, QString(QChar(13)));  // a row-state marker
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Name");
  EXPECT_EQ(grid->model()->headerData(2, Qt::Vertical).toString(), "");
  EXPECT_EQ(grid->textMatrix(2, 0), QString(QChar(13)));
  EXPECT_TRUE(grid->isRowHidden(0));
  EXPECT_TRUE(grid->isColumnHidden(0));
  EXPECT_TRUE(grid->horizontalHeader()->isVisible());
  grid->setFixedRows(0);
  EXPECT_FALSE(grid->isRowHidden(0));
  EXPECT_FALSE(grid->horizontalHeader()->isVisible());
}

TEST_F(FlexGridTest, ShrinkingRowsMovesTheCurrentRowWithEvents) {
  grid->setRowCol(5, 2);
  events.clear();
  grid->setRows(3);
  EXPECT_EQ(grid->row(), 2);
  EXPECT_EQ(events, (Events{"BeforeRowColChange 2,2", "AfterRowColChange 2,2"}));
  grid->setRows(1);
  EXPECT_EQ(grid->row(), -1);
  EXPECT_THROW(grid->setRow(5), PlatformError);
}

TEST_F(FlexGridTest, OutlineCollapseHidesDeeperNodesOnly) {
  // levels: 1:0  2:1  3:2  4:1  5:0
  const int levels[] = {0, 1, 2, 1, 0};
  for (int r = 1; r <= 5; ++r) {
    grid->setIsSubtotal(r, true);
    grid->setRowOutlineLevel(r, levels[r - 1]);
  }
  grid->setOutlineCol(1);
  grid->setIsCollapsed(2, true);
  EXPECT_TRUE(grid->isRowHidden(3));
  EXPECT_FALSE(grid->isRowHidden(4));
  grid->setIsCollapsed(1, true);
  for (int r : {2, 3, 4}) EXPECT_TRUE(grid->isRowHidden(r)) << r;
  EXPECT_FALSE(grid->isRowHidden(5));
  EXPECT_FALSE(grid->rowHidden(3));  // collapse is not RowHidden
  grid->setIsCollapsed(1, false);
  EXPECT_FALSE(grid->isRowHidden(2));
  EXPECT_TRUE(grid->isRowHidden(3));  // its own parent is still collapsed
}

TEST_F(FlexGridTest, OutlineBoxClickTogglesCollapse) {
  grid->setIsSubtotal(1, true);
  grid->setIsSubtotal(2, true);
  grid->setRowOutlineLevel(2, 1);
  grid->setOutlineCol(1);
  const QRect cell = grid->visualRect(grid->gridData()->index(1, 1));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QRect(cell.left() + 4, cell.center().y() - 4, 9, 9).center());
  EXPECT_TRUE(grid->isCollapsed(1));
  EXPECT_TRUE(grid->isRowHidden(2));
}

TEST_F(FlexGridTest, HeaderClickSortsDataRowsAlternatingWithMarkersAndHiddenStateAttached) {
  grid->setExplorerBar(flexExSort);
  const char* values[] = {"10", "9", "abc", "100", "Abd"};
  for (int r = 1; r <= 5; ++r) {
    grid->setTextMatrix(r, 1, values[r - 1]);
    grid->setTextMatrix(r, 0, QString::number(r));
  }
  grid->setRowHidden(2, true);  // "9"
  const int x = grid->horizontalHeader()->sectionViewportPosition(1) + 5;
  QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
  QStringList col;
  for (int r = 1; r <= 5; ++r) col << grid->textMatrix(r, 1);
  EXPECT_EQ(col, (QStringList{"9", "10", "100", "abc", "Abd"}));
  EXPECT_EQ(grid->textMatrix(1, 0), "2");
  EXPECT_TRUE(grid->rowHidden(1));
  EXPECT_TRUE(grid->isRowHidden(1));
  EXPECT_FALSE(grid->isRowHidden(2));
  QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
  EXPECT_EQ(grid->textMatrix(1, 1), "Abd");
  EXPECT_EQ(grid->textMatrix(5, 1), "9");
}

TEST_F(FlexGridTest, SortUsesEachColumnsColSortOverTheSelection) {
  const char* a[] = {"b", "a", "b", "a", "z"};
  const char* b[] = {"1", "2", "3", "4", "0"};
  for (int r = 1; r <= 5; ++r) {
    grid->setTextMatrix(r, 1, a[r - 1]);
    grid->setTextMatrix(r, 2, b[r - 1]);
  }
  grid->setColSort(1, flexSortGenericAscending);
  grid->setColSort(2, flexSortGenericDescending);
  grid->select(1, 1, 4, 2);  // row 5 stays where it is
  grid->sort(flexSortUseColSort);
  QStringList got;
  for (int r = 1; r <= 5; ++r) got << grid->textMatrix(r, 1) + grid->textMatrix(r, 2);
  EXPECT_EQ(got, (QStringList{"a4", "a2", "b3", "b1", "z0"}));
  EXPECT_EQ(grid->rowSel(), 4);
}

TEST_F(FlexGridTest, AddItemAndRemoveItemMoveAttributesWithTheRow) {
  grid->setCellBackColor(2, 1, 2, 3, Qt::yellow);
  grid->addItem("\tnew\tx", 1);
  EXPECT_EQ(grid->rows(), 7);
  EXPECT_EQ(grid->textMatrix(1, 1), "new");
  EXPECT_EQ(grid->cellBackColor(3, 2), QColor(Qt::yellow));
  grid->removeItem(1);
  EXPECT_EQ(grid->cellBackColor(2, 2), QColor(Qt::yellow));
  EXPECT_EQ(grid->textMatrix(1, 1), "r1c1");
  // Hidden rows keep their state when rows come and go above them.
  grid->setRowHidden(4, true);
  grid->addItem("", 2);
  EXPECT_TRUE(grid->rowHidden(5));
  EXPECT_TRUE(grid->isRowHidden(5));
  EXPECT_FALSE(grid->isRowHidden(4));
  grid->removeItem(1);
  EXPECT_TRUE(grid->isRowHidden(4));
  EXPECT_FALSE(grid->isRowHidden(5));
}

// A block is one insert; short lists leave cells empty, long ones are cut,
// and the current cell and its events stay where they were.
TEST_F(FlexGridTest, AppendRowsAddsABlockInOneInsert) {
  grid->setRowData(2, 7);
  grid->setRowCol(2, 1);
  events.clear();
  int inserts = 0;
  QObject::connect(grid->gridData(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
    ++inserts;
    EXPECT_EQ(first, 6);
    EXPECT_EQ(last, 8);
  });
  std::vector<QStringList> block = {{"a", "b", "c", "d"}, {"x"}, {"m", "n", "o", "p", "dropped"}};
  grid->appendRows(std::move(block));
  EXPECT_EQ(inserts, 1);
  EXPECT_TRUE(block.empty());
  ASSERT_EQ(grid->rows(), 9);
  const char* expected[3][4] = {{"a", "b", "c", "d"}, {"x", "", "", ""}, {"m", "n", "o", "p"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(grid->textMatrix(6 + r, c), expected[r][c]) << r << "," << c;
  EXPECT_EQ(grid->textMatrix(5, 1), "r5c1");
  EXPECT_EQ(grid->rowData(2), QVariant(7));
  EXPECT_EQ(grid->rowData(7), QVariant());
  EXPECT_EQ(grid->row(), 2);
  EXPECT_EQ(events, Events{});
}

TEST_F(FlexGridTest, ColumnWidthsAreTwipsAndAutoSizeStaysWithinTheLimits) {
  grid->setColWidth(1, 1500);
  EXPECT_EQ(grid->columnWidth(1), 100);
  EXPECT_EQ(grid->colWidth(1), 1500);
  grid->setColWidthMin(300);
  grid->setColWidthMax(1200);
  grid->setTextMatrix(1, 2, QString(200, 'W'));
  grid->setTextMatrix(1, 3, "");
  grid->setTextMatrix(0, 3, "");
  for (int r = 1; r < 6; ++r) grid->setTextMatrix(r, 3, "");
  grid->autoSize(2, 3);
  EXPECT_EQ(grid->colWidth(2), 1200);
  EXPECT_EQ(grid->colWidth(3), 300);
}

TEST_F(FlexGridTest, ColumnDragAsksBeforeMoveColumnWhichMayCancelOrRedirect) {
  grid->setExplorerBar(flexExSortAndMove);
  grid->setTextMatrix(0, 1, "A");
  grid->setTextMatrix(0, 2, "B");
  grid->setTextMatrix(0, 3, "C");
  int redirect = -1;
  QObject::connect(grid.get(), &FlexGrid::BeforeMoveColumn, [&](int col, int* pos) {
    events.push_back("BeforeMoveColumn " + std::to_string(col) + "->" + std::to_string(*pos));
    if (redirect >= 0) *pos = redirect;
  });
  redirect = 1;  // back to where it was: cancelled
  grid->horizontalHeader()->moveSection(1, 3);
  EXPECT_EQ(grid->textMatrix(0, 1), "A");
  EXPECT_EQ(grid->horizontalHeader()->visualIndex(1), 1);
  redirect = 2;
  grid->horizontalHeader()->moveSection(1, 3);
  EXPECT_EQ(grid->textMatrix(0, 1), "B");
  EXPECT_EQ(grid->textMatrix(0, 2), "A");
  EXPECT_EQ(grid->textMatrix(1, 2), "r1c1");
  EXPECT_EQ(events.back(), "BeforeMoveColumn 1->3");
}

TEST_F(FlexGridTest, RedrawOffGathersChangesAndGuardRestoresOnEveryWayOut) {
  try {
    RedrawGuard guard(grid.get());
    EXPECT_FALSE(grid->redraw());
    grid->setTextMatrix(1, 1, "during");
    throw PlatformError("fill failed");
  } catch (const PlatformError&) {
  }
  EXPECT_TRUE(grid->redraw());
  EXPECT_TRUE(grid->updatesEnabled());
  EXPECT_EQ(grid->textMatrix(1, 1), "during");
}

TEST_F(FlexGridTest, FrozenColumnsStayInViewAndAreClickedAndEditedThere) {
  grid->setCols(12);
  for (int c = 1; c < 12; ++c) {
    grid->setColWidth(c, 1200);
    grid->setTextMatrix(2, c, QStringLiteral("c%1").arg(c));
  }
  grid->resize(400, 300);
  grid->setFrozenCols(2);
  grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
  QApplication::processEvents();
  auto* overlay = grid->viewport()->findChild<QTableView*>("frozenColumns");
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_EQ(overlay->geometry().left(), 0);
  EXPECT_EQ(overlay->width(), 160);
  EXPECT_EQ(grid->indexAt(QPoint(10, cellCenter(2, 1).y())).column(), 1);
  EXPECT_EQ(grid->indexAt(QPoint(90, cellCenter(2, 1).y())).column(), 2);
  grid->setEditable(flexEDKbdMouse);
  events.clear();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(90, cellCenter(2, 2).y()));
  EXPECT_EQ(grid->col(), 2);
  EXPECT_EQ(events[1], "BeforeRowColChange 2,2");
  grid->editCell();
  auto* line = editor<QLineEdit>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->geometry().left(), 80);
  grid->finishEditing(false);
  // A scrolled cell brought into view lands right of the frozen columns.
  grid->showCell(2, 3);
  EXPECT_GE(grid->visualRect(grid->gridData()->index(2, 3)).left(), 160);
  grid->setFrozenCols(0);
  EXPECT_FALSE(overlay->isVisible());
}

// The drop-down arrow of an open list editor, in the editor's coordinates.
QPoint ArrowOf(QComboBox* combo) {
  QStyleOptionComboBox opt;
  opt.initFrom(combo);
  opt.editable = combo->isEditable();
  opt.subControls = QStyle::SC_All;
  return combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, combo).center();
}

// A click on a list cell opens its list at once, after Click (a Click
// handler may still set the per-edit list); its arrow closes and reopens
// it, and a choice ends the edit, all without Qt's warnings.
TEST_F(FlexGridTest, AClickOnAListCellOpensItsListAndTheArrowWorksQuietly) {
  test::QtWarnings warnings;
  grid->setEditable(flexEDKbdMouse);
  grid->setColComboList(2, "|SCOTT|HR|PUBLIC");
  grid->setColComboList(3, "Select|Insert");
  grid->setRowCol(1, 1);
  events.clear();
  click(2, 2);
  EXPECT_EQ(events, (Events{"MouseDown 1", "BeforeRowColChange 2,2", "AfterRowColChange 2,2", "Click",
                            "BeforeEdit 2,2"}));
  auto* combo = editor<QComboBox>();
  ASSERT_NE(combo, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(combo->view()->isVisible()) << "the list is open";
  combo->hidePopup();
  for (int i = 0; i < 2; ++i) {
    QTest::mouseClick(combo, Qt::LeftButton, {}, ArrowOf(combo));
    QApplication::processEvents();
    EXPECT_TRUE(combo->view()->isVisible()) << "the arrow opens the list, click " << i;
    EXPECT_TRUE(grid->isEditing());
    combo->hidePopup();
    QApplication::processEvents();
  }
  events.clear();
  combo->setCurrentIndex(1);
  emit combo->activated(1);
  QApplication::processEvents();
  EXPECT_FALSE(grid->isEditing());
  EXPECT_EQ(grid->textMatrix(2, 2), "HR");
  EXPECT_EQ(events, (Events{"ChangeEdit", "AfterEdit 2,2"}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A closed list the same way; a cancelled BeforeEdit opens nothing.
  click(3, 3);
  auto* closed = editor<QComboBox>();
  ASSERT_NE(closed, nullptr);
  EXPECT_FALSE(closed->isEditable());
  EXPECT_TRUE(closed->view()->isVisible());
  closed->hidePopup();
  grid->finishEditing(false);
  QApplication::processEvents();
  cancelEdit = true;
  click(4, 3);
  EXPECT_FALSE(grid->isEditing());
  cancelEdit = false;

  // With frozen columns the overlay draws through the same delegate; an
  // edit ended by the focus leaving is still the grid's alone.
  grid->setFrozenCols(1);
  QWidget other;
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  grid->activateWindow();
  grid->setFocus();
  grid->setRowCol(5, 1);
  QTest::keyClick(grid.get(), Qt::Key_Z);
  ASSERT_TRUE(grid->isEditing());
  editor<QLineEdit>()->setFocus();
  other.activateWindow();
  other.setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(grid->isEditing());
  EXPECT_EQ(grid->textMatrix(5, 1), "z");
  EXPECT_TRUE(warnings.all().isEmpty()) << warnings.text();
}

TEST(FlexGridData, TwinCopyTakesCountsAndTextsAndValuesReadLeadingNumbers) {
  FlexGridData grid, twin;
  grid.setCols(3);
  grid.setRows(3);
  grid.setTextMatrix(1, 1, "12abc");
  grid.setTextMatrix(2, 2, " ");
  twin.copyFrom(grid);
  EXPECT_EQ(twin.rows(), 3);
  EXPECT_EQ(twin.cols(), 3);
  EXPECT_EQ(twin.textMatrix(1, 1), "12abc");
  EXPECT_DOUBLE_EQ(twin.valueMatrix(1, 1), 12);
  EXPECT_DOUBLE_EQ(twin.valueMatrix(2, 2), 0);
  EXPECT_THROW(twin.textMatrix(3, 0), PlatformError);
  twin.setRows(1);  // cuts to the header row
  EXPECT_EQ(twin.rows(), 1);
}

// Texts by key as a large result keeps them: key k has "k<k>" in column
// 0, a number in column 1 and a name in column 2.
class TableSource : public FlexGridSource {
 public:
  QString text(int key, int col) const override {
    if (key < 1 || key > int(numbers.size())) return QString();
    if (col == 0) return QStringLiteral("k%1").arg(key);
    if (col == 1) return numbers[size_t(key - 1)];
    return col == 2 ? names[size_t(key - 1)] : QString();
  }
  std::vector<QString> numbers{"10", "9", "100", "abc", "-2.5"};
  std::vector<QString> names{"e", "D", "c", "B", "a"};
};

QStringList ColumnTexts(const FlexGridData& grid, int col) {
  QStringList texts;
  for (int r = 1; r < grid.rows(); ++r) texts << grid.textMatrix(r, col);
  return texts;
}

// A row read from the source holds no texts of its own until one of its
// cells is set; then it keeps every text it showed, whatever the source
// says later.
TEST(FlexGridData, SourceRowsReadTheSourceUntilACellIsSet) {
  TableSource source;
  FlexGridData grid;
  grid.setCols(3);
  grid.setRows(1);
  grid.setTextMatrix(0, 1, "Number");
  grid.setSource(&source);
  int inserts = 0;
  QObject::connect(&grid, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
    ++inserts;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 5);
  });
  grid.appendSourceRows({1, 2, 3, 4, 5});
  EXPECT_EQ(inserts, 1);
  ASSERT_EQ(grid.rows(), 6);
  EXPECT_EQ(ColumnTexts(grid, 0), (QStringList{"k1", "k2", "k3", "k4", "k5"}));
  EXPECT_EQ(ColumnTexts(grid, 1), (QStringList{"10", "9", "100", "abc", "-2.5"}));
  EXPECT_EQ(grid.textMatrix(0, 1), "Number");
  EXPECT_EQ(grid.data(grid.index(2, 1), Qt::TextAlignmentRole), int(Qt::AlignRight | Qt::AlignVCenter));
  EXPECT_EQ(grid.data(grid.index(4, 1), Qt::TextAlignmentRole), int(Qt::AlignLeft | Qt::AlignVCenter));

  grid.setTextMatrix(2, 2, "D");  // the text it shows: nothing changes
  grid.setTextMatrix(3, 2, "edited");
  grid.setCellBackColor(4, 0, 4, 0, Qt::yellow);
  source.numbers = {"11", "12", "13", "14", "15"};
  EXPECT_EQ(ColumnTexts(grid, 1), (QStringList{"11", "12", "100", "abc", "15"}));
  EXPECT_EQ(ColumnTexts(grid, 2), (QStringList{"e", "D", "edited", "B", "a"}));
  EXPECT_EQ(grid.cellBackColor(4, 0), QColor(Qt::yellow));
  EXPECT_EQ(grid.cellBackColor(5, 0), QColor());

  // Columns keep what they read when they move; a new column is empty.
  grid.moveColumn(2, 0);
  EXPECT_EQ(ColumnTexts(grid, 0), (QStringList{"e", "D", "edited", "B", "a"}));
  EXPECT_EQ(ColumnTexts(grid, 1), (QStringList{"k1", "k2", "k3", "k4", "k5"}));
  grid.setCols(4);
  EXPECT_EQ(ColumnTexts(grid, 3), (QStringList{"", "", "", "", ""}));

  grid.setSource(nullptr);
  EXPECT_EQ(ColumnTexts(grid, 2), (QStringList{"", "", "100", "abc", ""}));
  grid.setSource(&source);
  grid.clear();
  source.numbers = {"1", "2", "3", "4", "5"};
  EXPECT_EQ(ColumnTexts(grid, 2), (QStringList{"", "", "", "", ""}));
}

// Sorting and the twin copy read source rows as they read held ones: a
// twin of held texts sorts into the same order.
TEST(FlexGridData, SortAndTwinCopyReadSourceRowsAsHeldRows) {
  TableSource source;
  FlexGridData grid, twin;
  grid.setCols(3);
  grid.setRows(1);
  grid.setSource(&source);
  grid.appendSourceRows({1, 2, 3, 4, 5});
  twin.copyFrom(grid);
  EXPECT_EQ(ColumnTexts(twin, 2), (QStringList{"e", "D", "c", "B", "a"}));
  struct Case {
    std::vector<FlexGridData::SortKey> keys;
    QStringList order;  // column 0 after the sort
  } cases[] = {
      {{{1, flexSortGenericAscending}}, {"k5", "k2", "k1", "k3", "k4"}},
      {{{1, flexSortGenericDescending}}, {"k4", "k3", "k1", "k2", "k5"}},
      {{{2, flexSortGenericAscending}}, {"k5", "k4", "k3", "k2", "k1"}},
  };
  for (const Case& c : cases) {
    grid.sortRows(1, 5, c.keys);
    twin.sortRows(1, 5, c.keys);
    EXPECT_EQ(ColumnTexts(grid, 0), c.order);
    for (int col = 0; col < 3; ++col) EXPECT_EQ(ColumnTexts(grid, col), ColumnTexts(twin, col)) << col;
  }
}

}  // namespace
}  // namespace tarvik::ui
