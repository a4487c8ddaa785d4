#pragma once
// The compiler's walk over a parsed block: every statement and declaration
// checked against the names in scope, with the errors Oracle's compiler
// reports and where (the fault's first token, then "PL/SQL: Statement
// ignored" or "PL/SQL: Item ignored" at the statement or declaration).

#include <string>
#include <vector>

#include "server/engine/catalog.h"
#include "server/plsql/check_support.h"
#include "server/plsql/frontend.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::plsql {

struct StoredTarget;

class Checker {
 public:
  // `stored`: a unit being created, whose callees' privileges and
  // validity are left to the call.
  Checker(ServerSession& s, const Tokens& toks, bool stored) : s_(s), t_(toks), stored_(stored) {}

  void block(const Block& b, Env env);
  // The unit's text: its static SQL is then checked against the dictionary.
  void checkSqlOf(const std::string* source) { source_ = source; }

  std::vector<CompileError> errors;
  std::vector<ObjectInfo> uses;  // the stored units it calls

 private:
  // A statement or declaration starts: its faults are reported at most once.
  void begin(size_t start, const char* ignored = "PL/SQL: Statement ignored");
  void fault(size_t at, const std::string& text, int number);
  void undeclared(size_t at, const std::vector<std::string>& names);

  void declarations(const Block& b, Env& env);
  void declaration(const Declaration& d, Env& env);
  bool typeKnown(Range r, const Env& env) const;
  bool readable(const ObjectInfo& o) const;
  void subprogram(const SubprogramDef& sub, const Env& env);
  // A subprogram declared without its body (a package spec's, a forward
  // declaration): its parameters' types must be known all the same.
  void declaredSubprogram(const SubprogramDef& sub, const Env& env);
  void list(const std::vector<Statement>& statements, const Env& env);
  void statement(const Statement& st, const Env& env);
  void loop(const Statement& st, const Env& env);
  void caseStatement(const Statement& st, const Env& env);
  void assignment(const Statement& st, const Env& env);
  void call(const Statement& st, const Env& env);
  void intoTargets(const Statement& st, const Env& env);
  void raise(const Statement& st, const Env& env);
  void handlers(const Block& b, const Env& env);
  // A name of `sub`'s block: declared, or a subprogram declared only further on.
  bool later(const Symbol& s, size_t at, const std::string& name);
  // PLS-00302 for a column that `table.column%TYPE` names and the table lacks.
  bool columnKnown(Range type);
  // What `v.x` may name for a variable of the type at `type`; null when not known.
  std::shared_ptr<const std::set<std::string>> componentsOf(Range type);
  // PLS-00302 when `names[1]` is no component of `names[0]`'s type; k: the first name's token.
  bool componentKnown(const std::vector<std::string>& names, size_t k, const Env& env);
  bool staticKnown(const StoredTarget& target, size_t at);
  std::shared_ptr<const std::set<std::string>> loopFields(const Statement& st, const Env& env) const;
  std::shared_ptr<const std::set<std::string>> recordFields(Range type, const Env& env) const;
  std::string schemaType(Range type) const;
  void methodArguments(const std::string& type, const std::string& method, size_t at, size_t open, size_t end,
                       const Env& env);

 public:
  // SELF of a TYPE BODY: its attributes and methods.
  static std::shared_ptr<const std::set<std::string>> typeComponents(ServerSession& s, const ObjectInfo& type);

 private:

  // Static SQL (check_sql.cpp): ORA-00942, ORA-00904 ... as the compiler reports them.
  void staticSql(Range r, size_t start, const Env& env);
  std::string sqlText(Range r, const std::vector<bool>& own, const Env& env, int& binds) const;

  // Names in an expression that nothing declares, calls that do not fit.
  void names(Range r, const Env& env);
  bool known(const std::vector<std::string>& names, bool call) const;
  void condition(Range r, const Env& env);
  void value(Range r, char want, const Env& env);
  // A cursor whose rows become records must name its columns apart.
  void distinctColumns(const Declaration& cursor);
  void distinctColumns(Range select, size_t at);

  // PLS-00306 when no subprogram of `subs` (or signature of the stored
  // unit) takes the actuals of the call at `at`.
  void localArguments(const std::vector<const SubprogramDef*>& subs, size_t at, size_t open, size_t end,
                      const Env& env);
  void storedArguments(const StoredTarget& target, size_t at, size_t open, size_t end, const Env& env);
  std::vector<std::vector<FormalSig>> storedSignatures(const StoredTarget& target) const;

  std::vector<std::string> dottedAt(size_t k, size_t end, size_t* last = nullptr) const;

  ServerSession& s_;
  const Tokens& t_;
  bool stored_;
  const std::string* source_ = nullptr;
  size_t start_ = 0;
  const char* ignored_ = "PL/SQL: Statement ignored";
  bool reported_ = false;
  std::vector<char> returns_;  // the class of the enclosing functions' results ('-': a procedure)
};

}  // namespace tarvik::server::plsql
