#include "server/jobs/dbms_job.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/jobs/claims.h"
#include "server/jobs/job_queue.h"
#include "server/plsql/block.h"
#include "server/session/server_session.h"

namespace tarvik::server::jobs {

namespace {

constexpr int kBrokenAfter = 16;
const char* const kNever = "4000-01-01 00:00:00";

std::unique_ptr<ServerSession> internalSession(const std::shared_ptr<Instance>& db, const std::string& user) {
  ClientInfo info;
  info.program = "tarvik (J000)";
  info.module = "DBMS_JOB";
  return openSession(db, user, "", info, true);
}

struct JobRow {
  std::string privUser, schemaUser, what, interval;
};

RunClaim claimOf(int64_t job, const ServerSession& admin) {
  return {"DBMS_JOB", std::to_string(job), admin.sid(), admin.serial()};
}

// Takes the run: the job's row when it is there, no live runner has it and,
// for the queue (`due`), it is still due and not broken; re-read under the
// write lock, so of runners that saw it due at once only one gets it.
std::optional<JobRow> claimRun(ServerSession& admin, int64_t job, bool due, const std::string& start,
                               std::string* error) {
  sqlite3* db = admin.db();
  ensureClaimTable(db);
  WriteTxn txn(db);
  JobRow row;
  {
    Stmt st(db, "SELECT priv_user, schema_user, what, interval, broken = 'N' AND next_date <= ?2 FROM dd_job "
                "WHERE job = ?1");
    st.bind(1, job).bind(2, start);
    if (!st.step()) {
      if (error) *error = "ORA-23421: job number " + std::to_string(job) + " is not a job in the job queue";
      return std::nullopt;
    }
    if (due && st.getInt(4) == 0) return std::nullopt;
    row = {st.getText(0), st.getText(1), st.getText(2), st.isNull(3) ? std::string() : st.getText(3)};
  }
  if (!takeClaim(db, admin.instance(), claimOf(job, admin), start)) {
    if (error) *error = "ORA-23412: job " + std::to_string(job) + " is running";
    return std::nullopt;
  }
  Stmt mark(db, "UPDATE dd_job SET this_date = ?1 WHERE job = ?2");
  mark.bind(1, start).bind(2, job);
  mark.run();
  txn.commit();
  return row;
}

// The record of a good run, written by every COMMIT of the job's session
// (a COMMIT in WHAT as well as the one after it) in that COMMIT's write
// transaction: work of the run never commits without the record that the
// run happened. The last one also ends the claim.
class RunRecord : public SessionExtension {
 public:
  RunRecord(int64_t job, std::string start, std::optional<std::string> next, RunClaim claim)
      : job_(job), start_(std::move(start)), next_(std::move(next)), claim_(std::move(claim)) {}

  bool pending() const override { return open_; }
  void apply(sqlite3* db) override {
    if (!open_) return;
    if (!next_) {
      Stmt del(db, "DELETE FROM dd_job WHERE job = ?1");
      del.bind(1, job_);
      del.run();
    } else {
      Stmt done(db, "UPDATE dd_job SET last_date = ?1, next_date = ?2, failures = 0, broken = ?3, "
                    "total_time = total_time + ?4, this_date = CASE WHEN ?5 THEN NULL ELSE this_date END "
                    "WHERE job = ?6");
      done.bind(1, start_).bind(2, broken_ ? std::string(kNever) : *next_).bind(3, broken_ ? "Y" : "N");
      done.bind(4, last_ ? seconds_ : int64_t(0)).bind(5, int64_t(last_ ? 1 : 0)).bind(6, job_);
      done.run();
    }
    if (last_) dropClaim(db, claim_);
  }
  // What the job's block left in next_date and broken; the COMMIT that follows is the last.
  void finish(std::optional<std::string> next, bool broken, int64_t seconds) {
    next_ = std::move(next);
    broken_ = broken;
    seconds_ = seconds;
    last_ = true;
  }
  // The run failed: nothing more is written with its work.
  void close() { open_ = false; }

 private:
  int64_t job_;
  std::string start_;
  std::optional<std::string> next_;
  RunClaim claim_;
  bool broken_ = false, last_ = false, open_ = true;
  int64_t seconds_ = 0;
};

// The date the interval gives as the run starts; none for a job run once.
std::optional<std::string> intervalDate(ServerSession& owner, const std::string& interval) {
  if (interval.empty() || interval == "null" || interval == "NULL") return std::nullopt;
  std::vector<Param> none;
  auto c = owner.execute("SELECT " + interval + " FROM DUAL", none);
  std::vector<Value> v;
  if (c->fetch(v) && !v[0].isNull()) return v[0].raw().substr(0, 19);
  return std::nullopt;
}

int64_t secondsSince(std::chrono::steady_clock::time_point began) {
  return std::chrono::duration_cast<std::chrono::seconds>(serverSteadyNow() - began).count();
}

// Runs the job's block on a session of its owner; the failure's text, or
// "" when the work committed with its record.
std::string runWork(const std::shared_ptr<Instance>& database, int64_t job, const JobRow& row,
                    const std::string& start, const RunClaim& claim, std::optional<std::string>& next) {
  const auto began = serverSteadyNow();
  auto owner = internalSession(database, row.privUser);
  owner->context().currentSchema = row.schemaUser;
  owner->setAutoCommit(false);
  std::string failure;
  try {
    next = intervalDate(*owner, row.interval);
    auto& record = static_cast<RunRecord&>(
        owner->setExtension("DBMS_JOB RUN", std::make_unique<RunRecord>(job, start, next, claim)));
    std::vector<Param> binds(3);
    binds[0].value = Value::integer(job);
    binds[1].value = next ? Value::date(*next) : Value::null();
    binds[1].type = OraType::Date;
    binds[1].direction = binds[2].direction = ParamDirection::InOut;
    binds[2].type = OraType::Number;
    try {
      owner->execute(jobBlock(row.what), binds);
      killPoint("DBMS_JOB worked");
      std::optional<std::string> set;
      if (!binds[1].value.isNull()) set = binds[1].value.raw().substr(0, 19);
      record.finish(set, !binds[2].value.isNull() && binds[2].value.raw() == "1", secondsSince(began));
      owner->commit();
      killPoint("DBMS_JOB committed");
    } catch (const OraError& e) {
      failure = e.what();
      record.close();
      owner->rollback();
    }
  } catch (const OraError& e) {
    failure = e.what();
  }
  owner->close();
  return failure;
}

// A failed run: its claim goes, its failure is counted and it is tried
// again after 1, 2, 4 ... minutes, never later than its interval's date;
// the 16th failure in a row marks it broken.
void recordFailure(ServerSession& admin, int64_t job, const std::string& start, const std::optional<std::string>& next,
                   const RunClaim& claim) {
  sqlite3* db = admin.db();
  WriteTxn txn(db);
  Stmt failed(db,
              "UPDATE dd_job SET this_date = NULL, failures = coalesce(failures, 0) + 1, "
              "broken = CASE WHEN coalesce(failures, 0) + 1 >= ?1 THEN 'Y' ELSE broken END, "
              "next_date = CASE WHEN coalesce(failures, 0) + 1 >= ?1 THEN ?2 ELSE "
              "min(datetime(?3, '+' || (1 << min(coalesce(failures, 0), 20)) || ' minutes'), coalesce(?4, "
              "'9999-12-31 23:59:59')) END WHERE job = ?5");
  failed.bind(1, int64_t(kBrokenAfter)).bind(2, std::string(kNever)).bind(3, start);
  failed.bindOpt(4, next).bind(5, job);
  failed.run();
  dropClaim(db, claim);
  txn.commit();
}

}  // namespace

std::string jobBlock(const std::string& what) {
  return "DECLARE job BINARY_INTEGER := :job; next_date DATE := :mydate;  broken BOOLEAN := FALSE; BEGIN " + what +
         " :mydate := next_date; IF broken THEN :b := 1; ELSE :b := 0; END IF; END;";
}

void checkJobWhat(ServerSession& session, const std::string& what) { plsql::checkBlock(session, jobBlock(what)); }

bool runJob(const std::shared_ptr<Instance>& database, int64_t job, std::string* error, bool due) {
  auto admin = internalSession(database, "SYS");
  const std::string start = nowText();
  auto row = claimRun(*admin, job, due, start, error);
  if (!row) {
    admin->close();
    return false;
  }
  killPoint("DBMS_JOB claimed");
  const RunClaim claim = claimOf(job, *admin);
  std::optional<std::string> next;
  const std::string failure = runWork(database, job, *row, start, claim, next);
  if (!failure.empty()) {
    recordFailure(*admin, job, start, next, claim);
    if (error) *error = failure;
  }
  admin->close();
  return failure.empty();
}

void registerDbmsJobSource() {
  registerJobSource("DBMS_JOB", [](const std::shared_ptr<Instance>& database, const std::atomic<bool>& stopping) {
    std::vector<int64_t> due;
    {
      auto admin = internalSession(database, "SYS");
      sqlite3* db = admin->db();
      ensureClaimTable(db);
      {
        std::vector<std::string> marked;
        Stmt running(db, "SELECT job FROM dd_job WHERE this_date IS NOT NULL");
        while (running.step()) marked.push_back(running.getText(0));
        endDeadRuns(db, *database, "DBMS_JOB", marked, [db](const std::string& job) {
          Stmt unmark(db, "UPDATE dd_job SET this_date = NULL WHERE job = ?1");
          unmark.bind(1, std::stoll(job));
          unmark.run();
        });
      }
      // A claimed job is left to its runner while that one lives.
      Stmt st(admin->db(), "SELECT job FROM dd_job WHERE broken = 'N' AND next_date <= ?1 ORDER BY next_date, job");
      st.bind(1, nowText());
      while (st.step())
        if (!heldByLiveRunner(admin->db(), *database, "DBMS_JOB", std::to_string(st.getInt(0))))
          due.push_back(st.getInt(0));
      admin->close();
    }
    for (int64_t job : due) {
      if (stopping) return;
      runJob(database, job, nullptr, true);
    }
  });
}

}  // namespace tarvik::server::jobs
