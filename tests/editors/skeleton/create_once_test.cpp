// A CREATE that ran in an apply whose later statement failed is never run
// again: the user mends the failing row and edits another field, and the
// next apply alters the object it made, with both edits, and leaves the
// window as the object's editor. One case for every editor that creates
// an object and runs further statements in the same apply.

#include <functional>
#include <stdexcept>
#include <string>

#include "core/globals.h"
#include "editors/editor_fixture.h"
#include "editors/framework/object_grants.h"
#include "editors/program/frm_directory.h"
#include "editors/program/frm_procedure.h"
#include "editors/program/frm_queue.h"
#include "editors/resource/frm_consumer_group.h"
#include "editors/resource/frm_resource_plan.h"
#include "editors/scheduler/frm_scheduler_job.h"
#include "editors/scheduler/frm_scheduler_job_class.h"
#include "editors/scheduler/frm_scheduler_program.h"
#include "editors/scheduler/frm_scheduler_schedule.h"
#include "editors/scheduler/register_scheduler.h"
#include "editors/schema/frm_sequence.h"
#include "editors/schema/frm_view.h"
#include "editors/security/frm_role.h"
#include "editors/security/frm_user.h"
#include "editors/security/security_windows.h"
#include "editors/storage/frm_cluster.h"
#include "editors/storage/frm_index.h"
#include "editors/table/frm_table.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class CreateOnceTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    RegisterSchemaWindows();
    RegisterTableWindows();
    RegisterStorageWindows();
    RegisterSecurityWindows();
    RegisterProgramWindows();
    RegisterResourceWindows();
    RegisterSchedulerWindows();
  }
  // A new window of the kind, as the browser's New opens it.
  template <typename Window>
  Window* New(const char* type, const QString& owner = QString()) {
    Window* w = OpenEditor<Window>(type, "new", owner, "");
    if (!w) throw std::runtime_error(std::string("no new window of ") + type);
    return w;
  }
  // Edits a cell as the user does (the grid's own edit events).
  static void Edit(ui::FlexGrid* grid, int row, int col, const QString& text) {
    bool cancel = false;
    emit grid->BeforeEdit(row, col, &cancel);
    ASSERT_FALSE(cancel) << grid->objectName().toStdString() << " " << row << "," << col;
    grid->setTextMatrix(row, col, text);
    emit grid->AfterEdit(row, col);
  }
  // A row added on a page and its cells typed.
  static int AddRow(EditorSkeleton* w, const char* page, ui::FlexGrid* grid,
                    std::initializer_list<std::pair<int, QString>> cells) {
    w->tabObject->select(page);
    w->Toolbar->click("add");
    const int row = grid->rows() - 1;
    for (const auto& [col, text] : cells) Edit(grid, row, col, text);
    return row;
  }
  // The privilege row's grantee typed again.
  static void Regrant(EditorSkeleton* w, int row, const QString& grantee) {
    bool cancel = false;
    w->GuardPrivilegeEdit(row, kPrivGrantee, &cancel);
    ASSERT_FALSE(cancel);
    w->fgPriv->setTextMatrix(row, kPrivGrantee, grantee);
    w->CountPrivilegeEdit(row, kPrivGrantee);
  }
  static void TypeRich(EditorSkeleton* w, ui::RichTextBox* box, const QString& text) {
    w->RememberFieldValue(box);
    box->setText(text);
  }
};

const QString kNobody = "ORA-01917: user or role 'NOBODY' does not exist";

TEST_F(CreateOnceTest, ACreateThatRanIsAlteredByTheNextApplyNeverCreatedAgain) {
  struct Case {
    const char* kind;
    const char* user;
    std::function<EditorSkeleton*()> open;  // a new object filled in, with a later statement bound to fail
    QString refused;                        // that statement's error
    std::function<void(EditorSkeleton*)> mend;  // the failing row mended and another field edited
    QString caption;
    QString dictionary;  // what the CREATE and the edit left, with the mended row
    QString holds;
  };
  const Case cases[] = {
      {"sequence", "SCOTT",
       [&] {
         auto* w = New<frmSequence>("SEQUENCE", "SCOTT");
         Type(w->txtName, "CO_SEQ");
         AddGrant(w, "NOBODY", "Select");
         return w;
       },
       kNobody,
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmSequence*>(e);
         Regrant(w, 1, "HR");
         Type(w->txtIncrement_By, "5");
       },
       "Sequence : SCOTT.CO_SEQ",
       "SELECT s.INCREMENT_BY || '|' || p.GRANTEE || ' ' || p.PRIVILEGE FROM USER_SEQUENCES s, USER_TAB_PRIVS p "
       "WHERE s.SEQUENCE_NAME = 'CO_SEQ' AND p.TABLE_NAME = 'CO_SEQ'",
       "5|HR SELECT"},
      {"view", "SCOTT",
       [&] {
         auto* w = New<frmView>("VIEW");
         Type(w->txtName, "CO_V");
         Type(w->txtSQL, "SELECT DEPTNO FROM DEPT");
         w->Toolbar->click("column");
         AddGrant(w, "NOBODY", "Select");
         return w;
       },
       kNobody,
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmView*>(e);
         Regrant(w, 1, "HR");
         Type(w->txtComment, "Departments");
       },
       "View : SCOTT.CO_V",
       "SELECT c.COMMENTS || '|' || p.GRANTEE FROM USER_TAB_COMMENTS c, USER_TAB_PRIVS p "
       "WHERE c.TABLE_NAME = 'CO_V' AND p.TABLE_NAME = 'CO_V'",
       "Departments|HR"},
      {"table", "SCOTT",
       [&] {
         auto* w = New<frmTable>("TABLE", "SCOTT");
         Type(w->txtName, "CO_T");
         w->cboTableType->setText("Normal");
         Edit(w->fgCol, 1, kColName, "ID");
         Edit(w->fgCol, 1, kColType, "number");
         AddRow(w, "privilege", w->fgPriv, {{kPrivGrantee, "NOBODY"}, {kPrivPrivilege, "SELECT"}});
         return w;
       },
       kNobody,
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmTable*>(e);
         Edit(w->fgPriv, 1, kPrivGrantee, "HR");
         AddRow(w, "column", w->fgCol, {{kColName, "NAME"}, {kColType, "varchar2(10)"}});
       },
       "Table : SCOTT.CO_T",
       "SELECT (SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'CO_T') || '|' || GRANTEE "
       "FROM USER_TAB_PRIVS WHERE TABLE_NAME = 'CO_T'",
       "2|HR"},
      {"cluster", "SCOTT",
       [&] {
         auto* w = New<frmCluster>("CLUSTER");
         Type(w->txtName, "CO_CLU");
         w->fgCol->setRows(2);
         w->fgBackCol->setRows(2);
         Edit(w->fgCol, 1, 1, "ID");
         Edit(w->fgCol, 1, 2, "number");
         Type(w->txtIdxName, "CO_CLU_IX");
         Type(w->cboIdxTablespace, "NO_SUCH_TS");
         return w;
       },
       "ORA-00959: tablespace 'NO_SUCH_TS' does not exist",
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmCluster*>(e);
         Type(w->cboIdxTablespace, "USERS");
         Type(w->txtSize, "600");
       },
       "Cluster : SCOTT.CO_CLU",
       "SELECT c.KEY_SIZE || '|' || i.INDEX_NAME || ' ' || i.TABLESPACE_NAME FROM USER_CLUSTERS c, USER_INDEXES i "
       "WHERE c.CLUSTER_NAME = 'CO_CLU' AND i.TABLE_NAME = 'CO_CLU'",
       "600|CO_CLU_IX USERS"},
      {"queue", "SCOTT",
       [&] {
         auto* w = New<frmQueue>("QUEUE");
         Type(w->txtName, "CO_Q");
         Type(w->txtQueueTable, "ORDERS_QT");
         Type(w->cboQueueType, "NORMAL_QUEUE");
         Type(w->txtMaxRetries, "1");
         Type(w->txtRetryDelay, "0");
         Type(w->txtRetention, "0");
         AddGrant(w, "NOBODY", "Enqueue");
         return w;
       },
       kNobody,
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmQueue*>(e);
         Regrant(w, 1, "HR");
         Type(w->txtMaxRetries, "4");
       },
       "Queue : SCOTT.CO_Q",
       "SELECT q.MAX_RETRIES || '|' || p.GRANTEE || ' ' || p.PRIVILEGE FROM USER_QUEUES q, USER_TAB_PRIVS p "
       "WHERE q.NAME = 'CO_Q' AND p.TABLE_NAME = 'CO_Q'",
       "4|HR ENQUEUE"},
      {"directory", "SYSTEM",
       [&] {
         auto* w = New<frmDirectory>("DIRECTORY");
         Type(w->txtName, "CO_DIR");
         Type(w->txtPath, "/u01/in");
         AddGrant(w, "NOBODY", "Read");
         return w;
       },
       kNobody,
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmDirectory*>(e);
         Regrant(w, 1, "SCOTT");
         Type(w->txtPath, "/u01/out");
       },
       "Directory : SYS.CO_DIR",
       "SELECT d.DIRECTORY_PATH || '|' || p.GRANTEE FROM ALL_DIRECTORIES d, DBA_TAB_PRIVS p "
       "WHERE d.DIRECTORY_NAME = 'CO_DIR' AND p.TABLE_NAME = 'CO_DIR' AND p.GRANTEE = 'SCOTT'",
       "/u01/out|SCOTT"},
      {"role", "SYSTEM",
       [&] {
         auto* w = New<frmRole>("ROLE");
         Type(w->txtName, "CO_ROLE");
         AddRow(w, "object", w->fgObject,
                {{kObjOwner, "SCOTT"}, {kObjType, "TABLE"}, {kObjName, "NO_SUCH_TABLE"}, {kObjPrivilege, "SELECT"},
                 {kObjGrantable, "0"}});
         return w;
       },
       "ORA-00942: table or view does not exist",
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmRole*>(e);
         Edit(w->fgObject, 1, kObjName, "DEPT");
         emit w->cboIdentifiedType->GotFocus();
         w->cboIdentifiedType->setText("IDENTIFIED BY PASSWORD");
         Type(w->txtPassword, "pw1");
       },
       "Role : CO_ROLE",
       "SELECT r.PASSWORD_REQUIRED || '|' || p.OWNER || '.' || p.TABLE_NAME || ' ' || p.PRIVILEGE "
       "FROM DBA_ROLES r, DBA_TAB_PRIVS p WHERE r.ROLE = 'CO_ROLE' AND p.GRANTEE = 'CO_ROLE'",
       "YES|SCOTT.DEPT SELECT"},
      {"user", "SYSTEM",
       [&] {
         auto* w = New<frmUser>("USER");
         Type(w->txtName, "CO_USER");
         Type(w->txtPassword, "pw");
         AddRow(w, "role", w->fgRole, {{1, "NO_SUCH_ROLE"}});
         return w;
       },
       "ORA-01919: role 'NO_SUCH_ROLE' does not exist",
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmUser*>(e);
         Edit(w->fgRole, 1, 1, "CONNECT");
         Type(w->cboDefaultTablespace, "USERS");
       },
       "User : CO_USER",
       "SELECT u.DEFAULT_TABLESPACE || '|' || r.GRANTED_ROLE FROM DBA_USERS u, DBA_ROLE_PRIVS r "
       "WHERE u.USERNAME = 'CO_USER' AND r.GRANTEE = 'CO_USER'",
       "USERS|CONNECT"},
      {"resource plan", "SYSTEM",
       [&] {
         auto* w = New<frmResourcePlan>("RESOURCE PLAN", "SYS");
         Type(w->txtName, "CO_PLAN");
         AddGrant(w, "NOBODY", "Read");  // the server grants nothing on a plan
         return w;
       },
       "ORA-00942: table or view does not exist",
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmResourcePlan*>(e);
         w->fgPriv->setRow(1);
         w->Toolbar->click("delete");
         TypeRich(w, w->txtComment, "Nights");
       },
       "Resource Plan : CO_PLAN",
       "SELECT COMMENTS || '|' || (SELECT COUNT(*) FROM DBA_TAB_PRIVS WHERE TABLE_NAME = 'CO_PLAN') "
       "FROM DBA_RSRC_PLANS WHERE PLAN = 'CO_PLAN'",
       "Nights|0"},
      {"scheduler job", "SCOTT",
       [&] {
         auto* w = New<frmSchedulerJob>("JOB");
         Type(w->txtName, "CO_JOB");
         Type(w->cboLoggingLevel, "RUNS");
         Type(w->cboJobType, "PLSQL_BLOCK");
         TypeRich(w, w->txtAction, "NULL;");
         Type(w->cboScheduleType, "CALENDAR");
         Type(w->txtStartDate, "2030-01-01 03:00:00.000000 +00:00");
         TypeRich(w, w->txtInterval, "FREQ=DAILY");
         AddGrant(w, "NOBODY", "Alter");
         return w;
       },
       kNobody,
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmSchedulerJob*>(e);
         Regrant(w, 1, "HR");
         TypeRich(w, w->txtComment, "Nightly");
       },
       "Scheduler Job : CO_JOB",
       "SELECT j.COMMENTS || '|' || p.GRANTEE || ' ' || p.PRIVILEGE FROM USER_SCHEDULER_JOBS j, USER_TAB_PRIVS p "
       "WHERE j.JOB_NAME = 'CO_JOB' AND p.TABLE_NAME = 'CO_JOB'",
       "Nightly|HR ALTER"},
      {"scheduler program", "SYSTEM",
       [&] {
         auto* w = New<frmSchedulerProgram>("PROGRAM");
         Type(w->txtName, "CO_PROGRAM");
         Type(w->cboType, "PLSQL_BLOCK");
         TypeRich(w, w->txtAction, "NULL;");
         AddGrant(w, "NOBODY", "Execute");
         return w;
       },
       kNobody,
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmSchedulerProgram*>(e);
         Regrant(w, 1, "SCOTT");
         TypeRich(w, w->txtComment, "Nightly");
       },
       "Scheduler Program : CO_PROGRAM",
       "SELECT g.COMMENTS || '|' || p.GRANTEE || ' ' || p.PRIVILEGE FROM DBA_SCHEDULER_PROGRAMS g, DBA_TAB_PRIVS p "
       "WHERE g.PROGRAM_NAME = 'CO_PROGRAM' AND p.TABLE_NAME = 'CO_PROGRAM'",
       "Nightly|SCOTT EXECUTE"},
      {"scheduler schedule", "SYSTEM",
       [&] {
         auto* w = New<frmSchedulerSchedule>("SCHEDULE");
         Type(w->txtName, "CO_SCHEDULE");
         Type(w->txtStartDate, "2030-01-07 06:00:00.000000 +00:00");
         TypeRich(w, w->txtInterval, "FREQ=WEEKLY;BYDAY=MON");
         AddGrant(w, "NOBODY", "Alter");
         return w;
       },
       kNobody,
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmSchedulerSchedule*>(e);
         Regrant(w, 1, "SCOTT");
         TypeRich(w, w->txtComment, "Mondays");
       },
       "Scheduler Schedule : CO_SCHEDULE",
       "SELECT s.COMMENTS || '|' || p.GRANTEE || ' ' || p.PRIVILEGE FROM DBA_SCHEDULER_SCHEDULES s, DBA_TAB_PRIVS p "
       "WHERE s.SCHEDULE_NAME = 'CO_SCHEDULE' AND p.TABLE_NAME = 'CO_SCHEDULE'",
       "Mondays|SCOTT ALTER"},
      {"scheduler job class", "SYSTEM",
       [&] {
         auto* w = New<frmSchedulerJobClass>("JOB CLASS", "SYS");
         Type(w->cboConsumerGroup, "");
         Type(w->txtName, "CO_CLASS");
         Type(w->cboLoggingLevel, "OFF");
         AddGrant(w, "NOBODY", "Execute");
         return w;
       },
       kNobody,
       [&](EditorSkeleton* e) {
         auto* w = static_cast<frmSchedulerJobClass*>(e);
         Regrant(w, 1, "SCOTT");
         TypeRich(w, w->txtComment, "Nightly");
       },
       "Scheduler Job Class : CO_CLASS",
       "SELECT c.COMMENTS || '|' || p.GRANTEE || ' ' || p.PRIVILEGE FROM DBA_SCHEDULER_JOB_CLASSES c, DBA_TAB_PRIVS p "
       "WHERE c.JOB_CLASS_NAME = 'CO_CLASS' AND p.TABLE_NAME = 'CO_CLASS'",
       "Nightly|SCOTT EXECUTE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    window.reset();  // the last case's window goes before the next logs on
    ASSERT_TRUE(Start(c.user, c.user == QString("SCOTT") ? "TIGER" : "MANAGER"));
    EditorSkeleton* w = c.open();
    ASSERT_NE(w, nullptr);
    const QString caption = w->windowTitle();
    boxes.clear();
    w->Toolbar->click("apply");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, c.refused);
    // The window shows what the user typed, still new.
    EXPECT_EQ(w->ModeName(), "new");
    EXPECT_EQ(w->windowTitle(), caption);

    c.mend(w);
    boxes.clear();
    w->Toolbar->click("apply");
    for (const auto& b : boxes.calls())
      if (b.prompt.trimmed() != QString("작업내용이 변경되었습니다!")) ADD_FAILURE() << b.prompt.toStdString();
    EXPECT_EQ(w->ModeName(), "edit");
    EXPECT_EQ(w->windowTitle(), c.caption);
    EXPECT_EQ(w->ChangeCount(), 0);
    EXPECT_EQ(Value(c.dictionary), c.holds);
  }
}

}  // namespace
}  // namespace tarvik::test
