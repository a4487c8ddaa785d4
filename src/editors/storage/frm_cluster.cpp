// The cluster editor's window: its three pages, the Index/Hash pair,
// Parallel and its degree, the Recreate boxes with the lock classes they
// drive, the two counters and the key-column grid with its own menu.

#include "editors/storage/frm_cluster.h"

#include <QFrame>
#include <QGroupBox>

#include <algorithm>

#include "core/fillers.h"
#include "core/frmmenu.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/metadata_ddl.h"
#include "editors/framework/field_layout.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/frame_caption.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {

constexpr int kRightButton = 2;
const QString kColumnTypes = QStringLiteral("|varchar2()|number|date|clob|blob|long|raw()|long raw|char()");

QGroupBox* NewFrame(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                    int height) {
  auto* frame = new QGroupBox(caption, parent);
  frame->setObjectName(QString::fromLatin1(name));
  ui::Twips::setGeometry(frame, left, top, width, height);
  return frame;
}

// A frame without border or caption that carries one check box.
QFrame* NewBareFrame(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(name));
  ui::Twips::setGeometry(frame, left, top, width, height);
  return frame;
}

}  // namespace

frmCluster::frmCluster(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("CLUSTER"), QStringLiteral("Cluster"), QString(), QString(), /*references=*/true},
                     request, parent) {
  txtIdxChangeCnt = new ui::TextBox(this);
  txtIdxChangeCnt->setObjectName(QStringLiteral("txtIdxChangeCnt"));
  txtIdxChangeCnt->setLocked(true);
  txtIdxChangeCnt->setAlignment(Qt::AlignCenter);
  txtIdxChangeCnt->setText(QStringLiteral("0"));
  ui::Twips::resize(txtIdxChangeCnt, ui::Twips::width(txtChangeCnt), ui::Twips::height(txtChangeCnt));
  txtIdxChangeCnt->hide();
  connect(txtIdxChangeCnt, &ui::TextBox::Change, this, &frmCluster::UpdateApplyButton);
  BuildGeneralPage();
  BuildIndexPage();
  AddReferencePage(QStringLiteral("reference"), QStringLiteral(" References "));
}

void frmCluster::BuildGeneralPage() {
  QWidget* page = AddPage(QStringLiteral("general"), QStringLiteral(" General "));
  cboOwner = NewComboBox("cboOwner");
  txtName = NewTextBox("txtName");
  PlaceField(page, QStringLiteral("Owner"), cboOwner, 810, 270, 2700);
  PlaceField(page, QStringLiteral("Name"), txtName, 810, 630, 2700);
  AddField(cboOwner, FieldLock::CreateOnly);
  AddField(txtName, FieldLock::CreateOnly);
  fraRecreate = NewBareFrame(page, "fraRecreate", 2040, 960, 1500, 255);
  chkRecreate = NewCheckBox("chkRecreate", QStringLiteral("Recreate cluster"));
  PlaceCheckBox(fraRecreate, chkRecreate, 30, 30);
  GrowToHold(fraRecreate, chkRecreate);
  fraRecreate->hide();
  connect(chkRecreate, &ui::CheckBox::Click, this, &frmCluster::ApplyEditMode);
  fraClusterColumn = NewFrame(page, "fraClusterColumn", QStringLiteral("Columns"), 120, 1200, 3420, 1440);
  BuildColumnGrid();
  BuildKindFrames(page);
  BuildStorageFrame(page);
}

void frmCluster::BuildColumnGrid() {
  fgCol = new ui::FlexGrid(fraClusterColumn);
  fgCol->setObjectName(QStringLiteral("fgCol"));
  fgBackCol = new ui::FlexGridData(this);
  fgBackCol->setObjectName(QStringLiteral("fgBackCol"));
  fgCol->setCols(3);
  fgCol->setRows(1);
  fgCol->setFixedRows(1);
  fgCol->setFixedCols(1);
  const std::pair<const char*, int> columns[] = {{"", 300}, {"Name", 1350}, {"Type", 1200}};
  for (int c = 0; c < 3; ++c) {
    fgCol->setTextMatrix(0, c, QString::fromLatin1(columns[c].first));
    fgCol->setColWidth(c, columns[c].second);
  }
  fgCol->setColComboList(2, kColumnTypes);
  // A cell opens only when the handlers below open it.
  fgCol->setEditable(ui::flexEDNone);
  // The grid starts below the frame's caption.
  ui::Twips::setGeometry(fgCol, 180, 300, 3060, 1050);
  CopyGrid(fgCol, fgBackCol);
  connect(fgCol, &ui::FlexGrid::AfterRowColChange, this, [this](int, int, int row, int col) {
    if (columnsEditable_ && row > 0 && col > 0) fgCol->editCell();
  });
  connect(fgCol, &ui::FlexGrid::GotFocus, this, [this] {
    if (!columnsEditable_ || fgCol->row() <= 0 || fgCol->col() <= 0) return;
    RememberCellValue(fgCol, fgCol->row(), fgCol->col());
    fgCol->editCell();
  });
  connect(fgCol, &ui::FlexGrid::BeforeEdit, this, [this](int row, int col, bool* cancel) {
    if (!columnsEditable_) *cancel = true;
    else RememberCellValue(fgCol, row, col);
  });
  connect(fgCol, &ui::FlexGrid::AfterEdit, this, [this](int row, int col) {
    CountChange(txtChangeCnt, fgBackCol->textMatrix(row, col), fgCol->textMatrix(row, col));
  });
  connect(fgCol, &ui::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
    if (button == kRightButton && columnsEditable_) ShowColumnGridPopup();
  });
}

// The pair and Parallel act before their own count (AddField connects the
// count after these handlers), so a click counts the clicked box alone.
void frmCluster::BuildKindFrames(QWidget* page) {
  fraClusterType = NewFrame(page, "fraClusterType", QStringLiteral("      Index         Hash"), 3720, 150, 3420, 1230);
  chkIndex = NewCheckBox("chkIndex", QStringLiteral("Index"));
  chkHash = NewCheckBox("chkHash", QStringLiteral("Hash"));
  // The frame's caption lies under the pair, which carries its words.
  ui::DrawCaptionUnderControls(fraClusterType);
  PlaceCheckBox(page, chkIndex, 3870, 150);
  PlaceCheckBox(page, chkHash, std::max(4680, ui::Twips::left(chkIndex) + ui::Twips::width(chkIndex) + 60), 150);
  txtHashkeys = NewTextBox("txtHashkeys");
  chkSingleTable = NewCheckBox("chkSingleTable", QString());
  txtHashFunction = NewTextBox("txtHashFunction");
  PlaceField(fraClusterType, QStringLiteral("Hashkeys"), txtHashkeys, 1050, 270, 900);
  PlaceField(fraClusterType, QStringLiteral("Single table"), chkSingleTable, 1050, 600, 255);
  PlaceField(fraClusterType, QStringLiteral("Function"), txtHashFunction, 1050, 840, 2220);
  fraProperty = NewFrame(page, "fraProperty", QString(), 3720, 1440, 3420, 1200);
  chkParallel = NewCheckBox("chkParallel", QStringLiteral("Parallel"));
  txtParallel = NewTextBox("txtParallel");
  chkRowDependencies = NewCheckBox("chkRowDependencies", QStringLiteral("Row dependencies"));
  chkCache = NewCheckBox("chkCache", QStringLiteral("Cache"));
  PlaceCheckBox(fraProperty, chkParallel, 690, 263);
  txtParallel->setParent(fraProperty);
  // The degree box stands after the caption of Parallel, its right edge kept.
  const int degreeLeft = std::max(1560, ui::Twips::left(chkParallel) + ui::Twips::width(chkParallel) + 60);
  ui::Twips::setGeometry(txtParallel, degreeLeft, 210, 1560 + 600 - degreeLeft, 315);
  PlaceCheckBox(fraProperty, chkRowDependencies, 690, 570);
  PlaceCheckBox(fraProperty, chkCache, 690, 870);
  connect(chkIndex, &ui::CheckBox::Click, this, &frmCluster::IndexClicked);
  connect(chkHash, &ui::CheckBox::Click, this, &frmCluster::HashClicked);
  connect(chkParallel, &ui::CheckBox::Click, this, &frmCluster::ParallelClicked);
  for (ui::CheckBox* box : {chkIndex, chkHash, chkSingleTable, chkParallel, chkRowDependencies, chkCache})
    AddField(box, FieldLock::Editable);
  for (ui::TextBox* box : {txtHashkeys, txtHashFunction, txtParallel}) AddField(box, FieldLock::Editable);
}

void frmCluster::BuildStorageFrame(QWidget* page) {
  fraStorage = NewFrame(page, "fraStorage", QStringLiteral("Storage"), 120, 2700, 7035, 2070);
  NewStorageFields(ClusterStorage(), "", /*limited=*/true);
  txtSize = NewTextBox("txtSize");
  txtPctUsed = NewTextBox("txtPctUsed", 2);
  PlaceField(fraStorage, QStringLiteral("Tablespace"), cboTablespace, 1110, 210, 2400);
  PlaceField(fraStorage, QStringLiteral("Size"), txtSize, 1110, 570, 900);
  PlaceField(fraStorage, QStringLiteral("Free"), txtPctFree, 1110, 930, 600);
  PlacePercent(fraStorage, txtPctFree);
  PlaceField(fraStorage, QStringLiteral("Used"), txtPctUsed, 1110, 1290, 600);
  PlacePercent(fraStorage, txtPctUsed);
  PlaceField(fraStorage, QStringLiteral("Ini Trans"), txtIniTrans, 1110, 1650, 600);
  PlaceField(fraStorage, QStringLiteral("Max Trans"), txtMaxTrans, 2880, 1620, 600);
  PlaceExtentColumn(fraStorage, ClusterStorage(), 4800, 210);
  AddField(cboTablespace, FieldLock::Editable);
  for (ui::TextBox* box : {txtSize, txtPctFree, txtPctUsed, txtIniTrans, txtMaxTrans, txtInitialExtent, txtNextExtent,
                           txtMinExtents, txtMaxExtents, txtPctIncrease})
    AddField(box, FieldLock::Editable);
  AddField(chkUnlimited, FieldLock::Editable);
}

void frmCluster::BuildIndexPage() {
  QWidget* page = AddPage(QStringLiteral("index"), QStringLiteral(" Index "));
  fraClusterIndex = NewFrame(page, "fraClusterIndex", QStringLiteral("Cluster Index"), 120, 180, 7005, 2760);
  txtIdxName = NewTextBox("txtIdxName");
  NewStorageFields(IndexStorage(), "Idx", /*limited=*/true);
  PlaceField(fraClusterIndex, QStringLiteral("Index Name"), txtIdxName, 1200, 510, 2400);
  fraIdxRecreate = NewBareFrame(fraClusterIndex, "fraIdxRecreate", 3750, 510, 1800, 375);
  chkIdxRecreate = NewCheckBox("chkIdxRecreate", QStringLiteral("Recreate Index"));
  PlaceCheckBox(fraIdxRecreate, chkIdxRecreate, 60, 60);
  fraIdxRecreate->hide();
  connect(chkIdxRecreate, &ui::CheckBox::Click, this, &frmCluster::ApplyEditMode);
  PlaceSpaceColumn(fraClusterIndex, IndexStorage(), 1200, 870, 600);
  PlaceExtentColumn(fraClusterIndex, IndexStorage(), 4890, 870);
  for (ui::TextBox* box : {txtIdxName, txtIdxPctFree, txtIdxIniTrans, txtIdxMaxTrans, txtIdxInitialExtent,
                           txtIdxNextExtent, txtIdxMinExtents, txtIdxMaxExtents, txtIdxPctIncrease}) {
    AddField(box, FieldLock::Editable);
    CountOn(box, txtIdxChangeCnt);
  }
  AddField(cboIdxTablespace, FieldLock::Editable);
  CountOn(cboIdxTablespace, txtIdxChangeCnt);
  AddField(chkIdxUnlimited, FieldLock::Editable);
  CountOn(chkIdxUnlimited, txtIdxChangeCnt);
}

StorageFields frmCluster::IndexStorage() {
  return {cboIdxTablespace, txtIdxPctFree,    txtIdxIniTrans,   txtIdxMaxTrans,  txtIdxInitialExtent,
          txtIdxNextExtent, txtIdxMinExtents, txtIdxMaxExtents, chkIdxUnlimited, txtIdxPctIncrease};
}

// ---- the new window ----

void frmCluster::FirstActivate() {
  EditorSkeleton::FirstActivate();
  if (Mode() != EditorMode::New) return;
  core::FillTablespaceCombo(cboTablespace, QString(), QString());
  core::CopyComboItems(cboTablespace, cboIdxTablespace);
  // Filled lists offer their items; the boxes themselves start empty.
  cboTablespace->setText(QString());
  cboIdxTablespace->setText(QString());
  fgCol->setRows(2);  // one added row, marker empty
  CopyGrid(fgCol, fgBackCol);
  columnsEditable_ = true;
  chkIndex->setValue(1);
  for (ui::CheckBox* box : {chkIndex, chkHash, chkSingleTable, chkUnlimited, chkParallel, chkRowDependencies, chkCache})
    box->setTag(QString::number(box->value()));
  txtChangeCnt->setText(QStringLiteral("0"));
  txtIdxChangeCnt->setText(QStringLiteral("0"));
  ApplyEditMode();
}

// ---- the pair, Parallel ----

void frmCluster::IndexClicked() {
  const bool index = chkIndex->value() == 1;
  chkHash->setValue(index ? 0 : 1);
  for (QWidget* field : std::initializer_list<QWidget*>{txtHashkeys, chkSingleTable, txtHashFunction})
    core::SetControlReadOnly(field, index);
}

void frmCluster::HashClicked() {
  const bool hash = chkHash->value() == 1;
  fraClusterIndex->setEnabled(!hash);
  chkIndex->setValue(hash ? 0 : 1);
}

void frmCluster::ParallelClicked() { core::SetControlReadOnly(txtParallel, chkParallel->value() != 1); }

// ---- locks ----

bool frmCluster::ClusterExists() const { return !ObjectName().isEmpty() && !dropped_; }

bool frmCluster::IndexLoaded() const { return !txtIdxName->tag().isEmpty(); }

void frmCluster::ApplyEditMode() {
  EditorSkeleton::ApplyEditMode();
  const EditorMode mode = Mode();
  const bool view = mode == EditorMode::View;
  const bool recreate = chkRecreate->value() == 1;
  fraRecreate->setVisible(mode == EditorMode::Edit);
  columnsEditable_ = mode == EditorMode::New || recreate;
  const bool createOnly = view || (ClusterExists() && !recreate);
  const bool hash = createOnly || chkHash->value() != 1;
  for (QWidget* field : std::initializer_list<QWidget*>{chkIndex, chkHash, chkRowDependencies, cboTablespace,
                                                        txtInitialExtent, txtMinExtents})
    core::SetControlReadOnly(field, createOnly);
  for (QWidget* field : std::initializer_list<QWidget*>{txtHashkeys, chkSingleTable, txtHashFunction})
    core::SetControlReadOnly(field, hash);
  core::SetControlReadOnly(txtParallel, view || chkParallel->value() != 1);
  for (QWidget* field : std::initializer_list<QWidget*>{
           chkParallel, chkCache, txtSize, txtPctFree, txtPctUsed, txtIniTrans, txtMaxTrans, txtNextExtent,
           txtMaxExtents, chkUnlimited, txtPctIncrease, txtIdxPctFree, txtIdxIniTrans, txtIdxMaxTrans,
           txtIdxNextExtent, txtIdxMaxExtents, chkIdxUnlimited, txtIdxPctIncrease})
    core::SetControlReadOnly(field, view);
  fraIdxRecreate->setVisible(mode == EditorMode::Edit);
  fraIdxRecreate->setEnabled(!recreate);
  const bool indexCreateOnly = view || (IndexLoaded() && !recreate && chkIdxRecreate->value() != 1);
  for (QWidget* field :
       std::initializer_list<QWidget*>{txtIdxName, cboIdxTablespace, txtIdxInitialExtent, txtIdxMinExtents})
    core::SetControlReadOnly(field, indexCreateOnly);
}

void frmCluster::UpdateApplyButton() {
  const bool named = !txtName->text().isEmpty() && !cboOwner->text().isEmpty();
  const bool counted = ChangeCount() > 0 || ChangeCountOf(txtIdxChangeCnt) > 0;
  Toolbar->setButtonEnabled(QStringLiteral("apply"), !LoadFailed() && named && counted);
}

// ---- the key grid ----

void frmCluster::ShowColumnGridPopup() {
  const int row = fgCol->mouseRow();
  if (row > 0) fgCol->setRowCol(row, std::max(fgCol->mouseCol(), 1));
  QStringList items{QStringLiteral("Add item")};
  if (row > 0) items << QStringLiteral("Remove item");
  const QString choice = core::PopupMenuHost(this, items);
  // A cell still open is counted before rows come or go.
  if (fgCol->isEditing()) fgCol->finishEditing(true);
  if (choice == QLatin1String("Add item")) {
    fgCol->setRows(fgCol->rows() + 1);
    fgBackCol->setRows(fgCol->rows());
  } else if (choice == QLatin1String("Remove item")) {
    // The row's own edits go back, its removal counts one.
    int delta = 1;
    for (int col = 1; col <= 2; ++col)
      if (fgCol->textMatrix(row, col) != fgBackCol->textMatrix(row, col)) --delta;
    AddToChangeCount(txtChangeCnt, delta);
    fgBackCol->removeItem(row);
    fgCol->removeItem(row);
  }
}

void frmCluster::DispatchKindKey(const QString& key) {
  if (key == QLatin1String("ddl")) GetMetadataDdl(ObjectName(), ObjectType(), ObjectOwner());
}

// ---- layout ----

void frmCluster::LayoutKindPages() {
  const int right = ui::Twips::width(this) - 120;
  ui::Twips::move(txtIdxChangeCnt, right - ui::Twips::width(txtIdxChangeCnt), 120);
  ui::Twips::move(txtChangeCnt, ui::Twips::left(txtIdxChangeCnt) - 60 - ui::Twips::width(txtChangeCnt), 120);
}

}  // namespace tarvik::editors
