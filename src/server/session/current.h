#pragma once
// The state of the session whose call is running on this thread. SQL
// functions registered on SQLite (NLS-dependent conversions, USER,
// SYS_CONTEXT) read it; the engine sets it around every call.

#include <cstdint>
#include <map>
#include <string>

namespace tarvik::server {

class ServerSession;  // session/server_session.h
class Instance;       // engine/instance.h

struct SessionContext {
  std::string user = "SYS";           // the logged-on user
  int64_t userId = 0;                 // its USER#
  std::string currentSchema = "SYS";  // ALTER SESSION SET CURRENT_SCHEMA
  // The schema the session itself set, which units running with their
  // owner's names leave alone (V$SESSION.SCHEMANAME); empty: its user's.
  std::string sessionSchema;
  // While a stored unit runs with its owner's rights, `user` is the owner
  // and these keep the logged-on user, which USER and UID still answer.
  std::string invoker;
  int64_t invokerId = 0;
  std::string nlsDateFormat = "DD-MON-RR";
  std::string nlsTimestampFormat = "DD-MON-RR HH.MI.SSXFF AM";
  std::string nlsTimestampTzFormat = "DD-MON-RR HH.MI.SSXFF AM TZR";
  std::string nlsLanguage = "AMERICAN";
  std::string nlsTerritory = "AMERICA";
  int64_t audsid = 0;  // SYS_CONTEXT('USERENV','SESSIONID')
  int sid = 0;
  int serial = 0;
  std::string dbName = "ORCL";
  std::string dbDomain;
  std::string instanceName = "orcl";
  std::string serviceName = "ORCL";
  std::string module;
  std::string action;
  std::string clientInfo;
  std::string clientIdentifier;
  std::string osUser;
  std::string machine;
  std::string terminal;
  std::string program;
  bool sqlTrace = false;
  // Application context values set by DBMS_SESSION.SET_CONTEXT, keyed by
  // namespace, \x1f and attribute (upper case).
  std::map<std::string, std::string> appContext;
  ServerSession* session = nullptr;  // null outside a session's call
  Instance* instance = nullptr;
};

// Never null: outside a session's call it is a default context (SYS,
// DD-MON-RR), so functions work on a bare SQLite connection in tests.
const SessionContext* currentSessionContext();

// Makes `ctx` current on this thread for its lifetime; nests.
class SessionContextScope {
 public:
  explicit SessionContextScope(const SessionContext* ctx);
  ~SessionContextScope();
  SessionContextScope(const SessionContextScope&) = delete;
  SessionContextScope& operator=(const SessionContextScope&) = delete;

 private:
  const SessionContext* previous_;
};

}  // namespace tarvik::server
