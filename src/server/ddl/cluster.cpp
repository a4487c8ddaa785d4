// CREATE CLUSTER (index and hash clusters) and DROP CLUSTER.

#include "server/ddl/statements.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

// One clause after the key columns; false when the next words are none.
bool clusterClause(DdlParser& p, CreateCluster& s) {
  if (p.storageClause(s.storage)) return true;
  if (p.acceptWord("SIZE")) {
    s.keySize = p.size();
  } else if (p.acceptWord("INDEX")) {
  } else if (p.acceptWord("SINGLE")) {
    p.expectWord("TABLE");
    s.single = true;
  } else if (p.acceptWord("HASHKEYS")) {
    s.isHash = true;
    s.hashKeys = p.integer();
  } else if (p.acceptWord("HASH")) {
    p.expectWord("IS");
    s.hashExpression = p.expressionText();
  } else {
    return false;
  }
  return true;
}

void insertClusterRow(Context& c, int64_t id, const CreateCluster& s, const std::string& ts) {
  Stmt st(c.db, "INSERT INTO dd_cluster (obj_id, owner, cluster_name, tablespace_name, pct_free, pct_used, ini_trans, "
                "max_trans, initial_extent, next_extent, min_extents, max_extents, pct_increase, freelists, "
                "freelist_groups, buffer_pool, logging, compression, key_size, cluster_type, hashkeys, single_table, "
                "function, hash_expression, degree, cache) VALUES (?1, ?2, ?3, ?4, 10, 40, 2, 255, 65536, 1048576, 1, "
                "2147483645, NULL, 1, 1, 'DEFAULT', 'YES', 'DISABLED', ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  st.bind(1, id).bind(2, s.cluster.owner).bind(3, s.cluster.name).bind(4, ts);
  if (s.keySize) st.bind(5, *s.keySize); else st.bindNull(5);
  st.bind(6, s.isHash ? "HASH" : "INDEX");
  if (s.hashKeys) st.bind(7, *s.hashKeys); else st.bindNull(7);
  st.bind(8, s.single ? "Y" : "N");
  if (s.isHash) st.bind(9, s.hashExpression.empty() ? "DEFAULT2" : "HASH EXPRESSION"); else st.bindNull(9);
  if (s.hashExpression.empty()) st.bindNull(10); else st.bind(10, s.hashExpression);
  st.bind(11, s.storage.degree ? *s.storage.degree : "1").bind(12, s.storage.cache && *s.storage.cache ? "Y" : "N");
  st.run();
}

}  // namespace

std::unique_ptr<CreateCluster> parseCreateCluster(DdlParser& p) {
  auto s = std::make_unique<CreateCluster>();
  s->cluster = p.name("cluster");
  p.p.expectOp("(");
  do {
    std::string name = p.p.parseName();
    ColumnInfo col = columnFromType(p.p.parseType());
    col.name = name;
    s->columns.push_back(col);
  } while (p.p.acceptOp(","));
  p.p.expectOp(")");
  while (clusterClause(p, *s)) {
  }
  p.end();
  return s;
}

void execute(Context& c, const CreateCluster& s) {
  const QualifiedName& cl = s.cluster;
  c.requireFor(cl.owner, "CREATE CLUSTER", "CREATE ANY CLUSTER");
  std::string ts = s.storage.tablespace ? *s.storage.tablespace : c.defaultTablespace(cl.owner);
  Atomic txn(c.db);
  int64_t id = c.catalog.createObject(cl.owner, cl.name, "CLUSTER");
  insertClusterRow(c, id, s, ts);
  Storage rest = s.storage;
  rest.tablespace.reset();
  storeStorage(c.db, "dd_cluster", "obj_id = ?", {std::to_string(id)}, rest);
  int pos = 1;
  for (const auto& col : s.columns) {
    Stmt k(c.db, "INSERT INTO dd_cluster_column VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    k.bind(1, cl.owner).bind(2, cl.name).bind(3, col.name).bind(4, pos++).bind(5, col.dataType).bind(6, col.length);
    if (col.precision < 0) k.bindNull(7); else k.bind(7, col.precision);
    if (col.scale < 0) k.bindNull(8); else k.bind(8, col.scale);
    k.run();
  }
  txn.commit();
}

std::unique_ptr<DropCluster> parseDropCluster(DdlParser& p) {
  auto s = std::make_unique<DropCluster>();
  s->cluster = p.name("cluster");
  if (p.acceptWord("INCLUDING")) {
    p.expectWord("TABLES");
    s->includingTables = true;
  }
  if (p.acceptWord("CASCADE")) p.expectWord("CONSTRAINTS");
  p.end();
  return s;
}

void execute(Context& c, const DropCluster& s) {
  const QualifiedName& cl = s.cluster;
  auto obj = c.catalog.findObject(cl.owner, cl.name, objectNamespace("CLUSTER"));
  if (!obj) throw OraError(943, "cluster does not exist");
  c.requireFor(cl.owner, "", "DROP ANY CLUSTER");
  auto tables = texts(c, "SELECT DISTINCT table_name FROM dd_clu_column WHERE owner = ?1 AND cluster_name = ?2",
                      {cl.owner, cl.name});
  if (!tables.empty() && !s.includingTables) throw OraError(951, "cluster not empty");
  Atomic txn(c.db);
  for (const auto& t : tables)
    if (auto tobj = c.catalog.findObject(cl.owner, t)) purgeTable(c, *tobj);
  Stmt ix(c.db, "SELECT owner, index_name FROM dd_index WHERE table_owner = ?1 AND table_name = ?2 AND table_type = 'CLUSTER'");
  ix.bind(1, cl.owner).bind(2, cl.name);
  std::vector<std::pair<std::string, std::string>> indexes;
  while (ix.step()) indexes.push_back({ix.getText(0), ix.getText(1)});
  for (const auto& [o, n] : indexes) {
    if (auto iobj = c.catalog.findObject(o, n, objectNamespace("INDEX"))) c.catalog.dropObject(iobj->id);
    exec(c, "DELETE FROM dd_index WHERE owner = ?1 AND index_name = ?2", {o, n});
    exec(c, "DELETE FROM dd_ind_column WHERE index_owner = ?1 AND index_name = ?2", {o, n});
  }
  for (const char* sql : {"DELETE FROM dd_cluster WHERE owner = ?1 AND cluster_name = ?2",
                          "DELETE FROM dd_cluster_column WHERE owner = ?1 AND cluster_name = ?2",
                          "DELETE FROM dd_clu_column WHERE owner = ?1 AND cluster_name = ?2"})
    exec(c, sql, {cl.owner, cl.name});
  c.catalog.dropObject(obj->id);
  txn.commit();
}

}  // namespace tarvik::server::ddl
