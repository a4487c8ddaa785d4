#include "server/plsql/pipelined.h"
#include "server/plsql/runner.h"

#include <algorithm>
#include <cmath>

#include "server/values/utf8.h"

namespace tarvik::server::plsql {

void Runner::statements(const std::vector<Statement>& list, Scope& scope) {
  size_t i = 0;
  for (;;) {
    try {
      for (; i < list.size(); ++i) statement(list[i], scope);
      return;
    } catch (const GotoSignal& g) {
      // a GOTO lands on a label of this list or of one around it
      size_t k = 0;
      while (k < list.size() && std::find(list[k].labels.begin(), list[k].labels.end(), g.label) == list[k].labels.end()) ++k;
      if (k == list.size()) throw;
      i = k;
    }
  }
}

void Runner::statement(const Statement& st, Scope& scope) {
  if (CallFrame* f = tTop) {
    // the frame's place; an observer hears of each new line (and of a
    // statement coming round again in a loop)
    bool newLine = tObserver && (!f->statement || f->statement->line != st.line || f->statement == &st);
    f->statement = &st;
    f->scope = &scope;
    if (newLine) notify(Observer::Event::Line);
  }
  switch (st.kind) {
    case Statement::Null: return;
    case Statement::Commit:
      noDmlInQuery(st.line);
      return sqlSession().commitWork();
    case Statement::Rollback: return rollbackStatement(st);
    case Statement::Nested: return run(*st.block, &scope);
    case Statement::Return: {
      if (st.all.e - st.all.b > 1) {
        Variable v;
        evaluate({st.all.b + 1, st.all.e}, scope, v);
        throw ReturnSignal{v};
      }
      throw ReturnSignal{};
    }
    case Statement::If:
      for (const auto& [cond, body] : st.branches)
        if (condition(cond, scope)) return statements(body, scope);
      return statements(st.elseBody, scope);
    case Statement::Loop: return st.cursorLoop ? cursorLoop(st, scope) : loop(st, scope);
    case Statement::Open: return openStatement(st, scope);
    case Statement::Fetch: return fetchStatement(st, scope);
    case Statement::Close: return closeStatement(st, scope);
    case Statement::Case: return caseStatement(st, scope);
    case Statement::Unsupported: throw unsupported(st, toks_);
    case Statement::Pipe: {
      Pipe* pipe = Pipe::current();
      if (!pipe)
        throw OraError(6550, at(toks_[st.all.b]) + "PLS-00629: PIPE statement cannot be used in non-pipelined functions");
      Variable v;
      evaluate({st.all.b + 3, st.all.e - 1}, scope, v);
      return pipe->send(v);
    }
    case Statement::Exit:
      if (st.when.empty() || condition(st.when, scope)) throw ExitSignal{st.index};
      return;
    case Statement::Continue:
      if (st.when.empty() || condition(st.when, scope)) throw ContinueSignal{st.index};
      return;
    case Statement::Goto: throw GotoSignal{st.index};
    case Statement::Forall: return forall(st, scope);
    case Statement::Assign: {
      Variable v;
      evaluate({st.assignAt + 1, st.all.e}, scope, v);
      assign({st.all.b, st.assignAt}, scope, v);
      return;
    }
    case Statement::Sql: return sqlStatement(st.all, scope);
    case Statement::ExecImmediate: return executeImmediate(st.all, scope);
    case Statement::Raise: return raiseStatement(st, scope);
    case Statement::RaiseError: return raiseApplicationError(st, scope);
    case Statement::Call: return call(st.all, scope);
  }
}

void Runner::rollbackStatement(const Statement& st) {
  noDmlInQuery(st.line);
  if (st.all.e - st.all.b > 1) {
    // ROLLBACK TO [SAVEPOINT] name
    std::vector<Param> none;
    sqlSession().executeNested(text_.substr(toks_[st.all.b].begin, toks_[st.all.e - 1].end - toks_[st.all.b].begin), none);
    return;
  }
  sqlSession().rollbackWork();
}

// RAISE [name]: a predefined exception, one bound to an error number, a user's exception, or the one being handled.
void Runner::raiseStatement(const Statement& st, Scope& scope) {
  if (st.all.e - st.all.b == 1) {
    if (current_.empty())
      throw OraError(6550, at(toks_[st.all.b]) + "PLS-00367: a RAISE statement with no exception name must be "
                                                 "inside an exception handler");
    if (auto* u = dynamic_cast<const UserException*>(current_.back().get())) throw UserException(*u);
    throw OraError(*current_.back());
  }
  std::string name = values::asciiUpperText(toks_[st.all.e - 1].text);
  if (name == "NO_DATA_FOUND") throw OraError(1403, "no data found");
  if (name == "TOO_MANY_ROWS") throw OraError(1422, "exact fetch returns more than requested number of rows");
  if (name == "ZERO_DIVIDE") throw OraError(1476, "divisor is equal to zero");
  if (name == "VALUE_ERROR") throw OraError(6502, "PL/SQL: numeric or value error");
  if (name == "INVALID_NUMBER") throw OraError(1722, "invalid number");
  if (name == "DUP_VAL_ON_INDEX") throw OraError(1, "unique constraint violated");
  if (const int* code = scope.findException(name); code && *code != 1)
    throw OraError(-*code, "");
  throw UserException(name);
}

void Runner::raiseApplicationError(const Statement& st, Scope& scope) {
  auto args = arguments({st.all.b + 1, st.all.e});
  if (args.size() < 2) throw OraError(6550, "PLS-00306: wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'");
  Variable code, msg;
  evaluate(args[0].second, scope, code);
  evaluate(args[1].second, scope, msg);
  const double number = -code.value.toDouble();
  // past an int it is out of range anyway (and not to be converted)
  if (!(number > -2147483648.0 && number < 2147483648.0))
    throw OraError(21000, "error number argument to raise_application_error of " + code.value.raw() + " is out of range");
  int n = static_cast<int>(number);
  if (n < 20000 || n > 20999) throw OraError(21000, "error number argument to raise_application_error of " +
                                                        std::to_string(-n) + " is out of range");
  throw OraError(n, msg.value.isNull() ? "" : msg.value.raw());
}

void Runner::noDmlInQuery(int line) {
  if (tInQuery > 0)
    throw OraError(14551, "cannot perform a DML operation inside a query\nORA-06512: at line " + std::to_string(line));
}

void Runner::caseStatement(const Statement& st, Scope& scope) {
  Variable selector;
  if (!st.selector.empty()) evaluate(st.selector, scope, selector);
  for (const auto& [when, body] : st.branches) {
    bool match;
    if (st.selector.empty()) {
      match = condition(when, scope);
    } else {
      Variable v;
      evaluate(when, scope, v);
      std::vector<Param> both{{"A", selector.value, ParamDirection::In}, {"B", v.value, ParamDirection::In}};
      auto c = sqlSession().executeNested("SELECT CASE WHEN :A = :B THEN 1 ELSE 0 END FROM DUAL", both);
      std::vector<Value> row;
      match = c->fetch(row) && !row.empty() && row[0].raw() == "1";
    }
    if (match) return statements(body, scope);
  }
  if (!st.hasElse) throw OraError(6592, "CASE not found while executing CASE statement");
  statements(st.elseBody, scope);
}

// A loop that runs no SQL would not notice a cancel otherwise.
void Runner::checkCancel() {
  s_.checkCancel();
}

bool Runner::iteration(const Statement& loop, const std::vector<Statement>& body, Scope& scope) {
  auto mine = [&](const std::string& label) {
    return label.empty() || std::find(loop.labels.begin(), loop.labels.end(), label) != loop.labels.end();
  };
  try {
    statements(body, scope);
  } catch (const ContinueSignal& c) {
    if (!mine(c.label)) throw;
  } catch (const ExitSignal& e) {
    if (!mine(e.label)) throw;
    return false;
  }
  return true;
}

void Runner::loop(const Statement& st, Scope& scope) {
  const auto& [cond, body] = st.branches.front();
  if (!st.index.empty()) {
    Variable lo, hi;
    evaluate(st.low, scope, lo);
    evaluate(st.high, scope, hi);
    if (lo.value.isNull() || hi.value.isNull()) throw OraError(6502, "PL/SQL: numeric or value error");
    auto a = static_cast<int64_t>(std::llround(lo.value.toDouble()));
    auto b = static_cast<int64_t>(std::llround(hi.value.toDouble()));
    Scope inner;
    inner.parent = &scope;
    Variable& index = inner.vars[st.index];
    for (int64_t i = st.reverse ? b : a; st.reverse ? i >= a : i <= b; i += st.reverse ? -1 : 1) {
      checkCancel();
      if (!index.valueOnly()) index = Variable{};
      index.value = Value::integer(i);
      if (!iteration(st, body, inner)) return;
    }
    return;
  }
  while (cond.empty() || condition(cond, scope)) {
    checkCancel();
    if (!iteration(st, body, scope)) return;
  }
}

void Runner::sqlStatement(Range r, Scope& scope) {
  const std::string& w = toks_[r.b].text;
  if (w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "MERGE") {
    noDmlInQuery(0);
    if (size_t ret = returningAt(r); ret < r.e && w != "MERGE") return dmlReturning(r, ret, scope);
  }
  // SELECT ... INTO targets FROM ...: the INTO list is ours, the rest is SQL.
  Range into{0, 0};
  std::vector<Range> targets;
  bool bulk = false;
  if (toks_[r.b].isIdent("SELECT") || toks_[r.b].isIdent("WITH")) {
    int depth = 0;
    for (size_t k = r.b; k < r.e; ++k) {
      if (toks_[k].isOp("(")) ++depth;
      if (toks_[k].isOp(")")) --depth;
      if (depth == 0 && toks_[k].isIdent("INTO")) {
        bulk = k >= 2 && toks_[k - 1].isIdent("COLLECT") && toks_[k - 2].isIdent("BULK");
        into.b = bulk ? k - 2 : k;
        size_t j = k + 1;
        while (j < r.e && !toks_[j].isIdent("FROM")) ++j;
        targets = commaList({k + 1, j});
        into.e = j;
        break;
      }
    }
  }
  std::vector<Param> params = std::move(spareParams_);
  params.clear();
  std::string sql = std::move(spareSql_);
  sql = rewrite(r, scope, params, into);
  auto c = sqlSession().executeNested(sql, params);
  if (into.e == 0) {
    tSqlCursor = {true, c->rowsAffected()};
    spareParams_ = std::move(params);
    spareSql_ = std::move(sql);
    return;
  }
  if (bulk) {
    std::vector<std::vector<Value>> rows;
    for (std::vector<Value> row; c->fetch(row);) rows.push_back(row);
    tSqlCursor = {true, static_cast<int64_t>(rows.size())};
    return bulkInto(targets, c->columns(), rows, scope);
  }
  tSqlCursor = {true, 0};
  std::vector<Value> row;
  if (!c->fetch(row)) throw OraError(1403, "no data found");
  std::vector<Value> extra;
  if (c->fetch(extra)) {
    tSqlCursor = {true, 2};
    throw OraError(1422, "exact fetch returns more than requested number of rows");
  }
  tSqlCursor = {true, 1};
  intoTargets(targets, c->columns(), row, scope);
}

}  // namespace tarvik::server::plsql
