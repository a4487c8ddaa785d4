// Deep statements in SQLite SQL: the texts a statement is written in, and
// the parts that move out of a text when it nests too deep (generator.h,
// Region). An inline view becomes a WITH item at the top of its text; an
// expression (a scalar subquery, EXISTS, IN, a nesting of calls) becomes a
// statement of its own, which ORA_SUBQUERY runs for each row with the
// values it reads from the text around it as parameters.

#include "server/engine/sqlite_util.h"
#include "server/sql/generator.h"

namespace tarvik::server::sql {

namespace {

// Units of nesting a text takes before its parts move out: SQLite's parser
// stack holds about a hundred entries, a query level takes some six, a call
// some three (see Generator::expr and Generator::query for the units).
constexpr int kDeep = 12;
// Values a statement of its own may read from around it (SQLite's limit on
// a call's arguments, less the text).
constexpr size_t kMaxParams = 120;

}  // namespace

Generator::Query Generator::select(BoundSelect& s) {
  RootRegion root(*this);
  Query q = query(s);
  std::string with = root.with();
  if (!with.empty()) q = {with + q.sql, false};
  return q;
}

std::string Generator::expr(const BoundExpr& e) {
  RootRegion root(*this);
  bool nests = !e.args.empty() || e.select;
  if (nests && deep() && detachable(e)) return detached(e);
  ++nest_;
  struct Leave {
    int& n;
    ~Leave() { --n; }
  } leave{nest_};
  return node(e);
}

std::string Generator::withClause(const Region& r) const {
  std::string sql;
  for (const auto& c : r.ctes)
    if (!c.inPlace) sql += std::string(sql.empty() ? "WITH " : ", ") + quoteIdent(c.name) + " AS (" + c.body + ")";
  return sql.empty() ? sql : sql + " ";
}

bool Generator::deep() const { return nest_ >= kDeep; }

Generator::Region* Generator::homeOf(const BoundSource* s) {
  Region* r = region_;
  for (; r->parent; r = r->parent)
    if (r->sources.count(s)) return r;
  return r;
}

// `sql`, valid in the text `home` (this one or one around it), as this text
// spells it: itself, or a parameter whose value the enclosing text gives.
std::string Generator::import(const std::string& sql, Region* home) { return importInto(region_, sql, home); }

std::string Generator::importInto(Region* r, const std::string& sql, Region* home) {
  if (!r || r == home) return sql;
  std::string outer = importInto(r->parent, sql, home);
  auto [it, added] = r->paramOf.emplace(outer, r->params.size() + 1);
  if (added) r->params.push_back(outer);
  return "?" + std::to_string(it->second);
}

// The statement's bind `index` (from 0) as this text spells it.
std::string Generator::bindSql(int index) {
  Region* root = region_;
  while (root && root->parent) root = root->parent;
  return import("?" + std::to_string(index + 1), root);
}

std::string Generator::sourceSql(const BoundSource& s, const std::string& sql) {
  if (!region_ || !region_->parent) return sql;
  return import(sql, homeOf(&s));
}

// SQL written for the text `from` with its parameters (?k) spelled as this
// text spells their values.
std::string Generator::rebind(const std::string& sql, Region* from) {
  std::string out;
  for (size_t i = 0; i < sql.size();) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      size_t end = i + 1;
      while (end < sql.size() && sql[end] != c) ++end;
      out.append(sql, i, end + 1 - i);
      i = end + 1;
      continue;
    }
    if (c != '?') {
      out += c;
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
    size_t k = std::stoul(sql.substr(i + 1, end - i - 1));
    out += from->parent ? import(from->params[k - 1], from->parent) : import(sql.substr(i, end - i), from);
    i = end;
  }
  return out;
}

// A WITH item this text reads: when an enclosing text defines it, its
// definition (and those before it, which it may read) come here too.
void Generator::needCte(const std::string& name) {
  auto has = [&](const Region& r) {
    for (const auto& c : r.ctes)
      if (c.name == name) return true;
    return false;
  };
  if (!region_->parent || has(*region_)) return;
  for (Region* r = region_->parent; r; r = r->parent) {
    if (!has(*r)) continue;
    for (const auto& c : r->ctes) {
      if (c.inPlace) continue;
      bool present = false;
      for (const auto& mine : region_->ctes) present = present || mine.name == c.name;
      if (!present) region_->ctes.push_back({c.name, rebind(c.body, r), false});
      if (c.name == name) break;
    }
    return;
  }
}

// Whether `e` may run as a statement of its own: nothing in it belongs to
// the rows of its own query as a whole (aggregates, analytic functions,
// ROWNUM) or to a tree walk.
bool Generator::detachable(const BoundExpr& e) const {
  switch (e.kind) {
    case BoundKind::Pseudo:
      if (e.pseudo == Pseudo::Rownum) return false;
      break;
    case BoundKind::Level:
    case BoundKind::IsCycle:
    case BoundKind::Path:
    case BoundKind::GroupingKey:
    case BoundKind::Grouping:
    case BoundKind::Prior: return false;
    case BoundKind::Function:
      if (e.form == FunctionForm::Analytic || e.form == FunctionForm::Count || e.form == FunctionForm::MinMax ||
          e.form == FunctionForm::Sum || e.form == FunctionForm::Variance)
        return false;
      break;
    default: break;
  }
  for (const auto& a : e.args)
    if (!detachable(*a)) return false;
  return true;
}

std::string Generator::detached(const BoundExpr& e) {
  Region r;
  r.parent = region_;
  Region* saved = region_;
  int savedNest = nest_;
  region_ = &r;
  nest_ = 1;
  std::string body;
  try {
    body = node(e);
  } catch (...) {
    region_ = saved;
    nest_ = savedNest;
    throw;
  }
  region_ = saved;
  nest_ = savedNest;
  if (r.params.size() > kMaxParams)
    throw OraError(3095, "expression level is too deep, maximum " + std::to_string(kMaxParams));
  std::string call = "ORA_SUBQUERY(" + quoteLiteral(withClause(r) + "SELECT " + body);
  for (const auto& p : r.params) call += ", " + p;
  return call + ")";
}

// An inline view as a WITH item of this text: its name.
std::string Generator::hoisted(BoundSelect& s) {
  std::string name = "v$" + std::to_string(++views_);
  int saved = nest_;
  nest_ = 2;
  std::string body;
  try {
    body = query(s).sql;
  } catch (...) {
    nest_ = saved;
    throw;
  }
  nest_ = saved;
  region_->ctes.push_back({name, body, false});
  return name;
}

}  // namespace tarvik::server::sql
