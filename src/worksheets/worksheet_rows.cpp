// Editing the result grid: which cells take edits, the row markers in
// column 0 (the one place the worksheets set them), rows added and
// deleted, and the cell button that shows a long value.

#include "core/frmedit.h"
#include "core/globals.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/toolbar.h"
#include "worksheets/worksheet_window.h"

#include <QPushButton>

namespace tarvik::worksheets {

namespace {
const QString kButtonList = QStringLiteral("...");
}

bool WorksheetWindow::rowMarked(int row, const QString& marker) const { return fg_->textMatrix(row, 0) == marker; }

// Cells with a "..." button always open, so the button works in and out of
// edit mode; other cells only in edit mode, never the marker, bookmark and
// row number.
void WorksheetWindow::fg_BeforeEdit(int, int col, bool* cancel) {
  if (fg_->colComboList(col) == kButtonList) return;
  if (!editMode() || col <= 2) *cancel = true;
}

void WorksheetWindow::fg_ChangeEdit() {
  setButtonEnabled(QStringLiteral("change"), true);
  const int row = fg_->row();
  if (row < 1) return;
  if (rowMarked(row, core::RowStateNew)) {
    fg_->setTextMatrix(row, 0, core::RowStateInserted);
  } else if (rowMarked(row, core::RowStateUnchanged)) {
    fg_->setTextMatrix(row, 0, core::RowStateChanged);
  }
}

// The cell's text in the value viewer, read-only; nothing comes back.
void WorksheetWindow::CellButtonClick(int row, int col) {
  core::ValueEditorText = fg_->textMatrix(row, col);
  core::frmEdit* viewer = core::SharedValueViewer();
  viewer->cmdOK->hide();
  core::ShowSharedValueViewer();
}

// An empty row at the bottom; its empty marker is RowStateNew. The current
// row stays where it is.
void WorksheetWindow::AddResultRow() {
  if (fg_->isEditing()) fg_->finishEditing(true);
  fg_->setRows(fg_->rows() + 1);
}

// An added row goes at once; a fetched one is marked deleted and hidden
// until a post. The current row moves to the next visible row, else the
// nearest visible one above.
void WorksheetWindow::DeleteResultRow() {
  if (fg_->isEditing()) fg_->finishEditing(true);
  const int r = fg_->row();
  if (r < 1 || r >= fg_->rows() || fg_->rowHidden(r)) return;
  int from = r + 1;
  if (rowMarked(r, core::RowStateInserted) || rowMarked(r, core::RowStateNew)) {
    fg_->removeItem(r);
    from = r;
  } else if (rowMarked(r, core::RowStateChanged) || rowMarked(r, core::RowStateUnchanged)) {
    fg_->setTextMatrix(r, 0, core::RowStateDeleted);
    fg_->setRowHidden(r, true);
    setButtonEnabled(QStringLiteral("change"), true);
  } else {
    return;
  }
  for (int i = from; i < fg_->rows(); ++i) {
    if (!fg_->rowHidden(i)) {
      fg_->setRow(i);
      return;
    }
  }
  for (int i = std::min(from, fg_->rows()) - 1; i >= 1; --i) {
    if (!fg_->rowHidden(i)) {
      fg_->setRow(i);
      return;
    }
  }
}

// After a successful post: the posted rows are plain fetched rows again and
// the deleted ones leave the grid.
void WorksheetWindow::ResetPostedRows() {
  for (int r = fg_->rows() - 1; r >= 1; --r) {
    if (rowMarked(r, core::RowStateInserted) || rowMarked(r, core::RowStateChanged)) {
      fg_->setTextMatrix(r, 0, core::RowStateUnchanged);
    } else if (rowMarked(r, core::RowStateDeleted)) {
      fg_->removeItem(r);
    }
  }
}

}  // namespace tarvik::worksheets
