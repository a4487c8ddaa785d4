// Editing the Indexes and Partition grids: which cells may be edited, the
// index column picker and the storage dialog opened from a row's Storage
// cell.

#include "core/frmcolselect.h"
#include "core/globals.h"
#include "core/messages.h"
#include "editors/framework/edit_tracking.h"
#include "editors/table/frm_storage.h"
#include "editors/table/frm_table.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"

namespace tarvik::editors {

namespace {


bool LoadedTwin(const ui::FlexGridData* twin, int row) { return twin->textMatrix(row, 0) == core::RowStateUnchanged; }

// The hidden column of each storage slot in the index grid; slot 3
// (pctused) has none.
constexpr int kIndexSlotCols[11] = {0, kIdxTablespace, kIdxPctFree, 0, kIdxIniTrans, kIdxMaxTrans,
                                    kIdxInitial, kIdxNext, kIdxMinExtents, kIdxMaxExtents, kIdxPctIncrease};

}  // namespace

// ---- fgIdx ----

// A loaded index, or one that backs a constraint, keeps its owner, type
// and columns; the index row of a new key also keeps the key's name. In
// mode "view" only the Storage cell opens, on a dialog that changes nothing.
void frmTable::fgIdx_BeforeEdit(int row, int col, bool* cancel) {
  bool allowed = row >= 1 && col >= 1;
  const bool backsConstraint = allowed && !fgIdx->textMatrix(row, kIdxConstraint).isEmpty();
  const bool loaded = allowed && LoadedTwin(fgIdxBack, row);
  if (allowed && (col == kIdxOwner || col == kIdxType || col == kIdxColumns))
    allowed = !loaded && fgIdxBack->textMatrix(row, kIdxConstraint).isEmpty();
  if (allowed && col == kIdxName) allowed = loaded || !backsConstraint;
  if (allowed && Mode() == EditorMode::View) allowed = col == kIdxStorage;
  if (!allowed) {
    *cancel = true;
    return;
  }
  RememberCellValue(fgIdx, row, col);
}

void frmTable::fgIdx_AfterEdit(int row, int col) { CountCellEdit(fgIdx, fgIdxBack, row, col); }

void frmTable::fgIdx_CellButtonClick(int row, int col) {
  if (row < 1) return;
  if (col == kIdxColumns) PickIndexColumns(row);
  if (col == kIdxStorage) EditIndexStorage(row);
}

void frmTable::PickIndexColumns(int row) {
  const QString before = fgIdx->textMatrix(row, kIdxColumns);
  core::ColumnPickAll = PickableColumns();
  core::ColumnPickSelected = before;
  core::ShowColumnPicker(this);
  if (core::ColumnPickSelected == before) return;
  RememberCellValue(fgIdx, row, kIdxColumns);
  fgIdx->setTextMatrix(row, kIdxColumns, core::ColumnPickSelected);
  CountCellEdit(fgIdx, fgIdxBack, row, kIdxColumns);
}

// The storage dialog on the row's hidden storage columns. Each changed
// column counts; the Storage cell shows the dialog's summary, or the loaded
// text again once every column is back to its loaded value.
void frmTable::EditIndexStorage(int row) {
  if (fgIdx->textMatrix(row, kIdxStorage) == QLatin1String("Partition Index")) {
    core::ShowNoticeBox(QStringLiteral("INDEX 화면에서 처리하세요!"));
    return;
  }
  core::ColumnPickSelected = fgIdx->textMatrix(row, kIdxStorage);
  for (int slot = 1; slot <= 10; ++slot)
    StorageSlots[slot] = kIndexSlotCols[slot] ? fgIdx->textMatrix(row, kIndexSlotCols[slot]) : QString();
  core::ValueEditorAccepted = false;
  StorageMode = Mode() == EditorMode::View ? QStringLiteral("IV") : LoadedTwin(fgIdxBack, row) ? QStringLiteral("IE")
                                                                                           : QStringLiteral("IN");
  StorageDatabase = ObjectDatabase();
  ShowStorageDialog(this, Mode() != EditorMode::View);
  if (!core::ValueEditorAccepted) return;
  fgIdx->setTextMatrix(row, kIdxStorage, core::ColumnPickSelected);
  bool asLoaded = true;
  for (int slot = 1; slot <= 10; ++slot) {
    const int col = kIndexSlotCols[slot];
    if (!col) continue;
    QString before = fgIdx->textMatrix(row, col);
    TrackChangeCount(txtChangeCnt, fgIdxBack->textMatrix(row, col), before, StorageSlots[slot]);
    fgIdx->setTextMatrix(row, col, StorageSlots[slot]);
    asLoaded = asLoaded && StorageSlots[slot] == fgIdxBack->textMatrix(row, col);
  }
  if (asLoaded && LoadedTwin(fgIdxBack, row))
    fgIdx->setTextMatrix(row, kIdxStorage, fgIdxBack->textMatrix(row, kIdxStorage));
  MarkRowState(fgIdx, fgIdxBack, row, kIdxStorage);
}

// ---- fgPart ----

// A loaded partition opens only its Storage cell; an existing table's
// partitions turn into no statement, so there they are only shown.
void frmTable::fgPart_BeforeEdit(int row, int col, bool* cancel) {
  bool allowed = row >= 1 && col >= 1;
  if (allowed && col != kPartStorage) allowed = PartitionsEditable() && !LoadedTwin(fgPartBack, row);
  if (!allowed) {
    *cancel = true;
    return;
  }
  RememberCellValue(fgPart, row, col);
}

void frmTable::fgPart_AfterEdit(int row, int col) { CountCellEdit(fgPart, fgPartBack, row, col); }

void frmTable::fgPart_CellButtonClick(int row, int col) {
  if (row < 1 || col != kPartStorage) return;
  const QString before = fgPart->textMatrix(row, kPartStorage);
  core::ColumnPickSelected = before;
  for (int slot = 1; slot <= 10; ++slot) StorageSlots[slot] = fgPart->textMatrix(row, slot + kPartFirstSlot - 1);
  core::ValueEditorAccepted = false;
  const bool readOnly = Mode() == EditorMode::View || !PartitionsEditable();
  StorageMode = readOnly ? QStringLiteral("TV") : LoadedTwin(fgPartBack, row) ? QStringLiteral("TE")
                                                                                    : QStringLiteral("TN");
  StorageDatabase = ObjectDatabase();
  ShowStorageDialog(this, !readOnly);
  if (!core::ValueEditorAccepted) return;
  bool asLoaded = true;
  for (int slot = 1; slot <= 10; ++slot) {
    const int col = slot + kPartFirstSlot - 1;
    QString current = fgPart->textMatrix(row, col);
    TrackChangeCount(txtChangeCnt, fgPartBack->textMatrix(row, col), current, StorageSlots[slot]);
    fgPart->setTextMatrix(row, col, StorageSlots[slot]);
    asLoaded = asLoaded && StorageSlots[slot] == fgPartBack->textMatrix(row, col);
  }
  const QString summary =
      asLoaded && LoadedTwin(fgPartBack, row) ? fgPartBack->textMatrix(row, kPartStorage) : core::ColumnPickSelected;
  QString focus = before;
  TrackChangeCount(txtChangeCnt, fgPartBack->textMatrix(row, kPartStorage), focus, summary);
  fgPart->setTextMatrix(row, kPartStorage, summary);
  MarkRowState(fgPart, fgPartBack, row, kPartStorage);
}

}  // namespace tarvik::editors
