// A transaction's pending changes: per changed table, private overlay
// tables in the connection's database of pending rows (kPendingDb; see
// docs/server-engine.md).

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/engine/bit_mix.h"
#include "server/engine/instance.h"
#include "server/engine/seek_high.h"
#include "server/engine/sqlite_util.h"
#include "server/session/dml_rows.h"
#include "server/session/inflight_writes.h"
#include "server/session/overlay_statements.h"
#include "server/session/server_session.h"

namespace tarvik::server {

namespace {

// The condition that leaves out the row `rid` when it is in another
// session's in-flight range. Its bounds are read once per statement, so a
// row outside all ranges costs one comparison.
std::string outsideInflight(const InflightExclusion& x, const std::string& rid) {
  const std::string others = "\"OBJ#\" = " + std::to_string(x.obj) + " AND (SID <> " + std::to_string(x.sid) +
                             " OR \"SERIAL#\" <> " + std::to_string(x.serial) + ")";
  return "NOT (" + rid + " BETWEEN ifnull((SELECT min(LO) FROM \"SYS.INFLIGHT$\" WHERE " + others +
         "), 0) AND ifnull((SELECT max(HI) FROM \"SYS.INFLIGHT$\" WHERE " + others +
         "), -1) AND EXISTS (SELECT 1 FROM \"SYS.INFLIGHT$\" WHERE " + others + " AND LO <= " + rid + " AND HI >= " +
         rid + "))";
}

// The committed rows' condition that leaves out those the transaction
// hid by a row id of the pending table `t`: deleted (in del$) or changed
// (their image in ins$). A row id an INSERT of the session took is no
// committed row's, so ins$ is read whole, straight from its b-tree.
std::string notInPending(const std::string& rowid, const std::string& t) {
  return rowid + " NOT IN (SELECT rid FROM " + pendingTable(t) + ")";
}

}  // namespace

std::string StoredRows::from(const std::string& alias) const {
  // the committed rows, named i$ when other sessions' in-flight rows are left out
  const std::string table = quoteIdent(store) + (inflight ? " AS i$" : "");
  const std::string outside = inflight ? outsideInflight(*inflight, "i$.rowid") : std::string();
  std::string rows;
  if (overlay) {
    // every statement in a transaction reads its tables' overlays several times
    const std::string& cols = overlay->columnList;
    rows.reserve(2 * cols.size() + table.size() + overlay->hiddenTest.size() + outside.size() + 120);
    rows += "(SELECT rowid AS \"ROWID$\"";
    rows += cols;
    rows += " FROM ";
    rows += table;
    rows += " WHERE ";
    rows += overlay->hiddenTest;
    if (inflight) {
      rows += " AND ";
      rows += outside;
    }
    rows += " UNION ALL SELECT rid";
    rows += cols;
    rows += " FROM ";
    rows += pendingTable(overlay->insTable);
    for (size_t k = 0; k < orderBy.size(); ++k) {
      rows += k ? ", " : " ORDER BY ";
      rows += quoteIdent(orderBy[k]);
    }
    rows += ')';
    if (filter.empty()) return rows + " AS " + alias;
    rows = "SELECT * FROM " + rows;
  } else if (!filter.empty()) {
    rows = "SELECT rowid AS \"ROWID$\", * FROM " + table;
  } else if (inflight) {
    return "(SELECT rowid AS \"ROWID$\", * FROM " + table + (index.empty() ? "" : " INDEXED BY " + quoteIdent(index)) +
           " WHERE " + outside + ") AS " + alias;
  } else {
    return quoteIdent(store) + " AS " + alias + (index.empty() ? "" : " INDEXED BY " + quoteIdent(index));
  }
  // one partition: its rows keep their row ids
  if (inflight && !overlay) return "(" + rows + " WHERE " + outside + " AND (" + filter + ")) AS " + alias;
  return "(" + rows + " WHERE " + filter + ") AS " + alias;
}

std::string StoredRows::count() const {
  if (!countable()) return {};
  // With no committed row deleted or changed, SQLite counts the table's
  // pages without reading its rows. A changed row's image has a committed
  // row's id, at most the highest: the new rows' ids are above it unless
  // another session committed rows since, when the rows are read.
  const std::string ins = pendingTable(overlay->insTable), table = quoteIdent(store);
  return "((CASE WHEN EXISTS (SELECT 1 FROM " + pendingTable(overlay->delTable) + ") OR EXISTS (SELECT 1 FROM " +
         ins + " WHERE rid <= (SELECT max(rowid) FROM " + table + ")) THEN (SELECT count(*) FROM " + table +
         " WHERE " + overlay->hiddenTest + ") ELSE (SELECT count(*) FROM " + table + ") END) + (SELECT count(*) FROM " +
         ins + "))";
}

OverlayStatements::OverlayStatements(sqlite3* db, const Overlay& o)
    : db_(db), store_(o.store), ins_(o.insTable), del_(o.delTable), keys_(o.uniqueKeys), unique_(o.uniqueKeys.size()) {}

Stmt& OverlayStatements::put(const std::vector<ColumnInfo>& cols, PutKind kind) {
  Put& p = puts_[static_cast<size_t>(kind)];
  // the statement's write compared its columns already (seeColumns)
  const uint64_t stamp = columnsStamp_ ? columnsStamp_ : seeColumns(cols);
  if (p.st && p.stamp == stamp) return *p.st;
  std::string names, marks;
  for (size_t k = 0; k < cols.size(); ++k) {
    names += (k ? ", " : "") + quoteStore(cols[k].name);
    marks += k ? ", ?" : "?";
  }
  p.stamp = stamp;
  p.st.reset();
  // a new row's rid already pending would be a fault, not a row to replace
  const char* verb[] = {"INSERT OR REPLACE", "INSERT", "INSERT OR IGNORE"};
  p.st.emplace(db_,
               std::string(verb[static_cast<size_t>(kind)]) + " INTO " + pendingTable(ins_) + "(rid, " + names +
                   ") VALUES(?, " + marks + ")",
               Stmt::Own{});
  // a new pending row goes at each page's last key
  if (kind == PutKind::Fresh) seekHigh(db_, *p.st);
  return *p.st;
}

Stmt& OverlayStatements::hide() {
  if (!hide_) hide_.emplace(db_, "INSERT OR IGNORE INTO " + pendingTable(del_) + "(rid) VALUES(?)", Stmt::Own{});
  return *hide_;
}

Stmt& OverlayStatements::unput() {
  if (!unput_) unput_.emplace(db_, "DELETE FROM " + pendingTable(ins_) + " WHERE rid = ?", Stmt::Own{});
  return *unput_;
}

Stmt& OverlayStatements::committed() {
  if (!committed_) {
    const StoredRows rows{store_, nullptr, {}, {}, {}, {}};
    committed_.emplace(db_, "SELECT 1 FROM " + rows.from("c") + " WHERE " + rows.rowid("c") + " = ?", Stmt::Own{});
  }
  return *committed_;
}

// The key's values ?2.. (compared by IS: a NULL part meets a NULL part)
// among the committed rows the session sees, by the table's own unique
// index, less the rows the session hid. `match`: the key's condition on m.
std::string OverlayStatements::committedKeyQuery(size_t key, std::string& match) const {
  const StoredRows committed{store_, nullptr, {}, {}, {}, {}};
  match.clear();
  int param = 2;
  for (const auto& c : keys_[key].second)
    match += std::string(match.empty() ? "" : " AND ") + "m." + quoteIdent(c) + " IS ?" + std::to_string(param++);
  const std::string rowid = committed.rowid("m");
  return "SELECT 1 FROM " + committed.from("m") + " WHERE " + match + " AND " + notInPending(rowid, del_) + " AND " +
         notInPending(rowid, ins_);
}

// Whether the key of the pending row ?1 is another row's the session
// sees: a committed one, or a pending one by the overlay's index of the key.
Stmt& OverlayStatements::uniqueCheck(size_t key) {
  if (unique_[key]) return *unique_[key];
  std::string match;
  const std::string committed = committedKeyQuery(key, match);
  unique_[key].emplace(db_,
                       "SELECT 1 WHERE EXISTS (" + committed + ") OR EXISTS (SELECT 1 FROM " + pendingTable(ins_) +
                           " m WHERE " + match + " AND m.rid <> ?1)",
                       Stmt::Own{});
  return *unique_[key];
}

Stmt& OverlayStatements::committedKey(size_t key) {
  if (committedKey_.empty()) committedKey_.resize(keys_.size());
  if (committedKey_[key]) return *committedKey_[key];
  std::string match;
  committedKey_[key].emplace(db_, committedKeyQuery(key, match), Stmt::Own{});
  return *committedKey_[key];
}

bool OverlayStatements::committedAsKept() {
  if (looked_) return asKept_;
  looked_ = true;
  // the statement's snapshot begins here when nothing read main yet
  const int state = txnStateOfMain(db_);
  const DataVersion version{dataVersion(db_, state)};
  asKept_ = state == SQLITE_TXN_READ && committedAt_.fresh(version);
  if (!asKept_) {
    maxKnown_ = false;
    for (KeyMax& m : keyMax_) m.known = false;
  }
  if (state == SQLITE_TXN_READ) committedAt_.keep(version);
  else committedAt_.forget();
  return asKept_;
}

int64_t OverlayStatements::committedMax() {
  if (committedAsKept() && maxKnown_) return maxRowid_;
  if (!max_) max_.emplace(db_, "SELECT ifnull(max(rowid), 0) FROM " + quoteIdent(store_), Stmt::Own{});
  {
    Done done{*max_};
    max_->step();
    maxRowid_ = max_->getInt(0);
  }
  maxKnown_ = true;
  return maxRowid_;
}

bool OverlayStatements::readKeyMax(size_t key, KeyMax& m) {
  if (!m.max) {
    const std::string select =
        "SELECT max(" + quoteIdent(keys_[key].second.front()) + ") FROM " + quoteIdent(store_);
    // a scan of the table would cost more than the checks it spares
    Stmt plan(db_, "EXPLAIN QUERY PLAN " + select);
    while (plan.step() && m.usable) m.usable = plan.getText(3).rfind("SEARCH ", 0) == 0;
    if (!m.usable) return false;
    m.max.emplace(db_, select, Stmt::Own{});
  }
  Done done{*m.max};
  m.max->step();
  m.type = sqlite3_column_type(m.max->raw(), 0);
  m.i = sqlite3_column_int64(m.max->raw(), 0);
  m.d = sqlite3_column_double(m.max->raw(), 0);
  m.known = true;
  return true;
}

namespace {

// Whether the number `c` is above the highest stored value of a column
// (its type and value), as SQLite compares them: NULL is below every
// number, a text or blob above. False when not sure.
bool aboveStored(const dml::Cell& c, int type, int64_t i, double d) {
  if (type == SQLITE_NULL) return true;
  if (c.type == SQLITE_INTEGER && type == SQLITE_INTEGER) return c.i > i;
  // a double above the nearest double of an integer is above the integer
  if (c.type == SQLITE_FLOAT && type == SQLITE_INTEGER) return c.d > static_cast<double>(i);
  if (c.type == SQLITE_FLOAT && type == SQLITE_FLOAT) return c.d > d;
  // an integer is above a double when above its floor, in range
  if (c.type == SQLITE_INTEGER && type == SQLITE_FLOAT)
    return d > -9.2e18 && d < 9.2e18 && c.i > static_cast<int64_t>(std::floor(d));
  return false;
}

}  // namespace

void OverlayStatements::newTransaction() {
  hidden.clear();
  looked_ = asKept_ = maxKnown_ = false;
  committedAt_.forget();
  for (KeyMax& m : keyMax_) {
    m.known = false;
    m.useful = true;
  }
}

uint64_t OverlayStatements::seeColumns(const std::vector<ColumnInfo>& cols) {
  // one count for all sessions: a stamp never names two lists
  static std::atomic<uint64_t> stamps{0};
  bool same = columnsStamp_ && seenColumns_.size() == cols.size();
  for (size_t k = 0; same && k < cols.size(); ++k)
    same = seenColumns_[k].first == cols[k].name && seenColumns_[k].second == cols[k].dataType;
  if (same) return columnsStamp_;
  seenColumns_.clear();
  for (const auto& c : cols) seenColumns_.emplace_back(c.name, c.dataType);
  return columnsStamp_ = ++stamps;
}

bool OverlayStatements::aboveCommittedKeys(size_t key, const dml::Cell& first) {
  if (first.type != SQLITE_INTEGER && first.type != SQLITE_FLOAT) return false;
  if (keyMax_.size() != keys_.size()) keyMax_.resize(keys_.size());
  KeyMax& m = keyMax_[key];
  if (!m.usable) return false;
  // read again after the committed rows moved only while it spared checks
  if ((!committedAsKept() || !m.known) && (!m.useful || !readKeyMax(key, m))) return false;
  m.useful = aboveStored(first, m.type, m.i, m.d);
  return m.useful;
}

namespace {

// Past this many marks a key's counts are given up (every check asks).
constexpr size_t kMostMarks = size_t(1) << 21;

// Whether a text reads as a number where SQLite's numeric columns read
// one (spaces around, a sign, digits with a point or an exponent), and the
// number. `exact`: an integer of at most 15 digits, which SQLite reads
// exactly as it is; else SQLite's reading may be a few units off this one.
// `sure` false when it is one there but cannot be read here.
bool readsAsNumber(const std::string& s, double& value, bool& exact, bool& sure) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t b = 0, e = s.size();
  while (b < e && space(s[b])) ++b;
  while (e > b && space(s[e - 1])) --e;
  size_t k = b;
  if (k < e && (s[k] == '+' || s[k] == '-')) ++k;
  size_t digits = 0;
  while (k < e && digit(s[k])) ++k, ++digits;
  exact = k == e && digits <= 15;
  if (k < e && s[k] == '.') {
    ++k;
    while (k < e && digit(s[k])) ++k, ++digits;
  }
  if (!digits) return false;
  if (k < e && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    if (k < e && (s[k] == '+' || s[k] == '-')) ++k;
    if (k == e || !digit(s[k])) return false;
    while (k < e && digit(s[k])) ++k;
  }
  if (k != e) return false;
  if (s[b] == '+') ++b;
  const auto [end, ec] = std::from_chars(s.data() + b, s.data() + e, value);
  // far from 1 SQLite's own reading may be many units off
  const double size = std::fabs(value);
  sure = ec == std::errc() && end == s.data() + e && (value == 0 || (size > 1e-290 && size < 1e290));
  return true;
}

}  // namespace

uint32_t PendingKeys::Counts::of(uint64_t mark) const {
  if (marks.empty()) return 0;
  const size_t mask = marks.size() - 1;
  for (size_t i = mixBits(mark) & mask; marks[i]; i = (i + 1) & mask)
    if (marks[i] == mark) return counts[i];
  return 0;
}

uint32_t PendingKeys::Counts::add(uint64_t mark) {
  if (2 * (used + 1) > marks.size() && !grow()) return 0;
  const size_t mask = marks.size() - 1;
  size_t i = mixBits(mark) & mask;
  while (marks[i] && marks[i] != mark) i = (i + 1) & mask;
  if (!marks[i]) {
    marks[i] = mark;
    ++used;
  }
  return ++counts[i];
}

// Apart from add: a loop's every row counts, and grows the room rarely.
bool PendingKeys::Counts::grow() {
  if (used >= kMostMarks) {
    giveUp();
    return false;
  }
  std::vector<uint64_t> oldMarks(std::max<size_t>(64, 2 * marks.size()), 0);
  std::vector<uint32_t> oldCounts(oldMarks.size(), 0);
  oldMarks.swap(marks);
  oldCounts.swap(counts);
  const size_t mask = marks.size() - 1;
  for (size_t k = 0; k < oldMarks.size(); ++k) {
    if (!oldMarks[k]) continue;
    size_t i = mixBits(oldMarks[k]) & mask;
    while (marks[i]) i = (i + 1) & mask;
    marks[i] = oldMarks[k];
    counts[i] = oldCounts[k];
  }
  return true;
}

void PendingKeys::Counts::giveUp() {
  unsure = true;
  marks = {};
  counts = {};
  used = 0;
}

bool PendingKeys::partsOf(const std::vector<const dml::Cell*>& parts) {
  parts_.clear();
  near_ = 0;
  for (const dml::Cell* c : parts) {
    double number = 0;
    bool exact = false;
    switch (c->type) {
      case SQLITE_NULL: parts_.push_back({1, 0, false}); continue;
      case SQLITE_INTEGER:
        number = static_cast<double>(c->i);
        exact = true;
        break;
      case SQLITE_FLOAT:
        // SQLite stores NaN as NULL, and a text column spells an infinity as
        // no number reads; any other number with 15 digits
        if (!std::isfinite(c->d)) return false;
        number = c->d;
        break;
      case SQLITE_TEXT: {
        bool sure = true;
        if (!readsAsNumber(c->s, number, exact, sure)) {
          parts_.push_back({2, bytesHash(c->s), false});
          continue;
        }
        if (!sure) return false;
        break;
      }
      default: parts_.push_back({3, bytesHash(c->s), false}); continue;
    }
    // ordered: a value a few units above another has bits a few above
    if (number == 0) number = 0;
    const auto bits = std::bit_cast<int64_t>(number);
    const int64_t ordered = bits < 0 ? bits ^ INT64_MAX : bits;
    parts_.push_back({4, static_cast<uint64_t>(ordered >> 8), !exact});
    if (!exact && ++near_ > 3) return false;
  }
  return true;
}

namespace {

// The mark of the parts, each number read inexactly moved by its step in
// `steps` (base 3: -1, 0, +1).
template <typename Parts>
uint64_t markOf(const Parts& parts, unsigned steps) {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  for (const auto& p : parts) {
    uint64_t v = p.value;
    if (p.near) {
      v += static_cast<uint64_t>(static_cast<int64_t>(steps % 3) - 1);
      steps /= 3;
    }
    h = mixBits(h ^ mixBits(p.tag * kBytesHashPrime + v));
  }
  return h ? h : 1;
}

unsigned combinations(unsigned near) { return near == 0 ? 1 : near == 1 ? 3 : near == 2 ? 9 : 27; }

}  // namespace

// A key with numbers read inexactly counts under each neighbouring mark and
// asks them all: two such keys that SQLite takes as equal share one, and
// an exact number meets any within one step of it.
void PendingKeys::count(size_t key, const std::vector<const dml::Cell*>& parts) {
  Counts& c = keys_[key];
  if (c.unsure) return;
  if (!partsOf(parts)) {
    c.giveUp();
    return;
  }
  for (unsigned k = 0, n = combinations(near_); k < n; ++k) c.add(markOf(parts_, k));
}

bool PendingKeys::alone(size_t key, const std::vector<const dml::Cell*>& parts) {
  const Counts& c = keys_[key];
  if (c.unsure || !partsOf(parts)) return false;
  // its own row counted once under each
  const unsigned n = combinations(near_);
  for (unsigned k = 0; k < n; ++k)
    if (c.of(markOf(parts_, k)) != 1) return false;
  return true;
}

void PendingKeys::mark(const std::vector<const dml::Cell*>& parts, Marks& out) {
  out.n = 0;
  out.sure = partsOf(parts);
  if (out.sure)
    for (unsigned k = 0, n = combinations(near_); k < n; ++k) out.marks[out.n++] = markOf(parts_, k);
}

bool PendingKeys::countedUnderEach(size_t key, const Marks& m, uint32_t times) const {
  const Counts& c = keys_[key];
  if (c.unsure || !m.sure) return false;
  for (unsigned k = 0; k < m.n; ++k)
    if (c.of(m.marks[k]) != times) return false;
  return true;
}

bool PendingKeys::countAlone(size_t key, const Marks& m) {
  Counts& c = keys_[key];
  if (c.unsure) return false;
  if (!m.sure) {
    c.giveUp();
    return false;
  }
  bool alone = true;
  for (unsigned k = 0; k < m.n; ++k) alone = c.add(m.marks[k]) == 1 && alone;
  // given up past the most marks: every check asks
  return alone && !c.unsure;
}

bool Overlay::tookRowid(int64_t rid) const {
  auto it = std::upper_bound(insertedRowids.begin(), insertedRowids.end(), rid,
                             [](int64_t r, const std::pair<int64_t, int64_t>& range) { return r < range.first; });
  return it != insertedRowids.begin() && rid <= std::prev(it)->second;
}

void Overlay::noteInserted(int64_t first, int64_t last) {
  // the lock file hands out a table's row ids in ascending order: a
  // statement's range mostly goes on from the one before
  if (insertedRowids.empty() || insertedRowids.back().second + 1 < first) {
    insertedRowids.emplace_back(first, last);
    return;
  }
  if (insertedRowids.back().second + 1 == first) {
    insertedRowids.back().second = last;
    return;
  }
  auto it = std::upper_bound(insertedRowids.begin(), insertedRowids.end(), first,
                             [](int64_t r, const std::pair<int64_t, int64_t>& range) { return r < range.first; });
  insertedRowids.emplace(it, first, last);
  // else kept sorted and apart, so one search finds a row id
  std::vector<std::pair<int64_t, int64_t>> merged;
  for (const auto& range : insertedRowids)
    if (!merged.empty() && range.first <= merged.back().second + 1)
      merged.back().second = std::max(merged.back().second, range.second);
    else
      merged.push_back(range);
  insertedRowids = std::move(merged);
}

OverlayStatements& overlayStatements(sqlite3* db, const Overlay& o) {
  if (!o.statements) o.statements = std::make_shared<OverlayStatements>(db, o);
  return *o.statements;
}

namespace {

bool sameDeclarations(const std::vector<ColumnInfo>& a, const std::vector<ColumnInfo>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].name != b[k].name || a[k].sqliteDecl() != b[k].sqliteDecl()) return false;
  return true;
}

}  // namespace

// The table's overlay of an earlier transaction taken again when its
// tables still fit the table: its columns and unique keys are the same.
bool ServerSession::reuseOverlay(const ObjectInfo& table, const std::vector<ColumnInfo>& columns) {
  auto idle = idleOverlays_.find(table.id);
  if (idle == idleOverlays_.end()) return false;
  Overlay kept = std::move(idle->second);
  idleOverlays_.erase(idle);
  if (keptUsable(Kept::OverlayStatements) && kept.store == table.store && sameDeclarations(kept.columns, columns) &&
      kept.uniqueKeys == uniqueIndexes(db_, table.store)) {
    Overlay o;
    o.objectId = table.id;
    o.store = table.store;
    o.insTable = std::move(kept.insTable);
    o.delTable = std::move(kept.delTable);
    o.deletedTest = std::move(kept.deletedTest);
    o.changedTest = std::move(kept.changedTest);
    o.hiddenTest = std::move(kept.hiddenTest);
    o.columns = columns;
    o.columnList = std::move(kept.columnList);
    o.uniqueKeys = std::move(kept.uniqueKeys);
    o.keysIndexed = kept.keysIndexed;
    o.statements = std::move(kept.statements);
    o.reused = true;
    o.madeAt = ++overlayMoves_;
    overlays_.emplace(table.id, std::move(o));
    return true;
  }
  dropTables(kept);
  return false;
}

// The kept statements go before the tables they name.
void ServerSession::dropTables(Overlay& o) {
  o.statements.reset();
  for (const std::string* t : {&o.insTable, &o.delTable}) dropPendingTable(db_, *t);
}

Overlay& ServerSession::ensureOverlay(const ObjectInfo& table, const std::vector<ColumnInfo>& columns) {
  auto it = overlays_.find(table.id);
  if (it != overlays_.end()) return it->second;
  if (reuseOverlay(table, columns)) {
    Overlay& o = overlays_.at(table.id);
    if (auto read = overlaysRead_.find(table.id);
        read != overlaysRead_.end() && read->second.fresh(lookupCache_.generation()))
      indexOverlayKeys(o);
    return o;
  }
  Overlay o;
  o.objectId = table.id;
  o.store = table.store;
  o.columns = columns;
  o.insTable = "ins$" + std::to_string(table.id);
  o.delTable = "del$" + std::to_string(table.id);
  o.deletedTest = notInPending("rowid", o.delTable);
  o.changedTest = notInPending("rowid", o.insTable);
  o.hiddenTest = o.deletedTest + " AND " + o.changedTest;
  std::string cols;
  for (const auto& c : columns) {
    cols += ", " + quoteStore(c.name) + " " + c.sqliteDecl();
    o.columnList += ", " + quoteStore(c.name);
  }
  execSql(db_, "CREATE TABLE IF NOT EXISTS " + pendingTable(o.insTable) + "(rid INTEGER PRIMARY KEY" + cols + ")");
  execSql(db_, "CREATE TABLE IF NOT EXISTS " + pendingTable(o.delTable) + "(rid INTEGER PRIMARY KEY)");
  // made in the statement's transaction: a failed statement takes them
  // back with the overlay it made
  o.uniqueKeys = uniqueIndexes(db_, table.store);
  if (auto read = overlaysRead_.find(table.id);
      read != overlaysRead_.end() && read->second.fresh(lookupCache_.generation()))
    indexOverlayKeys(o);
  o.madeAt = ++overlayMoves_;
  return overlays_.emplace(table.id, std::move(o)).first->second;
}

// A transaction that only inserts (a loop of INSERTs, a load) reads its
// pending rows by no key: each row then writes no index entry, a b-tree
// page fewer a statement. The first read makes the indexes over the rows
// there are.
void ServerSession::indexOverlayKeys(const Overlay& o) const {
  if (o.keysIndexed) return;
  for (const auto& [index, keyCols] : o.uniqueKeys) {
    std::string list;
    for (const auto& c : keyCols) list += (list.empty() ? "" : ", ") + quoteIdent(c);
    execSql(db_, "CREATE INDEX IF NOT EXISTS " + pendingTable(o.insTable + "$" + index) + " ON " +
                     quoteIdent(o.insTable) + "(" + list + ")");
  }
  o.keysIndexed = true;
  o.indexedAt = ++overlayMoves_;
  overlaysRead_[o.objectId].keep(lookupCache_.generation());
}

void ServerSession::dropOverlays(bool keep) {
  // the savepoints' copies, of the overlays there were then
  for (const auto& [id, o] : overlays_)
    for (const std::string* t : {&o.insTable, &o.delTable})
      for (const auto& [k, tables] : spTables_)
        if (tables.count(id)) dropPendingTable(db_, savepointCopy(k, *t));
  // emptied outside any SQLite transaction, which could take it back
  keep = keep && keptUsable(Kept::OverlayStatements) && sqlite3_get_autocommit(db_);
  for (auto& [id, o] : overlays_) {
    bool emptied = keep;
    for (const std::string* t : {&o.insTable, &o.delTable})
      emptied = emptied &&
                sqlite3_exec(db_, ("DELETE FROM " + pendingTable(*t)).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (emptied) {
      if (o.statements) o.statements->newTransaction();
      o.madeAt = ++overlayMoves_;
      idleOverlays_[id] = std::move(o);
      continue;
    }
    dropTables(o);
  }
  overlays_.clear();
  savepoints_.clear();
  spTables_.clear();
  // a session that writes many tables keeps those it wrote last
  constexpr size_t kMostIdle = 32;
  while (keep && idleOverlays_.size() > kMostIdle) {
    auto oldest = std::min_element(idleOverlays_.begin(), idleOverlays_.end(),
                                   [](const auto& a, const auto& b) { return a.second.madeAt < b.second.madeAt; });
    dropTables(oldest->second);
    idleOverlays_.erase(oldest);
  }
  if (keep) return;
  for (auto& [id, o] : idleOverlays_) dropTables(o);
  idleOverlays_.clear();
}

const Overlay* ServerSession::overlay(int64_t objectId) const {
  const Overlay* o = pendingOverlay(objectId);
  if (o) indexOverlayKeys(*o);
  return o;
}

const Overlay* ServerSession::pendingOverlay(int64_t objectId) const {
  auto it = overlays_.find(objectId);
  return it == overlays_.end() ? nullptr : &it->second;
}

bool ServerSession::tableLockedByOthers(int64_t objectId) {
  instance_->cleanDeadSessions();
  return instance_->locks().lockedByOthers(objectId, ctx_.sid);
}

// Unique keys of the rows a statement wrote, each looked up by its key
// among what the session now sees (the committed rows it has not changed,
// and its pending rows through an index of their own), so a duplicate
// fails at once, as in Oracle, and not at COMMIT. The key's values are the
// cells the pending row was written with: the columns of both tables have
// the same affinity, so they compare as the stored ones. A key no other
// pending row can hold (PendingKeys) is asked of the committed rows alone.
void ServerSession::checkUnique(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const dml::Rows& rows,
                                size_t first, const std::vector<int64_t>& written,
                                const std::vector<std::vector<bool>>* asTheyWere) {
  const Overlay* o = pendingOverlay(t.id);
  if (!o || written.empty()) return;
  if (!o->pendingKeys) o->pendingKeys = std::make_shared<PendingKeys>(o->uniqueKeys.size());
  PendingKeys& pending = *o->pendingKeys;
  // where each key's columns stand among cols (cols.size(): not written,
  // so NULL in its rows); kept while the stamp of the columns stays
  OverlayStatements& kept = overlayStatements(db_, *o);
  const ColumnsStamp stamp{kept.columnsStamp()};
  std::vector<std::vector<size_t>>& at = pending.positions;
  if (!pending.positionsAt.fresh(stamp) || at.size() != o->uniqueKeys.size()) {
    at.resize(o->uniqueKeys.size());
    for (size_t k = 0; k < at.size(); ++k) {
      at[k].clear();
      for (const auto& name : o->uniqueKeys[k].second) {
        size_t p = 0;
        while (p < cols.size() && !isStoreIdentOf(name, cols[p].name)) ++p;
        at[k].push_back(p);
      }
    }
    pending.positionsAt.keep(stamp);
  }
  const dml::Cell null;
  std::vector<const dml::Cell*>& key = pending.cells;
  auto keyOf = [&](size_t k, size_t i) -> const std::vector<const dml::Cell*>& {
    key.clear();
    for (size_t p : at[k]) key.push_back(p < cols.size() ? &rows[i][first + p] : &null);
    return key;
  };
  // every row the statement put is counted before any is checked: each
  // check meets the others. A single row's marks (a loop's INSERT) are
  // worked out once for both.
  const bool single = written.size() == 1;
  if (single) {
    pending.rowMarks.resize(at.size());
    pending.rowAlone.resize(at.size());
  }
  for (size_t k = 0; k < at.size(); ++k)
    if (single) {
      pending.mark(keyOf(k, 0), pending.rowMarks[k]);
      pending.rowAlone[k] = pending.countAlone(k, pending.rowMarks[k]);
    } else {
      for (size_t i = 0; i < written.size(); ++i) pending.count(k, keyOf(k, i));
    }
  waitForInflightKeys(t, written);
  for (size_t k = 0; k < o->uniqueKeys.size(); ++k) {
    bool found = false;
    for (size_t i = 0; i < written.size() && !found; ++i) {
      if (asTheyWere && (*asTheyWere)[k][i]) continue;
      const std::vector<const dml::Cell*>& cells = keyOf(k, i);
      bool anyValue = false;
      for (const dml::Cell* c : cells) anyValue = anyValue || c->type != SQLITE_NULL;
      if (!anyValue) continue;
      const bool alone =
          keptUsable(Kept::PendingKeys) && (single ? pending.rowAlone[k] != 0 : pending.alone(k, cells));
      // a key above every committed one (a new key counted up) asks nothing
      if (alone && !t.temporary && kept.aboveCommittedKeys(k, *cells.front())) continue;
      // the pending rows are asked by the key's index
      if (!alone) indexOverlayKeys(*o);
      Stmt& q = alone ? kept.committedKey(k) : kept.uniqueCheck(k);
      OverlayStatements::Done done{q};
      sqlite3_bind_int64(q.raw(), 1, written[i]);
      for (size_t j = 0; j < cells.size(); ++j) dml::bindCell(q.raw(), static_cast<int>(j) + 2, *cells[j]);
      found = q.step();
    }
    if (found)
      throw OraError(1, "unique constraint (" + uniqueConstraintName(db_, t.store, o->uniqueKeys[k].second) +
                            ") violated");
  }
}

// A key on another session's in-flight rows (a large INSERT written in
// chunks, which the committed rows leave out) waits for that writer, as a
// key another transaction holds pending does: then a duplicate if its rows
// stay.
void ServerSession::waitForInflightKeys(const ObjectInfo& t, const std::vector<int64_t>& written) {
  const InflightRows inflight(db_, locks(), t.id, ctx_.sid);
  if (inflight.empty()) return;
  const Overlay* o = pendingOverlay(t.id);
  const std::string ins = pendingTable(o->insTable);
  for (const auto& [index, keyCols] : o->uniqueKeys) {
    // a key with a NULL part matches NULL there, as the unique check does
    std::string match, anyValue;
    for (const auto& c : keyCols) {
      match += " AND m." + quoteIdent(c) + " IS p." + quoteIdent(c);
      anyValue += std::string(anyValue.empty() ? "" : " OR ") + "p." + quoteIdent(c) + " IS NOT NULL";
    }
    Stmt q(db_, "SELECT m.rowid FROM " + quoteIdent(t.store) + " m, " + ins + " p WHERE p.rid = ?1 AND (" + anyValue +
                    ")" + match);
    for (int64_t rid : written) {
      q.reset();
      q.bind(1, rid);
      while (q.step())
        if (int writer = inflight.writerOf(q.getInt(0))) throw dml::LockConflict{writer};
    }
  }
}

}  // namespace tarvik::server
