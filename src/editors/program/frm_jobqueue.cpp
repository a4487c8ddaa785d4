/*
 * Edits one job of the server's queue, from loading its row to submitting or changing it.
 * FirstActivate either loads an existing job by its number or prepares a new one for the current
 * user. ApplyChanges builds a single PL/SQL block from ScriptState and runs it with the job number
 * bound both ways. The number that comes back lands in txtJob, and TakeCreatedObject reads it
 * there to turn the window into the editor of an existing job.
 */
#include "editors/program/frm_jobqueue.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/node_upkeep.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"

namespace tarvik::editors {

namespace {

template <typename Box>
Box* NewBox(const char* name) {
  auto* box = new Box;
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

// The dates are turned into text on the server with a fixed mask, so the boxes do not depend on
// the session's date format. LoadFields reads the columns by position, 0 for WHAT to 8 for BROKEN,
// so a change of their order must be made in both places.
QString JobQuery(bool dba, const QString& linkSuffix) {
  return QStringLiteral("SELECT WHAT, \r\n"
                        "       to_char(NEXT_DATE,'yyyy-mm-dd hh24:mi:ss') as NEXT_DATE, \r\n"
                        "       INTERVAL, \r\n"
                        "       to_char(LAST_DATE,'yyyy-mm-dd hh24:mi:ss') as LAST_DATE, \r\n"
                        "       to_char(THIS_DATE,'yyyy-mm-dd hh24:mi:ss') as THIS_DATE, \r\n"
                        "       trunc(TOTAL_TIME) as TOTAL_TIME, \r\n"
                        "       FAILURES, \r\n"
                        "       NLS_ENV, \r\n"
                        "       BROKEN \r\n") +
         (dba ? QStringLiteral("FROM   DBA_JOBS") : QStringLiteral("FROM   ALL_JOBS")) + linkSuffix +
         QStringLiteral(" \r\nWHERE  JOB = :P_JOB ");
}

frmJobQueue::frmJobQueue(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("JOB QUEUE"), QStringLiteral("Job Queue"), QString(), QString(), false},
                     request, parent) {
  // The browser's key of a job is "J" and its number.
  SetObjectId(ObjectId().remove(QChar('J')));
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  txtOwner = NewBox<ui::TextBox>("txtOwner");
  txtJob = NewBox<ui::TextBox>("txtJob");
  txtWhat = NewBox<ui::RichTextBox>("txtWhat");
  txtNextDate = NewBox<ui::TextBox>("txtNextDate");
  txtInterval = NewBox<ui::TextBox>("txtInterval");
  txtLastDate = NewBox<ui::TextBox>("txtLastDate");
  txtThisDate = NewBox<ui::TextBox>("txtThisDate");
  txtTotalTime = NewBox<ui::TextBox>("txtTotalTime");
  txtFailures = NewBox<ui::TextBox>("txtFailures");
  txtNLS = NewBox<ui::RichTextBox>("txtNLS");
  chkBroken = NewBox<ui::CheckBox>("chkBroken");
  AddTitledField(general, 0, QStringLiteral("Owner"), txtOwner, 120);
  AddTitledField(general, 1, QStringLiteral("Job No"), txtJob, 510);
  AddTitledField(general, 2, QStringLiteral("What"), txtWhat, 900);
  ui::Twips::resize(txtWhat, 5000, 900);
  AddTitledField(general, 3, QStringLiteral("Next Date"), txtNextDate, 1890);
  AddTitledField(general, 4, QStringLiteral("Interval"), txtInterval, 2280);
  AddTitledField(general, 5, QStringLiteral("Last Date"), txtLastDate, 2670);
  AddTitledField(general, 6, QStringLiteral("This Date"), txtThisDate, 3060);
  // Total Time and Failures start on the rows of Last Date (2670) and This Date (3060); the loop
  // below moves them to the right-hand column.
  AddTitledField(general, 7, QStringLiteral("Total Time"), txtTotalTime, 2670);
  AddTitledField(general, 8, QStringLiteral("Failures"), txtFailures, 3060);
  // The right-hand column ends inside the page (7380 twips at the least
  // window width); each caption ends just before its box.
  for (const auto& [index, box] : {std::pair{7, txtTotalTime}, std::pair{8, txtFailures}}) {
    const int top = ui::Twips::top(box);
    const int left = ui::Twips::placeLabelBefore(lblTitle(index), 5460, top, 6360, 5460);
    lblTitle(index)->resize(lblTitle(index)->width(), ui::Twips::toPixels(315));
    // The right edge stays at 6360 + 960 = 7320 whatever the caption needs: a box starting at 6360
    // is 960 wide, one pushed to 6500 only 820.
    ui::Twips::setGeometry(box, left, top, 6360 + 960 - left, 315);
  }
  AddTitledField(general, 9, QStringLiteral("NLS"), txtNLS, 3450);
  ui::Twips::resize(txtNLS, 5000, 900);
  AddTitledField(general, 10, QStringLiteral("Broken"), chkBroken, 4440);
  core::SetControlReadOnly(txtOwner, true);
  txtInterval->setMaxLength(100);
  txtJob->setMaxLength(30);
  for (ui::TextBox* box : {txtJob, txtLastDate, txtThisDate, txtTotalTime, txtFailures})
    AddField(box, FieldLock::Never);
  AddField(txtNLS, FieldLock::Never);
  AddField(txtWhat, FieldLock::Editable);
  AddField(txtNextDate, FieldLock::Editable);
  AddField(txtInterval, FieldLock::Editable);
  AddField(chkBroken, FieldLock::Editable);
}

void frmJobQueue::FirstActivate() {
  if (Mode() != EditorMode::New) {
    setWindowTitle(QStringLiteral("Job Queue : #") + ObjectKey() + QChar(' ') + core::GetLinkSuffix(ObjectDatabase()));
    Toolbar->setButtonEnabled(QStringLiteral("refresh"), true);
    LoadObject();
  } else {
    // No load runs for a new job, so its owner is set here; TakeCreatedObject later needs it for
    // the tree node.
    SetObject(core::CurrentUser, ObjectType(), ObjectName());
    txtOwner->setText(core::CurrentUser);
    setWindowTitle(QStringLiteral("Job Queue : New"));
    ApplyEditMode();
  }
  ShowTabPage();
}

void frmJobQueue::LoadFields() {
  const QString suffix = core::GetLinkSuffix(ObjectDatabase());
  // The suffix is part of the check, because the right to read DBA_JOBS matters on the database
  // the query will run against.
  const bool dba = core::CanSelectFrom(QStringLiteral("DBA_JOBS") + suffix, false);
  // The number alone selects the job, so no owner is bound.
  ado::Recordset rs = core::RunBoundQuery(JobQuery(dba, suffix), {{QStringLiteral("P_JOB"), ObjectKey()}});
  if (!rs.Eof()) {
    txtOwner->setText(ObjectOwner());
    txtJob->setText(ObjectKey());
    txtWhat->setText(core::FieldText(rs.Fields(0)));
    txtNextDate->setText(core::FieldText(rs.Fields(1)));
    txtInterval->setText(core::FieldText(rs.Fields(2)));
    txtLastDate->setText(core::FieldText(rs.Fields(3)));
    txtThisDate->setText(core::FieldText(rs.Fields(4)));
    txtTotalTime->setText(core::FieldText(rs.Fields(5)));
    txtFailures->setText(core::FieldText(rs.Fields(6)));
    txtNLS->setText(core::FieldText(rs.Fields(7)));
    // Only "Y" ticks the box; "N" or an empty value clears it.
    chkBroken->setValue(core::FieldText(rs.Fields(8)) == QLatin1String("Y") ? 1 : 0);
  }
  rs.Close();
  txtOwner->setTag(txtOwner->text());
}

void frmJobQueue::UpdateApplyButton() {
  // A new job gets its number only from the submit, so it may be applied without one. In the other
  // modes an empty number means that no row was loaded, and there is no job to change.
  const bool numbered = Mode() == EditorMode::New || !txtJob->text().isEmpty();
  Toolbar->setButtonEnabled(QStringLiteral("apply"), !LoadFailed() && ChangeCount() > 0 && numbered);
}

JobScriptState frmJobQueue::ScriptState() const {
  return {FieldOf(txtJob), FieldOf(txtWhat), FieldOf(txtNextDate), FieldOf(txtInterval), FieldOf(chkBroken)};
}

bool frmJobQueue::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return CreateJobScript(ScriptState()); }, text);
}

bool frmJobQueue::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return AlterJobScript(ScriptState()); }, text);
}

void frmJobQueue::ShowCreateScript() {
  try {
    QString text;
    // Pending edits of an existing job are shown as the alter block; otherwise the script is the
    // full submit block, also for an unchanged job.
    const bool altering = Mode() == EditorMode::Edit && ChangeCount() > 0;
    if (!(altering ? BuildAlterStatement(text) : BuildCreateStatement(text))) return;
    ScriptPreview(text);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

// One block submits or changes the job, its number bound in and out.
void frmJobQueue::ApplyChanges() {
  const bool creating = Mode() == EditorMode::New;
  QString block;
  if (!(creating ? BuildCreateStatement(block) : BuildAlterStatement(block))) return;
  ApplyRun run{{block}, creating ? 0 : -1};
  // ObjectKey() goes in as P_JOB and the value that comes back is written to txtJob. The box must
  // hold it before TakeCreatedObject runs.
  run.inOut = {0, QStringLiteral("P_JOB"), ObjectKey(), [this](const QString& job) { txtJob->setText(job); }};
  RunApply(run);
}

// From here the job exists: a second apply changes it, never submits again.
void frmJobQueue::TakeCreatedObject() {
  const QString job = txtJob->text();
  // With the tag equal to the text, the new number does not look like an edit.
  txtJob->setTag(job);
  // ObjectKey() returns this id, so the next apply binds the new number instead of the old key.
  SetObjectId(job);
  SetObject(ObjectOwner(), ObjectType(), QStringLiteral("Job #") + job);
  // SetObject must come first, because ObjectName() is read here and must already give the new
  // "Job #" name.
  EnterCreatedMode(ObjectName());
  // The job already exists on the server, so a failure to add its tree node is shown and goes no
  // further; passed on, it would look like a failed apply.
  try {
    QString key = job;
    AddObjectNode(ObjectDatabase(), ObjectOwner(), ObjectType(), ObjectName(), key);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::editors
