// CREATE [UNIQUE|BITMAP] INDEX on a table's columns and expressions, or on
// a cluster; LOCAL and GLOBAL partitioned indexes.

#include <algorithm>
#include <cstdio>
#include <map>

#include "server/ddl/statements.h"
#include "server/ddl/table_def.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/sql/token.h"

namespace tarvik::server::ddl {

namespace {

// Looks two tokens ahead without consuming them: a name directly followed by a comma, a closing
// parenthesis, ASC or DESC is a plain column. Anything else, such as UPPER(ename) or a + b, is
// taken as expression text. Exactly one of name and expression is filled, and later steps tell the
// two kinds apart by whether expression is empty.
IndexColumn parseIndexColumn(DdlParser& p) {
  IndexColumn ic;
  const sql::Parser& q = p.p;
  bool plain = q.peek().isName() && (q.peek(1).isOp(",") || q.peek(1).isOp(")") || q.peek(1).isIdent("ASC") ||
                                     q.peek(1).isIdent("DESC"));
  if (plain) ic.name = p.p.parseName();
  else ic.expression = p.expressionText();
  if (p.acceptWord("DESC")) ic.descending = true;
  else p.acceptWord("ASC");
  return ic;
}

// An index expression as the dictionary keeps it: column names quoted, other
// words upper-cased, blanks only between two words.
std::string expressionForm(const std::string& text, const std::vector<ColumnInfo>& tableCols) {
  // For a table with column ENAME, the text upper( ename ) || 'x' becomes UPPER("ENAME")||'x'. Two
  // spellings of one expression thus give the same text, which nameExpressions() and
  // refuseSameColumns() rely on when they compare expressions.
  const auto tokens = sql::tokenize(text);
  std::string out;
  bool lastWord = false;
  // Stops before the last token, so tokens[i + 1] can be read in each round.
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const sql::Token& t = tokens[i];
    std::string piece;
    bool word = true;
    switch (t.kind) {
      case sql::TokenKind::Ident: {
        // A name before an opening parenthesis is a function call, even if a column has the same
        // name.
        const bool call = tokens[i + 1].isOp("(");
        const bool column = !call && std::any_of(tableCols.begin(), tableCols.end(),
                                                 [&](const ColumnInfo& col) { return col.name == t.text; });
        piece = column ? quoteIdent(t.text) : t.text;
        break;
      }
      case sql::TokenKind::QuotedIdent:
        piece = quoteIdent(t.text);
        break;
      case sql::TokenKind::String:
      case sql::TokenKind::Number:
        // Literals are cut from the source text, so a string keeps its quotes and a number its
        // spelling.
        piece = text.substr(t.begin, t.end - t.begin);
        break;
      default:
        piece = t.text;
        word = false;
    }
    if (word && lastWord) out += ' ';
    out += piece;
    lastWord = word;
  }
  return out;
}

// Where the index is built: its columns, its type of table and its tablespace.
struct IndexTarget {
  std::vector<IndexColumn> columns;
  // TABLE or CLUSTER; it is stored with the index and also decides the type name in indexType().
  std::string tableType = "TABLE";
  // Left empty by tableTarget(); execute() then chooses one.
  std::string tablespace;
  bool temporary = false;  // an index on a temporary table has no segment
};

// A cluster index lists no columns in the statement: its key is the cluster key, and it goes to
// the cluster's tablespace.
IndexTarget clusterTarget(Context& c, const CreateIndex& s) {
  IndexTarget t;
  auto ts = texts(c, "SELECT tablespace_name FROM dd_cluster WHERE owner = ?1 AND cluster_name = ?2",
                  {s.table.owner, s.table.name});
  if (ts.empty()) throw OraError(943, "cluster does not exist");
  // A cluster can have only one cluster index.
  if (exists(c, "SELECT 1 FROM dd_index WHERE table_owner = ?1 AND table_name = ?2 AND table_type = 'CLUSTER'",
             {s.table.owner, s.table.name}))
    throw OraError(2033, "a cluster index for this cluster already exists");
  t.tablespace = ts[0];
  t.tableType = "CLUSTER";
  // Position order matters, since it becomes the order of the index key.
  for (const auto& k : texts(c, "SELECT column_name FROM dd_cluster_column WHERE owner = ?1 AND cluster_name = ?2 "
                                "ORDER BY position",
                             {s.table.owner, s.table.name}))
    t.columns.push_back({k, false, {}});
  return t;
}

// An index keeps one value per row: no group function, nothing that
// changes with the session or the moment.
void refuseImpureExpression(const std::string& expression) {
  refuseGroupFunctionCalls(expression);
  const auto tokens = sql::tokenize(expression);
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const sql::Token& t = tokens[i];
    // Names beside a dot are parts of a qualified name, so T.UID is not taken for the function
    // UID. Quoted names are another token kind and pass as well.
    if (t.kind != sql::TokenKind::Ident || tokens[i + 1].isOp(".") || (i > 0 && tokens[i - 1].isOp("."))) continue;
    for (const char* w : {"SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP", "LOCALTIMESTAMP", "UID",
                          "USER", "USERENV", "SYS_CONTEXT"})
      if (t.text == w) throw OraError(1743, "only pure functions can be indexed");
  }
}

// Checks that the table can carry this index and returns its key in stored form. Kind of object
// and plain columns are checked before the expressions, which need the table's column list to be
// rewritten and bound.
IndexTarget tableTarget(Context& c, const CreateIndex& s) {
  auto obj = c.catalog.findObject(s.table.owner, s.table.name);
  if (obj && (obj->type == "VIEW" || obj->type == "MATERIALIZED VIEW"))
    throw OraError(1702, "a view is not appropriate here");
  if (!obj || obj->type != "TABLE") throw OraError(942, "table or view does not exist");
  if (s.table.owner != c.user && s.index.owner == c.user && !c.privs().hasOn(s.table.owner, s.table.name, "INDEX") &&
      !c.has("CREATE ANY INDEX"))
    throw OraError(1031, "insufficient privileges");
  if (exists(c, "SELECT 1 FROM dd_table WHERE obj_id = ?1 AND external = 1", {std::to_string(obj->id)}))
    throw OraError(30657, "operation not supported on external organized table");
  auto tableCols = c.catalog.columns(obj->id);
  for (const auto& ic : s.columns) {
    // Columns inside an expression are checked further down, when the expression is bound.
    if (!ic.expression.empty()) continue;
    auto col = std::find_if(tableCols.begin(), tableCols.end(), [&](const ColumnInfo& x) { return x.name == ic.name; });
    if (col == tableCols.end()) throw OraError(904, "\"" + ic.name + "\": invalid identifier");
    if (col->dataType == "LONG" || col->dataType == "LONG RAW") throw OraError(997, "illegal use of LONG datatype");
    if (col->dataType == "CLOB" || col->dataType == "NCLOB" || col->dataType == "BLOB" || col->dataType == "BFILE")
      throw OraError(2327, "cannot create index on expression with datatype LOB");
  }
  // Expression keys still have an empty name at this point, so they cannot match a plain column
  // here.
  for (size_t i = 0; i < s.columns.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (s.columns[i].expression.empty() && s.columns[i].name == s.columns[j].name)
        throw OraError(957, "duplicate column name");
  IndexTarget t;
  t.columns = s.columns;
  for (auto& ic : t.columns) {
    if (!ic.expression.empty()) {
      // The order matters: impure functions are refused first, then the text is brought into its
      // stored form, and that form is what gets bound. The SQL returned by rowExpressionSql() is
      // not needed; the call is made for the errors it raises.
      refuseImpureExpression(ic.expression);
      ic.expression = expressionForm(ic.expression, tableCols);
      rowExpressionSql(c, ic.expression, tableCols);  // every name in it must bind (ORA-00904 ...)
    } else if (ic.descending && s.options.bitmap) {
      // Clearing the flag also makes a bitmap index on (a DESC) compare equal to one on (a) in
      // refuseSameColumns().
      ic.descending = false;  // a bitmap index has no order
    } else if (ic.descending) {
      // As a result indexType() calls the index function-based, and nameExpressions() replaces the
      // column name with that of a hidden column.
      ic.expression = quoteIdent(ic.name);  // a descending key is kept as an expression of the column
    }
  }
  if (obj->temporary) t.temporary = true;
  return t;
}

// Another index of the table over the same column list (ORA-01408).
void refuseSameColumns(Context& c, const CreateIndex& s, const IndexTarget& t) {
  // Turns a key into one string: (a, b DESC) gives A,"B" DESC, with a comma after each part. Order
  // and direction count, so (a, b) and (b, a) are different keys, while uniqueness and index type
  // are not compared.
  auto key = [](const std::vector<IndexColumn>& cols) {
    std::string k;
    for (const auto& col : cols)
      k += (col.expression.empty() ? col.name : upper(col.expression)) + (col.descending ? " DESC," : ",");
    return k;
  };
  const std::string mine = key(t.columns);
  Stmt ix(c.db, "SELECT owner, index_name FROM dd_index WHERE table_owner = ?1 AND table_name = ?2");
  ix.bind(1, s.table.owner).bind(2, s.table.name);
  while (ix.step()) {
    Stmt cols(c.db, "SELECT column_name, descend, column_expression FROM dd_ind_column WHERE index_owner = ?1 AND "
                    "index_name = ?2 ORDER BY column_position");
    cols.bind(1, ix.getText(0)).bind(2, ix.getText(1));
    std::vector<IndexColumn> theirs;
    while (cols.step()) theirs.push_back({cols.getText(0), cols.getText(1) == "DESC", cols.getText(2)});
    if (key(theirs) == mine) throw OraError(1408, "such column list already indexed");
  }
}

// An expression's column is a hidden column of the table, SYS_NCnnnnn$ after
// the table's own columns and the hidden ones made before; an expression the
// table already indexes keeps the column it has.
void nameExpressions(Context& c, const CreateIndex& s, std::vector<IndexColumn>& cols) {
  // Maps an expression in its stored form to the hidden column that already holds it.
  std::map<std::string, std::string> known;
  long long top = 0;
  // Numbering starts after the table's own columns. With 8 columns and no hidden ones the first
  // new name is SYS_NC00009$; if SYS_NC00009$ already exists, the next is SYS_NC00010$.
  if (auto t = c.catalog.findObject(s.table.owner, s.table.name)) top = static_cast<long long>(c.catalog.columns(t->id).size());
  Stmt st(c.db, "SELECT column_name, column_expression FROM dd_ind_column WHERE table_owner = ?1 AND table_name = ?2 "
                "AND column_expression IS NOT NULL");
  st.bind(1, s.table.owner).bind(2, s.table.name);
  while (st.step()) {
    const std::string name = st.getText(0);
    // emplace keeps the first entry, so an expression used by several indexes maps to one name.
    known.emplace(st.getText(1), name);
    long long n = 0;
    // Names of another form do not match and leave the counter alone.
    if (std::sscanf(name.c_str(), "SYS_NC%lld$", &n) == 1) top = std::max(top, n);
  }
  st.reset();
  for (auto& ic : cols) {
    if (ic.expression.empty()) continue;
    auto it = known.find(ic.expression);
    if (it != known.end()) {
      ic.name = it->second;
      continue;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "SYS_NC%05lld$", ++top);
    ic.name = buf;
    // Remembered at once, so the same expression later in this key shares the column instead of
    // getting a new number.
    known.emplace(ic.expression, ic.name);
  }
}

// A local index has one partition per table partition, named alike.
void storeLocalPartitions(Context& c, const CreateIndex& s, const IndexTarget& t) {
  // Copies the table's partition list from the dictionary into a definition for the index, applies
  // what the statement says about single partitions, and stores the result. It runs inside the
  // transaction of execute(), so an error raised here also undoes the index rows already written.
  PartitioningDef d;
  auto type = texts(c, "SELECT partitioning_type FROM dd_part_object WHERE owner = ?1 AND name = ?2 AND "
                       "object_type = 'TABLE'", {s.table.owner, s.table.name});
  // No row in dd_part_object means that the table is not partitioned.
  if (type.empty()) throw OraError(14016, "underlying table of a LOCAL partitioned index must be partitioned");
  d.type = type[0];
  for (const auto& col : t.columns) d.columns.push_back(col.name);
  // Rows of subpartitions are left out. The order by position is needed because the statement's
  // partitions are matched to these by place, not by name.
  Stmt ps(c.db, "SELECT partition_name, high_value, tablespace_name FROM dd_partition WHERE owner = ?1 AND "
                "object_name = ?2 AND object_type = 'TABLE' AND subpartition_name IS NULL ORDER BY position");
  ps.bind(1, s.table.owner).bind(2, s.table.name);
  while (ps.step()) {
    PartitionDef pd;
    pd.name = ps.getText(0);
    pd.highValue = ps.getText(1);
    // Unless the statement says otherwise, an index partition goes where its table partition is.
    pd.storage.tablespace = ps.getText(2);
    d.partitions.push_back(std::move(pd));
  }
  // Partitions listed in the statement take their names and attributes,
  // one for each of the table's, in order.
  if (!s.localPartitions.empty()) {
    if (s.localPartitions.size() != d.partitions.size())
      throw OraError(14024, "number of partitions of LOCAL index must equal that of the underlying table");
    for (size_t i = 0; i < d.partitions.size(); ++i) {
      const PartitionDef& own = s.localPartitions[i];
      PartitionDef& pd = d.partitions[i];
      if (!own.name.empty()) pd.name = own.name;
      // Saved first, because the assignment below replaces the whole storage. If table partitions
      // P1 and P2 lie in TS1 and TS2, then LOCAL (PARTITION A, PARTITION B TABLESPACE X) puts A in
      // TS1 and B in X.
      std::optional<std::string> tablespace = pd.storage.tablespace;
      pd.storage = own.storage;
      if (!pd.storage.tablespace) pd.storage.tablespace = tablespace;
      else if (!exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {*pd.storage.tablespace}))
        throw OraError(959, "tablespace '" + *pd.storage.tablespace + "' does not exist");
    }
  }
  // The defaults are a copy, since the statement itself is const; t.tablespace fills in when the
  // statement names none.
  Storage defaults = s.storage;
  if (!defaults.tablespace) defaults.tablespace = t.tablespace;
  storePartitions(c, s.index.owner, s.index.name, "INDEX", d, defaults);
  // Comes after storePartitions(), as the UPDATE can only mark a row that is already there.
  exec(c, "UPDATE dd_part_object SET locality = 'LOCAL' WHERE owner = ?1 AND name = ?2 AND object_type = 'INDEX'",
       {s.index.owner, s.index.name});
}

// A plain key gives NORMAL, a reversed one NORMAL/REV, and a reversed key with an expression
// FUNCTION-BASED NORMAL/REV. BITMAP/REV cannot come up, because execute() refuses that pair first.
std::string indexType(const CreateIndex& s, const IndexTarget& t) {
  bool functionBased = false;
  for (const auto& col : t.columns) functionBased = functionBased || !col.expression.empty();
  std::string type = s.options.bitmap ? "BITMAP" : t.tableType == "CLUSTER" ? "CLUSTER" : "NORMAL";
  if (s.reverse) type += "/REV";
  return functionBased ? "FUNCTION-BASED " + type : type;
}

}  // namespace

// Reads the statement from the index name on; the options before it come from the caller. Only
// errors visible in the text itself are raised here, while whatever needs the dictionary waits for
// execute().
std::unique_ptr<CreateIndex> parseCreateIndex(DdlParser& p, const CreateOptions& o) {
  auto s = std::make_unique<CreateIndex>();
  s->options = o;
  s->index = p.name("index");
  p.expectWord("ON");
  s->onCluster = p.acceptWord("CLUSTER");
  s->table = p.name(s->onCluster ? "cluster" : "table");
  if (!s->onCluster) {
    p.p.expectOp("(");
    do {
      s->columns.push_back(parseIndexColumn(p));
    } while (p.p.acceptOp(","));
    p.p.expectOp(")");
    if (s->columns.size() > 32) p.fail(1793, "maximum number of index columns is 32");
  }
  // Clauses may come in any order, and the loop ends at the first word that no branch takes.
  for (;;) {
    // Needs the number of key columns, which is unknown here for a cluster index, so COMPRESS on a
    // cluster is not taken by this branch.
    if (!s->onCluster && p.acceptWord("COMPRESS")) {
      // a unique key keeps its last column whole: it is never all prefix
      const int64_t keys = static_cast<int64_t>(s->columns.size());
      const int64_t most = o.unique ? keys - 1 : keys;
      if (most == 0) p.fail(25193, "cannot use COMPRESS option for a single column key");
      // Without a number the longest allowed prefix is meant. For a unique key on (a, b, c) that
      // is 2, and COMPRESS 3 fails with ORA-25194; a unique key on (a) alone leaves 0 and fails
      // with ORA-25193.
      const int64_t prefix = p.p.peek().kind == sql::TokenKind::Number ? p.integer() : most;
      if (prefix < 1 || prefix > most) p.fail(25194, "invalid COMPRESS prefix length value");
      s->storage.compress = true;
      continue;
    }
    if (p.acceptWord("REVERSE")) {
      if (s->reverse) p.fail(14122, "only one REVERSE or NOREVERSE clause may be specified");
      s->reverse = true;
      continue;
    }
    if (p.acceptWord("NOREVERSE")) p.fail(14125, "REVERSE/NOREVERSE may not be specified in this context");
    if (p.storageClause(s->storage)) continue;
    if (p.acceptWord("LOCAL")) {
      s->local = true;
      if (p.p.acceptOp("(")) {
        do {
          s->localPartitions.push_back(parsePartition(p, false));
        } while (p.p.acceptOp(","));
        p.p.expectOp(")");
      }
      continue;
    }
    if (p.acceptWord("GLOBAL")) {
      s->global = parsePartitioning(p, false);
      continue;
    }
    break;
  }
  // an index block is never taken back for inserts
  if (s->storage.pctUsed) p.fail(2158, "invalid CREATE INDEX option");
  p.end();
  return s;
}

// All checks on names, columns and tablespace come before the transaction, so a statement refused
// by them has written nothing. After that the dictionary rows are stored first, then the
// partitions, and the SQLite index is built last.
void execute(Context& c, const CreateIndex& s) {
  if (s.options.unique && s.options.bitmap) throw OraError(968, "missing INDEX keyword");
  if (s.options.bitmap && s.reverse) throw OraError(28605, "bitmap indexes cannot be reversed");
  c.requireFor(s.index.owner, s.table.owner == s.index.owner ? "" : "CREATE ANY INDEX", "CREATE ANY INDEX");
  IndexTarget t = s.onCluster ? clusterTarget(c, s) : tableTarget(c, s);
  const std::string type = indexType(s, t);
  if (s.storage.tablespace && !exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {*s.storage.tablespace}))
    throw OraError(959, "tablespace '" + *s.storage.tablespace + "' does not exist");
  // A cluster index already has the cluster's tablespace. Otherwise the statement's choice counts,
  // then the default of the index owner, who need not be the user running the statement.
  if (t.tablespace.empty()) t.tablespace = s.storage.tablespace ? *s.storage.tablespace : c.defaultTablespace(s.index.owner);
  // The key of a cluster index is fixed by the cluster, and clusterTarget() has already refused a
  // second one.
  if (!s.onCluster) refuseSameColumns(c, s, t);
  Atomic txn(c.db);
  // Runs inside the transaction, so that the highest hidden number is read and the new rows are
  // written as one unit.
  nameExpressions(c, s, t.columns);
  std::optional<PartitioningDef> global = s.global;
  // Works on a copy, because namePartitions() changes the definition and the statement is const.
  if (global) namePartitions(c, *global);
  bool partitioned = s.local || global.has_value();
  // A partitioned index gets empty storage and no tablespace of its own; its partitions receive
  // both below. An index on a temporary table gets no tablespace either.
  storeIndex(c, s.index.owner, s.index.name, s.table.owner, s.table.name, t.columns, s.options.unique, type,
             partitioned ? Storage{} : s.storage, partitioned || t.temporary ? "" : t.tablespace, false, t.tableType);
  if (partitioned) {
    // A partitioned index keeps its attributes on its partitions.
    exec(c, "UPDATE dd_index SET partitioned = 'YES', pct_free = NULL, ini_trans = NULL, max_trans = NULL, "
            "initial_extent = NULL, next_extent = NULL, min_extents = NULL, max_extents = NULL, freelists = NULL, "
            "freelist_groups = NULL, buffer_pool = NULL, logging = NULL WHERE owner = ?1 AND index_name = ?2",
         {s.index.owner, s.index.name});
  }
  if (t.temporary)
    exec(c, "UPDATE dd_index SET temporary = 'Y' WHERE owner = ?1 AND index_name = ?2", {s.index.owner, s.index.name});
  if (s.local) {
    storeLocalPartitions(c, s, t);
  } else if (global) {
    Storage defaults = s.storage;
    if (!defaults.tablespace) defaults.tablespace = t.tablespace;
    storePartitions(c, s.index.owner, s.index.name, "INDEX", *global, defaults);
  }
  // A cluster index lives in the dictionary alone. For a table the real SQLite index is built
  // after storeIndex(), and if a unique key meets duplicates, the error leaves this scope and the
  // Atomic takes the dictionary rows back too.
  if (!s.onCluster)
    if (auto tobj = c.catalog.findObject(s.table.owner, s.table.name))
      createSqliteIndex(c, *tobj, s.index.owner, s.index.name, "cannot CREATE UNIQUE INDEX; duplicate keys found");
  txn.commit();
}

}  // namespace tarvik::server::ddl
