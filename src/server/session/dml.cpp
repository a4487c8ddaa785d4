// INSERT, UPDATE and DELETE: the translated SELECT yields the rows to
// write; they are checked against the columns' types, then written either
// straight into the table (autocommit) or into the transaction's overlay,
// taking row locks that make other sessions wait.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/session/value_text.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"

namespace tarvik::server {

namespace {

struct Cell {
  int type = SQLITE_NULL;
  int64_t i = 0;
  double d = 0;
  std::string s;
};

Cell readCell(sqlite3_stmt* st, int c) {
  Cell x;
  x.type = sqlite3_column_type(st, c);
  switch (x.type) {
    case SQLITE_INTEGER: x.i = sqlite3_column_int64(st, c); break;
    case SQLITE_FLOAT: x.d = sqlite3_column_double(st, c); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const void* p = x.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, c)) : sqlite3_column_blob(st, c);
      x.s.assign(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, c)));
      if (x.type == SQLITE_TEXT && x.s.empty()) x.type = SQLITE_NULL;
      break;
    }
    default: break;
  }
  return x;
}

void bindCell(sqlite3_stmt* st, int i, const Cell& x) {
  switch (x.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(st, i, x.i); break;
    case SQLITE_FLOAT: sqlite3_bind_double(st, i, x.d); break;
    case SQLITE_TEXT: sqlite3_bind_text(st, i, x.s.data(), static_cast<int>(x.s.size()), SQLITE_TRANSIENT); break;
    case SQLITE_BLOB: sqlite3_bind_blob(st, i, x.s.data(), static_cast<int>(x.s.size()), SQLITE_TRANSIENT); break;
    default: sqlite3_bind_null(st, i);
  }
}

size_t utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xc0) != 0x80) ++n;
  return n;
}

std::string columnRef(const ObjectInfo& t, const ColumnInfo& c) {
  return "\"" + t.owner + "\".\"" + t.name + "\".\"" + c.name + "\"";
}

// Checks a new row image against the columns; pads CHAR values.
void checkRow(std::vector<Cell>& row, size_t first, const ObjectInfo& t, const std::vector<ColumnInfo>& cols,
              bool update) {
  for (size_t k = 0; k < cols.size(); ++k) {
    Cell& x = row[first + k];
    const ColumnInfo& c = cols[k];
    if (x.type == SQLITE_NULL) {
      if (!c.nullable) {
        if (update) throw OraError(1407, "cannot update (" + columnRef(t, c) + ") to NULL");
        throw OraError(1400, "cannot insert NULL into (" + columnRef(t, c) + ")");
      }
      continue;
    }
    OraType ot = oraTypeOf(c.dataType);
    if (ot == OraType::Varchar2 || ot == OraType::NVarchar2 || ot == OraType::Char || ot == OraType::NChar) {
      if (x.type != SQLITE_TEXT) continue;
      size_t len = c.charUsed || ot == OraType::NVarchar2 || ot == OraType::NChar ? utf8Length(x.s) : x.s.size();
      int64_t max = c.charLength > 0 ? c.charLength : c.length;
      if (max > 0 && static_cast<int64_t>(len) > max)
        throw OraError(12899, "value too large for column " + columnRef(t, c) + " (actual: " + std::to_string(len) +
                                  ", maximum: " + std::to_string(max) + ")");
      if ((ot == OraType::Char || ot == OraType::NChar) && static_cast<int64_t>(len) < max)
        x.s.append(static_cast<size_t>(max - static_cast<int64_t>(len)), ' ');
    } else if (ot == OraType::Number && c.precision > 0) {
      double v = x.type == SQLITE_INTEGER ? static_cast<double>(x.i) : x.type == SQLITE_FLOAT ? x.d : 0;
      int scale = c.scale < 0 ? 0 : c.scale;
      if (std::fabs(v) >= std::pow(10.0, c.precision - scale))
        throw OraError(1438, "value larger than specified precision allowed for this column");
    } else if (ot == OraType::Raw && c.length > 0 && x.type == SQLITE_BLOB &&
               static_cast<int64_t>(x.s.size()) > c.length) {
      throw OraError(12899, "value too large for column " + columnRef(t, c) + " (actual: " +
                                std::to_string(x.s.size()) + ", maximum: " + std::to_string(c.length) + ")");
    }
  }
}

Value cellValue(const Cell& x, const ColumnInfo& c) {
  switch (x.type) {
    case SQLITE_NULL: return Value::null();
    case SQLITE_INTEGER: return oraTypeOf(c.dataType) == OraType::Number || oraTypeOf(c.dataType) == OraType::Float
                                    ? Value::integer(x.i)
                                    : Value::text(std::to_string(x.i));
    case SQLITE_FLOAT: return Value::number(decimalText(x.d));
    case SQLITE_BLOB: return Value::binary(x.s);
    default: break;
  }
  switch (oraTypeOf(c.dataType)) {
    case OraType::Date: return Value::date(x.s);
    case OraType::Timestamp:
    case OraType::TimestampTz:
    case OraType::TimestampLtz: return Value::timestamp(x.s);
    default: return Value::text(x.s);
  }
}

struct LockConflict {
  int holder;
};

}  // namespace

// Reserves `n` new row ids of a table: above every committed row and every
// id handed out before, so that rows pending in other sessions never clash.
static int64_t allocateRowids(sqlite3* db, const ObjectInfo& t, int64_t n) {
  Stmt s(db, "SELECT max(ifnull((SELECT HWM FROM \"SYS.ROWHWM$\" WHERE \"OBJ#\" = ?), 0), "
             "ifnull((SELECT max(rowid) FROM " + quoteIdent(t.store) + "), 0))");
  s.bind(1, t.id);
  s.step();
  int64_t first = s.getInt(0) + 1;
  Stmt u(db, "INSERT INTO \"SYS.ROWHWM$\"(\"OBJ#\", HWM) VALUES(?, ?) ON CONFLICT(\"OBJ#\") DO UPDATE SET HWM = excluded.HWM");
  u.bind(1, t.id).bind(2, first + n - 1);
  u.run();
  return first;
}

// ---- writing rows and keeping constraints ---------------------------------------

namespace {

RowChange::Kind kindOf(sql::StatementKind k) {
  return k == sql::StatementKind::Insert   ? RowChange::Kind::Insert
         : k == sql::StatementKind::Update ? RowChange::Kind::Update
                                           : RowChange::Kind::Delete;
}

// An enabled foreign key: the child's columns refer to the parent's key,
// position by position.
struct ForeignKey {
  std::string owner, name;
  ObjectInfo child, parent;
  std::vector<std::string> childCols, parentCols;
  std::string rule;  // NO ACTION, CASCADE, SET NULL
};

struct CheckConstraint {
  std::string owner, name, condition;
};

// Constraints live in the dictionary; an engine without it has none.
bool haveConstraints(sqlite3* db) {
  return sqlite3_table_column_metadata(db, "main", "dd_constraint", "owner", nullptr, nullptr, nullptr, nullptr,
                                       nullptr) == SQLITE_OK;
}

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

std::vector<CheckConstraint> checkConstraints(sqlite3* db, const ObjectInfo& t, const std::vector<ColumnInfo>& cols) {
  Stmt st(db, "SELECT constraint_name, search_condition FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND "
              "constraint_type = 'C' AND status = 'ENABLED' AND search_condition IS NOT NULL");
  st.bind(1, t.owner).bind(2, t.name);
  std::vector<CheckConstraint> out;
  while (st.step()) {
    std::string cond = st.getText(1);
    // NOT NULL constraints: the columns' own checks raise ORA-01400/01407
    bool notNull = std::any_of(cols.begin(), cols.end(), [&](const ColumnInfo& c) {
      return !c.nullable && cond == quoteIdent(c.name) + " IS NOT NULL";
    });
    if (!notNull) out.push_back({t.owner, st.getText(0), cond});
  }
  return out;
}

// "a.X = b.Y AND ..." over two column lists.
std::string pairs(const std::string& a, const std::vector<std::string>& ac, const std::string& b,
                  const std::vector<std::string>& bc) {
  std::string out;
  for (size_t i = 0; i < ac.size(); ++i)
    out += (i ? " AND " : "") + a + "." + quoteIdent(ac[i]) + " = " + b + "." + quoteIdent(bc[i]);
  return out;
}

}  // namespace

// The rows of one statement, and the rows its foreign keys cascade to,
// written with their row locks; then CHECK and foreign-key constraints are
// checked over what the session now sees. Checking after writing lets a
// statement refer to rows it writes itself (a manager inserted with the
// employees). Any failure leaves the statement's transaction to roll back.
class DmlRunner {
 public:
  using Rows = std::vector<std::vector<Cell>>;
  DmlRunner(ServerSession& s, bool direct)
      : s_(s), db_(s.db_), direct_(direct), constrained_(haveConstraints(s.db_)) {}

  void apply(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind, Rows& rows);
  // Row ids the statement itself wrote (not its cascades).
  const std::vector<int64_t>& written() const { return written_; }

 private:
  std::vector<int64_t> write(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind,
                             const Rows& rows);
  // The table's rows as the session sees them, as a FROM item; `rowid`
  // receives the expression of their row id.
  std::string visible(const ObjectInfo& t, const std::string& alias, std::string& rowid) const;
  void checkWritten(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, const std::vector<int64_t>& rids);
  void cascade(const ForeignKey& fk, const std::vector<std::vector<Cell>>& keys);

  ServerSession& s_;
  sqlite3* db_;
  bool direct_;
  bool constrained_;
  int depth_ = 0;
  std::vector<int64_t> written_;
};

std::string DmlRunner::visible(const ObjectInfo& t, const std::string& alias, std::string& rowid) const {
  if (const Overlay* o = s_.overlay(t.id)) {
    std::string cols;
    for (const auto& c : o->columns) cols += ", " + quoteIdent(c.name);
    rowid = alias + ".\"ROWID$\"";
    return "(SELECT rowid AS \"ROWID$\"" + cols + " FROM " + quoteIdent(o->store) + " WHERE rowid NOT IN (SELECT rid FROM temp." +
           quoteIdent(o->delTable) + ") UNION ALL SELECT rid" + cols + " FROM temp." + quoteIdent(o->insTable) + ") AS " + alias;
  }
  rowid = alias + ".rowid";
  return quoteIdent(t.store) + " AS " + alias;
}

void DmlRunner::apply(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind, Rows& rows) {
  if (rows.empty()) return;
  if (++depth_ > 50) throw OraError(36, "maximum number of recursive SQL levels (50) exceeded");
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } depth{depth_};
  // keys of the parent rows this statement removes or changes, per foreign key
  std::vector<ForeignKey> referencing;
  std::vector<std::vector<std::vector<Cell>>> oldKeys;
  if (constrained_ && kind != RowChange::Kind::Insert) {
    referencing = foreignKeys(s_, t, false);
    for (const auto& fk : referencing) {
      std::vector<size_t> pos;  // key columns among the table's columns
      for (const auto& k : fk.parentCols)
        pos.push_back(static_cast<size_t>(std::find_if(cols.begin(), cols.end(), [&](const ColumnInfo& c) {
                                            return c.name == k;
                                          }) - cols.begin()));
      std::string rid, list;
      for (const auto& k : fk.parentCols) list += (list.empty() ? "" : ", ") + std::string("p.") + quoteIdent(k);
      std::string from = visible(t, "p", rid);
      Stmt q(db_, "SELECT " + list + " FROM " + from + " WHERE " + rid + " = ?1");
      std::vector<std::vector<Cell>> keys;
      for (const auto& r : rows) {
        q.reset();
        q.bind(1, r[0].i);
        if (!q.step()) continue;
        std::vector<Cell> key;
        bool complete = true, changed = kind == RowChange::Kind::Delete;
        for (size_t i = 0; i < fk.parentCols.size(); ++i) {
          key.push_back(readCell(q.raw(), static_cast<int>(i)));
          if (key.back().type == SQLITE_NULL) complete = false;
          if (kind == RowChange::Kind::Update && pos[i] < cols.size()) {
            const Cell& now = r[pos[i] + 1];
            const Cell& was = key.back();
            if (now.type != was.type || now.i != was.i || now.d != was.d || now.s != was.s) changed = true;
          }
        }
        if (complete && changed) keys.push_back(std::move(key));
      }
      oldKeys.push_back(std::move(keys));
    }
  }

  std::vector<int64_t> rids = write(t, cols, kind, rows);
  if (depth_ == 1) written_ = rids;
  if (!constrained_) return;

  if (kind == RowChange::Kind::Delete)
    for (size_t i = 0; i < referencing.size(); ++i)
      if (referencing[i].rule != "NO ACTION" && !oldKeys[i].empty()) cascade(referencing[i], oldKeys[i]);
  if (kind != RowChange::Kind::Delete) checkWritten(t, cols, rids);

  // no child row may be left without its parent key
  for (size_t i = 0; i < referencing.size(); ++i) {
    const ForeignKey& fk = referencing[i];
    if (oldKeys[i].empty()) continue;
    std::string crid, prid;
    std::string child = visible(fk.child, "c", crid);
    std::string parent = visible(fk.parent, "p", prid);
    std::string match;
    for (size_t k = 0; k < fk.childCols.size(); ++k)
      match += " AND c." + quoteIdent(fk.childCols[k]) + " = ?" + std::to_string(k + 1);
    Stmt q(db_, "SELECT 1 FROM " + child + " WHERE 1 = 1" + match + " AND NOT EXISTS (SELECT 1 FROM " + parent +
                    " WHERE " + pairs("p", fk.parentCols, "c", fk.childCols) + ") LIMIT 1");
    for (const auto& key : oldKeys[i]) {
      q.reset();
      for (size_t k = 0; k < key.size(); ++k) bindCell(q.raw(), static_cast<int>(k) + 1, key[k]);
      if (q.step())
        throw OraError(2292, "integrity constraint (" + fk.owner + "." + fk.name + ") violated - child record found");
    }
  }
}

// ON DELETE CASCADE / SET NULL: the child rows of the deleted keys.
void DmlRunner::cascade(const ForeignKey& fk, const std::vector<std::vector<Cell>>& keys) {
  auto cols = s_.catalog().columns(fk.child.id);
  std::string rid, list;
  for (const auto& c : cols) list += ", c." + quoteIdent(c.name);
  std::string from = visible(fk.child, "c", rid);
  std::string match;
  for (size_t k = 0; k < fk.childCols.size(); ++k)
    match += std::string(k ? " AND " : "") + "c." + quoteIdent(fk.childCols[k]) + " = ?" + std::to_string(k + 1);
  Stmt q(db_, "SELECT " + rid + list + " FROM " + from + " WHERE " + match);
  std::set<int64_t> seen;
  Rows rows;
  for (const auto& key : keys) {
    q.reset();
    for (size_t k = 0; k < key.size(); ++k) bindCell(q.raw(), static_cast<int>(k) + 1, key[k]);
    while (q.step()) {
      if (!seen.insert(q.getInt(0)).second) continue;
      std::vector<Cell> row;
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
  auto checks = checkConstraints(db_, t, cols);
  auto keys = foreignKeys(s_, t, true);
  if (checks.empty() && keys.empty()) return;
  execSql(db_, "CREATE TEMP TABLE IF NOT EXISTS \"dml$rid\"(rid INTEGER PRIMARY KEY)");
  execSql(db_, "DELETE FROM temp.\"dml$rid\"");
  {
    Stmt put(db_, "INSERT OR IGNORE INTO temp.\"dml$rid\"(rid) VALUES(?1)");
    for (int64_t r : rids) {
      put.reset();
      put.bind(1, r);
      put.run();
    }
  }
  std::string rid;
  std::string from = visible(t, "new", rid);
  std::string written = rid + " IN (SELECT rid FROM temp.\"dml$rid\")";
  for (const auto& k : checks) {
    sql::Parser p(k.condition);
    auto e = p.parseExpression();
    sql::Translator tr(s_, nullptr, 0);
    std::string cond = tr.translateStandalone(*e, &cols).sql;
    Stmt q(db_, "SELECT 1 FROM " + from + " WHERE " + written + " AND NOT (" + cond + ") LIMIT 1");
    if (q.step()) throw OraError(2290, "check constraint (" + k.owner + "." + k.name + ") violated");
  }
  for (const auto& fk : keys) {
    std::string prid;
    std::string parent = visible(fk.parent, "p", prid);
    std::string present;
    for (const auto& c : fk.childCols) present += " AND new." + quoteIdent(c) + " IS NOT NULL";
    Stmt q(db_, "SELECT 1 FROM " + from + " WHERE " + written + present + " AND NOT EXISTS (SELECT 1 FROM " + parent +
                    " WHERE " + pairs("p", fk.parentCols, "new", fk.childCols) + ") LIMIT 1");
    if (q.step())
      throw OraError(2291, "integrity constraint (" + fk.owner + "." + fk.name + ") violated - parent key not found");
  }
}

// Takes the row locks and writes: straight into the table (autocommit) or
// into the transaction's overlay. Returns the row ids written.
std::vector<int64_t> DmlRunner::write(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, RowChange::Kind kind,
                                      const Rows& rows) {
  using K = RowChange::Kind;
  const bool direct = direct_;
  auto& ctx_ = s_.ctx_;
  // row locks of other sessions on the committed rows we change
  if (kind != K::Insert) {
    Stmt committed(db_, "SELECT 1 FROM " + quoteIdent(t.store) + " WHERE rowid = ?");
    Stmt who(db_, "SELECT SID FROM \"SYS.LOCK$\" WHERE \"OBJ#\" = ? AND RID = ?");
    Stmt take(db_, "INSERT INTO \"SYS.LOCK$\"(SID, \"OBJ#\", RID, LMODE, CTIME) VALUES(?, ?, ?, 6, ?) "
                    "ON CONFLICT DO NOTHING");
    std::string now = nowText();
    for (const auto& r : rows) {
      int64_t rid = r[0].i;
      who.reset();
      who.bind(1, t.id).bind(2, rid);
      if (who.step()) {
        int holder = static_cast<int>(who.getInt(0));
        if (holder != ctx_.sid) throw LockConflict{holder};
      }
      if (direct) continue;
      committed.reset();
      committed.bind(1, rid);
      if (!committed.step()) continue;
      take.reset();
      take.bind(1, int64_t(ctx_.sid)).bind(2, t.id).bind(3, rid).bind(4, now);
      take.run();
    }
  }
  if (!direct) {
    Stmt tm(db_, "INSERT INTO \"SYS.LOCK$\"(SID, \"OBJ#\", RID, LMODE, CTIME) VALUES(?, ?, NULL, 3, ?) "
                 "ON CONFLICT DO NOTHING");
    tm.bind(1, int64_t(ctx_.sid)).bind(2, t.id).bind(3, nowText());
    tm.run();
  }

  std::vector<int64_t> written;
  written.reserve(rows.size());
  std::string names, marks, sets;
  for (size_t k = 0; k < cols.size(); ++k) {
    names += (k ? ", " : "") + quoteIdent(cols[k].name);
    marks += k ? ", ?" : "?";
    sets += (k ? ", " : "") + quoteIdent(cols[k].name) + " = ?";
  }
  if (direct) {
    if (kind == K::Insert) {
      int64_t rid = allocateRowids(db_, t, static_cast<int64_t>(rows.size()));
      Stmt ins(db_, "INSERT INTO " + quoteIdent(t.store) + "(rowid, " + names + ") VALUES(?, " + marks + ")");
      for (const auto& r : rows) {
        ins.reset();
        written.push_back(rid);
        sqlite3_bind_int64(ins.raw(), 1, rid++);
        for (size_t k = 0; k < cols.size(); ++k) bindCell(ins.raw(), static_cast<int>(k) + 2, r[k]);
        ins.run();
      }
    } else if (kind == K::Update) {
      Stmt up(db_, "UPDATE " + quoteIdent(t.store) + " SET " + sets + " WHERE rowid = ?");
      for (const auto& r : rows) {
        up.reset();
        for (size_t k = 0; k < cols.size(); ++k) bindCell(up.raw(), static_cast<int>(k) + 1, r[k + 1]);
        sqlite3_bind_int64(up.raw(), static_cast<int>(cols.size()) + 1, r[0].i);
        up.run();
        written.push_back(r[0].i);
      }
    } else {
      Stmt del(db_, "DELETE FROM " + quoteIdent(t.store) + " WHERE rowid = ?");
      for (const auto& r : rows) {
        del.reset();
        sqlite3_bind_int64(del.raw(), 1, r[0].i);
        del.run();
        written.push_back(r[0].i);
      }
    }
    return written;
  }
  Overlay& o = s_.ensureOverlay(t, cols);
  Stmt committed(db_, "SELECT 1 FROM " + quoteIdent(t.store) + " WHERE rowid = ?");
  Stmt gone(db_, "INSERT OR IGNORE INTO temp." + quoteIdent(o.delTable) + "(rid) VALUES(?)");
  if (kind == K::Delete) {
    Stmt del(db_, "DELETE FROM temp." + quoteIdent(o.insTable) + " WHERE rid = ?");
    for (const auto& r : rows) {
      del.reset();
      sqlite3_bind_int64(del.raw(), 1, r[0].i);
      del.run();
      written.push_back(r[0].i);
      committed.reset();
      sqlite3_bind_int64(committed.raw(), 1, r[0].i);
      if (committed.step()) {
        gone.reset();
        sqlite3_bind_int64(gone.raw(), 1, r[0].i);
        gone.run();
      }
    }
    return written;
  }
  Stmt put(db_, "INSERT OR REPLACE INTO temp." + quoteIdent(o.insTable) + "(rid, " + names + ") VALUES(?, " + marks + ")");
  int64_t rid = kind == K::Insert ? allocateRowids(db_, t, static_cast<int64_t>(rows.size())) : 0;
  size_t first = kind == K::Update ? 1 : 0;
  for (const auto& r : rows) {
    int64_t id = first ? r[0].i : rid++;
    written.push_back(id);
    put.reset();
    sqlite3_bind_int64(put.raw(), 1, id);
    for (size_t k = 0; k < cols.size(); ++k) bindCell(put.raw(), static_cast<int>(k) + 2, r[k + first]);
    put.run();
    if (first) {
      committed.reset();
      sqlite3_bind_int64(committed.raw(), 1, id);
      if (committed.step()) {
        gone.reset();
        sqlite3_bind_int64(gone.raw(), 1, id);
        gone.run();
      }
    }
  }
  s_.checkUnique(t, cols, rows.size());
  return written;
}

Overlay& ServerSession::ensureOverlay(const ObjectInfo& table, const std::vector<ColumnInfo>& columns) {
  auto it = overlays_.find(table.id);
  if (it != overlays_.end()) return it->second;
  Overlay o;
  o.objectId = table.id;
  o.store = table.store;
  o.columns = columns;
  o.insTable = "ins$" + std::to_string(table.id);
  o.delTable = "del$" + std::to_string(table.id);
  std::string cols;
  for (const auto& c : columns) cols += ", " + quoteIdent(c.name) + " " + c.sqliteDecl();
  execSql(db_, "CREATE TEMP TABLE IF NOT EXISTS " + quoteIdent(o.insTable) + "(rid INTEGER PRIMARY KEY" + cols + ")");
  execSql(db_, "CREATE TEMP TABLE IF NOT EXISTS " + quoteIdent(o.delTable) + "(rid INTEGER PRIMARY KEY)");
  return overlays_.emplace(table.id, std::move(o)).first->second;
}

void ServerSession::dropOverlays() {
  for (const auto& [id, o] : overlays_) {
    sqlite3_exec(db_, ("DROP TABLE IF EXISTS temp." + quoteIdent(o.insTable)).c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db_, ("DROP TABLE IF EXISTS temp." + quoteIdent(o.delTable)).c_str(), nullptr, nullptr, nullptr);
  }
  overlays_.clear();
  for (const auto& sp : savepoints_) {
    (void)sp;
  }
  savepoints_.clear();
}

bool ServerSession::extensionsPending() const {
  for (const auto& [key, e] : extensions_)
    if (e->pending()) return true;
  return false;
}

SessionExtension* ServerSession::extension(const std::string& key) const {
  auto it = extensions_.find(key);
  return it == extensions_.end() ? nullptr : it->second.get();
}

SessionExtension& ServerSession::setExtension(const std::string& key, std::unique_ptr<SessionExtension> e) {
  return *(extensions_[key] = std::move(e));
}

const Overlay* ServerSession::overlay(int64_t objectId) const {
  auto it = overlays_.find(objectId);
  return it == overlays_.end() ? nullptr : &it->second;
}

bool ServerSession::tableLockedByOthers(int64_t objectId) {
  instance_->cleanDeadSessions(db_);
  Stmt s(db_, "SELECT 1 FROM \"SYS.LOCK$\" WHERE \"OBJ#\" = ? AND SID <> ? LIMIT 1");
  s.bind(1, objectId).bind(2, int64_t(ctx_.sid));
  return s.step();
}

int64_t ServerSession::runDml(const sql::Statement& st, std::vector<Param>& params) {
  detachCursors();
  lastInsertRowid_.clear();
  sql::Translator tr(*this, &params, st.bindCount);
  sql::DmlPlan plan = st.kind == sql::StatementKind::Insert   ? tr.translateInsert(st)
                      : st.kind == sql::StatementKind::Update ? tr.translateUpdate(st)
                                                              : tr.translateDelete(st);
  const bool direct = autoCommit_ && callDepth_ <= 1 && overlays_.empty();
  const ObjectInfo& t = plan.table;
  const auto& cols = plan.columns;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitTimeout());
  // while waiting for another session's row, the registry shows whom we wait for
  bool waiting = false;
  struct EndWait {
    ServerSession& s;
    bool& waiting;
    ~EndWait() {
      if (!waiting) return;
      try {
        s.noteWait(0, 0);
      } catch (...) {
        // the registry row is cleaned with the session
      }
    }
  } endWait{*this, waiting};
  for (;;) {
    // a failed statement rolls back the overlay tables it created
    std::set<int64_t> before;
    for (const auto& [id, o] : overlays_) before.insert(id);
    struct Forget {
      ServerSession& s;
      std::set<int64_t>& before;
      bool done = false;
      ~Forget() {
        if (done) return;
        std::erase_if(s.overlays_, [&](const auto& kv) { return !before.count(kv.first); });
      }
    } forget{*this, before};
    try {
      WriteTxn txn(db_);
      // rows to write
      std::vector<std::vector<Cell>> rows;
      {
        sqlite3_stmt* q = nullptr;
        int rc = sqlite3_prepare_v2(db_, plan.select.c_str(), -1, &q, nullptr);
        if (rc != SQLITE_OK) {
          sqlite3_finalize(q);
          throwSqlite(db_, rc, plan.select);
        }
        Stmt holder(db_, "SELECT 1");
        struct Fin {
          sqlite3_stmt* s;
          ~Fin() { sqlite3_finalize(s); }
        } fin{q};
        bindStatementParams(q, params, st.bindCount);
        int ncol = sqlite3_column_count(q);
        for (;;) {
          rc = sqlite3_step(q);
          if (rc == SQLITE_DONE) break;
          if (rc != SQLITE_ROW) throwSqlite(db_, rc);
          std::vector<Cell> row;
          row.reserve(static_cast<size_t>(ncol));
          for (int c = 0; c < ncol; ++c) row.push_back(readCell(q, c));
          rows.push_back(std::move(row));
        }
      }
      if (st.kind != sql::StatementKind::Delete)
        for (auto& r : rows) checkRow(r, st.kind == sql::StatementKind::Update ? 1 : 0, t, cols, st.kind == sql::StatementKind::Update);

      if (const RowCheck* check = rowCheck(); check && !rows.empty()) {
        std::vector<RowChange> changes;
        changes.reserve(rows.size());
        size_t first = st.kind == sql::StatementKind::Insert ? 0 : 1;
        for (const auto& r : rows) {
          RowChange ch;
          ch.kind = st.kind == sql::StatementKind::Insert   ? RowChange::Kind::Insert
                    : st.kind == sql::StatementKind::Update ? RowChange::Kind::Update
                                                            : RowChange::Kind::Delete;
          if (first) ch.rowid = r[0].i;
          if (st.kind != sql::StatementKind::Delete)
            for (size_t k = 0; k < cols.size(); ++k) ch.newValues.push_back(cellValue(r[k + first], cols[k]));
          changes.push_back(std::move(ch));
        }
        (*check)(*this, t, cols, changes);
      }

      DmlRunner runner(*this, direct);
      runner.apply(t, cols, kindOf(st.kind), rows);
      txn.commit();
      // A single-row INSERT names its row, as the client reads it back.
      if (st.kind == sql::StatementKind::Insert && runner.written().size() == 1)
        lastInsertRowid_ = formatRowid(t.id, runner.written().front());
      forget.done = true;
      return static_cast<int64_t>(rows.size());
    } catch (const LockConflict& c) {
      if (!instance_->sessionAlive(db_, c.holder)) {
        instance_->cleanDeadSessions(db_);
        continue;
      }
      if (!waiting) {
        noteWait(t.id, c.holder);
        waiting = true;
      }
      if (std::chrono::steady_clock::now() >= deadline)
        throw OraError(54, "resource busy and acquire with NOWAIT specified or timeout expired");
      if (cancelled_) throw OraError(1013, "user requested cancel of current operation");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      checkAlive();
    }
  }
}

// Unique keys over what the session now sees (its pending rows and the
// committed ones), so a duplicate fails at once, as in Oracle, and not at
// COMMIT.
void ServerSession::checkUnique(const ObjectInfo& t, const std::vector<ColumnInfo>& cols, size_t changed) {
  const Overlay* o = overlay(t.id);
  if (!o) return;
  (void)cols;
  (void)changed;
  for (const auto& [index, keyCols] : uniqueIndexes(db_, t.store)) {
    std::string list, notNull;
    for (const auto& c : keyCols) {
      list += (list.empty() ? "" : ", ") + quoteIdent(c);
      notNull += std::string(notNull.empty() ? "" : " OR ") + quoteIdent(c) + " IS NOT NULL";
    }
    std::string merged = "(SELECT " + list + " FROM " + quoteIdent(t.store) + " WHERE rowid NOT IN (SELECT rid FROM temp." +
                         quoteIdent(o->delTable) + ") UNION ALL SELECT " + list + " FROM temp." + quoteIdent(o->insTable) + ")";
    // the pending rows' keys, looked up among all rows
    std::string sql = "SELECT 1 FROM (SELECT " + list + " FROM temp." + quoteIdent(o->insTable) + ") p WHERE (" + notNull + ") AND (SELECT count(*) FROM " + merged +
                      " m WHERE ";
    std::string match;
    for (const auto& c : keyCols) match += std::string(match.empty() ? "" : " AND ") + "m." + quoteIdent(c) + " IS p." + quoteIdent(c);
    sql += match + ") > 1 LIMIT 1";
    (void)index;
    Stmt q(db_, sql);
    if (q.step()) throw OraError(1, "unique constraint (" + uniqueConstraintName(db_, t.store, keyCols) + ") violated");
  }
}

void ServerSession::noteWait(int64_t objectId, int holder) {
  std::lock_guard<std::mutex> g(instance_->adminMutex());
  Stmt s(instance_->admin(), "UPDATE \"SYS.SESSION$\" SET \"WAIT_OBJ#\" = ?, BLOCKER_SID = ?, STATUS = ? WHERE SID = ?");
  if (objectId) s.bind(1, objectId).bind(2, int64_t(holder)).bind(3, "ACTIVE");
  else s.bindNull(1).bindNull(2).bind(3, "INACTIVE");
  s.bind(4, int64_t(ctx_.sid));
  s.run();
}

// ---- transaction end -------------------------------------------------------

void ServerSession::commitWork() {
  for (auto& [name, remote] : links_)
    if (remote->isOpen() && remote->inTransaction()) remote->commit();
  if (overlays_.empty() && !extensionsPending()) {
    if (lockedForUpdate_) releaseLocks();
    lockedForUpdate_ = false;
    clearTransactionTemporaries();
    return;
  }
  detachCursors();
  {
    WriteTxn txn(db_);
    for (const auto& [id, o] : overlays_) {
      std::string cols;
      for (const auto& c : o.columns) cols += ", " + quoteIdent(c.name);
      execSql(db_, "DELETE FROM " + quoteIdent(o.store) + " WHERE rowid IN (SELECT rid FROM temp." +
                       quoteIdent(o.delTable) + ")");
      execSql(db_, "INSERT INTO " + quoteIdent(o.store) + "(rowid" + cols + ") SELECT rid" + cols + " FROM temp." +
                       quoteIdent(o.insTable));
    }
    for (auto& [key, e] : extensions_) e->apply(db_);
    Stmt s(db_, "DELETE FROM \"SYS.LOCK$\" WHERE SID = ?");
    s.bind(1, int64_t(ctx_.sid));
    s.run();
    txn.commit();
  }
  lockedForUpdate_ = false;
  dropOverlays();
  for (auto& [key, e] : extensions_) e->ended(true);
  clearTransactionTemporaries();
}

void ServerSession::rollbackWork() {
  for (auto& [name, remote] : links_)
    if (remote->isOpen() && remote->inTransaction()) remote->rollback();
  bool had = !overlays_.empty() || lockedForUpdate_;
  // Open cursors are read to their end only when there is something to undo
  // under them: a rollback of nothing leaves a large result paged lazily.
  if (had) detachCursors();
  dropOverlays();
  for (auto& [key, e] : extensions_) e->ended(false);
  lockedForUpdate_ = false;
  if (had) releaseLocks();
}

void ServerSession::commit() {
  SessionContextScope scope(&ctx_);
  checkAlive();
  commitWork();
}

void ServerSession::rollback() {
  SessionContextScope scope(&ctx_);
  checkAlive();
  rollbackWork();
}

void ServerSession::savepoint(const std::string& name) {
  detachCursors();
  int k = ++savepointSeq_;
  for (const auto& [id, o] : overlays_) {
    std::string p = "sp" + std::to_string(k) + "$";
    execSql(db_, "CREATE TEMP TABLE " + quoteIdent(p + o.insTable) + " AS SELECT * FROM temp." + quoteIdent(o.insTable));
    execSql(db_, "CREATE TEMP TABLE " + quoteIdent(p + o.delTable) + " AS SELECT * FROM temp." + quoteIdent(o.delTable));
  }
  std::erase_if(savepoints_, [&](const auto& sp) { return sp.first == name; });
  savepoints_.emplace_back(name, k);
  spTables_[k] = std::set<int64_t>();
  for (const auto& [id, o] : overlays_) spTables_[k].insert(id);
  for (auto& [key, e] : extensions_) e->savepoint(k);
}

void ServerSession::rollbackTo(const std::string& name) {
  detachCursors();
  auto it = std::find_if(savepoints_.begin(), savepoints_.end(), [&](const auto& sp) { return sp.first == name; });
  if (it == savepoints_.end()) throw OraError(1086, "savepoint '" + name + "' never established in this session or is invalid");
  int k = it->second;
  std::string p = "sp" + std::to_string(k) + "$";
  for (auto o = overlays_.begin(); o != overlays_.end();) {
    if (!spTables_[k].count(o->first)) {
      execSql(db_, "DELETE FROM temp." + quoteIdent(o->second.insTable));
      execSql(db_, "DELETE FROM temp." + quoteIdent(o->second.delTable));
    } else {
      execSql(db_, "DELETE FROM temp." + quoteIdent(o->second.insTable));
      execSql(db_, "INSERT INTO temp." + quoteIdent(o->second.insTable) + " SELECT * FROM temp." +
                       quoteIdent(p + o->second.insTable));
      execSql(db_, "DELETE FROM temp." + quoteIdent(o->second.delTable));
      execSql(db_, "INSERT INTO temp." + quoteIdent(o->second.delTable) + " SELECT * FROM temp." +
                       quoteIdent(p + o->second.delTable));
    }
    ++o;
  }
  savepoints_.erase(std::next(it), savepoints_.end());
  for (auto& [key, e] : extensions_) e->rollbackTo(k);
}

// ---- sequences -------------------------------------------------------------------

static bool sameSequence(const SequenceInfo& a, const SequenceInfo& b) {
  return a.increment == b.increment && a.minValue == b.minValue && a.maxValue == b.maxValue && a.cycle == b.cycle &&
         a.cache == b.cache && a.lastNumber == b.lastNumber;
}

int64_t ServerSession::nextValue(int64_t sequenceId) {
  // Inside this session's own write (a DML taking NEXTVAL per row) the
  // instance's connection would wait on our lock: take the number in the
  // statement's transaction, which the statement commits whatever the
  // session's transaction does later. Such a number is never cached: a
  // failed statement gives it back with its rows.
  const bool own = sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE;
  std::unique_lock<std::mutex> g(instance_->adminMutex(), std::defer_lock);
  if (!own) g.lock();
  sqlite3* a = own ? db_ : instance_->admin();
  std::optional<WriteTxn> txn;
  if (!own) txn.emplace(a);  // holds the write lock before the cache's mutex
  Catalog c(a);
  auto q = c.sequence(sequenceId);
  if (!q) throw OraError(2289, "sequence does not exist");
  std::lock_guard<std::mutex> sg(instance_->sequenceMutex());
  auto& caches = instance_->sequenceCaches();
  if (auto it = caches.find(sequenceId); it != caches.end()) {
    if (it->second.left > 0 && sameSequence(it->second.info, *q)) {
      int64_t v = it->second.next;
      it->second.next += q->increment;
      --it->second.left;
      currval_[sequenceId] = v;
      return v;
    }
    caches.erase(it);
  }
  int64_t v = q->lastNumber;
  long double maxV = std::strtold(q->maxValue.c_str(), nullptr);
  long double minV = std::strtold(q->minValue.c_str(), nullptr);
  if ((q->increment > 0 && static_cast<long double>(v) > maxV) || (q->increment < 0 && static_cast<long double>(v) < minV)) {
    if (!q->cycle) {
      auto obj = c.findObjectById(sequenceId);
      throw OraError(8004, "sequence " + (obj ? obj->name : std::string()) + ".NEXTVAL exceeds " +
                               (q->increment > 0 ? "MAXVALUE" : "MINVALUE") + " and cannot be instantiated");
    }
    v = q->increment > 0 ? static_cast<int64_t>(minV) : static_cast<int64_t>(maxV);
  }
  // CACHE n takes n numbers at once, none past the limit
  int64_t n = 1;
  if (!own && q->cache > 1) {
    long double room = q->increment > 0 ? (maxV - static_cast<long double>(v)) / static_cast<long double>(q->increment)
                                        : (static_cast<long double>(v) - minV) / static_cast<long double>(-q->increment);
    n = room + 1 < static_cast<long double>(q->cache) ? static_cast<int64_t>(room) + 1 : q->cache;
  }
  int64_t highwater = v + q->increment * n;
  Stmt u(a, "UPDATE \"SYS.SEQ$\" SET HIGHWATER = ? WHERE \"OBJ#\" = ?");
  u.bind(1, highwater).bind(2, sequenceId);
  u.run();
  if (txn) txn->commit();
  if (n > 1) {
    Instance::SequenceCache cache;
    cache.info = *q;
    cache.info.lastNumber = highwater;
    cache.next = v + q->increment;
    cache.left = n - 1;
    caches[sequenceId] = cache;
  }
  currval_[sequenceId] = v;
  return v;
}

int64_t ServerSession::rowNextValue(int64_t sequenceId, int64_t statement, int occurrence) {
  const uint64_t bit = uint64_t(1) << (occurrence & 63);
  RowNumber& r = rowNumbers_[sequenceId];
  if (r.statement != statement || (r.used & bit)) r = RowNumber{statement, nextValue(sequenceId), 0};
  r.used |= bit;
  return r.value;
}

int64_t ServerSession::currentValue(int64_t sequenceId) {
  auto it = currval_.find(sequenceId);
  if (it == currval_.end()) {
    auto obj = catalog_.findObjectById(sequenceId);
    throw OraError(8002, "sequence " + (obj ? obj->name : std::string()) + ".CURRVAL is not yet defined in this session");
  }
  return it->second;
}

}  // namespace tarvik::server
