// The scheduler job class editor on a fresh demo database: a class loads
// with the jobs that use it, a new one is created under SYS with its
// grants, and an existing one is changed in place, keeping its jobs.
#include "scheduler_fixture.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class SchedulerJobClassTest : public SchedulerTest {
 protected:
  static QString ClassRow(const QString& name) {
    return Value(
        "SELECT RESOURCE_CONSUMER_GROUP || '|' || SERVICE || '|' || LOGGING_LEVEL || '|' || LOG_HISTORY || '|' || "
        "COMMENTS FROM DBA_SCHEDULER_JOB_CLASSES WHERE JOB_CLASS_NAME = '" + name + "'");
  }
};

TEST_F(SchedulerJobClassTest, AClassLoadsWithTheJobsThatUseIt) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerJobClass* w = OpenClass("edit", "BATCH_CLASS");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Scheduler Job Class : SYS.BATCH_CLASS");
  EXPECT_EQ(w->txtOwner->text(), "SYS");
  EXPECT_EQ(w->txtName->text(), "BATCH_CLASS");
  EXPECT_EQ(w->cboConsumerGroup->text(), "BATCH_GROUP");
  EXPECT_EQ(w->txtService->text(), "ORCL");
  EXPECT_EQ(w->cboLoggingLevel->text(), "FULL");
  EXPECT_EQ(w->txtLogHistory->text(), "60");
  EXPECT_EQ(w->txtComment->text(), "Batch work of the demo");
  EXPECT_TRUE(w->txtOwner->isReadOnly());
  EXPECT_TRUE(w->txtName->isReadOnly());
  EXPECT_EQ(Items(w->lvwRef), "SYS.BATCH_GROUP");
  EXPECT_EQ(w->lvwRef->itemAt(1)->tag(), "CONSUMER GROUP");
  EXPECT_EQ(Items(w->lvwRefBy), "SCOTT.RAISE_JOB");
  EXPECT_EQ(w->lvwRefBy->itemAt(1)->tag(), "JOB");
  EXPECT_EQ(Rows(w->fgPriv), "SYS|SCOTT|EXECUTE|0|0");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  // A DBA sees the whole References list of a job on a window.
  auto* job = OpenEditor<frmSchedulerJob>("JOB", "view", "SCOTT", "PING_JOB");
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(Items(job->lvwRef), "SCOTT.PING_PROGRAM|SYS.DEFAULT_JOB_CLASS|SYS.WEEKNIGHT_WINDOW");
  EXPECT_EQ(job->lvwRef->itemAt(3)->tag(), "WINDOW");
  EXPECT_EQ(Preview(w), "/* Create Job Class Script */\r\nbegin\r\n"
                        "    sys.dbms_scheduler.create_job_class\r\n"
                        "           (job_class_name          => 'BATCH_CLASS',\r\n"
                        "            resource_consumer_group => 'BATCH_GROUP',\r\n"
                        "            service                 => 'ORCL',\r\n"
                        "            logging_level           => dbms_scheduler.logging_full,\r\n"
                        "            log_history             => 60,\r\n"
                        "            comments                => 'Batch work of the demo');\r\n"
                        "end;\r\n\r\n/* Grant & Revoke Privilege */\r\nGRANT EXECUTE ON SYS.BATCH_CLASS TO SCOTT;\r\n");
}

TEST_F(SchedulerJobClassTest, ANewClassIsCreatedUnderSysWithItsGrants) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerJobClass* w = OpenClass("new", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Scheduler Job Class : New");
  EXPECT_EQ(w->txtOwner->text(), "SYS");
  EXPECT_EQ(w->cboConsumerGroup->text(), Value("SELECT MIN(CONSUMER_GROUP) FROM DBA_RSRC_CONSUMER_GROUPS"));
  Type(w->cboConsumerGroup, "");
  Type(w->txtName, "NIGHT_CLASS");
  w->Toolbar->click("apply");
  EXPECT_EQ(LastNotice(), "Logging Level를 선택하세요!");
  Choose(w->cboLoggingLevel, "OFF");
  Type(w->txtService, "night's");
  TypeRich(w, w->txtComment, "Kim's class");
  AddGrant(w, "SCOTT", "Execute");
  EXPECT_EQ(Preview(w), "/* Create Job Class Script */\r\nbegin\r\n"
                        "    sys.dbms_scheduler.create_job_class\r\n"
                        "           (job_class_name          => 'NIGHT_CLASS',\r\n"
                        "            resource_consumer_group => '',\r\n"
                        "            service                 => 'night''s',\r\n"
                        "            logging_level           => dbms_scheduler.logging_off,\r\n"
                        "            log_history             => NULL,\r\n"
                        "            comments                => 'Kim''s class');\r\n"
                        "end;\r\n\r\n/* Grant & Revoke Privilege */\r\nGRANT Execute ON SYS.NIGHT_CLASS TO SCOTT;\r\n");
  const qsizetype before = boxes.count();
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), before) << LastBox();
  EXPECT_EQ(ClassRow("NIGHT_CLASS"), "|night's|OFF||Kim's class");
  EXPECT_EQ(Value("SELECT OWNER || ':' || OBJECT_TYPE FROM DBA_OBJECTS WHERE OBJECT_NAME = 'NIGHT_CLASS'"),
            "SYS:JOB CLASS");
  EXPECT_EQ(Value("SELECT GRANTEE || ':' || PRIVILEGE FROM DBA_TAB_PRIVS WHERE TABLE_NAME = 'NIGHT_CLASS'"),
            "SCOTT:EXECUTE");
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Scheduler Job Class : NIGHT_CLASS");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
}

TEST_F(SchedulerJobClassTest, AnEditChangesTheClassInPlace) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmSchedulerJobClass* w = OpenClass("edit", "BATCH_CLASS");
  ASSERT_NE(w, nullptr);
  QString unchanged;
  EXPECT_TRUE(w->BuildAlterStatement(unchanged));
  EXPECT_EQ(unchanged, "");
  w->ApplyChanges();
  EXPECT_EQ(LastNotice(), "처리할 작업이 없습니다!");
  Type(w->cboConsumerGroup, "");
  Type(w->txtService, "");
  Type(w->txtLogHistory, "90");
  Choose(w->cboLoggingLevel, "RUNS");
  EXPECT_EQ(AlterText(w), "/* Create Job Class Script */\r\nbegin\r\n"
                          "    sys.dbms_scheduler.set_attribute_null\r\n"
                          "           (name                    => 'SYS.BATCH_CLASS',\r\n"
                          "            attribute               => 'RESOURCE_CONSUMER_GROUP');\r\n"
                          "    sys.dbms_scheduler.set_attribute_null\r\n"
                          "           (name                    => 'SYS.BATCH_CLASS',\r\n"
                          "            attribute               => 'SERVICE');\r\n"
                          "    sys.dbms_scheduler.set_attribute\r\n"
                          "           (name                    => 'SYS.BATCH_CLASS',\r\n"
                          "            attribute               => 'LOGGING_LEVEL',\r\n"
                          "            value                   => dbms_scheduler.logging_runs);\r\n"
                          "    sys.dbms_scheduler.set_attribute\r\n"
                          "           (name                    => 'SYS.BATCH_CLASS',\r\n"
                          "            attribute               => 'LOG_HISTORY',\r\n"
                          "            value                   => 90);\r\n"
                          "end;");
  const qsizetype before = boxes.count();
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), before) << LastBox();
  EXPECT_EQ(ClassRow("BATCH_CLASS"), "||RUNS|90|Batch work of the demo");
  // Its job and grant stay with it; the group is gone from its References.
  EXPECT_EQ(Items(w->lvwRef), "");
  EXPECT_EQ(Items(w->lvwRefBy), "SCOTT.RAISE_JOB");
  EXPECT_EQ(Rows(w->fgPriv), "SYS|SCOTT|EXECUTE|0|0");

  // A history that is no number reaches the server quoted and is refused there.
  Type(w->txtLogHistory, "ninety");
  ASSERT_TRUE(Enabled(w, "apply"));
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.last().prompt.section('\n', 0, 0), "ORA-27465: invalid value ninety for attribute LOG_HISTORY");
  EXPECT_EQ(ClassRow("BATCH_CLASS"), "||RUNS|90|Batch work of the demo");
}

}  // namespace
}  // namespace tarvik::test
