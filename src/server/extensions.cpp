// Plugs the server's other parts into the engine, once per process.

#include <sqlite3.h>

#include <mutex>

#include "server/dictionary/install.h"
#include "server/engine/hooks.h"
#include "server/engine/instance.h"
#include "server/engine/server_clock.h"
#include "server/jobs/dbms_job.h"
#include "server/jobs/scheduler.h"
#include "server/values/oracle_functions.h"

namespace tarvik::server {

namespace {

// SQLite counts every allocation of the process under one mutex unless told
// otherwise, before its first use (hence at start-up). Nothing here reads
// those counts, and the mutex is where a session's query waited while the
// instance's warm-up thread read a large schema beside it.
[[maybe_unused]] const bool kNoAllocationCounts = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

}  // namespace

void installExtensions() {
  static std::once_flag once;
  std::call_once(once, [] {
    installServerClock();
    registerConnectionSetup([](sqlite3* db) { registerOracleFunctions(db); });
    dictionary::install();
    jobs::registerDbmsJobSource();
    jobs::registerSchedulerSource();
  });
}

}  // namespace tarvik::server
