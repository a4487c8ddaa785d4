#include "server/sql/parser.h"

#include <cstring>

#include "server/api.h"
#include "server/engine/recursion_guard.h"
#include "server/sql/binder.h"

namespace tarvik::server::sql {

// Here rather than with the binder: the parser refuses group functions
// where a statement is taken apart into others (MERGE).
bool isAggregateName(const std::string& n) {
  return n == "COUNT" || n == "SUM" || n == "AVG" || n == "MIN" || n == "MAX" || n == "STDDEV" ||
         n == "VARIANCE" || n == "MEDIAN" || n == "VAR_POP" || n == "VAR_SAMP" || n == "STDDEV_POP" ||
         n == "STDDEV_SAMP";
}

// Words that end an expression or a table reference, so they are never
// taken as an alias.
bool Parser::isClauseWord(const std::string& w) {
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

namespace {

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

int Parser::typeInteger() {
  const Token& n = next();
  if (n.kind != TokenKind::Number) fail(910, "specified length too long for its datatype");
  if (n.text.find_first_not_of("0123456789") != std::string::npos) fail(2017, "integer value required");
  if (n.text.size() > 9) fail(910, "specified length too long for its datatype");
  return std::stoi(n.text);
}

// TIMESTAMP [(p)] [WITH [LOCAL] TIME ZONE]
void Parser::parseTimestampType(TypeSpec& ts) {
  if (acceptOp("(")) {
    ts.length = typeInteger();
    expectOp(")");
  }
  if (peekKeyword("WITH")) {
    next();
    if (acceptKeyword("LOCAL")) ts.name = "TIMESTAMP WITH LOCAL TIME ZONE";
    else ts.name = "TIMESTAMP WITH TIME ZONE";
    expectKeyword("TIME");
    expectKeyword("ZONE");
  }
}

// INTERVAL YEAR [(p)] TO MONTH | INTERVAL DAY [(p)] TO SECOND [(s)]
void Parser::parseIntervalType(TypeSpec& ts) {
  auto precision = [&](int& out) {
    if (acceptOp("(")) {
      out = typeInteger();
      expectOp(")");
    }
  };
  if (acceptKeyword("YEAR")) {
    precision(ts.precision);
    expectKeyword("TO");
    expectKeyword("MONTH");
    ts.name = "INTERVAL YEAR TO MONTH";
    return;
  }
  expectKeyword("DAY");
  precision(ts.precision);
  expectKeyword("TO");
  expectKeyword("SECOND");
  precision(ts.scale);
  ts.name = "INTERVAL DAY TO SECOND";
}

// (precision[, scale]) of numbers, (length [CHAR|BYTE]) of the others.
void Parser::parseTypeSize(TypeSpec& ts, const std::string& w) {
  if (w == "NUMBER" || w == "DECIMAL" || w == "NUMERIC" || w == "DEC") {
    if (acceptOp("*")) ts.precision = -1;
    else ts.precision = typeInteger();
    if (acceptOp(",")) {
      bool neg = acceptOp("-");
      ts.scale = typeInteger() * (neg ? -1 : 1);
      ts.hasScale = true;
    }
  } else if (w == "FLOAT") {
    ts.precision = typeInteger();
  } else {
    ts.length = typeInteger();
    if (acceptKeyword("CHAR")) ts.charSemantics = true;
    else acceptKeyword("BYTE");
  }
  expectOp(")");
}

TypeSpec Parser::parseType() {
  TypeSpec ts;
  size_t b = peek().begin;
  if (!peek().isName()) fail(902, "invalid datatype");
  std::string w = next().text;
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
  } else {
    ts.name = w;
    if (w == "TIMESTAMP") parseTimestampType(ts);
    else if (w == "INTERVAL") parseIntervalType(ts);
    else if (acceptOp("(")) parseTypeSize(ts, w);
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
