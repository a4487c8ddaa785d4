// Expressions, from OR down to primaries: conditions, operators, CASE,
// CAST, literals, names and function calls with their analytic OVER clause.

#include "server/sql/parser.h"

#include "server/api.h"
#include "server/engine/recursion_guard.h"

namespace tarvik::server::sql {

ExprPtr Parser::parseExpression() {
  RecursionGuard guard(depth_, Recursion::Expression);
  return parseOr();
}

ExprPtr Parser::finish(ExprPtr e, size_t startTok) {
  e->begin = toks_[startTok].begin;
  e->end = toks_[pos_ > 0 ? pos_ - 1 : 0].end;
  return e;
}

static ExprPtr makeBinary(const std::string& op, ExprPtr a, ExprPtr b) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Binary;
  e->op = op;
  e->ops.push_back(op);
  e->args.push_back(std::move(a));
  e->args.push_back(std::move(b));
  return e;
}

// A chain of operators of one precedence, started with its first operand.
static ExprPtr chainOf(ExprPtr first) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Binary;
  e->args.push_back(std::move(first));
  return e;
}

static void append(Expr& chain, const std::string& op, ExprPtr operand) {
  if (chain.ops.empty()) chain.op = op;
  chain.ops.push_back(op);
  chain.args.push_back(std::move(operand));
}

ExprPtr Parser::parseOr() {
  size_t start = pos_;
  ExprPtr left = parseAnd();
  if (!peekKeyword("OR")) return left;
  ExprPtr e = chainOf(std::move(left));
  while (acceptKeyword("OR")) append(*e, "OR", parseAnd());
  return finish(std::move(e), start);
}

ExprPtr Parser::parseAnd() {
  size_t start = pos_;
  ExprPtr left = parseNot();
  if (!peekKeyword("AND")) return left;
  ExprPtr e = chainOf(std::move(left));
  while (acceptKeyword("AND")) append(*e, "AND", parseNot());
  return finish(std::move(e), start);
}

ExprPtr Parser::parseNot() {
  size_t start = pos_;
  if (acceptKeyword("NOT")) {
    RecursionGuard guard(depth_, Recursion::Expression);
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Unary;
    e->op = "NOT";
    e->args.push_back(parseNot());
    return finish(std::move(e), start);
  }
  return parseComparison();
}

ExprPtr Parser::parseComparison() {
  size_t start = pos_;
  if (peekKeyword("EXISTS") && peekOp("(", 1)) {
    next();
    next();
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Exists;
    e->select = parseSelect();
    expectOp(")");
    return finish(std::move(e), start);
  }
  ExprPtr left = parseConcatAdd();
  for (;;) {
    const Token& t = peek();
    if (t.kind == TokenKind::Op &&
        (t.text == "=" || t.text == "<>" || t.text == "<" || t.text == ">" || t.text == "<=" || t.text == ">=")) {
      std::string op = next().text;
      if (peekKeyword("ANY") || peekKeyword("SOME") || peekKeyword("ALL")) {
        left = finish(parseQuantified(op, std::move(left)), start);
        continue;
      }
      left = finish(makeBinary(op, std::move(left), parseConcatAdd()), start);
      continue;
    }
    ExprPtr predicate = parsePredicate(left);
    if (!predicate) break;
    left = finish(std::move(predicate), start);
  }
  return left;
}

// left op ANY|SOME|ALL (subquery | list)
ExprPtr Parser::parseQuantified(const std::string& op, ExprPtr left) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Any;
  e->op = op;
  e->text = next().text == "ALL" ? "ALL" : "ANY";
  e->args.push_back(std::move(left));
  expectOp("(");
  if (peekKeyword("SELECT") || peekKeyword("WITH")) {
    e->select = parseSelect();
  } else {
    do {
      e->args.push_back(parseConcatAdd());
    } while (acceptOp(","));
  }
  expectOp(")");
  return e;
}

// [NOT] IS NULL, LIKE, BETWEEN, IN after `left`; null (and nothing read)
// when none follows. `left` moves into the predicate found.
ExprPtr Parser::parsePredicate(ExprPtr& left) {
  bool negated = false;
  size_t save = pos_;
  if (acceptKeyword("NOT")) negated = true;
  auto e = std::make_unique<Expr>();
  e->negated = negated;
  if (acceptKeyword("IS")) {
    if (negated) fail(933, "SQL command not properly ended");
    e->kind = ExprKind::IsNull;
    e->negated = acceptKeyword("NOT");
    if (!acceptKeyword("NULL")) fail(908, "missing NULL keyword");
    e->args.push_back(std::move(left));
  } else if (acceptKeyword("LIKE") || acceptKeyword("LIKEC") || acceptKeyword("LIKE2") || acceptKeyword("LIKE4")) {
    e->kind = ExprKind::Like;
    e->args.push_back(std::move(left));
    e->args.push_back(parseConcatAdd());
    if (acceptKeyword("ESCAPE")) e->args.push_back(parseConcatAdd());
  } else if (acceptKeyword("BETWEEN")) {
    e->kind = ExprKind::Between;
    e->args.push_back(std::move(left));
    e->args.push_back(parseConcatAdd());
    expectKeyword("AND");
    e->args.push_back(parseConcatAdd());
  } else if (acceptKeyword("IN")) {
    parseIn(*e, std::move(left));
  } else {
    pos_ = save;
    return nullptr;
  }
  return e;
}

// IN (subquery) or IN (list); a row value (a, b) IN (subquery) compares
// each of its parts.
void Parser::parseIn(Expr& e, ExprPtr left) {
  expectOp("(");
  if (peekKeyword("SELECT") || peekKeyword("WITH")) {
    e.kind = ExprKind::InSelect;
    if (left->kind == ExprKind::List) {
      for (auto& a : left->args) e.args.push_back(std::move(a));
    } else {
      e.args.push_back(std::move(left));
    }
    e.select = parseSelect();
  } else {
    e.kind = ExprKind::InList;
    e.args.push_back(std::move(left));
    do {
      e.args.push_back(parseConcatAdd());
    } while (acceptOp(","));
  }
  expectOp(")");
}

ExprPtr Parser::parseConcatAdd() {
  size_t start = pos_;
  ExprPtr left = parseMul();
  if (!peekOp("+") && !peekOp("-") && !peekOp("||")) return left;
  ExprPtr e = chainOf(std::move(left));
  while (peekOp("+") || peekOp("-") || peekOp("||")) {
    std::string op = next().text;
    append(*e, op, parseMul());
  }
  return finish(std::move(e), start);
}

ExprPtr Parser::parseMul() {
  size_t start = pos_;
  ExprPtr left = parseUnary();
  if (!peekOp("*") && !peekOp("/")) return left;
  ExprPtr e = chainOf(std::move(left));
  while (peekOp("*") || peekOp("/")) {
    std::string op = next().text;
    append(*e, op, parseUnary());
  }
  return finish(std::move(e), start);
}

ExprPtr Parser::parseUnary() {
  size_t start = pos_;
  RecursionGuard guard(depth_, Recursion::Expression);
  if (peekOp("-") || peekOp("+")) {
    std::string op = next().text;
    ExprPtr operand = parseUnary();
    if (op == "-" && operand->kind == ExprKind::Number && operand->text[0] != '-') {
      operand->text = "-" + operand->text;
      return finish(std::move(operand), start);
    }
    if (op == "+") return finish(std::move(operand), start);
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Unary;
    e->op = op;
    e->args.push_back(std::move(operand));
    return finish(std::move(e), start);
  }
  if (acceptKeyword("PRIOR")) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Unary;
    e->op = "PRIOR";
    e->args.push_back(parseUnary());
    return finish(std::move(e), start);
  }
  if (peekKeyword("CONNECT_BY_ROOT")) {
    next();
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Unary;
    e->op = "CONNECT_BY_ROOT";
    e->args.push_back(parseUnary());
    return finish(std::move(e), start);
  }
  return parsePrimary();
}

ExprPtr Parser::parsePrimary() {
  size_t start = pos_;
  const Token& t = peek();
  auto e = std::make_unique<Expr>();
  switch (t.kind) {
    case TokenKind::Number:
      e->kind = ExprKind::Number;
      e->text = next().text;
      return finish(std::move(e), start);
    case TokenKind::String:
      e->text = next().text;
      e->kind = e->text.empty() ? ExprKind::Null : ExprKind::String;
      if (e->kind == ExprKind::Null) e->op = "''";
      return finish(std::move(e), start);
    case TokenKind::Bind:
      e->kind = ExprKind::Bind;
      e->text = next().text;
      e->bindIndex = binds_++;
      return finish(std::move(e), start);
    case TokenKind::Op:
      if (t.text == "(") {
        next();
        if (peekKeyword("SELECT") || peekKeyword("WITH")) {
          e->kind = ExprKind::Subquery;
          e->select = parseSelect();
          expectOp(")");
          return finish(std::move(e), start);
        }
        ExprPtr inner = parseExpression();
        if (peekOp(",")) {
          e->kind = ExprKind::List;
          e->args.push_back(std::move(inner));
          while (acceptOp(",")) e->args.push_back(parseExpression());
          expectOp(")");
          return finish(std::move(e), start);
        }
        expectOp(")");
        inner->parenthesized = true;
        return finish(std::move(inner), start);
      }
      if (t.text == "*") fail(936, "missing expression");
      break;
    case TokenKind::Ident:
    case TokenKind::QuotedIdent:
      return parseNamePrimary();
    case TokenKind::End:
      fail(936, "missing expression");
  }
  fail(936, "missing expression");
}

ExprPtr Parser::parseCase() {
  size_t start = pos_ - 1;
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Case;
  if (!peekKeyword("WHEN")) {
    e->hasOperand = true;
    e->args.push_back(parseConcatAdd());
  }
  if (!peekKeyword("WHEN")) fail(905, "missing keyword");
  while (acceptKeyword("WHEN")) {
    e->args.push_back(parseExpression());
    expectKeyword("THEN");
    e->args.push_back(parseExpression());
  }
  if (acceptKeyword("ELSE")) {
    e->hasElse = true;
    e->args.push_back(parseExpression());
  }
  expectKeyword("END");
  return finish(std::move(e), start);
}

namespace {

ExprPtr stringExpr(std::string text) {
  auto s = std::make_unique<Expr>();
  s->kind = ExprKind::String;
  s->text = std::move(text);
  return s;
}

// A construct the engine turns into a function of its own (ORA$...).
ExprPtr internalFunction(const char* name) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Function;
  e->names = {name};
  return e;
}

}  // namespace

// CAST(x AS type)
ExprPtr Parser::parseCast() {
  next();
  next();
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Cast;
  if (peekKeyword("MULTISET")) fail(22907, "invalid CAST to a type that is not a nested table or VARRAY");
  e->args.push_back(parseExpression());
  expectKeyword("AS");
  e->type = parseType();
  expectOp(")");
  return e;
}

// INTERVAL 'text' unit [TO unit]: the text and the units' words.
ExprPtr Parser::parseIntervalLiteral() {
  next();
  auto e = internalFunction("ORA$INTERVAL_LITERAL");
  e->args.push_back(stringExpr(next().text));
  std::string unit;
  while (peek().kind == TokenKind::Ident &&
         (peekKeyword("DAY") || peekKeyword("HOUR") || peekKeyword("MINUTE") || peekKeyword("SECOND") ||
          peekKeyword("YEAR") || peekKeyword("MONTH") || peekKeyword("TO"))) {
    unit += (unit.empty() ? "" : " ") + next().text;
    if (acceptOp("(")) {
      unit += "(" + next().text;
      if (acceptOp(",")) unit += "," + next().text;
      expectOp(")");
      unit += ")";
    }
  }
  e->args.push_back(stringExpr(unit));
  return e;
}

// NULL, CASE, DEFAULT, CAST and typed literals; null when the word at the
// current position starts none of them.
ExprPtr Parser::parseKeywordPrimary() {
  const std::string& w = peek().text;
  if (w == "NULL") {
    next();
    return std::make_unique<Expr>();
  }
  if (w == "CASE") {
    next();
    return parseCase();
  }
  if (w == "DEFAULT") {
    // the column default in INSERT ... VALUES and UPDATE ... SET
    next();
    return internalFunction("ORA$DEFAULT");
  }
  if (w == "CAST" && peekOp("(", 1)) return parseCast();
  if ((w == "DATE" || w == "TIMESTAMP") && peek(1).kind == TokenKind::String) {
    auto e = internalFunction(next().text == "DATE" ? "ORA$DATE_LITERAL" : "ORA$TIMESTAMP_LITERAL");
    e->args.push_back(stringExpr(next().text));
    return e;
  }
  if (w == "INTERVAL" && peek(1).kind == TokenKind::String) return parseIntervalLiteral();
  return nullptr;
}

ExprPtr Parser::parseNamePrimary() {
  size_t start = pos_;
  const Token& t = peek();
  if (t.kind == TokenKind::Ident) {
    if (ExprPtr k = parseKeywordPrimary()) return finish(std::move(k), start);
    const std::string& w = t.text;
    if (isReservedWord(w) && w != "ROWNUM" && w != "LEVEL" && w != "ROWID" && w != "SYSDATE" && w != "USER" &&
        w != "UID" && !(peekOp("(", 1) && (w == "CHAR" || w == "DATE" || w == "FLOAT" || w == "NUMBER" ||
                                            w == "RAW" || w == "LONG" || w == "VARCHAR2")))
      fail(936, "missing expression");
  }
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::Column;
  e->quotedName = t.kind == TokenKind::QuotedIdent;
  e->names.push_back(next().text);
  while (peekOp(".") && (peek(1).isName() || peekOp("*", 1))) {
    if (peekOp("*", 1)) fail(936, "missing expression");
    next();
    e->names.push_back(next().text);
  }
  if (peekOp("@") && peek(1).isName()) {
    // function@link: kept as part of the name for the resolver
    next();
    e->text = next().text;
  }
  bool outerJoinMark = peekOp("(") && peekOp("+", 1) && peekOp(")", 2);
  if (peekOp("(") && !outerJoinMark) {
    e->kind = ExprKind::Function;
    e->quotedName = false;
    ExprPtr fn = finish(parseFunctionArgs(std::move(e)), start);
    // f(...).METHOD(...): a member function of the object f gives
    while (peekOp(".") && peek(1).isName() && peekOp("(", 2)) {
      next();
      auto m = internalFunction("ORA$MEMBER");
      m->names.push_back(next().text);
      m->args.push_back(std::move(fn));
      fn = finish(parseFunctionArgs(std::move(m)), start);
    }
    return fn;
  }
  if (outerJoinMark) {
    next();
    next();
    next();
    e->outerJoin = true;
  }
  return finish(std::move(e), start);
}

// TRIM([LEADING|TRAILING|BOTH] [c] FROM s): args = s[, c]; op = the mode.
void Parser::parseTrimArgs(Expr& fn) {
  std::string mode;
  if (acceptKeyword("LEADING")) mode = "LEADING";
  else if (acceptKeyword("TRAILING")) mode = "TRAILING";
  else if (acceptKeyword("BOTH")) mode = "BOTH";
  ExprPtr set;
  if (!acceptKeyword("FROM")) {
    ExprPtr first = parseExpression();
    if (acceptKeyword("FROM")) {
      set = std::move(first);
      fn.args.push_back(parseExpression());
    } else {
      if (!mode.empty()) fail(905, "missing keyword");
      fn.args.push_back(std::move(first));
    }
  } else {
    fn.args.push_back(parseExpression());
  }
  fn.op = mode.empty() ? "BOTH" : mode;
  if (set) fn.args.push_back(std::move(set));
  expectOp(")");
}

// [DISTINCT|ALL] arg, ... with named notation pkg.f(p => v): the name is
// kept as "=>name" in the argument's `op`.
void Parser::parseArgumentList(Expr& fn) {
  if (acceptKeyword("DISTINCT") || acceptKeyword("UNIQUE")) fn.distinct = true;
  else acceptKeyword("ALL");
  do {
    std::string argName;
    if (peek().isName() && peekOp("=>", 1)) {
      argName = next().text;
      next();
    }
    ExprPtr a = parseExpression();
    if (!argName.empty()) a->op = a->op.empty() ? "=>" + argName : a->op;
    fn.args.push_back(std::move(a));
    if ((peekKeyword("IGNORE") || peekKeyword("RESPECT")) && peekKeyword("NULLS", 1)) {
      fn.ignoreNulls = next().text == "IGNORE";
      next();
    }
  } while (acceptOp(","));
  expectOp(")");
}

// WITHIN GROUP (ORDER BY ...) and KEEP (DENSE_RANK FIRST|LAST ORDER BY ...)
// after an aggregate's arguments.
void Parser::parseOrderedAggregate(Expr& fn) {
  if (peekKeyword("WITHIN") && peekKeyword("GROUP", 1)) {
    next();
    next();
    expectOp("(");
    expectKeyword("ORDER");
    expectKeyword("BY");
    parseOrderBy(fn.withinGroup, true);
    expectOp(")");
  } else if (peekKeyword("KEEP") && peekOp("(", 1)) {
    next();
    next();
    expectKeyword("DENSE_RANK");
    if (acceptKeyword("FIRST")) fn.keep = "FIRST";
    else if (acceptKeyword("LAST")) fn.keep = "LAST";
    else fail(905, "missing keyword");
    expectKeyword("ORDER");
    expectKeyword("BY");
    parseOrderBy(fn.keepOrder, true);
    expectOp(")");
  }
}

// OVER ([PARTITION BY e, ...] [ORDER BY e [ASC|DESC] [NULLS FIRST|LAST], ...]
// [ROWS|RANGE ...]).
std::unique_ptr<WindowSpec> Parser::parseOver() {
  next();
  expectOp("(");
  auto w = std::make_unique<WindowSpec>();
  if (acceptKeyword("PARTITION")) {
    expectKeyword("BY");
    do {
      w->partitionBy.push_back(parseExpression());
    } while (acceptOp(","));
  }
  if (acceptKeyword("ORDER")) {
    expectKeyword("BY");
    parseOrderBy(w->orderBy, true);
  }
  if (!w->orderBy.empty() && (peekKeyword("ROWS") || peekKeyword("RANGE"))) parseWindowFrame(*w);
  if (!peekOp(")")) fail(30483, "window  functions are not allowed here");
  next();
  return w;
}

ExprPtr Parser::parseFunctionArgs(ExprPtr fn) {
  expectOp("(");
  const std::string& name = fn->names.back();
  if (fn->names.size() == 1 && name == "TRIM") {
    parseTrimArgs(*fn);
    return fn;
  }
  if (fn->names.size() == 1 && name == "EXTRACT") {
    fn->args.push_back(stringExpr(next().text));
    expectKeyword("FROM");
    fn->args.push_back(parseExpression());
    expectOp(")");
    return fn;
  }
  if (fn->names.size() == 1 && name == "TRANSLATE" && !peekOp(")")) {
    // TRANSLATE(text USING CHAR_CS | NCHAR_CS): the text in that character set, here the same
    ExprPtr text = parseExpression();
    if (acceptKeyword("USING")) {
      if (!acceptKeyword("CHAR_CS") && !acceptKeyword("NCHAR_CS")) fail(905, "missing keyword");
      fn->names = {"TO_CHAR"};
    }
    fn->args.push_back(std::move(text));
    while (fn->names[0] == "TRANSLATE" && acceptOp(",")) fn->args.push_back(parseExpression());
    expectOp(")");
    return fn;
  }
  if (peekOp(")")) {
    next();
  } else if (peekOp("*")) {
    next();
    fn->star = true;
    expectOp(")");
  } else {
    parseArgumentList(*fn);
  }
  parseOrderedAggregate(*fn);
  if (peekKeyword("OVER") && peekOp("(", 1)) fn->over = parseOver();
  return fn;
}

}  // namespace tarvik::server::sql
