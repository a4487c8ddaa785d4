#pragma once
// The change log's online groups and its archives. The log is cut into
// sequences (SYS.LOGSEQ$); the current one fills one of three groups of a
// fixed size. When it is full (or at ALTER SYSTEM SWITCH LOGFILE) the log
// switches: in ARCHIVELOG mode the full sequence is first copied into a
// file of its own beside the database (arch_1_<sequence>.arc, which a DBA
// may delete), then the next group takes over and the changes it held
// before leave the database file, whose pages the next changes reuse. So
// the database file holds three groups of the log at most, archived or
// not.

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace tarvik::server {

inline constexpr int kLogGroups = 3;

// The bytes a group holds before the log switches (V$LOG.BYTES): a
// change counts its texts and a fixed part for its other columns.
int64_t logFileSize();
// Tests make the groups small.
void setLogFileSize(int64_t bytes);
inline constexpr int64_t kChangeOverhead = 100;

struct LogPosition {
  int64_t sequence = 1;
  int64_t firstChange = 1;
  int64_t bytes = 0;
};

// The current sequence.
LogPosition currentLog(sqlite3* db);
// The newest SCN taken: a change's own or the COMMIT it names.
int64_t topScn(sqlite3* db);
// Adds what was written to the sequence's size.
void addLogBytes(sqlite3* db, int64_t sequence, int64_t bytes);
// Inside the caller's write transaction: the current sequence ends before
// `next` (archived in ARCHIVELOG mode) and the next group starts there.
// ORA-00257 when the archive cannot be written.
void switchLog(sqlite3* db, const std::string& folder, const LogPosition& cur, int64_t next);

// V$DATABASE.LOG_MODE: ARCHIVELOG unless set otherwise.
bool archiveLogMode(sqlite3* db);
void setArchiveLogMode(sqlite3* db, bool on);

// The folder of a database file (with its slash), where its logs are named.
std::string logFolderOf(const std::string& dbPath);
// The same for the database `db` has open as main.
std::string logFolderOf(sqlite3* db);
std::string logMemberName(const std::string& folder, int group, char member);
std::string archiveLogName(const std::string& folder, int64_t sequence);

// A pending transaction's changes (a large INSERT's, written with its
// chunks before it commits) go again: its statement failed or its session
// died. Inside the caller's write transaction.
void forgetPendingChanges(sqlite3* db, int64_t xsqn);
// Those of every pending transaction of a session that died.
void forgetPendingChangesOf(sqlite3* db, int64_t sid, int64_t serial);

}  // namespace tarvik::server
