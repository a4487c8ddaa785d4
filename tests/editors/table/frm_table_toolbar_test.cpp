// The table editor's toolbar keys per tab and the right-button menus of its
// grids.

#include <QHeaderView>
#include <QTest>

#include <cmath>

#include "core/frmmenu.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/twips.h"
#include "table_fixture.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class TableToolbarTest : public TableEditorTest {
 protected:
  void TearDown() override {
    core::popupHook() = nullptr;
    TableEditorTest::TearDown();
  }
  // Right-presses a cell (row 0: the header) and chooses `choose` from the
  // menu, if offered; returns the captions offered ("" when no menu came).
  QString RightClick(ui::FlexGrid* grid, int row, int col, const QString& choose = QString()) {
    QStringList shown;
    bool popped = false;
    core::popupHook() = [&](const std::vector<std::pair<int, QString>>& items) {
      popped = true;
      int chosen = 0;
      for (const auto& [index, text] : items) {
        shown << text;
        if (text == choose) chosen = index;
      }
      return chosen;
    };
    if (row == 0) {
      QHeaderView* header = grid->horizontalHeader();
      QTest::mousePress(header->viewport(), Qt::RightButton, {}, QPoint(header->sectionPosition(col) + 5, 5));
    } else {
      grid->showCell(row, col);
      QTest::mousePress(grid->viewport(), Qt::RightButton, {},
                        grid->visualRect(grid->gridData()->index(row, col)).center());
    }
    core::popupHook() = nullptr;
    return popped ? shown.join(',') : QString();
  }
  static QString RowKeys(frmTable* w) {
    return QString(Enabled(w, "add") ? "add" : "-") + "," + (Enabled(w, "delete") ? "delete" : "-");
  }
};

// "add" on the grid tabs outside "view"; "delete" while a data row is
// current that may go: an index backing a constraint goes with it, a grant
// only with its own grantor.
TEST_F(TableToolbarTest, RowKeysFollowTheTabAndTheCurrentRow) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  const struct {
    const char* tab;
    ui::FlexGrid* grid;
    int row;
    const char* keys;
  } steps[] = {
      {"general", nullptr, 0, "-,-"},       {"column", w->fgCol, 0, "add,-"},
      {"column", w->fgCol, 3, "add,delete"}, {"constraint", w->fgCon, 2, "add,delete"},
      {"index", w->fgIdx, 1, "add,-"},       {"index", w->fgIdx, 2, "add,delete"},
      {"privilege", w->fgPriv, 1, "add,delete"}, {"reference", nullptr, 0, "-,-"},
      {"trigger", nullptr, 0, "-,-"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.tab) + " row " + std::to_string(step.row));
    w->tabObject->select(step.tab);
    if (step.grid && step.row > 0) step.grid->setRow(step.row);
    EXPECT_EQ(RowKeys(w), step.keys);
  }
  // Moving to another row keeps "delete" in step on the shown tab.
  w->tabObject->select("index");
  w->fgIdx->setRow(2);
  EXPECT_EQ(RowKeys(w), "add,delete");
  w->fgIdx->setRow(1);
  EXPECT_EQ(RowKeys(w), "add,-");

  // Another user's grant keeps "delete" off for SYSTEM.
  window.reset();
  core::Disconnect();
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmTable* other = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(other, nullptr);
  other->tabObject->select("privilege");
  other->fgPriv->setRow(1);
  EXPECT_EQ(RowKeys(other), "add,-");

  frmTable* view = Open("view", "SCOTT", "EMP");
  ASSERT_NE(view, nullptr);
  view->tabObject->select("column");
  view->fgCol->setRow(1);
  EXPECT_EQ(RowKeys(view), "-,-");
}

TEST_F(TableToolbarTest, PartitionTabTakesNoRowKeys) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("new", "SCOTT", "");
  ASSERT_NE(w, nullptr);
  w->cboTableType->setText("Partition");
  w->tabObject->select("partition");
  EXPECT_EQ(RowKeys(w), "-,-");
  // A key the window does not know does nothing.
  w->Toolbar->click("column");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
}

// The menus offer "Add" always and "Remove" on a row that may be removed.
TEST_F(TableToolbarTest, GridMenusOfferWhatTheRowAllows) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("column");
  EXPECT_EQ(RightClick(w->fgCol, 0, 1), "Add Column");
  EXPECT_EQ(RightClick(w->fgCol, 2, 1), "Add Column,Remove Column");
  EXPECT_EQ(w->fgCol->row(), 2);  // the cell under the pointer became current

  w->tabObject->select("index");
  EXPECT_EQ(RightClick(w->fgIdx, 1, 2), "Add Index");  // backs PK_EMP
  EXPECT_EQ(RightClick(w->fgIdx, 2, 2), "Add Index,Remove Index");

  // A new constraint starts enabled in the grid and in its twin.
  w->tabObject->select("constraint");
  EXPECT_EQ(RightClick(w->fgCon, 1, 1, "Add Constraint"), "Add Constraint,Remove Constraint");
  ASSERT_EQ(w->fgCon->rows(), 4);
  EXPECT_EQ(w->fgCon->textMatrix(3, kConEnabled), "1");
  EXPECT_EQ(w->fgConBack->textMatrix(3, kConEnabled), "1");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  // A row in the form of a NOT NULL constraint cannot be removed here
  // (cells set in grid and twin alike, so nothing is counted).
  const auto set = [&](int col, const QString& text) {
    w->fgCon->setTextMatrix(3, col, text);
    w->fgConBack->setTextMatrix(3, col, text);
  };
  set(kConType, "Check");
  set(kConColumns, "ENAME");
  set(kConCondition, "\"ENAME\" IS NOT NULL");
  EXPECT_EQ(RightClick(w->fgCon, 3, 1), "Add Constraint");
  set(kConCondition, "ENAME IS NOT NULL");
  EXPECT_EQ(RightClick(w->fgCon, 3, 1, "Remove Constraint"), "Add Constraint,Remove Constraint");
  EXPECT_EQ(w->fgCon->rows(), 3);  // an added row leaves the grid

  // Removing a loaded column hides it and counts one change.
  w->tabObject->select("column");
  RightClick(w->fgCol, 8, 1, "Remove Column");
  EXPECT_TRUE(w->fgCol->rowHidden(8));
  EXPECT_EQ(w->fgCol->textMatrix(8, 0), QString(QChar(6)));
  EXPECT_EQ(w->txtChangeCnt->text(), "1");

  frmTable* view = Open("view", "SCOTT", "EMP");
  ASSERT_NE(view, nullptr);
  for (const char* tab : {"column", "constraint", "index"}) {
    view->tabObject->select(tab);
    ui::FlexGrid* grid = QString(tab) == "column" ? view->fgCol : QString(tab) == "index" ? view->fgIdx : view->fgCon;
    EXPECT_EQ(RightClick(grid, 1, 1), "") << tab;
  }
}

// Dragging the Constraints page's splitter to an edge leaves each grid its
// least height; the References page's splitter moves its own panes.
TEST_F(TableToolbarTest, ConstraintSplitterKeepsBothGridsVisible) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmTable* w = Open("edit", "SCOTT", "EMP");
  ASSERT_NE(w, nullptr);
  w->tabObject->select("constraint");
  w->parentWidget()->resize(900, 700);
  QWidget* page = w->lblLine->parentWidget();
  const double h = ui::Twips::height(page);
  ASSERT_GT(h, 2000);
  w->RouteDragOver(w->lblLine, w, 0, ui::Twips::top(w->fraBorder(1)));  // above the page
  EXPECT_DOUBLE_EQ(w->ConstraintSplitRatio(), std::round((390 / h + 0.000005) * 100000) / 100000);
  EXPECT_GE(ui::Twips::height(w->fgCon), 29);
  w->RouteDragOver(w->lblLine, page, 0, int(h));  // at the page's bottom
  EXPECT_DOUBLE_EQ(w->ConstraintSplitRatio(), std::round((1 - 390 / h) * 100000) / 100000);
  const int middle = int(h / 2);
  w->RouteDragOver(w->lblLine, page, 0, middle);
  EXPECT_NEAR(w->ConstraintSplitRatio(), (middle - 60) / (h - 120), 1e-9);
  // Over a control of another page nothing moves.
  const double ratio = w->ConstraintSplitRatio();
  w->RouteDragOver(w->lblLine, w->fgCol, 0, 10);
  EXPECT_EQ(w->ConstraintSplitRatio(), ratio);

  w->tabObject->select("reference");
  const double width = ui::Twips::width(page);
  w->RouteDragOver(w->lblLineX, w->lblLineX->parentWidget(), int(width / 4), 0);
  EXPECT_NEAR(w->DependencySplitRatio(), (int(width / 4) - 30) / (width - 120), 1e-9);
}

}  // namespace
}  // namespace tarvik::test
