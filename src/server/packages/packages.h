#pragma once
// The SYS packages the tool calls (DBMS_APPLICATION_INFO, DBMS_JOB,
// DBMS_OUTPUT, DBMS_SYSTEM; DBMS_METADATA.GET_DDL as a SQL function).
// A package procedure is one entry in a registry keyed by package and
// name; later packages add entries the same way.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/engine/hooks.h"

struct sqlite3;

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::plsql {
struct Variable;
}

namespace tarvik::server::packages {

// One argument of a call: its value, or for a BOOLEAN its truth; OUT
// arguments are written back through `set`.
struct CallArg {
  std::string name;  // for named notation, upper case; empty when positional
  Value value;
  std::optional<bool> boolean;
  std::function<void(const Value&)> set;  // null when the actual is not assignable
  // A PL/SQL actual whole (records, cursor variables): its value, and how
  // an OUT parameter's value goes back into it.
  std::shared_ptr<const plsql::Variable> variable;
  std::function<void(const plsql::Variable&)> setVariable;
};

class CallArgs {
 public:
  explicit CallArgs(std::vector<CallArg> args) : args_(std::move(args)) {}
  // The argument at `position` (0-based) or named `name`; null when absent.
  const CallArg* find(size_t position, const char* name) const;
  Value value(size_t position, const char* name, const Value& fallback = Value()) const;
  bool boolean(size_t position, const char* name, bool fallback) const;
  void set(size_t position, const char* name, const Value& v) const;  // OUT; PLS-00363 if not assignable
  // Throws PLS-00306 for arguments that name no formal parameter.
  void check(const std::vector<const char*>& formals) const;

 private:
  std::vector<CallArg> args_;
};

using Procedure = std::function<void(ServerSession&, const CallArgs&)>;

void registerProcedure(const std::string& package, const std::string& name, Procedure fn);
// A package's procedures as a table, one named function each: a package
// file defines `void createJob(ServerSession&, const CallArgs&)` and the
// like and lists them, {"CREATE_JOB", createJob}, in one table.
struct NamedProcedure {
  const char* name;
  void (*run)(ServerSession&, const CallArgs&);
};
template <size_t N>
void registerProcedures(const std::string& package, const NamedProcedure (&procedures)[N]) {
  for (const NamedProcedure& p : procedures) registerProcedure(package, p.name, p.run);
}
// `package` without "SYS."; null when unknown.
const Procedure* findProcedure(const std::string& package, const std::string& name);

// The SYS package objects, their public synonyms and grants (new databases).
void createPackageObjects(sqlite3* db);

// The consumer groups and resource plans of a new database.
void createResourceManagerObjects(sqlite3* db);

// SYS.DBMS_DEBUG's PL/SQL: its types, constants and calls (new databases).
void createDebugPackageSource(sqlite3* db);

// Stores the PL/SQL text of a SYS package's spec or body ("PACKAGE" or
// "PACKAGE BODY") unless the database holds it already.
void storeSystemSource(sqlite3* db, const char* package, const char* type, const char* text);

// SYS.DBMS_FLASHBACK: the current SCN (new databases).
void createFlashbackPackageSource(sqlite3* db);

// SYS.DBMS_SCHEDULER's constants and the default job class (new databases).
void createSchedulerObjects(sqlite3* db);

// SYS.DBMS_AQADM's constants and SYS.AQ$_AGENT, the object type of a
// queue's subscriber (new databases).
void createAqObjects(sqlite3* db);
// SYS.DBMS_AQ's types and constants (new databases).
void createAqPackageSource(sqlite3* db);

// SQL functions of packages usable in queries (DBMS_METADATA.GET_DDL).
void registerSqlFunctions(sqlite3* db);
std::optional<FunctionBinding> resolveFunction(ServerSession& s, const std::vector<std::string>& names,
                                               const std::vector<std::string>& argNames);

// The DDL that recreates an object, from the dictionary.
std::string objectDdl(sqlite3* db, const std::string& type, const std::string& name, const std::string& owner);

}  // namespace tarvik::server::packages
