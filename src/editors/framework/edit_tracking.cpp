#include "editors/framework/edit_tracking.h"

#include <QStringList>

#include "core/frmmenu.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/toolbar.h"

namespace tarvik::editors {

using core::RowStateChanged;
using core::RowStateDeleted;
using core::RowStateInserted;
using core::RowStateNew;
using core::RowStateUnchanged;

namespace {

const QString kDeleteButton = QStringLiteral("delete");

// Where the cursor goes from a row that was just hidden: the first visible
// row below it, else the nearest visible one above it, else the header.
int RowAfterHiding(const ui::FlexGrid* grid, int row) {
  for (int r = row + 1; r < grid->rows(); ++r)
    if (!grid->rowHidden(r)) return r;
  for (int r = row - 1; r >= 1; --r)
    if (!grid->rowHidden(r)) return r;
  return 0;
}

}  // namespace

int ChangeCountOf(const ui::TextBox* changeCountBox) {
  const QString text = changeCountBox->text().trimmed();
  int end = 0;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  while (end < text.size() && text[end].isDigit()) ++end;
  return text.left(end).toInt();
}

void AddToChangeCount(ui::TextBox* changeCountBox, int delta) {
  changeCountBox->setText(QString::number(ChangeCountOf(changeCountBox) + delta));
}

void TrackChangeCount(ui::TextBox* changeCountBox, const QString& loadedValue, QString& focusValue,
                      const QString& newValue) {
  if (newValue == focusValue) return;
  if (focusValue == loadedValue)
    AddToChangeCount(changeCountBox, 1);
  else if (newValue == loadedValue)
    AddToChangeCount(changeCountBox, -1);
  focusValue = newValue;
}

bool CellDiffers(const ui::FlexGrid* grid, const ui::FlexGridData* twin, int row, int col) {
  if (grid->colDataType(col) == ui::flexDTBoolean) return grid->valueMatrix(row, col) != twin->valueMatrix(row, col);
  return grid->textMatrix(row, col) != twin->textMatrix(row, col);
}

void MarkRowState(ui::FlexGrid* grid, ui::FlexGridData* twin, int row, int col) {
  try {
    bool differs = CellDiffers(grid, twin, row, col);
    for (int c = 1; !differs && c < grid->cols(); ++c) differs = CellDiffers(grid, twin, row, c);
    QString marker = grid->textMatrix(row, 0);
    if (differs) {
      if (marker == RowStateUnchanged) marker = RowStateChanged;
      else if (marker == RowStateNew) marker = RowStateInserted;
    } else {
      if (marker == RowStateChanged) marker = RowStateUnchanged;
      else if (marker == RowStateInserted) marker = RowStateNew;
    }
    grid->setTextMatrix(row, 0, marker);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void CopyGrid(ui::FlexGrid* source, ui::FlexGridData* target) {
  target->copyFrom(*source->gridData());
  if (source->rows() == 0 || source->cols() == 0) return;
  source->select(0, 0);
}

void KeepRowAsWritten(ui::FlexGrid* grid, ui::FlexGridData* twin, int row) {
  grid->setTextMatrix(row, 0, RowStateUnchanged);
  if (twin->rows() < grid->rows()) twin->setRows(grid->rows());
  if (twin->cols() < grid->cols()) twin->setCols(grid->cols());
  for (int c = 0; c < grid->cols(); ++c) twin->setTextMatrix(row, c, grid->textMatrix(row, c));
}

void KeepGridAsWritten(ui::FlexGrid* grid, ui::FlexGridData* twin) {
  for (int r = grid->fixedRows(); r < grid->rows(); ++r) grid->setTextMatrix(r, 0, RowStateUnchanged);
  CopyGrid(grid, twin);
}

void EditGridRow(const QString& action, ui::FlexGrid* grid, ui::FlexGridData* twin, ui::TextBox* changeCountBox,
                 ui::Toolbar* toolbar) {
  if (action == QLatin1String("add")) {
    grid->setRows(grid->rows() + 1);
    twin->setRows(grid->rows());
    grid->setRow(grid->rows() - 1);
    if (toolbar) toolbar->setButtonEnabled(kDeleteButton, true);
    return;
  }
  const int row = grid->row();
  if (row <= 0) {
    if (toolbar) toolbar->setButtonEnabled(kDeleteButton, false);
    return;
  }
  int undone = 0;
  for (int c = 1; c < grid->cols(); ++c)
    if (CellDiffers(grid, twin, row, c)) ++undone;
  const QString marker = grid->textMatrix(row, 0);
  if (marker != RowStateInserted && marker != RowStateNew) {
    AddToChangeCount(changeCountBox, 1 - undone);
    grid->setTextMatrix(row, 0, RowStateDeleted);
    grid->setRowHidden(row, true);
    grid->setRow(RowAfterHiding(grid, row));
  } else {
    AddToChangeCount(changeCountBox, -undone);
    twin->removeItem(row);
    grid->removeItem(row);
  }
  if (grid->row() > 0 || !toolbar) return;
  toolbar->setButtonEnabled(kDeleteButton, false);
}

void ShowGridRowPopupMenu(ui::FlexGrid* grid, ui::FlexGridData* twin, ui::TextBox* changeCountBox,
                          ui::Toolbar* toolbar) {
  const int row = grid->mouseRow();
  grid->setRowCol(row, grid->mouseCol());
  QStringList items{QStringLiteral("Add item")};
  if (row > 0) items << QStringLiteral("Remove item");
  const QString choice = core::PopupMenuHost(grid->window(), items);
  if (choice == QLatin1String("Add item"))
    EditGridRow(QStringLiteral("add"), grid, twin, changeCountBox, toolbar);
  else if (choice == QLatin1String("Remove item"))
    EditGridRow(QStringLiteral("delete"), grid, twin, changeCountBox, toolbar);
}

}  // namespace tarvik::editors
