#pragma once
// Recursive-descent parser for Oracle SQL. The DDL and PL/SQL executors
// reuse it: construct a Parser over the statement text, walk the tokens with
// peek/accept/expect and call parseExpression/parseSelect/parseType for the
// parts that are SQL.

#include <string>
#include <string_view>
#include <vector>

#include "server/sql/ast.h"
#include "server/sql/token.h"

namespace tarvik::server::sql {

class Parser {
 public:
  explicit Parser(std::string_view text);
  Parser(std::string_view text, std::vector<Token> tokens);

  // A whole statement; the text must end after it (a trailing ";" on a SQL
  // statement is ORA-00911). DDL and PL/SQL come back with only `keyword`
  // set: their executors parse them.
  Statement parseStatement();

  SelectPtr parseSelect();
  ExprPtr parseExpression();  // a condition or a value expression
  TypeSpec parseType();
  // [schema.]name, each part upper-cased unless quoted. Throws ORA-00903
  // (what = "table") or ORA-00904 when there is no name.
  std::vector<std::string> parseQualifiedName(const char* what = "table");
  std::string parseName();  // one identifier, upper-cased unless quoted

  // Token access.
  const Token& peek(size_t ahead = 0) const;
  const Token& next();
  bool atEnd() const { return peek().kind == TokenKind::End; }
  bool peekKeyword(const char* upper, size_t ahead = 0) const { return peek(ahead).isIdent(upper); }
  bool acceptKeyword(const char* upper);
  void expectKeyword(const char* upper);  // ORA-00905 missing keyword
  bool peekOp(const char* op, size_t ahead = 0) const { return peek(ahead).isOp(op); }
  bool acceptOp(const char* op);
  void expectOp(const char* op);  // "(" ORA-00906, ")" ORA-00907, "," ORA-00917, "=" ORA-00927
  // Requires the end of the text (ORA-00933, or ORA-00911 for ";").
  void expectEnd();

  size_t position() const { return pos_; }
  void setPosition(size_t p) { pos_ = p; }
  const std::vector<Token>& tokens() const { return toks_; }
  // Hands the tokens on; the parser is spent.
  std::vector<Token> takeTokens() { return std::move(toks_); }
  std::string_view text() const { return text_; }
  int bindCount() const { return binds_; }
  // Source text between two token positions (from the first's begin to the
  // end of the token before `to`).
  std::string sourceBetween(size_t from, size_t to) const;

  [[noreturn]] void fail(int code, const std::string& message) const;
  // A size or limit in a type: a plain integer (ORA-02017 for 1.5 or .10).
  int typeInteger();

 private:
  void parseTimestampType(TypeSpec& ts);
  void parseIntervalType(TypeSpec& ts);
  void parseTypeSize(TypeSpec& ts, const std::string& w);
  SelectPtr parseSelectBody();
  SelectPtr parseSelectTerm();
  SelectPtr parseSimpleSelect();
  void parseWith(Select& s);
  // inParens: an analytic or WITHIN GROUP order, inside parentheses
  void parseOrderBy(std::vector<OrderItem>& out, bool inParens = false);
  void parseSelectItems(Select& s);
  void refuseCondition(const Expr& e, int code, const char* message);
  ExprPtr parseGroupingElement(bool inSets = false);
  TableRefPtr parseFromItem();
  TableRefPtr parseTablePrimary();
  std::string parseAliasOpt(bool allowAs);
  std::string parseLinkOpt();
  void parsePartitionName(std::string& name, bool& sub);

  ExprPtr parseOr();
  ExprPtr parseAnd();
  ExprPtr parseNot();
  ExprPtr parseComparison();
  ExprPtr parseQuantified(const std::string& op, ExprPtr left);
  ExprPtr parsePredicate(ExprPtr& left);
  void parseIn(Expr& e, ExprPtr left);
  ExprPtr parseConcatAdd();
  ExprPtr parseMul();
  ExprPtr parseUnary();
  ExprPtr parsePrimary();
  ExprPtr parseNamePrimary();
  ExprPtr parseKeywordPrimary();
  ExprPtr parseCast();
  ExprPtr parseIntervalLiteral();
  ExprPtr parseFunctionArgs(ExprPtr fn);
  void parseTrimArgs(Expr& fn);
  void parseArgumentList(Expr& fn);
  std::unique_ptr<WindowSpec> parseOver();
  void parseWindowFrame(WindowSpec& w);
  void parseOrderedAggregate(Expr& fn);
  ExprPtr parseCase();
  ExprPtr finish(ExprPtr e, size_t startTok);

  void parseInsert(Statement& st);
  void parseMultiInsert(Statement& st);
  class MultiInsert;
  void parseUpdate(Statement& st);
  void parseDelete(Statement& st);
  void parseMerge(Statement& st);
  struct MergeClauses;
  class MergeBuilder;
  void parseMergeInsert(MergeClauses& m);
  void parseMergeUpdate(MergeClauses& m);
  template <class F>
  auto reparse(size_t at, int bindsAt, F f);
  void parseDmlTarget(Statement& st);
  void parseAlterSession(Statement& st);
  void parseAlterSystem(Statement& st);
  void parseExplain(Statement& st);
  void parseTransaction(Statement& st);

  // Words that end an expression or a table reference (never an alias).
  static bool isClauseWord(const std::string& w);

  std::string text_;
  std::vector<Token> toks_;
  size_t pos_ = 0;
  int binds_ = 0;
  int depth_ = 0;
};

// The words a DDL or DCL statement begins with (SET ROLE is one too, SET
// alone is not): the statement goes whole to the executor registered for
// its word (engine/hooks.h), ORA-00900 for a word nobody registered.
// `tree`: the DDL part reads the statement into its syntax tree
// (ddl/dispatch.cpp); the others have executors of their own.
struct DdlKeyword {
  const char* word;
  bool tree;
};
inline constexpr DdlKeyword kDdlKeywords[] = {
    {"CREATE", true},    {"ALTER", true},     {"DROP", true},      {"GRANT", true},    {"REVOKE", true},
    {"COMMENT", true},   {"RENAME", true},    {"TRUNCATE", true},  {"FLASHBACK", true}, {"PURGE", true},
    {"AUDIT", false},    {"NOAUDIT", false},  {"ANALYZE", false},  {"ASSOCIATE", false}, {"DISASSOCIATE", false}};
bool isDdlKeyword(const std::string& word);

// Convenience for the DDL side.
ExprPtr parseExpression(std::string_view text);
SelectPtr parseSelect(std::string_view text);
Statement parseStatement(std::string_view text);

// Upper-cases unquoted name text the way Oracle folds identifiers.
std::string foldName(const Token& t);

}  // namespace tarvik::server::sql
