// The toolbar keys on the grid tabs (RunToolbarCommand's "add" and
// "delete"), which keep a key constraint and its index row linked through
// deletions and renumbering; the rule for "delete" per tab; the popup of
// the column, constraint and index grids; the drag router; the preview.

#include "core/frmmenu.h"
#include "core/globals.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/object_grants.h"
#include "editors/table/frm_table.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

// Lowers by one every link of `grid`'s column `col` above `removed`; the
// twin's link follows (links are bookkeeping, not edits).
void LowerLinks(ui::FlexGrid* grid, ui::FlexGridData* twin, int col, int removed) {
  for (int r = 1; r < grid->rows(); ++r) {
    const int link = int(grid->valueMatrix(r, col));
    if (link <= removed) continue;
    grid->setTextMatrix(r, col, QString::number(link - 1));
    if (twin->textMatrix(r, col) == QString::number(link)) twin->setTextMatrix(r, col, QString::number(link - 1));
  }
}

}  // namespace

void frmTable::EditPageRows(const QString& key) {
  const QString tab = tabObject->selectedKey();
  const bool add = key == QLatin1String("add");
  if (tab == QLatin1String("column")) {
    EditGridRow(key, fgCol, fgColBack, txtChangeCnt, Toolbar);
  } else if (tab == QLatin1String("privilege")) {
    EditGridRow(key, fgPriv, fgPrivBack, txtChangeCnt, Toolbar);
  } else if (tab == QLatin1String("constraint") && add) {
    EditGridRow(key, fgCon, fgConBack, txtChangeCnt, Toolbar);
    const int row = fgCon->rows() - 1;
    fgCon->setTextMatrix(row, kConEnabled, QStringLiteral("1"));
    fgConBack->setTextMatrix(row, kConEnabled, QStringLiteral("1"));
  } else if (tab == QLatin1String("constraint")) {
    DeleteConstraintRow();
  } else if (tab == QLatin1String("index") && add) {
    EditGridRow(key, fgIdx, fgIdxBack, txtChangeCnt, Toolbar);
  } else if (tab == QLatin1String("index")) {
    DeleteIndexRow();
  }
}

// A constraint goes with the index row that backs it. Only a removed
// (added) row shifts the rows below it, so only then are links lowered.
void frmTable::DeleteConstraintRow() {
  const int linked = fgCon->row() > 0 ? int(fgCon->valueMatrix(fgCon->row(), kConIndexRow)) : 0;
  if (linked > 0 && fgIdxBack->textMatrix(linked, 0) == core::RowStateUnchanged) {
    fgIdx->setRow(linked);
    EditGridRow(QStringLiteral("delete"), fgIdx, fgIdxBack, txtChangeCnt);
  } else if (linked > 0) {
    RemoveCoupledIndexRow(linked);
    LowerLinks(fgCon, fgConBack, kConIndexRow, linked);
  }
  const int rows = fgCon->rows(), current = fgCon->row();
  EditGridRow(QStringLiteral("delete"), fgCon, fgConBack, txtChangeCnt, Toolbar);
  if (fgCon->rows() != rows) LowerLinks(fgIdx, fgIdxBack, kIdxConstraint, current);
}

void frmTable::DeleteIndexRow() {
  const int linked = fgIdx->row() > 0 ? int(fgIdx->valueMatrix(fgIdx->row(), kIdxConstraint)) : 0;
  if (linked > 0) {
    fgCon->setRow(linked);
    const int rows = fgCon->rows();
    EditGridRow(QStringLiteral("delete"), fgCon, fgConBack, txtChangeCnt);
    if (fgCon->rows() != rows) LowerLinks(fgIdx, fgIdxBack, kIdxConstraint, linked);
  }
  const int rows = fgIdx->rows(), current = fgIdx->row();
  EditGridRow(QStringLiteral("delete"), fgIdx, fgIdxBack, txtChangeCnt, Toolbar);
  if (fgIdx->rows() != rows) LowerLinks(fgCon, fgConBack, kConIndexRow, current);
}

// An index that backs a constraint goes with its constraint; a grant only
// with its grantor.
bool frmTable::RowDeletable(const ui::FlexGrid* grid, int row) const {
  if (grid == fgIdx) return fgIdx->textMatrix(row, kIdxConstraint).isEmpty();
  if (grid == fgPriv) return fgPriv->textMatrix(row, kPrivGrantor) == core::CurrentUser;
  return true;
}

void frmTable::ShowTableGridPopup(ui::FlexGrid* grid, ui::FlexGridData* /*twin*/, const QString& itemWord) {
  const int row = grid->mouseRow();
  grid->setRowCol(row, grid->mouseCol());
  bool removable = row > 0;
  if (removable && grid == fgCon)
    removable = !(fgCon->textMatrix(row, kConType) == QLatin1String("Check") &&
                  fgCon->textMatrix(row, kConCondition) ==
                      QChar('"') + fgCon->textMatrix(row, kConColumns) + QStringLiteral("\" IS NOT NULL"));
  if (removable && grid == fgIdx) removable = fgIdx->textMatrix(row, kIdxConstraint).isEmpty();
  const QString add = QStringLiteral("Add ") + itemWord, remove = QStringLiteral("Remove ") + itemWord;
  const QString choice = core::PopupMenuHost(this, removable ? QStringList{add, remove} : QStringList{add});
  if (choice == add)
    DispatchToolbarKey(QStringLiteral("add"));
  else if (choice == remove)
    DispatchToolbarKey(QStringLiteral("delete"));
}

// The Constraints page's splitter follows the pointer's height; the
// References page's is the base's.
void frmTable::RouteDragOver(QWidget* source, QWidget* target, int x, int y) {
  if (source != lblLine || !target) return EditorSkeleton::RouteDragOver(source, target, x, y);
  const QWidget* page = fraBorder(1);
  const double top = tw::top(page), h = tw::height(page);
  if (h <= 120) return;
  double ratio;
  if (target == source || target->parentWidget() == source->parentWidget())
    ratio = (y + tw::top(target) - 60) / (h - 120);
  else if (target == source->parentWidget())
    ratio = (y - 60) / (h - 120);
  else if (target == this)
    ratio = y <= top + 60 ? 0 : y >= top + h - 60 ? 1 : (y - top - 60) / (h - 120);
  else
    return;
  constraintSplitRatio_ = ratio;
  LayoutSplitPanes();
}

// What apply would run: the ALTER script while an existing table has
// changes and is not recreated, else the CREATE script.
void frmTable::ShowCreateScript() {
  core::ValueEditorText.clear();
  QString script;
  const bool alter =
      Mode() == EditorMode::Edit && ChangeCount() > 0 && chkRecreate->value() == 0 && !DropPending();
  if (alter ? BuildAlterStatement(script) : BuildCreateStatement(script)) ScriptPreview(script);
}

}  // namespace tarvik::editors
