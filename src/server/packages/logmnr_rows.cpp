// dd_logmnr_redo: the changes of the log files the calling session's
// LogMiner registered, by SCN within the range it started over: an online
// group's from its table in the database file, an archived sequence's from
// its own file.
// Only committed work comes out: a change still pending (a large INSERT's,
// written before its statement ended) shows once its transaction has its
// COMMIT, and never when it failed or its session died. Each row says
// whether it is its transaction's last change (its COMMIT follows) and when
// that transaction committed.

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "server/packages/logmnr_state.h"
#include "server/session/log_groups.h"

namespace tarvik::server::packages {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE x(SCN, CSCN, TIME, XUSN, XSLT, XSQN, SID, \"SERIAL#\", USERNAME, OPCODE, \"OBJ#\", SEG_OWNER, "
    "SEG_NAME, ROW_ID, SQL_REDO, SQL_UNDO, LOG, LAST, CTIME)";
// The changes of a table of them: an online group's or an archive's.
std::string changesOf(const std::string& table) {
  return "SELECT SCN, CSCN, TIME, XUSN, XSLT, XSQN, SID, \"SERIAL#\", USERNAME, OPCODE, \"OBJ#\", SEG_OWNER, "
         "SEG_NAME, ROW_ID, SQL_REDO, SQL_UNDO FROM " + table + " WHERE SCN >= ?1 AND SCN < ?2 ORDER BY SCN";
}
enum Column { kScn = 0, kCscn = 1, kXsqn = 5, kStored = 16, kLog = 16, kLast = 17, kCommitTime = 18 };

struct Table : sqlite3_vtab {
  sqlite3* db = nullptr;
};

class Cursor : public sqlite3_vtab_cursor {
 public:
  explicit Cursor(sqlite3* db) : main_(db) {}
  ~Cursor() { close(); }

  // The logs to read and the range; false (with the error) when an
  // archived file cannot be opened.
  bool start(std::string& error) {
    ServerSession* s = callingSession();
    LogMinerState* st = s ? LogMinerState::find(*s) : nullptr;
    if (st && st->started) {
      logs_ = st->logs;
      std::stable_sort(logs_.begin(), logs_.end(), [](const MinedLog& a, const MinedLog& b) { return a.low < b.low; });
      // a sequence registered twice (both members of a group, or a group and its archive) is read once
      logs_.erase(std::unique(logs_.begin(), logs_.end(),
                              [](const MinedLog& a, const MinedLog& b) { return a.sequence == b.sequence; }),
                  logs_.end());
      // the START before the first change and the COMMIT after the last
      lo_ = st->startScn - 1;
      hi_ = st->endScn + 1;
    }
    at_ = 0;
    return open(error) && next(error);
  }

  // The next visible change; false on an error.
  bool next(std::string& error) {
    for (;;) {
      if (!st_) return true;  // past the last log
      const int rc = sqlite3_step(st_);
      if (rc == SQLITE_ROW) {
        if (visible()) return true;
        continue;
      }
      if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(source());
        return false;
      }
      ++at_;
      if (!open(error)) return false;
    }
  }

  bool eof() const { return !st_; }
  int64_t scn() const { return sqlite3_column_int64(st_, kScn); }

  void column(sqlite3_context* c, int i) {
    if (i == kCscn) return sqlite3_result_int64(c, cscn_);
    if (i < kStored) return sqlite3_result_value(c, sqlite3_column_value(st_, i));
    if (i == kLog) return sqlite3_result_int64(c, logs_[at_].sequence);
    if (i == kLast) return sqlite3_result_int(c, last_ ? 1 : 0);
    const std::string time = commitTime();
    if (time.empty()) return sqlite3_result_null(c);
    sqlite3_result_text(c, time.c_str(), -1, SQLITE_TRANSIENT);
  }

 private:
  sqlite3* source() const { return file_ ? file_ : main_; }

  // Prepares the read of the current log (skipping those outside the range).
  bool open(std::string& error) {
    close();
    for (; at_ < logs_.size(); ++at_) {
      const MinedLog& l = logs_[at_];
      const int64_t from = std::max(l.low, lo_), to = std::min(l.next, hi_ + 1);
      if (from >= to) continue;
      if (l.archived &&
          sqlite3_open_v2(l.name.c_str(), &file_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = "ORA-01284: file " + l.name + " cannot be opened";
        return false;
      }
      const std::string changes = changesOf(l.archived ? "\"SYS.REDO$\"" : logGroupTable(logGroupOf(l.sequence)));
      if (sqlite3_prepare_v2(source(), changes.c_str(), -1, &st_, nullptr) != SQLITE_OK) {
        error = "ORA-01284: file " + l.name + " cannot be opened";
        return false;
      }
      sqlite3_bind_int64(st_, 1, from);
      sqlite3_bind_int64(st_, 2, to);
      return true;
    }
    return true;
  }

  void close() {
    if (st_) sqlite3_finalize(st_);
    st_ = nullptr;
    if (file_) sqlite3_close(file_);
    file_ = nullptr;
  }

  // A stored change is committed unless pending; a pending one once its
  // transaction has its COMMIT (asked of the database, where the outcome
  // lives, also for an archive written while it was pending).
  bool visible() {
    const int64_t stored = sqlite3_column_int64(st_, kCscn);
    last_ = stored != 0 && scn() == stored - 1;
    if (stored != 0) {
      cscn_ = stored;
      return stored > 0;
    }
    const int64_t xsqn = sqlite3_column_int64(st_, kXsqn);
    auto it = outcomes_.find(xsqn);
    if (it == outcomes_.end()) {
      int64_t outcome = 0;
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(main_, "SELECT CSCN FROM \"SYS.REDOTX$\" WHERE XSQN = ?1", -1, &q, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(q, 1, xsqn);
        if (sqlite3_step(q) == SQLITE_ROW) outcome = sqlite3_column_int64(q, 0);
      }
      sqlite3_finalize(q);
      it = outcomes_.emplace(xsqn, outcome).first;
    }
    cscn_ = it->second;
    return cscn_ > 0;
  }

  // The time of the change at the COMMIT's SCN (a pending transaction's
  // COMMIT row) or just before it (a transaction's last change).
  std::string commitTime() {
    if (cscn_ == timeOf_) return commitTime_;
    timeOf_ = cscn_;
    commitTime_.clear();
    for (sqlite3* db : {source(), main_}) {
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT TIME FROM \"SYS.REDO$\" WHERE SCN BETWEEN ?1 - 1 AND ?1 ORDER BY SCN DESC "
                                 "LIMIT 1", -1, &q, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(q, 1, cscn_);
        if (sqlite3_step(q) == SQLITE_ROW && sqlite3_column_text(q, 0))
          commitTime_ = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      }
      sqlite3_finalize(q);
      if (!commitTime_.empty()) break;
    }
    return commitTime_;
  }

  sqlite3* main_;
  sqlite3* file_ = nullptr;
  sqlite3_stmt* st_ = nullptr;
  std::vector<MinedLog> logs_;
  size_t at_ = 0;
  int64_t lo_ = 1, hi_ = 0;
  int64_t cscn_ = 0;
  bool last_ = false;
  std::map<int64_t, int64_t> outcomes_;
  int64_t timeOf_ = -1;
  std::string commitTime_;
};

int xConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
  const int rc = sqlite3_declare_vtab(db, kSchema);
  if (rc != SQLITE_OK) return rc;
  auto* t = new Table();
  t->db = db;
  *out = t;
  return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* t) {
  delete static_cast<Table*>(t);
  return SQLITE_OK;
}

int xBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  info->estimatedCost = 1000000;
  return SQLITE_OK;
}

int xOpen(sqlite3_vtab* t, sqlite3_vtab_cursor** out) {
  *out = new Cursor(static_cast<Table*>(t)->db);
  return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* c) {
  delete static_cast<Cursor*>(c);
  return SQLITE_OK;
}

int fail(sqlite3_vtab_cursor* c, const std::string& error) {
  sqlite3_free(c->pVtab->zErrMsg);
  c->pVtab->zErrMsg = sqlite3_mprintf("%s", error.c_str());
  return SQLITE_ERROR;
}

int xFilter(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**) {
  std::string error;
  return static_cast<Cursor*>(c)->start(error) ? SQLITE_OK : fail(c, error);
}

int xNext(sqlite3_vtab_cursor* c) {
  std::string error;
  return static_cast<Cursor*>(c)->next(error) ? SQLITE_OK : fail(c, error);
}

int xEof(sqlite3_vtab_cursor* c) { return static_cast<Cursor*>(c)->eof() ? 1 : 0; }

int xColumn(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i) {
  static_cast<Cursor*>(c)->column(ctx, i);
  return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor* c, sqlite3_int64* rowid) {
  *rowid = static_cast<Cursor*>(c)->scn();
  return SQLITE_OK;
}

sqlite3_module makeModule() {
  sqlite3_module m{};
  m.xConnect = xConnect;  // no xCreate: eponymous only
  m.xBestIndex = xBestIndex;
  m.xDisconnect = xDisconnect;
  m.xOpen = xOpen;
  m.xClose = xClose;
  m.xFilter = xFilter;
  m.xNext = xNext;
  m.xEof = xEof;
  m.xColumn = xColumn;
  m.xRowid = xRowid;
  return m;
}

}  // namespace

void registerLogMinerRows(sqlite3* db) {
  static const sqlite3_module module = makeModule();
  sqlite3_create_module(db, "dd_logmnr_redo", &module, nullptr);
}

}  // namespace tarvik::server::packages
