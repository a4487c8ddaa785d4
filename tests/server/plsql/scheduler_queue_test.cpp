#include <chrono>
#include <thread>

#include <sqlite3.h>

#include "plsql_fixture.h"
#include "server/engine/server_clock.h"
#include "server/jobs/job_queue.h"

using namespace tarvik;
using test::one;

namespace {

// Scheduler jobs run by the job queue on its own thread when they are due.
class SchedulerQueue : public test::PlSqlTest {
 protected:
  void SetUp() override {
    test::PlSqlTest::SetUp();
    sys_->execute("GRANT CREATE JOB TO APP");
    sys_->execute("CREATE TABLE APP.RUNS (N NUMBER)");
  }
  void TearDown() override { server::jobs::stopJobQueue(); }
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

TEST_F(SchedulerQueue, DueJobsRunLogAndReschedule) {
  // due now and every second; a failing one-time job; one not due for a year
  run(*app_, "begin sys.dbms_scheduler.create_job(job_name => 'EVERY_SECOND', job_type => 'PLSQL_BLOCK', "
             "job_action => 'INSERT INTO RUNS VALUES (1);', repeat_interval => 'FREQ=SECONDLY', "
             "enabled => FALSE); sys.dbms_scheduler.set_attribute('EVERY_SECOND', 'MAX_RUNS', 2); "
             "sys.dbms_scheduler.enable('EVERY_SECOND'); end;");
  run(*app_, "begin sys.dbms_scheduler.create_job(job_name => 'ONCE_FAILING', job_type => 'PLSQL_BLOCK', "
             "job_action => 'INSERT INTO NOPE VALUES (1);', enabled => TRUE, auto_drop => FALSE); end;");
  run(*app_, "begin sys.dbms_scheduler.create_job(job_name => 'NEXT_YEAR', job_type => 'PLSQL_BLOCK', "
             "job_action => 'INSERT INTO RUNS VALUES (5);', start_date => SYSTIMESTAMP + 365, "
             "repeat_interval => 'FREQ=YEARLY', enabled => TRUE); end;");
  server::jobs::startJobQueue(std::chrono::milliseconds(50));
  EXPECT_EQ(await(*app_, "SELECT RUN_COUNT FROM USER_SCHEDULER_JOBS WHERE JOB_NAME = 'EVERY_SECOND'", "1"), "1");
  // a second passes: MAX_RUNS ends the repeating job after its second run; AUTO_DROP removes it
  server::advanceServerClock(std::chrono::seconds(1));
  EXPECT_EQ(await(*app_, "SELECT COUNT(*) FROM USER_SCHEDULER_JOBS WHERE JOB_NAME = 'EVERY_SECOND'", "0"), "0");
  EXPECT_EQ(await(*app_, "SELECT STATE FROM USER_SCHEDULER_JOBS WHERE JOB_NAME = 'ONCE_FAILING'", "FAILED"), "FAILED");
  app_->execute("INSERT INTO RUNS VALUES (9)");  // the user's own work goes on meanwhile
  server::jobs::stopJobQueue();
  EXPECT_EQ(one(*app_, "SELECT SUM(N) FROM RUNS"), "11");
  EXPECT_EQ(one(*app_, "SELECT COUNT(*) || ':' || MIN(STATUS) || ':' || MAX(OPERATION) FROM USER_SCHEDULER_JOB_LOG "
                       "WHERE JOB_NAME = 'EVERY_SECOND'"),
            "2:SUCCEEDED:RUN");
  EXPECT_EQ(one(*app_, "SELECT RUN_COUNT || ':' || FAILURE_COUNT || ':' || ENABLED FROM USER_SCHEDULER_JOBS "
                       "WHERE JOB_NAME = 'ONCE_FAILING'"),
            "1:1:FALSE");
  EXPECT_EQ(one(*app_, "SELECT SUBSTR(ADDITIONAL_INFO, 1, 9) FROM USER_SCHEDULER_JOB_RUN_DETAILS "
                       "WHERE JOB_NAME = 'ONCE_FAILING'"),
            "ORA-00942");
  EXPECT_EQ(one(*app_, "SELECT RUN_COUNT || ':' || STATE FROM USER_SCHEDULER_JOBS WHERE JOB_NAME = 'NEXT_YEAR'"),
            "0:SCHEDULED");
}

TEST_F(SchedulerQueue, AClaimLeftByAKilledRunIsDueAgain) {
  run(*app_, "begin sys.dbms_scheduler.create_job(job_name => 'ONCE', job_type => 'PLSQL_BLOCK', "
             "job_action => 'INSERT INTO RUNS VALUES (1);', enabled => TRUE); end;");
  // A process killed while the job ran left its claim and no work behind.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(home_->dbFile().c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE dd_sched_job SET running_since = next_run_date, state = 'RUNNING'", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  server::jobs::startJobQueue(std::chrono::milliseconds(50));
  EXPECT_EQ(await(*app_, "SELECT COUNT(*) FROM RUNS", "1"), "1");
  EXPECT_EQ(await(*app_, "SELECT COUNT(*) FROM USER_SCHEDULER_JOBS", "0"), "0");
}

}  // namespace

// Windows open on their schedule and close when their duration is over;
// while one is open its plan is in force and its jobs run.
TEST_F(SchedulerQueue, WindowsOpenOnTheirScheduleAndCloseByTheirDuration) {
  run(*sys_, "begin sys.dbms_scheduler.create_window(window_name => 'SOON_WINDOW', resource_plan => 'SYSTEM_PLAN', "
             "start_date => SYSTIMESTAMP + 1 / 86400, repeat_interval => 'FREQ=DAILY', "
             "duration => '+000 00:00:04', comments => 'opens in a second'); end;");
  run(*sys_, "begin sys.dbms_scheduler.create_job(job_name => 'APP.IN_WINDOW', job_type => 'PLSQL_BLOCK', "
             "job_action => 'INSERT INTO APP.RUNS VALUES (7);', schedule_name => 'SYS.SOON_WINDOW', "
             "enabled => TRUE, auto_drop => FALSE); end;");
  server::jobs::startJobQueue(std::chrono::milliseconds(50));
  server::advanceServerClock(std::chrono::seconds(1));
  EXPECT_EQ(await(*sys_, "SELECT ACTIVE FROM DBA_SCHEDULER_WINDOWS WHERE WINDOW_NAME = 'SOON_WINDOW'", "TRUE"), "TRUE");
  EXPECT_EQ(one(*sys_, "SELECT NAME FROM V$RSRC_PLAN"), "SYSTEM_PLAN");
  EXPECT_EQ(await(*sys_, "SELECT COUNT(*) FROM APP.RUNS", "1"), "1");
  EXPECT_EQ(one(*sys_, "SELECT ACTIVE FROM DBA_SCHEDULER_WINDOWS WHERE WINDOW_NAME = 'SOON_WINDOW'"), "TRUE");
  server::advanceServerClock(std::chrono::seconds(4));
  EXPECT_EQ(await(*sys_, "SELECT ACTIVE FROM DBA_SCHEDULER_WINDOWS WHERE WINDOW_NAME = 'SOON_WINDOW'", "FALSE"),
            "FALSE");
  server::jobs::stopJobQueue();
  EXPECT_EQ(one(*sys_, "SELECT COUNT(*) FROM V$RSRC_PLAN"), "0");
  EXPECT_EQ(one(*sys_, "SELECT COUNT(*) || ':' || MIN(OPERATION) || ':' || MAX(OPERATION) FROM "
                       "DBA_SCHEDULER_WINDOW_LOG WHERE WINDOW_NAME = 'SOON_WINDOW'"),
            "2:CLOSE:OPEN");
  // The next opening is tomorrow's.
  EXPECT_EQ(one(*sys_, "SELECT CASE WHEN NEXT_START_DATE > SYSTIMESTAMP + 0.9 THEN 'tomorrow' END FROM "
                       "DBA_SCHEDULER_WINDOWS WHERE WINDOW_NAME = 'SOON_WINDOW'"),
            "tomorrow");
}

// A window whose start passed before the queue's first round, still within
// its duration, opens at that round.
TEST_F(SchedulerQueue, AWindowWhoseStartJustPassedOpensAtOnce) {
  run(*sys_, "begin sys.dbms_scheduler.create_window(window_name => 'LATE_WINDOW', resource_plan => 'SYSTEM_PLAN', "
             "start_date => SYSTIMESTAMP - 2 / 86400, repeat_interval => 'FREQ=DAILY', "
             "duration => '+000 00:01:00'); end;");
  server::jobs::startJobQueue(std::chrono::milliseconds(50));
  EXPECT_EQ(await(*sys_, "SELECT ACTIVE FROM DBA_SCHEDULER_WINDOWS WHERE WINDOW_NAME = 'LATE_WINDOW'", "TRUE"), "TRUE");
}

// A window opened by hand closes when the duration it was opened for is
// over (on the real clock: the queue's own thread sees the time pass).
TEST_F(SchedulerQueue, AWindowOpenedByHandClosesByItsDuration) {
  run(*sys_, "begin sys.dbms_scheduler.create_window(window_name => 'LATER_WINDOW', resource_plan => NULL, "
             "start_date => SYSTIMESTAMP + 30, repeat_interval => 'FREQ=WEEKLY', duration => '+000 04:00:00'); "
             "sys.dbms_scheduler.open_window(window_name => 'LATER_WINDOW', duration => '+000 00:00:01'); end;");
  EXPECT_EQ(one(*sys_, "SELECT ACTIVE || ':' || MANUAL_DURATION FROM DBA_SCHEDULER_WINDOWS "
                       "WHERE WINDOW_NAME = 'LATER_WINDOW'"),
            "TRUE:+000 00:00:01");
  server::jobs::startJobQueue(std::chrono::milliseconds(50));
  EXPECT_EQ(await(*sys_, "SELECT ACTIVE FROM DBA_SCHEDULER_WINDOWS WHERE WINDOW_NAME = 'LATER_WINDOW'", "FALSE"),
            "FALSE");
  server::jobs::stopJobQueue();
  EXPECT_EQ(one(*sys_, "SELECT COUNT(*) FROM DBA_SCHEDULER_WINDOW_LOG WHERE WINDOW_NAME = 'LATER_WINDOW' AND "
                       "OPERATION = 'CLOSE'"),
            "1");
}
