#include "editors/scheduler/frm_scheduler_schedule.h"

#include <QLabel>

#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/script_state.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {

const QString kCalendar = QStringLiteral("CALENDAR");

}  // namespace

QString SchedulerScheduleQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT * \r\nFROM   DBA_SCHEDULER_SCHEDULES") + linkSuffix +
         QStringLiteral(" \r\nWHERE  OWNER = :P_OWNER \r\nAND    SCHEDULE_NAME = :P_NAME ");
}

QString SchedulerScheduleReferencedByQuery(const QString& linkSuffix) {
  return SchedulerReferenceHead(QStringLiteral("DBA_OBJECTS"), QStringLiteral("DBA_SCHEDULER_JOBS"), linkSuffix) +
         QStringLiteral("WHERE  b.OWNER = a.OWNER \r\n"
                        "AND    b.OBJECT_NAME = a.JOB_NAME \r\n"
                        "AND    a.SCHEDULE_OWNER = :P_OWNER \r\n"
                        "AND    a.SCHEDULE_NAME = :P_NAME \r\n"
                        "ORDER BY b.OWNER, \r\n"
                        "       b.OBJECT_TYPE, \r\n"
                        "       b.OBJECT_NAME ");
}

frmSchedulerSchedule::frmSchedulerSchedule(const core::EditorRequest& request, QWidget* parent)
    : SchedulerEditor(QStringLiteral("SCHEDULE"), QStringLiteral("Scheduler Schedule"), QStringLiteral("|Alter|All"),
                      request, parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  AddPrivilegePage();
  AddReferencePage();
  txtOwner = NewBox<ui::TextBox>("txtOwner");
  txtName = NewBox<ui::TextBox>("txtName");
  txtStartDate = NewBox<ui::TextBox>("txtStartDate");
  txtEndDate = NewBox<ui::TextBox>("txtEndDate");
  cboType = NewBox<ui::ComboBox>("cboType");
  cboType->setStyle(ui::vbComboList);
  txtInterval = NewBox<ui::RichTextBox>("txtInterval");
  txtCondition = NewBox<ui::RichTextBox>("txtCondition");
  txtQueue = NewBox<ui::TextBox>("txtQueue");
  txtComment = NewBox<ui::RichTextBox>("txtComment");
  Place(general, QStringLiteral("Owner"), txtOwner, 1080, 240, 3000, 300);
  Place(general, QStringLiteral("Name"), txtName, 1080, 630, 3000, 300);
  Place(general, QStringLiteral("Start Date"), txtStartDate, 1080, 1020, 3000, 300);
  Place(general, QStringLiteral("End Date"), txtEndDate, 1080, 1410, 3000, 300);
  Place(general, QStringLiteral("Type"), cboType, 1080, 1800, 3000, 315);
  // The interval and the condition share their place and their caption.
  lblCondition = Place(general, QStringLiteral("Condition"), txtInterval, 1080, 2220, 5850, 1590);
  lblCondition->setObjectName(QStringLiteral("lblCondition"));
  txtCondition->setParent(general);
  ui::Twips::setGeometry(txtCondition, 1080, 2220, 5850, 1200);
  lblQueue = Place(general, QStringLiteral("Queue"), txtQueue, 1080, 3510, 5850, 300);
  lblQueue->setObjectName(QStringLiteral("lblQueue"));
  Place(general, QStringLiteral("Comment"), txtComment, 1080, 3900, 5850, 690);
  txtOwner->setMaxLength(30);
  txtName->setMaxLength(30);
  txtQueue->setMaxLength(100);
  core::SetControlReadOnly(txtOwner, true);
  AddField(txtName, FieldLock::CreateOnly);
  AddField(txtStartDate, FieldLock::Editable);
  AddField(txtEndDate, FieldLock::Editable);
  AddField(cboType, FieldLock::Editable, FieldCount::ByKind);
  AddField(txtInterval, FieldLock::Editable);
  AddField(txtCondition, FieldLock::Editable);
  AddField(txtQueue, FieldLock::Editable);
  AddField(txtComment, FieldLock::Editable);
  cboType->addItem(kCalendar);
  cboType->addItem(QStringLiteral("EVENT"));
  cboType->setListIndex(-1);
  connect(cboType, &ui::ComboBox::Click, this, [this] {
    SwitchType();
    CountFieldChange(cboType);
  });
}

void frmSchedulerSchedule::FirstActivate() {
  // A new schedule is the logged-on user's, whichever folder opened it.
  if (ObjectName().isEmpty()) SetObject(core::CurrentUser, ObjectType(), QString());
  SchedulerEditor::FirstActivate();
  if (ObjectName().isEmpty()) cboType->setText(kCalendar);
}

void frmSchedulerSchedule::SwitchType() {
  const bool calendar = cboType->text() == kCalendar;
  lblCondition->setText(calendar ? QStringLiteral("Interval") : QStringLiteral("Condition"));
  txtInterval->setVisible(calendar);
  txtCondition->setVisible(!calendar);
  lblQueue->setVisible(!calendar);
  txtQueue->setVisible(!calendar);
}

void frmSchedulerSchedule::LoadFields() {
  if (unknownType_) cboType->removeItem(cboType->listCount() - 1);
  unknownType_ = false;
  ado::Recordset rs = OpenObjectQuery(SchedulerScheduleQuery(core::GetLinkSuffix(ObjectDatabase())));
  if (!rs.Eof()) {
    const auto field = [&rs](const char* name) { return core::FieldText(rs.Fields(QString::fromLatin1(name))); };
    txtOwner->setText(ObjectOwner());
    txtName->setText(ObjectName());
    txtStartDate->setText(field("START_DATE"));
    txtEndDate->setText(field("END_DATE"));
    const QString type = core::OracleVersion >= 10.2 ? field("SCHEDULE_TYPE") : kCalendar;
    if (type != kCalendar && type != QLatin1String("EVENT")) {
      // Shown as it is stored, and locked: the blocks know only the two types.
      cboType->addItem(type);
      unknownType_ = true;
    }
    cboType->setText(type);
    if (type != kCalendar) {
      QString queue = field("EVENT_QUEUE_OWNER") + QChar('.') + field("EVENT_QUEUE_NAME");
      if (const QString agent = field("EVENT_QUEUE_AGENT"); !agent.isEmpty()) queue += QChar(',') + agent;
      txtQueue->setText(queue);
      txtCondition->setText(field("EVENT_CONDITION").left(4000));
    } else {
      txtInterval->setText(field("REPEAT_INTERVAL").left(4000));
    }
    txtComment->setText(field("COMMENTS").left(240));
  }
  rs.Close();
  txtOwner->setTag(txtOwner->text());
}

void frmSchedulerSchedule::FillReferencedByList() {
  FillReferencesFrom(SchedulerScheduleReferencedByQuery(core::GetLinkSuffix(ObjectDatabase())),
                     {{QStringLiteral("P_OWNER"), ObjectOwner()}, {QStringLiteral("P_NAME"), ObjectName()}},
                     ObjectDatabase(), lvwRefBy);
}

void frmSchedulerSchedule::ApplyEditMode() {
  SchedulerEditor::ApplyEditMode();
  core::SetControlReadOnly(cboType, Mode() == EditorMode::View || unknownType_);
}

ScheduleState frmSchedulerSchedule::State() const {
  const QString owner = txtOwner->text();
  ScheduleState s;
  if (!txtName->text().isEmpty())
    s.schedule = (owner == txtOwner->tag() && Mode() != EditorMode::New ? core::QuoteIdent(owner) : owner) +
                 QChar('.') + ScriptName(txtName);
  s.type = FieldOf(cboType);
  s.startDate = FieldOf(txtStartDate);
  s.endDate = FieldOf(txtEndDate);
  s.interval = Within(FieldOf(txtInterval), 4000);
  s.condition = Within(FieldOf(txtCondition), 4000);
  s.queue = FieldOf(txtQueue);
  s.comment = Within(FieldOf(txtComment), 240);
  return s;
}

bool frmSchedulerSchedule::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return BuildScheduleCreateBlock(State()); }, text);
}

bool frmSchedulerSchedule::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return BuildScheduleAlterBlock(State()); }, text);
}

}  // namespace tarvik::editors
