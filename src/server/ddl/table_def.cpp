/*
 * Reads the column, constraint and partitioning clauses of table DDL into plain structs, then
 * writes those structs to the dd_ dictionary tables. The parse functions share the Context's
 * parser position and leave it just after what they took, so they can be called one after another.
 * The store functions need the table's object and column rows to exist already. An enabled primary
 * or unique key gets dictionary index rows and a unique SQLite index that does the enforcing.
 * validateConstraint works from the stored rows, so it comes after storeConstraints and tests
 * existing data against check and foreign-key constraints.
 */
#include "server/ddl/table_def.h"

#include <algorithm>

#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/translator.h"

namespace tarvik::server::ddl {

namespace {

std::vector<std::string> nameList(Context& c) {
  std::vector<std::string> out;
  c.p.expectOp("(");
  // The body runs before the test for a comma, so the list must hold at least one name.
  do {
    out.push_back(c.p.parseName());
  } while (c.p.acceptOp(","));
  c.p.expectOp(")");
  return out;
}

// Expects the parser to stand on REFERENCES itself, and so serves both the inline form and the one
// after FOREIGN KEY (...).
void parseReferences(Context& c, ConstraintDef& k) {
  c.expectWord("REFERENCES");
  QualifiedName t = c.name();
  k.refOwner = t.owner;
  k.refTable = t.name;
  // Without a column list refColumns stays empty, which storeConstraints takes to mean the
  // parent's primary key.
  if (c.p.peekOp("(")) k.refColumns = nameList(c);
  // With no ON DELETE clause, deleteRule keeps the value ConstraintDef starts with. CASCADE and
  // SET NULL are the two rules accepted here.
  if (c.acceptWord("ON")) {
    c.expectWord("DELETE");
    if (c.acceptWord("CASCADE")) k.deleteRule = "CASCADE";
    else {
      c.expectWord("SET");
      c.expectWord("NULL");
      k.deleteRule = "SET NULL";
    }
  }
}

// The CHECK condition as typed: it must parse as a condition.
std::string checkCondition(Context& c) {
  c.p.expectOp("(");
  size_t from = c.p.position();
  // The parsed tree is dropped: the call is there to check the syntax and to find where the
  // condition ends. For CHECK (a > 0) the positions enclose a > 0, without the parentheses.
  c.p.parseExpression();
  size_t to = c.p.position();
  c.p.expectOp(")");
  return c.text(from, to);
}

// A CHECK condition as SQLite SQL over the table's row named "new"; a
// column the table does not have fails as Oracle fails (ORA-00904).
std::string checkSql(Context& c, const std::string& condition, const std::vector<ColumnInfo>& cols) {
  // Parses the stored text afresh, because the dictionary keeps the condition as source and not as
  // a tree. storeConstraints calls this just for the errors it throws, while validateConstraint
  // puts the result into a query.
  sql::Parser p(condition);
  auto e = p.parseExpression();
  sql::Translator tr(c.session, nullptr, 0);
  return tr.translateStandalone(*e, &cols).sql;
}

// Position order matters: validateConstraint pairs the child's and the parent's columns by their
// place in these lists.
std::vector<std::string> keyColumns(Context& c, const std::string& owner, const std::string& name) {
  Stmt cc(c.db, "SELECT column_name FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2 ORDER BY position");
  cc.bind(1, owner).bind(2, name);
  std::vector<std::string> out;
  while (cc.step()) out.push_back(cc.getText(0));
  return out;
}

}  // namespace

// Looks for one existing row that breaks the constraint and throws if it finds one. The
// constraint, its columns and, for a foreign key, the parent key are read from the dictionary, so
// they must be stored first. A constraint that is not found, or a table with no store, returns
// quietly. Whether the constraint is enabled is not looked at; that is for the caller to decide.
void validateConstraint(Context& c, const std::string& owner, const std::string& name) {
  Stmt k(c.db, "SELECT constraint_type, table_name, search_condition, r_owner, r_constraint_name FROM dd_constraint "
               "WHERE owner = ?1 AND constraint_name = ?2");
  k.bind(1, owner).bind(2, name);
  if (!k.step()) return;
  std::string type = k.getText(0);
  auto table = c.catalog.findObject(owner, k.getText(1));
  if (!table || table->store.empty()) return;
  auto cols = c.catalog.columns(table->id);
  if (type == "C") {
    std::string cond = k.getText(2);
    // The dictionary row has no flag for NOT NULL, so it is recognised by its text, which must
    // equal what parseColumnDef builds. Change one and the other must change too, or the error
    // becomes ORA-02293 instead of ORA-02296.
    bool notNull = std::any_of(cols.begin(), cols.end(),
                               [&](const ColumnInfo& col) { return cond == quoteIdent(col.name) + " IS NOT NULL"; });
    // A row fails when the condition is false, not when it is unknown. For x > 0, a row with x =
    // -1 makes NOT (...) true and is found; with x null the NOT is null too, so the row passes.
    // The alias new is the row name checkSql writes its columns against.
    Stmt q(c.db, "SELECT 1 FROM " + quoteIdent(table->store) + " AS new WHERE NOT (" + checkSql(c, cond, cols) +
                     ") LIMIT 1");
    if (!q.step()) return;
    if (notNull) throw OraError(2296, "cannot enable (" + owner + ".) - null values found");
    throw OraError(2293, "cannot validate (" + owner + "." + name + ") - check constraint violated");
  }
  // Primary and unique keys need no query here: building their unique index in enforceUnique
  // already tests the rows.
  if (type != "R") return;
  std::string rOwner = k.getText(3), rName = k.getText(4);
  Stmt pk(c.db, "SELECT table_name FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2");
  pk.bind(1, rOwner).bind(2, rName);
  if (!pk.step()) return;
  auto parent = c.catalog.findObject(rOwner, pk.getText(0));
  if (!parent || parent->store.empty()) return;
  auto childCols = keyColumns(c, owner, name), parentCols = keyColumns(c, rOwner, rName);
  // The loop below indexes both lists with one counter, so they must be equally long.
  if (childCols.empty() || childCols.size() != parentCols.size()) return;
  // For child (A, B) referring to parent (X, Y), present requires new.A and new.B to be non-null,
  // and match becomes p.X = new.A AND p.Y = new.B. A child row with a null in any key column is
  // therefore exempt, even if its other columns match no parent.
  std::string present, match;
  for (size_t i = 0; i < childCols.size(); ++i) {
    present += " AND new." + quoteIdent(childCols[i]) + " IS NOT NULL";
    match += std::string(i ? " AND " : "") + "p." + quoteIdent(parentCols[i]) + " = new." + quoteIdent(childCols[i]);
  }
  // The 1 = 1 is there because present starts with AND.
  Stmt q(c.db, "SELECT 1 FROM " + quoteIdent(table->store) + " AS new WHERE 1 = 1" + present +
                   " AND NOT EXISTS (SELECT 1 FROM " + quoteIdent(parent->store) + " AS p WHERE " + match + ") LIMIT 1");
  if (q.step()) throw OraError(2298, "cannot validate (" + owner + "." + name + ") - parent keys not found");
}

// Takes state words in any order until one does not belong, and leaves that one unread. Where
// words conflict the later one wins, so a caller may preset the fields of k and have them changed
// only by what is written.
void parseConstraintState(Context& c, ConstraintDef& k) {
  for (;;) {
    // Both words are checked before either is consumed. In PRIMARY KEY NOT NULL the NOT must stay
    // unread, so that parseColumnDef can start a new constraint with it.
    if (c.peekWord("NOT") && c.peekWord("DEFERRABLE", 1)) {
      c.p.next();
      c.p.next();
      k.deferrable = false;
    } else if (c.acceptWord("DEFERRABLE")) {
      k.deferrable = true;
    } else if (c.acceptWord("INITIALLY")) {
      if (c.acceptWord("DEFERRED")) k.deferred = true;
      else {
        c.expectWord("IMMEDIATE");
        k.deferred = false;
      }
    } else if (c.acceptWord("ENABLE")) {
      k.enabled = true;
    } else if (c.acceptWord("DISABLE")) {
      k.enabled = false;
      // DISABLE implies NOVALIDATE unless VALIDATE follows: DISABLE VALIDATE ends with validated
      // true, VALIDATE DISABLE with false.
      k.validated = false;
    } else if (c.acceptWord("VALIDATE")) {
      k.validated = true;
    } else if (c.acceptWord("NOVALIDATE")) {
      k.validated = false;
    } else if (c.acceptWord("RELY")) {
      k.rely = true;
    } else if (c.acceptWord("NORELY")) {
      k.rely = false;
    } else if (c.peekWord("USING") && c.peekWord("INDEX", 1)) {
      c.p.next();
      c.p.next();
      c.storageClauses(k.indexStorage);
    } else {
      return;
    }
  }
}

// Reads name, type, optional DEFAULT and then any number of inline constraints, which are appended
// to the caller's list. These constraints are not checked against the dictionary here;
// storeConstraints does that.
void parseColumnDef(Context& c, ColumnInfo& col, std::vector<ConstraintDef>& constraints) {
  col.name = c.p.parseName();
  if (col.name.empty()) c.fail(904, "invalid identifier");
  sql::TypeSpec t = c.p.parseType();
  // The next assignment replaces the whole of col with what the type gives, so the name is kept
  // aside and put back.
  std::string name = col.name;
  col = columnFromType(t);
  col.name = name;
  c.acceptWord("SORT");
  if (c.acceptWord("DEFAULT")) {
    size_t from = c.p.position();
    c.p.parseExpression();
    // The default is kept as source text; parsing the expression serves to find its end.
    col.defaultText = c.text(from, c.p.position());
  }
  // One constraint per pass, each with a fresh ConstraintDef, so that a name or state given to one
  // does not carry over to the next.
  for (;;) {
    ConstraintDef k;
    if (c.acceptWord("CONSTRAINT")) k.name = c.p.parseName();
    if (c.peekWord("NOT") && c.peekWord("NULL", 1)) {
      c.p.next();
      c.p.next();
      k.type = 'C';
      k.notNull = true;
      // This exact text is stored as the search condition, and validateConstraint compares against
      // it to tell NOT NULL from an ordinary check.
      k.condition = quoteIdent(col.name) + " IS NOT NULL";
      col.nullable = false;
    } else if (c.acceptWord("NULL")) {
      // A bare NULL makes no constraint, so a CONSTRAINT name in front of it has nothing to name
      // and is refused.
      if (!k.name.empty()) c.fail(2253, "constraint specification not allowed here");
      continue;
    } else if (c.acceptWord("PRIMARY")) {
      c.expectWord("KEY");
      k.type = 'P';
      col.nullable = false;
    } else if (c.acceptWord("UNIQUE")) {
      k.type = 'U';
    } else if (c.peekWord("CHECK")) {
      c.p.next();
      k.type = 'C';
      k.condition = checkCondition(c);
    } else if (c.peekWord("REFERENCES")) {
      k.type = 'R';
      // REFERENCES was only peeked at, since parseReferences consumes the word itself.
      parseReferences(c, k);
    } else {
      // The end of the column definition: the next word starts no constraint. A name already read
      // would be lost, hence the error.
      if (!k.name.empty()) c.fail(2253, "constraint specification not allowed here");
      return;
    }
    // An inline constraint belongs to its own column. This also gives an inline CHECK a column row
    // in the dictionary, which an out-of-line CHECK does not get.
    k.columns = {col.name};
    parseConstraintState(c, k);
    // This must follow parseConstraintState, which reads the DISABLE. With NOT NULL DISABLE the
    // constraint is still recorded, but the column goes back to nullable.
    if (k.notNull && !k.enabled) col.nullable = true;
    constraints.push_back(std::move(k));
  }
}

// Returns false with the parser back where it began when no constraint stands here, so the caller
// can try the same words as something else, such as a column definition.
bool parseOutOfLineConstraint(Context& c, std::vector<ConstraintDef>& constraints) {
  ConstraintDef k;
  size_t start = c.p.position();
  if (c.acceptWord("CONSTRAINT")) k.name = c.p.parseName();
  if (c.acceptWord("PRIMARY")) {
    c.expectWord("KEY");
    k.type = 'P';
    k.columns = nameList(c);
  } else if (c.acceptWord("UNIQUE")) {
    k.type = 'U';
    k.columns = nameList(c);
  } else if (c.peekWord("CHECK")) {
    c.p.next();
    k.type = 'C';
    k.condition = checkCondition(c);
  } else if (c.acceptWord("FOREIGN")) {
    c.expectWord("KEY");
    k.type = 'R';
    k.columns = nameList(c);
    parseReferences(c, k);
  } else {
    // Gives back a CONSTRAINT name that may already have been consumed.
    c.p.setPosition(start);
    return false;
  }
  parseConstraintState(c, k);
  constraints.push_back(std::move(k));
  return true;
}

// Handles three shapes: HASH with a count, a parenthesised list of partitions, and the method and
// columns alone, which returns with no partitions.
PartitioningDef parsePartitioning(Context& c, bool hashCountAllowed) {
  PartitioningDef d;
  c.expectWord("PARTITION");
  c.expectWord("BY");
  d.type = c.p.parseName();
  if (d.type != "RANGE" && d.type != "LIST" && d.type != "HASH") c.fail(14151, "invalid table partitioning method");
  d.columns = nameList(c);
  if (c.acceptWord("SUBPARTITION")) {
    c.expectWord("BY");
    d.subType = c.p.parseName();
    d.subColumns = nameList(c);
    // This count applies to partitions that list no subpartitions of their own; storePartitions
    // then makes that many.
    if (c.acceptWord("SUBPARTITIONS")) d.subCount = c.integer();
  }
  if (d.type == "HASH" && c.acceptWord("PARTITIONS")) {
    if (!hashCountAllowed) c.fail(14030, "non-existent partitioning column");
    int64_t n = c.integer();
    Storage common;
    if (c.acceptWord("STORE")) {
      c.expectWord("IN");
      c.parenthesized();
    }
    // PARTITIONS 4 gives four entries with system names and no high value. This form has no list
    // after it, so the function returns straight away.
    for (int64_t i = 0; i < n; ++i) d.partitions.push_back({c.systemName("SYS_P"), "", common, {}});
    return d;
  }
  if (!c.p.peekOp("(")) return d;  // LOCAL index without a list
  c.p.expectOp("(");
  do {
    PartitionDef part;
    c.expectWord("PARTITION");
    // The name may be left out. These tokens can follow PARTITION directly, and are tested first
    // so that VALUES or TABLESPACE is not taken as a name.
    if (!c.peekWord("VALUES") && !c.p.peekOp(",") && !c.p.peekOp(")") && !c.peekWord("TABLESPACE"))
      part.name = c.p.parseName();
    if (part.name.empty()) part.name = c.systemName("SYS_P");
    if (c.acceptWord("VALUES")) {
      // VALUES LESS THAN (...) and VALUES (...) both end up in highValue; which one it was is not
      // recorded, and the partitioning type tells them apart.
      if (c.acceptWord("LESS")) c.expectWord("THAN");
      part.highValue = c.parenthesized();
    }
    c.storageClauses(part.storage);
    // A subpartition list is read only under SUBPARTITION BY. Otherwise the parenthesis stays
    // unread, and the closing expectOp below refuses it.
    if (c.p.peekOp("(") && d.subType != "NONE") {
      c.p.expectOp("(");
      do {
        PartitionDef sub;
        c.expectWord("SUBPARTITION");
        sub.name = c.p.parseName();
        if (c.acceptWord("VALUES")) sub.highValue = c.parenthesized();
        c.storageClauses(sub.storage);
        part.subpartitions.push_back(std::move(sub));
      } while (c.p.acceptOp(","));
      c.p.expectOp(")");
    }
    d.partitions.push_back(std::move(part));
  } while (c.p.acceptOp(","));
  c.p.expectOp(")");
  return d;
}

// Writes the dictionary's side of an index and returns its object id. Nothing here touches the
// SQLite table; for keys, enforceUnique does that separately.
int64_t storeIndex(Context& c, const std::string& owner, const std::string& name, const std::string& tableOwner,
                   const std::string& tableName, const std::vector<IndexColumn>& cols, bool unique,
                   const std::string& indexType, const Storage& storage, const std::string& defaultTablespace,
                   bool generated, const std::string& tableType) {
  // Looks in the index namespace, so an index may share its name with an object of another
  // namespace, such as the table.
  if (c.catalog.findObject(owner, name, objectNamespace("INDEX")))
    throw OraError(955, "name is already used by an existing object");
  int64_t id = c.catalog.createObject(owner, name, "INDEX");
  Stmt st(c.db,
          "INSERT INTO dd_index (obj_id, owner, index_name, index_type, table_owner, table_name, table_type, "
          "uniqueness, tablespace_name, pct_free, ini_trans, max_trans, initial_extent, next_extent, min_extents, "
          "max_extents, pct_increase, freelists, freelist_groups, buffer_pool, logging, compression, generated) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 10, 2, 255, 65536, 1048576, 1, 2147483645, NULL, 1, 1, "
          "'DEFAULT', 'YES', 'DISABLED', ?10)");
  st.bind(1, id).bind(2, owner).bind(3, name).bind(4, indexType).bind(5, tableOwner).bind(6, tableName);
  st.bind(7, tableType).bind(8, unique ? "UNIQUE" : "NONUNIQUE");
  if (defaultTablespace.empty()) st.bindNull(9); else st.bind(9, defaultTablespace);
  st.bind(10, generated ? "Y" : "N");
  st.run();
  // The insert fills in fixed physical attributes, and the attributes given in the statement are
  // applied to that row afterwards, so the row has to exist first.
  storeStorage(c.db, "dd_index", "obj_id = ?", {std::to_string(id)}, storage);
  int pos = 1;
  for (const auto& col : cols) {
    Stmt ic(c.db, "INSERT INTO dd_ind_column (index_owner, index_name, table_owner, table_name, column_name, "
                  "column_position, descend, column_expression) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    ic.bind(1, owner).bind(2, name).bind(3, tableOwner).bind(4, tableName).bind(5, col.name).bind(6, pos++);
    ic.bind(7, col.descending ? "DESC" : "ASC");
    // A null expression marks a plain column.
    if (col.expression.empty()) ic.bindNull(8); else ic.bind(8, col.expression);
    ic.run();
  }
  return id;
}

// Creates the unique SQLite index behind a key. On a table that already has rows, the creation
// itself is the test for duplicates.
void enforceUnique(Context& c, const ObjectInfo& table, const std::string& constraint,
                   const std::vector<std::string>& columns) {
  if (table.store.empty()) return;
  // The engine reports a duplicate key under the unique index's name.
  std::string list;
  for (const auto& col : columns) list += (list.empty() ? "" : ", ") + quoteIdent(col);
  try {
    // The owner is part of the index name, so constraints of the same name under two owners do not
    // collide. dropUniqueEnforcement builds the same name and must stay in step.
    execSql(c.db, "CREATE UNIQUE INDEX " + quoteIdent(table.owner + "." + constraint) + " ON " +
                      quoteIdent(table.store) + " (" + list + ")");
  } catch (const OraError& e) {
    // Code 1 is the engine's duplicate-key error, reworded here to name the constraint being
    // added. Other errors pass through unchanged.
    if (e.code() == 1) throw OraError(2437, "cannot validate (" + table.owner + "." + constraint + ") - primary key violated");
    throw;
  }
}

void dropUniqueEnforcement(Context& c, const std::string& owner, const std::string& constraint) {
  // IF EXISTS lets this be called for a constraint that has no index, for example a key stored as
  // disabled.
  execSql(c.db, "DROP INDEX IF EXISTS " + quoteIdent(owner + "." + constraint));
}

// Checks and stores the constraints in list order, finishing one before the next begins. A foreign
// key can therefore refer to a key of the same table that stands earlier in the list. Names made
// up for unnamed constraints are written back into the caller's list.
void storeConstraints(Context& c, const std::string& owner, const std::string& table,
                      const std::string& tablespace, std::vector<ConstraintDef>& constraints, bool iot) {
  auto tableObj = c.catalog.findObject(owner, table);
  if (!tableObj) throw OraError(942, "table or view does not exist");
  auto cols = c.catalog.columns(tableObj->id);
  auto hasColumn = [&](const std::string& n) {
    return std::any_of(cols.begin(), cols.end(), [&](const ColumnInfo& ci) { return ci.name == n; });
  };
  // Starts from the keys already stored, so one counter covers both the table's past and this
  // list: with one primary key stored, the first new one raises it to 2 and fails with ORA-02260.
  int primaryKeys = 0;
  {
    Stmt st(c.db, "SELECT count(*) FROM dd_constraint WHERE owner = ?1 AND table_name = ?2 AND constraint_type = 'P'");
    st.bind(1, owner).bind(2, table);
    st.step();
    primaryKeys = static_cast<int>(st.getInt(0));
  }
  std::string now = nowText();
  for (auto& k : constraints) {
    for (const auto& col : k.columns)
      if (!hasColumn(col)) throw OraError(904, "\"" + col + "\": invalid identifier");
    if (k.type == 'P' && ++primaryKeys > 1) throw OraError(2260, "table can have only one primary key");
    // Run for its errors alone, such as an unknown column; the SQL is discarded. NOT NULL
    // conditions are built from a known column and need no such check.
    if (k.type == 'C' && !k.notNull) checkSql(c, k.condition, cols);
    bool generatedName = k.name.empty();
    if (generatedName) k.name = c.systemName();
    {
      Stmt dup(c.db, "SELECT 1 FROM dd_constraint WHERE owner = ?1 AND constraint_name = ?2");
      dup.bind(1, owner).bind(2, k.name);
      if (dup.step()) throw OraError(2264, "name already used by an existing constraint");
    }
    std::string rOwner, rName;
    if (k.type == 'R') {
      auto ref = c.catalog.findObject(k.refOwner, k.refTable);
      if (!ref || ref->type != "TABLE") throw OraError(942, "table or view does not exist");
      // The REFERENCES privilege is asked for only when the parent belongs neither to the table's
      // owner nor to the session's user.
      if (k.refOwner != owner && k.refOwner != c.user && !c.privs().hasOn(k.refOwner, k.refTable, "REFERENCES"))
        throw OraError(1031, "insufficient privileges");
      // The referenced key: the columns given, or the primary key.
      Stmt keys(c.db, "SELECT constraint_name, constraint_type FROM dd_constraint WHERE owner = ?1 AND "
                      "table_name = ?2 AND constraint_type IN ('P', 'U') ORDER BY constraint_type");
      keys.bind(1, k.refOwner).bind(2, k.refTable);
      // P sorts before U, so the primary key is tried first. With no column list the primary key
      // is the only match; otherwise the key's columns must equal the given ones in the same
      // order, so UNIQUE (A, B) does not match REFERENCES t (B, A).
      while (keys.step()) {
        std::string cname = keys.getText(0);
        std::vector<std::string> kcols;
        Stmt kc(c.db, "SELECT column_name FROM dd_cons_column WHERE owner = ?1 AND constraint_name = ?2 "
                      "ORDER BY position");
        kc.bind(1, k.refOwner).bind(2, cname);
        while (kc.step()) kcols.push_back(kc.getText(0));
        if ((k.refColumns.empty() && keys.getText(1) == "P") || kcols == k.refColumns) {
          rName = cname;
          break;
        }
      }
      if (rName.empty()) throw OraError(2270, "no matching unique or primary key for this column-list");
      rOwner = k.refOwner;
      // Records that the child table depends on the parent table.
      c.addDependency(owner, table, "TABLE", k.refOwner, k.refTable, "TABLE");
    }
    std::string indexName;
    // A disabled key gets neither dictionary index nor SQLite index, and its index columns in
    // dd_constraint stay null.
    if ((k.type == 'P' || k.type == 'U') && k.enabled) {
      indexName = k.name;
      std::vector<IndexColumn> icols;
      for (const auto& col : k.columns) icols.push_back({col, false, {}});
      // A tablespace given under USING INDEX wins over the table's own.
      std::string ts = k.indexStorage.tablespace ? *k.indexStorage.tablespace : tablespace;
      // The index takes the constraint's name. Its rows come first, so a name clash is reported
      // before the SQLite index is built.
      storeIndex(c, owner, indexName, owner, table, icols, true, iot && k.type == 'P' ? "IOT - TOP" : "NORMAL",
                 k.indexStorage, ts, generatedName);
      enforceUnique(c, *tableObj, k.name, k.columns);
    }
    Stmt ins(c.db,
             "INSERT INTO dd_constraint (owner, constraint_name, constraint_type, table_name, search_condition, "
             "r_owner, r_constraint_name, delete_rule, status, is_deferrable, is_deferred, validated, generated, rely, "
             "last_change, index_owner, index_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
             "?14, ?15, ?16, ?17)");
    ins.bind(1, owner).bind(2, k.name).bind(3, std::string(1, k.type)).bind(4, table);
    if (k.type == 'C') ins.bind(5, k.condition); else ins.bindNull(5);
    if (k.type == 'R') ins.bind(6, rOwner).bind(7, rName).bind(8, k.deleteRule);
    else ins.bindNull(6).bindNull(7).bindNull(8);
    ins.bind(9, k.enabled ? "ENABLED" : "DISABLED").bind(10, k.deferrable ? "DEFERRABLE" : "NOT DEFERRABLE");
    ins.bind(11, k.deferred ? "DEFERRED" : "IMMEDIATE").bind(12, k.validated ? "VALIDATED" : "NOT VALIDATED");
    ins.bind(13, generatedName ? "GENERATED NAME" : "USER NAME");
    if (k.rely) ins.bind(14, "RELY"); else ins.bindNull(14);
    ins.bind(15, now);
    if (indexName.empty()) ins.bindNull(16).bindNull(17); else ins.bind(16, owner).bind(17, indexName);
    ins.run();
    int pos = 1;
    for (const auto& col : k.columns) {
      Stmt cc(c.db, "INSERT INTO dd_cons_column (owner, constraint_name, table_name, column_name, position) "
                    "VALUES (?1, ?2, ?3, ?4, ?5)");
      cc.bind(1, owner).bind(2, k.name).bind(3, table).bind(4, col);
      // Key columns are numbered from 1, the order keyColumns later relies on. The columns of a
      // check have no order, so their position is null.
      if (k.type == 'C') cc.bindNull(5); else cc.bind(5, pos++);
      cc.run();
    }
  }
}

// Writes one row for the partitioned object, its key columns, and a row for each partition and
// subpartition. Each of the latter two is also registered as an object of its own in the catalog.
void storePartitions(Context& c, const std::string& owner, const std::string& name, const std::string& objectType,
                     const PartitioningDef& part, const std::string& defaultTablespace) {
  Stmt po(c.db, "INSERT INTO dd_part_object (owner, name, object_type, partitioning_type, subpartitioning_type, "
                "def_subpartition_count, locality, alignment) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  po.bind(1, owner).bind(2, name).bind(3, objectType).bind(4, part.type).bind(5, part.subType);
  po.bind(6, part.subCount);
  if (objectType == "INDEX") po.bind(7, "GLOBAL").bind(8, "PREFIXED"); else po.bindNull(7).bindNull(8);
  po.run();
  auto key = [&](const std::vector<std::string>& cols, int sub) {
    int pos = 1;
    for (const auto& col : cols) {
      Stmt k(c.db, "INSERT INTO dd_part_key VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
      k.bind(1, owner).bind(2, name).bind(3, objectType).bind(4, col).bind(5, pos++).bind(6, sub);
      k.run();
    }
  };
  // The last argument separates the two keys in dd_part_key: 0 for partitioning columns, 1 for
  // subpartitioning columns. Each key is numbered from 1.
  key(part.columns, 0);
  key(part.subColumns, 1);
  std::string partType = objectType + " PARTITION", subType = objectType + " SUBPARTITION";
  int pos = 1;
  for (const auto& p : part.partitions) {
    // Writes either kind of row. A null parent means a partition, whose subpartition name and
    // subposition stay null; otherwise d is a subpartition of *parent. The partition's position is
    // taken from pos outside.
    auto insert = [&](const PartitionDef& d, const std::string* parent, int subpos) {
      std::string ts = d.storage.tablespace ? *d.storage.tablespace : defaultTablespace;
      Stmt x(c.db, "INSERT INTO dd_partition (owner, object_name, object_type, partition_name, subpartition_name, "
                   "position, subposition, high_value, tablespace_name, pct_free, pct_used, ini_trans, max_trans, "
                   "initial_extent, next_extent, min_extents, max_extents, pct_increase, freelists, freelist_groups, "
                   "buffer_pool, logging, compression) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 10, 40, 1, 255, "
                   "65536, 1048576, 1, 2147483645, NULL, 1, 1, 'DEFAULT', 'YES', 'DISABLED')");
      x.bind(1, owner).bind(2, name).bind(3, objectType).bind(4, parent ? *parent : d.name);
      if (parent) x.bind(5, d.name).bind(6, pos).bind(7, subpos);
      else x.bindNull(5).bind(6, pos).bindNull(7);
      if (d.highValue.empty()) x.bindNull(8); else x.bind(8, d.highValue);
      x.bind(9, ts);
      x.run();
      // Subpartition rows repeat their partition's name, so the partition's own row is singled out
      // by IS NULL. That form has three placeholders and the other four, which is why vals grows
      // only when there is a parent.
      std::string where = parent ? "owner = ? AND object_name = ? AND partition_name = ? AND subpartition_name = ?"
                                 : "owner = ? AND object_name = ? AND partition_name = ? AND subpartition_name IS NULL";
      std::vector<std::string> vals{owner, name, parent ? *parent : d.name};
      if (parent) vals.push_back(d.name);
      Storage s = d.storage;
      // The tablespace is already in the row, chosen between the partition's own and the default,
      // so it is removed before the remaining attributes are applied.
      s.tablespace.reset();
      storeStorage(c.db, "dd_partition", where, vals, s);
      c.catalog.createObject(owner, name, parent ? subType : partType, {}, d.name);
    };
    insert(p, nullptr, 0);
    int subpos = 1;
    // With SUBPARTITIONS 2 and two partitions that list none, each partition gets two system-named
    // subpartitions at subpositions 1 and 2, carrying their partition's storage. A partition with
    // its own list ignores the count.
    if (p.subpartitions.empty() && part.subCount > 0) {
      for (int64_t i = 0; i < part.subCount; ++i) {
        PartitionDef sub{c.systemName("SYS_SUBP"), "", p.storage, {}};
        insert(sub, &p.name, subpos++);
      }
    }
    for (const auto& sub : p.subpartitions) insert(sub, &p.name, subpos++);
    ++pos;
  }
}

}  // namespace tarvik::server::ddl
