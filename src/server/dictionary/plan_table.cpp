// PLAN_TABLE as 10g's catalog leaves it: SYS.PLAN_TABLE$, a global
// temporary table whose rows stay until the session ends, every user's
// through the public synonym PLAN_TABLE and a grant to PUBLIC.

#include "server/dictionary/dictionary.h"
#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/sql/parser.h"

namespace tarvik::server::dictionary {

namespace {

const char* const kPlanTableColumns[][2] = {
    {"STATEMENT_ID", "VARCHAR2(30)"},     {"PLAN_ID", "NUMBER"},
    {"TIMESTAMP", "DATE"},                {"REMARKS", "VARCHAR2(4000)"},
    {"OPERATION", "VARCHAR2(30)"},        {"OPTIONS", "VARCHAR2(255)"},
    {"OBJECT_NODE", "VARCHAR2(128)"},     {"OBJECT_OWNER", "VARCHAR2(30)"},
    {"OBJECT_NAME", "VARCHAR2(30)"},      {"OBJECT_ALIAS", "VARCHAR2(65)"},
    {"OBJECT_INSTANCE", "NUMBER(38)"},    {"OBJECT_TYPE", "VARCHAR2(30)"},
    {"OPTIMIZER", "VARCHAR2(255)"},       {"SEARCH_COLUMNS", "NUMBER"},
    {"ID", "NUMBER(38)"},                 {"PARENT_ID", "NUMBER(38)"},
    {"DEPTH", "NUMBER(38)"},              {"POSITION", "NUMBER(38)"},
    {"COST", "NUMBER(38)"},               {"CARDINALITY", "NUMBER(38)"},
    {"BYTES", "NUMBER(38)"},              {"OTHER_TAG", "VARCHAR2(255)"},
    {"PARTITION_START", "VARCHAR2(255)"}, {"PARTITION_STOP", "VARCHAR2(255)"},
    {"PARTITION_ID", "NUMBER(38)"},       {"OTHER", "LONG"},
    {"DISTRIBUTION", "VARCHAR2(30)"},     {"CPU_COST", "NUMBER(38)"},
    {"IO_COST", "NUMBER(38)"},            {"TEMP_SPACE", "NUMBER(38)"},
    {"ACCESS_PREDICATES", "VARCHAR2(4000)"}, {"FILTER_PREDICATES", "VARCHAR2(4000)"},
    {"PROJECTION", "VARCHAR2(4000)"},     {"TIME", "NUMBER(38)"},
    {"QBLOCK_NAME", "VARCHAR2(30)"},      {"OTHER_XML", "CLOB"},
};

}  // namespace

void createPlanTable(sqlite3* db) {
  Catalog c(db);
  if (c.findObject("SYS", "PLAN_TABLE$")) return;
  std::vector<ColumnInfo> cols;
  for (const auto& [name, type] : kPlanTableColumns) {
    sql::Parser p(type);
    ColumnInfo col = columnFromType(p.parseType());
    col.name = name;
    cols.push_back(std::move(col));
  }
  int64_t id = c.createTable("SYS", "PLAN_TABLE$", cols, true);
  Stmt t(db, "INSERT INTO dd_table (obj_id, owner, table_name, temporary, duration, logging) "
             "VALUES (?1, 'SYS', 'PLAN_TABLE$', 'Y', 'SYS$SESSION', 'NO')");
  t.bind(1, id);
  t.run();
  c.createSynonym("PUBLIC", "PLAN_TABLE", SynonymInfo{"SYS", "PLAN_TABLE$", ""});
  for (const char* privilege : {"DELETE", "INSERT", "SELECT", "UPDATE"}) {
    Stmt g(db, "INSERT INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege) "
               "VALUES ('PUBLIC', 'SYS', 'PLAN_TABLE$', 'SYS', ?1)");
    g.bind(1, privilege);
    g.run();
  }
}

}  // namespace tarvik::server::dictionary
