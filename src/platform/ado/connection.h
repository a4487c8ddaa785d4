#pragma once
// An ADO-like connection. "OraOLEDB.Oracle" and "MSDAORA.1" reach the
// embedded server (the Data Source is a tnsnames.ora alias of the Oracle
// home the registry layer names); "Microsoft.Jet.OLEDB.4.0" opens a SQLite
// file (the local store) and runs its SQL as SQLite SQL.
//
// Connection is a handle, as a COM reference is: copies share one
// connection, and commands and recordsets keep it alive.

#include <QString>

#include <memory>

#include "platform/ado/constants.h"
#include "platform/ado/errors.h"

namespace tarvik::server {
class Session;
}

namespace tarvik::ado {

class Recordset;
namespace detail {
struct ConnectionState;
}

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = default;
  Connection& operator=(const Connection&) = default;

  QString ConnectionString() const;
  void setConnectionString(const QString& text);
  // Seconds the logon may take (ADO's default 15; the tool sets 10).
  int ConnectionTimeout() const;
  void setConnectionTimeout(int seconds);
  int CommandTimeout() const;
  void setCommandTimeout(int seconds);
  CursorLocationEnum CursorLocation() const;
  void setCursorLocation(CursorLocationEnum location);

  // Opens with the given connection string (or the one set before). A user
  // and password given here win over those in the string, so that a
  // password holding ";" or "=" still works. Raises AdoError.
  void Open(const QString& connectionString = QString(), const QString& userId = QString(),
            const QString& password = QString());
  void Close();
  ObjectStateEnum State() const;
  QString Provider() const;

  // Runs a statement; a query gives an open forward-only recordset, any
  // other statement a closed one. `options` may hold adAsyncExecute: the
  // statement then runs on a worker thread while this thread keeps
  // pumping events (see docs/platform-client.md).
  Recordset Execute(const QString& commandText, long* recordsAffected = nullptr, long options = adCmdText);

  // Starts an explicit transaction (statements no longer commit one by one);
  // returns the nesting level, 1.
  long BeginTrans();
  void CommitTrans();
  void RollbackTrans();

  // The errors of the last failed call, until cleared.
  ErrorCollection& Errors();
  const ErrorCollection& Errors() const;

  // Cancels the statement running on this connection (from any thread).
  void Cancel();

  // The server session behind an Oracle connection (null for Jet or when
  // closed): for code that needs the session itself, e.g. OO4O objects
  // sharing it.
  server::Session* ServerSession() const;

  bool operator==(const Connection& other) const { return d_ == other.d_; }
  // For the client layer: a handle on an existing connection.
  explicit Connection(std::shared_ptr<detail::ConnectionState> state) : d_(std::move(state)) {}
  std::shared_ptr<detail::ConnectionState> state() const { return d_; }

 private:
  void endTransaction(bool commit);

  std::shared_ptr<detail::ConnectionState> d_;
};

}  // namespace tarvik::ado
