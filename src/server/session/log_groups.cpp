// The change log's groups: switching and reusing them (see log_groups.h).

#include "server/session/log_groups.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "server/api.h"
#include "server/engine/sqlite_util.h"
#include "server/session/log_archiver.h"

namespace tarvik::server {

namespace {

// Keeps the change log in a ring of group tables steered by the rows of SYS.LOGSEQ$: the highest
// sequence number is the current one, and that number alone decides its table. A switch closes the
// current row, lets the archiver's code save whatever the next table still holds, then opens the
// new row and empties the table, all in the caller's transaction. SYS.REDOTX$ holds the outcomes
// of transactions, pruned at a switch and when pending changes are forgotten. The rest builds the
// SQL and file names these steps share.
std::atomic<int64_t> gLogFileSize{52428800};

// The group's changes leave the database file: its table emptied whole, no
// row by row (SQLite's truncation), its pages freed. Secure delete would
// zero each freed page and write it again (a full group: 50 MB); the next
// changes take those pages over at once, so the log's own are left as
// they are.
void emptyGroup(sqlite3* db, int group) {
  Stmt was(db, "PRAGMA secure_delete");
  const int64_t kept = was.step() ? was.getInt(0) : 1;
  was.reset();
  Stmt(db, "PRAGMA secure_delete = FAST").run();
  struct Restore {
    sqlite3* db;
    int64_t kept;
    ~Restore() {
      char sql[48];
      std::snprintf(sql, sizeof sql, "PRAGMA secure_delete = %lld", static_cast<long long>(kept));
      sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }
  } restore{db, kept};
  // There must be no WHERE here: with one, SQLite would delete row by row.
  Stmt(db, "DELETE FROM " + logGroupTable(group)).run();
}

}  // namespace

int64_t logFileSize() { return gLogFileSize; }
void setLogFileSize(int64_t bytes) { gLogFileSize = bytes; }

// With no row in SYS.LOGSEQ$ the defaults of LogPosition stand: sequence 1, starting at change 1,
// with 0 bytes.
LogPosition currentLog(sqlite3* db) {
  Stmt s(db, "SELECT \"SEQUENCE#\", \"FIRST_CHANGE#\", BYTES FROM \"SYS.LOGSEQ$\" ORDER BY \"SEQUENCE#\" DESC LIMIT 1");
  LogPosition p;
  if (s.step()) {
    p.sequence = s.getInt(0);
    p.firstChange = s.getInt(1);
    p.bytes = s.getInt(2);
  }
  return p;
}

// SCN is the rowid, so ranges and the newest row are found without another index. CSCN 0 marks a
// change whose transaction is pending.
const char* const kChangeColumns =
    "(SCN INTEGER PRIMARY KEY, CSCN INTEGER NOT NULL, TIME TEXT NOT NULL, XUSN INTEGER, XSLT INTEGER, XSQN INTEGER, "
    "SID INTEGER, \"SERIAL#\" INTEGER, USERNAME TEXT, OPCODE INTEGER NOT NULL, \"OBJ#\" INTEGER, SEG_OWNER TEXT, "
    "SEG_NAME TEXT, ROW_ID TEXT, SQL_REDO TEXT, SQL_UNDO TEXT, CHANGES INTEGER, IMAGE BLOB)";

namespace {

// The columns of a change spelt as its texts, all a table had before images.
constexpr const char* kTextColumns =
    "SCN, CSCN, TIME, XUSN, XSLT, XSQN, SID, \"SERIAL#\", USERNAME, OPCODE, \"OBJ#\", SEG_OWNER, SEG_NAME, ROW_ID, "
    "SQL_REDO, SQL_UNDO";

}  // namespace

std::vector<std::string> logTablesMade(bool moving) {
  std::vector<std::string> out;
  std::string all;
  for (int g = 1; g <= kLogGroups; ++g) {
    const std::string table = logGroupTable(g);
    out.push_back("CREATE TABLE " + table + kChangeColumns);
    // Each group receives the range of its latest sequence; the open one has a null NEXT_CHANGE#
    // and so no upper bound. Changes outside these ranges go with the old table.
    if (moving)
      out.push_back("INSERT INTO " + table + "(" + kTextColumns + ") SELECT " + kTextColumns +
                    " FROM \"SYS.REDO$\" r, (SELECT \"FIRST_CHANGE#\" f, "
                    "\"NEXT_CHANGE#\" n FROM \"SYS.LOGSEQ$\" WHERE \"GROUP#\" = " + std::to_string(g) +
                    " ORDER BY \"SEQUENCE#\" DESC LIMIT 1) s WHERE r.SCN >= s.f AND (s.n IS NULL OR r.SCN < s.n)");
    all += std::string(g > 1 ? " UNION ALL " : "") + "SELECT * FROM " + table;
  }
  // Dropped after the copies have read it and before the view takes its name.
  if (moving) out.push_back("DROP TABLE \"SYS.REDO$\"");
  // the log's changes, whichever group holds them
  out.push_back("CREATE VIEW \"SYS.REDO$\" AS " + all);
  return out;
}

// New columns are appended, which matches their place at the end of kChangeColumns; rows already
// there get nulls, and LOG_LAST_SCN counts such a row as one change.
std::vector<std::string> logImagesAdded() {
  std::vector<std::string> out;
  for (int g = 1; g <= kLogGroups; ++g) {
    out.push_back("ALTER TABLE " + logGroupTable(g) + " ADD COLUMN CHANGES INTEGER");
    out.push_back("ALTER TABLE " + logGroupTable(g) + " ADD COLUMN IMAGE BLOB");
  }
  return out;
}

std::string logGroupTable(int group) { return "\"SYS.REDO" + std::to_string(group) + "$\""; }

// `where` is repeated for each group, so a parameter in it should be numbered (?1) to be bound
// once. The inner SELECTs are wrapped because SQLite takes no ORDER BY or LIMIT on a single member
// of a UNION ALL.
std::string newestChangeQuery(const std::string& columns, const std::string& where) {
  std::string each;
  for (int g = 1; g <= kLogGroups; ++g)
    each += std::string(g > 1 ? " UNION ALL " : "") + "SELECT * FROM (SELECT * FROM " + logGroupTable(g) + " WHERE " +
            where + " ORDER BY SCN DESC LIMIT 1)";
  return "SELECT " + columns + " FROM (" + each + ") ORDER BY SCN DESC LIMIT 1";
}

// A row at SCN 10 with 5 changes ends at 14; if its CSCN is 15, the result is 15. An empty log
// gives 0.
int64_t topScn(sqlite3* db) {
  static const std::string query = newestChangeQuery("max(" LOG_LAST_SCN ", CSCN)", "1");
  Stmt s(db, query);
  return s.step() ? s.getInt(0) : 0;
}

void addLogBytes(sqlite3* db, int64_t sequence, int64_t bytes) {
  Stmt s(db, "UPDATE \"SYS.LOGSEQ$\" SET BYTES = BYTES + ?1 WHERE \"SEQUENCE#\" = ?2");
  s.bind(1, bytes).bind(2, sequence);
  s.run();
}

void switchLog(sqlite3* db, const std::string& folder, const LogPosition& cur, int64_t next) {
  const std::string now = nowText();
  const bool archiving = archiveLogMode(db);
  Stmt end(db, "UPDATE \"SYS.LOGSEQ$\" SET \"NEXT_CHANGE#\" = ?1, NEXT_TIME = ?2, ARCHIVED = ?3 "
               "WHERE \"SEQUENCE#\" = ?4");
  end.bind(1, next).bind(2, now).bind(3, int64_t(archiving ? kAwaitingArchive : kNotArchived)).bind(4, cur.sequence);
  end.run();
  // the group taken over held the sequence before the two still online
  const int64_t reused = cur.sequence + 1 - kLogGroups;
  // Leaving sequence 5 reuses the group of 3, while leaving 2 gives 0: that group has held nothing
  // yet. This must precede emptyGroup, as the archive is copied from the table, and a throw here
  // leaves the table untouched.
  if (reused >= 1) archiveBeforeReuse(db, folder, reused);
  Stmt start(db, "INSERT INTO \"SYS.LOGSEQ$\"(\"SEQUENCE#\", \"GROUP#\", \"FIRST_CHANGE#\", FIRST_TIME) "
                 "VALUES(?1, ?2, ?3, ?4)");
  // The new sequence starts at the very SCN where the old one ends, exclusive there and inclusive
  // here, so no change falls between them.
  start.bind(1, cur.sequence + 1).bind(2, int64_t(logGroupOf(cur.sequence + 1))).bind(3, next).bind(4, now);
  start.run();
  // Only noted: the archiver reads through its own connection and cannot see the awaiting row
  // before the commit.
  if (archiving) noteLogSwitched(db);
  emptyGroup(db, logGroupOf(cur.sequence + 1));
  // After leaving 5 the groups hold 4, 5 and 6, so outcomes committed before the first change of 4
  // are dropped. Pending ones (null CSCN) and those an archive needs (ARCH 1) stay.
  Stmt kept(db, "SELECT \"FIRST_CHANGE#\" FROM \"SYS.LOGSEQ$\" WHERE \"SEQUENCE#\" = ?1");
  kept.bind(1, cur.sequence - 1);
  if (!kept.step()) return;
  Stmt ended(db, "DELETE FROM \"SYS.REDOTX$\" WHERE ARCH = 0 AND CSCN IS NOT NULL AND CSCN < ?1");
  ended.bind(1, kept.getInt(0));
  ended.run();
}

// A missing row, or any value but NOARCHIVELOG, counts as ARCHIVELOG.
bool archiveLogMode(sqlite3* db) {
  Stmt s(db, "SELECT VALUE$ FROM \"SYS.PROPS$\" WHERE NAME = 'LOG_MODE'");
  return !s.step() || s.getText(0) != "NOARCHIVELOG";
}

// Both statements belong in one transaction: between them the row is missing, which reads as
// ARCHIVELOG.
void setArchiveLogMode(sqlite3* db, bool on) {
  Stmt del(db, "DELETE FROM \"SYS.PROPS$\" WHERE NAME = 'LOG_MODE'");
  del.run();
  Stmt ins(db, "INSERT INTO \"SYS.PROPS$\"(NAME, VALUE$) VALUES('LOG_MODE', ?1)");
  ins.bind(1, on ? "ARCHIVELOG" : "NOARCHIVELOG");
  ins.run();
}

std::string logFolderOf(const std::string& dbPath) {
  const size_t slash = dbPath.find_last_of('/');
  // "/data/x.db" gives "/data/"; a bare "x.db" gives an empty folder, so log names stay relative.
  return slash == std::string::npos ? std::string() : dbPath.substr(0, slash + 1);
}

std::string logFolderOf(sqlite3* db) {
  const char* path = sqlite3_db_filename(db, "main");
  return logFolderOf(std::string(path ? path : ""));
}

std::string logMemberName(const std::string& folder, int group, char member) {
  return folder + "redo0" + std::to_string(group) + member + ".log";
}

std::string archiveLogName(const std::string& folder, int64_t sequence) {
  return folder + "arch_1_" + std::to_string(sequence) + ".arc";
}

void forgetPendingChanges(sqlite3* db, int64_t xsqn) {
  for (int g = 1; g <= kLogGroups; ++g) {
    // Every group is searched, since a switch may have split the transaction. The bound on SCN
    // lets SQLite skip older rows and relies on a transaction's changes having SCNs above its
    // XSQN; CSCN = 0 spares committed changes.
    Stmt changes(db, "DELETE FROM " + logGroupTable(g) + " WHERE SCN > ?1 AND XSQN = ?1 AND CSCN = 0");
    changes.bind(1, xsqn);
    changes.run();
  }
  // an archive holding some of them keeps the outcome: rolled back
  Stmt gone(db, "DELETE FROM \"SYS.REDOTX$\" WHERE XSQN = ?1 AND ARCH = 0");
  gone.bind(1, xsqn);
  gone.run();
  // Only a row with ARCH 1 is left to update. The -1 is neither null, so no longer pending, nor
  // above 0, so never taken for a commit.
  Stmt undone(db, "UPDATE \"SYS.REDOTX$\" SET CSCN = -1 WHERE XSQN = ?1");
  undone.bind(1, xsqn);
  undone.run();
}

void forgetPendingChangesOf(sqlite3* db, int64_t sid, int64_t serial) {
  // Gathered first, so that the SELECT is finished before forgetPendingChanges deletes from the
  // table it reads.
  std::vector<int64_t> pending;
  {
    Stmt s(db, "SELECT XSQN FROM \"SYS.REDOTX$\" WHERE SID = ?1 AND \"SERIAL#\" = ?2 AND CSCN IS NULL");
    s.bind(1, sid).bind(2, serial);
    while (s.step()) pending.push_back(s.getInt(0));
  }
  for (int64_t x : pending) forgetPendingChanges(db, x);
}

}  // namespace tarvik::server
