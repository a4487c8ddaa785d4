#pragma once
// Large objects in the embedded server: CLOB and BLOB values stored whole
// in their columns (SQLite keeps large values in overflow pages and reads
// them as they are asked for), empty LOBs distinct from NULL, BFILEs as
// locators to files in the folders that directory objects name, and the
// DBMS_LOB functions usable in SQL.
//
// An empty LOB (EMPTY_CLOB(), EMPTY_BLOB()) is a zero-length BLOB in its
// column: not NULL, length 0. A BFILE is the text
// "bfilename('DIRECTORY', 'file name')" (quotes doubled inside), the form
// it crosses the server's interface in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/engine/hooks.h"

struct sqlite3;

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::lobs {

// EMPTY_LOB(), BFILENAME and the DBMS_LOB functions, on every connection.
void registerFunctions(sqlite3* db);

// DBMS_LOB.GETLENGTH, SUBSTR, INSTR, COMPARE and FILEEXISTS in SQL.
std::optional<FunctionBinding> resolveFunction(ServerSession& s, const std::vector<std::string>& names,
                                               const std::vector<std::string>& argNames);

struct BFileLocator {
  std::string directory;
  std::string fileName;
};
std::string formatLocator(const BFileLocator& l);
std::optional<BFileLocator> parseLocator(std::string_view text);

// The folder of a directory object that `user` may read: ORA-22285 when
// the directory does not exist or the user holds no READ on it. A
// relative path lies under the Oracle home.
std::string directoryFolder(sqlite3* db, const std::string& user, const std::string& directory);

// A BFILE's bytes from `offset` (1-based), at most `amount` (all when
// negative): ORA-22288 when the file cannot be read.
std::string readBFile(sqlite3* db, const std::string& user, const BFileLocator& l, int64_t offset = 1,
                      int64_t amount = -1);
// Its size in bytes; ORA-22288 when the file does not exist.
int64_t bfileLength(sqlite3* db, const std::string& user, const BFileLocator& l);
bool bfileExists(sqlite3* db, const std::string& user, const BFileLocator& l);

}  // namespace tarvik::server::lobs
