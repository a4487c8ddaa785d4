#pragma once
// Internals shared by Connection, Command and Recordset.

#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ado/constants.h"
#include "platform/ado/errors.h"
#include "platform/ado/recordset.h"
#include "server/api.h"

struct sqlite3;

namespace tarvik::ado::detail {

enum class ProviderKind { None, Oracle, Jet };

struct ConnectionState {
  ~ConnectionState();

  QString connectionString;
  int connectionTimeout = 15;
  int commandTimeout = 30;
  CursorLocationEnum cursorLocation = adUseServer;

  ProviderKind kind = ProviderKind::None;
  QString provider;
  std::unique_ptr<server::Session> session;
  sqlite3* jet = nullptr;
  bool inTransaction = false;
  std::atomic<bool> executing{false};
  ErrorCollection errors;

  bool isOpen() const { return kind != ProviderKind::None; }
  void requireOpen() const;
  // Appends to Errors (after clearing it) and raises.
  [[noreturn]] void fail(const Error& e);
  // Runs one statement on the provider. With `pump`, the statement runs on
  // a worker thread while this thread processes events. Failures go to
  // Errors and are raised as AdoError.
  std::unique_ptr<server::Cursor> run(const QString& sql, std::vector<server::Param>& params, bool pump);
  void close();
};

// The error ADO raises for a server failure.
Error serverError(const server::OraError& e);

// Value conversions between the server and QVariant.
QVariant toVariant(const server::Value& v, bool jet);
server::Value fromVariant(const QVariant& v, server::OraType type);
server::OraType oraTypeOf(DataTypeEnum type);
DataTypeEnum adoTypeOf(const server::ColumnDesc& c, bool jet);
long definedSizeOf(const server::ColumnDesc& c, bool jet);

// A statement on the local store (SQLite) behind the server's cursor interface.
std::unique_ptr<server::Cursor> runJet(sqlite3* db, const QString& sql, const std::vector<server::Param>& params);

// "Name" -> "\"Name\"" with inner quotes doubled.
std::string quoteIdent(const std::string& name);

// What an edit adds to a row, allocated at its first change: a row only
// read holds its values, its ROWID and its flags.
struct RowEdit {
  std::vector<server::Value> original;  // the values as read
  std::vector<bool> changed;            // the columns assigned
};

// A unique_ptr that copies its object (rows are copied before a batch, to
// be put back when it fails).
template <class T>
class CopiedBox {
 public:
  CopiedBox() = default;
  CopiedBox(const CopiedBox& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  CopiedBox(CopiedBox&&) noexcept = default;
  CopiedBox& operator=(const CopiedBox& o) {
    p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  CopiedBox& operator=(CopiedBox&&) noexcept = default;
  const T* get() const { return p_.get(); }
  T& make() {
    if (!p_) p_ = std::make_unique<T>();
    return *p_;
  }
  void reset() { p_.reset(); }

 private:
  std::unique_ptr<T> p_;
};

// A ROWID held in the row itself: the server's have 18 characters, kept
// without an allocation; a longer one goes to the heap.
class RowidText {
 public:
  void set(const std::string& s) {
    if (s.size() <= sizeof(short_)) {
      std::memcpy(short_, s.data(), s.size());
      size_ = static_cast<uint8_t>(s.size());
      long_.reset();
    } else {
      long_.make() = s;
      size_ = 0;
    }
  }
  std::string str() const { return long_.get() ? *long_.get() : std::string(short_, size_); }
  bool empty() const { return !long_.get() && size_ == 0; }

 private:
  char short_[23] = {};
  uint8_t size_ = 0;
  CopiedBox<std::string> long_;
};

struct RowData {
  std::vector<server::Value> values;
  RowidText rowid;
  CopiedBox<RowEdit> edit;
  bool isNew = false;
  bool modified = false;
  bool deleted = false;
  bool gone = false;  // deleted and posted: no longer part of the recordset
  long status = adRecUnmodified;
  long changeOrder = 0;

  bool isChanged(size_t c) const {
    const RowEdit* e = edit.get();
    return e && c < e->changed.size() && e->changed[c];
  }
  // The values as read, kept apart only once the row was changed (a large
  // result read page by page holds each row once).
  const std::vector<server::Value>& asRead() const {
    const RowEdit* e = edit.get();
    return e && !e->original.empty() ? e->original : values;
  }
  void assign(size_t c, server::Value v) {
    RowEdit& e = edit.make();
    if (e.original.empty()) e.original = values;
    if (e.changed.empty()) e.changed.assign(values.size(), false);
    values[c] = std::move(v);
    e.changed[c] = true;
  }
  // Back to the values as read, nothing assigned.
  void revert() {
    if (edit.get() && !edit.get()->original.empty()) values = std::move(edit.make().original);
    edit.reset();
  }
  // Posted: the values are the row's as read from now on.
  void settle() { edit.reset(); }
};

struct RecordsetState {
  std::shared_ptr<ConnectionState> conn;
  std::unique_ptr<server::Cursor> cursor;
  std::vector<server::ColumnDesc> columns;
  std::optional<server::UpdatableSource> source;
  bool jet = false;
  CursorTypeEnum cursorType = adOpenForwardOnly;
  LockTypeEnum lockType = adLockReadOnly;
  CursorLocationEnum cursorLocation = adUseServer;
  bool open = false;
  long recordsAffected = -1;
  FieldCollection fields;

  // Static and keyset recordsets keep every row read so far; forward-only
  // ones only the current row (rows[0]).
  std::vector<RowData> rows;
  long pos = 0;  // index into rows; rows.size() is EOF, -1 is BOF
  long forwardPosition = 0;
  bool exhausted = false;
  EditModeEnum editMode = adEditNone;
  long changeCounter = 0;

  bool forwardOnly() const { return cursorType == adOpenForwardOnly; }
  bool updatable() const { return source.has_value() && lockType != adLockReadOnly && !forwardOnly() && !jet; }
  void attach(std::unique_ptr<server::Cursor> c);
  bool fetchOne();
  void fetchAll();
  // Fetches up to index i when needed; true when row i exists.
  bool reach(long i);
  bool visible(long i) { return reach(i) && !rows[static_cast<size_t>(i)].gone && !rows[static_cast<size_t>(i)].deleted; }
  RowData& current();
  [[noreturn]] void fail(long number, const QString& text) const;
  void requireUpdatable() const;
  // Posts one pending row; false (with the error in *err) on failure.
  bool post(RowData& row, Error* err);
  std::string postText(const RowData& row, std::vector<server::Param>& binds) const;
};

}  // namespace tarvik::ado::detail
