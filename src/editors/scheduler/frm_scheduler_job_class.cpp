#include "editors/scheduler/frm_scheduler_job_class.h"

#include <QListWidget>

#include "core/fillers.h"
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
#include "platform/ui/rich_text.h"
#include "platform/ui/toolbar.h"

namespace tarvik::editors {

namespace {

const QString kOrderLines = QStringLiteral("ORDER BY b.OWNER, \r\n       b.OBJECT_TYPE, \r\n       b.OBJECT_NAME ");

}  // namespace

QString SchedulerJobClassQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT RESOURCE_CONSUMER_GROUP, \r\n"
                        "       SERVICE, \r\n"
                        "       LOGGING_LEVEL, \r\n"
                        "       LOG_HISTORY, \r\n"
                        "       COMMENTS \r\n"
                        "FROM   DBA_SCHEDULER_JOB_CLASSES") +
         linkSuffix + QStringLiteral(" \r\nWHERE  JOB_CLASS_NAME = :P_NAME ");
}

QString SchedulerJobClassReferenceQuery(const QString& linkSuffix) {
  return SchedulerReferenceHead(QStringLiteral("DBA_OBJECTS"), QStringLiteral("DBA_SCHEDULER_JOB_CLASSES"), linkSuffix) +
         QStringLiteral("WHERE  b.OWNER = 'SYS' \r\n"
                        "AND    b.OBJECT_NAME = a.RESOURCE_CONSUMER_GROUP \r\n"
                        "AND    a.JOB_CLASS_NAME = :P_NAME \r\n") +
         kOrderLines;
}

QString SchedulerJobClassReferencedByQuery(const QString& linkSuffix) {
  return SchedulerReferenceHead(QStringLiteral("DBA_OBJECTS"), QStringLiteral("DBA_SCHEDULER_JOBS"), linkSuffix) +
         QStringLiteral("WHERE  b.OWNER = a.OWNER \r\n"
                        "AND    b.OBJECT_NAME = a.JOB_NAME \r\n"
                        "AND    a.JOB_CLASS = :P_NAME \r\n") +
         kOrderLines;
}

frmSchedulerJobClass::frmSchedulerJobClass(const core::EditorRequest& request, QWidget* parent)
    : SchedulerEditor(QStringLiteral("JOB CLASS"), QStringLiteral("Scheduler Job Class"), QStringLiteral("|Execute|All"),
                      request, parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  AddPrivilegePage();
  AddReferencePage();
  txtOwner = NewBox<ui::TextBox>("txtOwner");
  txtName = NewBox<ui::TextBox>("txtName");
  cboConsumerGroup = NewBox<ui::ComboBox>("cboConsumerGroup");
  cboConsumerGroup->setStyle(ui::vbComboDropdown);
  txtService = NewBox<ui::TextBox>("txtService");
  cboLoggingLevel = NewBox<ui::ComboBox>("cboLoggingLevel");
  cboLoggingLevel->setStyle(ui::vbComboList);
  txtLogHistory = NewBox<ui::TextBox>("txtLogHistory");
  txtComment = NewBox<ui::RichTextBox>("txtComment");
  Place(general, QStringLiteral("Owner"), txtOwner, 1320, 600, 3000, 300);
  Place(general, QStringLiteral("Name"), txtName, 1320, 990, 3000, 300);
  Place(general, QStringLiteral("Consumer Group"), cboConsumerGroup, 1320, 1380, 3000, 315);
  Place(general, QStringLiteral("Service"), txtService, 1320, 1800, 5700, 300);
  Place(general, QStringLiteral("Logging level"), cboLoggingLevel, 1320, 2190, 900, 315);
  Place(general, QStringLiteral("Log History"), txtLogHistory, 1320, 2610, 900, 300);
  Place(general, QStringLiteral("Comment"), txtComment, 1320, 3000, 5700, 1200);
  txtOwner->setMaxLength(30);
  txtName->setMaxLength(30);
  txtService->setMaxLength(64);
  txtLogHistory->setAlignment(Qt::AlignRight);
  core::SetControlReadOnly(txtOwner, true);
  AddField(txtName, FieldLock::CreateOnly);
  AddField(cboConsumerGroup, FieldLock::Editable);
  AddField(txtService, FieldLock::Editable);
  AddField(cboLoggingLevel, FieldLock::Editable);
  AddField(txtLogHistory, FieldLock::Editable);
  AddField(txtComment, FieldLock::Editable);

  // The lists are filled at load.
  for (const char* level : {"RUNS", "OFF", "FULL"}) cboLoggingLevel->addItem(QString::fromLatin1(level));
  cboLoggingLevel->setListIndex(-1);
  try {
    ado::Recordset rs = core::RunBoundQuery(QStringLiteral("SELECT CONSUMER_GROUP \r\nFROM DBA_RSRC_CONSUMER_GROUPS") +
                                                core::GetLinkSuffix(ObjectDatabase()) +
                                                QStringLiteral(" \r\nORDER BY CONSUMER_GROUP "),
                                            {});
    while (!rs.Eof()) {
      cboConsumerGroup->addItem(core::FieldText(rs.Fields(0)));
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception&) {
    // A user who cannot read the groups types one.
  }
  fgPriv->setColComboList(kPrivGrantee, core::GranteeListExcept(ObjectOwner(), ObjectDatabase()));
  fgPriv->setColComboList(kPrivPrivilege, Kind().privilegeList);
}

void frmSchedulerJobClass::FirstActivate() {
  if (Mode() != EditorMode::New) {
    setWindowTitle(Kind().caption + QStringLiteral(" : ") + ObjectOwner() + QChar('.') + ObjectName() +
                   core::GetLinkSuffix(ObjectDatabase()));
    Toolbar->setButtonEnabled(QStringLiteral("refresh"), true);
    LoadObject();
  } else {
    SetObject(QStringLiteral("SYS"), ObjectType(), QString());
    txtOwner->setText(QStringLiteral("SYS"));
    txtOwner->setTag(QStringLiteral("SYS"));
    if (cboConsumerGroup->listCount() > 0) cboConsumerGroup->setListIndex(0);
    setWindowTitle(Kind().caption + QStringLiteral(" : New"));
    fgPriv->setRows(1);
    CopyGrid(fgPriv, fgPrivBack);
    ApplyEditMode();
  }
  ShowTabPage();
}

void frmSchedulerJobClass::LoadFields() {
  ado::Recordset rs = core::RunBoundQuery(SchedulerJobClassQuery(core::GetLinkSuffix(ObjectDatabase())),
                                          {{QStringLiteral("P_NAME"), ObjectName()}});
  if (!rs.Eof()) {
    txtOwner->setText(ObjectOwner());
    txtName->setText(ObjectName());
    cboConsumerGroup->setText(core::FieldText(rs.Fields(0)));
    txtService->setText(core::FieldText(rs.Fields(1)));
    const QString level = core::FieldText(rs.Fields(2));
    if (level.isEmpty()) cboLoggingLevel->setListIndex(-1);
    else cboLoggingLevel->setText(level);
    txtLogHistory->setText(core::FieldText(rs.Fields(3)));
    txtComment->setText(core::FieldText(rs.Fields(4)).left(240));
  }
  rs.Close();
  txtOwner->setTag(txtOwner->text());
}

void frmSchedulerJobClass::FillReferencesList() {
  FillReferencesFrom(SchedulerJobClassReferenceQuery(core::GetLinkSuffix(ObjectDatabase())),
                     {{QStringLiteral("P_NAME"), ObjectName()}}, ObjectDatabase());
}

void frmSchedulerJobClass::FillReferencedByList() {
  FillReferencesFrom(SchedulerJobClassReferencedByQuery(core::GetLinkSuffix(ObjectDatabase())),
                     {{QStringLiteral("P_NAME"), ObjectName()}}, ObjectDatabase(), lvwRefBy);
}

JobClassState frmSchedulerJobClass::State() const {
  return {ScriptName(txtName), FieldOf(cboConsumerGroup), FieldOf(txtService), FieldOf(cboLoggingLevel),
          FieldOf(txtLogHistory), FieldOf(txtComment)};
}

bool frmSchedulerJobClass::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return BuildJobClassCreateBlock(State()); }, text);
}

bool frmSchedulerJobClass::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return BuildJobClassAlterBlock(State()); }, text);
}

}  // namespace tarvik::editors
