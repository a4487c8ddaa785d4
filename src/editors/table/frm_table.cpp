// The table editor's window: its load (the window is filled when it is
// created, not at its first activation), its pages, the lock by mode, the
// fonts and the layout.

#include "editors/table/frm_table.h"

#include <QGroupBox>
#include <QLabel>

#include "core/fonts.h"
#include "core/globals.h"
#include "core/picklists.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/editor_request.h"
#include "editors/framework/metadata_ddl.h"
#include "editors/framework/object_grants.h"
#include "editors/table/table_grids.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;


}  // namespace

frmTable::frmTable(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("TABLE"), QStringLiteral("Table"), kTablePrivilegeList, QString(), true}, request,
                     parent) {
  setObjectName(QStringLiteral("frmTable"));
  BuildGrids();
  BuildGeneralPage(AddPage(QStringLiteral("general"), QStringLiteral(" General ")));
  AddGridPage(QStringLiteral("column"), QStringLiteral(" Columns "), fgCol, fgColBack);
  BuildConstraintPage(AddPage(QStringLiteral("constraint"), QStringLiteral(" Constraints "), fgCon, fgConBack));
  AddGridPage(QStringLiteral("index"), QStringLiteral(" Indexes "), fgIdx, fgIdxBack);
  AddPrivilegePage(QStringLiteral("privilege"), QStringLiteral(" Privileges "));
  SetTablePrivilegeGridLayout(fgPriv);
  AddReferencePage(QStringLiteral("reference"), QStringLiteral(" References "));
  AddGridPage(QStringLiteral("trigger"), QStringLiteral(" Trigger "), fgTrigger, nullptr);
  // The Partition page exists from the start, its tab only while the kind
  // is Partition; its rows come and go through its own popup.
  AddGridPage(QStringLiteral("partition"), QStringLiteral("Partition"), fgPart, nullptr);
  tabObject->removeTab(QStringLiteral("partition"));
  ConnectGridEvents();

  ApplyFonts();
  const QColor back = ui::vbColor(Mode() == EditorMode::View ? ui::vbGrey : ui::vbWindowBackground);
  for (ui::FlexGrid* grid : {fgCol, fgClusterColumn, fgClusterTable, fgCon, fgConRef, fgIdx, fgPriv, fgPart, fgTrigger})
    grid->setBackColor(back);
  lvwRef->setBackColor(back);
  lvwRefBy->setBackColor(back);
  for (ui::FlexGrid* grid : {fgCol, fgCon, fgIdx, fgPriv, fgPart}) grid->setEditable(ui::flexEDKbdMouse);
  // As designed: their flag cells and the trigger body's button open by mouse.
  fgConRef->setEditable(ui::flexEDKbdMouse);
  fgTrigger->setEditable(ui::flexEDKbdMouse);
  fgCol->setRows(2);
  for (ui::FlexGrid* grid : {fgCon, fgConRef, fgIdx, fgPriv, fgTrigger, fgClusterColumn, fgClusterTable})
    grid->setRows(1);
  CopyGrid(fgCol, fgColBack);
  CopyGrid(fgCon, fgConBack);
  CopyGrid(fgIdx, fgIdxBack);
  CopyGrid(fgPriv, fgPrivBack);
  fgPriv->setColComboList(kPrivGrantee, core::GranteeListExcept(ObjectOwner(), ObjectDatabase()));
  fgPriv->setColComboList(kPrivPrivilege, kTablePrivilegeList);

  if (!ObjectName().isEmpty()) {
    setWindowTitle(QStringLiteral("Table : ") + ObjectOwner() + QChar('.') + ObjectName() +
                   core::GetLinkSuffix(ObjectDatabase()));
    Toolbar->setButtonEnabled(QStringLiteral("refresh"), true);
    LoadObject();
  } else {
    setWindowTitle(QStringLiteral("Table : New"));
    Toolbar->setButtonEnabled(QStringLiteral("refresh"), false);
    chkLogging->setValue(1);  // counted like a user's click: a new table starts with one change
    FillTableEditorLists();
    SnapshotLoadedValues();
  }
  ApplyEditMode();
  cboOwner->setText(ObjectOwner());
  txtName->setText(ObjectName());
  ShowTabPage();
}

frmTable::~frmTable() = default;

// A page filled by one grid; given a twin, the toolbar's "add" and
// "delete" act on the grid while the page is shown.
QWidget* frmTable::AddGridPage(const QString& key, const QString& caption, ui::FlexGrid* grid,
                               ui::FlexGridData* twin) {
  QWidget* page = AddPage(key, caption, twin ? grid : nullptr, twin);
  grid->setParent(page);
  return page;
}

void frmTable::BuildConstraintPage(QWidget* page) {
  lblCon = new QLabel(QStringLiteral("Constraint"), page);
  lblCon->setObjectName(QStringLiteral("lblCon"));
  lblConRef = new QLabel(QStringLiteral("Reference Constraint"), page);
  lblConRef->setObjectName(QStringLiteral("lblConRef"));
  fgConRef->setParent(page);
  lblLine = new ui::SplitterBar(Qt::Horizontal, page);
  lblLine->setObjectName(QStringLiteral("lblLine"));
  lblLine->setCursor(Qt::SizeVerCursor);
  connect(lblLine, &ui::SplitterBar::DragOver, this, [this](int x, int y) {
    // The bar keeps the pointer while it is dragged; its page stands for
    // the control under it.
    RouteDragOver(lblLine, lblLine->parentWidget(), x, y);
  });
}

// ---- activation, mode and fonts ----

void frmTable::FirstActivate() { ApplyEditMode(); }

void frmTable::ApplyEditMode() {
  EditorSkeleton::ApplyEditMode();
  const bool view = Mode() == EditorMode::View;
  const bool createOrRecreate = Mode() == EditorMode::New || (Mode() == EditorMode::Edit && (chkRecreate->value() != 0 || DropPending()));
  for (QWidget* field : std::initializer_list<QWidget*>{
           cboTablespace, txtInitialExtent, txtMinExtents, txtPctThreshold, txtIncluding, cboCluster, txtClusterColumn,
           cmdClusterColumn, cboPartitionType, txtPartitionColumn, cmdPartitionColumn, txtSubPartitionColumn,
           cmdSubPartitionColumn})
    core::SetControlReadOnly(field, !createOrRecreate);
  core::SetControlReadOnly(cboTableType, Mode() != EditorMode::New);
  // What the ALTER script has no statement for stays locked while the table
  // is altered rather than created: only a CREATE could carry it.
  const bool altered = Mode() == EditorMode::Edit && !createOrRecreate;
  const bool physical = cboTableType->text() == QLatin1String("Normal");
  for (QWidget* field : std::initializer_list<QWidget*>{txtFreelists, txtFreelistGroups, cboBufferPool, chkLogging,
                                                       chkCache, optDelete, optPreserve})
    core::SetControlReadOnly(field, view || altered);
  for (QWidget* field : std::initializer_list<QWidget*>{txtPctFree, txtPctUsed, txtIniTrans, txtMaxTrans,
                                                       txtNextExtent, txtPctIncrease, chkUnlimited})
    core::SetControlReadOnly(field, view || (altered && !physical));
  for (QWidget* field : std::initializer_list<QWidget*>{cboType, cboDefaultDirectory, txtAccessParameter, txtLocation,
                                                       txtRejectLimit})
    core::SetControlReadOnly(field, view || Mode() == EditorMode::Edit);
  core::SetControlReadOnly(chkCompress, view || altered || core::OracleVersion < 10);
  core::SetControlReadOnly(txtMaxExtents, view || (altered && !physical) || chkUnlimited->value() != 0);
  fraRecreate->setVisible(Mode() == EditorMode::Edit);
}

void frmTable::ApplyFonts() {
  for (QWidget* field : std::initializer_list<QWidget*>{
           cboOwner, txtName, txtComment, cboTableType, txtIncluding, txtPctThreshold, cboTablespace, txtPctFree,
           txtPctUsed, txtIniTrans, txtMaxTrans, txtInitialExtent, txtNextExtent, txtMinExtents, txtMaxExtents,
           txtPctIncrease, txtFreelists, txtFreelistGroups, cboBufferPool, cboPartitionType, txtPartitionColumn,
           cboCluster, txtClusterColumn, cboType, cboDefaultDirectory, txtAccessParameter, txtLocation,
           txtRejectLimit})
    core::ApplyFontSetting(field, core::TextFont);
  for (ui::FlexGrid* grid : {fgClusterColumn, fgClusterTable, fgCol, fgCon, fgConRef, fgIdx, fgPriv, fgPart, fgTrigger})
    core::ApplyFontSetting(grid, core::GridFont);
  core::ApplyFontSetting(lvwRef, core::ObjectFont);
  core::ApplyFontSetting(lvwRefBy, core::ObjectFont);
  update();
}

// "apply" follows the count alone (no owner or name test), never during a
// load, and never after a load that stopped half way.
void frmTable::UpdateApplyButton() {
  Toolbar->setButtonEnabled(QStringLiteral("apply"), !loadInProgress_ && !loadFailed_ && ChangeCount() != 0);
}

// ---- layout ----

void frmTable::LayoutKindPages() {
  for (ui::FlexGrid* grid : {fgCol, fgIdx, fgPriv, fgTrigger, fgPart}) {
    const QWidget* page = grid->parentWidget();
    tw::setGeometry(grid, 60, 150, tw::width(page) - 120, tw::height(page) - 210);
  }
  LayoutSplitPanes();
}

void frmTable::LayoutSplitPanes() {
  const QWidget* page = fgCon->parentWidget();
  const double h = tw::height(page), w = tw::width(page);
  if (h <= 0) return;
  double& r = constraintSplitRatio_;
  const auto round5 = [](double v) { return std::round(v * 100000.0) / 100000.0; };
  if (h * r < 390) r = round5(390 / h + 0.000005);
  if ((1 - r) * h < 390) r = round5(1 - 390 / h);
  tw::setGeometry(lblCon, 60, 60, 3000, 240);
  const int split = int(h * r);
  tw::setGeometry(fgCon, 60, 300, int(w) - 120, std::max(0, split - 360));
  tw::setGeometry(lblLine, 0, split - 30, int(w), 60);
  tw::setGeometry(lblConRef, 60, split + 60, 3000, 240);
  tw::setGeometry(fgConRef, 60, 300 + split, int(w) - 120, std::max(0, int((1 - r) * h) - 360));
}

// ---- the toolbar keys the base leaves to the window ----

void frmTable::DispatchKindKey(const QString& key) {
  if (key == QLatin1String("ddl")) GetMetadataDdl(ObjectName(), ObjectType(), ObjectOwner());
}

void RegisterTableWindows() {
  RegisterEditor<frmTable>(QStringLiteral("frmTable"));
}

}  // namespace tarvik::editors
