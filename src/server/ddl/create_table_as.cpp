// CREATE TABLE ... AS subquery: the columns take the query's names and
// types (NOT NULL only from plain columns of its tables), the rows are
// copied in the same transaction; no constraint, default or dependency
// comes along from the query's tables, only those the column list gives.

#include <algorithm>

#include "server/ddl/partition_rows.h"
#include "server/ddl/statements.h"
#include "server/ddl/view_query.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

void createTableAs(Context& c, const CreateTable& t) {
  if (t.asColumns.empty()) requireNames(*t.asQuery);
  const sql::Translation query = translateQuery(c, *t.asQuery, t.statement);
  if (!t.asColumns.empty() && t.asColumns.size() != query.columns.size())
    throw OraError(1730, "invalid number of column names specified");
  CreateTable table = t;
  table.asQuery.reset();
  const std::string select = querySelect(query, t.asColumns, table.columns);
  for (size_t i = 0; i < t.asDefaults.size() && i < table.columns.size(); ++i)
    table.columns[i].defaultText = t.asDefaults[i];
  // keys and NOT NULL given in the column list
  auto given = [&t](const std::string& column, bool key) {
    for (const ConstraintDef& k : t.constraints)
      if (k.enabled && (key ? k.type == ConstraintType::Primary : k.notNull) &&
          std::find(k.columns.begin(), k.columns.end(), column) != k.columns.end())
        return true;
    return false;
  };
  for (ColumnInfo& col : table.columns) {
    // a NULL of no type
    if ((col.dataType == "VARCHAR2" || col.dataType == "CHAR") && col.length == 0)
      throw OraError(1723, "zero-length columns are not allowed");
    if (given(col.name, false) || given(col.name, true)) {
      col.nullable = false;
      continue;
    }
    if (col.nullable) continue;
    ConstraintDef k;
    k.notNull = true;
    k.columns = {col.name};
    k.condition = quoteIdent(col.name) + " IS NOT NULL";
    table.constraints.push_back(std::move(k));
  }

  Atomic txn(c.db, true);
  execute(c, table);
  // a temporary table's rows live in each session's own copy (below)
  if (!t.options.globalTemporary) {
    auto created = c.catalog.findObject(t.table.owner, t.table.name);
    std::string names;
    for (const auto& col : table.columns) names += (names.empty() ? "" : ", ") + quoteStore(col.name);
    execSql(c.db, "INSERT INTO " + quoteIdent(created->store) + " (" + names + ") " + select);
    if (t.partitioning) checkRowsPlaced(c.session, *created);
  }
  txn.commit();
  // ON COMMIT DELETE ROWS loses them at the statement's own commit
  if (t.options.globalTemporary && t.duration == "SYS$SESSION") {
    std::vector<Param> none;
    c.session.executeNested("INSERT INTO " + quoteIdent(t.table.owner) + "." + quoteIdent(t.table.name) + " " + t.asText,
                            none);
    c.session.commitWork();
  }
}

}  // namespace tarvik::server::ddl
