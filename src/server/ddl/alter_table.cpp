// ALTER TABLE: one action on the table (columns, constraints, its name or
// its physical attributes), in one transaction with the dictionary rows.

#include "server/ddl/alter_table.h"

#include <algorithm>

#include "server/ddl/statements.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

ColumnInfo& alteredColumn(Alteration& a, const std::string& name) {
  auto it = std::find_if(a.cols.begin(), a.cols.end(), [&](const ColumnInfo& ci) { return ci.name == name; });
  if (it == a.cols.end()) throw OraError(904, "\"" + name + "\": invalid identifier");
  return *it;
}

bool tableHasRows(Context& c, const ObjectInfo& table) {
  return !table.store.empty() && exists(c, "SELECT 1 FROM " + quoteIdent(table.store) + " LIMIT 1", {});
}

namespace {

void setAttributes(Context& c, Alteration& a) {
  const Storage& s = a.s.storage;
  if (s.initial) throw OraError(2203, "INITIAL storage options not allowed");
  const std::string id = std::to_string(a.table.id);
  storeStorage(c.db, "dd_table", "obj_id = ?", {id}, s);
  if (s.cache) exec(c, "UPDATE dd_table SET cache = ?1 WHERE obj_id = ?2", {*s.cache ? "Y" : "N", id});
  if (a.s.rowMovement)
    exec(c, "UPDATE dd_table SET row_movement = ?1 WHERE obj_id = ?2", {*a.s.rowMovement ? "ENABLED" : "DISABLED", id});
}

void apply(Context& c, Alteration& a) {
  using A = AlterTable::Action;
  const AlterTable& s = a.s;
  switch (s.action) {
    case A::Add: return addColumns(c, a);
    case A::ModifyConstraint: return modifyConstraint(c, a);
    case A::ModifyColumns:
      for (const auto& ch : s.changes) changeColumn(c, a, ch);
      return;
    case A::RenameColumn: return renameColumn(c, a);
    case A::RenameConstraint: return renameConstraint(c, a);
    case A::RenameTable:
      if (c.catalog.findObject(a.owner(), s.newName)) throw OraError(955, "name is already used by an existing object");
      return renameTableRows(c, a.table, s.newName);
    case A::DropConstraint: return dropConstraint(c, a, s.name, s.cascade);
    case A::DropPrimaryKey: return dropPrimaryKey(c, a);
    case A::DropColumns: return dropColumns(c, a);
    case A::Attributes: return setAttributes(c, a);
    case A::Partition: return changePartitions(c, a);
  }
}

}  // namespace

void execute(Context& c, const AlterTable& s) {
  const ObjectInfo table = tableToChange(c, s.table, "ALTER ANY TABLE");
  Alteration a{s, table, c.catalog.columns(table.id), {}, false, {}};
  auto ts = texts(c, "SELECT coalesce(tablespace_name, '') FROM dd_table WHERE obj_id = ?1", {std::to_string(table.id)});
  if (!ts.empty()) a.tablespace = ts[0];
  if (table.temporary) a.tablespace.clear();
  else if (a.tablespace.empty()) a.tablespace = c.defaultTablespace(a.owner());
  Atomic txn(c.db);
  apply(c, a);
  if (a.columnsChanged) c.catalog.setColumns(table.id, a.cols);
  if (!a.newConstraints.empty()) storeNewConstraints(c, a);
  c.invalidateDependants(s.table.owner, table.name);
  c.touch(table.id);
  // partitions dropped, emptied, exchanged or moved, columns dropped: any
  // alteration may have changed rows
  if (!table.temporary) c.rowsChanged.insert(table.id);
  txn.commit();
  c.rowsCommitted();
}

}  // namespace tarvik::server::ddl
