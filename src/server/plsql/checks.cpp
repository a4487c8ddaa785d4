#include "server/plsql/checks.h"

#include <cstdlib>
#include <optional>

#include "server/engine/sqlite_util.h"
#include "server/packages/packages.h"
#include "server/plsql/check_block.h"
#include "server/plsql/runner.h"
#include "server/security/privileges.h"
#include "server/session/rights.h"
#include "server/session/server_session.h"
#include "server/types/udt.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

namespace {

// "line L, column C:\nPLS-..." of a syntax error, as an error row.
CompileError syntaxError(const OraError& e) {
  CompileError c;
  const std::string& m = e.message();
  c.line = std::atoi(m.c_str() + (m.rfind("line ", 0) == 0 ? 5 : 0));
  size_t col = m.find("column ");
  c.position = col == std::string::npos ? 1 : std::atoi(m.c_str() + col + 7);
  size_t nl = m.find('\n');
  c.text = nl == std::string::npos ? m : m.substr(nl + 1);
  c.number = std::atoi(c.text.c_str() + 4);
  return c;
}

}  // namespace

std::vector<CompileError> checkNames(ServerSession& s, const std::vector<Token>& toks, const Block& b,
                                     std::set<std::string> locals, bool stored) {
  Env env;
  for (const auto& n : locals) env[n];
  Checker c(s, toks, stored);
  c.block(b, std::move(env));
  return c.errors;
}

// The tables, views, synonyms and sequences the unit's SQL names: after
// FROM, JOIN, INTO and UPDATE, and before .NEXTVAL/.CURRVAL.
void sqlObjects(ServerSession& s, const std::vector<Token>& toks, std::vector<ObjectInfo>& uses) {
  for (size_t k = 0; k + 1 < toks.size(); ++k) {
    bool after = toks[k].isIdent("FROM") || toks[k].isIdent("JOIN") || toks[k].isIdent("INTO") || toks[k].isIdent("UPDATE");
    size_t from = after ? k + 1 : k;
    std::vector<std::string> names;
    size_t j = from;
    while (j < toks.size() && toks[j].isName()) {
      names.push_back(toks[j].text);
      if (j + 2 < toks.size() && toks[j + 1].isOp(".") && toks[j + 2].isName()) j += 2;
      else break;
    }
    if (!after) {
      // seq.NEXTVAL / owner.seq.CURRVAL
      if (names.size() < 2 || (names.back() != "NEXTVAL" && names.back() != "CURRVAL")) continue;
      names.pop_back();
    }
    if (names.empty() || names.size() > 2) continue;
    if (auto o = s.resolveObject(names, false)) uses.push_back(*o);
    k = j;
  }
}

namespace {

// A TYPE BODY's methods see SELF and the type's attributes by name.
void typeNames(ServerSession& s, const std::string& owner, const std::vector<Token>& toks, Env& env) {
  std::vector<std::string> name;
  for (size_t k = 2; k < toks.size() && toks[k].isName(); k += 2) {
    name.push_back(toks[k].kind == TokenKind::QuotedIdent ? toks[k].text : values::asciiUpperText(toks[k].text));
    if (!(k + 1 < toks.size() && toks[k + 1].isOp("."))) break;
  }
  if (name.empty()) return;
  auto type = types::findUserType(s.db(), name.size() > 1 ? name[0] : owner, name.back());
  if (!type) return;
  env["SELF"].cls = 'R';
  if (auto o = s.resolveObject({type->owner, type->name}, false)) env["SELF"].fields = Checker::typeComponents(s, *o);
  for (const auto& a : type->attributes) env[a.name];
}

// A PACKAGE BODY sees its PACKAGE part's names, and must define what that declares.
void packageSpec(ServerSession& s, const std::string& owner, const std::vector<Token>& toks, const Block& unit,
                 Env& env, std::vector<CompileError>& errors) {
  size_t k = 2;
  std::vector<std::string> name;
  while (k < toks.size() && toks[k].isName()) {
    name.push_back(toks[k].text);
    k += toks[k + 1].isOp(".") ? 2 : 1;
    if (!toks[k - 1].isOp(".")) break;
  }
  ObjectInfo pkg;
  pkg.owner = name.size() > 1 ? name[0] : owner;
  pkg.name = name.empty() ? "" : name.back();
  std::string specSource = sourceOf(s, pkg, "PACKAGE");
  if (specSource.empty()) return;
  try {
    auto specToks = sql::tokenize(specSource);
    auto spec = parseUnit(specToks);
    for (const auto& d : spec->decls) env[values::asciiUpperText(d.name)];
    for (const auto& sub : spec->subs) {
      env[sub->name].cls = 'S';
      bool defined = false;
      for (const auto& b : unit.subs)
        defined = defined || (b->name == sub->name && b->formals.size() == sub->formals.size() && b->body);
      if (!defined) {
        const Token& at = toks[std::min<size_t>(2, toks.size() - 1)];
        errors.push_back({at.line, at.column,
                          "PLS-00323: subprogram or cursor '" + sub->name +
                              "' is declared in a package specification and must be defined in the package body",
                          323});
      }
    }
  } catch (const OraError&) {
    // a PACKAGE part with errors is reported on its own
  }
}

// AUTHID CURRENT_USER among the words before the unit's first IS or AS.
bool saysCurrentUser(const std::vector<Token>& toks) {
  int depth = 0;
  for (size_t k = 0; k + 1 < toks.size(); ++k) {
    if (toks[k].isOp("(")) ++depth;
    else if (toks[k].isOp(")")) --depth;
    else if (depth == 0 && (toks[k].isIdent("IS") || toks[k].isIdent("AS"))) return false;
    else if (depth == 0 && toks[k].isIdent("AUTHID")) return toks[k + 1].isIdent("CURRENT_USER");
  }
  return false;
}

// Whether the unit runs with its invoker's rights: a body follows its
// PACKAGE or TYPE part; a trigger never does.
bool invokerRights(ServerSession& s, const std::string& owner, const std::string& type,
                   const std::vector<Token>& toks) {
  if (type == "TRIGGER") return false;
  if (type != "PACKAGE BODY" && type != "TYPE BODY") return saysCurrentUser(toks);
  if (toks.size() < 3 || !toks[2].isName()) return false;
  ObjectInfo spec;
  spec.owner = owner;
  spec.name = toks[2].kind == TokenKind::QuotedIdent ? toks[2].text : values::asciiUpperText(toks[2].text);
  if (toks.size() > 4 && toks[3].isOp(".") && toks[4].isName()) {
    spec.owner = spec.name;
    spec.name = toks[4].kind == TokenKind::QuotedIdent ? toks[4].text : values::asciiUpperText(toks[4].text);
  }
  const std::string source = sourceOf(s, spec, type == "TYPE BODY" ? "TYPE" : "PACKAGE");
  try {
    return !source.empty() && saysCurrentUser(sql::tokenize(source));
  } catch (const OraError&) {
    return false;
  }
}

}  // namespace

std::vector<CompileError> checkUnit(ServerSession& s, const std::string& owner, const std::string& type,
                                    const std::string& source, std::vector<ObjectInfo>* uses) {
  bool trigger = type == "TRIGGER";
  if (type != "PROCEDURE" && type != "FUNCTION" && type != "PACKAGE" && type != "PACKAGE BODY" &&
      type != "TYPE BODY" && !trigger)
    return {};
  // the unit's names and privileges are its owner's
  Rights rights(s, owner);
  // a trigger's lines count from its block, as Oracle reports them
  const std::string text = trigger ? analyze(source).trigger.body : source;
  std::vector<Token> toks;
  std::shared_ptr<Block> unit;
  try {
    toks = sql::tokenize(text);
    unit = trigger ? parseBlock(toks) : parseUnit(toks);
  } catch (const OraError& e) {
    return {syntaxError(e)};
  }
  // a definer's-rights unit reads with its owner's own grants: roles do
  // not count while it compiles
  std::optional<security::RolesDisabled> definer;
  if (!invokerRights(s, owner, type, toks)) definer.emplace();
  Env env;
  std::vector<CompileError> errors;
  if (type == "TYPE BODY") {
    typeNames(s, owner, toks, env);
    for (const auto& sub : unit->subs) env[sub->name].cls = 'S';  // the TYPE declares every method
  }
  if (type == "PACKAGE BODY") packageSpec(s, owner, toks, *unit, env, errors);
  Checker c(s, toks, true);
  c.checkSqlOf(&text);
  c.block(*unit, std::move(env));
  errors.insert(errors.end(), c.errors.begin(), c.errors.end());
  if (uses) {
    *uses = c.uses;
    sqlObjects(s, toks, *uses);
  }
  return errors;
}

}  // namespace tarvik::server::plsql
