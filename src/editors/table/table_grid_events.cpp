// Which grid event goes where: the right-button menus and the upkeep of
// "delete" as the current row moves.

#include "core/globals.h"
#include "editors/framework/edit_tracking.h"
#include "editors/table/frm_table.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"

namespace tarvik::editors {

namespace {

constexpr int kRightButton = 2;

}  // namespace

void frmTable::ConnectGridEvents() {
  const auto popup = [this](ui::FlexGrid* grid, ui::FlexGridData* twin, const QString& word, bool whileApplyShown) {
    connect(grid, &ui::FlexGrid::MouseDown, this, [=, this](int button, int, int, int) {
      if (button != kRightButton) return;
      const bool allowed = whileApplyShown ? Toolbar->buttonVisible(QStringLiteral("apply"))
                                           : Mode() != EditorMode::View;
      if (allowed) ShowTableGridPopup(grid, twin, word);
    });
  };
  popup(fgCol, fgColBack, QStringLiteral("Column"), false);
  popup(fgCon, fgConBack, QStringLiteral("Constraint"), true);
  popup(fgIdx, fgIdxBack, QStringLiteral("Index"), true);
  connect(fgPart, &ui::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
    if (button == kRightButton && PartitionsEditable()) ShowGridRowPopupMenu(fgPart, fgPartBack, txtChangeCnt);
  });

  connect(fgCol, &ui::FlexGrid::BeforeEdit, this, &frmTable::fgCol_BeforeEdit);
  connect(fgCol, &ui::FlexGrid::AfterEdit, this, &frmTable::fgCol_AfterEdit);
  connect(fgCon, &ui::FlexGrid::BeforeEdit, this, &frmTable::fgCon_BeforeEdit);
  connect(fgCon, &ui::FlexGrid::AfterEdit, this, &frmTable::fgCon_AfterEdit);
  connect(fgCon, &ui::FlexGrid::BeforeRowColChange, this, [this] { fgCon->setComboList(QString()); });
  connect(fgCon, &ui::FlexGrid::AfterRowColChange, this, &frmTable::fgCon_AfterRowColChange);
  connect(fgCon, &ui::FlexGrid::CellButtonClick, this, &frmTable::fgCon_CellButtonClick);
  connect(fgCon, &ui::FlexGrid::GotFocus, this, [this] {
    if (Toolbar->buttonVisible(QStringLiteral("apply")) && fgCon->row() > 0 && fgCon->col() > 0)
      RememberCellValue(fgCon, fgCon->row(), fgCon->col());
  });
  connect(fgConRef, &ui::FlexGrid::BeforeEdit, this, &frmTable::fgConRef_BeforeEdit);
  connect(fgIdx, &ui::FlexGrid::BeforeEdit, this, &frmTable::fgIdx_BeforeEdit);
  connect(fgIdx, &ui::FlexGrid::AfterEdit, this, &frmTable::fgIdx_AfterEdit);
  connect(fgIdx, &ui::FlexGrid::CellButtonClick, this, &frmTable::fgIdx_CellButtonClick);
  connect(fgPart, &ui::FlexGrid::BeforeEdit, this, &frmTable::fgPart_BeforeEdit);
  connect(fgPart, &ui::FlexGrid::AfterEdit, this, &frmTable::fgPart_AfterEdit);
  connect(fgPart, &ui::FlexGrid::CellButtonClick, this, &frmTable::fgPart_CellButtonClick);
  connect(fgTrigger, &ui::FlexGrid::BeforeEdit, this, &frmTable::fgTrigger_BeforeEdit);
  connect(fgTrigger, &ui::FlexGrid::CellButtonClick, this, &frmTable::fgTrigger_CellButtonClick);

  const auto deleteUpkeep = [this](ui::FlexGrid* grid, const QString& tab) {
    connect(grid, &ui::FlexGrid::AfterRowColChange, this, [=, this](int, int, int newRow, int) {
      if (grid == fgIdx && newRow <= 0) Toolbar->setButtonEnabled(QStringLiteral("delete"), false);
      if (Mode() == EditorMode::View || tabObject->selectedKey() != tab) return;
      Toolbar->setButtonEnabled(QStringLiteral("delete"), newRow > 0 && RowDeletable(grid, newRow));
    });
  };
  deleteUpkeep(fgCol, QStringLiteral("column"));
  deleteUpkeep(fgCon, QStringLiteral("constraint"));
  deleteUpkeep(fgIdx, QStringLiteral("index"));
  deleteUpkeep(fgPriv, QStringLiteral("privilege"));
}

}  // namespace tarvik::editors
