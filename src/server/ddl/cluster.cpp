// CREATE CLUSTER (index and hash clusters), ALTER CLUSTER and DROP CLUSTER.

#include "server/ddl/statements.h"
#include "server/ddl/table_def.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/token.h"

namespace tarvik::server::ddl {

namespace {

// One clause after the key columns; false when the next words are none.
bool clusterClause(DdlParser& p, CreateCluster& s) {
  if (p.storageClause(s.storage)) return true;
  if (p.acceptWord("SIZE")) {
    s.keySize = p.size();
    if (*s.keySize < 1) p.fail(2229, "invalid SIZE option value");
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

// How the key is hashed: by the key column itself, an expression, or
// Oracle's own function.
std::string hashFunction(const CreateCluster& s) {
  if (s.hashExpression.empty()) return "DEFAULT2";
  auto tokens = sql::tokenize(s.hashExpression);
  if (tokens.size() == 2 && tokens[0].isName() && s.columns.size() == 1 && s.columns[0].name == tokens[0].text)
    return "COLUMN";
  return "HASH EXPRESSION";
}

void insertClusterRow(Context& c, int64_t id, const CreateCluster& s, const std::string& ts) {
  Stmt st(c.db, "INSERT INTO dd_cluster (obj_id, owner, cluster_name, tablespace_name, pct_free, pct_used, ini_trans, "
                "max_trans, initial_extent, next_extent, min_extents, max_extents, pct_increase, freelists, "
                "freelist_groups, buffer_pool, logging, compression, key_size, cluster_type, hashkeys, single_table, "
                "function, hash_expression, degree, cache, dependencies) VALUES (?1, ?2, ?3, ?4, 10, 40, 2, 255, 65536, "
                "1048576, 1, 2147483645, NULL, 1, 1, 'DEFAULT', 'YES', 'DISABLED', ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                "?13)");
  st.bind(1, id).bind(2, s.cluster.owner).bind(3, s.cluster.name).bind(4, ts);
  if (s.keySize) st.bind(5, *s.keySize); else st.bindNull(5);
  st.bind(6, s.isHash ? "HASH" : "INDEX");
  if (s.hashKeys) st.bind(7, *s.hashKeys); else st.bindNull(7);
  st.bind(8, s.single ? "Y" : "N");
  if (s.isHash) st.bind(9, hashFunction(s)); else st.bindNull(9);
  if (s.hashExpression.empty()) st.bindNull(10); else st.bind(10, s.hashExpression);
  st.bind(11, s.storage.degree ? *s.storage.degree : "1").bind(12, s.storage.cache && *s.storage.cache ? "Y" : "N");
  st.bind(13, s.storage.rowDependencies && *s.storage.rowDependencies ? "ENABLED" : "DISABLED");
  st.run();
}

}  // namespace

void showClusterAttributes(Context& c, const std::string& owner, const std::string& cluster) {
  exec(c, "UPDATE dd_table SET (tablespace_name, pct_free, pct_used, ini_trans, max_trans, initial_extent, "
          "next_extent, min_extents, max_extents, pct_increase, freelists, freelist_groups, buffer_pool) = "
          "(SELECT tablespace_name, pct_free, pct_used, ini_trans, max_trans, initial_extent, next_extent, "
          "min_extents, max_extents, pct_increase, freelists, freelist_groups, buffer_pool FROM dd_cluster "
          "WHERE owner = ?1 AND cluster_name = ?2) WHERE cluster_owner = ?1 AND cluster_name = ?2",
       {owner, cluster});
}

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
  if (c.catalog.findObject(cl.owner, cl.name, objectNamespace("CLUSTER")))
    throw OraError(955, "name is already used by an existing object");
  for (size_t i = 0; i < s.columns.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (s.columns[i].name == s.columns[j].name) throw OraError(957, "duplicate column name");
  std::string ts = s.storage.tablespace ? *s.storage.tablespace : c.defaultTablespace(cl.owner);
  if (!exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {ts}))
    throw OraError(959, "tablespace '" + ts + "' does not exist");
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
    if (col.scale == kNoScale) k.bindNull(8); else k.bind(8, col.scale);
    k.run();
  }
  txn.commit();
}

std::unique_ptr<AlterCluster> parseAlterCluster(DdlParser& p) {
  auto s = std::make_unique<AlterCluster>();
  s->cluster = p.name("cluster");
  bool any = false;
  for (;;) {
    if (p.acceptWord("SIZE")) {
      s->keySize = p.size();
      if (*s->keySize < 1) p.fail(2229, "invalid SIZE option value");
    } else if (!p.storageClause(s->storage)) break;
    any = true;
  }
  if (!any) p.fail(2144, "no option specified for ALTER CLUSTER");
  if (s->storage.tablespace || s->storage.rowDependencies) p.fail(922, "missing or invalid option");
  if (s->storage.initial) p.fail(2203, "INITIAL storage options not allowed");
  p.end();
  return s;
}

void execute(Context& c, const AlterCluster& s) {
  const QualifiedName& cl = s.cluster;
  auto obj = c.catalog.findObject(cl.owner, cl.name, objectNamespace("CLUSTER"));
  if (!obj || obj->type != "CLUSTER") throw OraError(943, "cluster does not exist");
  c.requireFor(cl.owner, "", "ALTER ANY CLUSTER");
  Atomic txn(c.db);
  const std::string id = std::to_string(obj->id);
  storeStorage(c.db, "dd_cluster", "obj_id = ?", {id}, s.storage);
  if (s.keySize) exec(c, "UPDATE dd_cluster SET key_size = ?1 WHERE obj_id = ?2", {std::to_string(*s.keySize), id});
  if (s.storage.degree) exec(c, "UPDATE dd_cluster SET degree = ?1 WHERE obj_id = ?2", {*s.storage.degree, id});
  if (s.storage.cache) exec(c, "UPDATE dd_cluster SET cache = ?1 WHERE obj_id = ?2", {*s.storage.cache ? "Y" : "N", id});
  showClusterAttributes(c, cl.owner, cl.name);
  c.touch(obj->id);
  txn.commit();
}

std::unique_ptr<DropCluster> parseDropCluster(DdlParser& p) {
  auto s = std::make_unique<DropCluster>();
  s->cluster = p.name("cluster");
  if (p.acceptWord("INCLUDING")) {
    p.expectWord("TABLES");
    s->includingTables = true;
  }
  if (p.acceptWord("CASCADE")) {
    p.expectWord("CONSTRAINTS");
    s->cascade = true;
  }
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
  // Keys of the cluster's tables that tables outside it reference.
  auto outside = texts(c, "SELECT 1 FROM dd_constraint f JOIN dd_constraint k ON k.owner = f.r_owner AND "
                          "k.constraint_name = f.r_constraint_name JOIN dd_clu_column m ON m.owner = k.owner AND "
                          "m.table_name = k.table_name WHERE f.constraint_type = 'R' AND m.owner = ?1 AND "
                          "m.cluster_name = ?2 AND NOT EXISTS (SELECT 1 FROM dd_clu_column x WHERE x.owner = f.owner "
                          "AND x.table_name = f.table_name AND x.cluster_name = ?2)",
                       {cl.owner, cl.name});
  if (!outside.empty() && !s.cascade) throw OraError(2449, "unique/primary keys in table referenced by foreign keys");
  Atomic txn(c.db);
  for (const auto& t : tables)
    if (auto tobj = c.catalog.findObject(cl.owner, t)) {
      if (c.session.tableLockedByOthers(tobj->id)) throw OraError(54, "resource busy and acquire with NOWAIT specified");
      dropReferencingForeignKeys(c, cl.owner, t);
      c.invalidateDependants(cl.owner, t);
      purgeTable(c, *tobj);
    }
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
