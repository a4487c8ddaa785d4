// The General page: its fields and the five kind frames, the kind switch,
// the cluster lookup, Unlimited, the lists and the snapshot of the loaded
// values.

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "core/fillers.h"
#include "core/frmedit.h"
#include "core/globals.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "editors/table/frm_table.h"
#include "editors/table/table_grids.h"
#include "editors/table/table_queries.h"
#include "platform/ado/recordset.h"
#include "platform/ui/caption_level.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/frame_caption.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

constexpr int kTextHeight = 300;
constexpr int kComboHeight = 315;
constexpr int kF1 = 112;

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

ui::TextBox* NewText(const char* name) { return Named(new ui::TextBox, name); }
ui::ComboBox* NewCombo(const char* name, int style) {
  auto* combo = Named(new ui::ComboBox, name);
  combo->setStyle(style);
  return combo;
}
ui::CheckBox* NewCheck(const char* name) { return Named(new ui::CheckBox, name); }

QGroupBox* NewFrame(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                    int height) {
  auto* frame = Named(new QGroupBox(caption, parent), name);
  tw::setGeometry(frame, left, top, width, height);
  return frame;
}

// Grows a frame to hold a control placed in it, with a margin.
void GrowToHold(QWidget* frame, QWidget* control) {
  tw::resize(frame, std::max(tw::width(frame), tw::left(control) + tw::width(control) + 60), tw::height(frame));
}

// A field at its place in `parent`, its caption ending just before it. A
// caption wider than the room before the field pushes the field's left
// edge, never its right one, so the next field stays clear.
void Place(QWidget* parent, const QString& caption, QWidget* field, int left, int top, int width,
           int height = kTextHeight, int minLeft = 30) {
  field->setParent(parent);
  int fieldLeft = left;
  if (!caption.isEmpty()) {
    auto* label = new QLabel(caption, parent);
    fieldLeft = tw::placeLabelBefore(label, left, top + 30, left, minLeft);
    tw::setGeometry(field, fieldLeft, top, std::max(width - (fieldLeft - left), 195), height);
    ui::LevelWithField(label, field);
    return;
  }
  tw::setGeometry(field, fieldLeft, top, std::max(width - (fieldLeft - left), 195), height);
}

// A "%" after a field, as wide as its text.
void Percent(QWidget* parent, QWidget* field) {
  auto* label = new QLabel(QStringLiteral("%"), parent);
  label->adjustSize();
  tw::move(label, tw::left(field) + tw::width(field) + 45, tw::top(field) + 30);
  ui::LevelWithField(label, field);
}

QPushButton* NewButton(QWidget* parent, const char* name, int left, int top) {
  auto* button = Named(new QPushButton(QStringLiteral("..."), parent), name);
  tw::setGeometry(button, left, top, 300, kTextHeight);
  return button;
}

// A caption above a display grid.
void Heading(QWidget* parent, const QString& caption, int left, int top) {
  auto* label = new QLabel(caption, parent);
  tw::setGeometry(label, left, top, 2400, 240);
}

}  // namespace

// ---- building the page ----

void frmTable::BuildGeneralPage(QWidget* page) {
  AddOwnerAndName(page, 240, 600);
  tw::setGeometry(cboOwner, 990, 240, 2700, kComboHeight);
  tw::setGeometry(txtName, 990, 600, 2700, kTextHeight);
  tw::setGeometry(lblTitle(0), 0, 300, 900, 240);
  tw::setGeometry(lblTitle(1), 0, 660, 900, 240);
  ui::LevelWithField(lblTitle(0), cboOwner);
  ui::LevelWithField(lblTitle(1), txtName);
  txtComment = NewText("txtComment");
  Place(page, QStringLiteral("Comment"), txtComment, 990, 960, 6000);
  AddField(txtComment, FieldLock::Editable);
  connect(txtComment, &ui::TextBox::KeyDown, this, [this](int* keyCode, int) {
    if (*keyCode == kF1) core::EditInValueEditor(txtComment, ObjectName() + QStringLiteral(" Table Comment"));
  });

  fraRecreate = NewFrame(page, "fraRecreate", QStringLiteral("      Recreate table"), 3900, 150, 3210, 735);
  chkRecreate = NewCheck("chkRecreate");
  chkRecreate->setParent(fraRecreate);
  tw::setGeometry(chkRecreate, 150, 0, 195, 195);
  ui::PlaceOverCaptionBlanks(fraRecreate, chkRecreate);
  for (const auto& [text, top] : {std::pair{"Warring: this will delete all data,", 240},
                                  std::pair{"triggers, and foreign key references", 450}}) {
    auto* warning = new QLabel(QString::fromLatin1(text), fraRecreate);
    tw::setGeometry(warning, 180, top, tw::toTwips(warning->sizeHint().width()), 210);
    // The frame grows to hold its lines in the font used.
    tw::resize(fraRecreate, std::max(tw::width(fraRecreate), 180 + tw::width(warning) + 60), tw::height(fraRecreate));
  }
  connect(chkRecreate, &ui::CheckBox::Click, this, &frmTable::chkRecreate_Click);

  BuildKindFrames(page);
  cboTableType = NewCombo("cboTableType", ui::vbComboList);
  for (const QString& kind : TableKinds) cboTableType->addItem(kind);
  cboTableType->setCurrentIndex(-1);
  Place(page, QStringLiteral("Type"), cboTableType, 990, 1410, 2700, kComboHeight);
  cboTableType->raise();  // it lies on the caption line of the kind frames
  connect(cboTableType, &ui::ComboBox::Click, this, &frmTable::cboTableType_Click);
}

void frmTable::BuildKindFrames(QWidget* page) {
  const QString caption = QStringLiteral("      Type  ");
  fraPhysical = NewFrame(page, "fraPhysical", caption, 120, 1470, 6990, 3270);
  fraCluster = NewFrame(page, "fraCluster", caption, 120, 1470, 6990, 3270);
  fraTemporary = NewFrame(page, "fraTemporary", caption, 120, 1470, 6990, 3270);
  fraPartition = NewFrame(page, "fraPartition", caption, 120, 1470, 6990, 3270);
  fraExternal = NewFrame(page, "fraExternal", caption, 120, 1470, 6990, 3270);
  kindFrames_[0] = fraPhysical;
  kindFrames_[1] = fraCluster;
  kindFrames_[2] = fraTemporary;
  kindFrames_[3] = fraPartition;
  kindFrames_[4] = fraExternal;
  // Their caption lies under the kind combo and its "Type" label.
  for (QGroupBox* frame : kindFrames_) {
    ui::DrawCaptionUnderControls(frame);
    frame->hide();
  }
  BuildPhysicalFrame(fraPhysical);

  cboCluster = NewCombo("cboCluster", ui::vbComboDropdown);
  Heading(fraCluster, QStringLiteral("Cluster Name"), 360, 420);
  Place(fraCluster, QString(), cboCluster, 360, 660, 2820, kComboHeight);
  txtClusterColumn = NewText("txtClusterColumn");
  Heading(fraCluster, QStringLiteral("Table Columns"), 3420, 420);
  Place(fraCluster, QString(), txtClusterColumn, 3420, 660, 2940);
  cmdClusterColumn = NewButton(fraCluster, "cmdClusterColumn", 6390, 660);
  Heading(fraCluster, QStringLiteral("Cluster Columns"), 240, 1110);
  fgClusterColumn->setParent(fraCluster);
  tw::setGeometry(fgClusterColumn, 240, 1350, 2700, 1395);
  Heading(fraCluster, QStringLiteral("Cluster Tables"), 3150, 1110);
  fgClusterTable->setParent(fraCluster);
  tw::setGeometry(fgClusterTable, 3150, 1350, 3615, 1395);
  AddField(cboCluster, FieldLock::CreateOnly);
  AddField(txtClusterColumn, FieldLock::CreateOnly);
  connect(cboCluster, &ui::ComboBox::Click, this, &frmTable::cboCluster_Click);
  connect(cboCluster, &ui::ComboBox::Change, this, &frmTable::ApplyEditMode);

  optDelete = Named(new ui::OptionButton(QStringLiteral("Delete rows on commit"), fraTemporary), "optDelete");
  optPreserve = Named(new ui::OptionButton(QStringLiteral("Preserve rows on commit"), fraTemporary), "optPreserve");
  tw::setGeometry(optDelete, 1050, 690, 2600, 300);
  tw::setGeometry(optPreserve, 3870, 690, 2700, 300);
  optDelete->setValue(true);
  optDelete->setTag(QStringLiteral("True"));
  optPreserve->setTag(QStringLiteral("False"));
  AddField(optDelete, FieldLock::Editable);
  AddField(optPreserve, FieldLock::Editable);

  cboPartitionType = NewCombo("cboPartitionType", ui::vbComboDropdown);
  Place(fraPartition, QStringLiteral("Partition Type"), cboPartitionType, 1890, 930, 1200, kComboHeight);
  txtPartitionColumn = NewText("txtPartitionColumn");
  Place(fraPartition, QStringLiteral("Partition Columns"), txtPartitionColumn, 1890, 1440, 4200);
  cmdPartitionColumn = NewButton(fraPartition, "cmdPartitionColumn", 6150, 1440);
  txtSubPartitionColumn = NewText("txtSubPartitionColumn");
  Place(fraPartition, QStringLiteral("SubPartition Columns"), txtSubPartitionColumn, 1890, 1950, 4200);
  cmdSubPartitionColumn = NewButton(fraPartition, "cmdSubPartitionColumn", 6150, 1950);
  AddField(cboPartitionType, FieldLock::CreateOnly);
  AddField(txtPartitionColumn, FieldLock::CreateOnly);

  cboType = NewCombo("cboType", ui::vbComboDropdown);
  Place(fraExternal, QStringLiteral("Type"), cboType, 1710, 390, 2700, kComboHeight);
  cboDefaultDirectory = NewCombo("cboDefaultDirectory", ui::vbComboDropdown);
  Place(fraExternal, QStringLiteral("Default Directory"), cboDefaultDirectory, 1710, 750, 2700, kComboHeight);
  txtAccessParameter = Named(new ui::RichTextBox, "txtAccessParameter");
  Place(fraExternal, QStringLiteral("Access Parameters"), txtAccessParameter, 1710, 1110, 5040, 990);
  cmdAccessParameter = NewButton(fraExternal, "cmdAccessParameter", 1380, 1380);
  txtLocation = Named(new ui::RichTextBox, "txtLocation");
  Place(fraExternal, QStringLiteral("Location"), txtLocation, 1710, 2130, 5040, 600);
  cmdLocation = NewButton(fraExternal, "cmdLocation", 1380, 2400);
  txtRejectLimit = NewText("txtRejectLimit");
  Place(fraExternal, QStringLiteral("Reject Limit"), txtRejectLimit, 1710, 2790, 1200);
  AddField(cboType, FieldLock::Editable);
  AddField(cboDefaultDirectory, FieldLock::Editable);
  AddField(txtAccessParameter, FieldLock::Editable);
  AddField(txtLocation, FieldLock::Editable);
  AddField(txtRejectLimit, FieldLock::Editable);
  connect(cmdAccessParameter, &QPushButton::clicked, this, &frmTable::cmdAccessParameter_Click);
  connect(cmdLocation, &QPushButton::clicked, this, &frmTable::cmdLocation_Click);
}

void frmTable::BuildPhysicalFrame(QGroupBox* frame) {
  fraOverflow = NewFrame(frame, "fraOverflow", QString(), 150, 330, 6675, 585);
  auto* overflow = Named(new QLabel(QStringLiteral("[ Overflow Storage ]"), fraOverflow), "lblOverflow");
  tw::setGeometry(overflow, 120, 0, 2400, 210);
  txtIncluding = NewText("txtIncluding");
  Place(fraOverflow, QStringLiteral("Including"), txtIncluding, 1020, 240, 2400);
  txtPctThreshold = NewText("txtPctThreshold");
  Place(fraOverflow, QStringLiteral("Threshold"), txtPctThreshold, 4710, 240, 900);
  Percent(fraOverflow, txtPctThreshold);

  fraStorage = NewFrame(frame, "fraStorage", QString(), 150, 930, 6675, 2205);
  cboTablespace = NewCombo("cboTablespace", ui::vbComboDropdown);
  Place(fraStorage, QStringLiteral("Tablespace"), cboTablespace, 1020, 0, 2400, kComboHeight);
  // The right column's captions start after the left column's "%".
  constexpr int kRightCaptions = 3660;
  const auto text = [this](ui::TextBox*& box, const char* name, const QString& caption, int left, int top, int width) {
    box = NewText(name);
    Place(fraStorage, caption, box, left, top, width, kTextHeight, left >= 4710 ? kRightCaptions : 30);
  };
  text(txtPctFree, "txtPctFree", QStringLiteral("Free"), 1020, 360, 750);
  Percent(fraStorage, txtPctFree);
  text(txtPctUsed, "txtPctUsed", QStringLiteral("Used"), 2670, 360, 750);
  Percent(fraStorage, txtPctUsed);
  text(txtIniTrans, "txtIniTrans", QStringLiteral("Ini Trans"), 1020, 690, 750);
  text(txtMaxTrans, "txtMaxTrans", QStringLiteral("Max Trans"), 1020, 1050, 750);
  text(txtInitialExtent, "txtInitialExtent", QStringLiteral("Initial Extent"), 4710, 0, 900);
  text(txtNextExtent, "txtNextExtent", QStringLiteral("Next Extent"), 4710, 360, 900);
  text(txtMinExtents, "txtMinExtents", QStringLiteral("Min Extents"), 4710, 720, 900);
  text(txtMaxExtents, "txtMaxExtents", QStringLiteral("Max Extents"), 4710, 1080, 900);
  chkUnlimited = Named(new ui::CheckBox(QStringLiteral("Unlimited"), fraStorage), "chkUnlimited");
  // As wide as its caption; its frames grow to hold it.
  tw::setGeometry(chkUnlimited, 5700, 1140, tw::toTwips(chkUnlimited->sizeHint().width()), 240);
  GrowToHold(fraStorage, chkUnlimited);
  tw::resize(fraOverflow, tw::width(fraStorage), tw::height(fraOverflow));
  for (QGroupBox* kind : kindFrames_) GrowToHold(kind, fraStorage);
  text(txtPctIncrease, "txtPctIncrease", QStringLiteral("Increase"), 4710, 1440, 900);
  Percent(fraStorage, txtPctIncrease);
  text(txtFreelists, "txtFreelists", QStringLiteral("Freelists"), 1020, 1800, 450);
  text(txtFreelistGroups, "txtFreelistGroups", QStringLiteral("Freelist Groups"), 2970, 1800, 450);
  cboBufferPool = NewCombo("cboBufferPool", ui::vbComboList);
  for (const char* pool : {"", "KEEP", "RECYCLE", "DEFAULT"}) cboBufferPool->addItem(QString::fromLatin1(pool));
  cboBufferPool->setCurrentIndex(-1);
  Place(fraStorage, QStringLiteral("Buffer Pool"), cboBufferPool, 4710, 1800, 1140, kComboHeight);

  fraCache = NewFrame(fraStorage, "fraCache", QString(), 240, 1440, 3195, 300);
  chkLogging = NewCheck("chkLogging");
  Place(fraCache, QStringLiteral("Logging"), chkLogging, 780, 45, 195, 195);
  chkCompress = NewCheck("chkCompress");
  Place(fraCache, QStringLiteral("Compress"), chkCompress, 2010, 45, 195, 195);
  chkCache = NewCheck("chkCache");
  Place(fraCache, QStringLiteral("Cache"), chkCache, 3000, 45, 195, 195);
  // A box takes its indicator's whole size, and the frame holds it inside its line.
  for (ui::CheckBox* box : {chkLogging, chkCompress, chkCache}) {
    const QSize hint = box->sizeHint();
    tw::resize(box, std::max(tw::width(box), tw::toTwips(hint.width())),
               std::max(tw::height(box), tw::toTwips(hint.height())));
    GrowToHold(fraCache, box);
  }

  AddField(txtIncluding, FieldLock::CreateOnly);
  AddField(txtPctThreshold, FieldLock::CreateOnly);
  AddField(cboTablespace, FieldLock::CreateOnly);
  for (ui::TextBox* box : {txtPctFree, txtPctUsed, txtIniTrans, txtMaxTrans}) AddField(box, FieldLock::Editable);
  AddField(txtInitialExtent, FieldLock::CreateOnly);
  AddField(txtNextExtent, FieldLock::Editable);
  AddField(txtMinExtents, FieldLock::CreateOnly);
  for (ui::TextBox* box : {txtMaxExtents, txtPctIncrease, txtFreelists, txtFreelistGroups})
    AddField(box, FieldLock::Editable);
  AddField(cboBufferPool, FieldLock::Editable);
  for (ui::CheckBox* box : {chkLogging, chkCompress, chkCache}) AddField(box, FieldLock::Editable);
  connect(chkUnlimited, &ui::CheckBox::Click, this, &frmTable::chkUnlimited_Click);
}

// ---- the handlers ----

void frmTable::cboTableType_Click() {
  for (QGroupBox* frame : kindFrames_) frame->hide();
  const QString kind = cboTableType->text();
  if (kind == QLatin1String("Normal") || kind == QLatin1String("Index-Organized")) {
    const bool iot = kind != QLatin1String("Normal");
    fraPhysical->show();
    fraCache->show();
    fraOverflow->setVisible(iot);
    tw::move(fraStorage, tw::left(fraStorage),
             iot ? tw::top(fraOverflow) + tw::height(fraOverflow) : tw::top(fraOverflow) + 240);
  } else if (kind == QLatin1String("Cluster")) {
    fraCluster->show();
  } else if (kind == QLatin1String("Temporary")) {
    fraTemporary->show();
  } else if (kind == QLatin1String("Partition")) {
    fraPartition->show();
  } else if (kind == QLatin1String("External")) {
    fraExternal->show();
  }
  ShowPartitionTab(kind == QLatin1String("Partition"));
  ApplyEditMode();
}

void frmTable::ShowPartitionTab(bool shown) {
  const bool present = tabObject->count() == 8;
  if (shown && !present) {
    tabObject->addTab(QStringLiteral("partition"), QStringLiteral("Partition"), 8);
  } else if (!shown && present) {
    // The strip moves to another tab without a click: show its page.
    const bool selected = tabObject->selectedKey() == QLatin1String("partition");
    fraBorder(8)->hide();
    tabObject->removeTab(QStringLiteral("partition"));
    if (selected) ShowTabPage();
  }
}

// The key columns and the tables of the cluster the combo names; a name
// without an owner is one of the logged-on user's clusters.
void frmTable::cboCluster_Click() {
  const QString text = cboCluster->text();
  const qsizetype dot = text.indexOf(QChar('.'));
  const QString owner = dot >= 0 ? text.left(dot) : core::CurrentUser;
  const QString name = (dot >= 0 ? text.mid(dot + 1) : text).trimmed();
  const QString link = core::GetLinkSuffix(ObjectDatabase());
  const core::TextBinds binds{{QStringLiteral("OWNER"), owner}, {QStringLiteral("TABLE_NAME"), name}};

  ado::Recordset rs = core::RunBoundQuery(ClusterKeyColumnsQuery(link), binds);
  fgClusterColumn->setRows(1);
  while (!rs.Eof()) {
    AppendGridRow(fgClusterColumn, {core::FieldText(rs.Fields(0)), core::FieldText(rs.Fields(1))});
    rs.MoveNext();
  }
  rs.Close();

  const bool dba = core::CanSelectFrom(QStringLiteral("DBA_CLU_COLUMNS") + link, false);
  rs = core::RunBoundQuery(ClusterTablesQuery(link, dba), binds);
  fgClusterTable->setRows(1);
  QString table, columns;
  const auto flush = [&] {
    if (!table.isEmpty()) AppendGridRow(fgClusterTable, {table, columns});
  };
  while (!rs.Eof()) {
    const QString next = core::FieldText(rs.Fields(0));
    if (!dba) {
      AppendGridRow(fgClusterTable, {next, QString()});
    } else if (next != table) {
      flush();
      table = next;
      columns = core::FieldText(rs.Fields(1));
    } else {
      columns += QStringLiteral(", ") + core::FieldText(rs.Fields(1));
    }
    rs.MoveNext();
  }
  if (dba) flush();
  rs.Close();
  CountFieldChange(cboCluster);
  ApplyEditMode();
}

// Ticked: Max Extents is emptied (counted as the field's own change) and
// locked; cleared: it is unlocked again and stays empty.
void frmTable::chkUnlimited_Click() {
  if (chkUnlimited->value() != 0) {
    RememberFieldValue(txtMaxExtents);
    txtMaxExtents->clear();
  }
  ApplyEditMode();
}

void frmTable::chkRecreate_Click() { ApplyEditMode(); }

void frmTable::cmdAccessParameter_Click() { ScriptPreview(txtAccessParameter->text()); }

void frmTable::cmdLocation_Click() { ScriptPreview(txtLocation->text()); }

// ---- lists and the loaded values ----

void frmTable::FillTableEditorLists() {
  core::FillUserCombo(cboOwner, QString());
  core::FillTablespaceCombo(cboTablespace, QString(), QString());
  core::FillClusterCombo(cboCluster);
  ownerChoiceList_ = core::GranteeList(QString());
  fgCon->setColComboList(kConRefOwner, ownerChoiceList_);
  fgIdx->setColComboList(kIdxOwner, ownerChoiceList_);
}

void frmTable::SnapshotLoadedValues() {
  for (QWidget* field : std::initializer_list<QWidget*>{
           cboTablespace, txtPctFree, txtPctUsed, txtIniTrans, txtMaxTrans, txtInitialExtent, txtNextExtent,
           txtMinExtents, txtMaxExtents, chkUnlimited, txtPctIncrease, txtFreelists, txtFreelistGroups, cboBufferPool,
           chkCompress, chkLogging, chkCache, optPreserve, optDelete, cboCluster, txtClusterColumn, txtPctThreshold,
           txtIncluding, cboType, cboDefaultDirectory, txtAccessParameter, txtLocation, txtRejectLimit, txtComment})
    SetFieldTag(field, field == chkUnlimited ? QString::number(chkUnlimited->value()) : FieldValue(field));
  CopyGrid(fgCol, fgColBack);
  CopyGrid(fgCon, fgConBack);
  CopyGrid(fgConRef, fgConRefBack);
  CopyGrid(fgIdx, fgIdxBack);
  CopyGrid(fgPriv, fgPrivBack);
  CopyGrid(fgPart, fgPartBack);
}

void frmTable::SetBufferPool(const QString& value) { cboBufferPool->setText(value); }

}  // namespace tarvik::editors
