/*
 * Lets the user create a tablespace, or view and alter an existing one, on pages for its settings,
 * its data files and its free space. A load writes the query results into the controls, then keeps
 * each field's loaded value in its tag and the loaded file rows in a twin grid. Edits are counted
 * against those loaded values, which is what enables "apply". State pairs current with loaded
 * values for the CREATE and ALTER script builders. The type, the mode and the extent boxes
 * together decide which fields are locked, so a change to one of them has to be followed by the
 * matching lock calls.
 */
#include "editors/space/frm_tablespace.h"

#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

#include "core/globals.h"
#include "core/messages.h"
#include "core/fillers.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/editor_request.h"
#include "editors/framework/node_upkeep.h"
#include "editors/framework/field_layout.h"
#include "platform/ado/recordset.h"
#include "platform/ui/caption_level.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

// A load puts the CONTENTS column into cboType as it comes and the locks compare the box's text
// with these, so the spelling has to match the dictionary's.
const QString kPermanent = QStringLiteral("PERMANENT");
const QString kTemporary = QStringLiteral("TEMPORARY");
const QString kUndo = QStringLiteral("UNDO");
constexpr int kRightButton = 2;
// Pages are numbered from 1 in the order the constructor adds them, so a page added before the
// data files would shift this number.
constexpr int kDataFilePage = 2;

struct Column {
  const char* header;
  int width;
  int alignment;
  // Makes the column Boolean, which also makes CountCellEdit compare its cells as numbers instead
  // of text.
  bool check;
};
// fgDataFile: the file's own columns (1-6 editable), then its state and free space.
constexpr Column kDataFileColumns[] = {
    {"", 300, ui::flexAlignCenterCenter, false},      {"Data File", 3000, ui::flexAlignLeftCenter, false},
    {"Size", 1050, ui::flexAlignRightCenter, false},  {"Autoextend", 960, ui::flexAlignLeftCenter, true},
    {"Next", 1050, ui::flexAlignRightCenter, false},  {"Max", 1050, ui::flexAlignRightCenter, false},
    {"Online", 720, ui::flexAlignGeneral, true},      {"Status", 720, ui::flexAlignCenterCenter, true},
    {"Used%", 960, ui::flexAlignRightCenter, false},  {"Pieces", 960, ui::flexAlignRightCenter, false},
    {"Min", 960, ui::flexAlignRightCenter, false},    {"Avg", 960, ui::flexAlignRightCenter, false},
    {"Max", 960, ui::flexAlignRightCenter, false},    {"Total", 960, ui::flexAlignRightCenter, false},
};

QLabel* Title(QWidget* parent, const QString& caption, int left, int top) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QStringLiteral("lblTitle"));
  label->adjustSize();
  ui::Twips::move(label, left, top);
  return label;
}

// The parent is set first because setParent moves a widget to the new parent's corner; a position
// set earlier would be lost.
void Place(QWidget* parent, QWidget* field, int left, int top, int width, int height) {
  field->setParent(parent);
  ui::Twips::setGeometry(field, left, top, width, height);
}

QGroupBox* Frame(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height) {
  auto* frame = new QGroupBox(caption, parent);
  frame->setObjectName(QString::fromLatin1(name));
  ui::Twips::setGeometry(frame, left, top, width, height);
  return frame;
}

// A ScriptField holds the current value first and the loaded one, kept in the tag, second.
ScriptField Text(const ui::ComboBox* box) { return {box->text(), box->tag()}; }
// A typed value the statements take as SQL text ends no statement: the
// alter script is cut at ";" CR LF.
ScriptField Fragment(const ui::TextBox* box) {
  return {box->text() == box->tag() ? box->text() : core::TypedFragment(box->text()), box->tag()};
}
// The rule of Fragment for a grid cell, whose loaded value comes from the twin and not from a tag.
QString FragmentCell(const QString& text, const QString& loaded) {
  return text == loaded ? text : core::TypedFragment(text);
}
// Boxes are compared as text, in the same form SnapshotLoadedValues writes: one loaded ticked and
// then cleared gives "0" with the loaded value "1".
ScriptField Check(const ui::CheckBox* box) { return {QString::number(box->value()), box->tag()}; }

// A row past the grid's end reads as 0 here and as empty text in CellText. State depends on this
// for a data file that has no row in the twin.
int CellNumber(const ui::FlexGridData* grid, int row, int col) {
  return row < grid->rows() ? static_cast<int>(grid->valueMatrix(row, col)) : 0;
}
QString CellText(const ui::FlexGridData* grid, int row, int col) {
  return row < grid->rows() ? grid->textMatrix(row, col) : QString();
}

}  // namespace

frmTablespace::frmTablespace(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("TABLESPACE"), QStringLiteral("Tablespace"), QString(), QString(),
                      /*references=*/false},
                     request, parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  // The grid and its twin have to exist before AddPage, because the page keeps both and the
  // toolbar's "add" and "delete" work on the selected page's pair.
  BuildDataFileGrid();
  QWidget* files = AddPage(QStringLiteral("datafile"), QStringLiteral("Data File"), fgDataFile, fgDataFileBack);
  fgDataFile->setParent(files);
  // The free-space grid is not handed to AddPage, since its rows are only for reading; ShowTabPage
  // therefore keeps "add" and "delete" disabled on this page.
  QWidget* free = AddPage(QStringLiteral("freespace"), QStringLiteral("Free Space"));
  BuildGeneralPage(general);
  BuildFreeSpaceGrid(free);
}

void frmTablespace::BuildGeneralPage(QWidget* page) {
  txtName = NewTextBox("txtName");
  cboType = NewDropDownList("cboType", {});
  txtTablespaceGroup = NewTextBox("txtTablespaceGroup");
  chkBigFile = NewCheckBox("chkBigFile", QStringLiteral("Big File"));
  Place(page, txtName, 1560, 210, 3000, 300);
  ui::LevelWithField(Title(page, QStringLiteral("Tablespace Name"), 195, 240), txtName);
  Place(page, cboType, 5295, 203, 1650, 315);
  ui::LevelWithField(Title(page, QStringLiteral("Type"), 4815, 263), cboType);
  Place(page, txtTablespaceGroup, 1560, 630, 3000, 300);
  ui::LevelWithField(Title(page, QStringLiteral("Temporary Group"), 225, 690), txtTablespaceGroup);
  PlaceCheckBox(page, chkBigFile, 5280, 683);

  QGroupBox* extent = Frame(page, "fraExtent", QStringLiteral("Extent management"), 90, 1050, 7020, 1275);
  chkDictionary = NewCheckBox("chkDictionary", QStringLiteral("Dictionary"));
  chkLocal = NewCheckBox("chkLocal", QStringLiteral("Local"));
  chkAutoallocate = NewCheckBox("chkAutoallocate", QStringLiteral("Autoallocate"));
  chkUniform = NewCheckBox("chkUniform", QStringLiteral("Uniform"));
  txtUniformSize = NewTextBox("txtUniformSize");
  chkSegmentSpace = NewCheckBox("chkSegmentSpace", QStringLiteral("Auto Segment space management"));
  chkRetention = NewCheckBox("chkRetention", QStringLiteral("Retention guarantee"));
  PlaceCheckBox(extent, chkDictionary, 360, 270);
  PlaceCheckBox(extent, chkLocal, 2160, 270);
  PlaceCheckBox(extent, chkAutoallocate, 2160, 600);
  PlaceCheckBox(extent, chkUniform, 3960, 600);
  Place(extent, txtUniformSize, 5430, 540, 960, 300);
  ui::LevelWithField(Title(extent, QStringLiteral("Size"), 5070, 600), txtUniformSize);
  PlaceCheckBox(extent, chkSegmentSpace, 360, 960);
  PlaceCheckBox(extent, chkRetention, 3960, 960);

  QGroupBox* options = Frame(page, "fraGeneral", QStringLiteral("General option"), 90, 2400, 7020, 705);
  chkLogging = NewCheckBox("chkLogging", QStringLiteral("Logging"));
  chkOnline = NewCheckBox("chkOnline", QStringLiteral("Online"));
  chkForceLogging = NewCheckBox("chkForceLogging", QStringLiteral("Force Logging"));
  chkFlashback = NewCheckBox("chkFlashback", QStringLiteral("Flashback"));
  PlaceCheckBox(options, chkLogging, 390, 300);
  PlaceCheckBox(options, chkOnline, 1830, 300);
  PlaceCheckBox(options, chkForceLogging, 3270, 300);
  PlaceCheckBox(options, chkFlashback, 5010, 300);

  BuildStorageFrame(page);

  // The type counts on its Click after the locks follow it; the pairs
  // count through the base and then keep one box of each pair ticked.
  connect(cboType, &ui::ComboBox::Click, this, &frmTablespace::TypeClicked);
  AddField(txtName, FieldLock::CreateOnly);
  AddField(cboType, FieldLock::CreateOnly, FieldCount::ByKind);
  AddField(txtTablespaceGroup, FieldLock::CreateOnly);
  AddField(chkBigFile, FieldLock::CreateOnly);
  // Editable is only the widest these fields get. ApplyEditMode narrows it by mode, type and
  // extent management; the block size, for example, opens in mode New alone.
  for (ui::CheckBox* box : {chkDictionary, chkLocal, chkAutoallocate, chkUniform, chkSegmentSpace, chkRetention,
                            chkLogging, chkOnline, chkForceLogging, chkFlashback, chkCompress})
    AddField(box, FieldLock::Editable);
  for (ui::TextBox* box : {txtUniformSize, txtMinExtent, txtBlockSize, txtInitialExtent, txtNextExtent, txtMinExtents,
                           txtMaxExtents, txtPctIncrease})
    AddField(box, FieldLock::Editable);
  // Qt runs slots in the order they were connected, so these stay below the AddField calls. Each
  // handler ends by remembering its box's new value; counting after that would compare the new
  // value with itself and miss the change.
  connect(chkDictionary, &ui::CheckBox::Click, this, &frmTablespace::DictionaryClicked);
  connect(chkLocal, &ui::CheckBox::Click, this, &frmTablespace::LocalClicked);
  connect(chkAutoallocate, &ui::CheckBox::Click, this, &frmTablespace::AutoallocateClicked);
  connect(chkUniform, &ui::CheckBox::Click, this, &frmTablespace::UniformClicked);
  for (const QString& type : {kPermanent, kTemporary, kUndo}) cboType->addItem(type);
  // Clearing the choice must not reach TypeClicked, which would set locks and count a change while
  // the window is still being built.
  const QSignalBlocker quiet(cboType);
  cboType->setCurrentIndex(-1);  // no type chosen yet
}

void frmTablespace::BuildStorageFrame(QWidget* page) {
  QGroupBox* storage = Frame(page, "fraStorage", QStringLiteral("Storage"), 90, 3180, 7020, 1500);
  txtMinExtent = NewTextBox("txtMinExtent");
  txtBlockSize = NewTextBox("txtBlockSize");
  chkCompress = NewCheckBox("chkCompress", QStringLiteral("Compress"));
  txtInitialExtent = NewTextBox("txtInitialExtent");
  txtMinExtents = NewTextBox("txtMinExtents");
  txtNextExtent = NewTextBox("txtNextExtent");
  txtMaxExtents = NewTextBox("txtMaxExtents");
  txtPctIncrease = NewTextBox("txtPctIncrease");
  Place(storage, txtMinExtent, 1470, 300, 900, 300);
  ui::LevelWithField(Title(storage, QStringLiteral("Minimum Extent"), 270, 330), txtMinExtent);
  Place(storage, txtBlockSize, 3660, 270, 900, 300);
  ui::LevelWithField(Title(storage, QStringLiteral("Block Size"), 2760, 330), txtBlockSize);
  PlaceCheckBox(storage, chkCompress, 5640, 300);
  Place(storage, txtInitialExtent, 1470, 660, 900, 300);
  ui::LevelWithField(Title(storage, QStringLiteral("Initial Extent"), 525, 720), txtInitialExtent);
  Place(storage, txtMinExtents, 3660, 630, 900, 300);
  ui::LevelWithField(Title(storage, QStringLiteral("Min Extents"), 2745, 690), txtMinExtents);
  Place(storage, txtNextExtent, 1470, 1020, 900, 300);
  ui::LevelWithField(Title(storage, QStringLiteral("Next Extent"), 555, 1080), txtNextExtent);
  Place(storage, txtMaxExtents, 3660, 990, 900, 300);
  ui::LevelWithField(Title(storage, QStringLiteral("Max Extents"), 2700, 1050), txtMaxExtents);
  Place(storage, txtPctIncrease, 5640, 990, 900, 300);
  ui::LevelWithField(Title(storage, QStringLiteral("Increase"), 4935, 1050), txtPctIncrease);
  ui::LevelWithField(Title(storage, QStringLiteral("%"), 6600, 1050), txtPctIncrease);
}

void frmTablespace::BuildDataFileGrid() {
  fgDataFile = new ui::FlexGrid;
  fgDataFile->setObjectName(QStringLiteral("fgDataFile"));
  // The twin holds data only and is never shown. It keeps the rows as loaded, and its row numbers
  // have to match those of fgDataFile, because edits and scripts look up the loaded value by row
  // and column.
  fgDataFileBack = new ui::FlexGridData(this);
  fgDataFileBack->setObjectName(QStringLiteral("fgDataFileBack"));
  const int cols = static_cast<int>(std::size(kDataFileColumns));
  fgDataFile->setCols(cols);
  fgDataFile->setRows(1);
  fgDataFile->setFixedRows(1);
  fgDataFile->setFixedCols(1);
  for (int c = 0; c < cols; ++c) {
    fgDataFile->setTextMatrix(0, c, QString::fromLatin1(kDataFileColumns[c].header));
    fgDataFile->setColWidth(c, kDataFileColumns[c].width);
    fgDataFile->setColAlignment(c, kDataFileColumns[c].alignment);
    if (kDataFileColumns[c].check) fgDataFile->setColDataType(c, ui::flexDTBoolean);
  }
  fgDataFile->setEditable(ui::flexEDKbdMouse);
  // Copied once the headers and the single fixed row are in place, so the twin starts with the
  // same shape and no file rows.
  CopyGrid(fgDataFile, fgDataFileBack);
  // BeforeEdit and AfterEdit work as a pair: the first remembers the cell's old value, the second
  // counts the edit from it.
  connect(fgDataFile, &ui::FlexGrid::BeforeEdit, this, &frmTablespace::GuardDataFileEdit);
  connect(fgDataFile, &ui::FlexGrid::AfterEdit, this, &frmTablespace::CountDataFileEdit);
  connect(fgDataFile, &ui::FlexGrid::AfterRowColChange, this, &frmTablespace::FollowDataFileRow);
  connect(fgDataFile, &ui::FlexGrid::MouseDown, this,
          [this](int button, int, int, int) { ShowDataFilePopup(button); });
}

void frmTablespace::BuildFreeSpaceGrid(QWidget* page) {
  fgFreeSpace = new ui::FlexGrid(page);
  fgFreeSpace->setObjectName(QStringLiteral("fgFreeSpace"));
  fgFreeSpace->setCols(3);
  fgFreeSpace->setRows(1);
  fgFreeSpace->setFixedRows(1);
  fgFreeSpace->setFixedCols(1);
  const std::tuple<const char*, int, int> columns[] = {{"", 300, ui::flexAlignCenterCenter},
                                                       {"Data File", 4500, ui::flexAlignLeftCenter},
                                                       {"Free Size", 1500, ui::flexAlignRightCenter}};
  for (int c = 0; c < 3; ++c) {
    const auto& [header, width, alignment] = columns[c];
    fgFreeSpace->setTextMatrix(0, c, QString::fromLatin1(header));
    fgFreeSpace->setColWidth(c, width);
    fgFreeSpace->setColAlignment(c, alignment);
    fgFreeSpace->setFixedAlignment(c, ui::flexAlignCenterCenter);
  }
  fgFreeSpace->setColFormat(2, QStringLiteral("#,###"));
  fgFreeSpace->setEditable(ui::flexEDNone);
  ui::Twips::setGeometry(fgFreeSpace, 90, 150, 6945, 4305);
}

void frmTablespace::LayoutKindPages() {
  QWidget* files = fraBorder(kDataFilePage);
  // Leaves 60 twips free on each side, so a page 7200 wide gives a grid 7080 wide.
  ui::Twips::setGeometry(fgDataFile, 60, 60, ui::Twips::width(files) - 120, ui::Twips::height(files) - 120);
}

// ---- the first activation and the load ----

void frmTablespace::FirstActivate() {
  if (!EditedTablespace().isEmpty()) {
    setWindowTitle(QStringLiteral("Tablespace : ") + EditedTablespace() + core::GetLinkSuffix(TablespaceDatabase()));
    Toolbar->setButtonEnabled(QStringLiteral("refresh"), true);
    LoadObject();
  } else {
    setWindowTitle(QStringLiteral("Tablespace : New"));
    // A new tablespace has nothing to load, so the blank form itself becomes the loaded state: the
    // twin is copied from the empty grid and the tags are taken from the fields. Whatever the user
    // enters afterwards differs from that and counts.
    fgDataFile->setRows(1);
    CopyGrid(fgDataFile, fgDataFileBack);
    ApplyEditMode();
    SnapshotLoadedValues();
  }
  // Comes last because "add" and "delete" are enabled by the mode, which is settled by then.
  ShowTabPage();
}

void frmTablespace::LoadFields() {
  const QString link = core::GetLinkSuffix(TablespaceDatabase());
  const QString name = EditedTablespace();
  ado::Recordset rs =
      core::RunBoundQuery(TablespaceQuery(core::OracleVersion, link), {{QStringLiteral("P_TABLESPACE_NAME"), name}});
  try {
    // When the query returns no row the controls keep what they held, and the snapshot below still
    // takes that as the loaded state.
    if (!rs.Eof()) {
      const auto field = [&](const char* column) { return core::FieldText(rs.Fields(QString::fromLatin1(column))); };
      txtName->setText(name);
      cboType->setText(field("CONTENTS"));
      // an empty BIGFILE or DEF_TAB_COMPRESSION (release 10 and below) is "no"
      const QString bigFile = field("BIGFILE");
      chkBigFile->setValue(bigFile == QLatin1String("NO") || bigFile.isEmpty() ? 0 : 1);
      // Anything but DICTIONARY is taken as local, and within local anything but UNIFORM as
      // autoallocate. An ALLOCATION_TYPE of SYSTEM therefore ticks Local and Autoallocate.
      if (field("EXTENT_MANAGEMENT") == QLatin1String("DICTIONARY")) {
        chkDictionary->setValue(1);
        chkUniform->setValue(0);
        chkAutoallocate->setValue(0);
      } else {
        chkLocal->setValue(1);
        const bool uniform = field("ALLOCATION_TYPE") == QLatin1String("UNIFORM");
        chkUniform->setValue(uniform ? 1 : 0);
        chkAutoallocate->setValue(uniform ? 0 : 1);
      }
      chkRetention->setValue(field("RETENTION") == QLatin1String("GUARANTEE") ? 1 : 0);
      chkSegmentSpace->setValue(field("SEGMENT_SPACE_MANAGEMENT") == QLatin1String("AUTO") ? 1 : 0);
      chkForceLogging->setValue(field("FORCE_LOGGING") == QLatin1String("NO") ? 0 : 1);
      chkLogging->setValue(field("LOGGING") == QLatin1String("LOGGING") ? 1 : 0);
      chkOnline->setValue(field("STATUS") == QLatin1String("ONLINE") ? 1 : 0);
      chkFlashback->setValue(field("FLASHBACK_ON") == QLatin1String("YES") ? 1 : 0);
      txtBlockSize->setText(field("BLOCK_SIZE"));
      const QString compression = field("DEF_TAB_COMPRESSION");
      chkCompress->setValue(compression == QLatin1String("DISABLED") || compression.isEmpty() ? 0 : 1);
      txtMinExtent->setText(field("MIN_EXTLEN"));
      txtInitialExtent->setText(field("INITIAL_EXTENT"));
      txtNextExtent->setText(field("NEXT_EXTENT"));
      txtMinExtents->setText(field("MIN_EXTENTS"));
      txtMaxExtents->setText(field("MAX_EXTENTS"));
      txtPctIncrease->setText(field("PCT_INCREASE"));
      txtTablespaceGroup->setText(field("GROUP_NAME"));
    }
  } catch (...) {
    // The recordset is closed before the error travels on to LoadObject, which shows it.
    core::CloseQuietly(rs);
    throw;
  }
  rs.Close();
  // Tags change only after the whole row has been read; a failure above leaves the earlier ones in
  // place.
  SnapshotLoadedValues();
}

void frmTablespace::LoadObject() {
  ui::HourglassGuard hourglass;
  try {
    LoadFields();
    const QString link = core::GetLinkSuffix(TablespaceDatabase());
    const QString name = EditedTablespace();
    // The name is bound twice because the data-file query has two placeholders for it.
    ado::Recordset files = core::RunBoundQuery(
        DataFileQuery(core::OracleVersion, link),
        {{QStringLiteral("P_TABLESPACE_NAME"), name}, {QStringLiteral("P_TABLESPACE_NAME2"), name}});
    core::FillGridFromRecordset(files, fgDataFile, false);
    core::CloseQuietly(files);
    // Copied straight after the fill, so each file row starts out equal to its loaded counterpart.
    CopyGrid(fgDataFile, fgDataFileBack);
    ado::Recordset free = core::RunBoundQuery(FreeExtentQuery(link), {{QStringLiteral("P_TABLESPACE_NAME"), name}});
    core::FillGridFromRecordset(free, fgFreeSpace, false);
    core::CloseQuietly(free);
    ApplyEditMode();
    // Reset last, because writing the controls above can itself raise the count. Reaching 0 also
    // makes the skeleton forget the statements of an earlier apply.
    txtChangeCnt->setText(QStringLiteral("0"));
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    // The error may have struck before the call in the try block, so the locks are set on this
    // path too.
    ApplyEditMode();
  }
}

// The tags are what CountFieldChange and State take as the loaded values. This therefore runs only
// when the fields show the loaded or blank state; after a user's edit it would turn that edit into
// the loaded value.
void frmTablespace::SnapshotLoadedValues() {
  for (ui::TextBox* box : {txtName, txtBlockSize, txtMinExtent, txtInitialExtent, txtNextExtent, txtMinExtents,
                           txtMaxExtents, txtPctIncrease, txtTablespaceGroup})
    box->setTag(box->text());
  cboType->setTag(cboType->text());
  for (ui::CheckBox* box : {chkBigFile, chkDictionary, chkLocal, chkUniform, chkAutoallocate, chkRetention,
                            chkSegmentSpace, chkForceLogging, chkLogging, chkOnline, chkFlashback, chkCompress})
    box->setTag(QString::number(box->value()));
  // the uniform size is never loaded: its loaded value stays empty
  txtUniformSize->setTag(QString());
}

// ---- locks ----

void frmTablespace::ApplyEditMode() {
  // The base goes first so that the locks below, which depend on the type, have the last word.
  EditorSkeleton::ApplyEditMode();
  const QString type = cboType->text();
  const bool isNew = Mode() == EditorMode::New, view = Mode() == EditorMode::View;
  const bool local = chkLocal->value() == 1;
  for (QWidget* field : std::initializer_list<QWidget*>{txtName, cboType, chkBigFile, txtBlockSize})
    core::SetControlReadOnly(field, !isNew);
  // The second argument is true for locked, so each condition names what closes the field. For a
  // new UNDO tablespace Retention opens, while the temporary group, segment space, the logging
  // options and the storage fields stay closed.
  core::SetControlReadOnly(txtTablespaceGroup, type != kTemporary || !isNew);
  core::SetControlReadOnly(chkDictionary, !isNew);
  core::SetControlReadOnly(chkLocal, !isNew);
  for (QWidget* field : std::initializer_list<QWidget*>{chkAutoallocate, chkUniform, txtUniformSize})
    core::SetControlReadOnly(field, !isNew || !local);
  core::SetControlReadOnly(chkRetention, type != kUndo || !isNew);
  core::SetControlReadOnly(chkSegmentSpace, type != kPermanent || !isNew);
  // Unlike the fields above, these also stay open when an existing tablespace is edited, as long
  // as it is PERMANENT.
  for (QWidget* field :
       std::initializer_list<QWidget*>{chkForceLogging, chkLogging, chkOnline, chkFlashback, chkCompress})
    core::SetControlReadOnly(field, type != kPermanent || view);
  LockStorageFields();
  fgDataFile->setBackColor(ui::vbColor(view ? ui::vbGrey : ui::vbWindowBackground));
  fgFreeSpace->setBackColor(ui::vbColor(ui::vbGrey));
}

void frmTablespace::LockStorageFields() {
  // Extent sizes can be entered only for a PERMANENT tablespace that is not under local
  // management. The block size is left out of the list because ApplyEditMode locks it by the mode
  // alone. This reads chkLocal, so callers set that box first.
  const bool locked = cboType->text() != kPermanent || Mode() == EditorMode::View || chkLocal->value() == 1;
  for (ui::TextBox* box : {txtMinExtent, txtInitialExtent, txtNextExtent, txtMinExtents, txtMaxExtents, txtPctIncrease})
    core::SetControlReadOnly(box, locked);
}

// A tablespace has no owner, so a name and at least one counted change are enough here.
void frmTablespace::UpdateApplyButton() {
  Toolbar->setButtonEnabled(QStringLiteral("apply"), txtChangeCnt->text().toInt() > 0 && !txtName->text().isEmpty());
}

// ---- the type and the check-box pairs ----

void frmTablespace::SetBox(ui::CheckBox* box, int value) {
  RememberFieldValue(box);
  box->setValue(value);
}

void frmTablespace::TypeClicked() {
  ApplyEditMode();
  CountFieldChange(cboType);
}

void frmTablespace::DictionaryClicked() {
  if (chkDictionary->value() == 1) {
    // Local is cleared first on purpose. The handlers of Autoallocate and Uniform act only while
    // Local is ticked, so clearing one of them afterwards cannot make its handler tick the other.
    for (ui::CheckBox* box : {chkLocal, chkAutoallocate, chkUniform})
      if (box->value() == 1) SetBox(box, 0);
    core::SetControlReadOnly(chkAutoallocate, true);
    core::SetControlReadOnly(chkUniform, true);
    // Runs after Local is cleared, because that box decides the lock: a PERMANENT tablespace now
    // gets its storage fields opened.
    LockStorageFields();
  } else if (chkLocal->value() == 0) {
    SetBox(chkLocal, 1);
  }
  // SetBox has put the partner's value into the one remembered slot. Restoring this box's own
  // value lets a second click, made without leaving the box, count from the right start: after a
  // tick it holds "1", and the next click goes from "1" to "0".
  RememberFieldValue(chkDictionary);
}

void frmTablespace::LocalClicked() {
  if (chkLocal->value() == 1) {
    // Local is already ticked here, so this closes the storage fields whatever the type.
    LockStorageFields();
    if (chkDictionary->value() == 1) SetBox(chkDictionary, 0);
    core::SetControlReadOnly(chkAutoallocate, false);
    core::SetControlReadOnly(chkUniform, false);
  } else if (chkDictionary->value() == 0) {
    SetBox(chkDictionary, 1);
  }
  RememberFieldValue(chkLocal);
}

void frmTablespace::AutoallocateClicked() {
  // Autoallocate and Uniform are a pair only under Local. With Dictionary ticked both stay off, so
  // unticking one must not tick the other.
  if (chkLocal->value() == 1) {
    if (chkAutoallocate->value() == 1) {
      if (chkUniform->value() == 1) SetBox(chkUniform, 0);
      // A size has meaning only with Uniform. Say "1M" was typed: it is remembered as the old
      // value and then emptied, which brings the field back to its empty loaded value, so it no
      // longer counts as a change. Setting the text without remembering first would count from the
      // wrong value.
      if (!txtUniformSize->text().isEmpty()) {
        RememberFieldValue(txtUniformSize);
        txtUniformSize->setText(QString());
      }
      core::SetControlReadOnly(txtUniformSize, true);
    } else {
      if (chkUniform->value() == 0) SetBox(chkUniform, 1);
      core::SetControlReadOnly(txtUniformSize, false);
    }
  }
  RememberFieldValue(chkAutoallocate);
}

void frmTablespace::UniformClicked() {
  if (chkLocal->value() == 1) {
    if (chkUniform->value() == 1) {
      if (chkAutoallocate->value() == 1) SetBox(chkAutoallocate, 0);
      core::SetControlReadOnly(txtUniformSize, false);
    } else {
      if (chkAutoallocate->value() == 0) SetBox(chkAutoallocate, 1);
      // Ticking Autoallocate above can already have emptied the size through its own handler; the
      // test then skips the second clearing, so nothing is counted twice.
      if (!txtUniformSize->text().isEmpty()) {
        RememberFieldValue(txtUniformSize);
        txtUniformSize->setText(QString());
      }
      core::SetControlReadOnly(txtUniformSize, true);
    }
  }
  RememberFieldValue(chkUniform);
}

// ---- the data-file grid ----

void frmTablespace::GuardDataFileEdit(int row, int col, bool* cancel) {
  // Row 0 is the header, column 0 the row's marker, and the columns from 7 on show the file's
  // state and free space, which cannot be typed in.
  if (Mode() == EditorMode::View || col < 1 || col > 6 || row < 1) {
    *cancel = true;
    return;
  }
  // Only an edit that goes ahead replaces the remembered value, which CountDataFileEdit then uses
  // as the cell's old one.
  RememberCellValue(fgDataFile, row, col);
}

void frmTablespace::CountDataFileEdit(int row, int col) { CountCellEdit(fgDataFile, fgDataFileBack, row, col); }

void frmTablespace::FollowDataFileRow() {
  // The "delete" button is shared by all pages, so a row change in this grid must not touch it
  // while another page is selected.
  if (Mode() == EditorMode::View || tabObject->selectedIndex() != kDataFilePage) return;
  Toolbar->setButtonEnabled(QStringLiteral("delete"), fgDataFile->row() >= 1);
}

void frmTablespace::ShowDataFilePopup(int button) {
  if (Mode() == EditorMode::View || button != kRightButton) return;
  // The menu is given the counter that the fields use, so row changes and field edits feed the
  // same "apply" check.
  ShowGridRowPopupMenu(fgDataFile, fgDataFileBack, txtChangeCnt);
}

// ---- scripts and apply ----

TablespaceState frmTablespace::State() const {
  TablespaceState s;
  // a name loaded from the dictionary as a statement must write it
  s.name = {ScriptName(txtName), txtName->tag()};
  s.type = Text(cboType);
  // A group name still equal to the loaded one passes as it is; only a changed one goes through
  // TypedIdent.
  s.tablespaceGroup = {txtTablespaceGroup->text() == txtTablespaceGroup->tag()
                           ? txtTablespaceGroup->text()
                           : core::TypedIdent(txtTablespaceGroup->text()),
                       txtTablespaceGroup->tag()};
  s.blockSize = Fragment(txtBlockSize);
  s.uniformSize = Fragment(txtUniformSize);
  s.minExtent = Fragment(txtMinExtent);
  s.initialExtent = Fragment(txtInitialExtent);
  s.nextExtent = Fragment(txtNextExtent);
  s.minExtents = Fragment(txtMinExtents);
  s.maxExtents = Fragment(txtMaxExtents);
  s.pctIncrease = Fragment(txtPctIncrease);
  s.bigFile = Check(chkBigFile);
  s.dictionary = Check(chkDictionary);
  s.local = Check(chkLocal);
  s.autoallocate = Check(chkAutoallocate);
  s.uniform = Check(chkUniform);
  s.segmentSpace = Check(chkSegmentSpace);
  s.retention = Check(chkRetention);
  s.logging = Check(chkLogging);
  s.online = Check(chkOnline);
  s.forceLogging = Check(chkForceLogging);
  s.flashback = Check(chkFlashback);
  s.compress = Check(chkCompress);
  const ui::FlexGridData* grid = fgDataFile->gridData();
  // Starts at 1 to skip the header. A file whose size went from 100M to 200M yields "200M" with
  // the loaded value "100M", while a row past the twin's end yields its size with an empty loaded
  // value.
  for (int r = 1; r < fgDataFile->rows(); ++r) {
    const auto text = [&](int col) {
      const QString loaded = CellText(fgDataFileBack, r, col);
      return ScriptField{FragmentCell(fgDataFile->textMatrix(r, col), loaded), loaded};
    };
    const auto number = [&](int col) {
      return ScriptField{QString::number(CellNumber(grid, r, col)), QString::number(CellNumber(fgDataFileBack, r, col))};
    };
    DataFileRow row;
    row.marker = fgDataFile->textMatrix(r, 0);
    row.file = {fgDataFile->textMatrix(r, 1), CellText(fgDataFileBack, r, 1)};
    row.size = text(2);
    row.autoextend = number(3);
    row.next = text(4);
    row.max = text(5);
    row.online = number(6);
    s.files.push_back(row);
  }
  return s;
}

bool frmTablespace::BuildCreateStatement(QString& text) {
  return TakeBuilt(
      [&] {
        // Works on its own copy of the state and replaces only the name's current half, so the
        // ALTER script keeps the name as State writes it.
        TablespaceState state = State();
        // a CREATE writes the name as typed (once it is one identifier)
        state.name.text = txtName->text() == txtName->tag() ? txtName->text() : core::TypedIdent(txtName->text());
        return BuildCreateTablespaceScript(state);
      },
      text);
}

bool frmTablespace::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return BuildAlterTablespaceScript(State()); }, text);
}

void frmTablespace::ShowCreateScript() {
  QString text;
  if (!BuildCreateStatement(text)) return;
  // The terminator is added for the preview alone; the built text stays a single bare statement,
  // the form DdlStatements passes on for a CREATE.
  ScriptPreview(text + QStringLiteral(";\r\n"));
}

// A CREATE runs whole; an ALTER script statement by statement.
QStringList frmTablespace::DdlStatements(const QString& ddl, bool creating) const {
  return creating ? QStringList{ddl} : SplitScript(ddl);
}

void frmTablespace::TakeCreatedObject() {
  // The typed name is turned into the stored one first, because the field, the window's object and
  // the tree node below all have to carry the same name.
  const QString name = StoredIdentifier(txtName->text());
  ShowStoredName(txtName, name);
  SetObject(QString(), ObjectType(), name);
  EnterCreatedMode(name);
  // The tablespace exists by now, so a failure to add its node is only shown; letting it out would
  // stop the rest of the apply.
  try {
    AddSystemObjectNode(TablespaceDatabase(), QStringLiteral("TABLESPACE"), name);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void RegisterSpaceWindows() {
  RegisterEditor<frmTablespace>(QStringLiteral("frmTablespace"));
}

}  // namespace tarvik::editors
