#include <sqlite3.h>

#include "server/values/functions.h"
#include "server/values/number_storage.h"
#include "server/values/oracle_functions.h"

namespace tarvik::server {
namespace values {

void Registrar::add(const char* name, Fn fn, bool deterministic) {
  const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
  const int rc = sqlite3_create_function_v2(db_, name, -1, flags, nullptr, fn, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw OraFailure(std::string("ORA-00600: internal error code, arguments: [function ") + name + "]");
}

}  // namespace values

void registerOracleFunctions(sqlite3* db) {
  values::Registrar r(db);
  values::registerGeneralFunctions(r);
  values::registerNumberFunctions(r);
  values::registerTextFunctions(r);
  values::registerCheckFunctions(r);
  values::registerDateFunctions(r);
  values::registerIntervalFunctions(r);
  values::registerRegexpFunctions(r);
  values::registerMoreFunctions(r);
  values::registerChainFunctions(r);
  values::registerEncodingFunctions(r);
  values::registerConversionFunctions(r);
  values::registerAggregateFunctions(db);
  values::registerOrderedAggregates(db);
  values::registerStatisticAggregates(db);
  values::registerNumberStorageFunctions(db);
}

}  // namespace tarvik::server
