// Joins of more tables than SQLite takes in one query (64): the first
// plain FROM items go into inner queries of a few dozen tables each, with
// the WHERE conditions that read only them, each inner query the first
// item of the next; the query reads their columns through them.

#include <set>

#include "server/engine/sqlite_util.h"
#include "server/sql/generator.h"

namespace tarvik::server::sql {

namespace {

constexpr size_t kJoinTables = 60;

size_t tables(const BoundFrom& f) { return f.kind == BoundFrom::Kind::Join ? tables(*f.left) + tables(*f.right) : 1; }

// The sources a condition reads; false when it holds a subquery.
bool sourcesOf(const BoundExpr& e, std::set<const BoundSource*>& out) {
  if (e.select) return false;
  if (e.source) out.insert(e.source);
  for (const auto& a : e.args)
    if (!sourcesOf(*a, out)) return false;
  return true;
}

}  // namespace

// Marks the items and WHERE conditions the inner queries took; returns
// the FROM item that stands for them (empty when the join is small).
std::string Generator::splitJoin(BoundSelect& s, std::vector<bool>& joinedItem, std::vector<bool>& joinedCondition) {
  size_t total = 0;
  for (const auto& f : s.from) total += tables(*f);
  if (total <= kJoinTables) return {};
  std::vector<int> plain;
  for (const FromStep& step : s.fromOrder)
    if (step.how != FromStep::How::OuterJoin) plain.push_back(step.item);
  std::string lead;
  std::set<const BoundSource*> inside;
  size_t next = 0;
  while (total > kJoinTables && next < plain.size()) {
    std::string fromSql = lead;
    size_t count = lead.empty() ? 0 : 1;
    while (next < plain.size() && count + tables(*s.from[static_cast<size_t>(plain[next])]) <= kJoinTables) {
      int item = plain[next++];
      fromSql += (fromSql.empty() ? "" : ", ") + from(*s.from[static_cast<size_t>(item)]);
      count += tables(*s.from[static_cast<size_t>(item)]);
      joinedItem[static_cast<size_t>(item)] = true;
      for (const auto& src : s.sources)
        if (src->item == item) inside.insert(src.get());
    }
    if (count <= 1) break;  // an item larger than an inner query takes
    std::vector<std::string> where;
    for (size_t f : s.filters) {
      std::set<const BoundSource*> reads;
      if (joinedCondition[f] || !sourcesOf(*s.conditions[f], reads)) continue;
      bool within = true;
      for (const BoundSource* r : reads) within = within && inside.count(r);
      if (!within) continue;
      where.push_back(expr(*s.conditions[f]));
      joinedCondition[f] = true;
    }
    std::string alias = "j$" + std::to_string(++joins_);
    std::vector<BoundSource*> carried;
    for (const auto& src : s.sources)
      if (inside.count(src.get())) carried.push_back(src.get());
    std::string cols = carry(carried, alias);
    // LIMIT -1 keeps SQLite from flattening it back into one join
    lead = "(SELECT " + (cols.empty() ? std::string("1") : cols) + " FROM " + fromSql +
           (where.empty() ? "" : " WHERE " + logical(std::move(where), " AND ")) + " LIMIT -1) AS " + alias;
    total = total - count + 1;
  }
  return lead;
}

}  // namespace tarvik::server::sql
