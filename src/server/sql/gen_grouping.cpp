// Grouping sets in one query: every row joins one row per set ("gs$".g),
// the rows are grouped by the set and each grouping expression that the
// set holds (NULL where it does not), so one pass gives every set's groups.
// Nested aggregates: the groups' aggregates in an inner query, the outer
// aggregates over its rows.

#include "server/api.h"
#include "server/engine/sqlite_util.h"
#include "server/sql/binder.h"
#include "server/sql/generator.h"

namespace tarvik::server::sql {

namespace {

std::string setList(const std::vector<int64_t>& sets) {
  std::string s;
  for (int64_t k : sets) s += (s.empty() ? "" : ", ") + std::to_string(k);
  return s;
}

// The group functions inside a group function's arguments.
void innerAggregates(const BoundExpr& e, bool inside, std::vector<const BoundExpr*>& out) {
  if (isGroupFunction(e)) {
    if (inside) {
      out.push_back(&e);
      return;
    }
    inside = true;
  }
  for (const auto& a : e.args) innerAggregates(*a, inside, out);
}

// A column read outside any group function (ORA-00937 beside nested ones).
bool bareColumn(const BoundExpr& e) {
  if (isGroupFunction(e) || e.kind == BoundKind::Grouping) return false;
  if (e.kind == BoundKind::Column || e.kind == BoundKind::GroupingKey) return true;
  for (const auto& a : e.args)
    if (bareColumn(*a)) return true;
  return false;
}

}  // namespace

bool hasNestedAggregate(const BoundSelect& s) {
  std::vector<const BoundExpr*> inner;
  for (const auto& it : s.items) innerAggregates(*it, false, inner);
  return !inner.empty();
}

std::string Generator::groupingKey(const BoundExpr& e) {
  return "(CASE WHEN \"gs$\".g IN (" + setList(e.perSet) + ") THEN " + expr(*e.args[0]) + " END)";
}

std::string Generator::grouping(const BoundExpr& e) {
  if (e.perSet.size() == 1) return std::to_string(e.perSet[0]);
  std::string s = "(CASE \"gs$\".g";
  for (size_t k = 0; k < e.perSet.size(); ++k)
    s += " WHEN " + std::to_string(k) + " THEN " + std::to_string(e.perSet[k]);
  return s + " END)";
}

std::string Generator::groupingFrom(const BoundSelect& s) {
  if (s.groupingSets.empty()) return {};
  std::string rows;
  for (size_t k = 0; k < s.groupingSets.size(); ++k)
    rows += (k ? " UNION ALL SELECT " : "SELECT ") + std::to_string(k) + " AS g";
  return " CROSS JOIN (" + rows + ") AS \"gs$\"";
}

std::string Generator::groupList(const BoundSelect& s) {
  std::string group;
  if (!s.groupingSets.empty()) group = "\"gs$\".g";
  for (size_t i = 0; i < s.groupBy.size(); ++i) {
    std::string g = expr(*s.groupBy[i]);
    if (!s.groupingSets.empty()) {
      std::vector<int64_t> sets;
      for (size_t k = 0; k < s.groupingSets.size(); ++k)
        for (size_t key : s.groupingSets[k])
          if (key == i) sets.push_back(static_cast<int64_t>(k));
      if (sets.size() < s.groupingSets.size())
        g = sets.empty() ? std::string() : "(CASE WHEN \"gs$\".g IN (" + setList(sets) + ") THEN " + g + " END)";
    }
    if (!g.empty()) group += (group.empty() ? "" : ", ") + g;
  }
  return group;
}

bool Generator::substituted(const BoundExpr& e, std::string& sql) {
  if (auto n = named_.find(&e); n != named_.end()) {
    sql = n->second;
    return true;
  }
  if (auto i = standIn_.find(&e); i != standIn_.end()) {
    sql = expr(*i->second);
    return true;
  }
  return false;
}

// SELECT MAX(SUM(x)) ... GROUP BY y: SELECT max(n$1) FROM (SELECT sum(x) AS n$1 ... GROUP BY y).
Generator::Query Generator::nestedAggregates(BoundSelect& s) {
  std::vector<const BoundExpr*> inner;
  for (const auto& it : s.items) {
    if (bareColumn(*it)) throw OraError(937, "not a single-group group function");
    innerAggregates(*it, false, inner);
  }
  std::vector<BoundExprPtr> items = std::move(s.items);
  std::vector<std::string> names = std::move(s.sqlNames);
  std::vector<BoundOrder> order = std::move(s.orderBy);
  const bool distinct = s.distinct;
  s.items.clear();
  s.sqlNames.clear();
  s.orderBy.clear();
  s.distinct = false;
  for (size_t k = 0; k < inner.size(); ++k) {
    auto p = std::make_unique<BoundExpr>();
    p->type = inner[k]->type;
    standIn_[p.get()] = inner[k];
    s.items.push_back(std::move(p));
    s.sqlNames.push_back("N$" + std::to_string(k + 1));
  }
  Query in = simpleSelect(s);
  standIn_.clear();
  s.items = std::move(items);
  s.sqlNames = std::move(names);
  s.orderBy = std::move(order);
  s.distinct = distinct;
  for (size_t k = 0; k < inner.size(); ++k) named_[inner[k]] = "\"n$\".\"N$" + std::to_string(k + 1) + "\"";
  std::string list;
  for (size_t i = 0; i < s.items.size(); ++i)
    list += (i ? ", " : "") + expr(*s.items[i]) + " AS " + quoteIdent(s.sqlNames[i]);
  named_.clear();
  return {"SELECT " + std::string(distinct ? "DISTINCT " : "") + list + " FROM (" + in.sql + ") AS \"n$\"", true};
}

}  // namespace tarvik::server::sql
