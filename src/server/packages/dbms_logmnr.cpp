// DBMS_LOGMNR: a session registers log files (online groups or archived
// sequences of the change log), starts LogMiner over an SCN and time
// range, and reads V$LOGMNR_LOGS and V$LOGMNR_CONTENTS; both belong to
// that session alone. The SQL functions the views and V$LOG read are here
// too.

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/logmnr_state.h"
#include "server/packages/packages.h"
#include "server/security/privileges.h"
#include "server/session/change_log.h"
#include "server/session/current.h"
#include "server/session/log_groups.h"
#include "server/session/server_session.h"
#include "server/values/whole_number.h"

namespace tarvik::server::packages {

namespace {

constexpr int kNew = 1, kRemoveFile = 2, kAddFile = 3;
constexpr int kNoSqlDelimiter = 64, kNoRowidInStmt = 2048;

// The sequence a log file holds: an online member names its group's
// latest sequence, an archive file its own (while the file is there).
std::optional<MinedLog> findLog(sqlite3* db, const std::string& folder, const std::string& name) {
  std::optional<int64_t> sequence;
  bool archived = false;
  for (int g = 1; g <= kLogGroups && !sequence; ++g)
    for (char m : {'a', 'b'})
      if (name == logMemberName(folder, g, m)) {
        Stmt s(db, "SELECT max(\"SEQUENCE#\") FROM \"SYS.LOGSEQ$\" WHERE \"GROUP#\" = ?1");
        s.bind(1, int64_t(g));
        if (s.step() && !s.isNull(0)) sequence = s.getInt(0);
        if (!sequence) return std::nullopt;
      }
  if (!sequence) {
    Stmt s(db, "SELECT \"SEQUENCE#\" FROM \"SYS.LOGSEQ$\" WHERE ARCHIVED = 1");
    while (s.step() && !sequence)
      if (name == archiveLogName(folder, s.getInt(0))) sequence = s.getInt(0);
    std::error_code ec;
    if (!sequence || !std::filesystem::is_regular_file(name, ec)) return std::nullopt;
    archived = true;
  }
  Stmt s(db, "SELECT \"FIRST_CHANGE#\", FIRST_TIME, \"NEXT_CHANGE#\", NEXT_TIME FROM \"SYS.LOGSEQ$\" "
             "WHERE \"SEQUENCE#\" = ?1");
  s.bind(1, *sequence);
  if (!s.step()) return std::nullopt;
  MinedLog l;
  l.name = name;
  l.sequence = *sequence;
  l.archived = archived;
  l.low = s.getInt(0);
  l.lowTime = s.getText(1);
  if (s.isNull(2)) {
    // the current sequence: up to what has been committed so far
    l.next = currentScn(db) + 1;
    l.highTime = nowText();
  } else {
    l.next = s.getInt(2);
    l.highTime = s.getText(3);
  }
  return l;
}

std::string text(const Value& v) { return v.isNull() ? std::string() : v.raw(); }

void requireExecute(ServerSession& s) {
  const auto privs = security::privilegesOf(s.db(), s.context().user);
  if (!privs->isSys() && !privs->hasOn("SYS", "DBMS_LOGMNR", "EXECUTE"))
    throw OraError(6550, "line 1, column 7:\nPLS-00201: identifier 'SYS.DBMS_LOGMNR' must be declared");
}

// A date argument as stored ('YYYY-MM-DD HH24:MI:SS').
std::string dateArg(ServerSession& s, const Value& v) {
  if (v.isNull()) return {};
  if (v.kind() == Value::Kind::Date || v.kind() == Value::Kind::Timestamp) return v.raw().substr(0, 19);
  std::vector<Param> params{{"D", v}};
  auto c = s.executeNested("SELECT TO_DATE(:D) FROM DUAL", params);
  std::vector<Value> row;
  if (c->fetch(row) && !row[0].isNull()) return row[0].raw().substr(0, 19);
  return {};
}

int64_t numberArg(const Value& v) { return values::wholeNumber<int64_t>(v.toDouble()); }

void addLogfile(ServerSession& s, const CallArgs& a) {
  a.check({"LOGFILENAME", "OPTIONS"});
  requireExecute(s);
  const std::string name = text(a.value(0, "LOGFILENAME"));
  const Value opt = a.value(1, "OPTIONS");
  const int options = opt.isNull() ? kAddFile : values::wholeNumber<int>(opt.toDouble());
  LogMinerState& st = LogMinerState::of(s);
  auto listed = std::find_if(st.logs.begin(), st.logs.end(), [&](const MinedLog& l) { return l.name == name; });
  if (options == kRemoveFile) {
    if (listed == st.logs.end()) throw OraError(1290, "cannot remove unlisted logfile " + name);
    st.logs.erase(listed);
    return;
  }
  if (options != kNew && options != kAddFile) throw OraError(1284, "file " + name + " cannot be opened");
  std::optional<MinedLog> log = findLog(s.db(), logFolderOf(s.instance().path()), name);
  if (!log) throw OraError(1284, "file " + name + " cannot be opened");
  if (options == kNew) {
    st.logs.clear();
    st.started = false;
  } else if (listed != st.logs.end()) {
    throw OraError(1289, "cannot add duplicate logfile " + name);
  }
  st.logs.push_back(*log);
}

void startLogmnr(ServerSession& s, const CallArgs& a) {
  a.check({"STARTSCN", "ENDSCN", "STARTTIME", "ENDTIME", "DICTFILENAME", "OPTIONS"});
  requireExecute(s);
  LogMinerState* st = LogMinerState::find(s);
  if (!st || st->logs.empty())
    throw OraError(1292, "no log file has been specified for the current LogMiner session");
  int64_t low = st->logs.front().low, next = st->logs.front().next;
  std::string lowTime = st->logs.front().lowTime, highTime = st->logs.front().highTime;
  for (const auto& l : st->logs) {
    low = std::min(low, l.low);
    next = std::max(next, l.next);
    lowTime = std::min(lowTime, l.lowTime);
    highTime = std::max(highTime, l.highTime);
  }
  const Value startScn = a.value(0, "STARTSCN"), endScn = a.value(1, "ENDSCN");
  const std::string startTime = dateArg(s, a.value(2, "STARTTIME")), endTime = dateArg(s, a.value(3, "ENDTIME"));
  const bool scnGiven = (!startScn.isNull() && numberArg(startScn) != 0) || (!endScn.isNull() && numberArg(endScn) != 0);
  int64_t from = !startScn.isNull() && numberArg(startScn) != 0 ? numberArg(startScn) : low;
  int64_t to = !endScn.isNull() && numberArg(endScn) != 0 ? numberArg(endScn) : next - 1;
  // the range must meet the logs registered
  if (scnGiven && (from >= next || to < low)) throw OraError(1291, "missing logfile");
  if ((!startTime.empty() && startTime > highTime) || (!endTime.empty() && endTime < lowTime))
    throw OraError(1291, "missing logfile");
  if (from > to) throw OraError(1281, "SCN range specified is invalid");
  if (!startTime.empty() && !endTime.empty() && startTime > endTime)
    throw OraError(1282, "date range specified is invalid");
  const Value options = a.value(5, "OPTIONS");
  st->started = true;
  st->startScn = from;
  st->endScn = to;
  st->startTime = startTime;
  st->endTime = endTime.empty() ? std::string("9999-12-31 23:59:59") : endTime;
  const int64_t flags = options.isNull() ? 0 : values::wholeNumber<int64_t>(options.toDouble());
  st->delimiter = !(flags & kNoSqlDelimiter);
  st->rowids = !(flags & kNoRowidInStmt);
}

void endLogmnr(ServerSession& s, const CallArgs& a) {
  a.check({});
  requireExecute(s);
  LogMinerState* st = LogMinerState::find(s);
  if (!st || st->logs.empty()) throw OraError(1307, "no LogMiner session is currently active");
  st->logs.clear();
  st->started = false;
}

void fail(sqlite3_context* c, const char* message) { sqlite3_result_error(c, message, -1); }

// dd_logmnr_bound(k): the range START_LOGMNR set (1 low SCN, 2 high SCN,
// 3 start time, 4 end time, 5 the statement delimiter, 6 1 when the
// statements name no ROWID); ORA-01306 before it.
void fnBound(sqlite3_context* c, int, sqlite3_value** v) {
  ServerSession* s = callingSession();
  if (!s) {
    // the engine's own connection, outside any session: nothing to mine
    const int k = sqlite3_value_int(v[0]);
    if (k == 1) return sqlite3_result_int64(c, 1);
    if (k == 2 || k == 6) return sqlite3_result_int64(c, 0);
    return sqlite3_result_text(c, "", 0, SQLITE_STATIC);
  }
  LogMinerState* st = LogMinerState::find(*s);
  if (!st || !st->started)
    return fail(c, "ORA-01306: dbms_logmnr.start_logmnr() must be invoked before selecting from v$logmnr_contents");
  switch (sqlite3_value_int(v[0])) {
    case 1: return sqlite3_result_int64(c, st->startScn);
    case 2: return sqlite3_result_int64(c, st->endScn);
    case 3: return sqlite3_result_text(c, st->startTime.c_str(), -1, SQLITE_TRANSIENT);
    case 4: return sqlite3_result_text(c, st->endTime.c_str(), -1, SQLITE_TRANSIENT);
    case 6: return sqlite3_result_int(c, st->rowids ? 0 : 1);
    default: return sqlite3_result_text(c, st->delimiter ? ";" : "", -1, SQLITE_STATIC);
  }
}

const MinedLog* logOf(const LogMinerState& st, int64_t scn) {
  for (const auto& l : st.logs)
    if (scn >= l.low && scn < l.next) return &l;
  return nullptr;
}

// dd_logmnr_log(scn): the sequence of the registered log holding the SCN,
// NULL when none does.
void fnLog(sqlite3_context* c, int, sqlite3_value** v) {
  ServerSession* s = callingSession();
  LogMinerState* st = s ? LogMinerState::find(*s) : nullptr;
  const MinedLog* l = st ? logOf(*st, sqlite3_value_int64(v[0])) : nullptr;
  if (l) sqlite3_result_int64(c, l->sequence);
  else sqlite3_result_null(c);
}

std::string jsonText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char ch : s) {
    if (ch == '"' || ch == '\\') out += '\\';
    if (ch < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", ch);
      out += buf;
      continue;
    }
    out += static_cast<char>(ch);
  }
  return out + "\"";
}

// dd_logmnr_logs(): the registered logs as a JSON array, in the order they
// were added; ORA-01306 outside a LogMiner session.
void fnLogs(sqlite3_context* c, int, sqlite3_value**) {
  ServerSession* s = callingSession();
  if (!s) return sqlite3_result_text(c, "[]", 2, SQLITE_STATIC);
  LogMinerState* st = LogMinerState::find(*s);
  if (!st || st->logs.empty())
    return fail(c, "ORA-01306: dbms_logmnr.start_logmnr() must be invoked before selecting from v$logmnr_logs");
  std::string out = "[";
  for (const auto& l : st->logs) {
    if (out.size() > 1) out += ",";
    out += "{\"id\":" + std::to_string(l.sequence) + ",\"name\":" + jsonText(l.name) + ",\"lowTime\":" +
           jsonText(l.lowTime) + ",\"highTime\":" + jsonText(l.highTime) + ",\"low\":" + std::to_string(l.low) +
           ",\"next\":" + std::to_string(l.next) + "}";
  }
  out += "]";
  sqlite3_result_text(c, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// dd_log_folder(): the database's folder, where its log files are named.
void fnFolder(sqlite3_context* c, int, sqlite3_value**) {
  const SessionContext* ctx = currentSessionContext();
  std::string folder = ctx && ctx->instance ? logFolderOf(ctx->instance->path()) : std::string();
  sqlite3_result_text(c, folder.c_str(), -1, SQLITE_TRANSIENT);
}

// dd_current_scn(): V$DATABASE.CURRENT_SCN.
void fnCurrentScn(sqlite3_context* c, int, sqlite3_value**) {
  try {
    sqlite3_result_int64(c, currentScn(sqlite3_context_db_handle(c)));
  } catch (const std::exception& e) {
    sqlite3_result_error(c, e.what(), -1);
  }
}

}  // namespace

ServerSession* callingSession() {
  const SessionContext* ctx = currentSessionContext();
  return ctx ? ctx->session : nullptr;
}

void registerLogMiner() {
  registerProcedure("DBMS_LOGMNR", "ADD_LOGFILE", addLogfile);
  registerProcedure("DBMS_LOGMNR", "START_LOGMNR", startLogmnr);
  registerProcedure("DBMS_LOGMNR", "END_LOGMNR", endLogmnr);
}

void registerLogMinerFunctions(sqlite3* db) {
  sqlite3_create_function(db, "dd_logmnr_bound", 1, SQLITE_UTF8, nullptr, fnBound, nullptr, nullptr);
  sqlite3_create_function(db, "dd_logmnr_log", 1, SQLITE_UTF8, nullptr, fnLog, nullptr, nullptr);
  sqlite3_create_function(db, "dd_logmnr_logs", 0, SQLITE_UTF8, nullptr, fnLogs, nullptr, nullptr);
  sqlite3_create_function(db, "dd_log_folder", 0, SQLITE_UTF8, nullptr, fnFolder, nullptr, nullptr);
  sqlite3_create_function(
      db, "dd_log_bytes", 0, SQLITE_UTF8, nullptr,
      [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int64(c, logFileSize()); }, nullptr, nullptr);
  sqlite3_create_function(db, "dd_current_scn", 0, SQLITE_UTF8, nullptr, fnCurrentScn, nullptr, nullptr);
  registerLogMinerRows(db);
  sqlite3_create_function(
      db, "dd_number", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
      [](sqlite3_context* c, int, sqlite3_value** v) { sqlite3_result_value(c, v[0]); }, nullptr, nullptr);
}

std::optional<FunctionBinding> logMinerConstant(const std::vector<std::string>& key) {
  // "ORA$CONSTANT", [SYS,] DBMS_LOGMNR, name
  if (key.empty() || key[0] != "ORA$CONSTANT") return std::nullopt;
  const std::vector<std::string> names(key.begin() + 1, key.end());
  size_t n = names.size();
  if (n < 2 || names[n - 2] != "DBMS_LOGMNR" || (n == 3 && names[0] != "SYS") || n > 3) return std::nullopt;
  static const std::pair<const char*, int> kConstants[] = {
      {"NEW", 1}, {"REMOVEFILE", 2}, {"ADDFILE", 3}, {"DDL_DICT_TRACKING", 1}, {"COMMITTED_DATA_ONLY", 2},
      {"SKIP_CORRUPTION", 4}, {"DICT_FROM_REDO_LOGS", 8}, {"DICT_FROM_ONLINE_CATALOG", 16}, {"NO_SQL_DELIMITER", 64},
      {"NO_DICT_RESET_ONSELECT", 1}, {"PRINT_PRETTY_SQL", 512}, {"CONTINUOUS_MINE", 1024},
      {"NO_ROWID_IN_STMT", 2048}};
  for (const auto& [name, value] : kConstants)
    if (names[n - 1] == name) {
      FunctionBinding b;
      b.sqliteName = "dd_number";
      b.leadingArgs = {std::to_string(value)};
      b.result.name = names[n - 1];
      b.result.type = OraType::Number;
      b.result.typeName = "NUMBER";
      b.result.size = 22;
      return b;
    }
  return std::nullopt;
}

}  // namespace tarvik::server::packages
