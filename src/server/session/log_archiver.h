#pragma once
// The change log's archives (ARCHIVELOG mode). A switch leaves the full
// sequence awaiting its archive (log_groups.h) and returns; a thread of the
// instance, woken once the switch has committed, copies the sequence into
// a file of its own beside the database (arch_1_<sequence>.arc, a SQLite
// file a DBA may delete) and marks it archived. Its group is not taken over
// before: a switch that needs it waits for the writer of its archive, or
// writes it itself when nobody is at it.
//
// One writer per sequence among the threads and processes serving the
// database: the writer holds a lock (flock) on the archive's .part file,
// which a process's death lets go. It writes there and renames it into
// place, so a file of the archive's name is whole; and it never waits for
// the database's write lock while it holds its lock, so a switch holding
// the write lock may wait for it. A whole archive found in place whose
// sequence and bounds match is taken as the sequence's archive (its writer
// died or has yet to mark it) rather than written again. The mark comes in
// a write transaction after the file is in place; a process killed before
// it leaves the sequence awaiting, and the next archiver (or switch) takes
// it up.

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tarvik::server {

// Whether some sequence awaits its archive.
bool logsAwaitArchive(sqlite3* db);

// Inside the caller's write transaction: the sequence, when it awaits its
// archive, gets it now (waiting for another writer of it) and is marked
// archived. ORA-00257 when the archive cannot be written.
void archiveBeforeReuse(sqlite3* db, const std::string& folder, int64_t sequence);
// The same for every sequence awaiting its archive (ALTER SYSTEM ARCHIVE
// LOG CURRENT and ALL, and SWITCH LOGFILE, return with their archives
// written).
void archiveAwaiting(sqlite3* db, const std::string& folder);

// The connection's write transaction switched the log in ARCHIVELOG mode:
// once it has committed, the instance wakes its archiver.
void noteLogSwitched(sqlite3* db);
// Whether a switch was noted on the connection since it last asked.
bool takeLogSwitched(sqlite3* db);

// The instance's archiver: a thread started at the first wake, which
// archives every sequence awaiting it, oldest first. A sequence another
// writer holds, or whose archive failed, is tried again later (the switch
// that needs its group reports the failure).
class LogArchiver {
 public:
  explicit LogArchiver(std::string databasePath);
  ~LogArchiver() { stop(); }
  LogArchiver(const LogArchiver&) = delete;
  LogArchiver& operator=(const LogArchiver&) = delete;

  void wake();
  // Ends the thread for good; the archive under way is given up (its
  // sequence stays awaiting).
  void stop();

 private:
  void run();
  // One pass over the sequences awaiting; true when one is left to retry.
  bool pass();
  // false when another writer holds it
  bool archiveOne(int64_t sequence);
  static int busy(void* self, int tries);

  std::string path_, folder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool wanted_ = false;
  // set under the mutex; read by the archive under way, which gives up
  std::atomic<bool> stopping_{false};
  sqlite3* db_ = nullptr;  // the thread's own
  std::thread thread_;
};

// Test hooks (null: none): `holding` runs on the archiver's thread once it
// holds a sequence's lock, before it writes the archive; `waiting` when a
// switch finds the sequence it must have archived held by another writer,
// before it waits.
void setArchiveHooks(std::function<void(int64_t sequence)> holding, std::function<void(int64_t sequence)> waiting);

}  // namespace tarvik::server
