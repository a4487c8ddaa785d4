#pragma once
// The one guard for every recursion the server takes on a user's input:
// nested subqueries and expressions while parsing, the cascades of a DML
// statement, PL/SQL calls. Past its limit the statement fails with the
// error Oracle gives, before the stack runs out.

#include "server/api.h"

namespace tarvik::server {

enum class Recursion {
  Query,       // nested SELECTs: ORA-00600 [nesting too deep]
  Expression,  // nested expressions: ORA-00600 [nesting too deep]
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
      case Recursion::Expression:
        if (depth + 1 > (what == Recursion::Query ? 200 : 400))
          throw OraError(600, "internal error code, arguments: [nesting too deep]");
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
