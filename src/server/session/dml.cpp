// INSERT, UPDATE and DELETE: the translated SELECT yields the rows to
// write; they are checked against the columns' types, then written either
// straight into the table (autocommit) or into the transaction's overlay
// (dml_runner.cpp), taking row locks that make other sessions wait.

#include <charconv>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "server/array_dml.h"
#include "server/engine/instance.h"
#include "server/engine/recursion_guard.h"
#include "server/engine/sqlite_util.h"
#include "server/security/privileges.h"
#include "server/session/change_log.h"
#include "server/session/dml_runner.h"
#include "server/session/dml_write.h"
#include "server/session/literal_shapes.h"
#include "server/session/overlay_statements.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"

namespace tarvik::server {

using namespace dml;

namespace {

// An UPDATE's or DELETE's target is read by writeDml, which indexes its
// pending rows' keys when the row query reads them.
sql::DmlPlan translate(sql::Translator& tr, const sql::Statement& st) {
  if (st.kind != sql::StatementKind::Insert) tr.setTargetUnindexed();
  switch (st.kind) {
    case sql::StatementKind::Insert: return tr.translateInsert(st);
    case sql::StatementKind::Update: return tr.translateUpdate(st);
    default: return tr.translateDelete(st);
  }
}

}  // namespace

// The plan learnt for the text's shape, kept like any translation while
// the catalog and the context hold; else the text translated whole, kept
// as the shape's sample, and the template learnt from two such samples.
// Both plans live in the lookups' cache, so DDL, grants and a moved table
// generation end them as they end kept translations.
ServerSession::SharedPlan ServerSession::translateShape(std::string_view sql, std::vector<Param>& params,
                                                        dml::ShapeUse& use) {
  dml::LiteralShape& shape = *use.shape;
  // the session's buffer, taken while the key is in use
  std::string key = std::move(shapeKey_);
  key.clear();
  struct GiveBack {
    std::string& to;
    std::string& key;
    ~GiveBack() { to = std::move(key); }
  } giveBack{shapeKey_, key};
  if (lookupsCached())
    if (auto found = learntShapePlan(use, key)) return std::move(*found);
  // whole, from the text's own parse
  std::shared_ptr<const sql::Statement> parsed = use.parsed;
  if (use.shared) parsed = std::make_shared<const sql::Statement>(sql::Parser(sql).parseStatement());
  sql::Translator tr(binderCatalog(), &params, parsed->bindCount);
  auto made = std::make_shared<const sql::DmlPlan>(translate(tr, *parsed));
  // a global temporary table's store and NEXTVAL's numbering belong to one run
  if (key.empty() || made->table.temporary || made->select.find("ORA_NEXTVAL(") != std::string::npos ||
      !lookupsCached())
    return {made, {}};
  // a learnt shape whose plan the cache forgot (cleared by a commit, or
  // full) takes this text's again: learning anew may need a text of
  // distinct values, tried once
  if (shape.rebase(use.text.literals, made->select)) {
    lookupCache_.keepPlan(key, made);
    return {made, {}};
  }
  dml::LiteralSample now;
  now.values.reserve(use.text.literals.size());
  for (const dml::TextLiteral& l : use.text.literals) now.values.push_back(l.value);
  now.select = made->select;
  const std::string sampleKey = key + "\x03";
  const std::vector<bool> asValues = dml::literalsAsValues(*parsed, use.text);
  std::shared_ptr<const sql::DmlPlan> before = shape.sample ? lookupCache_.plan(sampleKey) : nullptr;
  const bool sampleHolds = before && before->select == shape.sample->select && before->table.id == made->table.id &&
                           readsHold(locks(), before->reads);
  // the text of distinct values: its plan, when it writes the same table as a template can
  auto translateOther = [&](const std::string& other) -> std::shared_ptr<const sql::DmlPlan> {
    const sql::Statement st = sql::Parser(other).parseStatement();
    sql::Translator again(binderCatalog(), &params, st.bindCount);
    auto plan = std::make_shared<const sql::DmlPlan>(translate(again, st));
    if (plan->table.id != made->table.id || plan->table.temporary ||
        plan->select.find("ORA_NEXTVAL(") != std::string::npos)
      return nullptr;
    return plan;
  };
  if (auto learning = dml::learnShape(shape, sql, use.text, now, asValues, sampleHolds, made, translateOther,
                                      [](const sql::DmlPlan& p) { return p.select; })) {
    shape.takeLearnt(std::move(learning->learnt));
    shape.parsed = std::move(parsed);
    shape.sample.reset();
    lookupCache_.keepPlan(key, std::move(learning->kept));
    return {made, {}};
  }
  shape.sample = std::move(now);
  lookupCache_.keepPlan(sampleKey, made);
  return {made, {}};
}

// The plan learnt for the shape, found by the plan it was last found as
// or by its key (built into `key`); nothing when the shape has none that
// still holds.
std::optional<ServerSession::SharedPlan> ServerSession::learntShapePlan(dml::ShapeUse& use, std::string& key) {
  dml::LiteralShape& shape = *use.shape;
  const uint64_t privileges = security::privilegesGeneration();
  // `sameBase`: the plan's query was found to be the template's base as it is
  auto fromLearnt = [&](std::shared_ptr<const sql::DmlPlan> kept, bool sameBase) -> std::optional<SharedPlan> {
    if (kept && (sameBase || kept->select == shape.learnt->base()) && readsHold(locks(), kept->reads))
      if (auto select = shape.learnt->select(use.text.literals, &learntRowQuery_.shape)) {
        if (learntRowQuery_.shape) learntRowQuery_.select = *select;
        return SharedPlan{std::move(kept), std::move(*select)};
      }
    return std::nullopt;
  };
  // the plan found last, without its key, while nothing it was found by moved
  if (shape.learnt && shape.kept) {
    const dml::KeptShapePlan& k = *shape.kept;
    if (k.at.fresh(lookupCache_.generation()) && sameFoundBy(k.foundBy, privileges))
      if (auto found = fromLearnt(k.plan, k.base == shape.learnt->baseStamp())) return found;
  }
  shape.kept.reset();
  key.reserve(use.text.key.size() + 160);
  key += "\x02";
  key += use.text.key;
  appendPlanContext(key, privileges);
  if (shape.learnt)
    if (std::shared_ptr<const sql::DmlPlan> kept = lookupCache_.plan(key)) {
      auto found = fromLearnt(kept, false);
      if (!found && shape.takeAside(kept->select)) found = fromLearnt(kept, true);
      if (found) {
        dml::KeptShapePlan& k = shape.kept.emplace();
        k.plan = std::move(kept);
        k.base = shape.learnt->baseStamp();
        k.at.keep(lookupCache_.generation());
        noteFoundBy(k.foundBy, privileges);
        return found;
      }
    }
  return std::nullopt;
}

int64_t ServerSession::runDml(const sql::Statement& st, std::string_view sql, std::vector<Param>& params,
                              std::optional<uint64_t> commitsBeforeLookups, dml::ShapeUse* shape) {
  detachCursors();
  lastInsertRowid_.clear();
  // translated again when it read another session's in-flight rows
  return rerunWithExclusions([&](bool again) {
    // the statement's own lookups when its caller's are still open
    std::optional<ReadTxn> own;
    const bool runs = lookups_ && lookups_->active();
    LookupsScope lookupsScope(*this, runs ? lookups_ : &own.emplace(db_));
    // in a transaction (its rows go to overlays) the statement reads and
    // writes them in its lookups' snapshot
    const bool inTransaction = !(autoCommit_ && callDepth_ <= 1 && overlays_.empty());
    const bool share =
        !again && runs && commitsBeforeLookups && inTransaction && !lockedRetry_ && !statementWrite_;
    // a PL/SQL loop's INSERT runs the same text with other values: its
    // translation is kept while nothing it depends on changed
    const bool keptKind = !again && keepsPlan(st, params);
    const SharedPlan use = translateInLookups([&]() -> SharedPlan {
      if (shape && !again) return translateShape(sql, params, *shape);
      // the plan found by the last key, without the key, while that is made
      // of the same and the cache holds at the generation it was found at
      PlanKeyMade& last = lastPlanKey_;
      if (keptKind && last.plan && lookupsCached() && last.at.fresh(lookupCache_.generation()) &&
          planKeyAsLast(sql, params) && readsHold(locks(), last.plan->reads))
        return {last.plan, {}};
      const std::string key = keptKind ? planKey(sql, params) : std::string();
      // found or kept by the key the last one made (no nested statement made another since)
      auto noteFound = [&](const std::shared_ptr<const sql::DmlPlan>& plan) {
        if (last.key == key && lookupsCached()) {
          last.plan = plan;
          last.at.keep(lookupCache_.generation());
        }
      };
      if (!key.empty() && lookupsCached())
        if (std::shared_ptr<const sql::DmlPlan> kept = lookupCache_.plan(key); kept && readsHold(locks(), kept->reads)) {
          noteFound(kept);
          return {std::move(kept), {}};
        }
      // a shape's parse is another text's, with other values
      std::optional<sql::Statement> own;
      if (shape && shape->shared) own.emplace(sql::Parser(sql).parseStatement());
      sql::Translator tr(binderCatalog(), &params, st.bindCount);
      auto made = std::make_shared<const sql::DmlPlan>(translate(tr, own ? *own : st));
      // a global temporary table's store and NEXTVAL's numbering belong to one run
      if (!key.empty() && !made->table.temporary && made->select.find("ORA_NEXTVAL(") == std::string::npos &&
          lookupsCached()) {
        lookupCache_.keepPlan(key, made);
        noteFound(made);
      }
      return {std::move(made), {}};
    }, share);
    const sql::DmlPlan& plan = *use.plan;
    const bool direct = autoCommit_ && callDepth_ <= 1 && overlays_.empty();
    struct Offer {
      ServerSession& s;
      ~Offer() { s.snapshotToTake_ = nullptr; }
    } offer{*this};
    if (share && !direct && lookups_ && lookups_->active()) {
      snapshotToTake_ = lookups_;
      snapshotToTakeCommits_ = *commitsBeforeLookups;
    } else {
      endLookups();
    }
    auto attempt = [&] {
      return writeDml({.st = st, .plan = plan, .params = params, .direct = direct,
                       .select = use.select.empty() ? nullptr : &use.select});
    };
    // one reference fits the function's own room: no allocation per statement
    return retryLockWaits(plan.table.id, [&attempt] { return attempt(); });
  });
}

// INSERT ALL / FIRST: every INTO clause's rows are read from the subquery
// before any is written, so each sees the tables as the statement found
// them; then each clause writes its rows with its table's triggers and
// checks, all of it one statement.
int64_t ServerSession::runMultiInsert(const sql::Statement& st, std::vector<Param>& params) {
  detachCursors();
  lastInsertRowid_.clear();
  return rerunWithExclusions([&](bool) {
    std::vector<sql::DmlPlan> plans;
    for (const auto& ins : st.inserts) {
      sql::Translator tr(binderCatalog(), &params, st.bindCount);
      plans.push_back(tr.translateInsert(*ins));
    }
    const bool direct = autoCommit_ && callDepth_ <= 1 && overlays_.empty();
    return retryLockWaits(plans.front().table.id, [&]() -> int64_t {
      OverlayUndo undo(*this);
      JournalMark mark(*this);
      StatementWrite write(*this, direct, direct);
      const bool outermost = write.outermost;
      std::vector<PresetRows> read(plans.size());
      for (size_t k = 0; k < plans.size(); ++k) {
        read[k].rows = readRows(db_, plans[k].select, params, st.bindCount);
        if (auto missed = missedExclusions(plans[k].reads, outermost, true, forcedExclusions_); !missed.empty())
          throw InflightMissed{std::move(missed)};
      }
      int64_t n = 0;
      for (size_t k = 0; k < plans.size(); ++k)
        n += writeDml({.st = *st.inserts[k], .plan = plans[k], .params = params, .direct = direct, .preset = &read[k]});
      if (direct && outermost) mark.journal().apply(db_);
      write.commit();
      mark.done = true;
      if (direct && outermost) mark.journal().clear();
      undo.done = true;
      lastInsertRowid_.clear();
      return n;
    });
  });
}

std::optional<int64_t> ServerSession::runArrayInsert(std::string_view sql, std::vector<std::vector<Param>>& sets) {
  RecursionGuard depth(callDepth_, Recursion::SqlLevel);
  sql::Parser parser(sql);
  const sql::Statement st = parser.parseStatement();
  if (st.kind != sql::StatementKind::Insert || st.values.empty() || !st.link.empty()) return std::nullopt;
  detachCursors();
  lastInsertRowid_.clear();
  ReadTxn lookups(db_);
  LookupsScope lookupsScope(*this, &lookups);
  ArraySets array;
  array.sets = &sets;
  std::optional<sql::DmlPlan> plan = translateInLookups([&]() -> std::optional<sql::DmlPlan> {
    // views (INSTEAD OF triggers) and tables behind a link take the sets one by one
    std::string link;
    const auto target = resolveObject(st.table, false, &link);
    if (!target || !link.empty() || target->type != "TABLE") return std::nullopt;
    std::optional<sql::DmlPlan> first;
    std::map<std::vector<Value::Kind>, size_t> byKinds;
    array.selects.clear();
    array.selectOfSet.clear();
    for (auto& set : sets) {
      std::vector<Value::Kind> kinds;
      kinds.reserve(set.size());
      for (const auto& p : set) kinds.push_back(p.value.kind());
      auto [it, added] = byKinds.emplace(std::move(kinds), array.selects.size());
      if (added) {
        sql::Translator tr(binderCatalog(), &set, st.bindCount);
        sql::DmlPlan p = tr.translateInsert(st);
        array.selects.push_back(p.select);
        if (!first) first = std::move(p);
      }
      array.selectOfSet.push_back(it->second);
    }
    return first;
  });
  if (!plan) return std::nullopt;
  const bool direct = autoCommit_ && callDepth_ <= 1 && overlays_.empty();
  std::vector<Param> none;
  return retryLockWaits(plan->table.id, [&] { return writeDml({.st = st, .plan = *plan, .params = none, .direct = direct, .array = &array}); });
}

// The sets go as one statement; when it fails, they run again one by one
// up to the one that fails, so the sets before it are done, as Oracle
// leaves them.
int64_t ServerSession::executeArray(std::string_view sql, std::vector<std::vector<Param>>& sets, size_t& done) {
  done = 0;
  if (sets.empty()) return 0;
  SessionContextScope scope(&ctx_);
  {
    CallScope call(*this);
    checkAlive();
    checkTimeLimits();
    checkCancel();
    endHeldOrFail();
    noteCall(sql, sets.front());
    try {
      if (std::optional<int64_t> n = runArrayInsert(sql, sets)) {
        if (autoCommit_) commitWork();
        done = sets.size();
        return *n;
      }
    } catch (const OraError& e) {
      // a cancel, a kill or a lost session end the call as they stand
      if (e.code() == 1013 || e.code() == 28 || e.code() == 1012) throw;
    }
  }
  int64_t rows = 0;
  for (auto& set : sets) {
    rows += run(sql, set, false)->rowsAffected();
    ++done;
  }
  return rows;
}

int64_t executeArray(Session& session, std::string_view sql, std::vector<std::vector<Param>>& sets, size_t& done) {
  if (auto* s = dynamic_cast<ServerSession*>(&session)) return s->executeArray(sql, sets, done);
  done = 0;
  int64_t rows = 0;
  for (auto& set : sets) {
    rows += session.execute(sql, set)->rowsAffected();
    ++done;
  }
  return rows;
}

int64_t ServerSession::retryLockWaits(int64_t tableId, const std::function<int64_t()>& attempt) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitTimeout());
  WaitNote waitNote{*this};
  struct Retry {
    bool& locked;
    const bool saved;
    ~Retry() { locked = saved; }
  } retry{lockedRetry_, lockedRetry_};
  for (;;) {
    try {
      return attempt();
    } catch (const LockConflict& c) {
      if (!c.holder) {
        // rows changed under the statement's snapshot: again on fresh ones
        lockedRetry_ = true;
        continue;
      }
      lockedRetry_ = false;
      if (!instance_->sessionAlive(c.holder)) {
        instance_->cleanDeadSessions();
        continue;
      }
      if (c.writing) {
        // an autocommit statement writes the table: it holds the write
        // lock and waits for nobody, so this is no lock wait of a cycle
        if (std::chrono::steady_clock::now() >= deadline)
          throw OraError(54, "resource busy and acquire with NOWAIT specified or timeout expired");
        checkCancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      waitForRowLock(tableId, c.holder, deadline);
      checkAlive();
    }
  }
}


}  // namespace tarvik::server
