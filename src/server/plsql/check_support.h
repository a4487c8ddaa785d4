#pragma once
// What the compiler knows of the names in scope while it checks a unit:
// the class of each variable's type, the subprograms a name declares, the
// cursors and types; and the questions it asks of expressions, argument
// lists and SELECT lists.

#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "server/plsql/syntax.h"
#include "server/sql/token.h"

namespace tarvik::server::plsql {

// A name in scope. `cls`: B BOOLEAN, N number, C text, D date, R record,
// T collection, X cursor, E exception, S subprogram, Y type, L label, U not
// known; Z a subprogram of the block declared further on (not yet callable).
struct Symbol {
  char cls = 'U';
  std::vector<const SubprogramDef*> subs;
  const Declaration* decl = nullptr;  // a cursor's or a type's declaration
  // The components `name.x` may name: an object's attributes and methods, a
  // table row's columns; null when they are not known.
  std::shared_ptr<const std::set<std::string>> fields;
  std::string objectType;  // a variable of a schema object type: "OWNER.NAME"
};
using Env = std::map<std::string, Symbol>;

using Tokens = std::vector<sql::Token>;

// The class of a type as written ([r.b, r.e): NUMBER(5), t%TYPE, a local type ...).
char typeClass(const Tokens& t, Range r, const Env& env);
// The class of an expression; U when it cannot be told without running it.
char expressionClass(const Tokens& t, Range r, const Env& env);
// Whether a value of class `have` cannot be stored where `want` is
// declared: BOOLEANs with anything else, numbers with dates, scalars with
// records or collections.
bool classesClash(char want, char have);

// The token after the parenthesis that `open` opens (within `end`).
size_t pastParens(const Tokens& t, size_t open, size_t end);

// One actual of a call: its name in named notation, its tokens, its class.
struct Actual {
  std::string name;
  Range r;
  char cls = 'U';
};
// The actuals of "( ... )" starting at `open`; none when there are no parentheses.
std::vector<Actual> actualsOf(const Tokens& t, size_t open, size_t end, const Env& env);

// A formal as a call is matched to it.
struct FormalSig {
  std::string name;
  bool optional = false;  // has a default
  char cls = 'U';
};
// Whether the actuals fill the formals: positions, names, defaults, classes.
bool fits(const std::vector<FormalSig>& formals, const std::vector<Actual>& actuals);
std::vector<FormalSig> signatureOf(const Tokens& t, const SubprogramDef& d, const Env& env);

// The SELECT list item at [select.b, select.e) whose column name repeats an
// earlier one; nullopt when all differ or the names cannot be told (*).
std::optional<size_t> duplicateColumn(const Tokens& t, Range select);
// Each SELECT list item's column name and first token; false when the
// names cannot be told from the text (*).
bool selectListNames(const Tokens& t, Range select, std::vector<std::pair<std::string, size_t>>& out);

}  // namespace tarvik::server::plsql
