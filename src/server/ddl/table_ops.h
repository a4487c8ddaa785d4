#pragma once
// Moves and removals of a table with everything that hangs on it, shared
// by DROP, RENAME, FLASHBACK and PURGE.

#include <string>

#include "server/ddl/context.h"

namespace tarvik::server::ddl {

// The table a statement changes: it must exist (ORA-00942), the user may
// change it (own schema, or `anyPrivilege`: ORA-01031), and no other session
// holds uncommitted rows of it (ORA-00054).
ObjectInfo tableToChange(Context& c, const QualifiedName& t, const std::string& anyPrivilege);

// Renames the table in the catalog, its SQLite table (unless `keepStore`:
// a table going into the recycle bin keeps it) and every dictionary row
// that names it.
void renameTableRows(Context& c, const ObjectInfo& table, const std::string& newName, bool keepStore = false);
// Removes the table, its indexes, triggers, constraints, partitions,
// comments and grants for good.
void purgeTable(Context& c, const ObjectInfo& table);
// Foreign keys of other tables that reference this table's keys.
bool referencedByOthers(Context& c, const std::string& owner, const std::string& table);
void dropReferencingForeignKeys(Context& c, const std::string& owner, const std::string& table);
// A recycle bin name: BIN$ + 24 characters + ==$0.
std::string recycleBinName(Context& c);

}  // namespace tarvik::server::ddl
