// DROP TABLE: into the recycle bin with its indexes, triggers and
// constraints under bin names, or for good (PURGE, SYS, SYSTEM).

#include "server/ddl/statements.h"
#include "server/ddl/table_def.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

namespace {

// The table on its way into the bin: one row per object that goes there.
struct BinDrop {
  const ObjectInfo& table;
  std::string tablespace;
  std::string created;  // the table's CREATED, as the bin shows it
  std::string dropped;  // now, likewise
};

std::string binTime(std::string t) {
  if (t.size() > 10) t[10] = ':';
  return t;
}

void binRow(Context& c, const BinDrop& d, int64_t objId, const std::string& name, const std::string& original,
            const std::string& type) {
  Stmt st(c.db, "INSERT INTO dd_recyclebin (obj_id, owner, object_name, original_name, type, ts_name, createtime, "
                "droptime, dropscn, related, base_object, purge_object, can_undrop, can_purge) VALUES (?1, ?2, ?3, "
                "?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, ?1, ?11, 'YES')");
  st.bind(1, objId).bind(2, d.table.owner).bind(3, name).bind(4, original).bind(5, type);
  if (d.tablespace.empty()) st.bindNull(6); else st.bind(6, d.tablespace);
  st.bind(7, d.created).bind(8, d.dropped).bind(9, c.catalog.nextNumber("SCN", 600000)).bind(10, d.table.id);
  st.bind(11, type == "TABLE" ? "YES" : "NO");
  st.run();
}

std::vector<std::pair<std::string, std::string>> ownedNames(Context& c, const std::string& sql, const ObjectInfo& t) {
  Stmt st(c.db, sql);
  st.bind(1, t.owner).bind(2, t.name);
  std::vector<std::pair<std::string, std::string>> out;
  while (st.step()) out.push_back({st.getText(0), st.getText(1)});
  return out;
}

// Indexes and triggers follow their table into the bin under names of their own.
void binIndexes(Context& c, const BinDrop& d) {
  for (const auto& [o, n] : ownedNames(c, "SELECT owner, index_name FROM dd_index WHERE table_owner = ?1 AND "
                                          "table_name = ?2", d.table)) {
    auto iobj = c.catalog.findObject(o, n, objectNamespace("INDEX"));
    std::string bin = recycleBinName(c);
    Stmt up(c.db, "UPDATE \"SYS.OBJ$\" SET NAME = ?1 WHERE \"OWNER#\" = ?2 AND NAME = ?3 AND TYPE LIKE 'INDEX%'");
    up.bind(1, bin).bind(2, d.table.ownerId).bind(3, n);
    up.run();
    for (const char* sql : {"UPDATE dd_index SET index_name = ?1 WHERE owner = ?2 AND index_name = ?3",
                            "UPDATE dd_ind_column SET index_name = ?1 WHERE index_owner = ?2 AND index_name = ?3",
                            "UPDATE dd_constraint SET index_name = ?1 WHERE index_owner = ?2 AND index_name = ?3"})
      exec(c, sql, {bin, o, n});
    if (iobj) binRow(c, d, iobj->id, bin, n, "INDEX");
  }
}

void binTriggers(Context& c, const BinDrop& d) {
  for (const auto& [o, n] : ownedNames(c, "SELECT owner, trigger_name FROM dd_trigger WHERE table_owner = ?1 AND "
                                          "table_name = ?2", d.table)) {
    std::string bin = recycleBinName(c);
    for (const auto& tobj : c.catalog.findObjects(o, n)) {
      if (tobj.type != "TRIGGER") continue;
      exec(c, "UPDATE \"SYS.OBJ$\" SET NAME = ?1 WHERE \"OBJ#\" = ?2", {bin, std::to_string(tobj.id)});
      binRow(c, d, tobj.id, bin, n, "TRIGGER");
    }
    for (const char* sql : {"UPDATE dd_trigger SET trigger_name = ?1 WHERE owner = ?2 AND trigger_name = ?3",
                            "UPDATE dd_source SET name = ?1 WHERE owner = ?2 AND name = ?3 AND type = 'TRIGGER'"})
      exec(c, sql, {bin, o, n});
  }
}

// Constraints of a dropped table take bin names (their SQLite indexes stay
// with the table in the bin, guarding nothing anyone writes).
void binConstraints(Context& c, const BinDrop& d) {
  const std::string& owner = d.table.owner;
  for (const auto& n : texts(c, "SELECT constraint_name FROM dd_constraint WHERE owner = ?1 AND table_name = ?2",
                             {owner, d.table.name})) {
    std::string bin = recycleBinName(c);
    for (const char* sql : {"UPDATE dd_constraint SET constraint_name = ?1 WHERE owner = ?2 AND constraint_name = ?3",
                            "UPDATE dd_cons_column SET constraint_name = ?1 WHERE owner = ?2 AND constraint_name = ?3",
                            "UPDATE dd_constraint SET r_constraint_name = ?1 WHERE r_owner = ?2 AND r_constraint_name = ?3"})
      exec(c, sql, {bin, owner, n});
  }
}

void moveToRecycleBin(Context& c, const ObjectInfo& table, const std::string& tablespace) {
  auto created = texts(c, "SELECT CTIME FROM \"SYS.OBJ$\" WHERE \"OBJ#\" = ?1", {std::to_string(table.id)});
  BinDrop d{table, tablespace, created.empty() ? std::string() : binTime(created[0]), binTime(nowText())};
  std::string binName = recycleBinName(c);
  binIndexes(c, d);
  binTriggers(c, d);
  binConstraints(c, d);
  // The SQLite table and its indexes stay as they are: no other session
  // reads its schema again (Catalog::claimSqliteName).
  renameTableRows(c, table, binName, true);
  exec(c, "UPDATE dd_table SET dropped = 'YES' WHERE obj_id = ?1", {std::to_string(table.id)});
  binRow(c, d, table.id, binName, table.name, "TABLE");
}

}  // namespace

std::unique_ptr<DropTable> parseDropTable(DdlParser& p) {
  auto s = std::make_unique<DropTable>();
  s->table = p.name();
  for (;;) {
    if (p.acceptWord("CASCADE")) {
      p.expectWord("CONSTRAINTS");
      s->cascade = true;
    } else if (p.acceptWord("PURGE")) {
      s->purge = true;
    } else {
      break;
    }
  }
  p.end();
  return s;
}

void execute(Context& c, const DropTable& s) {
  const QualifiedName& t = s.table;
  // a queue table goes with its queues, through DBMS_AQADM only
  const std::string owner = t.owner.empty() ? c.schema : t.owner;
  if (exists(c, "SELECT 1 FROM dd_queue_table WHERE owner = ?1 AND queue_table = ?2", {owner, t.name}))
    throw OraError(24005, "Inappropriate utilities used to perform DDL on AQ table " + owner + "." + t.name);
  const ObjectInfo table = tableToChange(c, t, "DROP ANY TABLE");
  if (referencedByOthers(c, t.owner, t.name) && !s.cascade)
    throw OraError(2449, "unique/primary keys in table referenced by foreign keys");

  Atomic txn(c.db);
  if (s.cascade) dropReferencingForeignKeys(c, t.owner, t.name);
  c.invalidateDependants(t.owner, t.name);
  auto ts = texts(c, "SELECT tablespace_name FROM dd_table WHERE obj_id = ?1", {std::to_string(table.id)});
  std::string tablespace = ts.empty() ? std::string() : ts[0];
  // Objects in SYSTEM and the SYS schema, and clustered tables, are not kept
  // in the recycle bin.
  bool clustered = exists(c, "SELECT 1 FROM dd_table WHERE obj_id = ?1 AND cluster_name IS NOT NULL",
                          {std::to_string(table.id)});
  if (s.purge || t.owner == "SYS" || tablespace == "SYSTEM" || clustered) purgeTable(c, table);
  else moveToRecycleBin(c, table, tablespace);
  txn.commit();
}

}  // namespace tarvik::server::ddl
