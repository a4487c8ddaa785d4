#include <algorithm>

#include "server/ddl/executors.h"
#include "server/ddl/table_def.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

namespace {

void requireTablespace(Context& c, const std::string& ts) {
  Stmt st(c.db, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1");
  st.bind(1, ts);
  if (!st.step()) throw OraError(959, "tablespace '" + ts + "' does not exist");
}

void requireUser(Context& c, const std::string& owner) {
  auto u = c.catalog.findUser(owner);
  if (!u || u->isRole) throw OraError(1918, "user '" + owner + "' does not exist");
}

struct TableExtras {
  bool iot = false;
  std::optional<int64_t> pctThreshold;
  std::string including;
  bool overflow = false;
  Storage overflowStorage;
  std::string clusterOwner, clusterName;
  std::vector<std::string> clusterColumns;
  bool external = false;
  std::string extType, extDirectory, extParams, extLocation, rejectLimit;
  std::optional<PartitioningDef> partitioning;
  std::string duration;
};

void parseExternal(Context& c, TableExtras& x) {
  x.external = true;
  c.p.expectOp("(");
  while (!c.p.acceptOp(")")) {
    if (c.acceptWord("TYPE")) x.extType = c.p.parseName();
    else if (c.acceptWord("DEFAULT")) {
      c.expectWord("DIRECTORY");
      x.extDirectory = c.p.parseName();
    } else if (c.acceptWord("ACCESS")) {
      c.expectWord("PARAMETERS");
      x.extParams = c.parenthesized();
    } else if (c.acceptWord("LOCATION")) {
      c.p.expectOp("(");
      std::string loc;
      do {
        if (c.p.peek(1).isOp(":")) {
          c.p.parseName();
          c.p.next();
        }
        if (c.p.peek().kind != sql::TokenKind::String) c.fail(905, "missing keyword");
        loc += (loc.empty() ? "" : ",") + c.p.next().text;
      } while (c.p.acceptOp(","));
      c.p.expectOp(")");
      x.extLocation = loc;
    } else {
      c.fail(905, "missing keyword");
    }
  }
  if (c.acceptWord("REJECT")) {
    c.expectWord("LIMIT");
    x.rejectLimit = c.acceptWord("UNLIMITED") ? "UNLIMITED" : std::to_string(c.integer());
  }
}

void insertTableRow(Context& c, int64_t id, const std::string& owner, const std::string& name,
                    const std::optional<std::string>& tablespace, const Storage& s, const TableExtras& x,
                    bool temporary, const std::string& iotType, const std::string& iotName) {
  Stmt st(c.db,
          "INSERT INTO dd_table (obj_id, owner, table_name, tablespace_name, pct_free, pct_used, ini_trans, "
          "max_trans, initial_extent, next_extent, min_extents, max_extents, pct_increase, freelists, "
          "freelist_groups, buffer_pool, logging, compression, cache, temporary, duration, iot_type, iot_name, "
          "cluster_owner, cluster_name, partitioned, pct_threshold, include_column, external) VALUES (?1, ?2, ?3, "
          "?4, 10, 40, 1, 255, 65536, 1048576, 1, 2147483645, NULL, 1, 1, 'DEFAULT', 'YES', 'DISABLED', ?5, ?6, "
          "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
  st.bind(1, id).bind(2, owner).bind(3, name);
  if (tablespace) st.bind(4, *tablespace); else st.bindNull(4);
  st.bind(5, s.cache && *s.cache ? "Y" : "N").bind(6, temporary ? "Y" : "N");
  if (x.duration.empty()) st.bindNull(7); else st.bind(7, x.duration);
  if (iotType.empty()) st.bindNull(8).bindNull(9); else st.bind(8, iotType).bind(9, iotName);
  if (x.clusterName.empty()) st.bindNull(10).bindNull(11); else st.bind(10, x.clusterOwner).bind(11, x.clusterName);
  st.bind(12, x.partitioning ? "YES" : "NO");
  if (x.pctThreshold && iotType == "IOT") st.bind(13, *x.pctThreshold); else st.bindNull(13);
  if (x.including.empty() || iotType != "IOT") st.bindNull(14); else st.bind(14, x.including);
  st.bind(15, x.external ? 1 : 0);
  st.run();
  Storage rest = s;
  rest.tablespace.reset();
  storeStorage(c.db, "dd_table", "obj_id = ?", {std::to_string(id)}, rest);
}

}  // namespace

void createTable(Context& c, const CreateOptions& o) {
  QualifiedName t = c.name();
  requireUser(c, t.owner);
  c.requireFor(t.owner, "CREATE TABLE", "CREATE ANY TABLE");
  std::vector<ColumnInfo> cols;
  std::vector<ConstraintDef> constraints;
  c.p.expectOp("(");
  do {
    if (parseOutOfLineConstraint(c, constraints)) continue;
    ColumnInfo col;
    parseColumnDef(c, col, constraints);
    cols.push_back(std::move(col));
  } while (c.p.acceptOp(","));
  c.p.expectOp(")");
  if (cols.empty()) c.fail(904, "invalid identifier");

  Storage s;
  TableExtras x;
  if (o.globalTemporary) x.duration = "SYS$TRANSACTION";
  for (;;) {
    if (c.storageClause(s)) continue;
    if (c.acceptWord("ON")) {
      c.expectWord("COMMIT");
      if (c.acceptWord("PRESERVE")) x.duration = "SYS$SESSION";
      else {
        c.expectWord("DELETE");
        x.duration = "SYS$TRANSACTION";
      }
      c.expectWord("ROWS");
      if (!o.globalTemporary) c.fail(14451, "unsupported feature with temporary table");
      continue;
    }
    if (c.acceptWord("ORGANIZATION")) {
      if (c.acceptWord("INDEX")) x.iot = true;
      else if (c.acceptWord("EXTERNAL")) parseExternal(c, x);
      else c.expectWord("HEAP");
      continue;
    }
    if (c.acceptWord("PCTTHRESHOLD")) {
      x.pctThreshold = c.integer();
      continue;
    }
    if (c.acceptWord("INCLUDING")) {
      x.including = c.p.parseName();
      continue;
    }
    if (c.acceptWord("OVERFLOW")) {
      x.overflow = true;
      c.storageClauses(x.overflowStorage);
      continue;
    }
    if (c.acceptWord("CLUSTER")) {
      QualifiedName cl = c.name("cluster");
      x.clusterOwner = cl.owner;
      x.clusterName = cl.name;
      c.p.expectOp("(");
      do {
        x.clusterColumns.push_back(c.p.parseName());
      } while (c.p.acceptOp(","));
      c.p.expectOp(")");
      continue;
    }
    if (c.peekWord("PARTITION")) {
      x.partitioning = parsePartitioning(c);
      continue;
    }
    if ((c.peekWord("ENABLE") || c.peekWord("DISABLE")) && c.peekWord("ROW", 1)) {
      c.p.next();
      c.p.next();
      c.expectWord("MOVEMENT");
      continue;
    }
    break;
  }
  c.end();

  if (x.iot && std::none_of(constraints.begin(), constraints.end(), [](const ConstraintDef& k) { return k.type == 'P'; }))
    throw OraError(25175, "no PRIMARY KEY constraint found");
  std::optional<std::string> tablespace;
  if (!o.globalTemporary && !x.partitioning && !x.external) {
    tablespace = s.tablespace ? *s.tablespace : c.defaultTablespace(t.owner);
  }
  if (s.tablespace) requireTablespace(c, *s.tablespace);
  if (!x.clusterName.empty()) {
    Stmt cl(c.db, "SELECT tablespace_name FROM dd_cluster WHERE owner = ?1 AND cluster_name = ?2");
    cl.bind(1, x.clusterOwner).bind(2, x.clusterName);
    if (!cl.step()) throw OraError(943, "cluster does not exist");
    tablespace = cl.getText(0);
  }

  Atomic txn(c.db);
  int64_t id = c.catalog.createTable(t.owner, t.name, cols, o.globalTemporary);
  insertTableRow(c, id, t.owner, t.name, tablespace, s, x, o.globalTemporary, x.iot ? "IOT" : "", "");
  std::string defaultTs = tablespace ? *tablespace : c.defaultTablespace(t.owner);
  storeConstraints(c, t.owner, t.name, defaultTs, constraints, x.iot);
  if (x.iot && x.overflow) {
    std::string overflowName = "SYS_IOT_OVER_" + std::to_string(id);
    int64_t oid = c.catalog.createObject(t.owner, overflowName, "TABLE");
    TableExtras none;
    std::optional<std::string> ots = x.overflowStorage.tablespace ? x.overflowStorage.tablespace : tablespace;
    insertTableRow(c, oid, t.owner, overflowName, ots, x.overflowStorage, none, false, "IOT_OVERFLOW", t.name);
  }
  if (x.partitioning) storePartitions(c, t.owner, t.name, "TABLE", *x.partitioning, defaultTs);
  if (!x.clusterName.empty()) {
    Stmt kc(c.db, "SELECT column_name FROM dd_cluster_column WHERE owner = ?1 AND cluster_name = ?2 ORDER BY position");
    kc.bind(1, x.clusterOwner).bind(2, x.clusterName);
    size_t i = 0;
    while (kc.step()) {
      if (i >= x.clusterColumns.size()) throw OraError(1753, "column definition incompatible with clustered column definition");
      Stmt ins(c.db, "INSERT INTO dd_clu_column VALUES (?1, ?2, ?3, ?4, ?5)");
      ins.bind(1, x.clusterOwner).bind(2, x.clusterName).bind(3, kc.getText(0)).bind(4, t.name);
      ins.bind(5, x.clusterColumns[i++]);
      ins.run();
    }
    c.addDependency(t.owner, t.name, "TABLE", x.clusterOwner, x.clusterName, "CLUSTER");
  }
  if (x.external) {
    Stmt ins(c.db, "INSERT INTO dd_external VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    ins.bind(1, t.owner).bind(2, t.name).bind(3, x.extType.empty() ? "ORACLE_LOADER" : x.extType);
    ins.bind(4, x.extDirectory).bind(5, x.extParams).bind(6, x.rejectLimit.empty() ? "0" : x.rejectLimit);
    ins.bind(7, x.extLocation);
    ins.run();
  }
  txn.commit();
}

void dropTable(Context& c) {
  QualifiedName t = c.name();
  bool cascade = false, purgeNow = false;
  for (;;) {
    if (c.acceptWord("CASCADE")) {
      c.expectWord("CONSTRAINTS");
      cascade = true;
    } else if (c.acceptWord("PURGE")) {
      purgeNow = true;
    } else {
      break;
    }
  }
  c.end();
  auto obj = c.catalog.findObject(t.owner, t.name);
  if (!obj || obj->type != "TABLE") throw OraError(942, "table or view does not exist");
  c.requireFor(t.owner, "", "DROP ANY TABLE");
  if (c.session.tableLockedByOthers(obj->id))
    throw OraError(54, "resource busy and acquire with NOWAIT specified");
  if (referencedByOthers(c, t.owner, t.name) && !cascade)
    throw OraError(2449, "unique/primary keys in table referenced by foreign keys");

  Atomic txn(c.db);
  if (cascade) dropReferencingForeignKeys(c, t.owner, t.name);
  c.invalidateDependants(t.owner, t.name);
  std::string ts;
  {
    Stmt st(c.db, "SELECT tablespace_name FROM dd_table WHERE obj_id = ?1");
    st.bind(1, obj->id);
    if (st.step()) ts = st.getText(0);
  }
  // Objects in SYSTEM and the SYS schema are not kept in the recycle bin.
  if (purgeNow || t.owner == "SYS" || ts == "SYSTEM") {
    purgeTable(c, *obj);
    txn.commit();
    return;
  }
  std::string now = nowText();
  std::string stamp = now;
  stamp[10] = ':';
  std::string created;
  {
    Stmt st(c.db, "SELECT CTIME FROM \"SYS.OBJ$\" WHERE \"OBJ#\" = ?1");
    st.bind(1, obj->id);
    if (st.step()) created = st.getText(0);
    if (created.size() > 10) created[10] = ':';
  }
  std::string binName = recycleBinName(c);
  auto binRow = [&](int64_t objId, const std::string& name, const std::string& original, const std::string& type) {
    Stmt st(c.db, "INSERT INTO dd_recyclebin (obj_id, owner, object_name, original_name, type, ts_name, createtime, "
                  "droptime, dropscn, related, base_object, purge_object, can_undrop, can_purge) VALUES (?1, ?2, ?3, "
                  "?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, ?1, ?11, 'YES')");
    st.bind(1, objId).bind(2, t.owner).bind(3, name).bind(4, original).bind(5, type);
    if (ts.empty()) st.bindNull(6); else st.bind(6, ts);
    st.bind(7, created).bind(8, stamp).bind(9, c.catalog.nextNumber("SCN", 600000)).bind(10, obj->id);
    st.bind(11, type == "TABLE" ? "YES" : "NO");
    st.run();
  };
  // Indexes and triggers follow their table into the bin under names of their own.
  std::vector<std::pair<std::string, std::string>> indexes;
  {
    Stmt ix(c.db, "SELECT owner, index_name FROM dd_index WHERE table_owner = ?1 AND table_name = ?2");
    ix.bind(1, t.owner).bind(2, t.name);
    while (ix.step()) indexes.push_back({ix.getText(0), ix.getText(1)});
  }
  for (const auto& [o, n] : indexes) {
    auto iobj = c.catalog.findObject(o, n, objectNamespace("INDEX"));
    std::string bin = recycleBinName(c);
    Stmt up(c.db, "UPDATE \"SYS.OBJ$\" SET NAME = ?1 WHERE \"OWNER#\" = ?2 AND NAME = ?3 AND TYPE LIKE 'INDEX%'");
    up.bind(1, bin).bind(2, obj->ownerId).bind(3, n);
    up.run();
    for (const char* sql : {"UPDATE dd_index SET index_name = ?1 WHERE owner = ?2 AND index_name = ?3",
                            "UPDATE dd_ind_column SET index_name = ?1 WHERE index_owner = ?2 AND index_name = ?3",
                            "UPDATE dd_constraint SET index_name = ?1 WHERE index_owner = ?2 AND index_name = ?3"}) {
      Stmt u(c.db, sql);
      u.bind(1, bin).bind(2, o).bind(3, n);
      u.run();
    }
    if (iobj) binRow(iobj->id, bin, n, "INDEX");
  }
  std::vector<std::pair<std::string, std::string>> triggers;
  {
    Stmt tr(c.db, "SELECT owner, trigger_name FROM dd_trigger WHERE table_owner = ?1 AND table_name = ?2");
    tr.bind(1, t.owner).bind(2, t.name);
    while (tr.step()) triggers.push_back({tr.getText(0), tr.getText(1)});
  }
  for (const auto& [o, n] : triggers) {
    std::string bin = recycleBinName(c);
    for (const auto& tobj : c.catalog.findObjects(o, n)) {
      if (tobj.type != "TRIGGER") continue;
      Stmt up(c.db, "UPDATE \"SYS.OBJ$\" SET NAME = ?1 WHERE \"OBJ#\" = ?2");
      up.bind(1, bin).bind(2, tobj.id);
      up.run();
      binRow(tobj.id, bin, n, "TRIGGER");
    }
    for (const char* sql : {"UPDATE dd_trigger SET trigger_name = ?1 WHERE owner = ?2 AND trigger_name = ?3",
                            "UPDATE dd_source SET name = ?1 WHERE owner = ?2 AND name = ?3 AND type = 'TRIGGER'"}) {
      Stmt u(c.db, sql);
      u.bind(1, bin).bind(2, o).bind(3, n);
      u.run();
    }
  }
  // Constraints of a dropped table take bin names, and stop guarding keys.
  {
    std::vector<std::string> names;
    Stmt k(c.db, "SELECT constraint_name FROM dd_constraint WHERE owner = ?1 AND table_name = ?2");
    k.bind(1, t.owner).bind(2, t.name);
    while (k.step()) names.push_back(k.getText(0));
    for (const auto& n : names) {
      std::string bin = recycleBinName(c);
      dropUniqueEnforcement(c, t.owner, n);
      for (const char* sql : {"UPDATE dd_constraint SET constraint_name = ?1 WHERE owner = ?2 AND constraint_name = ?3",
                              "UPDATE dd_cons_column SET constraint_name = ?1 WHERE owner = ?2 AND constraint_name = ?3",
                              "UPDATE dd_constraint SET r_constraint_name = ?1 WHERE r_owner = ?2 AND r_constraint_name = ?3"}) {
        Stmt u(c.db, sql);
        u.bind(1, bin).bind(2, t.owner).bind(3, n);
        u.run();
      }
    }
  }
  renameTableRows(c, *obj, binName);
  {
    Stmt up(c.db, "UPDATE dd_table SET dropped = 'YES' WHERE obj_id = ?1");
    up.bind(1, obj->id);
    up.run();
  }
  binRow(obj->id, binName, t.name, "TABLE");
  txn.commit();
}

void truncateTable(Context& c) {
  c.expectWord("TABLE");
  QualifiedName t = c.name();
  while (c.acceptWord("DROP") || c.acceptWord("REUSE")) c.expectWord("STORAGE");
  c.end();
  auto obj = c.catalog.findObject(t.owner, t.name);
  if (!obj || obj->type != "TABLE") throw OraError(942, "table or view does not exist");
  c.requireFor(t.owner, "", "DROP ANY TABLE");
  if (c.session.tableLockedByOthers(obj->id))
    throw OraError(54, "resource busy and acquire with NOWAIT specified");
  // emptying a parent would leave its children without keys
  if (exists(c, "SELECT 1 FROM dd_constraint f JOIN dd_constraint k ON k.owner = f.r_owner AND k.constraint_name = "
                "f.r_constraint_name WHERE f.constraint_type = 'R' AND f.status = 'ENABLED' AND f.constraint_name NOT "
                "LIKE 'BIN$%' AND k.owner = ?1 AND "
                "k.table_name = ?2 AND NOT (f.owner = ?1 AND f.table_name = ?2)",
             {t.owner, obj->name}))
    throw OraError(2266, "unique/primary keys in table referenced by enabled foreign keys");
  Atomic txn(c.db);
  // a global temporary table: this session's rows only
  execSql(c.db, "DELETE FROM " + quoteIdent(obj->temporary ? c.session.temporaryStore(*obj) : obj->store));
  c.touch(obj->id);
  txn.commit();
}

}  // namespace tarvik::server::ddl
