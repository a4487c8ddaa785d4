// ALTER TABLE ... PARTITION: partitions added, dropped, emptied, split,
// merged, exchanged with a table, moved and renamed. A partition's rows are
// those its key puts there (partition_rows.h), so new bounds move no rows:
// dropping or emptying a partition deletes its rows, an exchange swaps
// them with the other table's. LOCAL indexes get the same partitions; the
// table's other indexes become UNUSABLE when rows went or moved, unless the
// statement says UPDATE GLOBAL INDEXES.

#include <algorithm>

#include "server/ddl/alter_table.h"
#include "server/ddl/partition_rows.h"
#include "server/ddl/table_def.h"
#include "server/ddl/table_ops.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

namespace {

using K = PartitionChange::Kind;

void parseIndexClauses(DdlParser& p, PartitionChange& ch) {
  for (;;) {
    if (p.acceptWord("UPDATE")) {
      if (p.acceptWord("GLOBAL")) {
        p.expectWord("INDEXES");
        ch.updateGlobal = true;
      } else {
        p.expectWord("INDEXES");
        ch.updateGlobal = ch.updateLocal = true;
        if (p.p.peekOp("(")) p.parenthesized();
      }
    } else if (p.acceptWord("INVALIDATE")) {
      p.expectWord("GLOBAL");
      p.expectWord("INDEXES");
    } else {
      return;
    }
  }
}

bool atClauseEnd(DdlParser& p, size_t ahead) {
  return p.p.peek(ahead).kind == sql::TokenKind::End || p.peekWord("UPDATE", ahead) ||
         p.peekWord("INVALIDATE", ahead);
}

// PARTITION or SUBPARTITION, then the name.
std::string partitionWord(DdlParser& p, PartitionChange& ch) {
  ch.sub = p.acceptWord("SUBPARTITION");
  if (!ch.sub) p.expectWord("PARTITION");
  return p.p.parseName();
}

// ---- the dictionary's rows of one partitioned object (table or index) ----

struct PartOwner {
  std::string owner, name, type;  // type TABLE or INDEX
  Storage defaults;
  int64_t subCount = 0;
};

PartOwner partOwner(Context& c, const std::string& owner, const std::string& name, const std::string& type) {
  PartOwner o{owner, name, type, {}, 0};
  Stmt st(c.db, "SELECT def_tablespace_name, def_subpartition_count FROM dd_part_object WHERE owner = ?1 AND "
                "name = ?2 AND object_type = ?3");
  st.bind(1, owner).bind(2, name).bind(3, type);
  if (st.step()) {
    if (!st.isNull(0)) o.defaults.tablespace = st.getText(0);
    o.subCount = st.getInt(1);
  }
  if (!o.defaults.tablespace) o.defaults.tablespace = c.defaultTablespace(owner);
  return o;
}

// The LOCAL indexes of a table, whose partitions follow the table's.
std::vector<PartOwner> localIndexes(Context& c, const ObjectInfo& t) {
  std::vector<std::pair<std::string, std::string>> names;
  Stmt st(c.db, "SELECT p.owner, p.name FROM dd_part_object p JOIN dd_index i ON i.owner = p.owner AND "
                "i.index_name = p.name WHERE p.object_type = 'INDEX' AND p.locality = 'LOCAL' AND i.table_owner = ?1 "
                "AND i.table_name = ?2");
  st.bind(1, t.owner).bind(2, t.name);
  while (st.step()) names.emplace_back(st.getText(0), st.getText(1));
  std::vector<PartOwner> out;
  for (const auto& [owner, name] : names) out.push_back(partOwner(c, owner, name, "INDEX"));
  return out;
}

std::string ownerId(Context& c, const std::string& owner) {
  auto u = c.catalog.findUser(owner);
  return std::to_string(u ? u->id : 0);
}

void dropPartObjects(Context& c, const PartOwner& o, const std::string& type, const std::string& subname) {
  auto ids = texts(c, "SELECT \"OBJ#\" FROM \"SYS.OBJ$\" WHERE \"OWNER#\" = ?1 AND NAME = ?2 AND TYPE = ?3 AND "
                      "SUBNAME = ?4", {ownerId(c, o.owner), o.name, o.type + " " + type, subname});
  for (const auto& id : ids) c.catalog.dropObject(std::stoll(id));
}

int positionOf(Context& c, const PartOwner& o, const std::string& part) {
  auto pos = texts(c, "SELECT position FROM dd_partition WHERE owner = ?1 AND object_name = ?2 AND object_type = ?3 "
                      "AND partition_name = ?4 AND subpartition_name IS NULL", {o.owner, o.name, o.type, part});
  return pos.empty() ? 0 : std::stoi(pos[0]);
}

void removePartition(Context& c, const PartOwner& o, const std::string& part) {
  const int pos = positionOf(c, o, part);
  if (!pos) return;
  auto subs = texts(c, "SELECT subpartition_name FROM dd_partition WHERE owner = ?1 AND object_name = ?2 AND "
                       "object_type = ?3 AND partition_name = ?4 AND subpartition_name IS NOT NULL",
                    {o.owner, o.name, o.type, part});
  exec(c, "DELETE FROM dd_partition WHERE owner = ?1 AND object_name = ?2 AND object_type = ?3 AND partition_name = ?4",
       {o.owner, o.name, o.type, part});
  exec(c, "UPDATE dd_partition SET position = position - 1 WHERE owner = ?1 AND object_name = ?2 AND "
          "object_type = ?3 AND position > ?4", {o.owner, o.name, o.type, std::to_string(pos)});
  dropPartObjects(c, o, "PARTITION", part);
  for (const auto& s : subs) dropPartObjects(c, o, "SUBPARTITION", s);
}

void insertPartition(Context& c, const PartOwner& o, const PartitionDef& d, int pos) {
  exec(c, "UPDATE dd_partition SET position = position + 1 WHERE owner = ?1 AND object_name = ?2 AND "
          "object_type = ?3 AND position >= ?4", {o.owner, o.name, o.type, std::to_string(pos)});
  storeOnePartition(c, o.owner, o.name, o.type, o.defaults, d, pos, o.subCount);
}

// Subpartitions like those of `part`, under new system names.
std::vector<PartitionDef> subpartitionsLike(Context& c, const PartOwner& o, const std::string& part) {
  std::vector<PartitionDef> out;
  if (o.subCount > 0) return out;  // the default count makes them
  Stmt st(c.db, "SELECT high_value FROM dd_partition WHERE owner = ?1 AND object_name = ?2 AND object_type = ?3 AND "
                "partition_name = ?4 AND subpartition_name IS NOT NULL ORDER BY subposition");
  st.bind(1, o.owner).bind(2, o.name).bind(3, o.type).bind(4, part);
  while (st.step()) out.push_back({c.systemName("SYS_SUBP"), st.isNull(0) ? "" : st.getText(0), {}, {}});
  return out;
}

std::string highValueOf(Context& c, const PartOwner& o, const std::string& part) {
  auto v = texts(c, "SELECT coalesce(high_value, '') FROM dd_partition WHERE owner = ?1 AND object_name = ?2 AND "
                    "object_type = ?3 AND partition_name = ?4 AND subpartition_name IS NULL",
                 {o.owner, o.name, o.type, part});
  return v.empty() ? std::string() : v[0];
}

// ---- the work of one statement --------------------------------------------

struct Work {
  Context& c;
  Alteration& a;
  const PartitionChange& ch;
  PartScheme scheme;
  PartOwner table;
  std::vector<PartOwner> locals;

  const ObjectInfo& t() const { return a.table; }

  PartPlace find(const std::string& name) const { return findPartition(scheme, name, ch.sub); }
  std::string condition(const PartPlace& p) const {
    return partitionCondition(scheme, static_cast<size_t>(p.part), p.sub);
  }
  bool hasRows(const PartPlace& p) const {
    return exists(c, "SELECT 1 FROM " + quoteIdent(t().store) + " WHERE " + condition(p) + " LIMIT 1", {});
  }
  void requireRangeOrList() const {
    if (scheme.type == "HASH")
      throw OraError(14255, "table is not partitioned by Range, List, Composite Range or Composite List method");
  }
  // A name no other partition has (`except` may be reused).
  std::string newName(const std::string& wanted, const std::vector<std::string>& except) const {
    if (wanted.empty()) return c.systemName("SYS_P");
    for (const auto& p : scheme.parts)
      if (p.name == wanted && std::find(except.begin(), except.end(), wanted) == except.end())
        throw OraError(14082, "new partition name must differ from that of any other partition of the object");
    return wanted;
  }
  // Other indexes than the LOCAL ones lose track of the rows that went.
  void rowsChanged() const {
    if (ch.updateGlobal) return;
    exec(c, "UPDATE dd_index SET status = 'UNUSABLE' WHERE table_owner = ?1 AND table_name = ?2 AND partitioned = 'NO'",
         {t().owner, t().name});
  }
  // Emptying a parent's partition would leave children without keys.
  void refuseParentOfForeignKeys() const {
    if (exists(c, "SELECT 1 FROM dd_constraint f JOIN dd_constraint k ON k.owner = f.r_owner AND k.constraint_name = "
                  "f.r_constraint_name WHERE f.constraint_type = 'R' AND f.status = 'ENABLED' AND f.constraint_name "
                  "NOT LIKE 'BIN$%' AND k.owner = ?1 AND k.table_name = ?2 AND NOT (f.owner = ?1 AND f.table_name = ?2)",
               {t().owner, t().name}))
      throw OraError(2266, "unique/primary keys in table referenced by enabled foreign keys");
  }
  // The same change on the table and on each LOCAL index.
  template <typename F>
  void everywhere(F f) const {
    f(table);
    for (const auto& ix : locals) f(ix);
  }
};

std::string valueText(const Work& w, const PartBound& b) {
  if (b.kind == PartBound::Kind::Null) return "NULL";
  if (b.kind == PartBound::Kind::Default) return "DEFAULT";
  (void)w;
  switch (b.cell.type) {
    case SQLITE_INTEGER: return std::to_string(b.cell.i);
    default: return "'" + b.cell.s + "'";
  }
}

void addPartition(Work& w) {
  if (w.ch.sub) throw OraError(14006, "invalid partition name");
  PartitionDef d = w.ch.def;
  const std::string& type = w.scheme.type;
  if (type == "HASH" && !d.highValue.empty()) throw OraError(14017, "partition bound list contains too many elements");
  if (type != "HASH" && d.highValue.empty()) throw OraError(14019, "partition bound element must be one of: string, datetime or interval literal, number, or MAXVALUE");
  for (const auto& p : w.scheme.parts)
    if (p.name == d.name) throw OraError(14013, "duplicate partition name");
  d.name = w.newName(d.name, {});
  if (type == "RANGE" && !w.scheme.parts.empty()) {
    auto bound = evaluateBounds(w.c.session, w.scheme, d.highValue, false);
    if (bound.empty() || compareRangeBounds(w.scheme.parts.back().bounds.at(0), bound[0]) >= 0)
      throw OraError(14074, "partition bound must collate higher than that of the last partition");
  }
  if (type == "LIST") {
    auto values = evaluateBounds(w.c.session, w.scheme, d.highValue, false);
    for (const auto& p : w.scheme.parts)
      for (const auto& v : p.bounds)
        if (!v.empty() && v[0].kind == PartBound::Kind::Default)
          throw OraError(14323, "cannot add partition when DEFAULT partition exists");
    for (const auto& nv : values)
      for (const auto& p : w.scheme.parts)
        for (const auto& v : p.bounds)
          if (!v.empty() && !nv.empty() && sameListValue(v[0], nv[0]))
            throw OraError(14312, "Value " + valueText(w, nv[0]) + " already exists in partition " + p.name);
  }
  // a new HASH partition takes over some rows of one other
  if (type == "HASH" && !w.scheme.parts.empty() && exists(w.c, "SELECT 1 FROM " + quoteIdent(w.t().store) + " LIMIT 1", {}))
    w.rowsChanged();
  if (w.scheme.subType != "NONE" && d.subpartitions.empty() && !w.scheme.parts.empty())
    d.subpartitions = subpartitionsLike(w.c, w.table, w.scheme.parts.back().name);
  const int pos = static_cast<int>(w.scheme.parts.size()) + 1;
  w.everywhere([&](const PartOwner& o) {
    PartitionDef own = d;
    if (o.type == "INDEX") {
      own.storage = {};
      for (auto& s : own.subpartitions) s.name = w.c.systemName("SYS_SUBP");
    }
    insertPartition(w.c, o, own, pos);
  });
}

void dropPartition(Work& w) {
  if (w.ch.sub) throw OraError(14006, "invalid partition name");
  w.requireRangeOrList();
  PartPlace p = w.find(w.ch.names[0]);
  if (w.scheme.parts.size() == 1) throw OraError(14083, "cannot drop the only partition of a partitioned table");
  if (w.hasRows(p)) {
    w.refuseParentOfForeignKeys();
    execSql(w.c.db, "DELETE FROM " + quoteIdent(w.t().store) + " WHERE " + w.condition(p));
    w.rowsChanged();
  }
  w.everywhere([&](const PartOwner& o) { removePartition(w.c, o, w.ch.names[0]); });
}

void truncatePartition(Work& w) {
  PartPlace p = w.find(w.ch.names[0]);
  if (!w.hasRows(p)) return;
  w.refuseParentOfForeignKeys();
  execSql(w.c.db, "DELETE FROM " + quoteIdent(w.t().store) + " WHERE " + w.condition(p));
  w.rowsChanged();
}

void splitPartition(Work& w) {
  if (w.ch.sub) throw OraError(14006, "invalid partition name");
  w.requireRangeOrList();
  const std::string& old = w.ch.names[0];
  PartPlace p = w.find(old);
  const PartNode& node = w.scheme.parts[static_cast<size_t>(p.part)];
  PartitionDef first = w.ch.into.size() > 0 ? w.ch.into[0] : PartitionDef{};
  PartitionDef second = w.ch.into.size() > 1 ? w.ch.into[1] : PartitionDef{};
  first.name = w.newName(first.name, {old});
  second.name = w.newName(second.name, {old});
  if (first.name == second.name) throw OraError(14082, "new partition name must differ from that of any other partition of the object");
  first.highValue = w.ch.splitBound;
  const std::string oldHigh = highValueOf(w.c, w.table, old);
  if (w.scheme.type == "RANGE") {
    auto at = evaluateBounds(w.c.session, w.scheme, w.ch.splitBound, false);
    const bool aboveLower = p.part == 0 || compareRangeBounds(at.at(0), w.scheme.parts[static_cast<size_t>(p.part) - 1].bounds.at(0)) > 0;
    if (at.empty() || !aboveLower || compareRangeBounds(at[0], node.bounds.at(0)) >= 0)
      throw OraError(14080, "partition cannot be split along the specified high bound");
    second.highValue = oldHigh;
  } else {
    auto values = evaluateBounds(w.c.session, w.scheme, w.ch.splitBound, false);
    const bool isDefault = !node.bounds.empty() && !node.bounds[0].empty() &&
                           node.bounds[0][0].kind == PartBound::Kind::Default;
    std::vector<bool> taken(node.bounds.size(), false);
    for (const auto& v : values) {
      bool found = false;
      for (size_t i = 0; i < node.bounds.size(); ++i)
        if (!node.bounds[i].empty() && !v.empty() && sameListValue(node.bounds[i][0], v[0])) found = taken[i] = true;
      if (!found && !isDefault)
        throw OraError(14313, "Value " + valueText(w, v.at(0)) + " does not exist in partition " + old);
      if (!found)
        for (const auto& other : w.scheme.parts)
          for (const auto& ov : other.bounds)
            if (!ov.empty() && sameListValue(ov[0], v.at(0)))
              throw OraError(14312, "Value " + valueText(w, v[0]) + " already exists in partition " + other.name);
    }
    if (isDefault) {
      second.highValue = "DEFAULT";
    } else {
      std::vector<std::string> items = boundItems(oldHigh);
      std::string rest;
      for (size_t i = 0; i < items.size() && i < taken.size(); ++i)
        if (!taken[i]) rest += (rest.empty() ? "" : ", ") + items[i];
      if (rest.empty()) throw OraError(14314, "resulting List partition(s) must contain atleast 1 value");
      second.highValue = rest;
    }
  }
  bool rows = w.hasRows(p);
  const int pos = p.part + 1;
  if (w.scheme.subType != "NONE") {
    if (first.subpartitions.empty()) first.subpartitions = subpartitionsLike(w.c, w.table, old);
    if (second.subpartitions.empty()) second.subpartitions = subpartitionsLike(w.c, w.table, old);
  }
  w.everywhere([&](const PartOwner& o) {
    removePartition(w.c, o, old);
    PartitionDef a = first, b = second;
    if (o.type == "INDEX") {
      a.storage = b.storage = {};
      for (auto* d : {&a, &b})
        for (auto& s : d->subpartitions) s.name = w.c.systemName("SYS_SUBP");
    }
    insertPartition(w.c, o, a, pos);
    insertPartition(w.c, o, b, pos + 1);
  });
  if (rows) w.rowsChanged();
}

void mergePartitions(Work& w) {
  if (w.ch.sub) throw OraError(14006, "invalid partition name");
  w.requireRangeOrList();
  PartPlace x = w.find(w.ch.names[0]), y = w.find(w.ch.names[1]);
  if (x.part == y.part) throw OraError(14274, "partitions being merged are not adjacent");
  if (x.part > y.part) std::swap(x, y);
  const std::string lower = w.scheme.parts[static_cast<size_t>(x.part)].name;
  const std::string higher = w.scheme.parts[static_cast<size_t>(y.part)].name;
  if (w.scheme.type == "RANGE" && y.part != x.part + 1) throw OraError(14274, "partitions being merged are not adjacent");
  PartitionDef merged = w.ch.def;
  merged.name = w.newName(merged.name, {lower, higher});
  if (w.scheme.type == "RANGE") {
    merged.highValue = highValueOf(w.c, w.table, higher);
  } else {
    std::string a = highValueOf(w.c, w.table, lower), b = highValueOf(w.c, w.table, higher);
    merged.highValue = upper(a) == "DEFAULT" || upper(b) == "DEFAULT" ? "DEFAULT" : a + ", " + b;
  }
  bool rows = w.hasRows(x) || w.hasRows(y);
  if (w.scheme.subType != "NONE" && merged.subpartitions.empty())
    merged.subpartitions = subpartitionsLike(w.c, w.table, lower);
  w.everywhere([&](const PartOwner& o) {
    removePartition(w.c, o, higher);
    removePartition(w.c, o, lower);
    PartitionDef own = merged;
    if (o.type == "INDEX") {
      own.storage = {};
      for (auto& s : own.subpartitions) s.name = w.c.systemName("SYS_SUBP");
    }
    insertPartition(w.c, o, own, x.part + 1);
  });
  if (rows) w.rowsChanged();
}

void exchangePartition(Work& w) {
  PartPlace p = w.find(w.ch.names[0]);
  if (!w.ch.sub && w.scheme.subType != "NONE")
    throw OraError(14292, "Partitioning type of table must match subpartitioning type of composite partition");
  const ObjectInfo other = tableToChange(w.c, w.ch.exchangeTable, "ALTER ANY TABLE");
  if (other.id == w.t().id || other.temporary || other.store.empty() || partitionScheme(w.c.session, other))
    throw OraError(14095, "ALTER TABLE EXCHANGE requires a non-partitioned, non-clustered table");
  w.c.rowsChanged.insert(other.id);
  auto mine = w.scheme.columns;
  auto theirs = w.c.catalog.columns(other.id);
  if (mine.size() != theirs.size())
    throw OraError(14096, "tables in ALTER TABLE EXCHANGE PARTITION must have the same number of columns");
  for (size_t i = 0; i < mine.size(); ++i)
    if (mine[i].dataType != theirs[i].dataType || mine[i].length != theirs[i].length ||
        mine[i].precision != theirs[i].precision || mine[i].scale != theirs[i].scale)
      throw OraError(14097, "column type or size mismatch in ALTER TABLE EXCHANGE PARTITION");
  std::string mineList, theirList;
  for (size_t i = 0; i < mine.size(); ++i) {
    mineList += (i ? ", " : "") + quoteStore(mine[i].name);
    theirList += (i ? ", " : "") + quoteStore(theirs[i].name);
  }
  // every row of the other table must belong to the partition: a row here
  // is always where its key puts it, so WITHOUT VALIDATION checks as well
  {
    Stmt rows(w.c.db, "SELECT " + theirList + " FROM " + quoteIdent(other.store));
    while (rows.step()) {
      dml::Row r;
      for (int k = 0; k < static_cast<int>(theirs.size()); ++k) r.push_back(dml::readCell(rows.raw(), k));
      PartPlace q = placeRow(w.scheme, r, 0);
      if (q.part != p.part || (w.ch.sub && q.sub != p.sub))
        throw OraError(14099, "all rows in table do not qualify for specified partition");
    }
  }
  const std::string cond = w.condition(p);
  const bool rows = w.hasRows(p) || exists(w.c, "SELECT 1 FROM " + quoteIdent(other.store) + " LIMIT 1", {});
  if (!rows) return;
  execSql(w.c.db, "DROP TABLE IF EXISTS temp.\"ORA$EXCHANGE\"");
  execSql(w.c.db, "CREATE TEMP TABLE \"ORA$EXCHANGE\" AS SELECT " + mineList + " FROM " + quoteIdent(w.t().store) +
                      " WHERE " + cond);
  execSql(w.c.db, "DELETE FROM " + quoteIdent(w.t().store) + " WHERE " + cond);
  auto moveRows = [&](const ObjectInfo& to, const std::string& toList, const std::string& from,
                      const std::string& fromList) {
    auto n = texts(w.c, "SELECT count(*) FROM " + from, {});
    int64_t count = n.empty() ? 0 : std::stoll(n[0]);
    if (!count) return;
    int64_t base = dml::allocateRowids(w.c.db, w.c.session.instance().locks(), to, count);
    execSql(w.c.db, "INSERT INTO " + quoteIdent(to.store) + " (rowid, " + toList + ") SELECT " + std::to_string(base) +
                        " + row_number() OVER () - 1, " + fromList + " FROM " + from);
  };
  moveRows(w.t(), mineList, quoteIdent(other.store), theirList);
  execSql(w.c.db, "DELETE FROM " + quoteIdent(other.store));
  moveRows(other, theirList, "temp.\"ORA$EXCHANGE\"", mineList);
  execSql(w.c.db, "DROP TABLE temp.\"ORA$EXCHANGE\"");
  w.rowsChanged();
  if (!w.ch.updateGlobal)
    exec(w.c, "UPDATE dd_index SET status = 'UNUSABLE' WHERE table_owner = ?1 AND table_name = ?2",
         {other.owner, other.name});
  w.c.invalidateDependants(other.owner, other.name);
  w.c.touch(other.id);
}

void movePartition(Work& w) {
  const std::string& name = w.ch.names[0];
  PartPlace p = w.find(name);
  Storage s = w.ch.def.storage;
  if (s.tablespace && !exists(w.c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {*s.tablespace}))
    throw OraError(959, "tablespace '" + *s.tablespace + "' does not exist");
  const std::string where = w.ch.sub ? "owner = ? AND object_name = ? AND object_type = 'TABLE' AND subpartition_name = ?"
                                     : "owner = ? AND object_name = ? AND object_type = 'TABLE' AND partition_name = ? "
                                       "AND subpartition_name IS NULL";
  if (s.tablespace)
    exec(w.c, "UPDATE dd_partition SET tablespace_name = ?1 WHERE owner = ?2 AND object_name = ?3 AND object_type = "
              "'TABLE' AND " + std::string(w.ch.sub ? "subpartition_name = ?4" : "partition_name = ?4 AND subpartition_name IS NULL"),
         {*s.tablespace, w.t().owner, w.t().name, name});
  s.tablespace.reset();
  storeStorage(w.c.db, "dd_partition", where, {w.t().owner, w.t().name, name}, s);
  if (w.hasRows(p)) w.rowsChanged();
}

void renamePartition(Work& w) {
  const std::string& old = w.ch.names[0];
  w.find(old);
  const std::string& to = w.ch.newName;
  for (const auto& p : w.scheme.parts) {
    if (!w.ch.sub && p.name == to) throw OraError(14082, "new partition name must differ from that of any other partition of the object");
    for (const auto& s : p.subs)
      if (w.ch.sub && s.name == to) throw OraError(14082, "new partition name must differ from that of any other partition of the object");
  }
  if (w.ch.sub) {
    exec(w.c, "UPDATE dd_partition SET subpartition_name = ?1 WHERE owner = ?2 AND object_name = ?3 AND object_type = "
              "'TABLE' AND subpartition_name = ?4", {to, w.t().owner, w.t().name, old});
  } else {
    exec(w.c, "UPDATE dd_partition SET partition_name = ?1 WHERE owner = ?2 AND object_name = ?3 AND object_type = "
              "'TABLE' AND partition_name = ?4", {to, w.t().owner, w.t().name, old});
  }
  exec(w.c, "UPDATE \"SYS.OBJ$\" SET SUBNAME = ?1 WHERE \"OWNER#\" = ?2 AND NAME = ?3 AND TYPE = ?4 AND SUBNAME = ?5",
       {to, ownerId(w.c, w.t().owner), w.t().name, w.ch.sub ? "TABLE SUBPARTITION" : "TABLE PARTITION", old});
}

// After ADD: PARTITION [definition] or SUBPARTITION [name].
void parseAddPartition(DdlParser& p, PartitionChange& ch) {
  ch.kind = K::Add;
  if (p.peekWord("SUBPARTITION")) {
    ch.sub = true;
    p.p.next();
    if (!atClauseEnd(p, 0)) ch.def.name = p.p.parseName();
  } else if (atClauseEnd(p, 1)) {
    p.p.next();
  } else {
    ch.def = parsePartition(p, true);
  }
}

// After SPLIT: [SUB]PARTITION name AT | VALUES (bound) [INTO (two partitions)].
void parseSplitPartition(DdlParser& p, PartitionChange& ch) {
  ch.kind = K::Split;
  ch.names.push_back(partitionWord(p, ch));
  if (!p.acceptWord("AT")) p.expectWord("VALUES");
  ch.splitBound = p.parenthesized();
  if (p.acceptWord("INTO")) {
    p.p.expectOp("(");
    do {
      ch.into.push_back(parsePartition(p, true));
    } while (p.p.acceptOp(","));
    p.p.expectOp(")");
    if (ch.into.size() != 2) p.fail(14004, "missing PARTITION keyword");
  }
}

// After MERGE: [SUB]PARTITIONS a, b [INTO [partition]].
void parseMergePartitions(DdlParser& p, PartitionChange& ch) {
  ch.kind = K::Merge;
  ch.sub = p.acceptWord("SUBPARTITIONS");
  if (!ch.sub) p.expectWord("PARTITIONS");
  ch.names.push_back(p.p.parseName());
  p.p.expectOp(",");
  ch.names.push_back(p.p.parseName());
  if (p.acceptWord("INTO")) {
    if (atClauseEnd(p, 1)) p.p.next();
    else ch.def = parsePartition(p, true);
  }
}

// After EXCHANGE: [SUB]PARTITION name WITH TABLE t, then the INDEXES and
// VALIDATION clauses.
void parseExchangePartition(DdlParser& p, PartitionChange& ch) {
  ch.kind = K::Exchange;
  ch.names.push_back(partitionWord(p, ch));
  p.expectWord("WITH");
  p.expectWord("TABLE");
  ch.exchangeTable = p.name();
  for (;;) {
    if (p.acceptWord("INCLUDING") || p.acceptWord("EXCLUDING")) {
      p.expectWord("INDEXES");
    } else if (p.acceptWord("WITH")) {
      p.expectWord("VALIDATION");
    } else if (p.acceptWord("WITHOUT")) {
      p.expectWord("VALIDATION");
      ch.withoutValidation = true;
    } else {
      break;
    }
  }
}

}  // namespace

bool parsePartitionChange(DdlParser& p, AlterTable& t) {
  PartitionChange& ch = t.partition;
  // the clause's word, then PARTITION or SUBPARTITION
  auto partitionAfter = [&](const char* word) {
    return p.peekWord(word) && (p.peekWord("PARTITION", 1) || p.peekWord("SUBPARTITION", 1));
  };
  if (partitionAfter("ADD")) {
    p.p.next();
    parseAddPartition(p, ch);
  } else if (partitionAfter("DROP") || partitionAfter("TRUNCATE")) {
    ch.kind = p.peekWord("DROP") ? K::Drop : K::Truncate;
    p.p.next();
    ch.names.push_back(partitionWord(p, ch));
    if (ch.kind == K::Truncate && (p.acceptWord("DROP") || p.acceptWord("REUSE"))) p.expectWord("STORAGE");
  } else if (partitionAfter("SPLIT")) {
    p.p.next();
    parseSplitPartition(p, ch);
  } else if (p.peekWord("MERGE") && (p.peekWord("PARTITIONS", 1) || p.peekWord("SUBPARTITIONS", 1))) {
    p.p.next();
    parseMergePartitions(p, ch);
  } else if (partitionAfter("EXCHANGE")) {
    p.p.next();
    parseExchangePartition(p, ch);
  } else if (partitionAfter("MOVE")) {
    p.p.next();
    ch.kind = K::Move;
    ch.names.push_back(partitionWord(p, ch));
    p.storageClauses(ch.def.storage);
  } else if (partitionAfter("RENAME")) {
    p.p.next();
    ch.kind = K::Rename;
    ch.names.push_back(partitionWord(p, ch));
    p.expectWord("TO");
    ch.newName = p.p.parseName();
  } else {
    return false;
  }
  t.action = AlterTable::Action::Partition;
  parseIndexClauses(p, ch);
  return true;
}

void changePartitions(Context& c, Alteration& a) {
  auto scheme = partitionScheme(c.session, a.table);
  if (!scheme) throw OraError(14501, "object is not partitioned");
  const PartitionChange& ch = a.s.partition;
  Work w{c, a, ch, std::move(*scheme), partOwner(c, a.owner(), a.name(), "TABLE"), localIndexes(c, a.table)};
  switch (ch.kind) {
    case K::Add: return addPartition(w);
    case K::Drop: return dropPartition(w);
    case K::Truncate: return truncatePartition(w);
    case K::Split: return splitPartition(w);
    case K::Merge: return mergePartitions(w);
    case K::Exchange: return exchangePartition(w);
    case K::Move: return movePartition(w);
    case K::Rename: return renamePartition(w);
  }
}

}  // namespace tarvik::server::ddl
