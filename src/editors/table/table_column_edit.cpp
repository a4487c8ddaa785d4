// Editing the Columns grid, the two constraint grids and the trigger grid:
// which cells may be edited, the count and markers after each edit, the
// constraint type change that adds or releases the backing index row, the
// referenced-table list and the column picker.

#include "core/fillers.h"
#include "core/frmcolselect.h"
#include "core/globals.h"
#include "editors/framework/edit_tracking.h"
#include "editors/table/frm_table.h"
#include "editors/table/table_grids.h"
#include "editors/table/table_queries.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {


bool AddedRow(const ui::FlexGrid* grid, int row) {
  const QString marker = grid->textMatrix(row, 0);
  return marker == core::RowStateNew || marker == core::RowStateInserted;
}

bool KeyType(const QString& type) { return type == QLatin1String("Primary") || type == QLatin1String("Unique"); }

}  // namespace

// ---- fgCol ----

void frmTable::fgCol_BeforeEdit(int row, int col, bool* cancel) {
  if (Mode() == EditorMode::View || row < 1 || col < 1) {
    *cancel = true;
    return;
  }
  RememberCellValue(fgCol, row, col);
}

void frmTable::fgCol_AfterEdit(int row, int col) { CountCellEdit(fgCol, fgColBack, row, col); }

// The names the column pickers offer: the columns of the Columns grid but
// those deleted.
QString frmTable::PickableColumns() const {
  QStringList names;
  for (int r = 1; r < fgCol->rows(); ++r)
    if (!fgCol->rowHidden(r) && !fgCol->textMatrix(r, kColName).isEmpty()) names << fgCol->textMatrix(r, kColName);
  return names.join(QChar(','));
}

// ---- fgCon ----

// A loaded constraint keeps its type, columns, reference and condition: it
// can be renamed and enabled or disabled. An added row takes the cells of
// its type.
void frmTable::fgCon_BeforeEdit(int row, int col, bool* cancel) {
  const bool added = row >= 1 && AddedRow(fgCon, row);
  const QString type = row >= 1 ? fgCon->textMatrix(row, kConType) : QString();
  bool allowed = Mode() != EditorMode::View && row >= 1 && col >= 1 && col != kConLastChange;
  if (allowed && !added) allowed = col == kConName || col == kConEnabled;
  if (allowed && col >= kConRefOwner && col <= kConOnDelete) allowed = type == QLatin1String("Foreign");
  if (allowed && col == kConCondition) allowed = type == QLatin1String("Check");
  if (!allowed) {
    *cancel = true;
    return;
  }
  RememberCellValue(fgCon, row, col);
}

void frmTable::fgCon_AfterEdit(int row, int col) {
  if (row < 1) return;
  const int indexRow = int(fgCon->valueMatrix(row, kConIndexRow));
  if (col == kConName && indexRow > 0) fgIdx->setTextMatrix(indexRow, kIdxName, fgCon->textMatrix(row, kConName));
  if (col == kConColumns && indexRow > 0)
    fgIdx->setTextMatrix(indexRow, kIdxColumns, fgCon->textMatrix(row, kConColumns));
  CountCellEdit(fgCon, fgConBack, row, col);
  if (col == kConType) ChangeConstraintType(row);
  if (col == kConRefTable && fgCon->textMatrix(row, kConRefTable).isEmpty()) EmptyConstraintCells(row, {kConRefColumns});
}

// Cells emptied because the row's type or reference no longer has them
// count as the user's edits, so the count returns when the row does.
void frmTable::EmptyConstraintCells(int row, std::initializer_list<int> cols) {
  for (int col : cols) {
    if (fgCon->textMatrix(row, col).isEmpty()) continue;
    RememberCellValue(fgCon, row, col);
    fgCon->setTextMatrix(row, col, QString());
    CountCellEdit(fgCon, fgConBack, row, col);
  }
}

void frmTable::ChangeConstraintType(int row) {
  const QColor face = ui::vbColor(ui::vbButtonFace);
  fgCon->setCellBackColor(row, kConRefOwner, row, kConCondition, QColor());
  const QString type = fgCon->textMatrix(row, kConType);
  if (KeyType(type)) {
    fgCon->setCellBackColor(row, kConRefOwner, row, kConCondition, face);
    EmptyConstraintCells(row, {kConRefOwner, kConRefTable, kConRefColumns, kConOnDelete, kConCondition});
    if (fgCon->valueMatrix(row, kConIndexRow) == 0) AddBackingIndexRow(row);
  } else if (type == QLatin1String("Foreign")) {
    fgCon->setCellBackColor(row, kConCondition, row, kConCondition, face);
    EmptyConstraintCells(row, {kConCondition});
    ReleaseBackingIndexRow(row);
  } else if (type == QLatin1String("Check")) {
    fgCon->setCellBackColor(row, kConRefOwner, row, kConOnDelete, face);
    EmptyConstraintCells(row, {kConRefOwner, kConRefTable, kConRefColumns, kConOnDelete});
    ReleaseBackingIndexRow(row);
  }
}

// A new key gets its index row, a unique index on its columns owned by the
// table's owner; the two rows name each other by row number.
void frmTable::AddBackingIndexRow(int row) {
  const int index = fgIdx->rows();
  fgIdx->setRows(index + 1);
  fgIdxBack->setRows(index + 1);
  fgIdx->setTextMatrix(index, kIdxOwner, cboOwner->text());
  fgIdx->setTextMatrix(index, kIdxName, fgCon->textMatrix(row, kConName));
  fgIdx->setTextMatrix(index, kIdxType, QStringLiteral("Unique"));
  fgIdx->setTextMatrix(index, kIdxColumns, fgCon->textMatrix(row, kConColumns));
  fgIdx->setTextMatrix(index, kIdxConstraint, QString::number(row));
  fgIdx->setCellBackColor(index, kIdxOwner, index, kIdxColumns, ui::vbColor(ui::vbButtonFace));
  SetIndexLink(row, index);
}

// The link is bookkeeping, not an edit: grid and twin hold it alike, so it
// never counts nor marks the row.
void frmTable::SetIndexLink(int row, int index) {
  fgCon->setTextMatrix(row, kConIndexRow, QString::number(index));
  fgConBack->setTextMatrix(row, kConIndexRow, QString::number(index));
}

// Only index rows the coupling added are ever released (the type of a
// loaded constraint cannot change).
void frmTable::ReleaseBackingIndexRow(int row) {
  const int index = int(fgCon->valueMatrix(row, kConIndexRow));
  if (index <= 0) return;
  for (int r = 1; r < fgCon->rows(); ++r) {
    const int link = int(fgCon->valueMatrix(r, kConIndexRow));
    if (r != row && link > index) SetIndexLink(r, link - 1);
  }
  RemoveCoupledIndexRow(index);
  SetIndexLink(row, 0);
}

// The coupling's own cells of an added index row were never counted; its
// storage values, set through the dialog, were.
void frmTable::RemoveCoupledIndexRow(int index) {
  for (int c = kIdxTablespace; c <= kIdxPctIncrease; ++c)
    if (CellDiffers(fgIdx, fgIdxBack, index, c)) AddToChangeCount(txtChangeCnt, -1);
  fgIdx->removeItem(index);
  fgIdxBack->removeItem(index);
}

// The tables of the row's "Ref owner" on the logged-on database, read once
// per owner, offered while the "Ref table" cell of an added foreign key is
// current.
void frmTable::fgCon_AfterRowColChange(int /*oldRow*/, int /*oldCol*/, int newRow, int newCol) {
  if (Mode() == EditorMode::View || newRow < 1 || newCol != kConRefTable) return;
  if (fgCon->textMatrix(newRow, 0) == core::RowStateUnchanged ||
      fgCon->textMatrix(newRow, kConType) != QLatin1String("Foreign"))
    return;
  const QString owner = fgCon->textMatrix(newRow, kConRefOwner);
  if (owner != referencedTablesOwner_) {
    referencedTablesOwner_ = owner;
    core::SqlBuffer = ReferencedTablesQuery(owner);
    referencedTables_ = core::QueryToComboList(core::SqlBuffer);
  }
  fgCon->setComboList(referencedTables_);
}

// The constraint's columns from the column picker; a changed choice is an
// edit of the cell.
void frmTable::fgCon_CellButtonClick(int row, int col) {
  if (col != kConColumns || row < 1) return;
  const QString before = fgCon->textMatrix(row, col);
  core::ColumnPickAll = PickableColumns();
  core::ColumnPickSelected = before;
  core::ShowColumnPicker(this);
  if (core::ColumnPickSelected == before) return;
  RememberCellValue(fgCon, row, col);
  fgCon->setTextMatrix(row, col, core::ColumnPickSelected);
  fgCon_AfterEdit(row, col);
}

// Only the flags of the foreign keys that reference this table can be
// ticked; nothing reads them, so nothing is counted.
void frmTable::fgConRef_BeforeEdit(int /*row*/, int col, bool* cancel) {
  if (col < kRefEnabled || col > kRefRely || !Toolbar->buttonVisible(QStringLiteral("apply"))) *cancel = true;
}

// ---- fgTrigger ----

void frmTable::fgTrigger_BeforeEdit(int /*row*/, int col, bool* cancel) {
  if (col != fgTrigger->cols() - 1) *cancel = true;
}

void frmTable::fgTrigger_CellButtonClick(int row, int col) {
  if (row >= 1) ScriptPreview(fgTrigger->textMatrix(row, col));
}

}  // namespace tarvik::editors
