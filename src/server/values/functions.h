#pragma once
// Registration of the value functions, one group per file.

#include <sqlite3.h>

#include "server/values/args.h"

namespace tarvik::server::values {

class Registrar {
 public:
  explicit Registrar(sqlite3* db) : db_(db) {}
  using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);
  // Variadic: each function checks its own argument count, so that a wrong
  // count is an Oracle error, not a SQLite one.
  void add(const char* name, Fn fn, bool deterministic = true);

 private:
  sqlite3* db_;
};

void registerGeneralFunctions(Registrar& r);
void registerNumberFunctions(Registrar& r);
void registerTextFunctions(Registrar& r);
void registerCheckFunctions(Registrar& r);
void registerDateFunctions(Registrar& r);
void registerIntervalFunctions(Registrar& r);
void registerRegexpFunctions(Registrar& r);
void registerMoreFunctions(Registrar& r);
void registerChainFunctions(Registrar& r);
void registerAggregateFunctions(sqlite3* db);
void registerEncodingFunctions(Registrar& r);
void registerConversionFunctions(Registrar& r);
void registerOrderedAggregates(sqlite3* db);
void registerStatisticAggregates(sqlite3* db);

}  // namespace tarvik::server::values
