// The DBMS_JOB job editor on a fresh demo database: jobs load from the
// job views, the submit and alter blocks follow the fields, and apply runs
// them with the job number bound in and out.
#include "editors/program/frm_jobqueue.h"
#include "editors/program/frm_procedure.h"
#include "editors/editor_fixture.h"
#include "platform/ui/rich_text.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

// Drives the DBMS_JOB editor window against the demo database. Each test logs on with Start, opens
// the window in one mode, changes fields as a user would and compares the generated PL/SQL word
// for word. Apply is clicked on the toolbar, and its effect is read back both from the window's
// fields and from the job views. Message boxes add up in one list over a test, so each expected
// count includes the earlier ones.
class JobEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    RegisterProgramWindows();
  }
  // Job "1" is passed as the name "Job #1" and the id "J1". An empty job passes null strings for
  // both, which is how a new job is opened.
  frmJobQueue* Open(const QString& mode, const QString& owner, const QString& job) {
    return OpenEditor<frmJobQueue>("JOB QUEUE", mode, owner, job.isEmpty() ? QString() : "Job #" + job, QString(),
                                   job.isEmpty() ? QString() : "J" + job);
  }
  // The user enters the What box and types: its value when entered is what the count compares.
  static void TypeWhat(frmJobQueue* w, const QString& text) {
    // Must run before setText; afterwards it would remember the new text and the edit would not
    // show as a change.
    w->RememberFieldValue(w->txtWhat);
    w->txtWhat->setText(text);
  }
  // The column text goes into the SELECT as it stands, so an expression such as "BROKEN || WHAT"
  // returns two values in one string. The job must not be empty, or the WHERE clause is
  // incomplete.
  static QString Job(const QString& column, const QString& job) {
    return Value("SELECT " + column + " FROM ALL_JOBS WHERE JOB = " + job);
  }
};

TEST_F(JobEditorTest, AJobLoadsFromTheJobViewAndScriptsItsSubmitBlock) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmJobQueue* w = Open("edit", "SCOTT", "1");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Job Queue : #1 ");
  EXPECT_EQ(w->txtOwner->text(), "SCOTT");
  EXPECT_EQ(w->txtJob->text(), "1");
  EXPECT_EQ(w->txtWhat->text(), "SCOTT.PING;");
  EXPECT_EQ(w->txtInterval->text(), "SYSDATE + 1");
  // Compared with the server's value in the same mask, so the test does not depend on a fixed
  // date.
  EXPECT_EQ(w->txtNextDate->text(), Value("SELECT to_char(NEXT_DATE,'yyyy-mm-dd hh24:mi:ss') FROM ALL_JOBS WHERE JOB = 1"));
  EXPECT_EQ(w->txtFailures->text(), "");
  EXPECT_EQ(w->chkBroken->value(), 0);
  EXPECT_TRUE(w->txtJob->isReadOnly());
  EXPECT_TRUE(w->txtLastDate->isReadOnly());
  EXPECT_FALSE(w->txtInterval->isReadOnly());
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_FALSE(Enabled(w, "apply"));
  // With no edits pending, the preview is the block that would submit this job anew. The job is
  // not broken, so no broken call follows the submit.
  EXPECT_EQ(Preview(w), "/* Create Job Script */\r\ndeclare\r\n    Job_No  NUMBER;\r\nbegin\r\n"
                        "    sys.dbms_job.submit\r\n           (job       => Job_No,\r\n"
                        "            what      => 'SCOTT.PING;',\r\n"
                        "            next_date => to_date('" + w->txtNextDate->text() +
                        "','yyyy-mm-dd hh24:mi:ss'),\r\n"
                        "            interval  => 'SYSDATE + 1');\r\n    :P_JOB := Job_No;\r\nend;");

  frmJobQueue* broken = Open("view", "SCOTT", "2");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->chkBroken->value(), 1);
  EXPECT_FALSE(Visible(broken, "apply"));
}

TEST_F(JobEditorTest, AnEditRunsOneAlterBlockForTheChangedFields) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmJobQueue* w = Open("edit", "SCOTT", "1");
  ASSERT_NE(w, nullptr);
  // Changing What and then typing the loaded text again must bring the count back to 0, not count
  // two edits.
  TypeWhat(w, "begin dbms_output.put_line('x'); end;");
  TypeWhat(w, "SCOTT.PING;");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  TypeWhat(w, "begin SCOTT.PING; dbms_output.put_line('x'); end;");
  Type(w->txtInterval, "TRUNC(SYSDATE) + 2");
  Tick(w->chkBroken, 1);
  Type(w->txtNextDate, "2030-01-31 08:00:00");
  // Four changed fields give three calls: the new date travels as an argument of broken, without a
  // next_date call of its own. Quotes inside What are doubled, so 'x' becomes ''x''.
  EXPECT_EQ(AlterText(w), "/* Alter Job Script */\r\ndeclare\r\n    Job_No     NUMBER;\r\nbegin\r\n"
                          "    Job_No := :P_JOB;\r\n"
                          "    sys.dbms_job.what\r\n           (job       => Job_No,\r\n"
                          "            what      => 'begin SCOTT.PING; dbms_output.put_line(''x''); end;');\r\n"
                          "    sys.dbms_job.interval\r\n           (job       => Job_No,\r\n"
                          "            interval  => 'TRUNC(SYSDATE) + 2');\r\n"
                          "    sys.dbms_job.broken\r\n           (job       => Job_No,\r\n"
                          "            broken    => TRUE,\r\n"
                          "            next_date => to_date('2030-01-31 08:00:00','yyyy-mm-dd hh24:mi:ss'));\r\n"
                          "end;");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->txtWhat->text(), "begin SCOTT.PING; dbms_output.put_line('x'); end;");
  EXPECT_EQ(w->chkBroken->value(), 1);
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  // "Y" from BROKEN runs straight into the interval text.
  EXPECT_EQ(Job("BROKEN || INTERVAL", "1"), "YTRUNC(SYSDATE) + 2");

  // A cleared Next Date alone moves the job to now.
  Type(w->txtNextDate, "");
  // The applied values are now the baseline. Broken is still ticked but unchanged, so its call
  // drops out and the date gets its own next_date call.
  EXPECT_EQ(AlterText(w), "/* Alter Job Script */\r\ndeclare\r\n    Job_No     NUMBER;\r\nbegin\r\n"
                          "    Job_No := :P_JOB;\r\n"
                          "    sys.dbms_job.next_date\r\n           (job       => Job_No,\r\n"
                          "            next_date => sysdate);\r\nend;");
}

TEST_F(JobEditorTest, ANewJobIsSubmittedOnceAndThenChanged) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmJobQueue* w = Open("new", "", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Job Queue : New");
  EXPECT_EQ(w->txtOwner->text(), "SCOTT");
  // One filled field is enough to enable apply; the missing What is only reported on the click.
  Type(w->txtInterval, "SYSDATE + 1");
  EXPECT_TRUE(Enabled(w, "apply"));
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "        What 을 입력하세요!                  ");

  // An interval that is not a date: the server's error, nothing submitted.
  TypeWhat(w, "NULL;");
  Type(w->txtInterval, "not a date");
  // Also the baseline for the last check, which expects exactly one more job.
  const QString before = Value("SELECT COUNT(*) FROM USER_JOBS");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 2);
  EXPECT_EQ(boxes.last().prompt.left(9), "ORA-23420");
  EXPECT_EQ(boxes.last().icon(), 0);
  // Staying in "new" lets the corrected retry submit a job instead of altering one.
  EXPECT_EQ(w->ModeName(), "new");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_JOBS"), before);

  Type(w->txtInterval, "SYSDATE + 1");
  // Text that is not in the date mask enters the block as a bare expression, without to_date or
  // quotes.
  Type(w->txtNextDate, "SYSDATE+1/24");
  Tick(w->chkBroken, 1);
  // The broken call uses the number submit has just returned and repeats the date, because without
  // that argument broken would default to SYSDATE.
  EXPECT_EQ(CreateText(w), "/* Create Job Script */\r\ndeclare\r\n    Job_No  NUMBER;\r\nbegin\r\n"
                           "    sys.dbms_job.submit\r\n           (job       => Job_No,\r\n"
                           "            what      => 'NULL;',\r\n"
                           "            next_date => SYSDATE+1/24,\r\n"
                           "            interval  => 'SYSDATE + 1');\r\n"
                           "    sys.dbms_job.broken\r\n           (job       => Job_No,\r\n"
                           "            broken    => TRUE,\r\n"
                           "            next_date => SYSDATE+1/24);\r\n"
                           "    :P_JOB := Job_No;\r\nend;");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 2) << LastBox();
  const QString job = w->txtJob->text();
  // Stops here on an empty number, since the queries below are built from it.
  ASSERT_FALSE(job.isEmpty());
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Job Queue : Job #" + job);
  // The key is the bare number, without the "J" that Open puts before an id.
  EXPECT_EQ(w->ObjectKey(), job);
  EXPECT_EQ(Job("BROKEN || WHAT", job), "YNULL;");
  // The next apply changes that job.
  Tick(w->chkBroken, 0);
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 2) << LastBox();
  EXPECT_EQ(Job("BROKEN", job), "N");
  // One more than before shows that the second apply altered the job and submitted no other.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_JOBS"), QString::number(before.toInt() + 1));
}

}  // namespace
}  // namespace tarvik::test
