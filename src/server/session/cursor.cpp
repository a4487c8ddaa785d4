#include "server/session/cursor.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/session/session_access.h"
#include "server/session/value_text.h"
#include "server/sql/translator.h"
#include "server/values/number_storage.h"

namespace tarvik::server {

namespace {

bool numeric(const std::string& s) {
  if (s.empty()) return false;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return end && *end == '\0';
}

std::string_view textOf(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v)))
           : std::string_view();
}

// An empty value of `kind`.
Value emptyOf(Value::Kind kind) {
  using Kind = Value::Kind;
  switch (kind) {
    case Kind::Null: return Value::null();
    case Kind::Number: return Value::number(std::string());
    case Kind::Text: return Value::text({});
    case Kind::Date: return Value::date({});
    case Kind::Timestamp: return Value::timestamp({});
    case Kind::Interval: return Value::interval({});
    case Kind::Binary: return Value::binary({});
  }
  return Value::null();
}

// Sets `out` to `payload` of `kind` in place. A fetch reads row after row
// into the same values, and a column keeps its kind from row to row: its
// payload is written into the buffer it already has (`out` is no const
// object; raw() is its payload) rather than into a new string per row.
void assign(Value& out, Value::Kind kind, std::string_view payload) {
  if (out.kind() != kind) out = emptyOf(kind);
  const_cast<std::string&>(out.raw()).assign(payload);
}

void assignInteger(Value& out, Value::Kind kind, int64_t i) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  assign(out, kind, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

// Column `i` of the current row into `out`, reusing its buffer. The column
// is read through one sqlite3_value: the connection serves one thread at a
// time, and each sqlite3_column_* call costs a lookup of its own.
void readValue(sqlite3_stmt* st, int i, const ColumnDesc& d, sql::TypeClass typeClass, Value& out) {
  using Kind = Value::Kind;
  sqlite3_value* v = sqlite3_column_value(st, i);
  const int t = sqlite3_value_type(v);
  if (t == SQLITE_NULL) return assign(out, Kind::Null, {});
  using sql::TypeClass;
  switch (typeClass) {
    case TypeClass::Number:
      if (t == SQLITE_INTEGER) return assignInteger(out, Kind::Number, sqlite3_value_int64(v));
      if (t == SQLITE_FLOAT) return assign(out, Kind::Number, decimalText(sqlite3_value_double(v)));
      if (t == SQLITE_BLOB) {
        // a number of more than 15 digits
        auto n = values::decodeNumber(static_cast<const unsigned char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        if (n) return assign(out, Kind::Number, values::toCanonical(*n));
      }
      {
        std::string s(textOf(v));
        // Whole numbers kept as text (sequence limits) stay exact.
        if (auto exact = exactIntegerText(s)) return assign(out, Kind::Number, *exact);
        if (numeric(s)) return assign(out, Kind::Number, decimalText(std::strtod(s.c_str(), nullptr)));
        return assign(out, Kind::Text, s);
      }
    case TypeClass::Date: {
      std::string_view s = textOf(v);
      if (s.size() == 10) return assign(out, Kind::Date, std::string(s) + " 00:00:00");
      return assign(out, Kind::Date, s.substr(0, 19));
    }
    case TypeClass::Timestamp:
      return assign(out, Kind::Timestamp, textOf(v));
    case TypeClass::Interval:
      return assign(out, Kind::Interval, textOf(v));
    case TypeClass::Binary: {
      const void* b = sqlite3_value_blob(v);
      int n = sqlite3_value_bytes(v);
      return assign(out, Kind::Binary, std::string_view(static_cast<const char*>(b), static_cast<size_t>(n)));
    }
    default: {
      // An empty LOB is no NULL.
      if (t == SQLITE_BLOB && (d.type == OraType::Clob || d.type == OraType::NClob) && sqlite3_value_bytes(v) == 0)
        return assign(out, Kind::Text, {});
      if (t == SQLITE_INTEGER) return assignInteger(out, Kind::Text, sqlite3_value_int64(v));
      if (t == SQLITE_FLOAT) return assign(out, Kind::Text, oracleNumberText(sqlite3_value_double(v)));
      std::string_view s = textOf(v);
      return assign(out, s.empty() ? Kind::Null : Kind::Text, s);
    }
  }
}

}  // namespace

Value columnValue(sqlite3_stmt* st, int i, const ColumnDesc& d) {
  Value v;
  readValue(st, i, d, sql::typeClass(d), v);
  return v;
}

ServerCursor::ServerCursor(ServerSession* session, sqlite3_stmt* st, std::vector<ColumnDesc> columns,
                           int rowidColumn, int64_t rowidObject, std::optional<UpdatableSource> source)
    : session_(session),
      st_(st),
      columns_(std::move(columns)),
      rowidColumn_(rowidColumn),
      rowidObject_(rowidObject),
      source_(std::move(source)) {
  for (const auto& c : columns_) classes_.push_back(static_cast<int>(sql::typeClass(c)));
  nested_ = ServerSession::CursorAccess(*session_).nested();
  ServerSession::CursorAccess(*session_).registerCursor(this);
}

std::string ServerCursor::rowid() const { return rid_ == kNoRow ? std::string() : formatRowid(rowidObject_, rid_); }

std::string ResultCursor::rowid() const { return rowKnown_ ? formatRowid(rowidObject_, row_) : rowid_; }

ServerCursor::~ServerCursor() { close(); }

// The statement goes back to the connection's kept statements (or is
// finalized when it was none of them).
void ServerCursor::release() {
  if (!st_) return;
  releaseStatement(sqlite3_db_handle(st_), st_);
  st_ = nullptr;
}

void ServerCursor::close() {
  release();
  buffered_.clear();
  if (session_) {
    ServerSession::CursorAccess(*session_).unregisterCursor(this);
    session_ = nullptr;
  }
}

void ServerCursor::orphan() {
  release();
  session_ = nullptr;
}

int ServerCursor::firstStep() {
  stepped_ = true;
  // a query reads the database as it is now, not a held snapshot
  endHeld(sqlite3_db_handle(st_));
  if (reads_.empty() || !session_) return sqlite3_step(st_);
  std::set<int64_t> tried;
  for (;;) {
    sqlite3* db = sqlite3_db_handle(st_);
    const bool fresh = txnStateOfMain(db) == SQLITE_TXN_NONE;
    const int rc = sqlite3_step(st_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
    std::vector<int64_t> missed = session_->missedExclusions(reads_, fresh, rc == SQLITE_ROW || !fresh, tried);
    if (missed.empty()) return rc;
    // no row was handed out: the query starts over, leaving those rows out
    tried.insert(missed.begin(), missed.end());
    struct Forced {
      std::set<int64_t>& forced;
      std::set<int64_t> saved;
      ~Forced() { forced = std::move(saved); }
    } forced{ServerSession::CursorAccess(*session_).forcedExclusions(),
             ServerSession::CursorAccess(*session_).forcedExclusions()};
    ServerSession::CursorAccess(*session_).forcedExclusions().insert(tried.begin(), tried.end());
    std::pair<sqlite3_stmt*, std::vector<TableRead>> again;
    try {
      again = again_();
    } catch (...) {
      release();
      throw;
    }
    release();
    st_ = again.first;
    reads_ = std::move(again.second);
  }
}

bool ServerCursor::readRow(std::vector<Value>& row, int64_t& rid) {
  int rc = stepped_ ? sqlite3_step(st_) : firstStep();
  if (rc == SQLITE_DONE) {
    release();
    return false;
  }
  if (rc != SQLITE_ROW) {
    sqlite3* db = sqlite3_db_handle(st_);
    std::string msg = sqlite3_errmsg(db);
    release();
    if (msg.find("ORA-") != std::string::npos) throwOraText(msg, 604);
    throwSqlite(db, rc);
  }
  row.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i)
    readValue(st_, static_cast<int>(i), columns_[i], static_cast<sql::TypeClass>(classes_[i]), row[i]);
  rid = rowidColumn_ >= 0 && sqlite3_column_type(st_, rowidColumn_) != SQLITE_NULL ? sqlite3_column_int64(st_, rowidColumn_)
                                                                                    : kNoRow;
  return true;
}

bool ServerCursor::fetch(std::vector<Value>& row) {
  if (session_ && ServerSession::CursorAccess(*session_).cancelPending()) {
    ServerSession::CursorAccess::Call call(*session_);
    session_->checkCancel();
  }
  if (!buffered_.empty()) {
    row = std::move(buffered_.front().first);
    rid_ = buffered_.front().second;
    buffered_.pop_front();
    ++fetched_;
    return true;
  }
  if (!st_) {
    if (cut_) throw OraError(1002, "fetch out of sequence");
    return false;
  }
  std::optional<SessionContextScope> scope;
  std::optional<ServerSession::CursorAccess::Call> call;
  if (session_) {
    scope.emplace(&session_->context());
    call.emplace(*session_);
    session_->checkCancel();
  }
  if (!readRow(row, rid_)) return false;
  ++fetched_;
  return true;
}

void ServerCursor::detach() {
  if (!st_) return;
  if (!nested_) return detachOrCut();
  std::optional<SessionContextScope> scope;
  if (session_) scope.emplace(&session_->context());
  std::vector<Value> row;
  int64_t rid = kNoRow;
  while (st_ && readRow(row, rid)) buffered_.emplace_back(row, rid);
}

void ServerCursor::detachOrCut() {
  if (!st_) return;
  constexpr size_t kRows = 10000;
  constexpr size_t kBytes = size_t{16} << 20;
  std::optional<SessionContextScope> scope;
  if (session_) scope.emplace(&session_->context());
  std::vector<Value> row;
  int64_t rid = kNoRow;
  size_t bytes = 0;
  while (st_ && buffered_.size() < kRows && bytes < kBytes && readRow(row, rid)) {
    for (const Value& v : row) bytes += v.raw().size();
    buffered_.emplace_back(row, rid);
  }
  if (!st_) return;
  release();
  cut_ = true;
}

}  // namespace tarvik::server
