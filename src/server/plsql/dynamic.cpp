#include <algorithm>
#include <cmath>

#include "server/plsql/runner.h"
#include "server/values/utf8.h"

// EXECUTE IMMEDIATE (INTO, BULK COLLECT INTO, USING with IN, OUT and IN
// OUT arguments) and FORALL.

namespace tarvik::server::plsql {

namespace {

bool clauseWord(const Token& t) {
  return t.isIdent("INTO") || t.isIdent("BULK") || t.isIdent("USING") || t.isIdent("RETURNING") || t.isIdent("RETURN");
}

}  // namespace

// The clauses of EXECUTE IMMEDIATE: the statement's text, the INTO targets and the USING arguments.
struct DynamicSql {
  struct Use {
    Range range;
    bool in = true, out = false;
  };
  Range text;
  std::vector<Range> into;
  bool bulk = false;
  std::vector<Use> uses;
};

// EXECUTE IMMEDIATE text [[BULK COLLECT] INTO targets] [USING [IN|OUT|IN OUT] arg, ...]
// [{RETURNING | RETURN} [BULK COLLECT] INTO targets]
DynamicSql Runner::dynamicSql(Range r) const {
  DynamicSql d;
  size_t b = r.b + 2;
  size_t k = b;
  for (int depth = 0; k < r.e; ++k) {
    if (toks_[k].isOp("(")) ++depth;
    if (toks_[k].isOp(")")) --depth;
    if (depth == 0 && clauseWord(toks_[k])) break;
  }
  d.text = {b, k};
  while (k < r.e) {
    size_t start = k;
    if (toks_[k].isIdent("RETURNING") || toks_[k].isIdent("RETURN")) ++k;
    if (toks_[k].isIdent("BULK")) {
      d.bulk = true;
      k += 2;
    }
    if (toks_[k].isIdent("INTO")) {
      size_t e = k + 1;
      while (e < r.e && !toks_[e].isIdent("USING") && !toks_[e].isIdent("RETURNING") && !toks_[e].isIdent("RETURN")) ++e;
      d.into = commaList({k + 1, e});
      bool returning = start != k && !toks_[start].isIdent("BULK");
      if (returning)  // the dynamic DML's RETURNING binds come after the USING ones, as OUT
        for (Range t : d.into) d.uses.push_back({t, false, true});
      if (returning) d.into.clear();
      k = e;
      continue;
    }
    if (toks_[k].isIdent("USING")) {
      size_t e = k + 1;
      while (e < r.e && !toks_[e].isIdent("RETURNING") && !toks_[e].isIdent("RETURN")) ++e;
      for (Range u : commaList({k + 1, e})) {
        DynamicSql::Use use{u};
        if (toks_[use.range.b].isIdent("IN")) ++use.range.b;
        if (toks_[use.range.b].isIdent("OUT")) {
          ++use.range.b;
          use.out = true;
          use.in = toks_[use.range.b - 2].isIdent("IN");
        }
        d.uses.push_back(use);
      }
      k = e;
      continue;
    }
    throw OraError(6550, at(toks_[k]) + "PLS-00103: Encountered the symbol \"" + toks_[k].text +
                             "\" when expecting one of the following:\n\n   ; into using returning");
  }
  return d;
}

void Runner::executeImmediate(Range r, Scope& scope) {
  DynamicSql d = dynamicSql(r);
  Variable text;
  evaluate(d.text, scope, text);
  std::vector<Param> params;
  for (const auto& u : d.uses) {
    Param p;
    p.direction = u.out ? (u.in ? ParamDirection::InOut : ParamDirection::Out) : ParamDirection::In;
    if (u.in) {
      Variable v;
      evaluate(u.range, scope, v);
      p.value = v.boolean ? Value::integer(*v.boolean) : v.value;
    }
    params.push_back(std::move(p));
  }
  std::string stmt = text.value.isNull() ? "" : text.value.raw();
  while (!stmt.empty() && (stmt.back() == ';' || std::isspace(static_cast<unsigned char>(stmt.back())))) {
    if (stmt.back() == ';' && values::asciiUpperText(stmt).find("END") != std::string::npos) break;
    stmt.pop_back();
  }
  auto c = sqlSession().executeNested(stmt, params);
  for (size_t i = 0; i < d.uses.size(); ++i)
    if (d.uses[i].out) {
      Variable v;
      v.value = params[i].value;
      assign(d.uses[i].range, scope, v);
    }
  if (d.into.empty()) {
    tSqlCursor = {true, c->rowsAffected(), {}};
    return;
  }
  std::vector<std::vector<Value>> rows;
  for (std::vector<Value> row; (d.bulk || rows.size() < 2) && c->fetch(row);) rows.push_back(row);
  tSqlCursor = {true, static_cast<int64_t>(rows.size()), {}};
  if (d.bulk) return bulkInto(d.into, c->columns(), rows, scope);
  if (rows.empty()) throw OraError(1403, "no data found");
  if (rows.size() > 1) throw OraError(1422, "exact fetch returns more than requested number of rows");
  intoTargets(d.into, c->columns(), rows[0], scope);
}

namespace {

int64_t forallInteger(const Variable& v) {
  if (v.value.isNull()) throw OraError(6502, "PL/SQL: numeric or value error");
  return static_cast<int64_t>(std::llround(v.value.toDouble()));
}

}  // namespace

struct Runner::ForallIndices {
  std::vector<int64_t> indices;
  int64_t first = 1, last = 0;  // lo .. hi, walked without a list of its own
  bool range = false;
};

// lo .. hi | INDICES OF t [BETWEEN a AND b] | VALUES OF t
Runner::ForallIndices Runner::forallIndices(Range r, Scope& scope) {
  ForallIndices f;
  if (!toks_[r.b].isIdent("INDICES") && !toks_[r.b].isIdent("VALUES")) {
    size_t dots = r.b;
    while (dots < r.e && !toks_[dots].isOp("..")) ++dots;
    Variable a, b;
    evaluate({r.b, dots}, scope, a);
    evaluate({dots + 1, r.e}, scope, b);
    f.first = forallInteger(a);
    f.last = forallInteger(b);
    f.range = true;
    return f;
  }
  bool values = toks_[r.b].isIdent("VALUES");
  size_t k = r.b + 2;
  size_t nameEnd = k;
  std::vector<std::string> names = dottedAt(nameEnd, r.e);
  Variable* t = names.empty() ? nullptr : findName(names, scope);
  if (!t || !t->coll)
    throw OraError(6550, at(toks_[k]) + "PLS-00201: identifier '" + toks_[k].text + "' must be declared");
  std::optional<int64_t> lo, hi;
  if (nameEnd < r.e && toks_[nameEnd].isIdent("BETWEEN")) {
    size_t andAt = nameEnd + 1;
    while (andAt < r.e && !toks_[andAt].isIdent("AND")) ++andAt;
    Variable a, b;
    evaluate({nameEnd + 1, andAt}, scope, a);
    evaluate({andAt + 1, r.e}, scope, b);
    lo = forallInteger(a);
    hi = forallInteger(b);
  }
  if (t->coll->initialized)
    for (const auto& [i, v] : t->coll->items) {
      if ((lo && i < *lo) || (hi && i > *hi)) continue;
      f.indices.push_back(values ? forallInteger(v) : i);
    }
  return f;
}

// FORALL i IN lo .. hi | INDICES OF t [BETWEEN a AND b] | VALUES OF t
// [SAVE EXCEPTIONS] dml: the statement once per index; SQL%ROWCOUNT is the
// sum, SQL%BULK_ROWCOUNT(i) each run's.
void Runner::forall(const Statement& st, Scope& scope) {
  Range r = st.low;
  bool save = false;
  if (r.e - r.b >= 2 && toks_[r.e - 2].isIdent("SAVE") && toks_[r.e - 1].isIdent("EXCEPTIONS")) {
    save = true;
    r.e -= 2;
  }
  ForallIndices f = forallIndices(r, scope);
  Scope inner;
  inner.parent = &scope;
  Variable& index = inner.vars[st.index];
  std::map<int64_t, int64_t> bulk;
  int64_t total = 0;
  std::vector<std::pair<int64_t, int>> failures;
  int64_t iteration = 0;
  bool more = f.range ? f.first <= f.last : !f.indices.empty();
  size_t n = 0;
  while (more) {
    int64_t i = 0;
    if (f.range) {
      i = f.first;
      more = f.first < f.last;  // never steps past the last index, even at the end of the 64-bit range
      if (more) ++f.first;
    } else {
      i = f.indices[n++];
      more = n < f.indices.size();
    }
    ++iteration;
    index = Variable{};
    index.value = Value::integer(i);
    try {
      if (toks_[st.all.b].isIdent("EXECUTE")) executeImmediate(st.all, inner);
      else sqlStatement(st.all, inner);
    } catch (const OraError& e) {
      if (!save) throw;
      failures.push_back({iteration, e.code()});
      tSqlCursor.rowCount = 0;
    }
    bulk[i] += tSqlCursor.rowCount;
    total += tSqlCursor.rowCount;
  }
  bool failed = !failures.empty();
  tSqlCursor = {true, total, std::move(bulk), std::move(failures)};
  if (failed) throw OraError(24381, "error(s) in array DML");
}

}  // namespace tarvik::server::plsql
