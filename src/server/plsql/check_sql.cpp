// Static SQL inside a stored unit as the compiler checks it: the unit's
// variables become binds and the statement is translated, not run, against
// the dictionary, so a missing table or column makes the unit INVALID.

#include <cstdint>

#include "server/plsql/check_block.h"
#include "server/plsql/runner.h"
#include "server/plsql/sql_names.h"
#include "server/session/rights.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

namespace {

// What the runner binds from a trigger's or handler's scope.
bool scopeWord(const Token& t) {
  return t.isIdent("INSERTING") || t.isIdent("UPDATING") || t.isIdent("DELETING") || t.isIdent("SQLCODE") ||
         t.isIdent("SQLERRM");
}

bool sqlStart(const Token& t) {
  return t.isIdent("SELECT") || t.isIdent("WITH") || t.isIdent("INSERT") || t.isIdent("UPDATE") ||
         t.isIdent("DELETE");
}

// The last name of `"A"."B": invalid identifier`.
std::string identifierOf(const std::string& message) {
  size_t close = message.rfind("\":");
  if (close == std::string::npos) return "";
  size_t open = message.rfind('"', close - 1);
  return open == std::string::npos ? "" : message.substr(open + 1, close - open - 1);
}

}  // namespace

// The statement's text with what the unit declares as binds: variables,
// record fields, elements, local functions, package variables, :NEW/:OLD;
// the INTO list of a SELECT and a RETURNING clause left out.
std::string Checker::sqlText(Range r, const std::vector<bool>& own, const Env& env, int& binds) const {
  const std::string& src = *source_;
  std::string text;
  auto bind = [&] { text += ":B" + std::to_string(++binds) + " "; };
  bool query = t_[r.b].isIdent("SELECT") || t_[r.b].isIdent("WITH");
  int depth = 0;
  for (size_t k = r.b; k < r.e; ++k) {
    const Token& t = t_[k];
    if (t.isOp("(")) ++depth;
    if (t.isOp(")")) --depth;
    if (depth == 0 && query && (t.isIdent("INTO") || t.isIdent("BULK"))) {
      while (k + 1 < r.e && !t_[k + 1].isIdent("FROM")) ++k;
      continue;
    }
    if (depth == 0 && !query && (t.isIdent("RETURNING") || t.isIdent("RETURN"))) break;
    if (t.isIdent("CURRENT") && k > r.b && t_[k - 1].isIdent("WHERE") && k + 2 < r.e && t_[k + 1].isIdent("OF")) {
      text += "ROWID = ";
      bind();
      k += 2;
      continue;
    }
    if (t.kind == TokenKind::Bind) {
      while (k + 2 < r.e && t_[k + 1].isOp(".") && t_[k + 2].isName()) k += 2;  // :NEW.COL
      bind();
      continue;
    }
    bool qualified = k > r.b && (t_[k - 1].isOp(".") || t_[k - 1].isOp("%"));
    if (t.isName() && !own[k - r.b] && !qualified) {
      size_t last = k;
      auto n = dottedAt(k, r.e, &last);
      auto it = env.find(n[0]);
      bool declared = (it != env.end() && it->second.cls != 'Y' && it->second.cls != 'E' && it->second.cls != 'L') ||
                      (n.size() == 1 && scopeWord(t));
      bool call = last + 1 < r.e && t_[last + 1].isOp("(");
      bool packaged = false;
      if (!declared && n.size() >= 2 && !call) {
        auto pkg = s_.resolveObject({n[0]}, false);
        packaged = pkg && pkg->type == "PACKAGE";
      }
      if (declared || packaged) {
        if (call) last = pastParens(t_, last + 1, r.e) - 1;  // t(i), f(x)
        else if (last + 2 < r.e && t_[last + 1].isOp("%") && t_[last + 2].isName()) last += 2;  // c%ROWCOUNT
        bind();
        k = last;
        continue;
      }
    }
    text += src.substr(t.begin, t.end - t.begin) + " ";
  }
  return text;
}

void Checker::staticSql(Range r, size_t start, const Env& env) {
  if (!source_ || r.empty() || reported_ || !sqlStart(t_[r.b])) return;
  for (size_t k = r.b; k + 2 < r.e; ++k)
    if (t_[k].isIdent("SET") && t_[k + 1].isIdent("ROW") && t_[k + 2].isOp("=")) return;  // a record's fields are the row
  begin(start, "PL/SQL: SQL Statement ignored");
  size_t missing = SIZE_MAX;
  std::vector<bool> own = sqlOwnNames(s_, t_, r, &missing);
  if (missing != SIZE_MAX) return fault(missing, "PL/SQL: ORA-00942: table or view does not exist", 942);
  int binds = 0;
  std::string text = sqlText(r, own, env, binds);
  std::vector<Param> params;
  for (int i = 1; i <= binds; ++i) params.push_back({"B" + std::to_string(i), Value::null(), ParamDirection::In});
  try {
    sql::Statement st = sql::parseStatement(text);
    sql::Translator tr(s_.binderCatalog(), &params, st.bindCount);
    tr.setSourceText(text);
    switch (st.kind) {
      case sql::StatementKind::Select: tr.translateQuery(*st.select); break;
      case sql::StatementKind::Insert: tr.translateInsert(st); break;
      case sql::StatementKind::Update: tr.translateUpdate(st); break;
      case sql::StatementKind::Delete: tr.translateDelete(st); break;
      default: break;
    }
  } catch (const OraError& e) {
    // only what the dictionary decides: a NULL bind may trip other checks
    // that the values of the call decide
    int code = e.code();
    if (code != 942 && code != 904 && code != 913 && code != 947 && code != 918) return;
    size_t at = r.b;
    if (code == 904) {
      std::string name = identifierOf(e.message());
      for (size_t k = r.b; k < r.e; ++k)
        if (t_[k].isName() && (t_[k].kind == TokenKind::QuotedIdent ? t_[k].text : values::asciiUpperText(t_[k].text)) == name) {
          at = k;
          break;
        }
    }
    std::string text = e.what();
    if (size_t nl = text.find('\n'); nl != std::string::npos) text.erase(nl);
    fault(at, "PL/SQL: " + text, code);
  }
}

}  // namespace tarvik::server::plsql
