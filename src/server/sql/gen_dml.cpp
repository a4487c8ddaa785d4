// INSERT, UPDATE and DELETE in SQL: the SELECT that yields the rows to
// write (INSERT: the new rows; UPDATE: rowid and every column's new value;
// DELETE: rowid).

#include <optional>

#include "server/engine/sqlite_util.h"
#include "server/sql/generator.h"

namespace tarvik::server::sql {

std::string Generator::dml(BoundDml& d, DmlImages* images) {
  RootRegion root(*this);
  std::string sql = dmlRows(d, images);
  std::string with = root.with();
  if (images && !images->after.empty()) images->after.insert(0, with);
  return with + sql;
}

std::string Generator::dmlRows(BoundDml& d, DmlImages* images) {
  if (d.target) region_->sources.insert(d.target->source);
  std::string from;
  if (d.target) from = this->from(*d.target);
  const BoundSource* target = d.target ? d.target->source : nullptr;
  if (images && target && d.kind != StatementKind::Insert) {
    images->after = "SELECT " + target->rowidSql;
    images->list.clear();
    for (const auto& c : d.columns) {
      images->list += ", ";
      images->list += target->sqlAlias;
      images->list += '.';
      images->list += quoteStore(c.name);
    }
  }
  if (d.kind == StatementKind::Delete) {
    std::string sql = "SELECT " + target->rowidSql + " FROM " + from;
    if (d.where) sql += " WHERE " + expr(*d.where);
    if (!d.limits.empty()) sql += " LIMIT " + rownumLimits(d.limits);
    return sql;
  }
  std::string rows = d.select ? " FROM (" + select(*d.select).sql + ") AS s$" : std::string();
  // each value in the order it was bound (a NEXTVAL before a CURRVAL)
  std::vector<std::string> values(d.columns.size());
  std::vector<std::optional<std::string>> multi(d.multi.size());
  for (size_t i : d.order) {
    if (d.kind == StatementKind::Update && d.multiValues[i]) {
      const auto& mv = *d.multiValues[i];
      BoundSelect& sub = *d.multi[mv.subquery];
      if (!multi[mv.subquery]) multi[mv.subquery] = select(sub).sql;
      SqlValue v{"(SELECT " + quoteIdent(sub.sqlNames[mv.column]) + " FROM (" + *multi[mv.subquery] + "))",
              &sub.columns[mv.column]};
      values[i] = assignValue(v, d.columns[i]);
    } else {
      values[i] = assignValue(value(*d.values[i]), d.columns[i]);
    }
  }
  std::string list = d.kind == StatementKind::Update ? target->rowidSql : std::string();
  for (size_t i = 0; i < d.columns.size(); ++i) {
    std::string v = values[i];
    if (!d.values[i]) v = d.kind == StatementKind::Update ? target->sqlAlias + "." + quoteStore(d.columns[i].name) : "NULL";
    list += (list.empty() && d.kind == StatementKind::Insert && i == 0 ? "" : ", ") + v;
  }
  std::string sql = "SELECT " + list + (d.kind == StatementKind::Insert ? rows : " FROM " + from);
  if (d.where) sql += " WHERE " + expr(*d.where);
  if (!d.limits.empty()) sql += " LIMIT " + rownumLimits(d.limits);
  return sql;
}

}  // namespace tarvik::server::sql
