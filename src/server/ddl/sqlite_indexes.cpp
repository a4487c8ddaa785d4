// The SQLite indexes behind a table's indexes and keys. Each is made from
// the dictionary's rows, so a table rebuilt by ALTER TABLE or taken back
// from the recycle bin gets the same ones again. A unique SQLite index
// bears the name Oracle reports in ORA-00001: the key constraint's, or the
// unique index's own.

#include <algorithm>
#include <cctype>

#include "server/ddl/table_def.h"
#include "server/engine/index_names.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/token.h"

namespace tarvik::server::ddl {

namespace {

// An index expression as SQLite SQL over the table's bare columns.
std::string expressionSql(Context& c, const std::string& expression, const std::vector<ColumnInfo>& cols) {
  std::string text = rowExpressionSql(c, expression, cols);
  // the row's alias "new" goes
  std::string out;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '\'') {
      quote = ch;
    } else if (text.compare(i, 5, "new.\"") == 0 && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
      i += 3;
      continue;
    }
    out += ch;
  }
  return out;
}

// The column a descending key names: its expression is that column alone.
std::optional<std::string> keyColumn(const std::string& expression, const std::vector<ColumnInfo>& cols) {
  const auto tokens = sql::tokenize(expression);
  if (tokens.size() != 2 || !tokens[0].isName()) return std::nullopt;
  for (const auto& col : cols)
    if (col.name == tokens[0].text) return col.name;
  return std::nullopt;
}

struct IndexRow {
  std::string tableOwner, tableName, type, uniqueness;
  bool cluster = false;
};

std::optional<IndexRow> indexRow(Context& c, const std::string& owner, const std::string& index) {
  Stmt st(c.db, "SELECT table_owner, table_name, index_type, uniqueness, table_type FROM dd_index WHERE owner = ?1 "
                "AND index_name = ?2");
  st.bind(1, owner).bind(2, index);
  if (!st.step()) return std::nullopt;
  return IndexRow{st.getText(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4) == "CLUSTER"};
}

}  // namespace

void createSqliteIndex(Context& c, const ObjectInfo& table, const std::string& owner, const std::string& index,
                       const char* duplicateError) {
  auto row = indexRow(c, owner, index);
  if (!row || row->cluster || table.store.empty()) return;
  auto cols = c.catalog.columns(table.id);
  Stmt ic(c.db, "SELECT column_name, descend, column_expression FROM dd_ind_column WHERE index_owner = ?1 AND "
                "index_name = ?2 ORDER BY column_position");
  ic.bind(1, owner).bind(2, index);
  std::string list;
  std::vector<std::string> names;
  bool expression = false;
  while (ic.step()) {
    std::string item;
    std::optional<std::string> column = ic.isNull(2) ? std::optional<std::string>(ic.getText(0)) : keyColumn(ic.getText(2), cols);
    if (!column) {
      expression = true;
      try {
        item = expressionSql(c, ic.getText(2), cols);
      } catch (const OraError&) {
        return;  // an expression SQLite cannot index is kept in the dictionary only
      }
    } else {
      item = quoteStore(*column);
      names.push_back(*column);
    }
    if (ic.getText(1) == "DESC") item += " DESC";
    list += (list.empty() ? "" : ", ") + item;
  }
  if (list.empty()) return;
  // The engine checks unique keys by their columns: a unique expression is
  // left to the dictionary.
  bool unique = row->uniqueness == "UNIQUE" && !expression;
  const std::string store = indexStoreName(c.db, owner, index);
  std::string sql = std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + quoteIdent(store) + " ON " +
                    quoteIdent(table.store) + " (" + list + ")";
  if (unique && duplicateError && duplicateKeysWithNulls(c, table, names)) throw OraError(1452, duplicateError);
  c.catalog.claimSqliteName(store);
  execSql(c.db, "SAVEPOINT tarvik_index");
  int rc = sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, nullptr);
  int extended = sqlite3_extended_errcode(c.db);
  std::string message = rc == SQLITE_OK ? std::string() : sqlite3_errmsg(c.db);
  if (rc != SQLITE_OK) sqlite3_exec(c.db, "ROLLBACK TO tarvik_index", nullptr, nullptr, nullptr);
  sqlite3_exec(c.db, "RELEASE tarvik_index", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return;
  if (extended == SQLITE_CONSTRAINT_UNIQUE && duplicateError) throw OraError(1452, duplicateError);
  if (message.find("ORA-") != std::string::npos) throwOraText(message, 604);
  // Functions SQLite may not index (not deterministic): no SQLite index.
  if (expression) return;
  throw OraError(604, "error occurred at recursive SQL level 1\n" + message);
}

void dropSqliteIndex(Context& c, const std::string& owner, const std::string& index) {
  const std::string store = Catalog::storeName(owner, index);
  for (const std::string& name : {store, store + "\""})
    if (exists(c, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 COLLATE NOCASE", {name}))
      execSql(c.db, "DROP INDEX " + quoteIdent(name));
}

void createTableIndexes(Context& c, const ObjectInfo& table) {
  if (table.store.empty()) return;
  Stmt keys(c.db, "SELECT constraint_name, index_name FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND "
                  "constraint_type IN ('P', 'U') AND status = 'ENABLED'");
  keys.bind(1, table.owner).bind(2, table.name);
  std::vector<std::pair<std::string, std::string>> enforced;
  while (keys.step()) enforced.push_back({keys.getText(0), keys.getText(1)});
  Stmt ix(c.db, "SELECT owner, index_name FROM dd_index WHERE table_owner = ?1 AND table_name = ?2");
  ix.bind(1, table.owner).bind(2, table.name);
  std::vector<std::pair<std::string, std::string>> indexes;
  while (ix.step()) indexes.push_back({ix.getText(0), ix.getText(1)});
  for (const auto& ownerIndex : indexes) {
    const std::string& owner = ownerIndex.first;
    const std::string& index = ownerIndex.second;
    // A key's index is served by the key's unique SQLite index.
    bool keys = std::any_of(enforced.begin(), enforced.end(), [&](const auto& k) {
      return owner == table.owner && k.second == index;
    });
    if (!keys) createSqliteIndex(c, table, owner, index, nullptr);
  }
  for (const auto& [key, index] : enforced) enforceUnique(c, table, key, constraintColumns(c, table.owner, key));
  indexPartitionKey(c, table);
}

void dropTableIndexes(Context& c, const ObjectInfo& table) {
  if (table.store.empty()) return;
  std::vector<std::string> names;
  Stmt st(c.db, "SELECT name FROM pragma_index_list(?1) WHERE origin = 'c'");
  st.bind(1, table.store);
  while (st.step()) names.push_back(st.getText(0));
  st.reset();
  for (const auto& n : names) execSql(c.db, "DROP INDEX IF EXISTS " + quoteIdent(n));
}

}  // namespace tarvik::server::ddl
