#include "server/ddl/statistics.h"

#include <cctype>
#include <cmath>

#include "server/ddl/context.h"
#include "server/ddl/ddl_parser.h"
#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

namespace {

struct Part {
  std::string name, sub;
  std::string high, subHigh;
  int position = 0, subposition = 0;
};

std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char ch : name) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// The parts of a bound list at its top-level commas ("'A', 'B'" -> 'A' and 'B').
std::vector<std::string> boundParts(const std::string& text) {
  std::vector<std::string> parts;
  std::string cur;
  int depth = 0;
  bool inQuote = false;
  for (char ch : text) {
    if (inQuote) {
      cur += ch;
      if (ch == '\'') inQuote = false;
      continue;
    }
    if (ch == '\'') inQuote = true;
    if (ch == '(') ++depth;
    if (ch == ')') --depth;
    if (ch == ',' && depth == 0) {
      parts.push_back(cur);
      cur.clear();
      continue;
    }
    cur += ch;
  }
  parts.push_back(cur);
  for (auto& p : parts) {
    const size_t b = p.find_first_not_of(" \t\r\n");
    p = b == std::string::npos ? std::string() : p.substr(b, p.find_last_not_of(" \t\r\n") - b + 1);
  }
  return parts;
}

bool isMaxValue(const std::string& v) {
  std::string u;
  for (char ch : v) u += char(std::toupper(static_cast<unsigned char>(ch)));
  return u == "MAXVALUE";
}

// Rows whose key sorts below a range bound: (k1, k2, ...) < (v1, v2, ...).
std::string rangeBelow(const std::vector<std::string>& keys, const std::vector<std::string>& bound, size_t i = 0) {
  if (i >= keys.size() || i >= bound.size()) return "1 = 0";
  if (isMaxValue(bound[i])) return "1 = 1";
  const std::string k = quoted(keys[i]);
  return "(" + k + " < " + bound[i] + " OR (" + k + " = " + bound[i] + " AND " + rangeBelow(keys, bound, i + 1) +
         "))";
}

// The rows of one partition (or subpartition) among its siblings.
std::string partCondition(const std::string& kind, const std::vector<std::string>& keys,
                          const std::vector<std::string>& siblingBounds, size_t index) {
  if (keys.empty()) return "1 = 1";
  if (kind == "RANGE") {
    std::string cond = rangeBelow(keys, boundParts(siblingBounds[index]));
    if (index > 0) cond += " AND NOT " + rangeBelow(keys, boundParts(siblingBounds[index - 1]));
    return cond;
  }
  if (kind == "LIST") {
    const std::string k = quoted(keys[0]);
    const std::string& bound = siblingBounds[index];
    if (isMaxValue(bound) || bound == "DEFAULT" || bound == "default") {
      std::string others;
      for (size_t j = 0; j < siblingBounds.size(); ++j)
        if (j != index) others += (others.empty() ? "" : ", ") + siblingBounds[j];
      return others.empty() ? "1 = 1" : "(" + k + " IS NULL OR " + k + " NOT IN (" + others + "))";
    }
    return k + " IN (" + bound + ")";
  }
  if (kind == "HASH") {
    // Rows go to the partition of their key's hash.
    std::string key;
    for (const auto& k : keys) key += (key.empty() ? "" : " || '|' || ") + quoted(k);
    return "MOD(ORA_HASH(" + key + "), " + std::to_string(siblingBounds.size()) + ") = " + std::to_string(index);
  }
  return "1 = 1";
}

std::vector<std::string> partKeys(Context& c, const std::string& owner, const std::string& table, int sub) {
  return texts(c,
               "SELECT column_name FROM dd_part_key WHERE owner = ?1 AND name = ?2 AND object_type = 'TABLE' "
               "AND sub = " + std::to_string(sub) + " ORDER BY column_position",
               {owner, table});
}

// The (sub)partitions' names and bounds (empty for hash ones), in order.
void namesAndBounds(Context& c, const std::string& sql, std::initializer_list<std::string> values,
                    std::vector<std::string>& names, std::vector<std::string>& bounds) {
  Stmt st(c.db, sql);
  int i = 1;
  for (const auto& v : values) st.bind(i++, v);
  while (st.step()) {
    names.push_back(st.getText(0));
    bounds.push_back(st.isNull(1) ? std::string() : st.getText(1));
  }
}

struct Counted {
  int64_t rows = 0;
  int64_t avgLen = 0;
};

Counted countRows(ServerSession& s, const std::string& from, const std::string& lengthExpr, const std::string& where) {
  std::vector<Param> none;
  auto cursor = s.executeNested("SELECT COUNT(*), ROUND(AVG(" + lengthExpr + ")) FROM " + from + " WHERE " + where,
                                none);
  std::vector<Value> row;
  Counted n;
  if (cursor->fetch(row)) {
    n.rows = row[0].isNull() ? 0 : int64_t(row[0].toDouble());
    n.avgLen = row[1].isNull() ? 0 : int64_t(row[1].toDouble());
  }
  cursor->close();
  return n;
}

}  // namespace

void gatherTableStatistics(ServerSession& s, const std::string& owner, const std::string& table, bool global) {
  Context c(s);
  auto obj = c.catalog.findObject(owner, table);
  if (!obj || obj->type != "TABLE") throw OraError(942, "table or view does not exist");
  c.requireOn(owner, table, "TABLE", "ANALYZE ANY", OraError(942, "table or view does not exist"));

  // Bytes of a row: each column's stored size, a length byte per column and
  // a row header of three bytes, as the blocks hold them.
  std::string lengthExpr = "3";
  for (const ColumnInfo& col : c.catalog.columns(obj->id)) {
    const std::string& t = col.dataType;
    const bool scalar = t.rfind("VARCHAR2", 0) == 0 || t.rfind("NVARCHAR2", 0) == 0 || t.rfind("CHAR", 0) == 0 ||
                        t.rfind("NCHAR", 0) == 0 || t == "NUMBER" || t == "FLOAT" || t == "DATE" ||
                        t.rfind("TIMESTAMP", 0) == 0 || t == "RAW" || t.rfind("BINARY_", 0) == 0;
    lengthExpr += scalar ? " + 1 + NVL(VSIZE(" + quoted(col.name) + "), 0)" : " + 1";
  }
  const std::string from = quoted(owner) + "." + quoted(table);
  const auto pctFree = texts(c, "SELECT coalesce(pct_free, 10) FROM dd_table WHERE owner = ?1 AND table_name = ?2",
                             {owner, table});
  const double usable =
      (8192 - 100) * (100 - (pctFree.empty() || pctFree[0].empty() ? 10 : std::stod(pctFree[0]))) / 100.0;
  const std::string now = nowText();

  struct Stat {
    std::string partition, subpartition;
    Counted n;
  };
  std::vector<Stat> stats;
  stats.push_back({"", "", countRows(s, from, lengthExpr, "1 = 1")});

  std::vector<std::string> kinds, subKinds;
  namesAndBounds(c,
                 "SELECT partitioning_type, subpartitioning_type FROM dd_part_object "
                 "WHERE owner = ?1 AND name = ?2 AND object_type = 'TABLE'",
                 {owner, table}, kinds, subKinds);
  if (!kinds.empty()) {
    const std::string kind = kinds[0];
    const std::string subKind = subKinds[0].empty() ? std::string("NONE") : subKinds[0];
    const auto keys = partKeys(c, owner, table, 0);
    const auto subKeys = partKeys(c, owner, table, 1);
    std::vector<std::string> names, bounds;
    namesAndBounds(c,
                   "SELECT partition_name, high_value FROM dd_partition WHERE owner = ?1 AND object_name = ?2 "
                   "AND object_type = 'TABLE' AND subpartition_name IS NULL ORDER BY position",
                   {owner, table}, names, bounds);
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string cond = partCondition(kind, keys, bounds, i);
      stats.push_back({names[i], "", countRows(s, from, lengthExpr, cond)});
      if (subKind == "NONE") continue;
      std::vector<std::string> subNames, subBounds;
      namesAndBounds(c,
                     "SELECT subpartition_name, high_value FROM dd_partition WHERE owner = ?1 AND object_name = ?2 "
                     "AND object_type = 'TABLE' AND partition_name = ?3 AND subpartition_name IS NOT NULL "
                     "ORDER BY subposition",
                     {owner, table, names[i]}, subNames, subBounds);
      for (size_t j = 0; j < subNames.size(); ++j)
        stats.push_back({names[i], subNames[j],
                         countRows(s, from, lengthExpr,
                                   "(" + cond + ") AND (" + partCondition(subKind, subKeys, subBounds, j) + ")")});
    }
  }

  Atomic txn(c.db);
  exec(c, "DELETE FROM dd_stats WHERE owner = ?1 AND object_name = ?2 AND object_type = 'TABLE'", {owner, table});
  for (const Stat& st : stats) {
    const int64_t blocks = st.n.rows == 0 ? 0 : int64_t(std::ceil(double(st.n.rows) * double(st.n.avgLen) / usable));
    exec(c,
         "INSERT INTO dd_stats (owner, object_name, object_type, partition_name, subpartition_name, num_rows, "
         "blocks, empty_blocks, avg_space, chain_cnt, avg_row_len, sample_size, last_analyzed, global_stats, "
         "user_stats) VALUES (?1, ?2, 'TABLE', ?3, ?4, ?5, ?6, 0, 0, 0, ?7, ?5, ?8, ?9, 'NO')",
         {owner, table, st.partition, st.subpartition, std::to_string(st.n.rows), std::to_string(blocks),
          std::to_string(st.n.avgLen), now, global ? "YES" : "NO"});
  }
  txn.commit();
}

void deleteTableStatistics(ServerSession& s, const std::string& owner, const std::string& table) {
  Context c(s);
  auto obj = c.catalog.findObject(owner, table);
  if (!obj || obj->type != "TABLE") throw OraError(942, "table or view does not exist");
  c.requireOn(owner, table, "TABLE", "ANALYZE ANY", OraError(942, "table or view does not exist"));
  Atomic txn(c.db);
  exec(c, "DELETE FROM dd_stats WHERE owner = ?1 AND object_name = ?2 AND object_type = 'TABLE'", {owner, table});
  txn.commit();
}

int64_t analyzeStatement(ServerSession& s, sql::TokenizedText statement, std::vector<Param>&) {
  const SessionContext& ctx = s.context();
  DdlParser p(std::move(statement), ctx.currentSchema.empty() ? ctx.user : ctx.currentSchema);
  p.expectWord("ANALYZE");
  if (!p.acceptWord("TABLE")) return 0;
  const QualifiedName name = p.name();
  if (p.acceptWord("PARTITION") || p.acceptWord("SUBPARTITION")) p.parenthesized();
  if (p.acceptWord("COMPUTE") || p.acceptWord("ESTIMATE")) {
    p.expectWord("STATISTICS");
    gatherTableStatistics(s, name.owner, name.name, false);
  } else if (p.acceptWord("DELETE")) {
    p.expectWord("STATISTICS");
    deleteTableStatistics(s, name.owner, name.name);
  }
  return 0;
}

}  // namespace tarvik::server::ddl
