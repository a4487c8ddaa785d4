#include <map>
#include <set>
#include <variant>

#include "server/engine/sqlite_util.h"
#include "server/packages/packages.h"
#include "server/session/server_session.h"

// DBMS_APPLICATION_INFO, DBMS_JOB, DBMS_OUTPUT and DBMS_SYSTEM.

namespace tarvik::server::packages {

namespace {

void updateSession(ServerSession& s, const char* column, const std::string& value, int sid) {
  Stmt st(s.db(), std::string("UPDATE \"SYS.SESSION$\" SET ") + column + " = ?1 WHERE SID = ?2");
  st.bind(1, value).bind(2, int64_t(sid));
  st.run();
}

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
  return static_cast<int64_t>(v.toDouble());
}

// Job queue changes wait for COMMIT, as the queue's rows do: other sessions
// see them only then, and ROLLBACK (to a savepoint too) discards them.
class PendingJobs : public SessionExtension {
 public:
  using Arg = std::variant<std::monostate, int64_t, std::string>;
  struct Change {
    std::string sql;
    std::vector<Arg> args;
  };
  struct Mark {
    size_t changes = 0;
    std::set<int64_t> added, removed;
  };

  static PendingJobs& of(ServerSession& s) {
    if (auto* e = dynamic_cast<PendingJobs*>(s.extension("DBMS_JOB"))) return *e;
    return static_cast<PendingJobs&>(s.setExtension("DBMS_JOB", std::make_unique<PendingJobs>()));
  }

  bool pending() const override { return !changes_.empty(); }
  void apply(sqlite3* db) override {
    for (const auto& c : changes_) {
      Stmt st(db, c.sql);
      for (size_t i = 0; i < c.args.size(); ++i) {
        int k = static_cast<int>(i + 1);
        if (auto* n = std::get_if<int64_t>(&c.args[i])) st.bind(k, *n);
        else if (auto* t = std::get_if<std::string>(&c.args[i])) st.bind(k, *t);
        else st.bindNull(k);
      }
      st.run();
    }
  }
  void ended(bool) override {
    changes_.clear();
    added_.clear();
    removed_.clear();
    marks_.clear();
  }
  void savepoint(int k) override { marks_[k] = {changes_.size(), added_, removed_}; }
  void rollbackTo(int k) override {
    auto it = marks_.find(k);
    if (it == marks_.end()) {
      // the savepoint was set before this session's first job change
      changes_.clear();
      added_.clear();
      removed_.clear();
      return;
    }
    changes_.resize(it->second.changes);
    added_ = it->second.added;
    removed_ = it->second.removed;
    marks_.erase(std::next(it), marks_.end());
  }

  void add(int64_t job, Change c) {
    added_.insert(job);
    changes_.push_back(std::move(c));
  }
  void change(Change c) { changes_.push_back(std::move(c)); }
  void remove(int64_t job) {
    removed_.insert(job);
    added_.erase(job);
    changes_.push_back({"DELETE FROM dd_job WHERE job = ?1", {job}});
  }
  // Whether the job exists for this session: committed and not removed, or added here.
  bool sees(ServerSession& s, int64_t job) const {
    if (added_.count(job)) return true;
    if (removed_.count(job)) return false;
    Stmt st(s.db(), "SELECT 1 FROM dd_job WHERE job = ?1 AND (log_user = ?2 OR ?2 = 'SYS')");
    st.bind(1, job).bind(2, s.context().user);
    return st.step();
  }

 private:
  std::vector<Change> changes_;
  std::set<int64_t> added_, removed_;
  std::map<int, Mark> marks_;
};

void requireJob(ServerSession& s, int64_t job) {
  if (!PendingJobs::of(s).sees(s, job))
    throw OraError(23421, "job number " + std::to_string(job) + " is not a job in the job queue");
}

void jobUpdate(ServerSession& s, int64_t job, const char* column, const std::string& value) {
  requireJob(s, job);
  PendingJobs::Arg v = value.empty() ? PendingJobs::Arg() : PendingJobs::Arg(value);
  PendingJobs::of(s).change({std::string("UPDATE dd_job SET ") + column + " = ?1 WHERE job = ?2", {v, job}});
}

}  // namespace

void registerBuiltins() {
  registerProcedure("DBMS_APPLICATION_INFO", "SET_MODULE", [](ServerSession& s, const CallArgs& a) {
    a.check({"MODULE_NAME", "ACTION_NAME"});
    std::string module = text(a.value(0, "MODULE_NAME")).substr(0, 48);
    std::string action = text(a.value(1, "ACTION_NAME")).substr(0, 32);
    s.context().module = module;
    s.context().action = action;
    updateSession(s, "MODULE", module, s.sid());
    updateSession(s, "ACTION", action, s.sid());
  });
  registerProcedure("DBMS_APPLICATION_INFO", "SET_ACTION", [](ServerSession& s, const CallArgs& a) {
    a.check({"ACTION_NAME"});
    s.context().action = text(a.value(0, "ACTION_NAME")).substr(0, 32);
    updateSession(s, "ACTION", s.context().action, s.sid());
  });
  registerProcedure("DBMS_APPLICATION_INFO", "SET_CLIENT_INFO", [](ServerSession& s, const CallArgs& a) {
    a.check({"CLIENT_INFO"});
    s.context().clientInfo = text(a.value(0, "CLIENT_INFO")).substr(0, 64);
    updateSession(s, "CLIENT_INFO", s.context().clientInfo, s.sid());
  });
  registerProcedure("DBMS_SYSTEM", "SET_SQL_TRACE_IN_SESSION", [](ServerSession& s, const CallArgs& a) {
    a.check({"SID", "SERIAL#", "SQL_TRACE"});
    if (s.context().user != "SYS") {
      // Only SYS and the grantees of EXECUTE on DBMS_SYSTEM may call it.
      Stmt st(s.db(), "SELECT 1 FROM dd_tab_priv WHERE owner = 'SYS' AND table_name = 'DBMS_SYSTEM' AND grantee = ?1");
      st.bind(1, s.context().user);
      if (!st.step()) throw OraError(6550, "line 1, column 7:\nPLS-00201: identifier 'SYS.DBMS_SYSTEM' must be declared");
    }
    int sid = static_cast<int>(a.value(0, "SID").toDouble());
    bool on = a.boolean(2, "SQL_TRACE", false);
    updateSession(s, "SQL_TRACE", on ? "ENABLED" : "DISABLED", sid);
    if (sid == s.sid()) s.context().sqlTrace = on;
  });
  for (const char* p : {"PUT_LINE", "PUT", "NEW_LINE", "ENABLE", "DISABLE"})
    registerProcedure("DBMS_OUTPUT", p, [](ServerSession&, const CallArgs&) {});

  registerProcedure("DBMS_JOB", "SUBMIT", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB", "WHAT", "NEXT_DATE", "INTERVAL", "NO_PARSE", "INSTANCE", "FORCE"});
    std::string what = text(a.value(1, "WHAT"));
    if (what.empty()) throw OraError(23417, "unknown job type");
    Value next = a.value(2, "NEXT_DATE");
    std::string nextDate = next.isNull() && !a.find(2, "NEXT_DATE") ? nowText() : dateText(s, next);
    if (nextDate.empty()) nextDate = nowText();
    std::string interval = text(a.value(3, "INTERVAL", Value::text("null")));
    checkInterval(s, interval);
    int64_t job = Catalog(s.db()).nextNumber("JOB_SEQ", 1);
    const std::string& user = s.context().user;
    std::string schema = s.context().currentSchema.empty() ? user : s.context().currentSchema;
    PendingJobs::of(s).add(
        job, {"INSERT INTO dd_job (job, log_user, priv_user, schema_user, next_date, interval, what, nls_env, "
              "misc_env, failures) VALUES (?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, '0102000200000000', NULL)",
              {job, user, schema, nextDate, interval, what,
               std::string("NLS_LANGUAGE='AMERICAN' NLS_TERRITORY='AMERICA' NLS_CURRENCY='$' "
                           "NLS_ISO_CURRENCY='AMERICA' NLS_NUMERIC_CHARACTERS='.,' NLS_DATE_FORMAT='DD-MON-RR' "
                           "NLS_DATE_LANGUAGE='AMERICAN' NLS_SORT='BINARY'")}});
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
    jobUpdate(s, jobNumber(a), "what", text(a.value(1, "WHAT")));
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
  registerProcedure("DBMS_JOB", "CHANGE", [](ServerSession& s, const CallArgs& a) {
    a.check({"JOB", "WHAT", "NEXT_DATE", "INTERVAL", "INSTANCE", "FORCE"});
    int64_t job = jobNumber(a);
    if (const CallArg* w = a.find(1, "WHAT"); w && !w->value.isNull()) jobUpdate(s, job, "what", w->value.raw());
    if (const CallArg* n = a.find(2, "NEXT_DATE"); n && !n->value.isNull())
      jobUpdate(s, job, "next_date", dateText(s, n->value));
    if (const CallArg* i = a.find(3, "INTERVAL"); i && !i->value.isNull()) {
      checkInterval(s, i->value.raw());
      jobUpdate(s, job, "interval", i->value.raw());
    }
  });
}

}  // namespace tarvik::server::packages
