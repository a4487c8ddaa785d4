#include "server/plsql/runner.h"
#include "server/values/utf8.h"
#include "server/values/whole_number.h"

// Explicit cursors (with parameters), cursor variables (REF CURSOR,
// SYS_REFCURSOR) opened for a static or dynamic query, FETCH, CLOSE,
// cursor attributes and cursor FOR loops.

namespace tarvik::server::plsql {

namespace {

[[noreturn]] void invalidCursor() { throw OraError(1001, "invalid cursor"); }

void setAttribute(Variable& v, std::optional<bool> truth) {
  v = Variable{};
  v.boolean = truth;
  if (truth) v.value = Value::integer(*truth ? 1 : 0);
}

// A query ending in FOR UPDATE [OF ...] [NOWAIT | WAIT n | SKIP LOCKED].
bool forUpdate(const std::vector<Token>& toks, Range query) {
  int depth = 0;
  for (size_t k = query.b; k + 1 < query.e; ++k) {
    if (toks[k].isOp("(")) ++depth;
    if (toks[k].isOp(")")) --depth;
    if (depth == 0 && toks[k].isIdent("FOR") && toks[k + 1].isIdent("UPDATE")) return true;
  }
  return false;
}

bool isQueryStart(const Token& a, const Token& b) {
  return a.isIdent("SELECT") || a.isIdent("WITH") || (a.isOp("(") && (b.isIdent("SELECT") || b.isIdent("WITH")));
}

}  // namespace

void Runner::cursorAttribute(const Expr& e, Scope& scope, Variable& v) {
  const std::string& attr = e.op;
  if (e.names.size() == 1 && e.names[0] == "SQL" && !scope.find("SQL")) {
    const ImplicitCursor& c = tSqlCursor;
    if (attr == "ISOPEN") return setAttribute(v, false);
    if (attr == "BULK_ROWCOUNT" && !e.args.empty()) {
      Variable i;
      evaluate({e.args.b + 1, e.args.e - 1}, scope, i);
      auto it = i.value.isNull() ? c.bulk.end() : c.bulk.find(values::wholeNumber<int64_t>(i.value.toDouble()));
      if (it == c.bulk.end()) throw OraError(1403, "no data found");
      v = Variable{};
      v.value = Value::integer(it->second);
      return;
    }
    if (attr == "BULK_EXCEPTIONS") return bulkException(e, scope, v);
    if (attr == "ROWCOUNT") {
      v = Variable{};
      if (c.used) v.value = Value::integer(c.rowCount);
      return;
    }
    std::optional<bool> found;
    if (c.used) found = c.rowCount > 0;
    if (attr == "FOUND") return setAttribute(v, found);
    if (attr == "NOTFOUND") return setAttribute(v, found ? std::optional<bool>(!*found) : std::nullopt);
  } else if (Variable* x = findName(e.names, scope); x && x->cursor) {
    const CursorState& c = *x->cursor;
    if (attr == "ISOPEN") return setAttribute(v, c.isOpen);
    if (!c.isOpen) invalidCursor();
    if (attr == "ROWCOUNT") {
      v = Variable{};
      v.value = Value::integer(c.rowCount);
      return;
    }
    if (attr == "FOUND") return setAttribute(v, c.found);
    if (attr == "NOTFOUND") return setAttribute(v, c.found ? std::optional<bool>(!*c.found) : std::nullopt);
  } else {
    const Token& t = toks_[e.range.b];
    throw OraError(6550, at(t) + "PLS-00201: identifier '" + e.names[0] + "' must be declared\nORA-06550: " + at(t) +
                             "PL/SQL: Statement ignored");
  }
  const Token& t = toks_[e.range.b];
  throw OraError(6550, at(t) + "PLS-00208: identifier '" + attr + "' is not a legal cursor attribute");
}

// SQL%BULK_EXCEPTIONS.COUNT, SQL%BULK_EXCEPTIONS(i).ERROR_INDEX and .ERROR_CODE.
void Runner::bulkException(const Expr& e, Scope& scope, Variable& v) {
  const auto& failures = tSqlCursor.exceptions;
  const Token& t = toks_[e.range.b];
  v = Variable{};
  if (e.args.empty()) {
    if (e.fields.size() != 1 || e.fields[0] != "COUNT")
      throw OraError(6550, at(t) + "PLS-00302: component '" + (e.fields.empty() ? "BULK_EXCEPTIONS" : e.fields[0]) +
                               "' must be declared");
    v.value = Value::integer(static_cast<int64_t>(failures.size()));
    return;
  }
  if (e.fields.size() != 1 || (e.fields[0] != "ERROR_INDEX" && e.fields[0] != "ERROR_CODE"))
    throw OraError(6550, at(t) + "PLS-00302: component '" + (e.fields.empty() ? "BULK_EXCEPTIONS" : e.fields[0]) +
                             "' must be declared");
  Variable i;
  evaluate({e.args.b + 1, e.args.e - 1}, scope, i);
  int64_t n = i.value.isNull() ? 0 : values::wholeNumber<int64_t>(i.value.toDouble());
  if (n < 1 || n > static_cast<int64_t>(failures.size())) throw OraError(1403, "no data found");
  const auto& f = failures[static_cast<size_t>(n - 1)];
  v.value = Value::integer(e.fields[0] == "ERROR_INDEX" ? f.first : f.second);
}

CursorState& Runner::cursorVariable(size_t& k, size_t end, Scope& scope, Variable** var) {
  size_t from = k;
  std::vector<std::string> names = dottedAt(k, end);
  Variable* x = names.empty() ? nullptr : findName(names, scope);
  if (!x || !x->cursor) {
    const Token& t = toks_[from];
    throw OraError(6550, at(t) + "PLS-00201: identifier '" + (names.empty() ? t.text : dotted(names)) +
                             "' must be declared\nORA-06550: " + at(t) + "PL/SQL: Statement ignored");
  }
  if (var) *var = x;
  return *x->cursor;
}

void Runner::openQuery(CursorState& c, Range query, Scope& scope) {
  if (c.rows) c.rows->close();
  std::vector<Param> params;
  std::string sql = rewrite(query, scope, params);
  c.rows = sqlSession().executeNested(sql, params);
  c.columns = c.rows->columns();
  c.isOpen = true;
  c.rowCount = 0;
  c.found.reset();
  c.forUpdate = forUpdate(toks_, query);
  c.transaction = sqlSession().transactionsEnded();
  c.current.reset();
}

// OPEN c[(args)] of an explicit cursor: the arguments fill its parameters
// (by position or name, defaults for the rest), then its query runs in
// the scope it was declared in.
void Runner::openExplicit(Variable& cursor, Range args, Scope& scope) {
  const CursorDef& def = *cursor.cursorDef;
  if (cursor.cursor->isOpen) throw OraError(6511, "PL/SQL: cursor already open");
  Scope params;
  params.parent = def.scope;
  auto actuals = arguments(args);
  const auto& formals = def.decl->params;
  size_t positional = 0;
  for (const auto& f : formals) params.vars[f.name] = Variable{};
  std::vector<bool> given(formals.size(), false);
  for (const auto& [name, range] : actuals) {
    size_t i = positional;
    if (!name.empty()) {
      for (i = 0; i < formals.size() && formals[i].name != name; ++i) {
      }
    } else {
      ++positional;
    }
    if (i >= formals.size()) wrongArguments(toks_[args.b > 0 ? args.b - 1 : 0], def.decl->name);
    evaluate(range, scope, params.vars[formals[i].name]);
    given[i] = true;
  }
  for (size_t i = 0; i < formals.size(); ++i)
    if (!given[i]) {
      if (formals[i].def.empty()) wrongArguments(toks_[args.b > 0 ? args.b - 1 : 0], def.decl->name);
      def.runner->evaluate(formals[i].def, params, params.vars[formals[i].name]);
    }
  def.runner->openQuery(*cursor.cursor, def.decl->type, params);
}

void Runner::openStatement(const Statement& st, Scope& scope) {
  size_t k = st.all.b + 1;
  if (toks_[k].kind == TokenKind::Bind) {
    // OPEN :bind FOR ...: a cursor handed to the client
    Variable host;
    host.cursor = std::make_shared<CursorState>();
    openFor(*host.cursor, k + 1, st.all.e, scope);
    assign({k, k + 1}, scope, host);
    return;
  }
  Variable* var = nullptr;
  CursorState& c = cursorVariable(k, st.all.e, scope, &var);
  if (k < st.all.e && toks_[k].isIdent("FOR")) return openFor(c, k, st.all.e, scope);
  if (!var->cursorDef) {
    const Token& t = toks_[st.all.b];
    throw OraError(6550, at(t) + "PLS-00103: Encountered the symbol \";\" when expecting one of the following:\n\n   for");
  }
  openExplicit(*var, {k, st.all.e}, scope);
}

// FOR <select> or FOR <text> [USING args] from the FOR at `k` to `end`.
void Runner::openFor(CursorState& c, size_t k, size_t end, Scope& scope) {
  if (k >= end || !toks_[k].isIdent("FOR"))
    throw OraError(6550, at(toks_[std::min(k, end)]) + "PLS-00103: Encountered the symbol \"" + toks_[std::min(k, end)].text +
                             "\" when expecting one of the following:\n\n   for");
  ++k;
  if (k < end && isQueryStart(toks_[k], toks_[std::min(k + 1, end)])) return openQuery(c, {k, end}, scope);
  // the text is run as it stands, the arguments bind its placeholders by position
  size_t usingAt = end;
  for (size_t j = k; j < end; ++j)
    if (toks_[j].isIdent("USING")) {
      usingAt = j;
      break;
    }
  Variable text;
  evaluate({k, usingAt}, scope, text);
  std::vector<Param> params;
  if (usingAt < end)
    for (Range r : commaList({usingAt + 1, end})) {
      Variable v;
      if (toks_[r.b].isIdent("IN")) ++r.b;
      evaluate(r, scope, v);
      params.push_back({"", v.value, ParamDirection::In});
    }
  if (c.rows) c.rows->close();
  c.rows = sqlSession().executeNested(text.value.raw(), params);
  c.columns = c.rows->columns();
  c.isOpen = true;
  c.rowCount = 0;
  c.found.reset();
  c.forUpdate = false;
  c.current.reset();
}

bool Runner::fetchRow(CursorState& c, std::vector<Value>& row) {
  if (!c.isOpen) invalidCursor();
  // the locks of a FOR UPDATE cursor went with its transaction
  if (c.forUpdate && c.transaction != sqlSession().transactionsEnded())
    throw OraError(1002, "fetch out of sequence");
  bool got = c.rows->fetch(row);
  if (got) ++c.rowCount;
  c.found = got;
  if (c.forUpdate) {
    if (got) c.current = c.rows->rowid();
    else c.current.reset();
  }
  return got;
}

// WHERE CURRENT OF c: the row c fetched last, which its FOR UPDATE locked.
Value Runner::currentOf(size_t nameAt, Scope& scope) {
  size_t k = nameAt;
  Variable* var = nullptr;
  CursorState& c = cursorVariable(k, k + 1, scope, &var);
  const Token& t = toks_[nameAt];
  bool declaredForUpdate = var->cursorDef && forUpdate(var->cursorDef->runner->toks_, var->cursorDef->decl->type);
  if (!declaredForUpdate && !c.forUpdate)
    throw OraError(6550, at(t) + "PLS-00404: cursor '" + values::asciiUpperText(t.text) +
                             "' must be declared with FOR UPDATE to use with CURRENT OF");
  if (!c.isOpen) invalidCursor();
  if (!c.current) throw OraError(1403, "no data found");
  if (c.current->empty()) throw OraError(1410, "invalid ROWID");
  return Value::text(*c.current);
}

// FETCH c INTO targets | record
void Runner::fetchStatement(const Statement& st, Scope& scope) {
  size_t k = st.all.b + 1;
  CursorState& c = cursorVariable(k, st.all.e, scope);
  bool bulk = k + 1 < st.all.e && toks_[k].isIdent("BULK") && toks_[k + 1].isIdent("COLLECT");
  if (bulk) k += 2;
  if (k >= st.all.e || !toks_[k].isIdent("INTO"))
    throw OraError(6550, at(toks_[std::min(k, st.all.e)]) +
                             "PLS-00103: Encountered the symbol \";\" when expecting one of the following:\n\n   into bulk");
  size_t end = st.all.e;
  int64_t limit = -1;
  if (bulk)
    for (size_t j = k; j < st.all.e; ++j)
      if (toks_[j].isIdent("LIMIT")) {
        Variable n;
        evaluate({j + 1, st.all.e}, scope, n);
        if (n.value.isNull() || n.value.toDouble() < 1) throw OraError(6502, "PL/SQL: numeric or value error");
        limit = values::wholeNumber<int64_t>(n.value.toDouble());
        end = j;
        break;
      }
  std::vector<Range> targets = commaList({k + 1, end});
  if (bulk) {
    // up to LIMIT rows (all without one); %NOTFOUND once the rows run out
    std::vector<std::vector<Value>> rows;
    std::vector<Value> row;
    while ((limit < 0 || static_cast<int64_t>(rows.size()) < limit) && fetchRow(c, row)) rows.push_back(row);
    return bulkInto(targets, c.columns, rows, scope);
  }
  std::vector<Value> row;
  if (!fetchRow(c, row)) return;
  intoTargets(targets, c.columns, row, scope);
}

void Runner::closeStatement(const Statement& st, Scope& scope) {
  size_t k = st.all.b + 1;
  CursorState& c = cursorVariable(k, st.all.e, scope);
  if (!c.isOpen) invalidCursor();
  if (c.rows) c.rows->close();
  c.rows.reset();
  c.isOpen = false;
}

// FOR r IN c[(args)] LOOP or FOR r IN (SELECT ...) LOOP: r is a record of
// the query's columns; the cursor closes however the loop ends.
void Runner::cursorLoop(const Statement& st, Scope& scope) {
  const auto& body = st.branches.front().second;
  CursorState inlineCursor;
  CursorState* c = &inlineCursor;
  Range r = st.low;
  if (toks_[r.b].isOp("(") && isQueryStart(toks_[r.b + 1], toks_[r.b + 1])) {
    openQuery(inlineCursor, {r.b + 1, r.e - 1}, scope);
  } else {
    size_t k = r.b;
    Variable* var = nullptr;
    c = &cursorVariable(k, r.e, scope, &var);
    if (!var->cursorDef) {
      const Token& t = toks_[r.b];
      throw OraError(6550, at(t) + "PLS-00221: '" + t.text + "' is not a procedure or is undefined");
    }
    openExplicit(*var, {k, r.e}, scope);
  }
  struct Closer {
    CursorState* c;
    ~Closer() {
      if (c->rows) c->rows->close();
      c->rows.reset();
      c->isOpen = false;
    }
  } closer{c};
  Scope inner;
  inner.parent = &scope;
  Variable& index = inner.vars[st.index];
  index.record = Boxed<Record>(std::make_unique<Record>(rowShape(c->columns)));
  std::vector<Value> row;
  while (fetchRow(*c, row)) {
    checkCancel();
    Record& rec = *index.record;
    for (size_t i = 0; i < row.size() && i < rec.fields.size(); ++i) {
      rec.fields[i].value = std::move(row[i]);
      rec.fields[i].boolean.reset();
    }
    if (!iteration(st, body, inner)) return;
  }
}

}  // namespace tarvik::server::plsql
