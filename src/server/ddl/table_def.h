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
void parseColumnDef(DdlParser& p, ColumnInfo& col, std::vector<ConstraintDef>& constraints);
// An out-of-line constraint ([CONSTRAINT n] PRIMARY KEY/UNIQUE/FOREIGN KEY/CHECK ...).
bool parseOutOfLineConstraint(DdlParser& p, std::vector<ConstraintDef>& constraints);
// [NOT] DEFERRABLE, INITIALLY ..., ENABLE/DISABLE, [NO]VALIDATE, [NO]RELY, USING INDEX ...
void parseConstraintState(DdlParser& p, ConstraintDef& k);
PartitioningDef parsePartitioning(DdlParser& p, bool hashCountAllowed = true);

// Writes the constraints of a table into the dictionary (system names,
// enforcing indexes, NOT NULL checks); throws ORA- errors for bad ones.
// Returns them with the names they were given.
std::vector<ConstraintDef> storeConstraints(Context& c, const std::string& owner, const std::string& table,
                      const std::string& tablespace, std::vector<ConstraintDef> constraints, bool iot = false);
// Checks the table's rows against an enabled CHECK or foreign-key
// constraint (ADD, ENABLE): ORA-02293 / ORA-02298 / ORA-02296 when some break it.
void validateConstraint(Context& c, const std::string& owner, const std::string& name);
// The columns of a constraint, by position.
std::vector<std::string> constraintColumns(Context& c, const std::string& owner, const std::string& name);
// A unique SQLite index that makes the engine refuse duplicate keys of an
// enabled primary or unique key; and its removal.
void enforceUnique(Context& c, const ObjectInfo& table, const std::string& constraint,
                   const std::vector<std::string>& columns);
void dropUniqueEnforcement(Context& c, const std::string& owner, const std::string& constraint);

// Gives the partitions written without a name their system names, in the
// order they were written.
void namePartitions(Context& c, PartitioningDef& part);
void storePartitions(Context& c, const std::string& owner, const std::string& name, const std::string& objectType,
                     const PartitioningDef& part, const std::string& defaultTablespace);

// Records an index (object, dictionary rows, storage with defaults).
int64_t storeIndex(Context& c, const std::string& owner, const std::string& name, const std::string& tableOwner,
                   const std::string& tableName, const std::vector<IndexColumn>& cols, bool unique,
                   const std::string& indexType, const Storage& storage, const std::string& defaultTablespace,
                   bool generated = false, const std::string& tableType = "TABLE");

}  // namespace tarvik::server::ddl
