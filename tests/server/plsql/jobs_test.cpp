#include <chrono>
#include <thread>

#include <sqlite3.h>

#include "plsql_fixture.h"
#include "server/engine/server_clock.h"
#include "server/jobs/job_queue.h"

using namespace tarvik;
using test::one;

namespace {

using Jobs = test::PlSqlTest;

const char* kSubmit =
    "declare Job_No NUMBER; begin sys.dbms_job.submit(job => Job_No, what => 'NULL;', "
    "next_date => SYSDATE + 1, interval => 'SYSDATE + 1'); :P_JOB := Job_No; end;";

std::string jobsOf(server::Session& s) { return one(s, "SELECT COUNT(*) FROM DBA_JOBS"); }

TEST_F(Jobs, SubmitIsSeenByOthersOnlyAfterCommit) {
  app_->setAutoCommit(false);
  auto job = run(*app_, kSubmit, {server::Value()});
  ASSERT_FALSE(job[0].isNull());
  EXPECT_EQ(jobsOf(*sys_), "0");
  EXPECT_EQ(one(*app_, "SELECT JOB || ':' || WHAT FROM USER_JOBS"), job[0].raw() + ":NULL;");  // its own, at once
  app_->commit();
  EXPECT_EQ(jobsOf(*sys_), "1");
  EXPECT_EQ(one(*sys_, "SELECT JOB || ':' || LOG_USER || ':' || WHAT || ':' || INTERVAL FROM DBA_JOBS"),
            job[0].raw() + ":APP:NULL;:SYSDATE + 1");
}

TEST_F(Jobs, RollbackDiscardsEveryKindOfChange) {
  auto job = run(*app_, kSubmit, {server::Value()})[0].raw();  // autocommit: committed at the end of the call
  app_->execute("CREATE PROCEDURE APP_PROC AS BEGIN NULL; END;");  // a WHAT must compile
  app_->setAutoCommit(false);
  run(*app_, "begin sys.dbms_job.broken(" + job + ", TRUE); sys.dbms_job.what(" + job +
                 ", 'APP_PROC;'); sys.dbms_job.interval(" + job + ", 'SYSDATE + 2'); end;");
  auto second = run(*app_, kSubmit, {server::Value()})[0].raw();
  run(*app_, "begin sys.dbms_job.broken(" + second + ", TRUE); end;");  // a job of this transaction
  app_->rollback();
  EXPECT_EQ(jobsOf(*sys_), "1");
  EXPECT_EQ(one(*sys_, "SELECT BROKEN || ':' || WHAT || ':' || INTERVAL FROM DBA_JOBS"), "N:NULL;:SYSDATE + 1");
  // the rolled-back job is gone for its own session too
  EXPECT_EQ(failure(*app_, "begin sys.dbms_job.remove(" + second + "); end;").substr(0, 9), "ORA-23421");
}

TEST_F(Jobs, ChangesAndRemovalApplyAtCommit) {
  auto job = run(*app_, kSubmit, {server::Value()})[0].raw();
  app_->setAutoCommit(false);
  run(*app_, "begin sys.dbms_job.broken(job => " + job + ", broken => TRUE); end;");
  EXPECT_EQ(one(*sys_, "SELECT BROKEN FROM DBA_JOBS"), "N");
  EXPECT_EQ(one(*app_, "SELECT BROKEN FROM USER_JOBS"), "Y");
  app_->commit();
  EXPECT_EQ(one(*sys_, "SELECT BROKEN FROM DBA_JOBS"), "Y");
  run(*app_, "begin sys.dbms_job.remove(" + job + "); end;");
  EXPECT_EQ(jobsOf(*sys_), "1");
  EXPECT_EQ(one(*app_, "SELECT COUNT(*) FROM USER_JOBS"), "0");
  app_->execute("COMMIT");
  EXPECT_EQ(jobsOf(*sys_), "0");
}

TEST_F(Jobs, RollbackToSavepointKeepsEarlierJobs) {
  app_->setAutoCommit(false);
  run(*app_, kSubmit, {server::Value()});
  app_->execute("SAVEPOINT S1");
  run(*app_, kSubmit, {server::Value()});
  app_->execute("ROLLBACK TO SAVEPOINT S1");
  EXPECT_EQ(one(*app_, "SELECT COUNT(*) FROM USER_JOBS"), "1");
  app_->commit();
  EXPECT_EQ(jobsOf(*sys_), "1");
  // a savepoint taken before the first job change keeps none
  app_->execute("SAVEPOINT S2");
  run(*app_, kSubmit, {server::Value()});
  app_->execute("ROLLBACK TO SAVEPOINT S2");
  app_->commit();
  EXPECT_EQ(jobsOf(*sys_), "1");
}

TEST_F(Jobs, PendingJobsMakeATransactionAndVanishWithTheSession) {
  app_->setAutoCommit(false);
  EXPECT_FALSE(app_->inTransaction());
  run(*app_, kSubmit, {server::Value()});
  EXPECT_TRUE(app_->inTransaction());
  app_->close();
  EXPECT_EQ(jobsOf(*sys_), "0");
}

// The job queue runs due jobs on its own thread while a user's session
// works; stopping it waits for the round in hand.
class JobQueue : public test::PlSqlTest {
 protected:
  void TearDown() override { server::jobs::stopJobQueue(); }
  // Waits (at most ten seconds) until the query gives `want`.
  std::string await(server::Session& s, const std::string& sql, const std::string& want) {
    std::string got;
    for (int i = 0; i < 200; ++i) {
      got = one(s, sql);
      if (got == want) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return got;
  }
};

TEST_F(JobQueue, DueJobsRunOnTheirOwnAndFailingOnesAreRetriedLater) {
  sys_->execute("CREATE TABLE APP.RUNS (N NUMBER)");
  run(*app_, "declare j NUMBER; begin sys.dbms_job.submit(j, 'INSERT INTO RUNS VALUES (1);', SYSDATE, "
             "'SYSDATE + 1'); end;");
  run(*app_, "declare j NUMBER; begin sys.dbms_job.submit(j, 'INSERT INTO NOPE VALUES (1);', SYSDATE, "
             "'SYSDATE + 1'); end;");
  run(*app_, "declare j NUMBER; begin sys.dbms_job.submit(j, 'INSERT INTO RUNS VALUES (2);', SYSDATE + 1, "
             "'SYSDATE + 1'); end;");
  server::jobs::startJobQueue(std::chrono::milliseconds(50));
  EXPECT_EQ(await(*app_, "SELECT COUNT(*) FROM USER_JOBS WHERE LAST_DATE IS NOT NULL", "1"), "1");
  EXPECT_EQ(await(*app_, "SELECT FAILURES FROM USER_JOBS WHERE JOB = 2", "1"), "1");
  // The user's own statements go on meanwhile.
  app_->execute("INSERT INTO RUNS VALUES (9)");
  server::jobs::stopJobQueue();
  EXPECT_EQ(one(*app_, "SELECT SUM(N) FROM RUNS"), "10");
  EXPECT_EQ(one(*app_, "SELECT BROKEN || FAILURES FROM USER_JOBS WHERE JOB = 1"), "N0");
  // The failed job waits a minute before its next try; the future one waits its day.
  EXPECT_EQ(one(*app_, "SELECT COUNT(*) FROM USER_JOBS WHERE JOB = 2 AND NEXT_DATE > SYSDATE"), "1");
  EXPECT_EQ(one(*app_, "SELECT COUNT(*) FROM USER_JOBS WHERE JOB = 3 AND LAST_DATE IS NULL"), "1");
}

// A failed job is due again a minute on, then two: the queue's rounds
// before then leave it alone.
TEST_F(JobQueue, AFailedJobIsTriedAgainWhenItsRetryIsDue) {
  run(*app_, "declare j NUMBER; begin sys.dbms_job.submit(j, 'INSERT INTO NOPE VALUES (1);', SYSDATE, "
             "'SYSDATE + 1'); end;");
  const std::string failures = "SELECT FAILURES FROM USER_JOBS";
  // Job dates keep whole seconds: a retry falls up to a second before its
  // minute from the failure is over.
  struct Step {
    int seconds;  // the clock moves on, then the queue runs a round
    const char* failures;
  };
  const Step steps[] = {{0, "1"}, {0, "1"}, {58, "1"}, {3, "2"}, {118, "2"}, {3, "3"}};
  for (const Step& step : steps) {
    server::advanceServerClock(std::chrono::seconds(step.seconds));
    server::jobs::runJobQueueOnce();
    EXPECT_EQ(one(*app_, failures), step.failures) << "after " << step.seconds << " s more";
  }
}

// A session that changed a job commits only what it changed: a run that
// committed meanwhile keeps its record, and is not due again.
TEST_F(JobQueue, AChangeCommittedAfterARunKeepsTheRunsRecord) {
  sys_->execute("CREATE TABLE APP.RUNS (N NUMBER)");
  const std::string job = run(*app_, "declare j NUMBER; begin sys.dbms_job.submit(j, 'INSERT INTO RUNS VALUES (1);', "
                                     "SYSDATE, 'SYSDATE + 1'); :P_JOB := j; end;",
                              {server::Value()})[0].raw();
  app_->setAutoCommit(false);
  run(*app_, "begin sys.dbms_job.what(" + job + ", 'INSERT INTO RUNS VALUES (2);'); end;");
  server::jobs::runJobQueueOnce();  // the committed WHAT runs
  app_->commit();
  server::jobs::runJobQueueOnce();
  EXPECT_EQ(one(*app_, "SELECT SUM(N) FROM RUNS"), "1");
  EXPECT_EQ(one(*app_, "SELECT WHAT || ':' || CASE WHEN NEXT_DATE > SYSDATE + 0.9 THEN 'tomorrow' END || ':' || "
                       "CASE WHEN LAST_DATE IS NOT NULL THEN 'ran' END FROM USER_JOBS"),
            "INSERT INTO RUNS VALUES (2);:tomorrow:ran");
}

TEST_F(JobQueue, AClaimLeftByAKilledRunIsDueAgain) {
  sys_->execute("CREATE TABLE APP.RUNS (N NUMBER)");
  run(*app_, "declare j NUMBER; begin sys.dbms_job.submit(j, 'INSERT INTO RUNS VALUES (1);', SYSDATE, "
             "'SYSDATE + 1'); end;");
  // A process killed while the job ran left THIS_DATE behind and no work.
  server::jobs::stopJobQueue();
  EXPECT_EQ(one(*app_, "SELECT COUNT(*) FROM RUNS"), "0");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(home_->dbFile().c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE dd_job SET this_date = next_date", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(one(*app_, "SELECT COUNT(*) FROM USER_JOBS WHERE THIS_DATE IS NOT NULL"), "1");
  server::jobs::startJobQueue(std::chrono::milliseconds(50));
  EXPECT_EQ(await(*app_, "SELECT COUNT(*) FROM RUNS", "1"), "1");
  // The job's row is written after its work commits, so it may lag the work a moment.
  EXPECT_EQ(await(*app_, "SELECT COUNT(*) FROM USER_JOBS WHERE THIS_DATE IS NULL AND LAST_DATE IS NOT NULL", "1"),
            "1");
}

}  // namespace
