/*
 * Edits the source of one stored program unit, with its compile errors, privileges and references,
 * and also takes text from a file that names no unit yet. A load reads source, errors and dates in
 * turn and stores the loaded text in the tag of txtSource. ApplyChanges compares the box with that
 * tag, runs the text if it differs, and then builds the grants. If the window had no object,
 * TakeUnitOfText reads owner, type and name from the applied text first, so the grants go to the
 * right unit. The file also registers the program editors by name.
 */
#include "editors/program/frm_procedure.h"

#include <QEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

#include "core/fonts.h"
#include "core/frmedit.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/program_file.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/editor_request.h"
#include "editors/framework/node_upkeep.h"
#include "editors/framework/object_grants.h"
#include "editors/program/frm_context.h"
#include "editors/program/frm_dblink.h"
#include "editors/program/frm_directory.h"
#include "editors/program/frm_jobqueue.h"
#include "editors/program/frm_queue.h"
#include "editors/program/frm_library.h"
#include "editors/program/program_text.h"
#include "editors/skeleton/error_pane.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

// A window opened for a file keeps this caption until its text has been applied and names a unit.
const QString kCaption = QStringLiteral("Procedure");
const QString kPrivileges = QStringLiteral("|Execute|Debug|All");
constexpr int kRightButton = 2;
// The errors query selects line, position and text, so column 2 holds the message.
constexpr int kMessageCol = 2;

// The kind comes from the request.
EditorKind ProgramKind(const core::EditorRequest& request) {
  // The request's type serves as the first two strings of the kind, which lets one class edit each
  // type of program unit.
  return {request.RequestType, request.RequestType, kPrivileges, QString(), true};
}

}  // namespace

// ---- the queries ----

QString ProgramSourceQuery(const QString& linkSuffix) {
  // The view holds one row per source line, and LoadSource appends the rows as they arrive, so
  // without ORDER BY LINE the text could come out scrambled.
  return QStringLiteral("SELECT TEXT \r\nFROM   ALL_SOURCE") + linkSuffix +
         QStringLiteral(" \r\nWHERE  OWNER = :P_OWNER \r\nAND    NAME = :P_NAME \r\nAND    TYPE = :P_TYPE \r\n"
                        "ORDER BY LINE ");
}

QString ProgramErrorsQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT LINE, \r\n       POSITION, \r\n       TEXT \r\nFROM   ALL_ERRORS") + linkSuffix +
         QStringLiteral(" \r\nWHERE  OWNER = :P_OWNER \r\nAND    NAME = :P_NAME \r\nAND    TYPE = :P_TYPE \r\n"
                        "ORDER BY SEQUENCE ");
}

// The type must be in the condition because a package and its body share owner and name and differ
// only there.
QString ProgramDatesQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT CREATED, \r\n       LAST_DDL_TIME, \r\n       TIMESTAMP \r\nFROM   ALL_OBJECTS") +
         linkSuffix +
         QStringLiteral(" \r\nWHERE  OWNER = :P_OWNER \r\nAND    OBJECT_NAME = :P_NAME \r\nAND    OBJECT_TYPE = :P_TYPE ");
}

// ---- the window ----

frmProcedure::frmProcedure(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton(ProgramKind(request), request, parent) {
  setWindowTitle(kCaption);
  // The path and type of the file to open arrive in globals. They are taken and cleared in the
  // constructor, so that the next window does not pick up the same file.
  filePath_ = core::OpenFilePath;
  fileType_ = core::OpenFileType;
  core::OpenFilePath.clear();
  core::OpenFileType = 0;
  line_ = request.RequestLine;
  Build();
}

void frmProcedure::Build() {
  QWidget* source = AddPage(QStringLiteral("source"), QStringLiteral(" Source "));
  txtSource = new ui::RichTextBox(source);
  txtSource->setObjectName(QStringLiteral("txtSource"));
  // The filter lets eventFilter see focus entering and leaving the box, which is when its changes
  // are counted.
  txtSource->installEventFilter(this);
  lblLineY = new ui::SplitterBar(Qt::Horizontal, source);
  lblLineY->setObjectName(QStringLiteral("lblLineY"));
  lblLineY->setCursor(Qt::SizeVerCursor);
  lblLineY->hide();
  fgError = new ui::FlexGrid(source);
  fgError->setObjectName(QStringLiteral("fgError"));
  fgError->setCols(3);
  // There is no header row, so row 0 is already a message; ShowMessageButton therefore accepts
  // rows from 0 up.
  fgError->setFixedRows(0);
  fgError->setFixedCols(0);
  fgError->setRows(0);
  for (const auto& [col, width] : {std::pair{0, 600}, std::pair{1, 600}, std::pair{2, 960}})
    fgError->setColWidth(col, width);
  fgError->setEditable(ui::flexEDNone);
  fgError->hide();

  AddPrivilegePage(QStringLiteral("privilege"), QStringLiteral(" Privileges "));
  AddReferencePage(QStringLiteral("reference"), QStringLiteral(" References "));

  // The General page: filled by every load, shown by no tab.
  auto* general = new QWidget(this);
  general->setObjectName(QStringLiteral("fraBorder0"));
  general->hide();
  txtOwner = new ui::TextBox;
  txtOwner->setObjectName(QStringLiteral("txtOwner"));
  txtName = new ui::TextBox;
  txtName->setObjectName(QStringLiteral("txtName"));
  txtCreated = new ui::TextBox;
  txtCreated->setObjectName(QStringLiteral("txtCreated"));
  txtLastDDLTime = new ui::TextBox;
  txtLastDDLTime->setObjectName(QStringLiteral("txtLastDDLTime"));
  txtTimestamp = new ui::TextBox;
  txtTimestamp->setObjectName(QStringLiteral("txtTimestamp"));
  // Each field sits 420 twips below the last one: 120, 540, 960, 1380, 1800.
  int top = 120;
  int index = 0;
  for (const auto& [caption, box] :
       {std::pair{"Owner", txtOwner}, std::pair{"Name", txtName}, std::pair{"Created", txtCreated},
        std::pair{"Last DDL Time", txtLastDDLTime}, std::pair{"Timestamp", txtTimestamp}}) {
    AddTitledField(general, index++, QString::fromLatin1(caption), box, top);
    core::SetControlReadOnly(box, true);
    top += 420;
  }

  connect(txtSource, &ui::RichTextBox::Change, this, &frmProcedure::SourceChanged);
  connect(fgError, &ui::FlexGrid::AfterRowColChange, this,
          [this](int, int, int row, int col) { ShowMessageButton(row, col); });
  connect(fgError, &ui::FlexGrid::CellButtonClick, this, &frmProcedure::ShowMessage);
  connect(lblLineY, &ui::SplitterBar::DragOver, this,
          [this](int x, int y) { RouteDragOver(lblLineY, fraBorder(1), x, y); });
  // The row menu only while editing a stored unit: a new one takes its rows from the toolbar.
  disconnect(fgPriv, &ui::FlexGrid::MouseDown, this, nullptr);
  // This connection must follow the disconnect above, which would remove it as well.
  connect(fgPriv, &ui::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
    if (Mode() == EditorMode::Edit && button == kRightButton) ShowGridRowPopupMenu(fgPriv, fgPrivBack, txtChangeCnt);
  });
  connect(tabObject, &ui::TabStrip::Click, this, &frmProcedure::UpdateRowButtons);
}

// The row buttons serve the privilege grid whichever page is shown.
void frmProcedure::UpdateRowButtons() {
  const bool rows = Mode() != EditorMode::View;
  Toolbar->setButtonEnabled(QStringLiteral("add"), rows);
  // Deleting needs a current row below row 0.
  Toolbar->setButtonEnabled(QStringLiteral("delete"), rows && fgPriv->row() > 0);
}

// ---- activation ----

void frmProcedure::FirstActivate() {
  // Kept from before the base activation and put back below when the window holds a file instead
  // of a stored unit.
  const QString openerCaption = windowTitle();
  // A window made for a file came without a request (no object, no mode
  // named): it holds a new unit.
  if (ObjectName().isEmpty() && !filePath_.isEmpty() && Mode() == EditorMode::Edit) SetMode(EditorMode::New);
  EditorSkeleton::FirstActivate();
  // The file is read after the base activation, so the load cannot replace its text. The tag is
  // left alone here, so text that differs from it still counts as not yet applied.
  if (ObjectName().isEmpty() && !filePath_.isEmpty()) {
    setWindowTitle(openerCaption);
    QString text, error;
    if (core::ReadProgramFile(filePath_, text, error))
      txtSource->setText(text);
    else
      core::ShowErrorBox(error);
  }
  txtOwner->setText(ObjectOwner());
  txtName->setText(ObjectName());
  txtName->setTag(ObjectName());
  UpdateRowButtons();
  LayoutEditorForm();
  // This comes after the layout because centring the cursor depends on the height of the box.
  ShowLine(line_);
}

void frmProcedure::ShowLine(int line) {
  if (line < 1) return;
  const QTextBlock block = txtSource->document()->findBlockByNumber(line - 1);
  if (!block.isValid()) return;
  txtSource->setTextCursor(QTextCursor(block));
  txtSource->centerCursor();
}

void frmProcedure::ApplyFonts() {
  EditorSkeleton::ApplyFonts();
  core::ApplyFontSetting(txtSource, core::EditorFont);
  for (ui::TextBox* box : {txtOwner, txtName, txtCreated, txtLastDDLTime, txtTimestamp})
    core::ApplyFontSetting(box, core::TextFont);
  core::ApplyFontSetting(fgError, core::GridFont);
}

void frmProcedure::ApplyEditMode() {
  EditorSkeleton::ApplyEditMode();
  const bool view = Mode() == EditorMode::View;
  core::SetControlReadOnly(txtSource, view);
  fgError->setBackColor(ui::vbColor(view ? ui::vbGrey : ui::vbWindowBackground));
}

void frmProcedure::UpdateApplyButton() {
  // After a failed load the button stays off, so text that was only partly loaded cannot be
  // applied over the stored unit.
  Toolbar->setButtonEnabled(QStringLiteral("apply"), !LoadFailed() && ChangeCount() != 0);
}

// ---- the source box ----

// Any change of the text enables "apply" at once; the count moves only
// when the box is left.
void frmProcedure::SourceChanged() {
  // LoadSource sets the text too and so raises Change; without the loading_ test each load would
  // enable the button.
  if (!loading_ && !LoadFailed()) Toolbar->setButtonEnabled(QStringLiteral("apply"), true);
}

bool frmProcedure::eventFilter(QObject* watched, QEvent* e) {
  if (watched == txtSource) {
    // The value is remembered on entry and weighed against the tag on exit. Both events still go
    // on to the base class, so the box handles its focus as usual.
    if (e->type() == QEvent::FocusIn) RememberFieldValue(txtSource);
    if (e->type() == QEvent::FocusOut) CountChange(txtChangeCnt, txtSource->tag(), txtSource->text());
  }
  return EditorSkeleton::eventFilter(watched, e);
}

// ---- the load ----

void frmProcedure::LoadObject() {
  if (ObjectName().isEmpty()) {
    // Nothing names a unit yet: the text stays as the user wrote it.
    txtSource->setTag(txtSource->text());
    txtChangeCnt->setText(QStringLiteral("0"));
    Toolbar->setButtonEnabled(QStringLiteral("apply"), false);
    return;
  }
  // The rollback restores the flag even when the load throws; left set, it would stop typing from
  // enabling apply.
  QScopedValueRollback<bool> loading(loading_, true);
  EditorSkeleton::LoadObject();
}

void frmProcedure::LoadFields() {
  LoadSource();
  LoadErrors();
  LoadDates();
}

namespace {

// Source, errors and dates all identify the unit by the same three binds, so they share this
// helper.
ado::Recordset RunProgramQuery(const QString& sql, const QString& owner, const QString& name, const QString& type) {
  return core::RunBoundQuery(sql, {{QStringLiteral("P_OWNER"), owner},
                                   {QStringLiteral("P_NAME"), name},
                                   {QStringLiteral("P_TYPE"), type}});
}

}  // namespace

void frmProcedure::LoadSource() {
  ado::Recordset rs = RunProgramQuery(ProgramSourceQuery(core::GetLinkSuffix(ObjectDatabase())), ObjectOwner(),
                                      ObjectName(), ObjectType());
  QStringList rows;
  try {
    while (!rs.Eof()) {
      rows << core::FieldText(rs.Fields(0));
      rs.MoveNext();
    }
  } catch (...) {
    core::CloseQuietly(rs);
    throw;
  }
  rs.Close();
  txtSource->setText(ProgramSourceText(rows, ObjectType(), ObjectOwner(), ObjectName(), core::CurrentUser));
  // The tag is read back from the box and not taken from the built string, because the box may
  // normalise line ends and ApplyChanges compares the box's own text with the tag.
  txtSource->setTag(txtSource->text());
}

void frmProcedure::LoadErrors() {
  ado::Recordset rs = RunProgramQuery(ProgramErrorsQuery(core::GetLinkSuffix(ObjectDatabase())), ObjectOwner(),
                                      ObjectName(), ObjectType());
  FillErrorGrid(fgError, rs);
  // The panes are laid out again after the fill, so the split works with the grid's new rows.
  LayoutSplitPanes();
}

void frmProcedure::LoadDates() {
  ado::Recordset rs = RunProgramQuery(ProgramDatesQuery(core::GetLinkSuffix(ObjectDatabase())), ObjectOwner(),
                                      ObjectName(), ObjectType());
  try {
    if (!rs.Eof()) {
      txtCreated->setText(core::FieldText(rs.Fields(0)));
      txtLastDDLTime->setText(core::FieldText(rs.Fields(1)));
      txtTimestamp->setText(core::FieldText(rs.Fields(2)));
    }
  } catch (...) {
    core::CloseQuietly(rs);
    throw;
  }
  rs.Close();
}

void frmProcedure::FinishLoad() {
  txtOwner->setText(ObjectOwner());
  txtName->setText(ObjectName());
  // PrivilegeObject compares the name box with this tag, so both must be set together.
  txtName->setTag(ObjectName());
  // A finished load leaves nothing pending, so apply goes off whatever the fields did while they
  // were filled.
  Toolbar->setButtonEnabled(QStringLiteral("apply"), false);
  Toolbar->setButtonEnabled(QStringLiteral("refresh"), true);
  UpdateRowButtons();
}

// ---- layout and the splitter ----

void frmProcedure::LayoutSplitPanes() {
  LayoutErrorSplit(fraBorder(1), 60, txtSource, lblLineY, fgError, sourceSplitRatio_);
}

void frmProcedure::LayoutKindPages() {
  LayoutSplitPanes();
  const QWidget* page = fraBorder(2);
  // A margin of 60 twips on each side: a page 6000 wide gives a grid of 5880.
  tw::setGeometry(fgPriv, 60, 60, tw::width(page) - 120, tw::height(page) - 120);
}

void frmProcedure::RouteDragOver(QWidget* source, QWidget* target, int x, int y) {
  if (source != lblLineY) return EditorSkeleton::RouteDragOver(source, target, x, y);
  // The dragged position is kept as a ratio, so a later resize divides the page the same way.
  // Other splitters have gone to the base class by now.
  sourceSplitRatio_ = DraggedErrorSplit(fraBorder(1), x, y, sourceSplitRatio_);
  LayoutSplitPanes();
}

// ---- the message viewer ----

// A message of several lines offers its whole text behind a "..." button.
void frmProcedure::ShowMessageButton(int row, int col) {
  // The row test comes first because the grid may have no current row, and textMatrix must not be
  // asked for a negative one.
  const bool lines = row >= 0 && col == kMessageCol && fgError->textMatrix(row, col).contains(QChar('\n'));
  fgError->setComboList(lines ? QStringLiteral("...") : QString());
  fgError->setEditable(lines ? ui::flexEDKbd : ui::flexEDNone);
}

void frmProcedure::ShowMessage(int row, int col) {
  // The shared viewer takes its text from this global, so it has to be set before the viewer is
  // shown.
  core::ValueEditorText = fgError->textMatrix(row, col);
  core::SharedValueViewer()->cmdOK->show();
  core::ShowSharedValueViewer();
}

// ---- apply ----

bool frmProcedure::BuildCreateStatement(QString& text) {
  // The text in the box is itself the CREATE statement, so nothing has to be assembled and the
  // builder cannot refuse.
  text = txtSource->text();
  return true;
}

bool frmProcedure::BuildAlterStatement(QString& text) {
  // A unit is changed by running its whole text again in ApplyChanges, so there is no separate
  // ALTER text; empty with true means nothing to add.
  text.clear();
  return true;
}

void frmProcedure::EditPageRows(const QString& key) { EditGridRow(key, fgPriv, fgPrivBack, txtChangeCnt, Toolbar); }

QString frmProcedure::PrivilegeObject() const {
  // The second argument tells ScriptName whether the name is still the loaded one, which the tag
  // holds.
  return core::GetOwnerPrefix(txtOwner->text()) + core::ScriptName(txtName->text(), txtName->text() == txtName->tag());
}

// The text when it changed, then the grants on the unit it named; a grant
// builder's refusal leaves the text applied.
void frmProcedure::ApplyChanges() {
  ApplyRun run;
  const QString text = txtSource->text();
  if (text != txtSource->tag()) {
    run.statements << ProgramApplyText(text);
    // The text is captured by value, so the tag records exactly what was run even if the box has
    // changed since.
    run.after[0] = [this, text] {
      // The server holds this text now; running it again is no retry.
      txtSource->setTag(text);
      if (ObjectName().isEmpty()) TakeUnitOfText(text);
    };
  }
  // The grants are built only after the text has run, because a nameless window learns its owner
  // and name from TakeUnitOfText in the step before.
  run.then = [this](QStringList& grants) {
    QString script;
    const QString object = PrivilegeObject();
    // Without an owner there is no known unit to compare with, so the grid is scripted as plain
    // grants. Once the owner is set, the grid is compared with its backup copy and revokes can
    // result too.
    const bool built = ObjectOwner().isEmpty() ? BuildGrantScript(fgPriv, object, script, QString())
                                               : BuildGrantRevokeScript(fgPriv, fgPrivBack, object, script, QString());
    grants = SplitScript(script);
    return built;
  };
  RunApply(run);
}

void frmProcedure::ReportApplyFailure(const QString& description) { core::ShowErrorBox(description); }

// Typing back still applies: nothing to run is the reload alone.
void frmProcedure::ReportNothingToApply() { LoadObject(); }

void frmProcedure::TakeUnitOfText(const QString& text) {
  ProgramUnit unit;
  // Text in which no unit can be recognised leaves the window without an object.
  if (!ProgramUnitOfText(text, unit)) return;
  // A unit named without an owner belongs to the connected user: for user HR, a procedure P on the
  // main database gets the title "PROCEDURE : HR.P".
  const QString owner = unit.owner.isEmpty() ? core::CurrentUser : unit.owner;
  SetObject(owner, unit.type, unit.name);
  // The unit is stored now, so the window goes on as an editor of an existing object.
  if (Mode() == EditorMode::New) SetMode(EditorMode::Edit);
  setWindowTitle(unit.type + QStringLiteral(" : ") + owner + QChar('.') + unit.name +
                 core::GetLinkSuffix(ObjectDatabase()));
  const QString iconKey = ui::TypeIconKey(unit.type, false);
  if (ui::ImageList1().has(iconKey)) setWindowIcon(ui::ImageList1().get(iconKey));
  txtOwner->setText(owner);
  txtName->setText(unit.name);
  txtName->setTag(unit.name);
  fgPriv->setColComboList(kPrivGrantee, core::GranteeListExcept(owner, ObjectDatabase()));
  // Called after the mode change, because the locks and colours follow Mode().
  ApplyEditMode();
}

void frmProcedure::StatementsRan() {
  if (ObjectName().isEmpty()) return;
  core::EditorRequest request;
  // An empty database name stands for the main connection, but the request needs the name spelled
  // out.
  request.RequestDatabase = ObjectDatabase().isEmpty() ? core::MainDatabaseName : ObjectDatabase();
  request.RequestOwner = ObjectOwner();
  request.RequestType = ObjectType();
  request.RequestName = ObjectName();
  request.RequestObjectId = ObjectId();
  RefreshObjectStatusIcons(request);
}

void frmProcedure::ShowCreateScript() {
  try {
    QString script;
    // The preview scripts the unit from scratch, so it lists the grid's grants without comparing
    // them with the backup copy.
    BuildGrantScript(fgPriv, PrivilegeObject(), script, QString());
    ScriptPreview(ProgramScriptText(txtSource->text(), script));
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void RegisterProgramWindows() {
  // The key is plain text that the compiler does not check against the class, so a renamed class
  // needs its string looked at too.
  RegisterEditor<frmProcedure>(QStringLiteral("frmProcedure"));
  RegisterEditor<frmDirectory>(QStringLiteral("frmDirectory"));
  RegisterEditor<frmLibrary>(QStringLiteral("frmLibrary"));
  RegisterEditor<frmContext>(QStringLiteral("frmContext"));
  RegisterEditor<frmDBLink>(QStringLiteral("frmDBLink"));
  RegisterEditor<frmJobQueue>(QStringLiteral("frmJobQueue"));
  RegisterEditor<frmQueue>(QStringLiteral("frmQueue"));
}

}  // namespace tarvik::editors
