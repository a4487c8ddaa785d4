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

// The INTO clauses and their conditions as read, then the INSERT ... SELECT
// each comes to, its parts parsed again from their places.
class Parser::MultiInsert {
 public:
  MultiInsert(Parser& p, Statement& st) : p_(p), st_(st), first_(p.acceptKeyword("FIRST")) {
    if (!first_) p_.expectKeyword("ALL");
  }

  void parse() {
    parseBranches();
    sourcePos_ = p_.pos_;
    sourceBinds_ = p_.binds_;
    if (!p_.peekKeyword("SELECT") && !p_.peekKeyword("WITH") && !p_.peekOp("(")) p_.fail(928, "missing SELECT keyword");
    p_.parseSelect();
    p_.expectEnd();
    st_.bindCount = p_.binds_;
    endPos_ = p_.pos_;
    for (auto& in : intos_) st_.inserts.push_back(insertOf(in));
  }

 private:
  void parseBranches() {
    if (!p_.peekKeyword("WHEN")) {
      // unconditional: ALL only
      if (first_) p_.fail(905, "missing keyword");
      branches_.push_back({});
      parseIntos();
      return;
    }
    while (p_.acceptKeyword("WHEN")) {
      Branch b;
      b.hasCondition = true;
      b.condPos = p_.pos_;
      b.condBinds = p_.binds_;
      p_.parseExpression();
      p_.expectKeyword("THEN");
      branches_.push_back(b);
      parseIntos();
    }
    if (p_.acceptKeyword("ELSE")) {
      Branch b;
      b.isElse = true;
      branches_.push_back(b);
      parseIntos();
    }
  }

  // The INTO clauses of the last branch.
  void parseIntos() {
    if (!p_.peekKeyword("INTO")) p_.fail(905, "missing keyword");
    while (p_.acceptKeyword("INTO")) {
      Into in;
      in.branch = branches_.size() - 1;
      p_.parseDmlTarget(in.target);
      if (p_.peekOp("(")) {
        p_.next();
        do {
          in.target.columns.push_back(p_.parseQualifiedName("column").back());
        } while (p_.acceptOp(","));
        p_.expectOp(")");
      }
      if (p_.acceptKeyword("VALUES")) parseValues(in);
      intos_.push_back(std::move(in));
    }
  }

  void parseValues(Into& in) {
    in.hasValues = true;
    p_.expectOp("(");
    do {
      in.values.emplace_back(p_.pos_, p_.binds_);
      ExprPtr v = p_.parseExpression();
      p_.refuseCondition(*v, 917, "missing comma");
    } while (p_.acceptOp(","));
    p_.expectOp(")");
    if (!in.target.columns.empty() && in.target.columns.size() != in.values.size())
      p_.fail(in.values.size() > in.target.columns.size() ? 913 : 947,
              in.values.size() > in.target.columns.size() ? "too many values" : "not enough values");
  }

  // What `f` parses from `at` on, the parser left at the statement's end.
  template <class F>
  auto again(size_t at, int bindsAt, F f) {
    p_.pos_ = at;
    p_.binds_ = bindsAt;
    auto r = f();
    p_.pos_ = endPos_;
    p_.binds_ = st_.bindCount;
    return r;
  }
  ExprPtr condition(const Branch& b) {
    return again(b.condPos, b.condBinds, [&] { return p_.parseExpression(); });
  }

  std::unique_ptr<Statement> insertOf(Into& in) {
    auto ins = std::make_unique<Statement>(std::move(in.target));
    ins->kind = StatementKind::Insert;
    ins->bindCount = st_.bindCount;
    auto select = std::make_unique<Select>();
    if (in.hasValues) {
      selectValues(in, *ins, *select);
    } else {
      SelectItem item;
      item.star = true;
      select->items.push_back(std::move(item));
    }
    auto source = std::make_unique<TableRef>();
    source->kind = TableRef::Kind::Subquery;
    source->select = again(sourcePos_, sourceBinds_, [&] { return p_.parseSelect(); });
    select->from.push_back(std::move(source));
    select->where = whereOf(in);
    ins->select = std::move(select);
    return ins;
  }

  // The clause's VALUES as the select's items; a DEFAULT leaves its column out.
  void selectValues(const Into& in, Statement& ins, Select& select) {
    std::vector<std::string> columns;
    for (size_t i = 0; i < in.values.size(); ++i) {
      SelectItem item;
      item.expr = again(in.values[i].first, in.values[i].second, [&] { return p_.parseExpression(); });
      const bool isDefault = item.expr->kind == ExprKind::Function && item.expr->names.size() == 1 &&
                             item.expr->names[0] == "ORA$DEFAULT";
      if (isDefault && !ins.columns.empty()) continue;  // the column takes its default
      if (!ins.columns.empty()) columns.push_back(ins.columns[i]);
      select.items.push_back(std::move(item));
    }
    if (!ins.columns.empty()) ins.columns = std::move(columns);
  }

  ExprPtr whereOf(const Into& in) {
    std::vector<ExprPtr> conds;
    const Branch& mine = branches_[in.branch];
    if (mine.hasCondition) conds.push_back(condition(mine));
    for (size_t b = 0; b < branches_.size(); ++b) {
      const bool before = b < in.branch;
      if (!branches_[b].hasCondition || b == in.branch) continue;
      if ((first_ && before) || mine.isElse) conds.push_back(notTrue(condition(branches_[b])));
    }
    return allOf(std::move(conds));
  }

  Parser& p_;
  Statement& st_;
  const bool first_;
  std::vector<Branch> branches_;
  std::vector<Into> intos_;
  size_t sourcePos_ = 0, endPos_ = 0;
  int sourceBinds_ = 0;
};

void Parser::parseMultiInsert(Statement& st) { MultiInsert(*this, st).parse(); }

}  // namespace tarvik::server::sql
