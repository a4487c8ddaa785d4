// Each due run of a job happens once, however many processes serve the
// database's job queue and wherever a process is killed.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../../support/child_process.h"
#include "plsql_fixture.h"
#include "server/engine/server_clock.h"
#include "server/jobs/job_queue.h"

using namespace tarvik;
using test::one;

namespace {

// A process that serves the job queue of the test's database until the
// test writes the file "stop" (TARVIK_JOB_KILL_AT may end it sooner).
void serveJobQueue() {
  const char* h = std::getenv("TARVIK_CHILD_HOME");
  if (!h) _exit(2);
  server::setOracleHome(h);
  // the test's own clock, moved as far as the test's process moved it
  if (const char* moved = std::getenv("TARVIK_CHILD_CLOCK_MS"))
    server::advanceServerClock(std::chrono::milliseconds(std::atoll(moved)));
  try {
    auto s = server::logon("TEST", "SYS", "CHANGE_ON_INSTALL");  // the queue serves what a logon opened
    server::jobs::startJobQueue(std::chrono::milliseconds(50));
    for (int i = 0; i < 3000 && !std::filesystem::exists(std::filesystem::path(h) / "stop"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server::jobs::stopJobQueue();
  } catch (const server::OraError&) {
    _exit(3);
  }
  _exit(0);
}
const test::ChildEntry servesTheJobQueue("serves-the-job-queue", serveJobQueue);

struct Queue {
  const char* name;
  const char* create;  // makes a one-time job of `action`, due now
  const char* done;    // gives "done" once it ran
  const char* record;  // what its record says of the runs
  const char* once;    // ... after one good run
};

// DBMS_JOB removes a one-time job after its good run; the scheduler's job
// (AUTO_DROP FALSE) stays with its counts and log.
const Queue kQueues[] = {
    {"DBMS_JOB", "declare j NUMBER; begin sys.dbms_job.submit(j, :a, SYSDATE); end;",
     "SELECT CASE COUNT(*) WHEN 0 THEN 'done' END FROM USER_JOBS", "SELECT COUNT(*) FROM USER_JOBS", "0"},
    {"SCHEDULER",
     "begin sys.dbms_scheduler.create_job(job_name => 'ONCE', job_type => 'PLSQL_BLOCK', job_action => :a, "
     "enabled => TRUE, auto_drop => FALSE); end;",
     "SELECT CASE STATE WHEN 'SUCCEEDED' THEN 'done' END FROM USER_SCHEDULER_JOBS WHERE JOB_NAME = 'ONCE'",
     "SELECT RUN_COUNT || ':' || FAILURE_COUNT || ':' || (SELECT COUNT(*) FROM USER_SCHEDULER_JOB_LOG WHERE "
     "JOB_NAME = 'ONCE') FROM USER_SCHEDULER_JOBS WHERE JOB_NAME = 'ONCE'",
     "1:0:1"},
};

class JobRuns : public test::PlSqlTest {
 protected:
  // Each try's scheduler job has a name of its own (the log outlives a job).
  std::string named(const std::string& sql) const {
    const std::string name = "ONCE" + std::to_string(tries_);
    std::string out = sql;
    for (size_t at = 0; (at = out.find("ONCE", at)) != std::string::npos; at += name.size()) out.replace(at, 4, name);
    return out;
  }
  void SetUp() override {
    test::PlSqlTest::SetUp();
    sys_->execute("GRANT CREATE JOB TO APP");
    sys_->execute("CREATE TABLE APP.RUNS (N NUMBER)");
  }
  void TearDown() override {
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  void submit(const Queue& q, const std::string& action) {
    ++tries_;
    app_->execute("DELETE FROM RUNS");
    run(*app_, named(q.create), {server::Value::text(action)});
  }
  pid_t serve(const std::string& killAt = "") {
    test::ChildEnvironment env{{"TARVIK_CHILD_HOME", home_->home().string()},
                               {"TARVIK_CHILD_CLOCK_MS", std::to_string(server::serverClockOffset().count())}};
    if (!killAt.empty()) env.emplace_back("TARVIK_JOB_KILL_AT", killAt);
    children_.push_back(test::startChildEntry("serves-the-job-queue", env));
    return children_.back();
  }
  // How a child ended: "exit N" or "signal N".
  std::string ending(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    std::erase(children_, pid);
    return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                             : "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  // Every child stops after its round in hand; how each ended.
  std::string stopAll() {
    std::ofstream(home_->home() / "stop") << "1";
    std::string out;
    for (pid_t pid : std::vector<pid_t>(children_)) out += (out.empty() ? "" : ", ") + ending(pid);
    std::filesystem::remove(home_->home() / "stop");
    return out;
  }
  // Waits (at most 30 s) until the query gives `want`.
  std::string await(const std::string& sql, const std::string& want) {
    std::string got;
    for (int i = 0; i < 600 && (got = one(*app_, sql)) != want; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return got;
  }

  std::vector<pid_t> children_;
  int tries_ = 0;
};

// Work of about 1.2 s: a second process starts serving while the first
// runs it.
const char* const kSlowWork =
    "DECLARE T TIMESTAMP := SYSTIMESTAMP; BEGIN INSERT INTO RUNS VALUES (1); "
    "WHILE SYSTIMESTAMP < T + NUMTODSINTERVAL(1.2, 'SECOND') LOOP NULL; END LOOP; END;";

TEST_F(JobRuns, TwoProcessesServingOneDatabaseRunADueJobOnce) {
  for (const Queue& q : kQueues) {
    SCOPED_TRACE(q.name);
    submit(q, kSlowWork);
    serve();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    serve();
    EXPECT_EQ(await(named(q.done), "done"), "done");
    EXPECT_EQ(stopAll(), "exit 0, exit 0");
    EXPECT_EQ(one(*app_, "SELECT COUNT(*) FROM RUNS"), "1");
    EXPECT_EQ(one(*app_, named(q.record)), q.once);
  }
}

// A process killed at each point of a run: the next one to serve the
// queue runs the job only when its work did not commit.
TEST_F(JobRuns, AKilledRunnerLeavesEachRunDoneOnce) {
  struct Point {
    const char* at;       // after the claim, after the work before its COMMIT, after the COMMIT
    const char* action;
  };
  const Point points[] = {
      {"claimed", "INSERT INTO RUNS VALUES (1);"},
      {"worked", "INSERT INTO RUNS VALUES (1);"},
      {"committed", "INSERT INTO RUNS VALUES (1);"},
      // the action's own COMMIT wrote the record with its work
      {"worked", "INSERT INTO RUNS VALUES (1); COMMIT;"},
  };
  for (const Queue& q : kQueues)
    for (const Point& p : points) {
      const std::string at = std::string(q.name) + " " + p.at;
      SCOPED_TRACE(at + ": " + p.action);
      submit(q, p.action);
      EXPECT_EQ(ending(serve(at)), "signal 9");
      serve();
      EXPECT_EQ(await(named(q.done), "done"), "done");
      EXPECT_EQ(stopAll(), "exit 0");
      EXPECT_EQ(one(*app_, "SELECT COUNT(*) FROM RUNS"), "1");
      EXPECT_EQ(one(*app_, named(q.record)), q.once);
    }
}

}  // namespace
