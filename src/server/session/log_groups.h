#pragma once
// The change log's online groups. The log is cut into sequences
// (SYS.LOGSEQ$); the current one fills one of three groups of a fixed size,
// each group's changes in a table of its own ("SYS.REDO1$" to "SYS.REDO3$";
// the view "SYS.REDO$" reads the three). When the group is full (or at ALTER
// SYSTEM SWITCH LOGFILE) the log switches: the next group takes over and
// the changes it held before leave the database file at once (its table
// emptied whole), their pages reused by the next changes. In ARCHIVELOG
// mode a full sequence awaits its archive (log_archiver.h), and its group
// is not taken over before it has one. So the database file holds three
// groups of the log at most.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::server {

inline constexpr int kLogGroups = 3;

// The bytes a group holds before the log switches (V$LOG.BYTES): a row
// counts its texts or image and a fixed part for its other columns.
int64_t logFileSize();
// Tests make the groups small.
void setLogFileSize(int64_t bytes);
inline constexpr int64_t kChangeOverhead = 100;

// The group a sequence fills, and the table of a group's changes (quoted).
inline int logGroupOf(int64_t sequence) { return static_cast<int>((sequence - 1) % kLogGroups) + 1; }
std::string logGroupTable(int group);

// The columns of a table of changes (a group's, an archive's). A row holds
// one change spelt as its texts, or a run of CHANGES changes from its SCN
// on as their IMAGE (change_image.h), at most kChangesPerImage of them:
// a row that holds an SCN starts at most that far before it.
extern const char* const kChangeColumns;
inline constexpr int64_t kChangesPerImage = 512;
// The SCN of a row's last change.
#define LOG_LAST_SCN "(SCN + coalesce(CHANGES, 1) - 1)"
// The statements that make the groups' tables and the view over them;
// `moving`: into a database made before them, whose changes were in one
// table "SYS.REDO$", the online sequences' changes moved into their groups.
std::vector<std::string> logTablesMade(bool moving);
// The same for groups' tables made before images: their new columns.
std::vector<std::string> logImagesAdded();

// A query of the newest change of the log that meets `where` (on SCN, CSCN,
// TIME...), selecting `columns` of it: the newest of each group's, each
// read backwards from its end.
std::string newestChangeQuery(const std::string& columns, const std::string& where);

// SYS.LOGSEQ$.ARCHIVED: a sequence switched in ARCHIVELOG mode awaits its
// archive until it is archived; the current one and those switched in
// NOARCHIVELOG mode are not archived.
inline constexpr int kNotArchived = 0, kArchived = 1, kAwaitingArchive = 2;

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
// `next` (awaiting its archive in ARCHIVELOG mode) and the next group starts
// there. When the sequence that group held still awaits its archive, the
// archive is written (or waited for) first: ORA-00257 when it cannot be.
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
