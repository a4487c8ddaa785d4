// SQLite names still held by tables in the recycle bin (Catalog::claimSqliteName).

#include <vector>

#include "server/engine/catalog.h"
#include "server/engine/index_names.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server {

namespace {

// The SQLite table that holds `name`, as a table or as one of its indexes;
// empty when none does.
std::string holderOf(sqlite3* db, const std::string& name) {
  if (sqlite3_table_column_metadata(db, "main", name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr) == SQLITE_OK)
    return name;
  {
    Stmt ix(db, "SELECT 1 FROM pragma_index_info(?1)");  // a lookup in the loaded schema
    ix.bind(1, name);
    if (!ix.step()) return {};
  }
  Stmt t(db, "SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?1");
  t.bind(1, name);
  return t.step() ? t.getText(0) : std::string();
}

}  // namespace

std::string indexStoreName(sqlite3* db, const std::string& owner, const std::string& name) {
  const std::string plain = Catalog::storeName(owner, name);
  const std::string moved = plain + "\"";
  Stmt st(db, "SELECT name, type FROM sqlite_master WHERE name IN (?1, ?2) COLLATE NOCASE");
  st.bind(1, plain).bind(2, moved);
  bool plainTaken = false;
  while (st.step()) {
    if (st.getText(1) == "index") return st.getText(0);
    if (st.getText(0) == plain) plainTaken = true;
  }
  return plainTaken ? moved : plain;
}

void Catalog::claimSqliteName(const std::string& name) {
  // An index of the name (Oracle's indexes live apart from tables) moves to
  // its other spelling (indexStoreName).
  std::string indexSql;
  {
    Stmt ix(db_, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?1 COLLATE NOCASE AND sql IS NOT NULL");
    ix.bind(1, name);
    if (ix.step()) indexSql = ix.getText(0);
  }
  const std::string quoted = quoteIdent(name);
  if (const size_t at = indexSql.find(quoted); at != std::string::npos) {
    execSql(db_, "DROP INDEX " + quoted);
    execSql(db_, indexSql.replace(at, quoted.size(), quoteIdent(name + "\"")));
    return;
  }
  const std::string table = holderOf(db_, name);
  if (table.empty()) return;
  int64_t id = 0;
  std::string owner, binName;
  {
    Stmt o(db_, "SELECT o.\"OBJ#\", u.NAME, o.NAME FROM \"SYS.OBJ$\" o JOIN \"SYS.USER$\" u ON u.\"USER#\" = "
                "o.\"OWNER#\" JOIN dd_table t ON t.obj_id = o.\"OBJ#\" WHERE o.STORE = ?1 AND o.TYPE = 'TABLE' AND "
                "t.dropped = 'YES'");
    o.bind(1, table);
    if (!o.step()) return;  // a live object: SQLite reports the clash
    id = o.getInt(0);
    owner = o.getText(1);
    binName = o.getText(2);
  }
  std::vector<std::string> indexes;
  {
    Stmt ix(db_, "SELECT name FROM pragma_index_list(?1) WHERE origin = 'c'");
    ix.bind(1, table);
    while (ix.step()) indexes.push_back(ix.getText(0));
  }
  for (const auto& n : indexes) execSql(db_, "DROP INDEX " + quoteIdent(n));
  const std::string moved = storeName(owner, binName);
  if (moved != table) {
    execSql(db_, "ALTER TABLE " + quoteIdent(table) + " RENAME TO " + quoteIdent(moved));
    Stmt up(db_, "UPDATE \"SYS.OBJ$\" SET STORE = ?1 WHERE \"OBJ#\" = ?2");
    up.bind(1, moved).bind(2, id);
    up.run();
  }
}

}  // namespace tarvik::server
