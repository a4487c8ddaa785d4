#pragma once
// What ties a tablespace to the rest of the database: its name (RENAME TO),
// the database's default permanent and temporary tablespaces, temporary
// tablespace groups, the users' tablespaces, and the data files on disk,
// which a tablespace dropped without its data files leaves behind.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "server/ddl/context.h"
#include "server/ddl/syntax.h"

namespace tarvik::server::ddl {

// ALTER TABLESPACE from RENAME TO to: every reference follows.
void renameTablespace(Context& c, const std::string& from, const std::string& to);

// ALTER DATABASE DEFAULT [TEMPORARY] TABLESPACE ts: the users of the old
// default move to the new one.
void setDatabaseDefault(Context& c, bool temporary, const std::string& ts);

// The database's default tablespaces, as DATABASE_PROPERTIES shows them.
std::string defaultPermanentTablespace(Context& c);
std::string defaultTemporaryTablespace(Context& c);

// DROP TABLESPACE of a default (ORA-12919, ORA-12906) or of a member of
// the default temporary group (ORA-10921).
void checkDropDefault(Context& c, const std::string& ts);

// A user's DEFAULT TABLESPACE (ORA-00959, ORA-12910) and TEMPORARY
// TABLESPACE, a temporary tablespace or a group (ORA-00959, ORA-10615).
void requireUserDefaultTablespace(Context& c, const std::string& ts);
void requireUserTemporaryTablespace(Context& c, const std::string& ts);

// TABLESPACE GROUP g (none: '') set on ts: a group shares the tablespaces'
// names (ORA-10918); the default group keeps a member (ORA-10919).
void checkGroupChange(Context& c, const std::string& ts, const std::optional<std::string>& group);

// A data file about to be made: ORA-01119 when the name is taken (on disk
// without REUSE, ORA-27038; by the database with REUSE, ORA-01537).
void checkNewFile(Context& c, const FileSpec& f);
// A data file made on disk, and one deleted from it.
void fileOnDisk(Context& c, const std::string& name, int64_t bytes);
void fileOffDisk(Context& c, const std::string& name);

// The data files of ts, ORA-00376 with ORA-01110 for the first offline one.
void requireFilesOnline(Context& c, const std::string& ts);

// A query of a table whose segment lies in an offline tablespace or data
// file: ORA-00376 with ORA-01110.
void refuseOfflineRead(sqlite3* db, int64_t tableId);

}  // namespace tarvik::server::ddl
