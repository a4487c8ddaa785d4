#pragma once
// An ADO-like recordset over one statement's result.
//  - forward-only (the default): EOF/MoveNext, one row at a time;
//  - static: every row readable again, RecordCount known;
//  - keyset with optimistic or batch-optimistic locking: the rows of an
//    updatable query (one table, view or synonym; no join, DISTINCT,
//    GROUP BY, aggregate or set operator) can be changed, added and
//    deleted; the changes go back by ROWID, at Update (optimistic) or
//    UpdateBatch (batch-optimistic), on the recordset's connection.
// Every statement opens as a recordset; DML, DDL and PL/SQL give one with
// no fields, which is closed (State() == adStateClosed), as ADO leaves it.
//
// Field values are QVariants: NULL is an invalid QVariant; NUMBER is a
// double; text is a QString; DATE, TIMESTAMP and INTERVAL are QStrings in
// the fixed forms ("YYYY-MM-DD HH24:MI:SS", "...SS.FF6 +TZH:TZM",
// "+DDD HH:MI:SS"); RAW, LONG RAW and BLOB are QByteArrays. The local
// store (Jet) gives integers as qlonglong.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/constants.h"

namespace tarvik::server {
struct ColumnDesc;
class Value;
}

namespace tarvik::ado {

class Command;
class Recordset;
namespace detail {
struct RecordsetState;
}

class Field {
 public:
  QString Name() const;
  // The value in the current row; raises AdoError when there is none.
  QVariant Value() const;
  // Assigns the value in the current row (updatable recordsets only).
  void setValue(const QVariant& v);
  // The value as the row was read from the server.
  QVariant OriginalValue() const;
  bool IsNull() const { return !Value().isValid(); }
  // The text form of the value (win::VariantText).
  QString Text() const;
  // The same for a grid of results, with a NUMBER as the server's decimal
  // text: every digit kept (a double holds 15), no exponent below 1E-4.
  QString ExactText() const;
  // The same for the row with the given bookmark, without moving to it: a
  // grid reads the rows it shows. Empty when no such row was read.
  QString ExactTextAt(long bookmark) const;
  DataTypeEnum Type() const;
  long DefinedSize() const;
  long ActualSize() const;
  int Precision() const;
  int NumericScale() const;
  // The server's own type name ("VARCHAR2", "NUMBER", ...).
  QString TypeName() const;
  // The column as the server describes it, and the current row's value as
  // the server gave it (for the OO4O layer's type codes and LOBs).
  const server::ColumnDesc& Desc() const;
  const server::Value& RawValue() const;

  Field& operator=(const QVariant& v) {
    setValue(v);
    return *this;
  }

 private:
  friend class FieldCollection;
  friend struct detail::RecordsetState;
  detail::RecordsetState* rs_ = nullptr;
  int index_ = 0;
};

class FieldCollection {
 public:
  int Count() const;
  // By position (from 0) or by name (case-insensitive); raises AdoError
  // ("Item cannot be found ...") when there is none.
  Field& Item(int index);
  Field& Item(const QString& name);
  Field& operator[](int index) { return Item(index); }
  Field& operator[](const QString& name) { return Item(name); }

 private:
  friend struct detail::RecordsetState;
  std::vector<Field> fields_;
};

class Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(Recordset&&) noexcept;
  Recordset& operator=(Recordset&&) noexcept;
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  CursorTypeEnum CursorType() const;
  void setCursorType(CursorTypeEnum t);
  LockTypeEnum LockType() const;
  void setLockType(LockTypeEnum t);
  CursorLocationEnum CursorLocation() const;
  void setCursorLocation(CursorLocationEnum l);
  Connection ActiveConnection() const;
  void setActiveConnection(const Connection& c);

  // Opens `source` (a statement text) on `connection` (or the active
  // connection). adAsyncExecute in `options` runs the statement while
  // events are pumped; Cancel() stops it. Raises AdoError; the error is
  // also appended to the connection's Errors.
  void Open(const QString& source, const Connection& connection, CursorTypeEnum cursorType = adOpenUnspecified,
            LockTypeEnum lockType = adLockUnspecified, long options = adCmdUnspecified);
  void Open(const QString& source);
  // Opens the result of a command with its parameters.
  void Open(Command& command, CursorTypeEnum cursorType = adOpenUnspecified, LockTypeEnum lockType = adLockUnspecified,
            long options = adCmdUnspecified);
  void Close();
  ObjectStateEnum State() const;
  // Stops a statement running asynchronously.
  void Cancel();

  // EOF is a macro of <cstdio>, hence Eof/Bof.
  bool Eof() const;
  bool Bof() const;
  void MoveNext();
  void MovePrevious();
  void MoveFirst();
  void MoveLast();
  // Rows of a static or keyset recordset; -1 for forward-only.
  long RecordCount() const;
  // Rows a DML statement affected; -1 for a query.
  long RecordsAffected() const;
  // 1-based position of the current row; -1 when unknown.
  long AbsolutePosition() const;

  FieldCollection& Fields();
  Field& Fields(int index) { return Fields().Item(index); }
  Field& Fields(const QString& name) { return Fields().Item(name); }

  // The current row's bookmark (a number, stable for the recordset's life);
  // setting it makes that row current. Static and keyset recordsets only.
  QVariant Bookmark() const;
  void setBookmark(const QVariant& bookmark);

  // Editing (keyset or static with a lock other than read-only, over an
  // updatable query).
  bool Supports(long cursorOption) const;
  bool Updatable() const;
  void AddNew();
  void Delete(AffectEnum affect = adAffectCurrent);
  // Ends the edit of the current row; with optimistic locking posts it.
  void Update();
  void CancelUpdate();
  // Posts every pending row by ROWID, in the order they were changed, as
  // one unit: when any row fails, none of the batch stays in the database
  // (a savepoint inside the connection's transaction, else a transaction of
  // its own), every row keeps its change, and the failed ones carry
  // adRecConcurrencyViolation, adRecIntegrityViolation or adRecInvalid in
  // Status; the first failure is raised after all rows were tried, and all
  // of them are in the connection's Errors.
  void UpdateBatch(AffectEnum affect = adAffectAll);
  // Drops every pending change.
  void CancelBatch(AffectEnum affect = adAffectAll);
  // RecordStatusEnum flags of the current row.
  long Status() const;
  EditModeEnum EditMode() const;

  // For the client layer: wraps an executed statement.
  explicit Recordset(std::unique_ptr<detail::RecordsetState> state);

 private:
  detail::RecordsetState& st() const;
  std::unique_ptr<detail::RecordsetState> d_;
};

}  // namespace tarvik::ado
