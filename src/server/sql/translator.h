#pragma once
// Translation of the syntax tree into SQLite SQL with Oracle's semantics:
// the binder (binder.h) resolves the names against the catalog (current
// schema, synonyms, the session's pending changes) and types every
// expression; the generator (generator.h) writes the SQL, mapping Oracle
// functions and operators to the SQL functions registered on the connection.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/api.h"
#include "server/engine/catalog.h"
#include "server/sql/ast.h"
#include "server/sql/binder.h"
#include "server/sql/generator.h"
#include "server/sql/types.h"

namespace tarvik::server::sql {

// One value of the translated SQL.
struct TExpr {
  std::string sql;
  ColumnDesc type;
};

struct Translation {
  std::string sql;
  std::vector<ColumnDesc> columns;
  std::vector<std::string> sqlNames;  // SQLite result column names, one per column
  int rowidColumn = -1;               // hidden ROWID column after the visible ones
  int64_t rowidObject = 0;
  std::optional<UpdatableSource> source;
  std::vector<TableRead> reads;  // the stored tables it reads
};

// What a DML statement writes: `select` yields one row per affected row:
// INSERT: the new row's values (all columns, table order); UPDATE: rowid,
// then all columns; DELETE: rowid.
struct DmlPlan {
  ObjectInfo table;
  std::vector<ColumnInfo> columns;
  std::string select;
  std::vector<TableRead> reads;  // the stored tables `select` reads
  // UPDATE, DELETE: the columns of the rows as they are before the
  // statement, a list that goes into `select` right after its first bytes,
  // `imagesAfter` (up to the row id), for a caller that wants them read
  // with the rows (then each row is rowid, these, then its own values).
  std::string imagesAfter, images;
};

// PL/SQL evaluates an expression as a query of DUAL, where text grows to
// 32767 bytes, not SQL's 4000: while a scope lives, the next query the
// session translates is such an expression.
class PlsqlValueScope {
 public:
  PlsqlValueScope();
  ~PlsqlValueScope();
  PlsqlValueScope(const PlsqlValueScope&) = delete;
  PlsqlValueScope& operator=(const PlsqlValueScope&) = delete;
  // Whether a scope is open and not yet taken; takes it.
  static bool take();
};

class Translator {
 public:
  Translator(BinderCatalog& catalog, const std::vector<Param>* params, int bindCount);
  ~Translator();
  // The statement text the tree was parsed from (for expression names).
  void setSourceText(std::string_view text) { binder_.setSourceText(text); }
  // The query defines a view or a materialized view.
  void setDefinition() { binder_.setDefinition(); }
  // An UPDATE's or DELETE's target (Binder::setTargetUnindexed).
  void setTargetUnindexed() { binder_.setTargetUnindexed(); }

  // The query is a PL/SQL expression's (PlsqlValueScope).
  void setPlsqlValue() { generator_.setPlsqlValue(); }

  Translation translateQuery(const Select& s);
  DmlPlan translateInsert(const Statement& st);
  DmlPlan translateUpdate(const Statement& st);
  DmlPlan translateDelete(const Statement& st);
  // A standalone expression (DEFAULT values, CHECK conditions) over the
  // columns of one table, or over none.
  TExpr translateStandalone(const Expr& e, const std::vector<ColumnInfo>* columns = nullptr);
  // The value a column's DEFAULT gives, converted to the column's type.
  std::string translateDefault(const ColumnInfo& c);
  // The SQLite alias of every table the translation used (for EXPLAIN PLAN).
  const std::map<std::string, ObjectInfo>& aliasObjects() const { return binder_.aliasObjects(); }

 private:
  DmlPlan plan(BoundDml& d);

  Binder binder_;
  Generator generator_;
};

}  // namespace tarvik::server::sql
