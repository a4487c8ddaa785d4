/*
 * Carries out CREATE, ALTER and DROP INDEX and CREATE CLUSTER by recording the result in the dd_
 * dictionary tables. Each function parses its clauses with the context's parser and makes its
 * writes inside one Atomic, so an exception before commit leaves them uncommitted. Creating an
 * index gathers columns, storage and partitioning first and then passes them to storeIndex,
 * storePartitions and enforceUnique in that order. A cluster's key columns are stored with
 * positions, which an index created later on that cluster reads back as its own columns.
 */
#include <cstdio>

#include "server/ddl/executors.h"
#include "server/ddl/table_def.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

// Handles indexes on tables and on clusters. The two differ in where columns and tablespace come
// from; after that they share the clause loop and the writes. Parsing is complete before the
// transaction opens, but the check that a LOCAL index has a partitioned table comes after
// storeIndex and relies on the missing commit.
void createIndex(Context& c, const CreateOptions& o) {
  QualifiedName ix = c.name("index");
  c.expectWord("ON");
  bool onCluster = c.acceptWord("CLUSTER");
  QualifiedName t = c.name(onCluster ? "cluster" : "table");
  c.requireFor(ix.owner, t.owner == ix.owner ? "" : "CREATE ANY INDEX", "CREATE ANY INDEX");
  std::vector<IndexColumn> cols;
  std::string tableType = "TABLE";
  std::string tablespace;
  std::vector<ColumnInfo> tableCols;
  if (onCluster) {
    Stmt cl(c.db, "SELECT tablespace_name FROM dd_cluster WHERE owner = ?1 AND cluster_name = ?2");
    cl.bind(1, t.owner).bind(2, t.name);
    if (!cl.step()) throw OraError(943, "cluster does not exist");
    tablespace = cl.getText(0);
    tableType = "CLUSTER";
    // A cluster index has no column list in the statement: it takes the whole cluster key, in key
    // order.
    Stmt kc(c.db, "SELECT column_name FROM dd_cluster_column WHERE owner = ?1 AND cluster_name = ?2 ORDER BY position");
    kc.bind(1, t.owner).bind(2, t.name);
    while (kc.step()) cols.push_back({kc.getText(0), false, {}});
  } else {
    auto obj = c.catalog.findObject(t.owner, t.name);
    if (!obj || obj->type != "TABLE") throw OraError(942, "table or view does not exist");
    if (t.owner != c.user && ix.owner == c.user && !c.privs().hasOn(t.owner, t.name, "INDEX") &&
        !c.has("CREATE ANY INDEX"))
      throw OraError(1031, "insufficient privileges");
    tableCols = c.catalog.columns(obj->id);
    c.p.expectOp("(");
    do {
      size_t from = c.p.position();
      const auto& tok = c.p.peek();
      // One token of lookahead separates a column from an expression. In (name DESC, UPPER(city))
      // the word name is followed by DESC and is a column, while UPPER is followed by a
      // parenthesis and is parsed as an expression.
      bool plain = tok.isName() && (c.p.peek(1).isOp(",") || c.p.peek(1).isOp(")") || c.p.peek(1).isIdent("ASC") ||
                                    c.p.peek(1).isIdent("DESC"));
      IndexColumn ic;
      if (plain) {
        ic.name = c.p.parseName();
        bool found = false;
        // Only plain columns are looked up here, by exact name.
        for (const auto& col : tableCols) found = found || col.name == ic.name;
        if (!found) throw OraError(904, "\"" + ic.name + "\": invalid identifier");
      } else {
        c.p.parseExpression();
        // The source text between the two parser positions is kept, and a non-empty expression is
        // what later marks the index as function-based.
        ic.expression = c.text(from, c.p.position());
        char buf[32];
        // An expression has no column name, so one is generated: number 42 gives SYS_NC00042$.
        // Longer numbers are not cut, and even the widest 64-bit value fits in the buffer.
        std::snprintf(buf, sizeof buf, "SYS_NC%05lld$", static_cast<long long>(c.catalog.nextNumber("SYS_NC_SEQ", 1)));
        ic.name = buf;
      }
      if (c.acceptWord("DESC")) ic.descending = true;
      else c.acceptWord("ASC");
      cols.push_back(std::move(ic));
    } while (c.p.acceptOp(","));
    c.p.expectOp(")");
  }
  Storage s;
  std::optional<PartitioningDef> part;
  bool local = false;
  // Clauses may come in any order; the first word that is none of them ends the loop and is left
  // to c.end().
  for (;;) {
    if (c.storageClause(s)) continue;
    if (c.acceptWord("LOCAL")) {
      local = true;
      if (c.p.peekOp("(")) c.parenthesized();
      continue;
    }
    if (c.acceptWord("GLOBAL")) {
      part = parsePartitioning(c, false);
      continue;
    }
    break;
  }
  c.end();
  bool functionBased = false;
  for (const auto& col : cols) functionBased = functionBased || !col.expression.empty();
  // A bitmap index over an expression, for example, becomes "FUNCTION-BASED BITMAP".
  std::string type = o.bitmap ? "BITMAP" : tableType == "CLUSTER" ? "CLUSTER" : "NORMAL";
  if (functionBased) type = "FUNCTION-BASED " + type;
  if (s.tablespace) {
    Stmt ts(c.db, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1");
    ts.bind(1, *s.tablespace);
    if (!ts.step()) throw OraError(959, "tablespace '" + *s.tablespace + "' does not exist");
  }
  // A tablespace taken from the cluster wins over the clause. For a table the clause wins, and the
  // index owner's default is the last resort.
  if (tablespace.empty()) tablespace = s.tablespace ? *s.tablespace : c.defaultTablespace(ix.owner);
  Atomic txn(c.db);
  bool partitioned = local || part.has_value();
  // A partitioned index gets no tablespace of its own; the chosen one goes to storePartitions
  // below instead.
  storeIndex(c, ix.owner, ix.name, t.owner, t.name, cols, o.unique, type, s, partitioned ? "" : tablespace, false,
             tableType);
  if (partitioned) {
    Stmt up(c.db, "UPDATE dd_index SET partitioned = 'YES' WHERE owner = ?1 AND index_name = ?2");
    up.bind(1, ix.owner).bind(2, ix.name);
    up.run();
  }
  if (local) {
    // A local index has one partition per table partition, named alike.
    PartitioningDef d;
    // This row exists only for a partitioned table, so it serves both as the test and as the
    // source of the partitioning type.
    Stmt tp(c.db, "SELECT partitioning_type FROM dd_part_object WHERE owner = ?1 AND name = ?2 AND object_type = 'TABLE'");
    tp.bind(1, t.owner).bind(2, t.name);
    if (!tp.step()) throw OraError(14016, "underlying table of a LOCAL partitioned index must be partitioned");
    d.type = tp.getText(0);
    for (const auto& col : cols) d.columns.push_back(col.name);
    // Subpartition rows are filtered out, and the order by position keeps the index partitions in
    // the same sequence as the table's.
    Stmt ps(c.db, "SELECT partition_name, high_value, tablespace_name FROM dd_partition WHERE owner = ?1 AND "
                  "object_name = ?2 AND object_type = 'TABLE' AND subpartition_name IS NULL ORDER BY position");
    ps.bind(1, t.owner).bind(2, t.name);
    while (ps.step()) {
      PartitionDef pd;
      pd.name = ps.getText(0);
      pd.highValue = ps.getText(1);
      pd.storage.tablespace = ps.getText(2);
      d.partitions.push_back(std::move(pd));
    }
    storePartitions(c, ix.owner, ix.name, "INDEX", d, tablespace);
    // Has to follow storePartitions, because it updates the index's entry in dd_part_object.
    Stmt up(c.db, "UPDATE dd_part_object SET locality = 'LOCAL' WHERE owner = ?1 AND name = ?2 AND object_type = 'INDEX'");
    up.bind(1, ix.owner).bind(2, ix.name);
    up.run();
  } else if (part) {
    storePartitions(c, ix.owner, ix.name, "INDEX", *part, tablespace);
  }
  // Enforcement is handed the columns by name, which suits plain table columns but not the
  // generated name of an expression. It runs before the commit, so an exception from it also
  // leaves the index rows uncommitted.
  if (o.unique && !functionBased && tableType == "TABLE") {
    std::vector<std::string> names;
    for (const auto& col : cols) names.push_back(col.name);
    if (auto tobj = c.catalog.findObject(t.owner, t.name)) enforceUnique(c, *tobj, ix.name, names);
  }
  txn.commit();
}

// Has two separate forms: RENAME does its work and returns, and anything else is read as storage
// options with or without REBUILD.
void alterIndex(Context& c) {
  QualifiedName ix = c.name("index");
  // The index namespace keeps a table of the same name from being found instead.
  auto obj = c.catalog.findObject(ix.owner, ix.name, objectNamespace("INDEX"));
  if (!obj) throw OraError(1418, "specified index does not exist");
  c.requireFor(ix.owner, "", "ALTER ANY INDEX");
  Atomic txn(c.db);
  if (c.acceptWord("RENAME")) {
    c.expectWord("TO");
    auto parts = c.p.parseQualifiedName("index");
    // The new name must be unqualified, since a rename cannot move the index to another schema.
    if (parts.size() > 1) c.fail(14047, "ALTER TABLE|INDEX RENAME may not be combined with other operations");
    c.end();
    // Renaming an index to its present name also ends here, because the lookup finds the index
    // itself.
    if (c.catalog.findObject(ix.owner, parts[0], objectNamespace("INDEX")))
      throw OraError(955, "name is already used by an existing object");
    // The index name is repeated in these tables, so they must change together for lookups by
    // name, such as dropIndex's constraint test, to keep matching.
    for (const char* sql : {"UPDATE \"SYS.OBJ$\" SET NAME = ?1 WHERE \"OBJ#\" = ?4",
                            "UPDATE dd_index SET index_name = ?1 WHERE owner = ?2 AND index_name = ?3",
                            "UPDATE dd_ind_column SET index_name = ?1 WHERE index_owner = ?2 AND index_name = ?3",
                            "UPDATE dd_constraint SET index_name = ?1 WHERE index_owner = ?2 AND index_name = ?3"}) {
      Stmt st(c.db, sql);
      st.bind(1, parts[0]);
      // The SYS.OBJ$ statement finds its row by object id and the others by owner and old name.
      // SQLite numbers parameters by the highest one used, so ?4 can be bound only where the text
      // contains it.
      if (std::string(sql).find("?4") != std::string::npos) st.bind(4, obj->id);
      else st.bind(2, ix.owner).bind(3, ix.name);
      st.run();
    }
    c.touch(obj->id);
    txn.commit();
    return;
  }
  Storage s;
  bool rebuild = c.acceptWord("REBUILD");
  bool any = false;
  while (c.storageClause(s)) any = true;
  if (c.acceptWord("UNUSABLE")) any = true;
  c.end();
  // REBUILD may stand alone. Without it at least one option is required, and PCTFREE and
  // TABLESPACE are refused: "ALTER INDEX i TABLESPACE t" gives 2243, but passes this test with
  // REBUILD added.
  if (!rebuild && (!any || s.pctFree || s.tablespace)) throw OraError(2243, "invalid ALTER INDEX or ALTER MATERIALIZED VIEW option");
  storeStorage(c.db, "dd_index", "obj_id = ?", {std::to_string(obj->id)}, s);
  c.touch(obj->id);
  txn.commit();
}

void dropIndex(Context& c) {
  QualifiedName ix = c.name("index");
  c.acceptWord("FORCE");
  c.end();
  auto obj = c.catalog.findObject(ix.owner, ix.name, objectNamespace("INDEX"));
  if (!obj) throw OraError(1418, "specified index does not exist");
  c.requireFor(ix.owner, "", "DROP ANY INDEX");
  // An index that a constraint names cannot be dropped directly; the test comes before any change
  // is made.
  Stmt k(c.db, "SELECT 1 FROM dd_constraint WHERE index_owner = ?1 AND index_name = ?2");
  k.bind(1, ix.owner).bind(2, ix.name);
  if (k.step()) throw OraError(2429, "cannot drop index used for enforcement of unique/primary key");
  Atomic txn(c.db);
  dropUniqueEnforcement(c, ix.owner, ix.name);
  // The lookup returns objects of any type under this name. The test accepts types that start with
  // INDEX, so a table of the same name is left alone.
  for (const auto& part : c.catalog.findObjects(ix.owner, ix.name))
    if (part.type.rfind("INDEX", 0) == 0) c.catalog.dropObject(part.id);
  // The object_type condition matters for the same reason: partition rows of a table with this
  // name must survive.
  for (const char* sql : {"DELETE FROM dd_index WHERE owner = ?1 AND index_name = ?2",
                          "DELETE FROM dd_ind_column WHERE index_owner = ?1 AND index_name = ?2",
                          "DELETE FROM dd_partition WHERE owner = ?1 AND object_name = ?2 AND object_type = 'INDEX'",
                          "DELETE FROM dd_part_key WHERE owner = ?1 AND name = ?2 AND object_type = 'INDEX'",
                          "DELETE FROM dd_part_object WHERE owner = ?1 AND name = ?2 AND object_type = 'INDEX'"}) {
    Stmt st(c.db, sql);
    st.bind(1, ix.owner).bind(2, ix.name);
    st.run();
  }
  txn.commit();
}

void createCluster(Context& c) {
  QualifiedName cl = c.name("cluster");
  c.requireFor(cl.owner, "CREATE CLUSTER", "CREATE ANY CLUSTER");
  std::vector<ColumnInfo> cols;
  c.p.expectOp("(");
  do {
    ColumnInfo col;
    col.name = c.p.parseName();
    sql::TypeSpec t = c.p.parseType();
    // The name is saved because columnFromType returns a fresh ColumnInfo that overwrites the
    // whole of col.
    std::string n = col.name;
    col = columnFromType(t);
    col.name = n;
    cols.push_back(col);
  } while (c.p.acceptOp(","));
  c.p.expectOp(")");
  Storage s;
  std::optional<int64_t> keySize, hashKeys;
  bool single = false, isHash = false;
  std::string hashExpr;
  for (;;) {
    if (c.storageClause(s)) continue;
    if (c.acceptWord("SIZE")) {
      keySize = c.size();
      continue;
    }
    // INDEX changes nothing, as a cluster is an index cluster unless HASHKEYS sets isHash.
    if (c.acceptWord("INDEX")) continue;
    if (c.acceptWord("SINGLE")) {
      c.expectWord("TABLE");
      single = true;
      continue;
    }
    if (c.acceptWord("HASHKEYS")) {
      isHash = true;
      hashKeys = c.integer();
      continue;
    }
    if (c.acceptWord("HASH")) {
      c.expectWord("IS");
      size_t from = c.p.position();
      c.p.parseExpression();
      hashExpr = c.text(from, c.p.position());
      continue;
    }
    break;
  }
  c.end();
  std::string ts = s.tablespace ? *s.tablespace : c.defaultTablespace(cl.owner);
  Atomic txn(c.db);
  // The object comes first because its id is stored in the dd_cluster row and used again to apply
  // the storage clauses.
  int64_t id = c.catalog.createObject(cl.owner, cl.name, "CLUSTER");
  // The literal values are the defaults for storage settings; storeStorage below then applies the
  // clauses that were given.
  Stmt st(c.db, "INSERT INTO dd_cluster (obj_id, owner, cluster_name, tablespace_name, pct_free, pct_used, ini_trans, "
                "max_trans, initial_extent, next_extent, min_extents, max_extents, pct_increase, freelists, "
                "freelist_groups, buffer_pool, logging, compression, key_size, cluster_type, hashkeys, single_table, "
                "function, hash_expression, degree, cache) VALUES (?1, ?2, ?3, ?4, 10, 40, 2, 255, 65536, 1048576, 1, "
                "2147483645, NULL, 1, 1, 'DEFAULT', 'YES', 'DISABLED', ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  st.bind(1, id).bind(2, cl.owner).bind(3, cl.name).bind(4, ts);
  if (keySize) st.bind(5, *keySize); else st.bindNull(5);
  st.bind(6, isHash ? "HASH" : "INDEX");
  if (hashKeys) st.bind(7, *hashKeys); else st.bindNull(7);
  st.bind(8, single ? "Y" : "N");
  // HASHKEYS alone records DEFAULT2, HASHKEYS with HASH IS records HASH EXPRESSION, and an index
  // cluster records NULL.
  if (isHash) st.bind(9, hashExpr.empty() ? "DEFAULT2" : "HASH EXPRESSION"); else st.bindNull(9);
  if (hashExpr.empty()) st.bindNull(10); else st.bind(10, hashExpr);
  st.bind(11, s.degree ? *s.degree : "1").bind(12, s.cache && *s.cache ? "Y" : "N");
  st.run();
  // The tablespace was already written by the insert, so it is removed from the copy passed on.
  Storage rest = s;
  rest.tablespace.reset();
  storeStorage(c.db, "dd_cluster", "obj_id = ?", {std::to_string(id)}, rest);
  // Positions start at 1 and follow the order of declaration, which createIndex relies on when it
  // sorts by them.
  int pos = 1;
  for (const auto& col : cols) {
    Stmt k(c.db, "INSERT INTO dd_cluster_column VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    k.bind(1, cl.owner).bind(2, cl.name).bind(3, col.name).bind(4, pos++).bind(5, col.dataType).bind(6, col.length);
    // A negative precision or scale means that none was given and is stored as NULL, which keeps
    // it distinct from a real 0.
    if (col.precision < 0) k.bindNull(7); else k.bind(7, col.precision);
    if (col.scale < 0) k.bindNull(8); else k.bind(8, col.scale);
    k.run();
  }
  txn.commit();
}

}  // namespace tarvik::server::ddl
