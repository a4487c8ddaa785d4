// Columns of object and collection types in CREATE TABLE: the type must
// exist, and a nested-table column names the table its rows are stored in
// (NESTED TABLE c STORE AS s). The rows themselves stay in the column.

#include <algorithm>

#include "server/ddl/statements.h"
#include "server/types/udt.h"

namespace tarvik::server::ddl {

namespace {

bool isUserType(const ColumnInfo& col) { return oraTypeOf(col.dataType) == OraType::Object; }

std::optional<types::UserType> typeOf(Context& c, const CreateTable& t, const ColumnInfo& col) {
  return types::findUserType(c.db, col.typeOwner.empty() ? t.table.owner : col.typeOwner, col.dataType);
}

}  // namespace

void checkUserTypeColumns(Context& c, const CreateTable& t) {
  for (const auto& nested : t.nestedTables) {
    const std::string& column = nested.first;
    const std::string& storage = nested.second;
    auto col = std::find_if(t.columns.begin(), t.columns.end(), [&](const ColumnInfo& x) { return x.name == column; });
    if (col == t.columns.end()) throw OraError(904, "\"" + column + "\": invalid identifier");
    auto type = isUserType(*col) ? typeOf(c, t, *col) : std::nullopt;
    if (!type || type->kind != types::UserType::Kind::Table)
      throw OraError(22912, "specified column or attribute is not a nested table type");
    if (storage == t.table.name) throw OraError(955, "name is already used by an existing object");
  }
  for (const ColumnInfo& col : t.columns) {
    if (!isUserType(col)) continue;
    auto type = typeOf(c, t, col);
    if (!type) throw OraError(902, "invalid datatype");
    const bool stored = std::any_of(t.nestedTables.begin(), t.nestedTables.end(),
                                    [&](const auto& n) { return n.first == col.name; });
    if (type->kind == types::UserType::Kind::Table && !stored)
      throw OraError(22913, "must specify table name for nested table column or attribute");
  }
}

void recordUserTypeColumns(Context& c, const CreateTable& t) {
  for (const ColumnInfo& col : t.columns) {
    if (!isUserType(col)) continue;
    if (auto type = typeOf(c, t, col)) c.addDependency(t.table.owner, t.table.name, "TABLE", type->owner, type->name, "TYPE");
  }
}

}  // namespace tarvik::server::ddl
