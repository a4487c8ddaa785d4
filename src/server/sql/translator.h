#pragma once
// Translation of the syntax tree into SQLite SQL with Oracle's semantics:
// names resolved against the catalog (current schema, synonyms, the
// session's pending changes), static Oracle types carried through every
// expression, Oracle functions and operators mapped to the SQL functions
// registered on the connection.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/api.h"
#include "server/engine/catalog.h"
#include "server/sql/ast.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::sql {

// One value of the translated SQL.
struct TExpr {
  std::string sql;
  ColumnDesc type;
  bool nullLiteral = false;
  bool aggregate = false;
  bool rowid = false;  // the ROWID pseudo-column (sql = its text form)
  int64_t rowidObject = 0;
  std::string rawRowid = {};  // the SQLite rowid behind it
};

struct Translation {
  std::string sql;
  std::vector<ColumnDesc> columns;
  std::vector<std::string> sqlNames;  // SQLite result column names, one per column
  int rowidColumn = -1;               // hidden ROWID column after the visible ones
  int64_t rowidObject = 0;
  std::optional<UpdatableSource> source;
};

// What a DML statement writes: `select` yields one row per affected row:
// INSERT: the new row's values (all columns, table order); UPDATE: rowid,
// then all columns; DELETE: rowid.
struct DmlPlan {
  ObjectInfo table;
  std::vector<ColumnInfo> columns;
  std::string select;
};

struct Source;
struct Scope;

class Translator {
 public:
  Translator(ServerSession& session, const std::vector<Param>* params, int bindCount);
  // The statement text the tree was parsed from (for expression names).
  void setSourceText(std::string_view text) { text_ = text; }
  ~Translator();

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
  const std::map<std::string, ObjectInfo>& aliasObjects() const { return aliasObjects_; }

 private:
  struct SelectOut {
    std::string sql;
    std::vector<ColumnDesc> columns;
    std::vector<std::string> sqlNames;
    bool simple = false;  // no ORDER BY / LIMIT at its end: may be a compound member as is
  };

  SelectOut select(const Select& s, Scope* parent, bool top);
  SelectOut simpleSelect(const Select& s, Scope* parent, bool top);
  SelectOut compoundSelect(const Select& s, Scope* parent, bool top);
  std::string fromItem(const TableRef& t, Scope& scope, Scope* outer);
  std::string tableSource(const TableRef& t, Scope& scope);
  // TABLE(collection) and THE(subquery): the collection's rows
  // (collection_source.cpp).
  std::string collectionSource(const TableRef& t, Scope& scope);
  TExpr castToUserType(const TExpr& value, const ColumnInfo& type);
  void connectBy(const Select& s, Scope& scope, std::string& fromSql);

  TExpr expr(const Expr& e, Scope& scope);
  TExpr column(const Expr& e, Scope& scope);
  TExpr function(const Expr& e, Scope& scope);
  TExpr binary(const Expr& e, Scope& scope);
  TExpr compare(const std::string& op, TExpr a, TExpr b);
  TExpr subquery(const Select& s, Scope& scope);
  std::string condition(const Expr& e, Scope& scope);
  std::string analytic(const WindowSpec& w, Scope& scope);

  std::string newAlias();
  std::string sourceText(size_t b, size_t e) const;
  std::string sequenceValue(int64_t id, bool next);

  ServerSession& session_;
  const std::vector<Param>* params_;
  int bindCount_;
  int aliasSeq_ = 0;
  int64_t statement_ = 0;
  std::map<int64_t, int> nextUses_;  // NEXTVAL occurrences per sequence
  std::map<std::string, SelectOut> ctes_;
  std::map<std::string, std::string> cteSql_;
  int64_t pendingRowidObject_ = 0;
  std::string_view text_;
  std::map<std::string, ObjectInfo> aliasObjects_;
  std::optional<UpdatableSource> outSource_;
  int64_t outRowidObject_ = 0;
};

// Oracle's column heading of an expression: its text upper-cased without
// blanks (quoted parts kept).
std::string expressionName(std::string_view text);

// Text/number/date classes of Oracle types.
enum class TypeClass { Text, Number, Date, Timestamp, Interval, Binary, RowId, Other, Null };
TypeClass typeClass(const ColumnDesc& d);

ColumnDesc numberType();
ColumnDesc varcharType(int64_t size);
ColumnDesc dateType();

}  // namespace tarvik::server::sql
