// The change log's archives and the archiver (see log_archiver.h).

#include "server/session/log_archiver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "server/api.h"
#include "server/engine/sqlite_util.h"
#include "server/session/log_groups.h"

namespace tarvik::server {

namespace {

[[noreturn]] void archiverError() { throw OraError(257, "archiver error. Connect internal only, until freed."); }

std::mutex gHookMutex;
std::function<void(int64_t)> gHolding, gWaiting;

void runHook(const std::function<void(int64_t)>& hook, int64_t sequence) {
  std::function<void(int64_t)> h;
  {
    std::lock_guard<std::mutex> g(gHookMutex);
    h = hook;
  }
  if (h) h(sequence);
}

// The connections whose write transaction switched the log (one may
// commit on another thread than the one that wrote: a held transaction).
std::mutex gSwitchedMutex;
std::vector<sqlite3*> gSwitched;
std::atomic<bool> gAnySwitched{false};

// The lock of a sequence's archive: an exclusive flock on its .part file,
// whose inode is checked to be the one the path names (a holder renames or
// removes it before it lets go). At the end the file goes unless it was
// renamed into place.
class PartLock {
 public:
  PartLock(std::string path, bool wait, int64_t sequence) : path_(std::move(path)) {
    for (;;) {
      fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd_ < 0) archiverError();
      if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK || !wait) {
          close();
          if (error != EWOULDBLOCK) archiverError();
          return;
        }
        runHook(gWaiting, sequence);
        int rc;
        while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
          close();
          archiverError();
        }
      }
      struct stat held {}, named {};
      if (::fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
          held.st_dev == named.st_dev)
        return;
      close();  // renamed or removed meanwhile: a new file
    }
  }
  ~PartLock() {
    if (fd_ < 0) return;
    if (!moved_) ::unlink(path_.c_str());
    close();
  }
  PartLock(const PartLock&) = delete;
  PartLock& operator=(const PartLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // An empty file for the archive's database.
  void empty() {
    if (::ftruncate(fd_, 0) != 0) archiverError();
  }
  // Renamed into place: no longer the .part file.
  void moveTo(const std::string& name) {
    std::error_code ec;
    std::filesystem::rename(path_, name, ec);
    if (ec) archiverError();
    moved_ = true;
  }

 private:
  void close() {
    ::close(fd_);
    fd_ = -1;
  }
  std::string path_;
  int fd_ = -1;
  bool moved_ = false;
};

// A sequence's row of SYS.LOGSEQ$.
struct Sequence {
  int64_t number = 0, first = 0, next = 0;
  std::string firstTime, nextTime;
  int64_t archived = 0;
};

std::optional<Sequence> sequenceOf(sqlite3* db, int64_t number) {
  Stmt s(db, "SELECT \"FIRST_CHANGE#\", FIRST_TIME, \"NEXT_CHANGE#\", NEXT_TIME, ARCHIVED FROM \"SYS.LOGSEQ$\" "
             "WHERE \"SEQUENCE#\" = ?1");
  s.bind(1, number);
  if (!s.step()) return std::nullopt;
  return Sequence{number, s.getInt(0), s.getInt(2), s.getText(1), s.getText(3), s.getInt(4)};
}

constexpr const char* kColumns =
    "SCN, CSCN, TIME, XUSN, XSLT, XSQN, SID, \"SERIAL#\", USERNAME, OPCODE, \"OBJ#\", SEG_OWNER, SEG_NAME, ROW_ID, "
    "SQL_REDO, SQL_UNDO, CHANGES, IMAGE";
constexpr int kColumnCount = 18;

// An archive file: the sequence's changes as the log held them (a pending
// transaction's with its COMMIT's SCN where it has committed since), its
// bounds, and the transactions still pending in it, whose outcome the
// database keeps for the archive's readers.
class ArchiveWriter {
 public:
  explicit ArchiveWriter(const std::string& file) {
    if (sqlite3_open_v2(file.c_str(), &arc_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail();
  }
  ~ArchiveWriter() {
    if (arc_) sqlite3_close(arc_);
  }
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // `stop`: given up when it is set.
  std::vector<int64_t> write(sqlite3* db, const Sequence& s, const std::atomic<bool>* stop) {
    std::set<int64_t> pending;
    try {
      execSql(arc_, "PRAGMA journal_mode=OFF");
      execSql(arc_, std::string("CREATE TABLE \"SYS.REDO$\"") + kChangeColumns);
      execSql(arc_, "CREATE TABLE LOG(\"SEQUENCE#\" INTEGER, \"FIRST_CHANGE#\" INTEGER, FIRST_TIME TEXT, "
                    "\"NEXT_CHANGE#\" INTEGER, NEXT_TIME TEXT)");
      execSql(arc_, "CREATE TABLE PENDING(XSQN INTEGER PRIMARY KEY)");
      execSql(arc_, "BEGIN");
      copyChanges(db, s, pending, stop);
      Stmt log(arc_, "INSERT INTO LOG VALUES(?1, ?2, ?3, ?4, ?5)", Stmt::Own{});
      log.bind(1, s.number).bind(2, s.first).bind(3, s.firstTime).bind(4, s.next).bind(5, s.nextTime);
      log.run();
      Stmt keep(arc_, "INSERT INTO PENDING VALUES(?1)", Stmt::Own{});
      for (int64_t x : pending) {
        keep.reset();
        keep.bind(1, x).run();
      }
      execSql(arc_, "COMMIT");
    } catch (const std::exception&) {
      fail();
    }
    if (sqlite3_close(arc_) != SQLITE_OK) fail();
    arc_ = nullptr;
    return {pending.begin(), pending.end()};
  }

 private:
  [[noreturn]] void fail() {
    if (arc_) sqlite3_close(arc_);
    arc_ = nullptr;
    archiverError();
  }

  // Read a batch at a time: outside a transaction of the caller's (the
  // archiver's own thread) each batch is a short read of its own, since a
  // read held for the whole group would keep checkpoints from emptying the
  // WAL while others commit, and it would grow by gigabytes. A full
  // sequence's changes stay as they are until it is archived; a pending
  // transaction's outcome is read from SYS.REDOTX$ by the archive's readers.
  void copyChanges(sqlite3* db, const Sequence& s, std::set<int64_t>& pending, const std::atomic<bool>* stop) {
    constexpr int64_t kBatch = 1024;
    Stmt ins(arc_, std::string("INSERT INTO \"SYS.REDO$\"(") + kColumns + ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                   "?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)", Stmt::Own{});
    Stmt sel(db, "SELECT SCN, CASE WHEN r.CSCN = 0 THEN coalesce((SELECT p.CSCN FROM \"SYS.REDOTX$\" p "
                 "WHERE p.XSQN = r.XSQN AND p.CSCN > 0), 0) ELSE r.CSCN END, TIME, XUSN, XSLT, XSQN, SID, "
                 "\"SERIAL#\", USERNAME, OPCODE, \"OBJ#\", SEG_OWNER, SEG_NAME, ROW_ID, SQL_REDO, SQL_UNDO, CHANGES, IMAGE FROM " +
                     logGroupTable(logGroupOf(s.number)) + " r WHERE SCN >= ?1 AND SCN < ?2 ORDER BY SCN LIMIT ?3");
    for (int64_t from = s.first, n = 0;;) {
      sel.reset();
      sel.bind(1, from).bind(2, s.next).bind(3, kBatch);
      int64_t rows = 0;
      for (; sel.step(); ++rows, ++n) {
        if (stop && n % 256 == 0 && stop->load()) fail();
        if (sel.getInt(1) == 0) pending.insert(sel.getInt(5));
        from = sel.getInt(0) + 1;
        ins.reset();
        for (int k = 0; k < kColumnCount; ++k) sqlite3_bind_value(ins.raw(), k + 1, sqlite3_column_value(sel.raw(), k));
        ins.run();
      }
      if (rows < kBatch) return;
    }
  }

  sqlite3* arc_ = nullptr;
};

// The pending transactions of a whole archive already in place whose
// sequence and bounds are `s`'s; none when there is no such file.
std::optional<std::vector<int64_t>> matchingArchive(const std::string& name, const Sequence& s) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) return std::nullopt;
  sqlite3* arc = nullptr;
  std::optional<std::vector<int64_t>> out;
  if (sqlite3_open_v2(name.c_str(), &arc, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    try {
      Stmt log(arc, "SELECT \"SEQUENCE#\", \"FIRST_CHANGE#\", FIRST_TIME, \"NEXT_CHANGE#\", NEXT_TIME FROM LOG",
               Stmt::Own{});
      if (log.step() && log.getInt(0) == s.number && log.getInt(1) == s.first && log.getText(2) == s.firstTime &&
          log.getInt(3) == s.next && log.getText(4) == s.nextTime) {
        Stmt pending(arc, "SELECT XSQN FROM PENDING", Stmt::Own{});
        std::vector<int64_t> xs;
        while (pending.step()) xs.push_back(pending.getInt(0));
        out = std::move(xs);
      }
    } catch (const std::exception&) {
      out.reset();  // not an archive of ours: written again
    }
  }
  sqlite3_close(arc);
  return out;
}

enum class State { Busy, NotAwaiting, Ready };
struct Outcome {
  State state = State::Busy;
  std::vector<int64_t> pending;
};

// The sequence's archive in place, under its lock: found whole, or written
// from `db` (its changes read in the caller's transaction). `wait`: for
// another writer's lock, else Busy. `archiver`: the archiver's thread, which
// runs the test hook holding it and gives up when `archiver` is set.
Outcome archiveFile(sqlite3* db, const std::string& folder, int64_t number, bool wait,
                    const std::atomic<bool>* archiver = nullptr) {
  const std::string name = archiveLogName(folder, number);
  PartLock lock(name + ".part", wait, number);
  if (!lock.held()) return {};
  const std::optional<Sequence> s = sequenceOf(db, number);
  if (!s || s->archived != kAwaitingArchive) return {State::NotAwaiting, {}};
  if (auto pending = matchingArchive(name, *s)) return {State::Ready, std::move(*pending)};
  if (archiver) runHook(gHolding, number);
  lock.empty();
  Outcome out{State::Ready, ArchiveWriter(lock.path()).write(db, *s, archiver)};
  lock.moveTo(name);
  return out;
}

// Inside the caller's write transaction.
void markArchived(sqlite3* db, int64_t number, const std::vector<int64_t>& pending) {
  Stmt mark(db, "UPDATE \"SYS.LOGSEQ$\" SET ARCHIVED = ?1 WHERE \"SEQUENCE#\" = ?2 AND ARCHIVED = ?3");
  mark.bind(1, int64_t(kArchived)).bind(2, number).bind(3, int64_t(kAwaitingArchive));
  mark.run();
  if (sqlite3_changes(db) == 0) return;
  Stmt keep(db, "UPDATE \"SYS.REDOTX$\" SET ARCH = 1 WHERE XSQN = ?1");
  for (int64_t x : pending) {
    keep.reset();
    keep.bind(1, x).run();
  }
}

std::vector<int64_t> awaitingSequences(sqlite3* db) {
  Stmt s(db, "SELECT \"SEQUENCE#\" FROM \"SYS.LOGSEQ$\" WHERE ARCHIVED = ?1 ORDER BY \"SEQUENCE#\"");
  s.bind(1, int64_t(kAwaitingArchive));
  std::vector<int64_t> out;
  while (s.step()) out.push_back(s.getInt(0));
  return out;
}

// A transaction of the archiver's own connection, rolled back unless committed.
class Txn {
 public:
  Txn(sqlite3* db, const char* begin) : db_(db) { execSql(db_, begin); }
  ~Txn() {
    if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Txn(const Txn&) = delete;
  Txn& operator=(const Txn&) = delete;
  void commit() {
    execSql(db_, "COMMIT");
    open_ = false;
  }

 private:
  sqlite3* db_;
  bool open_ = true;
};

constexpr std::chrono::milliseconds kFirstRetry{200}, kLastRetry{10000};

}  // namespace

bool logsAwaitArchive(sqlite3* db) {
  Stmt s(db, "SELECT 1 FROM \"SYS.LOGSEQ$\" WHERE ARCHIVED = ?1 LIMIT 1");
  s.bind(1, int64_t(kAwaitingArchive));
  return s.step();
}

void archiveBeforeReuse(sqlite3* db, const std::string& folder, int64_t sequence) {
  const std::optional<Sequence> s = sequenceOf(db, sequence);
  if (!s || s->archived != kAwaitingArchive) return;
  Outcome out = archiveFile(db, folder, sequence, true);
  if (out.state == State::Ready) markArchived(db, sequence, out.pending);
}

void archiveAwaiting(sqlite3* db, const std::string& folder) {
  for (int64_t s : awaitingSequences(db)) archiveBeforeReuse(db, folder, s);
}

void noteLogSwitched(sqlite3* db) {
  std::lock_guard<std::mutex> g(gSwitchedMutex);
  if (std::find(gSwitched.begin(), gSwitched.end(), db) == gSwitched.end()) gSwitched.push_back(db);
  gAnySwitched = true;
}

bool takeLogSwitched(sqlite3* db) {
  // every commit asks: most without the mutex
  if (!gAnySwitched.load(std::memory_order_relaxed)) return false;
  std::lock_guard<std::mutex> g(gSwitchedMutex);
  const auto it = std::find(gSwitched.begin(), gSwitched.end(), db);
  if (it == gSwitched.end()) return false;
  gSwitched.erase(it);
  gAnySwitched = !gSwitched.empty();
  return true;
}

void setArchiveHooks(std::function<void(int64_t)> holding, std::function<void(int64_t)> waiting) {
  std::lock_guard<std::mutex> g(gHookMutex);
  gHolding = std::move(holding);
  gWaiting = std::move(waiting);
}

LogArchiver::LogArchiver(std::string databasePath) : path_(std::move(databasePath)), folder_(logFolderOf(path_)) {}

void LogArchiver::wake() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (stopping_) return;
    wanted_ = true;
    if (!thread_.joinable()) thread_ = std::thread(&LogArchiver::run, this);
  }
  changed_.notify_all();
}

void LogArchiver::stop() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> g(mutex_);
    stopping_ = true;
    thread = std::move(thread_);
  }
  changed_.notify_all();
  if (thread.joinable()) thread.join();
}

void LogArchiver::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  auto delay = kFirstRetry;
  bool retry = false;
  for (;;) {
    const auto due = [&] { return stopping_ || wanted_; };
    if (retry) changed_.wait_for(lock, delay, due);
    else changed_.wait(lock, due);
    if (stopping_) break;
    wanted_ = false;
    lock.unlock();
    if (!db_) {
      if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_busy_handler(db_, &LogArchiver::busy, this);
      } else {
        sqlite3_close(db_);
        db_ = nullptr;  // tried again later
      }
    }
    retry = !db_ || pass();
    lock.lock();
    delay = retry ? std::min(delay * 2, kLastRetry) : kFirstRetry;
  }
  lock.unlock();
  sqlite3_close(std::exchange(db_, nullptr));
}

// The write lock (for the mark) is asked for every millisecond up to 10 s,
// as the sessions ask, but no longer once the archiver is stopping.
int LogArchiver::busy(void* self, int tries) {
  if (static_cast<LogArchiver*>(self)->stopping_ || tries >= 10000) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

// A failure is not reported here: the sequence is tried again later, and
// the switch that needs its group fails with it (ORA-00257).
bool LogArchiver::pass() {
  std::vector<int64_t> awaiting;
  try {
    awaiting = awaitingSequences(db_);
  } catch (const std::exception&) {
    return true;
  }
  bool left = false;
  for (int64_t s : awaiting) {
    if (stopping_) return false;
    try {
      left = !archiveOne(s) || left;
    } catch (const std::exception&) {
      left = true;
    }
  }
  return left;
}

bool LogArchiver::archiveOne(int64_t sequence) {
  // no transaction around it: its changes are read a batch at a time
  const Outcome out = archiveFile(db_, folder_, sequence, false, &stopping_);
  if (out.state == State::Busy) return false;
  if (out.state == State::NotAwaiting) return true;
  Txn txn(db_, "BEGIN IMMEDIATE");
  markArchived(db_, sequence, out.pending);
  txn.commit();
  return true;
}

}  // namespace tarvik::server
