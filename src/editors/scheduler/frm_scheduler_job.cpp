#include "editors/scheduler/frm_scheduler_job.h"

#include "core/fillers.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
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
#include "platform/ui/list_view.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

const QString kProgram = QStringLiteral("PROGRAM");
const QString kCalendar = QStringLiteral("CALENDAR");
const QString kEvent = QStringLiteral("EVENT");
constexpr int kRightButton = 2;

const char* const kEvents[] = {"JOB_STARTED",  "JOB_SUCCEEDED",       "JOB_FAILED",   "JOB_BROKEN",       "JOB_COMPLETED",
                               "JOB_STOPPED",  "JOB_SCH_LIM_REACHED", "JOB_DISABLED", "JOB_CHAIN_STALLED"};

ui::ComboBox* NewList(const char* name, int style) {
  auto* combo = NewBox<ui::ComboBox>(name);
  combo->setStyle(style);
  return combo;
}

// A text cut at the field's length limit, as the field keeps it.
QString Cut(const QString& text, int limit) { return limit > 0 ? text.left(limit) : text; }

bool OldServer() { return core::OracleVersion < 10.2; }

}  // namespace

QString SchedulerJobQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT * \r\nFROM   ALL_SCHEDULER_JOBS") + linkSuffix +
         QStringLiteral(" \r\nWHERE  OWNER = :P_OWNER \r\nAND    JOB_NAME = :P_NAME ");
}

QString SchedulerJobArgumentQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT ARGUMENT_NAME, \r\n"
                        "       ARGUMENT_POSITION, \r\n"
                        "       ARGUMENT_TYPE, \r\n"
                        "       VALUE, \r\n"
                        "       decode(OUT_ARGUMENT, 'TRUE', 1, 0) as OUT_ARGUMENT \r\n"
                        "FROM   ALL_SCHEDULER_JOB_ARGS") +
         linkSuffix +
         QStringLiteral(" \r\nWHERE  OWNER = :P_OWNER \r\nAND    JOB_NAME = :P_NAME \r\nORDER BY ARGUMENT_POSITION ");
}

QString SchedulerJobLogQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT LOG_ID, \r\n"
                        "       LOG_DATE, \r\n"
                        "       OPERATION, \r\n"
                        "       STATUS, \r\n"
                        "       USER_NAME, \r\n"
                        "       CLIENT_ID, \r\n"
                        "       GLOBAL_UID \r\n"
                        "FROM   ALL_SCHEDULER_JOB_LOG") +
         linkSuffix + QStringLiteral(" \r\nWHERE  OWNER = :P_OWNER \r\nAND    JOB_NAME = :P_NAME \r\nORDER BY LOG_ID ");
}

QString SchedulerJobReferenceQuery(const QString& linkSuffix) {
  const QString head =
      SchedulerReferenceHead(QStringLiteral("ALL_OBJECTS"), QStringLiteral("ALL_SCHEDULER_JOBS"), linkSuffix);
  const auto block = [&](const QString& ownerCondition, const QString& nameCondition, int n) {
    return head + QStringLiteral("WHERE  ") + ownerCondition + QStringLiteral(" \r\nAND    ") + nameCondition +
           QStringLiteral(" \r\nAND    a.OWNER = :P_OWNER%1 \r\nAND    a.JOB_NAME = :P_NAME%1 \r\n").arg(n);
  };
  return block(QStringLiteral("b.OWNER = 'SYS'"), QStringLiteral("b.OBJECT_NAME = a.JOB_CLASS"), 1) +
         QStringLiteral("UNION \r\n") +
         block(QStringLiteral("b.OWNER = a.PROGRAM_OWNER"), QStringLiteral("b.OBJECT_NAME = a.PROGRAM_NAME"), 2) +
         QStringLiteral("UNION \r\n") +
         block(QStringLiteral("b.OWNER = a.SCHEDULE_OWNER"), QStringLiteral("b.OBJECT_NAME = a.SCHEDULE_NAME"), 3) +
         QStringLiteral("ORDER BY 2, 3");
}

frmSchedulerJob::frmSchedulerJob(const core::EditorRequest& request, QWidget* parent)
    : SchedulerEditor(QStringLiteral("JOB"), QStringLiteral("Scheduler Job"), QStringLiteral("|Alter|All"), request,
                      parent) {
  fgArgument = NewBox<ui::FlexGrid>("fgArgument");
  fgArgumentBack = new ui::FlexGridData(this);
  fgArgumentBack->setObjectName(QStringLiteral("fgArgumentBack"));
  fgLog = NewBox<ui::FlexGrid>("fgLog");
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  QWidget* program = AddPage(QStringLiteral("program"), QStringLiteral("Program"));
  QWidget* schedule = AddPage(QStringLiteral("schedule"), QStringLiteral("Schedule"));
  AddPage(QStringLiteral("argument"), QStringLiteral("Arguments"), fgArgument, fgArgumentBack);
  AddPrivilegePage();
  AddReferencePage();
  QWidget* log = AddPage(QStringLiteral("log"), QStringLiteral("Log"));
  fgLog->setParent(log);
  BuildGeneralPage(general);
  BuildProgramPage(program);
  BuildSchedulePage(schedule);
  AddJobFields();
  BuildArgumentGrid();
  BuildLogGrid();
}

void frmSchedulerJob::BuildGeneralPage(QWidget* general) {
  cboOwner = NewList("cboOwner", ui::vbComboDropdown);
  txtName = NewBox<ui::TextBox>("txtName");
  txtJobClass = NewBox<ui::TextBox>("txtJobClass");
  txtScheduleLimit = NewBox<ui::TextBox>("txtScheduleLimit");
  cboLoggingLevel = NewList("cboLoggingLevel", ui::vbComboList);
  txtMaxFailures = NewBox<ui::TextBox>("txtMaxFailures");
  txtMaxRuns = NewBox<ui::TextBox>("txtMaxRuns");
  txtPriority = NewBox<ui::TextBox>("txtPriority");
  txtComment = NewBox<ui::RichTextBox>("txtComment");
  txtCreator = NewBox<ui::TextBox>("txtCreator");
  lvwRaiseEvents = NewBox<ui::ListView>("lvwRaiseEvents");
  chkEnabled = NewBox<ui::CheckBox>("chkEnabled");
  chkAutoDrop = NewBox<ui::CheckBox>("chkAutoDrop");
  chkRestartable = NewBox<ui::CheckBox>("chkRestartable");
  chkStopOnWindow = NewBox<ui::CheckBox>("chkStopOnWindow");
  Place(general, QStringLiteral("Owner"), cboOwner, 1320, 240, 3000, 315);
  Place(general, QStringLiteral("Name"), txtName, 1320, 630, 3000, 300);
  Place(general, QStringLiteral("Job Class"), txtJobClass, 1320, 1020, 3000, 300);
  Place(general, QStringLiteral("Schedule Limit"), txtScheduleLimit, 1320, 1410, 3000, 300);
  Place(general, QStringLiteral("Logging level"), cboLoggingLevel, 1320, 1800, 900, 315);
  Place(general, QStringLiteral("Max Failures"), txtMaxFailures, 1320, 2220, 900, 300);
  Place(general, QStringLiteral("Max Runs"), txtMaxRuns, 1305, 2610, 900, 300);
  Place(general, QStringLiteral("Priority"), txtPriority, 1305, 3000, 900, 300);
  Place(general, QStringLiteral("Comment"), txtComment, 1305, 3390, 5700, 1200);
  Place(general, QStringLiteral("Creator"), txtCreator, 4620, 420, 2400, 300, true);
  Place(general, QStringLiteral("Raise Events"), lvwRaiseEvents, 4620, 960, 2400, 2385, true);
  Place(general, QStringLiteral("Enabled"), chkEnabled, 4050, 1860, 195, 195);
  Place(general, QStringLiteral("Auto Drop"), chkAutoDrop, 4050, 2280, 195, 195);
  Place(general, QStringLiteral("Restartable"), chkRestartable, 4050, 2670, 195, 195);
  Place(general, QStringLiteral("Stop on Window"), chkStopOnWindow, 4050, 3060, 195, 195);
  txtName->setMaxLength(30);
  txtJobClass->setMaxLength(30);
  for (ui::TextBox* box : {txtMaxFailures, txtMaxRuns, txtPriority}) box->setAlignment(Qt::AlignRight);
  lvwRaiseEvents->setCheckboxes(true);
}

void frmSchedulerJob::BuildProgramPage(QWidget* program) {
  cboJobType = NewList("cboJobType", ui::vbComboList);
  txtProgram = NewBox<ui::TextBox>("txtProgram");
  txtAction = NewBox<ui::RichTextBox>("txtAction");
  Place(program, QStringLiteral("Job Type"), cboJobType, 1290, 300, 3000, 315);
  Place(program, QStringLiteral("Program Name"), txtProgram, 1290, 720, 5790, 300);
  Place(program, QStringLiteral("Job Action"), txtAction, 1290, 1110, 5790, 1200);
  txtProgram->setMaxLength(61);
}

void frmSchedulerJob::BuildSchedulePage(QWidget* schedule) {
  cboScheduleType = NewList("cboScheduleType", ui::vbComboList);
  txtSchedule = NewBox<ui::TextBox>("txtSchedule");
  txtStartDate = NewBox<ui::TextBox>("txtStartDate");
  txtEndDate = NewBox<ui::TextBox>("txtEndDate");
  txtInterval = NewBox<ui::RichTextBox>("txtInterval");
  txtQueue = NewBox<ui::TextBox>("txtQueue");
  txtCondition = NewBox<ui::RichTextBox>("txtCondition");
  Place(schedule, QStringLiteral("Type"), cboScheduleType, 1080, 270, 3000, 315);
  Place(schedule, QStringLiteral("Schedule"), txtSchedule, 1080, 660, 5850, 300);
  Place(schedule, QStringLiteral("Start Date"), txtStartDate, 1080, 1020, 3000, 300);
  Place(schedule, QStringLiteral("End Date"), txtEndDate, 1080, 1380, 3000, 300);
  Place(schedule, QStringLiteral("Interval"), txtInterval, 1080, 1740, 5850, 1200);
  Place(schedule, QStringLiteral("Queue"), txtQueue, 1080, 3000, 5850, 300);
  Place(schedule, QStringLiteral("Condition"), txtCondition, 1080, 3360, 5850, 1200);
  txtSchedule->setMaxLength(61);
  txtQueue->setMaxLength(100);
}

void frmSchedulerJob::AddJobFields() {
  // Counted: the name, comment, action, job type and the Enabled and Auto
  // Drop boxes; the other fields are read by the blocks all the same.
  AddField(cboOwner, FieldLock::CreateOnly, FieldCount::ByKind);
  AddField(txtName, FieldLock::CreateOnly);
  AddField(txtCreator, FieldLock::Never, FieldCount::ByKind);
  for (ui::TextBox* box : {txtJobClass, txtScheduleLimit, txtMaxFailures, txtMaxRuns, txtPriority, txtProgram,
                           txtSchedule, txtStartDate, txtEndDate, txtQueue})
    AddField(box, FieldLock::Editable, FieldCount::ByKind);
  AddField(cboLoggingLevel, FieldLock::Editable, FieldCount::ByKind);
  AddField(txtComment, FieldLock::Editable);
  AddField(txtAction, FieldLock::Editable);
  AddField(txtInterval, FieldLock::Editable, FieldCount::ByKind);
  AddField(txtCondition, FieldLock::Editable, FieldCount::ByKind);
  AddField(chkEnabled, FieldLock::Editable);
  AddField(chkAutoDrop, FieldLock::Editable);
  AddField(chkRestartable, FieldLock::Editable, FieldCount::ByKind);
  AddField(chkStopOnWindow, FieldLock::Editable, FieldCount::ByKind);
  AddField(cboJobType, FieldLock::Editable, FieldCount::ByKind);
  AddField(cboScheduleType, FieldLock::Editable, FieldCount::ByKind);
  connect(cboJobType, &ui::ComboBox::Click, this, [this] {
    CountFieldChange(cboJobType);
    SwitchJobType();
  });
  connect(cboScheduleType, &ui::ComboBox::Click, this, [this] { SwitchScheduleType(); });
}

void frmSchedulerJob::BuildArgumentGrid() {
  fgArgument->setRows(1);
  fgArgument->setCols(6);
  fgArgument->setFixedRows(1);
  fgArgument->setFixedCols(1);
  {
    const char* headers[] = {"", "Argument Name", "Position", "Type", "Default Value", "Out"};
    const int widths[] = {300, 2700, 720, 1500, 1800, 660};
    for (int c = 0; c < 6; ++c) {
      fgArgument->setTextMatrix(0, c, QString::fromLatin1(headers[c]));
      fgArgument->setColWidth(c, widths[c]);
    }
  }
  fgArgument->setColAlignment(0, ui::flexAlignCenterCenter);
  fgArgument->setColAlignment(5, ui::flexAlignRightCenter);
  fgArgument->setColDataType(5, ui::flexDTBoolean);
  fgArgument->setEditable(ui::flexEDKbdMouse);
  connect(fgArgument, &ui::FlexGrid::BeforeEdit, this, [this](int row, int col, bool* cancel) {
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

// The run log
void frmSchedulerJob::BuildLogGrid() {
  fgLog->setRows(1);
  fgLog->setCols(8);
  fgLog->setFixedRows(1);
  fgLog->setFixedCols(1);
  {
    const char* headers[] = {"", "Log ID", "Log Date", "Operation", "Status", "User Name", "Client ID", "Global UID"};
    const int widths[] = {300, 1200, 2400, 900, 1200, 1200, 960, 960};
    const int aligns[] = {ui::flexAlignCenterCenter, ui::flexAlignRightCenter, ui::flexAlignLeftCenter,
                          ui::flexAlignLeftCenter,   ui::flexAlignLeftCenter,  ui::flexAlignRightCenter,
                          ui::flexAlignLeftCenter,   ui::flexAlignLeftCenter};
    for (int c = 0; c < 8; ++c) {
      fgLog->setTextMatrix(0, c, QString::fromLatin1(headers[c]));
      fgLog->setColWidth(c, widths[c]);
      fgLog->setColAlignment(c, aligns[c]);
    }
  }
}

void frmSchedulerJob::FirstActivate() {
  for (const char* e : kEvents) lvwRaiseEvents->add(QString::fromLatin1(e), QString::fromLatin1(e));
  for (const char* t : {"PROGRAM", "PLSQL_BLOCK", "STORED_PROCEDURE", "EXECUTABLE"})
    cboJobType->addItem(QString::fromLatin1(t));
  for (const char* t : {"SCHEDULE", "WINDOW", "WINDOW_GROUP", "CALENDAR", "EVENT"})
    cboScheduleType->addItem(QString::fromLatin1(t));
  for (const char* t : {"RUNS", "OFF", "FULL"}) cboLoggingLevel->addItem(QString::fromLatin1(t));
  cboJobType->setListIndex(-1);
  cboScheduleType->setListIndex(-1);
  cboLoggingLevel->setListIndex(-1);
  if (!ObjectName().isEmpty()) {
    setWindowTitle(Kind().caption + QStringLiteral(" : ") + ObjectOwner() + QChar('.') + ObjectName() +
                   core::GetLinkSuffix(ObjectDatabase()));
    Toolbar->setButtonEnabled(QStringLiteral("refresh"), true);
    LoadObject();
  } else {
    cboOwner->setText(core::CurrentUser);
    cboOwner->setTag(core::CurrentUser);
    setWindowTitle(Kind().caption + QStringLiteral(" : New"));
    fgPriv->setRows(1);
    CopyGrid(fgPriv, fgPrivBack);
    CopyGrid(fgArgument, fgArgumentBack);
    ApplyEditMode();
  }
  fgPriv->setColComboList(kPrivGrantee, core::GranteeListExcept(cboOwner->text(), ObjectDatabase()));
  fgPriv->setColComboList(kPrivPrivilege, Kind().privilegeList);
  ShowTabPage();
}

void frmSchedulerJob::ShowListValue(ui::ComboBox* combo, const QString& value) {
  if (value.isEmpty()) {
    combo->setListIndex(-1);
    return;
  }
  bool known = false;
  for (int i = 0; i < combo->listCount(); ++i) known = known || combo->list(i) == value;
  if (!known) {
    combo->addItem(value);
    unknownLists_ << combo->objectName();
  }
  combo->setText(value);
}

void frmSchedulerJob::LoadFields() {
  const QString suffix = core::GetLinkSuffix(ObjectDatabase());
  // A reload starts from no event ticked.
  for (int i = 1; i <= lvwRaiseEvents->count(); ++i) {
    lvwRaiseEvents->itemAt(i)->setChecked(false);
    lvwRaiseEvents->itemAt(i)->setTag(QString());
  }
  for (ui::ComboBox* combo : {cboJobType, cboScheduleType, cboLoggingLevel})
    if (unknownLists_.contains(combo->objectName())) combo->removeItem(combo->listCount() - 1);
  unknownLists_.clear();
  ado::Recordset rs = OpenObjectQuery(SchedulerJobQuery(suffix));
  if (!rs.Eof()) {
    const auto field = [&rs](const char* name) { return core::FieldText(rs.Fields(QString::fromLatin1(name))); };
    cboOwner->setText(ObjectOwner());
    txtName->setText(ObjectName());
    txtCreator->setText(field("JOB_CREATOR"));
    txtJobClass->setText(Cut(field("JOB_CLASS"), 30));
    txtScheduleLimit->setText(field("SCHEDULE_LIMIT"));
    ShowListValue(cboLoggingLevel, field("LOGGING_LEVEL"));
    txtMaxFailures->setText(field("MAX_FAILURES"));
    txtMaxRuns->setText(field("MAX_RUNS"));
    txtPriority->setText(field("JOB_PRIORITY"));
    chkEnabled->setValue(field("ENABLED") == QLatin1String("TRUE") ? 1 : 0);
    chkAutoDrop->setValue(field("AUTO_DROP") == QLatin1String("TRUE") ? 1 : 0);
    chkRestartable->setValue(field("RESTARTABLE") == QLatin1String("TRUE") ? 1 : 0);
    chkStopOnWindow->setValue(field("STOP_ON_WINDOW_CLOSE") == QLatin1String("TRUE") ? 1 : 0);
    txtComment->setText(Cut(field("COMMENTS"), 240));
    const QString type = field("JOB_TYPE");
    ShowListValue(cboJobType, type.isEmpty() ? kProgram : type);
    const QString programName = field("PROGRAM_NAME");
    txtProgram->setText(programName.isEmpty() ? QString() : Cut(field("PROGRAM_OWNER") + QChar('.') + programName, 61));
    txtAction->setText(Cut(field("JOB_ACTION"), 4000));
    declaredArguments_ = field("NUMBER_OF_ARGUMENTS").toInt();
    if (!OldServer()) {
      const QString scheduleType = field("SCHEDULE_TYPE");
      ShowListValue(cboScheduleType, scheduleType == QLatin1String("NAMED") ? QStringLiteral("SCHEDULE") : scheduleType);
      const QString queueOwner = field("EVENT_QUEUE_OWNER");
      QString queue;
      if (!queueOwner.isEmpty()) {
        queue = queueOwner + QChar('.') + field("EVENT_QUEUE_NAME");
        if (const QString agent = field("EVENT_QUEUE_AGENT"); !agent.isEmpty()) queue += QChar(',') + agent;
      }
      txtQueue->setText(Cut(queue, 100));
      txtCondition->setText(Cut(field("EVENT_CONDITION"), 4000));
      const QString events = field("RAISE_EVENTS");
      if (!events.isEmpty())
        for (const QString& piece : events.split(QChar(','))) {
          ui::ListItem* item = lvwRaiseEvents->item(piece);  // an unknown event fails the load
          item->setChecked(true);
          item->setTag(QStringLiteral("1"));
        }
    } else {
      cboScheduleType->setText(QStringLiteral("SCHEDULE"));
    }
    const QString scheduleOwner = field("SCHEDULE_OWNER");
    txtSchedule->setText(scheduleOwner.isEmpty() ? QString()
                                                 : Cut(scheduleOwner + QChar('.') + field("SCHEDULE_NAME"), 61));
    txtStartDate->setText(field("START_DATE"));
    txtEndDate->setText(field("END_DATE"));
    txtInterval->setText(Cut(field("REPEAT_INTERVAL"), 4000));
  }
  rs.Close();

  ado::Recordset args = OpenObjectQuery(SchedulerJobArgumentQuery(suffix));
  fgArgument->setRows(1);
  core::FillGridFromRecordset(args, fgArgument, false);
  args.Close();
  CopyGrid(fgArgument, fgArgumentBack);
  if (fgArgument->rows() > 1) fgArgument->autoSize(1, fgArgument->cols() - 1);

  ado::Recordset log = OpenObjectQuery(SchedulerJobLogQuery(suffix));
  fgLog->setRows(1);
  core::FillGridFromRecordset(log, fgLog, false);
  log.Close();
  if (fgLog->rows() > 1) fgLog->autoSize(1, fgLog->cols() - 1);
}

void frmSchedulerJob::FinishLoad() {}

void frmSchedulerJob::FillReferencesList() {
  const QString owner = ObjectOwner(), name = ObjectName();
  FillReferencesFrom(SchedulerJobReferenceQuery(core::GetLinkSuffix(ObjectDatabase())),
                     {{QStringLiteral("P_OWNER1"), owner},
                      {QStringLiteral("P_NAME1"), name},
                      {QStringLiteral("P_OWNER2"), owner},
                      {QStringLiteral("P_NAME2"), name},
                      {QStringLiteral("P_OWNER3"), owner},
                      {QStringLiteral("P_NAME3"), name}},
                     ObjectDatabase());
}

void frmSchedulerJob::SwitchJobType() {
  const bool view = Mode() == EditorMode::View;
  const bool program = cboJobType->text() == kProgram;
  core::SetControlReadOnly(txtProgram, view || !program);
  core::SetControlReadOnly(txtAction, view || program);
}

void frmSchedulerJob::SwitchScheduleType() {
  const bool view = Mode() == EditorMode::View;
  const QString type = cboScheduleType->text();
  const bool calendar = type == kCalendar, event = type == kEvent;
  core::SetControlReadOnly(txtSchedule, view || calendar || event);
  core::SetControlReadOnly(txtStartDate, view || !(calendar || event));
  core::SetControlReadOnly(txtEndDate, view || !(calendar || event));
  core::SetControlReadOnly(txtInterval, view || !calendar);
  core::SetControlReadOnly(txtQueue, view || !event || OldServer());
  core::SetControlReadOnly(txtCondition, view || !event || OldServer());
}

void frmSchedulerJob::ApplyEditMode() {
  const bool old = OldServer();
  if (old && cboScheduleType->listCount() > 0) cboScheduleType->setText(QStringLiteral("SCHEDULE"));
  SchedulerEditor::ApplyEditMode();
  const bool view = Mode() == EditorMode::View;
  core::SetControlReadOnly(lvwRaiseEvents, view || old);
  core::SetControlReadOnly(cboJobType, view || old || unknownLists_.contains(cboJobType->objectName()));
  core::SetControlReadOnly(cboScheduleType, view || old || unknownLists_.contains(cboScheduleType->objectName()));
  core::SetControlReadOnly(cboLoggingLevel, view || unknownLists_.contains(cboLoggingLevel->objectName()));
  SwitchJobType();
  SwitchScheduleType();
  const QColor back = ui::vbColor(view ? ui::vbGrey : ui::vbWindowBackground);
  fgArgument->setBackColor(back);
}

void frmSchedulerJob::ApplyFonts() {
  SchedulerEditor::ApplyFonts();
  for (QWidget* w : std::initializer_list<QWidget*>{txtComment, txtAction, txtInterval, txtCondition, lvwRaiseEvents})
    core::ApplyFontSetting(w, core::TextFont);
}

void frmSchedulerJob::LayoutKindPages() {
  for (ui::FlexGrid* grid : {fgArgument, fgLog}) {
    const QWidget* page = grid->parentWidget();
    ui::Twips::setGeometry(grid, 60, 60, tw::width(page) - 120, tw::height(page) - 120);
  }
}

QString frmSchedulerJob::JobNameText() const {
  const QString owner = cboOwner->text(), name = txtName->text();
  const QString ownerPart = owner == cboOwner->tag() && Mode() != EditorMode::New ? core::QuoteIdent(owner) : owner;
  return ownerPart + QChar('.') + ScriptName(txtName);
}

JobState frmSchedulerJob::State() const {
  JobState s;
  s.jobName = JobNameText();
  s.ownerEmpty = cboOwner->text().isEmpty();
  s.nameEmpty = txtName->text().isEmpty();
  s.loggingLevel = FieldOf(cboLoggingLevel);
  s.jobType = FieldOf(cboJobType);
  s.program = FieldOf(txtProgram);
  s.action = FieldOf(txtAction);
  s.scheduleType = FieldOf(cboScheduleType);
  s.schedule = FieldOf(txtSchedule);
  s.startDate = FieldOf(txtStartDate);
  s.endDate = FieldOf(txtEndDate);
  s.interval = FieldOf(txtInterval);
  s.queue = FieldOf(txtQueue);
  s.condition = FieldOf(txtCondition);
  s.jobClass = FieldOf(txtJobClass);
  s.comment = FieldOf(txtComment);
  s.maxFailures = FieldOf(txtMaxFailures);
  s.maxRuns = FieldOf(txtMaxRuns);
  s.priority = FieldOf(txtPriority);
  s.scheduleLimit = FieldOf(txtScheduleLimit);
  s.enabled = FieldOf(chkEnabled);
  s.autoDrop = FieldOf(chkAutoDrop);
  s.restartable = FieldOf(chkRestartable);
  s.stopOnWindow = FieldOf(chkStopOnWindow);
  s.raiseEvents = CheckedItems(lvwRaiseEvents);
  const ScriptGrid grid(*fgArgument->gridData(), *fgArgumentBack);
  for (int r = 1; r < grid.rows(); ++r)
    s.arguments.append({grid.cell(r, 1), grid.cell(r, 2), grid.cell(r, 4), grid.row(r).deleted, grid.row(r).loaded});
  s.declaredArguments = declaredArguments_;
  return s;
}

bool frmSchedulerJob::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return BuildJobCreateBlock(State()); }, text);
}

bool frmSchedulerJob::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return BuildJobAlterBlock(State()); }, text);
}

void frmSchedulerJob::KeepCreatedBaseline() {
  KeepGridAsWritten(fgArgument, fgArgumentBack);
  for (int i = 1; i <= lvwRaiseEvents->count(); ++i)
    lvwRaiseEvents->itemAt(i)->setTag(lvwRaiseEvents->itemAt(i)->checked() ? QStringLiteral("1") : QString());
}

}  // namespace tarvik::editors
