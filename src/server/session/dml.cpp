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
#include "server/session/literal_shapes.h"
#include "server/session/overlay_statements.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"

namespace tarvik::server {

using namespace dml;

namespace {

RowChange::Kind kindOf(sql::StatementKind k) {
  return k == sql::StatementKind::Insert   ? RowChange::Kind::Insert
         : k == sql::StatementKind::Update ? RowChange::Kind::Update
                                           : RowChange::Kind::Delete;
}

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

// The registered row check (hooks.h) sees the rows about to be written.
void runRowCheck(ServerSession& s, RowChange::Kind kind, const sql::DmlPlan& plan, const Rows& rows) {
  const RowCheck* check = rowCheck();
  if (!check || rows.empty()) return;
  std::vector<RowChange> changes;
  changes.reserve(rows.size());
  size_t first = kind == RowChange::Kind::Insert ? 0 : 1;
  for (const auto& r : rows) {
    RowChange ch;
    ch.kind = kind;
    if (first) ch.rowid = r[0].i;
    if (kind != RowChange::Kind::Delete)
      for (size_t k = 0; k < plan.columns.size(); ++k) ch.newValues.push_back(cellValue(r[k + first], plan.columns[k]));
    changes.push_back(std::move(ch));
  }
  (*check)(s, plan.table, plan.columns, changes);
}

// A statement's rows as the trigger hook sees them.
TriggerRows triggerRows(const sql::Statement& st, RowChange::Kind kind, const sql::DmlPlan& plan, const Rows& rows) {
  TriggerRows out;
  out.kind = kind;
  size_t first = kind == RowChange::Kind::Insert ? 0 : 1;
  for (const auto& r : rows) {
    if (first) out.rowids.push_back(r[0].i);
    if (kind == RowChange::Kind::Delete) continue;
    std::vector<Value> values;
    for (size_t k = 0; k < plan.columns.size(); ++k) values.push_back(cellValue(r[k + first], plan.columns[k]));
    out.newValues.push_back(std::move(values));
  }
  for (const auto& a : st.sets) out.updatedColumns.insert(out.updatedColumns.end(), a.columns.begin(), a.columns.end());
  return out;
}

// The new values BEFORE row triggers changed, back into the rows.
void takeNewValues(Rows& rows, RowChange::Kind kind, const TriggerRows& fired, const std::vector<ColumnInfo>& cols) {
  if (kind == RowChange::Kind::Delete) return;
  size_t first = kind == RowChange::Kind::Insert ? 0 : 1;
  for (size_t i = 0; i < rows.size() && i < fired.newValues.size(); ++i)
    for (size_t k = 0; k < cols.size(); ++k)
      if (!(cellValue(rows[i][k + first], cols[k]) == fired.newValues[i][k]))
        rows[i][k + first] = cellOf(fired.newValues[i][k], cols[k]);
}

// The rows as read with their images (row id, the columns as they were,
// then the statement's own values): the images (row id first), and the
// rows as the statement gives them.
Rows takeImages(Rows& rows, size_t columns) {
  Rows images;
  images.reserve(rows.size());
  for (Row& r : rows) {
    Row image(std::make_move_iterator(r.begin()), std::make_move_iterator(r.begin() + 1 + static_cast<ptrdiff_t>(columns)));
    r.erase(r.begin() + 1, r.begin() + 1 + static_cast<ptrdiff_t>(columns));
    r[0] = image[0];
    images.push_back(std::move(image));
  }
  return images;
}

// What rows of these columns can take at most: their declared lengths and a
// row's own overhead; -1 when a LOB or LONG column has no bound.
int64_t rowBytesBound(const std::vector<ColumnInfo>& columns, size_t rows) {
  int64_t perRow = 16;
  for (const auto& c : columns) {
    if (c.dataType.find("LOB") != std::string::npos || c.dataType.rfind("LONG", 0) == 0 || c.length <= 0) return -1;
    perRow += c.length + 2;
  }
  return perRow * static_cast<int64_t>(rows);
}

}  // namespace

ServerSession::OverlayUndo::~OverlayUndo() {
  if (done) return;
  std::erase_if(session.overlays_, [&](const auto& kv) { return kv.second.madeAt > mark; });
  // made again (if the rollback took them) at the next read
  for (auto& [id, o] : session.overlays_)
    if (o.indexedAt > mark) o.keysIndexed = false;
}

struct ServerSession::PresetRows {
  Rows rows;
};

SharedLocks& ServerSession::locks() { return instance_->locks(); }

namespace {

// The outermost statement's write in a transaction goes on in its lookups'
// snapshot, unless it runs under the write lock from the start; lookups
// left open and not taken over end here.
bool takeLookups(ReadTxn*& toTake, bool direct, bool lockFirst, bool lockedRetry, bool nested, bool& resumed) {
  if (nested || !toTake) return false;
  ReadTxn* lookups = std::exchange(toTake, nullptr);
  if (!direct && !lockFirst && !lockedRetry && lookups->handOver()) {
    resumed = lookups->resumed();
    return true;
  }
  lookups->end();
  return false;
}

}  // namespace

// A statement reads and checks its rows in a deferred transaction, which
// takes no write lock: in a transaction it writes only its overlay in TEMP,
// and autocommit takes the write lock only when its checked rows are to be
// written (beginWriting). Since a statement in a transaction takes its
// locks after its snapshot, a commit of another session that changed its
// tables since makes it run again, under the write lock from the start; it
// also waits for an autocommit statement writing one of its tables (which
// checked the locks before this one took them).
ServerSession::StatementWrite::StatementWrite(ServerSession& session, bool writesTable, bool lockFirst)
    : s(session), outer(session.statementWrite_), direct(writesTable),
      tookLookups(takeLookups(session.snapshotToTake_, writesTable, lockFirst, session.lockedRetry_,
                              session.statementWrite_ != nullptr, resumed)),
      outermost(tookLookups || sqlite3_get_autocommit(session.db_)),
      lockedFromStart(outermost && (lockFirst || session.lockedRetry_)), mark(session.locks().mark()) {
  if (outermost) {
    s.statementTables_.reset();
    s.statementWritten_.reset();
    s.snapshotCommits_ = tookLookups ? s.snapshotToTakeCommits_ : s.locks().commits();
  }
  if (tookLookups) txn.emplace(s.db_, WriteTxn::TakeOver{}, resumed);
  else txn.emplace(s.db_, !lockedFromStart);
  s.statementWrite_ = this;
  s.lookupCache_.statementWriteMoves();
}

ServerSession::StatementWrite::~StatementWrite() {
  s.statementWrite_ = outer;
  s.lookupCache_.statementWriteMoves();
  if (done) return;
  ++s.pendingRewinds_;
  try {
    s.locks().undo(s.ctx_.sid, mark, raised);
  } catch (const OraError&) {
    // the lock file cannot be mapped: the entries go with the transaction
  }
}

void ServerSession::StatementWrite::beginWriting(int64_t table, bool readsTable) {
  if (outer) return outer->beginWriting(table, readsTable);
  if (txnStateOfMain(s.db_) == SQLITE_TXN_WRITE) return;
  // a trigger's pending rows would be committed with the read transaction
  if (!s.overlays_.empty()) throw LockConflict{0};
  txn->commit();
  txn.emplace(s.db_, false);
  // Rows newer than the snapshot: a commit marked since, or another
  // autocommit statement still marked writing, whose rows SQLite has
  // committed but whose mark comes only after that commit.
  if (readsTable && s.locks().changedOrWriter(&s.snapshotCommits_, {table}, s.ctx_.sid)) throw LockConflict{0};
}

void ServerSession::StatementWrite::aboutToPut(int64_t table, int64_t first, int64_t last) {
  if (!putsUnsaved || !keptUsable(Kept::UnsavedPuts) || !txn->releaseUnwritten()) return;
  unsaved = {table, first, last};
}

void ServerSession::StatementWrite::takeBackPuts() {
  if (done || unsaved.first > unsaved.last) return;
  const Overlay* o = s.pendingOverlay(unsaved.table);
  if (!o) return;
  Stmt& unput = overlayStatements(s.db_, *o).unput();
  for (int64_t rid = unsaved.first; rid <= unsaved.last; ++rid) {
    OverlayStatements::Done reset{unput};
    sqlite3_bind_int64(unput.raw(), 1, rid);
    unput.run();
  }
  unsaved = {};
}

void ServerSession::StatementWrite::commit() {
  SharedLocks& locks = s.locks();
  if (outermost && !direct) {
    const uint64_t* since = lockedFromStart ? nullptr : &s.snapshotCommits_;
    const std::set<int64_t>& tables = s.statementTables_.ids();
    NoWriterSeen& seen = s.noWriterSeen_;
    const bool asBefore = keptUsable(Kept::NoWriter) && seen.known && seen.moves == locks.writeMoves() && seen.sinceGiven == (since != nullptr) &&
                          (!since || seen.since == *since) && seen.sid == s.ctx_.sid && seen.tables == tables;
    if (!asBefore) {
      seen.known = false;
      uint64_t moves = 0;
      const int found = locks.changedOrWriter(since, tables, s.ctx_.sid, &moves);
      if (found < 0) throw LockConflict{0};
      if (found) throw LockConflict{found, true};
      seen = {true, moves, since != nullptr, since ? *since : 0, s.ctx_.sid, tables};
    }
  }
  // a statement of a PL/SQL block leaves its transaction to the next
  if (tookLookups && s.holding_) txn->commitAndHold();
  else txn->commit();
  done = true;
  if (outer) outer->raised.insert(outer->raised.end(), raised.begin(), raised.end());
  // autocommit: its rows are in, and what it took goes (unless a trigger's
  // pending rows, committed at the end of the call, still need theirs)
  if (outermost && direct)
    locks.committed(s.statementWritten_.ids(), s.ctx_.sid, s.overlays_.empty() ? mark : UINT64_MAX);
}

void ServerSession::noteRaised(int64_t table, int from) {
  if (from >= 0 && statementWrite_) statementWrite_->raised.emplace_back(table, from);
}

// Every DML statement asks; the answer holds while the catalog does.
bool ServerSession::triggersWanted(const TriggerFiring& fire, const ObjectInfo& table, RowChange::Kind kind,
                                   bool& keptUsable) {
  keptUsable = false;
  if (!fire.wanted) return false;
  const bool kept = lookupCache_.usableInStatement(db_);
  if (kept)
    if (const bool* known = lookupCache_.triggers(table.id, kind)) {
      keptUsable = true;
      return *known;
    }
  const bool any = fire.wanted(*this, table, kind);
  if (kept && lookupCache_.usableInStatement(db_)) lookupCache_.keepTriggers(table.id, kind, any);
  return any;
}

// The row query `select` with the rows' images put in after the row id:
// the session's learnt text, whose parameterized form takes them too, or
// else `own`; none when the query does not start as the images want.
const std::string* ServerSession::queryWithImages(const sql::DmlPlan& plan, const std::string& select,
                                                  std::string& own) {
  const std::string& after = plan.imagesAfter;
  const size_t at = after.size();
  if (at == 0 || select.size() <= at || select.compare(0, at, after) != 0 || (select[at] != ',' && select[at] != ' '))
    return nullptr;
  if (learntShape(select)) {
    // the images hold no literal: the parameters after them move along
    dml::ParameterizedQuery& shape = *learntRowQuery_.shape;
    if (shape.spans.empty() || shape.spans.front().first >= at) {
      shape.text.insert(at, plan.images);
      for (auto& [begin, end] : shape.spans) {
        begin += plan.images.size();
        end += plan.images.size();
      }
      learntRowQuery_.select.insert(at, plan.images);
      return &learntRowQuery_.select;
    }
  }
  own.reserve(select.size() + plan.images.size());
  own.append(select, 0, at);
  own += plan.images;
  own.append(select, at);
  return &own;
}

// One try at the statement: its rows read (or taken as read before),
// checked and written in one SQLite transaction; LockConflict when another
// session holds a row.
int64_t ServerSession::writeDml(const sql::Statement& st, const sql::DmlPlan& plan, std::vector<Param>& params,
                                bool direct, const DmlRowIds* ids, const ArraySets* array, PresetRows* preset,
                                const std::string* select) {
  OverlayUndo undo(*this);
  JournalMark mark(*this);
  const RowChange::Kind kind = kindOf(st.kind);
  StatementWrite write(*this, direct);
  const bool outermost = write.outermost;
  // in a transaction an UPDATE's or DELETE's row query reads the rows'
  // images for the change log and the keys they remove with them: nothing
  // writes the table before they are used (unless a trigger fires)
  const std::string& query = select ? *select : plan.select;
  std::string own;
  const std::string* withImages = !direct && !preset && !array && kind != RowChange::Kind::Insert &&
                                          !plan.table.temporary && changeLogging()
                                      ? queryWithImages(plan, query, own)
                                      : nullptr;
  const std::string& rowQuery = withImages ? *withImages : query;
  // an UPDATE's or DELETE's query reads the pending rows through the
  // overlay; rows a pinned key found there are known by it while this
  // statement writes them. Their keys' indexes are made only when the query
  // reads them: one by a key no pending row holds reads the committed rows
  const Overlay* read = kind == RowChange::Kind::Insert ? nullptr : pendingOverlay(plan.table.id);
  const std::function<void()> readWhole = [this, read] { indexOverlayKeys(*read); };
  if (read && (preset || array)) readWhole();
  struct ForgetFound {
    const Overlay* o;
    ~ForgetFound() {
      if (o && o->statements) o->statements->hidden.forget();
    }
  } forgetFound{read};
  auto rowsOfStatement = [&]() -> int64_t {
    Rows rows = preset  ? std::move(preset->rows)
                : array ? readRowsOfSets(db_, array->selects, array->selectOfSet, *array->sets, st.bindCount)
                        : readRows(db_, rowQuery, params, st.bindCount, learntShape(rowQuery), read,
                                   read ? &readWhole : nullptr, kind == RowChange::Kind::Insert && !st.select);
    // the rows were read in a snapshot that is still open (the
    // statement's transaction); it began after the translation unless the
    // statement goes on in its lookups' or an outer statement's
    if (!preset && !array && !plan.reads.empty())
      if (auto missed = missedExclusions(plan.reads, outermost && !write.tookLookups, true, forcedExclusions_);
          !missed.empty())
        throw InflightMissed{std::move(missed)};
    if (ids && ids->only) std::erase_if(rows, [&](const Row& r) { return !ids->only->count(r[0].i); });
    if (ids && ids->changed && kind != RowChange::Kind::Insert)
      for (const auto& r : rows) ids->changed->insert(r[0].i);
    std::optional<Rows> images;
    // a DELETE's rows read with their images are those images (row id, then
    // the columns as they were): nothing splits them
    bool rowsAreImages = withImages && kind == RowChange::Kind::Delete;
    if (withImages && !rowsAreImages) images = takeImages(rows, plan.columns.size());
    // BEFORE triggers see the rows first and may change their new values
    const TriggerFiring* fire = triggerFiring();
    std::optional<TriggerRows> fired;
    // the lookups' cache was usable when the triggers were asked, and
    // nothing has run on the connection since
    bool keptUsable = false;
    if (fire && triggersWanted(*fire, plan.table, kind, keptUsable)) {
      keptUsable = false;
      fired = triggerRows(st, kind, plan, rows);
      if (fire->before) fire->before(*this, plan.table, plan.columns, *fired);
      takeNewValues(rows, kind, *fired, plan.columns);
      images.reset();  // a trigger may have written the table
      rowsAreImages = false;
    }
    if (kind != RowChange::Kind::Delete)
      for (auto& r : rows) checkRow(r, kind == RowChange::Kind::Update ? 1 : 0, plan.table, plan.columns, kind == RowChange::Kind::Update);
    // most tables have no partitions: one known to have none skips the route
    const bool* partitioned = keptUsable && st.partition.empty() ? lookupCache_.partitioned(plan.table.id) : nullptr;
    if (kind != RowChange::Kind::Delete && !(partitioned && !*partitioned))
      if (const PartitionSeam* parts = partitionSeam(); parts && parts->route)
        parts->route(*this, plan.table, plan.columns, kind, rows, st.partition, st.subpartition);
    runRowCheck(*this, kind, plan, rows);
    DmlRunner runner(*this, direct);
    auto checkSpace = [&] {
      if (rows.empty()) return;
      const int64_t bound = kind == RowChange::Kind::Delete ? 0 : rowBytesBound(plan.columns, rows.size());
      if (rows.size() == 1 && spaceRoom_.take(db_, plan.table.id, bound, pendingRewinds_)) return;
      if (const SpaceCheck* space = spaceCheck()) (*space)(*this, plan.table, static_cast<int64_t>(rows.size()), bound);
    };
    // a large INSERT goes in chunks; what has triggers keeps one transaction
    const int64_t chunk = chunkRows();
    if (direct && outermost && !write.lockedFromStart && kind == RowChange::Kind::Insert && !fired &&
        !plan.table.temporary && chunk > 0 && static_cast<int64_t>(rows.size()) > chunk &&
        runner.insertInChunks(plan.table, plan.columns, rows, checkSpace)) {
      mark.done = true;
      undo.done = true;
      return static_cast<int64_t>(rows.size());
    }
    write.putsUnsaved = kind == RowChange::Kind::Insert && !direct && !fired && !write.outer &&
                        rows.size() == 1 && !plan.table.temporary;
    runner.apply(plan.table, plan.columns, kind, rows, images ? &*images : rowsAreImages ? &rows : nullptr);
    if (fired && fire->after) fire->after(*this, plan.table, plan.columns, *fired);
    checkSpace();
    // autocommit: the change log goes in the statement's own commit
    if (direct && outermost) mark.journal().apply(db_);
    write.commit();
    mark.done = true;
    if (direct && outermost) mark.journal().clear();
    // A single-row INSERT names its row, as the client reads it back.
    if (kind == RowChange::Kind::Insert && runner.written().size() == 1)
      lastInsertRowid_ = {plan.table.id, runner.written().front(), true};
    undo.done = true;
    return static_cast<int64_t>(rows.size());
  };
  try {
    try {
      return rowsOfStatement();
    } catch (...) {
      // a put made without the statement's savepoint goes as it would have
      // (the error of a failed take-back is shown in the statement's place)
      write.takeBackPuts();
      throw;
    }
  } catch (const OraError& e) {
    // A refusal read from a snapshot that another session's commit has
    // since changed (a key it deleted, a row it let go of) is no refusal:
    // the statement runs again on fresh rows. A kill is no refusal.
    if (outermost && !write.lockedFromStart && e.code() != 28) {
      std::set<int64_t> tables = statementTables_.ids();
      tables.insert(plan.table.id);
      if (locks().changedSince(snapshotCommits_, tables)) throw LockConflict{0};
    }
    throw;
  }
}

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
  if (lookupsCached()) {
    const uint64_t privileges = security::privilegesGeneration();
    auto fromLearnt = [&](std::shared_ptr<const sql::DmlPlan> kept) -> std::optional<SharedPlan> {
      if (kept && kept->select == shape.learnt->base() && readsUnchanged(kept->reads))
        if (auto select = shape.learnt->select(use.text.literals, &learntRowQuery_.shape)) {
          if (learntRowQuery_.shape) learntRowQuery_.select = *select;
          return SharedPlan{std::move(kept), std::move(*select)};
        }
      return std::nullopt;
    };
    // the plan found last, without its key, while nothing it was found by moved
    if (shape.learnt && shape.kept) {
      const dml::KeptShapePlan& k = *shape.kept;
      if (k.generation == lookupCache_.generation() && sameFoundBy(k.foundBy, privileges))
        if (auto found = fromLearnt(k.plan)) return std::move(*found);
    }
    shape.kept.reset();
    key.reserve(use.text.key.size() + 160);
    key += "\x02";
    key += use.text.key;
    appendPlanContext(key, privileges);
    if (shape.learnt)
      if (std::shared_ptr<const sql::DmlPlan> kept = lookupCache_.plan(key))
        if (auto found = fromLearnt(kept)) {
          dml::KeptShapePlan& k = shape.kept.emplace();
          k.plan = std::move(kept);
          k.generation = lookupCache_.generation();
          noteFoundBy(k.foundBy, privileges);
          return std::move(*found);
        }
  }
  // whole, from the text's own parse
  std::shared_ptr<const sql::Statement> parsed = use.parsed;
  if (use.shared) parsed = std::make_shared<const sql::Statement>(sql::Parser(sql).parseStatement());
  sql::Translator tr(binderCatalog(), &params, parsed->bindCount);
  auto made = std::make_shared<const sql::DmlPlan>(translate(tr, *parsed));
  // a global temporary table's store and NEXTVAL's numbering belong to one run
  if (key.empty() || made->table.temporary || made->select.find("ORA_NEXTVAL(") != std::string::npos ||
      !lookupsCached())
    return {made, {}};
  dml::LiteralSample now;
  now.values.reserve(use.text.literals.size());
  for (const dml::TextLiteral& l : use.text.literals) now.values.push_back(l.value);
  now.select = made->select;
  const std::string sampleKey = key + "\x03";
  if (shape.sample)
    if (std::shared_ptr<const sql::DmlPlan> before = lookupCache_.plan(sampleKey);
        before && before->select == shape.sample->select && before->table.id == made->table.id &&
        readsUnchanged(before->reads))
      if (auto learnt = dml::LiteralTemplate::learn(*shape.sample, now, use.text.literals,
                                                    dml::literalsAsValues(*parsed, use.text))) {
        shape.learnt = std::move(learnt);
        shape.parsed = std::move(parsed);
        shape.sample.reset();
        lookupCache_.keepPlan(key, made);
        return {made, {}};
      }
  shape.sample = std::move(now);
  lookupCache_.keepPlan(sampleKey, made);
  return {made, {}};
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
      if (keptKind && last.plan && lookupsCached() && last.generation == lookupCache_.generation() &&
          planKeyAsLast(sql, params) && readsUnchanged(last.plan->reads))
        return {last.plan, {}};
      const std::string key = keptKind ? planKey(sql, params) : std::string();
      // found or kept by the key the last one made (no nested statement made another since)
      auto noteFound = [&](const std::shared_ptr<const sql::DmlPlan>& plan) {
        if (last.key == key && lookupsCached()) {
          last.plan = plan;
          last.generation = lookupCache_.generation();
        }
      };
      if (!key.empty() && lookupsCached())
        if (std::shared_ptr<const sql::DmlPlan> kept = lookupCache_.plan(key); kept && readsUnchanged(kept->reads)) {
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
      return writeDml(st, plan, params, direct, nullptr, nullptr, nullptr, use.select.empty() ? nullptr : &use.select);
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
        n += writeDml(*st.inserts[k], plans[k], params, direct, nullptr, nullptr, &read[k]);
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
  return retryLockWaits(plan->table.id, [&] { return writeDml(st, *plan, none, direct, nullptr, &array); });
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
