// dd_logmnr_redo: the changes of the log files the calling session's
// LogMiner registered, by SCN within the range it started over: an online
// group's from its table in the database file, an archived sequence's from
// its own file.
// Only committed work comes out: a change still pending (a large INSERT's,
// written before its statement ended) shows once its transaction has its
// COMMIT, and never when it failed or its session died. Each row says
// whether it is its transaction's last change (its COMMIT follows) and when
// that transaction committed. A row of the log that holds a run of
// changes as their image gives a row for each, its texts spelt when read.

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "server/packages/logmnr_state.h"
#include "server/session/change_image.h"
#include "server/session/log_groups.h"
#include "server/session/server_session.h"

namespace tarvik::server::packages {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE x(SCN, CSCN, TIME, XUSN, XSLT, XSQN, SID, \"SERIAL#\", USERNAME, OPCODE, \"OBJ#\", SEG_OWNER, "
    "SEG_NAME, ROW_ID, SQL_REDO, SQL_UNDO, LOG, LAST, CTIME)";
// The rows of a table of changes (an online group's or an archive's) that
// hold changes from ?1 on and before ?2: a run's row starts before its
// changes. `images`: false for an archive written before them.
std::string changesOf(const std::string& table, bool images) {
  return "SELECT SCN, CSCN, TIME, XUSN, XSLT, XSQN, SID, \"SERIAL#\", USERNAME, OPCODE, \"OBJ#\", SEG_OWNER, "
         "SEG_NAME, ROW_ID, SQL_REDO, SQL_UNDO, " + std::string(images ? "CHANGES, IMAGE" : "NULL, NULL") + " FROM " +
         table + " WHERE SCN > ?1 - " + std::to_string(kChangesPerImage) + " AND SCN < ?2 ORDER BY SCN";
}
enum Column {
  kScn = 0,
  kCscn = 1,
  kXsqn = 5,
  kOpcode = 9,
  kObject = 10,
  kOwner = 11,
  kName = 12,
  kRowid = 13,
  kRedo = 14,
  kUndo = 15,
  kStored = 16,
  kLog = 16,
  kLast = 17,
  kCommitTime = 18,
  kChanges = 16,  // of the stored row
  kImage = 17
};

std::string columnText(sqlite3_stmt* st, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i))) : std::string();
}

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
      if (left_ > 0) {
        if (!nextInImage(error)) return false;
        if (scn_ >= from_ && scn_ < to_ && visible()) return true;
        continue;
      }
      const int rc = sqlite3_step(st_);
      if (rc == SQLITE_ROW) {
        scn_ = sqlite3_column_int64(st_, kScn);
        images_ = false;
        if (sqlite3_column_type(st_, kImage) != SQLITE_NULL) {
          if (!openImage(error)) return false;
          continue;
        }
        if (scn_ >= from_ && visible()) return true;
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
  int64_t scn() const { return scn_; }

  void column(sqlite3_context* c, int i) {
    if (i == kScn) return sqlite3_result_int64(c, scn_);
    if (i == kCscn) return sqlite3_result_int64(c, cscn_);
    if (images_ && (i == kRowid || i == kRedo || i == kUndo)) {
      spell();
      const std::string& text = i == kRowid ? rowid_ : i == kRedo ? redo_ : undo_;
      return sqlite3_result_text(c, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    if (i < kStored) return sqlite3_result_value(c, sqlite3_column_value(st_, i));
    if (i == kLog) return sqlite3_result_int64(c, logs_[at_].sequence);
    if (i == kLast) return sqlite3_result_int(c, last_ ? 1 : 0);
    const std::string time = commitTime();
    if (time.empty()) return sqlite3_result_null(c);
    sqlite3_result_text(c, time.c_str(), -1, SQLITE_TRANSIENT);
  }

 private:
  sqlite3* source() const { return file_ ? file_ : main_; }

  // The stored row's image: its changes come one at a time.
  bool openImage(std::string& error) {
    ObjectInfo t;
    t.id = sqlite3_column_int64(st_, kObject);
    t.owner = columnText(st_, kOwner);
    t.name = columnText(st_, kName);
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, kImage));
    const std::string_view bytes(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st_, kImage)));
    left_ = sqlite3_column_int64(st_, kChanges);
    op_ = static_cast<ChangeOp>(sqlite3_column_int(st_, kOpcode));
    --scn_;
    if (left_ > 0 && image_.open(bytes, t)) return true;
    return corrupt(error);
  }

  bool nextInImage(std::string& error) {
    if (!image_.next(op_, before_, after_)) return corrupt(error);
    --left_;
    ++scn_;
    images_ = true;
    spelt_ = false;
    return true;
  }

  bool corrupt(std::string& error) {
    error = "ORA-00354: corrupt redo log block header (change " + std::to_string(scn_ + 1) + " of " +
            logs_[at_].name + ")";
    return false;
  }

  // The current change's row id and texts, once.
  void spell() {
    if (spelt_) return;
    rowid_ = formatRowid(image_.table().id, image_.rowid());
    spellChange(image_.table(), op_, rowid_, before_.data(), after_.data(), 1, redo_, undo_);
    spelt_ = true;
  }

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
      const std::string table = l.archived ? "SYS.REDO$" : logGroupTable(logGroupOf(l.sequence));
      const bool images = !l.archived || sqlite3_table_column_metadata(file_, "main", "SYS.REDO$", "IMAGE", nullptr,
                                                                      nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
      const std::string changes = changesOf(l.archived ? "\"SYS.REDO$\"" : table, images);
      if (sqlite3_prepare_v2(source(), changes.c_str(), -1, &st_, nullptr) != SQLITE_OK) {
        error = "ORA-01284: file " + l.name + " cannot be opened";
        return false;
      }
      sqlite3_bind_int64(st_, 1, from);
      sqlite3_bind_int64(st_, 2, to);
      from_ = from;
      to_ = to;
      return true;
    }
    return true;
  }

  void close() {
    if (st_) sqlite3_finalize(st_);
    st_ = nullptr;
    left_ = 0;
    images_ = false;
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
      // the row at the COMMIT's SCN or the one holding the change before it
      // (an archive written before images: its rows hold one change each)
      static const std::string runs = "SELECT TIME FROM \"SYS.REDO$\" WHERE SCN BETWEEN ?1 - " +
                                      std::to_string(kChangesPerImage) + " AND ?1 AND " LOG_LAST_SCN " >= ?1 - 1 "
                                      "ORDER BY SCN DESC LIMIT 1";
      if (sqlite3_prepare_v2(db, runs.c_str(), -1, &q, nullptr) == SQLITE_OK ||
          sqlite3_prepare_v2(db, "SELECT TIME FROM \"SYS.REDO$\" WHERE SCN BETWEEN ?1 - 1 AND ?1 ORDER BY SCN DESC "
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
  int64_t scn_ = 0, from_ = 0, to_ = 0;
  // the stored row's image, and its changes not yet read
  ImageReader image_;
  int64_t left_ = 0;
  ChangeOp op_ = ChangeOp::Insert;
  bool images_ = false;  // the current change is an image's
  bool spelt_ = false;
  dml::Row before_, after_;
  std::string rowid_, redo_, undo_;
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
