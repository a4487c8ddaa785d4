// SELECT bound by its steps: WITH, FROM, CONNECT BY, WHERE (ROWNUM limits,
// (+) outer joins and the order of the FROM items), the select list, GROUP
// BY and HAVING, ORDER BY; set operations; the updatable source of a query.

#include <cmath>
#include <cstdlib>
#include <functional>

#include "server/engine/sqlite_util.h"
#include "server/sql/binder.h"

namespace tarvik::server::sql {

void conjuncts(const Expr* e, std::vector<const Expr*>& out) {
  if (!e) return;
  if (e->kind == ExprKind::Binary && e->op == "AND") {
    for (const auto& a : e->args) conjuncts(a.get(), out);
    return;
  }
  out.push_back(e);
}

namespace {

bool isRownum(const Expr& e) {
  return e.kind == ExprKind::Column && e.names.size() == 1 && e.names[0] == "ROWNUM" && !e.quotedName;
}

bool hasAggregateExpr(const Expr* e) {
  if (!e) return false;
  if (e->kind == ExprKind::Function && !e->over && e->names.size() == 1 &&
      (isAggregateName(e->names[0]) || isOrderedAggregate(*e, e->names[0])))
    return true;
  for (const auto& a : e->args)
    if (hasAggregateExpr(a.get())) return true;
  return false;
}

bool hasAggregate(const std::vector<SelectItem>& items) {
  for (const auto& it : items)
    if (hasAggregateExpr(it.expr.get())) return true;
  return false;
}

}  // namespace

RownumCondition rownumLimit(const Expr& c, RownumLimit& limit) {
  if (c.kind != ExprKind::Binary || c.args.size() != 2) return RownumCondition::None;
  const Expr* l = c.args[0].get();
  const Expr* r = c.args[1].get();
  std::string op = c.op;
  if (isRownum(*r) && !isRownum(*l)) {
    std::swap(l, r);
    if (op == "<") op = ">";
    else if (op == ">") op = "<";
    else if (op == "<=") op = ">=";
    else if (op == ">=") op = "<=";
  }
  if (!isRownum(*l)) return RownumCondition::None;
  limit.op = op;
  if (r->kind == ExprKind::Number) {
    double d = std::atof(numberLiteral(r->text).c_str());
    limit.value = d;
    if (op == "<" || op == "<=" || op == "=") return RownumCondition::Limit;
    if (op == ">") return d < 1 ? RownumCondition::AlwaysTrue : RownumCondition::Limit;
    if (op == ">=") return d <= 1 ? RownumCondition::AlwaysTrue : RownumCondition::Limit;
    if (op == "<>") return d == 1 ? RownumCondition::Limit : RownumCondition::AlwaysTrue;
    return RownumCondition::None;
  }
  if (r->kind == ExprKind::Bind && (op == "<" || op == "<=" || op == "=")) {
    limit.bindIndex = r->bindIndex;
    return RownumCondition::Limit;
  }
  return RownumCondition::None;
}

namespace {

// The FROM items besides `item` whose columns a condition names.
std::set<int> itemsNamed(const Expr* c, const std::vector<BoundSource*>& sources) {
  std::set<int> all;
  std::function<void(const Expr*)> walk = [&](const Expr* x) {
    if (!x) return;
    if (x->kind == ExprKind::Column) {
      for (const BoundSource* src : sources) {
        bool hit = x->names.size() == 1
                       ? findColumn(*src, x->names[0], true) != nullptr
                       : matchesQualifier(*src, std::vector<std::string>(x->names.begin(), x->names.end() - 1));
        if (hit) all.insert(src->item);
      }
    }
    for (const auto& a : x->args) walk(a.get());
  };
  walk(c);
  return all;
}

}  // namespace

BoundSelectPtr Binder::bindQuery(const Select& s) {
  sequenceList_ = definition_ ? nullptr : &s;
  return bindSelect(s, nullptr, true);
}

BoundSelectPtr Binder::bindSelect(const Select& s, Scope* parent, bool top) {
  // a subquery's aggregates are its own, whatever surrounds it
  struct AggregateLevel {
    int& depth;
    int saved;
    explicit AggregateLevel(int& d) : depth(d), saved(d) { depth = 0; }
    ~AggregateLevel() { depth = saved; }
  } level(aggregateDepth_);
  auto out = std::make_unique<BoundSelect>();
  for (const auto& w : s.with) {
    BoundSelectPtr sub = bindSelect(*w.select, parent, false);
    if (!w.columns.empty()) {
      if (w.columns.size() != sub->columns.size())
        throw OraError(32038, "number of WITH clause column names does not match number of elements in select list");
      for (size_t i = 0; i < w.columns.size(); ++i) sub->columns[i].name = w.columns[i];
    }
    out->with[w.name] = std::move(sub);
  }
  for (const auto& [name, sub] : out->with) ctes_[name] = {sub->columns, sub->sqlNames};
  if (s.setOp.empty()) bindSimple(s, *out, parent, top);
  else bindCompound(s, *out, parent);
  return out;
}

void Binder::bindCompound(const Select& s, BoundSelect& out, Scope* parent) {
  out.setOp = s.setOp;
  out.setOps = s.setOps;
  for (const auto& m : s.members) {
    out.members.push_back(bindSelect(*m, parent, false));
    const BoundSelect& r = *out.members.back();
    if (out.members.size() == 1) {
      // the first branch names the columns
      out.columns = r.columns;
      out.sqlNames = r.sqlNames;
      continue;
    }
    if (out.columns.size() != r.columns.size())
      throw OraError(1789, "query block has incorrect number of result columns");
    for (size_t i = 0; i < out.columns.size(); ++i) {
      TypeClass a = typeClass(out.columns[i]), b = typeClass(r.columns[i]);
      bool compatible = a == b || a == TypeClass::Null || b == TypeClass::Null || (isDateLike(a) && isDateLike(b));
      if (!compatible) throw OraError(1790, "expression must have same datatype as corresponding expression");
      if (a == TypeClass::Null) {
        std::string name = out.columns[i].name;
        out.columns[i] = r.columns[i];
        out.columns[i].name = name;
      }
      if (a == TypeClass::Text && b == TypeClass::Text)
        out.columns[i].size = std::max(out.columns[i].size, r.columns[i].size);
      out.columns[i].nullable = out.columns[i].nullable || r.columns[i].nullable;
    }
  }
  for (const auto& o : s.orderBy) {
    int pos = 0;
    if (o.expr->kind == ExprKind::Number) {
      pos = std::atoi(o.expr->text.c_str());
      if (pos < 1 || pos > static_cast<int>(out.columns.size()))
        throw OraError(1785, "ORDER BY item must be the number of a SELECT-list expression");
    } else if (o.expr->kind == ExprKind::Column && o.expr->names.size() == 1) {
      for (size_t i = 0; i < out.columns.size(); ++i)
        if (out.columns[i].name == o.expr->names[0]) {
          pos = static_cast<int>(i + 1);
          break;
        }
    }
    if (!pos) throw OraError(1785, "ORDER BY item must be the number of a SELECT-list expression");
    out.orderBy.push_back({nullptr, pos, o.desc, o.nulls});
  }
}

// WHERE and GROUP BY take no aggregate (ORA-00934) and no analytic
// function (ORA-30483) of their own query.
void Binder::refuseGroupFunctions(const BoundExpr& e) {
  if (e.kind == BoundKind::Function) {
    if (e.form == FunctionForm::Analytic) throw OraError(30483, "window  functions are not allowed here");
    if (e.form == FunctionForm::Count || e.form == FunctionForm::MinMax || e.form == FunctionForm::Sum ||
        e.form == FunctionForm::Variance)
      throw OraError(934, "group function is not allowed here");
  }
  for (const auto& a : e.args) refuseGroupFunctions(*a);
}

void Binder::bindSimple(const Select& s, BoundSelect& out, Scope* parent, bool top) {
  Scope scope;
  scope.parent = parent;
  scope.grouped = !s.groupBy.empty();
  for (const auto& t : s.from) {
    size_t b = scope.sources.size();
    keysLater_ = s.from.size() == 1 && t->kind == TableRef::Kind::Table;
    out.from.push_back(bindFrom(*t, out, scope, parent));
    keysLater_ = false;
    for (size_t i = b; i < scope.sources.size(); ++i) scope.sources[i]->item = static_cast<int>(out.from.size() - 1);
  }
  if (s.connectBy) bindConnectBy(s, out, scope);
  bindWhere(s, out, scope);
  out.distinct = s.distinct;
  out.limitFirst = !out.limits.empty() && (s.distinct || !s.groupBy.empty() || s.having || !s.orderBy.empty() ||
                                            hasAggregate(s.items));
  bool anyAggregate = false;
  std::vector<const Expr*> itemExprs;  // per column: its expression (none for *)
  bindItems(s, out, scope, anyAggregate, itemExprs);
  if (out.columns.size() > 1000) throw OraError(1792, "maximum number of columns in a table or view is 1000");
  bindGroupBy(s, out, scope);
  if (s.having) requireCondition(*s.having);
  if (s.having) out.having = bindExpr(*s.having, scope);
  bindOrderBy(s, out, scope, itemExprs);
  // an aggregate in ORDER BY alone makes the query one group too
  bool grouped = !out.groupBy.empty() || anyAggregate || out.having ||
                 std::any_of(out.orderBy.begin(), out.orderBy.end(), [](const BoundOrder& o) { return o.expr && o.expr->aggregate; });
  if (grouped) checkGrouped(out);
  resolveGrouping(out);
  checkSequences(s, out);
  findUpdatable(s, out, top, grouped, itemExprs);
  markNullable(out);
  // a lone COUNT(*) counts the pending rows without them (after a large
  // INSERT the indexes take longer to make than the count)
  if (out.from.size() == 1 && out.from[0]->kind == BoundFrom::Kind::Table && out.from[0]->overlay &&
      !countsPendingRowsAlone(out))
    catalog_.overlay(out.from[0]->source->objectId);
}

namespace {

// The sources an outer join may fill with NULLs.
void nullSupplied(const BoundFrom& f, bool outer, std::set<const BoundSource*>& out) {
  if (f.kind == BoundFrom::Kind::Join) {
    nullSupplied(*f.left, outer || f.joinType == "RIGHT" || f.joinType == "FULL", out);
    nullSupplied(*f.right, outer || f.joinType == "LEFT" || f.joinType == "FULL", out);
  } else if (outer && f.source) {
    out.insert(f.source);
  }
}

}  // namespace

// A result column is NOT NULL only as a plain column of a NOT NULL column
// no outer join can fill with NULLs (views and CREATE TABLE AS show it).
void Binder::markNullable(BoundSelect& out) {
  std::set<const BoundSource*> outer;
  for (const auto& f : out.from) nullSupplied(*f, false, outer);
  for (const FromStep& step : out.fromOrder)
    if (step.how == FromStep::How::OuterJoin)
      for (const auto& src : out.sources)
        if (src->item == step.item) outer.insert(src.get());
  for (size_t i = 0; i < out.items.size() && i < out.columns.size(); ++i) {
    const BoundExpr& e = *out.items[i];
    if (e.kind != BoundKind::Column || outer.count(e.source)) out.columns[i].nullable = true;
  }
}

namespace {

bool readsUngrouped(const BoundExpr& e, const BoundSelect& s);

bool fromReadsUngrouped(const BoundFrom& f, const BoundSelect& s);

// Whether a correlated subquery reads a column of the grouped query `s`
// outside its group functions and GROUP BY expressions.
bool subqueryReadsUngrouped(const BoundSelect& sub, const BoundSelect& s) {
  auto reads = [&](const BoundExprPtr& e) { return e && readsUngrouped(*e, s); };
  for (const auto& e : sub.items)
    if (reads(e)) return true;
  for (const auto& e : sub.conditions)
    if (reads(e)) return true;
  for (const auto& e : sub.groupBy)
    if (reads(e)) return true;
  if (reads(sub.having)) return true;
  for (const auto& o : sub.orderBy)
    if (reads(o.expr)) return true;
  for (const auto& m : sub.members)
    if (subqueryReadsUngrouped(*m, s)) return true;
  for (const auto& f : sub.from)
    if (fromReadsUngrouped(*f, s)) return true;
  return false;
}

bool fromReadsUngrouped(const BoundFrom& f, const BoundSelect& s) {
  if (f.select && subqueryReadsUngrouped(*f.select, s)) return true;
  if (f.on && readsUngrouped(*f.on, s)) return true;
  return (f.left && fromReadsUngrouped(*f.left, s)) || (f.right && fromReadsUngrouped(*f.right, s));
}

// Whether `e` reads a column of `s` outside its group functions and GROUP
// BY expressions, itself or in a correlated subquery.
bool readsUngrouped(const BoundExpr& e, const BoundSelect& s) {
  if (isGroupFunction(e)) return false;
  if (e.select && subqueryReadsUngrouped(*e.select, s)) return true;
  for (const auto& g : s.groupBy)
    if (sameBound(*g, e)) return false;
  if (e.kind == BoundKind::Column)
    for (const auto& src : s.sources)
      if (src.get() == e.source) return true;
  for (const auto& a : e.args)
    if (readsUngrouped(*a, s)) return true;
  for (const auto& p : e.partitionBy)
    if (readsUngrouped(*p, s)) return true;
  for (const auto& o : e.orderBy)
    if (o.expr && readsUngrouped(*o.expr, s)) return true;
  return false;
}

}  // namespace

// A grouped query gives one row per group: its select list, HAVING and
// ORDER BY read columns only through group functions or GROUP BY
// expressions (ORA-00979; without GROUP BY, ORA-00937).
void Binder::checkGrouped(const BoundSelect& out) {
  auto refuse = [&] {
    if (out.groupBy.empty() && out.groupingSets.empty()) throw OraError(937, "not a single-group group function");
    throw OraError(979, "not a GROUP BY expression");
  };
  for (const auto& it : out.items)
    if (readsUngrouped(*it, out)) refuse();
  if (out.having && readsUngrouped(*out.having, out)) refuse();
  for (const auto& o : out.orderBy)
    if (o.expr && readsUngrouped(*o.expr, out)) refuse();
}

void Binder::refuseSequences(const BoundExpr& e) {
  if (e.kind == BoundKind::Sequence) throw OraError(2287, "sequence number not allowed here");
  for (const auto& a : e.args) refuseSequences(*a);
  for (const auto& p : e.partitionBy) refuseSequences(*p);
  for (const auto& o : e.orderBy)
    if (o.expr) refuseSequences(*o.expr);
}

// NEXTVAL and CURRVAL only in the select list of the statement's own query
// (or of INSERT's), without DISTINCT, GROUP BY or ORDER BY: refused here,
// before any number is taken.
void Binder::checkSequences(const Select& s, const BoundSelect& out) {
  for (const auto& c : out.conditions) refuseSequences(*c);
  for (const auto& g : out.groupBy) refuseSequences(*g);
  if (out.having) refuseSequences(*out.having);
  for (const auto& o : out.orderBy)
    if (o.expr) refuseSequences(*o.expr);
  if (&s != sequenceList_ || s.distinct || !s.groupBy.empty() || !s.orderBy.empty())
    for (const auto& it : out.items) refuseSequences(*it);
}

bool hasOuterMark(const Expr* e) {
  if (!e) return false;
  if (e->kind == ExprKind::Column && e->outerJoin) return true;
  for (const auto& a : e->args)
    if (hasOuterMark(a.get())) return true;
  return false;
}

namespace {

// (+) stands in no operand of OR or IN (ORA-01719).
void checkOuterOperands(const Expr& e) {
  bool orNode = e.kind == ExprKind::Binary &&
                (e.op == "OR" || std::find(e.ops.begin(), e.ops.end(), "OR") != e.ops.end());
  if ((orNode || e.kind == ExprKind::InList) && hasOuterMark(&e))
    throw OraError(1719, "outer join operator (+) not allowed in operand of OR or IN");
  for (const auto& a : e.args)
    if (a) checkOuterOperands(*a);
}

bool hasSubquery(const Expr& e) {
  if (e.select) return true;
  for (const auto& a : e.args)
    if (a && hasSubquery(*a)) return true;
  return false;
}

}  // namespace

// The checks of old-style outer joins: no (+) beside ANSI joins (ORA-25156),
// in OR or IN (ORA-01719), beside a subquery (ORA-01799), on two tables in
// one condition (ORA-01468), or joining one table to more than one other
// (ORA-01417).
void Binder::checkOuterJoin(const Expr& condition, const BoundSelect& out) {
  if (!hasOuterMark(&condition)) return;
  for (const auto& f : out.from)
    if (f->kind == BoundFrom::Kind::Join)
      throw OraError(25156, "old style outer join (+) cannot be used with ANSI joins");
  checkOuterOperands(condition);
  if (hasSubquery(condition)) throw OraError(1799, "a column may not be outer-joined to a subquery");
}

namespace {

// Whether the expression is a condition (a comparison, AND/OR/NOT, IS NULL,
// BETWEEN, IN, LIKE, EXISTS ...), not a value.
bool isCondition(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Binary:
      return e.op == "AND" || e.op == "OR" || e.op == "=" || e.op == "<>" || e.op == "<" || e.op == ">" ||
             e.op == "<=" || e.op == ">=";
    case ExprKind::Unary: return e.op == "NOT";
    case ExprKind::IsNull: case ExprKind::Between: case ExprKind::InList: case ExprKind::InSelect:
    case ExprKind::Like: case ExprKind::Exists: case ExprKind::Any:
      return true;
    case ExprKind::Function:
      return e.names.size() == 1 && (e.names[0] == "REGEXP_LIKE" || e.names[0] == "LNNVL");
    default: return false;
  }
}

}  // namespace

void requireCondition(const Expr& e) {
  // a bind may stand for a PL/SQL BOOLEAN in the SQL of a PL/SQL unit
  if (!isCondition(e) && e.kind != ExprKind::Bind) throw OraError(920, "invalid relational operator");
  if ((e.kind == ExprKind::Binary && (e.op == "AND" || e.op == "OR")) || (e.kind == ExprKind::Unary && e.op == "NOT"))
    for (const auto& a : e.args)
      if (a) requireCondition(*a);
}

// (+) only in WHERE: not in the select list, ORDER BY, CONNECT BY or START WITH.
void refuseOuterMark(const Expr* e) {
  if (hasOuterMark(e)) throw OraError(30563, "outer join operator (+) is not allowed here");
}

// WHERE: ROWNUM limits, conditions that outer-join one FROM item (+), and
// the rest, which filter.
void Binder::bindWhere(const Select& s, BoundSelect& out, Scope& scope) {
  std::vector<const Expr*> parts;
  conjuncts(s.where.get(), parts);
  std::map<int, std::vector<size_t>> joinConds;  // item -> its ON conditions
  std::map<int, std::set<int>> joinDeps;         // item -> the items they name
  for (const Expr* c : parts) {
    requireCondition(*c);
    RownumLimit limit;
    RownumCondition rc = rownumLimit(*c, limit);
    if (rc == RownumCondition::AlwaysTrue) continue;
    if (rc == RownumCondition::Limit) {
      out.limits.push_back(limit);
      continue;
    }
    checkOuterJoin(*c, out);
    std::set<int> marks;
    scope.outerMarks = &marks;
    out.conditions.push_back(bindExpr(*c, scope));
    scope.outerMarks = nullptr;
    refuseGroupFunctions(*out.conditions.back());
    size_t index = out.conditions.size() - 1;
    std::set<int> items;
    for (int m : marks) items.insert(scope.sources[static_cast<size_t>(m)]->item);
    if (items.size() > 1) throw OraError(1468, "a predicate may reference only one outer-joined table");
    if (items.size() == 1 && out.from.size() > 1) {
      int item = *items.begin();
      joinConds[item].push_back(index);
      std::set<int> named = itemsNamed(c, scope.sources);
      named.erase(item);
      joinDeps[item].insert(named.begin(), named.end());
    } else {
      out.filters.push_back(index);
    }
  }
  for (const auto& [item, deps] : joinDeps)
    if (deps.size() > 1) throw OraError(1417, "a table may be outer joined to at most one other table");
  placeOuterJoins(out, joinConds, joinDeps);
}

// Plain FROM items first, then each outer-joined item once the items its
// conditions name are placed; ORA-01416 when that never happens.
void Binder::placeOuterJoins(BoundSelect& out, const std::map<int, std::vector<size_t>>& joinConds,
                             std::map<int, std::set<int>>& joinDeps) {
  const int count = static_cast<int>(out.from.size());
  std::set<int> placed;
  for (int i = 0; i < count; ++i) {
    if (joinConds.count(i)) continue;
    out.fromOrder.push_back({i, FromStep::How::Plain, {}});
    placed.insert(i);
  }
  while (static_cast<int>(placed.size()) < count) {
    bool progress = false;
    for (int item = 0; item < count; ++item) {
      if (placed.count(item)) continue;
      bool ready = true;
      for (int d : joinDeps[item])
        if (!placed.count(d)) ready = false;
      if (!ready) continue;
      const std::vector<size_t>& on = joinConds.at(item);
      if (out.fromOrder.empty()) {
        out.fromOrder.push_back({item, FromStep::How::Base, {}});
        out.filters.insert(out.filters.end(), on.begin(), on.end());
      } else {
        out.fromOrder.push_back({item, FromStep::How::OuterJoin, on});
      }
      placed.insert(item);
      progress = true;
    }
    if (!progress) throw OraError(1416, "two tables cannot be outer-joined to each other");
  }
}

// The select list: * and t.* expanded, each column named as Oracle names it.
void Binder::bindItems(const Select& s, BoundSelect& out, Scope& scope, bool& anyAggregate,
                       std::vector<const Expr*>& itemExprs) {
  for (const auto& it : s.items) {
    if (it.star) {
      bool any = false;
      for (BoundSource* src : scope.sources) {
        if (!it.starQualifier.empty() && !matchesQualifier(*src, it.starQualifier)) continue;
        any = true;
        for (size_t c = 0; c < src->cols.size(); ++c) {
          auto b = std::make_unique<BoundExpr>();
          b->kind = BoundKind::Column;
          b->source = src;
          b->column = c;
          b->type = src->cols[c].type;
          b->type.name = src->cols[c].name;
          out.columns.push_back(b->type);
          out.items.push_back(std::move(b));
          itemExprs.push_back(nullptr);
        }
      }
      if (!any) throw OraError(904, invalidIdentifier(it.starQualifier));
      continue;
    }
    refuseOuterMark(it.expr.get());
    BoundExprPtr b = bindExpr(*it.expr, scope);
    anyAggregate = anyAggregate || b->aggregate;
    ColumnDesc type = b->nullLiteral ? nullType() : b->type;
    if (it.hasAlias) type.name = it.alias;
    else if (it.expr->kind == ExprKind::Column && !it.expr->parenthesized) type.name = it.expr->names.back();
    else type.name = expressionName(it.text.empty() ? sourceText(it.begin, it.end) : it.text);
    out.columns.push_back(type);
    out.items.push_back(std::move(b));
    itemExprs.push_back(it.expr.get());
  }
  // SQLite names: Oracle's where unique
  for (size_t i = 0; i < out.columns.size(); ++i) {
    const std::string& n = out.columns[i].name;
    int dup = 0;
    for (const auto& c : out.columns)
      if (c.name == n) ++dup;
    // (SQLite's SQL cannot spell a name with a NUL byte)
    bool plain = dup == 1 && n.find('\0') == std::string::npos;
    out.sqlNames.push_back(storeIdent(plain ? n : n.substr(0, n.find('\0')) + "$" + std::to_string(i + 1)));
  }
}

void Binder::bindOrderBy(const Select& s, BoundSelect& out, Scope& scope, const std::vector<const Expr*>& itemExprs) {
  for (const auto& o : s.orderBy) {
    refuseOuterMark(o.expr.get());
    BoundOrder bo{nullptr, 0, o.desc, o.nulls};
    if (o.expr->kind == ExprKind::Number) {
      bo.position = std::atoi(o.expr->text.c_str());
      if (bo.position < 1 || bo.position > static_cast<int>(out.columns.size()))
        throw OraError(1785, "ORDER BY item must be the number of a SELECT-list expression");
    } else {
      if (o.expr->kind == ExprKind::Column && o.expr->names.size() == 1) {
        for (size_t i = 0; i < s.items.size() && i < out.columns.size(); ++i) {
          // an alias (or the column's own name) of the select list
          if (out.columns[i].name == o.expr->names[0] && (s.items[i].hasAlias || itemExprs[i])) {
            if (s.items[i].star) break;
            bo.position = static_cast<int>(i + 1);
            break;
          }
        }
      }
      if (!bo.position) bo.expr = bindExpr(*o.expr, scope);
    }
    out.orderBy.push_back(std::move(bo));
  }
}

// A query of one table's rows, not grouped, walked or DISTINCT, may be
// written back: its hidden ROWID and each column's base column.
void Binder::findUpdatable(const Select& s, BoundSelect& out, bool top, bool grouped,
                           const std::vector<const Expr*>& itemExprs) {
  if (!(top && s.from.size() == 1 && s.from[0]->kind == TableRef::Kind::Table && out.sources.size() == 1 &&
        out.sources[0]->hasRowid && !s.distinct && !grouped && !s.connectBy))
    return;
  const BoundSource& src = *out.sources[0];
  UpdatableSource us;
  us.owner = src.owner;
  us.table = src.table;
  for (size_t i = 0; i < out.items.size(); ++i) {
    const Expr* x = itemExprs[i];
    std::string base;
    if (!x) base = out.columns[i].name;
    else if (x->kind == ExprKind::Column && findColumn(src, x->names.back(), false) && x->names.back() != "ROWID")
      base = x->names.back();
    us.baseColumns.push_back(base);
  }
  out.updatable = us;
  out.updatableSource = &src;
}

}  // namespace tarvik::server::sql
