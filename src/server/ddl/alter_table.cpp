// ALTER TABLE carried out: the table's SQLite columns, its COL$ rows and
// the dictionary rows of its constraints, indexes and comments change in
// one transaction.

#include <algorithm>

#include "server/ddl/statements.h"
#include "server/ddl/table_def.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/translator.h"

namespace tarvik::server::ddl {

namespace {

// The table being altered and what the statement does to it.
struct Alteration {
  const AlterTable& s;
  ObjectInfo table;
  std::vector<ColumnInfo> cols;
  std::string tablespace;
  bool columnsChanged = false;
  std::vector<ConstraintDef> newConstraints;

  const std::string& owner() const { return s.table.owner; }
  const std::string& name() const { return s.table.name; }
};

std::vector<ColumnInfo>::iterator findColumn(std::vector<ColumnInfo>& cols, const std::string& name) {
  return std::find_if(cols.begin(), cols.end(), [&](const ColumnInfo& ci) { return ci.name == name; });
}

ColumnInfo& column(Alteration& a, const std::string& name) {
  auto it = findColumn(a.cols, name);
  if (it == a.cols.end()) throw OraError(904, "\"" + name + "\": invalid identifier");
  return *it;
}

void deleteConstraintRows(Context& c, const std::string& owner, const std::string& name) {
  exec(c, "DELETE FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2", {owner, name});
  exec(c, "DELETE FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2", {owner, name});
}

void dropNotNull(Context& c, const std::string& owner, const std::string& table, const std::string& col) {
  for (const auto& n : texts(c, "SELECT constraint_name FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND "
                                "constraint_type = 'C' AND search_condition = ?3",
                             {owner, table, quoteIdent(col) + " IS NOT NULL"}))
    deleteConstraintRows(c, owner, n);
}

void dropConstraint(Context& c, const std::string& owner, const std::string& table, const std::string& name,
                    bool cascade) {
  Stmt st(c.db, "SELECT constraint_type, index_name FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2 "
                "AND table_name = ?3");
  st.bind(1, owner).bind(2, name).bind(3, table);
  if (!st.step()) throw OraError(2443, "Cannot drop constraint  - nonexistent constraint");
  std::string type = st.getText(0), index = st.getText(1);
  st.reset();
  if (type == "P" || type == "U") {
    Stmt refs(c.db, "SELECT owner, constraint_name FROM dd_constraint WHERE constraint_type = 'R' AND r_owner = ?1 "
                    "AND r_constraint_name = ?2");
    refs.bind(1, owner).bind(2, name);
    std::vector<std::pair<std::string, std::string>> fks;
    while (refs.step()) fks.push_back({refs.getText(0), refs.getText(1)});
    if (!fks.empty() && !cascade) throw OraError(2273, "this unique/primary key is referenced by some foreign keys");
    for (const auto& [o, n] : fks) deleteConstraintRows(c, o, n);
    if (!index.empty()) {
      if (auto iobj = c.catalog.findObject(owner, index, objectNamespace("INDEX"))) c.catalog.dropObject(iobj->id);
      exec(c, "DELETE FROM dd_index WHERE owner = ?1 AND index_name = ?2", {owner, index});
      exec(c, "DELETE FROM dd_ind_column WHERE index_owner = ?1 AND index_name = ?2", {owner, index});
    }
  }
  deleteConstraintRows(c, owner, name);
  dropUniqueEnforcement(c, owner, name);
}

// A primary or unique key is enforced again under its (new) name.
void reenforceKey(Context& c, Alteration& a, const std::string& name) {
  enforceUnique(c, a.table, name, constraintColumns(c, a.owner(), name));
}

std::string constraintType(Context& c, const std::string& owner, const std::string& name) {
  auto type = texts(c, "SELECT constraint_type FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2",
                    {owner, name});
  return type.empty() ? std::string() : type[0];
}

void addColumns(Context& c, Alteration& a) {
  for (ColumnInfo col : a.s.addColumns) {
    if (findColumn(a.cols, col.name) != a.cols.end())
      throw OraError(1430, "column being added already exists in table");
    const std::string store = quoteIdent(a.table.store);
    execSql(c.db, "ALTER TABLE " + store + " ADD COLUMN " + quoteIdent(col.name) + " " + col.sqliteDecl());
    // the rows already there take the default, as new rows do
    if (!col.defaultText.empty()) {
      sql::Translator tr(c.session, nullptr, 0);
      execSql(c.db, "UPDATE " + store + " SET " + quoteIdent(col.name) + " = " + tr.translateDefault(col));
    } else if (!col.nullable) {
      if (exists(c, "SELECT 1 FROM " + store + " LIMIT 1", {}))
        throw OraError(1758, "table must be empty to add mandatory (NOT NULL) column");
    }
    col.position = static_cast<int>(a.cols.size() + 1);
    a.cols.push_back(col);
    a.columnsChanged = true;
  }
  a.newConstraints = a.s.addConstraints;
}

void modifyConstraint(Context& c, Alteration& a) {
  const ConstraintDef& state = a.s.state;
  const std::string& name = a.s.name;
  exec(c, "UPDATE dd_constraint SET status = ?1, validated = ?2 WHERE owner = ?3 AND constraint_name = ?4",
       {state.enabled ? "ENABLED" : "DISABLED", state.validated ? "VALIDATED" : "NOT VALIDATED", a.owner(), name});
  if (sqlite3_changes(c.db) == 0) throw OraError(2430, "cannot enable constraint (" + name + ") - no such constraint");
  if (state.enabled && state.validated) validateConstraint(c, a.owner(), name);
  std::string type = constraintType(c, a.owner(), name);
  if (type != "P" && type != "U") return;
  dropUniqueEnforcement(c, a.owner(), name);
  if (state.enabled) reenforceKey(c, a, name);
}

void changeColumn(Context& c, Alteration& a, const ColumnChange& ch) {
  ColumnInfo& col = column(a, ch.name);
  if (ch.type) {
    ColumnInfo typed = columnFromType(*ch.type);
    typed.name = col.name;
    typed.position = col.position;
    typed.nullable = col.nullable;
    typed.defaultText = col.defaultText;
    col = typed;
  }
  if (ch.defaultText) col.defaultText = *ch.defaultText;
  if (ch.nullity == ColumnChange::Nullity::NotNull) {
    if (!col.nullable) throw OraError(1442, "column to be modified to NOT NULL is already NOT NULL");
    col.nullable = false;
    ConstraintDef k = ch.notNull;
    k.condition = quoteIdent(col.name) + " IS NOT NULL";
    k.columns = {col.name};
    a.newConstraints.push_back(k);
  } else if (ch.nullity == ColumnChange::Nullity::Null) {
    bool key = exists(c, "SELECT 1 FROM dd_constraint k JOIN dd_cons_column cc ON cc.owner = k.owner AND "
                         "cc.constraint_name = k.constraint_name WHERE k.owner = ?1 AND k.table_name = ?2 AND "
                         "k.constraint_type = 'P' AND cc.column_name = ?3",
                      {a.owner(), a.name(), col.name});
    if (col.nullable || key) throw OraError(1451, "column to be modified to NULL cannot be modified to NULL");
    col.nullable = true;
    dropNotNull(c, a.owner(), a.name(), col.name);
  }
  a.columnsChanged = true;
}

void renameColumn(Context& c, Alteration& a) {
  const std::string &from = a.s.name, &to = a.s.newName;
  ColumnInfo& col = column(a, from);
  if (findColumn(a.cols, to) != a.cols.end()) throw OraError(957, "duplicate column name");
  execSql(c.db, "ALTER TABLE " + quoteIdent(a.table.store) + " RENAME COLUMN " + quoteIdent(from) + " TO " +
                    quoteIdent(to));
  col.name = to;
  a.columnsChanged = true;
  for (const char* sql : {"UPDATE dd_cons_column SET column_name = ?1 WHERE owner = ?2 AND table_name = ?3 AND column_name = ?4",
                          "UPDATE dd_ind_column SET column_name = ?1 WHERE table_owner = ?2 AND table_name = ?3 AND column_name = ?4",
                          "UPDATE dd_comment SET column_name = ?1 WHERE owner = ?2 AND table_name = ?3 AND column_name = ?4"})
    exec(c, sql, {to, a.owner(), a.name(), from});
  exec(c, "UPDATE dd_constraint SET search_condition = ?1 WHERE owner = ?2 AND table_name = ?3 AND "
          "search_condition = ?4",
       {quoteIdent(to) + " IS NOT NULL", a.owner(), a.name(), quoteIdent(from) + " IS NOT NULL"});
}

void renameConstraint(Context& c, Alteration& a) {
  const std::string &from = a.s.name, &to = a.s.newName;
  exec(c, "UPDATE dd_constraint SET constraint_name = ?1, generated = 'USER NAME' WHERE owner = ?2 AND "
          "constraint_name = ?3", {to, a.owner(), from});
  if (sqlite3_changes(c.db) == 0) throw OraError(23292, "The constraint does not exist");
  exec(c, "UPDATE dd_cons_column SET constraint_name = ?1 WHERE owner = ?2 AND constraint_name = ?3", {to, a.owner(), from});
  if (exists(c, "SELECT 1 FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2 AND constraint_type IN "
                "('P', 'U') AND status = 'ENABLED'",
             {a.owner(), to})) {
    dropUniqueEnforcement(c, a.owner(), from);
    reenforceKey(c, a, to);
  }
  exec(c, "UPDATE dd_constraint SET r_constraint_name = ?1 WHERE r_owner = ?2 AND r_constraint_name = ?3",
       {to, a.owner(), from});
}

void dropColumn(Context& c, Alteration& a, const std::string& name) {
  column(a, name);
  if (a.cols.size() == 1) throw OraError(12983, "cannot drop all columns in a table");
  execSql(c.db, "ALTER TABLE " + quoteIdent(a.table.store) + " DROP COLUMN " + quoteIdent(name));
  a.cols.erase(findColumn(a.cols, name));
  for (size_t i = 0; i < a.cols.size(); ++i) a.cols[i].position = static_cast<int>(i + 1);
  a.columnsChanged = true;
  for (const auto& n : texts(c, "SELECT DISTINCT constraint_name FROM dd_cons_column WHERE owner = ?1 AND "
                                "table_name = ?2 AND column_name = ?3",
                             {a.owner(), a.name(), name}))
    dropConstraint(c, a.owner(), a.name(), n, true);
  exec(c, "DELETE FROM dd_comment WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3", {a.owner(), a.name(), name});
}

void setAttributes(Context& c, Alteration& a) {
  const Storage& s = a.s.storage;
  storeStorage(c.db, "dd_table", "obj_id = ?", {std::to_string(a.table.id)}, s);
  if (s.cache) exec(c, "UPDATE dd_table SET cache = ?1 WHERE obj_id = ?2", {*s.cache ? "Y" : "N", std::to_string(a.table.id)});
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
    case A::DropConstraint: return dropConstraint(c, a.owner(), a.name(), s.name, s.cascade);
    case A::DropPrimaryKey: {
      auto pk = texts(c, "SELECT constraint_name FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND "
                         "constraint_type = 'P'", {a.owner(), a.name()});
      if (pk.empty()) throw OraError(2441, "Cannot drop nonexistent primary key");
      return dropConstraint(c, a.owner(), a.name(), pk[0], s.cascade);
    }
    case A::DropColumns:
      for (const auto& n : s.dropColumns) dropColumn(c, a, n);
      return;
    case A::Attributes: return setAttributes(c, a);
  }
}

// New constraints of ADD and MODIFY ... NOT NULL, once the columns are in place.
void storeNewConstraints(Context& c, Alteration& a) {
  if (a.columnsChanged) a.cols = c.catalog.columns(a.table.id);
  for (const auto& k : a.newConstraints)
    if (k.type == ConstraintType::Primary)
      for (const auto& kc : k.columns) {
        auto it = findColumn(a.cols, kc);
        if (it != a.cols.end()) it->nullable = false;
      }
  c.catalog.setColumns(a.table.id, a.cols);
  auto stored = storeConstraints(c, a.owner(), a.table.name,
                                 a.tablespace.empty() ? c.defaultTablespace(a.owner()) : a.tablespace, a.newConstraints);
  for (const auto& k : stored)
    if (k.enabled && k.validated && (k.type == ConstraintType::Check || k.type == ConstraintType::Foreign))
      validateConstraint(c, a.owner(), k.name);
}

}  // namespace

void execute(Context& c, const AlterTable& s) {
  const ObjectInfo table = tableToChange(c, s.table, "ALTER ANY TABLE");
  Alteration a{s, table, c.catalog.columns(table.id), {}, false, {}};
  auto ts = texts(c, "SELECT coalesce(tablespace_name, '') FROM dd_table WHERE obj_id = ?1", {std::to_string(table.id)});
  if (!ts.empty()) a.tablespace = ts[0];
  Atomic txn(c.db);
  apply(c, a);
  if (a.columnsChanged) c.catalog.setColumns(table.id, a.cols);
  if (!a.newConstraints.empty()) storeNewConstraints(c, a);
  c.invalidateDependants(s.table.owner, table.name);
  c.touch(table.id);
  txn.commit();
}

}  // namespace tarvik::server::ddl
