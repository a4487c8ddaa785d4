// The local store: SQL run as written on a SQLite file, behind the same
// cursor interface as the server's results.
#include <sqlite3.h>

#include <cstdio>

#include "platform/ado/state.h"

namespace tarvik::ado::detail {

namespace {

[[noreturn]] void jetFail(sqlite3* db) {
  throw AdoError(adErrProviderFailed, QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
}

// Copies one column of the row the statement stands on. The copy is needed because SQLite's text
// and blob pointers end with the next step.
server::Value columnValue(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
      return server::Value::null();
    case SQLITE_INTEGER:
      return server::Value::integer(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: {
      char buf[64];
      // 17 significant digits are enough to read the same double back: 0.1 becomes
      // 0.10000000000000001.
      std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, i));
      return server::Value::number(buf);
    }
    case SQLITE_BLOB: {
      // SQLite returns a null pointer for a zero-length blob, so the empty literal stands in and
      // the value stays an empty binary, not a null.
      const char* p = static_cast<const char*>(sqlite3_column_blob(st, i));
      return server::Value::binary(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, i))));
    }
    default: {
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      return server::Value::text(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, i))));
    }
  }
}

// Owns the prepared statement and runs one step ahead of its reader: the constructor takes the
// first step, and hasRow_ tells whether the statement stands on a row that fetch() has not copied
// yet. A statement that fails on its first step therefore raises at creation. The database handle
// is borrowed and must outlive the cursor.
class JetCursor : public server::Cursor {
 public:
  JetCursor(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {
    const int n = sqlite3_column_count(st);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      // The destructor does not run when a constructor throws, so the statement has to be released
      // here.
      sqlite3_finalize(st_);
      st_ = nullptr;
      jetFail(db);
    }
    hasRow_ = rc == SQLITE_ROW;
    for (int i = 0; i < n; ++i) {
      server::ColumnDesc c;
      c.name = sqlite3_column_name(st, i);
      const char* decl = sqlite3_column_decltype(st, i);
      if (decl) {
        c.typeName = decl;
      } else if (hasRow_) {
        // An expression: its type is that of its first value.
        const int t = sqlite3_column_type(st, i);
        c.typeName = t == SQLITE_INTEGER ? "INTEGER" : t == SQLITE_FLOAT ? "DOUBLE" : t == SQLITE_BLOB ? "BLOB" : "TEXT";
      } else {
        c.typeName = "TEXT";
      }
      const QString tn = QString::fromStdString(c.typeName);
      const qsizetype open = tn.indexOf('(');
      // The first number in the declared type's parentheses becomes the size: VARCHAR(50) gives
      // 50, NUMERIC(10,2) gives 10. A type without parentheses leaves size untouched.
      if (open > 0) c.size = tn.mid(open + 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(','), 0, 0).toLongLong();
      cols_.push_back(c);
    }
    // No result columns means the first step already did all the work, so the change count is
    // taken and the statement released at once. For a query changes_ stays -1.
    if (n == 0) {
      changes_ = sqlite3_changes(db);
      close();
    }
  }
  ~JetCursor() override { close(); }

  server::StatementKind kind() const override {
    return cols_.empty() ? server::StatementKind::Other : server::StatementKind::Query;
  }
  const std::vector<server::ColumnDesc>& columns() const override { return cols_; }
  bool fetch(std::vector<server::Value>& row) override {
    if (!st_ || !hasRow_) return false;
    row.resize(cols_.size());
    // The values must be copied before the step below moves the statement off this row.
    for (size_t i = 0; i < cols_.size(); ++i) row[i] = columnValue(st_, static_cast<int>(i));
    const int rc = sqlite3_step(st_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) jetFail(db_);
    hasRow_ = rc == SQLITE_ROW;
    return true;
  }
  std::string rowid() const override { return std::string(); }
  const std::optional<server::UpdatableSource>& source() const override { return source_; }
  int64_t rowsAffected() const override { return changes_; }
  void close() override {
    if (st_) sqlite3_finalize(st_);
    st_ = nullptr;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_;
  bool hasRow_ = false;
  int64_t changes_ = -1;
  std::vector<server::ColumnDesc> cols_;
  std::optional<server::UpdatableSource> source_;
};

}  // namespace

// Prepares the text, binds the parameters and passes ownership of the statement to the returned
// cursor, which runs it. Surplus parameters are ignored, and markers without a parameter stay
// unbound, which SQLite reads as NULL.
std::unique_ptr<server::Cursor> runJet(sqlite3* db, const QString& sql, const std::vector<server::Param>& params) {
  sqlite3_stmt* st = nullptr;
  const QByteArray text = sql.toUtf8();
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, &tail) != SQLITE_OK) jetFail(db);
  // SQLite reports success with a null statement when the text is empty or holds just comments.
  if (!st) throw AdoError(adErrErrorsInCommand, QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."));
  // By position, as the Oracle providers bind.
  const int markers = sqlite3_bind_parameter_count(st);
  for (int i = 0; i < markers && i < static_cast<int>(params.size()); ++i) {
    const server::Value& v = params[static_cast<size_t>(i)].value;
    int rc = SQLITE_OK;
    switch (v.kind()) {
      case server::Value::Kind::Null:
        rc = sqlite3_bind_null(st, i + 1);
        break;
      case server::Value::Kind::Number: {
        const QByteArray b = QByteArray::fromStdString(v.raw());
        bool ok = false;
        const qlonglong n = b.toLongLong(&ok);
        // Whole numbers that fit 64 bits are bound as integers, the rest as doubles: "42" goes in
        // as an integer, "1.5" as a double.
        rc = ok ? sqlite3_bind_int64(st, i + 1, n) : sqlite3_bind_double(st, i + 1, b.toDouble());
        break;
      }
      case server::Value::Kind::Binary:
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the parameters may go away while the
        // cursor is still stepping.
        rc = sqlite3_bind_blob(st, i + 1, v.raw().data(), static_cast<int>(v.raw().size()), SQLITE_TRANSIENT);
        break;
      default:
        rc = sqlite3_bind_text(st, i + 1, v.raw().data(), static_cast<int>(v.raw().size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) {
      sqlite3_finalize(st);
      jetFail(db);
    }
  }
  return std::make_unique<JetCursor>(db, st);
}

}  // namespace tarvik::ado::detail
