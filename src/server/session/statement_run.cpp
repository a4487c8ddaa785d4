// ServerSession::run: one statement from its text to its cursor, and the
// query's run with its binds.
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/engine/recursion_guard.h"
#include "server/engine/sqlite_util.h"
#include "server/session/cursor.h"
#include "server/session/literal_shapes.h"
#include "server/session/query_shapes.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"
#include "server/values/number_storage.h"

namespace tarvik::server {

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

// One statement's run: what run() takes, in the order it takes it, given
// back in reverse when the statement ends (the members' order is that order).
struct ServerSession::StatementRun {
  StatementRun(ServerSession& session, std::string_view text, std::vector<Param>& binds, bool inBlock)
      : s(session), sql(text), params(binds), nested(inBlock) {}
  StatementRun(const StatementRun&) = delete;
  StatementRun& operator=(const StatementRun&) = delete;

  ServerSession& s;
  const std::string_view sql;
  std::vector<Param>& params;
  const bool nested;
  std::optional<CallScope> call;
  struct OwnerScope {
    ServerSession* saved = tCallOwner;
    ~OwnerScope() { tCallOwner = saved; }
  } owner;
  std::shared_ptr<const sql::Statement> parsed;
  std::optional<RecursionGuard> depth;
  // a worksheet's text read for its literals, and the shape it has
  std::optional<dml::LiteralText> literals;
  std::shared_ptr<dml::LiteralShape> known;
  // the next text is read against this one
  struct GiveTextBack {
    StatementRun& r;
    ~GiveTextBack() {
      if (r.literals) dml::LiteralShapes::giveBack(r.s, r.sql, std::move(*r.literals), std::move(r.known));
    }
  } giveTextBack{*this};
  std::optional<dml::ShapeUse> shape;
  bool sharedParse = false;
  std::optional<sql::Parser> parser;
  bool dml = false;
  // goes on in the transaction the statement before left open
  bool holds = false;
  struct TopLevelHolding {
    TopLevelHolding(bool& flag, bool now) : holding(flag), saved(std::exchange(flag, now)) {}
    ~TopLevelHolding() { holding = saved; }
    TopLevelHolding(const TopLevelHolding&) = delete;
    TopLevelHolding& operator=(const TopLevelHolding&) = delete;
    bool& holding;
    const bool saved;
  };
  std::optional<TopLevelHolding> topLevelHolding;
  // the statement's lookups share one read transaction (ended before it runs)
  std::optional<ReadTxn> lookups;
  std::optional<LookupsScope> lookupsScope;
  std::optional<uint64_t> commitsBeforeLookups;
  // what the statement's table resolved to in these lookups, when asked
  std::optional<std::optional<ObjectInfo>> target;
  bool localTable = false;
};

std::unique_ptr<Cursor> ServerSession::run(std::string_view sql, std::vector<Param>& params, bool nested) {
  SessionContextScope scope(&ctx_);
  StatementRun r(*this, sql, params, nested);
  if (!nested) beginCall(r);
  parseStatement(r);
  holdOrEndTransaction(r);
  if (auto remote = beginLookups(r)) return remote;
  using K = sql::StatementKind;
  const sql::Statement& st = *r.parsed;
  switch (st.kind) {
    case K::Select:
      if (r.known) r.shape.emplace(dml::ShapeUse{*r.literals, r.known, r.parsed, r.sharedParse});
      return runSelect(st, sql, params, r.shape ? &*r.shape : nullptr);
    case K::Insert:
    case K::Update:
    case K::Delete:
      return runDmlStatement(r);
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
      runAlterSystem(st, {sql, r.parser->takeTokens()}, params);
      return std::make_unique<ResultCursor>(StatementKind::Session, 0);
    case K::ExplainPlan:
      return runExplain(st, sql, params);
    case K::Ddl:
      return std::make_unique<ResultCursor>(StatementKind::Ddl, runDdl(st, {sql, r.parser->takeTokens()}, params));
    case K::PlSql:
      runBlock(r);
      return std::make_unique<ResultCursor>(StatementKind::PlSql, 1);
  }
  throw OraError(900, "invalid SQL statement");
}

// A top-level call: the session must be alive, within its limits and not
// cancelled; the registry shows the statement.
void ServerSession::beginCall(StatementRun& r) {
  r.call.emplace(*this);
  checkAlive();
  checkTimeLimits();
  checkCancel();
  noteCall(r.sql, r.params);
  tCallOwner = this;
}

// The kept parse of the text, the parse its literal shape shares, or a new one.
void ServerSession::parseStatement(StatementRun& r) {
  using K = sql::StatementKind;
  KeptParses* kept = nullptr;
  // parses kept by text: a block's DML with binds, and queries, which a
  // window sends again and again
  const bool blockDml = r.nested && !r.params.empty();
  const bool query = mayBeQuery(r.sql);
  if ((blockDml || query) && keptUsable(Kept::Parses)) {
    kept = static_cast<KeptParses*>(extension("PARSE"));
    if (!kept) kept = static_cast<KeptParses*>(&setExtension("PARSE", std::make_unique<KeptParses>()));
    if (auto it = kept->byText.find(r.sql); it != kept->byText.end()) r.parsed = it->second;
  }
  // a password set by a statement built at run time (a kept text has none)
  bool secrets = false;
  if (r.nested && !r.parsed)
    if (auto found = passwordsIn(r.sql); !found.empty()) {
      secrets = true;
      if (tCallOwner) tCallOwner->forgetSecrets(found);
    }
  // triggers and functions that run SQL which fires them again stop here
  r.depth.emplace(callDepth_, Recursion::SqlLevel);
  // a worksheet's DML text without binds in a transaction: texts that
  // differ only in literals share a parse once a translation is learnt for
  // their shape (an autocommit statement's commit ends what was learnt);
  // so do queries whose text's parse is not kept, in autocommit too
  const bool shapes = query ? !r.parsed && keptUsable(Kept::QueryShapes) : !autoCommit_ && keptUsable(Kept::LiteralShapes);
  if (!r.nested && r.params.empty() && shapes) r.known = dml::LiteralShapes::read(*this, r.sql, r.literals);
  if (r.known && r.known->learnt && r.known->parsed && r.known->learnt->fits(r.literals->literals))
    r.parsed = r.known->parsed;
  r.sharedParse = r.known && r.parsed;
  if (r.parsed) return;
  r.parser.emplace(r.sql);
  auto made = std::make_shared<const sql::Statement>(r.parser->parseStatement());
  const bool keep = (blockDml && (made->kind == K::Insert || made->kind == K::Update || made->kind == K::Delete) &&
                     made->inserts.empty()) ||
                    (query && made->kind == K::Select);
  if (kept && !secrets && keep) {
    if (kept->byText.size() >= KeptParses::kMost) kept->byText.clear();
    kept->byText.emplace(std::string(r.sql), made);
  }
  r.parsed = std::move(made);
}

// Only a DML statement goes on in the transaction its block's statement
// before left open, or a top-level one in a transaction in what the call
// before left; anything else begins after it.
void ServerSession::holdOrEndTransaction(StatementRun& r) {
  using K = sql::StatementKind;
  const sql::StatementKind kind = r.parsed->kind;
  r.dml = kind == K::Insert || kind == K::Update || kind == K::Delete;
  r.holds = r.dml && (r.nested ? holding_ : !autoCommit_);
  if (r.nested && !r.dml) endHeld(db_);
  if (!r.nested && !r.holds) endHeldOrFail();
  r.topLevelHolding.emplace(holding_, holding_ || (r.holds && !r.nested));
}

// A query's or a DML statement's lookups begin their read transaction (the
// held one, when nothing committed since it began); a statement whose
// tables sit behind a link runs there and its cursor is returned.
std::unique_ptr<Cursor> ServerSession::beginLookups(StatementRun& r) {
  r.lookupsScope.emplace(*this, nullptr);
  if (r.parsed->kind != sql::StatementKind::Select && !r.dml) return nullptr;
  // a DML statement may read its rows in the lookups' snapshot: its
  // lost-update check counts the commits from before that snapshot, so
  // not while an open cursor's read keeps an older one
  int mainTxn = -1;
  uint64_t heldCommits = 0;
  if (r.holds && (r.nested ? resumeHeld(db_, heldCommits) : resumeHeldOrFail(heldCommits))) {
    // nothing committed since the held snapshot began: it is as fresh as a new one
    r.commitsBeforeLookups = heldCommits;
    setLookups(&r.lookups.emplace(db_, ReadTxn::Resume{}));
    mainTxn = SQLITE_TXN_READ;
  } else {
    if (r.dml) {
      mainTxn = txnStateOfMain(db_);
      if (mainTxn == SQLITE_TXN_NONE) r.commitsBeforeLookups = locks().commits();
    }
    // the lookups' BEGIN leaves main's state as it was; a statement of a
    // call that goes on (PL/SQL's) or of a transaction may leave its
    // transaction to the next
    if (holding_ && r.commitsBeforeLookups) setLookups(&r.lookups.emplace(db_, ReadTxn::Mark{*r.commitsBeforeLookups}));
    else setLookups(&r.lookups.emplace(db_));
  }
  return runRemote(r.parsed, r.sql, r.params, &r.target, &r.localTable, mainTxn,
                   r.sharedParse ? &r.known->noSubqueries : nullptr);
}

// INSERT, UPDATE, DELETE: a multi-table INSERT, a view's INSTEAD OF
// triggers, or the statement's own rows.
std::unique_ptr<Cursor> ServerSession::runDmlStatement(StatementRun& r) {
  using K = sql::StatementKind;
  const sql::Statement& st = *r.parsed;
  if (!st.inserts.empty()) {
    endLookups();
    int64_t n = runMultiInsert(st, r.params);
    if (autoCommit_ && !r.nested) commitWork();
    return std::make_unique<ResultCursor>(StatementKind::Insert, n, std::string());
  }
  const TriggerFiring* fire = triggerFiring();
  // only a view has INSTEAD OF triggers; a table's statement translates
  // in the lookups begun here
  bool view = false;
  if (fire && fire->insteadOf && st.link.empty() && !r.localTable) {
    if (!r.target) r.target = resolveObject(st.table, false);
    view = *r.target && (*r.target)->type == "VIEW";
  }
  std::optional<int64_t> instead;
  if (view) {
    endLookups();  // INSTEAD OF triggers write
    instead = fire->insteadOf(*this, st.kind == K::Insert ? RowChange::Kind::Insert
                                     : st.kind == K::Update ? RowChange::Kind::Update
                                                            : RowChange::Kind::Delete,
                              st.table, r.sql, r.params);
  }
  if (r.known) r.shape.emplace(dml::ShapeUse{*r.literals, r.known, r.parsed, r.sharedParse});
  int64_t n = instead ? *instead
                      : runDml(st, r.sql, r.params, r.commitsBeforeLookups, r.shape ? &*r.shape : nullptr);
  if (autoCommit_ && !r.nested) commitWork();
  if (r.call && r.holds) r.call->keepHold = true;
  StatementKind k = st.kind == K::Insert   ? StatementKind::Insert
                    : st.kind == K::Update ? StatementKind::Update
                                           : StatementKind::Delete;
  // the row's name is the cursor's alone: the next INSERT names its own
  if (k == StatementKind::Insert && lastInsertRowid_.known) {
    lastInsertRowid_.clear();
    return std::make_unique<ResultCursor>(k, n, lastInsertRowid_.objectId, lastInsertRowid_.row);
  }
  return std::make_unique<ResultCursor>(k, n);
}

// A PL/SQL block: its DML statements go on in one transaction while
// nothing commits between them (ReadTxn::Mark); it ends with the block.
void ServerSession::runBlock(StatementRun& r) {
  const PlSqlExecutor* ex = plSqlExecutor();
  if (!ex) throw OraError(900, "invalid SQL statement");
  detachCursors();
  {
    struct Holding {
      ServerSession& s;
      const bool saved;
      ~Holding() {
        s.holding_ = saved;
        if (!saved) s.endHeldOrRollBack();
      }
    } holding{*this, std::exchange(holding_, true)};
    (*ex)(*this, r.sql, r.params);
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
  if (autoCommit_ && !r.nested) commitWork();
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
                                                 std::vector<Param>& params, dml::ShapeUse* shape) {
  const bool plsqlValue = sql::PlsqlValueScope::take();
  // a shape's parse may be another text's, with other values
  const bool shared = shape && shape->shared;
  if (plsqlValue || st.select->forUpdate || !params.empty()) shape = nullptr;
  auto translate = [this, plsqlValue](const sql::Statement& s, std::string_view text, const std::vector<Param>& ps) {
    return dml::translateQueryText(binderCatalog(), s, text, ps, plsqlValue);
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
  // a text of a learnt shape: the learnt translation with its own values
  dml::LearntQuery learnt;
  const std::shared_ptr<const sql::Translation> kept = translateInLookups([&] {
    // nothing committed since the cache last read the version: a kept
    // translation needs no read of its own
    const bool cached = lookupCache_.unchangedSinceRead(db_) || lookupsCached();
    std::string shapeKey;
    if (shape && cached)
      if (std::shared_ptr<const sql::Translation> t = learntQuery(sql, *shape, shapeKey, learnt)) return t;
    // a text asked again is translated once while the catalog, the session's
    // settings and the binds' kinds hold; not one that numbers NEXTVAL per
    // run or reads a temporary table's store (made again after its end)
    std::string key = planKey(sql, params);
    if (plsqlValue) key.append("\0P", 2);
    if (cached)
      if (std::shared_ptr<const sql::Translation> t = lookupCache_.query(key); t && readsHold(locks(), t->reads)) return t;
    std::shared_ptr<const sql::Statement> own = shape ? shape->parsed : nullptr;
    if (shared) own = std::make_shared<const sql::Statement>(sql::Parser(sql).parseStatement());
    auto made = std::make_shared<const sql::Translation>(translate(own ? *own : st, sql, params));
    if (lookupsCached() && dml::keepsQuery(*made)) {
      lookupCache_.keepQuery(key, made);
      if (shape) learnQueryShape(sql, params, *shape, shapeKey, own, made);
    }
    return made;
  });
  const sql::Translation& t = *kept;
  if (st.select->forUpdate) lockForUpdate(t, params, st.bindCount);
  sqlite3_stmt* stmt = nullptr;
  if (learnt.shape) try {
      // the shape's statement, kept by the connection, with the text's values
      stmt = prepareStatement(db_, learnt.shape->text);
      dml::bindLiteralValues(stmt, learnt.shape->values, true);
    } catch (const OraError&) {
      stmt = nullptr;  // one that prepares only whole
    }
  if (!stmt) stmt = prepare(learnt.select.empty() ? t.sql : learnt.select, params, st.bindCount);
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

}  // namespace tarvik::server
