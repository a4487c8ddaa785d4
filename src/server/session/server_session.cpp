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
#include "server/session/table_locks.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"
#include "server/values/failure.h"
#include "server/values/number_storage.h"

namespace tarvik::server {

uint32_t sqlHash(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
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
  dropOverlays();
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

namespace {

// The session whose top-level call runs on this thread: an autonomous
// transaction's statements belong to their caller's call.
thread_local ServerSession* tCallOwner = nullptr;

// A DML statement a PL/SQL block runs again with its values bound (a
// loop's INSERT) is parsed once: a parse follows from the text alone. A
// text that sets a password is not kept (its secrets are looked for in
// every run).
class KeptParses : public SessionExtension {
 public:
  static constexpr size_t kMost = 64;
  std::map<std::string, std::shared_ptr<const sql::Statement>, std::less<>> byText;
};

}  // namespace

namespace {

// A text whose first word is SELECT or WITH, or that opens with "(": the
// texts whose parses are kept. Others are not looked for among them.
bool mayBeQuery(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  if (i < sql.size() && sql[i] == '(') return true;
  auto word = [&](std::string_view w) {
    if (sql.size() - i < w.size()) return false;
    for (size_t k = 0; k < w.size(); ++k)
      if (std::toupper(static_cast<unsigned char>(sql[i + k])) != w[k]) return false;
    return i + w.size() == sql.size() || !std::isalnum(static_cast<unsigned char>(sql[i + w.size()]));
  };
  return word("SELECT") || word("WITH");
}

}  // namespace

void ServerSession::noteApplication() {
  instance_->registry().noteApplication(ctx_.sid, ctx_.module, ctx_.action, ctx_.clientInfo);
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

std::unique_ptr<Cursor> ServerSession::run(std::string_view sql, std::vector<Param>& params, bool nested) {
  SessionContextScope scope(&ctx_);
  std::optional<CallScope> call;
  struct OwnerScope {
    ServerSession* saved = tCallOwner;
    ~OwnerScope() { tCallOwner = saved; }
  } owner;
  if (!nested) {
    call.emplace(*this);
    checkAlive();
    checkTimeLimits();
    checkCancel();
    noteCall(sql, params);
    tCallOwner = this;
  }
  using K = sql::StatementKind;
  KeptParses* kept = nullptr;
  std::shared_ptr<const sql::Statement> parsed;
  // parses kept by text: a block's DML with binds, and queries, which a
  // window sends again and again
  const bool blockDml = nested && !params.empty();
  const bool query = mayBeQuery(sql);
  if ((blockDml || query) && keptUsable(Kept::Parses)) {
    kept = static_cast<KeptParses*>(extension("PARSE"));
    if (!kept) kept = static_cast<KeptParses*>(&setExtension("PARSE", std::make_unique<KeptParses>()));
    if (auto it = kept->byText.find(sql); it != kept->byText.end()) parsed = it->second;
  }
  // a password set by a statement built at run time (a kept text has none)
  bool secrets = false;
  if (nested && !parsed)
    if (auto found = passwordsIn(sql); !found.empty()) {
      secrets = true;
      if (tCallOwner) tCallOwner->forgetSecrets(found);
    }
  // triggers and functions that run SQL which fires them again stop here
  RecursionGuard depth(callDepth_, Recursion::SqlLevel);
  // a worksheet's DML text without binds in a transaction: texts that
  // differ only in literals share a parse once a translation is learnt for
  // their shape (an autocommit statement's commit ends what was learnt)
  std::optional<dml::LiteralText> literals;
  std::shared_ptr<dml::LiteralShape> known;
  if (!nested && params.empty() && !autoCommit_ && keptUsable(Kept::LiteralShapes)) known = dml::LiteralShapes::read(*this, sql, literals);
  // the next text is read against this one
  struct GiveTextBack {
    ServerSession& s;
    std::string_view sql;
    std::optional<dml::LiteralText>& text;
    std::shared_ptr<dml::LiteralShape>& shape;
    ~GiveTextBack() {
      if (text) dml::LiteralShapes::giveBack(s, sql, std::move(*text), std::move(shape));
    }
  } giveTextBack{*this, sql, literals, known};
  std::optional<dml::ShapeUse> shape;
  if (known && known->learnt && known->parsed && known->learnt->fits(literals->literals)) parsed = known->parsed;
  const bool sharedParse = known && parsed;
  std::optional<sql::Parser> parser;
  if (!parsed) {
    parser.emplace(sql);
    auto made = std::make_shared<const sql::Statement>(parser->parseStatement());
    const bool keep = (blockDml && (made->kind == K::Insert || made->kind == K::Update || made->kind == K::Delete) &&
                       made->inserts.empty()) ||
                      (query && made->kind == K::Select);
    if (kept && !secrets && keep) {
      if (kept->byText.size() >= KeptParses::kMost) kept->byText.clear();
      kept->byText.emplace(std::string(sql), made);
    }
    parsed = std::move(made);
  }
  const sql::Statement& st = *parsed;
  const bool dml = st.kind == K::Insert || st.kind == K::Update || st.kind == K::Delete;
  // only a DML statement goes on in the transaction its block's statement
  // before left open, or a top-level one in a transaction in what the call
  // before left; anything else begins after it
  const bool holds = dml && (nested ? holding_ : !autoCommit_);
  if (nested && !dml) endHeld(db_);
  if (!nested && !holds) endHeldOrFail();
  struct TopLevelHolding {
    bool& holding;
    const bool saved;
    ~TopLevelHolding() { holding = saved; }
  } topLevelHolding{holding_, std::exchange(holding_, holding_ || (holds && !nested))};
  // the statement's lookups share one read transaction (ended before it runs)
  std::optional<ReadTxn> lookups;
  LookupsScope lookupsScope(*this, nullptr);
  std::optional<uint64_t> commitsBeforeLookups;
  // what the statement's table resolved to in these lookups, when asked
  std::optional<std::optional<ObjectInfo>> target;
  bool localTable = false;
  if (st.kind == K::Select || dml) {
    // a DML statement may read its rows in the lookups' snapshot: its
    // lost-update check counts the commits from before that snapshot, so
    // not while an open cursor's read keeps an older one
    int mainTxn = -1;
    uint64_t heldCommits = 0;
    if (holds && (nested ? resumeHeld(db_, heldCommits) : resumeHeldOrFail(heldCommits))) {
      // nothing committed since the held snapshot began: it is as fresh as a new one
      commitsBeforeLookups = heldCommits;
      setLookups(&lookups.emplace(db_, ReadTxn::Resume{}));
      mainTxn = SQLITE_TXN_READ;
    } else {
      if (dml) {
        mainTxn = txnStateOfMain(db_);
        if (mainTxn == SQLITE_TXN_NONE) commitsBeforeLookups = locks().commits();
      }
      // the lookups' BEGIN leaves main's state as it was; a statement of a
      // call that goes on (PL/SQL's) or of a transaction may leave its
      // transaction to the next
      if (holding_ && commitsBeforeLookups) setLookups(&lookups.emplace(db_, ReadTxn::Mark{*commitsBeforeLookups}));
      else setLookups(&lookups.emplace(db_));
    }
    if (auto remote = runRemote(parsed, sql, params, &target, &localTable, mainTxn)) return remote;
  }
  switch (st.kind) {
    case K::Select:
      return runSelect(st, sql, params);
    case K::Insert:
    case K::Update:
    case K::Delete: {
      if (!st.inserts.empty()) {
        endLookups();
        int64_t n = runMultiInsert(st, params);
        if (autoCommit_ && !nested) commitWork();
        return std::make_unique<ResultCursor>(StatementKind::Insert, n, std::string());
      }
      const TriggerFiring* fire = triggerFiring();
      // only a view has INSTEAD OF triggers; a table's statement translates
      // in the lookups begun here
      bool view = false;
      if (fire && fire->insteadOf && st.link.empty() && !localTable) {
        if (!target) target = resolveObject(st.table, false);
        view = *target && (*target)->type == "VIEW";
      }
      std::optional<int64_t> instead;
      if (view) {
        endLookups();  // INSTEAD OF triggers write
        instead = fire->insteadOf(*this, st.kind == K::Insert ? RowChange::Kind::Insert
                                         : st.kind == K::Update ? RowChange::Kind::Update
                                                                : RowChange::Kind::Delete,
                                  st.table, sql, params);
      }
      if (known) shape.emplace(dml::ShapeUse{*literals, known, parsed, sharedParse});
      int64_t n = instead ? *instead : runDml(st, sql, params, commitsBeforeLookups, shape ? &*shape : nullptr);
      if (autoCommit_ && !nested) commitWork();
      if (call && holds) call->keepHold = true;
      StatementKind k = st.kind == K::Insert ? StatementKind::Insert
                        : st.kind == K::Update ? StatementKind::Update
                                               : StatementKind::Delete;
      // the row's name is the cursor's alone: the next INSERT names its own
      if (k == StatementKind::Insert && lastInsertRowid_.known) {
        lastInsertRowid_.clear();
        return std::make_unique<ResultCursor>(k, n, lastInsertRowid_.objectId, lastInsertRowid_.row);
      }
      return std::make_unique<ResultCursor>(k, n);
    }
    case K::Merge: {
      int64_t n = runMerge(st, params);
      if (autoCommit_ && !nested) commitWork();
      return std::make_unique<ResultCursor>(StatementKind::Update, n, std::string());
    }
    case K::Commit:
      commitWork();
      return std::make_unique<ResultCursor>(StatementKind::Transaction, 0);
    case K::Rollback:
      if (!st.savepoint.empty()) rollbackTo(st.savepoint);
      else rollbackWork();
      return std::make_unique<ResultCursor>(StatementKind::Transaction, 0);
    case K::Savepoint:
      savepoint(st.savepoint);
      return std::make_unique<ResultCursor>(StatementKind::Transaction, 0);
    case K::SetTransaction:
      return std::make_unique<ResultCursor>(StatementKind::Transaction, 0);
    case K::LockTable:
      lockTable(st);
      if (autoCommit_ && !nested) commitWork();
      return std::make_unique<ResultCursor>(StatementKind::Transaction, 0);
    case K::AlterSession:
      runAlterSession(st);
      return std::make_unique<ResultCursor>(StatementKind::Session, 0);
    case K::AlterSystem:
      runAlterSystem(st, {sql, parser->takeTokens()}, params);
      return std::make_unique<ResultCursor>(StatementKind::Session, 0);
    case K::ExplainPlan:
      return runExplain(st, sql, params);
    case K::Ddl:
      return std::make_unique<ResultCursor>(StatementKind::Ddl, runDdl(st, {sql, parser->takeTokens()}, params));
    case K::PlSql: {
      const PlSqlExecutor* ex = plSqlExecutor();
      if (!ex) throw OraError(900, "invalid SQL statement");
      detachCursors();
      {
        // the block's DML statements go on in one transaction while nothing
        // commits between them (ReadTxn::Mark); it ends with the block
        struct Holding {
          ServerSession& s;
          const bool saved;
          ~Holding() {
            s.holding_ = saved;
            if (!saved) s.endHeldOrRollBack();
          }
        } holding{*this, std::exchange(holding_, true)};
        (*ex)(*this, sql, params);
        if (!holding.saved) {
          try {
            endHeld(db_);
          } catch (const OraError&) {
            // rolled back instead, the block's rows with it: nothing may count on them
            rollbackWork();
            throw;
          }
        }
      }
      if (autoCommit_ && !nested) commitWork();
      return std::make_unique<ResultCursor>(StatementKind::PlSql, 1);
    }
  }
  throw OraError(900, "invalid SQL statement");
}

namespace {

// A number's text that is a plain integer of up to 18 digits ("-42"), which
// parses to a 64-bit integer: a loop index bound at every statement of a loop.
// Read digit by digit: 18 digits cannot overflow, so no checks per digit.
std::optional<int64_t> plainInteger(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const size_t digits = text.size() - (negative ? 1 : 0);
  if (digits == 0 || digits > 18) return std::nullopt;
  int64_t n = 0;
  for (size_t k = negative ? 1 : 0; k < text.size(); ++k) {
    const unsigned d = static_cast<unsigned char>(text[k]) - unsigned{'0'};
    if (d > 9) return std::nullopt;
    n = n * 10 + static_cast<int64_t>(d);
  }
  return negative ? -n : n;
}

// The number a parameter's name gives after its mark (?1, :2), as atoi
// reads it; 0 for a name that is no number. Asked at every run of a
// loop's statement: no strtol.
int namedPosition(const char* digits) {
  int n = 0;
  for (; *digits >= '0' && *digits <= '9' && n < 1'000'000; ++digits) n = n * 10 + (*digits - '0');
  return n;
}

}  // namespace

// Binds the user's parameters by position.
void bindStatementParams(sqlite3_stmt* st, const std::vector<Param>& params, int bindCount) {
  int n = sqlite3_bind_parameter_count(st);
  for (int i = 1; i <= n; ++i) {
    const char* name = sqlite3_bind_parameter_name(st, i);
    int pos = name ? namedPosition(name + 1) : i;
    if (pos >= 1 && pos <= bindCount) {
      if (pos > static_cast<int>(params.size())) throw OraError(1008, "not all variables bound");
      const Value& v = params[static_cast<size_t>(pos - 1)].value;
      if (v.kind() == Value::Kind::Number)
        if (std::optional<int64_t> whole = plainInteger(v.raw())) {
          sqlite3_bind_int64(st, i, *whole);
          continue;
        }
      std::optional<values::Number> number;
      if (!v.isNull() && !v.raw().empty() && v.kind() == Value::Kind::Number) number = values::parseNumber(v.raw());
      if (v.isNull() || v.raw().empty()) {
        sqlite3_bind_null(st, i);
      } else if (number) {
        values::bindNumber(st, i, *number);
      } else if (v.kind() == Value::Kind::Binary) {
        sqlite3_bind_blob(st, i, v.raw().data(), static_cast<int>(v.raw().size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_text(st, i, v.raw().data(), static_cast<int>(v.raw().size()), SQLITE_TRANSIENT);
      }
    }
  }
}

std::unique_ptr<Cursor> ServerSession::runSelect(const sql::Statement& st, std::string_view sql,
                                                 std::vector<Param>& params) {
  const bool plsqlValue = sql::PlsqlValueScope::take();
  auto translate = [this, plsqlValue](const sql::Statement& s, std::string_view text, const std::vector<Param>& ps) {
    sql::Translator tr(binderCatalog(), &ps, s.bindCount);
    tr.setSourceText(text);
    if (plsqlValue) tr.setPlsqlValue();
    return tr.translateQuery(*s.select);
  };
  // kept by the connection: a query asked again with other values is not prepared again
  auto prepare = [this](const std::string& query, const std::vector<Param>& ps, int bindCount) {
    sqlite3_stmt* stmt = prepareStatement(db_, query);
    try {
      bindStatementParams(stmt, ps, bindCount);
    } catch (...) {
      releaseStatement(db_, stmt);
      throw;
    }
    return stmt;
  };
  // a text asked again is translated once while the catalog, the session's
  // settings and the binds' kinds hold; not one that numbers NEXTVAL per
  // run or reads a temporary table's store (made again after its end)
  std::string key = planKey(sql, params);
  if (plsqlValue) key.append("\0P", 2);
  const std::shared_ptr<const sql::Translation> kept = translateInLookups([&] {
    // nothing committed since the cache last read the version: a kept
    // translation needs no read of its own
    if (lookupCache_.unchangedSinceRead(db_) || lookupsCached())
      if (std::shared_ptr<const sql::Translation> t = lookupCache_.query(key); t && readsUnchanged(t->reads)) return t;
    auto made = std::make_shared<const sql::Translation>(translate(st, sql, params));
    if (lookupsCached() && made->sql.find("ORA_NEXTVAL(") == std::string::npos &&
        made->sql.find("\"gtt$") == std::string::npos)
      lookupCache_.keepQuery(key, made);
    return made;
  });
  const sql::Translation& t = *kept;
  if (st.select->forUpdate) lockForUpdate(t, params, st.bindCount);
  sqlite3_stmt* stmt = prepare(t.sql, params, st.bindCount);
  auto cursor = std::make_unique<ServerCursor>(this, stmt, t.columns, t.rowidColumn, t.rowidObject, t.source);
  // translated again from its text (the parse does not outlive this call)
  // when another session's in-flight rows must be left out
  if (!t.reads.empty())
    cursor->checkReads(t.reads, [translate, prepare, text = std::string(sql),
                                             params]() -> std::pair<sqlite3_stmt*, std::vector<TableRead>> {
      sql::Parser parser(text);
      const sql::Statement again = parser.parseStatement();
      sql::Translation t = translate(again, text, params);
      return {prepare(t.sql, params, again.bindCount), std::move(t.reads)};
    });
  return cursor;
}

// ---- database links -----------------------------------------------------------

namespace {

// A synonym for an object behind a link, named in the statement: the
// linked database knows the object by the synonym's target.
struct RemoteSynonym {
  std::vector<std::string> names;  // as written
  std::string target;              // "OWNER"."NAME" on the linked database
};

struct LinkUse {
  ServerSession* session = nullptr;
  std::set<std::string> links;
  bool local = false;
  std::set<std::string> ctes;  // names of WITH items: not tables of either side
  std::vector<RemoteSynonym> synonyms;
  bool subquery = false;  // walkExpr met one
};

void walkSelect(const sql::Select& s, LinkUse& u);
std::string stripLinks(std::string_view sql, const std::vector<RemoteSynonym>& synonyms = {});

// A view whose query reads through one link only (it has no SQLite view
// of its own) counts as that link: the text sent holds its query, without
// its "@link" parts, as an inline view named like the view.
bool remoteView(const ObjectInfo& view, const std::vector<std::string>& names, LinkUse& u) {
  if (view.type != "VIEW" || !view.store.empty() || view.status != "VALID") return false;
  std::string text;
  {
    Stmt st(u.session->db(), "SELECT text FROM dd_view WHERE obj_id = ?1");
    st.bind(1, view.id);
    if (!st.step()) return false;
    text = st.getText(0);
  }
  LinkUse inner;
  inner.session = u.session;
  walkSelect(*sql::parseSelect(text), inner);
  if (inner.links.size() != 1 || inner.local) return false;
  checkAccess(*u.session, view, Access::Select);
  std::string query = stripLinks(text, inner.synonyms);
  // The view's own column names rename its query's: the linked database
  // tells what the query calls them.
  const std::vector<ColumnInfo> named = u.session->catalog().columns(view.id);
  std::vector<Param> none;
  std::unique_ptr<Cursor> described = u.session->executeNested("SELECT * FROM (" + text + ")", none);
  const std::vector<ColumnDesc> given = described->columns();
  described->close();
  bool renamed = false;
  for (size_t i = 0; i < given.size() && i < named.size(); ++i) renamed = renamed || given[i].name != named[i].name;
  if (renamed && given.size() == named.size()) {
    std::string list;
    for (size_t i = 0; i < given.size(); ++i)
      list += (i ? ", " : "") + quoteIdent(given[i].name) + " AS " + quoteIdent(named[i].name);
    query = "SELECT " + list + " FROM (" + query + ")";
  }
  u.links.insert(*inner.links.begin());
  u.synonyms.push_back({names, "(" + query + ")"});
  return true;
}

// Local names that are synonyms for `object@link` count as that link.
bool remoteSynonym(const std::vector<std::string>& names, LinkUse& u,
                   std::optional<std::optional<ObjectInfo>>* resolved = nullptr) {
  if (!u.session) return false;
  std::string link;
  // resolved straight into the caller's place: asked at every statement of a loop
  std::optional<ObjectInfo> own;
  std::optional<ObjectInfo>& o = resolved ? resolved->emplace() : own;
  try {
    o = u.session->resolveObject(names, false, &link);
  } catch (const OraError&) {
    if (resolved) resolved->reset();
    return false;  // a broken synonym fails where the statement runs
  }
  if (o && link.empty()) return remoteView(*o, names, u);
  if (!o) return false;
  auto syn = u.session->catalog().synonym(o->id);
  if (!syn) return false;
  u.links.insert(link);
  u.synonyms.push_back({names, (syn->owner.empty() ? "" : quoteIdent(syn->owner) + ".") + quoteIdent(syn->name)});
  return true;
}

void walkExpr(const sql::Expr* e, LinkUse& u) {
  if (!e) return;
  if (e->select) {
    u.subquery = true;
    walkSelect(*e->select, u);
  }
  for (const auto& a : e->args) walkExpr(a.get(), u);
}

void walkRef(const sql::TableRef& t, LinkUse& u) {
  if (t.kind == sql::TableRef::Kind::Table) {
    // DUAL is on every database: it does not tie a statement to this one
    bool neutral = (t.names.size() == 1 && (u.ctes.count(t.names[0]) || t.names[0] == "DUAL")) ||
                   (t.names.size() == 2 && t.names[0] == "SYS" && t.names[1] == "DUAL");
    if (!t.link.empty()) u.links.insert(t.link);
    else if (!neutral && !remoteSynonym(t.names, u)) u.local = true;
  }
  if (t.select) walkSelect(*t.select, u);
  if (t.left) walkRef(*t.left, u);
  if (t.right) walkRef(*t.right, u);
  walkExpr(t.on.get(), u);
}

void walkSelect(const sql::Select& s, LinkUse& u) {
  for (const auto& m : s.members) walkSelect(*m, u);
  for (const auto& w : s.with) {
    u.ctes.insert(w.name);
    walkSelect(*w.select, u);
  }
  for (const auto& i : s.items) walkExpr(i.expr.get(), u);
  for (const auto& f : s.from) walkRef(*f, u);
  walkExpr(s.where.get(), u);
  walkExpr(s.startWith.get(), u);
  walkExpr(s.connectBy.get(), u);
  for (const auto& g : s.groupBy) walkExpr(g.get(), u);
  walkExpr(s.having.get(), u);
  for (const auto& o : s.orderBy) walkExpr(o.expr.get(), u);
}

// Where a table name of the statement stands: after FROM, JOIN, INTO,
// UPDATE, DELETE or a comma, not followed by "." or "(".
std::optional<size_t> tableNameAt(const std::vector<sql::Token>& toks, size_t i, const std::vector<std::string>& names) {
  if (i == 0) return std::nullopt;
  const sql::Token& before = toks[i - 1];
  if (!(before.isIdent("FROM") || before.isIdent("JOIN") || before.isIdent("INTO") || before.isIdent("UPDATE") ||
        before.isIdent("DELETE") || before.isOp(",")))
    return std::nullopt;
  size_t j = i;
  for (size_t n = 0; n < names.size(); ++n) {
    if (n > 0) {
      if (j >= toks.size() || !toks[j].isOp(".")) return std::nullopt;
      ++j;
    }
    if (j >= toks.size() || !toks[j].isName() || toks[j].text != names[n]) return std::nullopt;
    ++j;
  }
  if (j < toks.size() && (toks[j].isOp(".") || toks[j].isOp("(") || toks[j].isOp("@"))) return std::nullopt;
  return j;
}

// The statement text without its "@link" parts, synonyms for remote
// objects replaced by their targets (keeping the synonym as the alias).
std::string stripLinks(std::string_view sql, const std::vector<RemoteSynonym>& synonyms) {
  auto toks = sql::tokenize(sql);
  std::string out;
  size_t at = 0;
  for (size_t i = 0; i + 1 < toks.size(); ++i) {
    bool replaced = false;
    for (const auto& syn : synonyms) {
      auto end = tableNameAt(toks, i, syn.names);
      if (!end) continue;
      const sql::Token& next = toks[*end];
      bool aliased = next.kind == sql::TokenKind::QuotedIdent ||
                     (next.kind == sql::TokenKind::Ident && !sql::isReservedWord(next.text) &&
                      !next.isIdent("LEFT") && !next.isIdent("RIGHT") && !next.isIdent("FULL") &&
                      !next.isIdent("INNER") && !next.isIdent("CROSS") && !next.isIdent("NATURAL") &&
                      !next.isIdent("JOIN") && !next.isIdent("USING") && !next.isIdent("PARTITION"));
      bool into = toks[i - 1].isIdent("INTO");
      out += sql.substr(at, toks[i].begin - at);
      out += syn.target;
      if (!aliased && !into) out += " " + quoteIdent(syn.names.back());
      at = toks[*end - 1].end;
      i = *end - 1;
      replaced = true;
      break;
    }
    if (replaced) continue;
    if (!toks[i].isOp("@") || !toks[i + 1].isName()) continue;
    size_t end = toks[i + 1].end;
    size_t j = i + 2;
    while (j + 1 < toks.size() && toks[j].isOp(".") && toks[j + 1].isName()) {
      end = toks[j + 1].end;
      j += 2;
    }
    out += sql.substr(at, toks[i].begin - at);
    at = end;
    i = j - 1;
  }
  out += sql.substr(at);
  return out;
}

}  // namespace

std::unique_ptr<ServerSession> openSession(const std::shared_ptr<Instance>& inst, const std::string& userName,
                                           const std::string& password, const ClientInfo& rawInfo, bool trusted);

// The names resolved last to a local table, in the same schema, while the
// lookups' cache has not been cleared since.
bool ServerSession::isKnownLocalTable(const std::vector<std::string>& names, int mainTxnState) {
  return keptUsable(Kept::LocalTable) && localTable_.known && localTable_.names == names && localTable_.schema == ctx_.currentSchema &&
         lookupsCached(mainTxnState) && lookupCache_.generation() == localTable_.generation;
}

// A statement whose tables all sit behind one database link runs on a
// session of that database.
std::unique_ptr<Cursor> ServerSession::runRemote(const std::shared_ptr<const sql::Statement>& parsed,
                                                 std::string_view sql, std::vector<Param>& params,
                                                 std::optional<std::optional<ObjectInfo>>* target,
                                                 bool* localTable, int mainTxnState) {
  const sql::Statement& st = *parsed;
  LinkUse use;
  use.session = this;
  // the caller's reading of main's state holds while nothing has looked anything up
  if (st.select) {
    walkSelect(*st.select, use);
    mainTxnState = -1;
  }
  if (!st.link.empty()) {
    use.links.insert(st.link);
  } else if (!st.table.empty()) {
    // a statement run again (a loop's, a worksheet's shape) names the same
    // table: what its resolution found is known while the cache holds
    if (localTable && isKnownLocalTable(st.table, mainTxnState)) {
      use.local = true;
      *localTable = true;
    } else if (!remoteSynonym(st.table, use, target)) {
      use.local = true;
      // found in the cache (still usable: nothing cleared it since)
      if (localTable && target && *target && **target && (**target)->type == "TABLE" && !(**target)->temporary &&
          lookupsCached()) {
        localTable_.names = st.table;
        localTable_.schema = ctx_.currentSchema;
        localTable_.generation = lookupCache_.generation();
        localTable_.known = true;
      }
    }
  }
  // a loop's statement, run again, holds no subquery still
  if (noSubqueries_ != parsed || !keptUsable(Kept::NoSubqueries)) {
    use.subquery = false;
    for (const auto& row : st.values)
      for (const auto& v : row) walkExpr(v.get(), use);
    for (const auto& a : st.sets) walkExpr(a.value.get(), use);
    walkExpr(st.where.get(), use);
    // without a subquery the walk found nothing, and will find nothing again
    if (!use.subquery) noSubqueries_ = parsed;
  }
  if (use.links.empty()) return nullptr;
  if (use.links.size() > 1 || use.local)
    throw OraError(2019, "connection description for remote database not found");
  std::string link = *use.links.begin();
  auto it = links_.find(link);
  if (it != links_.end() && !it->second->isOpen()) {
    // the linked session ended (killed there): the next statement connects anew
    links_.erase(it);
    it = links_.end();
  }
  if (it == links_.end()) {
    const LinkResolver* lr = linkResolver();
    if (!lr) throw OraError(2019, "connection description for remote database not found");
    LinkTarget t = (*lr)(*this, link);
    ClientInfo info;
    info.program = ctx_.program;
    info.osUser = ctx_.osUser;
    info.machine = ctx_.machine;
    std::unique_ptr<Session> remote =
        openLinkSession(Instance::openFile(t.databasePath, "", false), t.user, t.verifier, info, t.trusted);
    it = links_.emplace(link, std::move(remote)).first;
  }
  it->second->setAutoCommit(autoCommit_);
  // the linked session works with this session's NLS settings, as Oracle's does
  SessionContext& rc = static_cast<ServerSession&>(*it->second).context();
  rc.nlsDateFormat = ctx_.nlsDateFormat;
  rc.nlsTimestampFormat = ctx_.nlsTimestampFormat;
  rc.nlsTimestampTzFormat = ctx_.nlsTimestampTzFormat;
  rc.nlsLanguage = ctx_.nlsLanguage;
  rc.nlsTerritory = ctx_.nlsTerritory;
  return std::make_unique<LinkedCursor>(it->second->execute(stripLinks(sql, use.synonyms), params));
}

bool ServerSession::linksPending() const {
  for (const auto& [name, remote] : links_)
    if (remote->isOpen() && remote->inTransaction()) return true;
  return false;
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
      ctx_.currentSchema = value;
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
