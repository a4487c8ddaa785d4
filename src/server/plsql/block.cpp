#include "server/plsql/block.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "server/engine/sqlite_util.h"
#include "server/plsql/checks.h"
#include "server/plsql/objects.h"
#include "server/plsql/runner.h"
#include "server/plsql/syntax.h"
#include "server/plsql/units.h"
#include "server/packages/packages.h"
#include "server/session/server_session.h"
#include "server/sql/token.h"
#include "server/types/udt.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

namespace {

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
  std::optional<Value> object = objectText(r);
  const Value& v = object ? *object : r.value;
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
    if (CallFrame* f = tTop; f && f->scope) {
      std::string display;
      std::vector<SubRef> candidates;
      {
        Translated trusted;
        candidates = f->runner->callees(names, *f->scope, f->runner->tokens().front(), true, &display);
      }
      if (candidates.empty()) throw OraError(904, "\"" + dotted(names) + "\": invalid identifier");
      result = f->runner->callFromQuery(candidates, display, actuals);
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
      CallFrame frame{&outer, &none};
      CallGuard call(frame);
      result = outer.callFromQuery(candidates, display, actuals);
    }
    toSqlite(ctx, result);
  } catch (const OraError& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, (std::string("ORA-00600: internal error code, arguments: [") + e.what() + "]").c_str(), -1);
  }
}

// dd_plsql_method('OWNER.TYPE.METHOD', argument names, self, arguments...):
// a member function called in SQL; a NULL object gives NULL.
void fnMethod(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    const SessionContext* sc = currentSessionContext();
    if (!sc->session || argc < 3) throw OraError(6575, "Package or function is in an invalid state");
    if (sqlite3_value_type(argv[2]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::vector<std::string> names = split(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), '.');
    std::vector<std::string> argNames = split(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), ',');
    std::vector<packages::CallArg> actuals;
    for (int i = 3; i < argc; ++i) {
      packages::CallArg a;
      size_t k = static_cast<size_t>(i - 3);
      if (k < argNames.size()) a.name = argNames[k];
      a.value = fromSqlite(argv[i]);
      actuals.push_back(std::move(a));
    }
    if (names.size() != 3) throw OraError(904, "\"" + dotted(names) + "\": invalid identifier");
    Runner outer(*sc->session, "NULL", nullptr);
    Scope none;
    CallFrame frame{&outer, &none};
    CallGuard call(frame);
    toSqlite(ctx, outer.callMethodFromQuery(names, fromSqlite(argv[2]), actuals));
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

// The block parsed and its names checked: a block that does not compile, or
// refers to what does not exist, runs nothing (ORA-06550).
std::shared_ptr<Block> compiled(ServerSession& session, Runner& runner) {
  auto block = parseBlock(runner.tokens());
  auto errors = checkNames(session, runner.tokens(), *block, {}, false);
  if (!errors.empty()) {
    auto at = [](const CompileError& e) {
      return "line " + std::to_string(e.line) + ", column " + std::to_string(e.position) + ":\n";
    };
    const CompileError& e = errors.front();
    const CompileError& ignored = errors.size() > 1 && errors[1].number == 0 ? errors[1] : e;
    throw OraError(6550, at(e) + e.text + "\nORA-06550: " + at(ignored) +
                             (ignored.number == 0 ? ignored.text : "PL/SQL: Statement ignored"));
  }
  return block;
}

}  // namespace

void checkBlock(ServerSession& session, std::string_view sql) {
  Runner runner(session, std::string(sql), nullptr);
  compiled(session, runner);
}

void runBlock(ServerSession& session, std::string_view sql, std::vector<Param>& params) {
  static thread_local int calls = 0;
  // a debugger hears of each block the client sends, even one that fails to compile
  struct Around {
    Observer* o;
    explicit Around(Observer* x) : o(x) {
      if (o) o->started();
    }
    ~Around() {
      if (o) o->finished();
    }
  } around{calls == 0 ? observerOf(session) : nullptr};
  std::string text(sql);
  // CALL proc(args) and EXEC proc(args) are one-call blocks.
  size_t lead = text.find_first_not_of(" \t\r\n");
  if (lead != std::string::npos) {
    std::string first = values::asciiUpperText(text.substr(lead, text.find_first_of(" \t\r\n(", lead) - lead));
    if (first == "CALL" || first == "EXEC" || first == "EXECUTE") {
      std::string rest = text.substr(lead + first.size());
      while (!rest.empty() && (rest.back() == ';' || std::isspace(static_cast<unsigned char>(rest.back())))) rest.pop_back();
      if (rest.find_first_not_of(" \t\r\n") == std::string::npos) throw OraError(900, "invalid SQL statement");
      text = "BEGIN " + rest + "; END;";
    }
  }
  Runner runner(session, text, &params);
  auto block = compiled(session, runner);
  struct FreshImplicitCursor {
    ImplicitCursor saved = tSqlCursor;
    FreshImplicitCursor() { tSqlCursor = {}; }
    ~FreshImplicitCursor() { tSqlCursor = saved; }
  } fresh;
  // A call that fails leaves nothing of its work: back to where it began
  // (a block run by another block is undone by its caller's failure).
  bool outermost = calls == 0;
  bool pendingBefore = outermost && session.inTransaction();
  const char* implicitSavepoint = "plsql call";
  if (pendingBefore) session.savepoint(implicitSavepoint);
  struct Depth {
    Depth() { ++calls; }
    ~Depth() { --calls; }
  } depth;
  Observer* watching = outermost ? around.o : tObserver;
  struct Watch {
    Observer* saved = tObserver;
    explicit Watch(Observer* o) { tObserver = o; }
    ~Watch() { tObserver = saved; }
  } watch{watching};
  CallFrame frame{&runner};
  try {
    CallGuard call(frame);
    try {
      if (block->autonomous) autonomously(session, [&] { runner.run(*block, nullptr); });
      else runner.run(*block, nullptr);
    } catch (OraError& e) {
      addStackLine(e, frame);
      throw;
    }
  } catch (const ReturnSignal&) {
  } catch (const GotoSignal& g) {
    strayJump(g.label);
  } catch (const OraError&) {
    if (outermost) {
      // a cancel that stopped the block must not stop its undoing half way
      // (the whole transaction would go then)
      ServerSession::Uninterrupted undoing(session);
      try {
        if (pendingBefore) session.rollbackTo(implicitSavepoint);
        else session.rollbackWork();
      } catch (const OraError&) {
        session.rollbackWork();  // a COMMIT in the block took the savepoint: undo what came after it
      }
    }
    throw;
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
        if (typeClassOf(c.def->returnType) == 'O') {
          // a function of an object or collection type: TABLE(f(...)) reads its rows
          std::string owner = c.runner->unitOwner().empty() ? s.context().currentSchema : c.runner->unitOwner();
          if (auto type = types::findUserType(s.db(), owner, c.def->returnType)) {
            b.result.type = type->isCollection() ? OraType::Collection : OraType::Object;
            b.result.typeName = type->qualified();
          }
        }
        return b;
      }
    return std::nullopt;
  };
  try {
    if (names.size() == 3 && names[0] == "ORA$METHOD") {
      // OBJ.METHOD(...) in SQL: names[1] is the object's type "OWNER.TYPE"
      auto dot = names[1].find('.');
      bound = {names[1].substr(0, dot), names[1].substr(dot + 1), names[2]};
      Runner outer(s, "NULL", nullptr);
      Scope none;
      std::string display;
      std::vector<SubRef> candidates;
      try {
        candidates = outer.callees(bound, none, outer.tokens().front(), true, &display);
      } catch (const OraError& e) {
        if (e.code() == 6550 && e.message().find("PLS-00302") != std::string::npos) return std::nullopt;
        throw;
      }
      auto b = binding(candidates);
      if (b) {
        b->sqliteName = "dd_plsql_method";
        b->result.name = names[2];
      }
      return b;
    }
    if (CallFrame* f = tTop; f && f->scope && names.size() == 1 && f->scope->findSubs(names[0])) {
      std::string display;
      return binding(f->runner->callees(names, *f->scope, f->runner->tokens().front(), true, &display));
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

std::optional<FunctionBinding> resolveConstructor(ServerSession& s, const std::vector<std::string>& names,
                                                  const std::vector<std::string>& argNames) {
  if (names.empty() || names.size() > 2) return std::nullopt;
  auto o = s.resolveObject(names, false);
  if (!o || o->type != "TYPE" || !findUnit(s, *o, "TYPE BODY")) return std::nullopt;
  auto type = types::findUserType(s.db(), o->owner, o->name);
  if (!type || type->isCollection()) return std::nullopt;
  std::vector<std::string> bound{o->owner, o->name, o->name};
  std::vector<SubRef> candidates;
  try {
    Runner outer(s, "NULL", nullptr);
    Scope none;
    std::string display;
    candidates = outer.callees(bound, none, outer.tokens().front(), true, &display);
  } catch (const OraError&) {
    return std::nullopt;  // a body that does not compile: the attribute-value constructor
  }
  std::vector<packages::CallArg> shape(argNames.size());
  for (size_t i = 0; i < argNames.size(); ++i) shape[i].name = values::asciiUpperText(argNames[i]);
  bool fits = false;
  for (const auto& c : candidates) fits = fits || (c.def->constructor && fit(*c.def, shape));
  if (!fits) return std::nullopt;
  std::string joinedArgs;
  for (size_t i = 0; i < argNames.size(); ++i) joinedArgs += (i ? "," : "") + shape[i].name;
  // SELF starts as an object of NULL attributes
  types::Datum self;
  self.kind = types::Datum::Kind::Object;
  self.typeName = type->qualified();
  self.items.resize(type->attributes.size());
  FunctionBinding b;
  b.sqliteName = "dd_plsql_method";
  b.leadingArgs = {quoteLiteral(dotted(bound)), quoteLiteral(joinedArgs), quoteLiteral(types::encode(self))};
  b.result.name = type->name;
  b.result.type = OraType::Object;
  b.result.typeName = type->qualified();
  b.result.size = 1;
  return b;
}

void registerSqlFunctions(sqlite3* db) {
  sqlite3_create_function(db, "dd_plsql_call", -1, SQLITE_UTF8, nullptr, fnCall, nullptr, nullptr);
  sqlite3_create_function(db, "dd_plsql_method", -1, SQLITE_UTF8, nullptr, fnMethod, nullptr, nullptr);
}

}  // namespace tarvik::server::plsql
