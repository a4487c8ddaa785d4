#pragma once
// PL/SQL expressions read once into a tree the interpreter evaluates
// without SQL: literals, names, binds, arithmetic, comparisons, `||`,
// AND/OR/NOT, IS NULL, BETWEEN, IN lists and cursor attributes. Whatever
// else an expression holds (SQL functions, CASE, LIKE) is a leaf that the
// runner evaluates through SQL, as is any node whose values the fast path
// does not handle (dates, for instance).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/plsql/syntax.h"
#include "server/sql/token.h"

namespace tarvik::server::plsql {

struct Expr {
  enum Kind {
    Literal,  // value (a BOOLEAN literal sets `truth`)
    Name,     // names: a dotted name (local, record field, package variable)
    Bind,     // index: the bind's parameter
    Attr,     // names[0] (or "SQL") and attribute word in `op`
    Call,     // a call or element: names and the argument ranges in `args`
    Neg, Not,
    Arith,    // op: + - * /
    Concat,
    Compare,  // op: = <> < > <= >=
    And, Or,
    IsNull,   // negated: IS NOT NULL
    Between,  // kids: value, low, high
    In,       // kids: value, then the list
    Sql       // evaluated through SQL
  };
  Kind kind = Sql;
  Range range;
  Value value;
  int truth = -1;  // Literal: -1 not a BOOLEAN, else 0/1
  std::vector<std::string> names;
  std::string op;
  bool negated = false;
  size_t index = 0;
  Range args;  // Call: from "(" to ")" inclusive
  std::vector<std::string> fields;  // Call: fields after an element, t(i).f
  std::vector<std::unique_ptr<Expr>> kids;
};

// Reads tokens [r.b, r.e) into a tree; `bindOf` maps a bind token to its
// parameter. A range the reader does not understand becomes one Sql leaf.
std::unique_ptr<Expr> readExpression(const std::vector<sql::Token>& toks, Range r,
                                     const std::function<size_t(size_t)>& bindOf);

}  // namespace tarvik::server::plsql
