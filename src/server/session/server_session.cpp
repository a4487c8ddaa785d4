#include "server/session/server_session.h"
#include "server/session/change_log.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "server/engine/hooks.h"
#include "server/engine/instance.h"
#include "server/engine/recursion_guard.h"
#include "server/engine/sqlite_util.h"
#include "server/security/privileges.h"
#include "server/session/cursor.h"
#include "server/session/literal_shapes.h"
#include "server/session/system_parameters.h"
#include "server/session/table_locks.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"
#include "server/values/failure.h"
#include "server/values/number_storage.h"

namespace tarvik::server {

uint32_t sqlHash(std::string_view text) {
  uint32_t h = 2166136261u;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  // every call's text is hashed: four bytes a turn of the loop
  for (; end - p >= 4; p += 4) {
    h = (h ^ p[0]) * 16777619u;
    h = (h ^ p[1]) * 16777619u;
    h = (h ^ p[2]) * 16777619u;
    h = (h ^ p[3]) * 16777619u;
  }
  for (; p < end; ++p) h = (h ^ *p) * 16777619u;
  return h & 0x7fffffff;
}

ServerSession::ServerSession(std::shared_ptr<Instance> instance, sqlite3* db, const UserInfo& user,
                             const ClientInfo& info)
    : instance_(std::move(instance)), db_(db), catalog_(db) {
  ctx_.user = user.name;
  ctx_.userId = user.id;
  ctx_.currentSchema = user.name;
  ctx_.dbName = instance_->dbName();
  ctx_.serviceName = instance_->serviceName();
  ctx_.instanceName = instance_->dbName();
  for (auto& c : ctx_.instanceName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ctx_.program = info.program;
  ctx_.module = info.module.empty() ? info.program : info.module;
  ctx_.osUser = info.osUser;
  ctx_.machine = info.machine;
  ctx_.terminal = info.terminal;
  ctx_.session = this;
  ctx_.instance = instance_.get();
  sqlite3_progress_handler(db_, 200, &ServerSession::progress, this);
}

ServerSession::~ServerSession() {
  try {
    close();
  } catch (...) {
    // closing must not throw from a destructor; the registry is cleaned at next open
  }
  instance_->returnConnection(db_);
}

void ServerSession::registerCursor(ServerCursor* c) { cursors_.insert(c); }
void ServerSession::unregisterCursor(ServerCursor* c) { cursors_.erase(c); }

void ServerSession::detachCursors() {
  for (ServerCursor* c : std::set<ServerCursor*>(cursors_)) c->detach();
}

void ServerSession::detachCursorsAtEnd() {
  for (ServerCursor* c : std::set<ServerCursor*>(cursors_)) c->detachOrCut();
}

// A cancel holds until a call fails: SQLite's own interrupt is forgotten
// when it comes between two statements, and a cancel between two calls (a
// client fetching row after row) would be lost, so the progress handler
// fails every statement that steps while it holds, and a call that starts
// under it fails at once.
void ServerSession::cancel() { cancelPending_.store(true); }

namespace {

// SQLite rolls a whole transaction back when a statement that writes is
// interrupted: in a held one that would take the block's statements before
// with it. The cancel waits for the next statement that reads.
[[gnu::noinline]] int interruptNow(sqlite3* db) {
  if (inHeldTransaction(db))
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
      if (sqlite3_stmt_busy(st) && !sqlite3_stmt_readonly(st)) return 0;
  return 1;
}

}  // namespace

int ServerSession::progress(void* session) {
  const auto* s = static_cast<ServerSession*>(session);
  return s->cancelRequested() && !s->uninterrupted_ ? interruptNow(s->db_) : 0;
}

void ServerSession::checkCancel() {
  if (cancelRequested()) throw OraError(1013, "user requested cancel of current operation");
}

ServerSession::CallScope::CallScope(ServerSession& session)
    : s(session), outer(session.call_.load() == 0), exceptions(std::uncaught_exceptions()) {
  if (!outer) return;
  s.callMutex_.lock();
  s.call_.store(++s.calls_);
  if (s.open_) s.instance_->registry().noteActive(s.ctx_.sid, true);
}

// A call that fails, for the cancel or for anything else, has answered it.
ServerSession::CallScope::~CallScope() {
  if (!outer) return;
  // a transaction a top-level DML statement held goes on into the next call
  // while the session idles only briefly (the instance ends it then); else
  // nothing holds one between calls (a PL/SQL block ends what its
  // statements held: this is for a path that did not)
  const bool kept = keepHold && s.open_ && heldIdle(s.db_) && s.mayHoldPastCall() && s.instance_->noteIdleHold(&s);
  if (!kept) s.endHeldOrRollBack();
  if (std::uncaught_exceptions() > exceptions) s.cancelPending_.store(false);
  s.call_.store(0);
  s.lastCall_ = serverSteadyNow();
  s.instance_->registry().noteActive(s.ctx_.sid, false);
  s.callMutex_.unlock();
}

bool ServerSession::mayHoldPastCall() const {
  for (const ServerCursor* c : cursors_)
    if (c->holdsStatement()) return false;
  return true;
}

bool ServerSession::tryEndIdleHold() {
  std::unique_lock<std::recursive_mutex> lock(callMutex_, std::try_to_lock);
  if (!lock) return false;
  try {
    endHeld(db_);
  } catch (const OraError& e) {
    // rolled back, the pending rows of the calls before with it: told at the next call
    heldLost_ = e;
  }
  return true;
}

void ServerSession::close() {
  std::lock_guard<std::recursive_mutex> lock(callMutex_);
  if (!open_) return;
  open_ = false;
  links_.clear();
  tearDown();
}

// What a closed or killed session leaves behind: nothing. Its locks are
// in the lock file, so leaving writes nothing to the database and never
// waits for another process's write. Should the release fail all the same,
// the registry entry stays behind the locks, and the entry of a session the
// instance no longer holds counts as dead: the next clean-up or lock wait
// removes both.
void ServerSession::tearDown() {
  open_ = false;
  try {
    endHeld(db_);
  } catch (const OraError&) {
    // the session's work goes all the same
  }
  instance_->removeSession(this);
  // only a session with a transaction holds locks: the others leave without writing
  const bool holdsLocks = !overlays_.empty() || lockedForUpdate_;
  for (ServerCursor* c : std::set<ServerCursor*>(cursors_)) c->orphan();
  cursors_.clear();
  dropOverlays(false);
  // a connection that holds a table of the pending database is not handed on
  dropPendingTable(db_, kWrittenRowsTable);
  // an extension going may look another up: none is found among the recent
  // ones while they go, nor after
  recentExtensions_ = {};
  extensions_.clear();
  recentExtensions_ = {};
  lockedForUpdate_ = false;
  if (holdsLocks) {
    try {
      releaseLocks();
    } catch (const OraError&) {
      // the lock file could not be mapped: the entry stays behind the
      // locks and the next clean-up removes both
      return;
    }
  }
  unregister();
}

// Where no error can be given: should the held transaction's commit fail,
// it was rolled back, and the call's pending rows with it: the session's
// whole transaction goes, so that nothing counts on rows no longer there,
// and the next call tells.
void ServerSession::endHeldOrRollBack() noexcept {
  try {
    endHeld(db_);
  } catch (const OraError& e) {
    try {
      rollbackWork();
    } catch (...) {
      // the locks go with the session's end or the next clean-up
    }
    heldLost_ = e;
  }
}

// A held transaction that fails to commit was rolled back, the pending rows
// of the statements before with it: the session's transaction goes too.
void ServerSession::endHeldOrFail() {
  try {
    endHeld(db_);
  } catch (const OraError&) {
    rollbackWork();
    throw;
  }
}

bool ServerSession::resumeHeldOrFail(uint64_t& commitsBefore) {
  try {
    return resumeHeld(db_, commitsBefore);
  } catch (const OraError&) {
    rollbackWork();
    throw;
  }
}

void ServerSession::unregister() { instance_->registry().leave(ctx_.sid, ctx_.serial); }

void ServerSession::releaseLocks() { instance_->locks().dropAll(ctx_.sid); }

// ---- calls ---------------------------------------------------------------

void ServerSession::checkAlive() {
  if (!open_) throw OraError(1012, "not logged on");
  if (killed_ || instance_->registry().killed(ctx_.sid, ctx_.serial)) {
    killed_ = true;
    tearDown();
    if (killReported_) throw OraError(1012, "not logged on");
    throw OraError(28, "your session has been killed");
  }
  if (heldLost_) {
    // the calls' pending rows went with the held transaction: nothing may count on them
    const OraError lost = *std::exchange(heldLost_, std::nullopt);
    rollbackWork();
    throw lost;
  }

}

bool ServerSession::killedInCall() {
  if (!killed_ && !instance_->registry().killed(ctx_.sid, ctx_.serial)) return false;
  killed_ = killReported_ = true;
  return true;
}

void ServerSession::checkTimeLimits() {
  const auto now = serverSteadyNow();
  auto past = [&](std::chrono::steady_clock::time_point since, const std::optional<double>& minutes) {
    return minutes && std::chrono::duration<double, std::milli>(now - since).count() > *minutes * resourceMinute();
  };
  if (past(loggedOn_, terms_.connectMinutes)) {
    tearDown();
    throw OraError(2399, "exceeded maximum connect time, you are being logged off");
  }
  if (past(lastCall_, terms_.idleMinutes)) {
    tearDown();
    throw OraError(2396, "exceeded maximum idle time, please connect again");
  }
  lastCall_ = now;
}

namespace {

// The input values of a call as the server's bind capture keeps them:
// named as the statement names them, ":1" ... for positional markers.
std::vector<BindValue> captureBinds(const std::vector<Param>& params) {
  std::vector<BindValue> out;
  int position = 0;
  for (const Param& p : params) {
    ++position;
    if (p.direction == ParamDirection::Out || p.cursor) continue;
    BindValue b;
    b.position = position;
    b.name = p.name.empty() ? ":" + std::to_string(position) : p.name[0] == ':' ? p.name : ":" + p.name;
    switch (p.value.kind()) {
      case Value::Kind::Number: b.datatype = "NUMBER"; break;
      case Value::Kind::Date: b.datatype = "DATE"; break;
      case Value::Kind::Timestamp: b.datatype = "TIMESTAMP"; break;
      case Value::Kind::Binary: b.datatype = "RAW(2000)"; break;
      default:
        b.datatype = p.type == OraType::Number || p.type == OraType::Float ? "NUMBER"
                     : p.type == OraType::Date                             ? "DATE"
                                                                           : "VARCHAR2(2000)";
        break;
    }
    if (!p.value.isNull() && p.value.kind() != Value::Kind::Binary) b.value = p.value.raw();
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace

// The statement goes into the registry (V$SESSION, V$SQLTEXT, the SQL
// area): memory shared with the other processes, never the database file.
void ServerSession::noteCall(std::string_view sql, const std::vector<Param>& params) {
  maskPasswords(sql, callText_);
  callHash_ = sqlHash(callText_);
  instance_->registry().noteCall(ctx_.sid, callHash_, callText_, ctx_.userId, ctx_.module, ctx_.action, ctx_.clientInfo);
  if (!params.empty() && callText_ == sql) instance_->registry().noteBinds(callHash_, captureBinds(params));
}

void ServerSession::forgetSecrets(const std::vector<std::string>& secrets) {
  std::string masked = maskSecrets(callText_, secrets);
  instance_->registry().rewriteCall(ctx_.sid, callHash_, masked);
  callText_ = std::move(masked);
}

void ServerSession::noteApplication() {
  instance_->registry().noteApplication(
      ctx_.sid, {ctx_.module, ctx_.action, ctx_.clientInfo, ctx_.clientIdentifier, ctx_.sessionSchema});
}

std::unique_ptr<Cursor> ServerSession::execute(std::string_view sql, std::vector<Param>& params) {
  // a value function's failure that no layer below turned into its error
  // still leaves as that Oracle error
  try {
    return run(sql, params, false);
  } catch (const values::OraFailure& f) {
    throw values::asOraError(f);
  }
}

std::unique_ptr<Cursor> ServerSession::executeNested(std::string_view sql, std::vector<Param>& params) {
  return run(sql, params, true);
}

// SELECT ... FOR UPDATE locks the rows it returns until the transaction
// ends (in autocommit a statement of its own ends it at once; one a PL/SQL
// call runs keeps them until the call ends).
void ServerSession::lockForUpdate(const sql::Translation& t, const std::vector<Param>& params, int bindCount) {
  if (t.rowidColumn < 0 || (autoCommit_ && callDepth_ <= 1)) return;
  detachCursors();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitTimeout());
  WaitNote waitNote{*this};
  for (;;) {
    int holder = 0;
    {
      WriteTxn txn(db_, true);  // reads only: the locks are in the lock file
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(db_, t.sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
        sqlite3_finalize(q);
        throwSqlite(db_, sqlite3_errcode(db_), t.sql);
      }
      struct Fin {
        sqlite3_stmt* s;
        ~Fin() { sqlite3_finalize(s); }
      } fin{q};
      bindStatementParams(q, params, bindCount);
      std::vector<int64_t> rids;
      int rc;
      while ((rc = sqlite3_step(q)) == SQLITE_ROW) rids.push_back(sqlite3_column_int64(q, t.rowidColumn));
      if (rc != SQLITE_DONE) throwSqlite(db_, rc);
      // all of them or none: what was taken before a conflict goes again
      SharedLocks& locks = instance_->locks();
      const uint64_t mark = locks.mark();
      int raisedFrom = -1;
      holder = locks.takeTable(t.rowidObject, ctx_.sid, tablelock::kRowExclusive, raisedFrom);
      if (!holder) holder = locks.lockRows(t.rowidObject, rids, ctx_.sid);
      if (!holder) {
        txn.commit();
        lockedForUpdate_ = true;
        return;
      }
      std::vector<std::pair<int64_t, int>> raised;
      if (raisedFrom >= 0) raised.emplace_back(t.rowidObject, raisedFrom);
      locks.undo(ctx_.sid, mark, raised);
    }
    if (!instance_->sessionAlive(holder)) {
      instance_->cleanDeadSessions();
      continue;
    }
    waitForRowLock(t.rowidObject, holder, deadline);
  }
}

// ---- names -----------------------------------------------------------------

std::optional<ObjectInfo> ServerSession::resolveObject(const std::vector<std::string>& names, bool mustExist,
                                                        std::string* link) {
  std::optional<ObjectInfo> o;
  if (!lookupsCached()) {
    o = resolveInCatalog(names, mustExist, link);
  } else if (const LookupCache::Resolution* known = lookupCache_.resolution(ctx_.currentSchema, names)) {
    if (!known->object && mustExist) throw OraError(942, "table or view does not exist");
    o = known->object;
    if (link && !known->link.empty()) *link = known->link;
  } else {
    LookupCache::Resolution found;
    found.object = resolveInCatalog(names, false, &found.link);
    if (lookupsCached()) lookupCache_.keepResolution(ctx_.currentSchema, names, found);
    if (!found.object && mustExist) throw OraError(942, "table or view does not exist");
    o = std::move(found.object);
    if (link && !found.link.empty()) *link = found.link;
  }
  // a global temporary table's rows are the session's own
  if (o && o->temporary && o->type == "TABLE") o->store = temporaryStore(*o);
  return o;
}

std::vector<ColumnInfo> ServerSession::objectColumns(int64_t objectId) {
  if (!lookupsCached()) return catalog_.columns(objectId);
  if (const std::vector<ColumnInfo>* known = lookupCache_.columns(objectId)) return *known;
  std::vector<ColumnInfo> found = catalog_.columns(objectId);
  if (lookupsCached()) lookupCache_.keepColumns(objectId, found);
  return found;
}

ScanOrderInfo ServerSession::tableScanOrder(const ObjectInfo& table) {
  if (!lookupsCached()) return server::scanOrder(*this, table);
  if (const ScanOrderInfo* known = lookupCache_.scanOrder(table.id)) return *known;
  ScanOrderInfo found = server::scanOrder(*this, table);
  if (lookupsCached()) lookupCache_.keepScanOrder(table.id, found);
  return found;
}

// Through synonyms, private before public; a global temporary table's
// store is left as the catalog has it.
std::optional<ObjectInfo> ServerSession::resolveInCatalog(const std::vector<std::string>& names, bool mustExist,
                                                           std::string* link) {
  std::vector<std::string> cur = names;
  for (int hops = 0; hops < 16; ++hops) {
    std::optional<ObjectInfo> o;
    if (cur.size() == 1) {
      o = catalog_.findObject(ctx_.currentSchema, cur[0]);
      if (!o) o = catalog_.findObject("PUBLIC", cur[0]);
    } else if (cur.size() == 2) {
      o = catalog_.findObject(cur[0], cur[1]);
    }
    if (!o) {
      if (hops > 0) throw OraError(980, "synonym translation is no longer valid");
      if (!mustExist) return std::nullopt;
      throw OraError(942, "table or view does not exist");
    }
    if (o->type != "SYNONYM") return o;
    auto syn = catalog_.synonym(o->id);
    if (!syn) throw OraError(980, "synonym translation is no longer valid");
    if (!syn->link.empty()) {
      if (link) *link = syn->link;
      return o;
    }
    cur = syn->owner.empty() ? std::vector<std::string>{syn->name} : std::vector<std::string>{syn->owner, syn->name};
  }
  throw OraError(1775, "looping chain of synonyms");
}

// ---- ALTER SESSION / ALTER SYSTEM -------------------------------------------

void ServerSession::runAlterSession(const sql::Statement& st) {
  for (const auto& [name, value] : st.settings) {
    if (name == "NLS_DATE_FORMAT") ctx_.nlsDateFormat = value;
    else if (name == "NLS_TIMESTAMP_FORMAT") ctx_.nlsTimestampFormat = value;
    else if (name == "NLS_TIMESTAMP_TZ_FORMAT") ctx_.nlsTimestampTzFormat = value;
    else if (name == "NLS_LANGUAGE") ctx_.nlsLanguage = value;
    else if (name == "NLS_TERRITORY") ctx_.nlsTerritory = value;
    else if (name == "CURRENT_SCHEMA") {
      auto u = catalog_.findUser(value);
      if (!u || u->isRole) throw OraError(1435, "user does not exist");
      ctx_.currentSchema = ctx_.sessionSchema = value;
      noteApplication();
    } else if (name == "SQL_TRACE") {
      ctx_.sqlTrace = value == "TRUE";
      instance_->registry().setSqlTrace(ctx_.sid, ctx_.sqlTrace);
    }
  }
}

void ServerSession::runAlterSystem(const sql::Statement& st, sql::TokenizedText statement, std::vector<Param>& params) {
  if (const DdlExecutor* ex = findDdlExecutor("ALTER SYSTEM")) {
    commitWork();
    (*ex)(*this, std::move(statement), params);
    return;
  }
  // every form needs the privilege, also those that change nothing here
  if (!security::privilegesOf(db_, ctx_.user)->has("ALTER SYSTEM")) throw OraError(1031, "insufficient privileges");
  const auto& w = st.words;
  if (w.size() >= 3 && w[0] == "KILL" && w[1] == "SESSION") {
    std::string t = st.killTarget;
    size_t comma = t.find(',');
    if (comma == std::string::npos) throw OraError(26, "missing or invalid session ID");
    int sid = std::atoi(t.substr(0, comma).c_str());
    int serial = std::atoi(t.substr(comma + 1).c_str());
    const bool immediate = std::find(w.begin(), w.end(), "IMMEDIATE") != w.end();
    killSession(*this, sid, serial, immediate);
    return;
  }
  if (w.size() >= 2 && w[0] == "FLUSH") return;
  if ((w.size() >= 2 && w[0] == "SWITCH" && w[1] == "LOGFILE") ||
      (w.size() >= 3 && w[0] == "ARCHIVE" && w[1] == "LOG" && w[2] == "CURRENT")) {
    switchLogFile(db_);
    return;
  }
  if (w.size() >= 3 && w[0] == "ARCHIVE" && w[1] == "LOG" && w[2] == "ALL") {
    switchLogFile(db_, false);
    return;
  }
  if (setSystemParameter(db_, w)) return;
  if (w.size() >= 1 && (w[0] == "SET" || w[0] == "CHECKPOINT" || w[0] == "SWITCH" || w[0] == "ARCHIVE")) return;
  throw OraError(2065, "illegal option for ALTER SYSTEM");
}

// DDL names its object before any AS/IS/FOR/USING/IDENTIFIED (or a
// trigger's body): an "@link"
// there puts the object on another database, which DDL may not change.
static bool ddlObjectIsRemote(const std::vector<sql::Token>& toks) {
  for (size_t i = 0; i + 1 < toks.size(); ++i) {
    const sql::Token& t = toks[i];
    for (const char* stop : {"AS", "IS", "FOR", "USING", "IDENTIFIED", "BEGIN", "DECLARE", "CALL"})
      if (t.isIdent(stop)) return false;
    if (t.isOp("@") && toks[i + 1].isName()) return true;
  }
  return false;
}

int64_t ServerSession::runDdl(const sql::Statement& st, sql::TokenizedText statement, std::vector<Param>& params) {
  if (ddlObjectIsRemote(statement.tokens)) throw OraError(2021, "DDL operations are not allowed on a remote database");
  const std::string_view sql = statement.text;
  const DdlExecutor* ex = findDdlExecutor(st.keyword);
  detachCursors();
  // SET ROLE leaves the transaction open, as Oracle's does.
  if (st.keyword != "SET") commitWork();
  if (!ex) throw OraError(900, "invalid SQL statement");
  // DDL's own statements hold no transaction for the DDL's work to run in
  struct NotHolding {
    bool& holding;
    const bool saved;
    ~NotHolding() { holding = saved; }
  } notHolding{holding_, std::exchange(holding_, false)};
  int64_t n = (*ex)(*this, std::move(statement), params);
  logDdl(db_, ctx_, std::string(sql));
  return n;
}

}  // namespace tarvik::server
