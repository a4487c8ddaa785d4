#include "editors/scheduler/frm_scheduler_program.h"

#include "core/fillers.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/object_grants.h"
#include "editors/framework/script_state.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

constexpr int kRightButton = 2;

}  // namespace

QString SchedulerProgramQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT * \r\nFROM   DBA_SCHEDULER_PROGRAMS") + linkSuffix +
         QStringLiteral(" \r\nWHERE  OWNER = :P_OWNER \r\nAND    PROGRAM_NAME = :P_NAME ");
}

QString SchedulerProgramArgumentQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT ARGUMENT_NAME, \r\n"
                        "       ARGUMENT_POSITION, \r\n"
                        "       ARGUMENT_TYPE, \r\n"
                        "       DEFAULT_VALUE, \r\n"
                        "       decode(OUT_ARGUMENT, 'TRUE', 1, 0) as OUT_ARGUMENT \r\n"
                        "FROM   DBA_SCHEDULER_PROGRAM_ARGS") +
         linkSuffix +
         QStringLiteral(" \r\nWHERE  OWNER = :P_OWNER \r\nAND    PROGRAM_NAME = :P_NAME \r\nORDER BY ARGUMENT_POSITION ");
}

QString SchedulerProgramReferencedByQuery(const QString& linkSuffix) {
  return SchedulerReferenceHead(QStringLiteral("DBA_OBJECTS"), QStringLiteral("DBA_SCHEDULER_JOBS"), linkSuffix) +
         QStringLiteral("WHERE  b.OWNER = a.OWNER \r\n"
                        "AND    b.OBJECT_NAME = a.JOB_NAME \r\n"
                        "AND    a.PROGRAM_OWNER = :P_OWNER \r\n"
                        "AND    a.PROGRAM_NAME = :P_NAME \r\n"
                        "ORDER BY b.OWNER, \r\n"
                        "       b.OBJECT_TYPE, \r\n"
                        "       b.OBJECT_NAME ");
}

frmSchedulerProgram::frmSchedulerProgram(const core::EditorRequest& request, QWidget* parent)
    : SchedulerEditor(QStringLiteral("PROGRAM"), QStringLiteral("Scheduler Program"), QStringLiteral("|Alter|Execute|All"),
                      request, parent) {
  fgArgument = NewBox<ui::FlexGrid>("fgArgument");
  fgArgumentBack = new ui::FlexGridData(this);
  fgArgumentBack->setObjectName(QStringLiteral("fgArgumentBack"));
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  AddPage(QStringLiteral("argument"), QStringLiteral("Arguments"), fgArgument, fgArgumentBack);
  AddPrivilegePage();
  AddReferencePage();

  txtOwner = NewBox<ui::TextBox>("txtOwner");
  txtName = NewBox<ui::TextBox>("txtName");
  cboType = NewBox<ui::ComboBox>("cboType");
  cboType->setStyle(ui::vbComboList);
  txtAction = NewBox<ui::RichTextBox>("txtAction");
  txtComment = NewBox<ui::RichTextBox>("txtComment");
  chkEnabled = NewBox<ui::CheckBox>("chkEnabled");
  chkDetached = NewBox<ui::CheckBox>("chkDetached");
  Place(general, QStringLiteral("Owner"), txtOwner, 1080, 240, 3000, 300);
  Place(general, QStringLiteral("Name"), txtName, 1080, 630, 3000, 300);
  Place(general, QStringLiteral("Type"), cboType, 1080, 1020, 3000, 315);
  Place(general, QStringLiteral("Action"), txtAction, 1080, 1440, 5880, 1080);
  Place(general, QStringLiteral("Comment"), txtComment, 1080, 2640, 5880, 1080);
  Place(general, QStringLiteral("Enabled"), chkEnabled, 1080, 3840, 195, 195);
  Place(general, QStringLiteral("Detached"), chkDetached, 1080, 4230, 195, 195);
  txtOwner->setMaxLength(30);
  txtName->setMaxLength(30);
  core::SetControlReadOnly(txtOwner, true);
  AddField(txtName, FieldLock::CreateOnly);
  AddField(cboType, FieldLock::Editable);
  AddField(txtAction, FieldLock::Editable);
  AddField(txtComment, FieldLock::Editable);
  AddField(chkEnabled, FieldLock::Editable);
  AddField(chkDetached, FieldLock::Editable);
  for (const char* t : {"PLSQL_BLOCK", "STORED_PROCEDURE", "EXECUTABLE"}) cboType->addItem(QString::fromLatin1(t));
  cboType->setListIndex(-1);

  fgArgument->setRows(1);
  fgArgument->setCols(6);
  fgArgument->setFixedRows(1);
  fgArgument->setFixedCols(1);
  {
    const char* headers[] = {"", "Argument Name", "Position", "Type", "Default Value", "Out"};
    const int widths[] = {300, 2400, 840, 1500, 1800, 660};
    for (int c = 0; c < 6; ++c) {
      fgArgument->setTextMatrix(0, c, QString::fromLatin1(headers[c]));
      fgArgument->setColWidth(c, widths[c]);
    }
  }
  fgArgument->setColAlignment(0, ui::flexAlignCenterCenter);
  for (int c = 1; c < 5; ++c) fgArgument->setColAlignment(c, ui::flexAlignLeftCenter);
  fgArgument->setColAlignment(5, ui::flexAlignRightCenter);
  fgArgument->setColDataType(5, ui::flexDTBoolean);
  fgArgument->setEditable(ui::flexEDKbdMouse);
  connect(fgArgument, &ui::FlexGrid::BeforeEdit, this, [this](int row, int col, bool* cancel) {
    // A loaded argument keeps its name; the position is the row's place.
    const bool loaded = row >= 1 && row < fgArgumentBack->rows() &&
                        fgArgumentBack->textMatrix(row, 0) == core::RowStateUnchanged;
    if (Mode() == EditorMode::View || row < 1 || col < 1 || col == 2 || (loaded && col == 1)) {
      *cancel = true;
      return;
    }
    RememberCellValue(fgArgument, row, col);
  });
  connect(fgArgument, &ui::FlexGrid::AfterEdit, this,
          [this](int row, int col) { CountCellEdit(fgArgument, fgArgumentBack, row, col); });
  connect(fgArgument, &ui::FlexGrid::AfterRowColChange, this, [this](int, int, int newRow, int) {
    if (Mode() != EditorMode::View && tabObject->selectedKey() == QLatin1String("argument"))
      Toolbar->setButtonEnabled(QStringLiteral("delete"), newRow > 0);
  });
  connect(fgArgument, &ui::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
    if (Mode() != EditorMode::View && button == kRightButton) ShowGridRowPopupMenu(fgArgument, fgArgumentBack, txtChangeCnt);
  });
}

void frmSchedulerProgram::FirstActivate() {
  if (ObjectName().isEmpty()) {
    // A new program is the logged-on user's, whichever folder opened it.
    SetObject(core::CurrentUser, ObjectType(), QString());
    CopyGrid(fgArgument, fgArgumentBack);
  }
  SchedulerEditor::FirstActivate();
}

void frmSchedulerProgram::LoadFields() {
  const QString suffix = core::GetLinkSuffix(ObjectDatabase());
  ado::Recordset rs = OpenObjectQuery(SchedulerProgramQuery(suffix));
  if (!rs.Eof()) {
    const auto field = [&rs](const char* name) { return core::FieldText(rs.Fields(QString::fromLatin1(name))); };
    txtOwner->setText(ObjectOwner());
    txtName->setText(ObjectName());
    const QString type = field("PROGRAM_TYPE");
    bool known = false;
    for (int i = 0; i < cboType->listCount(); ++i) known = known || cboType->list(i) == type;
    if (known) cboType->setText(type);
    else cboType->setListIndex(-1);
    txtAction->setText(field("PROGRAM_ACTION").left(4000));
    txtComment->setText(field("COMMENTS").left(240));
    chkEnabled->setValue(field("ENABLED") == QLatin1String("TRUE") ? 1 : 0);
    if (core::OracleVersion >= 10.2) chkDetached->setValue(field("DETACHED") == QLatin1String("TRUE") ? 1 : 0);
    declaredArguments_ = field("NUMBER_OF_ARGUMENTS").toInt();
  }
  rs.Close();
  txtOwner->setTag(txtOwner->text());

  ado::Recordset args = OpenObjectQuery(SchedulerProgramArgumentQuery(suffix));
  fgArgument->setRows(1);
  core::FillGridFromRecordset(args, fgArgument, false);
  args.Close();
  CopyGrid(fgArgument, fgArgumentBack);
  if (fgArgument->rows() > 1) fgArgument->autoSize(1, fgArgument->cols() - 1);
}

void frmSchedulerProgram::FillReferencedByList() {
  FillReferencesFrom(SchedulerProgramReferencedByQuery(core::GetLinkSuffix(ObjectDatabase())),
                     {{QStringLiteral("P_OWNER"), ObjectOwner()}, {QStringLiteral("P_NAME"), ObjectName()}},
                     ObjectDatabase(), lvwRefBy);
}

void frmSchedulerProgram::ApplyEditMode() {
  SchedulerEditor::ApplyEditMode();
  fgArgument->setBackColor(ui::vbColor(Mode() == EditorMode::View ? ui::vbGrey : ui::vbWindowBackground));
}

void frmSchedulerProgram::LayoutKindPages() {
  const QWidget* page = fgArgument->parentWidget();
  ui::Twips::setGeometry(fgArgument, 60, 60, tw::width(page) - 120, tw::height(page) - 120);
}

QString frmSchedulerProgram::ProgramNameText() const {
  const QString owner = txtOwner->text();
  return (owner == txtOwner->tag() && Mode() != EditorMode::New ? core::QuoteIdent(owner) : owner) + QChar('.') +
         ScriptName(txtName);
}

ProgramState frmSchedulerProgram::State() const {
  ProgramState s;
  s.program = txtName->text().isEmpty() ? QString() : ProgramNameText();
  s.type = FieldOf(cboType);
  s.action = Within(FieldOf(txtAction), 4000);
  s.comment = Within(FieldOf(txtComment), 240);
  s.enabled = FieldOf(chkEnabled);
  s.detached = FieldOf(chkDetached);
  s.declaredArguments = declaredArguments_;
  const ScriptGrid grid(*fgArgument->gridData(), *fgArgumentBack);
  for (int r = 1; r < grid.rows(); ++r)
    s.arguments.append({grid.cell(r, 1), grid.cell(r, 2), grid.cell(r, 3), grid.cell(r, 4), grid.tick(r, 5),
                        grid.row(r).loaded, grid.row(r).deleted});
  return s;
}

bool frmSchedulerProgram::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return BuildProgramCreateBlock(State()); }, text);
}

bool frmSchedulerProgram::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return BuildProgramAlterBlock(State()); }, text);
}

void frmSchedulerProgram::KeepCreatedBaseline() { KeepGridAsWritten(fgArgument, fgArgumentBack); }

}  // namespace tarvik::editors
