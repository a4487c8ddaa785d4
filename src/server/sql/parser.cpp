#include "server/sql/parser.h"

#include <cstring>

#include "server/api.h"
#include "server/engine/recursion_guard.h"

namespace tarvik::server::sql {

namespace {

// Words that end an expression or a table reference, so they are never
// taken as an alias.
bool isClauseWord(const std::string& w) {
  static const char* const kWords[] = {
      "FROM", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "INTERSECT", "MINUS", "CONNECT", "START",
      "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL", "ON", "USING", "FOR",
      "RETURNING", "RETURN", "INTO", "VALUES", "SET", "WHEN", "THEN", "ELSE", "END", "AND", "OR", "NOT",
      "IS", "IN", "LIKE", "BETWEEN", "ESCAPE", "ASC", "DESC", "NULLS", "PARTITION", "SAMPLE", "MODEL",
      "LOG", "WITH", "OFFSET", "FETCH", "LIMIT", "BY", "PRIOR", "NOCYCLE", "AS", "OVER"};
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

const std::vector<Token>& endToken() {
  static const std::vector<Token> t{Token{}};
  return t;
}

}  // namespace

std::string foldName(const Token& t) { return t.text; }

Parser::Parser(std::string_view text) : text_(text), toks_(tokenize(text)) {}

Parser::Parser(std::string_view text, std::vector<Token> tokens) : text_(text), toks_(std::move(tokens)) {
  if (toks_.empty() || toks_.back().kind != TokenKind::End) toks_.push_back(endToken()[0]);
}

const Token& Parser::peek(size_t ahead) const {
  size_t i = pos_ + ahead;
  if (i >= toks_.size()) return toks_.back();
  return toks_[i];
}

const Token& Parser::next() {
  const Token& t = peek();
  if (pos_ < toks_.size() - 1) ++pos_;
  return t;
}

void Parser::fail(int code, const std::string& message) const { throw OraError(code, message); }

bool Parser::acceptKeyword(const char* upper) {
  if (peek().isIdent(upper)) {
    next();
    return true;
  }
  return false;
}

void Parser::expectKeyword(const char* upper) {
  if (!acceptKeyword(upper)) {
    if (std::strcmp(upper, "FROM") == 0) fail(923, "FROM keyword not found where expected");
    if (std::strcmp(upper, "INTO") == 0) fail(925, "missing INTO keyword");
    if (std::strcmp(upper, "VALUES") == 0) fail(926, "missing VALUES keyword");
    if (std::strcmp(upper, "SET") == 0) fail(971, "missing SET keyword");
    if (std::strcmp(upper, "BY") == 0) fail(924, "missing BY keyword");
    if (std::strcmp(upper, "THEN") == 0) fail(905, "missing keyword");
    fail(905, "missing keyword");
  }
}

bool Parser::acceptOp(const char* op) {
  if (peek().isOp(op)) {
    next();
    return true;
  }
  return false;
}

void Parser::expectOp(const char* op) {
  if (acceptOp(op)) return;
  if (std::strcmp(op, ")") == 0) fail(907, "missing right parenthesis");
  if (std::strcmp(op, "(") == 0) fail(906, "missing left parenthesis");
  if (std::strcmp(op, ",") == 0) fail(917, "missing comma");
  if (std::strcmp(op, "=") == 0) fail(927, "missing equal sign");
  fail(933, "SQL command not properly ended");
}

void Parser::expectEnd() {
  if (peek().isOp(";")) fail(911, "invalid character");
  if (!atEnd()) fail(933, "SQL command not properly ended");
}

std::string Parser::sourceBetween(size_t from, size_t to) const {
  if (from >= toks_.size() || to == 0 || to <= from) return {};
  size_t b = toks_[from].begin;
  size_t e = toks_[std::min(to, toks_.size()) - 1].end;
  if (e < b) return {};
  return text_.substr(b, e - b);
}

std::string Parser::parseName() {
  const Token& t = peek();
  if (t.kind == TokenKind::QuotedIdent || (t.kind == TokenKind::Ident && !isReservedWord(t.text))) {
    next();
    return t.text;
  }
  if (t.kind == TokenKind::End) fail(921, "unexpected end of SQL command");
  fail(904, "\"" + t.text + "\": invalid identifier");
}

std::vector<std::string> Parser::parseQualifiedName(const char* what) {
  std::vector<std::string> parts;
  const Token& t = peek();
  bool ok = t.kind == TokenKind::QuotedIdent || (t.kind == TokenKind::Ident && !isReservedWord(t.text));
  if (!ok) {
    if (std::strcmp(what, "table") == 0) fail(903, "invalid table name");
    parseName();
  }
  parts.push_back(next().text);
  while (peekOp(".") && (peek(1).kind == TokenKind::Ident || peek(1).kind == TokenKind::QuotedIdent)) {
    next();
    parts.push_back(next().text);
  }
  return parts;
}

// ---- statements ----------------------------------------------------------

std::string statementKeyword(std::string_view text) {
  std::vector<Token> toks;
  try {
    toks = tokenize(text);
  } catch (const OraError&) {
    return {};
  }
  size_t i = 0;
  while (i < toks.size() && toks[i].isOp("(")) ++i;
  if (i >= toks.size() || toks[i].kind != TokenKind::Ident) return {};
  std::string k = toks[i].text;
  if ((k == "ALTER" || k == "EXPLAIN") && i + 1 < toks.size() && toks[i + 1].kind == TokenKind::Ident)
    return k + " " + toks[i + 1].text;
  return k;
}

Statement Parser::parseStatement() {
  Statement st;
  const Token& t = peek();
  if (t.kind == TokenKind::End) fail(900, "invalid SQL statement");
  std::string k = t.kind == TokenKind::Ident ? t.text : std::string();
  if (t.isOp("(") || k == "SELECT" || k == "WITH") {
    st.kind = StatementKind::Select;
    st.select = parseSelect();
  } else if (k == "INSERT") {
    parseInsert(st);
  } else if (k == "UPDATE") {
    parseUpdate(st);
  } else if (k == "DELETE") {
    parseDelete(st);
  } else if (k == "COMMIT" || k == "ROLLBACK" || k == "SAVEPOINT" || (k == "SET" && peekKeyword("TRANSACTION", 1)) ||
             k == "LOCK") {
    parseTransaction(st);
  } else if (k == "ALTER" && peekKeyword("SESSION", 1)) {
    parseAlterSession(st);
  } else if (k == "ALTER" && peekKeyword("SYSTEM", 1)) {
    parseAlterSystem(st);
  } else if (k == "EXPLAIN") {
    parseExplain(st);
  } else if (k == "CREATE" || k == "ALTER" || k == "DROP" || k == "GRANT" || k == "REVOKE" || k == "COMMENT" ||
             k == "RENAME" || k == "TRUNCATE" || k == "FLASHBACK" || k == "PURGE" || k == "AUDIT" ||
             k == "NOAUDIT" || k == "ANALYZE" || k == "ASSOCIATE" || k == "DISASSOCIATE") {
    st.kind = StatementKind::Ddl;
    st.keyword = k;
    return st;
  } else if (k == "BEGIN" || k == "DECLARE" || k == "CALL" || k == "EXEC" || k == "EXECUTE") {
    st.kind = StatementKind::PlSql;
    st.keyword = k;
    return st;
  } else if (k == "MERGE") {
    st.kind = StatementKind::Merge;
    st.keyword = k;
    return st;
  } else {
    fail(900, "invalid SQL statement");
  }
  expectEnd();
  st.bindCount = binds_;
  return st;
}

void Parser::parseTransaction(Statement& st) {
  if (acceptKeyword("COMMIT")) {
    st.kind = StatementKind::Commit;
    acceptKeyword("WORK");
    if (acceptKeyword("COMMENT")) {
      if (peek().kind != TokenKind::String) fail(905, "missing keyword");
      next();
    }
    if (acceptKeyword("WRITE")) {
      while (peek().kind == TokenKind::Ident) next();
    }
    return;
  }
  if (acceptKeyword("ROLLBACK")) {
    st.kind = StatementKind::Rollback;
    acceptKeyword("WORK");
    if (acceptKeyword("TO")) {
      acceptKeyword("SAVEPOINT");
      st.savepoint = parseName();
    }
    return;
  }
  if (acceptKeyword("SAVEPOINT")) {
    st.kind = StatementKind::Savepoint;
    st.savepoint = parseName();
    return;
  }
  if (acceptKeyword("LOCK")) {
    st.kind = StatementKind::LockTable;
    expectKeyword("TABLE");
    st.table = parseQualifiedName();
    expectKeyword("IN");
    while (peek().kind == TokenKind::Ident && !peekKeyword("MODE")) next();
    expectKeyword("MODE");
    if (acceptKeyword("WAIT")) next();
    else acceptKeyword("NOWAIT");
    return;
  }
  // SET TRANSACTION ...
  next();
  next();
  st.kind = StatementKind::SetTransaction;
  while (!atEnd() && !peekOp(";")) next();
}

void Parser::parseAlterSession(Statement& st) {
  next();
  next();
  st.kind = StatementKind::AlterSession;
  if (acceptKeyword("SET")) {
    if (atEnd()) fail(922, "missing or invalid option");
    while (!atEnd() && !peekOp(";")) {
      const Token& n = next();
      if (!n.isName()) fail(922, "missing or invalid option");
      std::string name = n.text;
      expectOp("=");
      const Token& v = next();
      if (v.kind == TokenKind::End) fail(922, "missing or invalid option");
      std::string value = v.text;
      if (v.kind == TokenKind::Op && v.text == "-" && peek().kind == TokenKind::Number) value = "-" + next().text;
      st.settings.emplace_back(name, value);
    }
    return;
  }
  // ENABLE/DISABLE/ADVISE/CLOSE ... accepted as they are
  while (!atEnd() && !peekOp(";")) next();
}

void Parser::parseAlterSystem(Statement& st) {
  next();
  next();
  st.kind = StatementKind::AlterSystem;
  if (atEnd()) fail(2065, "illegal option for ALTER SYSTEM");
  while (!atEnd() && !peekOp(";")) {
    const Token& t = next();
    if (t.kind == TokenKind::String) st.killTarget = t.text;
    st.words.push_back(t.text);
  }
}

void Parser::parseExplain(Statement& st) {
  next();
  if (!acceptKeyword("PLAN")) fail(905, "missing keyword");
  st.kind = StatementKind::ExplainPlan;
  if (acceptKeyword("SET")) {
    expectKeyword("STATEMENT_ID");
    expectOp("=");
    if (peek().kind != TokenKind::String) fail(905, "missing keyword");
    st.statementId = next().text;
    st.hasStatementId = true;
  }
  if (acceptKeyword("INTO")) st.intoTable = parseQualifiedName();
  expectKeyword("FOR");
  st.explainedBegin = peek().begin;
  auto inner = std::make_unique<Statement>(parseStatement());
  if (inner->kind != StatementKind::Select && inner->kind != StatementKind::Insert &&
      inner->kind != StatementKind::Update && inner->kind != StatementKind::Delete)
    fail(905, "missing keyword");
  st.explained = std::move(inner);
}

void Parser::parseDmlTarget(Statement& st) {
  if (peekOp("(")) fail(903, "invalid table name");
  st.table = parseQualifiedName();
  st.link = parseLinkOpt();
  const Token& t = peek();
  if (t.kind == TokenKind::QuotedIdent || (t.kind == TokenKind::Ident && !isReservedWord(t.text) && !isClauseWord(t.text)))
    st.alias = next().text;
}

void Parser::parseInsert(Statement& st) {
  next();
  st.kind = StatementKind::Insert;
  expectKeyword("INTO");
  parseDmlTarget(st);
  if (peekOp("(") && !peekKeyword("SELECT", 1) && !peekKeyword("WITH", 1)) {
    next();
    do {
      auto parts = parseQualifiedName("column");
      st.columns.push_back(parts.back());
    } while (acceptOp(","));
    expectOp(")");
  }
  if (acceptKeyword("VALUES")) {
    expectOp("(");
    std::vector<ExprPtr> row;
    do {
      row.push_back(parseExpression());
    } while (acceptOp(","));
    expectOp(")");
    st.values.push_back(std::move(row));
  } else if (peekKeyword("SELECT") || peekKeyword("WITH") || peekOp("(")) {
    st.select = parseSelect();
  } else {
    fail(926, "missing VALUES keyword");
  }
  if (acceptKeyword("RETURNING") || acceptKeyword("RETURN")) fail(900, "invalid SQL statement");
}

void Parser::parseUpdate(Statement& st) {
  next();
  st.kind = StatementKind::Update;
  parseDmlTarget(st);
  expectKeyword("SET");
  do {
    Assignment a;
    if (acceptOp("(")) {
      do {
        a.columns.push_back(parseQualifiedName("column").back());
      } while (acceptOp(","));
      expectOp(")");
      expectOp("=");
      expectOp("(");
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::Subquery;
      e->select = parseSelect();
      expectOp(")");
      a.value = std::move(e);
    } else {
      a.columns.push_back(parseQualifiedName("column").back());
      expectOp("=");
      a.value = parseExpression();
    }
    st.sets.push_back(std::move(a));
  } while (acceptOp(","));
  if (acceptKeyword("WHERE")) st.where = parseExpression();
}

void Parser::parseDelete(Statement& st) {
  next();
  st.kind = StatementKind::Delete;
  acceptKeyword("FROM");
  parseDmlTarget(st);
  if (acceptKeyword("WHERE")) st.where = parseExpression();
}

// ---- SELECT --------------------------------------------------------------

SelectPtr Parser::parseSelect() {
  RecursionGuard guard(depth_, Recursion::Query);
  SelectPtr s;
  if (peekKeyword("WITH")) {
    next();
    Select w;
    parseWith(w);
    s = parseSelectBody();
    if (!s->setOp.empty()) {
      auto wrap = std::make_unique<Select>();
      wrap->with = std::move(w.with);
      // keep the set operation; WITH applies to the whole
      wrap->setOp = s->setOp;
      wrap->left = std::move(s->left);
      wrap->right = std::move(s->right);
      wrap->orderBy = std::move(s->orderBy);
      wrap->forUpdate = s->forUpdate;
      s = std::move(wrap);
    } else {
      for (auto& wi : w.with) s->with.push_back(std::move(wi));
    }
  } else {
    s = parseSelectBody();
  }
  return s;
}

void Parser::parseWith(Select& s) {
  do {
    WithItem w;
    w.name = parseName();
    if (acceptOp("(")) {
      do {
        w.columns.push_back(parseName());
      } while (acceptOp(","));
      expectOp(")");
    }
    expectKeyword("AS");
    expectOp("(");
    w.select = parseSelect();
    expectOp(")");
    s.with.push_back(std::move(w));
  } while (acceptOp(","));
}

SelectPtr Parser::parseSelectBody() {
  SelectPtr left = parseSelectTerm();
  for (;;) {
    std::string op;
    if (acceptKeyword("UNION")) op = acceptKeyword("ALL") ? "UNION ALL" : "UNION";
    else if (acceptKeyword("INTERSECT")) op = "INTERSECT";
    else if (acceptKeyword("MINUS")) op = "MINUS";
    else break;
    SelectPtr right = parseSelectTerm();
    auto s = std::make_unique<Select>();
    s->setOp = op;
    s->left = std::move(left);
    s->right = std::move(right);
    left = std::move(s);
  }
  if (peekKeyword("ORDER")) {
    next();
    if (acceptKeyword("SIBLINGS")) {
      expectKeyword("BY");
      if (!left->connectBy) throw OraError(30929, "ORDER SIBLINGS BY clause not allowed here");
      parseOrderBy(left->siblingsOrder);
    } else {
      expectKeyword("BY");
      parseOrderBy(left->orderBy);
    }
  }
  if (acceptKeyword("FOR")) {
    expectKeyword("UPDATE");
    left->forUpdate = true;
    if (acceptKeyword("OF")) {
      do {
        parseQualifiedName("column");
      } while (acceptOp(","));
    }
    if (acceptKeyword("WAIT")) next();
    else if (!acceptKeyword("NOWAIT")) acceptKeyword("SKIP") && acceptKeyword("LOCKED");
  }
  return left;
}

SelectPtr Parser::parseSelectTerm() {
  if (peekOp("(")) {
    next();
    SelectPtr s = parseSelect();
    expectOp(")");
    s->parenthesized = true;
    return s;
  }
  return parseSimpleSelect();
}

void Parser::parseOrderBy(std::vector<OrderItem>& out) {
  do {
    OrderItem o;
    o.expr = parseExpression();
    if (acceptKeyword("DESC")) o.desc = true;
    else acceptKeyword("ASC");
    if (acceptKeyword("NULLS")) {
      if (acceptKeyword("FIRST")) o.nulls = 1;
      else if (acceptKeyword("LAST")) o.nulls = 2;
      else fail(905, "missing keyword");
    }
    out.push_back(std::move(o));
  } while (acceptOp(","));
}

SelectPtr Parser::parseSimpleSelect() {
  if (!acceptKeyword("SELECT")) {
    if (atEnd()) fail(921, "unexpected end of SQL command");
    fail(928, "missing SELECT keyword");
  }
  auto s = std::make_unique<Select>();
  if (acceptKeyword("DISTINCT") || acceptKeyword("UNIQUE")) s->distinct = true;
  else acceptKeyword("ALL");
  parseSelectItems(*s);
  expectKeyword("FROM");
  do {
    s->from.push_back(parseFromItem());
  } while (acceptOp(","));
  for (;;) {
    if (!s->where && acceptKeyword("WHERE")) {
      s->where = parseExpression();
    } else if (!s->startWith && peekKeyword("START")) {
      next();
      expectKeyword("WITH");
      s->startWith = parseExpression();
    } else if (!s->connectBy && peekKeyword("CONNECT")) {
      next();
      expectKeyword("BY");
      if (acceptKeyword("NOCYCLE")) s->noCycle = true;
      s->connectBy = parseExpression();
    } else if (s->groupBy.empty() && peekKeyword("GROUP")) {
      next();
      expectKeyword("BY");
      do {
        s->groupBy.push_back(parseExpression());
      } while (acceptOp(","));
    } else if (!s->having && acceptKeyword("HAVING")) {
      s->having = parseExpression();
    } else {
      break;
    }
  }
  return s;
}

void Parser::parseSelectItems(Select& s) {
  do {
    SelectItem item;
    size_t startTok = pos_;
    item.begin = peek().begin;
    if (peekOp("*")) {
      next();
      item.star = true;
    } else if (peek().isName() && peekOp(".", 1) && peekOp("*", 2)) {
      item.starQualifier.push_back(next().text);
      next();
      next();
      item.star = true;
    } else if (peek().isName() && peekOp(".", 1) && peek(2).isName() && peekOp(".", 3) && peekOp("*", 4)) {
      item.starQualifier.push_back(next().text);
      next();
      item.starQualifier.push_back(next().text);
      next();
      next();
      item.star = true;
    } else {
      if (peekKeyword("FROM")) fail(936, "missing expression");
      item.expr = parseExpression();
      item.end = toks_[pos_ - 1].end;
      item.text = text_.substr(item.begin, item.end - item.begin);
      (void)startTok;
      if (acceptKeyword("AS")) {
        const Token& a = peek();
        if (!a.isName()) fail(923, "FROM keyword not found where expected");
        item.alias = next().text;
        item.hasAlias = true;
      } else if (peek().kind == TokenKind::QuotedIdent ||
                 (peek().kind == TokenKind::Ident && !isReservedWord(peek().text) && !isClauseWord(peek().text))) {
        item.alias = next().text;
        item.hasAlias = true;
      }
    }
    s.items.push_back(std::move(item));
  } while (acceptOp(","));
}

std::string Parser::parseLinkOpt() {
  if (!peekOp("@")) return {};
  next();
  std::string link;
  if (!peek().isName()) fail(2019, "connection description for remote database not found");
  link = next().text;
  while (peekOp(".") && peek(1).isName()) {
    next();
    link += "." + next().text;
  }
  return link;
}

std::string Parser::parseAliasOpt(bool allowAs) {
  if (allowAs && peekKeyword("AS")) {
    next();
    return parseName();
  }
  const Token& t = peek();
  if (t.kind == TokenKind::QuotedIdent) return next().text;
  if (t.kind == TokenKind::Ident && !isReservedWord(t.text) && !isClauseWord(t.text)) return next().text;
  return {};
}

TableRefPtr Parser::parseFromItem() {
  TableRefPtr left = parseTablePrimary();
  for (;;) {
    std::string type;
    bool natural = false;
    size_t save = pos_;
    if (acceptKeyword("NATURAL")) natural = true;
    if (acceptKeyword("JOIN")) type = "INNER";
    else if (acceptKeyword("INNER")) {
      expectKeyword("JOIN");
      type = "INNER";
    } else if (acceptKeyword("LEFT")) {
      acceptKeyword("OUTER");
      expectKeyword("JOIN");
      type = "LEFT";
    } else if (acceptKeyword("RIGHT")) {
      acceptKeyword("OUTER");
      expectKeyword("JOIN");
      type = "RIGHT";
    } else if (acceptKeyword("FULL")) {
      acceptKeyword("OUTER");
      expectKeyword("JOIN");
      type = "FULL";
    } else if (!natural && acceptKeyword("CROSS")) {
      expectKeyword("JOIN");
      type = "CROSS";
    } else {
      pos_ = save;
      break;
    }
    auto j = std::make_unique<TableRef>();
    j->kind = TableRef::Kind::Join;
    j->joinType = type;
    j->natural = natural;
    j->left = std::move(left);
    j->right = parseTablePrimary();
    if (type != "CROSS" && !natural) {
      if (acceptKeyword("ON")) {
        j->on = parseExpression();
      } else if (acceptKeyword("USING")) {
        expectOp("(");
        do {
          j->usingColumns.push_back(parseName());
        } while (acceptOp(","));
        expectOp(")");
      } else {
        fail(905, "missing keyword");
      }
    }
    left = std::move(j);
  }
  return left;
}

TableRefPtr Parser::parseTablePrimary() {
  auto t = std::make_unique<TableRef>();
  if (peekOp("(")) {
    // an inline view, or a parenthesized join
    size_t save = pos_;
    next();
    if (peekKeyword("SELECT") || peekKeyword("WITH") || peekOp("(")) {
      t->kind = TableRef::Kind::Subquery;
      t->select = parseSelect();
      expectOp(")");
    } else {
      pos_ = save;
      next();
      TableRefPtr inner = parseFromItem();
      expectOp(")");
      return inner;
    }
  } else if ((peekKeyword("TABLE") || peekKeyword("THE")) && peekOp("(", 1)) {
    fail(22905, "cannot access rows from a non-nested table item");
  } else {
    if (peek().kind == TokenKind::End || (peek().kind != TokenKind::Ident && peek().kind != TokenKind::QuotedIdent))
      fail(903, "invalid table name");
    if (peek().kind == TokenKind::Ident && isReservedWord(peek().text)) fail(903, "invalid table name");
    t->kind = TableRef::Kind::Table;
    t->names = parseQualifiedName();
    t->link = parseLinkOpt();
  }
  t->alias = parseAliasOpt(false);
  return t;
}

// ---- expressions ---------------------------------------------------------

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
  e->args.push_back(std::move(a));
  e->args.push_back(std::move(b));
  return e;
}

ExprPtr Parser::parseOr() {
  size_t start = pos_;
  ExprPtr left = parseAnd();
  while (acceptKeyword("OR")) left = finish(makeBinary("OR", std::move(left), parseAnd()), start);
  return left;
}

ExprPtr Parser::parseAnd() {
  size_t start = pos_;
  ExprPtr left = parseNot();
  while (acceptKeyword("AND")) left = finish(makeBinary("AND", std::move(left), parseNot()), start);
  return left;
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
        left = finish(std::move(e), start);
        continue;
      }
      left = finish(makeBinary(op, std::move(left), parseConcatAdd()), start);
      continue;
    }
    bool negated = false;
    size_t save = pos_;
    if (acceptKeyword("NOT")) negated = true;
    if (acceptKeyword("IS")) {
      if (negated) fail(933, "SQL command not properly ended");
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::IsNull;
      e->negated = acceptKeyword("NOT");
      if (!acceptKeyword("NULL")) fail(908, "missing NULL keyword");
      e->args.push_back(std::move(left));
      left = finish(std::move(e), start);
      continue;
    }
    if (acceptKeyword("LIKE") || acceptKeyword("LIKEC") || acceptKeyword("LIKE2") || acceptKeyword("LIKE4")) {
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::Like;
      e->negated = negated;
      e->args.push_back(std::move(left));
      e->args.push_back(parseConcatAdd());
      if (acceptKeyword("ESCAPE")) e->args.push_back(parseConcatAdd());
      left = finish(std::move(e), start);
      continue;
    }
    if (acceptKeyword("BETWEEN")) {
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::Between;
      e->negated = negated;
      e->args.push_back(std::move(left));
      e->args.push_back(parseConcatAdd());
      expectKeyword("AND");
      e->args.push_back(parseConcatAdd());
      left = finish(std::move(e), start);
      continue;
    }
    if (acceptKeyword("IN")) {
      auto e = std::make_unique<Expr>();
      e->negated = negated;
      expectOp("(");
      if (peekKeyword("SELECT") || peekKeyword("WITH")) {
        e->kind = ExprKind::InSelect;
        if (left->kind == ExprKind::List) {
          for (auto& a : left->args) e->args.push_back(std::move(a));
        } else {
          e->args.push_back(std::move(left));
        }
        e->select = parseSelect();
      } else {
        e->kind = ExprKind::InList;
        e->args.push_back(std::move(left));
        do {
          e->args.push_back(parseConcatAdd());
        } while (acceptOp(","));
      }
      expectOp(")");
      left = finish(std::move(e), start);
      continue;
    }
    pos_ = save;
    break;
  }
  return left;
}

ExprPtr Parser::parseConcatAdd() {
  size_t start = pos_;
  ExprPtr left = parseMul();
  for (;;) {
    if (peekOp("+") || peekOp("-") || peekOp("||")) {
      std::string op = next().text;
      left = finish(makeBinary(op, std::move(left), parseMul()), start);
    } else {
      break;
    }
  }
  return left;
}

ExprPtr Parser::parseMul() {
  size_t start = pos_;
  ExprPtr left = parseUnary();
  for (;;) {
    if (peekOp("*") || peekOp("/")) {
      std::string op = next().text;
      left = finish(makeBinary(op, std::move(left), parseUnary()), start);
    } else {
      break;
    }
  }
  return left;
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

ExprPtr Parser::parseNamePrimary() {
  size_t start = pos_;
  const Token& t = peek();
  if (t.kind == TokenKind::Ident) {
    const std::string& w = t.text;
    if (w == "NULL") {
      next();
      return finish(std::make_unique<Expr>(), start);
    }
    if (w == "CASE") {
      next();
      return parseCase();
    }
    if (w == "DEFAULT") {
      // the column default in INSERT ... VALUES and UPDATE ... SET
      next();
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::Function;
      e->names = {"ORA$DEFAULT"};
      return finish(std::move(e), start);
    }
    if (w == "CAST" && peekOp("(", 1)) {
      next();
      next();
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::Cast;
      if (peekKeyword("MULTISET")) fail(22907, "invalid CAST to a type that is not a nested table or VARRAY");
      e->args.push_back(parseExpression());
      expectKeyword("AS");
      e->type = parseType();
      expectOp(")");
      return finish(std::move(e), start);
    }
    if ((w == "DATE" || w == "TIMESTAMP") && peek(1).kind == TokenKind::String) {
      next();
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::Function;
      e->names = {w == "DATE" ? "ORA$DATE_LITERAL" : "ORA$TIMESTAMP_LITERAL"};
      auto s = std::make_unique<Expr>();
      s->kind = ExprKind::String;
      s->text = next().text;
      e->args.push_back(std::move(s));
      return finish(std::move(e), start);
    }
    if (w == "INTERVAL" && peek(1).kind == TokenKind::String) {
      next();
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::Function;
      e->names = {"ORA$INTERVAL_LITERAL"};
      auto s = std::make_unique<Expr>();
      s->kind = ExprKind::String;
      s->text = next().text;
      e->args.push_back(std::move(s));
      std::string unit;
      while (peek().kind == TokenKind::Ident &&
             (peekKeyword("DAY") || peekKeyword("HOUR") || peekKeyword("MINUTE") || peekKeyword("SECOND") ||
              peekKeyword("YEAR") || peekKeyword("MONTH") || peekKeyword("TO"))) {
        unit += (unit.empty() ? "" : " ") + next().text;
        if (acceptOp("(")) {
          next();
          expectOp(")");
        }
      }
      auto u = std::make_unique<Expr>();
      u->kind = ExprKind::String;
      u->text = unit;
      e->args.push_back(std::move(u));
      return finish(std::move(e), start);
    }
    if (isReservedWord(w) && w != "ROWNUM" && w != "LEVEL" && w != "ROWID" && w != "SYSDATE" && w != "USER" &&
        w != "UID" && !(peekOp("(", 1) && (w == "CHAR" || w == "DATE" || w == "FLOAT" || w == "NUMBER" ||
                                            w == "RAW" || w == "LONG" || w == "VARCHAR2"))) {
      if (w == "FROM") fail(936, "missing expression");
      fail(936, "missing expression");
    }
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
  if (peekOp("(") && !(peekOp("+", 1) && peekOp(")", 2))) {
    e->kind = ExprKind::Function;
    e->quotedName = false;
    return finish(parseFunctionArgs(std::move(e)), start);
  }
  if (peekOp("(") && peekOp("+", 1) && peekOp(")", 2)) {
    next();
    next();
    next();
    e->outerJoin = true;
  }
  return finish(std::move(e), start);
}

ExprPtr Parser::parseFunctionArgs(ExprPtr fn) {
  expectOp("(");
  const std::string& name = fn->names.back();
  if (fn->names.size() == 1 && name == "TRIM") {
    // TRIM([LEADING|TRAILING|BOTH] [c] FROM s)
    std::string mode;
    if (acceptKeyword("LEADING")) mode = "LEADING";
    else if (acceptKeyword("TRAILING")) mode = "TRAILING";
    else if (acceptKeyword("BOTH")) mode = "BOTH";
    ExprPtr set;
    if (!acceptKeyword("FROM")) {
      ExprPtr first = parseExpression();
      if (acceptKeyword("FROM")) {
        set = std::move(first);
        fn->args.push_back(parseExpression());
      } else {
        if (!mode.empty()) fail(905, "missing keyword");
        fn->args.push_back(std::move(first));
      }
    } else {
      fn->args.push_back(parseExpression());
    }
    fn->op = mode.empty() ? "BOTH" : mode;
    if (set) fn->args.push_back(std::move(set));
    expectOp(")");
    return fn;
  }
  if (fn->names.size() == 1 && name == "EXTRACT") {
    auto unit = std::make_unique<Expr>();
    unit->kind = ExprKind::String;
    unit->text = next().text;
    expectKeyword("FROM");
    fn->args.push_back(std::move(unit));
    fn->args.push_back(parseExpression());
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
    if (acceptKeyword("DISTINCT") || acceptKeyword("UNIQUE")) fn->distinct = true;
    else acceptKeyword("ALL");
    do {
      // named notation pkg.f(p => v): keep the name in `text` of the argument
      std::string argName;
      if (peek().isName() && peekOp("=>", 1)) {
        argName = next().text;
        next();
      }
      ExprPtr a = parseExpression();
      if (!argName.empty()) a->op = a->op.empty() ? "=>" + argName : a->op;
      fn->args.push_back(std::move(a));
    } while (acceptOp(","));
    expectOp(")");
  }
  if (peekKeyword("OVER") && peekOp("(", 1)) {
    next();
    size_t b = peek().begin;
    int level = 0;
    do {
      const Token& t = next();
      if (t.kind == TokenKind::End) fail(907, "missing right parenthesis");
      if (t.isOp("(")) ++level;
      if (t.isOp(")")) --level;
    } while (level > 0);
    fn->overText = text_.substr(b, toks_[pos_ - 1].end - b);
  }
  return fn;
}

TypeSpec Parser::parseType() {
  TypeSpec ts;
  size_t b = peek().begin;
  if (!peek().isName()) fail(902, "invalid datatype");
  std::string w = next().text;
  auto readInt = [&]() -> int {
    const Token& n = next();
    if (n.kind != TokenKind::Number) fail(910, "specified length too long for its datatype");
    return std::stoi(n.text);
  };
  if (w == "LONG" && peekKeyword("RAW")) {
    next();
    w = "LONG RAW";
  } else if (w == "DOUBLE" && peekKeyword("PRECISION")) {
    next();
    w = "FLOAT";
    ts.precision = 126;
  } else if ((w == "CHARACTER" || w == "CHAR" || w == "NATIONAL") && peekKeyword("VARYING")) {
    next();
    w = "VARCHAR2";
  }
  if (peekOp(".")) {
    ts.userType.push_back(w);
    next();
    ts.userType.push_back(parseName());
    ts.name = ts.userType.back();
    ts.text = text_.substr(b, toks_[pos_ - 1].end - b);
    return ts;
  }
  ts.name = w;
  if (w == "TIMESTAMP") {
    if (acceptOp("(")) {
      ts.length = readInt();
      expectOp(")");
    }
    if (peekKeyword("WITH")) {
      next();
      if (acceptKeyword("LOCAL")) ts.name = "TIMESTAMP WITH LOCAL TIME ZONE";
      else ts.name = "TIMESTAMP WITH TIME ZONE";
      expectKeyword("TIME");
      expectKeyword("ZONE");
    }
  } else if (w == "INTERVAL") {
    if (acceptKeyword("YEAR")) {
      if (acceptOp("(")) {
        ts.precision = readInt();
        expectOp(")");
      }
      expectKeyword("TO");
      expectKeyword("MONTH");
      ts.name = "INTERVAL YEAR TO MONTH";
    } else {
      expectKeyword("DAY");
      if (acceptOp("(")) {
        ts.precision = readInt();
        expectOp(")");
      }
      expectKeyword("TO");
      expectKeyword("SECOND");
      if (acceptOp("(")) {
        ts.scale = readInt();
        expectOp(")");
      }
      ts.name = "INTERVAL DAY TO SECOND";
    }
  } else if (acceptOp("(")) {
    if (w == "NUMBER" || w == "DECIMAL" || w == "NUMERIC" || w == "DEC") {
      if (acceptOp("*")) ts.precision = -1;
      else ts.precision = readInt();
      if (acceptOp(",")) {
        bool neg = acceptOp("-");
        ts.scale = readInt() * (neg ? -1 : 1);
      }
    } else if (w == "FLOAT") {
      ts.precision = readInt();
    } else {
      ts.length = readInt();
      if (acceptKeyword("CHAR")) ts.charSemantics = true;
      else acceptKeyword("BYTE");
    }
    expectOp(")");
  }
  ts.text = text_.substr(b, toks_[pos_ - 1].end - b);
  return ts;
}

// ---- conveniences --------------------------------------------------------

ExprPtr parseExpression(std::string_view text) {
  Parser p(text);
  ExprPtr e = p.parseExpression();
  if (!p.atEnd()) p.fail(933, "SQL command not properly ended");
  return e;
}

SelectPtr parseSelect(std::string_view text) {
  Parser p(text);
  SelectPtr s = p.parseSelect();
  p.expectEnd();
  return s;
}

Statement parseStatement(std::string_view text) {
  Parser p(text);
  return p.parseStatement();
}

}  // namespace tarvik::server::sql
