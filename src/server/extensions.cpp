// Plugs the server's other parts into the engine, once per process.

#include <mutex>

#include "server/dictionary/install.h"
#include "server/engine/hooks.h"
#include "server/engine/instance.h"
#include "server/jobs/dbms_job.h"
#include "server/jobs/scheduler.h"
#include "server/values/oracle_functions.h"

namespace tarvik::server {

void installExtensions() {
  static std::once_flag once;
  std::call_once(once, [] {
    registerConnectionSetup([](sqlite3* db) { registerOracleFunctions(db); });
    dictionary::install();
    jobs::registerDbmsJobSource();
    jobs::registerSchedulerSource();
  });
}

}  // namespace tarvik::server
