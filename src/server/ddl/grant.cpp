// GRANT: object privileges (WITH GRANT/HIERARCHY OPTION), system
// privileges and roles (WITH ADMIN OPTION).

#include <algorithm>
#include <set>

#include "server/ddl/accounts.h"
#include "server/ddl/grants.h"
#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

const std::set<std::string>& objectPrivilegeWords() {
  static const std::set<std::string> words = {"ALTER", "DELETE", "INDEX", "INSERT", "SELECT", "UPDATE",
                                              "REFERENCES", "ON COMMIT REFRESH", "QUERY REWRITE", "DEBUG",
                                              "FLASHBACK", "UNDER", "MERGE VIEW", "EXECUTE", "READ", "WRITE", "ENQUEUE",
                                              "DEQUEUE", "ALL"};
  return words;
}

// Would granting `role` to `grantee` close a cycle?
bool roleReaches(Context& c, const std::string& from, const std::string& target) {
  if (from == target) return true;
  std::vector<std::string> pending{from};
  std::set<std::string> seen;
  while (!pending.empty()) {
    std::string r = pending.back();
    pending.pop_back();
    if (!seen.insert(r).second) continue;
    for (const auto& granted : texts(c, "SELECT granted_role FROM dd_role_priv WHERE grantee = ?1", {r})) {
      if (granted == target) return true;
      pending.push_back(granted);
    }
  }
  return false;
}

void checkFits(const std::string& priv, const std::string& type) {
  if (priv == "ALL") return;
  const auto& allowed = privilegesFor(type);
  if (std::find(allowed.begin(), allowed.end(), priv) != allowed.end()) return;
  if (!objectPrivilegeWords().count(priv)) throw OraError(990, "missing or invalid privilege");
  if (type == "PROCEDURE" || type == "FUNCTION" || type == "PACKAGE")
    throw OraError(2225, "only EXECUTE and DEBUG privileges are valid for procedures");
  if (type == "SEQUENCE") throw OraError(2205, "only SELECT and ALTER privileges are valid for sequences");
  if (type == "DIRECTORY") throw OraError(22928, "invalid privilege on directories");
  if (priv == "EXECUTE") throw OraError(2224, "EXECUTE privilege not allowed for tables");
  throw OraError(990, "missing or invalid privilege");
}

// ALL stands for the privileges of the object's kind that ALL grants.
std::vector<std::string> expandPrivileges(const Grant& s, const ObjectTarget& o) {
  std::vector<std::string> expanded;
  for (const auto& p : s.privileges) {
    checkFits(p, o.type);
    if (p != "ALL") {
      expanded.push_back(p);
      continue;
    }
    for (const auto& q : privilegesFor(o.type))
      if (q != "DEBUG" && q != "FLASHBACK" && q != "QUERY REWRITE" && q != "ON COMMIT REFRESH" && q != "UNDER" &&
          q != "MERGE VIEW")
        expanded.push_back(q);
  }
  return expanded;
}

void grantOnObject(Context& c, const Grant& s) {
  ObjectTarget o = grantObject(c, s.object, s.directory);
  checkGrantees(c, s.grantees);
  std::vector<std::string> expanded = expandPrivileges(s, o);
  // The owner grants anything; others need the grant option or GRANT ANY OBJECT PRIVILEGE.
  if (o.owner != c.user && !c.has("GRANT ANY OBJECT PRIVILEGE")) {
    for (const auto& p : expanded)
      if (!exists(c, "SELECT 1 FROM dd_tab_priv WHERE owner = ?1 AND table_name = ?2 AND privilege = ?3 AND "
                     "grantable = 'YES' AND grantee = ?4", {o.owner, o.name, p, c.user})) {
        if (o.type == "TABLE" || o.type == "VIEW") c.refuseOn(o.owner, o.name, o.type, OraError(942, "table or view does not exist"));
        throw OraError(1031, "insufficient privileges");
      }
  }
  if (s.hierarchyOption) {
    for (const auto& p : s.privileges)
      if (p != "SELECT") throw OraError(30741, "WITH HIERARCHY OPTION can be specified only for SELECT privilege");
    if (o.type != "TABLE" && o.type != "VIEW") throw OraError(990, "missing or invalid privilege");
  }
  std::string grantor = o.owner == c.user || c.has("GRANT ANY OBJECT PRIVILEGE") ? o.owner : c.user;
  Atomic txn(c.db);
  for (const auto& g : s.grantees) {
    if (g == o.owner) continue;  // grants to the owner are ignored, as Oracle does
    for (const auto& p : expanded)
      exec(c, "INSERT INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege, grantable, hierarchy) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (grantee, owner, table_name, grantor, privilege) DO "
              "UPDATE SET grantable = CASE WHEN excluded.grantable = 'YES' THEN 'YES' ELSE grantable END, "
              "hierarchy = CASE WHEN excluded.hierarchy = 'YES' THEN 'YES' ELSE hierarchy END",
           {g, o.owner, o.name, grantor, p, s.grantOption ? "YES" : "NO", s.hierarchyOption ? "YES" : "NO"});
  }
  txn.commit();
  security::invalidatePrivileges();
}

// The user may pass on each role and system privilege of the statement.
void checkSystemGrants(Context& c, const Grant& s) {
  for (const auto& p : s.privileges) {
    if (isRole(c, p)) {
      if (!c.has("GRANT ANY ROLE") && !exists(c, "SELECT 1 FROM dd_role_priv WHERE grantee = ?1 AND granted_role = ?2 "
                                                 "AND admin_option = 'YES'", {c.user, p}))
        throw exists(c, "SELECT 1 FROM dd_role_priv WHERE grantee = ?1 AND granted_role = ?2", {c.user, p})
            ? OraError(1932, "ADMIN option not granted for role '" + p + "'")
            : OraError(1031, "insufficient privileges");
      for (const auto& g : s.grantees)
        if (isRole(c, g) && roleReaches(c, p, g)) throw OraError(1934, "circular role grant detected");
    } else if (isSystemPrivilege(c, p) || p == "ALL") {
      // space is a user's own: no role carries it
      if (p == "UNLIMITED TABLESPACE")
        for (const auto& g : s.grantees)
          if (isRole(c, g)) throw OraError(1931, "cannot grant UNLIMITED TABLESPACE to a role");
      if (!c.has("GRANT ANY PRIVILEGE") &&
          !exists(c, "SELECT 1 FROM dd_sys_priv WHERE grantee = ?1 AND privilege = ?2 AND admin_option = 'YES'",
                  {c.user, p}))
        throw OraError(1031, "insufficient privileges");
    } else if (p.find(' ') == std::string::npos) {
      throw OraError(1919, "role '" + p + "' does not exist");
    } else {
      throw OraError(990, "missing or invalid privilege");
    }
  }
}

void grantRole(Context& c, const std::string& grantee, const std::string& role, bool admin) {
  exec(c, "INSERT INTO dd_role_priv VALUES (?1, ?2, ?3, 'YES') ON CONFLICT (grantee, granted_role) DO UPDATE "
          "SET admin_option = CASE WHEN excluded.admin_option = 'YES' THEN 'YES' ELSE admin_option END",
       {grantee, role, admin ? "YES" : "NO"});
  // RESOURCE brings UNLIMITED TABLESPACE to users, as in Oracle 10g.
  if (role == "RESOURCE" && !isRole(c, grantee) && grantee != "PUBLIC")
    exec(c, "INSERT OR IGNORE INTO dd_sys_priv VALUES (?1, 'UNLIMITED TABLESPACE', 'NO')", {grantee});
}

void grantSystemPrivilege(Context& c, const std::string& grantee, const std::string& priv, bool admin) {
  std::vector<std::string> list{priv};
  if (priv == "ALL")
    list = texts(c, "SELECT name FROM dd_system_privilege WHERE name NOT IN ('SYSDBA', 'SYSOPER')", {});
  for (const auto& q : list)
    exec(c, "INSERT INTO dd_sys_priv VALUES (?1, ?2, ?3) ON CONFLICT (grantee, privilege) DO UPDATE SET "
            "admin_option = CASE WHEN excluded.admin_option = 'YES' THEN 'YES' ELSE admin_option END",
         {grantee, q, admin ? "YES" : "NO"});
}

void grantSystem(Context& c, const Grant& s) {
  Atomic txn(c.db);
  for (size_t i = 0; i < s.passwords.size(); ++i) {
    const std::string& g = s.grantees[i];
    if (g == "PUBLIC" || isRole(c, g)) throw OraError(987, "missing or invalid username(s)");
    identifyUser(c, g, s.passwords[i]);
  }
  checkGrantees(c, s.grantees);
  checkSystemGrants(c, s);
  for (const auto& g : s.grantees)
    for (const auto& p : s.privileges) {
      if (isRole(c, p)) grantRole(c, g, p, s.adminOption);
      else grantSystemPrivilege(c, g, p, s.adminOption);
    }
  txn.commit();
  security::invalidatePrivileges();
}

}  // namespace

std::unique_ptr<Grant> parseGrant(DdlParser& p) {
  auto s = std::make_unique<Grant>();
  do {
    s->privileges.push_back(privilegeWords(p));
    if (p.p.peekOp("(")) p.parenthesized();  // column list: granted on the table
  } while (p.p.acceptOp(","));
  if (p.acceptWord("ON")) {
    s->onObject = true;
    s->directory = p.acceptWord("DIRECTORY");
    s->object = grantObjectName(p, s->directory);
  }
  p.expectWord("TO");
  s->grantees = granteeList(p);
  if (s->onObject) {
    while (p.acceptWord("WITH")) {
      if (p.acceptWord("GRANT")) s->grantOption = true;
      else {
        p.expectWord("HIERARCHY");
        s->hierarchyOption = true;
      }
      p.expectWord("OPTION");
    }
  } else if (p.acceptWord("IDENTIFIED")) {
    p.expectWord("BY");
    do {
      s->passwords.push_back(passwordText(p));
    } while (p.p.acceptOp(","));
    if (s->passwords.size() != s->grantees.size()) p.fail(988, "missing or invalid password(s)");
  }
  if (!s->onObject && p.acceptWord("WITH")) {
    p.expectWord("ADMIN");
    p.expectWord("OPTION");
    s->adminOption = true;
  }
  p.end();
  return s;
}

void execute(Context& c, const Grant& s) {
  if (s.onObject) grantOnObject(c, s);
  else grantSystem(c, s);
}

}  // namespace tarvik::server::ddl
