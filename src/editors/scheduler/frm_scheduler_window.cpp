#include "editors/scheduler/frm_scheduler_window.h"

#include <QLabel>
#include <tuple>

#include "core/fillers.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/script_state.h"
#include "editors/scheduler/frm_scheduler_schedule.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {

const QString kCalendar = QStringLiteral("CALENDAR");

ui::ComboBox* NewList(const char* name, int style) {
  auto* combo = NewBox<ui::ComboBox>(name);
  combo->setStyle(style);
  return combo;
}

}  // namespace

QString SchedulerWindowQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT RESOURCE_PLAN, \r\n"
                        "       SCHEDULE_OWNER, \r\n"
                        "       SCHEDULE_NAME, \r\n"
                        "       SCHEDULE_TYPE, \r\n"
                        "       START_DATE, \r\n"
                        "       END_DATE, \r\n"
                        "       REPEAT_INTERVAL, \r\n"
                        "       DURATION, \r\n"
                        "       WINDOW_PRIORITY, \r\n"
                        "       ENABLED, \r\n"
                        "       ACTIVE, \r\n"
                        "       COMMENTS \r\n"
                        "FROM   DBA_SCHEDULER_WINDOWS") +
         linkSuffix + QStringLiteral(" \r\nWHERE  WINDOW_NAME = :P_NAME ");
}

frmSchedulerWindow::frmSchedulerWindow(const core::EditorRequest& request, QWidget* parent)
    : SchedulerEditor(QStringLiteral("WINDOW"), QStringLiteral("Scheduler Window"), QString(), request,
                      parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  AddPrivilegePage();
  AddReferencePage();
  txtOwner = NewBox<ui::TextBox>("txtOwner");
  txtName = NewBox<ui::TextBox>("txtName");
  cboResourcePlan = NewList("cboResourcePlan", ui::vbComboDropdown);
  cboType = NewList("cboType", ui::vbComboList);
  cboSchedule = NewList("cboSchedule", ui::vbComboDropdown);
  txtStartDate = NewBox<ui::TextBox>("txtStartDate");
  txtEndDate = NewBox<ui::TextBox>("txtEndDate");
  txtInterval = NewBox<ui::RichTextBox>("txtInterval");
  txtDuration = NewBox<ui::TextBox>("txtDuration");
  cboPriority = NewList("cboPriority", ui::vbComboList);
  chkEnabled = NewBox<ui::CheckBox>("chkEnabled");
  chkActive = NewBox<ui::CheckBox>("chkActive");
  txtComment = NewBox<ui::RichTextBox>("txtComment");
  Place(general, QStringLiteral("Owner"), txtOwner, 1320, 120, 3000, 300);
  Place(general, QStringLiteral("Name"), txtName, 1320, 480, 3000, 300);
  Place(general, QStringLiteral("Resource Plan"), cboResourcePlan, 1320, 840, 3000, 315);
  Place(general, QStringLiteral("Type"), cboType, 1320, 1215, 3000, 315);
  Place(general, QStringLiteral("Schedule"), cboSchedule, 1320, 1590, 5850, 315);
  Place(general, QStringLiteral("Start Date"), txtStartDate, 1320, 1965, 3000, 300);
  Place(general, QStringLiteral("End Date"), txtEndDate, 1320, 2325, 3000, 300);
  Place(general, QStringLiteral("Interval"), txtInterval, 1320, 2685, 5850, 750);
  Place(general, QStringLiteral("Duration"), txtDuration, 1320, 3495, 3000, 300);
  Place(general, QStringLiteral("Priority"), cboPriority, 1320, 3855, 900, 315);
  // Each check box is followed by its caption.
  for (const auto& [caption, box, left] : {std::tuple{"Enabled", chkEnabled, 3420}, std::tuple{"Active", chkActive, 5040}}) {
    QLabel* label = Place(general, QString::fromLatin1(caption), box, left, 3915, 195, 195);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->move(ui::Twips::toPixels(left + 195 + 60), ui::Twips::toPixels(3855));
  }
  Place(general, QStringLiteral("Comment"), txtComment, 1320, 4230, 5850, 600);
  txtOwner->setMaxLength(30);
  txtName->setMaxLength(30);
  core::SetControlReadOnly(txtOwner, true);
  AddField(txtName, FieldLock::CreateOnly);
  AddField(cboResourcePlan, FieldLock::Editable);
  AddField(cboType, FieldLock::Editable, FieldCount::ByKind);
  AddField(cboSchedule, FieldLock::Editable);
  AddField(txtStartDate, FieldLock::Editable);
  AddField(txtEndDate, FieldLock::Editable);
  AddField(txtInterval, FieldLock::Editable);
  AddField(txtDuration, FieldLock::Editable);
  AddField(cboPriority, FieldLock::Editable);
  AddField(chkEnabled, FieldLock::Editable);
  AddField(chkActive, FieldLock::Editable);
  AddField(txtComment, FieldLock::Editable);
  connect(cboType, &ui::ComboBox::Click, this, [this] {
    SwitchType();
    CountFieldChange(cboType);
  });
}

void frmSchedulerWindow::FirstActivate() {
  cboType->addItem(QStringLiteral("SCHEDULE"));
  cboType->addItem(kCalendar);
  cboPriority->addItem(QStringLiteral("LOW"));
  cboPriority->addItem(QStringLiteral("HIGH"));
  const QString suffix = core::GetLinkSuffix(ObjectDatabase());
  core::FillListFromQuery(QStringLiteral("SELECT PLAN \r\nFROM DBA_RSRC_PLANS") + suffix + QStringLiteral(" \r\nORDER BY PLAN "),
                          cboResourcePlan);
  core::FillListFromQuery(QStringLiteral("SELECT OWNER || '.' || SCHEDULE_NAME \r\nFROM DBA_SCHEDULER_SCHEDULES") +
                              suffix + QStringLiteral(" \r\nORDER BY 1 "),
                          cboSchedule);
  ApplyWindowDefaults();
  // Windows are SYS's, whatever the request said.
  SetObject(QStringLiteral("SYS"), ObjectType(), ObjectName());
  SchedulerEditor::FirstActivate();
}

void frmSchedulerWindow::ApplyWindowDefaults() {
  txtOwner->setText(QStringLiteral("SYS"));
  txtName->setText(QString());
  cboResourcePlan->setText(QString());
  cboType->setText(kCalendar);
  cboSchedule->setText(QString());
  txtStartDate->setText(QString());
  txtEndDate->setText(QString());
  txtInterval->setText(QString());
  txtDuration->setText(QString());
  cboPriority->setText(QStringLiteral("LOW"));
  chkEnabled->setValue(1);
  chkActive->setValue(1);
  txtComment->setText(QString());
}

void frmSchedulerWindow::SwitchType() {
  const bool view = Mode() == EditorMode::View;
  const bool calendar = cboType->text() == kCalendar;
  core::SetControlReadOnly(cboSchedule, view || calendar);
  for (QWidget* w : std::initializer_list<QWidget*>{txtStartDate, txtEndDate, txtInterval})
    core::SetControlReadOnly(w, view || !calendar);
}

void frmSchedulerWindow::ApplyEditMode() {
  SchedulerEditor::ApplyEditMode();
  SwitchType();
}

void frmSchedulerWindow::LoadFields() {
  ado::Recordset rs = core::RunBoundQuery(SchedulerWindowQuery(core::GetLinkSuffix(ObjectDatabase())),
                                          {{QStringLiteral("P_NAME"), ObjectName()}});
  if (!rs.Eof()) {
    const auto field = [&rs](const char* name) { return core::FieldText(rs.Fields(QString::fromLatin1(name))); };
    txtOwner->setText(ObjectOwner());
    txtName->setText(ObjectName());
    cboResourcePlan->setText(field("RESOURCE_PLAN"));
    // A window on a named schedule is stored as NAMED.
    const QString type = field("SCHEDULE_TYPE");
    cboType->setText(type == kCalendar ? kCalendar : QStringLiteral("SCHEDULE"));
    const QString scheduleName = field("SCHEDULE_NAME");
    cboSchedule->setText(scheduleName.isEmpty() ? QString() : field("SCHEDULE_OWNER") + QChar('.') + scheduleName);
    txtStartDate->setText(field("START_DATE"));
    txtEndDate->setText(field("END_DATE"));
    txtInterval->setText(field("REPEAT_INTERVAL").left(4000));
    txtDuration->setText(field("DURATION"));
    const QString priority = field("WINDOW_PRIORITY");
    if (priority == QLatin1String("LOW") || priority == QLatin1String("HIGH")) cboPriority->setText(priority);
    else cboPriority->setListIndex(-1);
    chkEnabled->setValue(field("ENABLED") == QLatin1String("TRUE") ? 1 : 0);
    chkActive->setValue(field("ACTIVE") == QLatin1String("TRUE") ? 1 : 0);
    txtComment->setText(field("COMMENTS").left(240));
  }
  rs.Close();
  txtOwner->setTag(txtOwner->text());
}

void frmSchedulerWindow::FillReferencedByList() {
  FillReferencesFrom(SchedulerScheduleReferencedByQuery(core::GetLinkSuffix(ObjectDatabase())),
                     {{QStringLiteral("P_OWNER"), ObjectOwner()}, {QStringLiteral("P_NAME"), ObjectName()}},
                     ObjectDatabase(), lvwRefBy);
}

WindowState frmSchedulerWindow::State() const {
  WindowState s;
  s.name = txtName->text().isEmpty() ? QString() : ScriptName(txtName);
  s.resourcePlan = FieldOf(cboResourcePlan);
  s.type = FieldOf(cboType);
  s.schedule = FieldOf(cboSchedule);
  s.startDate = FieldOf(txtStartDate);
  s.endDate = FieldOf(txtEndDate);
  s.interval = Within(FieldOf(txtInterval), 4000);
  s.duration = FieldOf(txtDuration);
  s.priority = FieldOf(cboPriority);
  s.comment = Within(FieldOf(txtComment), 240);
  s.enabled = FieldOf(chkEnabled);
  s.active = FieldOf(chkActive);
  return s;
}

bool frmSchedulerWindow::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return BuildWindowCreateBlock(State()); }, text);
}

bool frmSchedulerWindow::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return BuildWindowAlterBlock(State()); }, text);
}

}  // namespace tarvik::editors
