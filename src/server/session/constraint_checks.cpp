// Constraints a DML statement keeps: CHECK constraints and foreign keys of
// the rows written, parent keys that go away, ON DELETE CASCADE / SET NULL.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <optional>
#include <set>

#include "server/engine/sqlite_util.h"
#include "server/session/change_log.h"
#include "server/session/dml_runner.h"
#include "server/session/inflight_writes.h"
#include "server/session/overlay_statements.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"

namespace tarvik::server {

using namespace dml;

namespace {

struct CheckConstraint {
  std::string owner, name, condition;
};

std::vector<std::string> constraintColumns(sqlite3* db, const std::string& owner, const std::string& name) {
  Stmt st(db, "SELECT column_name FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2 ORDER BY position");
  st.bind(1, owner).bind(2, name);
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.getText(0));
  return out;
}

// The foreign keys whose child (asChild) or parent is the table; those of
// a table in the recycle bin (bin names) guard nothing.
std::vector<ForeignKey> foreignKeys(ServerSession& s, const ObjectInfo& t, bool asChild) {
  std::string sql =
      "SELECT f.owner, f.constraint_name, f.table_name, coalesce(f.delete_rule, 'NO ACTION'), k.owner, "
      "k.constraint_name, k.table_name FROM dd_constraint f JOIN dd_constraint k ON k.owner = f.r_owner AND "
      "k.constraint_name = f.r_constraint_name WHERE f.constraint_type = 'R' AND f.status = 'ENABLED' AND "
      "f.constraint_name NOT LIKE 'BIN$%' AND ";
  sql += asChild ? "f.owner = ?1 AND f.table_name = ?2" : "k.owner = ?1 AND k.table_name = ?2";
  Stmt st(s.db(), sql);
  st.bind(1, t.owner).bind(2, t.name);
  std::vector<ForeignKey> out;
  while (st.step()) {
    ForeignKey fk;
    fk.owner = st.getText(0);
    fk.name = st.getText(1);
    fk.rule = st.getText(3);
    auto child = asChild ? std::optional<ObjectInfo>(t) : s.catalog().findObject(fk.owner, st.getText(2));
    auto parent = asChild ? s.catalog().findObject(st.getText(4), st.getText(6)) : std::optional<ObjectInfo>(t);
    if (!child || !parent || child->store.empty() || parent->store.empty()) continue;
    fk.child = *child;
    fk.parent = *parent;
    fk.childCols = constraintColumns(s.db(), fk.owner, fk.name);
    fk.parentCols = constraintColumns(s.db(), st.getText(4), st.getText(5));
    if (fk.childCols.empty() || fk.childCols.size() != fk.parentCols.size()) continue;
    out.push_back(std::move(fk));
  }
  return out;
}

// The table's enabled CHECK constraints, kept in the lookups' cache while
// the catalog holds (every row a statement writes is checked).
std::vector<CheckConstraint> checkConstraints(ServerSession& s, const ObjectInfo& t, const std::vector<ColumnInfo>& cols) {
  LookupCache::Checks found;
  LookupCache* kept = s.lookupsInStatement();
  if (const LookupCache::Checks* known = kept ? kept->checks(t.id) : nullptr) {
    found = *known;
  } else {
    Stmt st(s.db(), "SELECT constraint_name, search_condition FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 "
                    "AND constraint_type = 'C' AND status = 'ENABLED' AND search_condition IS NOT NULL");
    st.bind(1, t.owner).bind(2, t.name);
    while (st.step()) found.emplace_back(st.getText(0), st.getText(1));
    if ((kept = s.lookupsInStatement())) kept->keepChecks(t.id, found);
  }
  std::vector<CheckConstraint> out;
  for (auto& check : found) {
    const std::string& cond = check.second;
    // NOT NULL constraints: the columns' own checks raise ORA-01400/01407
    bool notNull = std::any_of(cols.begin(), cols.end(), [&](const ColumnInfo& c) {
      return !c.nullable && cond == quoteIdent(c.name) + " IS NOT NULL";
    });
    if (!notNull) out.push_back({t.owner, std::move(check.first), std::move(check.second)});
  }
  return out;
}

// "a.X = b.Y AND ..." over two column lists.
std::string pairs(const std::string& a, const std::vector<std::string>& ac, const std::string& b,
                  const std::vector<std::string>& bc) {
  std::string out;
  for (size_t i = 0; i < ac.size(); ++i)
    out += (i ? " AND " : "") + a + "." + quoteStore(ac[i]) + " = " + b + "." + quoteStore(bc[i]);
  return out;
}

// A key's values as one text into `out`, equal for equal keys (the cells
// are in their stored forms); empty when every part is NULL, as such keys
// bind nothing. Spelt in place: made for every row a statement writes.
void keyText(const std::vector<const Cell*>& parts, std::string& out) {
  out.clear();
  bool any = false;
  // each part's tag and number spelt together, appended at once
  char b[40];
  for (const Cell* c : parts) {
    switch (c->type) {
      case SQLITE_NULL: out.append("N|", 2); continue;
      case SQLITE_INTEGER: {
        b[0] = 'I';
        char* end = std::to_chars(b + 1, b + sizeof b - 1, c->i).ptr;
        *end++ = '|';
        out.append(b, static_cast<size_t>(end - b));
        break;
      }
      case SQLITE_FLOAT: out.append(b, static_cast<size_t>(std::snprintf(b, sizeof b, "R%.17g|", c->d))); break;
      default: {
        b[0] = c->type == SQLITE_BLOB ? 'B' : 'T';
        char* end = std::to_chars(b + 1, b + sizeof b - 1, c->s.size()).ptr;
        *end++ = ':';
        out.append(b, static_cast<size_t>(end - b));
        out += c->s;
        out += '|';
      }
    }
    any = true;
  }
  if (!any) out.clear();
}

// The same cells, part by part: their texts would be the same.
bool sameCells(const std::vector<const Cell*>& a, const std::vector<const Cell*>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    const Cell& x = *a[k];
    const Cell& y = *b[k];
    if (x.type != y.type) return false;
    switch (x.type) {
      case SQLITE_NULL: break;
      case SQLITE_INTEGER:
        if (x.i != y.i) return false;
        break;
      case SQLITE_FLOAT:
        if (std::bit_cast<uint64_t>(x.d) != std::bit_cast<uint64_t>(y.d)) return false;
        break;
      default:
        if (x.s != y.s) return false;
    }
  }
  return true;
}

// The columns of a key as the lock table names them.
std::string keyColumns(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += ',';
    out += storeIdent(n);
  }
  return out;
}

}  // namespace

// Constraints live in the dictionary; an engine without it has none.
bool dml::haveConstraints(sqlite3* db) {
  return sqlite3_table_column_metadata(db, "main", "dd_constraint", "owner", nullptr, nullptr, nullptr, nullptr,
                                       nullptr) == SQLITE_OK;
}

// Read once per statement, and kept by the session while the catalog holds.
const SharedForeignKeys& DmlRunner::sharedForeignKeys(const ObjectInfo& t, bool asChild) {
  for (const KnownForeignKeys& k : knownForeignKeys_)
    if (k.keys && k.table == t.id && k.asChild == asChild) return k.keys;
  for (const KnownForeignKeys& k : moreForeignKeys_)
    if (k.table == t.id && k.asChild == asChild) return k.keys;
  LookupCache& cache = w_.lookupCache();
  const bool kept = cache.usableInStatement(s_.db());
  SharedForeignKeys found;
  if (const SharedForeignKeys* known = kept ? cache.foreignKeys(t.id, asChild) : nullptr) {
    found = *known;
  } else {
    found = std::make_shared<const std::vector<ForeignKey>>(foreignKeys(s_, t, asChild));
    if (kept && cache.usableInStatement(s_.db())) cache.keepForeignKeys(t.id, asChild, found);
  }
  KnownForeignKeys* slot = nullptr;
  for (KnownForeignKeys& k : knownForeignKeys_)
    if (!k.keys) {
      slot = &k;
      break;
    }
  if (!slot) slot = &moreForeignKeys_.emplace_back();
  *slot = {t.id, asChild, std::move(found)};
  return slot->keys;
}

// Keys of the parent rows this statement removes or changes, per foreign key.
ParentKeys DmlRunner::parentKeys(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind,
                                 const Rows& rows) {
  ParentKeys out;
  if (!constrained_ || kind == RowChange::Kind::Insert) return out;
  out.keys = foreignKeysOf(t, false);
  for (const auto& fk : out.keys) {
    std::vector<size_t> pos;  // key columns among the table's columns
    for (const auto& k : fk.parentCols)
      pos.push_back(static_cast<size_t>(
          std::find_if(cols.begin(), cols.end(), [&](const ColumnInfo& c) { return c.name == k; }) - cols.begin()));
    std::string rid, list;
    for (const auto& k : fk.parentCols) list += (list.empty() ? "" : ", ") + std::string("p.") + quoteStore(k);
    Stmt q(db_, "SELECT " + list + " FROM " + visible(t, "p", rid) + " WHERE " + rid + " = ?1");
    Rows keys;
    for (const auto& r : rows) {
      q.reset();
      q.bind(1, r[0].i);
      if (!q.step()) continue;
      Row key;
      bool complete = true, changed = kind == RowChange::Kind::Delete;
      for (size_t i = 0; i < fk.parentCols.size(); ++i) {
        key.push_back(readCell(q.raw(), static_cast<int>(i)));
        if (key.back().type == SQLITE_NULL) complete = false;
        if (kind == RowChange::Kind::Update && pos[i] < cols.size() && !(r[pos[i] + 1] == key.back())) changed = true;
      }
      if (complete && changed) keys.push_back(std::move(key));
    }
    out.removed.push_back(std::move(keys));
  }
  return out;
}

// No child row may be left without its parent key.
void DmlRunner::checkNoOrphans(const ParentKeys& parents) {
  for (size_t i = 0; i < parents.keys.size(); ++i) {
    const ForeignKey& fk = parents.keys[i];
    if (parents.removed[i].empty()) continue;
    std::string crid, prid;
    std::string child = visible(fk.child, "c", crid);
    std::string parent = visible(fk.parent, "p", prid);
    std::string match;
    for (size_t k = 0; k < fk.childCols.size(); ++k)
      match += " AND c." + quoteStore(fk.childCols[k]) + " = ?" + std::to_string(k + 1);
    Stmt q(db_, "SELECT 1 FROM " + child + " WHERE 1 = 1" + match + " AND NOT EXISTS (SELECT 1 FROM " + parent +
                    " WHERE " + pairs("p", fk.parentCols, "c", fk.childCols) + ") LIMIT 1");
    for (const auto& key : parents.removed[i]) {
      q.reset();
      for (size_t k = 0; k < key.size(); ++k) bindCell(q.raw(), static_cast<int>(k) + 1, key[k]);
      if (q.step())
        throw OraError(2292, "integrity constraint (" + fk.owner + "." + fk.name + ") violated - child record found");
    }
  }
}

// ON DELETE CASCADE / SET NULL: the child rows of the deleted keys.
void DmlRunner::cascade(const ForeignKey& fk, const Rows& keys) {
  auto cols = s_.catalog().columns(fk.child.id);
  std::string rid, list;
  for (const auto& c : cols) list += ", c." + quoteStore(c.name);
  std::string from = visible(fk.child, "c", rid);
  std::string match;
  for (size_t k = 0; k < fk.childCols.size(); ++k)
    match += std::string(k ? " AND " : "") + "c." + quoteStore(fk.childCols[k]) + " = ?" + std::to_string(k + 1);
  Stmt q(db_, "SELECT " + rid + list + " FROM " + from + " WHERE " + match);
  std::set<int64_t> seen;
  Rows rows;
  for (const auto& key : keys) {
    q.reset();
    for (size_t k = 0; k < key.size(); ++k) bindCell(q.raw(), static_cast<int>(k) + 1, key[k]);
    while (q.step()) {
      if (!seen.insert(q.getInt(0)).second) continue;
      Row row;
      row.push_back(readCell(q.raw(), 0));
      if (fk.rule == "SET NULL")
        for (size_t c = 0; c < cols.size(); ++c) {
          bool key = std::find(fk.childCols.begin(), fk.childCols.end(), cols[c].name) != fk.childCols.end();
          row.push_back(key ? Cell{} : readCell(q.raw(), static_cast<int>(c) + 1));
        }
      rows.push_back(std::move(row));
    }
  }
  if (rows.empty()) return;
  if (fk.rule == "SET NULL") {
    for (auto& r : rows) checkRow(r, 1, fk.child, cols, true);
    apply(fk.child, cols, RowChange::Kind::Update, rows);
  } else {
    apply(fk.child, cols, RowChange::Kind::Delete, rows);
  }
}

// CHECK constraints and the table's own foreign keys over the rows written.
void DmlRunner::checkWritten(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const std::vector<int64_t>& rids) {
  auto checks = checkConstraints(s_, t, cols);
  const auto& keys = foreignKeysOf(t, true);
  if (checks.empty() && keys.empty()) return;
  // in the pending database: a table made in TEMP would expire every
  // statement of the connection; the session drops it as it ends
  const std::string table = pendingTable(kWrittenRowsTable);
  execSql(db_, "CREATE TABLE IF NOT EXISTS " + table + "(rid INTEGER PRIMARY KEY)");
  execSql(db_, "DELETE FROM " + table);
  {
    Stmt put(db_, "INSERT OR IGNORE INTO " + table + "(rid) VALUES(?1)");
    for (int64_t r : rids) {
      put.reset();
      put.bind(1, r);
      put.run();
    }
  }
  std::string rid;
  std::string from = visible(t, "new", rid);
  std::string written = rid + " IN (SELECT rid FROM " + table + ")";
  for (const auto& k : checks) {
    sql::Parser p(k.condition);
    auto e = p.parseExpression();
    sql::Translator tr(s_.binderCatalog(), nullptr, 0);
    std::string cond = tr.translateStandalone(*e, &cols).sql;
    Stmt q(db_, "SELECT 1 FROM " + from + " WHERE " + written + " AND NOT (" + cond + ") LIMIT 1");
    if (q.step()) throw OraError(2290, "check constraint (" + k.owner + "." + k.name + ") violated");
  }
  for (const auto& fk : keys) {
    std::string prid;
    std::string parent = visible(fk.parent, "p", prid);
    std::string present;
    for (const auto& c : fk.childCols) present += " AND new." + quoteStore(c) + " IS NOT NULL";
    Stmt q(db_, "SELECT 1 FROM " + from + " WHERE " + written + present + " AND NOT EXISTS (SELECT 1 FROM " + parent +
                    " WHERE " + pairs("p", fk.parentCols, "new", fk.childCols) + ") LIMIT 1");
    if (q.step())
      throw OraError(2291, "integrity constraint (" + fk.owner + "." + fk.name + ") violated - parent key not found");
  }
}

void DmlRunner::claimKey(int64_t objectId, const std::string& cols, const std::string& key, bool check, bool note) {
  if (key.empty()) return;
  w_.noteTable(objectId);
  if (int holder = w_.locks().claimKey(objectId, cols, key, s_.context().sid, check, note)) throw LockConflict{holder};
}

void DmlRunner::claimRemovedParentKeys(const ParentKeys& parents) {
  for (size_t i = 0; i < parents.keys.size(); ++i) {
    const ForeignKey& fk = parents.keys[i];
    if (fk.child.temporary) continue;  // its rows are each session's own
    const std::string cols = keyColumns(fk.childCols);
    // child rows of another session's chunked INSERT in flight: it is waited for
    InflightChildren inflight(db_, w_.locks(), fk.child, fk.childCols, s_.context().sid);
    std::vector<const Cell*> parts;
    std::string text;
    for (const auto& key : parents.removed[i]) {
      parts.clear();
      for (const auto& c : key) parts.push_back(&c);
      keyText(parts, text);
      claimKey(fk.child.id, cols, text, true, false);
      if (int writer = inflight.writerOf(key)) throw LockConflict{writer};
    }
  }
}

namespace {

// The places of `names` among the statement's columns; none when one is
// missing. The key list is made at every statement of a loop: no name
// spelt to be compared.
std::vector<size_t> keyPlaces(const std::vector<std::string>& names, const std::vector<ColumnInfo>& cols,
                              bool stored) {
  std::vector<size_t> pos;
  pos.reserve(names.size());
  for (const auto& n : names) {
    size_t k = 0;
    while (k < cols.size() && !(stored ? isStoreIdentOf(n, cols[k].name) : cols[k].name == n)) ++k;
    if (k == cols.size()) return std::vector<size_t>();
    pos.push_back(k);
  }
  return pos;
}

void uniqueClaims(const std::vector<std::pair<std::string, std::vector<std::string>>>& unique,
                  const std::vector<ColumnInfo>& cols, std::vector<KeyClaim>& keys) {
  for (const auto& [index, keyCols] : unique) {
    KeyClaim k{keyPlaces(keyCols, cols, true), {}, 0, {}};
    if (k.pos.empty()) continue;
    for (const auto& c : keyCols) {
      if (!k.cols.empty()) k.cols += ',';
      k.cols += c;
    }
    keys.push_back(std::move(k));
  }
}

void foreignClaims(const std::vector<ForeignKey>& foreign, const std::vector<ColumnInfo>& cols,
                   std::vector<KeyClaim>& keys) {
  for (const auto& fk : foreign) {
    if (fk.parent.temporary) continue;
    KeyClaim k{keyPlaces(fk.childCols, cols, false), keyColumns(fk.parentCols), fk.parent.id, keyColumns(fk.childCols)};
    if (!k.pos.empty()) keys.push_back(std::move(k));
  }
}

}  // namespace

// What claimKeys claims: the statement's own lists (autocommit) or the
// overlay's (a transaction), and the room the key texts are spelt in.
struct DmlRunner::ClaimLists {
  const std::vector<KeyClaim>* unique = nullptr;
  const std::vector<KeyClaim>* foreign = nullptr;
  Overlay::ClaimRoom* room = nullptr;
  // an autocommit statement's own lists (none made in a transaction)
  struct Own {
    std::vector<KeyClaim> keys, foreign;
    Overlay::ClaimRoom room;
  };
  std::optional<Own> own;
};

void DmlRunner::claimLists(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind,
                           ClaimLists& lists) {
  // a DELETE writes no child key
  const bool children = kind != RowChange::Kind::Delete;
  if (direct_) {
    auto& own = lists.own.emplace();
    uniqueClaims(uniqueIndexes(db_, t.store), cols, own.keys);
    if (children) foreignClaims(foreignKeysOf(t, true), cols, own.foreign);
    lists.unique = &own.keys;
    lists.foreign = &own.foreign;
    lists.room = &own.room;
    return;
  }
  // in a transaction the overlay knows the keys: no pragma walk per
  // statement, and their claims are made again only for other columns,
  // or for another list of foreign keys (the catalog changed)
  Overlay& o = w_.ensureOverlay(t, cols);
  OverlayStatements& kept = overlayStatements(db_, o);
  // the statement's columns as its write saw them
  const ColumnsStamp stamp{kept.columnsStamp() ? kept.columnsStamp() : kept.seeColumns(cols)};
  if (!o.claimsAt.fresh(stamp)) {
    o.uniqueClaims.clear();
    uniqueClaims(o.uniqueKeys, cols, o.uniqueClaims);
    o.claimsAt.keep(stamp);
    o.claimsForeign.reset();
  }
  lists.unique = &o.uniqueClaims;
  static const std::vector<KeyClaim> none;
  lists.foreign = &none;
  if (children) {
    const SharedForeignKeys& foreign = sharedForeignKeys(t, true);
    if (o.claimsForeign != foreign) {
      o.foreignClaims.clear();
      foreignClaims(*foreign, cols, o.foreignClaims);
      o.claimsForeign = foreign;
    }
    lists.foreign = &o.foreignClaims;
  }
  lists.room = &o.claimRoom;
}

// One row's keys: the new key claimed and the old one given up, each where
// it changes. `before`: the row's columns before the statement, when it was there.
void DmlRunner::claimRowKeys(const ObjectInfo& t, RowChange::Kind kind, const Row& r, const Cell* before,
                             const ClaimLists& lists) {
  const bool note = !direct_;
  const size_t first = kind == RowChange::Kind::Insert ? 0 : 1;
  std::vector<const Cell*>& now = lists.room->now;
  std::vector<const Cell*>& was = lists.room->was;
  std::string& newKey = lists.room->newText;
  std::string& oldKey = lists.room->oldText;
  const std::vector<KeyClaim>& unique = *lists.unique;
  for (size_t n = 0; n < unique.size() + lists.foreign->size(); ++n) {
    const KeyClaim& key = n < unique.size() ? unique[n] : (*lists.foreign)[n - unique.size()];
    now.clear();
    was.clear();
    bool complete = true;
    for (size_t p : key.pos) {
      if (kind != RowChange::Kind::Delete) {
        now.push_back(&r[p + first]);
        if (now.back()->type == SQLITE_NULL) complete = false;
      }
      if (before) was.push_back(&before[p]);
    }
    // an UPDATE mostly leaves its keys alone: no text spelt for them
    if (sameCells(now, was)) continue;
    keyText(now, newKey);
    if (was.empty())
      oldKey.clear();  // an INSERT's: no key before
    else
      keyText(was, oldKey);
    if (newKey == oldKey) continue;  // the key stays as it was
    if (key.parent) {
      // a parent key another transaction inserts or removes; the new child row's key for those that would remove it
      if (!complete) continue;
      claimKey(key.parent, key.cols, newKey, true, false);
      claimKey(t.id, key.childCols, newKey, false, note);
      continue;
    }
    claimKey(t.id, key.cols, newKey, true, note);
    claimKey(t.id, key.cols, oldKey, true, note);
  }
}

void DmlRunner::claimKeys(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind,
                          const Rows& rows, const Rows* images) {
  if (t.temporary) return;  // a temporary table's rows are each session's own
  ClaimLists lists;
  claimLists(t, cols, kind, lists);
  if (lists.unique->empty() && lists.foreign->empty()) return;
  // the rows' values before the statement: the keys an UPDATE or DELETE
  // removes; the caller's images (row id first, a row gone left out) when it has them
  std::optional<Stmt> old;
  if (kind != RowChange::Kind::Insert && !images) {
    std::string rid, list;
    for (const auto& c : cols) list += (list.empty() ? "" : ", ") + std::string("o.") + quoteStore(c.name);
    old.emplace(db_, "SELECT " + list + " FROM " + visible(t, "o", rid) + " WHERE " + rid + " = ?1");
  }
  size_t nextImage = 0;
  for (const auto& r : rows) {
    Row read;
    const Cell* before = nullptr;  // the row's columns, when it was there
    if (images && kind != RowChange::Kind::Insert) {
      if (nextImage < images->size() && (*images)[nextImage][0].i == r[0].i) before = (*images)[nextImage++].data() + 1;
    } else if (old) {
      old->reset();
      old->bind(1, r[0].i);
      if (old->step()) {
        for (size_t k = 0; k < cols.size(); ++k) read.push_back(readCell(old->raw(), static_cast<int>(k)));
        before = read.data();
      }
    }
    claimRowKeys(t, kind, r, before, lists);
  }
}

// Oracle compares the parts of a unique key that are not NULL: (1, NULL)
// twice is a duplicate, (NULL, NULL) never is. SQLite's unique index lets
// in any key with a NULL part, so a row written with a key part NULL and
// part not is looked up by its key, NULL parts matching NULL. The rows
// carry every column of the table: without a NULL value, no query.
void DmlRunner::checkKeysWithNulls(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const Rows& rows,
                                   size_t first, const std::vector<int64_t>& rids) {
  const bool anyNull = std::any_of(rows.begin(), rows.end(), [&](const Row& r) {
    return std::any_of(r.begin() + static_cast<std::ptrdiff_t>(std::min(first, r.size())), r.end(),
                       [](const Cell& c) { return c.type == SQLITE_NULL; });
  });
  if (!anyNull) return;
  std::optional<InflightRows> inflight;
  for (const auto& [index, keyCols] : uniqueIndexes(db_, t.store)) {
    if (keyCols.size() < 2) continue;
    std::vector<size_t> pos = keyPositions(keyCols, cols);
    for (size_t& p : pos) p += first;
    std::optional<Stmt> same;
    for (size_t i = 0; i < rows.size() && i < rids.size(); ++i) {
      bool someNull = false, someValue = false;
      for (size_t p : pos) {
        // a column the row leaves out may be either: the query tells
        const bool known = p < rows[i].size() && p - first < cols.size();
        someNull = someNull || !known || rows[i][p].type == SQLITE_NULL;
        someValue = someValue || !known || rows[i][p].type != SQLITE_NULL;
      }
      if (!someNull || !someValue) continue;
      if (!same) {
        std::string match, partNull, partValue;
        for (const auto& c : keyCols) {
          const std::string m = "m." + quoteIdent(c), w = "w." + quoteIdent(c);
          match += " AND " + m + " IS " + w;
          partNull += std::string(partNull.empty() ? "" : " OR ") + w + " IS NULL";
          partValue += std::string(partValue.empty() ? "" : " OR ") + w + " IS NOT NULL";
        }
        same.emplace(db_, "SELECT m.rowid FROM " + quoteIdent(t.store) + " w, " + quoteIdent(t.store) +
                              " m WHERE w.rowid = ?1 AND (" + partNull + ") AND (" + partValue + ")" + match +
                              " AND m.rowid <> w.rowid");
      }
      same->reset();
      same->bind(1, rids[i]);
      bool duplicate = false;
      while (same->step()) {
        // another session's in-flight rows: its writer is waited for, as
        // the index's own duplicates do
        if (!inflight) inflight.emplace(db_, w_.locks(), t.id, s_.context().sid);
        if (int writer = inflight->writerOf(same->getInt(0))) throw LockConflict{writer};
        duplicate = true;
      }
      if (duplicate) throw OraError(1, "unique constraint (" + uniqueConstraintName(db_, t.store, keyCols) + ") violated");
    }
  }
}

}  // namespace tarvik::server
