// INSERT, UPDATE and DELETE bound: the target table, the columns named,
// the values with the columns' defaults, the rows' condition; standalone
// expressions of CHECK constraints and DEFAULT values.

#include "server/engine/hooks.h"
#include "server/sql/binder.h"
#include "server/sql/parser.h"

namespace tarvik::server::sql {

namespace {

bool isDefault(const Expr& e) {
  return e.kind == ExprKind::Function && e.names.size() == 1 && e.names[0] == "ORA$DEFAULT";
}

[[noreturn]] void countMismatch(size_t values, size_t wanted) {
  if (values > wanted) throw OraError(913, "too many values");
  throw OraError(947, "not enough values");
}

}  // namespace

// The target of INSERT/UPDATE/DELETE: a table (through synonyms).
ObjectInfo Binder::dmlTarget(const Statement& st, Access what) {
  if (!st.link.empty()) throw OraError(2019, "connection description for remote database not found");
  ObjectInfo obj = *catalog_.resolveObject(st.table, true, nullptr);
  if (obj.type != "TABLE" && obj.type != "VIEW" && obj.type != "MATERIALIZED VIEW")
    throw OraError(942, "table or view does not exist");
  // a view the user may not touch is no view for him
  catalog_.checkAccess(obj, what);
  if (obj.type != "TABLE") throw OraError(1732, "data manipulation operation not legal on this view");
  return obj;
}

std::unique_ptr<BoundDml> Binder::newDml(const Statement& st, Access what) {
  auto out = std::make_unique<BoundDml>();
  out->kind = st.kind;
  out->table = dmlTarget(st, what);
  out->columns = catalog_.columns(out->table.id);
  if (!st.partition.empty() && st.kind == StatementKind::Insert)
    catalog_.partitionFilter(out->table, st.partition, st.subpartition);  // the partition must exist
  return out;
}

BoundExprPtr Binder::defaultOf(const ColumnInfo& c, Scope& scope) {
  ExprPtr d = parseExpression(c.defaultText);
  return bindExpr(*d, scope);
}

BoundExprPtr Binder::bindDefault(const ColumnInfo& c) {
  Scope scope;
  BoundExprPtr b = defaultOf(c, scope);
  checkConvertible(*b, typeClass(c.describe()));
  return b;
}

BoundExprPtr Binder::bindStandalone(const Expr& e, const std::vector<ColumnInfo>* columns) {
  Scope scope;
  if (columns) {
    holders_.push_back(std::make_unique<BoundSelect>());
    BoundSource& s = addSource(*holders_.back(), scope);
    s.sqlAlias = "new";
    for (const auto& c : *columns) s.cols.push_back({c.name, storeIdent(c.name), c.describe()});
  }
  return bindExpr(e, scope);
}

// UPDATE and DELETE read the table's rows as a FROM item of their own.
std::unique_ptr<BoundFrom> Binder::dmlSource(const Statement& st, BoundDml& out, Scope& scope) {
  holders_.push_back(std::make_unique<BoundSelect>());
  TableRef ref;
  ref.names = st.table;
  ref.alias = st.alias;
  ref.partition = st.partition;
  ref.subpartition = st.subpartition;
  (void)out;
  return bindTable(ref, *holders_.back(), scope);
}

// The values of INSERT: VALUES (...) or a query; `target` maps each table
// column to the value written into it (-1: its default).
void Binder::bindInsertValues(const Statement& st, BoundDml& out, const std::vector<int>& target, size_t given) {
  Scope scope;
  std::vector<BoundExprPtr> values(given);
  std::vector<bool> useDefault(given, false);
  if (st.select) {
    sequenceList_ = st.select.get();
    out.select = bindSelect(*st.select, nullptr, false);
    if (out.select->columns.size() != given) countMismatch(out.select->columns.size(), given);
    holders_.push_back(std::make_unique<BoundSelect>());
    BoundSource& rows = addSource(*holders_.back(), scope);
    rows.sqlAlias = "s$";
    for (size_t k = 0; k < given; ++k) {
      rows.cols.push_back({out.select->columns[k].name, out.select->sqlNames[k], out.select->columns[k]});
      auto v = std::make_unique<BoundExpr>();
      v->kind = BoundKind::Column;
      v->source = &rows;
      v->column = k;
      v->type = out.select->columns[k];
      values[k] = std::move(v);
    }
  } else {
    const auto& row = st.values[0];
    if (row.size() != given) countMismatch(row.size(), given);
    for (size_t k = 0; k < given; ++k) {
      if (isDefault(*row[k])) {
        useDefault[k] = true;  // replaced by the column's default below
      } else {
        values[k] = bindExpr(*row[k], scope);
        refuseGroupFunctions(*values[k]);
      }
    }
  }
  // the values in the statement's order, then the defaults in the table's
  for (size_t k = 0; k < given; ++k)
    for (size_t i = 0; i < out.columns.size(); ++i)
      if (target[i] == static_cast<int>(k) && !useDefault[k]) out.order.push_back(i);
  out.values.resize(out.columns.size());
  for (size_t i = 0; i < out.columns.size(); ++i) {
    const ColumnInfo& c = out.columns[i];
    BoundExprPtr v;
    if (target[i] >= 0 && !useDefault[static_cast<size_t>(target[i])]) {
      v = std::move(values[static_cast<size_t>(target[i])]);
    } else if (!c.defaultText.empty()) {
      v = defaultOf(c, scope);
      out.order.push_back(i);
    }
    if (v) checkConvertible(*v, typeClass(c.describe()));
    out.values[i] = std::move(v);
  }
}

std::unique_ptr<BoundDml> Binder::bindInsert(const Statement& st) {
  auto out = newDml(st, Access::Insert);
  std::vector<int> target(out->columns.size(), -1);  // statement value index per table column
  size_t given = st.columns.size();
  if (st.columns.empty()) {
    for (size_t i = 0; i < out->columns.size(); ++i) target[i] = static_cast<int>(i);
    given = out->columns.size();
  } else {
    for (size_t k = 0; k < st.columns.size(); ++k) {
      bool found = false;
      for (size_t i = 0; i < out->columns.size(); ++i)
        if (out->columns[i].name == st.columns[k]) {
          if (target[i] >= 0) throw OraError(957, "duplicate column name");
          target[i] = static_cast<int>(k);
          found = true;
        }
      if (!found) throw OraError(904, "\"" + st.columns[k] + "\": invalid identifier");
    }
  }
  bindInsertValues(st, *out, target, given);
  return out;
}

// SET col = value, SET col = DEFAULT, SET (a, b) = (subquery).
void Binder::bindAssignment(const Assignment& a, BoundDml& out, Scope& scope, std::vector<bool>& set) {
  std::vector<BoundExprPtr> vals;
  std::vector<std::optional<BoundDml::MultiValue>> multi;
  if (a.columns.size() == 1 && isDefault(*a.value)) {
    BoundExprPtr d;
    for (const auto& c : out.columns)
      if (c.name == a.columns[0] && !c.defaultText.empty()) d = defaultOf(c, scope);
    if (!d) {
      d = std::make_unique<BoundExpr>();
      d->type = nullType();
      d->nullLiteral = true;
    }
    vals.push_back(std::move(d));
    multi.emplace_back();
  } else if (a.columns.size() == 1) {
    vals.push_back(bindExpr(*a.value, scope));
    refuseGroupFunctions(*vals.back());
    multi.emplace_back();
  } else {
    BoundSelectPtr sub = bindSelect(*a.value->select, &scope, false);
    if (sub->columns.size() != a.columns.size()) countMismatch(sub->columns.size(), a.columns.size());
    for (size_t k = 0; k < a.columns.size(); ++k) {
      auto v = std::make_unique<BoundExpr>();
      v->type = sub->columns[k];
      vals.push_back(std::move(v));
      multi.push_back(BoundDml::MultiValue{out.multi.size(), k});
    }
    out.multi.push_back(std::move(sub));
  }
  for (size_t k = 0; k < a.columns.size(); ++k) {
    bool found = false;
    for (size_t i = 0; i < out.columns.size(); ++i) {
      if (out.columns[i].name != a.columns[k]) continue;
      if (set[i]) throw OraError(957, "duplicate column name");
      set[i] = true;
      checkConvertible(*vals[k], typeClass(out.columns[i].describe()));
      out.multiValues[i] = multi[k];
      out.values[i] = std::move(vals[k]);
      out.order.push_back(i);
      found = true;
    }
    if (!found) throw OraError(904, "\"" + a.columns[k] + "\": invalid identifier");
  }
}

std::unique_ptr<BoundDml> Binder::bindUpdate(const Statement& st) {
  auto out = newDml(st, Access::Update);
  Scope scope;
  out->target = dmlSource(st, *out, scope);
  out->values.resize(out->columns.size());
  out->multiValues.resize(out->columns.size());
  std::vector<bool> set(out->columns.size(), false);
  for (const auto& a : st.sets) bindAssignment(a, *out, scope, set);
  bindDmlWhere(st, *out, scope);
  return out;
}

std::unique_ptr<BoundDml> Binder::bindDelete(const Statement& st) {
  auto out = newDml(st, Access::Delete);
  Scope scope;
  out->target = dmlSource(st, *out, scope);
  bindDmlWhere(st, *out, scope);
  return out;
}

// WHERE of an UPDATE or DELETE: ROWNUM op value limits the rows written, as
// it limits a query's rows; the other conditions filter.
void Binder::bindDmlWhere(const Statement& st, BoundDml& out, Scope& scope) {
  if (!st.where) return;
  requireCondition(*st.where);
  std::vector<const Expr*> parts, rest;
  conjuncts(st.where.get(), parts);
  bool limited = false;
  for (const Expr* c : parts) {
    RownumLimit limit;
    const RownumCondition rc = rownumLimit(*c, limit);
    if (rc == RownumCondition::Limit) out.limits.push_back(limit);
    if (rc == RownumCondition::None) rest.push_back(c);
    else limited = true;
  }
  if (!limited) {
    out.where = bindExpr(*st.where, scope);
  } else if (rest.size() == 1) {
    out.where = bindExpr(*rest[0], scope);
  } else if (!rest.empty()) {
    auto all = std::make_unique<BoundExpr>();
    all->kind = BoundKind::Logical;
    all->type = numberType();
    all->text = "AND";
    for (const Expr* c : rest) all->args.push_back(bindExpr(*c, scope));
    out.where = std::move(all);
  }
  if (out.where) refuseSequences(*out.where);
}

}  // namespace tarvik::server::sql
