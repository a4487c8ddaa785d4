#include "server/ddl/table_ops.h"

#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

namespace {

// A dictionary table's rows that name a table: by owner and name columns.
struct Ref {
  const char* table;
  const char* ownerCol;
  const char* nameCol;
};

}  // namespace

ObjectInfo tableToChange(Context& c, const QualifiedName& t, const std::string& anyPrivilege) {
  auto obj = c.catalog.findObject(t.owner, t.name);
  if (!obj || obj->type != "TABLE") throw OraError(942, "table or view does not exist");
  c.requireOn(t.owner, t.name, "TABLE", anyPrivilege, OraError(942, "table or view does not exist"));
  if (c.session.tableLockedByOthers(obj->id))
    throw OraError(54, "resource busy and acquire with NOWAIT specified");
  return *obj;
}

std::string recycleBinName(Context& c) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  uint64_t n = static_cast<uint64_t>(c.catalog.nextNumber("RECYCLEBIN_SEQ", 1)) * 0x9E3779B97F4A7C15ull ^
               static_cast<uint64_t>(std::hash<std::string>{}(nowText()));
  std::string s = "BIN$";
  for (int i = 0; i < 22; ++i) {
    s += digits[n % 64];
    n = n / 64 + (n % 64) * 0x100000001B3ull + static_cast<uint64_t>(i) * 7919;
  }
  return s + "==$0";
}

void renameTableRows(Context& c, const ObjectInfo& table, const std::string& newName, bool keepStore) {
  const std::string& owner = table.owner;
  const std::string& old = table.name;
  std::string newStore = Catalog::storeName(owner, newName);
  if (!keepStore && !table.store.empty() && table.store != newStore) {
    c.catalog.claimSqliteName(newStore);
    execSql(c.db, "ALTER TABLE " + quoteIdent(table.store) + " RENAME TO " + quoteIdent(newStore));
    exec(c, "UPDATE \"SYS.OBJ$\" SET STORE = ?1 WHERE \"OBJ#\" = ?2", {newStore, std::to_string(table.id)});
  }
  exec(c, "UPDATE \"SYS.OBJ$\" SET NAME = ?1 WHERE \"OWNER#\" = ?2 AND NAME = ?3 AND TYPE LIKE 'TABLE%'",
      {newName, std::to_string(table.ownerId), old});
  for (const Ref& r : {Ref{"dd_table", "owner", "table_name"}, Ref{"dd_constraint", "owner", "table_name"},
                       Ref{"dd_cons_column", "owner", "table_name"}, Ref{"dd_index", "table_owner", "table_name"},
                       Ref{"dd_ind_column", "table_owner", "table_name"}, Ref{"dd_comment", "owner", "table_name"},
                       Ref{"dd_tab_priv", "owner", "table_name"}, Ref{"dd_partition", "owner", "object_name"},
                       Ref{"dd_part_object", "owner", "name"}, Ref{"dd_part_key", "owner", "name"},
                       Ref{"dd_trigger", "table_owner", "table_name"}, Ref{"dd_clu_column", "owner", "table_name"},
                       Ref{"dd_external", "owner", "table_name"}, Ref{"dd_external_location", "owner", "table_name"},
                       Ref{"dd_dependency", "referenced_owner", "referenced_name"},
                       Ref{"dd_dependency", "owner", "name"}})
    exec(c, std::string("UPDATE ") + r.table + " SET " + r.nameCol + " = ?1 WHERE " + r.ownerCol + " = ?2 AND " +
               r.nameCol + " = ?3",
        {newName, owner, old});
}

bool referencedByOthers(Context& c, const std::string& owner, const std::string& table) {
  // the table's keys first, then what points at each (CROSS JOIN keeps that order)
  Stmt st(c.db, "SELECT 1 FROM dd_constraint k CROSS JOIN dd_constraint f ON f.r_owner = k.owner AND "
                "f.r_constraint_name = k.constraint_name WHERE f.constraint_type = 'R' AND k.owner = ?1 AND "
                "k.table_name = ?2 AND NOT (f.owner = ?1 AND f.table_name = ?2)");
  st.bind(1, owner).bind(2, table);
  return st.step();
}

void dropReferencingForeignKeys(Context& c, const std::string& owner, const std::string& table) {
  Stmt st(c.db, "SELECT f.owner, f.constraint_name FROM dd_constraint k CROSS JOIN dd_constraint f ON f.r_owner = "
                "k.owner AND f.r_constraint_name = k.constraint_name WHERE f.constraint_type = 'R' AND k.owner = ?1 AND "
                "k.table_name = ?2");
  st.bind(1, owner).bind(2, table);
  std::vector<std::pair<std::string, std::string>> fks;
  while (st.step()) fks.push_back({st.getText(0), st.getText(1)});
  for (const auto& [o, n] : fks) {
    exec(c, "DELETE FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2", {o, n});
    exec(c, "DELETE FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2", {o, n});
  }
}

void purgeTable(Context& c, const ObjectInfo& table) {
  const std::string& owner = table.owner;
  const std::string& name = table.name;
  // Indexes and triggers are objects of their own.
  std::vector<std::pair<std::string, std::string>> owned;  // owner, name
  {
    Stmt ix(c.db, "SELECT owner, index_name FROM dd_index WHERE table_owner = ?1 AND table_name = ?2");
    ix.bind(1, owner).bind(2, name);
    while (ix.step()) owned.push_back({ix.getText(0), ix.getText(1)});
  }
  for (const auto& [o, n] : owned) {
    if (auto obj = c.catalog.findObject(o, n, objectNamespace("INDEX"))) {
      for (const auto& part : c.catalog.findObjects(o, n))
        if (part.id != obj->id && part.type.rfind("INDEX", 0) == 0) c.catalog.dropObject(part.id);
      c.catalog.dropObject(obj->id);
    }
    exec(c, "DELETE FROM dd_ind_column WHERE index_owner = ?1 AND index_name = ?2", {o, n});
    for (const char* t : {"dd_partition", "dd_part_key"})
      exec(c, std::string("DELETE FROM ") + t + " WHERE owner = ?1 AND " +
                 (std::string(t) == "dd_partition" ? "object_name" : "name") + " = ?2 AND object_type = 'INDEX'",
          {o, n});
    exec(c, "DELETE FROM dd_part_object WHERE owner = ?1 AND name = ?2 AND object_type = 'INDEX'", {o, n});
    exec(c, "DELETE FROM dd_recyclebin WHERE owner = ?1 AND object_name = ?2", {o, n});
  }
  exec(c, "DELETE FROM dd_index WHERE table_owner = ?1 AND table_name = ?2", {owner, name});
  {
    std::vector<std::pair<std::string, std::string>> triggers;
    Stmt tr(c.db, "SELECT owner, trigger_name FROM dd_trigger WHERE table_owner = ?1 AND table_name = ?2");
    tr.bind(1, owner).bind(2, name);
    while (tr.step()) triggers.push_back({tr.getText(0), tr.getText(1)});
    for (const auto& [o, n] : triggers) {
      for (const auto& obj : c.catalog.findObjects(o, n))
        if (obj.type == "TRIGGER") c.catalog.dropObject(obj.id);
      for (const char* t : {"dd_source", "dd_error"})
        exec(c, std::string("DELETE FROM ") + t + " WHERE owner = ?1 AND name = ?2 AND type = 'TRIGGER'", {o, n});
      exec(c, "DELETE FROM dd_dependency WHERE owner = ?1 AND name = ?2 AND type = 'TRIGGER'", {o, n});
      exec(c, "DELETE FROM dd_recyclebin WHERE owner = ?1 AND object_name = ?2", {o, n});
    }
    exec(c, "DELETE FROM dd_trigger WHERE table_owner = ?1 AND table_name = ?2", {owner, name});
  }
  for (const auto& part : c.catalog.findObjects(owner, name))
    if (part.id != table.id && part.type.rfind("TABLE", 0) == 0 && !part.subname.empty())
      c.catalog.dropObject(part.id);
  exec(c, "DELETE FROM dd_cons_column WHERE owner = ?1 AND table_name = ?2", {owner, name});
  for (const Ref& r : {Ref{"dd_constraint", "owner", "table_name"}, Ref{"dd_comment", "owner", "table_name"},
                       Ref{"dd_tab_priv", "owner", "table_name"}, Ref{"dd_clu_column", "owner", "table_name"},
                       Ref{"dd_external", "owner", "table_name"}, Ref{"dd_external_location", "owner", "table_name"},
                       Ref{"dd_table", "owner", "table_name"},
                       Ref{"dd_dependency", "owner", "name"}})
    exec(c, std::string("DELETE FROM ") + r.table + " WHERE " + r.ownerCol + " = ?1 AND " + r.nameCol + " = ?2",
        {owner, name});
  exec(c, "DELETE FROM dd_partition WHERE owner = ?1 AND object_name = ?2 AND object_type = 'TABLE'", {owner, name});
  exec(c, "DELETE FROM dd_stats WHERE owner = ?1 AND object_name = ?2 AND object_type = 'TABLE'", {owner, name});
  exec(c, "DELETE FROM dd_part_key WHERE owner = ?1 AND name = ?2 AND object_type = 'TABLE'", {owner, name});
  exec(c, "DELETE FROM dd_part_object WHERE owner = ?1 AND name = ?2 AND object_type = 'TABLE'", {owner, name});
  exec(c, "DELETE FROM dd_recyclebin WHERE base_object = ?1", {std::to_string(table.id)});
  if (table.store.empty()) c.catalog.dropObject(table.id);
  else c.catalog.dropTable(table.id);
}

}  // namespace tarvik::server::ddl
