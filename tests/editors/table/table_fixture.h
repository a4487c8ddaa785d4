#pragma once
// The table editor on a main window logged on to a fresh demo database,
// opened as the browser opens it; helpers that read grids and act as the
// user does.

#include <QStringList>
#include <QTest>
#include <QToolButton>

#include "editors/editor_window_fixture.h"
#include "editors/table/frm_table.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/tab_strip.h"

namespace tarvik::test {

class TableEditorTest : public EditorWindowTest {
 public:
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    editors::RegisterTableWindows();
    savedVersion_ = core::OracleVersion;
  }
  void TearDown() override {
    core::OracleVersion = savedVersion_;
    EditorWindowTest::TearDown();
  }

  editors::frmTable* Open(const QString& mode, const QString& owner, const QString& name,
                          const QString& database = QString()) {
    return OpenEditor<editors::frmTable>("TABLE", mode, owner, name, database);
  }

  // The grid's data rows, cells from column 1 joined by "|", rows by "\n";
  // `cols` limits the columns shown (0: all).
  static QString Rows(const ui::FlexGrid* grid, int cols = 0) {
    QStringList rows;
    const int last = cols > 0 ? cols : grid->cols() - 1;
    for (int r = grid->fixedRows(); r < grid->rows(); ++r) {
      QStringList cells;
      for (int c = grid->fixedCols(); c <= last; ++c) cells << grid->textMatrix(r, c);
      rows << cells.join('|');
    }
    return rows.join('\n');
  }
  // Column 0 of every data row, the RowState markers.
  static QString Markers(const ui::FlexGrid* grid) {
    QStringList markers;
    for (int r = 1; r < grid->rows(); ++r) markers << grid->textMatrix(r, 0);
    return markers.join('|');
  }
  // The General page's storage and option fields as one line.
  static QString Storage(const editors::frmTable* w) {
    return QStringList{w->cboTablespace->text(),     w->txtPctFree->text(),
                       w->txtPctUsed->text(),        w->txtIniTrans->text(),
                       w->txtMaxTrans->text(),       w->txtInitialExtent->text(),
                       w->txtNextExtent->text(),     w->txtMinExtents->text(),
                       w->txtMaxExtents->text(),     QString::number(w->chkUnlimited->value()),
                       w->txtPctIncrease->text(),    w->txtFreelists->text(),
                       w->txtFreelistGroups->text(), w->cboBufferPool->text(),
                       QString::number(w->chkLogging->value()), QString::number(w->chkCompress->value()),
                       QString::number(w->chkCache->value())}
        .join('|');
  }
  // The kind frame shown on the General page ("" for none).
  static QString ShownFrame(const editors::frmTable* w) {
    QStringList shown;
    for (QWidget* frame : std::initializer_list<QWidget*>{w->fraPhysical, w->fraCluster, w->fraTemporary,
                                                         w->fraPartition, w->fraExternal})
      if (!frame->isHidden()) shown << frame->objectName();
    return shown.join(',');
  }

  // Edits a cell as the user does; false when the grid refused it.
  static bool Edit(ui::FlexGrid* grid, int row, int col, const QString& text) {
    grid->setRowCol(0, 0);
    grid->setRowCol(row, col);
    grid->editCell();
    if (!grid->isEditing()) return false;
    grid->setEditText(text);
    grid->finishEditing(true);
    return true;
  }
  // Ticks or clears a check-box cell with the space bar; false when refused.
  static bool Toggle(ui::FlexGrid* grid, int row, int col) {
    grid->setRowCol(row, col);
    const QString before = grid->textMatrix(row, col);
    QTest::keyClick(grid, Qt::Key_Space);
    return grid->textMatrix(row, col) != before;
  }
  // Moves to a cell and presses its button; false when the cell shows none.
  static bool PressButton(ui::FlexGrid* grid, int row, int col) {
    grid->setRowCol(0, 0);
    grid->setRowCol(row, col);
    if (grid->cellButton()->isHidden()) return false;
    grid->cellButton()->click();
    return true;
  }

  // Adds a row on a tab with the toolbar and fills its cells as the user
  // does (a check box by its value); returns the row.
  static int AddRow(editors::frmTable* w, const char* tab, ui::FlexGrid* grid,
                    std::initializer_list<std::pair<int, QString>> cells) {
    w->tabObject->select(tab);
    w->Toolbar->click("add");
    const int row = grid->rows() - 1;
    for (const auto& [col, text] : cells) {
      if (grid->colDataType(col) == ui::flexDTBoolean) {
        if (QString::number(grid->valueMatrix(row, col)) != text) Toggle(grid, row, col);
      } else {
        EXPECT_TRUE(Edit(grid, row, col, text)) << col;
      }
    }
    return row;
  }
  double savedVersion_ = 0;
};

}  // namespace tarvik::test
