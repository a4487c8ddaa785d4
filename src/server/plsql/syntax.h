#pragma once
// The syntax of PL/SQL blocks and stored units as the runner uses it:
// statements as token ranges of their text, declarations, subprograms
// and exception handlers. Reading a text that does not compile fails with
// ORA-06550 and the PLS- message, before anything runs.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/sql/token.h"

namespace tarvik::server::plsql {

struct Range {
  size_t b = 0, e = 0;  // tokens [b, e)
  bool empty() const { return b >= e; }
};

struct Block;

struct Statement {
  enum Kind {
    Null, Assign, Call, Sql, Commit, Rollback, ExecImmediate, If, Nested, Raise, RaiseError, Return, Loop, Exit, Case,
    Open, Fetch, Close, Continue, Goto, Forall,
    Pipe,  // PIPE ROW (expr): `all` is the whole statement
    Unsupported  // read but not run (`index` names it): refused before an anonymous block runs
  };
  Kind kind = Null;
  Range all;
  size_t start = 0;     // the first token (after any labels)
  size_t assignAt = 0;  // Assign: the ":=" token
  std::vector<std::pair<Range, std::vector<Statement>>> branches;  // If, Case; Loop: the WHILE condition and the body
  std::vector<Statement> elseBody;
  std::shared_ptr<Block> block;
  int line = 0;
  // The <<labels>> before the statement (GOTO targets; a loop's name for
  // EXIT/CONTINUE label); Exit, Continue and Goto name theirs in `index`.
  std::vector<std::string> labels;
  // Loop: a numeric FOR's index and bounds; Exit: the WHEN condition.
  // A cursor FOR loop has `cursorLoop` set and its cursor in `low`: a
  // cursor's name with its arguments, or a parenthesised SELECT.
  std::string index;
  bool reverse = false;
  bool cursorLoop = false;
  Range low, high, when;
  // Case: the selector (empty for a searched CASE) and whether ELSE is given;
  // the WHEN values or conditions are in `branches`.
  Range selector;
  bool hasElse = false;
};

// A formal parameter: name, mode (IN, OUT, IN/OUT), type as written, default.
struct Formal {
  std::string name;
  std::string mode = "IN";
  std::string type;  // first word, upper case: NUMBER, VARCHAR2, DATE, BOOLEAN ...
  Range typeRange;   // the whole type as written
  Range def;
};

struct Declaration {
  enum Kind { Variable, Exception, Cursor, Type };
  Kind kind = Variable;
  std::string name;
  Range init;
  bool exception = false;  // e EXCEPTION;
  // Variable: the type as written; CONSTANT and NOT NULL.
  // Cursor: the SELECT in `type`, its parameters in `params`.
  // Type: the definition after IS (RECORD (...), REF CURSOR, TABLE OF ...).
  Range type;
  bool constant = false;
  bool notNull = false;
  std::vector<Formal> params;
  int line = 0;
  size_t at = 0;  // the declared name's token
};


// A procedure or function: declared (spec) or defined (with a body).
struct SubprogramDef {
  std::string name;
  bool isFunction = false;
  std::vector<Formal> formals;
  std::string returnType;
  bool pipelined = false;
  bool constructor = false;  // a type's CONSTRUCTOR FUNCTION ... RETURN SELF AS RESULT
  std::shared_ptr<Block> body;  // null for a declaration
  int line = 0;
  int column = 0;
};

struct Handler {
  std::vector<std::string> names;
  std::vector<size_t> at;  // each name's token
  std::vector<Statement> body;
};

struct Block {
  bool autonomous = false;  // PRAGMA AUTONOMOUS_TRANSACTION
  std::vector<Declaration> decls;
  std::vector<std::shared_ptr<SubprogramDef>> subs;
  std::map<std::string, int> exceptionCodes;  // PRAGMA EXCEPTION_INIT
  std::vector<Statement> body;
  std::vector<Handler> handlers;
};

// An anonymous block: [DECLARE ...] BEGIN ... END;
std::shared_ptr<Block> parseBlock(const std::vector<sql::Token>& toks);
// A stored unit's source from its kind word: PROCEDURE/FUNCTION (the one
// subprogram in `subs`), PACKAGE (declarations), PACKAGE BODY
// (declarations, definitions and the initialisation part as `body`).
std::shared_ptr<Block> parseUnit(const std::vector<sql::Token>& toks);

}  // namespace tarvik::server::plsql
