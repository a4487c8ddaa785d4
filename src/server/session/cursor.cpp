#include "server/session/cursor.h"

#include <cstdlib>

#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/session/value_text.h"
#include "server/sql/translator.h"
#include "server/values/number_storage.h"

namespace tarvik::server {

namespace {

std::string text(sqlite3_stmt* st, int i) {
  const unsigned char* t = sqlite3_column_text(st, i);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, i)))
           : std::string();
}

bool numeric(const std::string& s) {
  if (s.empty()) return false;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return end && *end == '\0';
}

}  // namespace

namespace {

Value valueOf(sqlite3_stmt* st, int i, const ColumnDesc& d, sql::TypeClass typeClass) {
  int t = sqlite3_column_type(st, i);
  if (t == SQLITE_NULL) return Value::null();
  using sql::TypeClass;
  switch (typeClass) {
    case TypeClass::Number:
      if (t == SQLITE_INTEGER) return Value::integer(sqlite3_column_int64(st, i));
      if (t == SQLITE_FLOAT) return Value::number(decimalText(sqlite3_column_double(st, i)));
      if (t == SQLITE_BLOB) {
        // a number of more than 15 digits
        auto n = values::decodeNumber(static_cast<const unsigned char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
        if (n) return Value::number(values::toCanonical(*n));
      }
      {
        std::string s = text(st, i);
        // Whole numbers kept as text (sequence limits) stay exact.
        if (auto exact = exactIntegerText(s)) return Value::number(std::move(*exact));
        if (numeric(s)) return Value::number(decimalText(std::strtod(s.c_str(), nullptr)));
        return Value::text(std::move(s));
      }
    case TypeClass::Date: {
      std::string s = text(st, i);
      if (s.size() == 10) s += " 00:00:00";
      if (s.size() > 19) s.resize(19);
      return Value::date(std::move(s));
    }
    case TypeClass::Timestamp:
      return Value::timestamp(text(st, i));
    case TypeClass::Interval:
      return Value::interval(text(st, i));
    case TypeClass::Binary: {
      const void* b = sqlite3_column_blob(st, i);
      int n = sqlite3_column_bytes(st, i);
      return Value::binary(std::string(static_cast<const char*>(b), static_cast<size_t>(n)));
    }
    default:
      // An empty LOB is no NULL.
      if (t == SQLITE_BLOB && (d.type == OraType::Clob || d.type == OraType::NClob) && sqlite3_column_bytes(st, i) == 0)
        return Value::text({});
      if (t == SQLITE_INTEGER) return Value::text(std::to_string(sqlite3_column_int64(st, i)));
      if (t == SQLITE_FLOAT) return Value::text(oracleNumberText(sqlite3_column_double(st, i)));
      {
        std::string s = text(st, i);
        if (s.empty()) return Value::null();
        return Value::text(std::move(s));
      }
  }
}

}  // namespace

Value columnValue(sqlite3_stmt* st, int i, const ColumnDesc& d) { return valueOf(st, i, d, sql::typeClass(d)); }

ServerCursor::ServerCursor(ServerSession* session, sqlite3_stmt* st, std::vector<ColumnDesc> columns,
                           int rowidColumn, int64_t rowidObject, std::optional<UpdatableSource> source)
    : session_(session),
      st_(st),
      columns_(std::move(columns)),
      rowidColumn_(rowidColumn),
      rowidObject_(rowidObject),
      source_(std::move(source)) {
  for (const auto& c : columns_) classes_.push_back(static_cast<int>(sql::typeClass(c)));
  session_->registerCursor(this);
}

std::string ServerCursor::rowid() const { return rid_ == kNoRow ? std::string() : formatRowid(rowidObject_, rid_); }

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
    session_->unregisterCursor(this);
    session_ = nullptr;
  }
}

void ServerCursor::orphan() {
  release();
  session_ = nullptr;
}

bool ServerCursor::readRow(std::vector<Value>& row, int64_t& rid) {
  int rc = sqlite3_step(st_);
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
    row[i] = valueOf(st_, static_cast<int>(i), columns_[i], static_cast<sql::TypeClass>(classes_[i]));
  rid = rowidColumn_ >= 0 && sqlite3_column_type(st_, rowidColumn_) != SQLITE_NULL ? sqlite3_column_int64(st_, rowidColumn_)
                                                                                    : kNoRow;
  return true;
}

bool ServerCursor::fetch(std::vector<Value>& row) {
  if (session_ && session_->cancelPending_.load()) {
    ServerSession::CallScope call(*session_);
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
  std::optional<ServerSession::CallScope> call;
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
  buffered_.clear();
  cut_ = true;
}

}  // namespace tarvik::server
