#pragma once
// A table's definition as CREATE TABLE and ALTER TABLE ... ADD give it.

#include <optional>
#include <string>
#include <vector>

#include "server/ddl/context.h"

namespace tarvik::server::ddl {

struct ConstraintDef {
  std::string name;  // empty: a system name is given
  char type = 'C';   // P, U, R, C
  std::vector<std::string> columns;
  std::string condition;  // CHECK text as typed
  std::string refOwner, refTable;
  std::vector<std::string> refColumns;
  std::string deleteRule = "NO ACTION";
  bool enabled = true;
  bool deferrable = false;
  bool deferred = false;
  bool validated = true;
  bool rely = false;
  bool notNull = false;  // a NOT NULL column constraint
  Storage indexStorage;
};

struct PartitionDef {
  std::string name;
  std::string highValue;  // text as typed
  Storage storage;
  std::vector<PartitionDef> subpartitions;
};

struct PartitioningDef {
  std::string type;  // RANGE, LIST, HASH
  std::vector<std::string> columns;
  std::string subType = "NONE";
  std::vector<std::string> subColumns;
  int64_t subCount = 0;
  std::vector<PartitionDef> partitions;
};

// Parses a column definition at the parser's position into `col` and any
// inline constraints.
void parseColumnDef(Context& c, ColumnInfo& col, std::vector<ConstraintDef>& constraints);
// An out-of-line constraint ([CONSTRAINT n] PRIMARY KEY/UNIQUE/FOREIGN KEY/CHECK ...).
bool parseOutOfLineConstraint(Context& c, std::vector<ConstraintDef>& constraints);
// [NOT] DEFERRABLE, INITIALLY ..., ENABLE/DISABLE, [NO]VALIDATE, [NO]RELY, USING INDEX ...
void parseConstraintState(Context& c, ConstraintDef& k);
PartitioningDef parsePartitioning(Context& c, bool hashCountAllowed = true);

// Writes the constraints of a table into the dictionary (system names,
// enforcing indexes, NOT NULL checks); throws ORA- errors for bad ones.
void storeConstraints(Context& c, const std::string& owner, const std::string& table,
                      const std::string& tablespace, std::vector<ConstraintDef>& constraints, bool iot = false);
// Checks the table's rows against an enabled CHECK or foreign-key
// constraint (ADD, ENABLE): ORA-02293 / ORA-02298 / ORA-02296 when some break it.
void validateConstraint(Context& c, const std::string& owner, const std::string& name);
// A unique SQLite index that makes the engine refuse duplicate keys of an
// enabled primary or unique key; and its removal.
void enforceUnique(Context& c, const ObjectInfo& table, const std::string& constraint,
                   const std::vector<std::string>& columns);
void dropUniqueEnforcement(Context& c, const std::string& owner, const std::string& constraint);
void storePartitions(Context& c, const std::string& owner, const std::string& name, const std::string& objectType,
                     const PartitioningDef& part, const std::string& defaultTablespace);

}  // namespace tarvik::server::ddl

namespace tarvik::server::ddl {

struct IndexColumn {
  std::string name;  // column name, or SYS_NCnnnnn$ for an expression
  bool descending = false;
  std::string expression;
};

// Records an index (object, dictionary rows, storage with defaults).
int64_t storeIndex(Context& c, const std::string& owner, const std::string& name, const std::string& tableOwner,
                   const std::string& tableName, const std::vector<IndexColumn>& cols, bool unique,
                   const std::string& indexType, const Storage& storage, const std::string& defaultTablespace,
                   bool generated = false, const std::string& tableType = "TABLE");

}  // namespace tarvik::server::ddl
