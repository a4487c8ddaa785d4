// SELECT in SQL: WITH items, FROM items joined in the binder's order (outer
// joins as LEFT JOINs), ROWNUM as a LIMIT (in an inner query when rows are
// limited before grouping and ordering), the select list with the hidden
// ROWID of an updatable query, set operations.

#include <cmath>

#include "server/engine/sqlite_util.h"
#include "server/sql/generator.h"
#include "server/values/utf8.h"

namespace tarvik::server::sql {

// A query of the text being written. Its WITH items go to the top of the
// text (SQLite's WITH items are seen by every query below them), unless the
// text has one of that name already.
Generator::Query Generator::query(BoundSelect& s) {
  // PRIOR reaches no further than its own query
  const BoundSource* saved = prior_;
  prior_ = nullptr;
  nest_ += 2;
  for (const auto& src : s.sources) region_->sources.insert(src.get());
  std::string withSql;
  for (auto& [name, sub] : s.with) {
    std::string cte = "w$" + storeIdent(name);
    std::string body = query(*sub).sql;
    bool taken = false;
    for (const auto& c : region_->ctes) taken = taken || c.name == cte;
    region_->ctes.push_back({cte, body, taken});
    if (taken) withSql += std::string(withSql.empty() ? "WITH " : ", ") + quoteIdent(cte) + " AS (" + body + ")";
  }
  Query out = s.setOp.empty() ? simpleSelect(s) : compoundSelect(s);
  if (!withSql.empty()) {
    out.sql = withSql + " " + out.sql;
    out.simple = false;
  }
  nest_ -= 2;
  prior_ = saved;
  return out;
}

std::string Generator::sortKey(const BoundExpr& e) {
  std::string sql = expr(e);
  return nativeOrder(e) ? sql : "ORA_NUM_KEY(" + sql + ")";
}

namespace {

bool namesSourceColumn(const BoundSelect& s, const std::string& name) {
  for (const auto& src : s.sources)
    for (const auto& c : src->cols)
      if (values::asciiUpperText(c.sqlName) == values::asciiUpperText(name)) return true;
  return false;
}

}  // namespace

// ORDER BY of a simple query (`owner`) or of a set operation's result
// (null): a position whose column is a number of exact forms sorts by its
// key, read through the column's alias unless a table column hides it.
std::string Generator::orderBy(const std::vector<BoundOrder>& order, const BoundSelect* owner) {
  std::string out;
  for (const auto& o : order) {
    std::string term = o.expr ? sortKey(*o.expr) : std::to_string(o.position);
    if (!o.expr && owner) {
      const size_t i = static_cast<size_t>(o.position - 1);
      const BoundExpr& item = *owner->items[i];
      if (!nativeOrder(item))
        term = "ORA_NUM_KEY(" +
               (namesSourceColumn(*owner, owner->sqlNames[i]) ? expr(item) : quoteIdent(owner->sqlNames[i])) + ")";
    }
    out += std::string(out.empty() ? "" : ", ") + term + (o.desc ? " DESC" : " ASC");
    out += o.nulls == 1 ? " NULLS FIRST" : o.nulls == 2 ? " NULLS LAST" : (o.desc ? " NULLS FIRST" : " NULLS LAST");
  }
  return out;
}

// A set operation: its branches in one flat compound SELECT (SQLite reads
// them left to right, as Oracle does, and names the columns after the first
// branch). SQLite takes at most 500 branches in one: a longer chain goes in
// groups, each a query of its own.
Generator::Query Generator::compoundSelect(BoundSelect& s) {
  constexpr size_t kBranches = 400;
  std::vector<std::string> parts;
  for (auto& m : s.members) {
    Query q = query(*m);
    parts.push_back(q.simple ? q.sql : "SELECT * FROM (" + q.sql + ")");
  }
  std::vector<std::string> ops;
  bool oneOp = true;
  for (const auto& op : s.setOps) {
    ops.push_back(op == "MINUS" ? "EXCEPT" : op);
    oneOp = oneOp && op == s.setOps.front();
  }
  auto join = [&](size_t from, size_t to) {
    std::string sql = parts[from];
    for (size_t k = from + 1; k < to; ++k) sql += " " + ops[k - 1] + " " + parts[k];
    return sql;
  };
  std::string sql;
  if (parts.size() <= kBranches) {
    sql = join(0, parts.size());
  } else if (oneOp && s.setOps.front() != "MINUS") {
    // one associative operator: groups of groups
    while (parts.size() > kBranches) {
      std::vector<std::string> groups;
      for (size_t i = 0; i < parts.size(); i += kBranches)
        groups.push_back("SELECT * FROM (" + join(i, std::min(parts.size(), i + kBranches)) + ")");
      parts = std::move(groups);
      ops.assign(parts.size(), ops.front());
    }
    sql = join(0, parts.size());
  } else {
    // left to right: each group is the first branch of the next
    size_t k = std::min(parts.size(), kBranches);
    sql = join(0, k);
    while (k < parts.size()) {
      size_t end = std::min(parts.size(), k + kBranches - 1);
      sql = "SELECT * FROM (" + sql + ")";
      for (; k < end; ++k) sql += " " + ops[k - 1] + " " + parts[k];
    }
  }
  Query out{sql, false};
  if (s.orderBy.empty()) return out;
  // numbers of exact forms sort by their keys, over the result's columns
  const auto& ln = s.members.front()->sqlNames;
  bool keyed = false;
  std::string order;
  for (const auto& o : s.orderBy) {
    const size_t i = static_cast<size_t>(o.position - 1);
    const bool native = nativeOrder(s.columns[i]);
    keyed = keyed || !native;
    std::string term = native ? quoteIdent(ln[i]) : "ORA_NUM_KEY(" + quoteIdent(ln[i]) + ")";
    order += std::string(order.empty() ? "" : ", ") + term + (o.desc ? " DESC" : " ASC");
    order += o.nulls == 1 ? " NULLS FIRST" : o.nulls == 2 ? " NULLS LAST" : (o.desc ? " NULLS FIRST" : " NULLS LAST");
  }
  if (keyed) out.sql = "SELECT * FROM (" + out.sql + ") ORDER BY " + order;
  else out.sql += " ORDER BY " + orderBy(s.orderBy, nullptr);
  return out;
}

std::string Generator::from(BoundFrom& f) {
  switch (f.kind) {
    case BoundFrom::Kind::Table:
      return f.rows().from(f.source->sqlAlias);
    case BoundFrom::Kind::Collection:
      return "ORA_COLL_ROWS(" + expr(*f.collection) + ", " + (f.spread ? "1" : "0") + ") AS " + f.source->sqlAlias;
    case BoundFrom::Kind::Cte:
      needCte(f.store);
      return quoteIdent(f.store) + " AS " + f.source->sqlAlias;
    case BoundFrom::Kind::Subquery:
      if (deep()) return quoteIdent(hoisted(*f.select)) + " AS " + f.source->sqlAlias;
      return "(" + query(*f.select).sql + ") AS " + f.source->sqlAlias;
    case BoundFrom::Kind::Join: break;
  }
  std::string left = from(*f.left);
  std::string right = from(*f.right);
  std::string type = f.joinType == "INNER" ? "JOIN" : f.joinType == "CROSS" ? "CROSS JOIN" : f.joinType + " JOIN";
  std::string sql = left + " " + type + " " + right;
  if (!f.usingPairs.empty()) {
    std::string on;
    for (const auto& p : f.usingPairs)
      on += std::string(on.empty() ? "" : " AND ") + p.left->sqlAlias + "." +
            quoteIdent(p.left->cols[p.leftColumn].sqlName) + " = " + p.right->sqlAlias + "." +
            quoteIdent(p.right->cols[p.rightColumn].sqlName);
    sql += " ON " + on;
  } else if (f.on) {
    sql += " ON " + expr(*f.on);
  }
  return sql;
}

// The FROM items in the binder's order: plain ones by commas, outer-joined
// ones as LEFT JOINs on their conditions.
std::string Generator::joinedFrom(BoundSelect& s, const std::string& lead, std::vector<std::string>& itemSql,
                                  const std::vector<std::string>& conditions, std::vector<std::string>& filters) {
  std::string fromSql = lead;
  for (const FromStep& step : s.fromOrder) {
    const std::string& item = itemSql[static_cast<size_t>(step.item)];
    if (item.empty()) continue;  // joined in `lead`
    if (step.how == FromStep::How::OuterJoin) {
      std::vector<std::string> on;
      for (size_t c : step.on) on.push_back(conditions[c]);
      fromSql += " LEFT JOIN " + item + " ON " + logical(std::move(on), " AND ");
    } else {
      fromSql += (fromSql.empty() ? "" : ", ") + item;
    }
  }
  for (size_t f : s.filters)
    if (!conditions[f].empty()) filters.push_back(conditions[f]);
  return fromSql;
}

std::string Generator::rownumLimits(const std::vector<RownumLimit>& limits) {
  std::string limit;
  for (const RownumLimit& l : limits) {
    std::string lim;
    if (l.bindIndex >= 0) {
      std::string b = "CAST(ORA_TEXT_TO_NUM(" + bindSql(l.bindIndex) + ") AS INTEGER)";
      lim = l.op == "<" ? "max(0, " + b + " - 1)" : l.op == "<=" ? "max(0, " + b + ")"
                                                                  : "(CASE WHEN " + b + " = 1 THEN 1 ELSE 0 END)";
    } else if (l.op == "<") {
      lim = std::to_string(std::max<int64_t>(0, static_cast<int64_t>(std::ceil(l.value)) - 1));
    } else if (l.op == "<=") {
      lim = std::to_string(std::max<int64_t>(0, static_cast<int64_t>(std::floor(l.value))));
    } else {
      lim = l.op == "=" && l.value == 1 ? "1" : "0";
    }
    limit = limit.empty() ? lim : "min(" + limit + ", " + lim + ")";
  }
  return limit;
}

// The columns (and row ids, levels, paths) of `sources` read through an
// inner query named `alias`: its select list. The sources are renamed to
// read them there.
std::string Generator::carry(const std::vector<BoundSource*>& sources, const std::string& alias) {
  std::string cols;
  auto along = [&](std::string& sql, const std::string& name) {
    cols += ", " + sql + " AS " + quoteIdent(name);
    sql = alias + "." + quoteIdent(name);
  };
  for (BoundSource* src : sources) {
    for (auto& c : src->cols) {
      std::string n = src->sqlAlias + "$" + c.sqlName;
      cols += (cols.empty() ? "" : ", ") + src->sqlAlias + "." + quoteIdent(c.sqlName) + " AS " + quoteIdent(n);
      c.sqlName = n;
    }
    if (src->hasRowid) along(src->rowidSql, src->sqlAlias + "$rowid");
    if (!src->levelSql.empty()) along(src->levelSql, src->sqlAlias + "$lvl");
    if (!src->isCycleSql.empty()) along(src->isCycleSql, src->sqlAlias + "$iscyc");
    for (const auto& [key, index] : src->paths) along(src->pathSql[index], src->sqlAlias + "$" + key);
    src->sqlAlias = alias;
  }
  if (!cols.empty() && cols[0] == ',') cols.erase(0, 2);
  return cols;
}

// ROWNUM counts rows before grouping and ordering: the rows are limited
// first in an inner query whose columns the rest of the query reads.
std::string Generator::limitFirst(BoundSelect& s, const std::string& fromSql, const std::string& where,
                                  const std::string& limit) {
  std::vector<BoundSource*> all;
  for (auto& src : s.sources) all.push_back(src.get());
  std::string cols = carry(all, "r$");
  return "(SELECT " + (cols.empty() ? std::string("1") : cols) + " FROM " + fromSql +
         (where.empty() ? "" : " WHERE " + where) + " LIMIT " + limit + " OFFSET 0) AS r$";
}

namespace {

bool hasGroupFunction(const BoundExpr& e) {
  if (e.kind == BoundKind::Function &&
      (e.form == FunctionForm::Count || e.form == FunctionForm::MinMax || e.form == FunctionForm::Sum ||
       e.form == FunctionForm::Variance))
    return true;
  for (const auto& a : e.args)
    if (hasGroupFunction(*a)) return true;
  return false;
}

}  // namespace

bool countsPendingRowsAlone(const BoundSelect& s) {
  if (s.from.size() != 1 || s.from[0]->kind != BoundFrom::Kind::Table || !s.conditions.empty() || s.connectBy ||
      s.distinct || !s.limits.empty() || s.limitFirst || !s.groupBy.empty() || !s.groupingSets.empty() || s.having ||
      !s.orderBy.empty() || s.updatable || !s.with.empty() || s.items.empty())
    return false;
  for (const auto& it : s.items)
    if (it->kind != BoundKind::Function || it->form != FunctionForm::Count || !it->star || !it->keep.empty() ||
        !it->withinOrder.empty())
      return false;
  return s.from[0]->rows().countable();
}

// The count of the rows the transaction sees is worked out from the
// committed count and the pending tables' counts; a read of every row
// through the pending rows' union would take time with their number.
std::string Generator::pendingCount(const BoundSelect& s) {
  if (!countsPendingRowsAlone(s)) return {};
  const std::string count = s.from[0]->rows().count();
  std::string list;
  for (size_t i = 0; i < s.items.size(); ++i) list += (i ? ", " : "") + count + " AS " + quoteIdent(s.sqlNames[i]);
  return "SELECT " + list;
}

Generator::Query Generator::simpleSelect(BoundSelect& s) {
  if (hasNestedAggregate(s)) return nestedAggregates(s);
  if (std::string count = pendingCount(s); !count.empty()) return {count, true};
  std::vector<bool> joinedItem(s.from.size()), joinedCondition(s.conditions.size());
  std::string lead = s.connectBy || s.limitFirst ? std::string() : splitJoin(s, joinedItem, joinedCondition);
  std::vector<std::string> itemSql;
  for (size_t i = 0; i < s.from.size(); ++i) itemSql.push_back(joinedItem[i] ? std::string() : from(*s.from[i]));
  if (s.connectBy) itemSql[0] = connectBy(*s.connectBy, itemSql[0]);
  std::vector<std::string> conditions;
  for (size_t i = 0; i < s.conditions.size(); ++i)
    conditions.push_back(joinedCondition[i] ? std::string() : expr(*s.conditions[i]));
  std::vector<std::string> filters;
  std::string fromSql = joinedFrom(s, lead, itemSql, conditions, filters);
  std::string where = filters.empty() ? std::string() : logical(std::move(filters), " AND ");
  std::string limit = rownumLimits(s.limits);
  if (s.limitFirst) {
    fromSql = limitFirst(s, fromSql, where, limit);
    where.clear();
    limit.clear();
  }
  fromSql += groupingFrom(s);
  std::vector<std::string> listSql;
  bool aggregate = false;
  for (const auto& it : s.items) {
    listSql.push_back(expr(*it));
    aggregate = aggregate || hasGroupFunction(*it);
  }
  // HAVING or an ORDER BY aggregate alone makes the rows one group; SQLite
  // wants an aggregate in the select list for that, which the first column gets
  bool orderAggregate = false;
  for (const auto& o : s.orderBy) orderAggregate = orderAggregate || (o.expr && hasGroupFunction(*o.expr));
  if ((s.having || orderAggregate) && s.groupBy.empty() && !aggregate && !listSql.empty())
    listSql[0] = "(CASE WHEN count(*) >= 0 THEN " + listSql[0] + " END)";
  std::string selectList;
  for (size_t i = 0; i < listSql.size(); ++i) selectList += (i ? ", " : "") + listSql[i] + " AS " + quoteIdent(s.sqlNames[i]);
  if (s.updatable) selectList += ", " + s.updatableSource->rowidSql + " AS \"ROWID$$\"";
  std::string group = groupList(s);
  std::string having = s.having ? expr(*s.having) : std::string();
  std::string order = orderBy(s.orderBy, &s);
  std::string sql = "SELECT " + std::string(s.distinct ? "DISTINCT " : "") + selectList + " FROM " + fromSql +
                    (where.empty() ? "" : " WHERE " + where);
  if (!group.empty()) sql += " GROUP BY " + group;
  if (!having.empty()) sql += " HAVING " + having;
  if (!order.empty()) sql += " ORDER BY " + order;
  // OFFSET 0 keeps SQLite from flattening the limited rows into an
  // enclosing query, which would take them after its own ORDER BY
  if (!limit.empty()) sql += " LIMIT " + limit + " OFFSET 0";
  return {sql, order.empty() && limit.empty()};
}

}  // namespace tarvik::server::sql
