#pragma once
// The sessions of one database and the statements they ran (V$SESSION,
// V$SQLTEXT and the SQL area), shared by every process that opens the
// database: a file of fixed-size slots beside it (<database>-sessions),
// mapped into each process's memory. A call records its statement in its
// session's slot with a few stores, so bookkeeping never opens a write
// transaction on the database and never waits for another process's write.
// SQL reads the registry as the tables SYS.SESSION$ and SYS.SQLAREA$.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::server {

// A new session's entry.
struct SessionLogon {
  int64_t userId = 0;
  std::string user;
  std::string osUser;
  std::string machine;
  std::string terminal;
  std::string program;
  std::string module;
  std::string token;  // the owning process's instance (a recycled pid is another process)
};

// What a session tells about itself: DBMS_APPLICATION_INFO's texts, its
// client identifier and the schema its names resolve in.
struct SessionApplication {
  std::string_view module, action, clientInfo, clientIdentifier, schema;
};

// One session as SYS.SESSION$ shows it.
struct SessionRow {
  int sid = 0;
  int serial = 0;
  int64_t audsid = 0;
  int64_t userId = 0;
  std::string user;
  std::string schema;
  std::string osUser;
  std::string machine;
  std::string terminal;
  std::string program;
  int64_t pid = 0;
  std::string token;
  std::string status;  // INACTIVE, ACTIVE (in a call or waiting for a lock), KILLED
  int64_t logonTime = 0;
  int64_t lastCall = 0;
  std::string module;
  std::string action;
  std::string clientInfo;
  std::string clientIdentifier;
  bool sqlTrace = false;
  uint32_t sqlHash = 0;
  uint32_t prevHash = 0;
  std::string sqlText;
  std::string prevSqlText;
  int64_t waitObject = 0;  // 0: not waiting
  int blockerSid = 0;
  std::vector<uint32_t> cursors;  // the statements in its cursor cache
};

// A bind value captured for a statement (V$SQL_BIND_CAPTURE).
struct BindValue {
  int position = 0;
  std::string name;
  std::string datatype;
  std::string value;  // empty for NULL
};

struct BindCaptureRow {
  uint32_t hash = 0;
  int64_t captured = 0;
  BindValue bind;
};

// One statement of the SQL area.
struct SqlAreaRow {
  uint32_t hash = 0;
  std::string text;
  int64_t firstLoad = 0;
  int64_t lastActive = 0;
  int64_t executions = 0;
  int64_t parseCalls = 0;
  std::string module;
  std::string action;
  int64_t parsingUser = 0;
};

class SessionRegistry {
 public:
  // The registry of the database file `databasePath`, made when missing;
  // a new one continues the serial and audit numbers given.
  static std::shared_ptr<SessionRegistry> open(const std::string& databasePath, int64_t nextSerial = 1,
                                               int64_t nextAudsid = 100000);
  // The registry of an existing database, or null when it has none yet.
  static std::shared_ptr<SessionRegistry> find(const std::string& databasePath);
  ~SessionRegistry();
  SessionRegistry(const SessionRegistry&) = delete;
  SessionRegistry& operator=(const SessionRegistry&) = delete;

  struct Entry {
    int sid;
    int serial;
    int64_t audsid;
  };
  // Takes the lowest free SID (from 130); ORA-00018 when every one is taken.
  Entry enter(const SessionLogon& logon);
  void leave(int sid, int serial);

  // The session's calls: statement text and hash (the previous one moves
  // to PREV_*), the application's module, action and client info, lock waits.
  void noteCall(int sid, uint32_t hash, std::string_view sql, int64_t parsingUser, std::string_view module,
                std::string_view action, std::string_view clientInfo);
  // The session's running statement (and its SQL area entry) now reads
  // `sql`; its captured binds are forgotten.
  void rewriteCall(int sid, uint32_t hash, std::string_view sql);
  // The statement's bind values, kept as its last capture.
  void noteBinds(uint32_t hash, const std::vector<BindValue>& binds);
  // A top-level call of the session starts (true) or ends (false).
  void noteActive(int sid, bool active);
  void noteApplication(int sid, const SessionApplication& application);
  void noteWait(int sid, int64_t objectId, int blockerSid);
  // Whether the session's wait closes a cycle of waits (each for the next
  // one's row lock) that this session is the one to break.
  bool breaksDeadlock(int sid) const;
  void setSqlTrace(int sid, bool on);

  // Marks a session killed; false when no session has that SID and serial.
  bool kill(int sid, int serial);
  // The session's entry is gone or marked killed.
  bool killed(int sid, int serial) const;

  // The owner's process of the session with this SID: its pid and instance
  // token; false when the SID is free.
  bool owner(int sid, int64_t& pid, std::string& token) const;
  // The entries in use: SID and serial.
  std::vector<std::pair<int, int>> entries() const;

  std::vector<SessionRow> sessions() const;
  // The whole SQL area, or the one statement with this hash.
  std::vector<SqlAreaRow> sqlArea(std::optional<uint32_t> hash = std::nullopt) const;
  // The SQL area one statement at a time, for a scan that keeps no copy of
  // it: the first statement in use from position `from` on (0 to start)
  // into `row`, whose texts keep their buffers; the position to go on
  // from, or -1 when no statement is left.
  int readSqlArea(int from, std::optional<uint32_t> hash, SqlAreaRow& row) const;
  std::vector<BindCaptureRow> bindCapture(std::optional<uint32_t> hash = std::nullopt) const;

 private:
  struct Mapping;
  explicit SessionRegistry(std::unique_ptr<Mapping> m);
  std::unique_ptr<Mapping> map_;
};

// Registers SYS.SESSION$ and SYS.SQLAREA$ (and the other tables of the
// registry) on a connection: read-only tables over the registry of the
// connection's database; SYS.LOCK$, SYS.KEYLOCK$ and SYS.ROWHWM$ over its
// lock file (shared_locks.h).
void registerRegistryTables(sqlite3* db);

}  // namespace tarvik::server
