#pragma once
// The bound tree: a statement with every name resolved against the
// dictionary and every expression typed. The binder (binder.h) builds it
// from the syntax tree and makes Oracle's semantic checks on the way; SQL
// generation (generator.h) writes SQLite SQL from it and looks no name up.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/engine/catalog.h"
#include "server/engine/hooks.h"
#include "server/engine/stored_rows.h"
#include "server/sql/ast.h"
#include "server/sql/types.h"

namespace tarvik::server {
struct Overlay;
}

namespace tarvik::server::sql {

struct BoundExpr;
struct BoundSelect;
using BoundExprPtr = std::unique_ptr<BoundExpr>;
using BoundSelectPtr = std::unique_ptr<BoundSelect>;

// One row source of a query: a table or view, a WITH item, an inline view.
struct BoundSource {
  struct Column {
    std::string name;
    std::string sqlName;  // its name in the generated SQL
    ColumnDesc type;
  };

  std::string alias;  // as written; empty for none
  std::string owner;  // of a table written without alias
  std::string table;
  std::vector<Column> cols;
  std::set<std::string> hidden;  // USING columns of the right side
  bool hasRowid = false;
  int64_t objectId = 0;
  int item = 0;  // the FROM item it belongs to

  // CONNECT BY: LEVEL is readable, CONNECT_BY_ISCYCLE too (NOCYCLE); the
  // paths and roots the query reads, by their place in the text.
  bool hasLevel = false;
  bool hasIsCycle = false;
  bool usesIsLeaf = false;  // CONNECT_BY_ISLEAF is read
  std::map<std::string, size_t> paths;

  // How the generated SQL names it. The binder gives the first names;
  // generation renames as it walks a tree or limits rows first.
  std::string sqlAlias;
  std::string rowidSql;
  std::string levelSql;
  std::string isCycleSql;
  std::string isLeafSql;
  std::vector<std::string> pathSql;
};

enum class BoundKind {
  Null, Number, String, Bind,
  Column, RowId, Pseudo, Sequence, Level, IsCycle, Path,
  Not, Prior, Negate, Logical, Compare, Concat, Arithmetic,
  IsNull, Between, InList, InSelect, Like, Exists, Subquery, Case, Decode, Cast, Quantified, List,
  Function,
  GroupingKey,  // a GROUP BY expression, NULL in the grouping sets without it: args[0], column = its index
  Grouping      // GROUPING, GROUPING_ID, GROUP_ID: a number per grouping set (perSet)
};

// Values that need no table: SYSDATE and the like.
enum class Pseudo { Sysdate, Systimestamp, LocalTimestamp, User, Uid, Rownum, TimeZone };

// The forms + - * / take on numbers and dates.
// DateInterval*: a DATE or TIMESTAMP (first) moved by an interval;
// Interval*: an interval (first) with another or a number.
enum class Arithmetic {
  Add, DateAdd, Subtract, DateDiff, DateSubtract, Multiply, Divide,
  DateIntervalAdd, DateIntervalSubtract, IntervalAdd, IntervalSubtract, IntervalMultiply, IntervalDivide
};

// The special forms of functions; Builtin is a function of the table in
// bind_function.cpp, External one the function resolver found (stored or
// package functions).
enum class FunctionForm {
  Analytic, Count, MinMax, Sum, Variance, Trim, Round, ToChar, Extract,
  DateLiteral, TimestampLiteral, IntervalLiteral, Builtin, External
};

// What a builtin expects of an argument, and what it returns.
enum class ArgClass { Text, Number, Date, Any };
enum class ResultType {
  Number, ArgText, Text4000, PadLength, Char1, HexOfArg, Raw, Date, Timestamp9, TimestampTz9, Context, FirstArg,
  FirstNonNull, FirstNonNullAfterFirst, IntervalDS9, IntervalYM9, BinaryDouble, BinaryFloat
};

struct BuiltinFunction {
  const char* name;
  const char* sqlite;
  int minArgs;
  int maxArgs;  // -1: any
  std::vector<ArgClass> args;  // per argument; the last repeats
  ResultType result;
};

struct BoundOrder {
  BoundExprPtr expr;  // null when `position` names a select-list column
  int position = 0;
  bool desc = false;
  int nulls = 0;  // 0 default, 1 NULLS FIRST, 2 NULLS LAST
};

struct BoundExpr {
  BoundKind kind = BoundKind::Null;
  ColumnDesc type;
  bool nullLiteral = false;
  bool aggregate = false;

  std::string text;  // literal text, operator, function or pseudo-column name
  std::vector<BoundExprPtr> args;
  BoundSelectPtr select;  // subqueries
  bool negated = false;

  int bindIndex = -1;
  BoundSource* source = nullptr;  // Column, RowId, Level, IsCycle, Path
  size_t column = 0;              // Column: index in source->cols; Path: index in source->pathSql
  Pseudo pseudo = Pseudo::Sysdate;
  Arithmetic arithmetic = Arithmetic::Add;  // the first step
  // Arithmetic: args[0] steps[0] args[1] steps[1] ...; several steps only
  // when all are on numbers. Logical (AND/OR) and Concat take any number of
  // args as well.
  std::vector<Arithmetic> steps;
  int64_t sequenceId = 0;  // Sequence
  bool nextValue = false;
  bool hasOperand = false;  // Case
  bool hasElse = false;     // Case, Decode
  bool all = false;         // Quantified: ALL, else ANY

  FunctionForm form = FunctionForm::Builtin;
  const BuiltinFunction* builtin = nullptr;
  FunctionBinding external;
  bool distinct = false;
  bool star = false;
  std::vector<BoundExprPtr> partitionBy;  // Analytic
  std::vector<BoundOrder> orderBy;        // Analytic
  std::string frame;                      // Analytic: ROWS|RANGE ... as SQLite reads it
  std::string frameUnit;                  // Analytic: RANGE offsets in DAY or MONTH (intervals)
  std::vector<BoundOrder> withinOrder;    // WITHIN GROUP (ORDER BY ...) or KEEP (... ORDER BY ...)
  std::string keep;                       // KEEP (DENSE_RANK FIRST|LAST ...): FIRST or LAST
  bool ignoreNulls = false;               // FIRST_VALUE / LAST_VALUE (x IGNORE NULLS)
  ColumnInfo castType;                    // Cast
  std::string castTypeName;               // Cast: the type's name as written
  bool castToUserType = false;            // Cast: to an object or collection type
  std::vector<int64_t> perSet;            // Grouping: its value in each grouping set
};

// A FROM item: a table or view, a WITH item, an inline view, or a join.
struct BoundFrom {
  enum class Kind { Table, Cte, Subquery, Join, Collection };
  Kind kind = Kind::Table;
  BoundSource* source = nullptr;
  std::string store;                 // Table: the SQLite table or view
  const Overlay* overlay = nullptr;  // Table: the transaction's changes to it
  std::optional<InflightExclusion> inflight;  // Table: other sessions' in-flight rows left out
  ScanOrderInfo order;               // Table: the order its rows come in (index-organized)
  std::string filter;                // Table: the named partition's condition over its columns
  BoundExprPtr collection;           // Collection: TABLE(expr), THE(subquery)
  bool spread = false;               // Collection: of objects, a column per attribute
  BoundSelectPtr select;             // Subquery
  std::unique_ptr<BoundFrom> left, right;  // Join
  std::string joinType;                    // INNER, LEFT, RIGHT, FULL, CROSS
  struct UsingPair {
    const BoundSource* left;
    size_t leftColumn;
    const BoundSource* right;
    size_t rightColumn;
  };
  std::vector<UsingPair> usingPairs;  // USING and NATURAL
  BoundExprPtr on;

  // Table: its rows as the statement reads them.
  StoredRows rows() const { return {store, overlay, filter, order.columns, order.index, inflight}; }
};

// WHERE ROWNUM op value, which becomes a LIMIT.
struct RownumLimit {
  std::string op;
  double value = 0;
  int bindIndex = -1;  // a bind, else `value`
};

// CONNECT BY over the one source of a query.
struct BoundConnectBy {
  BoundSource* source = nullptr;
  BoundExprPtr startWith;
  BoundExprPtr condition;
  bool noCycle = false;
  bool walk = false;         // PRIOR in the condition (without it, a row generator)
  bool keyByRowid = false;   // loops are told by the row id, else by all columns
  // SYS_CONNECT_BY_PATH (value, separator) and CONNECT_BY_ROOT (value only)
  struct Path {
    BoundExprPtr value;
    BoundExprPtr separator;
    bool prior = false;  // the prior row's value (PRIOR outside CONNECT BY)
  };
  std::vector<Path> paths;
  std::vector<BoundOrder> siblings;
};

// The order FROM items are joined in: plain items first, then each item
// outer-joined by (+) once the items its conditions use are placed.
struct FromStep {
  int item = 0;
  enum class How { Plain, Base, OuterJoin } how = How::Plain;
  std::vector<size_t> on;  // indexes into `conditions`
};

struct BoundSelect {
  // WITH items, generated in the order of their names
  std::map<std::string, BoundSelectPtr> with;

  // a set operation: members[0] setOps[0] members[1] ..., left to right
  std::string setOp;
  std::vector<BoundSelectPtr> members;
  std::vector<std::string> setOps;

  bool distinct = false;
  std::vector<std::unique_ptr<BoundSource>> sources;
  std::vector<std::unique_ptr<BoundFrom>> from;
  std::unique_ptr<BoundConnectBy> connectBy;
  std::vector<RownumLimit> limits;
  std::vector<BoundExprPtr> conditions;  // WHERE conjuncts but the limits
  std::vector<size_t> filters;           // conditions that filter, in order
  std::vector<FromStep> fromOrder;
  bool limitFirst = false;  // ROWNUM limits the rows before grouping and ordering
  std::vector<BoundExprPtr> items;  // the select list, stars expanded
  std::vector<BoundExprPtr> groupBy;
  // ROLLUP, CUBE, GROUPING SETS: each set's indexes into groupBy; the rows
  // are grouped once per set (empty: GROUP BY groupBy alone)
  std::vector<std::vector<size_t>> groupingSets;
  BoundExprPtr having;
  std::vector<BoundOrder> orderBy;  // on the outermost select of a set operation too
  std::optional<UpdatableSource> updatable;
  const BoundSource* updatableSource = nullptr;

  // the result
  std::vector<ColumnDesc> columns;
  std::vector<std::string> sqlNames;  // SQLite result column names, one per column
};

// SELECT COUNT(*) [, COUNT(*) ...] FROM t with nothing else, of a table
// with pending changes: counted without reading its rows (StoredRows::count).
bool countsPendingRowsAlone(const BoundSelect& s);

// What an INSERT, UPDATE or DELETE writes.
struct BoundDml {
  StatementKind kind = StatementKind::Insert;
  ObjectInfo table;
  std::vector<ColumnInfo> columns;
  std::unique_ptr<BoundFrom> target;  // UPDATE, DELETE: the table as a FROM item
  BoundSelectPtr select;              // INSERT ... SELECT
  // INSERT: per column, its value (null for NULL); UPDATE: per column, its
  // new value (null: unchanged), or a column of `multi`
  std::vector<BoundExprPtr> values;
  struct MultiValue {
    size_t subquery = 0;
    size_t column = 0;
  };
  std::vector<std::optional<MultiValue>> multiValues;
  std::vector<BoundSelectPtr> multi;  // UPDATE SET (a, b) = (subquery)
  std::vector<size_t> order;          // the columns in the order their values were bound
  BoundExprPtr where;                // without its ROWNUM limits
  std::vector<RownumLimit> limits;   // UPDATE, DELETE: WHERE ROWNUM op value
};

}  // namespace tarvik::server::sql
