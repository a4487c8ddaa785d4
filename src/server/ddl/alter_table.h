#pragma once
// ALTER TABLE carried out, shared by its parts: the columns
// (alter_columns.cpp) and the constraints (alter_constraints.cpp). Every
// form works on the table in place inside the statement's transaction, so
// a failure leaves the table, its rows and its dictionary rows as before.

#include <string>
#include <vector>

#include "server/ddl/context.h"
#include "server/ddl/ddl_parser.h"
#include "server/ddl/syntax.h"

namespace tarvik::server::ddl {

// The table being altered and what the statement does to it.
struct Alteration {
  const AlterTable& s;
  ObjectInfo table;
  std::vector<ColumnInfo> cols;
  std::string tablespace;  // where a new key's index goes
  bool columnsChanged = false;
  std::vector<ConstraintDef> newConstraints;

  const std::string& owner() const { return s.table.owner; }
  const std::string& name() const { return s.table.name; }
};

ColumnInfo& alteredColumn(Alteration& a, const std::string& name);  // ORA-00904
bool tableHasRows(Context& c, const ObjectInfo& table);

void addColumns(Context& c, Alteration& a);
void changeColumn(Context& c, Alteration& a, const ColumnChange& ch);
void renameColumn(Context& c, Alteration& a);
void dropColumns(Context& c, Alteration& a);

// ALTER TABLE ... PARTITION forms (alter_partitions.cpp).
bool parsePartitionChange(DdlParser& p, AlterTable& t);
void changePartitions(Context& c, Alteration& a);

void modifyConstraint(Context& c, Alteration& a);
void renameConstraint(Context& c, Alteration& a);
void dropConstraint(Context& c, Alteration& a, const std::string& name, bool cascade);
void dropPrimaryKey(Context& c, Alteration& a);
// New constraints of ADD and MODIFY ... NOT NULL, once the columns are in
// place; enabled ones are checked against the rows.
void storeNewConstraints(Context& c, Alteration& a);
// The NOT NULL check of a column, when it has one.
std::string notNullConstraint(Context& c, const Alteration& a, const std::string& column);

}  // namespace tarvik::server::ddl
