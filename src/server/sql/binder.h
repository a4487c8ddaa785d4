#pragma once
// The binder: resolves every name of a statement against the dictionary
// (schemas, synonyms, links, columns, aliases, pseudo-columns, sequences,
// package functions), gives every expression its Oracle type, and makes
// Oracle's semantic checks (ORA-00904, ORA-00918, ORA-00932, the outer-join
// rules, ...). It builds the bound tree (bound.h) in the order the
// statement's parts are read, so the first error found is Oracle's.
//
// Files: bind_scope.cpp (scopes, tables and columns), bind_expression.cpp,
// bind_function.cpp, bind_select.cpp, bind_connect_by.cpp, bind_dml.cpp,
// bind_view.cpp. Names are looked up through a BinderCatalog
// (binder_catalog.h).

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/api.h"
#include "server/sql/ast.h"
#include "server/sql/binder_catalog.h"
#include "server/sql/bound.h"

namespace tarvik::server::sql {

class Binder {
 public:
  Binder(BinderCatalog& catalog, const std::vector<Param>* params);
  ~Binder();
  // The statement text the tree was parsed from (for expression names).
  void setSourceText(std::string_view text) { text_ = text; }
  // The query defines a view: NEXTVAL and CURRVAL are not allowed in it.
  void setDefinition() { definition_ = true; }
  // The next table bound (an UPDATE's or DELETE's target) takes the
  // transaction's changes without their keys' indexes: its statement makes
  // them when its query reads the pending rows.
  void setTargetUnindexed() { targetUnindexed_ = true; }

  BoundSelectPtr bindQuery(const Select& s);
  std::unique_ptr<BoundDml> bindInsert(const Statement& st);
  std::unique_ptr<BoundDml> bindUpdate(const Statement& st);
  std::unique_ptr<BoundDml> bindDelete(const Statement& st);
  // An expression over the columns of one table (source "new"), or none.
  BoundExprPtr bindStandalone(const Expr& e, const std::vector<ColumnInfo>* columns);
  // The value a column's DEFAULT gives.
  BoundExprPtr bindDefault(const ColumnInfo& c);

  // The SQLite alias of every table bound (for EXPLAIN PLAN).
  const std::map<std::string, ObjectInfo>& aliasObjects() const { return aliasObjects_; }
  // Every stored table the statement reads, views' tables included.
  const std::vector<TableRead>& reads() const { return reads_; }

  // Checks that Oracle converts a value of type `from` to the class
  // `target` (ORA-00932 otherwise); a NULL converts to anything.
  static void checkConvertible(const BoundExpr& from, TypeClass target);

 private:
  // The sources a name may refer to: the query's own, then the enclosing
  // queries' (correlation).
  struct Scope {
    std::vector<BoundSource*> sources;
    Scope* parent = nullptr;
    std::set<int>* outerMarks = nullptr;       // collecting the sources (+) marks
    bool noOuterJoin = false;                  // (+) marks are ignored
    const BoundSource* priorSource = nullptr;  // PRIOR may refer to it (CONNECT BY)
    bool grouped = false;                      // the query has a GROUP BY
  };
  struct CteOutput {
    std::vector<ColumnDesc> columns;
    std::vector<std::string> sqlNames;
  };

  // bind_select.cpp
  BoundSelectPtr bindSelect(const Select& s, Scope* parent, bool top);
  void bindSimple(const Select& s, BoundSelect& out, Scope* parent, bool top);
  void bindCompound(const Select& s, BoundSelect& out, Scope* parent);
  void bindWhere(const Select& s, BoundSelect& out, Scope& scope);
  void placeOuterJoins(BoundSelect& out, const std::map<int, std::vector<size_t>>& joinConds,
                       std::map<int, std::set<int>>& joinDeps);
  void bindItems(const Select& s, BoundSelect& out, Scope& scope, bool& anyAggregate,
                 std::vector<const Expr*>& itemExprs);
  void bindOrderBy(const Select& s, BoundSelect& out, Scope& scope, const std::vector<const Expr*>& itemExprs);
  static void refuseGroupFunctions(const BoundExpr& e);
  void findUpdatable(const Select& s, BoundSelect& out, bool top, bool grouped,
                     const std::vector<const Expr*>& itemExprs);

  // bind_scope.cpp
  std::unique_ptr<BoundFrom> bindFrom(const TableRef& t, BoundSelect& owner, Scope& scope, Scope* outer);
  std::unique_ptr<BoundFrom> bindTable(const TableRef& t, BoundSelect& owner, Scope& scope);
  std::unique_ptr<BoundFrom> bindJoin(const TableRef& t, BoundSelect& owner, Scope& scope, Scope* outer);
  std::unique_ptr<BoundFrom> bindCollection(const TableRef& t, BoundSelect& owner, Scope& scope);
  BoundSource& addSource(BoundSelect& owner, Scope& scope);
  BoundExprPtr bindColumn(const Expr& e, Scope& scope);
  BoundExprPtr bindPseudoColumn(const Expr& e, Scope& scope);
  BoundExprPtr bindSequence(const Expr& e);

  // bind_view.cpp
  // `under` gets how the tables under the view would be read.
  bool readsViewText(const ObjectInfo& view, std::vector<TableRead>& under);
  std::unique_ptr<BoundFrom> bindViewText(const TableRef& t, const ObjectInfo& view, BoundSelect& owner,
                                          Scope& scope);
  std::string newAlias();

  // bind_grouping.cpp
  void bindGroupBy(const Select& s, BoundSelect& out, Scope& scope);
  std::vector<std::vector<size_t>> groupingSetsOf(const Expr& g, BoundSelect& out, Scope& scope, bool& sets);
  size_t groupingKey(const Expr& g, BoundSelect& out, Scope& scope);
  BoundExprPtr bindGroupingFunction(const Expr& e, const std::string& name, Scope& scope);
  // CONCAT(a, b) as a || b; LNNVL(condition): true unless the condition is true
  BoundExprPtr bindConcatOrLnnvl(const Expr& e, const std::string& name, Scope& scope);
  void resolveGrouping(BoundSelect& out);

  // bind_connect_by.cpp
  void bindConnectBy(const Select& s, BoundSelect& out, Scope& scope);

  // bind_expression.cpp
  BoundExprPtr bindExpr(const Expr& e, Scope& scope);
  BoundExprPtr bindNumberLiteral(const Expr& e);
  BoundExprPtr bindUnary(const Expr& e, Scope& scope);
  static void refuseSequences(const BoundExpr& e);
  void checkSequences(const Select& s, const BoundSelect& out);
  static void checkGrouped(const BoundSelect& out);
  static void markNullable(BoundSelect& out);
  static void checkOuterJoin(const Expr& condition, const BoundSelect& out);
  BoundExprPtr boundPath(const Expr& e, Scope& scope);
  BoundExprPtr bindBinary(const Expr& e, Scope& scope);
  static Arithmetic arithmeticKind(const std::string& op, const BoundExpr& a, const BoundExpr& c, bool& swap);
  static ColumnDesc concatType(const std::vector<BoundExprPtr>& parts);
  BoundExprPtr bindCompare(const std::string& op, BoundExprPtr a, BoundExprPtr b);
  BoundExprPtr bindIn(const Expr& e, Scope& scope);
  BoundExprPtr bindCase(const Expr& e, Scope& scope);
  BoundExprPtr bindCast(const Expr& e, Scope& scope);
  BoundExprPtr bindCastToUserType(BoundExprPtr value, const ColumnInfo& type);
  BoundExprPtr bindQuantified(const Expr& e, Scope& scope);
  BoundExprPtr bindSubquery(const Select& s, Scope& scope);
  BoundExprPtr bindBind(const Expr& e);

  // bind_function.cpp
  BoundExprPtr bindFunction(const Expr& e, Scope& scope);
  BoundExprPtr bindAnalytic(const Expr& e, const std::string& name, Scope& scope);
  BoundExprPtr bindAggregate(const Expr& e, const std::string& name, Scope& scope);
  BoundExprPtr bindOrderedAggregate(const Expr& e, const std::string& name, Scope& scope);
  void bindAggregateParts(const Expr& e, const std::string& name, Scope& scope, BoundExpr& b);
  BoundExprPtr bindDecode(const Expr& e, Scope& scope);
  BoundExprPtr bindTrim(const Expr& e, Scope& scope);
  BoundExprPtr bindDump(const Expr& e, const std::string& name, Scope& scope);  // bind_encoding.cpp
  BoundExprPtr bindRound(const Expr& e, const std::string& name, Scope& scope);
  BoundExprPtr bindToChar(const Expr& e, Scope& scope);
  BoundExprPtr bindExtract(const Expr& e, Scope& scope);
  BoundExprPtr bindConnectByPath(const Expr& e, Scope& scope);
  BoundExprPtr bindLiteralFunction(const Expr& e, const std::string& name);
  BoundExprPtr bindBuiltin(const Expr& e, const BuiltinFunction& f, Scope& scope);
  BoundExprPtr bindExternal(const Expr& e, Scope& scope);
  // OBJ.METHOD(args): a member function of the object's type; args from `from` on.
  BoundExprPtr bindMember(const Expr& e, BoundExprPtr self, size_t from, Scope& scope);
  std::vector<BoundExprPtr> bindArgs(const Expr& e, Scope& scope, size_t from = 0, size_t count = SIZE_MAX);

  // bind_dml.cpp
  ObjectInfo dmlTarget(const Statement& st, Access what);
  std::unique_ptr<BoundDml> newDml(const Statement& st, Access what);
  std::unique_ptr<BoundFrom> dmlSource(const Statement& st, BoundDml& out, Scope& scope);
  BoundExprPtr defaultOf(const ColumnInfo& c, Scope& scope);
  void bindInsertValues(const Statement& st, BoundDml& out, const std::vector<int>& target, size_t given);
  void bindAssignment(const Assignment& a, BoundDml& out, Scope& scope, std::vector<bool>& set);
  void bindDmlWhere(const Statement& st, BoundDml& out, Scope& scope);

  std::string sourceText(size_t b, size_t e) const;

  BinderCatalog& catalog_;
  const std::vector<Param>* params_;
  std::string_view text_;
  int aliasSeq_ = 0;
  int aggregateDepth_ = 0;  // aggregates around the argument being bound
  bool definition_ = false;
  bool targetUnindexed_ = false;
  // The next table bound is a query's only FROM item: its pending rows'
  // key indexes wait until the query is known to read the rows.
  bool keysLater_ = false;
  const Select* sequenceList_ = nullptr;  // the query whose select list may take NEXTVAL
  std::map<std::string, CteOutput> ctes_;
  std::map<std::string, ObjectInfo> aliasObjects_;
  std::vector<TableRead> reads_;
  std::vector<std::unique_ptr<BoundSelect>> holders_;  // owners of standalone sources
};

// + - * / on two numbers (the steps ORA_ARITH takes in one call).
bool numericStep(Arithmetic k);
// Arithmetic with intervals (bind_interval.cpp): date/timestamp +- interval,
// interval +- interval, interval * / number; ORA-00932 for the rest.
Arithmetic intervalKind(const std::string& op, const BoundExpr& a, const BoundExpr& c, bool& swap);
bool intervalStep(Arithmetic k);
// The type of an interval step over its operands (the moved or first one first).
ColumnDesc intervalResult(Arithmetic k, const BoundExpr& a, const BoundExpr& b);

// Whether two bound expressions are the same expression (GROUP BY keys).
bool sameBound(const BoundExpr& a, const BoundExpr& b);
// COUNT, MIN/MAX, SUM/AVG, the variances: an aggregate of its query.
bool isGroupFunction(const BoundExpr& e);
// Whether the expression holds a column marked (+).
bool hasOuterMark(const Expr* e);
// ORA-00932 unless the two are of one class (numbers, texts, dates), as a
// simple CASE, NULLIF and COALESCE want them.
void checkCaseComparable(const BoundExpr& operand, const BoundExpr& when);
// ORA-00920 where a condition is wanted and a value is written (WHERE 1).
void requireCondition(const Expr& e);
// The parts of a condition that AND joins, in order.
void conjuncts(const Expr* e, std::vector<const Expr*>& out);
enum class RownumCondition { None, AlwaysTrue, Limit };
// ROWNUM op n (or n op ROWNUM) and ROWNUM op :bind become a LIMIT.
RownumCondition rownumLimit(const Expr& c, RownumLimit& limit);
// ORA-30563 when the expression holds a (+).
void refuseOuterMark(const Expr* e);
// Whether the name is one of an aggregate function.
bool isAggregateName(const std::string& name);
// COVAR_POP, CORR, REGR_..., PERCENTILE_CONT/DISC: aggregates (and analytic
// functions) of bind_statistic.cpp; with WITHIN GROUP or KEEP any aggregate
// or rank function is one.
bool isStatisticName(const std::string& name);
bool isOrderedAggregate(const Expr& e, const std::string& name);
// The class DECODE compares its value and search values in.
TypeClass decodeClass(const BoundExpr& firstSearch);
// The functions of the builtin table, by name; null for others.
const BuiltinFunction* findBuiltin(const std::string& name);

// A source's column `name` (ORA-00918 when it has two); unqualified names
// do not see the right side's USING columns.
const BoundSource::Column* findColumn(const BoundSource& s, const std::string& name, bool unqualified,
                                      size_t* index = nullptr);
// Whether `q` (alias, table, or owner.table) names the source.
bool matchesQualifier(const BoundSource& s, const std::vector<std::string>& q);
// "A"."B": invalid identifier
std::string invalidIdentifier(const std::vector<std::string>& names);

}  // namespace tarvik::server::sql
