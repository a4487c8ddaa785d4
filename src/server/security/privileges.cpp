/*
 * Answers what a user may do by collecting its roles, system privileges and object privileges from
 * the dictionary tables into a PrivilegeSet that callers share read-only. privilegesOf hands out a
 * cached set while the process-wide generation and the connection's data version both match, and
 * otherwise has load build a new one. Changing the enabled roles of a connection moves the
 * generation and so outdates the sets of every connection. One mutex guards the cache and the SET
 * ROLE choices together, while the count of role-disabling guards belongs to each thread.
 */
#include "server/security/privileges.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "server/api.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::security {

namespace {

// Starts at 1 so that a default CacheEntry, whose generation is 0, can never match.
std::atomic<uint64_t> gGeneration{1};

// A set holds while neither this process changed grants (the generation)
// nor anything committed to the database since it was read (its data
// version: a GRANT or REVOKE in another process commits there).
struct CacheEntry {
  uint64_t generation = 0;
  unsigned dataVersion = 0;
  // Shared ownership lets a caller go on using its set after the cache has dropped or replaced the
  // entry.
  std::shared_ptr<const PrivilegeSet> set;
};

// Guards both gCache and gSetRoles. It is not recursive and is released before the dictionary is
// queried.
std::mutex gCacheMutex;
std::map<std::pair<sqlite3*, std::string>, CacheEntry> gCache;

// Roles chosen by SET ROLE, per connection (each session has its own).
std::map<sqlite3*, std::set<std::string>> gSetRoles;

// RolesDisabled guards alive on this thread.
thread_local int tRolesDisabled = 0;

// The roles of `user`: its default roles (or those SET ROLE chose) and
// PUBLIC's, then what they hold.
void addRoles(sqlite3* db, const std::string& user, PrivilegeSet& set) {
  std::vector<std::string> pending;
  // Engaged but empty is a choice too: it leaves the user with PUBLIC's roles alone, whereas
  // nullopt means the defaults.
  std::optional<std::set<std::string>> chosen;
  {
    std::lock_guard lock(gCacheMutex);
    auto it = gSetRoles.find(db);
    if (it != gSetRoles.end()) chosen = it->second;
  }
  {
    // With a SET ROLE choice ?2 is 1, which lets non-default roles through for the loop to filter.
    // With A default, B not, and B chosen, the query yields both and the loop keeps B. Roles
    // granted to PUBLIC pass either way.
    Stmt st(db, "SELECT granted_role, grantee FROM dd_role_priv WHERE (grantee = ?1 AND (default_role = 'YES' OR ?2)) "
                "OR grantee = 'PUBLIC'");
    st.bind(1, user).bind(2, int64_t(chosen ? 1 : 0));
    while (st.step())
      if (!chosen || st.getText(1) == "PUBLIC" || chosen->count(st.getText(0))) pending.push_back(st.getText(0));
  }
  Stmt sub(db, "SELECT granted_role FROM dd_role_priv WHERE grantee = ?1");
  while (!pending.empty()) {
    std::string r = pending.back();
    pending.pop_back();
    // A role already in the set is not expanded again, so roles that reach each other in a circle
    // still end the loop.
    if (!set.roles.insert(r).second) continue;
    sub.reset();
    sub.bind(1, r);
    while (sub.step()) pending.push_back(sub.getText(0));
  }
}

std::shared_ptr<const PrivilegeSet> load(sqlite3* db, const std::string& user) {
  auto p = std::make_shared<PrivilegeSet>();
  p->user = user;
  // Roles must be in place before the two grant queries, because reaches() consults them for each
  // row. With roles disabled, those granted to PUBLIC are left out too, but its direct grants
  // still count.
  if (tRolesDisabled == 0) addRoles(db, user, *p);
  Stmt sp(db, "SELECT grantee, privilege FROM dd_sys_priv");
  while (sp.step())
    if (p->reaches(sp.getText(0))) p->sysPrivs.insert(sp.getText(1));
  Stmt op(db, "SELECT grantee, owner, table_name, privilege FROM dd_tab_priv");
  while (op.step())
    if (p->reaches(op.getText(0))) p->objectPrivs[op.getText(1) + "." + op.getText(2)].insert(op.getText(3));
  return p;
}

}  // namespace

bool PrivilegeSet::reaches(const std::string& grantee) const {
  return grantee == user || grantee == "PUBLIC" || roles.count(grantee) > 0;
}

// Looks at grants alone; ownership and SYS are not considered, so maySee tests those first.
bool PrivilegeSet::hasAnyOn(const std::string& owner, const std::string& name) const {
  return objectPrivs.count(owner + "." + name) > 0;
}

bool PrivilegeSet::hasOn(const std::string& owner, const std::string& name, const std::string& priv) const {
  if (isSys() || owner == user) return true;
  auto it = objectPrivs.find(owner + "." + name);
  return it != objectPrivs.end() && (it->second.count(priv) > 0 || it->second.count("ALL") > 0);
}

std::shared_ptr<const PrivilegeSet> privilegesOf(sqlite3* db, const std::string& user) {
  // Both stamps are taken before loading. A change that lands during the load leaves the set
  // stored under old stamps, so the next call reads again instead of trusting it.
  uint64_t gen = gGeneration.load();
  const unsigned version = dataVersion(db);
  // the set without roles is kept beside the other, under a name no user has
  const std::string key = tRolesDisabled > 0 ? user + '\n' : user;
  {
    std::lock_guard lock(gCacheMutex);
    auto it = gCache.find({db, key});
    if (it != gCache.end() && it->second.generation == gen && it->second.dataVersion == version)
      return it->second.set;
  }
  auto set = load(db, user);
  std::lock_guard lock(gCacheMutex);
  gCache[{db, key}] = {gen, version, set};
  return set;
}

RolesDisabled::RolesDisabled() { ++tRolesDisabled; }
RolesDisabled::~RolesDisabled() { --tRolesDisabled; }

void invalidatePrivileges() {
  // Moving the generation before clearing matters: a load still running may store its set after
  // the clear, but under the old number, where it never matches.
  ++gGeneration;
  std::lock_guard lock(gCacheMutex);
  gCache.clear();
}

void carryPrivileges(sqlite3* db, unsigned from, unsigned to) {
  const uint64_t gen = gGeneration.load();
  std::lock_guard lock(gCacheMutex);
  // An entry at any other version stays as it is. Going from 7 to 8, a set read at 7 moves on,
  // while one read at 6 may have missed a grant and must be reloaded.
  for (auto& [key, entry] : gCache)
    if (key.first == db && entry.generation == gen && entry.dataVersion == from) entry.dataVersion = to;
}

uint64_t privilegesGeneration() { return gGeneration.load(); }

void setEnabledRoles(sqlite3* db, std::optional<std::set<std::string>> roles) {
  {
    // The inner scope frees the mutex before invalidatePrivileges() takes it again; holding it
    // across that call would deadlock.
    std::lock_guard lock(gCacheMutex);
    if (roles) gSetRoles[db] = std::move(*roles);
    else gSetRoles.erase(db);
  }
  invalidatePrivileges();
}

namespace {

void forgetConnection(sqlite3* db) {
  std::lock_guard lock(gCacheMutex);
  gSetRoles.erase(db);
  for (auto it = gCache.begin(); it != gCache.end();)
    it = it->first.first == db ? gCache.erase(it) : std::next(it);
}

}  // namespace

void resetConnection(sqlite3* db) {
  forgetConnection(db);
  // The entries go again when the connection closes (SQLite destroys a
  // function's data then): the next connection may get the same address,
  // to another database where the same user holds other privileges.
  sqlite3_create_function_v2(db, "dd_privileges_of_connection", 0, SQLITE_UTF8, db, nullptr, nullptr, nullptr,
                             [](void* handle) { forgetConnection(static_cast<sqlite3*>(handle)); });
}

void requireSysPriv(sqlite3* db, const std::string& user, const std::string& priv) {
  if (!privilegesOf(db, user)->has(priv)) throw OraError(1031, "insufficient privileges");
}

bool maySee(const PrivilegeSet& p, const std::string& owner, const std::string& name, const std::string& type) {
  if (p.isSys() || owner == p.user || owner == "PUBLIC") return true;
  if (p.hasAnyOn(owner, name)) return true;
  if (type == "TABLE" || type == "VIEW" || type == "TABLE PARTITION" || type == "MATERIALIZED VIEW")
    return p.has("SELECT ANY TABLE") || p.has("INSERT ANY TABLE") || p.has("UPDATE ANY TABLE") ||
           p.has("DELETE ANY TABLE") || p.has("LOCK ANY TABLE");
  if (type == "SEQUENCE") return p.has("SELECT ANY SEQUENCE") || p.has("ALTER ANY SEQUENCE");
  if (type == "PROCEDURE" || type == "FUNCTION" || type == "PACKAGE" || type == "PACKAGE BODY")
    return p.has("EXECUTE ANY PROCEDURE") || p.has("CREATE ANY PROCEDURE") || p.has("DEBUG ANY PROCEDURE");
  if (type == "TYPE" || type == "TYPE BODY") return p.has("EXECUTE ANY TYPE") || p.has("CREATE ANY TYPE");
  if (type == "TRIGGER") return p.has("CREATE ANY TRIGGER") || p.has("ALTER ANY TRIGGER");
  if (type == "INDEX" || type == "INDEX PARTITION") return p.has("SELECT ANY TABLE") || p.has("ALTER ANY INDEX");
  if (type == "SYNONYM") return p.has("CREATE ANY SYNONYM") || p.has("DROP ANY SYNONYM");
  if (type == "CLUSTER") return p.has("CREATE ANY CLUSTER") || p.has("ALTER ANY CLUSTER");
  if (type == "DIRECTORY") return p.has("CREATE ANY DIRECTORY") || p.has("DROP ANY DIRECTORY");
  // Kinds not named above fall back to this one privilege.
  return p.has("SELECT ANY TABLE");
}

// The two roles are tested by name, so a set loaded while roles are disabled passes only for SYS
// or through SELECT ANY DICTIONARY.
bool mayReadCatalog(const PrivilegeSet& p) {
  return p.isSys() || p.has("SELECT ANY DICTIONARY") || p.roles.count("SELECT_CATALOG_ROLE") > 0 ||
         p.roles.count("DBA") > 0;
}

}  // namespace tarvik::server::security
