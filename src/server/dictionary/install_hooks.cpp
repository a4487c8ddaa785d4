#include <filesystem>

#include "server/ddl/dispatch.h"
#include "server/ddl/partition_rows.h"
#include "server/ddl/space.h"
#include "server/ddl/tablespace_rules.h"
#include "server/dictionary/dictionary.h"
#include "server/dictionary/install.h"
#include "server/engine/hooks.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/lobs/lobs.h"
#include "server/types/udt.h"
#include "server/packages/packages.h"
#include "server/plsql/block.h"
#include "server/plsql/triggers.h"
#include "server/security/accounts.h"
#include "server/security/privileges.h"
#include "server/session/server_session.h"

namespace tarvik::server::dictionary {

namespace {

const char* privilegeOf(Access what) {
  switch (what) {
    case Access::Select: return "SELECT";
    case Access::Insert: return "INSERT";
    case Access::Update: return "UPDATE";
    case Access::Delete: return "DELETE";
    case Access::Execute: return "EXECUTE";
    case Access::Alter: return "ALTER";
    case Access::Lock: return "SELECT";
  }
  return "SELECT";
}

std::string anyPrivilegeOf(const ObjectInfo& o, Access what) {
  if (o.type == "SEQUENCE") return what == Access::Alter ? "ALTER ANY SEQUENCE" : "SELECT ANY SEQUENCE";
  if (o.type == "PROCEDURE" || o.type == "FUNCTION" || o.type == "PACKAGE") return "EXECUTE ANY PROCEDURE";
  if (o.type == "TYPE") return "EXECUTE ANY TYPE";
  switch (what) {
    case Access::Insert: return "INSERT ANY TABLE";
    case Access::Update: return "UPDATE ANY TABLE";
    case Access::Delete: return "DELETE ANY TABLE";
    case Access::Alter: return "ALTER ANY TABLE";
    case Access::Lock: return "LOCK ANY TABLE";
    default: return "SELECT ANY TABLE";
  }
}

void privilegeCheck(ServerSession& s, const ObjectInfo& o, Access what) {
  const std::string& user = s.context().user;
  if (user == "SYS" || o.owner == user) return;
  auto privs = security::privilegesOf(s.db(), user);
  if (o.owner == "SYS") {
    if (o.name == "DUAL") return;
    if (const ViewDef* v = findView(o.name)) {
      if (!mayRead(s.db(), user, *v)) throw OraError(942, "table or view does not exist");
      return;
    }
    // SYS tables (OBJ$, USER$, VIEW$ ...) are for catalog readers only.
    if ((o.type == "TABLE" || o.type == "VIEW") && security::mayReadCatalog(*privs) && what == Access::Select) return;
  }
  if (privs->hasOn(o.owner, o.name, privilegeOf(what)) || privs->has(anyPrivilegeOf(o, what))) return;
  // any privilege on a table lets its holder lock it
  if (what == Access::Lock && privs->hasAnyOn(o.owner, o.name)) return;
  if (privs->hasAnyOn(o.owner, o.name)) throw OraError(1031, "insufficient privileges");
  if (o.type == "PROCEDURE" || o.type == "FUNCTION" || o.type == "PACKAGE")
    throw OraError(6550, "line 1, column 7:\nPLS-00201: identifier '" + o.owner + "." + o.name + "' must be declared");
  if (o.type == "SEQUENCE") throw OraError(2289, "sequence does not exist");
  throw OraError(942, "table or view does not exist");
}

// The rows of a table in an index cluster are placed by the cluster's
// index: until it exists the table takes no DML.
void refuseUnindexedCluster(ServerSession& s, const ObjectInfo& o) {
  Stmt st(s.db(), "SELECT 1 FROM dd_table t JOIN dd_cluster k ON k.owner = t.cluster_owner AND "
                  "k.cluster_name = t.cluster_name WHERE t.obj_id = ?1 AND k.cluster_type = 'INDEX' AND NOT EXISTS "
                  "(SELECT 1 FROM dd_index i WHERE i.table_owner = k.owner AND i.table_name = k.cluster_name AND "
                  "i.table_type = 'CLUSTER')");
  st.bind(1, o.id);
  if (st.step()) throw OraError(2032, "clustered tables cannot be used before the cluster index is built");
}

void accessCheck(ServerSession& s, const ObjectInfo& o, Access what) {
  privilegeCheck(s, o, what);
  // writes meet the space check, which refuses them on its own
  if (o.type == "TABLE" && what == Access::Select && o.name != "DUAL") ddl::refuseOfflineRead(s.db(), o.id);
  if (o.type == "TABLE" && (what == Access::Insert || what == Access::Update || what == Access::Delete))
    refuseUnindexedCluster(s, o);
}

LinkTarget resolveLink(ServerSession& s, const std::string& link) {
  std::string name = link;
  for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  Stmt st(s.db(), "SELECT username, password, host FROM dd_db_link WHERE db_link = ?1 AND owner IN (?2, 'PUBLIC') "
                  "ORDER BY owner = 'PUBLIC'");
  st.bind(1, name).bind(2, s.context().user);
  if (!st.step()) throw OraError(2019, "connection description for remote database not found");
  const bool currentUser = st.isNull(0);
  std::string user = currentUser ? s.context().user : st.getText(0);
  std::string verifier = currentUser ? std::string() : st.getText(1);
  std::string service = resolveAlias(st.getText(2));
  auto inst = Instance::forService(service);
  return {inst->path(), user, verifier, currentUser};
}

}  // namespace

void install() {
  registerBootstrapStep([](sqlite3* db) {
    Catalog c(db);
    std::string name = c.property("DB_NAME");
    createDictionary(db, name.empty() ? "ORCL" : name);
  });
  registerConnectionSetup([](sqlite3* db) {
    registerFunctions(db);
    packages::registerSqlFunctions(db);
    lobs::registerFunctions(db);
    types::registerFunctions(db);
    security::resetConnection(db);
  });
  ddl::registerExecutors();
  ddl::registerScanOrder();
  ddl::registerPartitionRouting();
  ddl::registerViewCompiler();
  setLogonCheck(security::checkLogon);
  setAccessCheck(accessCheck);
  setSpaceCheck([](ServerSession& s, const ObjectInfo& table, int64_t rows, int64_t bytesBound) {
    // what the session's earlier checks read, kept with its connection
    struct Kept : SessionExtension {
      ddl::SpaceCache cache;
    };
    auto* kept = static_cast<Kept*>(s.extension("SPACE"));
    if (!kept) kept = &static_cast<Kept&>(s.setExtension("SPACE", std::make_unique<Kept>()));
    kept->cache.pendingRewinds(s.pendingRewinds());
    kept->cache.statementSnapshot(&s.instance().locks(), s.snapshotCommits());
    // with the kept state off every check reads the segments and counts the pages afresh
    const bool keep = keptUsable(server::Kept::SpaceCounts);
    // a statement in a transaction holds no write lock: the extents it needs
    // are added in a short write transaction of their own
    ddl::checkTableSpace(
        s.db(), table, bytesBound,
        [&s](const std::function<void(sqlite3*)>& grow) {
          std::lock_guard<std::mutex> g(s.instance().adminMutex());
          s.growSegmentBeside(s.instance().admin(), grow);
        },
        keep ? &kept->cache : nullptr, rows, keep ? &s.spaceRoom() : nullptr);
  });
  setLinkResolver(resolveLink);
  setPlSqlExecutor(plsql::runBlock);
  plsql::installTriggers();
  setFunctionResolver([](ServerSession& s, const std::vector<std::string>& names,
                         const std::vector<std::string>& argNames) -> std::optional<FunctionBinding> {
    if (auto lob = lobs::resolveFunction(s, names, argNames)) return lob;
    if (auto user = plsql::resolveConstructor(s, names, argNames)) return user;
    if (auto constructor = types::resolveConstructor(s, names, argNames)) return constructor;
    return packages::resolveFunction(s, names, argNames);
  });
}

}  // namespace tarvik::server::dictionary
