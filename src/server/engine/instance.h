#pragma once
// An open database: one SQLite file (WAL) shared by every session of this
// process; other processes open the same file with their own Instance.

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/engine/catalog.h"
#include "server/engine/session_registry.h"
#include "server/engine/shared_locks.h"

namespace tarvik::server {

class LogArchiver;
class ServerSession;

class Instance : public std::enable_shared_from_this<Instance> {
 public:
  // The database a service names in the Oracle home: <home>/oradata/<SERVICE>/.
  // Creates it from <home>/../scripts/<service>.sql when missing; ORA-12514
  // when neither exists.
  static std::shared_ptr<Instance> forService(const std::string& service);
  // A database file directly (tests, links); created empty (core catalog
  // and bootstrap steps) when `create` is set and the file is missing.
  static std::shared_ptr<Instance> openFile(const std::string& path, const std::string& dbName, bool create);

  ~Instance();

  const std::string& path() const { return path_; }
  const std::string& dbName() const { return dbName_; }
  const std::string& serviceName() const { return service_; }
  // Identifies this process's instance in the session registry, so a
  // restarted process with a recycled pid is not taken for the old one.
  const std::string& token() const { return token_; }

  // A new connection, configured (WAL, busy time-out, SQL functions).
  sqlite3* connect();

  // A connection for a new session. SQLite reads the whole schema at a
  // connection's first statement, which at tens of thousands of tables is
  // most of a logon; so the instance keeps a connection ready, opened and
  // read in the background, and hands it to the next session. A warm-up
  // under way is waited for (it is further along than a new connection).
  sqlite3* takeConnection();
  // A session's connection at its end: kept for the next session only when
  // it carries nothing of this one (see leftNothingBehind), else closed.
  void returnConnection(sqlite3* db);
  // How many connections wait for the next sessions now.
  size_t readyConnections();

  // The sessions of every process on this database and their statements.
  SessionRegistry& registry() { return *registry_; }
  // The locks of pending transactions, shared with the other processes.
  SharedLocks& locks() { return *locks_; }

  // The instance's own connection for row locks and sequence numbers:
  // writes that must not wait for, or disturb, a session's statement. Lock
  // adminMutex() while using it.
  sqlite3* admin();
  std::mutex& adminMutex() { return adminMutex_; }

  // Sequence numbers handed out from memory (CACHE n): the dictionary's
  // high-water mark moves once per n numbers. An entry is good while the
  // sequence's row still reads as `info` (ALTER SEQUENCE drops it).
  struct SequenceCache {
    SequenceInfo info;  // the row when the numbers were taken; lastNumber past them
    int64_t next = 0;
    int64_t left = 0;
  };
  std::mutex& sequenceMutex() { return sequenceMutex_; }
  std::map<int64_t, SequenceCache>& sequenceCaches() { return sequenceCaches_; }

  // Sessions of this process on this database, for cancel and kill.
  void addSession(ServerSession* s);
  void removeSession(ServerSession* s);
  ServerSession* findSession(int sid);
  // Cancels the running call of this process's session `sid`, if it lives:
  // under the lock that keeps a closing session from going meanwhile.
  void cancelSession(int sid);

  // A session's call left its transaction held for the next call (a DML
  // statement in a transaction): a held read pins the WAL, so the instance
  // ends it once the session idles past idleHold(). Called under the
  // session's call lock; false when it cannot be kept (the caller ends it).
  bool noteIdleHold(ServerSession* s) noexcept;

  // Removes the registry entries and row locks of sessions whose process
  // is gone.
  void cleanDeadSessions();
  // True when the session with this SID still lives.
  bool sessionAlive(int sid);

 private:
  Instance(std::string path, std::string dbName);
  void create(const std::string& script);
  void openRegistry(sqlite3* db);
  sqlite3* openConnection();
  void configure(sqlite3* db);
  // Stops the warm-up and checkpoint threads for good.
  void stopThreads();
  static void stopThreadsAtExit();
  static void startingThread();
  void warmConnections();
  // Wakes the warm-up thread for the next ready connection, starting it the
  // first time; poolMutex_ held.
  void askForWarmUp();
  static int walCommitted(void* instance, sqlite3* db, const char* schema, int frames);
  void checkpoints();
  void endIdleHolds();
  bool leftNothingBehind(sqlite3* db);
  std::string settingsOf(sqlite3* db);

  std::string path_;
  std::string dbName_;
  std::string service_;
  std::string token_;
  std::mutex mutex_;
  std::set<ServerSession*> sessions_;
  std::shared_ptr<SessionRegistry> registry_;
  std::shared_ptr<SharedLocks> locks_;
  // where this instance's connections note their waits for the write lock
  // (set once the lock file is open)
  std::atomic<SharedLocks*> lockWaitNotes_{nullptr};
  std::mutex adminMutex_;
  sqlite3* admin_ = nullptr;
  std::mutex sequenceMutex_;
  std::map<int64_t, SequenceCache> sequenceCaches_;

  // The ready connections; a warm-up thread opens the next one when the
  // database is opened and after a session takes the last.
  std::mutex poolMutex_;
  std::condition_variable poolChanged_;
  std::vector<sqlite3*> ready_;
  sqlite3* warming_ = nullptr;  // being read now: interrupted at the end
  bool warmWanted_ = false;
  bool warmUnderWay_ = false;
  bool stopping_ = false;
  std::thread warmer_;
  std::string settings_;  // a fresh connection's settings, which a returned one must still have

  // Checkpoints of the WAL run on a thread of their own: copying a large
  // commit's pages into the file and syncing it took the next statement to
  // commit (whichever session it was) hundreds of milliseconds.
  std::mutex checkpointMutex_;
  std::condition_variable checkpointChanged_;
  bool checkpointWanted_ = false;
  bool checkpointStopping_ = false;
  sqlite3* checkpointing_ = nullptr;  // interrupted at the end
  std::thread checkpointer_;

  // Archives the change log's full groups (session/log_archiver.h): woken
  // after a commit that switched the log, and at the opening when some
  // sequence still awaits its archive.
  std::unique_ptr<LogArchiver> archiver_;
  void wakeArchiver();

  // Sessions idle with a held transaction, each with the time its call
  // ended; a thread ends the holds past idleHold().
  std::mutex holdsMutex_;
  std::condition_variable holdsChanged_;
  std::vector<std::pair<ServerSession*, std::chrono::steady_clock::time_point>> holds_;
  bool holdsStopping_ = false;
  std::thread holdEnder_;
};

// Configures a connection the way every server connection is configured.
void configureConnection(sqlite3* db);
// Waits for another connection's lock up to 10 s, asking every
// millisecond; each try is noted in the lock file `notes` points to, when set.
void waitForLocks(sqlite3* db, std::atomic<SharedLocks*>* notes = nullptr);

// Time a DML waits for another session's row lock before ORA-00054.
void setLockWaitTimeout(int milliseconds);
int lockWaitTimeout();
// Rows per chunk of a large autocommit INSERT, written in short write
// transactions of this many rows each (0: in one transaction; tests make it
// small).
void setChunkRows(int64_t rows);
int64_t chunkRows();
// The length of a minute of the profiles' IDLE_TIME and CONNECT_TIME (tests
// shorten it).
void setResourceMinute(int milliseconds);
int resourceMinute();
// How long a session may idle between calls with its transaction held (5 ms;
// tests lengthen it).
void setIdleHold(int milliseconds);
std::chrono::milliseconds idleHold();

// Installs the dictionary/DDL/PL/SQL extensions once per process.
void installExtensions();

// The SQL functions of the engine itself (sessions, ROWID, sequences).
void registerEngineFunctions(sqlite3* db);
// ORA_SUBQUERY: a part of a statement run as a statement of its own (detached_query.cpp).
void registerSubqueryFunction(sqlite3* db);

// Splits a creation script into statements: SQL statements end with ";"
// at the end of a line, PL/SQL units (CREATE [OR REPLACE] PROCEDURE ...,
// BEGIN, DECLARE) with a line holding only "/". "CONNECT user/password"
// lines are returned as statements of their own.
std::vector<std::string> splitScript(const std::string& text);

// Resolves an alias of tnsnames.ora in the Oracle home to its service
// name; ORA-12154 when unknown.
std::string resolveAlias(const std::string& alias);

}  // namespace tarvik::server
