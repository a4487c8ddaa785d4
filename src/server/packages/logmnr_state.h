#pragma once
// A session's LogMiner: the log files it registered and the range it
// started over (DBMS_LOGMNR, dbms_logmnr.cpp), read by the contents view
// through the rows of those files (logmnr_rows.cpp).

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/session/server_session.h"

namespace tarvik::server::packages {

struct MinedLog {
  std::string name;
  int64_t sequence = 0;
  int64_t low = 0, next = 0;
  std::string lowTime, highTime;
  bool archived = false;  // read from its own file, not from the online group
};

class LogMinerState : public SessionExtension {
 public:
  std::vector<MinedLog> logs;
  bool started = false;
  int64_t startScn = 0, endScn = 0;
  std::string startTime, endTime;
  bool delimiter = true;
  bool rowids = true;  // the ROWID in the statements' row conditions

  static LogMinerState* find(ServerSession& s) { return static_cast<LogMinerState*>(s.extension("LOGMNR")); }
  static LogMinerState& of(ServerSession& s) {
    if (auto* st = find(s)) return *st;
    return static_cast<LogMinerState&>(s.setExtension("LOGMNR", std::make_unique<LogMinerState>()));
  }
};

// The session whose statement is running on this thread, if any.
ServerSession* callingSession();

// The table-valued source of V$LOGMNR_CONTENTS, on every connection.
void registerLogMinerRows(sqlite3* db);

}  // namespace tarvik::server::packages
