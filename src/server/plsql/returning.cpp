#include "server/engine/sqlite_util.h"
#include "server/plsql/runner.h"
#include "server/session/server_session.h"

// DML with RETURNING [BULK COLLECT] INTO: the rows the statement changed
// are read back through SQL (before a DELETE, after an UPDATE by the
// ROWIDs its WHERE clause named, after an INSERT by the row ids it took).

namespace tarvik::server::plsql {

namespace {

bool clause(const Token& t) {
  static const char* words[] = {"SET", "WHERE", "VALUES", "SELECT", "RETURNING", "RETURN", "(", "PARTITION"};
  for (const char* w : words)
    if (t.isIdent(w)) return true;
  return t.isOp("(");
}

}  // namespace

// The position of a depth-0 RETURNING/RETURN in a DML statement, or r.e.
size_t Runner::returningAt(Range r) {
  // asked at every run of a loop's statement
  const uint64_t key = (static_cast<uint64_t>(r.b) << 32) | r.e;
  if (auto it = returningAt_.find(key); it != returningAt_.end()) return it->second;
  size_t at = r.e;
  int depth = 0;
  for (size_t k = r.b; k < r.e && at == r.e; ++k) {
    if (toks_[k].isOp("(")) ++depth;
    if (toks_[k].isOp(")")) --depth;
    if (depth == 0 && (toks_[k].isIdent("RETURNING") || toks_[k].isIdent("RETURN"))) at = k;
  }
  returningAt_.emplace(key, at);
  return at;
}

struct Runner::ReturningTarget {
  Range statement;  // the whole statement, whose tables' columns win over variables
  Range exprs;      // what RETURNING returns
  std::string verb;
  std::vector<std::string> names;  // the table's name as written
  std::string from;                // the table and its alias
  Range where;                     // its WHERE clause; empty when none
};

// The table, its alias and the WHERE clause of the statement `r` before RETURNING.
Runner::ReturningTarget Runner::returningTarget(Range r, size_t retAt, Range exprs) {
  const Range dml{r.b, retAt};
  ReturningTarget t{r, exprs, toks_[dml.b].text, {}, {}, {}};
  size_t k = dml.b + 1;
  if (toks_[k].isIdent("INTO") || toks_[k].isIdent("FROM")) ++k;
  size_t nameAt = k;
  t.names = dottedAt(k, dml.e);
  t.from = text_.substr(toks_[nameAt].begin, toks_[k - 1].end - toks_[nameAt].begin);
  if (k < dml.e && toks_[k].isName() && !clause(toks_[k])) t.from += " " + toks_[k].text;
  size_t whereAt = dml.e;
  int depth = 0;
  for (size_t j = k; j < dml.e; ++j) {
    if (toks_[j].isOp("(")) ++depth;
    if (toks_[j].isOp(")")) --depth;
    if (depth == 0 && toks_[j].isIdent("WHERE")) whereAt = j;
  }
  t.where = {whereAt, dml.e};
  return t;
}

std::pair<std::vector<ColumnDesc>, std::vector<std::vector<Value>>> Runner::returnedRows(
    const ReturningTarget& t, Range where, const std::string& tail, const std::vector<Param>& tailParams,
    Scope& scope) {
  std::vector<Param> params;
  std::string sql = "SELECT ";
  sql += rewrite(t.exprs, scope, params, {}, t.statement);
  sql += " FROM ";
  sql += t.from;
  if (!where.empty()) {
    sql += ' ';
    sql += rewrite(where, scope, params, {}, t.statement);
  }
  sql += tail;
  params.insert(params.end(), tailParams.begin(), tailParams.end());
  auto c = sqlSession().executeNested(sql, params);
  std::vector<std::vector<Value>> rows;
  for (std::vector<Value> row; c->fetch(row);) rows.push_back(row);
  return std::make_pair(c->columns(), rows);
}

void Runner::dmlReturning(Range r, size_t retAt, Scope& scope) {
  // RETURNING exprs [BULK COLLECT] INTO targets
  size_t intoAt = retAt;
  while (intoAt < r.e && !toks_[intoAt].isIdent("INTO")) ++intoAt;
  if (intoAt == r.e) throw OraError(6550, at(toks_[retAt]) + "PLS-00103: Encountered the symbol \";\" when expecting one "
                                                          "of the following:\n\n   into bulk");
  bool bulk = intoAt >= 2 && toks_[intoAt - 1].isIdent("COLLECT");
  std::vector<Range> targets = commaList({intoAt + 1, r.e});
  Range dml{r.b, retAt};
  const ReturningTarget t = returningTarget(r, retAt, {retAt + 1, bulk ? intoAt - 2 : intoAt});
  // a DELETE's rows are read before it, an UPDATE's after it by their ROWIDs
  std::vector<ColumnDesc> columns;
  std::vector<std::vector<Value>> rows;
  std::vector<std::string> rowids;
  if (t.verb == "DELETE") {
    std::tie(columns, rows) = returnedRows(t, t.where, "", {}, scope);
  } else if (t.verb == "UPDATE") {
    std::vector<Param> params;
    std::string whereText;
    if (!t.where.empty()) {
      whereText = ' ';
      whereText += rewrite(t.where, scope, params, {}, r);
    }
    auto c = sqlSession().executeNested("SELECT ROWID FROM " + t.from + whereText, params);
    for (std::vector<Value> row; c->fetch(row);) rowids.push_back(row[0].raw());
  }
  int64_t first = 0;
  auto object = s_.resolveObject(t.names, false);
  if (t.verb == "INSERT" && object) {
    Stmt hwm(sqlSession().db(), "SELECT max(ifnull((SELECT HWM FROM \"SYS.ROWHWM$\" WHERE \"OBJ#\" = ?), 0), "
                      "ifnull((SELECT max(rowid) FROM " + quoteIdent(object->store) + "), 0))");
    hwm.bind(1, object->id);
    hwm.step();
    first = hwm.getInt(0) + 1;
  }
  sqlStatement(dml, scope);
  int64_t changed = tSqlCursor.rowCount;
  if (t.verb == "INSERT" && object)
    for (int64_t i = 0; i < changed; ++i) rowids.push_back(formatRowid(object->id, first + i));
  for (const auto& id : rowids) {
    auto [cols, one] = returnedRows(t, {}, " WHERE ROWID = :R", {{"R", Value::text(id), ParamDirection::In}}, scope);
    columns = cols;
    for (auto& row : one) rows.push_back(std::move(row));
  }
  tSqlCursor = {true, changed, {}};
  if (bulk) return bulkInto(targets, columns, rows, scope);
  if (rows.size() > 1) throw OraError(1422, "exact fetch returns more than requested number of rows");
  if (rows.empty()) return;  // nothing changed: the targets keep their values
  intoTargets(targets, columns, rows[0], scope);
}

}  // namespace tarvik::server::plsql
