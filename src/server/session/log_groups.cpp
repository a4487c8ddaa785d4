// The change log's groups: switching, archiving and reusing them (see
// log_groups.h).

#include "server/session/log_groups.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "server/api.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server {

namespace {

std::atomic<int64_t> gLogFileSize{52428800};

constexpr const char* kColumns =
    "SCN, CSCN, TIME, XUSN, XSLT, XSQN, SID, \"SERIAL#\", USERNAME, OPCODE, \"OBJ#\", SEG_OWNER, SEG_NAME, ROW_ID, "
    "SQL_REDO, SQL_UNDO";
constexpr int kColumnCount = 16;

[[noreturn]] void archiverError() {
  throw OraError(257, "archiver error. Connect internal only, until freed.");
}

// An archive file: the sequence's changes as the log held them, a pending
// transaction's with its COMMIT's SCN where it has committed since, and
// the sequence's bounds. Written beside its name and renamed into place,
// so a file of that name is always whole.
class ArchiveWriter {
 public:
  explicit ArchiveWriter(const std::string& name) : name_(name), part_(name + ".part") {
    std::remove(part_.c_str());
    if (sqlite3_open_v2(part_.c_str(), &arc_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      fail();
  }
  ~ArchiveWriter() {
    if (arc_) sqlite3_close(arc_);
    if (!done_) std::remove(part_.c_str());
  }
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  void write(sqlite3* db, const LogPosition& cur, const std::string& firstTime, int64_t next,
             const std::string& nextTime) {
    try {
      execSql(arc_, "PRAGMA journal_mode=OFF");
      execSql(arc_, std::string("CREATE TABLE \"SYS.REDO$\"(SCN INTEGER PRIMARY KEY, CSCN INTEGER NOT NULL, "
                                "TIME TEXT NOT NULL, XUSN INTEGER, XSLT INTEGER, XSQN INTEGER, SID INTEGER, "
                                "\"SERIAL#\" INTEGER, USERNAME TEXT, OPCODE INTEGER NOT NULL, \"OBJ#\" INTEGER, "
                                "SEG_OWNER TEXT, SEG_NAME TEXT, ROW_ID TEXT, SQL_REDO TEXT, SQL_UNDO TEXT)"));
      execSql(arc_, "CREATE TABLE LOG(\"SEQUENCE#\" INTEGER, \"FIRST_CHANGE#\" INTEGER, FIRST_TIME TEXT, "
                    "\"NEXT_CHANGE#\" INTEGER, NEXT_TIME TEXT)");
      execSql(arc_, "BEGIN");
      copyChanges(db, cur.firstChange, next);
      Stmt log(arc_, "INSERT INTO LOG VALUES(?1, ?2, ?3, ?4, ?5)", Stmt::Own{});
      log.bind(1, cur.sequence).bind(2, cur.firstChange).bind(3, firstTime).bind(4, next).bind(5, nextTime);
      log.run();
      execSql(arc_, "COMMIT");
    } catch (const std::exception&) {
      fail();
    }
    if (sqlite3_close(arc_) != SQLITE_OK) fail();
    arc_ = nullptr;
    std::error_code ec;
    std::filesystem::rename(part_, name_, ec);
    if (ec) fail();
    done_ = true;
  }

 private:
  [[noreturn]] void fail() {
    if (arc_) sqlite3_close(arc_);
    arc_ = nullptr;
    archiverError();
  }

  void copyChanges(sqlite3* db, int64_t first, int64_t next) {
    Stmt ins(arc_, std::string("INSERT INTO \"SYS.REDO$\"(") + kColumns + ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                   "?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)", Stmt::Own{});
    Stmt sel(db, "SELECT SCN, CASE WHEN r.CSCN = 0 THEN coalesce((SELECT p.CSCN FROM \"SYS.REDOTX$\" p "
                 "WHERE p.XSQN = r.XSQN AND p.CSCN > 0), 0) ELSE r.CSCN END, TIME, XUSN, XSLT, XSQN, SID, "
                 "\"SERIAL#\", USERNAME, OPCODE, \"OBJ#\", SEG_OWNER, SEG_NAME, ROW_ID, SQL_REDO, SQL_UNDO "
                 "FROM \"SYS.REDO$\" r WHERE SCN >= ?1 AND SCN < ?2");
    sel.bind(1, first).bind(2, next);
    while (sel.step()) {
      ins.reset();
      for (int k = 0; k < kColumnCount; ++k) sqlite3_bind_value(ins.raw(), k + 1, sqlite3_column_value(sel.raw(), k));
      ins.run();
    }
  }

  std::string name_, part_;
  sqlite3* arc_ = nullptr;
  bool done_ = false;
};

}  // namespace

int64_t logFileSize() { return gLogFileSize; }
void setLogFileSize(int64_t bytes) { gLogFileSize = bytes; }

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

int64_t topScn(sqlite3* db) {
  Stmt s(db, "SELECT max(SCN, CSCN) FROM \"SYS.REDO$\" ORDER BY SCN DESC LIMIT 1");
  return s.step() ? s.getInt(0) : 0;
}

void addLogBytes(sqlite3* db, int64_t sequence, int64_t bytes) {
  Stmt s(db, "UPDATE \"SYS.LOGSEQ$\" SET BYTES = BYTES + ?1 WHERE \"SEQUENCE#\" = ?2");
  s.bind(1, bytes).bind(2, sequence);
  s.run();
}

void switchLog(sqlite3* db, const std::string& folder, const LogPosition& cur, int64_t next) {
  const std::string now = nowText();
  if (archiveLogMode(db)) {
    Stmt first(db, "SELECT FIRST_TIME FROM \"SYS.LOGSEQ$\" WHERE \"SEQUENCE#\" = ?1");
    first.bind(1, cur.sequence);
    const std::string firstTime = first.step() ? first.getText(0) : now;
    ArchiveWriter(archiveLogName(folder, cur.sequence)).write(db, cur, firstTime, next, now);
    // a transaction still in flight keeps its outcome for the archive's readers
    Stmt keep(db, "UPDATE \"SYS.REDOTX$\" SET ARCH = 1 WHERE CSCN IS NULL AND XSQN < ?1");
    keep.bind(1, next);
    keep.run();
  }
  Stmt end(db, "UPDATE \"SYS.LOGSEQ$\" SET \"NEXT_CHANGE#\" = ?1, NEXT_TIME = ?2, ARCHIVED = ?3 "
               "WHERE \"SEQUENCE#\" = ?4");
  end.bind(1, next).bind(2, now).bind(3, int64_t(archiveLogMode(db) ? 1 : 0)).bind(4, cur.sequence);
  end.run();
  Stmt start(db, "INSERT INTO \"SYS.LOGSEQ$\"(\"SEQUENCE#\", \"GROUP#\", \"FIRST_CHANGE#\", FIRST_TIME) "
                 "VALUES(?1, ?2, ?3, ?4)");
  start.bind(1, cur.sequence + 1).bind(2, cur.sequence % kLogGroups + 1).bind(3, next).bind(4, now);
  start.run();
  // The group taken over held the sequence before the two still online:
  // its changes (and any older ones) leave the database file.
  Stmt kept(db, "SELECT \"FIRST_CHANGE#\" FROM \"SYS.LOGSEQ$\" WHERE \"SEQUENCE#\" = ?1");
  kept.bind(1, cur.sequence - 1);
  if (!kept.step()) return;
  const int64_t oldest = kept.getInt(0);
  Stmt drop(db, "DELETE FROM \"SYS.REDO$\" WHERE SCN < ?1");
  drop.bind(1, oldest);
  drop.run();
  Stmt ended(db, "DELETE FROM \"SYS.REDOTX$\" WHERE ARCH = 0 AND CSCN IS NOT NULL AND CSCN < ?1");
  ended.bind(1, oldest);
  ended.run();
}

bool archiveLogMode(sqlite3* db) {
  Stmt s(db, "SELECT VALUE$ FROM \"SYS.PROPS$\" WHERE NAME = 'LOG_MODE'");
  return !s.step() || s.getText(0) != "NOARCHIVELOG";
}

void setArchiveLogMode(sqlite3* db, bool on) {
  Stmt del(db, "DELETE FROM \"SYS.PROPS$\" WHERE NAME = 'LOG_MODE'");
  del.run();
  Stmt ins(db, "INSERT INTO \"SYS.PROPS$\"(NAME, VALUE$) VALUES('LOG_MODE', ?1)");
  ins.bind(1, on ? "ARCHIVELOG" : "NOARCHIVELOG");
  ins.run();
}

std::string logFolderOf(const std::string& dbPath) {
  const size_t slash = dbPath.find_last_of('/');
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
  Stmt changes(db, "DELETE FROM \"SYS.REDO$\" WHERE SCN > ?1 AND XSQN = ?1 AND CSCN = 0");
  changes.bind(1, xsqn);
  changes.run();
  // an archive holding some of them keeps the outcome: rolled back
  Stmt gone(db, "DELETE FROM \"SYS.REDOTX$\" WHERE XSQN = ?1 AND ARCH = 0");
  gone.bind(1, xsqn);
  gone.run();
  Stmt undone(db, "UPDATE \"SYS.REDOTX$\" SET CSCN = -1 WHERE XSQN = ?1");
  undone.bind(1, xsqn);
  undone.run();
}

void forgetPendingChangesOf(sqlite3* db, int64_t sid, int64_t serial) {
  std::vector<int64_t> pending;
  {
    Stmt s(db, "SELECT XSQN FROM \"SYS.REDOTX$\" WHERE SID = ?1 AND \"SERIAL#\" = ?2 AND CSCN IS NULL");
    s.bind(1, sid).bind(2, serial);
    while (s.step()) pending.push_back(s.getInt(0));
  }
  for (int64_t x : pending) forgetPendingChanges(db, x);
}

}  // namespace tarvik::server
