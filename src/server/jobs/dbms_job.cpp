#include "server/jobs/dbms_job.h"

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/jobs/job_queue.h"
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

}  // namespace

bool runJob(const std::shared_ptr<Instance>& database, int64_t job, std::string* error) {
  auto admin = internalSession(database, "SYS");
  sqlite3* db = admin->db();
  JobRow row;
  {
    Stmt st(db, "SELECT priv_user, schema_user, what, interval FROM dd_job WHERE job = ?1");
    st.bind(1, job);
    if (!st.step()) {
      if (error) *error = "ORA-23421: job number " + std::to_string(job) + " is not a job in the job queue";
      return false;
    }
    row = {st.getText(0), st.getText(1), st.getText(2), st.isNull(3) ? std::string() : st.getText(3)};
  }
  const std::string start = nowText();
  // The claim: a job another runner has started is left to it.
  {
    Stmt claim(db, "UPDATE dd_job SET this_date = ?1 WHERE job = ?2 AND this_date IS NULL");
    claim.bind(1, start).bind(2, job);
    claim.run();
    if (sqlite3_changes(db) == 0) {
      if (error) *error = "ORA-23412: job " + std::to_string(job) + " is running";
      return false;
    }
  }
  const auto began = std::chrono::steady_clock::now();
  std::string next, failure;
  bool removed = false;
  try {
    auto owner = internalSession(database, row.privUser);
    owner->context().currentSchema = row.schemaUser;
    owner->setAutoCommit(false);
    std::vector<Param> none;
    try {
      std::string interval = row.interval;
      if (interval.empty() || interval == "null" || interval == "NULL") {
        removed = true;
      } else {
        auto c = owner->execute("SELECT " + interval + " FROM DUAL", none);
        std::vector<Value> v;
        if (c->fetch(v) && !v[0].isNull()) next = v[0].raw().substr(0, 19);
        else removed = true;
      }
      owner->execute("BEGIN " + row.what + " END;", none);
      owner->commit();
    } catch (const OraError& e) {
      failure = e.what();
      owner->rollback();
    }
    owner->close();
  } catch (const OraError& e) {
    failure = e.what();
  }
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
  if (failure.empty()) {
    if (removed) {
      Stmt del(db, "DELETE FROM dd_job WHERE job = ?1");
      del.bind(1, job);
      del.run();
    } else {
      Stmt done(db, "UPDATE dd_job SET last_date = ?1, this_date = NULL, next_date = ?2, total_time = total_time + ?3, "
                    "failures = 0, broken = 'N' WHERE job = ?4");
      done.bind(1, start).bind(2, next).bind(3, static_cast<int64_t>(seconds)).bind(4, job);
      done.run();
    }
  } else {
    // Retried after 1, 2, 4 ... minutes (at most a day); broken at the 16th failure in a row.
    Stmt failed(db,
                "UPDATE dd_job SET this_date = NULL, total_time = total_time + ?1, failures = coalesce(failures, 0) + 1, "
                "broken = CASE WHEN coalesce(failures, 0) + 1 >= ?2 THEN 'Y' ELSE broken END, "
                "next_date = CASE WHEN coalesce(failures, 0) + 1 >= ?2 THEN ?3 ELSE "
                "datetime(?4, '+' || min(1440, 1 << min(coalesce(failures, 0), 11)) || ' minutes') END WHERE job = ?5");
    failed.bind(1, static_cast<int64_t>(seconds)).bind(2, int64_t(kBrokenAfter)).bind(3, std::string(kNever));
    failed.bind(4, start).bind(5, job);
    failed.run();
    if (error) *error = failure;
  }
  admin->close();
  return failure.empty();
}

void registerDbmsJobSource() {
  registerJobSource("DBMS_JOB", [](const std::shared_ptr<Instance>& database, const std::atomic<bool>& stopping) {
    static std::mutex seenMutex;
    static std::set<std::string> seen;
    std::vector<int64_t> due;
    {
      auto admin = internalSession(database, "SYS");
      bool first = false;
      {
        std::lock_guard<std::mutex> g(seenMutex);
        first = seen.insert(database->path()).second;
      }
      // A run the program was killed in left its claim: the job is due again.
      if (first) execSql(admin->db(), "UPDATE dd_job SET this_date = NULL WHERE this_date IS NOT NULL");
      Stmt st(admin->db(), "SELECT job FROM dd_job WHERE broken = 'N' AND this_date IS NULL AND next_date <= ?1 "
                           "ORDER BY next_date, job");
      st.bind(1, nowText());
      while (st.step()) due.push_back(st.getInt(0));
      admin->close();
    }
    for (int64_t job : due) {
      if (stopping) return;
      runJob(database, job);
    }
  });
}

}  // namespace tarvik::server::jobs
