// The Privileges page (the object's grants in fgPriv, the grants as loaded
// in its twin) and the References page (what the object depends on, what
// depends on it, and the splitter between the two lists).

#include <QLabel>

#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/dependency_panes.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/object_grants.h"
#include "editors/framework/object_popup.h"
#include "editors/skeleton/editor_skeleton.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

constexpr int kRightButton = 2;  // as the MouseDown handlers get it

}  // namespace

// The grid starts without a parent and the twin is owned by the window. AddPage must come after
// both exist, since it moves the grid into the page's frame and records the pair as the page's
// grid and twin.
void EditorSkeleton::AddPrivilegePage(const QString& key, const QString& caption) {
  fgPriv = new ui::FlexGrid;
  fgPriv->setObjectName(QStringLiteral("fgPriv"));
  fgPrivBack = new ui::FlexGridData(this);
  fgPrivBack->setObjectName(QStringLiteral("fgPrivBack"));
  SetPrivilegeGridLayout(fgPriv);
  fgPriv->setEditable(ui::flexEDKbdMouse);
  AddPage(key, caption, fgPriv, fgPrivBack);
  // The guard runs before an edit and remembers the cell's value; the count runs after it. Both
  // work on the same grid and twin, so the two connections belong together.
  connect(fgPriv, &ui::FlexGrid::BeforeEdit, this, &EditorSkeleton::GuardPrivilegeEdit);
  connect(fgPriv, &ui::FlexGrid::AfterEdit, this, &EditorSkeleton::CountPrivilegeEdit);
  connect(fgPriv, &ui::FlexGrid::MouseDown, this, &EditorSkeleton::ShowPrivilegePopup);
  connect(fgPriv, &ui::FlexGrid::AfterRowColChange, this, &EditorSkeleton::TrackPrivilegeRow);
}

// No grid is handed to AddPage, so this page has none. The controls are children of the page but
// get no position here; LayoutReferencePage places them.
void EditorSkeleton::AddReferencePage(const QString& key, const QString& caption) {
  QWidget* page = AddPage(key, caption);
  lblRef = new QLabel(QStringLiteral("References"), page);
  lblRef->setObjectName(QStringLiteral("lblRef"));
  lblRefBy = new QLabel(QStringLiteral("Referenced by"), page);
  lblRefBy->setObjectName(QStringLiteral("lblRefBy"));
  // The captions are one line of their text high, above the lists.
  lblRef->adjustSize();
  lblRefBy->adjustSize();
  for (ui::ListView** list : {&lvwRef, &lvwRefBy}) {
    *list = new ui::ListView(page);
    (*list)->setSmallIcons(&ui::ImageList1());
    (*list)->setBackColor(ui::vbColor(mode_ == EditorMode::View ? ui::vbGrey : ui::vbWindowBackground));
    // The handler keeps the list itself, so ShowReferenceMenu serves both lists and knows which
    // one was clicked.
    ui::ListView* self = *list;
    connect(self, &ui::ListView::MouseDown, this,
            [this, self](int button, int shift, int x, int y) { ShowReferenceMenu(self, button, shift, x, y); });
  }
  lvwRef->setObjectName(QStringLiteral("lvwRef"));
  lvwRefBy->setObjectName(QStringLiteral("lvwRefBy"));
  lblLineX = new ui::SplitterBar(Qt::Vertical, page);
  lblLineX->setObjectName(QStringLiteral("lblLineX"));
  lblLineX->setCursor(Qt::SizeHorCursor);
  connect(lblLineX, &ui::SplitterBar::DragOver, this, &EditorSkeleton::ForwardDragOver);
}

void EditorSkeleton::MoveDependencySplitter(double ratio) {
  // Stored before the layout, which reads it, and kept so that later window resizes hold the same
  // split.
  splitRatio_ = ratio;
  LayoutReferencePage();
}

void EditorSkeleton::LayoutReferencePage() {
  // LayoutEditorForm calls this for every kind, also those without a References page. The controls
  // of that page are made together, so lvwRef stands for them all; fraBorder(1) would throw on an
  // empty page list.
  if (!lvwRef || pages_.empty()) return;
  // All pages get the same geometry in LayoutEditorForm, so the first page's frame has the size of
  // the References page wherever its tab stands.
  const DependencyPanes panes{fraBorder(1), lblRef, lvwRef, lblLineX, lvwRefBy, lblRefBy};
  LayoutDependencyPanes(panes, splitRatio_);
}

// ---- fgPriv ----

// Outside mode "view", the check boxes of a loaded row and every cell but
// the grantor of an added row; the grantee and privilege of a loaded row
// name the grant its REVOKE takes back, so they never change.
void EditorSkeleton::GuardPrivilegeEdit(int row, int col, bool* cancel) {
  GuardGridEdit(fgPriv, fgPrivBack, row, col, cancel);
}

void EditorSkeleton::CountPrivilegeEdit(int row, int col) { CountCellEdit(fgPriv, fgPrivBack, row, col); }

void EditorSkeleton::ShowPrivilegePopup(int button, int /*shift*/, int /*x*/, int /*y*/) {
  ShowGridPopup(fgPriv, fgPrivBack, button);
}

void EditorSkeleton::TrackPrivilegeRow(int /*oldRow*/, int /*oldCol*/, int newRow, int /*newCol*/) {
  const Page* page = SelectedPage();
  // The "delete" button is shared by the pages, so a row change in fgPriv must not touch it while
  // another page is shown.
  if (mode_ == EditorMode::View || !page || page->grid != fgPriv) return;
  // Row 0 is the header; the test before RowDeletable keeps that row from being asked about.
  Toolbar->setButtonEnabled(QStringLiteral("delete"), newRow > 0 && RowDeletable(fgPriv, newRow));
}

// The handlers hold both pointers, so the twin must live as long as the grid can send signals. Row
// tracking is not connected here: the "delete" button does not follow such a grid's current row by
// itself.
void EditorSkeleton::UsePrivilegeGridHandlers(ui::FlexGrid* grid, ui::FlexGridData* twin) {
  connect(grid, &ui::FlexGrid::BeforeEdit, this,
          [this, grid, twin](int row, int col, bool* cancel) { GuardGridEdit(grid, twin, row, col, cancel); });
  connect(grid, &ui::FlexGrid::AfterEdit, this,
          [this, grid, twin](int row, int col) { CountCellEdit(grid, twin, row, col); });
  connect(grid, &ui::FlexGrid::MouseDown, this,
          [this, grid, twin](int button, int, int, int) { ShowGridPopup(grid, twin, button); });
}

void EditorSkeleton::GuardGridEdit(ui::FlexGrid* grid, ui::FlexGridData* twin, int row, int col, bool* cancel) {
  // The range is tested before the twin is read. A row past the twin's last one has no loaded
  // counterpart and so counts as added.
  const bool loaded =
      row >= 1 && row < twin->rows() && twin->textMatrix(row, kPrivMarker) == core::RowStateUnchanged;
  // The tests rely on column order: columns up to the grantor are closed in every row, those up to
  // the privilege in loaded rows too. Moving a column changes what is locked.
  if (mode_ == EditorMode::View || row < 1 || col <= kPrivGrantor || (loaded && col <= kPrivPrivilege)) {
    *cancel = true;
    return;
  }
  // Reached by permitted edits only; a cancelled one leaves the remembered value as it was.
  RememberCellValue(grid, row, col);
}

void EditorSkeleton::ShowGridPopup(ui::FlexGrid* grid, ui::FlexGridData* twin, int button) {
  if (mode_ == EditorMode::View || button != kRightButton) return;
  ShowGridRowPopupMenu(grid, twin, txtChangeCnt);
}

// ---- the dependency lists ----

void EditorSkeleton::ShowReferenceMenu(ui::ListView* list, int button, int /*shift*/, int x, int y) {
  if (button != kRightButton) return;
  ui::ListItem* item = list->hitTest(x, y);
  if (!item) return;
  // The menu is handed the list alone, so the clicked item becomes the selected one first. A click
  // on empty space has already returned.
  list->setSelectedItem(item);
  ShowObjectPopupMenu(list);
}

void EditorSkeleton::FillReferencesFrom(const QString& sql, const std::vector<std::pair<QString, QString>>& binds,
                                        const QString& database, ui::ListView* list) {
  // lvwRef is null until AddReferencePage ran, so a kind without that page must pass its own list.
  if (!list) list = lvwRef;
  // Cleared before the query runs, so a query that fails leaves an empty list and not the rows of
  // an earlier load.
  list->removeAll();
  ado::Recordset rs;
  try {
    rs = core::RunBoundQuery(sql, binds);
    while (!rs.Eof()) {
      const QString type = core::FieldText(rs.Fields(3));
      const bool invalid = core::FieldText(rs.Fields(4)) == QLatin1String("INVALID");
      // With database "DB1", id 42, owner SCOTT and name EMP the key is "DB1\42" and the text
      // "SCOTT.EMP" plus the link suffix.
      ui::ListItem* item = list->add(
          database + QChar('\\') + core::FieldText(rs.Fields(0)),
          core::FieldText(rs.Fields(1)) + QChar('.') + core::FieldText(rs.Fields(2)) + core::GetLinkSuffix(database),
          ui::TypeIconKey(type, invalid));
      item->setTag(type);
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception& e) {
    // The failure ends here: a load that calls this goes on and is not marked as failed.
    core::CloseQuietly(rs);
    core::ShowPlainBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::editors
