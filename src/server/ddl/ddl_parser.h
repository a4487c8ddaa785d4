#pragma once
// Reads the words of a DDL/DCL statement into its syntax tree. It only
// reads: nothing is looked up and nothing is written, so a statement that
// does not parse changes nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "server/ddl/clauses.h"
#include "server/sql/parser.h"

namespace tarvik::server::ddl {

class DdlParser {
 public:
  // `schema` is the current schema, the owner of unqualified names.
  DdlParser(sql::TokenizedText statement, std::string schema);

  sql::Parser p;
  const std::string schema;

  // [owner.]name; owner defaults to the current schema.
  QualifiedName name(const char* what = "table");
  // The rest of the statement must be empty (ORA-00933).
  void end();
  [[noreturn]] void fail(int code, const std::string& message) const { p.fail(code, message); }

  bool acceptWord(const char* w) { return p.acceptKeyword(w); }
  void expectWord(const char* w) { p.expectKeyword(w); }
  bool peekWord(const char* w, size_t ahead = 0) const { return p.peekKeyword(w, ahead); }
  // Two words together (NOT NULL, DATABASE LINK); consumed only as a pair.
  bool acceptWords(const char* first, const char* second);

  // Numbers and sizes: 12, 64K, 10M, 1G.
  int64_t integer();
  int64_t size();
  // The next word whatever it is, reserved words too (DEFAULT, PUBLIC).
  std::string anyWord();
  // A string literal (ORA-01780 otherwise).
  std::string stringLiteral();
  // A parenthesized list of names.
  std::vector<std::string> nameList();
  // Source text of tokens [from, to).
  std::string text(size_t from, size_t to) const { return p.sourceBetween(from, to); }
  // The text of the expression at the current position.
  std::string expressionText();
  // Source text of a parenthesized group starting at the current "(";
  // returns the text inside and moves past the ")".
  std::string parenthesized();

  // One storage-related clause at the current position; false when the
  // next words are not one.
  bool storageClause(Storage& s);
  void storageClauses(Storage& s) {
    while (storageClause(s)) {
    }
  }

 private:
  void storageParameters(Storage& s);
};

}  // namespace tarvik::server::ddl
