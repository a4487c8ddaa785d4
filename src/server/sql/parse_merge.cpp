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
#include "server/sql/binder.h"
#include "server/sql/expr_build.h"
#include "server/sql/parser.h"

namespace tarvik::server::sql {

ExprPtr allOf(std::vector<ExprPtr> parts) {
  std::erase_if(parts, [](const ExprPtr& p) { return !p; });
  if (parts.empty()) return nullptr;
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

namespace {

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

// A MERGE works a source row at a time: its values and conditions take no
// group function, although the statements it comes to hold them in
// subqueries, where one would be taken.
void refuseAggregates(const Expr& e) {
  if (e.kind == ExprKind::Function && !e.over && e.names.size() == 1 && isAggregateName(e.names[0]))
    throw OraError(934, "group function is not allowed here");
  for (const auto& a : e.args)
    if (a) refuseAggregates(*a);
}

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

// Where each part of a MERGE starts, as token position and the binds
// before it, so that each statement it comes to parses the part again.
struct Parser::MergeClauses {
  struct Mark {
    size_t pos = 0;
    int binds = 0;
    bool present = false;
  };
  Mark source, on;
  std::vector<std::string> setColumns, insertColumns;
  std::vector<Mark> setValues, insertValues;
  Mark updateWhere, deleteWhere, insertWhere;
  bool matched = false, notMatched = false;
};

// The UPDATE, DELETE and INSERT a MERGE comes to, each from the parts'
// text parsed again.
class Parser::MergeBuilder {
 public:
  MergeBuilder(Parser& p, const Statement& st, const MergeClauses& m) : p_(p), st_(st), m_(m) {}

  std::unique_ptr<MergeParts> build() {
    auto parts = std::make_unique<MergeParts>();
    if (m_.matched) {
      parts->update = update();
      parts->unstable = unstable();
      if (m_.deleteWhere.present) parts->remove = remove();
    }
    if (m_.notMatched) parts->insert = insert();
    return parts;
  }

 private:
  using Mark = MergeClauses::Mark;

  ExprPtr expr(const Mark& m) {
    if (!m.present) return nullptr;
    return p_.reparse(m.pos, m.binds, [&] { return p_.parseExpression(); });
  }
  TableRefPtr sourceRef() {
    return p_.reparse(m_.source.pos, m_.source.binds, [&] { return p_.parseFromItem(); });
  }
  TableRefPtr targetRef() const {
    auto t = std::make_unique<TableRef>();
    t->names = st_.table;
    t->alias = st_.alias;
    return t;
  }
  std::unique_ptr<Statement> dml(StatementKind kind) const {
    auto d = std::make_unique<Statement>();
    d->kind = kind;
    d->table = st_.table;
    d->link = st_.link;
    d->alias = st_.alias;
    d->bindCount = st_.bindCount;
    return d;
  }
  // the source rows that match the current target row (and pass `filter`)
  SelectPtr matching(std::vector<ExprPtr> items, const Mark& filter) {
    std::vector<ExprPtr> conds;
    conds.push_back(expr(m_.on));
    conds.push_back(expr(filter));
    return makeSelect(std::move(items), sourceRef(), allOf(std::move(conds)));
  }
  static std::vector<ExprPtr> one() {
    std::vector<ExprPtr> v;
    v.push_back(makeNumber("1"));
    return v;
  }

  std::unique_ptr<Statement> update() {
    auto u = dml(StatementKind::Update);
    Assignment fromSource;
    std::vector<ExprPtr> values;
    for (size_t i = 0; i < m_.setColumns.size(); ++i) {
      ExprPtr v = expr(m_.setValues[i]);
      if (isDefault(*v)) {
        Assignment a;
        a.columns.push_back(m_.setColumns[i]);
        a.value = std::move(v);
        u->sets.push_back(std::move(a));
      } else {
        fromSource.columns.push_back(m_.setColumns[i]);
        values.push_back(std::move(v));
      }
    }
    if (!values.empty()) {
      fromSource.value = makeSubquery(matching(std::move(values), m_.updateWhere));
      u->sets.push_back(std::move(fromSource));
    }
    u->where = makeExists(matching(one(), m_.updateWhere), false);
    return u;
  }

  // a row of it: a target row that more than one source row updates
  SelectPtr unstable() {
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
    more->args.push_back(makeSubquery(matching(std::move(countItem), m_.updateWhere)));
    more->args.push_back(makeNumber("1"));
    return makeSelect(one(), targetRef(), std::move(more));
  }

  std::unique_ptr<Statement> remove() {
    auto d = dml(StatementKind::Delete);
    d->where = makeExists(matching(one(), m_.deleteWhere), false);
    return d;
  }

  std::unique_ptr<Statement> insert() {
    auto ins = dml(StatementKind::Insert);
    std::vector<ExprPtr> values;
    for (size_t i = 0; i < m_.insertValues.size(); ++i) {
      ExprPtr v = expr(m_.insertValues[i]);
      if (isDefault(*v) && !m_.insertColumns.empty()) continue;  // the column takes its default
      if (!m_.insertColumns.empty()) ins->columns.push_back(m_.insertColumns[i]);
      values.push_back(std::move(v));
    }
    std::vector<ExprPtr> conds;
    std::vector<ExprPtr> onTarget;
    onTarget.push_back(expr(m_.on));
    conds.push_back(makeExists(makeSelect(one(), targetRef(), allOf(std::move(onTarget))), true));
    conds.push_back(expr(m_.insertWhere));
    ins->select = makeSelect(std::move(values), sourceRef(), allOf(std::move(conds)));
    return ins;
  }

  Parser& p_;
  const Statement& st_;
  const MergeClauses& m_;
};

void Parser::parseMerge(Statement& st) {
  next();
  st.kind = StatementKind::Merge;
  expectKeyword("INTO");
  parseDmlTarget(st);
  expectKeyword("USING");
  MergeClauses m;
  m.source = {pos_, binds_, true};
  parseFromItem();
  if (!acceptKeyword("ON")) fail(969, "missing ON keyword");
  expectOp("(");
  m.on = {pos_, binds_, true};
  ExprPtr onCondition = parseExpression();
  refuseAggregates(*onCondition);
  expectOp(")");
  while (acceptKeyword("WHEN")) {
    if (acceptKeyword("NOT")) parseMergeInsert(m);
    else parseMergeUpdate(m);
  }
  if (!m.matched && !m.notMatched) fail(905, "missing keyword");
  if (!m.insertColumns.empty() && m.insertColumns.size() != m.insertValues.size())
    fail(m.insertValues.size() > m.insertColumns.size() ? 913 : 947,
         m.insertValues.size() > m.insertColumns.size() ? "too many values" : "not enough values");
  expectEnd();
  st.bindCount = binds_;

  const std::string qualifier = st.alias.empty() ? st.table.back() : st.alias;
  for (const auto& c : m.setColumns)
    if (referencesColumn(*onCondition, c, qualifier))
      throw OraError(38104, "Columns referenced in the ON Clause cannot be updated: \"" + qualifier + "\".\"" + c +
                                "\"");
  st.merge = MergeBuilder(*this, st, m).build();
}

// WHEN NOT MATCHED THEN INSERT [(...)] VALUES (...) [WHERE ...], after NOT.
void Parser::parseMergeInsert(MergeClauses& m) {
  if (m.notMatched) fail(933, "SQL command not properly ended");
  m.notMatched = true;
  expectKeyword("MATCHED");
  expectKeyword("THEN");
  expectKeyword("INSERT");
  if (acceptOp("(")) {
    do {
      m.insertColumns.push_back(parseQualifiedName("column").back());
    } while (acceptOp(","));
    expectOp(")");
  }
  if (!acceptKeyword("VALUES")) fail(926, "missing VALUES keyword");
  expectOp("(");
  do {
    m.insertValues.push_back({pos_, binds_, true});
    refuseAggregates(*parseExpression());
  } while (acceptOp(","));
  expectOp(")");
  if (acceptKeyword("WHERE")) {
    m.insertWhere = {pos_, binds_, true};
    refuseAggregates(*parseExpression());
  }
}

// WHEN MATCHED THEN UPDATE SET ... [WHERE ...] [DELETE WHERE ...], after WHEN.
void Parser::parseMergeUpdate(MergeClauses& m) {
  if (m.matched) fail(933, "SQL command not properly ended");
  m.matched = true;
  expectKeyword("MATCHED");
  expectKeyword("THEN");
  expectKeyword("UPDATE");
  expectKeyword("SET");
  do {
    m.setColumns.push_back(parseQualifiedName("column").back());
    expectOp("=");
    m.setValues.push_back({pos_, binds_, true});
    refuseAggregates(*parseExpression());
  } while (acceptOp(","));
  if (acceptKeyword("WHERE")) {
    m.updateWhere = {pos_, binds_, true};
    refuseAggregates(*parseExpression());
  }
  if (acceptKeyword("DELETE")) {
    expectKeyword("WHERE");
    m.deleteWhere = {pos_, binds_, true};
    refuseAggregates(*parseExpression());
  }
}

}  // namespace tarvik::server::sql
