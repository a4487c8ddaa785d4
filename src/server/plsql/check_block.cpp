#include "server/plsql/check_block.h"

#include <map>
#include <set>

#include "server/engine/hooks.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/packages.h"
#include "server/plsql/runner.h"
#include "server/session/server_session.h"
#include "server/sql/binder.h"
#include "server/types/udt.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

namespace {

std::string nameOf(const Token& t) { return t.kind == TokenKind::QuotedIdent ? t.text : values::asciiUpperText(t.text); }

Symbol symbol(char cls) {
  Symbol s;
  s.cls = cls;
  return s;
}

// Words of an expression that name nothing declared: operators, literals,
// the SQL functions without arguments, a trigger's predicates.
bool expressionWord(const std::string& w) {
  static const std::set<std::string> words = {
      "TRUE", "FALSE", "NULL", "AND", "OR", "NOT", "IS", "IN", "LIKE", "LIKEC", "LIKE2", "LIKE4", "ESCAPE",
      "BETWEEN", "CASE", "WHEN", "THEN", "ELSE", "END", "MOD", "REM", "SQL", "MEMBER", "OF", "SUBMULTISET",
      "MULTISET", "EMPTY", "SET", "PRIOR", "NEW", "DISTINCT", "ALL", "ANY", "SOME", "EXISTS", "YEAR", "MONTH",
      "DAY", "HOUR", "MINUTE", "SECOND", "TO", "SYSDATE", "SYSTIMESTAMP", "USER", "UID", "CURRENT_DATE",
      "CURRENT_TIMESTAMP", "LOCALTIMESTAMP", "DBTIMEZONE", "SESSIONTIMEZONE", "ROWNUM", "LEVEL", "ROWID",
      "SQLCODE", "SQLERRM", "INSERTING", "UPDATING", "DELETING", "BINARY_FLOAT_NAN", "BINARY_FLOAT_INFINITY",
      "BINARY_DOUBLE_NAN", "BINARY_DOUBLE_INFINITY"};
  return words.count(w) > 0 || Runner::builtinWord(w);
}

// Functions whose arguments hold words of their own: EXTRACT(YEAR FROM d), CAST(x AS t).
bool keywordArguments(const std::string& w) {
  return w == "EXTRACT" || w == "CAST" || w == "TRIM" || w == "TREAT" || w.rfind("XML", 0) == 0;
}

bool sqlFunction(const std::string& w) {
  static const std::set<std::string> words = {"DECODE", "ROUND", "TRUNC", "TO_CHAR", "COUNT", "SUM", "AVG",
                                              "MIN", "MAX", "SYS_CONNECT_BY_PATH"};
  return words.count(w) > 0 || sql::findBuiltin(w) != nullptr;
}

bool builtinType(const std::string& w) {
  static const std::set<std::string> words = {"SYS_REFCURSOR", "RAW", "ROWID", "UROWID", "BLOB", "BFILE",
                                              "INTERVAL", "NATURALN", "POSITIVEN", "SIGNTYPE", "DEC", "NUMERIC",
                                              "DOUBLE", "CHARACTER", "MLSLABEL", "XMLTYPE", "ANYDATA", "NCLOB"};
  return typeClassOf(w) != 'O' || words.count(w) > 0;
}

// ALL_ARGUMENTS' DATA_TYPE as a class.
char dataTypeClass(const std::string& t) {
  if (t == "PL/SQL BOOLEAN") return 'B';
  char c = typeClassOf(t);
  return c == 'O' ? 'U' : c;
}

}  // namespace

void Checker::begin(size_t start, const char* ignored) {
  start_ = start;
  ignored_ = ignored;
  reported_ = false;
}

void Checker::fault(size_t at, const std::string& text, int number) {
  if (reported_) return;
  reported_ = true;
  const Token& t = t_[std::min(at, t_.size() - 1)];
  const Token& s = t_[std::min(start_, t_.size() - 1)];
  errors.push_back({t.line, t.column, text, number});
  errors.push_back({s.line, s.column, ignored_, 0});
}

void Checker::undeclared(size_t at, const std::vector<std::string>& names) {
  fault(at, "PLS-00201: identifier '" + dotted(names) + "' must be declared", 201);
}

std::vector<std::string> Checker::dottedAt(size_t k, size_t end, size_t* last) const {
  std::vector<std::string> n;
  for (size_t j = k; j < end && t_[j].isName(); j += 2) {
    n.push_back(nameOf(t_[j]));
    if (last) *last = j;
    if (!(j + 2 < end && t_[j + 1].isOp(".") && t_[j + 2].isName())) break;
  }
  return n;
}

void Checker::block(const Block& b, Env env) {
  // a subprogram is known from its first declaration on (PLS-00313 before)
  std::map<std::string, size_t> first;
  for (size_t i = 0; i < b.subs.size(); ++i) {
    const auto& sub = b.subs[i];
    Symbol& s = env[sub->name];
    if (s.cls != 'S' && s.cls != 'Z') {
      s = symbol('Z');
      first[sub->name] = i;
    }
    s.subs.push_back(sub.get());
  }
  declarations(b, env);
  for (size_t i = 0; i < b.subs.size(); ++i) {
    if (!b.subs[i]->body) {
      declaredSubprogram(*b.subs[i], env);
      continue;
    }
    Env inner = env;
    for (const auto& [name, at] : first)
      if (at <= i) inner[name].cls = 'S';
    subprogram(*b.subs[i], inner);
  }
  for (const auto& [name, at] : first) env[name].cls = 'S';
  list(b.body, env);
  handlers(b, env);
}

bool Checker::later(const Symbol& s, size_t at, const std::string& name) {
  if (s.cls != 'Z') return false;
  fault(at, "PLS-00313: '" + name + "' not declared in this scope", 313);
  return true;
}

// WHEN names: exceptions in scope or predefined.
void Checker::handlers(const Block& b, const Env& env) {
  for (const auto& h : b.handlers) {
    for (size_t i = 0; i < h.names.size() && i < h.at.size(); ++i) {
      const std::string& n = h.names[i];
      if (n == "OTHERS" || predefinedException(n) || env.count(n)) continue;
      const Token& t = t_[h.at[i]];
      errors.push_back({t.line, t.column, "PLS-00201: identifier '" + n + "' must be declared", 201});
    }
    list(h.body, env);
  }
}

// RAISE name: an exception in scope, predefined, or a package's.
void Checker::raise(const Statement& st, const Env& env) {
  size_t k = st.all.b + 1;
  if (k >= st.all.e || !t_[k].isName()) return;
  auto n = dottedAt(k, st.all.e);
  if (n.size() == 1 && (env.count(n[0]) || predefinedException(n[0]))) return;
  if (n.size() >= 2 && known(n, false)) return;
  undeclared(k, n);
}

void Checker::declarations(const Block& b, Env& env) {
  for (const auto& d : b.decls) declaration(d, env);
}

void Checker::declaration(const Declaration& d, Env& env) {
  begin(d.at, "PL/SQL: Item ignored");
  Symbol sym;
  switch (d.kind) {
    case Declaration::Exception: sym.cls = 'E'; break;
    case Declaration::Cursor:
    case Declaration::Type:
      sym.cls = d.kind == Declaration::Cursor ? 'X' : 'Y';
      sym.decl = &d;
      if (d.kind == Declaration::Cursor && source_) {
        Env inner = env;
        for (const auto& p : d.params) inner[p.name] = symbol(typeClass(t_, p.typeRange, env));
        staticSql(d.type, d.type.b, inner);
      }
      break;
    case Declaration::Variable: {
      if (!typeKnown(d.type, env)) {
        undeclared(d.type.b, dottedAt(d.type.b, d.type.e));
        break;
      }
      if (!columnKnown(d.type)) break;
      sym.cls = typeClass(t_, d.type, env);
      sym.fields = componentsOf(d.type);
      sym.objectType = schemaType(d.type);
      if (!sym.fields) sym.fields = recordFields(d.type, env);
      const Range& r = d.type;
      if (r.e - r.b >= 3 && t_[r.b + 1].isOp("%") && t_[r.b + 2].isIdent("ROWTYPE") && t_[r.b].isName()) {
        auto it = env.find(nameOf(t_[r.b]));
        if (it != env.end() && it->second.cls == 'X' && it->second.decl) distinctColumns(*it->second.decl);
      }
      if (!d.init.empty()) {
        names(d.init, env);
        value(d.init, sym.cls, env);
      }
      break;
    }
  }
  env[values::asciiUpperText(d.name)] = sym;
}

// A variable's type: a type of the language, one in scope, a schema's
// type or table (%ROWTYPE, t.col%TYPE), or a package's type.
bool Checker::typeKnown(Range r, const Env& env) const {
  if (r.empty() || !t_[r.b].isName()) return true;
  auto n = dottedAt(r.b, r.e);
  if (env.count(n[0])) return true;
  if (n.size() == 1 && t_[r.b].kind == TokenKind::Ident && builtinType(n[0])) return true;
  if (auto o = s_.resolveObject({n[0]}, false)) return readable(*o);
  if (n.size() < 2) return false;
  if (auto o = s_.resolveObject({n[0], n[1]}, false)) return readable(*o);
  return s_.catalog().findUser(n[0]).has_value();
}

// A schema object the unit's owner may name: a table or view only with
// some privilege on it.
bool Checker::readable(const ObjectInfo& o) const {
  if (o.type != "TABLE" && o.type != "VIEW") return true;
  try {
    checkAccess(s_, o, Access::Select);
  } catch (const OraError& e) {
    return e.code() != 942;
  }
  return true;
}

bool Checker::columnKnown(Range r) {
  size_t last = r.b;
  auto n = dottedAt(r.b, r.e, &last);
  if (n.size() < 2 || !(last + 2 < r.e && t_[last + 1].isOp("%") && t_[last + 2].isIdent("TYPE"))) return true;
  auto o = s_.resolveObject({n.begin(), n.end() - 1}, false);
  if (!o || (o->type != "TABLE" && o->type != "VIEW")) return true;
  auto columns = s_.catalog().columns(o->id);
  if (columns.empty()) return true;
  for (const auto& c : columns)
    if (c.name == n.back()) return true;
  fault(last, "PLS-00302: component '" + n.back() + "' must be declared", 302);
  return false;
}

std::shared_ptr<const std::set<std::string>> Checker::typeComponents(ServerSession& s, const ObjectInfo& o) {
  auto type = types::findUserType(s.db(), o.owner, o.name);
  if (!type || type->isCollection()) return nullptr;
  auto out = std::make_shared<std::set<std::string>>();
  for (const auto& a : type->attributes) out->insert(a.name);
  // the methods the TYPE declares: [MAP | ORDER] MEMBER, STATIC, CONSTRUCTOR {FUNCTION | PROCEDURE} name
  try {
    auto toks = sql::tokenize(sourceOf(s, o, "TYPE"));
    for (size_t k = 1; k + 1 < toks.size(); ++k)
      if ((toks[k].isIdent("FUNCTION") || toks[k].isIdent("PROCEDURE")) && toks[k + 1].isName() &&
          (toks[k - 1].isIdent("MEMBER") || toks[k - 1].isIdent("STATIC") || toks[k - 1].isIdent("CONSTRUCTOR")))
        out->insert(nameOf(toks[k + 1]));
  } catch (const OraError&) {
    return nullptr;  // a TYPE that does not read tells nothing
  }
  return out;
}

// An object type's attributes and methods; a table's or view's columns for t%ROWTYPE.
std::shared_ptr<const std::set<std::string>> Checker::componentsOf(Range r) {
  if (r.empty() || !t_[r.b].isName()) return nullptr;
  size_t last = r.b;
  auto n = dottedAt(r.b, r.e, &last);
  bool rowtype = last + 2 < r.e && t_[last + 1].isOp("%") && t_[last + 2].isIdent("ROWTYPE");
  if (!rowtype && last + 1 != r.e) return nullptr;
  if (n.size() > 2) return nullptr;
  auto o = s_.resolveObject(n, false);
  if (!o) return nullptr;
  if (!rowtype) return o->type == "TYPE" ? typeComponents(s_, *o) : nullptr;
  if (o->type != "TABLE" && o->type != "VIEW") return nullptr;
  auto columns = s_.catalog().columns(o->id);
  if (columns.empty()) return nullptr;
  auto out = std::make_shared<std::set<std::string>>();
  for (const auto& c : columns) out->insert(c.name);
  return out;
}

// TYPE.METHOD: a method the TYPE declares.
bool Checker::staticKnown(const StoredTarget& target, size_t at) {
  if (target.unit.type != "TYPE" || target.member.empty()) return true;
  auto methods = typeComponents(s_, target.unit);
  if (!methods || methods->count(target.member)) return true;
  fault(at, "PLS-00302: component '" + target.member + "' must be declared", 302);
  return false;
}

// The fields of a local RECORD type's variable, or of c%ROWTYPE for a cursor of the block.
std::shared_ptr<const std::set<std::string>> Checker::recordFields(Range r, const Env& env) const {
  if (r.empty() || !t_[r.b].isName()) return nullptr;
  auto it = env.find(nameOf(t_[r.b]));
  if (it == env.end() || !it->second.decl) return nullptr;
  const Range& def = it->second.decl->type;
  auto out = std::make_shared<std::set<std::string>>();
  if (it->second.cls == 'X' && r.e - r.b == 3 && t_[r.b + 1].isOp("%") && t_[r.b + 2].isIdent("ROWTYPE")) {
    std::vector<std::pair<std::string, size_t>> names;
    if (!selectListNames(t_, def, names)) return nullptr;
    for (const auto& n : names) out->insert(n.first);
    return out;
  }
  if (it->second.cls != 'Y' || r.e - r.b != 1 || def.e - def.b < 3 || !t_[def.b].isIdent("RECORD") ||
      !t_[def.b + 1].isOp("("))
    return nullptr;
  int depth = 0;
  for (size_t k = def.b + 1; k < def.e; ++k) {
    if (t_[k].isOp("(")) ++depth;
    if (t_[k].isOp(")")) --depth;
    if (depth == 1 && t_[k].isName() && (t_[k - 1].isOp("(") || t_[k - 1].isOp(",")) && k - 1 >= def.b + 1)
      out->insert(nameOf(t_[k]));
  }
  return out;
}

// "OWNER.NAME" when the type as written is a schema object type.
std::string Checker::schemaType(Range r) const {
  if (r.empty() || !t_[r.b].isName()) return "";
  size_t last = r.b;
  auto n = dottedAt(r.b, r.e, &last);
  if (last + 1 != r.e || n.size() > 2) return "";
  auto o = s_.resolveObject(n, false);
  return o && o->type == "TYPE" ? o->owner + "." + o->name : "";
}

// PLS-00306 when no method `method` of the TYPE BODY takes the call's actuals.
void Checker::methodArguments(const std::string& type, const std::string& method, size_t at, size_t open, size_t end,
                              const Env& env) {
  if (reported_) return;
  auto dot = type.find('.');
  ObjectInfo o;
  o.owner = type.substr(0, dot);
  o.name = type.substr(dot + 1);
  std::string source = sourceOf(s_, o, "TYPE BODY");
  if (source.empty()) return;
  Tokens toks;
  std::shared_ptr<Block> body;
  try {
    toks = sql::tokenize(source);
    body = parseUnit(toks);
  } catch (const OraError&) {
    return;  // a body that does not compile is reported on its own
  }
  auto actuals = actualsOf(t_, open, end, env);
  bool any = false;
  for (const auto& d : body->subs) {
    if (d->name != method || d->constructor) continue;
    any = true;
    if (fits(signatureOf(toks, *d, {}), actuals)) return;
  }
  if (any) fault(at, "PLS-00306: wrong number or types of arguments in call to '" + method + "'", 306);
}

// The fields of a cursor FOR loop's record: the SELECT list's column names.
std::shared_ptr<const std::set<std::string>> Checker::loopFields(const Statement& st, const Env& env) const {
  const Range& c = st.low;
  Range select;
  if (t_[c.b].isOp("(")) {
    select = {c.b + 1, pastParens(t_, c.b, c.e) - 1};
  } else if (t_[c.b].isName()) {
    auto it = env.find(nameOf(t_[c.b]));
    if (it == env.end() || it->second.cls != 'X' || !it->second.decl) return nullptr;
    select = it->second.decl->type;
  }
  std::vector<std::pair<std::string, size_t>> names;
  if (!selectListNames(t_, select, names)) return nullptr;
  auto out = std::make_shared<std::set<std::string>>();
  for (const auto& n : names) out->insert(n.first);
  return out;
}

bool Checker::componentKnown(const std::vector<std::string>& n, size_t k, const Env& env) {
  if (n.size() < 2) return true;
  auto it = env.find(n[0]);
  if (it == env.end() || !it->second.fields || it->second.fields->count(n[1])) return true;
  fault(k + 2, "PLS-00302: component '" + n[1] + "' must be declared", 302);
  return false;
}

void Checker::subprogram(const SubprogramDef& sub, const Env& env) {
  Env inner = env;
  for (const auto& f : sub.formals) {
    size_t name = f.typeRange.b;
    while (name > 0 && (t_[name - 1].isIdent("IN") || t_[name - 1].isIdent("OUT") || t_[name - 1].isIdent("NOCOPY"))) --name;
    begin(name > 0 ? name - 1 : name, "PL/SQL: Item ignored");
    if (!typeKnown(f.typeRange, env)) undeclared(f.typeRange.b, dottedAt(f.typeRange.b, f.typeRange.e));
    else columnKnown(f.typeRange);
    inner[f.name] = symbol(typeClass(t_, f.typeRange, env));
    inner[f.name].fields = componentsOf(f.typeRange);
    inner[f.name].objectType = schemaType(f.typeRange);
  }
  char result = '-';
  if (sub.isFunction) {
    auto it = env.find(sub.returnType);
    result = it != env.end() ? 'U' : sub.returnType == "SYS_REFCURSOR" ? 'X' : typeClassOf(sub.returnType);
    if (result == 'O') result = 'U';
    if (sub.pipelined && result != 'U')
      errors.push_back({sub.line, sub.column, "PLS-00630: pipelined functions must have a supported collection return type",
                        630});
    if (sub.pipelined) result = 'P';  // RETURN without a value; PIPE ROW sends the rows
  }
  returns_.push_back(result);
  block(*sub.body, inner);
  returns_.pop_back();
}

void Checker::declaredSubprogram(const SubprogramDef& sub, const Env& env) {
  for (const auto& f : sub.formals) {
    if (typeKnown(f.typeRange, env)) continue;
    const Token& t = t_[std::min(f.typeRange.b, t_.size() - 1)];
    errors.push_back({t.line, t.column,
                      "PLS-00201: identifier '" + dotted(dottedAt(f.typeRange.b, f.typeRange.e)) + "' must be declared",
                      201});
    errors.push_back({sub.line, sub.column, "PL/SQL: Declaration ignored", 0});
    return;
  }
}

void Checker::list(const std::vector<Statement>& statements, const Env& env) {
  for (const auto& st : statements) statement(st, env);
}

void Checker::statement(const Statement& st, const Env& env) {
  begin(st.start);
  switch (st.kind) {
    case Statement::Unsupported:
      if (!stored_) throw unsupported(st, t_);
      return;
    case Statement::Pipe:
      if (returns_.empty() || returns_.back() != 'P')
        return fault(st.start, "PLS-00629: PIPE statement cannot be used in non-pipelined functions", 629);
      return names({st.all.b + 2, st.all.e}, env);
    case Statement::Nested: {
      Env inner = env;
      for (const auto& l : st.labels) inner[l] = symbol('L');
      return block(*st.block, inner);
    }
    case Statement::Assign: return assignment(st, env);
    case Statement::Call: return call(st, env);
    case Statement::If:
      for (const auto& [cond, body] : st.branches) {
        begin(st.start);
        condition(cond, env);
        list(body, env);
      }
      return list(st.elseBody, env);
    case Statement::Case: return caseStatement(st, env);
    case Statement::Loop: return loop(st, env);
    case Statement::Exit:
    case Statement::Continue:
      if (!st.when.empty()) condition(st.when, env);
      return;
    case Statement::Return:
      if (st.all.e > st.all.b + 1) {
        Range r{st.all.b + 1, st.all.e};
        names(r, env);
        if (!returns_.empty()) value(r, returns_.back(), env);
      }
      return;
    case Statement::RaiseError: return names({st.all.b + 1, st.all.e}, env);
    case Statement::Raise: return raise(st, env);
    case Statement::Open: {
      // OPEN c FOR SELECT ...: a static query
      for (size_t k = st.all.b + 1; k + 1 < st.all.e; ++k)
        if (t_[k].isIdent("FOR")) return staticSql({k + 1, st.all.e}, k + 1, env);
      return;
    }
    case Statement::ExecImmediate: {
      // the statement's text, up to its INTO, USING or RETURNING
      size_t e = st.all.b + 2;
      for (int depth = 0; e < st.all.e; ++e) {
        if (t_[e].isOp("(")) ++depth;
        if (t_[e].isOp(")")) --depth;
        if (depth == 0 && (t_[e].isIdent("INTO") || t_[e].isIdent("USING") || t_[e].isIdent("RETURNING") ||
                           t_[e].isIdent("RETURN") || t_[e].isIdent("BULK")))
          break;
      }
      return names({st.all.b + 2, e}, env);
    }
    case Statement::Sql:
      intoTargets(st, env);
      return staticSql({st.start, st.all.e}, st.start, env);
    case Statement::Fetch: return intoTargets(st, env);
    default: return;
  }
}

void Checker::loop(const Statement& st, const Env& env) {
  Env inner = env;
  for (const auto& l : st.labels) inner[l] = symbol('L');
  const Range& c = st.low;
  if (st.cursorLoop) {
    if (t_[c.b].isOp("(")) {
      Range select{c.b + 1, pastParens(t_, c.b, c.e) - 1};
      distinctColumns(select, c.b + 1);
      staticSql(select, select.b, env);
    } else if (t_[c.b].isName()) {
      size_t last = c.b;
      auto n = dottedAt(c.b, c.e, &last);
      auto it = env.find(n[0]);
      if (it != env.end()) {
        if (it->second.cls == 'X' && it->second.decl && n.size() == 1) distinctColumns(*it->second.decl);
      } else if (!known(n, false)) {
        undeclared(c.b, n);
      }
      names({last + 1, c.e}, env);  // the cursor's arguments
    }
    inner[st.index] = symbol('R');
    inner[st.index].fields = loopFields(st, env);
  } else if (!st.index.empty()) {
    names(st.low, env);
    names(st.high, env);
    inner[st.index] = symbol('N');
  } else if (!st.branches.empty() && !st.branches.back().first.empty()) {
    condition(st.branches.back().first, env);
  }
  if (!st.branches.empty()) list(st.branches.back().second, inner);
}

void Checker::caseStatement(const Statement& st, const Env& env) {
  if (!st.selector.empty()) names(st.selector, env);
  for (const auto& [value, body] : st.branches) {
    begin(st.start);
    if (st.selector.empty()) condition(value, env);
    else names(value, env);
    list(body, env);
  }
  list(st.elseBody, env);
}

void Checker::assignment(const Statement& st, const Env& env) {
  const Token& t = t_[st.all.b];
  Range rhs{st.assignAt + 1, st.all.e};
  if (t.kind != TokenKind::Bind) {
    size_t last = st.all.b;
    auto n = dottedAt(st.all.b, st.assignAt, &last);
    if (!n.empty() && !env.count(n[0])) {
      bool package = false;
      if (n.size() >= 2) {
        auto pkg = s_.resolveObject({n[0]}, false);
        package = (pkg && pkg->type == "PACKAGE") || (n.size() >= 3 && s_.resolveObject({n[0], n[1]}, false));
      }
      if (!package) return undeclared(st.all.b, {n[0]});
    } else if (!componentKnown(n, st.all.b, env)) {
      return;
    }
    names({last + 1, st.assignAt}, env);  // an element's index
  }
  names(rhs, env);
  if (st.assignAt == st.all.b + 1 && t.isName()) {
    auto it = env.find(nameOf(t));
    if (it != env.end()) value(rhs, it->second.cls, env);
  }
}

void Checker::call(const Statement& st, const Env& env) {
  size_t last = st.all.b;
  auto n = dottedAt(st.all.b, st.all.e, &last);
  if (n.empty()) return;
  size_t open = last + 1;
  auto it = env.find(n[0]);
  if (it != env.end()) {
    if (later(it->second, st.all.b, n[0]) || !componentKnown(n, st.all.b, env)) return;
    if (n.size() == 2 && !it->second.objectType.empty())
      methodArguments(it->second.objectType, n[1], st.all.b, open, st.all.e, env);
    names({open, st.all.e}, env);
    if (it->second.cls == 'S' && n.size() == 1) localArguments(it->second.subs, st.all.b, open, st.all.e, env);
    return;
  }
  std::vector<std::string> builtin = n;
  if (builtin.size() == 3 && builtin[0] == "SYS") builtin.erase(builtin.begin());
  if (builtin.size() == 2 && packages::findProcedure(builtin[0], builtin[1])) return names({open, st.all.e}, env);
  const Token& t = t_[st.all.b];
  auto target = resolveStored(s_, n);
  if (!target) return undeclared(st.all.b, n);
  uses.push_back(target->unit);
  if (!staticKnown(*target, last)) return;
  if (!target->member.empty() && !sourceOf(s_, target->unit, "PACKAGE").empty()) {
    Stmt p(s_.db(), "SELECT 1 FROM dd_procedure WHERE object_id = ?1 AND procedure_name = ?2");
    p.bind(1, target->unit.id).bind(2, target->member);
    if (!p.step()) {
      size_t k = st.all.b;
      while (k + 1 < st.all.e && !(t_[k].isName() && nameOf(t_[k]) == target->member)) ++k;
      return fault(k, "PLS-00302: component '" + target->member + "' must be declared", 302);
    }
  }
  names({open, st.all.e}, env);
  storedArguments(*target, st.all.b, open, st.all.e, env);
  if (stored_ || reported_) return;
  checkExecute(s_, target->unit, t);
  ObjectInfo unit = target->unit;
  if (!usable(s_, unit)) fault(st.all.b, "PLS-00905: object " + unit.owner + "." + unit.name + " is invalid", 905);
}

// SELECT ... INTO targets FROM ... and FETCH c INTO targets: each target declared.
void Checker::intoTargets(const Statement& st, const Env& env) {
  bool fetch = st.kind == Statement::Fetch;
  size_t k = st.all.b, end = st.all.e;
  if (!fetch && !t_[k].isIdent("SELECT")) return;
  int depth = 0;
  for (; k < end; ++k) {
    if (t_[k].isOp("(")) ++depth;
    if (t_[k].isOp(")")) --depth;
    if (depth == 0 && t_[k].isIdent("INTO")) break;
    if (depth == 0 && !fetch && t_[k].isIdent("FROM")) return;
  }
  for (++k; k < end; ++k) {
    if ((!fetch && t_[k].isIdent("FROM")) || (fetch && t_[k].isIdent("LIMIT"))) return;
    if (!t_[k].isName() || t_[k - 1].isOp(".")) continue;
    size_t last = k;
    auto n = dottedAt(k, end, &last);
    if (!env.count(n[0]) && !(n.size() >= 2 && s_.resolveObject({n[0]}, false))) return undeclared(k, n);
    k = last;
  }
}

// The names an expression uses: each declared, or a function, package
// or schema object; the calls it makes fit their subprograms.
void Checker::names(Range r, const Env& env) {
  for (size_t k = r.b; k < r.e && !reported_; ++k) {
    const Token& t = t_[k];
    if (t.isOp("(") && k + 1 < r.e && (t_[k + 1].isIdent("SELECT") || t_[k + 1].isIdent("WITH"))) {
      k = pastParens(t_, k, r.e) - 1;  // a subquery's names are SQL's
      continue;
    }
    if (!t.isName() || (k > 0 && (t_[k - 1].isOp(".") || t_[k - 1].isOp("%")))) continue;
    if (k + 1 < r.e && t_[k + 1].isOp("=>")) continue;  // named notation
    bool ident = t.kind == TokenKind::Ident;
    if (ident && k + 1 < r.e && t_[k + 1].kind == TokenKind::String &&
        (t.text == "DATE" || t.text == "TIMESTAMP" || t.text == "INTERVAL"))
      continue;
    size_t last = k;
    auto n = dottedAt(k, r.e, &last);
    bool call = last + 1 < r.e && t_[last + 1].isOp("(");
    auto it = env.find(n[0]);
    if (it == env.end() && ident && n.size() == 1) {
      if (call && keywordArguments(n[0])) {
        k = pastParens(t_, last + 1, r.e) - 1;
        continue;
      }
      if (expressionWord(n[0]) || (call && sqlFunction(n[0]))) continue;
    }
    if (it != env.end()) {
      if (later(it->second, k, n[0]) || !componentKnown(n, k, env)) return;
      if (n.size() == 2 && !it->second.objectType.empty()) methodArguments(it->second.objectType, n[1], k, last + 1, r.e, env);
      if (it->second.cls == 'S' && n.size() == 1) localArguments(it->second.subs, k, last + 1, r.e, env);
    } else if (!known(n, call)) {
      return undeclared(k, n);
    } else if (auto target = resolveStored(s_, n)) {
      uses.push_back(target->unit);
      if (!staticKnown(*target, last)) return;
      storedArguments(*target, k, last + 1, r.e, env);
    }
    k = last;
  }
}

bool Checker::known(const std::vector<std::string>& n, bool call) const {
  std::vector<std::string> b = n;
  if (b.size() >= 3 && b[0] == "SYS") b.erase(b.begin());
  if (b.size() >= 2 && packages::findProcedure(b[0], b[1])) return true;
  if (s_.resolveObject({n[0]}, false)) return true;
  if (n.size() >= 2 && s_.catalog().findUser(n[0])) return true;
  if (n.size() < 2 && !call) return false;
  try {
    return packages::resolveFunction(s_, n, {}).has_value();
  } catch (const OraError&) {
    return false;
  }
}

void Checker::condition(Range r, const Env& env) {
  names(r, env);
  char c = expressionClass(t_, r, env);
  if (c != 'U' && c != 'B') fault(r.b, "PLS-00382: expression is of wrong type", 382);
}

void Checker::value(Range r, char want, const Env& env) {
  static const std::string kinds = "BNCDRTX";
  if (kinds.find(want) == std::string::npos) return;
  if (classesClash(want, expressionClass(t_, r, env))) fault(r.b, "PLS-00382: expression is of wrong type", 382);
}

void Checker::distinctColumns(const Declaration& cursor) { distinctColumns(cursor.type, cursor.at); }

void Checker::distinctColumns(Range select, size_t at) {
  if (duplicateColumn(t_, select))
    fault(at, "PLS-00402: alias required in SELECT list of cursor to avoid duplicate column names", 402);
}

void Checker::localArguments(const std::vector<const SubprogramDef*>& subs, size_t at, size_t open, size_t end,
                             const Env& env) {
  if (subs.empty() || reported_) return;
  for (const SubprogramDef* d : subs)
    if (d->constructor) return;  // the attribute-value constructor takes what the others do not
  auto actuals = actualsOf(t_, open, end, env);
  for (const SubprogramDef* d : subs)
    if (fits(signatureOf(t_, *d, env), actuals)) return;
  fault(at, "PLS-00306: wrong number or types of arguments in call to '" + subs[0]->name + "'", 306);
}

void Checker::storedArguments(const StoredTarget& target, size_t at, size_t open, size_t end, const Env& env) {
  if (reported_) return;
  auto signatures = storedSignatures(target);
  if (signatures.empty()) return;
  auto actuals = actualsOf(t_, open, end, env);
  for (const auto& s : signatures)
    if (fits(s, actuals)) return;
  const std::string& name = target.member.empty() ? target.unit.name : target.member;
  fault(at, "PLS-00306: wrong number or types of arguments in call to '" + name + "'", 306);
}

// The formals of each overload, from ALL_ARGUMENTS; none when the unit
// has no arguments recorded (a unit compiling itself).
std::vector<std::vector<FormalSig>> Checker::storedSignatures(const StoredTarget& target) const {
  std::vector<std::vector<FormalSig>> out;
  Stmt p(s_.db(), "SELECT subprogram_id, argument_name, position, defaulted, data_type FROM dd_argument "
                  "WHERE object_id = ?1 AND object_name = ?2 AND data_level = 0 ORDER BY subprogram_id, sequence");
  p.bind(1, target.unit.id).bind(2, target.member.empty() ? target.unit.name : target.member);
  int64_t current = -1;
  while (p.step()) {
    if (p.getInt(0) != current) {
      current = p.getInt(0);
      out.emplace_back();
    }
    if (p.getInt(2) == 0 || p.getText(1).empty()) continue;  // a function's result; no arguments
    FormalSig f;
    f.name = p.getText(1);
    f.optional = p.getText(3) == "Y";
    f.cls = dataTypeClass(p.getText(4));
    out.back().push_back(f);
  }
  return out;
}

}  // namespace tarvik::server::plsql
