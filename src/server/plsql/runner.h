#pragma once
// The interpreter's running state: values, scopes, stored units as a session
// runs them, and the runner of one PL/SQL text (an anonymous block or a
// stored unit's source).

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <exception>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/engine/catalog.h"
#include "server/packages/packages.h"
#include "server/plsql/expr.h"
#include "server/plsql/observer.h"
#include "server/plsql/syntax.h"
#include "server/session/rights.h"
#include "server/session/server_session.h"
#include "server/sql/token.h"

namespace tarvik::server::plsql {

using sql::Token;
using sql::TokenKind;

// A value owned by one variable: copying the variable copies it.
template <class T>
class Boxed {
 public:
  Boxed() = default;
  explicit Boxed(std::unique_ptr<T> p) : p_(std::move(p)) {}
  Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  T* get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { p_.reset(); }

 private:
  std::unique_ptr<T> p_;
};

// What a declaration demands of the values it holds: NOT NULL, CONSTANT,
// a number's precision and scale or an integer, a text's length.
struct Constraint {
  std::string name;  // the variable, for error texts
  bool notNull = false, constant = false;
  char kind = 0;  // 'N' number, 'I' integer, 'C' text, 0 anything
  int64_t length = 0;
  int precision = 0, scale = 0;
};

struct Record;
struct Collection;
struct CursorState;
struct CursorDef;
struct DynamicSql;

// A value in a block: a scalar (with its truth for BOOLEANs), a record,
// or a cursor (cursor variables share the cursor they point at).
struct Variable {
  Value value;
  std::optional<bool> boolean;
  Boxed<Record> record = {};
  Boxed<Collection> coll = {};
  std::shared_ptr<CursorState> cursor = nullptr;
  const CursorDef* cursorDef = nullptr;  // an explicit cursor's declaration
  std::shared_ptr<const Constraint> rules = nullptr;
  // Holds a value and nothing else (a loop resets its index in full only
  // when a body put more into it).
  bool valueOnly() const { return !boolean && !record && !coll && !cursor && !cursorDef && !rules; }
  // The tri-state truth of a condition: nullopt for NULL.
  std::optional<bool> truth() const {
    if (boolean) return boolean;
    if (value.isNull()) return std::nullopt;
    return value.raw() != "0";
  }
};

// A BOOLEAN value.
inline Variable truthValue(bool b) {
  Variable v;
  v.boolean = b;
  v.value = Value::integer(b ? 1 : 0);
  return v;
}

// A record's fields in declaration order. A variable of a schema object
// type is a record of its attributes that names the type ("OWNER.NAME").
struct Record {
  std::vector<std::string> names;
  std::vector<Variable> fields;
  std::string objectType;
  Variable* field(const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return &fields[i];
    return nullptr;
  }
};

// An index-by table, nested table or VARRAY: elements by index (by text
// for INDEX BY VARCHAR2). A nested table or VARRAY is atomically NULL
// until constructed; its slots run 1..allocated, and DELETE leaves gaps.
struct Collection {
  enum Kind { IndexBy, Nested, Varray };
  Kind kind = IndexBy;
  bool byText = false;
  bool initialized = true;
  int64_t limit = 0;      // VARRAY
  int64_t allocated = 0;  // nested tables and VARRAYs
  std::map<int64_t, Variable> items;
  std::map<std::string, Variable> textItems;
  std::shared_ptr<const Variable> element;  // an element's empty shape
  std::string typeName;                     // for error texts
  size_t count() const { return byText ? textItems.size() : items.size(); }
};

// An open (or closed) cursor: the rows still to fetch and its attributes.
struct CursorState {
  std::shared_ptr<Cursor> rows;
  std::vector<ColumnDesc> columns;
  bool isOpen = false;
  int64_t rowCount = 0;
  std::optional<bool> found;  // nullopt before the first fetch
  // A SELECT ... FOR UPDATE: the transaction whose locks it holds, and the
  // ROWID of the row last fetched for WHERE CURRENT OF (nullopt: no row;
  // empty: a row of a query without one table, which has none).
  bool forUpdate = false;
  uint64_t transaction = 0;
  std::optional<std::string> current;
};

class Runner;

// A subprogram as a name in scope: the runner whose tokens define it and
// the scope its body sees.
struct SubRef {
  Runner* runner = nullptr;
  const SubprogramDef* def = nullptr;
  struct Scope* scope = nullptr;
};

// A declaration a later statement refers to (a cursor or a type): the
// runner whose tokens hold it and the scope its text sees.
struct DeclRef {
  Runner* runner = nullptr;
  const Declaration* decl = nullptr;
  struct Scope* scope = nullptr;
};

struct CursorDef : DeclRef {};

struct Scope {
  std::map<std::string, Variable> vars;
  std::map<std::string, std::vector<SubRef>> subs;
  std::map<std::string, CursorDef> cursors;
  std::map<std::string, DeclRef> types;
  std::map<std::string, int> exceptions;  // user exceptions: name -> code (1 when not initialised)
  Scope* parent = nullptr;
  // A method's frame: the object's attributes are names too.
  Variable* self = nullptr;
  Variable* find(const std::string& n) {
    for (Scope* s = this; s; s = s->parent) {
      auto it = s->vars.find(n);
      if (it != s->vars.end()) return &it->second;
      if (s->self && s->self->record)
        if (Variable* f = s->self->record->field(n)) return f;
    }
    return nullptr;
  }
  const std::vector<SubRef>* findSubs(const std::string& n) {
    for (Scope* s = this; s; s = s->parent) {
      auto it = s->subs.find(n);
      if (it != s->subs.end()) return &it->second;
    }
    return nullptr;
  }
  const DeclRef* findType(const std::string& n) {
    for (Scope* s = this; s; s = s->parent) {
      auto it = s->types.find(n);
      if (it != s->types.end()) return &it->second;
    }
    return nullptr;
  }
  const int* findException(const std::string& n) {
    for (Scope* s = this; s; s = s->parent) {
      auto it = s->exceptions.find(n);
      if (it != s->exceptions.end()) return &it->second;
    }
    return nullptr;
  }
};

struct ReturnSignal {
  std::optional<Variable> value;
};
// EXIT, CONTINUE and GOTO travel to the loop or statement list that
// carries their label (an empty label: the innermost loop).
struct ExitSignal {
  std::string label;
};
struct ContinueSignal {
  std::string label;
};
struct GotoSignal {
  std::string label;
};
// A GOTO whose label no statement around it carries.
[[noreturn]] void strayJump(const std::string& label);

// A user exception without EXCEPTION_INIT travels as ORA-06510 with its name.
class UserException : public OraError {
 public:
  explicit UserException(std::string name)
      : OraError(6510, "PL/SQL: unhandled user-defined exception"), name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

int sqlcodeOf(const OraError& e);
// SQLERRM(code): the message of an error number as SQLCODE gives it.
std::string errorMessage(int64_t code);
// The error a predefined exception stands for (NO_DATA_FOUND: 1403); 0 for other names.
int predefinedException(const std::string& name);
bool handles(const Handler& h, const OraError& e, Scope& scope);

// Whether a stored function is running inside a query.
extern thread_local int tInQuery;
extern thread_local int tDepth;
// A function call compiled into a statement had its EXECUTE privilege
// checked when the statement was translated (a view's: for its owner).
extern thread_local bool tTranslated;
// The session an autonomous transaction runs its SQL on; null outside one.
extern thread_local ServerSession* tAutonomous;

// Runs `body` as an autonomous transaction: on a session of its own for
// the same user, whose work must be committed or rolled back by the end
// (ORA-06519 otherwise: rolled back).
void autonomously(ServerSession& s, const std::function<void()>& body);

// A unit or block running on this thread: its runner (which names the
// unit), the line of its current statement and the scope that statement
// sees. The error stack (ORA-06512) and the observer read them.
// A SQL function call finds the running block's scope here too.
struct CallFrame {
  Runner* runner = nullptr;
  Scope* scope = nullptr;
  int entryLine = 0;  // the line before the first statement runs
  const Statement* statement = nullptr;
  CallFrame* caller = nullptr;
  int line() const { return statement ? statement->line : entryLine; }
};
extern thread_local CallFrame* tTop;
// The observer of the running call's session; null when none is set.
extern thread_local Observer* tObserver;
extern thread_local const OraError* tObserved;  // the error the observer last saw raised
void notify(Observer::Event e, const OraError* error = nullptr);
// The observer a session has set (looked up once per call).
Observer* observerOf(ServerSession& s);

// Enters a frame: the observer sees the entry and the return.
class CallGuard {
 public:
  explicit CallGuard(CallFrame& f) : frame_(f) {
    f.caller = tTop;
    tTop = &f;
    if (tObserver) notify(Observer::Event::Entry);
  }
  ~CallGuard() {
    if (tObserver && !std::uncaught_exceptions()) notify(Observer::Event::Return);
    tTop = frame_.caller;
  }
  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;

 private:
  CallFrame& frame_;
};

// "ORA-06512: at line N" or "ORA-06512: at \"OWNER.NAME\", line N": the
// line an error adds as it leaves the frame.
void addStackLine(OraError& e, const CallFrame& f);
// That line of the frame as it stands.
std::string stackLine(const CallFrame& f);

// The implicit cursor of the last SELECT INTO or DML (SQL%ROWCOUNT ...).
struct ImplicitCursor {
  bool used = false;
  int64_t rowCount = 0;
  std::map<int64_t, int64_t> bulk = {};  // SQL%BULK_ROWCOUNT(i) of the last FORALL
  // SQL%BULK_EXCEPTIONS of the last FORALL ... SAVE EXCEPTIONS: the
  // iteration that failed and its error's code, in order.
  std::vector<std::pair<int64_t, int>> exceptions = {};
};
extern thread_local ImplicitCursor tSqlCursor;


// "line L, column C:\n" of a token, as ORA-06550 texts start.
std::string at(const Token& t);
[[noreturn]] void wrongArguments(const Token& t, const std::string& name);
// The class of a type name for overload choice: N number, C text, D date, B boolean, O other.
char typeClassOf(const std::string& type);
char valueClassOf(const packages::CallArg& a);
// Which actual fills each formal: named ones by name, the rest by position;
// null when the call does not fit.
std::optional<std::vector<const packages::CallArg*>> fit(const SubprogramDef& d, const std::vector<packages::CallArg>& actuals);
// Picks the overload a call means: by the names and number of its
// arguments, then by the kinds of their values.
const SubRef& choose(const std::vector<SubRef>& candidates, const std::vector<packages::CallArg>& actuals, bool function,
                     const Token& t, const std::string& name);

// A stored unit as the session runs it: its source parsed once, and for a
// package the variables of its PACKAGE and PACKAGE BODY, which live as long
// as the session (the body's initialisation part runs on first use).
struct UnitState {
  std::string source;  // spec and body text: a change means a new compilation
  std::unique_ptr<Runner> spec, body;
  std::shared_ptr<Block> specBlock, bodyBlock;
  Scope specScope, bodyScope;
  std::set<std::string> published;  // subprograms the PACKAGE declares
};

class SessionUnits : public SessionExtension {
 public:
  static SessionUnits& of(ServerSession& s) {
    if (auto* e = dynamic_cast<SessionUnits*>(s.extension("PLSQL_UNITS"))) return *e;
    return static_cast<SessionUnits&>(s.setExtension("PLSQL_UNITS", std::make_unique<SessionUnits>()));
  }
  std::map<int64_t, std::unique_ptr<UnitState>> units;
  // States replaced while a call of theirs may still run (a unit that
  // recreates itself): kept until the session ends.
  std::vector<std::unique_ptr<UnitState>> retired;
};

std::string sourceOf(ServerSession& s, const ObjectInfo& o, const char* type);
std::optional<ObjectInfo> findUnit(ServerSession& s, const ObjectInfo& o, const char* type);

// A stored unit a call names: the unit and, in a package, the member.
struct StoredTarget {
  ObjectInfo unit;
  std::string member;
};
std::optional<StoredTarget> resolveStored(ServerSession& s, const std::vector<std::string>& names);
std::string dotted(const std::vector<std::string>& names);
// An INVALID unit is compiled again on use; false when it stays invalid.
bool usable(ServerSession& s, ObjectInfo& o);
// EXECUTE on a unit, refused as the compiler reports an unknown name, at
// the call's place.
void checkExecute(ServerSession& s, const ObjectInfo& unit, const Token& t);
// EXECUTE on a schema type a declaration names; without it the type is an
// unknown name.
void checkTypeUse(ServerSession& s, const ObjectInfo& type);
// A statement the runner reads but does not run.
OraError unsupported(const Statement& st, const std::vector<Token>& toks);


class Runner {
 public:
  Runner(ServerSession& s, std::string text, std::vector<Param>* params);

  const std::vector<Token>& tokens() const { return toks_; }
  // A trigger's text: the binds (body) or names (WHEN clause) that stand
  // for the row become the record names ":NEW" and ":OLD".
  void rowNames(const std::string& newName, const std::string& oldName, bool binds);
  // UPDATING('COL') in a trigger fired by an UPDATE of these columns.
  void setUpdatedColumns(const std::vector<std::string>* columns) { updatedColumns_ = columns; }
  bool test(Scope& scope) { return condition({0, toks_.size() - 1}, scope); }
  // The session SQL runs on: this one, or an autonomous transaction's.
  ServerSession& sqlSession() const { return tAutonomous ? *tAutonomous : s_; }

  // Declares a block's variables, exceptions and subprograms into `scope`.
  void declare(const Block& b, Scope& scope);

  void run(const Block& b, Scope* parent);

  // The statements and handlers of a block whose declarations are in `scope`.
  void body(const Block& b, Scope& scope);

  void writeBack();

  // A stored unit's runner: its statements run with its owner's rights and
  // names (definer's rights).
  void setOwner(const std::string& owner) { owner_ = owner; }
  // The stored unit this runner's text is (none for an anonymous block).
  void setUnit(const std::string& owner, const std::string& name, const std::string& type) {
    owner_ = owner;
    unitName_ = name;
    unitType_ = type;
  }
  const std::string& unitOwner() const { return owner_; }
  const std::string& unitName() const { return unitName_; }
  const std::string& unitType() const { return unitType_; }

  // Runs a subprogram of this runner's text with the call's actuals;
  // OUT and IN OUT actuals are written back, a function's value returned.
  // A method gets its object as `self` (IN OUT for a procedure).
  Variable invoke(const SubRef& ref, const std::vector<packages::CallArg>& actuals, const Token& t,
                  Variable* self = nullptr);

  // The subprograms a name means in `scope` or as a stored unit; empty
  // when it names none. `function` tells a call in an expression.
  std::vector<SubRef> callees(const std::vector<std::string>& names, Scope& scope, const Token& t, bool inQuery, std::string* display, bool inExpression = true);

  // The session's state of a stored unit, after the privilege and validity
  // checks of a call; a package body's initialisation part runs here once.
  UnitState& unitState(ObjectInfo unit, const std::vector<std::string>& names, const Token& t, bool inQuery);

  // A package variable named OWNER.PKG.VAR or PKG.VAR; null when none.
  Variable* packageVariable(const std::vector<std::string>& names, const Token& t);

  // A function call or package variable forming the whole of [b, e); null
  // when the range is something else.
  std::optional<Variable> directValue(Range r, Scope& scope);

  static bool builtinWord(const std::string& n);

  // A debugger's access to a stopped frame's scope: this runner's text is
  // the name to read, or the whole assignment to run.
  Execution::Access debugRead(Scope& scope, std::string& text);
  Execution::Access debugAssign(Scope& scope);

  // SQL-callable: the function a frame's scope or the catalog names.
  Variable callFromQuery(const std::vector<SubRef>& candidates, const std::string& display, std::vector<packages::CallArg>& actuals);
  // SQL-callable: OBJ.METHOD(...) of the object type `names` (owner, type,
  // method) with SELF the object in its SQL text form.
  Variable callMethodFromQuery(const std::vector<std::string>& names, const Value& self,
                               std::vector<packages::CallArg>& actuals);

 private:
  void statements(const std::vector<Statement>& list, Scope& scope);

  void statement(const Statement& st, Scope& scope);
  void rollbackStatement(const Statement& st);
  [[noreturn]] void raiseStatement(const Statement& st, Scope& scope);
  [[noreturn]] void raiseApplicationError(const Statement& st, Scope& scope);

  // ORA-14551 at `line` when a query's function runs DML, COMMIT or ROLLBACK
  void noDmlInQuery(int line);

  void caseStatement(const Statement& st, Scope& scope);

  // A loop that runs no SQL would not notice a cancel otherwise.
  void checkCancel();

  void loop(const Statement& st, Scope& scope);
  // One pass of a loop's body: false when an EXIT for this loop ended it.
  bool iteration(const Statement& loop, const std::vector<Statement>& body, Scope& scope);
  void forall(const Statement& st, Scope& scope);
  // The indices a FORALL runs its statement for.
  struct ForallIndices;
  ForallIndices forallIndices(Range r, Scope& scope);
  size_t returningAt(Range r);
  void dmlReturning(Range r, size_t retAt, Scope& scope);
  // What the statement before RETURNING writes, read back by its returned rows.
  struct ReturningTarget;
  ReturningTarget returningTarget(Range r, size_t retAt, Range exprs);
  // The returned expressions over the target's rows in `where` (a WHERE
  // clause, or none) and `tail`, the binds in the order they appear.
  std::pair<std::vector<ColumnDesc>, std::vector<std::vector<Value>>> returnedRows(
      const ReturningTarget& t, Range where, const std::string& tail, const std::vector<Param>& tailParams,
      Scope& scope);

  // SQL text of tokens [b, e) with locals and binds replaced by parameters;
  // `statement` (when given) is the whole statement [b, e) is part of, whose
  // tables' columns win over variables.
  // The text is the range's kept one, until its next rewrite: callers copy it.
  const std::string& rewrite(Range r, Scope& scope, std::vector<Param>& out, Range skip = {}, Range statement = {});
  // A token a rewrite may replace, with its name as scopes know it.
  struct RewriteSlot {
    // what the tokens around it make of it, told once
    enum Kind : uint8_t { CurrentOf, Bind, Dotted, Attribute, MaybeElement, Plain, Copied };
    size_t token;
    std::string name;  // a name's, upper-cased unless quoted
    Kind kind = Plain;
  };
  // A range's slots, and the text its last rewrite made: a loop's next run
  // that replaces the same tokens the same way makes the same text.
  struct RewriteShape {
    std::vector<RewriteSlot> slots;
    std::vector<size_t> steps;  // per slot replaced: its token, its value's last token, whether CURRENT OF
    size_t base = SIZE_MAX;     // the parameters before the first one it added
    std::string text;
  };
  RewriteShape& rewriteSlots(Range r, Range skip, Range statement);
  // The variable the name met last stands for: a name met again (a loop's
  // index used twice) is looked up once.
  struct NameMet {
    const std::string* name = nullptr;
    Variable* found = nullptr;
  };
  // A slot's value in this run, none when it is copied as written; a plain
  // variable's is left in `scalar`, copied once straight into its parameter.
  // `last`: the value's last token.
  std::optional<Value> slotValue(const RewriteSlot& slot, Range r, Scope& scope, NameMet& met, size_t& last,
                                 const Variable*& scalar);
  // The range's text with the replaced slots of `shape.steps` as the parameters from `shape.base` on.
  void rewriteText(RewriteShape& shape, Range r, Range skip, const std::vector<Param>& out) const;
  size_t closingParen(size_t open, size_t end) const;
  std::optional<Value> dottedValue(size_t k, Range r, Scope& scope, size_t& last);
  std::optional<Value> attributeValue(size_t k, Range r, Scope& scope, size_t& last);
  Value elementValue(Variable& coll, size_t k, Range r, Scope& scope, size_t& last);

  Value bindValue(size_t index);

  void evaluate(Range r, Scope& scope, Variable& v);
  const Expr& expression(Range r);
  void eval(const Expr& e, Scope& scope, Variable& v, bool asCondition = false);
  void evalName(const Expr& e, Scope& scope, Variable& v, bool asCondition);
  void evalCall(const Expr& e, Scope& scope, Variable& v, bool asCondition);
  void evalNeg(const Expr& e, Scope& scope, Variable& v);
  void evalArith(const Expr& e, Scope& scope, Variable& v);
  void evalConcat(const Expr& e, Scope& scope, Variable& v);
  void evalCompare(const Expr& e, Scope& scope, Variable& v);
  void evalLogic(const Expr& e, Scope& scope, Variable& v);
  void evalBetween(const Expr& e, Scope& scope, Variable& v);
  void evalIn(const Expr& e, Scope& scope, Variable& v);
  void sqlValue(Range r, Scope& scope, Variable& v, bool asCondition);
  Variable* findName(const std::vector<std::string>& names, Scope& scope);
  // A dotted name at tokens [k, ...): its parts and the token after it.
  std::vector<std::string> dottedAt(size_t& k, size_t end) const;

  // Declarations: a variable's initial shape from its type as written.
  Variable instantiate(Range type, Scope& scope);
  Variable instantiateType(const DeclRef& type);
  std::shared_ptr<Constraint> constraintOf(Range type, Scope& scope);
  // `v` made to fit `rules` (ORA-06502 when it cannot).
  void conform(const Constraint& rules, Variable& v, const Token& t);
  Record rowShape(const std::vector<ColumnDesc>& columns);
  std::vector<ColumnDesc> describeQuery(Range query, Scope& scope);

  // Cursors.
  void cursorAttribute(const Expr& e, Scope& scope, Variable& v);
  void bulkException(const Expr& e, Scope& scope, Variable& v);
  CursorState& cursorVariable(size_t& k, size_t end, Scope& scope, Variable** var = nullptr);
  void openQuery(CursorState& c, Range query, Scope& scope);
  void openExplicit(Variable& cursor, Range args, Scope& scope);
  void openStatement(const Statement& st, Scope& scope);
  void openFor(CursorState& c, size_t k, size_t end, Scope& scope);
  void fetchStatement(const Statement& st, Scope& scope);
  void closeStatement(const Statement& st, Scope& scope);
  void cursorLoop(const Statement& st, Scope& scope);
  bool fetchRow(CursorState& c, std::vector<Value>& row);
  // WHERE CURRENT OF c: the ROWID of c's current row, as SQL compares it.
  Value currentOf(size_t nameAt, Scope& scope);
  void intoTargets(const std::vector<Range>& targets, const std::vector<ColumnDesc>& columns, std::vector<Value>& row,
                   Scope& scope);
  Variable* lvalue(Range r, Scope& scope);

  // Collections.
  Variable instantiateCollection(Range def, Scope& scope);
  // A variable of a schema collection type (CREATE TYPE t AS TABLE OF ...);
  // nullopt when the names are no such type.
  std::optional<Variable> schemaCollection(const std::vector<std::string>& names);
  // A variable of a schema object type, its attributes NULL; nullopt when
  // the names are no such type.
  std::optional<Variable> schemaObject(const std::vector<std::string>& names);
  bool collectionMethod(const std::vector<std::string>& names, Range args, Scope& scope, Variable* result);
  // OBJ.METHOD[(args)] on an object variable: false when `names` is none;
  // a function's value goes to `result`.
  bool objectMethod(const std::vector<std::string>& names, size_t nameAt, Range args, Scope& scope, Variable* result);
  // TYPE(args) when the TYPE BODY has a CONSTRUCTOR FUNCTION that takes them.
  bool userConstructor(const std::vector<std::string>& names, size_t nameAt, Range args, Scope& scope, Variable& result);
  void changeCollection(Variable& var, const std::string& m, const std::vector<Variable>& a, Range args);
  // TYPE(a, b, ...) of a type in scope, or with `schema` of a schema type.
  bool collectionConstructor(const std::vector<std::string>& names, Range args, Scope& scope, Variable& result,
                             bool schema = false);
  Variable* element(Variable& coll, const Variable& index, bool create, const Token& t);
  Variable* elementAt(Variable& coll, Range args, Scope& scope, bool create);
  void bulkInto(const std::vector<Range>& targets, const std::vector<ColumnDesc>& columns,
                std::vector<std::vector<Value>>& rows, Scope& scope);
  // The comma-separated parts of [b, e) at parenthesis depth 0.
  std::vector<Range> commaList(Range r) const;

  bool condition(Range r, Scope& scope);

  // An assignment target: a local or a bind.
  std::function<void(const Variable&)> target(Range r, Scope& scope);
  void store(Variable& x, const Variable& v, const Token& t);

  void assign(Range r, Scope& scope, const Variable& v);

  // The arguments of a call: (name or "", token range) each.
  std::vector<std::pair<std::string, Range>> arguments(Range r);

  // The actuals of a call: values, and setters for the assignable ones.
  std::vector<packages::CallArg> callArguments(Range r, Scope& scope);

  void call(Range r, Scope& scope);

  void sqlStatement(Range r, Scope& scope);

  void executeImmediate(Range r, Scope& scope);
  DynamicSql dynamicSql(Range r) const;

  ServerSession& s_;
  std::string text_;
  std::vector<Token> toks_;
  std::vector<Param>* params_;
  std::map<size_t, size_t> bindOf_;
  std::map<size_t, std::vector<size_t>> sameName_;
  size_t next_ = 0;
  std::map<size_t, Value> assigned_;
  std::map<size_t, std::shared_ptr<CursorState>> assignedCursors_;
  std::vector<std::shared_ptr<OraError>> current_;
  std::string owner_, unitName_, unitType_;
  std::unordered_map<uint64_t, std::unique_ptr<Expr>> exprs_;
  // Per SQL range: the tokens that are SQL's own names (columns, tables).
  std::unordered_map<uint64_t, std::vector<bool>> sqlNames_;
  // Per SQL range (with its skipped tokens and statement): the tokens its
  // rewrite may replace.
  std::map<std::array<size_t, 6>, RewriteShape> rewriteSlots_;
  // the one asked last: a loop asks for the same at every run
  std::array<size_t, 6> lastSlotsKey_{};
  RewriteShape* lastSlots_ = nullptr;
  // A SQL statement's parameters and text, taken and given back by each run
  // so that a loop's statement allocates none (a nested run makes its own)
  std::vector<Param> spareParams_;
  std::string spareSql_;
  // Per DML range: where its RETURNING clause begins (the range's end when none).
  std::unordered_map<uint64_t, size_t> returningAt_;
  const std::vector<std::string>* updatedColumns_ = nullptr;
};

}  // namespace tarvik::server::plsql
