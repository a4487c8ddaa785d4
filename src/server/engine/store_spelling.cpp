// A database made before names that differ only in case could live side by
// side spelt every name in SQLite as Oracle spells it. Opened now, its names
// with lower-case letters take their SQLite spelling (storeIdent) once:
// tables and their columns are renamed, indexes made again under the new
// name, and views with such names compile again at their next use.

#include <string>
#include <utility>
#include <vector>

#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server {

namespace {

constexpr const char* kSpellingProperty = "STORE_SPELLING";

std::vector<std::vector<std::string>> rows(sqlite3* db, const std::string& sql, int columns) {
  std::vector<std::vector<std::string>> out;
  Stmt s(db, sql);
  while (s.step()) {
    out.emplace_back();
    for (int i = 0; i < columns; ++i) out.back().push_back(s.getText(i));
  }
  return out;
}

bool sqliteColumnExists(sqlite3* db, const std::string& table, const std::string& column) {
  Stmt s(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
  s.bind(1, table).bind(2, column);
  return s.step();
}

const char* kTables = "TYPE IN ('TABLE', 'MATERIALIZED VIEW') AND STORE IS NOT NULL AND STORE <> ''";

bool anyToRespell(sqlite3* db) {
  Stmt s(db, std::string("SELECT 1 FROM \"SYS.OBJ$\" o WHERE o.STORE GLOB '*[a-z]*' OR (o.") + kTables +
                 " AND EXISTS (SELECT 1 FROM \"SYS.COL$\" c WHERE c.\"OBJ#\" = o.\"OBJ#\" AND c.NAME GLOB "
                 "'*[a-z]*')) LIMIT 1");
  return s.step();
}

// The users' views step aside (SQLite checks every view at each rename) and
// are made again from their text at their next use.
void retireViews(sqlite3* db) {
  if (sqlite3_table_column_metadata(db, "main", "dd_view", "obj_id", nullptr, nullptr, nullptr, nullptr, nullptr) !=
      SQLITE_OK)
    return;
  for (const auto& v : rows(db,
                            "SELECT \"OBJ#\", STORE FROM \"SYS.OBJ$\" WHERE TYPE = 'VIEW' AND STORE <> '' AND "
                            "\"OBJ#\" IN (SELECT obj_id FROM dd_view)",
                            2)) {
    execSql(db, "DROP VIEW IF EXISTS " + quoteIdent(v[1]));
    Stmt up(db, "UPDATE \"SYS.OBJ$\" SET STATUS = 'INVALID', STORE = NULL WHERE \"OBJ#\" = ?1");
    up.bind(1, std::stoll(v[0]));
    up.run();
  }
}

void respellTables(sqlite3* db) {
  for (const auto& t : rows(db,
                            std::string("SELECT \"OBJ#\", STORE FROM \"SYS.OBJ$\" WHERE ") + kTables +
                                " AND STORE GLOB '*[a-z]*' AND STORE NOT GLOB '*\"*' AND STORE IN (SELECT name FROM "
                                "sqlite_master WHERE type = 'table')",
                            2)) {
    const std::string spelt = storeIdent(t[1]);
    execSql(db, "ALTER TABLE " + quoteIdent(t[1]) + " RENAME TO " + quoteIdent(spelt));
    Stmt up(db, "UPDATE \"SYS.OBJ$\" SET STORE = ?1 WHERE \"OBJ#\" = ?2");
    up.bind(1, spelt).bind(2, std::stoll(t[0]));
    up.run();
  }
  for (const auto& c : rows(db,
                            std::string("SELECT o.STORE, c.NAME FROM \"SYS.COL$\" c JOIN \"SYS.OBJ$\" o ON o.\"OBJ#\" = "
                                        "c.\"OBJ#\" WHERE o.") +
                                kTables + " AND c.NAME GLOB '*[a-z]*'",
                            2))
    if (sqliteColumnExists(db, c[0], c[1]))
      execSql(db, "ALTER TABLE " + quoteIdent(c[0]) + " RENAME COLUMN " + quoteIdent(c[1]) + " TO " + quoteStore(c[1]));
}

// An index keeps its text (its columns already renamed) under its new name.
void respellIndexes(sqlite3* db) {
  for (const auto& ix : rows(db,
                             std::string("SELECT m.name, m.sql FROM sqlite_master m WHERE m.type = 'index' AND m.sql "
                                         "IS NOT NULL AND m.name GLOB '*[a-z]*' AND m.name NOT GLOB '*\"*' AND "
                                         "m.tbl_name IN (SELECT STORE FROM \"SYS.OBJ$\" WHERE ") +
                                 kTables + ")",
                             2)) {
    std::string sql = ix[1];
    const std::string was = quoteIdent(ix[0]);
    const size_t at = sql.find(was);
    if (at == std::string::npos) continue;
    sql.replace(at, was.size(), quoteStore(ix[0]));
    execSql(db, "DROP INDEX " + was);
    execSql(db, sql);
  }
}

}  // namespace

void Catalog::respellStoredNames(sqlite3* db) {
  Catalog c(db);
  if (!c.property(kSpellingProperty).empty()) return;
  WriteTxn txn(db);
  if (anyToRespell(db)) {
    retireViews(db);
    respellTables(db);
    respellIndexes(db);
  }
  c.setProperty(kSpellingProperty, "1");
  txn.commit();
}

void Catalog::markStoredNamesSpelt(sqlite3* db) { Catalog(db).setProperty(kSpellingProperty, "1"); }

}  // namespace tarvik::server
