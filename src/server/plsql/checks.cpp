#include "server/plsql/checks.h"

#include <cstdlib>

#include "server/engine/sqlite_util.h"
#include "server/packages/packages.h"
#include "server/plsql/runner.h"
#include "server/session/server_session.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

namespace {

class Checker {
 public:
  Checker(ServerSession& s, const std::vector<Token>& toks, bool stored) : s_(s), t_(toks), stored_(stored) {}

  void block(const Block& b, std::set<std::string> locals) {
    for (const auto& sub : b.subs) locals.insert(sub->name);
    for (const auto& d : b.decls) locals.insert(values::asciiUpperText(d.name));
    for (const auto& sub : b.subs)
      if (sub->body) {
        std::set<std::string> inner = locals;
        for (const auto& f : sub->formals) inner.insert(f.name);
        block(*sub->body, inner);
      }
    list(b.body, locals);
    for (const auto& h : b.handlers) list(h.body, locals);
  }

  std::vector<CompileError> errors;
  std::vector<ObjectInfo> uses;

 private:
  void error(const Token& t, const std::string& text, int number) {
    errors.push_back({t.line, t.column, text, number});
    errors.push_back({t.line, t.column, "PL/SQL: Statement ignored", 0});
  }

  std::vector<std::string> namesAt(size_t k, size_t end) const {
    std::vector<std::string> names;
    while (k < end && t_[k].isName()) {
      names.push_back(t_[k].text);
      ++k;
      if (k < end && t_[k].isOp(".")) ++k;
      else break;
    }
    return names;
  }

  void list(const std::vector<Statement>& statements, std::set<std::string>& locals) {
    for (const auto& st : statements) {
      if (st.kind == Statement::Unsupported && !stored_) throw unsupported(st, t_);
      if (st.block) block(*st.block, locals);
      std::set<std::string> inner = locals;
      if (!st.index.empty() && st.kind == Statement::Loop) inner.insert(st.index);
      for (const auto& [cond, body] : st.branches) list(body, inner);
      list(st.elseBody, locals);
      if (st.kind == Statement::Assign) assignment(st, locals);
      if (st.kind == Statement::Call) call(st, locals);
    }
  }

  void assignment(const Statement& st, const std::set<std::string>& locals) {
    const Token& t = t_[st.all.b];
    if (t.kind == TokenKind::Bind) return;
    auto names = namesAt(st.all.b, st.assignAt);
    if (names.empty() || locals.count(names[0])) return;
    if (names.size() >= 2) {
      auto pkg = s_.resolveObject({names[0]}, false);
      if (pkg && pkg->type == "PACKAGE") return;
      if (names.size() >= 3 && s_.resolveObject({names[0], names[1]}, false)) return;
    }
    error(t, "PLS-00201: identifier '" + names[0] + "' must be declared", 201);
  }

  void call(const Statement& st, const std::set<std::string>& locals) {
    auto names = namesAt(st.all.b, st.all.e);
    if (names.empty() || locals.count(names[0])) return;
    std::vector<std::string> builtin = names;
    if (builtin.size() == 3 && builtin[0] == "SYS") builtin.erase(builtin.begin());
    if (builtin.size() == 2 && packages::findProcedure(builtin[0], builtin[1])) return;
    const Token& t = t_[st.all.b];
    auto target = resolveStored(s_, names);
    if (!target) return error(t, "PLS-00201: identifier '" + dotted(names) + "' must be declared", 201);
    uses.push_back(target->unit);
    if (!target->member.empty() && !sourceOf(s_, target->unit, "PACKAGE").empty()) {
      Stmt p(s_.db(), "SELECT 1 FROM dd_procedure WHERE object_id = ?1 AND procedure_name = ?2");
      p.bind(1, target->unit.id).bind(2, target->member);
      if (!p.step()) {
        size_t k = st.all.b;
        while (k + 1 < st.all.e && !(t_[k].isName() && t_[k].text == target->member)) ++k;
        return error(t_[k], "PLS-00302: component '" + target->member + "' must be declared", 302);
      }
    }
    if (stored_) return;
    checkExecute(s_, target->unit, t);
    if (!usable(s_, target->unit))
      error(t, "PLS-00905: object " + target->unit.owner + "." + target->unit.name + " is invalid", 905);
  }

  ServerSession& s_;
  const std::vector<Token>& t_;
  bool stored_;
};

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
  Checker c(s, toks, stored);
  c.block(b, std::move(locals));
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

std::vector<CompileError> checkUnit(ServerSession& s, const std::string& owner, const std::string& type,
                                    const std::string& source, std::vector<ObjectInfo>* uses) {
  if (type != "PROCEDURE" && type != "FUNCTION" && type != "PACKAGE BODY") return {};
  // the unit's names are its owner's
  SessionContext& ctx = s.context();
  struct Schema {
    SessionContext& ctx;
    std::string saved;
    ~Schema() { ctx.currentSchema = saved; }
  } schema{ctx, ctx.currentSchema};
  ctx.currentSchema = owner;
  std::vector<Token> toks;
  std::shared_ptr<Block> unit;
  try {
    toks = sql::tokenize(source);
    unit = parseUnit(toks);
  } catch (const OraError& e) {
    return {syntaxError(e)};
  }
  std::set<std::string> locals;
  std::vector<CompileError> errors;
  if (type == "PACKAGE BODY") {
    // the PACKAGE part's names, and what it declares that the body must define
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
    if (!specSource.empty()) {
      try {
        auto specToks = sql::tokenize(specSource);
        auto spec = parseUnit(specToks);
        for (const auto& d : spec->decls) locals.insert(values::asciiUpperText(d.name));
        for (const auto& sub : spec->subs) {
          locals.insert(sub->name);
          bool defined = false;
          for (const auto& b : unit->subs)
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
  } else if (!unit->subs.empty()) {
    locals.insert(unit->subs[0]->name);
  }
  Checker c(s, toks, true);
  c.block(*unit, locals);
  errors.insert(errors.end(), c.errors.begin(), c.errors.end());
  if (uses) {
    *uses = c.uses;
    sqlObjects(s, toks, *uses);
  }
  return errors;
}

}  // namespace tarvik::server::plsql
