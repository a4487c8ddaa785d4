#include "server/plsql/block.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "server/engine/sqlite_util.h"
#include "server/plsql/syntax.h"
#include "server/plsql/units.h"
#include "server/packages/packages.h"
#include "server/session/server_session.h"
#include "server/sql/token.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

namespace {

using sql::Token;
using sql::TokenKind;

// ---- running ---------------------------------------------------------------

struct Variable {
  Value value;
  std::optional<bool> boolean;
};

class Runner;

// A subprogram as a name in scope: the runner whose tokens define it and
// the scope its body sees.
struct SubRef {
  Runner* runner = nullptr;
  const SubprogramDef* def = nullptr;
  struct Scope* scope = nullptr;
};

struct Scope {
  std::map<std::string, Variable> vars;
  std::map<std::string, std::vector<SubRef>> subs;
  std::map<std::string, int> exceptions;  // user exceptions: name -> code (1 when not initialised)
  Scope* parent = nullptr;
  Variable* find(const std::string& n) {
    for (Scope* s = this; s; s = s->parent) {
      auto it = s->vars.find(n);
      if (it != s->vars.end()) return &it->second;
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
struct ExitSignal {};

// A user exception without EXCEPTION_INIT travels as ORA-06510 with its name.
class UserException : public OraError {
 public:
  explicit UserException(std::string name)
      : OraError(6510, "PL/SQL: unhandled user-defined exception"), name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

int sqlcodeOf(const OraError& e) {
  if (dynamic_cast<const UserException*>(&e)) return 1;
  return e.code() == 1403 ? 100 : -e.code();
}

bool handles(const Handler& h, const OraError& e, Scope& scope) {
  for (const auto& n : h.names) {
    if (n == "OTHERS") return true;
    if ((n == "NO_DATA_FOUND" && (e.code() == 1403 || e.code() == 100)) || (n == "TOO_MANY_ROWS" && e.code() == 1422) ||
        (n == "ZERO_DIVIDE" && e.code() == 1476) || (n == "DUP_VAL_ON_INDEX" && e.code() == 1) ||
        (n == "VALUE_ERROR" && e.code() == 6502) || (n == "INVALID_NUMBER" && e.code() == 1722))
      return true;
    if (auto* u = dynamic_cast<const UserException*>(&e); u && u->name() == n) return true;
    if (const int* code = scope.findException(n); code && *code != 1 && e.code() == -*code) return true;
  }
  return false;
}

// Where a block's expressions are evaluated, for the functions they call
// through SQL; and whether a stored function is running inside a query.
struct Frame {
  Runner* runner;
  Scope* scope;
};
thread_local std::vector<Frame> tFrames;
thread_local int tInQuery = 0;
thread_local int tDepth = 0;
// A function call compiled into a statement had its EXECUTE privilege
// checked when the statement was translated (a view's: for its owner).
thread_local bool tTranslated = false;

struct FrameGuard {
  FrameGuard(Runner* r, Scope* s) { tFrames.push_back({r, s}); }
  ~FrameGuard() { tFrames.pop_back(); }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;
};

std::string at(const Token& t) { return "line " + std::to_string(t.line) + ", column " + std::to_string(t.column) + ":\n"; }

[[noreturn]] void wrongArguments(const Token& t, const std::string& name) {
  throw OraError(6550, at(t) + "PLS-00306: wrong number or types of arguments in call to '" + name +
                           "'\nORA-06550: " + at(t) + "PL/SQL: Statement ignored");
}

// The class of a type name for overload choice: N number, C text, D date, B boolean, O other.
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

// A stored unit a call names: the unit and, in a package, the member.
struct StoredTarget {
  ObjectInfo unit;
  std::string member;
};

bool isSubprogram(const std::optional<ObjectInfo>& o) {
  return o && (o->type == "PROCEDURE" || o->type == "FUNCTION");
}

std::optional<StoredTarget> resolveStored(ServerSession& s, const std::vector<std::string>& names) {
  if (names.size() == 1) {
    auto o = s.resolveObject(names, false);
    if (isSubprogram(o)) return StoredTarget{*o, ""};
  } else if (names.size() == 2) {
    auto pkg = s.resolveObject({names[0]}, false);
    if (pkg && pkg->type == "PACKAGE") return StoredTarget{*pkg, names[1]};
    auto o = s.resolveObject(names, false);
    if (isSubprogram(o)) return StoredTarget{*o, ""};
  } else if (names.size() == 3) {
    auto pkg = s.resolveObject({names[0], names[1]}, false);
    if (pkg && pkg->type == "PACKAGE") return StoredTarget{*pkg, names[2]};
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

// A stored unit runs with its owner's privileges and names.
struct Rights {
  SessionContext& ctx;
  std::string user, schema, invoker;
  int64_t userId, invokerId;
  Rights(ServerSession& s, const std::string& owner)
      : ctx(s.context()),
        user(ctx.user),
        schema(ctx.currentSchema),
        invoker(ctx.invoker),
        userId(ctx.userId),
        invokerId(ctx.invokerId) {
    if (owner.empty()) return;
    ctx.currentSchema = owner;  // names in the unit are the owner's, whatever CURRENT_SCHEMA says
    if (owner == ctx.user) return;
    auto u = s.catalog().findUser(owner);
    if (ctx.invoker.empty()) {
      ctx.invoker = ctx.user;
      ctx.invokerId = ctx.userId;
    }
    ctx.user = owner;
    if (u) ctx.userId = u->id;
  }
  ~Rights() {
    ctx.user = user;
    ctx.currentSchema = schema;
    ctx.userId = userId;
    ctx.invoker = invoker;
    ctx.invokerId = invokerId;
  }
  Rights(const Rights&) = delete;
  Rights& operator=(const Rights&) = delete;
};

class Runner {
 public:
  Runner(ServerSession& s, std::string text, std::vector<Param>* params)
      : s_(s), text_(std::move(text)), toks_(sql::tokenize(text_)), params_(params) {
    // Binds by position: each ":name" (first appearance) or "?" is the next
    // parameter. A caller that passes one parameter per occurrence (as the
    // OO4O layer does) gets them per occurrence, and an assignment reaches
    // every occurrence of the name.
    std::map<std::string, size_t> byName;
    size_t occurrences = 0;
    for (const auto& t : toks_)
      if (t.kind == TokenKind::Bind) ++occurrences;
    std::map<std::string, std::vector<size_t>> named;
    for (size_t k = 0; k < toks_.size(); ++k) {
      if (toks_[k].kind != TokenKind::Bind) continue;
      size_t index;
      if (toks_[k].text.empty()) index = next_++;
      else if (auto it = byName.find(toks_[k].text); it != byName.end()) index = it->second;
      else index = byName[toks_[k].text] = next_++;
      bindOf_[k] = index;
    }
    if (params_ && next_ < occurrences && params_->size() >= occurrences) {
      next_ = 0;
      for (size_t k = 0; k < toks_.size(); ++k) {
        if (toks_[k].kind != TokenKind::Bind) continue;
        bindOf_[k] = next_;
        if (!toks_[k].text.empty()) named[toks_[k].text].push_back(next_);
        ++next_;
      }
      for (const auto& [name, list] : named)
        for (size_t i : list) sameName_[i] = list;
    }
    if (params_ && params_->size() < next_) throw OraError(1008, "not all variables bound");
  }

  const std::vector<Token>& tokens() const { return toks_; }

  // Declares a block's variables, exceptions and subprograms into `scope`.
  void declare(const Block& b, Scope& scope) {
    for (const auto& sub : b.subs)
      if (sub->body) scope.subs[sub->name].push_back({this, sub.get(), &scope});
    for (const auto& [name, code] : b.exceptionCodes) scope.exceptions[name] = code;
    for (const auto& d : b.decls) {
      if (d.exception) {
        if (!scope.exceptions.count(values::asciiUpperText(d.name))) scope.exceptions[values::asciiUpperText(d.name)] = 1;
        continue;
      }
      Variable v;
      if (!d.init.empty()) evaluate(d.init, scope, v);
      scope.vars[values::asciiUpperText(d.name)] = v;
    }
  }

  void run(const Block& b, Scope* parent) {
    Scope scope;
    scope.parent = parent;
    declare(b, scope);
    body(b, scope);
  }

  // The statements and handlers of a block whose declarations are in `scope`.
  void body(const Block& b, Scope& scope) {
    try {
      statements(b.body, scope);
    } catch (const OraError& e) {
      for (const auto& h : b.handlers) {
        if (!handles(h, e, scope)) continue;
        Scope hs;
        hs.parent = &scope;
        hs.vars["SQLCODE"] = {Value::integer(sqlcodeOf(e)), {}};
        hs.vars["SQLERRM"] = {Value::text(dynamic_cast<const UserException*>(&e) ? "User-Defined Exception" : e.what()), {}};
        current_.push_back(std::make_shared<OraError>(e));
        if (auto* u = dynamic_cast<const UserException*>(&e)) current_.back() = std::make_shared<UserException>(*u);
        try {
          statements(h.body, hs);
        } catch (...) {
          current_.pop_back();
          throw;
        }
        current_.pop_back();
        return;
      }
      throw;
    }
  }

  void writeBack() {
    if (!params_) return;
    for (const auto& [index, v] : assigned_) (*params_)[index].value = v;
  }

  // A stored unit's runner: its statements run with its owner's rights and
  // names (definer's rights).
  void setOwner(const std::string& owner) { owner_ = owner; }

  // Runs a subprogram of this runner's text with the call's actuals;
  // OUT and IN OUT actuals are written back, a function's value returned.
  Variable invoke(const SubRef& ref, const std::vector<packages::CallArg>& actuals, const Token& t) {
    const SubprogramDef& d = *ref.def;
    if (tDepth > 200) throw OraError(6500, "PL/SQL: storage error");
    struct Depth {
      Depth() { ++tDepth; }
      ~Depth() { --tDepth; }
    } depth;
    auto slots = fit(d, actuals);
    if (!slots) wrongArguments(t, d.name);
    Scope frame;
    frame.parent = ref.scope;
    for (size_t i = 0; i < d.formals.size(); ++i) {
      const Formal& f = d.formals[i];
      Variable v;
      if (const packages::CallArg* a = (*slots)[i]) {
        if (f.mode != "OUT") {
          v.value = a->value;
          v.boolean = a->boolean;
          if (!v.boolean && typeClassOf(f.type) == 'B' && !v.value.isNull()) v.boolean = v.value.raw() != "0";
          if (typeClassOf(f.type) == 'D' && v.value.kind() == Value::Kind::Text && v.value.raw().size() >= 10 &&
              v.value.raw()[4] == '-')
            v.value = Value::date(v.value.raw().size() == 10 ? v.value.raw() + " 00:00:00" : v.value.raw().substr(0, 19));
        }
        if (f.mode != "IN" && !a->set)
          throw OraError(6550, at(t) + "PLS-00363: expression '" + values::asciiUpperText(a->value.raw()) +
                                   "' cannot be used as an assignment target\nORA-06550: " + at(t) +
                                   "PL/SQL: Statement ignored");
      } else {
        evaluate(f.def, frame, v);
      }
      frame.vars[f.name] = v;
    }
    std::optional<Variable> result;
    try {
      Rights rights(s_, owner_);
      run(*d.body, &frame);
    } catch (const ReturnSignal& r) {
      result = r.value;
    }
    if (d.isFunction && !result) throw OraError(6503, "PL/SQL: Function returned without value");
    for (size_t i = 0; i < d.formals.size(); ++i)
      if (d.formals[i].mode != "IN" && (*slots)[i]) (*slots)[i]->set(frame.vars[d.formals[i].name].value);
    return result.value_or(Variable{});
  }

  // The subprograms a name means in `scope` or as a stored unit; empty
  // when it names none. `function` tells a call in an expression.
  std::vector<SubRef> callees(const std::vector<std::string>& names, Scope& scope, const Token& t, bool inQuery,
                              std::string* display, bool inExpression = true) {
    if (names.size() == 1)
      if (const auto* local = scope.findSubs(names[0])) {
        *display = names[0];
        return *local;
      }
    auto target = resolveStored(s_, names);
    if (!target) return {};
    if (sourceOf(s_, target->unit, target->unit.type.c_str()).empty()) {
      // a SYS package served by the registry or as a SQL function
      if (inExpression) return {};
      throw OraError(6550, at(t) + "PLS-00302: component '" + names.back() + "' must be declared\nORA-06550: " +
                               at(t) + "PL/SQL: Statement ignored");
    }
    UnitState& u = unitState(target->unit, names, t, inQuery);
    std::string member = target->member.empty() ? target->unit.name : target->member;
    *display = member;
    if (!target->member.empty() && !u.published.count(member))
      throw OraError(6550, at(t) + "PLS-00302: component '" + member + "' must be declared\nORA-06550: " + at(t) +
                               "PL/SQL: Statement ignored");
    auto it = u.bodyScope.subs.find(member);
    if (it == u.bodyScope.subs.end()) return {};
    return it->second;
  }

  // The session's state of a stored unit, after the privilege and validity
  // checks of a call; a package body's initialisation part runs here once.
  UnitState& unitState(ObjectInfo unit, const std::vector<std::string>& names, const Token& t, bool inQuery) {
    if (!tTranslated) checkExecute(s_, unit, t);
    std::string name = unit.owner + "." + unit.name;
    if (!usable(s_, unit)) {
      if (inQuery) throw OraError(6575, "Package or function " + unit.name + " is in an invalid state");
      throw OraError(6550, at(t) + "PLS-00905: object " + name + " is invalid\nORA-06550: " + at(t) +
                               "PL/SQL: Statement ignored");
    }
    std::string source = sourceOf(s_, unit, unit.type.c_str());
    std::optional<ObjectInfo> body;
    if (unit.type == "PACKAGE") {
      // a package of declarations only needs no body
      body = findUnit(s_, unit, "PACKAGE BODY");
      bool needsBody = body || !parseUnit(Runner(s_, source, nullptr).tokens())->subs.empty();
      if (needsBody && !body)
        throw OraError(4067, "not executed, package body \"" + name + "\" does not exist\nORA-06508: PL/SQL: could "
                             "not find program unit being called: \"" + name + "\"");
      if (body && !usable(s_, *body))
        throw OraError(4063, "package body \"" + name + "\" has errors\nORA-06508: PL/SQL: could not find program "
                             "unit being called: \"" + name + "\"");
      if (body) source += "\n/\n" + sourceOf(s_, *body, "PACKAGE BODY");
    }
    (void)names;
    auto& units = SessionUnits::of(s_).units;
    auto& slot = units[unit.id];
    if (slot && slot->source == source) return *slot;
    if (slot) SessionUnits::of(s_).retired.push_back(std::move(slot));
    auto u = std::make_unique<UnitState>();
    u->source = source;
    if (unit.type == "PACKAGE") {
      u->spec = std::make_unique<Runner>(s_, sourceOf(s_, unit, "PACKAGE"), nullptr);
      u->body = std::make_unique<Runner>(s_, body ? sourceOf(s_, *body, "PACKAGE BODY")
                                                  : "PACKAGE BODY " + unit.name + " AS END;", nullptr);
      u->spec->setOwner(unit.owner);
      u->body->setOwner(unit.owner);
      u->specBlock = parseUnit(u->spec->tokens());
      u->bodyBlock = parseUnit(u->body->tokens());
      for (const auto& d : u->specBlock->subs) u->published.insert(d->name);
      u->bodyScope.parent = &u->specScope;
      UnitState& state = *u;
      slot = std::move(u);
      try {
        Rights rights(s_, unit.owner);
        state.spec->declare(*state.specBlock, state.specScope);
        state.body->declare(*state.bodyBlock, state.bodyScope);
        if (!state.bodyBlock->body.empty()) {
          FrameGuard g(state.body.get(), &state.bodyScope);
          state.body->body(*state.bodyBlock, state.bodyScope);
        }
      } catch (...) {
        units.erase(unit.id);  // a failed initialisation runs again on the next call
        throw;
      }
      return state;
    }
    u->body = std::make_unique<Runner>(s_, source, nullptr);
    u->body->setOwner(unit.owner);
    u->bodyBlock = parseUnit(u->body->tokens());
    u->body->declare(*u->bodyBlock, u->bodyScope);
    slot = std::move(u);
    return *slot;
  }

  // A package variable named OWNER.PKG.VAR or PKG.VAR; null when none.
  Variable* packageVariable(const std::vector<std::string>& names, const Token& t) {
    if (names.size() < 2 || names.size() > 3) return nullptr;
    std::vector<std::string> pkgNames(names.begin(), names.end() - 1);
    auto pkg = s_.resolveObject(pkgNames, false);
    if (!pkg || pkg->type != "PACKAGE" || sourceOf(s_, *pkg, "PACKAGE").empty()) return nullptr;
    UnitState& u = unitState(*pkg, pkgNames, t, false);
    auto it = u.specScope.vars.find(names.back());
    return it == u.specScope.vars.end() ? nullptr : &it->second;
  }

  // A function call or package variable forming the whole of [b, e); null
  // when the range is something else.
  std::optional<Variable> directValue(Range r, Scope& scope) {
    std::vector<std::string> names;
    size_t k = r.b;
    while (k < r.e && toks_[k].isName()) {
      names.push_back(toks_[k].kind == TokenKind::QuotedIdent ? toks_[k].text : values::asciiUpperText(toks_[k].text));
      ++k;
      if (k < r.e && toks_[k].isOp(".")) ++k;
      else break;
    }
    if (names.empty()) return std::nullopt;
    bool parens = k < r.e && toks_[k].isOp("(");
    if (parens) {
      int depth = 0;
      size_t j = k;
      for (; j < r.e; ++j) {
        if (toks_[j].isOp("(")) ++depth;
        if (toks_[j].isOp(")") && --depth == 0) break;
      }
      if (j + 1 != r.e) return std::nullopt;
    } else if (k != r.e) {
      return std::nullopt;
    }
    if (!parens && names.size() == 1 && (sql::isReservedWord(names[0]) || builtinWord(names[0]))) return std::nullopt;
    if (!parens)
      if (Variable* v = packageVariable(names, toks_[r.b])) return *v;
    if (parens && names.size() == 1 && builtinWord(names[0]) && !scope.findSubs(names[0])) return std::nullopt;
    std::string display;
    auto candidates = callees(names, scope, toks_[r.b], false, &display);
    if (candidates.empty()) return std::nullopt;
    auto actuals = callArguments({k, r.e}, scope);
    const SubRef& ref = choose(candidates, actuals, true, toks_[r.b], display);
    return ref.runner->invoke(ref, actuals, toks_[r.b]);
  }

  static bool builtinWord(const std::string& n) {
    static const std::set<std::string> words = {
        "SYSDATE", "SYSTIMESTAMP", "USER", "UID", "NVL", "NVL2", "DECODE", "TO_CHAR", "TO_DATE", "TO_NUMBER",
        "SUBSTR", "INSTR", "LENGTH", "UPPER", "LOWER", "TRIM", "LTRIM", "RTRIM", "LPAD", "RPAD", "REPLACE",
        "ROUND", "TRUNC", "ABS", "MOD", "CHR", "ASCII", "GREATEST", "LEAST", "COALESCE", "CONCAT", "SQLCODE",
        "SQLERRM", "ADD_MONTHS", "LAST_DAY", "MONTHS_BETWEEN", "FLOOR", "CEIL", "POWER", "SQRT", "SIGN",
        "INITCAP", "TRANSLATE", "CAST", "NULLIF", "SYS_CONTEXT", "USERENV", "TO_TIMESTAMP", "CURRENT_DATE"};
    return words.count(n) > 0;
  }

  // SQL-callable: the function a frame's scope or the catalog names.
  Variable callFromQuery(const std::vector<SubRef>& candidates, const std::string& display,
                         std::vector<packages::CallArg>& actuals) {
    const Token& t = toks_.front();
    const SubRef& ref = choose(candidates, actuals, true, t, display);
    ++tInQuery;
    struct Leave {
      ~Leave() { --tInQuery; }
    } leave;
    return ref.runner->invoke(ref, actuals, t);
  }

 private:
  void statements(const std::vector<Statement>& list, Scope& scope) {
    for (const auto& st : list) statement(st, scope);
  }

  void statement(const Statement& st, Scope& scope) {
    FrameGuard frame(this, &scope);
    switch (st.kind) {
      case Statement::Null: return;
      case Statement::Commit:
        noDmlInQuery(st);
        return s_.commitWork();
      case Statement::Rollback:
        noDmlInQuery(st);
        if (st.all.e - st.all.b > 1) {
          // ROLLBACK TO [SAVEPOINT] name
          std::vector<Param> none;
          s_.executeNested(text_.substr(toks_[st.all.b].begin, toks_[st.all.e - 1].end - toks_[st.all.b].begin), none);
          return;
        }
        return s_.rollbackWork();
      case Statement::Nested: return run(*st.block, &scope);
      case Statement::Return: {
        if (st.all.e - st.all.b > 1) {
          Variable v;
          evaluate({st.all.b + 1, st.all.e}, scope, v);
          throw ReturnSignal{v};
        }
        throw ReturnSignal{};
      }
      case Statement::If:
        for (const auto& [cond, body] : st.branches)
          if (condition(cond, scope)) return statements(body, scope);
        return statements(st.elseBody, scope);
      case Statement::Loop: return loop(st, scope);
      case Statement::Case: return caseStatement(st, scope);
      case Statement::Unsupported: throw unsupported(st, toks_);
      case Statement::Exit:
        if (st.when.empty() || condition(st.when, scope)) throw ExitSignal{};
        return;
      case Statement::Assign: {
        Variable v;
        evaluate({st.assignAt + 1, st.all.e}, scope, v);
        assign({st.all.b, st.assignAt}, scope, v);
        return;
      }
      case Statement::Sql: return sqlStatement(st.all, scope);
      case Statement::ExecImmediate: return executeImmediate(st.all, scope);
      case Statement::Raise: {
        if (st.all.e - st.all.b == 1) {
          if (current_.empty())
            throw OraError(6550, at(toks_[st.all.b]) + "PLS-00367: a RAISE statement with no exception name must be "
                                                       "inside an exception handler");
          if (auto* u = dynamic_cast<const UserException*>(current_.back().get())) throw UserException(*u);
          throw OraError(*current_.back());
        }
        std::string name = values::asciiUpperText(toks_[st.all.e - 1].text);
        if (name == "NO_DATA_FOUND") throw OraError(1403, "no data found");
        if (name == "TOO_MANY_ROWS") throw OraError(1422, "exact fetch returns more than requested number of rows");
        if (name == "ZERO_DIVIDE") throw OraError(1476, "divisor is equal to zero");
        if (name == "VALUE_ERROR") throw OraError(6502, "PL/SQL: numeric or value error");
        if (name == "INVALID_NUMBER") throw OraError(1722, "invalid number");
        if (name == "DUP_VAL_ON_INDEX") throw OraError(1, "unique constraint violated");
        if (const int* code = scope.findException(name); code && *code != 1)
          throw OraError(-*code, "");
        throw UserException(name);
      }
      case Statement::RaiseError: {
        auto args = arguments({st.all.b + 1, st.all.e});
        if (args.size() < 2) throw OraError(6550, "PLS-00306: wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'");
        Variable code, msg;
        evaluate(args[0].second, scope, code);
        evaluate(args[1].second, scope, msg);
        int n = static_cast<int>(-code.value.toDouble());
        if (n < 20000 || n > 20999) throw OraError(21000, "error number argument to raise_application_error of " +
                                                              std::to_string(-n) + " is out of range");
        throw OraError(n, msg.value.isNull() ? "" : msg.value.raw());
      }
      case Statement::Call: return call(st.all, scope);
    }
  }

  void noDmlInQuery(const Statement& st) {
    if (tInQuery > 0)
      throw OraError(14551, "cannot perform a DML operation inside a query\nORA-06512: at line " + std::to_string(st.line));
  }

  void caseStatement(const Statement& st, Scope& scope) {
    Variable selector;
    if (!st.selector.empty()) evaluate(st.selector, scope, selector);
    for (const auto& [when, body] : st.branches) {
      bool match;
      if (st.selector.empty()) {
        match = condition(when, scope);
      } else {
        Variable v;
        evaluate(when, scope, v);
        std::vector<Param> both{{"A", selector.value, ParamDirection::In}, {"B", v.value, ParamDirection::In}};
        auto c = s_.executeNested("SELECT CASE WHEN :A = :B THEN 1 ELSE 0 END FROM DUAL", both);
        std::vector<Value> row;
        match = c->fetch(row) && !row.empty() && row[0].raw() == "1";
      }
      if (match) return statements(body, scope);
    }
    if (!st.hasElse) throw OraError(6592, "CASE not found while executing CASE statement");
    statements(st.elseBody, scope);
  }

  // A loop that runs no SQL would not notice a cancel otherwise.
  void checkCancel() {
    if (s_.cancelRequested()) throw OraError(1013, "user requested cancel of current operation");
  }

  void loop(const Statement& st, Scope& scope) {
    const auto& [cond, body] = st.branches.front();
    try {
      if (!st.index.empty()) {
        Variable lo, hi;
        evaluate(st.low, scope, lo);
        evaluate(st.high, scope, hi);
        if (lo.value.isNull() || hi.value.isNull()) throw OraError(6502, "PL/SQL: numeric or value error");
        auto a = static_cast<int64_t>(std::llround(lo.value.toDouble()));
        auto b = static_cast<int64_t>(std::llround(hi.value.toDouble()));
        Scope inner;
        inner.parent = &scope;
        for (int64_t i = st.reverse ? b : a; st.reverse ? i >= a : i <= b; i += st.reverse ? -1 : 1) {
          checkCancel();
          inner.vars[st.index] = {Value::integer(i), {}};
          statements(body, inner);
        }
        return;
      }
      while (cond.empty() || condition(cond, scope)) {
        checkCancel();
        statements(body, scope);
      }
    } catch (const ExitSignal&) {
    }
  }

  // SQL text of tokens [b, e) with locals and binds replaced by parameters.
  std::string rewrite(Range r, Scope& scope, std::vector<Param>& out, Range skip = {}) {
    std::string sql;
    for (size_t k = r.b; k < r.e; ++k) {
      if (k >= skip.b && k < skip.e) continue;
      const Token& t = toks_[k];
      size_t until = k + 1 < r.e ? toks_[k + 1].begin : t.end;
      std::string piece = text_.substr(t.begin, until - t.begin);
      bool dotted = (k > r.b && toks_[k - 1].isOp(".")) || (k + 1 < r.e && toks_[k + 1].isOp("."));
      if (t.kind == TokenKind::Bind) {
        size_t index = bindOf_.at(k);
        out.push_back({"B" + std::to_string(out.size() + 1), bindValue(index), ParamDirection::In});
        piece = ":B" + std::to_string(out.size()) + text_.substr(t.end, until - t.end);
      } else if (t.isName() && dotted && !(k > r.b && toks_[k - 1].isOp("."))) {
        // PKG.VAR or OWNER.PKG.VAR: a package variable as a bind
        std::vector<std::string> names;
        size_t last = k;
        for (size_t j = k; j < r.e && toks_[j].isName(); j += 2) {
          names.push_back(toks_[j].kind == TokenKind::QuotedIdent ? toks_[j].text : values::asciiUpperText(toks_[j].text));
          last = j;
          if (!(j + 1 < r.e && toks_[j + 1].isOp("."))) break;
        }
        bool call = last + 1 < r.e && (toks_[last + 1].isOp("(") || toks_[last + 1].isOp("."));
        if (!call && (names.size() == 2 || names.size() == 3) && !scope.find(names[0]))
          if (Variable* v = packageVariable(names, t)) {
            Value val = v->boolean ? Value::integer(*v->boolean ? 1 : 0) : v->value;
            out.push_back({"B" + std::to_string(out.size() + 1), val, ParamDirection::In});
            size_t after = last + 1 < r.e ? toks_[last + 1].begin : toks_[last].end;
            sql += ":B" + std::to_string(out.size()) + text_.substr(toks_[last].end, after - toks_[last].end);
            k = last;
            continue;
          }
      } else if (t.isName() && !dotted) {
        if (Variable* v = scope.find(t.kind == TokenKind::QuotedIdent ? t.text : values::asciiUpperText(t.text))) {
          Value val = v->boolean ? Value::integer(*v->boolean ? 1 : 0) : v->value;
          out.push_back({"B" + std::to_string(out.size() + 1), val, ParamDirection::In});
          piece = ":B" + std::to_string(out.size()) + text_.substr(t.end, until - t.end);
        }
      }
      sql += piece;
    }
    return sql;
  }

  Value bindValue(size_t index) {
    auto it = assigned_.find(index);
    if (it != assigned_.end()) return it->second;
    return params_ ? (*params_)[index].value : Value();
  }

  void evaluate(Range r, Scope& scope, Variable& v) {
    if (r.e - r.b == 1 && (toks_[r.b].isIdent("TRUE") || toks_[r.b].isIdent("FALSE"))) {
      v.boolean = toks_[r.b].isIdent("TRUE");
      v.value = Value::integer(*v.boolean ? 1 : 0);
      return;
    }
    if (r.e - r.b == 1) {
      const Token& t = toks_[r.b];
      if (t.kind == TokenKind::Bind) {
        v.value = bindValue(bindOf_.at(r.b));
        return;
      }
      if (t.isName())
        if (Variable* x = scope.find(t.kind == TokenKind::QuotedIdent ? t.text : values::asciiUpperText(t.text))) {
          v = *x;
          return;
        }
    }
    if (auto direct = directValue(r, scope)) {
      v = *direct;
      return;
    }
    std::vector<Param> params;
    std::string sql = "SELECT " + rewrite(r, scope, params) + " FROM DUAL";
    auto c = s_.executeNested(sql, params);
    std::vector<Value> row;
    if (!c->fetch(row) || row.empty()) throw OraError(1403, "no data found");
    v.value = row[0];
    v.boolean.reset();
  }

  bool condition(Range r, Scope& scope) {
    if (r.e - r.b == 1)
      if (Variable* x = scope.find(values::asciiUpperText(toks_[r.b].text)); x && x->boolean) return *x->boolean;
    if (auto d = directValue(r, scope)) {
      if (d->boolean) return *d->boolean;
      return !d->value.isNull() && d->value.raw() != "0";
    }
    std::vector<Param> params;
    std::string sql = "SELECT CASE WHEN " + rewrite(r, scope, params) + " THEN 1 ELSE 0 END FROM DUAL";
    auto c = s_.executeNested(sql, params);
    std::vector<Value> row;
    return c->fetch(row) && !row.empty() && row[0].raw() == "1";
  }

  // An assignment target: a local or a bind.
  std::function<void(const Value&)> target(Range r, Scope& scope) {
    if (r.e - r.b != 1) return nullptr;
    const Token& t = toks_[r.b];
    if (t.kind == TokenKind::Bind) {
      size_t index = bindOf_.at(r.b);
      return [this, index](const Value& v) {
        auto it = sameName_.find(index);
        if (it == sameName_.end()) assigned_[index] = v;
        else
          for (size_t i : it->second) assigned_[i] = v;
      };
    }
    if (t.isName())
      if (Variable* x = scope.find(t.kind == TokenKind::QuotedIdent ? t.text : values::asciiUpperText(t.text)))
        return [x](const Value& v) {
          x->value = v;
          x->boolean.reset();
        };
    return nullptr;
  }

  void assign(Range r, Scope& scope, const Variable& v) {
    if (r.e - r.b == 1 && toks_[r.b].isName())
      if (Variable* x = scope.find(values::asciiUpperText(toks_[r.b].text))) {
        *x = v;
        return;
      }
    // PKG.VAR or OWNER.PKG.VAR
    if ((r.e - r.b == 3 || r.e - r.b == 5) && toks_[r.b].isName()) {
      std::vector<std::string> names;
      for (size_t k = r.b; k < r.e; k += 2) {
        if (!toks_[k].isName() || (k + 1 < r.e && !toks_[k + 1].isOp("."))) {
          names.clear();
          break;
        }
        names.push_back(toks_[k].kind == TokenKind::QuotedIdent ? toks_[k].text : values::asciiUpperText(toks_[k].text));
      }
      if (!names.empty())
        if (Variable* x = packageVariable(names, toks_[r.b])) {
          *x = v;
          return;
        }
    }
    auto set = target(r, scope);
    if (!set) {
      const Token& t = toks_[r.b];
      throw OraError(6550, "line " + std::to_string(t.line) + ", column " + std::to_string(t.column) +
                               ":\nPLS-00201: identifier '" + values::asciiUpperText(t.text) + "' must be declared");
    }
    set(v.value);
  }

  // The arguments of a call: (name or "", token range) each.
  std::vector<std::pair<std::string, Range>> arguments(Range r) {
    std::vector<std::pair<std::string, Range>> out;
    if (r.b >= r.e || !toks_[r.b].isOp("(")) return out;
    size_t k = r.b + 1;
    int depth = 0;
    Range cur{k, k};
    std::string name;
    for (; k < r.e; ++k) {
      const Token& t = toks_[k];
      if (depth == 0 && t.isOp("=>") && k == cur.b + 1) {
        name = values::asciiUpperText(toks_[cur.b].text);
        cur.b = k + 1;
        continue;
      }
      if (t.isOp("(")) ++depth;
      if (t.isOp(")")) {
        if (depth == 0) {
          cur.e = k;
          if (!cur.empty()) out.push_back({name, cur});
          break;
        }
        --depth;
      }
      if (depth == 0 && t.isOp(",")) {
        cur.e = k;
        out.push_back({name, cur});
        name.clear();
        cur = {k + 1, k + 1};
      }
    }
    return out;
  }

  // The actuals of a call: values, and setters for the assignable ones.
  std::vector<packages::CallArg> callArguments(Range r, Scope& scope) {
    std::vector<packages::CallArg> actuals;
    for (const auto& [name, range] : arguments(r)) {
      packages::CallArg a;
      a.name = name;
      Variable v;
      evaluate(range, scope, v);
      a.value = v.value;
      a.boolean = v.boolean;
      a.set = target(range, scope);
      actuals.push_back(std::move(a));
    }
    return actuals;
  }

  void call(Range r, Scope& scope) {
    std::vector<std::string> names;
    size_t k = r.b;
    while (k < r.e && toks_[k].isName()) {
      names.push_back(toks_[k].kind == TokenKind::QuotedIdent ? toks_[k].text : values::asciiUpperText(toks_[k].text));
      ++k;
      if (k < r.e && toks_[k].isOp(".")) ++k;
      else break;
    }
    auto actuals = callArguments({k, r.e}, scope);
    std::vector<std::string> builtin = names;
    if (!builtin.empty() && builtin[0] == "SYS" && builtin.size() == 3) builtin.erase(builtin.begin());
    if (builtin.size() == 2 && !(names.size() == 2 && scope.findSubs(names[0])))
      if (const packages::Procedure* p = packages::findProcedure(builtin[0], builtin[1])) {
        (*p)(s_, packages::CallArgs(std::move(actuals)));
        return;
      }
    const Token& t = toks_[r.b];
    std::string display;
    auto candidates = callees(names, scope, t, false, &display, false);
    if (candidates.empty())
      throw OraError(6550, at(t) + "PLS-00201: identifier '" + dotted(names) + "' must be declared\nORA-06550: " +
                               at(t) + "PL/SQL: Statement ignored");
    const SubRef& ref = choose(candidates, actuals, false, t, display);
    ref.runner->invoke(ref, actuals, t);
  }

  void sqlStatement(Range r, Scope& scope) {
    const std::string& w = toks_[r.b].text;
    if (w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "MERGE") noDmlInQuery(Statement{});
    // SELECT ... INTO targets FROM ...: the INTO list is ours, the rest is SQL.
    Range into{0, 0};
    std::vector<Range> targets;
    if (toks_[r.b].isIdent("SELECT")) {
      int depth = 0;
      for (size_t k = r.b; k < r.e; ++k) {
        if (toks_[k].isOp("(")) ++depth;
        if (toks_[k].isOp(")")) --depth;
        if (depth == 0 && toks_[k].isIdent("INTO")) {
          into.b = k;
          size_t j = k + 1;
          Range cur{j, j};
          while (j < r.e && !toks_[j].isIdent("FROM")) {
            if (toks_[j].isOp(",")) {
              cur.e = j;
              targets.push_back(cur);
              cur = {j + 1, j + 1};
            }
            ++j;
          }
          cur.e = j;
          targets.push_back(cur);
          into.e = j;
          break;
        }
      }
    }
    std::vector<Param> params;
    std::string sql = rewrite(r, scope, params, into);
    auto c = s_.executeNested(sql, params);
    if (into.e == 0) {
      rowCount_ = c->rowsAffected();
      return;
    }
    std::vector<Value> row;
    if (!c->fetch(row)) throw OraError(1403, "no data found");
    std::vector<Value> extra;
    if (c->fetch(extra)) throw OraError(1422, "exact fetch returns more than requested number of rows");
    if (row.size() != targets.size()) throw OraError(6550, "PLS-00394: wrong number of values in the INTO list of a FETCH statement");
    for (size_t i = 0; i < targets.size(); ++i) {
      Variable v;
      v.value = row[i];
      assign(targets[i], scope, v);
    }
  }

  void executeImmediate(Range r, Scope& scope) {
    size_t b = r.b + 2;
    size_t e = r.e;
    std::vector<Range> usingArgs;
    for (size_t k = b; k < r.e; ++k)
      if (toks_[k].isIdent("USING")) {
        e = k;
        size_t j = k + 1;
        Range cur{j, j};
        for (; j < r.e; ++j) {
          if (toks_[j].isIdent("IN") || toks_[j].isIdent("OUT")) {
            cur.b = j + 1;
            continue;
          }
          if (toks_[j].isOp(",")) {
            cur.e = j;
            usingArgs.push_back(cur);
            cur = {j + 1, j + 1};
          }
        }
        cur.e = r.e;
        usingArgs.push_back(cur);
        break;
      }
    Variable text;
    evaluate({b, e}, scope, text);
    std::vector<Param> params;
    for (const auto& u : usingArgs) {
      Variable v;
      evaluate(u, scope, v);
      params.push_back({"", v.value, ParamDirection::In});
    }
    std::string stmt = text.value.isNull() ? "" : text.value.raw();
    while (!stmt.empty() && (stmt.back() == ';' || std::isspace(static_cast<unsigned char>(stmt.back())))) {
      if (stmt.back() == ';' && values::asciiUpperText(stmt).find("END") != std::string::npos) break;
      stmt.pop_back();
    }
    auto c = s_.executeNested(stmt, params);
    rowCount_ = c->rowsAffected();
  }

  ServerSession& s_;
  std::string text_;
  std::vector<Token> toks_;
  std::vector<Param>* params_;
  std::map<size_t, size_t> bindOf_;
  std::map<size_t, std::vector<size_t>> sameName_;
  size_t next_ = 0;
  std::map<size_t, Value> assigned_;
  std::vector<std::shared_ptr<OraError>> current_;
  int64_t rowCount_ = 0;
  std::string owner_;
};

// ---- compile-time checks ---------------------------------------------------

// Stored units a block calls must exist, be executable by the user and
// compile, before anything of the block runs (as its compilation would
// find); a package body's errors show when the call runs.
void checkCalls(Runner& runner, ServerSession& s, const std::vector<Token>& toks, const std::vector<Statement>& list,
                std::set<std::string>& locals);

void checkBlock(Runner& runner, ServerSession& s, const std::vector<Token>& toks, const Block& b,
                std::set<std::string> locals) {
  for (const auto& sub : b.subs) locals.insert(sub->name);
  checkCalls(runner, s, toks, b.body, locals);
  for (const auto& h : b.handlers) checkCalls(runner, s, toks, h.body, locals);
}

void checkCalls(Runner& runner, ServerSession& s, const std::vector<Token>& toks, const std::vector<Statement>& list,
                std::set<std::string>& locals) {
  for (const auto& st : list) {
    if (st.kind == Statement::Unsupported) throw unsupported(st, toks);
    if (st.block) checkBlock(runner, s, toks, *st.block, locals);
    for (const auto& [cond, body] : st.branches) checkCalls(runner, s, toks, body, locals);
    checkCalls(runner, s, toks, st.elseBody, locals);
    if (st.kind != Statement::Call) continue;
    std::vector<std::string> names;
    size_t k = st.all.b;
    while (k < st.all.e && toks[k].isName()) {
      names.push_back(toks[k].kind == TokenKind::QuotedIdent ? toks[k].text : values::asciiUpperText(toks[k].text));
      ++k;
      if (k < st.all.e && toks[k].isOp(".")) ++k;
      else break;
    }
    std::vector<std::string> builtin = names;
    if (builtin.size() == 3 && builtin[0] == "SYS") builtin.erase(builtin.begin());
    if (builtin.size() == 2 && packages::findProcedure(builtin[0], builtin[1])) continue;
    if (names.size() == 1 && locals.count(names[0])) continue;
    const Token& t = toks[st.all.b];
    auto target = resolveStored(s, names);
    if (!target)
      throw OraError(6550, at(t) + "PLS-00201: identifier '" + dotted(names) + "' must be declared\nORA-06550: " +
                               at(t) + "PL/SQL: Statement ignored");
    checkExecute(s, target->unit, t);
    if (!usable(s, target->unit))
      throw OraError(6550, at(t) + "PLS-00905: object " + target->unit.owner + "." + target->unit.name +
                               " is invalid\nORA-06550: " + at(t) + "PL/SQL: Statement ignored");
  }
  (void)runner;
}

// ---- functions in SQL ------------------------------------------------------

Value fromSqlite(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return Value();
    case SQLITE_INTEGER: return Value::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", sqlite3_value_double(v));
      return Value::number(buf);
    }
    case SQLITE_BLOB:
      return Value::binary(std::string(static_cast<const char*>(sqlite3_value_blob(v)),
                                       static_cast<size_t>(sqlite3_value_bytes(v))));
    default: {
      std::string t(reinterpret_cast<const char*>(sqlite3_value_text(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
      if (t.empty()) return Value();
      return Value::text(t);
    }
  }
}

void toSqlite(sqlite3_context* ctx, const Variable& r) {
  if (r.boolean) return sqlite3_result_int64(ctx, *r.boolean ? 1 : 0);
  const Value& v = r.value;
  if (v.isNull() || v.raw().empty()) return sqlite3_result_null(ctx);
  if (v.kind() == Value::Kind::Number) {
    const std::string& s = v.raw();
    if (s.find_first_of(".eE") == std::string::npos && s.size() < 19) return sqlite3_result_int64(ctx, std::stoll(s));
    return sqlite3_result_double(ctx, std::strtod(s.c_str(), nullptr));
  }
  if (v.kind() == Value::Kind::Binary)
    return sqlite3_result_blob(ctx, v.raw().data(), static_cast<int>(v.raw().size()), SQLITE_TRANSIENT);
  sqlite3_result_text(ctx, v.raw().data(), static_cast<int>(v.raw().size()), SQLITE_TRANSIENT);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t b = 0;
  for (;;) {
    size_t e = s.find(sep, b);
    out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) return out;
    b = e + 1;
  }
}

// dd_plsql_call(names, argument names, arguments...): names joined by
// '.', the argument names by ',' (empty for positional ones).
void fnCall(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    const SessionContext* sc = currentSessionContext();
    if (!sc->session || argc < 2) throw OraError(6575, "Package or function is in an invalid state");
    ServerSession& s = *sc->session;
    std::vector<std::string> names = split(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), '.');
    std::vector<std::string> argNames = split(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), ',');
    std::vector<packages::CallArg> actuals;
    for (int i = 2; i < argc; ++i) {
      packages::CallArg a;
      size_t k = static_cast<size_t>(i - 2);
      if (k < argNames.size()) a.name = argNames[k];
      a.value = fromSqlite(argv[i]);
      actuals.push_back(std::move(a));
    }
    Variable result;
    struct Translated {
      Translated() { tTranslated = true; }
      ~Translated() { tTranslated = false; }
      Translated(const Translated&) = delete;
      Translated& operator=(const Translated&) = delete;
    };
    if (!tFrames.empty()) {
      Frame f = tFrames.back();
      std::string display;
      std::vector<SubRef> candidates;
      {
        Translated trusted;
        candidates = f.runner->callees(names, *f.scope, f.runner->tokens().front(), true, &display);
      }
      if (candidates.empty()) throw OraError(904, "\"" + dotted(names) + "\": invalid identifier");
      result = f.runner->callFromQuery(candidates, display, actuals);
    } else {
      Runner outer(s, "NULL", nullptr);
      Scope none;
      std::string display;
      std::vector<SubRef> candidates;
      {
        Translated trusted;
        candidates = outer.callees(names, none, outer.tokens().front(), true, &display);
      }
      if (candidates.empty()) throw OraError(904, "\"" + dotted(names) + "\": invalid identifier");
      FrameGuard g(&outer, &none);
      result = outer.callFromQuery(candidates, display, actuals);
    }
    toSqlite(ctx, result);
  } catch (const OraError& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, (std::string("ORA-00600: internal error code, arguments: [") + e.what() + "]").c_str(), -1);
  }
}

ColumnDesc resultColumn(const std::string& name, const std::string& type) {
  ColumnDesc d;
  d.name = name;
  switch (typeClassOf(type)) {
    case 'N':
    case 'B':
      d.type = OraType::Number;
      d.typeName = "NUMBER";
      d.size = 22;
      break;
    case 'D':
      d.type = type == "DATE" ? OraType::Date : OraType::Timestamp;
      d.typeName = type == "DATE" ? "DATE" : "TIMESTAMP(6)";
      d.size = type == "DATE" ? 7 : 11;
      break;
    default:
      if (type == "CLOB") {
        d.type = OraType::Clob;
        d.typeName = "CLOB";
        d.size = 4000;
      } else {
        d.type = OraType::Varchar2;
        d.typeName = "VARCHAR2";
        d.size = 4000;
      }
  }
  return d;
}

}  // namespace

void runBlock(ServerSession& session, std::string_view sql, std::vector<Param>& params) {
  std::string text(sql);
  // CALL proc(args) and EXEC proc(args) are one-call blocks.
  size_t lead = text.find_first_not_of(" \t\r\n");
  if (lead != std::string::npos) {
    std::string first = values::asciiUpperText(text.substr(lead, text.find_first_of(" \t\r\n(", lead) - lead));
    if (first == "CALL" || first == "EXEC" || first == "EXECUTE") {
      std::string rest = text.substr(text.find_first_of(" \t\r\n", lead));
      while (!rest.empty() && (rest.back() == ';' || std::isspace(static_cast<unsigned char>(rest.back())))) rest.pop_back();
      text = "BEGIN " + rest + "; END;";
    }
  }
  Runner runner(session, text, &params);
  auto block = parseBlock(runner.tokens());  // a block that does not compile runs nothing
  checkBlock(runner, session, runner.tokens(), *block, {});
  try {
    runner.run(*block, nullptr);
  } catch (const ReturnSignal&) {
  } catch (const ExitSignal&) {
  }
  runner.writeBack();
}

std::optional<FunctionBinding> resolveFunction(ServerSession& s, const std::vector<std::string>& names,
                                               const std::vector<std::string>& argNames) {
  std::string joinedArgs;
  for (size_t i = 0; i < argNames.size(); ++i) joinedArgs += (i ? "," : "") + values::asciiUpperText(argNames[i]);
  // A stored unit is named in full, so that a view's query means the same
  // unit whoever reads it.
  std::vector<std::string> bound = names;
  auto binding = [&](const std::vector<SubRef>& candidates) -> std::optional<FunctionBinding> {
    for (const auto& c : candidates)
      if (c.def->isFunction) {
        FunctionBinding b;
        b.sqliteName = "dd_plsql_call";
        b.leadingArgs = {quoteLiteral(dotted(bound)), quoteLiteral(joinedArgs)};
        b.result = resultColumn(dotted(names), c.def->returnType);
        return b;
      }
    return std::nullopt;
  };
  try {
    if (!tFrames.empty() && names.size() == 1 && tFrames.back().scope->findSubs(names[0])) {
      Frame f = tFrames.back();
      std::string display;
      return binding(f.runner->callees(names, *f.scope, f.runner->tokens().front(), true, &display));
    }
    auto target = resolveStored(s, names);
    if (!target) return std::nullopt;
    bound = {target->unit.owner, target->unit.name};
    if (!target->member.empty()) bound.push_back(target->member);
    Runner outer(s, "NULL", nullptr);
    Scope none;
    std::string display;
    return binding(outer.callees(names, none, outer.tokens().front(), true, &display));
  } catch (const OraError& e) {
    // no privilege in SQL reads as an unknown name, as the server reports it
    if (e.code() == 6550 && e.message().find("PLS-00201") != std::string::npos) return std::nullopt;
    throw;
  }
}

void registerSqlFunctions(sqlite3* db) {
  sqlite3_create_function(db, "dd_plsql_call", -1, SQLITE_UTF8, nullptr, fnCall, nullptr, nullptr);
}

}  // namespace tarvik::server::plsql
