#pragma once
// An Oracle Objects for OLE-like layer over the embedded server: session,
// database, dynasets, named parameters, non-blocking statements and LOBs.
// Objects are shared (std::shared_ptr), as automation references are.
//
// Parameters bind by name: every ":NAME" marker of a statement takes the
// parameter of that name (case-insensitive); the layer turns that into the
// server's binding by position. Values never enter the SQL text.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "server/api.h"

namespace tarvik::oo4o {

// Options and codes with OO4O's values.
enum : long {
  ORADB_DEFAULT = 0,
  ORADYN_DEFAULT = 0,
  ORADYN_READONLY = 4,
  ORASQL_NONBLK = 4,
  ORAPARM_INPUT = 1,
  ORAPARM_OUTPUT = 2,
  ORAPARM_BOTH = 3,
  ORASQL_STILL_EXECUTING = -3123,
  ORASQL_SUCCESS = 0,
  ORALOB_SUCCESS = 0,
  ORALOB_NEED_DATA = 99,
  ORALOB_NODATA = 100
};

// Server and field type codes (ORATYPE_*).
enum : int {
  ORATYPE_VARCHAR2 = 1,
  ORATYPE_NUMBER = 2,
  ORATYPE_SINT = 3,
  ORATYPE_LONG = 8,
  ORATYPE_DATE = 12,
  ORATYPE_RAW = 23,
  ORATYPE_LONGRAW = 24,
  ORATYPE_CHAR = 96,
  ORATYPE_BFLOAT = 100,
  ORATYPE_BDOUBLE = 101,
  ORATYPE_CURSOR = 102,
  ORATYPE_ROWID = 104,
  ORATYPE_OBJECT = 108,
  ORATYPE_CLOB = 112,
  ORATYPE_BLOB = 113,
  ORATYPE_BFILE = 114,
  ORATYPE_TIMESTAMP = 187,
  ORATYPE_TIMESTAMPTZ = 188,
  ORATYPE_INTERVALYM = 189,
  ORATYPE_INTERVALDS = 190,
  ORATYPE_TIMESTAMPLTZ = 232,
  ORATYPE_TABLE = 248
};

// What a failed call raises. Server errors: Number() 440 (OO4O's
// "SQL execution error"), ServerError() the ORA code, Description() the
// Oracle text.
class OraException : public std::runtime_error {
 public:
  OraException(long number, const QString& description, long serverError = 0)
      : std::runtime_error(description.toStdString()), number_(number), description_(description), serverError_(serverError) {}
  long Number() const { return number_; }
  QString Description() const { return description_; }
  long ServerError() const { return serverError_; }

 private:
  long number_;
  QString description_;
  long serverError_;
};

class OraDatabase;
class OraDynaset;
class OraSqlStmt;
class OraClob;
class OraBlob;
class OraBFile;

class OraSession {
 public:
  // Opens a database: the alias from tnsnames.ora, "user/password".
  // Raises OraException (ORA-01017, ORA-12154, ...).
  std::shared_ptr<OraDatabase> OpenDatabase(const QString& databaseName, const QString& connect, long options = ORADB_DEFAULT);
  long LastServerErr() const { return lastErr_; }
  QString LastServerErrText() const { return lastErrText_; }
  void LastServerErrReset() {
    lastErr_ = 0;
    lastErrText_.clear();
  }

 private:
  long lastErr_ = 0;
  QString lastErrText_;
};

// CreateObject("OracleInProcServer.XOraSession"); any other name raises
// OraException 429 ("ActiveX component can't create object").
std::shared_ptr<OraSession> CreateObject(const QString& progId);

class OraParameter {
 public:
  QString Name() const { return name_; }
  QVariant Value() const { return value_; }
  void setValue(const QVariant& v) { value_ = v; }
  long Direction() const { return direction_; }
  int ServerType() const { return serverType_; }
  void setServerType(int t) { serverType_ = t; }
  // The type name of an ORATYPE_OBJECT or ORATYPE_TABLE parameter.
  QString ObjectName() const { return objectName_; }
  // LOB values an OUT parameter received.
  std::shared_ptr<OraClob> Clob() const { return clob_; }
  std::shared_ptr<OraBlob> Blob() const { return blob_; }
  // The rows of an ORATYPE_CURSOR OUT parameter, read-only; the dynaset
  // handed out keeps its database open, as one from CreateDynaset does.
  std::shared_ptr<OraDynaset> Dynaset() const;

 private:
  friend class OraParameters;
  friend class OraDatabase;
  friend class OraSqlStmt;
  QString name_;
  QVariant value_;
  long direction_ = ORAPARM_INPUT;
  int serverType_ = ORATYPE_VARCHAR2;
  QString objectName_;
  std::shared_ptr<OraClob> clob_;
  std::shared_ptr<OraBlob> blob_;
  // Held without owning the database, which owns this parameter (an
  // owning link would keep both, and the session, alive forever).
  std::shared_ptr<OraDynaset> dynaset_;
  std::weak_ptr<OraDatabase> database_;
};

class OraParameters {
 public:
  // Adds a parameter; a name already present raises OraException. An
  // object or collection parameter names its type ("OWNER.NAME"); its
  // value is a field's Value of that type.
  OraParameter& Add(const QString& name, const QVariant& value, long direction, int serverType = ORATYPE_VARCHAR2,
                    const QString& objectName = QString());
  // Removes by name (case-insensitive); raises when there is none.
  void Remove(const QString& name);
  int Count() const { return static_cast<int>(items_.size()); }
  OraParameter& Item(int index);
  OraParameter& Item(const QString& name);
  OraParameter& operator[](const QString& name) { return Item(name); }
  OraParameter* Find(const QString& name);

 private:
  std::vector<std::unique_ptr<OraParameter>> items_;
};

class OraField {
 public:
  QString Name() const;
  int OraIDataType() const;
  long OraMaxSize() const;
  // The type of an object or collection field ("PM.TEXTDOC_TAB"); the
  // server's type name for the others.
  QString TypeName() const;
  // Scalars as the ADO layer gives them (NULL an invalid QVariant);
  // LONG and LONG RAW as text and bytes. For CLOB, BLOB and BFILE columns
  // use Clob(), Blob() and BFile().
  QVariant Value() const;
  void setValue(const QVariant& v);
  bool IsNull() const;
  std::shared_ptr<OraClob> Clob() const;
  std::shared_ptr<OraBlob> Blob() const;
  std::shared_ptr<OraBFile> BFile() const;

 private:
  friend class OraDynaset;
  OraDynaset* dyn_ = nullptr;
  int index_ = 0;
};

class OraDynaset {
 public:
  int FieldCount() const;
  OraField& Fields(int index);
  OraField& Fields(const QString& name);

  bool Eof() const;
  bool Bof() const;
  void MoveNext();
  void MovePrevious();
  void MoveFirst();
  void MoveLast();
  long RecordCount() const;
  // The current row's bookmark; setting it makes that row current.
  QVariant Bookmark() const;
  void setBookmark(const QVariant& bookmark);

  // True for a dynaset over one table's rows opened without ORADYN_READONLY.
  bool Updatable() const;
  void Edit();
  void AddNew();
  // Posts the edit or the new row at once (by ROWID for edits).
  void Update();
  void Delete();
  void Close();

  // For the layer.
  OraDynaset(std::shared_ptr<OraDatabase> db, ado::Recordset rs);
  ado::Recordset& recordset() { return rs_; }

 private:
  friend class OraField;
  void check(const std::function<void()>& f) const;
  std::shared_ptr<OraDatabase> db_;
  mutable ado::Recordset rs_;
  std::vector<OraField> fields_;
  bool editing_ = false;
};

class OraDatabase : public std::enable_shared_from_this<OraDatabase> {
 public:
  ~OraDatabase();
  QString DatabaseName() const { return name_; }
  QString Connect() const { return user_; }

  // Every statement opens as a dynaset; a statement without result
  // columns gives one with no fields. options: ORADYN_DEFAULT or ORADYN_READONLY.
  std::shared_ptr<OraDynaset> CreateDynaset(const QString& sql, long options = ORADYN_DEFAULT);
  // Runs a statement or block; returns the rows processed.
  long ExecuteSQL(const QString& sql);
  // With ORASQL_NONBLK the statement starts on a worker and the call
  // returns at once; poll NonBlockingState() from the window's thread.
  std::shared_ptr<OraSqlStmt> CreateSql(const QString& sql, long options);

  void BeginTrans();
  void CommitTrans();
  void Rollback();

  OraParameters& Parameters() { return params_; }

  long LastServerErr() const { return lastErr_; }
  QString LastServerErrText() const { return lastErrText_; }
  void LastServerErrReset() {
    lastErr_ = 0;
    lastErrText_.clear();
  }
  void Close();

  // For the layer and the windows that need the session itself.
  ado::Connection& connection() { return conn_; }
  [[noreturn]] void raise(const ado::AdoError& e);
  // Positional binds for the markers of `sql`, from the named parameters.
  std::vector<server::Param> bindsFor(const QString& sql, std::vector<OraParameter*>& order);
  void writeBack(const std::vector<server::Param>& binds, const std::vector<OraParameter*>& order);
  bool busy() const;

 private:
  friend class OraSession;
  friend class OraSqlStmt;
  OraDatabase() = default;
  void requireIdle() const;

  ado::Connection conn_;
  QString name_, user_;
  OraParameters params_;
  long lastErr_ = 0;
  QString lastErrText_;
  std::weak_ptr<OraSqlStmt> running_;
};

class OraSqlStmt : public std::enable_shared_from_this<OraSqlStmt> {
 public:
  ~OraSqlStmt();
  // ORASQL_STILL_EXECUTING (-3123) while the statement runs, ORASQL_SUCCESS
  // (0) when it has ended; on its first read after a failure the error is
  // raised (and kept in the database's LastServerErr).
  long NonBlockingState();
  // Stops the running statement (the server ends it with ORA-01013) and
  // waits for the worker.
  void Cancel();
  QString SQL() const { return sql_; }
  long RecordCount() const { return rows_; }

  // For the layer.
  OraSqlStmt(std::shared_ptr<OraDatabase> db, QString sql);
  void start();

 private:
  struct Run;
  void finish();
  std::shared_ptr<OraDatabase> db_;
  QString sql_;
  std::shared_ptr<Run> run_;
  long rows_ = 0;
  bool finished_ = false;
};

class OraClob {
 public:
  explicit OraClob(std::optional<QString> text) : text_(std::move(text)) {}
  bool IsNull() const { return !text_.has_value(); }
  // Length in characters.
  long Size() const { return text_ ? static_cast<long>(text_->size()) : 0; }
  long Offset() const { return offset_; }
  void setOffset(long offset) { offset_ = offset < 1 ? 1 : offset; }
  long PollingAmount() const { return polling_; }
  void setPollingAmount(long amount);
  // Reads up to `chunkSize` characters from Offset into `buffer` (the
  // piece only) and moves Offset on. With a polling amount set, Status()
  // is ORALOB_NEED_DATA (99) while more of that amount follows, else
  // ORALOB_SUCCESS. Returns the characters read.
  long Read(QString& buffer, long chunkSize = 64000);
  long Status() const { return status_; }
  QString Value() const { return text_.value_or(QString()); }
  void CopyToFile(const QString& path) const;

 private:
  std::optional<QString> text_;
  long offset_ = 1;
  long polling_ = 0;
  long polled_ = 0;
  long status_ = ORALOB_SUCCESS;
};

class OraBlob {
 public:
  explicit OraBlob(std::optional<QByteArray> bytes) : bytes_(std::move(bytes)) {}
  bool IsNull() const { return !bytes_.has_value(); }
  long Size() const { return bytes_ ? static_cast<long>(bytes_->size()) : 0; }
  QByteArray Value() const { return bytes_.value_or(QByteArray()); }
  // Writes the bytes (amount 0 = all, from 1-based offset) to a file,
  // replacing it. Raises OraException when the file cannot be written.
  void CopyToFile(const QString& path, long amount = 0, long offset = 1) const;

 private:
  std::optional<QByteArray> bytes_;
};

// A BFILE: a directory object and a file name. The server reads the file
// from the folder the directory names, with the session's READ on it; the
// bytes come through the database that fetched the value, in pieces.
class OraBFile {
 public:
  // `locator` is the value as the server gives it,
  // "bfilename('DIRECTORY', 'file')"; nullopt for NULL.
  OraBFile(std::optional<QString> locator, std::shared_ptr<OraDatabase> db);
  bool IsNull() const { return fileName_.isEmpty() && directory_.isEmpty(); }
  QString DirectoryName() const { return directory_; }
  QString FileName() const { return fileName_; }
  // ORA-22288 when the file does not exist, ORA-22285 when the directory
  // does not or may not be read.
  void Open();
  void Close();
  bool IsOpen() const { return open_; }
  bool Exists() const;
  long Size() const;
  // Writes the bytes (amount 0 = all, from 1-based offset) to a file,
  // replacing it; the BFILE must be open.
  void CopyToFile(const QString& path, long amount = 0, long offset = 1) const;

 private:
  QVariant scalar(const QString& sql, const QVariantList& values) const;
  std::shared_ptr<OraDatabase> db_;
  QString directory_, fileName_;
  bool open_ = false;
};

// The bind markers of a statement in order (":NAME" -> "NAME"), skipping
// literals, quoted names, comments and ":=".
std::vector<QString> BindMarkers(const QString& sql);

}  // namespace tarvik::oo4o
