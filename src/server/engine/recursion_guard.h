#pragma once
// The one guard for every recursion the server takes on a user's input:
// nested subqueries and expressions while parsing, the cascades of a DML
// statement, PL/SQL calls. Past its limit the statement fails with the
// error Oracle gives, before the stack runs out.

#include <string>

#include "server/api.h"

namespace tarvik::server {

// How deep the parser goes into nested expressions and queries (each
// parenthesis, call, CASE or subquery takes a level or two).
constexpr int kMaxQueryDepth = 200;
constexpr int kMaxExpressionDepth = 400;

enum class Recursion {
  Query,       // nested SELECTs: ORA-01778
  Expression,  // nested expressions: ORA-03095
  SqlLevel,    // cascades of one DML statement: ORA-00036
  PlSqlCall,   // nested PL/SQL subprogram calls: ORA-06500
};

// Counts one level on `depth` for its lifetime; throws instead when that
// level would pass the limit of `what`.
class RecursionGuard {
 public:
  RecursionGuard(int& depth, Recursion what) : depth_(depth) {
    check(depth, what);
    ++depth_;
  }
  ~RecursionGuard() { --depth_; }
  RecursionGuard(const RecursionGuard&) = delete;
  RecursionGuard& operator=(const RecursionGuard&) = delete;

  // Throws when one more level of `what` would pass its limit.
  static void check(int depth, Recursion what) {
    switch (what) {
      case Recursion::Query:
        if (depth + 1 > kMaxQueryDepth) throw OraError(1778, "maximum subquery nesting level exceeded");
        return;
      case Recursion::Expression:
        if (depth + 1 > kMaxExpressionDepth)
          throw OraError(3095, "expression level is too deep, maximum " + std::to_string(kMaxExpressionDepth));
        return;
      case Recursion::SqlLevel:
        if (depth + 1 > 50) throw OraError(36, "maximum number of recursive SQL levels (50) exceeded");
        return;
      case Recursion::PlSqlCall:
        if (depth + 1 > 201) throw OraError(6500, "PL/SQL: storage error");
        return;
    }
  }

 private:
  int& depth_;
};

}  // namespace tarvik::server
