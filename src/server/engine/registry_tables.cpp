// SYS.SESSION$, SYS.SQLAREA$, SYS.OPEN_CURSOR$ and SYS.BIND_CAPTURE$:
// read-only tables over the session registry of the connection's database,
// for V$SESSION, V$SQLTEXT, the SQL area, the lock views and bind capture;
// SYS.LOCK$, SYS.KEYLOCK$ and SYS.ROWHWM$ over its lock file.

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/engine/command_types.h"
#include "server/engine/session_registry.h"
#include "server/engine/shared_locks.h"

namespace tarvik::server {

namespace {

enum class Kind { Sessions, SqlArea, OpenCursors, BindCapture, Locks, KeyLocks, HighWaters };

const char* const kSessionColumns =
    "CREATE TABLE x(SID INTEGER, \"SERIAL#\" INTEGER, AUDSID INTEGER, \"USER#\" INTEGER, USERNAME TEXT, "
    "SCHEMANAME TEXT, OSUSER TEXT, MACHINE TEXT, TERMINAL TEXT, PROGRAM TEXT, PROCESS TEXT, PID INTEGER, "
    "TOKEN TEXT, TYPE TEXT, STATUS TEXT, LOGON_TIME TEXT, LAST_CALL TEXT, MODULE TEXT, ACTION TEXT, "
    "CLIENT_INFO TEXT, CLIENT_IDENTIFIER TEXT, SQL_TRACE TEXT, SQL_HASH_VALUE INTEGER, PREV_HASH_VALUE INTEGER, "
    "SQL_TEXT TEXT, PREV_SQL_TEXT TEXT, COMMAND INTEGER, \"WAIT_OBJ#\" INTEGER, WAIT_RID INTEGER, "
    "BLOCKER_SID INTEGER)";

const char* const kSqlAreaColumns =
    "CREATE TABLE x(HASH_VALUE INTEGER, SQL_TEXT TEXT, FIRST_LOAD_TIME TEXT, LAST_ACTIVE_TIME TEXT, "
    "EXECUTIONS INTEGER, PARSE_CALLS INTEGER, ROWS_PROCESSED INTEGER, MODULE TEXT, ACTION TEXT, "
    "\"PARSING_USER#\" INTEGER, COMMAND_TYPE INTEGER, ADDRESS TEXT, SQL_ID TEXT)";

const char* const kOpenCursorColumns = "CREATE TABLE x(SID INTEGER, HASH_VALUE INTEGER, USERNAME TEXT)";

const char* const kBindCaptureColumns =
    "CREATE TABLE x(HASH_VALUE INTEGER, POSITION INTEGER, NAME TEXT, DATATYPE_STRING TEXT, VALUE_STRING TEXT, "
    "LAST_CAPTURED TEXT)";

const char* const kLockColumns =
    "CREATE TABLE x(SID INTEGER, \"OBJ#\" INTEGER, RID INTEGER, LMODE INTEGER, CTIME TEXT)";
const char* const kKeyLockColumns = "CREATE TABLE x(SID INTEGER, \"OBJ#\" INTEGER, COLS TEXT, KEY TEXT)";
const char* const kHighWaterColumns = "CREATE TABLE x(\"OBJ#\" INTEGER, HWM INTEGER)";

struct OpenCursorRow {
  int sid;
  uint32_t hash;
  std::string user;
};

struct Table {
  sqlite3_vtab base{};
  sqlite3* db = nullptr;
  Kind kind = Kind::Sessions;
};

struct Cursor {
  sqlite3_vtab_cursor base{};
  std::vector<SessionRow> sessions;
  std::vector<OpenCursorRow> cursors;
  std::vector<BindCaptureRow> binds;
  std::vector<LockRow> locks;
  std::vector<KeyClaimRow> keys;
  std::vector<HighWaterRow> highWaters;
  // The SQL area is read one statement at a time: it holds thousands.
  std::shared_ptr<SessionRegistry> registry;
  std::optional<uint32_t> hash;
  int nextStatement = -1;  // where the SQL area goes on; -1 at its end
  SqlAreaRow statement;
  size_t row = 0;
  bool atEnd() const {
    if (registry) return nextStatement < 0;
    return row >= sessions.size() + cursors.size() + binds.size() + locks.size() + keys.size() + highWaters.size();
  }
  // Each time column's local hour as text: rows of one scan mostly fall in
  // a few hours, and localtime and strftime cost more than the rest of a row.
  struct HourText {
    int64_t hour = 0;   // the hour's first second
    int64_t start = 0;  // the text holds for [start, end)
    int64_t end = 0;
    char text[20] = {};  // "YYYY-MM-DD HH:MM:SS"
  } times[2];
};

std::tm localTime(int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm;
}

void twoDigits(char* at, int v) {
  at[0] = static_cast<char>('0' + v / 10);
  at[1] = static_cast<char>('0' + v % 10);
}

// Time `t` as "YYYY-MM-DD HH:MM:SS" local time, or with `separator` between
// the date and the time, through the memo of column `slot` (0 or 1): within
// the memo's hour only the minutes and seconds are written.
const char* timeTextOf(Cursor& c, int slot, int64_t t, char separator = ' ') {
  Cursor::HourText& h = c.times[slot];
  if (t < h.start || t >= h.end || h.text[10] != separator) {
    const std::tm tm = localTime(t);
    std::strftime(h.text, sizeof h.text, "%Y-%m-%d %H:%M:%S", &tm);
    h.text[10] = separator;
    h.hour = t - tm.tm_min * 60 - tm.tm_sec;
    h.start = h.hour;
    h.end = h.hour + 3600;
    // In an hour the clock changes in (or with a leap second) every time
    // is converted on its own.
    const std::tm first = localTime(h.start), last = localTime(h.end - 1);
    if (first.tm_gmtoff != tm.tm_gmtoff || last.tm_gmtoff != tm.tm_gmtoff || first.tm_hour != tm.tm_hour ||
        last.tm_hour != tm.tm_hour || first.tm_min != 0 || first.tm_sec != 0 || last.tm_min != 59 ||
        last.tm_sec != 59) {
      h.end = h.start;
      return h.text;
    }
  }
  const int s = static_cast<int>(t - h.hour);
  twoDigits(h.text + 14, s / 60);
  twoDigits(h.text + 17, s % 60);
  return h.text;
}

// Empty texts read as NULL, as Oracle has no empty string. The registry's
// texts are C strings: given with their terminator, SQLite keeps it and
// need not copy a value again to end it when the text is read.
void text(sqlite3_context* ctx, const char* s) {
  if (!*s) sqlite3_result_null(ctx);
  else sqlite3_result_text(ctx, s, -1, SQLITE_TRANSIENT);
}
void text(sqlite3_context* ctx, const std::string& s) { text(ctx, s.c_str()); }

// `v` in `width` hex digits, zeros before it: the SQL area's addresses
// and SQL IDs, written here as each row is read rather than by printf.
void hexText(sqlite3_context* ctx, uint32_t v, int width, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char buf[17];
  buf[width] = '\0';
  for (int i = width - 1; i >= 0; --i, v >>= 4) buf[i] = digits[v & 15];
  sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

void integerOrNull(sqlite3_context* ctx, int64_t v) {
  if (v) sqlite3_result_int64(ctx, v);
  else sqlite3_result_null(ctx);
}

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
  Kind kind = aux ? *static_cast<const Kind*>(aux) : Kind::Sessions;
  const char* columns = kind == Kind::Sessions      ? kSessionColumns
                        : kind == Kind::SqlArea     ? kSqlAreaColumns
                        : kind == Kind::OpenCursors ? kOpenCursorColumns
                        : kind == Kind::BindCapture ? kBindCaptureColumns
                        : kind == Kind::Locks       ? kLockColumns
                        : kind == Kind::KeyLocks    ? kKeyLockColumns
                                                    : kHighWaterColumns;
  int rc = sqlite3_declare_vtab(db, columns);
  if (rc != SQLITE_OK) return rc;
  auto* t = new Table;
  t->db = db;
  t->kind = kind;
  *out = &t->base;
  return SQLITE_OK;
}

int disconnect(sqlite3_vtab* v) {
  delete reinterpret_cast<Table*>(v);
  return SQLITE_OK;
}

// The SQL area and the bind capture are found by hash value, a table's
// row ids by its OBJ#, without a scan.
int bestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
  info->estimatedCost = 1000;
  info->estimatedRows = 100;
  Kind kind = reinterpret_cast<Table*>(v)->kind;
  if (kind != Kind::SqlArea && kind != Kind::BindCapture && kind != Kind::HighWaters) return SQLITE_OK;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.usable && c.iColumn == 0 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      info->aConstraintUsage[i].argvIndex = 1;
      info->aConstraintUsage[i].omit = 1;
      info->idxNum = 1;
      info->estimatedCost = 2;
      info->estimatedRows = 1;
      break;
    }
  }
  return SQLITE_OK;
}

int openCursor(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = &(new Cursor)->base;
  return SQLITE_OK;
}

int closeCursor(sqlite3_vtab_cursor* c) {
  delete reinterpret_cast<Cursor*>(c);
  return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* vc, int idxNum, const char*, int argc, sqlite3_value** argv) {
  auto* c = reinterpret_cast<Cursor*>(vc);
  auto* t = reinterpret_cast<Table*>(vc->pVtab);
  c->row = 0;
  c->sessions.clear();
  c->registry.reset();
  c->cursors.clear();
  c->binds.clear();
  c->locks.clear();
  c->keys.clear();
  c->highWaters.clear();
  const char* file = sqlite3_db_filename(t->db, "main");
  std::optional<uint32_t>& hash = c->hash;
  hash.reset();
  if (idxNum == 1 && argc == 1) {
    sqlite3_value* v = sqlite3_value_type(argv[0]) == SQLITE_NULL ? nullptr : argv[0];
    if (!v) return SQLITE_OK;
    double d = sqlite3_value_double(v);
    if (d < 0 || d > 0x7fffffff || d != static_cast<double>(static_cast<int64_t>(d))) return SQLITE_OK;
    hash = static_cast<uint32_t>(d);
  }
  if (t->kind == Kind::Locks || t->kind == Kind::KeyLocks || t->kind == Kind::HighWaters) {
    if (auto locks = SharedLocks::find(file ? file : "")) {
      if (t->kind == Kind::Locks) c->locks = locks->locks();
      else if (t->kind == Kind::KeyLocks) c->keys = locks->keyClaims();
      else c->highWaters = locks->highWaters(hash ? std::optional<int64_t>(*hash) : std::nullopt);
    }
    return SQLITE_OK;
  }
  if (auto registry = SessionRegistry::find(file ? file : "")) {
    switch (t->kind) {
      case Kind::Sessions: c->sessions = registry->sessions(); break;
      case Kind::SqlArea:
        c->nextStatement = registry->readSqlArea(0, hash, c->statement);
        c->registry = std::move(registry);
        break;
      case Kind::OpenCursors:
        for (SessionRow& r : registry->sessions())
          for (uint32_t h : r.cursors) c->cursors.push_back({r.sid, h, r.user});
        break;
      case Kind::BindCapture: c->binds = registry->bindCapture(hash); break;
      default: break;
    }
  }
  return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* vc) {
  auto* c = reinterpret_cast<Cursor*>(vc);
  ++c->row;
  if (c->registry) c->nextStatement = c->registry->readSqlArea(c->nextStatement, c->hash, c->statement);
  return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* vc) { return reinterpret_cast<Cursor*>(vc)->atEnd(); }

void sessionColumn(sqlite3_context* ctx, Cursor& c, const SessionRow& r, int col) {
  switch (col) {
    case 0: sqlite3_result_int64(ctx, r.sid); break;
    case 1: sqlite3_result_int64(ctx, r.serial); break;
    case 2: sqlite3_result_int64(ctx, r.audsid); break;
    case 3: sqlite3_result_int64(ctx, r.userId); break;
    case 4: text(ctx, r.user); break;
    case 5: text(ctx, r.schema); break;
    case 6: text(ctx, r.osUser); break;
    case 7: text(ctx, r.machine); break;
    case 8: text(ctx, r.terminal); break;
    case 9: text(ctx, r.program); break;
    case 10: text(ctx, std::to_string(r.pid)); break;
    case 11: sqlite3_result_int64(ctx, r.pid); break;
    case 12: text(ctx, r.token); break;
    case 13: text(ctx, "USER"); break;
    case 14: text(ctx, r.status); break;
    case 15: text(ctx, timeTextOf(c, 0, r.logonTime)); break;
    case 16: text(ctx, timeTextOf(c, 1, r.lastCall)); break;
    case 17: text(ctx, r.module); break;
    case 18: text(ctx, r.action); break;
    case 19: text(ctx, r.clientInfo); break;
    case 20: text(ctx, r.clientIdentifier); break;
    case 21: text(ctx, r.sqlTrace ? "ENABLED" : "DISABLED"); break;
    case 22: sqlite3_result_int64(ctx, r.sqlHash); break;
    case 23: sqlite3_result_int64(ctx, r.prevHash); break;
    case 24: text(ctx, r.sqlText); break;
    case 25: text(ctx, r.prevSqlText); break;
    case 26: sqlite3_result_int64(ctx, commandType(r.sqlText)); break;
    case 27: integerOrNull(ctx, r.waitObject); break;
    case 28: sqlite3_result_null(ctx); break;
    case 29: integerOrNull(ctx, r.waitObject ? r.blockerSid : 0); break;
    default: sqlite3_result_null(ctx); break;
  }
}

void statementColumn(sqlite3_context* ctx, Cursor& c, const SqlAreaRow& r, int col) {
  switch (col) {
    case 0: sqlite3_result_int64(ctx, r.hash); break;
    case 1: text(ctx, r.text); break;
    case 2: text(ctx, timeTextOf(c, 0, r.firstLoad, '/')); break;  // as V$SQLAREA shows it
    case 3: text(ctx, timeTextOf(c, 1, r.lastActive)); break;
    case 4: sqlite3_result_int64(ctx, r.executions); break;
    case 5: sqlite3_result_int64(ctx, r.parseCalls); break;
    case 6: sqlite3_result_int64(ctx, 0); break;
    case 7: text(ctx, r.module); break;
    case 8: text(ctx, r.action); break;
    case 9: sqlite3_result_int64(ctx, r.parsingUser); break;
    case 11: hexText(ctx, r.hash, 16, true); break;   // ADDRESS, as printf('%016X')
    case 12: hexText(ctx, r.hash, 13, false); break;  // SQL_ID, as printf('%013x')
    default: sqlite3_result_null(ctx); break;
  }
}

void openCursorColumn(sqlite3_context* ctx, const OpenCursorRow& r, int col) {
  switch (col) {
    case 0: sqlite3_result_int64(ctx, r.sid); break;
    case 1: sqlite3_result_int64(ctx, r.hash); break;
    case 2: text(ctx, r.user); break;
    default: sqlite3_result_null(ctx); break;
  }
}

void bindColumn(sqlite3_context* ctx, Cursor& c, const BindCaptureRow& r, int col) {
  switch (col) {
    case 0: sqlite3_result_int64(ctx, r.hash); break;
    case 1: sqlite3_result_int64(ctx, r.bind.position); break;
    case 2: text(ctx, r.bind.name); break;
    case 3: text(ctx, r.bind.datatype); break;
    case 4: text(ctx, r.bind.value); break;
    case 5: text(ctx, timeTextOf(c, 0, r.captured)); break;
    default: sqlite3_result_null(ctx); break;
  }
}

void lockColumn(sqlite3_context* ctx, Cursor& c, const LockRow& r, int col) {
  switch (col) {
    case 0: sqlite3_result_int64(ctx, r.sid); break;
    case 1: sqlite3_result_int64(ctx, r.objectId); break;
    case 2:
      if (r.rowid) sqlite3_result_int64(ctx, *r.rowid);
      else sqlite3_result_null(ctx);
      break;
    case 3: sqlite3_result_int64(ctx, r.mode); break;
    case 4: text(ctx, timeTextOf(c, 0, r.since)); break;
    default: sqlite3_result_null(ctx); break;
  }
}

void keyLockColumn(sqlite3_context* ctx, const KeyClaimRow& r, int col) {
  switch (col) {
    case 0: sqlite3_result_int64(ctx, r.sid); break;
    case 1: sqlite3_result_int64(ctx, r.objectId); break;
    case 2: text(ctx, r.cols); break;
    case 3: text(ctx, r.key); break;
    default: sqlite3_result_null(ctx); break;
  }
}

int column(sqlite3_vtab_cursor* vc, sqlite3_context* ctx, int col) {
  auto* c = reinterpret_cast<Cursor*>(vc);
  switch (reinterpret_cast<Table*>(vc->pVtab)->kind) {
    case Kind::Sessions: sessionColumn(ctx, *c, c->sessions[c->row], col); break;
    case Kind::SqlArea: statementColumn(ctx, *c, c->statement, col); break;
    case Kind::OpenCursors: openCursorColumn(ctx, c->cursors[c->row], col); break;
    case Kind::BindCapture: bindColumn(ctx, *c, c->binds[c->row], col); break;
    case Kind::Locks: lockColumn(ctx, *c, c->locks[c->row], col); break;
    case Kind::KeyLocks: keyLockColumn(ctx, c->keys[c->row], col); break;
    case Kind::HighWaters:
      sqlite3_result_int64(ctx, col == 0 ? c->highWaters[c->row].objectId : c->highWaters[c->row].highWater);
      break;
  }
  return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* vc, sqlite3_int64* out) {
  *out = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(vc)->row + 1);
  return SQLITE_OK;
}

sqlite3_module makeModule() {
  sqlite3_module m{};
  m.iVersion = 0;
  m.xCreate = nullptr;  // eponymous only: the table exists on every connection
  m.xConnect = connect;
  m.xBestIndex = bestIndex;
  m.xDisconnect = disconnect;
  m.xDestroy = disconnect;
  m.xOpen = openCursor;
  m.xClose = closeCursor;
  m.xFilter = filter;
  m.xNext = next;
  m.xEof = eof;
  m.xColumn = column;
  m.xRowid = rowid;
  return m;
}

const sqlite3_module kModule = makeModule();

}  // namespace

void registerRegistryTables(sqlite3* db) {
  static const Kind kinds[] = {Kind::Sessions, Kind::SqlArea,  Kind::OpenCursors, Kind::BindCapture,
                               Kind::Locks,    Kind::KeyLocks, Kind::HighWaters};
  sqlite3_create_module(db, "SYS.SESSION$", &kModule, const_cast<Kind*>(&kinds[0]));
  sqlite3_create_module(db, "SYS.SQLAREA$", &kModule, const_cast<Kind*>(&kinds[1]));
  sqlite3_create_module(db, "SYS.OPEN_CURSOR$", &kModule, const_cast<Kind*>(&kinds[2]));
  sqlite3_create_module(db, "SYS.BIND_CAPTURE$", &kModule, const_cast<Kind*>(&kinds[3]));
  sqlite3_create_module(db, "SYS.LOCK$", &kModule, const_cast<Kind*>(&kinds[4]));
  sqlite3_create_module(db, "SYS.KEYLOCK$", &kModule, const_cast<Kind*>(&kinds[5]));
  sqlite3_create_module(db, "SYS.ROWHWM$", &kModule, const_cast<Kind*>(&kinds[6]));
}

}  // namespace tarvik::server
