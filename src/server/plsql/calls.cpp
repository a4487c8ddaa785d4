#include "server/plsql/error_stack.h"
#include "server/plsql/objects.h"
#include "server/plsql/pipelined.h"
#include "server/plsql/runner.h"

#include "server/engine/recursion_guard.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

Runner::Runner(ServerSession& s, std::string text, std::vector<Param>* params) : s_(s), text_(std::move(text)), toks_(sql::tokenize(text_)), params_(params) {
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

// Declares a block's variables, exceptions and subprograms into `scope`.
void Runner::declare(const Block& b, Scope& scope) {
  for (const auto& sub : b.subs)
    if (sub->body) scope.subs[sub->name].push_back({this, sub.get(), &scope});
  for (const auto& [name, code] : b.exceptionCodes) scope.exceptions[name] = code;
  for (const auto& d : b.decls) {
    std::string name = values::asciiUpperText(d.name);
    switch (d.kind) {
      case Declaration::Exception:
        if (!scope.exceptions.count(name)) scope.exceptions[name] = 1;
        continue;
      case Declaration::Type: scope.types[name] = {this, &d, &scope}; continue;
      case Declaration::Cursor: {
        CursorDef& def = scope.cursors[name];
        def = {{this, &d, &scope}};
        Variable v;
        v.cursor = std::make_shared<CursorState>();
        v.cursorDef = &def;
        scope.vars[name] = std::move(v);
        continue;
      }
      case Declaration::Variable: break;
    }
    Variable v = instantiate(d.type, scope);
    const Token& at = toks_[d.type.b >= (d.constant ? 2u : 1u) ? d.type.b - (d.constant ? 2 : 1) : 0];  // the name
    if (!v.record && !v.coll && !v.cursor) {
      auto rules = constraintOf(d.type, scope);
      if (!rules && (d.notNull || d.constant)) rules = std::make_shared<Constraint>();
      if (rules) {
        rules->name = name;
        rules->notNull = rules->notNull || d.notNull;
        if (rules->notNull && d.init.empty())
          throw OraError(6550, tarvik::server::plsql::at(at) +
                                   "PLS-00218: a variable declared NOT NULL must have an initialization assignment");
        v.rules = rules;
      }
    }
    if (!d.init.empty()) {
      Variable init;
      evaluate(d.init, scope, init);
      if (v.record && init.record) v.record = init.record;
      else if (v.coll && init.coll) v.coll = init.coll;
      else if (storeObjectText(v, init)) {
        // an object made by its constructor in SQL
      }
      else if (!v.record && !v.coll) {
        if (v.rules) conform(*v.rules, init, at);
        v.value = init.value;
        v.boolean = init.boolean;
        if (init.cursor) v.cursor = init.cursor;
      }
    }
    if (v.rules && d.constant) {
      auto rules = std::make_shared<Constraint>(*v.rules);
      rules->constant = true;
      v.rules = rules;
    }
    scope.vars[name] = std::move(v);
  }
}

void Runner::run(const Block& b, Scope* parent) {
  Scope scope;
  scope.parent = parent;
  // the frame sees this block's scope while it runs, then its own again
  CallFrame* frame = tTop;
  Scope* outer = frame ? frame->scope : nullptr;
  struct Restore {
    CallFrame* f;
    Scope* s;
    ~Restore() {
      if (f) f->scope = s;
    }
  } restore{frame, outer};
  if (frame) frame->scope = &scope;
  declare(b, scope);
  body(b, scope);
}

// The statements and handlers of a block whose declarations are in `scope`.
void Runner::body(const Block& b, Scope& scope) {
  try {
    statements(b.body, scope);
  } catch (const OraError& e) {
    if (tObserver && tObserved != &e) {
      tObserved = &e;
      notify(Observer::Event::Exception, &e);
    }
    for (const auto& h : b.handlers) {
      if (!handles(h, e, scope)) continue;
      if (tObserver) notify(Observer::Event::Handler, &e);
      Scope hs;
      hs.parent = &scope;
      hs.vars["SQLCODE"] = Variable{};
      hs.vars["SQLCODE"].value = Value::integer(sqlcodeOf(e));
      std::string text = dynamic_cast<const UserException*>(&e) ? "User-Defined Exception" : e.what();
      if (size_t stack = text.find("\nORA-06512: "); stack != std::string::npos) text.erase(stack);
      hs.vars["SQLERRM"] = Variable{};
      hs.vars["SQLERRM"].value = Value::text(text);
      current_.push_back(std::make_shared<OraError>(e));
      if (auto* u = dynamic_cast<const UserException*>(&e)) current_.back() = std::make_shared<UserException>(*u);
      HandlingError handling(e, tTop);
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

void Runner::rowNames(const std::string& newName, const std::string& oldName, bool binds) {
  for (size_t k = 0; k + 1 < toks_.size(); ++k) {
    Token& t = toks_[k];
    bool candidate = binds ? t.kind == TokenKind::Bind : t.kind == TokenKind::Ident;
    if (!candidate || !toks_[k + 1].isOp(".")) continue;
    if (t.text == newName) t.text = ":NEW";
    else if (t.text == oldName) t.text = ":OLD";
    else continue;
    t.kind = TokenKind::Ident;
  }
}

void Runner::writeBack() {
  if (!params_) return;
  for (const auto& [index, v] : assigned_) (*params_)[index].value = v;
  for (const auto& [index, c] : assignedCursors_) (*params_)[index].cursor = c->rows;
}

// Runs a subprogram of this runner's text with the call's actuals;
// OUT and IN OUT actuals are written back, a function's value returned.
Variable Runner::invoke(const SubRef& ref, const std::vector<packages::CallArg>& actuals, const Token& t,
                        Variable* self) {
  const SubprogramDef& d = *ref.def;
  RecursionGuard depth(tDepth, Recursion::PlSqlCall);
  auto slots = fit(d, actuals);
  if (!slots) wrongArguments(t, d.name);
  Scope frame;
  frame.parent = ref.scope;
  if (self) {
    frame.vars["SELF"] = *self;
    frame.self = &frame.vars["SELF"];
  }
  for (size_t i = 0; i < d.formals.size(); ++i) {
    const Formal& f = d.formals[i];
    Variable v = instantiate(f.typeRange, frame);
    if (const packages::CallArg* a = (*slots)[i]) {
      if (f.mode != "OUT" && a->variable && (a->variable->record || a->variable->cursor || a->variable->coll)) {
        v = *a->variable;
        v.cursorDef = nullptr;
      } else if (f.mode != "OUT" && storeObjectText(v, Variable{a->value, std::nullopt})) {
        // an object from SQL or a bind fills the parameter's attributes
      } else if (f.mode != "OUT") {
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
  CallFrame call{this, &frame, d.line};
  CallGuard guard(call);
  std::optional<Pipe> pipe;
  if (d.pipelined) pipe.emplace(s_, owner_, d.returnType, t);
  try {
    auto body = [&] {
      Rights rights(sqlSession(), owner_);
      run(*d.body, &frame);
    };
    if (d.body->autonomous) autonomously(s_, body);
    else body();
  } catch (const ReturnSignal& r) {
    result = r.value;
  } catch (const GotoSignal& g) {
    strayJump(g.label);
  } catch (OraError& e) {
    addStackLine(e, call);
    throw;
  }
  if (pipe) result = pipe->result();
  if (d.constructor && frame.self) result = *frame.self;  // RETURN SELF AS RESULT
  if (d.isFunction && !result) throw OraError(6503, "PL/SQL: Function returned without value");
  if (self && !d.isFunction) self->record = frame.self->record;
  for (size_t i = 0; i < d.formals.size(); ++i)
    if (d.formals[i].mode != "IN" && (*slots)[i]) {
      const Variable& out = frame.vars[d.formals[i].name];
      if ((*slots)[i]->setVariable) (*slots)[i]->setVariable(out);
      else (*slots)[i]->set(out.value);
    }
  return result.value_or(Variable{});
}

// The subprograms a name means in `scope` or as a stored unit; empty
// when it names none. `function` tells a call in an expression.
std::vector<SubRef> Runner::callees(const std::vector<std::string>& names, Scope& scope, const Token& t, bool inQuery, std::string* display, bool inExpression) {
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
UnitState& Runner::unitState(ObjectInfo unit, const std::vector<std::string>& names, const Token& t, bool inQuery) {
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
  } else if (unit.type == "TYPE") {
    // the methods of an object type run from its TYPE BODY as a package body's subprograms
    body = findUnit(s_, unit, "TYPE BODY");
    if (!body)
      throw OraError(4067, "not executed, type body \"" + name + "\" does not exist\nORA-06508: PL/SQL: could "
                           "not find program unit being called: \"" + name + "\"");
    if (!usable(s_, *body))
      throw OraError(4063, "type body \"" + name + "\" has errors\nORA-06508: PL/SQL: could not find program "
                           "unit being called: \"" + name + "\"");
    source += "\n/\n" + sourceOf(s_, *body, "TYPE BODY");
  }
  (void)names;
  auto& units = SessionUnits::of(s_).units;
  auto& slot = units[unit.id];
  if (slot && slot->source == source) return *slot;
  if (slot) SessionUnits::of(s_).retired.push_back(std::move(slot));
  auto u = std::make_unique<UnitState>();
  u->source = source;
  if (unit.type == "PACKAGE" || unit.type == "TYPE") {
    bool type = unit.type == "TYPE";
    // a type's spec declares attributes, not PL/SQL: its methods are the body's
    u->spec = std::make_unique<Runner>(s_, type ? "PACKAGE " + unit.name + " AS END;" : sourceOf(s_, unit, "PACKAGE"), nullptr);
    u->body = std::make_unique<Runner>(s_, body ? sourceOf(s_, *body, body->type.c_str())
                                                : "PACKAGE BODY " + unit.name + " AS END;", nullptr);
    u->spec->setUnit(unit.owner, unit.name, unit.type);
    u->body->setUnit(unit.owner, unit.name, unit.type + " BODY");
    u->specBlock = parseUnit(u->spec->tokens());
    u->bodyBlock = parseUnit(u->body->tokens());
    for (const auto& d : (type ? u->bodyBlock : u->specBlock)->subs) u->published.insert(d->name);
    u->bodyScope.parent = &u->specScope;
    UnitState& state = *u;
    slot = std::move(u);
    try {
      Rights rights(sqlSession(), unit.owner);
      state.spec->declare(*state.specBlock, state.specScope);
      state.body->declare(*state.bodyBlock, state.bodyScope);
      if (!state.bodyBlock->body.empty()) {
        CallFrame frame{state.body.get(), &state.bodyScope};
        CallGuard call(frame);
        try {
          state.body->body(*state.bodyBlock, state.bodyScope);
        } catch (OraError& e) {
          addStackLine(e, frame);
          throw;
        }
      }
    } catch (...) {
      units.erase(unit.id);  // a failed initialisation runs again on the next call
      throw;
    }
    return state;
  }
  u->body = std::make_unique<Runner>(s_, source, nullptr);
  u->body->setUnit(unit.owner, unit.name, unit.type);
  u->bodyBlock = parseUnit(u->body->tokens());
  u->body->declare(*u->bodyBlock, u->bodyScope);
  slot = std::move(u);
  return *slot;
}

// A package variable named OWNER.PKG.VAR or PKG.VAR; null when none.
Variable* Runner::packageVariable(const std::vector<std::string>& names, const Token& t) {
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
std::optional<Variable> Runner::directValue(Range r, Scope& scope) {
  size_t k = r.b;
  std::vector<std::string> names = dottedAt(k, r.e);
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
  // a type's constructors were tried first: the attribute-value one remains
  std::erase_if(candidates, [](const SubRef& c) { return c.def->constructor; });
  if (candidates.empty()) return std::nullopt;
  auto actuals = callArguments({k, r.e}, scope);
  const SubRef& ref = choose(candidates, actuals, true, toks_[r.b], display);
  return ref.runner->invoke(ref, actuals, toks_[r.b]);
}

bool Runner::builtinWord(const std::string& n) {
  static const std::set<std::string> words = {
      "SYSDATE", "SYSTIMESTAMP", "USER", "UID", "NVL", "NVL2", "DECODE", "TO_CHAR", "TO_DATE", "TO_NUMBER",
      "SUBSTR", "INSTR", "LENGTH", "UPPER", "LOWER", "TRIM", "LTRIM", "RTRIM", "LPAD", "RPAD", "REPLACE",
      "ROUND", "TRUNC", "ABS", "MOD", "CHR", "ASCII", "GREATEST", "LEAST", "COALESCE", "CONCAT", "SQLCODE",
      "SQLERRM", "ADD_MONTHS", "LAST_DAY", "MONTHS_BETWEEN", "FLOOR", "CEIL", "POWER", "SQRT", "SIGN",
      "INITCAP", "TRANSLATE", "CAST", "NULLIF", "SYS_CONTEXT", "USERENV", "TO_TIMESTAMP", "CURRENT_DATE"};
  return words.count(n) > 0;
}

// SQL-callable: the function a frame's scope or the catalog names.
Variable Runner::callFromQuery(const std::vector<SubRef>& candidates, const std::string& display, std::vector<packages::CallArg>& actuals) {
  const Token& t = toks_.front();
  const SubRef& ref = choose(candidates, actuals, true, t, display);
  ++tInQuery;
  struct Leave {
    ~Leave() { --tInQuery; }
  } leave;
  return ref.runner->invoke(ref, actuals, t);
}

Variable Runner::callMethodFromQuery(const std::vector<std::string>& names, const Value& selfText,
                                     std::vector<packages::CallArg>& actuals) {
  const Token& t = toks_.front();
  std::optional<Variable> self = schemaObject({names[0], names[1]});
  if (!self || !storeObjectText(*self, Variable{selfText, std::nullopt}))
    throw OraError(904, "\"" + dotted(names) + "\": invalid identifier");
  Scope none;
  std::string display;
  auto candidates = callees(names, none, t, true, &display);
  if (candidates.empty()) throw OraError(904, "\"" + names.back() + "\": invalid identifier");
  const SubRef& ref = choose(candidates, actuals, true, t, display);
  ++tInQuery;
  struct Leave {
    ~Leave() { --tInQuery; }
  } leave;
  return ref.runner->invoke(ref, actuals, t, &*self);
}

// The arguments of a call: (name or "", token range) each.
std::vector<std::pair<std::string, Range>> Runner::arguments(Range r) {
  std::vector<std::pair<std::string, Range>> out;
  if (r.b >= r.e || !toks_[r.b].isOp("(")) return out;
  size_t k = r.b + 1;
  int depth = 0;
  Range cur{k, k};
  std::string name;
  for (; k < r.e; ++k) {
    const Token& t = toks_[k];
    if (depth == 0 && t.isOp("=>") && k == cur.b + 1) {
      // A quoted formal's name keeps its case: "a'b" => ...
      const Token& formal = toks_[cur.b];
      name = formal.kind == TokenKind::QuotedIdent ? formal.text : values::asciiUpperText(formal.text);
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
std::vector<packages::CallArg> Runner::callArguments(Range r, Scope& scope) {
  std::vector<packages::CallArg> actuals;
  for (const auto& [name, range] : arguments(r)) {
    packages::CallArg a;
    a.name = name;
    Variable v;
    evaluate(range, scope, v);
    a.value = v.value;
    a.boolean = v.boolean;
    if (v.record || v.cursor || v.coll) a.variable = std::make_shared<const Variable>(std::move(v));
    a.setVariable = target(range, scope);
    if (a.setVariable)
      a.set = [set = a.setVariable](const Value& x) {
        Variable y;
        y.value = x;
        set(y);
      };
    actuals.push_back(std::move(a));
  }
  return actuals;
}

void Runner::call(Range r, Scope& scope) {
  size_t k = r.b;
  std::vector<std::string> names = dottedAt(k, r.e);
  if (collectionMethod(names, {k, r.e}, scope, nullptr)) return;
  if (objectMethod(names, r.b, {k, r.e}, scope, nullptr)) return;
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

}  // namespace tarvik::server::plsql
