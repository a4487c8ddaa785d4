#pragma once
// The syntax tree of Oracle SQL statements.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::server::sql {

struct Expr;
struct Select;
struct TableRef;
struct WindowSpec;
struct OrderItem;
using ExprPtr = std::unique_ptr<Expr>;
using SelectPtr = std::unique_ptr<Select>;
using TableRefPtr = std::unique_ptr<TableRef>;

// A data type as written: VARCHAR2(30 CHAR), NUMBER(10,2), TIMESTAMP(6) WITH TIME ZONE.
struct TypeSpec {
  std::string name;  // upper case base name: VARCHAR2, NUMBER, TIMESTAMP WITH TIME ZONE, INTERVAL DAY TO SECOND
  int length = -1;   // VARCHAR2/CHAR/RAW length, TIMESTAMP fractional precision
  int precision = -1;
  int scale = -1;
  bool hasScale = false;  // NUMBER(p, s) written with its scale (which may be -1)
  bool charSemantics = false;
  std::vector<std::string> userType;  // [owner,] name for user-defined types
  std::string text;                   // as written
};

enum class ExprKind {
  Null,
  Number,    // text = the literal
  String,    // text = the value
  Bind,      // bindIndex, text = name
  Column,    // names = qualified parts; outerJoin for (+)
  Star,      // names = qualifier parts (t.*), empty for *
  Unary,     // op "-", "+", "PRIOR", "NOT"; args[0]
  Binary,    // op "+", "-", "*", "/", "||", "=", "<>", "<", ">", "<=", ">=", "AND", "OR"; args[0] ops[0] args[1] ...
  IsNull,    // negated = IS NOT NULL; args[0]
  Between,   // negated; args[0..2]
  InList,    // negated; args[0] IN (args[1..])
  InSelect,  // negated; args = left side (one, or several for (a,b) IN (select)); select
  Like,      // negated; args = value, pattern[, escape]
  Exists,    // negated; select
  Subquery,  // scalar subquery; select
  Function,  // names = [schema.][package.]name; args; distinct; star for COUNT(*)
  Case,      // args = [operand,] when, then, when, then, ... [else]; hasOperand, hasElse
  Cast,      // args[0]; type
  Any,       // op = comparison, quantifier in text (ANY/ALL); args[0], select or args[1..] list
  List       // (a, b) row value; args
};

struct Expr {
  ExprKind kind = ExprKind::Null;
  std::string op;
  std::string text;
  std::vector<std::string> names;
  std::vector<ExprPtr> args;
  // Binary: a run of operators of one precedence is one node, read left to
  // right, so a long chain is a wide node, not a deep one: ops[i] stands
  // between args[i] and args[i + 1], and op is ops[0]. AND and OR runs have
  // one operator; a comparison has two args.
  std::vector<std::string> ops;
  SelectPtr select;
  TypeSpec type;
  int bindIndex = -1;
  bool outerJoin = false;
  bool negated = false;
  bool distinct = false;
  bool star = false;
  bool hasOperand = false;
  bool hasElse = false;
  bool quotedName = false;  // a single-part column written "X"
  bool parenthesized = false;
  std::unique_ptr<WindowSpec> over;  // an analytic function's OVER (...)
  // f(...) WITHIN GROUP (ORDER BY ...); f(x) KEEP (DENSE_RANK FIRST|LAST
  // ORDER BY ...) with keep FIRST or LAST; FIRST_VALUE(x IGNORE NULLS)
  std::vector<OrderItem> withinGroup;
  std::string keep;
  std::vector<OrderItem> keepOrder;
  bool ignoreNulls = false;
  size_t begin = 0;      // source span, for Oracle's column names of expressions
  size_t end = 0;
};

struct SelectItem {
  ExprPtr expr;              // null for * / t.*
  bool star = false;
  std::vector<std::string> starQualifier;  // t.* or s.t.*
  std::string alias;
  bool hasAlias = false;
  std::string text;  // the expression as written (Oracle names the column after it)
  size_t begin = 0;
  size_t end = 0;
};

struct TableRef {
  enum class Kind { Table, Subquery, Join, Collection };
  Kind kind = Kind::Table;
  std::vector<std::string> names;  // [schema.]name
  std::string link;                // @link
  std::string partition;           // t PARTITION (p), t SUBPARTITION (s)
  bool subpartition = false;
  std::string alias;
  SelectPtr select;                // Subquery
  ExprPtr collection;              // Collection: TABLE(expr), THE(subquery)
  // Join
  TableRefPtr left;
  TableRefPtr right;
  std::string joinType;  // INNER, LEFT, RIGHT, FULL, CROSS
  bool natural = false;
  ExprPtr on;
  std::vector<std::string> usingColumns;
};

struct OrderItem {
  ExprPtr expr;
  bool desc = false;
  int nulls = 0;  // 0 default, 1 NULLS FIRST, 2 NULLS LAST
};

// OVER ([PARTITION BY ...] [ORDER BY ...]) of an analytic function.
struct WindowSpec {
  std::vector<ExprPtr> partitionBy;
  std::vector<OrderItem> orderBy;
  std::string frame;  // ROWS|RANGE [BETWEEN] ...: the words, upper case
  // RANGE offsets given as interval literals, written ?0, ?1 ... in frame
  std::vector<ExprPtr> frameIntervals;
};

struct WithItem {
  std::string name;
  std::vector<std::string> columns;
  SelectPtr select;
};

struct Select {
  // A set operation when setOp is not empty: members[0] setOps[0] members[1]
  // setOps[1] ..., read left to right (a chain of thousands of branches is
  // one wide node); setOp is setOps[0].
  std::string setOp;  // UNION, UNION ALL, INTERSECT, MINUS
  std::vector<SelectPtr> members;
  std::vector<std::string> setOps;

  std::vector<WithItem> with;
  bool distinct = false;
  std::vector<SelectItem> items;
  std::vector<TableRefPtr> from;
  ExprPtr where;
  ExprPtr startWith;
  ExprPtr connectBy;
  bool noCycle = false;
  std::vector<OrderItem> siblingsOrder;  // ORDER SIBLINGS BY
  std::vector<ExprPtr> groupBy;
  ExprPtr having;
  std::vector<OrderItem> orderBy;  // on the outermost select of a set operation too
  bool forUpdate = false;
  bool parenthesized = false;
};

struct MergeParts;

struct Assignment {
  std::vector<std::string> columns;  // one, or several for (a, b) = (subquery)
  ExprPtr value;
};

enum class StatementKind {
  Select, Insert, Update, Delete, Merge,
  Commit, Rollback, Savepoint, SetTransaction, LockTable,
  AlterSession, AlterSystem, ExplainPlan,
  Ddl,   // CREATE, ALTER, DROP, GRANT, REVOKE, COMMENT, RENAME, TRUNCATE, FLASHBACK, PURGE, AUDIT, ANALYZE ...
  PlSql  // BEGIN, DECLARE, CALL, EXECUTE
};

struct Statement {
  StatementKind kind = StatementKind::Select;
  SelectPtr select;  // Select; INSERT ... SELECT

  // Insert / Update / Delete target
  std::vector<std::string> table;
  std::string link;
  std::string partition;  // the target's PARTITION (p) or SUBPARTITION (s); also LOCK TABLE
  bool subpartition = false;
  std::string alias;
  std::vector<std::string> columns;          // INSERT column list
  std::vector<std::vector<ExprPtr>> values;  // INSERT VALUES rows
  std::vector<Assignment> sets;              // UPDATE SET
  ExprPtr where;

  // Commit / Rollback / Savepoint
  std::string savepoint;

  // LOCK TABLE: the mode as Oracle numbers it (2 row share .. 6 exclusive)
  int lockMode = 0;
  bool nowait = false;

  // ALTER SESSION SET name = value ...
  std::vector<std::pair<std::string, std::string>> settings;

  // ALTER SYSTEM: the words after ALTER SYSTEM, and the KILL SESSION text
  std::vector<std::string> words;
  std::string killTarget;

  // EXPLAIN PLAN
  std::string statementId;
  bool hasStatementId = false;
  std::vector<std::string> intoTable;
  std::unique_ptr<Statement> explained;
  size_t explainedBegin = 0;

  // DDL / PL/SQL: the leading keywords (e.g. "CREATE", "ALTER", "DROP") for dispatch.
  std::string keyword;

  int bindCount = 0;

  // MERGE, as the statements it runs (parse_merge.cpp)
  std::unique_ptr<MergeParts> merge;
  // INSERT ALL / FIRST, as the INSERT ... SELECT of each INTO clause, each
  // reading the subquery's rows its WHEN takes (parse_insert_all.cpp)
  std::vector<std::unique_ptr<Statement>> inserts;
};

// A MERGE as the UPDATE, DELETE and INSERT it comes to: each reads the
// source again, correlated to the target row by the ON condition.
struct MergeParts {
  std::unique_ptr<Statement> update;  // WHEN MATCHED: the matched rows' new values
  SelectPtr unstable;                 // a row of it: a target row more than one source row updates
  std::unique_ptr<Statement> remove;  // DELETE WHERE, among the rows updated
  std::unique_ptr<Statement> insert;  // WHEN NOT MATCHED
};

}  // namespace tarvik::server::sql
