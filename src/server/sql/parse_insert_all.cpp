// INSERT ALL | FIRST
//   { INTO t [(cols)] [VALUES (...)] ... | WHEN c THEN INTO ... ... [ELSE INTO ...] }
//   subquery
// comes to one INSERT ... SELECT per INTO clause, each reading the subquery
// as an inline view: its VALUES (the subquery's columns when there are none)
// over the rows its WHEN takes. FIRST gives a row to the first WHEN it meets
// alone, ELSE takes the rows no WHEN meets. The subquery and the conditions
// are parsed again for each clause, so every statement owns its tree; binds
// keep their positions.

#include "server/api.h"
#include "server/sql/expr_build.h"
#include "server/sql/parser.h"

namespace tarvik::server::sql {

namespace {

// What the conditions of one INTO clause ask: its own WHEN (if any) holds,
// and the WHENs before it (FIRST) or all of them (ELSE) do not.
struct Branch {
  bool hasCondition = false;
  size_t condPos = 0;
  int condBinds = 0;
  bool isElse = false;
};

struct Into {
  Statement target;  // table, link, partition, alias, columns
  bool hasValues = false;
  std::vector<std::pair<size_t, int>> values;  // token position and binds before each value
  size_t branch = 0;
};

ExprPtr notTrue(ExprPtr cond) {
  // CASE WHEN c THEN 1 END IS NULL: c is false or unknown
  auto one = std::make_unique<Expr>();
  one->kind = ExprKind::Number;
  one->text = "1";
  auto c = std::make_unique<Expr>();
  c->kind = ExprKind::Case;
  c->args.push_back(std::move(cond));
  c->args.push_back(std::move(one));
  auto isNull = std::make_unique<Expr>();
  isNull->kind = ExprKind::IsNull;
  isNull->args.push_back(std::move(c));
  return isNull;
}

}  // namespace

void Parser::parseMultiInsert(Statement& st) {
  const bool first = acceptKeyword("FIRST");
  if (!first) expectKeyword("ALL");
  std::vector<Branch> branches;
  std::vector<Into> intos;

  auto intoClauses = [&](size_t branch) {
    if (!peekKeyword("INTO")) fail(905, "missing keyword");
    while (acceptKeyword("INTO")) {
      Into in;
      in.branch = branch;
      parseDmlTarget(in.target);
      if (peekOp("(")) {
        next();
        do {
          in.target.columns.push_back(parseQualifiedName("column").back());
        } while (acceptOp(","));
        expectOp(")");
      }
      if (acceptKeyword("VALUES")) {
        in.hasValues = true;
        expectOp("(");
        do {
          in.values.emplace_back(pos_, binds_);
          ExprPtr v = parseExpression();
          refuseCondition(*v, 917, "missing comma");
        } while (acceptOp(","));
        expectOp(")");
        if (!in.target.columns.empty() && in.target.columns.size() != in.values.size())
          fail(in.values.size() > in.target.columns.size() ? 913 : 947,
               in.values.size() > in.target.columns.size() ? "too many values" : "not enough values");
      }
      intos.push_back(std::move(in));
    }
  };

  if (!peekKeyword("WHEN")) {
    // unconditional: ALL only
    if (first) fail(905, "missing keyword");
    branches.push_back({});
    intoClauses(0);
  } else {
    while (acceptKeyword("WHEN")) {
      Branch b;
      b.hasCondition = true;
      b.condPos = pos_;
      b.condBinds = binds_;
      parseExpression();
      expectKeyword("THEN");
      branches.push_back(b);
      intoClauses(branches.size() - 1);
    }
    if (acceptKeyword("ELSE")) {
      Branch b;
      b.isElse = true;
      branches.push_back(b);
      intoClauses(branches.size() - 1);
    }
  }
  const size_t sourcePos = pos_;
  const int sourceBinds = binds_;
  if (!peekKeyword("SELECT") && !peekKeyword("WITH") && !peekOp("(")) fail(928, "missing SELECT keyword");
  parseSelect();
  expectEnd();
  st.bindCount = binds_;
  const size_t endPos = pos_;

  auto again = [&](size_t at, int bindsAt, auto f) {
    pos_ = at;
    binds_ = bindsAt;
    auto r = f();
    pos_ = endPos;
    binds_ = st.bindCount;
    return r;
  };
  auto condition = [&](const Branch& b) {
    return again(b.condPos, b.condBinds, [&] { return parseExpression(); });
  };

  for (auto& in : intos) {
    auto ins = std::make_unique<Statement>(std::move(in.target));
    ins->kind = StatementKind::Insert;
    ins->bindCount = st.bindCount;
    auto select = std::make_unique<Select>();
    if (in.hasValues) {
      std::vector<std::string> columns;
      for (size_t i = 0; i < in.values.size(); ++i) {
        SelectItem item;
        item.expr = again(in.values[i].first, in.values[i].second, [&] { return parseExpression(); });
        const bool isDefault = item.expr->kind == ExprKind::Function && item.expr->names.size() == 1 &&
                               item.expr->names[0] == "ORA$DEFAULT";
        if (isDefault && !ins->columns.empty()) continue;  // the column takes its default
        if (!ins->columns.empty()) columns.push_back(ins->columns[i]);
        select->items.push_back(std::move(item));
      }
      if (!ins->columns.empty()) ins->columns = std::move(columns);
    } else {
      SelectItem item;
      item.star = true;
      select->items.push_back(std::move(item));
    }
    auto source = std::make_unique<TableRef>();
    source->kind = TableRef::Kind::Subquery;
    source->select = again(sourcePos, sourceBinds, [&] { return parseSelect(); });
    select->from.push_back(std::move(source));
    std::vector<ExprPtr> conds;
    const Branch& mine = branches[in.branch];
    if (mine.hasCondition) conds.push_back(condition(mine));
    for (size_t b = 0; b < branches.size(); ++b) {
      const bool before = b < in.branch;
      if (!branches[b].hasCondition || b == in.branch) continue;
      if ((first && before) || mine.isElse) conds.push_back(notTrue(condition(branches[b])));
    }
    select->where = allOf(std::move(conds));
    ins->select = std::move(select);
    st.inserts.push_back(std::move(ins));
  }
}

}  // namespace tarvik::server::sql
