// The index editor's window: its two pages, the storage-type switch that
// shows the storage frame or the Partition tab, Unlimited against Max
// Extents, and the locks by mode.

#include "editors/storage/frm_index.h"

#include <QFrame>

#include "core/globals.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/editor_request.h"
#include "editors/storage/frm_cluster.h"
#include "editors/framework/field_layout.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

// These three names are both the items of cboStorageType and the values SwitchStorageType compares
// with, so the list and the switch cannot drift apart.
const QString kNormal = QStringLiteral("NORMAL");
const QString kPartition = QStringLiteral("PARTITION");
const QString kTemporary = QStringLiteral("TEMPORARY");
// Names the Partition page in AddPage and the tab in addTab, removeTab and selectedKey; a
// different spelling in one of them would break the match.
const QString kPartitionKey = QStringLiteral("partition");

// A row's position in the table below is its grid column number, so FillPartitions, which writes
// by number, depends on the order.
struct PartitionColumn {
  const char* header;
  int width;
};
// Columns 4 to 13 hold the partition's attributes, hidden.
constexpr PartitionColumn kPartitionColumns[] = {
    {"", 300},           {"Name", 1500},       {"Values", 1500},         {"Storage", 3000},
    {"Tablespace", 960}, {"PCT Free", 960},    {"Initial Trans", 960},   {"Max Trans", 960},
    {"Initial Extent", 960}, {"Next Extent", 960}, {"Min Extents", 960}, {"Max Extents", 960},
    {"PCT Increase", 960},   {"PCT Used", 960},
};
constexpr int kFirstHiddenColumn = 4;

}  // namespace

// Order matters here. The General page has to exist before the storage frame is placed on it, the
// grid and its twin before AddPage takes them, and chkUnlimited before its signal is connected.
// Partition is added second, which makes it the page 2 that LayoutKindPages asks for.
frmIndex::frmIndex(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("INDEX"), QStringLiteral("Index"), QString(), QString(), /*references=*/false},
                     request, parent) {
  QWidget* general = BuildGeneralPage();
  BuildStorageFrame(general);
  BuildPartitionGrid();
  AddPage(kPartitionKey, QStringLiteral("Partition "), fgPart, fgPartBack);
  connect(chkUnlimited, &ui::CheckBox::Click, this, &frmIndex::ToggleUnlimited);
}

QWidget* frmIndex::BuildGeneralPage() {
  QWidget* page = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  cboOwner = NewComboBox("cboOwner");
  txtName = NewTextBox("txtName");
  cboTableOwner = NewComboBox("cboTableOwner");
  cboObjectType = NewDropDownList("cboObjectType", {QStringLiteral("TABLE"), QStringLiteral("CLUSTER")});
  cboTableName = NewComboBox("cboTableName");
  // LoadFields picks the entry by the text the index query returns, so these spellings have to
  // match the query's INDEX_TYPE values.
  cboIndexType = NewDropDownList("cboIndexType", {QStringLiteral("IOT - TOP"), QStringLiteral("PRIMARY"),
                                                  QStringLiteral("UNIQUE"), QStringLiteral("BITMAP"), kNormal});
  txtColumn = NewTextBox("txtColumn");
  cboStorageType = NewDropDownList("cboStorageType", {kNormal, kPartition, kTemporary});
  PlaceField(page, QStringLiteral("Owner"), cboOwner, 1380, 270, 3000);
  PlaceField(page, QStringLiteral("Name"), txtName, 1380, 630, 3000);
  PlaceField(page, QStringLiteral("Table Owner"), cboTableOwner, 1380, 1110, 3000);
  PlaceField(page, QStringLiteral("Object Type"), cboObjectType, 5850, 1110, 1200);
  PlaceField(page, QStringLiteral("Table Name"), cboTableName, 1380, 1470, 3000);
  PlaceField(page, QStringLiteral("Index Type"), cboIndexType, 5850, 1470, 1200);
  PlaceField(page, QStringLiteral("Index Columns"), txtColumn, 1380, 1830, 5370);
  PlaceField(page, QStringLiteral("Storage Type"), cboStorageType, 1380, 2280, 3000);
  // The switch runs before the storage type's count.
  connect(cboStorageType, &ui::ComboBox::Click, this, &frmIndex::SwitchStorageType);
  // Qt calls slots in the order they were connected, so the connect above has to stay ahead of
  // this block of AddField calls.
  AddField(cboOwner, FieldLock::CreateOnly);
  AddField(txtName, FieldLock::CreateOnly);
  for (ui::ComboBox* combo : {cboTableOwner, cboTableName, cboObjectType, cboIndexType, cboStorageType})
    AddField(combo, FieldLock::CreateOnly);
  AddField(txtColumn, FieldLock::CreateOnly);
  return page;
}

void frmIndex::BuildStorageFrame(QWidget* page) {
  fraStorage = new QFrame(page);
  fraStorage->setObjectName(QStringLiteral("fraStorage"));
  ui::Twips::setGeometry(fraStorage, 90, 2580, 6990, 2100);
  NewStorageFields(Storage(), "", /*limited=*/false);
  PlaceSpaceColumn(fraStorage, Storage(), 1200, 240, 900);
  PlaceExtentColumn(fraStorage, Storage(), 4890, 240);
  // A plain ALTER INDEX cannot change INITIAL or MINEXTENTS of an existing index, so both can be
  // entered only for a new one.
  for (ui::TextBox* box : {txtInitialExtent, txtMinExtents}) AddField(box, FieldLock::CreateOnly);
  AddField(cboTablespace, FieldLock::CreateOnly);
  for (ui::TextBox* box : {txtPctFree, txtIniTrans, txtMaxTrans, txtNextExtent, txtMaxExtents, txtPctIncrease})
    AddField(box, FieldLock::Editable);
  // Unlimited counts only through Max Extents (ToggleUnlimited); the mode
  // locks it in ApplyEditMode.
}

void frmIndex::BuildPartitionGrid() {
  fgPart = new ui::FlexGrid;
  fgPart->setObjectName(QStringLiteral("fgPart"));
  fgPartBack = new ui::FlexGridData(this);
  fgPartBack->setObjectName(QStringLiteral("fgPartBack"));
  // The table gives 14 columns: 0 for the row marker, 1 to 12 for the loaded partition values and
  // 13 for PCT Used.
  const int cols = int(std::size(kPartitionColumns));
  fgPart->setCols(cols);
  // Only the header row exists at first; FillPartitions goes back to this one row before it
  // appends, so a reload does not pile up rows.
  fgPart->setRows(1);
  fgPart->setFixedRows(1);
  fgPart->setFixedCols(1);
  for (int c = 0; c < cols; ++c) {
    fgPart->setTextMatrix(0, c, QString::fromUtf8(kPartitionColumns[c].header));
    fgPart->setColWidth(c, kPartitionColumns[c].width);
    // Columns 0 to 3 stay in view. A hidden column still holds its text and is read and written by
    // number like the others.
    fgPart->setColHidden(c, c >= kFirstHiddenColumn);
  }
  fgPart->setEditable(ui::flexEDKbdMouse);
  // Gives the twin the same shape and headers from the start; LoadFields copies again once the
  // partitions are in.
  CopyGrid(fgPart, fgPartBack);
  UsePrivilegeGridHandlers(fgPart, fgPartBack);
}

// ---- the storage type and Unlimited ----

void frmIndex::SwitchStorageType() {
  // NORMAL shows the frame without the tab, TEMPORARY shows neither and PARTITION shows the tab
  // without the frame. Other text, an empty one included, leaves both as they are.
  const QString type = cboStorageType->text();
  // General is the only other tab, so a count of 2 means the Partition tab is in the strip.
  // Another page would break this test.
  const bool tab = tabObject->count() == 2;
  if (type == kNormal || type == kTemporary) {
    fraStorage->setVisible(type == kNormal);
    if (tab) {
      // The page of a removed tab must not stay in front.
      if (tabObject->selectedKey() == kPartitionKey) tabObject->select(1);
      tabObject->removeTab(kPartitionKey);
    }
  } else if (type == kPartition) {
    fraStorage->hide();
    // Picking PARTITION again must not add a second tab with the same key.
    if (!tab) tabObject->addTab(kPartitionKey, QStringLiteral("Partition"), 2);
  }
}

void frmIndex::ToggleUnlimited() {
  if (chkUnlimited->value() == 1) {
    // The old text is taken before the field is emptied, because the count needs both sides of the
    // change. The field has to be empty for Unlimited to take effect: CreateStorageItems prefers a
    // number in it to the ticked box.
    QString before = txtMaxExtents->text();
    TrackChangeCount(txtChangeCnt, txtMaxExtents->tag(), before, QString());
    txtMaxExtents->setText(QString());  // counts again, against FocusValue
    core::SetControlReadOnly(txtMaxExtents, true);
  } else {
    // Clearing the box does not bring back the number that was there, and in View mode the field
    // stays locked.
    core::SetControlReadOnly(txtMaxExtents, Mode() == EditorMode::View);
  }
}

// ---- mode and layout ----

void frmIndex::ApplyEditMode() {
  // The base class applies the mode first; the lines below add what it is not told about, as
  // chkUnlimited is never passed to AddField.
  EditorSkeleton::ApplyEditMode();
  const bool view = Mode() == EditorMode::View;
  core::SetControlReadOnly(chkUnlimited, view);
  fgPart->setBackColor(ui::vbColor(view ? ui::vbGrey : ui::vbWindowBackground));
}

void frmIndex::LayoutKindPages() {
  const QWidget* page = fraBorder(2);
  // Leaves a margin of 60 twips on each side: a page 7200 wide gets a grid 7080 wide.
  ui::Twips::setGeometry(fgPart, 60, 60, ui::Twips::width(page) - 120, ui::Twips::height(page) - 120);
}

// The cluster editor is registered here as well, which is why its header is included above.
void RegisterStorageWindows() {
  RegisterEditor<frmIndex>(QStringLiteral("frmIndex"));
  RegisterEditor<frmCluster>(QStringLiteral("frmCluster"));
}

}  // namespace tarvik::editors
