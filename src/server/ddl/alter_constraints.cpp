// ALTER TABLE on constraints: ADD (stored with the table's definition
// code), MODIFY CONSTRAINT ENABLE/DISABLE, RENAME CONSTRAINT, DROP
// CONSTRAINT and DROP PRIMARY KEY. A key has its index and its unique
// SQLite index while it is enabled; a column is NOT NULL while an enabled
// primary key or NOT NULL check covers it.

#include <algorithm>

#include "server/ddl/alter_table.h"
#include "server/ddl/table_def.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

struct ConstraintRow {
  std::string type, status, index, condition;
};

std::optional<ConstraintRow> constraintOf(Context& c, const Alteration& a, const std::string& name) {
  Stmt st(c.db, "SELECT constraint_type, status, coalesce(index_name, ''), coalesce(search_condition, '') FROM "
                "dd_constraint WHERE owner = ?1 AND constraint_name = ?2 AND table_name = ?3");
  st.bind(1, a.owner()).bind(2, name).bind(3, a.name());
  if (!st.step()) return std::nullopt;
  return ConstraintRow{st.getText(0), st.getText(1), st.getText(2), st.getText(3)};
}

bool isNotNullCheck(const ConstraintRow& k, const std::vector<std::string>& cols) {
  return k.type == "C" && cols.size() == 1 && k.condition == quoteIdent(cols[0]) + " IS NOT NULL";
}

void deleteConstraintRows(Context& c, const std::string& owner, const std::string& name) {
  exec(c, "DELETE FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2", {owner, name});
  exec(c, "DELETE FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2", {owner, name});
}

// A column stays NOT NULL while an enabled primary key or NOT NULL check
// still covers it.
void recomputeNullability(Context& c, Alteration& a, const std::vector<std::string>& cols) {
  for (const auto& name : cols) {
    auto it = std::find_if(a.cols.begin(), a.cols.end(), [&](const ColumnInfo& x) { return x.name == name; });
    if (it == a.cols.end()) continue;
    bool key = exists(c, "SELECT 1 FROM dd_constraint k JOIN dd_cons_column cc ON cc.owner = k.owner AND "
                         "cc.constraint_name = k.constraint_name WHERE k.owner = ?1 AND k.table_name = ?2 AND "
                         "k.constraint_type = 'P' AND k.status = 'ENABLED' AND cc.column_name = ?3",
                      {a.owner(), a.name(), name});
    bool check = exists(c, "SELECT 1 FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND constraint_type = 'C' "
                           "AND status = 'ENABLED' AND search_condition = ?3",
                        {a.owner(), a.name(), quoteIdent(name) + " IS NOT NULL"});
    it->nullable = !key && !check;
    a.columnsChanged = true;
  }
}

// The index a key leaves: gone when the key made it, else an index of its
// own again.
void releaseKeyIndex(Context& c, Alteration& a, const std::string& key, const std::string& index) {
  dropUniqueEnforcement(c, a.owner(), key);
  if (index.empty()) return;
  if (index == key) dropIndexRows(c, a.owner(), index);
  else createSqliteIndex(c, a.table, a.owner(), index, nullptr);
}

// The index an enabled key uses: one over exactly its columns, or a new
// one named after the key.
std::string takeKeyIndex(Context& c, Alteration& a, const std::string& key, const std::vector<std::string>& cols,
                         bool primary) {
  std::string index = indexOverColumns(c, a.owner(), a.name(), cols);
  if (!index.empty()) {
    dropSqliteIndex(c, a.owner(), index);  // the key's unique index takes its place
  } else {
    index = key;
    std::vector<IndexColumn> icols;
    for (const auto& col : cols) icols.push_back({col, false, {}});
    bool iot = exists(c, "SELECT 1 FROM dd_table WHERE obj_id = ?1 AND iot_type = 'IOT'", {std::to_string(a.table.id)});
    storeIndex(c, a.owner(), index, a.owner(), a.name(), icols, true, iot && primary ? "IOT - TOP" : "NORMAL", {},
               a.tablespace);
  }
  exec(c, "UPDATE dd_constraint SET index_owner = ?1, index_name = ?2 WHERE owner = ?1 AND constraint_name = ?3",
       {a.owner(), index, key});
  return index;
}

}  // namespace

std::string notNullConstraint(Context& c, const Alteration& a, const std::string& column) {
  auto n = texts(c, "SELECT constraint_name FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND "
                    "constraint_type = 'C' AND search_condition = ?3",
                 {a.owner(), a.name(), quoteIdent(column) + " IS NOT NULL"});
  return n.empty() ? std::string() : n[0];
}

void dropConstraint(Context& c, Alteration& a, const std::string& name, bool cascade) {
  auto k = constraintOf(c, a, name);
  if (!k) throw OraError(2443, "Cannot drop constraint  - nonexistent constraint");
  auto cols = constraintColumns(c, a.owner(), name);
  if (k->type == "P" || k->type == "U") {
    Stmt refs(c.db, "SELECT owner, constraint_name FROM dd_constraint WHERE constraint_type = 'R' AND r_owner = ?1 "
                    "AND r_constraint_name = ?2");
    refs.bind(1, a.owner()).bind(2, name);
    std::vector<std::pair<std::string, std::string>> fks;
    while (refs.step()) fks.push_back({refs.getText(0), refs.getText(1)});
    refs.reset();
    if (!fks.empty() && !cascade) throw OraError(2273, "this unique/primary key is referenced by some foreign keys");
    for (const auto& [o, n] : fks) deleteConstraintRows(c, o, n);
    deleteConstraintRows(c, a.owner(), name);
    if (k->status == "ENABLED") releaseKeyIndex(c, a, name, k->index);
  } else {
    deleteConstraintRows(c, a.owner(), name);
  }
  if (k->type == "P" || isNotNullCheck(*k, cols)) recomputeNullability(c, a, cols);
}

void dropPrimaryKey(Context& c, Alteration& a) {
  auto pk = texts(c, "SELECT constraint_name FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND "
                     "constraint_type = 'P'", {a.owner(), a.name()});
  if (pk.empty()) throw OraError(2441, "Cannot drop nonexistent primary key");
  dropConstraint(c, a, pk[0], a.s.cascade);
}

void modifyConstraint(Context& c, Alteration& a) {
  const ConstraintDef& state = a.s.state;
  const std::string& name = a.s.name;
  auto k = constraintOf(c, a, name);
  if (!k)
    throw OraError(state.enabled ? 2430 : 2431, std::string("cannot ") + (state.enabled ? "enable" : "disable") +
                                                    " constraint (" + name + ") - no such constraint");
  auto cols = constraintColumns(c, a.owner(), name);
  const bool key = k->type == "P" || k->type == "U", wasEnabled = k->status == "ENABLED";
  if (!state.enabled && key && wasEnabled &&
      exists(c, "SELECT 1 FROM dd_constraint WHERE constraint_type = 'R' AND status = 'ENABLED' AND r_owner = ?1 AND "
                "r_constraint_name = ?2", {a.owner(), name}))
    throw OraError(2297, "cannot disable constraint (" + a.owner() + "." + name + ") - dependencies exist");
  exec(c, "UPDATE dd_constraint SET status = ?1, validated = ?2, last_change = ?3 WHERE owner = ?4 AND "
          "constraint_name = ?5",
       {state.enabled ? "ENABLED" : "DISABLED", state.validated ? "VALIDATED" : "NOT VALIDATED", nowText(), a.owner(),
        name});
  if (key && state.enabled && !wasEnabled) {
    takeKeyIndex(c, a, name, cols, k->type == "P");
    enforceUnique(c, a.table, name, cols, true);
  } else if (key && !state.enabled && wasEnabled) {
    exec(c, "UPDATE dd_constraint SET index_owner = NULL, index_name = NULL WHERE owner = ?1 AND constraint_name = ?2",
         {a.owner(), name});
    releaseKeyIndex(c, a, name, k->index);
  }
  if (!key && state.enabled && state.validated) validateConstraint(c, a.owner(), name);
  if (k->type == "P" || isNotNullCheck(*k, cols)) recomputeNullability(c, a, cols);
}

void renameConstraint(Context& c, Alteration& a) {
  const std::string &from = a.s.name, &to = a.s.newName;
  auto k = constraintOf(c, a, from);
  if (!k) throw OraError(23292, "The constraint does not exist");
  if (exists(c, "SELECT 1 FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2", {a.owner(), to}))
    throw OraError(2264, "name already used by an existing constraint");
  exec(c, "UPDATE dd_constraint SET constraint_name = ?1, generated = 'USER NAME' WHERE owner = ?2 AND "
          "constraint_name = ?3", {to, a.owner(), from});
  exec(c, "UPDATE dd_cons_column SET constraint_name = ?1 WHERE owner = ?2 AND constraint_name = ?3", {to, a.owner(), from});
  exec(c, "UPDATE dd_constraint SET r_constraint_name = ?1 WHERE r_owner = ?2 AND r_constraint_name = ?3",
       {to, a.owner(), from});
  if ((k->type == "P" || k->type == "U") && k->status == "ENABLED") {
    // ORA-00001 names the key: its unique SQLite index follows the new name.
    dropUniqueEnforcement(c, a.owner(), from);
    enforceUnique(c, a.table, to, constraintColumns(c, a.owner(), to));
  }
}

void storeNewConstraints(Context& c, Alteration& a) {
  for (const auto& k : a.newConstraints)
    if (k.type == ConstraintType::Primary && k.enabled)
      for (const auto& kc : k.columns) {
        auto it = std::find_if(a.cols.begin(), a.cols.end(), [&](const ColumnInfo& x) { return x.name == kc; });
        if (it != a.cols.end()) it->nullable = false;
      }
  c.catalog.setColumns(a.table.id, a.cols);
  auto stored = storeConstraints(c, a.owner(), a.table.name, a.tablespace, a.newConstraints);
  for (const auto& k : stored)
    if (k.enabled && k.validated && (k.type == ConstraintType::Check || k.type == ConstraintType::Foreign))
      validateConstraint(c, a.owner(), k.name);
  if (a.table.temporary)
    exec(c, "UPDATE dd_index SET temporary = 'Y' WHERE table_owner = ?1 AND table_name = ?2", {a.owner(), a.name()});
}

}  // namespace tarvik::server::ddl
