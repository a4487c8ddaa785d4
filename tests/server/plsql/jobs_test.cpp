#include "plsql_fixture.h"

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

}  // namespace
