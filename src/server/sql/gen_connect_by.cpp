// CONNECT BY as a recursive WITH whose queue is ordered by level
// descending, then the sibling keys: rows come depth-first, each followed
// by its subtree. A row met again among its own ancestors raises ORA-01436
// (ORA_CONNECT_BY_LOOP), or with NOCYCLE is not walked into.

#include "server/engine/sqlite_util.h"
#include "server/sql/generator.h"

namespace tarvik::server::sql {

namespace {

// The columns of the walk's rows, and the values the roots (seed) and the
// rows connected to a prior row "hh" (rec) give them.
struct WalkColumns {
  std::string cols, seed, rec;
  void add(const std::string& name, const std::string& seedValue, const std::string& recValue) {
    cols += ", " + quoteIdent(name);
    seed += ", " + seedValue;
    rec += ", " + recValue;
  }
};

// A row that is its own ancestor is a loop: ORA-01436, or with NOCYCLE
// the walk does not go down into it again (CONNECT_BY_ISCYCLE tells the
// rows with such a child). Returns the column that computes ISCYCLE.
std::string loops(const BoundConnectBy& cb, WalkColumns& w, const std::string& fromSql, const std::string& conn,
                  std::string& recWhere) {
  const BoundSource& src = *cb.source;
  std::string key;
  if (cb.keyByRowid) {
    key = "CAST(" + src.rowidSql + " AS TEXT)";
  } else {
    for (const auto& c : src.cols)
      key += (key.empty() ? "" : " || ',' || ") + std::string("quote(") + src.sqlAlias + "." + quoteIdent(c.sqlName) + ")";
  }
  const std::string sep = "char(1)";
  std::string seen = "instr(hh.\"cyc$\", " + sep + " || " + key + " || " + sep + ") > 0";
  w.add("cyc$", sep + " || " + key + " || " + sep, "hh.\"cyc$\" || " + key + " || " + sep);
  if (cb.noCycle) {
    recWhere += " AND NOT " + seen;
    return ", EXISTS (SELECT 1 FROM " + fromSql + " WHERE " + conn + " AND " + seen + ") AS \"iscyc$\"";
  }
  // a first column that fails on the row closing a loop
  w.cols = "\"chk$\", " + w.cols;
  w.seed = "NULL, " + w.seed;
  w.rec = "CASE WHEN " + seen + " THEN ORA_CONNECT_BY_LOOP() END, " + w.rec;
  return {};
}

}  // namespace

std::string Generator::connectBy(BoundConnectBy& cb, const std::string& fromSql) {
  BoundSource& src = *cb.source;
  WalkColumns w;
  for (const auto& c : src.cols) {
    w.cols += (w.cols.empty() ? "" : ", ") + quoteIdent(c.sqlName);
    w.seed += (w.seed.empty() ? "" : ", ") + src.sqlAlias + "." + quoteIdent(c.sqlName);
  }
  w.rec = w.seed;
  w.add("lvl$", "1", "hh.\"lvl$\" + 1");
  const BoundSource* savedWalk = walking_;
  walking_ = &src;
  // LEVEL in a path is 1 on the roots and the prior row's level + 1 below
  const std::string rootLevel = "1", childLevel = "(hh.\"lvl$\" + 1)";
  for (size_t k = 0; k < cb.paths.size(); ++k) {
    std::string name = "p$" + std::to_string(k);
    const BoundConnectBy::Path& p = cb.paths[k];
    if (p.prior) {  // PRIOR x read by the select list: NULL on the roots
      src.levelSql = "hh.\"lvl$\"";
      w.add(name, "NULL", value(*p.value).sql);
      continue;
    }
    src.levelSql = rootLevel;
    SqlValue first = value(*p.value);
    src.levelSql = childLevel;
    SqlValue next = value(*p.value);
    if (!p.separator) {  // CONNECT_BY_ROOT
      w.add(name, first.sql, "hh." + quoteIdent(name));
      continue;
    }
    std::string sep = toText(value(*p.separator));
    // ORA-30004 when a part holds the separator
    auto part = [&sep](const std::string& text) { return "ORA_PATH_PART(" + text + ", " + sep + ")"; };
    w.add(name, "ORA_CONCAT(" + sep + ", " + part(toText(first)) + ")",
          "ORA_CONCAT(ORA_CONCAT(hh." + quoteIdent(name) + ", " + sep + "), " + part(toText(next)) + ")");
  }
  // LEVEL is 1 for the roots and the prior row's level + 1 while connecting
  src.levelSql = rootLevel;
  std::string start = cb.startWith ? " WHERE " + expr(*cb.startWith) : std::string();
  src.levelSql = childLevel;
  std::string conn = expr(*cb.condition);
  for (size_t i = 0; i < cb.siblings.size(); ++i) {
    src.levelSql = "1";
    std::string first = sortKey(*cb.siblings[i].expr);
    src.levelSql = "(hh.\"lvl$\" + 1)";
    w.add("s$" + std::to_string(i), first, sortKey(*cb.siblings[i].expr));
  }
  walking_ = savedWalk;
  // A generator without PRIOR (CONNECT BY LEVEL <= n) joins a row to itself
  // and is no loop; it stops at a depth no query means to reach.
  const bool checked = cb.walk && !cb.noCycle;
  std::string recWhere = " WHERE hh.\"lvl$\" < 10000000";
  std::string cycleSql = cb.walk ? loops(cb, w, fromSql, conn, recWhere) : std::string();
  // a leaf: no row connects to it
  if (src.usesIsLeaf) cycleSql += ", NOT EXISTS (SELECT 1 FROM " + fromSql + " WHERE " + conn + ") AS \"leaf$\"";
  // Rows come depth-first: the walk's queue takes the deepest row first, so
  // the rows on the queue at the deepest level are always siblings, and
  // among them the ORDER SIBLINGS BY keys (else the order they came) decide.
  int pos = static_cast<int>(src.cols.size()) + (checked ? 2 : 1);
  std::string queueOrder = std::to_string(pos) + " DESC";
  pos += static_cast<int>(cb.paths.size());
  for (const BoundOrder& o : cb.siblings) {
    queueOrder += ", " + std::to_string(++pos) + (o.desc ? " DESC" : " ASC");
    queueOrder += o.nulls == 1 ? " NULLS FIRST" : o.nulls == 2 ? " NULLS LAST" : (o.desc ? " NULLS FIRST" : " NULLS LAST");
  }
  std::string h = "h$" + src.sqlAlias;
  std::string cte = "WITH RECURSIVE " + h + "(" + w.cols + ") AS (SELECT " + w.seed + " FROM " + fromSql + start +
                    " UNION ALL SELECT " + w.rec + " FROM " + fromSql + " JOIN " + h + " AS hh ON " + conn + recWhere +
                    " ORDER BY " + queueOrder + ") SELECT hh.*" + cycleSql + " FROM " + h + " AS hh";
  src.levelSql = src.sqlAlias + ".\"lvl$\"";
  src.isLeafSql = src.sqlAlias + ".\"leaf$\"";
  if (cb.noCycle) src.isCycleSql = cb.walk ? src.sqlAlias + ".\"iscyc$\"" : "0";
  src.pathSql.clear();
  for (size_t k = 0; k < cb.paths.size(); ++k) src.pathSql.push_back(src.sqlAlias + "." + quoteIdent("p$" + std::to_string(k)));
  return "(" + cte + ") AS " + src.sqlAlias;
}

}  // namespace tarvik::server::sql
