#pragma once
// The embedded server's public interface: everything the client layer
// (src/platform/ado, src/platform/oo4o) and the utilities use. Nothing here
// knows Qt.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::server {

// Every failure the server reports. what() is the full text the user sees,
// "ORA-00942: table or view does not exist"; several lines are possible
// (ORA-06550 with its PLS- lines).
class OraError : public std::exception {
 public:
  OraError(int code, std::string message);  // message without the "ORA-nnnnn: " prefix
  int code() const { return code_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return full_.c_str(); }
  // Adds a line under the error's text, as PL/SQL's error stack grows
  // ("ORA-06512: at line 3") while the error leaves each unit.
  void addLine(const std::string& line) {
    message_ += "\n" + line;
    full_ += "\n" + line;
  }

 private:
  int code_;
  std::string message_;
  std::string full_;
};

// Oracle's external data types as the server carries them through queries.
enum class OraType {
  Varchar2, NVarchar2, Char, NChar,
  Number, Float, BinaryFloat, BinaryDouble,
  Date, Timestamp, TimestampTz, TimestampLtz, IntervalYM, IntervalDS,
  Raw, Long, LongRaw, RowId,
  Clob, NClob, Blob, BFile,
  Object, Collection, RefCursor, Boolean
};

// A value crossing the interface. Numbers travel as canonical decimal text
// ("3.5", "-0.5", "10"), dates as "YYYY-MM-DD HH24:MI:SS", timestamps as
// "YYYY-MM-DD HH24:MI:SS.FF6" (with " +TZH:TZM" for TIMESTAMP WITH TIME
// ZONE), intervals as Oracle prints them, binaries as raw bytes.
class Value {
 public:
  enum class Kind { Null, Number, Text, Date, Timestamp, Interval, Binary };
  Value() = default;
  static Value null() { return {}; }
  static Value number(std::string decimal) { return Value(Kind::Number, std::move(decimal)); }
  static Value number(double d);
  static Value integer(int64_t i) { return Value(Kind::Number, std::to_string(i)); }
  static Value text(std::string s) { return Value(Kind::Text, std::move(s)); }
  static Value date(std::string iso) { return Value(Kind::Date, std::move(iso)); }
  static Value timestamp(std::string iso) { return Value(Kind::Timestamp, std::move(iso)); }
  static Value interval(std::string s) { return Value(Kind::Interval, std::move(s)); }
  static Value binary(std::string bytes) { return Value(Kind::Binary, std::move(bytes)); }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  // The payload as described above; empty for NULL.
  const std::string& raw() const { return data_; }
  double toDouble() const;
  bool operator==(const Value& o) const { return kind_ == o.kind_ && data_ == o.data_; }

 private:
  Value(Kind k, std::string d) : kind_(k), data_(std::move(d)) {}
  Kind kind_ = Kind::Null;
  std::string data_;
};

// Result column description, as Oracle describes a select list item.
struct ColumnDesc {
  std::string name;      // alias, column name, or the expression upper-cased without blanks
  OraType type = OraType::Varchar2;
  std::string typeName;  // "VARCHAR2", "NUMBER", "TIMESTAMP(6)", a user type's name
  int64_t size = 0;      // characters for text types, bytes otherwise (NUMBER 22, DATE 7)
  int precision = 0;     // 0 when not given
  int scale = 0;
  bool hasScale = false;
  bool nullable = true;
};

enum class ParamDirection { In = 1, Out = 2, InOut = 3 };

// One bind parameter. Binding is by position: the n-th parameter fills the
// n-th placeholder, written :NAME or ?, whatever its name. OUT and IN OUT
// values are written back into `value` after execution.
class Cursor;

struct Param {
  std::string name;
  Value value;
  ParamDirection direction = ParamDirection::In;
  OraType type = OraType::Varchar2;
  int64_t size = 0;
  // A REF CURSOR written back by a block (`:rc` OUT): its rows, read like a
  // query's.
  std::shared_ptr<Cursor> cursor = nullptr;
};

enum class StatementKind { Query, Insert, Update, Delete, Ddl, PlSql, Transaction, Session, Explain, Other };

// Where the rows of an updatable query come from: one table, its columns
// per result column ("" for an expression). Rows carry their ROWID.
struct UpdatableSource {
  std::string owner;
  std::string table;
  std::vector<std::string> baseColumns;
};

// The result of one statement. Non-queries have no columns and report the
// rows they affected.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual StatementKind kind() const = 0;
  virtual const std::vector<ColumnDesc>& columns() const = 0;
  // Reads the next row into `row` (resized to the column count); false at the end.
  virtual bool fetch(std::vector<Value>& row) = 0;
  // ROWID of the row last fetched, when source() is set.
  virtual std::string rowid() const = 0;
  virtual const std::optional<UpdatableSource>& source() const = 0;
  virtual int64_t rowsAffected() const = 0;
  virtual void close() = 0;
};

// A REF CURSOR bind's rows as a cursor of their own (for readers that own
// the cursors they read).
std::unique_ptr<Cursor> sharedCursor(std::shared_ptr<Cursor> rows);

// Who is connecting, for V$SESSION.
struct ClientInfo {
  std::string program = "tarvik";
  std::string module;
  std::string osUser;
  std::string machine;
  std::string terminal;
};

// One Oracle session. A session is used by one thread at a time; cancel()
// may be called from any thread and makes the running call fail with
// ORA-01013.
class Session {
 public:
  virtual ~Session() = default;
  virtual std::unique_ptr<Cursor> execute(std::string_view sql, std::vector<Param>& params) = 0;
  std::unique_ptr<Cursor> execute(std::string_view sql) {
    std::vector<Param> none;
    return execute(sql, none);
  }
  // In autocommit mode (the default) every statement commits when it
  // succeeds; otherwise changes wait for commit() or rollback().
  virtual void setAutoCommit(bool on) = 0;
  virtual bool autoCommit() const = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual bool inTransaction() const = 0;
  virtual void cancel() = 0;
  virtual void close() = 0;  // rolls back and ends the session
  virtual bool isOpen() const = 0;

  virtual int sid() const = 0;
  virtual int serial() const = 0;
  virtual int64_t audsid() const = 0;
  virtual std::string userName() const = 0;
};

// The Oracle home: <home>/network/admin/tnsnames.ora names the databases.
// Set once per process before the first logon (the client layer takes it
// from the registry layer).
void setOracleHome(const std::string& path);
std::string oracleHome();

// Logs on to the database an alias names. Errors: ORA-12154 unknown alias,
// ORA-01017 wrong user or password, ORA-28000 locked account, ORA-01045
// without CREATE SESSION.
std::unique_ptr<Session> logon(const std::string& alias, const std::string& user,
                               const std::string& password, const ClientInfo& info = {});

}  // namespace tarvik::server
