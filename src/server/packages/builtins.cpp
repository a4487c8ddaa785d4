#include <cctype>
#include <map>
#include <set>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/jobs/dbms_job.h"
#include "server/packages/packages.h"
#include "server/plsql/runner.h"
#include "server/session/server_session.h"
#include "server/values/utf8.h"
#include "server/values/whole_number.h"

// DBMS_APPLICATION_INFO, DBMS_JOB, DBMS_SESSION and DBMS_SYSTEM.

namespace tarvik::server::packages {

namespace {

std::string text(const Value& v) { return v.isNull() ? std::string() : v.raw(); }

// A date argument as stored ('YYYY-MM-DD HH24:MI:SS').
std::string dateText(ServerSession& s, const Value& v) {
  if (v.isNull()) return {};
  if (v.kind() == Value::Kind::Date || v.kind() == Value::Kind::Timestamp) return v.raw().substr(0, 19);
  std::vector<Param> params{{"D", v}};
  auto c = s.executeNested("SELECT TO_DATE(:D) FROM DUAL", params);
  std::vector<Value> row;
  if (c->fetch(row) && !row[0].isNull()) return row[0].raw().substr(0, 19);
  return {};
}

// The date an interval expression gives now; ORA-23420 when it is not a date.
void checkInterval(ServerSession& s, const std::string& interval) {
  if (interval.empty() || interval == "null" || interval == "NULL") return;
  try {
    std::vector<Param> none;
    auto c = s.executeNested("SELECT " + interval + " FROM DUAL", none);
    if (c->columns().empty() || (c->columns()[0].type != OraType::Date && c->columns()[0].type != OraType::Timestamp))
      throw OraError(23420, "interval must evaluate to a time in the future");
  } catch (const OraError& e) {
    if (e.code() == 23420) throw;
    throw OraError(23420, "interval must evaluate to a time in the future");
  }
}

int64_t jobNumber(const CallArgs& a) {
  Value v = a.value(0, "JOB");
  if (v.isNull()) throw OraError(23421, "job number  is not a job in the job queue");
  return values::wholeNumber<int64_t>(v.toDouble());
}

// Job queue changes wait for COMMIT, as the queue's rows do: the session
// keeps its new and changed rows in TEMP tables (jobs$ins, and the
// committed jobs they replace or remove in jobs$del) and reads the job
// views through TEMP views of the same names over them, so it sees its own
// changes while other sessions see committed rows only; COMMIT writes
// them, ROLLBACK (to a savepoint too) discards them.
class PendingJobs : public SessionExtension {
 public:
  explicit PendingJobs(sqlite3* db) : db_(db) {}

  static PendingJobs& of(ServerSession& s) {
    if (auto* e = dynamic_cast<PendingJobs*>(s.extension("DBMS_JOB"))) return *e;
    return static_cast<PendingJobs&>(s.setExtension("DBMS_JOB", std::make_unique<PendingJobs>(s.db())));
  }

  bool pending() const override { return active_; }
  // A committed job this transaction changed takes only the columns it
  // set: a run that committed meanwhile keeps its record (its next date
  // above all, or the run would be due again).
  void apply(sqlite3* db) override {
    if (!active_) return;
    execSql(db, "DELETE FROM main.dd_job WHERE job IN (SELECT job FROM temp.\"jobs$del\") AND job NOT IN "
                "(SELECT job FROM temp.\"jobs$ins\")");
    for (const auto& [job, columns] : changed_) {
      std::string sets;
      for (const auto& c : columns)
        sets += (sets.empty() ? "" : ", ") + quoteIdent(c) + " = (SELECT " + quoteIdent(c) +
                " FROM temp.\"jobs$ins\" WHERE job = ?1)";
      Stmt up(db, "UPDATE main.dd_job SET " + sets + " WHERE job = ?1 AND job IN (SELECT job FROM "
                  "temp.\"jobs$del\") AND job IN (SELECT job FROM temp.\"jobs$ins\")");
      up.bind(1, job);
      up.run();
    }
    execSql(db, "INSERT INTO main.dd_job SELECT * FROM temp.\"jobs$ins\" WHERE job NOT IN (SELECT job FROM "
                "temp.\"jobs$del\")");
  }
  void ended(bool) override {
    if (!active_) return;
    for (const auto& v : views_) execSql(db_, "DROP VIEW IF EXISTS temp." + quoteIdent(v));
    for (const auto& t : tables_) execSql(db_, "DROP TABLE IF EXISTS temp." + quoteIdent(t));
    execSql(db_, "DROP VIEW IF EXISTS temp.\"dd_job$mine\"");
    execSql(db_, "DROP TABLE IF EXISTS temp.\"jobs$ins\"");
    execSql(db_, "DROP TABLE IF EXISTS temp.\"jobs$del\"");
    views_.clear();
    tables_.clear();
    marks_.clear();
    changed_.clear();
    savedChanges_.clear();
    active_ = false;
  }
  void savepoint(int k) override {
    marks_.insert(k);
    savedChanges_[k] = changed_;
    if (!active_) return;
    for (const char* t : {"jobs$ins", "jobs$del"}) {
      std::string copy = "sp" + std::to_string(k) + "$" + t;
      execSql(db_, "DROP TABLE IF EXISTS temp." + quoteIdent(copy));
      execSql(db_, "CREATE TEMP TABLE " + quoteIdent(copy) + " AS SELECT * FROM temp." + quoteIdent(t));
      tables_.insert(copy);
    }
  }
  void rollbackTo(int k) override {
    if (!active_) return;
    auto saved = savedChanges_.find(k);
    if (saved != savedChanges_.end()) changed_ = saved->second;
    else changed_.clear();
    for (const char* t : {"jobs$ins", "jobs$del"}) {
      std::string copy = "sp" + std::to_string(k) + "$" + t;
      execSql(db_, "DELETE FROM temp." + quoteIdent(t));
      // a savepoint set before the first job change restores nothing
      if (tables_.count(copy))
        execSql(db_, "INSERT INTO temp." + quoteIdent(t) + " SELECT * FROM temp." + quoteIdent(copy));
    }
  }

  void submit(const std::vector<std::string>& row, int64_t job) {
    begin();
    Stmt st(db_, "INSERT INTO temp.\"jobs$ins\" (job, log_user, priv_user, schema_user, next_date, interval, what, "
                 "nls_env, misc_env, failures, total_time, broken, instance) VALUES (?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, "
                 "'0102000200000000', NULL, 0, 'N', 0)");
    st.bind(1, job);
    for (size_t i = 0; i < row.size(); ++i) st.bind(static_cast<int>(i + 2), row[i]);
    st.run();
  }
  void update(int64_t job, const char* column, const std::string& value) {
    take(job);
    changed_[job].insert(column);
    Stmt st(db_, std::string("UPDATE temp.\"jobs$ins\" SET ") + column + " = ?1 WHERE job = ?2");
    if (value.empty()) st.bindNull(1); else st.bind(1, value);
    st.bind(2, job);
    st.run();
  }
  void remove(int64_t job) {
    take(job);
    Stmt st(db_, "DELETE FROM temp.\"jobs$ins\" WHERE job = ?1");
    st.bind(1, job);
    st.run();
  }
  // Whether the job exists for this session's user, pending changes included.
  bool sees(const std::string& user, int64_t job) {
    Stmt st(db_, std::string("SELECT 1 FROM ") + (active_ ? "temp.\"dd_job$mine\"" : "main.dd_job") +
                     " WHERE job = ?1 AND (log_user = ?2 OR ?2 = 'SYS')");
    st.bind(1, job).bind(2, user);
    return st.step();
  }

 private:
  // The TEMP tables and the session's own job views over them.
  void begin() {
    if (active_) return;
    execSql(db_, "CREATE TEMP TABLE IF NOT EXISTS \"jobs$ins\" AS SELECT * FROM main.dd_job WHERE 0");
    execSql(db_, "CREATE TEMP TABLE IF NOT EXISTS \"jobs$del\" (job INTEGER PRIMARY KEY)");
    execSql(db_, "CREATE TEMP VIEW IF NOT EXISTS \"dd_job$mine\" AS SELECT * FROM main.dd_job WHERE job NOT IN "
                 "(SELECT job FROM temp.\"jobs$del\") UNION ALL SELECT * FROM temp.\"jobs$ins\"");
    // Every view that reads dd_job, directly or through another view, gets
    // a TEMP twin; inside TEMP views plain names find the TEMP twins first.
    std::vector<std::pair<std::string, std::string>> views;
    {
      Stmt st(db_, "SELECT name, sql FROM main.sqlite_master WHERE type = 'view' AND name NOT LIKE 'sqlite%'");
      while (st.step()) views.emplace_back(st.getText(0), st.getText(1));
    }
    std::vector<std::string> read{"dd_job"};
    std::set<std::string> done;
    for (size_t k = 0; k < read.size(); ++k)
      for (const auto& [name, sql] : views) {
        if (done.count(name) || !mentions(sql, read[k])) continue;
        const std::string prefix = "CREATE VIEW";
        if (sql.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = sql.substr(prefix.size());
        execSql(db_, "CREATE TEMP VIEW" + (read[k] == "dd_job" ? replaceJobs(rest) : rest));
        views_.push_back(name);
        done.insert(name);
        read.push_back(name);
      }
    active_ = true;
  }
  static bool word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; }
  // Whether a view's text names `name`, quoted or plain.
  static bool mentions(const std::string& sql, const std::string& name) {
    for (size_t i = sql.find(name); i != std::string::npos; i = sql.find(name, i + 1)) {
      bool before = i > 0 && (word(sql[i - 1]) || sql[i - 1] == '.');
      bool after = i + name.size() < sql.size() && word(sql[i + name.size()]);
      if (!before && !after) return true;
    }
    return false;
  }
  // The text with dd_job read from the session's rows.
  static std::string replaceJobs(const std::string& sql) {
    std::string out;
    for (size_t i = 0; i < sql.size();) {
      bool here = sql.compare(i, 6, "dd_job") == 0 &&
                  !(i > 0 && (word(sql[i - 1]) || sql[i - 1] == '.' || sql[i - 1] == '"')) &&
                  !(i + 6 < sql.size() && word(sql[i + 6]));
      if (here) {
        out += "temp.\"dd_job$mine\"";
        i += 6;
      } else {
        out += sql[i++];
      }
    }
    return out;
  }

  // A committed job this transaction changes: its row moves to jobs$ins.
  void take(int64_t job) {
    begin();
    Stmt in(db_, "SELECT 1 FROM temp.\"jobs$ins\" WHERE job = ?1");
    in.bind(1, job);
    if (in.step()) return;
    Stmt copy(db_, "INSERT INTO temp.\"jobs$ins\" SELECT * FROM main.dd_job WHERE job = ?1");
    copy.bind(1, job);
    copy.run();
    Stmt del(db_, "INSERT OR IGNORE INTO temp.\"jobs$del\" (job) VALUES (?1)");
    del.bind(1, job);
    del.run();
  }

  sqlite3* db_;
  bool active_ = false;
  std::vector<std::string> views_;
  std::set<std::string> tables_;
  std::set<int> marks_;
  std::map<int64_t, std::set<std::string>> changed_;  // the columns set, by job
  std::map<int, std::map<int64_t, std::set<std::string>>> savedChanges_;  // as each savepoint found them
};

void requireJob(ServerSession& s, int64_t job) {
  if (!PendingJobs::of(s).sees(s.context().user, job))
    throw OraError(23421, "job number " + std::to_string(job) + " is not a job in the job queue");
}

void jobUpdate(ServerSession& s, int64_t job, const char* column, const std::string& value) {
  requireJob(s, job);
  PendingJobs::of(s).update(job, column, value);
}

// DBMS_APPLICATION_INFO and DBMS_SYSTEM: what a session tells about itself.
void registerSessionInfo() {
  registerProcedure("DBMS_APPLICATION_INFO", "SET_MODULE", [](ServerSession& s, const CallArgs& a) {
    a.check({"MODULE_NAME", "ACTION_NAME"});
    std::string module = text(a.value(0, "MODULE_NAME")).substr(0, 48);
    std::string action = text(a.value(1, "ACTION_NAME")).substr(0, 32);
    s.context().module = module;
    s.context().action = action;
    s.noteApplication();
  });
  registerProcedure("DBMS_APPLICATION_INFO", "SET_ACTION", [](ServerSession& s, const CallArgs& a) {
    a.check({"ACTION_NAME"});
    s.context().action = text(a.value(0, "ACTION_NAME")).substr(0, 32);
    s.noteApplication();
  });
  registerProcedure("DBMS_APPLICATION_INFO", "SET_CLIENT_INFO", [](ServerSession& s, const CallArgs& a) {
    a.check({"CLIENT_INFO"});
    s.context().clientInfo = text(a.value(0, "CLIENT_INFO")).substr(0, 64);
    s.noteApplication();
  });
  registerProcedure("DBMS_SYSTEM", "SET_SQL_TRACE_IN_SESSION", [](ServerSession& s, const CallArgs& a) {
    a.check({"SID", "SERIAL#", "SQL_TRACE"});
    if (s.context().user != "SYS") {
      // Only SYS and the grantees of EXECUTE on DBMS_SYSTEM may call it.
      Stmt st(s.db(), "SELECT 1 FROM dd_tab_priv WHERE owner = 'SYS' AND table_name = 'DBMS_SYSTEM' AND grantee = ?1");
      st.bind(1, s.context().user);
      if (!st.step()) throw OraError(6550, "line 1, column 7:\nPLS-00201: identifier 'SYS.DBMS_SYSTEM' must be declared");
    }
    int sid = values::wholeNumber<int>(a.value(0, "SID").toDouble());
    bool on = a.boolean(2, "SQL_TRACE", false);
    s.instance().registry().setSqlTrace(sid, on);
    if (sid == s.sid()) s.context().sqlTrace = on;
  });
}

// DBMS_SESSION.SET_CONTEXT: only the package a context names may set it.
void registerContexts() {
  registerProcedure("DBMS_SESSION", "SET_CONTEXT", [](ServerSession& s, const CallArgs& a) {
    a.check({"NAMESPACE", "ATTRIBUTE", "VALUE", "USERNAME", "CLIENT_ID"});
    std::string ns = values::asciiUpperText(text(a.value(0, "NAMESPACE")));
    std::string attr = values::asciiUpperText(text(a.value(1, "ATTRIBUTE")));
    Stmt st(s.db(), "SELECT schema, package FROM dd_context WHERE namespace = ?1");
    st.bind(1, ns);
    const plsql::Runner* caller = plsql::tTop ? plsql::tTop->runner : nullptr;
    if (!st.step() || !caller || caller->unitOwner() != st.getText(0) || caller->unitName() != st.getText(1))
      throw OraError(1031, "insufficient privileges");
    std::string value = text(a.value(2, "VALUE"));
    if (value.size() > 4000) throw OraError(29261, "bad argument");
    s.context().appContext[ns + '\x1f' + attr] = value;
  });
  registerProcedure("DBMS_SESSION", "CLEAR_CONTEXT", [](ServerSession& s, const CallArgs& a) {
    a.check({"NAMESPACE", "CLIENT_IDENTIFIER", "ATTRIBUTE"});
    std::string ns = values::asciiUpperText(text(a.value(0, "NAMESPACE")));
    Stmt st(s.db(), "SELECT schema, package FROM dd_context WHERE namespace = ?1");
    st.bind(1, ns);
    const plsql::Runner* caller = plsql::tTop ? plsql::tTop->runner : nullptr;
    if (!st.step() || !caller || caller->unitOwner() != st.getText(0) || caller->unitName() != st.getText(1))
      throw OraError(1031, "insufficient privileges");
    auto& set = s.context().appContext;
    std::string attr = values::asciiUpperText(text(a.value(2, "ATTRIBUTE")));
    for (auto it = set.begin(); it != set.end();)
      if (it->first.rfind(ns + '\x1f', 0) == 0 && (attr.empty() || it->first == ns + '\x1f' + attr))
        it = set.erase(it);
      else
        ++it;
  });
}

void registerJobs() {
  registerProcedure("DBMS_JOB", "SUBMIT", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB", "WHAT", "NEXT_DATE", "INTERVAL", "NO_PARSE", "INSTANCE", "FORCE"});
    std::string what = text(a.value(1, "WHAT"));
    if (what.empty()) throw OraError(23417, "unknown job type");
    if (!a.boolean(4, "NO_PARSE", false)) jobs::checkJobWhat(s, what);
    Value next = a.value(2, "NEXT_DATE");
    std::string nextDate = next.isNull() && !a.find(2, "NEXT_DATE") ? nowText() : dateText(s, next);
    if (nextDate.empty()) nextDate = nowText();
    std::string interval = text(a.value(3, "INTERVAL", Value::text("null")));
    checkInterval(s, interval);
    int64_t job = Catalog(s.db()).nextNumber("JOB_SEQ", 1);
    const std::string& user = s.context().user;
    std::string schema = s.context().currentSchema.empty() ? user : s.context().currentSchema;
    PendingJobs::of(s).submit(
        {user, schema, nextDate, interval, what,
         "NLS_LANGUAGE='AMERICAN' NLS_TERRITORY='AMERICA' NLS_CURRENCY='$' NLS_ISO_CURRENCY='AMERICA' "
         "NLS_NUMERIC_CHARACTERS='.,' NLS_DATE_FORMAT='DD-MON-RR' NLS_DATE_LANGUAGE='AMERICAN' NLS_SORT='BINARY'"},
        job);
    a.set(0, "JOB", Value::integer(job));
  });
  registerProcedure("DBMS_JOB", "REMOVE", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB"});
    int64_t job = jobNumber(a);
    requireJob(s, job);
    PendingJobs::of(s).remove(job);
  });
  registerProcedure("DBMS_JOB", "BROKEN", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB", "BROKEN", "NEXT_DATE"});
    int64_t job = jobNumber(a);
    bool broken = a.boolean(1, "BROKEN", false);
    jobUpdate(s, job, "broken", broken ? "Y" : "N");
    std::string next = broken ? "4000-01-01 00:00:00" : dateText(s, a.value(2, "NEXT_DATE"));
    jobUpdate(s, job, "next_date", next.empty() ? nowText() : next);
  });
  registerProcedure("DBMS_JOB", "WHAT", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB", "WHAT"});
    int64_t job = jobNumber(a);
    requireJob(s, job);
    std::string what = text(a.value(1, "WHAT"));
    jobs::checkJobWhat(s, what);
    jobUpdate(s, job, "what", what);
  });
  registerProcedure("DBMS_JOB", "INTERVAL", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB", "INTERVAL"});
    std::string interval = text(a.value(1, "INTERVAL"));
    checkInterval(s, interval);
    jobUpdate(s, jobNumber(a), "interval", interval);
  });
  registerProcedure("DBMS_JOB", "NEXT_DATE", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB", "NEXT_DATE"});
    jobUpdate(s, jobNumber(a), "next_date", dateText(s, a.value(1, "NEXT_DATE")));
  });
  registerProcedure("DBMS_JOB", "RUN", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB", "FORCE"});
    int64_t job = jobNumber(a);
    requireJob(s, job);
    // The job runs on a session of its own: the caller's work, the job's
    // row included, is committed first, as Oracle's RUN does.
    s.commitWork();
    std::string error;
    if (!jobs::runJob(s.instance().shared_from_this(), job, &error))
      throw OraError(12011, "execution of 1 jobs failed\n" + error);
  });
  registerProcedure("DBMS_JOB", "CHANGE", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB", "WHAT", "NEXT_DATE", "INTERVAL", "INSTANCE", "FORCE"});
    int64_t job = jobNumber(a);
    requireJob(s, job);
    if (const CallArg* w = a.find(1, "WHAT"); w && !w->value.isNull()) {
      jobs::checkJobWhat(s, w->value.raw());
      jobUpdate(s, job, "what", w->value.raw());
    }
    if (const CallArg* n = a.find(2, "NEXT_DATE"); n && !n->value.isNull())
      jobUpdate(s, job, "next_date", dateText(s, n->value));
    if (const CallArg* i = a.find(3, "INTERVAL"); i && !i->value.isNull()) {
      checkInterval(s, i->value.raw());
      jobUpdate(s, job, "interval", i->value.raw());
    }
  });
}

}  // namespace

void registerBuiltins() {
  registerSessionInfo();
  registerContexts();
  registerJobs();
}

}  // namespace tarvik::server::packages
