// Statements: their leading words, transaction control, ALTER SESSION and
// SYSTEM, EXPLAIN PLAN, INSERT, UPDATE and DELETE.

#include "server/sql/parser.h"

#include "server/api.h"

namespace tarvik::server::sql {

bool isDdlKeyword(const std::string& word) {
  for (const DdlKeyword& k : kDdlKeywords)
    if (word == k.word) return true;
  return false;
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
  } else if (isDdlKeyword(k) || (k == "SET" && peekKeyword("ROLE", 1))) {
    st.kind = StatementKind::Ddl;
    st.keyword = k;
    return st;
  } else if (k == "BEGIN" || k == "DECLARE" || k == "CALL" || k == "EXEC" || k == "EXECUTE") {
    st.kind = StatementKind::PlSql;
    st.keyword = k;
    return st;
  } else if (k == "MERGE") {
    parseMerge(st);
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
    parsePartitionName(st.partition, st.subpartition);
    expectKeyword("IN");
    std::string mode;
    while (peek().kind == TokenKind::Ident && !peekKeyword("MODE")) mode += (mode.empty() ? "" : " ") + next().text;
    static const std::pair<const char*, int> kModes[] = {{"ROW SHARE", 2},     {"SHARE UPDATE", 2},
                                                         {"ROW EXCLUSIVE", 3}, {"SHARE", 4},
                                                         {"SHARE ROW EXCLUSIVE", 5}, {"EXCLUSIVE", 6}};
    for (const auto& [words, number] : kModes)
      if (mode == words) st.lockMode = number;
    if (!st.lockMode)
      throw OraError(1737, "valid modes for LOCK TABLE are [ROW] SHARE, [[SHARE] ROW] EXCLUSIVE, SHARE UPDATE");
    expectKeyword("MODE");
    if (acceptKeyword("WAIT")) next();
    else st.nowait = acceptKeyword("NOWAIT");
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
  parsePartitionName(st.partition, st.subpartition);
  const Token& t = peek();
  if (t.kind == TokenKind::QuotedIdent || (t.kind == TokenKind::Ident && !isReservedWord(t.text) && !isClauseWord(t.text)))
    st.alias = next().text;
}

void Parser::parseInsert(Statement& st) {
  next();
  st.kind = StatementKind::Insert;
  if (peekKeyword("ALL") || peekKeyword("FIRST")) return parseMultiInsert(st);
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
      refuseCondition(*row.back(), 917, "missing comma");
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
      refuseCondition(*a.value, 933, "SQL command not properly ended");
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

}  // namespace tarvik::server::sql
