#pragma once
// SQL generation: writes SQLite SQL with Oracle's semantics from a bound
// tree (bound.h). It looks no name up: the binder resolved them all; what
// it decides is how each typed value converts (text, numbers, dates), which
// SQL function carries each Oracle operator, and the shape of the query
// (joins in their order, a tree walk as a recursive WITH, ROWNUM as LIMIT).
//
// Files: gen_expression.cpp (values and conversions), gen_function.cpp,
// gen_select.cpp, gen_connect_by.cpp, gen_dml.cpp.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "server/sql/bound.h"

namespace tarvik::server::sql {

// A generated value: its SQL and its type; a ROWID also carries the
// SQLite rowid it reads.
struct SqlValue {
  std::string sql;
  const ColumnDesc* type = nullptr;
  bool nullLiteral = false;
  bool rowid = false;
  std::string rawRowid = {};
  // SQLite's own order of the stored form is the value's order (see
  // nativeOrder); else numbers compare and sort through their exact forms.
  bool native = true;
  // A number literal's text, as written; nullptr for any other value.
  const std::string* numberLiteral = nullptr;
};

// Whether a number's stored forms (number_storage.h) can only be INTEGER
// or REAL, which SQLite orders among themselves as numbers: types of up to
// 15 digits, integers of up to 18, binary floats, counters and literals
// short enough; other values may take the BLOB form.
bool nativeOrder(const BoundExpr& e);
bool nativeOrder(const ColumnDesc& type);
// The SQL of a number literal in its stored form.
std::string numberLiteralSql(const std::string& text);

// Conversions of a value to the class an operator or function expects.
std::string toText(const SqlValue& v);
std::string toNumber(const SqlValue& v);
std::string toDate(const SqlValue& v);
std::string convertTo(const SqlValue& v, TypeClass target, const ColumnDesc* targetType = nullptr);
// The value written into a column: converted to its type, rounded to its scale.
std::string assignValue(const SqlValue& v, const ColumnInfo& c);

// MAX(SUM(x)) in the select list: an aggregate over the groups' aggregates.
bool hasNestedAggregate(const BoundSelect& s);

class Generator {
 public:
  struct Query {
    std::string sql;
    bool simple = false;  // no ORDER BY / LIMIT at its end: may be a set operation's member as it is
  };

  // Generation renames sources (a tree walk, rows limited first): the tree
  // is generated once.
  Query select(BoundSelect& s);
  std::string expr(const BoundExpr& e);
  SqlValue value(const BoundExpr& e);
  // INSERT / UPDATE / DELETE: the SELECT yielding the rows to write.
  // UPDATE and DELETE give `images` too: the target's columns as its rows
  // are before the statement, a list to put into that SELECT right after
  // its first bytes `after` (up to the row id).
  struct DmlImages {
    std::string after, list;
  };
  std::string dml(BoundDml& d, DmlImages* images = nullptr);
  // The query is a PL/SQL expression's: its text may grow to 32767 bytes.
  void setPlsqlValue() { plsqlValue_ = true; }

 private:
  // One SQL text: the statement's own, or a part of it run as a statement
  // of its own (gen_detach.cpp). SQLite's parser takes only so much nesting
  // in one text, far less than Oracle takes in a statement: a part nested
  // deeper moves out of the text that holds it, an inline view to a WITH
  // item of the text, an expression to a statement that ORA_SUBQUERY runs
  // per row with the outer values it reads as parameters.
  struct Region {
    Region* parent = nullptr;
    std::set<const BoundSource*> sources;   // the sources its queries define
    std::vector<std::string> params;        // ?k: its value's SQL in the parent
    std::map<std::string, size_t> paramOf;  // that SQL -> k
    struct Cte {
      std::string name, body;
      bool inPlace = false;  // written where the query declares it, not at the top
    };
    std::vector<Cte> ctes;  // in the order they may refer to each other
  };
  // The statement's own text while a public entry runs.
  class RootRegion {
   public:
    explicit RootRegion(Generator& g) : g_(g), active_(!g.region_) {
      if (!active_) return;
      g_.region_ = &root_;
      g_.nest_ = 0;
    }
    ~RootRegion() {
      if (active_) g_.region_ = nullptr;
    }
    RootRegion(const RootRegion&) = delete;
    RootRegion& operator=(const RootRegion&) = delete;
    // The WITH clause the statement's text starts with (when it is the root).
    std::string with() const { return active_ ? g_.withClause(root_) : std::string(); }

   private:
    Generator& g_;
    bool active_;
    Region root_;
  };
  // gen_detach.cpp
  std::string withClause(const Region& r) const;
  Region* homeOf(const BoundSource* s);
  std::string import(const std::string& sql, Region* home);
  std::string importInto(Region* r, const std::string& sql, Region* home);
  std::string rebind(const std::string& sql, Region* from);
  void needCte(const std::string& name);
  bool deep() const;
  bool detachable(const BoundExpr& e) const;
  std::string detached(const BoundExpr& e);
  std::string hoisted(BoundSelect& s);
  std::string sourceSql(const BoundSource& s, const std::string& sql);
  std::string bindSql(int index);

  Query query(BoundSelect& s);
  std::string dmlRows(BoundDml& d, DmlImages* images);
  std::string node(const BoundExpr& e);

  // gen_expression.cpp
  std::string compare(const std::string& op, const SqlValue& a, const SqlValue& b);
  std::string column(const BoundExpr& e);
  std::string rowidColumn(const BoundExpr& e);
  std::string arithmetic(const BoundExpr& e);
  std::string concatenation(const BoundExpr& e);
  std::string between(const BoundExpr& e);
  std::string like(const BoundExpr& e);
  std::string arithmeticRun(const BoundExpr& e);
  static std::string logical(std::vector<std::string> parts, const std::string& op);
  static std::string concat(std::vector<std::string> parts, const std::string& fn = "ORA_CONCAT");
  std::string inList(const BoundExpr& e);
  std::string inSelect(const BoundExpr& e);
  std::string caseExpr(const BoundExpr& e);
  std::string decode(const BoundExpr& e);
  std::string cast(const BoundExpr& e);
  std::string quantified(const BoundExpr& e);
  std::string subquery(BoundSelect& s);
  std::string sequenceValue(int64_t id, bool next);

  // gen_function.cpp
  std::string function(const BoundExpr& e);
  std::string analytic(const BoundExpr& e);
  std::string aggregate(const BoundExpr& e);
  // gen_analytic.cpp
  std::string statisticCall(const BoundExpr& e);
  std::string windowClause(const BoundExpr& e);
  std::string trim(const BoundExpr& e);
  std::string round(const BoundExpr& e);
  std::string toChar(const BoundExpr& e);
  std::string extract(const BoundExpr& e);
  std::string literal(const BoundExpr& e);
  std::string builtin(const BoundExpr& e);
  std::string external(const BoundExpr& e);

  // gen_grouping.cpp
  std::string groupingKey(const BoundExpr& e);
  static std::string grouping(const BoundExpr& e);
  static std::string groupingFrom(const BoundSelect& s);
  std::string groupList(const BoundSelect& s);
  Query nestedAggregates(BoundSelect& s);
  bool substituted(const BoundExpr& e, std::string& sql);

  // gen_select.cpp
  Query simpleSelect(BoundSelect& s);
  // COUNT(*) alone of one table with pending changes, counted without reading the rows: empty otherwise.
  std::string pendingCount(const BoundSelect& s);
  Query compoundSelect(BoundSelect& s);
  std::string from(BoundFrom& f);
  std::string joinedFrom(BoundSelect& s, const std::string& lead, std::vector<std::string>& itemSql,
                         const std::vector<std::string>& conditions, std::vector<std::string>& filters);
  std::string limitFirst(BoundSelect& s, const std::string& fromSql, const std::string& where,
                         const std::string& limit);
  std::string rownumLimits(const std::vector<RownumLimit>& limits);
  std::string carry(const std::vector<BoundSource*>& sources, const std::string& alias);
  // gen_join.cpp
  std::string splitJoin(BoundSelect& s, std::vector<bool>& joinedItem, std::vector<bool>& joinedCondition);
  std::string orderBy(const std::vector<BoundOrder>& order, const BoundSelect* owner);
  std::string sortKey(const BoundExpr& e);

  // gen_connect_by.cpp
  std::string connectBy(BoundConnectBy& cb, const std::string& fromSql);

  // MAX(SUM(x)): the inner aggregates as the inner query's items, then as
  // the outer query reads them
  std::map<const BoundExpr*, const BoundExpr*> standIn_;
  std::map<const BoundExpr*, std::string> named_;
  const BoundSource* prior_ = nullptr;    // inside PRIOR: its columns read the prior row ("hh")
  const BoundSource* walking_ = nullptr;  // the source of the CONNECT BY being generated
  int64_t statement_ = 0;                 // numbers NEXTVAL's rows (ORA_NEXTVAL)
  std::map<int64_t, int> nextUses_;       // NEXTVAL occurrences per sequence
  Region* region_ = nullptr;              // the text being written
  int nest_ = 0;                          // its nesting so far
  int views_ = 0;                         // names the WITH items of inline views
  int joins_ = 0;                         // names the inner queries of long joins
  bool plsqlValue_ = false;               // see setPlsqlValue
};

}  // namespace tarvik::server::sql
