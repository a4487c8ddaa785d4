// CREATE [GLOBAL TEMPORARY] TABLE: columns and constraints, physical
// attributes, index organization, clusters, external and partitioned tables.

#include <algorithm>

#include "server/ddl/statements.h"
#include "server/ddl/table_def.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

ExternalTable parseExternal(DdlParser& p) {
  ExternalTable x;
  p.p.expectOp("(");
  while (!p.p.acceptOp(")")) {
    if (p.acceptWord("TYPE")) x.type = p.p.parseName();
    else if (p.acceptWord("DEFAULT")) {
      p.expectWord("DIRECTORY");
      x.directory = p.p.parseName();
    } else if (p.acceptWord("ACCESS")) {
      p.expectWord("PARAMETERS");
      x.parameters = p.parenthesized();
    } else if (p.acceptWord("LOCATION")) {
      p.p.expectOp("(");
      do {
        if (p.p.peek(1).isOp(":")) {
          p.p.parseName();
          p.p.next();
        }
        if (p.p.peek().kind != sql::TokenKind::String) p.fail(905, "missing keyword");
        x.location += (x.location.empty() ? "" : ",") + p.p.next().text;
      } while (p.p.acceptOp(","));
      p.p.expectOp(")");
    } else {
      p.fail(905, "missing keyword");
    }
  }
  if (p.acceptWord("REJECT")) {
    p.expectWord("LIMIT");
    x.rejectLimit = p.acceptWord("UNLIMITED") ? "UNLIMITED" : std::to_string(p.integer());
  }
  return x;
}

// One clause after the column list; false when the next words are none.
bool tableClause(DdlParser& p, CreateTable& t) {
  if (p.storageClause(t.storage)) return true;
  if (p.acceptWord("ON")) {
    p.expectWord("COMMIT");
    if (p.acceptWord("PRESERVE")) t.duration = "SYS$SESSION";
    else {
      p.expectWord("DELETE");
      t.duration = "SYS$TRANSACTION";
    }
    p.expectWord("ROWS");
    if (!t.options.globalTemporary) p.fail(14451, "unsupported feature with temporary table");
  } else if (p.acceptWord("ORGANIZATION")) {
    if (p.acceptWord("INDEX")) t.iot = true;
    else if (p.acceptWord("EXTERNAL")) t.external = parseExternal(p);
    else p.expectWord("HEAP");
  } else if (p.acceptWord("PCTTHRESHOLD")) {
    t.pctThreshold = p.integer();
  } else if (p.acceptWord("INCLUDING")) {
    t.including = p.p.parseName();
  } else if (p.acceptWord("OVERFLOW")) {
    t.overflow = true;
    p.storageClauses(t.overflowStorage);
  } else if (p.acceptWord("CLUSTER")) {
    t.cluster = p.name("cluster");
    t.clusterColumns = p.nameList();
  } else if (p.peekWord("PARTITION")) {
    t.partitioning = parsePartitioning(p);
  } else if ((p.peekWord("ENABLE") || p.peekWord("DISABLE")) && p.peekWord("ROW", 1)) {
    p.p.next();
    p.p.next();
    p.expectWord("MOVEMENT");
  } else {
    return false;
  }
  return true;
}

void requireTablespace(Context& c, const std::string& ts) {
  if (!exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {ts}))
    throw OraError(959, "tablespace '" + ts + "' does not exist");
}

void requireUser(Context& c, const std::string& owner) {
  auto u = c.catalog.findUser(owner);
  if (!u || u->isRole) throw OraError(1918, "user '" + owner + "' does not exist");
}

struct TableRow {
  int64_t id = 0;
  std::string owner, name;
  std::optional<std::string> tablespace;
  std::string iotType, iotName;
};

void insertTableRow(Context& c, const TableRow& r, const Storage& s, const CreateTable* t) {
  Stmt st(c.db,
          "INSERT INTO dd_table (obj_id, owner, table_name, tablespace_name, pct_free, pct_used, ini_trans, "
          "max_trans, initial_extent, next_extent, min_extents, max_extents, pct_increase, freelists, "
          "freelist_groups, buffer_pool, logging, compression, cache, temporary, duration, iot_type, iot_name, "
          "cluster_owner, cluster_name, partitioned, pct_threshold, include_column, external) VALUES (?1, ?2, ?3, "
          "?4, 10, 40, 1, 255, 65536, 1048576, 1, 2147483645, NULL, 1, 1, 'DEFAULT', 'YES', 'DISABLED', ?5, ?6, "
          "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
  st.bind(1, r.id).bind(2, r.owner).bind(3, r.name);
  if (r.tablespace) st.bind(4, *r.tablespace); else st.bindNull(4);
  st.bind(5, s.cache && *s.cache ? "Y" : "N").bind(6, t && t->options.globalTemporary ? "Y" : "N");
  if (!t || t->duration.empty()) st.bindNull(7); else st.bind(7, t->duration);
  if (r.iotType.empty()) st.bindNull(8).bindNull(9); else st.bind(8, r.iotType).bind(9, r.iotName);
  if (!t || !t->cluster) st.bindNull(10).bindNull(11); else st.bind(10, t->cluster->owner).bind(11, t->cluster->name);
  st.bind(12, t && t->partitioning ? "YES" : "NO");
  if (t && t->pctThreshold && r.iotType == "IOT") st.bind(13, *t->pctThreshold); else st.bindNull(13);
  if (!t || t->including.empty() || r.iotType != "IOT") st.bindNull(14); else st.bind(14, t->including);
  st.bind(15, t && t->external ? 1 : 0);
  st.run();
  Storage rest = s;
  rest.tablespace.reset();
  storeStorage(c.db, "dd_table", "obj_id = ?", {std::to_string(r.id)}, rest);
}

void storeClusterColumns(Context& c, const CreateTable& t) {
  const QualifiedName& cl = *t.cluster;
  auto keys = texts(c, "SELECT column_name FROM dd_cluster_column WHERE owner = ?1 AND cluster_name = ?2 ORDER BY position",
                    {cl.owner, cl.name});
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i >= t.clusterColumns.size())
      throw OraError(1753, "column definition incompatible with clustered column definition");
    exec(c, "INSERT INTO dd_clu_column VALUES (?1, ?2, ?3, ?4, ?5)",
         {cl.owner, cl.name, keys[i], t.table.name, t.clusterColumns[i]});
  }
  c.addDependency(t.table.owner, t.table.name, "TABLE", cl.owner, cl.name, "CLUSTER");
}

void storeExternal(Context& c, const CreateTable& t) {
  const ExternalTable& x = *t.external;
  exec(c, "INSERT INTO dd_external VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
       {t.table.owner, t.table.name, x.type.empty() ? "ORACLE_LOADER" : x.type, x.directory, x.parameters,
        x.rejectLimit.empty() ? "0" : x.rejectLimit, x.location});
}

// The tablespace the table's segment goes to (none for temporary,
// partitioned and external tables), after the checks it needs.
std::optional<std::string> segmentTablespace(Context& c, const CreateTable& t) {
  std::optional<std::string> tablespace;
  if (!t.options.globalTemporary && !t.partitioning && !t.external)
    tablespace = t.storage.tablespace ? *t.storage.tablespace : c.defaultTablespace(t.table.owner);
  if (t.storage.tablespace) requireTablespace(c, *t.storage.tablespace);
  if (t.cluster) {
    auto ts = texts(c, "SELECT tablespace_name FROM dd_cluster WHERE owner = ?1 AND cluster_name = ?2",
                    {t.cluster->owner, t.cluster->name});
    if (ts.empty()) throw OraError(943, "cluster does not exist");
    tablespace = ts[0];
  }
  return tablespace;
}

}  // namespace

std::unique_ptr<CreateTable> parseCreateTable(DdlParser& p, const CreateOptions& o) {
  auto t = std::make_unique<CreateTable>();
  t->options = o;
  t->table = p.name();
  p.p.expectOp("(");
  do {
    if (parseOutOfLineConstraint(p, t->constraints)) continue;
    ColumnInfo col;
    parseColumnDef(p, col, t->constraints);
    t->columns.push_back(std::move(col));
  } while (p.p.acceptOp(","));
  p.p.expectOp(")");
  if (t->columns.empty()) p.fail(904, "invalid identifier");
  if (o.globalTemporary) t->duration = "SYS$TRANSACTION";
  while (tableClause(p, *t)) {
  }
  p.end();
  return t;
}

void execute(Context& c, const CreateTable& t) {
  const QualifiedName& name = t.table;
  requireUser(c, name.owner);
  c.requireFor(name.owner, "CREATE TABLE", "CREATE ANY TABLE");
  if (t.iot && std::none_of(t.constraints.begin(), t.constraints.end(),
                            [](const ConstraintDef& k) { return k.type == ConstraintType::Primary; }))
    throw OraError(25175, "no PRIMARY KEY constraint found");
  std::optional<std::string> tablespace = segmentTablespace(c, t);

  Atomic txn(c.db);
  std::optional<PartitioningDef> partitioning = t.partitioning;
  if (partitioning) namePartitions(c, *partitioning);
  int64_t id = c.catalog.createTable(name.owner, name.name, t.columns, t.options.globalTemporary);
  insertTableRow(c, {id, name.owner, name.name, tablespace, t.iot ? "IOT" : "", ""}, t.storage, &t);
  std::string defaultTs = tablespace ? *tablespace : c.defaultTablespace(name.owner);
  storeConstraints(c, name.owner, name.name, defaultTs, t.constraints, t.iot);
  if (t.iot && t.overflow) {
    std::string overflowName = "SYS_IOT_OVER_" + std::to_string(id);
    int64_t oid = c.catalog.createObject(name.owner, overflowName, "TABLE");
    std::optional<std::string> ots = t.overflowStorage.tablespace ? t.overflowStorage.tablespace : tablespace;
    insertTableRow(c, {oid, name.owner, overflowName, ots, "IOT_OVERFLOW", name.name}, t.overflowStorage, nullptr);
  }
  if (partitioning) storePartitions(c, name.owner, name.name, "TABLE", *partitioning, defaultTs);
  if (t.cluster) storeClusterColumns(c, t);
  if (t.external) storeExternal(c, t);
  txn.commit();
}

}  // namespace tarvik::server::ddl
