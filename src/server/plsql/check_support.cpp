#include "server/plsql/check_support.h"

#include <set>

#include "server/plsql/expr.h"
#include "server/plsql/runner.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

namespace {

bool scalar(char c) { return c == 'B' || c == 'N' || c == 'C' || c == 'D'; }

std::string nameOf(const Token& t) { return t.kind == TokenKind::QuotedIdent ? t.text : values::asciiUpperText(t.text); }

char classOf(const Expr& e, const Env& env) {
  switch (e.kind) {
    case Expr::Literal:
      if (e.truth >= 0) return 'B';
      if (e.value.isNull()) return 'U';
      return e.value.kind() == Value::Kind::Number ? 'N' : e.value.kind() == Value::Kind::Text ? 'C' : 'U';
    case Expr::Name: {
      if (e.names.size() != 1) return 'U';
      auto it = env.find(e.names[0]);
      return it == env.end() || it->second.cls == 'S' || it->second.cls == 'E' || it->second.cls == 'Y' ||
                     it->second.cls == 'Z'
                 ? 'U'
                 : it->second.cls;
    }
    case Expr::Attr: return e.op == "ROWCOUNT" ? 'N' : e.op == "FOUND" || e.op == "NOTFOUND" || e.op == "ISOPEN" ? 'B' : 'U';
    case Expr::Neg: return classOf(*e.kids[0], env) == 'N' ? 'N' : 'U';
    case Expr::Arith: return classOf(*e.kids[0], env) == 'N' && classOf(*e.kids[1], env) == 'N' ? 'N' : 'U';
    case Expr::Concat: return 'C';
    case Expr::Compare:
    case Expr::And:
    case Expr::Or:
    case Expr::Not:
    case Expr::IsNull:
    case Expr::Between:
    case Expr::In: return 'B';
    case Expr::Sql: return e.truth == 1 ? 'B' : 'U';
    case Expr::Bind:
    case Expr::Call: return 'U';
  }
  return 'U';
}

char typeClassAt(const Tokens& t, Range r, const Env& env, int depth) {
  if (r.empty() || depth > 20) return 'U';
  for (size_t k = r.b; k + 1 < r.e; ++k)
    if (t[k].isOp("%")) {
      if (t[k + 1].isIdent("ROWTYPE")) return 'R';
      if (k == r.b + 1 && t[r.b].isName()) {
        auto it = env.find(nameOf(t[r.b]));
        if (it != env.end() && it->second.cls != 'S' && it->second.cls != 'E' && it->second.cls != 'Z') return it->second.cls;
      }
      return 'U';
    }
  std::string w = nameOf(t[r.b]);
  if (r.e - r.b == 1 || !t[r.b + 1].isOp(".")) {
    auto it = env.find(w);
    if (it != env.end() && it->second.cls == 'Y' && it->second.decl) {
      Range def = it->second.decl->type;
      if (def.empty()) return 'U';
      const Token& first = t[def.b];
      if (first.isIdent("RECORD")) return 'R';
      if (first.isIdent("TABLE") || first.isIdent("VARRAY") || first.isIdent("VARYING")) return 'T';
      if (first.isIdent("REF")) return 'X';
      return typeClassAt(t, def, env, depth + 1);
    }
  }
  if (w == "SYS_REFCURSOR") return 'X';
  char c = typeClassOf(w);
  return c == 'O' ? 'U' : c;
}

}  // namespace

char typeClass(const Tokens& t, Range r, const Env& env) { return typeClassAt(t, r, env, 0); }

char expressionClass(const Tokens& t, Range r, const Env& env) {
  if (r.empty()) return 'U';
  auto e = readExpression(t, r, [](size_t) { return SIZE_MAX; });
  return classOf(*e, env);
}

bool classesClash(char want, char have) {
  if (want == 'U' || have == 'U' || want == have) return false;
  if (scalar(want) && scalar(have)) return want == 'B' || have == 'B' || (want != 'C' && have != 'C');
  return scalar(want) || scalar(have) || want == 'R' || want == 'T' || have == 'R' || have == 'T';
}

size_t pastParens(const Tokens& t, size_t open, size_t end) {
  int depth = 0;
  for (size_t k = open; k < end; ++k) {
    if (t[k].isOp("(")) ++depth;
    if (t[k].isOp(")") && --depth == 0) return k + 1;
  }
  return end;
}

std::vector<Actual> actualsOf(const Tokens& t, size_t open, size_t end, const Env& env) {
  std::vector<Actual> out;
  if (open >= end || !t[open].isOp("(")) return out;
  size_t close = pastParens(t, open, end) - 1;
  if (close == open + 1) return out;
  size_t from = open + 1;
  int depth = 0;
  for (size_t k = open + 1; k <= close; ++k) {
    if (t[k].isOp("(")) ++depth;
    if (t[k].isOp(")")) --depth;
    if (k == close || (depth == 0 && t[k].isOp(","))) {
      Actual a;
      a.r = {from, k};
      if (k - from >= 2 && t[from].isName() && t[from + 1].isOp("=>")) {
        a.name = nameOf(t[from]);
        a.r.b = from + 2;
      }
      a.cls = expressionClass(t, a.r, env);
      out.push_back(a);
      from = k + 1;
    }
  }
  return out;
}

bool fits(const std::vector<FormalSig>& formals, const std::vector<Actual>& actuals) {
  std::vector<bool> filled(formals.size(), false);
  size_t position = 0;
  for (const auto& a : actuals) {
    size_t i = position;
    if (a.name.empty()) {
      if (position >= formals.size()) return false;
      ++position;
    } else {
      for (i = 0; i < formals.size() && formals[i].name != a.name; ++i) {
      }
      if (i == formals.size() || filled[i]) return false;
    }
    filled[i] = true;
    char want = formals[i].cls, have = a.cls;
    if (scalar(want) && scalar(have) && (want == 'B') != (have == 'B')) return false;
  }
  for (size_t i = 0; i < formals.size(); ++i)
    if (!filled[i] && !formals[i].optional) return false;
  return true;
}

std::vector<FormalSig> signatureOf(const Tokens& t, const SubprogramDef& d, const Env& env) {
  std::vector<FormalSig> out;
  for (const auto& f : d.formals) out.push_back({f.name, !f.def.empty(), typeClass(t, f.typeRange, env)});
  return out;
}

bool selectListNames(const Tokens& t, Range select, std::vector<std::pair<std::string, size_t>>& out) {
  size_t k = select.b;
  if (k >= select.e || !t[k].isIdent("SELECT")) return false;
  ++k;
  if (k < select.e && (t[k].isIdent("DISTINCT") || t[k].isIdent("UNIQUE") || t[k].isIdent("ALL"))) ++k;
  size_t from = k;
  int depth = 0;
  for (; k <= select.e; ++k) {
    bool last = k == select.e || (depth == 0 && t[k].isIdent("FROM"));
    if (k < select.e && t[k].isOp("(")) ++depth;
    if (k < select.e && t[k].isOp(")")) --depth;
    if (!last && !(depth == 0 && t[k].isOp(","))) continue;
    size_t n = k - from;
    if (n == 0) return false;
    const Token& end = t[k - 1];
    if (end.isOp("*")) return false;  // t.* or *: the names are the table's
    bool chain = true;  // a (dotted) name: the column's own name
    for (size_t j = from; j < k; ++j) chain = chain && ((j - from) % 2 == 0 ? t[j].isName() : t[j].isOp("."));
    std::string name;
    if (chain && n % 2 == 1) {
      name = nameOf(end);
    } else if (n >= 2 && end.isName() && !end.isIdent("END") &&
               (t[k - 2].isIdent("AS") || t[k - 2].kind != TokenKind::Op || t[k - 2].isOp(")"))) {
      name = nameOf(end);
    } else {
      for (size_t j = from; j < k; ++j) name += t[j].kind == TokenKind::String ? "'" + t[j].text + "'" : t[j].text;
    }
    out.emplace_back(name, from);
    if (last) return true;
    from = k + 1;
  }
  return true;
}

std::optional<size_t> duplicateColumn(const Tokens& t, Range select) {
  std::vector<std::pair<std::string, size_t>> names;
  selectListNames(t, select, names);  // the items before a "*" still count
  std::set<std::string> seen;
  for (const auto& [name, at] : names)
    if (!seen.insert(name).second) return at;
  return std::nullopt;
}

}  // namespace tarvik::server::plsql
