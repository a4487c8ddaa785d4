#include <cstdio>
#include <map>

#include "server/plsql/runner.h"

#include "server/engine/sqlite_util.h"
#include "server/engine/instance.h"
#include "server/plsql/units.h"
#include "server/values/utf8.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

int sqlcodeOf(const OraError& e) {
  if (dynamic_cast<const UserException*>(&e)) return 1;
  return e.code() == 1403 ? 100 : -e.code();
}

// The exceptions every block knows, by the error each stands for.
int predefinedException(const std::string& name) {
  static const std::map<std::string, int> codes = {
      {"ACCESS_INTO_NULL", 6530}, {"CASE_NOT_FOUND", 6592}, {"COLLECTION_IS_NULL", 6531},
      {"CURSOR_ALREADY_OPEN", 6511}, {"DUP_VAL_ON_INDEX", 1}, {"INVALID_CURSOR", 1001}, {"INVALID_NUMBER", 1722},
      {"LOGIN_DENIED", 1017}, {"NO_DATA_FOUND", 1403}, {"NOT_LOGGED_ON", 1012}, {"PROGRAM_ERROR", 6501},
      {"ROWTYPE_MISMATCH", 6504}, {"SELF_IS_NULL", 30625}, {"STORAGE_ERROR", 6500}, {"SUBSCRIPT_BEYOND_COUNT", 6533},
      {"SUBSCRIPT_OUTSIDE_LIMIT", 6532}, {"SYS_INVALID_ROWID", 1410}, {"TIMEOUT_ON_RESOURCE", 51},
      {"TOO_MANY_ROWS", 1422}, {"VALUE_ERROR", 6502}, {"ZERO_DIVIDE", 1476}};
  auto it = codes.find(name);
  return it == codes.end() ? 0 : it->second;
}

std::string errorMessage(int64_t code) {
  static const std::map<int64_t, const char*> texts = {
      {1, "unique constraint (%s.%s) violated"}, {51, "timeout occurred while waiting for a resource"},
      {54, "resource busy and acquire with NOWAIT specified"}, {60, "deadlock detected while waiting for resource"},
      {904, "%s: invalid identifier"}, {942, "table or view does not exist"}, {1001, "invalid cursor"},
      {1012, "not logged on"}, {1017, "invalid username/password; logon denied"}, {1400, "cannot insert NULL into (%s)"},
      {1403, "no data found"}, {1410, "invalid ROWID"}, {1422, "exact fetch returns more than requested number of rows"},
      {1476, "divisor is equal to zero"}, {1722, "invalid number"}, {6500, "PL/SQL: storage error"},
      {6501, "PL/SQL: program error"}, {6502, "PL/SQL: numeric or value error"},
      {6504, "PL/SQL: Return types of Result Set variables or query do not match"},
      {6508, "PL/SQL: could not find program unit being called"}, {6510, "PL/SQL: unhandled user-defined exception"},
      {6511, "PL/SQL: cursor already open"}, {6530, "Reference to uninitialized composite"},
      {6531, "Reference to uninitialized collection"}, {6532, "Subscript outside of limit"},
      {6533, "Subscript beyond count"}, {6592, "CASE not found while executing CASE statement"},
      {30625, "method dispatch on NULL SELF argument is disallowed"}};
  if (code == 0) return "ORA-0000: normal, successful completion";
  if (code == 100) return "ORA-01403: no data found";
  if (code > 0) return "User-Defined Exception";
  char number[32];
  std::snprintf(number, sizeof number, "ORA-%05lld: ", static_cast<long long>(-code));
  if (code <= -20000 && code >= -20999) return number;
  auto it = texts.find(-code);
  if (it != texts.end()) return number + std::string(it->second);
  return number + ("Message " + std::to_string(-code) + " not found;  product=RDBMS; facility=ORA");
}

bool handles(const Handler& h, const OraError& e, Scope& scope) {
  for (const auto& n : h.names) {
    if (n == "OTHERS") return true;
    if (n == "NO_DATA_FOUND" && e.code() == 100) return true;
    if (int code = predefinedException(n); code && e.code() == code && !scope.findException(n)) return true;
    if (auto* u = dynamic_cast<const UserException*>(&e); u && u->name() == n) return true;
    if (const int* code = scope.findException(n); code && *code != 1 && e.code() == -*code) return true;
  }
  return false;
}

thread_local int tInQuery = 0;
thread_local int tDepth = 0;
thread_local bool tTranslated = false;
thread_local ImplicitCursor tSqlCursor;
thread_local ServerSession* tAutonomous = nullptr;
thread_local CallFrame* tTop = nullptr;
thread_local Observer* tObserver = nullptr;
thread_local const OraError* tObserved = nullptr;

namespace {

class ObserverSlot : public SessionExtension {
 public:
  Observer* observer = nullptr;
};

// The running frames as the observer sees them: 0 is the innermost.
class FramesView : public Execution {
 public:
  int depth() const override {
    int n = 0;
    for (const CallFrame* f = tTop; f; f = f->caller) ++n;
    return n;
  }
  Unit unit(int frame) const override {
    const CallFrame* f = at(frame);
    if (!f) return {};
    return {f->runner->unitOwner(), f->runner->unitName(), f->runner->unitType(), f->line()};
  }
  std::optional<Value> value(int frame, const std::string& name) const override {
    Variable* v = find(frame, name);
    if (!v || v->record || v->coll || v->cursor) return std::nullopt;
    return v->value;
  }
  bool assign(int frame, const std::string& name, const Value& value) override {
    Variable* v = find(frame, name);
    if (!v || v->record || v->coll || v->cursor) return false;
    v->value = value;
    v->boolean.reset();
    return true;
  }
  Access read(int frame, const std::string& name, std::string& text) override {
    const CallFrame* f = at(frame);
    if (!f) return Access::NoFrame;
    if (!f->scope) return Access::NoName;
    Runner r(f->runner->sqlSession(), name, nullptr);
    r.setOwner(f->runner->unitOwner());
    return r.debugRead(*f->scope, text);
  }
  Access write(int frame, const std::string& assignment) override {
    const CallFrame* f = at(frame);
    if (!f) return Access::NoFrame;
    if (!f->scope) return Access::NoName;
    Runner r(f->runner->sqlSession(), assignment, nullptr);
    r.setOwner(f->runner->unitOwner());
    return r.debugAssign(*f->scope);
  }

 private:
  static const CallFrame* at(int frame) {
    const CallFrame* f = frame < 0 ? nullptr : tTop;
    for (; f && frame > 0; --frame) f = f->caller;
    return f;
  }
  static Variable* find(int frame, const std::string& name) {
    const CallFrame* f = at(frame);
    if (!f || !f->scope) return nullptr;
    return f->scope->find(values::asciiUpperText(name));
  }
};

}  // namespace

void notify(Observer::Event e, const OraError* error) {
  if (!tObserver || !tTop) return;
  // a debugger may hold the run here for long: no snapshot is kept meanwhile
  endHeld(tTop->runner->sqlSession().db());
  FramesView view;
  tObserver->event(e, view, error);
}

Observer* observerOf(ServerSession& s) {
  auto* slot = dynamic_cast<ObserverSlot*>(s.extension("PLSQL_OBSERVER"));
  return slot ? slot->observer : nullptr;
}

void setObserver(ServerSession& s, Observer* o) {
  auto* slot = dynamic_cast<ObserverSlot*>(s.extension("PLSQL_OBSERVER"));
  if (!slot) slot = &static_cast<ObserverSlot&>(s.setExtension("PLSQL_OBSERVER", std::make_unique<ObserverSlot>()));
  slot->observer = o;
}

std::string stackLine(const CallFrame& f) {
  const Runner& r = *f.runner;
  std::string at = r.unitName().empty() ? "at line " + std::to_string(f.line())
                                        : "at \"" + r.unitOwner() + "." + r.unitName() + "\", line " + std::to_string(f.line());
  return "ORA-06512: " + at;
}

void addStackLine(OraError& e, const CallFrame& f) {
  if (e.code() == 6550) return;  // a compilation error, found as the unit runs
  e.addLine(stackLine(f));
}

void autonomously(ServerSession& s, const std::function<void()>& body) {
  ServerSession& base = tAutonomous ? *tAutonomous : s;
  ClientInfo info;
  info.program = "tarvik";
  auto own = openSession(base.instance().shared_from_this(), base.context().user, "", info, true);
  own->setAutoCommit(false);
  own->context().currentSchema = base.context().currentSchema;
  ServerSession* saved = tAutonomous;
  tAutonomous = own.get();
  struct Restore {
    ServerSession* saved;
    std::unique_ptr<ServerSession>& own;
    ~Restore() {
      tAutonomous = saved;
      own->close();
    }
  } restore{saved, own};
  auto ended = [&] {
    if (!own->inTransaction()) return;
    own->rollbackWork();
    throw OraError(6519, "active autonomous transaction detected and rolled back");
  };
  try {
    body();
  } catch (const ReturnSignal&) {
    ended();
    throw;
  }
  ended();
}

void strayJump(const std::string& label) {
  throw OraError(6550, "PLS-00201: identifier '" + label + "' must be declared");
}

std::string at(const Token& t) { return "line " + std::to_string(t.line) + ", column " + std::to_string(t.column) + ":\n"; }

[[noreturn]] void wrongArguments(const Token& t, const std::string& name) {
  throw OraError(6550, at(t) + "PLS-00306: wrong number or types of arguments in call to '" + name +
                           "'\nORA-06550: " + at(t) + "PL/SQL: Statement ignored");
}

char typeClassOf(const std::string& type) {
  static const char* numbers[] = {"NUMBER", "INTEGER", "INT", "PLS_INTEGER", "BINARY_INTEGER", "FLOAT", "NATURAL",
                                  "POSITIVE", "DECIMAL", "SMALLINT", "REAL", "BINARY_DOUBLE", "BINARY_FLOAT", "SIMPLE_INTEGER"};
  static const char* texts[] = {"VARCHAR2", "VARCHAR", "CHAR", "NVARCHAR2", "NCHAR", "LONG", "CLOB", "NCLOB", "STRING"};
  for (const char* n : numbers)
    if (type == n) return 'N';
  for (const char* n : texts)
    if (type == n) return 'C';
  if (type == "DATE" || type.rfind("TIMESTAMP", 0) == 0) return 'D';
  if (type == "BOOLEAN") return 'B';
  return 'O';
}

char valueClassOf(const packages::CallArg& a) {
  if (a.boolean) return 'B';
  switch (a.value.kind()) {
    case Value::Kind::Number: return 'N';
    case Value::Kind::Text: return 'C';
    case Value::Kind::Date:
    case Value::Kind::Timestamp: return 'D';
    default: return '?';
  }
}

// Which actual fills each formal: named ones by name, the rest by position;
// null when the call does not fit.
std::optional<std::vector<const packages::CallArg*>> fit(const SubprogramDef& d,
                                                         const std::vector<packages::CallArg>& actuals) {
  std::vector<const packages::CallArg*> out(d.formals.size(), nullptr);
  size_t positional = 0;
  for (const auto& a : actuals) {
    if (a.name.empty()) {
      if (positional >= d.formals.size()) return std::nullopt;
      out[positional++] = &a;
      continue;
    }
    bool found = false;
    for (size_t i = 0; i < d.formals.size(); ++i)
      if (d.formals[i].name == a.name) {
        if (out[i]) return std::nullopt;
        out[i] = &a;
        found = true;
      }
    if (!found) return std::nullopt;
  }
  for (size_t i = 0; i < d.formals.size(); ++i)
    if (!out[i] && (d.formals[i].def.empty() || d.formals[i].mode != "IN")) return std::nullopt;
  return out;
}

// Picks the overload a call means: by the names and number of its
// arguments, then by the kinds of their values.
const SubRef& choose(const std::vector<SubRef>& candidates, const std::vector<packages::CallArg>& actuals,
                     bool function, const Token& t, const std::string& name) {
  const SubRef* best = nullptr;
  int bestScore = -1;
  bool tie = false;
  bool kindSeen = false;
  for (const auto& c : candidates) {
    if (c.def->isFunction != function) continue;
    kindSeen = true;
    auto slots = fit(*c.def, actuals);
    if (!slots) continue;
    int score = 0;
    for (size_t i = 0; i < slots->size(); ++i)
      if ((*slots)[i]) {
        char want = typeClassOf(c.def->formals[i].type), have = valueClassOf(*(*slots)[i]);
        if (want == have) score += 2;
        else if (have == '?' || want == 'O') score += 1;
      }
    if (score > bestScore) {
      best = &c;
      bestScore = score;
      tie = false;
    } else if (score == bestScore) {
      tie = true;
    }
  }
  if (!kindSeen)
    throw OraError(6550, at(t) + (function ? "PLS-00222: no function with name '" + name + "' exists in this scope"
                                           : "PLS-00221: '" + name + "' is not a procedure or is undefined") +
                             "\nORA-06550: " + at(t) + "PL/SQL: Statement ignored");
  if (!best) wrongArguments(t, name);
  if (tie)
    throw OraError(6550, at(t) + "PLS-00307: too many declarations of '" + name + "' match this call\nORA-06550: " +
                             at(t) + "PL/SQL: Statement ignored");
  return *best;
}

std::string sourceOf(ServerSession& s, const ObjectInfo& o, const char* type) {
  std::string source;
  Stmt st(s.db(), "SELECT text FROM dd_source WHERE owner = ?1 AND name = ?2 AND type = ?3 ORDER BY line");
  st.bind(1, o.owner).bind(2, o.name).bind(3, type);
  while (st.step()) source += st.getText(0);
  return source;
}

std::optional<ObjectInfo> findUnit(ServerSession& s, const ObjectInfo& o, const char* type) {
  for (const auto& x : s.catalog().findObjects(o.owner, o.name))
    if (x.type == type) return x;
  return std::nullopt;
}

bool isSubprogram(const std::optional<ObjectInfo>& o) {
  return o && (o->type == "PROCEDURE" || o->type == "FUNCTION");
}

std::optional<StoredTarget> resolveStored(ServerSession& s, const std::vector<std::string>& names) {
  if (names.size() == 1) {
    auto o = s.resolveObject(names, false);
    if (isSubprogram(o)) return StoredTarget{*o, ""};
  } else if (names.size() == 2) {
    auto pkg = s.resolveObject({names[0]}, false);
    if (pkg && (pkg->type == "PACKAGE" || pkg->type == "TYPE")) return StoredTarget{*pkg, names[1]};  // TYPE.STATIC_METHOD
    auto o = s.resolveObject(names, false);
    if (isSubprogram(o)) return StoredTarget{*o, ""};
  } else if (names.size() == 3) {
    auto pkg = s.resolveObject({names[0], names[1]}, false);
    if (pkg && (pkg->type == "PACKAGE" || pkg->type == "TYPE")) return StoredTarget{*pkg, names[2]};
  }
  return std::nullopt;
}

std::string dotted(const std::vector<std::string>& names) {
  std::string full;
  for (const auto& n : names) full += (full.empty() ? "" : ".") + n;
  return full;
}

// An INVALID unit is compiled again on use; false when it stays invalid.
bool usable(ServerSession& s, ObjectInfo& o) {
  if (o.status == "VALID") return true;
  recompileOnUse(s, o);
  auto again = s.catalog().findObjectById(o.id);
  if (again) o = *again;
  return o.status == "VALID";
}

void checkTypeUse(ServerSession& s, const ObjectInfo& type) {
  if (type.owner == "SYS") return;  // the dictionary's own types serve everyone
  try {
    checkAccess(s, type, Access::Execute);
  } catch (const OraError& e) {
    if (e.code() != 942 && e.code() != 6550) throw;
    throw OraError(6550, "PLS-00201: identifier '" + type.owner + "." + type.name + "' must be declared");
  }
}

// EXECUTE on a unit, refused as the compiler reports an unknown name, at
// the call's place.
void checkExecute(ServerSession& s, const ObjectInfo& unit, const Token& t) {
  try {
    checkAccess(s, unit, Access::Execute);
  } catch (const OraError& e) {
    if (e.code() != 6550) throw;
    throw OraError(6550, at(t) + "PLS-00201: identifier '" + unit.owner + "." + unit.name +
                             "' must be declared\nORA-06550: " + at(t) + "PL/SQL: Statement ignored");
  }
}

// A statement the runner reads but does not run.
OraError unsupported(const Statement& st, const std::vector<Token>& toks) {
  const Token& t = toks[st.all.b];
  return OraError(6550, at(t) + "PLS-00999: implementation restriction (may be temporary) " + values::asciiUpperText(st.index) +
                            " is not supported");
}

}  // namespace tarvik::server::plsql
