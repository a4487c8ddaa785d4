#pragma once
// Seams through which the dictionary, DDL, security and PL/SQL parts plug
// into the engine. They are filled once, at start-up, from
// server/extensions.cpp (see docs/server-engine.md); until a seam is filled
// the engine answers with a clear Oracle error or a permissive default.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/api.h"
#include "server/engine/catalog.h"
#include "server/session/dml_rows.h"
#include "server/sql/token.h"

namespace tarvik::server {

class ServerSession;
class Instance;

// Runs one DDL/DCL statement whose first keyword it was registered for
// (sql::kDdlKeywords, and "SET" for SET ROLE), and also "ALTER SYSTEM" to
// replace the engine's own (KILL SESSION, FLUSH). It gets the statement's
// text with the tokens the engine read it into. The session has committed
// its pending work before the call. Returns the rows affected (usually 0).
using DdlExecutor =
    std::function<int64_t(ServerSession&, sql::TokenizedText statement, std::vector<Param>& params)>;
void registerDdlExecutor(const std::string& keyword, DdlExecutor fn);
const DdlExecutor* findDdlExecutor(const std::string& keyword);

// Runs an anonymous block (BEGIN/DECLARE) or CALL/EXEC; OUT binds are
// written back into params.
using PlSqlExecutor = std::function<void(ServerSession&, std::string_view sql, std::vector<Param>& params)>;
void setPlSqlExecutor(PlSqlExecutor fn);
const PlSqlExecutor* plSqlExecutor();

// Before a DML statement's write commits, with the table it wrote, how many
// rows, and an upper bound of the bytes its rows added (0 for a DELETE, -1
// when no bound is known: LOB or LONG columns). Throw OraError to refuse the
// statement (a segment that cannot take the write or cannot grow). Default:
// nothing.
using SpaceCheck = std::function<void(ServerSession&, const ObjectInfo& table, int64_t rows, int64_t bytesBound)>;
void setSpaceCheck(SpaceCheck fn);
const SpaceCheck* spaceCheck();

enum class Access { Select, Insert, Update, Delete, Execute, Alter, Lock };

// Decides whether the session's user may use an object; throws OraError
// (usually ORA-00942 or ORA-01031) to refuse. Default: allow.
using AccessCheck = std::function<void(ServerSession&, const ObjectInfo& object, Access what)>;
void setAccessCheck(AccessCheck fn);
void checkAccess(ServerSession& s, const ObjectInfo& object, Access what);

// Checks the rows a DML statement is about to write (CHECK and foreign-key
// constraints, triggers later): called inside the statement's transaction,
// before the rows are written, so the old rows are still there (by rowid).
// Throw OraError (ORA-02290, ORA-02291, ORA-02292 ...) to refuse the
// statement; nothing of it stays. Default: no checks.
struct RowChange {
  enum class Kind { Insert, Update, Delete };
  Kind kind = Kind::Insert;
  int64_t rowid = 0;               // the row changed or deleted (0 for inserts)
  std::vector<Value> newValues;    // per column, for inserts and updates
};
using RowCheck = std::function<void(ServerSession&, const ObjectInfo& table, const std::vector<ColumnInfo>& columns,
                                    const std::vector<RowChange>& rows)>;
void setRowCheck(RowCheck fn);
const RowCheck* rowCheck();

// Triggers. The DML path hands a statement's rows to `before` once it knows
// them (BEFORE STATEMENT and BEFORE EACH ROW triggers fire there and may
// change the new values), and to `after` once they are written (AFTER EACH
// ROW and AFTER STATEMENT), both inside the statement's transaction: a
// trigger that fails fails the statement with nothing changed. `access` is
// asked for every table a statement uses (a row trigger may not touch the
// table it fires for: ORA-04091).
struct TriggerRows {
  RowChange::Kind kind = RowChange::Kind::Insert;
  std::vector<int64_t> rowids;                  // UPDATE, DELETE: the rows changed
  std::vector<std::vector<Value>> newValues;    // INSERT, UPDATE: per column, in COL$ order
  std::vector<std::string> updatedColumns;      // UPDATE: the SET list's columns
  std::vector<std::vector<Value>> oldValues;    // for the hook's own use between `before` and `after`
};
struct TriggerFiring {
  std::function<bool(ServerSession&, const ObjectInfo& table, RowChange::Kind)> wanted;
  std::function<void(ServerSession&, const ObjectInfo& table, const std::vector<ColumnInfo>&, TriggerRows&)> before;
  std::function<void(ServerSession&, const ObjectInfo& table, const std::vector<ColumnInfo>&, TriggerRows&)> after;
  std::function<void(ServerSession&, const ObjectInfo& object)> access;
  // INSERT, UPDATE or DELETE naming a view: the INSTEAD OF triggers take the
  // rows the statement names; nullopt when the view has none for it (the
  // statement then fails as DML on a view does).
  std::function<std::optional<int64_t>(ServerSession&, RowChange::Kind, const std::vector<std::string>& target,
                                        std::string_view sql, std::vector<Param>& params)>
      insteadOf;
};
void setTriggerFiring(TriggerFiring fn);
const TriggerFiring* triggerFiring();

// What a logon that was let in brings along: a warning for the client
// (ORA-28002) and the session's time limits in minutes (none: unlimited).
struct LogonTerms {
  std::optional<OraError> warning;
  std::optional<double> idleMinutes;
  std::optional<double> connectMinutes;
};
// Called at logon once the user is known, with whether the password
// matched: a match may still be refused (ORA-28000 locked, ORA-01045 no
// CREATE SESSION, ORA-28001 ...); a mismatch is counted (the caller
// refuses it). Default: allow, without limits.
using LogonCheck = std::function<LogonTerms(sqlite3* db, const UserInfo& user, bool passwordOk)>;
void setLogonCheck(LogonCheck fn);
LogonTerms checkLogon(sqlite3* db, const UserInfo& user, bool passwordOk);

// Extra work when a new database is created, after the core catalog and
// before the creation script runs: base tables, dictionary views, roles,
// tablespaces, SYS packages. Runs inside the creation transaction.
using BootstrapStep = std::function<void(sqlite3* db)>;
void registerBootstrapStep(BootstrapStep fn);
const std::vector<BootstrapStep>& bootstrapSteps();

// Run on every new SQLite connection of the server (after the engine's
// own functions), e.g. to register more SQL functions.
using ConnectionSetup = std::function<void(sqlite3* db)>;
void registerConnectionSetup(ConnectionSetup fn);
const std::vector<ConnectionSetup>& connectionSetups();

// A function the engine does not know: a stored function, a package
// function (DBMS_METADATA.GET_DDL), or a function through a link. The
// resolver returns the SQLite function to call (registered by the caller
// on every connection through registerConnectionSetup) and its result type;
// nullopt when it does not know the name either (ORA-00904 follows).
struct FunctionBinding {
  std::string sqliteName;                 // the SQLite function to call
  std::vector<std::string> leadingArgs;   // SQL literals passed before the arguments
  ColumnDesc result;
  // When set, called with the arguments' types once they are known: a
  // function whose reading or result follows its arguments' types.
  std::function<void(const std::vector<ColumnDesc>& argTypes, FunctionBinding& self)> refine;
};
using FunctionResolver = std::function<std::optional<FunctionBinding>(
    ServerSession&, const std::vector<std::string>& names, const std::vector<std::string>& argNames)>;
void setFunctionResolver(FunctionResolver fn);
const FunctionResolver* functionResolver();

// The order a full scan of a table follows: the key of an index-organized
// table, whose rows come in key order: the SQLite index to scan and its
// columns (SQLite names both). Empty (the default): the table's own order.
struct ScanOrderInfo {
  std::string index;
  std::vector<std::string> columns;
};
using ScanOrder = std::function<ScanOrderInfo(ServerSession&, const ObjectInfo& table)>;
void setScanOrder(ScanOrder fn);
ScanOrderInfo scanOrder(ServerSession& s, const ObjectInfo& table);

// Partitioned tables. A row's partition follows from its key, so the rows
// of one partition are those its condition over the key selects.
// `filter`: the SQLite condition over the table's bare columns that holds
// for the rows of the named partition (or subpartition); ORA-02149 when
// the table has none of that name, ORA-14501 when it is not partitioned.
// `route`: checks the rows a DML statement writes (INSERT: the new rows;
// UPDATE: row id first, then the new values) against the partitions:
// ORA-14400 for a row that fits none, ORA-14402 for an update that moves a
// row while the table does not allow row movement, ORA-14401 for a row
// outside the partition the statement named (`named`, `sub`).
struct PartitionSeam {
  std::function<std::string(ServerSession&, const ObjectInfo& table, const std::string& name, bool sub)> filter;
  std::function<void(ServerSession&, const ObjectInfo& table, const std::vector<ColumnInfo>& columns,
                     RowChange::Kind kind, const dml::Rows& rows, const std::string& named, bool sub)>
      route;
};
void setPartitionSeam(PartitionSeam fn);
const PartitionSeam* partitionSeam();

// A database link named in `name@link`: the database file it reaches and
// the user it connects as there. Throw ORA-02019 for an unknown link. A
// statement whose tables all carry the same link runs on a session of that
// database opened for that user with the verifier of the link's password
// (ORA-01017 when it is wrong there); a CURRENT_USER link connects as the
// session's user without one. Without a resolver every link is unknown.
struct LinkTarget {
  std::string databasePath;  // SQLite file of the remote database
  std::string user;          // the user the link connects as
  std::string verifier;      // the link's password as stored; unused when trusted
  bool trusted = false;      // a CURRENT_USER link: the user is known already
};
using LinkResolver = std::function<LinkTarget(ServerSession&, const std::string& link)>;
void setLinkResolver(LinkResolver fn);
const LinkResolver* linkResolver();

// Tests only: a large autocommit INSERT written in chunks calls it after
// each chunk but the last has committed (`chunks`: how many have), while its
// rows are still in flight, and with 0 once a failed one has taken its
// chunks back, before its statement ends. Default: nothing.
using ChunkPause = std::function<void(ServerSession&, const ObjectInfo& table, int chunks)>;
void setChunkPause(ChunkPause fn);
const ChunkPause* chunkPause();

// Compiles an INVALID view (or a FORCE view that never compiled) before a
// statement reads it; throws ORA-04063 when it does not compile. Without a
// compiler such a view has errors.
using ViewCompiler = std::function<void(ServerSession&, const ObjectInfo& view)>;
void setViewCompiler(ViewCompiler fn);
void compileViewOnUse(ServerSession& s, const ObjectInfo& view);

}  // namespace tarvik::server
