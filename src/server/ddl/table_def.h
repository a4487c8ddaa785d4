#pragma once
// A table's definition as CREATE TABLE and ALTER TABLE ... ADD give it:
// reading its clauses (table_clauses.cpp) and storing them in the
// dictionary (constraints.cpp, partitions.cpp).

#include <string>
#include <vector>

#include "server/ddl/context.h"
#include "server/ddl/ddl_parser.h"

namespace tarvik::server::ddl {

// Parses a column definition at the parser's position into `col` and any
// inline constraints.
// With `typed`, the type may be left out (*typed tells whether it was given).
void parseColumnDef(DdlParser& p, ColumnInfo& col, std::vector<ConstraintDef>& constraints, bool* typed = nullptr);
// An out-of-line constraint ([CONSTRAINT n] PRIMARY KEY/UNIQUE/FOREIGN KEY/CHECK ...).
bool parseOutOfLineConstraint(DdlParser& p, std::vector<ConstraintDef>& constraints);
// [NOT] DEFERRABLE, INITIALLY ..., ENABLE/DISABLE, [NO]VALIDATE, [NO]RELY, USING INDEX ...
void parseConstraintState(DdlParser& p, ConstraintDef& k);
// PARTITION [name] [VALUES ...] storage [( SUBPARTITION ... )]
PartitionDef parsePartition(DdlParser& p, bool subpartitioned);
PartitioningDef parsePartitioning(DdlParser& p, bool hashCountAllowed = true);

// Writes the constraints of a table into the dictionary (system names,
// enforcing indexes, NOT NULL checks); throws ORA- errors for bad ones.
// Returns them with the names they were given.
std::vector<ConstraintDef> storeConstraints(Context& c, const std::string& owner, const std::string& table,
                      const std::string& tablespace, std::vector<ConstraintDef> constraints, bool iot = false);
// A condition or expression over a table's columns as SQLite SQL over its
// row named "new"; a column the table does not have fails as Oracle fails
// (ORA-00904).
std::string rowExpressionSql(Context& c, const std::string& expression, const std::vector<ColumnInfo>& cols);
// What Oracle keeps out of a CHECK condition: subqueries (ORA-02251), and
// dates and users the session gives (ORA-02436).
void checkConditionForm(const std::string& condition);
// ORA-00934 when the text calls a group function (CHECK conditions, index
// expressions: both hold one row's value).
void refuseGroupFunctionCalls(const std::string& text);
// A column's DEFAULT may not name a column of its table (ORA-00984).
void checkDefaultForm(const std::string& defaultText, const std::vector<ColumnInfo>& cols);
// A table holds one LONG or LONG RAW column at most (ORA-01754).
void checkOneLong(const std::vector<ColumnInfo>& cols);
// Checks the table's rows against an enabled CHECK or foreign-key
// constraint (ADD, ENABLE): ORA-02293 / ORA-02298 / ORA-02296 when some break it.
void validateConstraint(Context& c, const std::string& owner, const std::string& name);
// The columns of a constraint, by position.
std::vector<std::string> constraintColumns(Context& c, const std::string& owner, const std::string& name);
// An index of the table over exactly these columns, which a new or
// enabled key uses rather than making its own; empty when none.
std::string indexOverColumns(Context& c, const std::string& owner, const std::string& table,
                             const std::vector<std::string>& columns);
// A unique SQLite index that makes the engine refuse duplicate keys of an
// enabled primary or unique key; and its removal. `validate`: the rows
// are checked for keys alike but for NULL parts too (a key added or
// enabled; not one made again over rows it has held).
void enforceUnique(Context& c, const ObjectInfo& table, const std::string& constraint,
                   const std::vector<std::string>& columns, bool validate = false);
// Whether two rows share a key of these columns that is part NULL and
// part not: SQLite's unique index takes them as distinct, Oracle does not.
bool duplicateKeysWithNulls(Context& c, const ObjectInfo& table, const std::vector<std::string>& columns);
void dropUniqueEnforcement(Context& c, const std::string& owner, const std::string& constraint);

// The SQLite index behind one index of a table (none for a cluster's, or
// for an expression SQLite cannot index); `duplicateError` is the
// ORA-01452 text when a unique one meets duplicate keys (null: never
// expected). createTableIndexes makes every index and enforced key of a
// table from the dictionary, dropTableIndexes removes them all.
void createSqliteIndex(Context& c, const ObjectInfo& table, const std::string& owner, const std::string& index,
                       const char* duplicateError);
void dropSqliteIndex(Context& c, const std::string& owner, const std::string& index);
// An index gone with its partitions, dictionary rows and SQLite index.
void dropIndexRows(Context& c, const std::string& owner, const std::string& name);
void createTableIndexes(Context& c, const ObjectInfo& table);
void dropTableIndexes(Context& c, const ObjectInfo& table);

// The tables of a cluster show the cluster's physical attributes.
void showClusterAttributes(Context& c, const std::string& owner, const std::string& cluster);

// Gives the partitions written without a name their system names, in the
// order they were written.
void namePartitions(Context& c, PartitioningDef& part);
// Partitions take the attributes of `defaults` (the table's or index's
// own) where they give none.
// The SQLite index on a RANGE or LIST partitioned table's key, which lets
// a query that names a partition read only its rows (no Oracle index: its
// name holds a double quote, which no Oracle name does).
void indexPartitionKey(Context& c, const ObjectInfo& table);
std::string partitionKeyIndex(const std::string& store);
// One partition at `pos` with its subpartitions (those given, else
// `subCount` with system names).
void storeOnePartition(Context& c, const std::string& owner, const std::string& name, const std::string& objectType,
                       const Storage& defaults, const PartitionDef& p, int pos, int64_t subCount);
void storePartitions(Context& c, const std::string& owner, const std::string& name, const std::string& objectType,
                     const PartitioningDef& part, const Storage& defaults);

// Records an index (object, dictionary rows, storage with defaults).
int64_t storeIndex(Context& c, const std::string& owner, const std::string& name, const std::string& tableOwner,
                   const std::string& tableName, const std::vector<IndexColumn>& cols, bool unique,
                   const std::string& indexType, const Storage& storage, const std::string& defaultTablespace,
                   bool generated = false, const std::string& tableType = "TABLE");

}  // namespace tarvik::server::ddl
