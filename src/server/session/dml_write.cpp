// One try of a DML statement: its rows read, checked, fired on and
// written in one SQLite transaction.

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/change_log.h"
#include "server/session/dml_runner.h"
#include "server/session/dml_write.h"
#include "server/session/overlay_statements.h"

namespace tarvik::server {

using namespace dml;

namespace {

RowChange::Kind kindOf(sql::StatementKind k) {
  return k == sql::StatementKind::Insert   ? RowChange::Kind::Insert
         : k == sql::StatementKind::Update ? RowChange::Kind::Update
                                           : RowChange::Kind::Delete;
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

// One try of a DML statement as writeDml runs it: what it read its rows by.
struct ServerSession::DmlTry {
  const DmlWrite& w;
  const RowChange::Kind kind;
  StatementWrite& write;
  JournalMark& mark;
  OverlayUndo& undo;
  // an UPDATE's or DELETE's row query with the rows' images, when it reads them
  const std::string* withImages;
  const std::string& rowQuery;
  // the overlay an UPDATE's or DELETE's query reads the pending rows through
  const Overlay* read;
  const std::function<void()>& readWhole;
};

// One try at the statement: its rows read (or taken as read before),
// checked and written in one SQLite transaction; LockConflict when another
// session holds a row.
int64_t ServerSession::writeDml(const DmlWrite& w) {
  OverlayUndo undo(*this);
  JournalMark mark(*this);
  const RowChange::Kind kind = kindOf(w.st.kind);
  StatementWrite write(*this, w.direct);
  // in a transaction an UPDATE's or DELETE's row query reads the rows'
  // images for the change log and the keys they remove with them: nothing
  // writes the table before they are used (unless a trigger fires)
  const std::string& query = w.select ? *w.select : w.plan.select;
  std::string own;
  const std::string* withImages = !w.direct && !w.preset && !w.array && kind != RowChange::Kind::Insert &&
                                          !w.plan.table.temporary && changeLogging()
                                      ? queryWithImages(w.plan, query, own)
                                      : nullptr;
  // an UPDATE's or DELETE's query reads the pending rows through the
  // overlay; rows a pinned key found there are known by it while this
  // statement writes them. Their keys' indexes are made only when the query
  // reads them: one by a key no pending row holds reads the committed rows
  const Overlay* read = kind == RowChange::Kind::Insert ? nullptr : pendingOverlay(w.plan.table.id);
  const std::function<void()> readWhole = [this, read] { indexOverlayKeys(*read); };
  if (read && (w.preset || w.array)) readWhole();
  struct ForgetFound {
    const Overlay* o;
    ~ForgetFound() {
      if (o && o->statements) o->statements->hidden.forget();
    }
  } forgetFound{read};
  DmlTry t{w, kind, write, mark, undo, withImages, withImages ? *withImages : query, read, readWhole};
  try {
    try {
      Rows rows = readDmlRows(t);
      return writeDmlRows(t, rows);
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
    if (write.outermost && !write.lockedFromStart && !write.refusalStands && e.code() != 28) {
      std::set<int64_t> tables = statementTables_.ids();
      tables.insert(w.plan.table.id);
      if (locks().changedSince(snapshotCommits_, tables)) throw LockConflict{0};
    }
    throw;
  }
}

// The try's rows: taken as read before, read for each set of an array
// INSERT, or read by the row query.
Rows ServerSession::readDmlRows(const DmlTry& t) {
  const DmlWrite& w = t.w;
  Rows rows = w.preset  ? std::move(w.preset->rows)
              : w.array ? readRowsOfSets(db_, w.array->selects, w.array->selectOfSet, *w.array->sets, w.st.bindCount)
                        : readRows(db_, t.rowQuery, w.params, w.st.bindCount, learntShape(t.rowQuery), t.read,
                                   t.read ? &t.readWhole : nullptr, t.kind == RowChange::Kind::Insert && !w.st.select);
  // the rows were read in a snapshot that is still open (the
  // statement's transaction); it began after the translation unless the
  // statement goes on in its lookups' or an outer statement's
  if (!w.preset && !w.array && !w.plan.reads.empty())
    if (auto missed = missedExclusions(w.plan.reads, t.write.outermost && !t.write.tookLookups, true, forcedExclusions_);
        !missed.empty())
      throw InflightMissed{std::move(missed)};
  if (w.ids && w.ids->only) std::erase_if(rows, [&](const Row& r) { return !w.ids->only->count(r[0].i); });
  if (w.ids && w.ids->changed && t.kind != RowChange::Kind::Insert)
    for (const auto& r : rows) w.ids->changed->insert(r[0].i);
  return rows;
}

// The rows checked (and routed to their partitions) as they are to be
// written: the row check, the partitions' route. `cacheAnswered`: the
// lookups' cache answered whether triggers fire, and nothing ran since.
void ServerSession::checkDmlRows(const DmlTry& t, Rows& rows, bool cacheAnswered) {
  const sql::Statement& st = t.w.st;
  const sql::DmlPlan& plan = t.w.plan;
  if (t.kind != RowChange::Kind::Delete)
    for (auto& r : rows)
      checkRow(r, t.kind == RowChange::Kind::Update ? 1 : 0, plan.table, plan.columns, t.kind == RowChange::Kind::Update);
  // most tables have no partitions: one known to have none skips the route
  const bool* partitioned = cacheAnswered && st.partition.empty() ? lookupCache_.partitioned(plan.table.id) : nullptr;
  if (t.kind != RowChange::Kind::Delete && !(partitioned && !*partitioned))
    if (const PartitionSeam* parts = partitionSeam(); parts && parts->route)
      parts->route(*this, plan.table, plan.columns, t.kind, rows, st.partition, st.subpartition);
  runRowCheck(*this, t.kind, plan, rows);
}

// BEFORE triggers see the rows first and may change their new values;
// the rows are checked and written, AFTER triggers see them, and the
// statement's transaction commits.
int64_t ServerSession::writeDmlRows(DmlTry& t, Rows& rows) {
  const sql::DmlPlan& plan = t.w.plan;
  const bool direct = t.w.direct;
  std::optional<Rows> images;
  // a DELETE's rows read with their images are those images (row id, then
  // the columns as they were): nothing splits them
  bool rowsAreImages = t.withImages && t.kind == RowChange::Kind::Delete;
  if (t.withImages && !rowsAreImages) images = takeImages(rows, plan.columns.size());
  const TriggerFiring* fire = triggerFiring();
  std::optional<TriggerRows> fired;
  // the lookups' cache was usable when the triggers were asked, and
  // nothing has run on the connection since
  bool cacheAnswered = false;
  if (fire && triggersWanted(*fire, plan.table, t.kind, cacheAnswered)) {
    cacheAnswered = false;
    fired = triggerRows(t.w.st, t.kind, plan, rows);
    if (fire->before) fire->before(*this, plan.table, plan.columns, *fired);
    takeNewValues(rows, t.kind, *fired, plan.columns);
    images.reset();  // a trigger may have written the table
    rowsAreImages = false;
  }
  checkDmlRows(t, rows, cacheAnswered);
  DmlRunner runner(*this, direct);
  auto checkSpace = [&] {
    if (rows.empty()) return;
    const int64_t bound = t.kind == RowChange::Kind::Delete ? 0 : rowBytesBound(plan.columns, rows.size());
    if (rows.size() == 1 && spaceRoom_.take(db_, plan.table.id, bound, pendingRewinds_))
      return;
    if (const SpaceCheck* space = spaceCheck()) (*space)(*this, plan.table, static_cast<int64_t>(rows.size()), bound);
  };
  // a large INSERT goes in chunks; what has triggers keeps one transaction
  const int64_t chunk = chunkRows();
  if (direct && t.write.outermost && !t.write.lockedFromStart && t.kind == RowChange::Kind::Insert && !fired &&
      !plan.table.temporary && chunk > 0 && static_cast<int64_t>(rows.size()) > chunk &&
      runner.insertInChunks(plan.table, plan.columns, rows, checkSpace)) {
    t.mark.done = true;
    t.undo.done = true;
    return static_cast<int64_t>(rows.size());
  }
  t.write.putsUnsaved = !direct && !fired && !t.write.outer && rows.size() == 1 && !plan.table.temporary;
  runner.apply(plan.table, plan.columns, t.kind, rows, images ? &*images : rowsAreImages ? &rows : nullptr);
  if (fired && fire->after) fire->after(*this, plan.table, plan.columns, *fired);
  checkSpace();
  // autocommit: the change log goes in the statement's own commit
  if (direct && t.write.outermost) t.mark.journal().apply(db_);
  t.write.commit();
  t.mark.done = true;
  if (direct && t.write.outermost) t.mark.journal().clear();
  // A single-row INSERT names its row, as the client reads it back.
  if (t.kind == RowChange::Kind::Insert && runner.written().size() == 1)
    lastInsertRowid_ = {plan.table.id, runner.written().front(), true};
  t.undo.done = true;
  return static_cast<int64_t>(rows.size());
}

}  // namespace tarvik::server
