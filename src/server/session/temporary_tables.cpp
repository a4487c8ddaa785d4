// Global temporary tables: the shared table in the database file stays
// empty; each session keeps its rows in a table of its own connection's
// TEMP database, made at first use. Everything else (the transaction's
// overlay, COMMIT, ROLLBACK, row ids) treats that table as the table's
// committed rows, so the rows are private to the session, survive a COMMIT
// for ON COMMIT PRESERVE ROWS, are emptied by every COMMIT for ON COMMIT
// DELETE ROWS, and vanish with the connection at the session's end.

#include <algorithm>

#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server {

namespace {

// ON COMMIT DELETE ROWS (Oracle's default) unless the dictionary says
// PRESERVE ROWS; an engine without the dictionary keeps the default.
bool deletesOnCommit(sqlite3* db, int64_t objectId) {
  if (sqlite3_table_column_metadata(db, "main", "dd_table", "duration", nullptr, nullptr, nullptr, nullptr,
                                    nullptr) != SQLITE_OK)
    return true;
  Stmt s(db, "SELECT duration FROM dd_table WHERE obj_id = ?");
  s.bind(1, objectId);
  return !(s.step() && s.getText(0) == "SYS$SESSION");
}

std::vector<std::string> columnDeclarations(const std::vector<ColumnInfo>& cols) {
  std::vector<std::string> out;
  out.reserve(cols.size());
  for (const auto& c : cols) out.push_back(quoteStore(c.name) + " " + c.sqliteDecl());
  return out;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

}  // namespace

std::string ServerSession::temporaryStore(const ObjectInfo& table) {
  std::vector<ColumnInfo> cols = catalog_.columns(table.id);
  std::vector<std::string> decls = columnDeclarations(cols);
  auto it = temporaries_.find(table.id);
  if (it != temporaries_.end() && it->second.columns == decls) return it->second.store;

  const std::string store = "gtt$" + std::to_string(table.id);
  const std::string old = store + "$old";
  if (it != temporaries_.end()) {
    // ALTER TABLE changed the columns: the rows keep the columns that stayed.
    detachCursors();
    execSql(db_, "ALTER TABLE temp." + quoteIdent(store) + " RENAME TO " + quoteIdent(old));
  }
  execSql(db_, "CREATE TEMP TABLE IF NOT EXISTS " + quoteIdent(store) + "(" + joined(decls) + ")");
  // The keys of the shared table guard the private rows, under the same names.
  for (const auto& [index, keyCols] : uniqueIndexes(db_, table.store)) {
    std::vector<std::string> quoted;
    for (const auto& c : keyCols) quoted.push_back(quoteIdent(c));
    execSql(db_, "CREATE UNIQUE INDEX IF NOT EXISTS temp." + quoteIdent(index) + " ON " + quoteIdent(store) + "(" +
                     joined(quoted) + ")");
  }
  if (it != temporaries_.end()) {
    std::vector<std::string> kept;
    for (const auto& c : cols)
      if (std::find(it->second.names.begin(), it->second.names.end(), c.name) != it->second.names.end())
        kept.push_back(quoteStore(c.name));
    std::string list = kept.empty() ? std::string() : ", " + joined(kept);
    execSql(db_, "INSERT INTO temp." + quoteIdent(store) + "(rowid" + list + ") SELECT rowid" + list +
                     " FROM temp." + quoteIdent(old));
    execSql(db_, "DROP TABLE temp." + quoteIdent(old));
  }
  TemporaryStore t;
  t.store = store;
  t.deleteOnCommit = deletesOnCommit(db_, table.id);
  t.columns = std::move(decls);
  for (const auto& c : cols) t.names.push_back(c.name);
  temporaries_[table.id] = std::move(t);
  return store;
}

void ServerSession::clearTransactionTemporaries() {
  bool detached = false;
  for (const auto& [id, t] : temporaries_) {
    if (!t.deleteOnCommit) continue;
    Stmt any(db_, "SELECT 1 FROM temp." + quoteIdent(t.store) + " LIMIT 1");
    if (!any.step()) continue;
    if (!detached) {
      // an open cursor keeps the rows it was reading
      detachCursors();
      detached = true;
    }
    execSql(db_, "DELETE FROM temp." + quoteIdent(t.store));
  }
}

}  // namespace tarvik::server
