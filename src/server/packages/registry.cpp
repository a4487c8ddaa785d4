#include <map>
#include <mutex>

#include "server/packages/packages.h"
#include "server/values/utf8.h"

namespace tarvik::server::packages {

namespace {

std::map<std::string, Procedure>& registry() {
  static std::map<std::string, Procedure> r;
  return r;
}

}  // namespace

const CallArg* CallArgs::find(size_t position, const char* name) const {
  for (const auto& a : args_)
    if (!a.name.empty() && a.name == name) return &a;
  size_t positional = 0;
  for (const auto& a : args_) {
    if (!a.name.empty()) break;
    if (positional++ == position) return &a;
  }
  return nullptr;
}

Value CallArgs::value(size_t position, const char* name, const Value& fallback) const {
  const CallArg* a = find(position, name);
  return a ? a->value : fallback;
}

bool CallArgs::boolean(size_t position, const char* name, bool fallback) const {
  const CallArg* a = find(position, name);
  if (!a) return fallback;
  if (a->boolean) return *a->boolean;
  if (a->value.isNull()) return fallback;
  return a->value.raw() != "0";
}

void CallArgs::set(size_t position, const char* name, const Value& v) const {
  const CallArg* a = find(position, name);
  if (!a) return;
  if (!a->set) throw OraError(6550, "line 1, column 7:\nPLS-00363: expression cannot be used as an assignment target");
  a->set(v);
}

void CallArgs::check(const std::vector<const char*>& formals) const {
  size_t positional = 0;
  for (const auto& a : args_) {
    if (a.name.empty()) {
      ++positional;
      continue;
    }
    bool known = false;
    for (const char* f : formals) known = known || a.name == f;
    if (!known) throw OraError(6550, "line 1, column 7:\nPLS-00306: wrong number or types of arguments in call");
  }
  if (positional > formals.size())
    throw OraError(6550, "line 1, column 7:\nPLS-00306: wrong number or types of arguments in call");
}

void registerProcedure(const std::string& package, const std::string& name, Procedure fn) {
  registry()[values::asciiUpperText(package) + "." + values::asciiUpperText(name)] = std::move(fn);
}

void registerBuiltins();
void registerOutput();
void registerMview();
void registerDebug();
void registerLogMiner();
void registerResourceManager();
void registerScheduler();
void registerStats();
void registerAqAdmin();
void registerSessionIdentity();
void registerAq();
void registerAqAdminGrants();

namespace {
void registerAll() {
  registerBuiltins();
  registerOutput();
  registerMview();
  registerDebug();
  registerLogMiner();
  registerResourceManager();
  registerScheduler();
  registerStats();
  registerAqAdmin();
  registerSessionIdentity();
  registerAq();
  registerAqAdminGrants();
}
}  // namespace

const Procedure* findProcedure(const std::string& package, const std::string& name) {
  static std::once_flag once;
  std::call_once(once, registerAll);
  auto it = registry().find(values::asciiUpperText(package) + "." + values::asciiUpperText(name));
  return it == registry().end() ? nullptr : &it->second;
}

}  // namespace tarvik::server::packages

#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::packages {

void createPackageObjects(sqlite3* db) {
  Catalog c(db);
  struct Pkg {
    const char* name;
    bool toPublic;
  };
  for (const Pkg& p : {Pkg{"STANDARD", true}, Pkg{"DBMS_APPLICATION_INFO", true}, Pkg{"DBMS_JOB", true}, Pkg{"DBMS_OUTPUT", true},
                       Pkg{"DBMS_METADATA", true}, Pkg{"DBMS_SYSTEM", false}, Pkg{"DBMS_DEBUG", true},
                       Pkg{"DBMS_LOGMNR", false}, Pkg{"DBMS_SCHEDULER", true}, Pkg{"DBMS_AQADM", false},
                       Pkg{"DBMS_AQ", false},
                       Pkg{"DBMS_RESOURCE_MANAGER", false}, Pkg{"DBMS_RESOURCE_MANAGER_PRIVS", false},
                       Pkg{"DBMS_LOCK", false}, Pkg{"DBMS_UTILITY", true}, Pkg{"DBMS_SESSION", true},
                       Pkg{"DBMS_MVIEW", true}, Pkg{"DBMS_FLASHBACK", false}, Pkg{"DBMS_STATS", true}}) {
    if (c.findObject("SYS", p.name)) continue;
    c.createObject("SYS", p.name, "PACKAGE");
    c.createObject("SYS", p.name, "PACKAGE BODY");
    // STANDARD's names are seen without a prefix, so it has no synonym
    if (std::string(p.name) != "DBMS_SYSTEM" && std::string(p.name) != "STANDARD" && !c.findObject("PUBLIC", p.name))
      c.createSynonym("PUBLIC", p.name, SynonymInfo{"SYS", p.name, ""});
    if (p.toPublic) {
      Stmt st(db, "INSERT OR IGNORE INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege) "
                  "VALUES ('PUBLIC', 'SYS', ?1, 'SYS', 'EXECUTE')");
      st.bind(1, p.name);
      st.run();
    }
  }
  createDebugPackageSource(db);
  createSchedulerObjects(db);
  createFlashbackPackageSource(db);
  createAqObjects(db);
  createAqPackageSource(db);
  for (const char* role : {"EXECUTE_CATALOG_ROLE", "DBA"})
    for (const char* p : {"DBMS_LOGMNR", "DBMS_AQADM", "DBMS_RESOURCE_MANAGER", "DBMS_RESOURCE_MANAGER_PRIVS",
                          "DBMS_FLASHBACK"}) {
      Stmt st(db, "INSERT OR IGNORE INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege) "
                  "VALUES (?1, 'SYS', ?2, 'SYS', 'EXECUTE')");
      st.bind(1, role).bind(2, p);
      st.run();
    }
}

}  // namespace tarvik::server::packages
