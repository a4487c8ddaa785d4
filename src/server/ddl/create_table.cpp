// CREATE [GLOBAL TEMPORARY] TABLE: columns and constraints, physical
// attributes, index organization, clusters, external and partitioned tables
// (AS subquery: create_table_as.cpp).

#include <algorithm>

#include "server/ddl/statements.h"
#include "server/ddl/table_def.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

// Parses a CREATE TABLE statement into a CreateTable and then carries it out by writing rows to
// the data dictionary. parseCreateTable reads the column list and feeds the words after it to
// tableClause until that declines, so clauses may come in any order; AS, if present, comes last.
// execute makes its first checks, opens one transaction, creates the table and adds constraints,
// partitions, cluster columns or external files to it. The table's dictionary row has to exist
// before the later steps, since several of them update it. A statement with a subquery leaves
// execute at once for createTableAs.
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
        std::string directory;
        // Looks one token past the next: in dir:'a.dat' the colon marks the first word as a
        // directory, while a bare 'a.dat' leaves it empty and storeExternal falls back to the
        // default directory.
        if (p.p.peek(1).isOp(":")) {
          directory = p.p.parseName();
          p.p.next();
        }
        x.locations.push_back({directory, p.stringLiteral()});
      } while (p.p.acceptOp(","));
      p.p.expectOp(")");
    } else {
      p.fail(905, "missing keyword");
    }
  }
  if (p.acceptWord("REJECT")) {
    p.expectWord("LIMIT");
    // Kept as text so that a number and UNLIMITED share one field; it stays empty when the clause
    // is absent, which storeExternal writes as "0".
    x.rejectLimit = p.acceptWord("UNLIMITED") ? "UNLIMITED" : std::to_string(p.integer());
  }
  return x;
}

// One clause after the column list; false when the next words are none.
bool tableClause(DdlParser& p, CreateTable& t) {
  if (p.storageClause(t.storage)) return true;
  if (p.acceptWord("ON")) {
    p.expectWord("COMMIT");
    // Replaces the SYS$TRANSACTION that parseCreateTable sets for a temporary table before any
    // clause is read.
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
    // Attributes that directly follow OVERFLOW are read here into overflowStorage; left to the
    // caller's loop they would land in t.storage and describe the table itself.
    p.storageClauses(t.overflowStorage);
  } else if (p.acceptWord("CLUSTER")) {
    t.cluster = p.name("cluster");
    t.clusterColumns = p.nameList();
  } else if (p.peekWord("PARTITION")) {
    // PARTITION is only peeked at, so parsePartitioning still finds it as its first word.
    t.partitioning = parsePartitioning(p);
  } else if (p.acceptWord("NESTED")) {
    p.expectWord("TABLE");
    std::string column = p.p.parseName();
    p.expectWord("STORE");
    p.expectWord("AS");
    std::string storage = p.p.parseName();
    if (p.p.peekOp("(")) p.parenthesized();  // the storage table's attributes
    // The return form is checked for syntax and then dropped, like the storage table's attributes;
    // only the pair of column and storage table name is kept.
    if (p.acceptWord("RETURN")) {
      p.acceptWord("AS");
      if (!p.acceptWord("LOCATOR")) p.expectWord("VALUE");
    }
    t.nestedTables.emplace_back(std::move(column), std::move(storage));
  } else if ((p.peekWord("ENABLE") || p.peekWord("DISABLE")) && p.peekWord("ROW", 1)) {
    // Must be read before the two next() calls, while ENABLE or DISABLE is still the current word;
    // they then skip it and ROW.
    t.rowMovement = p.peekWord("ENABLE");
    p.p.next();
    p.p.next();
    p.expectWord("MOVEMENT");
  } else {
    // No word has been consumed at this point, so the caller can still test for AS or for the end
    // of the statement.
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
  // Roles come out of the same lookup as users but cannot own a table, so they are reported as
  // missing users.
  if (!u || u->isRole) throw OraError(1918, "user '" + owner + "' does not exist");
}

// The values that differ between a table's own row and the row of its overflow segment. No
// tablespace is stored as NULL, and an empty iotType makes both iot columns NULL.
struct TableRow {
  int64_t id = 0;
  std::string owner, name;
  std::optional<std::string> tablespace;
  std::string iotType, iotName;
};

// Writes one dd_table row with the literal physical attributes, then lets storeStorage apply the
// statement's settings to that same row, so the insert has to come first. t is null for an
// overflow segment, which then gets N, NO or NULL for the properties that belong to the table
// proper.
void insertTableRow(Context& c, const TableRow& r, const Storage& s, const CreateTable* t) {
  Stmt st(c.db,
          "INSERT INTO dd_table (obj_id, owner, table_name, tablespace_name, pct_free, pct_used, ini_trans, "
          "max_trans, initial_extent, next_extent, min_extents, max_extents, pct_increase, freelists, "
          "freelist_groups, buffer_pool, logging, compression, cache, temporary, duration, iot_type, iot_name, "
          "cluster_owner, cluster_name, partitioned, pct_threshold, include_column, external, dependencies) VALUES "
          "(?1, ?2, ?3, ?4, 10, 40, 1, 255, 65536, 1048576, 1, 2147483645, NULL, 1, 1, 'DEFAULT', 'YES', 'DISABLED', "
          "?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
  st.bind(1, r.id).bind(2, r.owner).bind(3, r.name);
  if (r.tablespace) st.bind(4, *r.tablespace); else st.bindNull(4);
  st.bind(5, s.cache && *s.cache ? "Y" : "N").bind(6, t && t->options.globalTemporary ? "Y" : "N");
  if (!t || t->duration.empty()) st.bindNull(7); else st.bind(7, t->duration);
  if (r.iotType.empty()) st.bindNull(8).bindNull(9); else st.bind(8, r.iotType).bind(9, r.iotName);
  if (!t || !t->cluster) st.bindNull(10).bindNull(11); else st.bind(10, t->cluster->owner).bind(11, t->cluster->name);
  st.bind(12, t && t->partitioning ? "YES" : "NO");
  // Threshold and INCLUDING column are stored only on the index-organized table's own row; for any
  // other table they become NULL even if the clauses were given.
  if (t && t->pctThreshold && r.iotType == "IOT") st.bind(13, *t->pctThreshold); else st.bindNull(13);
  if (!t || t->including.empty() || r.iotType != "IOT") st.bindNull(14); else st.bind(14, t->including);
  st.bind(15, t && t->external ? 1 : 0).bind(16, s.rowDependencies && *s.rowDependencies ? "ENABLED" : "DISABLED");
  st.run();
  // An absent clause and DISABLE ROW MOVEMENT both skip the update and leave the column as the
  // insert made it.
  if (t && t->rowMovement && *t->rowMovement)
    exec(c, "UPDATE dd_table SET row_movement = 'ENABLED' WHERE obj_id = ?1", {std::to_string(r.id)});
  Storage rest = s;
  // The tablespace column is already bound from r.tablespace, which the caller worked out. Passing
  // the clause's value on could undo that: a clustered table declared with its own TABLESPACE
  // still belongs in the cluster's.
  rest.tablespace.reset();
  storeStorage(c.db, "dd_table", "obj_id = ?", {std::to_string(r.id)}, rest);
}

// A table without a segment of its own shows no physical attributes: an
// index-organized table keeps them on its index, a partitioned one on its
// partitions, a temporary one has its rows in each session, an external
// one in files. (A clustered table shows its cluster's.)
void showSegmentAttributes(Context& c, const CreateTable& t, int64_t id) {
  const std::string obj = std::to_string(id);
  const char* none =
      "UPDATE dd_table SET tablespace_name = NULL, pct_free = NULL, pct_used = NULL, ini_trans = NULL, "
      "max_trans = NULL, initial_extent = NULL, next_extent = NULL, min_extents = NULL, max_extents = NULL, "
      "pct_increase = NULL, freelists = NULL, freelist_groups = NULL, buffer_pool = NULL, logging = NULL, "
      "compression = NULL WHERE obj_id = ?1";
  // Tested first, so a temporary table that is also index-organized loses all its attributes here
  // rather than only those cleared in the temporary branch.
  if (t.iot || t.partitioning) {
    exec(c, none, {obj});
  } else if (t.external) {
    exec(c, none, {obj});
    // Runs after the clearing statement, so these four end up as 0 while the other attributes stay
    // NULL.
    exec(c, "UPDATE dd_table SET pct_free = 0, pct_used = 0, ini_trans = 0, max_trans = 0 WHERE obj_id = ?1", {obj});
  } else if (t.options.globalTemporary) {
    exec(c, "UPDATE dd_table SET tablespace_name = NULL, initial_extent = NULL, next_extent = NULL, "
            "min_extents = NULL, max_extents = NULL, pct_increase = NULL, freelists = NULL, freelist_groups = NULL, "
            "logging = 'NO' WHERE obj_id = ?1", {obj});
  }
}

// Matches the cluster's key columns with the names in the CLUSTER clause by position, not by name,
// and checks them all before inserting anything.
void storeClusterColumns(Context& c, const CreateTable& t) {
  const QualifiedName& cl = *t.cluster;
  // The coalesce defaults turn NULL into plain numbers, -1 for precision, kNoScale for scale and 0
  // for length, so they can be compared directly with the fields of ColumnInfo.
  Stmt keys(c.db, "SELECT column_name, data_type, coalesce(data_precision, -1), coalesce(data_scale, " +
                      std::to_string(kNoScale) + "), "
                  "coalesce(data_length, 0) FROM dd_cluster_column WHERE owner = ?1 AND cluster_name = ?2 "
                  "ORDER BY position");
  keys.bind(1, cl.owner).bind(2, cl.name);
  std::vector<std::string> keyNames;
  size_t i = 0;
  for (; keys.step(); ++i) {
    // Too few names: with a two-column key and CLUSTER c (a), the second key row arrives with i =
    // 1 and only one name to match.
    if (i >= t.clusterColumns.size())
      throw OraError(1753, "column definition incompatible with clustered column definition");
    auto col = std::find_if(t.columns.begin(), t.columns.end(),
                            [&](const ColumnInfo& x) { return x.name == t.clusterColumns[i]; });
    if (col == t.columns.end()) throw OraError(904, "\"" + t.clusterColumns[i] + "\": invalid identifier");
    // The length is not compared for NUMBER, where precision and scale decide.
    if (col->dataType != keys.getText(1) || col->precision != keys.getInt(2) || col->scale != keys.getInt(3) ||
        (col->dataType != "NUMBER" && col->length != keys.getInt(4)))
      throw OraError(1753, "column definition incompatible with clustered column definition");
    keyNames.push_back(keys.getText(0));
  }
  // Too many names: with a one-column key and CLUSTER c (a, b) the loop ends at i = 1, which
  // differs from 2.
  if (i != t.clusterColumns.size()) throw OraError(1753, "column definition incompatible with clustered column definition");
  // A row in dd_clu_column means some table already occupies the cluster. The test has to precede
  // the inserts below, or it would find this table's own rows.
  if (exists(c, "SELECT 1 FROM dd_cluster WHERE owner = ?1 AND cluster_name = ?2 AND single_table = 'Y'",
             {cl.owner, cl.name}) &&
      exists(c, "SELECT 1 FROM dd_clu_column WHERE owner = ?1 AND cluster_name = ?2", {cl.owner, cl.name}))
    throw OraError(25136, "this cluster can contain only a single table");
  for (i = 0; i < keyNames.size(); ++i)
    exec(c, "INSERT INTO dd_clu_column VALUES (?1, ?2, ?3, ?4, ?5)",
         {cl.owner, cl.name, keyNames[i], t.table.name, t.clusterColumns[i]});
  c.addDependency(t.table.owner, t.table.name, "TABLE", cl.owner, cl.name, "CLUSTER");
}

void storeExternal(Context& c, const CreateTable& t) {
  const ExternalTable& x = *t.external;
  std::string all;
  // Joins the file names alone, as in a.dat,b.dat; the directory of each file is kept in
  // dd_external_location.
  for (const auto& [dir, file] : x.locations) all += (all.empty() ? "" : ",") + file;
  exec(c, "INSERT INTO dd_external VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
       {t.table.owner, t.table.name, x.type.empty() ? "ORACLE_LOADER" : x.type, x.directory, x.parameters,
        x.rejectLimit.empty() ? "0" : x.rejectLimit, all});
  int position = 1;
  for (const auto& [dir, file] : x.locations) {
    // A location without its own directory gets the table's DEFAULT DIRECTORY.
    std::string directory = dir.empty() ? x.directory : dir;
    exec(c, "INSERT INTO dd_external_location VALUES (?1, ?2, ?3, ?4, ?5)",
         {t.table.owner, t.table.name, std::to_string(position++), directory, file});
  }
}

// The tablespace the table's segment goes to (none for temporary,
// partitioned and external tables), after the checks it needs.
std::optional<std::string> segmentTablespace(Context& c, const CreateTable& t) {
  std::optional<std::string> tablespace;
  if (!t.options.globalTemporary && !t.partitioning && !t.external)
    tablespace = t.storage.tablespace ? *t.storage.tablespace : c.defaultTablespace(t.table.owner);
  // An explicit TABLESPACE must exist even where the result ignores it, as for a partitioned or
  // clustered table.
  if (t.storage.tablespace) requireTablespace(c, *t.storage.tablespace);
  if (t.cluster) {
    auto ts = texts(c, "SELECT tablespace_name FROM dd_cluster WHERE owner = ?1 AND cluster_name = ?2",
                    {t.cluster->owner, t.cluster->name});
    if (ts.empty()) throw OraError(943, "cluster does not exist");
    // The cluster's tablespace overrides both the TABLESPACE clause and the owner's default, since
    // the rows are stored in the cluster.
    tablespace = ts[0];
  }
  return tablespace;
}

// The primary key of an index-organized table is its segment: the
// table's physical attributes and its overflow settings go to that index.
std::vector<ConstraintDef> withIotKey(const CreateTable& t) {
  // Works on a copy because the parsed statement is const; constraints other than the primary key
  // keep their own index storage.
  std::vector<ConstraintDef> out = t.constraints;
  for (auto& k : out)
    if (k.type == ConstraintType::Primary) k.indexStorage = t.storage.over(k.indexStorage);
  return out;
}

// Takes the constraints as storeConstraints returned them, because the update finds the index by
// the constraint's name, and needs the dd_index row to exist already.
void storeIotIndex(Context& c, const CreateTable& t, const std::vector<ConstraintDef>& stored) {
  for (const auto& k : stored) {
    if (k.type != ConstraintType::Primary) continue;
    std::string include;
    if (!t.including.empty()) {
      auto col = std::find_if(t.columns.begin(), t.columns.end(),
                              [&](const ColumnInfo& x) { return x.name == t.including; });
      if (col == t.columns.end()) throw OraError(904, "\"" + t.including + "\": invalid identifier");
      // Column positions count from 1: for columns id, name, note and INCLUDING name the iterator
      // difference is 1, so 2 is stored.
      include = std::to_string(col - t.columns.begin() + 1);
    }
    Stmt st(c.db, "UPDATE dd_index SET pct_threshold = ?1, include_column = ?2 WHERE owner = ?3 AND index_name = ?4");
    // The index row gets 50 when PCTTHRESHOLD was not given, whereas dd_table keeps NULL in that
    // case.
    st.bind(1, t.pctThreshold.value_or(50));
    if (include.empty()) st.bindNull(2); else st.bind(2, include);
    st.bind(3, t.table.owner).bind(4, k.name);
    st.run();
  }
}

// Columns with types, or (before AS subquery) names with their defaults and
// constraints alone; which one is told by AS.
void parseColumns(DdlParser& p, CreateTable& t, std::vector<ColumnInfo>& untyped) {
  p.p.expectOp("(");
  do {
    // continue jumps to the loop condition, so the comma after a constraint is still consumed.
    if (parseOutOfLineConstraint(p, t.constraints)) continue;
    ColumnInfo col;
    bool typed = true;
    parseColumnDef(p, col, t.constraints, &typed);
    (typed ? t.columns : untyped).push_back(std::move(col));
  } while (p.p.acceptOp(","));
  p.p.expectOp(")");
  // A list made up of constraints alone, such as (PRIMARY KEY (a)), defines no column and is
  // refused.
  if (t.columns.empty() && untyped.empty()) p.fail(904, "invalid identifier");
}

}  // namespace

// Checks only what the statement's text can tell; whether owner, tablespace or cluster exist is
// left to execute. Typed and untyped columns are kept apart until AS is seen or not: with AS any
// typed column is an error, without it any untyped one is.
std::unique_ptr<CreateTable> parseCreateTable(DdlParser& p, const CreateOptions& o) {
  auto t = std::make_unique<CreateTable>();
  t->options = o;
  t->table = p.name();
  std::vector<ColumnInfo> untyped;
  // The list may be missing, as in CREATE TABLE t AS SELECT; without AS that ends in error 906
  // below.
  if (p.p.peekOp("(")) parseColumns(p, *t, untyped);
  // The columns of an enabled primary key are NOT NULL, also when the key
  // is declared apart from them.
  for (const ConstraintDef& k : t->constraints)
    if (k.type == ConstraintType::Primary && k.enabled)
      for (ColumnInfo& col : t->columns)
        if (std::find(k.columns.begin(), k.columns.end(), col.name) != k.columns.end()) col.nullable = false;
  // Set before the clauses are read so that ON COMMIT PRESERVE ROWS can overwrite it.
  if (o.globalTemporary) t->duration = "SYS$TRANSACTION";
  while (tableClause(p, *t)) {
  }
  // a temporary table's rows live in the user's temporary tablespace
  if (o.globalTemporary && t->storage.tablespace) p.fail(14451, "unsupported feature with temporary table");
  if (p.acceptWord("AS")) {
    if (!t->columns.empty()) p.fail(1773, "may not specify column datatypes in this CREATE TABLE");
    for (const ColumnInfo& col : untyped) {
      // asColumns and asDefaults grow together, so the same index in both refers to the same
      // column.
      t->asColumns.push_back(col.name);
      t->asDefaults.push_back(col.defaultText);
    }
    // Taken before parseSelect moves the position, so that asText covers exactly the subquery.
    size_t from = p.p.position();
    t->asQuery = p.p.parseSelect();
    t->asText = p.text(from, p.p.position());
    t->statement = std::string(p.p.text());
  } else if (!untyped.empty()) {
    p.fail(902, "invalid datatype");
  } else if (t->columns.empty()) {
    p.fail(906, "missing left parenthesis");
  }
  // A word that tableClause declined and that is not AS is still unread here and has to be refused
  // as trailing text.
  p.end();
  return t;
}

void execute(Context& c, const CreateTable& t) {
  if (t.asQuery) return createTableAs(c, t);
  const QualifiedName& name = t.table;
  requireUser(c, name.owner);
  c.requireFor(name.owner, "CREATE TABLE", "CREATE ANY TABLE");
  // Compares each column with those before it, so every pair is looked at once.
  for (size_t i = 0; i < t.columns.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (t.columns[i].name == t.columns[j].name) throw OraError(957, "duplicate column name");
  checkOneLong(t.columns);
  for (const auto& col : t.columns) checkDefaultForm(col.defaultText, t.columns);
  if (t.iot && std::none_of(t.constraints.begin(), t.constraints.end(),
                            [](const ConstraintDef& k) { return k.type == ConstraintType::Primary; }))
    throw OraError(25175, "no PRIMARY KEY constraint found");
  // Runs before the transaction opens, so a missing tablespace or cluster fails with nothing
  // written.
  std::optional<std::string> tablespace = segmentTablespace(c, t);
  checkUserTypeColumns(c, t);

  // Everything from here to commit() belongs together: an exception on the way leaves the block
  // without committing.
  Atomic txn(c.db, true);
  // A copy, since t is const and namePartitions works on the definition that storePartitions
  // stores later.
  std::optional<PartitioningDef> partitioning = t.partitioning;
  if (partitioning) namePartitions(c, *partitioning);
  // the key indexes that follow the table bring the schema cookie back
  if (std::any_of(t.constraints.begin(), t.constraints.end(), [](const ConstraintDef& k) {
        return k.enabled && (k.type == ConstraintType::Primary || k.type == ConstraintType::Unique);
      }))
    additionsFollow(c.db);
  int64_t id = c.catalog.createTable(name.owner, name.name, t.columns, t.options.globalTemporary);
  insertTableRow(c, {id, name.owner, name.name, tablespace, t.iot ? "IOT" : "", ""}, t.storage, &t);
  // First choice is the explicit clause, then the segment's tablespace, then the owner's default.
  // The last one matters for a partitioned table, whose segment tablespace is empty although its
  // partitions and key indexes need one.
  std::string defaultTs = t.storage.tablespace.value_or(tablespace.value_or(c.defaultTablespace(name.owner)));
  auto stored = storeConstraints(c, name.owner, name.name, t.options.globalTemporary ? "" : defaultTs,
                                 t.iot ? withIotKey(t) : t.constraints, t.iot);
  if (t.iot) storeIotIndex(c, t, stored);
  // Has to follow storeConstraints, whose key indexes are the rows being marked.
  if (t.options.globalTemporary)
    exec(c, "UPDATE dd_index SET temporary = 'Y' WHERE table_owner = ?1 AND table_name = ?2", {name.owner, name.name});
  if (t.iot && t.overflow) {
    // The id keeps the generated name distinct: table 120 gets SYS_IOT_OVER_120. The segment is a
    // catalog object of its own, tied to the table through iot_name.
    std::string overflowName = "SYS_IOT_OVER_" + std::to_string(id);
    int64_t oid = c.catalog.createObject(name.owner, overflowName, "TABLE");
    // Without a tablespace among the OVERFLOW attributes, the segment goes where the table goes.
    std::optional<std::string> ots = t.overflowStorage.tablespace ? t.overflowStorage.tablespace : tablespace;
    insertTableRow(c, {oid, name.owner, overflowName, ots, "IOT_OVERFLOW", name.name}, t.overflowStorage, nullptr);
  }
  if (partitioning) {
    // The table's attributes serve as defaults for its partitions, with the tablespace filled in
    // even when the statement named none.
    Storage defaults = t.storage;
    defaults.tablespace = defaultTs;
    storePartitions(c, name.owner, name.name, "TABLE", *partitioning, defaults);
    indexPartitionKey(c, *c.catalog.findObjectById(id));
  }
  if (t.cluster) {
    storeClusterColumns(c, t);
    showClusterAttributes(c, t.cluster->owner, t.cluster->name);
  }
  if (t.external) storeExternal(c, t);
  // Comes after the steps that store attributes, because it clears columns that insertTableRow has
  // filled; run earlier, its NULLs would be overwritten.
  showSegmentAttributes(c, t, id);
  recordUserTypeColumns(c, t);
  txn.commit();
}

}  // namespace tarvik::server::ddl
