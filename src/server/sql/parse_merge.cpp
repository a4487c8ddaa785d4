// MERGE INTO target USING source ON (condition)
//   [WHEN MATCHED THEN UPDATE SET ... [WHERE ...] [DELETE WHERE ...]]
//   [WHEN NOT MATCHED THEN INSERT [(...)] VALUES (...) [WHERE ...]]
// comes to the statements it runs: an UPDATE of the target rows the source
// matches, a DELETE among the rows updated and an INSERT of the source
// rows nothing matches, each reading the source in a subquery correlated
// by the ON condition. The source, the condition and the clauses are
// parsed once for each place they appear in, so every statement owns its
// tree; binds keep their positions.

#include "server/api.h"
#include "server/sql/parser.h"

namespace tarvik::server::sql {

namespace {

ExprPtr makeAnd(std::vector<ExprPtr> parts) {
  std::erase_if(parts, [](const ExprPtr& p) { return !p; });
  if (parts.size() == 1) return std::move(parts[0]);
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Binary;
  e->op = "AND";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) e->ops.push_back("AND");
    e->args.push_back(std::move(parts[i]));
  }
  return e;
}

ExprPtr makeNumber(const char* text) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Number;
  e->text = text;
  return e;
}

SelectPtr makeSelect(std::vector<ExprPtr> items, TableRefPtr from, ExprPtr where) {
  auto s = std::make_unique<Select>();
  for (auto& i : items) {
    SelectItem it;
    it.expr = std::move(i);
    s->items.push_back(std::move(it));
  }
  s->from.push_back(std::move(from));
  s->where = std::move(where);
  return s;
}

ExprPtr makeExists(SelectPtr s, bool negated) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Exists;
  e->negated = negated;
  e->select = std::move(s);
  return e;
}

ExprPtr makeSubquery(SelectPtr s) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Subquery;
  e->select = std::move(s);
  return e;
}

bool isDefault(const Expr& e) {
  return e.kind == ExprKind::Function && e.names.size() == 1 && e.names[0] == "ORA$DEFAULT";
}

// A column of the ON condition that the target's qualifier (or none) names.
bool referencesColumn(const Expr& e, const std::string& column, const std::string& qualifier) {
  if (e.kind == ExprKind::Column && !e.names.empty() && e.names.back() == column &&
      (e.names.size() == 1 || e.names[e.names.size() - 2] == qualifier))
    return true;
  for (const auto& a : e.args)
    if (a && referencesColumn(*a, column, qualifier)) return true;
  return false;
}

// Where each part starts, as token position and the binds before it.
struct Mark {
  size_t pos = 0;
  int binds = 0;
  bool present = false;
};

}  // namespace

template <class F>
auto Parser::reparse(size_t at, int bindsAt, F f) {
  size_t pos = pos_;
  int binds = binds_;
  pos_ = at;
  binds_ = bindsAt;
  auto r = f();
  pos_ = pos;
  binds_ = binds;
  return r;
}

void Parser::parseMerge(Statement& st) {
  next();
  st.kind = StatementKind::Merge;
  expectKeyword("INTO");
  parseDmlTarget(st);
  expectKeyword("USING");
  Mark source{pos_, binds_, true};
  parseFromItem();
  if (!acceptKeyword("ON")) fail(969, "missing ON keyword");
  expectOp("(");
  Mark on{pos_, binds_, true};
  ExprPtr onCondition = parseExpression();
  expectOp(")");

  std::vector<std::string> setColumns, insertColumns;
  std::vector<Mark> setValues, insertValues;
  Mark updateWhere, deleteWhere, insertWhere;
  bool matched = false, notMatched = false;
  while (acceptKeyword("WHEN")) {
    if (acceptKeyword("NOT")) {
      if (notMatched) fail(933, "SQL command not properly ended");
      notMatched = true;
      expectKeyword("MATCHED");
      expectKeyword("THEN");
      expectKeyword("INSERT");
      if (acceptOp("(")) {
        do {
          insertColumns.push_back(parseQualifiedName("column").back());
        } while (acceptOp(","));
        expectOp(")");
      }
      if (!acceptKeyword("VALUES")) fail(926, "missing VALUES keyword");
      expectOp("(");
      do {
        insertValues.push_back({pos_, binds_, true});
        parseExpression();
      } while (acceptOp(","));
      expectOp(")");
      if (acceptKeyword("WHERE")) {
        insertWhere = {pos_, binds_, true};
        parseExpression();
      }
      continue;
    }
    if (matched) fail(933, "SQL command not properly ended");
    matched = true;
    expectKeyword("MATCHED");
    expectKeyword("THEN");
    expectKeyword("UPDATE");
    expectKeyword("SET");
    do {
      setColumns.push_back(parseQualifiedName("column").back());
      expectOp("=");
      setValues.push_back({pos_, binds_, true});
      parseExpression();
    } while (acceptOp(","));
    if (acceptKeyword("WHERE")) {
      updateWhere = {pos_, binds_, true};
      parseExpression();
    }
    if (acceptKeyword("DELETE")) {
      expectKeyword("WHERE");
      deleteWhere = {pos_, binds_, true};
      parseExpression();
    }
  }
  if (!matched && !notMatched) fail(905, "missing keyword");
  if (!insertColumns.empty() && insertColumns.size() != insertValues.size())
    fail(insertValues.size() > insertColumns.size() ? 913 : 947,
         insertValues.size() > insertColumns.size() ? "too many values" : "not enough values");
  expectEnd();
  st.bindCount = binds_;

  const std::string qualifier = st.alias.empty() ? st.table.back() : st.alias;
  for (const auto& c : setColumns)
    if (referencesColumn(*onCondition, c, qualifier))
      throw OraError(38104, "Columns referenced in the ON Clause cannot be updated: \"" + qualifier + "\".\"" + c +
                                "\"");

  auto expr = [&](const Mark& m) -> ExprPtr {
    if (!m.present) return nullptr;
    return reparse(m.pos, m.binds, [&] { return parseExpression(); });
  };
  auto sourceRef = [&] { return reparse(source.pos, source.binds, [&] { return parseFromItem(); }); };
  auto targetRef = [&] {
    auto t = std::make_unique<TableRef>();
    t->names = st.table;
    t->alias = st.alias;
    return t;
  };
  auto dml = [&](StatementKind kind) {
    auto d = std::make_unique<Statement>();
    d->kind = kind;
    d->table = st.table;
    d->link = st.link;
    d->alias = st.alias;
    d->bindCount = st.bindCount;
    return d;
  };
  // the source rows that match the current target row (and pass `filter`)
  auto matching = [&](std::vector<ExprPtr> items, const Mark& filter) {
    std::vector<ExprPtr> conds;
    conds.push_back(expr(on));
    conds.push_back(expr(filter));
    return makeSelect(std::move(items), sourceRef(), makeAnd(std::move(conds)));
  };
  auto one = [] {
    std::vector<ExprPtr> v;
    v.push_back(makeNumber("1"));
    return v;
  };

  st.merge = std::make_unique<MergeParts>();
  if (matched) {
    auto u = dml(StatementKind::Update);
    Assignment fromSource;
    std::vector<ExprPtr> values;
    for (size_t i = 0; i < setColumns.size(); ++i) {
      ExprPtr v = expr(setValues[i]);
      if (isDefault(*v)) {
        Assignment a;
        a.columns.push_back(setColumns[i]);
        a.value = std::move(v);
        u->sets.push_back(std::move(a));
      } else {
        fromSource.columns.push_back(setColumns[i]);
        values.push_back(std::move(v));
      }
    }
    if (!values.empty()) {
      fromSource.value = makeSubquery(matching(std::move(values), updateWhere));
      u->sets.push_back(std::move(fromSource));
    }
    u->where = makeExists(matching(one(), updateWhere), false);
    st.merge->update = std::move(u);

    auto count = std::make_unique<Expr>();
    count->kind = ExprKind::Function;
    count->names = {"COUNT"};
    count->star = true;
    std::vector<ExprPtr> countItem;
    countItem.push_back(std::move(count));
    auto more = std::make_unique<Expr>();
    more->kind = ExprKind::Binary;
    more->op = ">";
    more->ops = {">"};
    more->args.push_back(makeSubquery(matching(std::move(countItem), updateWhere)));
    more->args.push_back(makeNumber("1"));
    st.merge->unstable = makeSelect(one(), targetRef(), std::move(more));

    if (deleteWhere.present) {
      auto d = dml(StatementKind::Delete);
      d->where = makeExists(matching(one(), deleteWhere), false);
      st.merge->remove = std::move(d);
    }
  }
  if (notMatched) {
    auto ins = dml(StatementKind::Insert);
    std::vector<ExprPtr> values;
    for (size_t i = 0; i < insertValues.size(); ++i) {
      ExprPtr v = expr(insertValues[i]);
      if (isDefault(*v) && !insertColumns.empty()) continue;  // the column takes its default
      if (!insertColumns.empty()) ins->columns.push_back(insertColumns[i]);
      values.push_back(std::move(v));
    }
    std::vector<ExprPtr> conds;
    std::vector<ExprPtr> onTarget;
    onTarget.push_back(expr(on));
    conds.push_back(makeExists(makeSelect(one(), targetRef(), makeAnd(std::move(onTarget))), true));
    conds.push_back(expr(insertWhere));
    ins->select = makeSelect(std::move(values), sourceRef(), makeAnd(std::move(conds)));
    st.merge->insert = std::move(ins);
  }
}

}  // namespace tarvik::server::sql
