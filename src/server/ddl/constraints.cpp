// Constraints in the dictionary: storing a table's constraints, checking
// the rows already there, and the unique indexes that enforce keys.

#include <algorithm>

#include "server/ddl/table_def.h"
#include "server/security/privileges.h"
#include "server/engine/index_names.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/binder.h"
#include "server/sql/token.h"
#include "server/sql/translator.h"

namespace tarvik::server::ddl {

std::string rowExpressionSql(Context& c, const std::string& expression, const std::vector<ColumnInfo>& cols) {
  sql::Parser p(expression);
  auto e = p.parseExpression();
  sql::Translator tr(c.session.binderCatalog(), nullptr, 0);
  return tr.translateStandalone(*e, &cols).sql;
}

void refuseGroupFunctionCalls(const std::string& text) {
  const auto toks = sql::tokenize(text);
  for (size_t i = 0; i + 1 < toks.size(); ++i)
    if (toks[i].kind == sql::TokenKind::Ident && toks[i + 1].isOp("(") && !(i > 0 && toks[i - 1].isOp(".")) &&
        sql::isAggregateName(toks[i].text))
      throw OraError(934, "group function is not allowed here");
}

void checkConditionForm(const std::string& condition) {
  refuseGroupFunctionCalls(condition);
  const auto toks = sql::tokenize(condition);
  for (size_t i = 0; i + 1 < toks.size(); ++i) {
    const sql::Token& t = toks[i];
    if (t.kind != sql::TokenKind::Ident) continue;
    if (t.text == "SELECT") throw OraError(2251, "subquery not allowed here");
    if (toks[i + 1].isOp(".") || (i > 0 && toks[i - 1].isOp("."))) continue;
    for (const char* w : {"SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP", "LOCALTIMESTAMP", "UID",
                          "USER", "USERENV"})
      if (t.text == w) throw OraError(2436, "date or system variable wrongly specified in CHECK constraint");
  }
}

void checkDefaultForm(const std::string& defaultText, const std::vector<ColumnInfo>& cols) {
  if (defaultText.empty()) return;
  const auto toks = sql::tokenize(defaultText);
  for (size_t i = 0; i + 1 < toks.size(); ++i) {
    const sql::Token& t = toks[i];
    if (!t.isName() || toks[i + 1].isOp("(") || toks[i + 1].isOp(".") || (i > 0 && toks[i - 1].isOp("."))) continue;
    for (const auto& col : cols)
      if (col.name == t.text) throw OraError(984, "column not allowed here");
  }
}

void checkOneLong(const std::vector<ColumnInfo>& cols) {
  const auto longs = std::count_if(cols.begin(), cols.end(), [](const ColumnInfo& col) {
    return col.dataType == "LONG" || col.dataType == "LONG RAW";
  });
  if (longs > 1) throw OraError(1754, "a table may contain only one column of type LONG");
}

namespace {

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
  Stmt q(c.db, "SELECT 1 FROM " + quoteIdent(table.store) + " AS new WHERE NOT (" + rowExpressionSql(c, cond, cols) +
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
    present += " AND new." + quoteStore(childCols[i]) + " IS NOT NULL";
    match += std::string(i ? " AND " : "") + "p." + quoteStore(parentCols[i]) + " = new." + quoteStore(childCols[i]);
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
  bool primary = false;
  while (keys.step()) {
    std::string name = keys.getText(0);
    primary = primary || keys.getText(1) == "P";
    auto cols = constraintColumns(c, k.refOwner, name);
    if (k.refColumns.empty() && keys.getText(1) == "P") {
      if (cols.size() != k.columns.size())
        throw OraError(2256, "number of referencing columns must match referenced columns");
      return name;
    }
    if (cols == k.refColumns) return name;
  }
  if (k.refColumns.empty() && !primary) throw OraError(2268, "referenced table does not have a primary key");
  if (!k.refColumns.empty() && k.refColumns.size() != k.columns.size())
    throw OraError(2256, "number of referencing columns must match referenced columns");
  throw OraError(2270, "no matching unique or primary key for this column-list");
}

// Types a foreign key may join: texts, numbers, binaries, dates and times.
std::string typeFamily(const ColumnInfo& col) {
  std::string decl = col.sqliteDecl();
  return decl == "FLOAT" ? "NUMBER" : decl;
}

// The columns a CHECK condition names, in the order it names them.
std::vector<std::string> conditionColumns(const std::string& condition, const std::vector<ColumnInfo>& cols) {
  std::vector<std::string> out;
  for (const auto& t : sql::tokenize(condition)) {
    if (!t.isName()) continue;
    bool column = std::any_of(cols.begin(), cols.end(), [&](const ColumnInfo& ci) { return ci.name == t.text; });
    if (column && std::find(out.begin(), out.end(), t.text) == out.end()) out.push_back(t.text);
  }
  return out;
}

// Another key of the table over the same columns (ORA-02261), or a foreign
// key over the same columns to the same key (ORA-02275).
void refuseDuplicateKey(Context& c, const std::string& owner, const std::string& table, const ConstraintDef& k,
                        const std::string& refKey) {
  Stmt st(c.db, "SELECT constraint_name, constraint_type, r_owner, r_constraint_name FROM dd_constraint WHERE "
                "owner = ?1 AND table_name = ?2");
  st.bind(1, owner).bind(2, table);
  while (st.step()) {
    std::string type = st.getText(1);
    bool key = type == "P" || type == "U";
    if (k.type == ConstraintType::Foreign) {
      if (type != "R" || st.getText(2) != k.refOwner || st.getText(3) != refKey) continue;
    } else if (!key) {
      continue;
    }
    if (constraintColumns(c, owner, st.getText(0)) != k.columns) continue;
    if (k.type == ConstraintType::Foreign) throw OraError(2275, "such a referential constraint already exists in the table");
    throw OraError(2261, "such unique or primary key already exists in the table");
  }
}

}  // namespace

std::string indexOverColumns(Context& c, const std::string& owner, const std::string& table,
                             const std::vector<std::string>& columns) {
  Stmt st(c.db, "SELECT owner, index_name FROM dd_index WHERE table_owner = ?1 AND table_name = ?2 AND "
                "table_type = 'TABLE' ORDER BY index_name");
  st.bind(1, owner).bind(2, table);
  while (st.step()) {
    if (st.getText(0) != owner) continue;
    auto cols = texts(c, "SELECT column_name FROM dd_ind_column WHERE index_owner = ?1 AND index_name = ?2 AND "
                         "column_expression IS NULL ORDER BY column_position",
                      {owner, st.getText(1)});
    if (cols == columns) return st.getText(1);
  }
  return {};
}

namespace {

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

bool duplicateKeysWithNulls(Context& c, const ObjectInfo& table, const std::vector<std::string>& columns) {
  if (columns.size() < 2 || table.store.empty()) return false;
  // GROUP BY takes NULLs as alike
  std::string list, partNull, partValue;
  for (const auto& col : columns) {
    const std::string q = quoteStore(col);
    list += (list.empty() ? "" : ", ") + q;
    partNull += (partNull.empty() ? "" : " OR ") + q + " IS NULL";
    partValue += (partValue.empty() ? "" : " OR ") + q + " IS NOT NULL";
  }
  return exists(c, "SELECT 1 FROM " + quoteIdent(table.store) + " WHERE (" + partNull + ") AND (" + partValue +
                       ") GROUP BY " + list + " HAVING count(*) > 1 LIMIT 1", {});
}

void enforceUnique(Context& c, const ObjectInfo& table, const std::string& constraint,
                   const std::vector<std::string>& columns, bool validate) {
  if (table.store.empty()) return;
  auto type = texts(c, "SELECT constraint_type FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2",
                    {table.owner, constraint});
  const std::string name = table.owner + "." + constraint, store = indexStoreName(c.db, table.owner, constraint);
  if (!type.empty() && type[0] == "P") {
    for (const auto& col : columns)
      if (exists(c, "SELECT 1 FROM " + quoteIdent(table.store) + " WHERE " + quoteStore(col) + " IS NULL LIMIT 1", {}))
        throw OraError(1449, "column contains NULL values; cannot alter to NOT NULL");
  }
  auto duplicates = [&] {
    if (type.empty()) return OraError(1452, "cannot CREATE UNIQUE INDEX; duplicate keys found");
    if (type[0] == "P") return OraError(2437, "cannot validate (" + name + ") - primary key violated");
    return OraError(2299, "cannot validate (" + name + ") - duplicate keys found");
  };
  if (validate && duplicateKeysWithNulls(c, table, columns)) throw duplicates();
  // The engine reports a duplicate key under the unique index's name.
  std::string list;
  for (const auto& col : columns) list += (list.empty() ? "" : ", ") + quoteStore(col);
  c.catalog.claimSqliteName(store);
  try {
    execSql(c.db, "CREATE UNIQUE INDEX " + quoteIdent(store) + " ON " + quoteIdent(table.store) + " (" + list + ")");
  } catch (const OraError& e) {
    if (e.code() != 1) throw;
    throw duplicates();
  }
}

void dropUniqueEnforcement(Context& c, const std::string& owner, const std::string& constraint) {
  dropSqliteIndex(c, owner, constraint);
}

namespace {

const ColumnInfo* columnNamed(const std::vector<ColumnInfo>& cols, const std::string& name) {
  auto it = std::find_if(cols.begin(), cols.end(), [&](const ColumnInfo& ci) { return ci.name == name; });
  return it == cols.end() ? nullptr : &*it;
}

// A constraint's columns: the table's, each once in a key, none a LOB or
// LONG in a unique or primary key; one primary key at most (`primaryKeys`:
// those the table has so far).
void checkConstraintColumns(const ConstraintDef& k, const std::vector<ColumnInfo>& cols, int& primaryKeys) {
  for (const auto& col : k.columns)
    if (!columnNamed(cols, col)) throw OraError(904, "\"" + col + "\": invalid identifier");
  if (k.type != ConstraintType::Check)
    for (size_t i = 0; i < k.columns.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (k.columns[i] == k.columns[j]) throw OraError(957, "duplicate column name");
  if (k.type == ConstraintType::Primary && ++primaryKeys > 1)
    throw OraError(2260, "table can have only one primary key");
  if (k.type == ConstraintType::Primary || k.type == ConstraintType::Unique)
    for (const auto& col : k.columns) {
      const std::string& type = columnNamed(cols, col)->dataType;
      if (type == "CLOB" || type == "NCLOB" || type == "BLOB" || type == "BFILE")
        throw OraError(2329, "column of datatype LOB cannot be unique or a primary key");
      if (type == "LONG" || type == "LONG RAW") throw OraError(2269, "key column cannot be of LONG datatype");
    }
}

// A foreign key's parent: its table, the owner's REFERENCES on it and the
// key's column types; the referenced key's name.
std::string foreignKeyParent(Context& c, const std::string& owner, const std::string& table, const ConstraintDef& k,
                             const std::vector<ColumnInfo>& cols) {
  auto ref = c.catalog.findObject(k.refOwner, k.refTable);
  if (!ref || ref->type != "TABLE") throw OraError(942, "table or view does not exist");
  // The table's owner needs REFERENCES, whoever adds the key (a DBA
  // creating another user's table, as imp does).
  if (k.refOwner != owner && !security::privilegesOf(c.db, owner)->hasOn(k.refOwner, k.refTable, "REFERENCES"))
    throw OraError(1031, "insufficient privileges");
  std::string refKey = referencedKey(c, k);
  auto refCols = constraintColumns(c, k.refOwner, refKey);
  auto parentCols = c.catalog.columns(ref->id);
  for (size_t i = 0; i < k.columns.size() && i < refCols.size(); ++i) {
    const ColumnInfo* pc = columnNamed(parentCols, refCols[i]);
    if (pc && typeFamily(*pc) != typeFamily(*columnNamed(cols, k.columns[i])))
      throw OraError(2267, "column type incompatible with referenced column type");
  }
  c.addDependency(owner, table, "TABLE", k.refOwner, k.refTable, "TABLE");
  return refKey;
}

}  // namespace

std::vector<ConstraintDef> storeConstraints(Context& c, const std::string& owner, const std::string& table,
                                            const std::string& tablespace, std::vector<ConstraintDef> constraints,
                                            bool iot) {
  auto tableObj = c.catalog.findObject(owner, table);
  if (!tableObj) throw OraError(942, "table or view does not exist");
  auto cols = c.catalog.columns(tableObj->id);
  int primaryKeys = static_cast<int>(
      texts(c, "SELECT 1 FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND constraint_type = 'P'",
            {owner, table})
          .size());
  const std::string now = nowText();
  for (auto& k : constraints) {
    checkConstraintColumns(k, cols, primaryKeys);
    if (k.type == ConstraintType::Check && !k.notNull) {
      checkConditionForm(k.condition);
      rowExpressionSql(c, k.condition, cols);
      k.columns = conditionColumns(k.condition, cols);
    }
    bool generatedName = k.name.empty();
    // A made-up name skips any a user gave to another constraint.
    if (generatedName)
      do k.name = c.systemName();
      while (exists(c, "SELECT 1 FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2", {owner, k.name}));
    if (exists(c, "SELECT 1 FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2", {owner, k.name}))
      throw OraError(2264, "name already used by an existing constraint");
    const std::string refKey = k.type == ConstraintType::Foreign ? foreignKeyParent(c, owner, table, k, cols) : "";
    if (k.type != ConstraintType::Check) refuseDuplicateKey(c, owner, table, k, refKey);
    const bool key = k.type == ConstraintType::Primary || k.type == ConstraintType::Unique;
    std::string indexName;
    if (key && k.enabled) {
      indexName = indexOverColumns(c, owner, table, k.columns);
      if (!indexName.empty()) dropSqliteIndex(c, owner, indexName);  // the key's unique index takes its place
      if (indexName.empty()) {
        indexName = k.name;
        std::vector<IndexColumn> icols;
        for (const auto& col : k.columns) icols.push_back({col, false, {}});
        std::string ts = k.indexStorage.tablespace ? *k.indexStorage.tablespace : tablespace;
        storeIndex(c, owner, indexName, owner, table, icols, true,
                   iot && k.type == ConstraintType::Primary ? "IOT - TOP" : "NORMAL", k.indexStorage, ts,
                   generatedName);
      }
    }
    insertConstraint(c, owner, table, k, refKey, indexName, generatedName, now);
    if (key && k.enabled) enforceUnique(c, *tableObj, k.name, k.columns, true);
  }
  return constraints;
}

int64_t storeIndex(Context& c, const std::string& owner, const std::string& name, const std::string& tableOwner,
                   const std::string& tableName, const std::vector<IndexColumn>& cols, bool unique,
                   const std::string& indexType, const Storage& storage, const std::string& defaultTablespace,
                   bool generated, const std::string& tableType) {
  if (c.catalog.findObject(owner, name, objectNamespace("INDEX")))
    throw OraError(955, "name is already used by an existing object");
  if (storage.tablespace && !exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {*storage.tablespace}))
    throw OraError(959, "tablespace '" + *storage.tablespace + "' does not exist");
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
