// Constraints in the dictionary: storing a table's constraints, checking
// the rows already there, and the unique indexes that enforce keys.

#include <algorithm>

#include "server/ddl/table_def.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/translator.h"

namespace tarvik::server::ddl {

namespace {

// A CHECK condition as SQLite SQL over the table's row named "new"; a
// column the table does not have fails as Oracle fails (ORA-00904).
std::string checkSql(Context& c, const std::string& condition, const std::vector<ColumnInfo>& cols) {
  sql::Parser p(condition);
  auto e = p.parseExpression();
  sql::Translator tr(c.session, nullptr, 0);
  return tr.translateStandalone(*e, &cols).sql;
}

struct ConstraintRow {
  std::string type, table, condition, refOwner, refName;
};

std::optional<ConstraintRow> constraintRow(Context& c, const std::string& owner, const std::string& name) {
  Stmt k(c.db, "SELECT constraint_type, table_name, search_condition, r_owner, r_constraint_name FROM dd_constraint "
               "WHERE owner = ?1 AND constraint_name = ?2");
  k.bind(1, owner).bind(2, name);
  if (!k.step()) return std::nullopt;
  return ConstraintRow{k.getText(0), k.getText(1), k.getText(2), k.getText(3), k.getText(4)};
}

void validateCheck(Context& c, const ObjectInfo& table, const std::string& owner, const std::string& name,
                   const std::string& cond) {
  auto cols = c.catalog.columns(table.id);
  bool notNull = std::any_of(cols.begin(), cols.end(),
                             [&](const ColumnInfo& col) { return cond == quoteIdent(col.name) + " IS NOT NULL"; });
  Stmt q(c.db, "SELECT 1 FROM " + quoteIdent(table.store) + " AS new WHERE NOT (" + checkSql(c, cond, cols) +
                   ") LIMIT 1");
  if (!q.step()) return;
  if (notNull) throw OraError(2296, "cannot enable (" + owner + ".) - null values found");
  throw OraError(2293, "cannot validate (" + owner + "." + name + ") - check constraint violated");
}

void validateForeignKey(Context& c, const ObjectInfo& table, const std::string& owner, const std::string& name,
                        const ConstraintRow& k) {
  auto parentTable = texts(c, "SELECT table_name FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2",
                           {k.refOwner, k.refName});
  if (parentTable.empty()) return;
  auto parent = c.catalog.findObject(k.refOwner, parentTable[0]);
  if (!parent || parent->store.empty()) return;
  auto childCols = constraintColumns(c, owner, name), parentCols = constraintColumns(c, k.refOwner, k.refName);
  if (childCols.empty() || childCols.size() != parentCols.size()) return;
  std::string present, match;
  for (size_t i = 0; i < childCols.size(); ++i) {
    present += " AND new." + quoteIdent(childCols[i]) + " IS NOT NULL";
    match += std::string(i ? " AND " : "") + "p." + quoteIdent(parentCols[i]) + " = new." + quoteIdent(childCols[i]);
  }
  Stmt q(c.db, "SELECT 1 FROM " + quoteIdent(table.store) + " AS new WHERE 1 = 1" + present +
                   " AND NOT EXISTS (SELECT 1 FROM " + quoteIdent(parent->store) + " AS p WHERE " + match + ") LIMIT 1");
  if (q.step()) throw OraError(2298, "cannot validate (" + owner + "." + name + ") - parent keys not found");
}

// The key a foreign key refers to: the columns given, or the primary key.
std::string referencedKey(Context& c, const ConstraintDef& k) {
  Stmt keys(c.db, "SELECT constraint_name, constraint_type FROM dd_constraint WHERE owner = ?1 AND "
                  "table_name = ?2 AND constraint_type IN ('P', 'U') ORDER BY constraint_type");
  keys.bind(1, k.refOwner).bind(2, k.refTable);
  while (keys.step()) {
    std::string name = keys.getText(0);
    if ((k.refColumns.empty() && keys.getText(1) == "P") || constraintColumns(c, k.refOwner, name) == k.refColumns)
      return name;
  }
  throw OraError(2270, "no matching unique or primary key for this column-list");
}

void insertConstraint(Context& c, const std::string& owner, const std::string& table, const ConstraintDef& k,
                      const std::string& refKey, const std::string& indexName, bool generatedName,
                      const std::string& now) {
  Stmt ins(c.db,
           "INSERT INTO dd_constraint (owner, constraint_name, constraint_type, table_name, search_condition, "
           "r_owner, r_constraint_name, delete_rule, status, is_deferrable, is_deferred, validated, generated, rely, "
           "last_change, index_owner, index_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
           "?14, ?15, ?16, ?17)");
  ins.bind(1, owner).bind(2, k.name).bind(3, std::string(1, static_cast<char>(k.type))).bind(4, table);
  if (k.type == ConstraintType::Check) ins.bind(5, k.condition); else ins.bindNull(5);
  if (k.type == ConstraintType::Foreign) ins.bind(6, k.refOwner).bind(7, refKey).bind(8, k.deleteRule);
  else ins.bindNull(6).bindNull(7).bindNull(8);
  ins.bind(9, k.enabled ? "ENABLED" : "DISABLED").bind(10, k.deferrable ? "DEFERRABLE" : "NOT DEFERRABLE");
  ins.bind(11, k.deferred ? "DEFERRED" : "IMMEDIATE").bind(12, k.validated ? "VALIDATED" : "NOT VALIDATED");
  ins.bind(13, generatedName ? "GENERATED NAME" : "USER NAME");
  if (k.rely) ins.bind(14, "RELY"); else ins.bindNull(14);
  ins.bind(15, now);
  if (indexName.empty()) ins.bindNull(16).bindNull(17); else ins.bind(16, owner).bind(17, indexName);
  ins.run();
  int pos = 1;
  for (const auto& col : k.columns) {
    Stmt cc(c.db, "INSERT INTO dd_cons_column (owner, constraint_name, table_name, column_name, position) "
                  "VALUES (?1, ?2, ?3, ?4, ?5)");
    cc.bind(1, owner).bind(2, k.name).bind(3, table).bind(4, col);
    if (k.type == ConstraintType::Check) cc.bindNull(5); else cc.bind(5, pos++);
    cc.run();
  }
}

}  // namespace

std::vector<std::string> constraintColumns(Context& c, const std::string& owner, const std::string& name) {
  return texts(c, "SELECT column_name FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2 ORDER BY position",
               {owner, name});
}

void validateConstraint(Context& c, const std::string& owner, const std::string& name) {
  auto k = constraintRow(c, owner, name);
  if (!k) return;
  auto table = c.catalog.findObject(owner, k->table);
  if (!table || table->store.empty()) return;
  if (k->type == "C") validateCheck(c, *table, owner, name, k->condition);
  else if (k->type == "R") validateForeignKey(c, *table, owner, name, *k);
}

void enforceUnique(Context& c, const ObjectInfo& table, const std::string& constraint,
                   const std::vector<std::string>& columns) {
  if (table.store.empty()) return;
  // The engine reports a duplicate key under the unique index's name.
  std::string list;
  for (const auto& col : columns) list += (list.empty() ? "" : ", ") + quoteIdent(col);
  try {
    execSql(c.db, "CREATE UNIQUE INDEX " + quoteIdent(table.owner + "." + constraint) + " ON " +
                      quoteIdent(table.store) + " (" + list + ")");
  } catch (const OraError& e) {
    if (e.code() == 1) throw OraError(2437, "cannot validate (" + table.owner + "." + constraint + ") - primary key violated");
    throw;
  }
}

void dropUniqueEnforcement(Context& c, const std::string& owner, const std::string& constraint) {
  execSql(c.db, "DROP INDEX IF EXISTS " + quoteIdent(owner + "." + constraint));
}

std::vector<ConstraintDef> storeConstraints(Context& c, const std::string& owner, const std::string& table,
                                            const std::string& tablespace, std::vector<ConstraintDef> constraints,
                                            bool iot) {
  auto tableObj = c.catalog.findObject(owner, table);
  if (!tableObj) throw OraError(942, "table or view does not exist");
  auto cols = c.catalog.columns(tableObj->id);
  auto hasColumn = [&](const std::string& n) {
    return std::any_of(cols.begin(), cols.end(), [&](const ColumnInfo& ci) { return ci.name == n; });
  };
  int primaryKeys = static_cast<int>(
      texts(c, "SELECT 1 FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND constraint_type = 'P'",
            {owner, table})
          .size());
  const std::string now = nowText();
  for (auto& k : constraints) {
    for (const auto& col : k.columns)
      if (!hasColumn(col)) throw OraError(904, "\"" + col + "\": invalid identifier");
    if (k.type == ConstraintType::Primary && ++primaryKeys > 1)
      throw OraError(2260, "table can have only one primary key");
    if (k.type == ConstraintType::Check && !k.notNull) checkSql(c, k.condition, cols);
    bool generatedName = k.name.empty();
    if (generatedName) k.name = c.systemName();
    if (exists(c, "SELECT 1 FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2", {owner, k.name}))
      throw OraError(2264, "name already used by an existing constraint");
    std::string refKey;
    if (k.type == ConstraintType::Foreign) {
      auto ref = c.catalog.findObject(k.refOwner, k.refTable);
      if (!ref || ref->type != "TABLE") throw OraError(942, "table or view does not exist");
      if (k.refOwner != owner && k.refOwner != c.user && !c.privs().hasOn(k.refOwner, k.refTable, "REFERENCES"))
        throw OraError(1031, "insufficient privileges");
      refKey = referencedKey(c, k);
      c.addDependency(owner, table, "TABLE", k.refOwner, k.refTable, "TABLE");
    }
    std::string indexName;
    if ((k.type == ConstraintType::Primary || k.type == ConstraintType::Unique) && k.enabled) {
      indexName = k.name;
      std::vector<IndexColumn> icols;
      for (const auto& col : k.columns) icols.push_back({col, false, {}});
      std::string ts = k.indexStorage.tablespace ? *k.indexStorage.tablespace : tablespace;
      storeIndex(c, owner, indexName, owner, table, icols, true,
                 iot && k.type == ConstraintType::Primary ? "IOT - TOP" : "NORMAL", k.indexStorage, ts,
                 generatedName);
      enforceUnique(c, *tableObj, k.name, k.columns);
    }
    insertConstraint(c, owner, table, k, refKey, indexName, generatedName, now);
  }
  return constraints;
}

int64_t storeIndex(Context& c, const std::string& owner, const std::string& name, const std::string& tableOwner,
                   const std::string& tableName, const std::vector<IndexColumn>& cols, bool unique,
                   const std::string& indexType, const Storage& storage, const std::string& defaultTablespace,
                   bool generated, const std::string& tableType) {
  if (c.catalog.findObject(owner, name, objectNamespace("INDEX")))
    throw OraError(955, "name is already used by an existing object");
  int64_t id = c.catalog.createObject(owner, name, "INDEX");
  Stmt st(c.db,
          "INSERT INTO dd_index (obj_id, owner, index_name, index_type, table_owner, table_name, table_type, "
          "uniqueness, tablespace_name, pct_free, ini_trans, max_trans, initial_extent, next_extent, min_extents, "
          "max_extents, pct_increase, freelists, freelist_groups, buffer_pool, logging, compression, generated) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 10, 2, 255, 65536, 1048576, 1, 2147483645, NULL, 1, 1, "
          "'DEFAULT', 'YES', 'DISABLED', ?10)");
  st.bind(1, id).bind(2, owner).bind(3, name).bind(4, indexType).bind(5, tableOwner).bind(6, tableName);
  st.bind(7, tableType).bind(8, unique ? "UNIQUE" : "NONUNIQUE");
  if (defaultTablespace.empty()) st.bindNull(9); else st.bind(9, defaultTablespace);
  st.bind(10, generated ? "Y" : "N");
  st.run();
  storeStorage(c.db, "dd_index", "obj_id = ?", {std::to_string(id)}, storage);
  int pos = 1;
  for (const auto& col : cols) {
    Stmt ic(c.db, "INSERT INTO dd_ind_column (index_owner, index_name, table_owner, table_name, column_name, "
                  "column_position, descend, column_expression) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    ic.bind(1, owner).bind(2, name).bind(3, tableOwner).bind(4, tableName).bind(5, col.name).bind(6, pos++);
    ic.bind(7, col.descending ? "DESC" : "ASC");
    if (col.expression.empty()) ic.bindNull(8); else ic.bind(8, col.expression);
    ic.run();
  }
  return id;
}

}  // namespace tarvik::server::ddl
