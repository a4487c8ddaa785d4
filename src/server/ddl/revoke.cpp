// REVOKE: object privileges (and what their grantees passed on), system
// privileges and roles.

#include "server/ddl/accounts.h"
#include "server/ddl/grants.h"
#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

// Removes a grant and, through the grant option, what its grantee passed on.
void revokeCascade(Context& c, const std::string& grantee, const ObjectTarget& o, const std::string& priv) {
  exec(c, "DELETE FROM dd_tab_priv WHERE grantee = ?1 AND owner = ?2 AND table_name = ?3 AND privilege = ?4",
       {grantee, o.owner, o.name, priv});
  for (const auto& g : texts(c, "SELECT grantee FROM dd_tab_priv WHERE grantor = ?1 AND owner = ?2 AND "
                                "table_name = ?3 AND privilege = ?4",
                             {grantee, o.owner, o.name, priv}))
    revokeCascade(c, g, o, priv);
}

void revokeFromObject(Context& c, const Revoke& s) {
  ObjectTarget o = grantObject(c, s.object, s.directory);
  checkGrantees(c, s.grantees);
  Atomic txn(c.db);
  for (const auto& g : s.grantees) {
    for (const auto& p : s.privileges) {
      std::vector<std::string> list{p};
      if (p == "ALL")
        list = texts(c, "SELECT privilege FROM dd_tab_priv WHERE grantee = ?1 AND owner = ?2 AND table_name = ?3",
                     {g, o.owner, o.name});
      for (const auto& q : list) {
        bool mine = exists(c, "SELECT 1 FROM dd_tab_priv WHERE grantee = ?1 AND owner = ?2 AND table_name = ?3 AND "
                              "privilege = ?4 AND (grantor = ?5 OR ?5 = ?2 OR ?6 = '1')",
                           {g, o.owner, o.name, q, c.user, c.has("GRANT ANY OBJECT PRIVILEGE") ? "1" : "0"});
        if (!mine) throw OraError(1927, "cannot REVOKE privileges you did not grant");
        revokeCascade(c, g, o, q);
      }
    }
  }
  txn.commit();
  security::invalidatePrivileges();
}

void revokeRole(Context& c, const std::string& grantee, const std::string& role) {
  if (!c.has("GRANT ANY ROLE") && !exists(c, "SELECT 1 FROM dd_role_priv WHERE grantee = ?1 AND granted_role = "
                                             "?2 AND admin_option = 'YES'", {c.user, role}))
    throw OraError(1031, "insufficient privileges");
  if (!exists(c, "SELECT 1 FROM dd_role_priv WHERE grantee = ?1 AND granted_role = ?2", {grantee, role}))
    throw OraError(1951, "ROLE '" + role + "' not granted to '" + grantee + "'");
  exec(c, "DELETE FROM dd_role_priv WHERE grantee = ?1 AND granted_role = ?2", {grantee, role});
}

void revokeSystemPrivilege(Context& c, const std::string& grantee, const std::string& priv) {
  if (!isSystemPrivilege(c, priv)) throw OraError(990, "missing or invalid privilege");
  if (!c.has("GRANT ANY PRIVILEGE") && !exists(c, "SELECT 1 FROM dd_sys_priv WHERE grantee = ?1 AND privilege "
                                                  "= ?2 AND admin_option = 'YES'", {c.user, priv}))
    throw OraError(1031, "insufficient privileges");
  if (!exists(c, "SELECT 1 FROM dd_sys_priv WHERE grantee = ?1 AND privilege = ?2", {grantee, priv}))
    throw OraError(1952, "system privileges not granted to '" + grantee + "'");
  exec(c, "DELETE FROM dd_sys_priv WHERE grantee = ?1 AND privilege = ?2", {grantee, priv});
}

void revokeSystem(Context& c, const Revoke& s) {
  checkGrantees(c, s.grantees);
  Atomic txn(c.db);
  for (const auto& g : s.grantees)
    for (const auto& p : s.privileges) {
      if (isRole(c, p)) revokeRole(c, g, p);
      else revokeSystemPrivilege(c, g, p);
    }
  txn.commit();
  security::invalidatePrivileges();
}

}  // namespace

std::unique_ptr<Revoke> parseRevoke(DdlParser& p) {
  auto s = std::make_unique<Revoke>();
  do {
    s->privileges.push_back(privilegeWords(p));
  } while (p.p.acceptOp(","));
  if (p.acceptWord("ON")) {
    s->onObject = true;
    s->directory = p.acceptWord("DIRECTORY");
    s->object = grantObjectName(p, s->directory);
  }
  p.expectWord("FROM");
  s->grantees = granteeList(p);
  if (s->onObject) {
    if (p.acceptWord("CASCADE")) p.expectWord("CONSTRAINTS");
    p.acceptWord("FORCE");
  }
  p.end();
  return s;
}

void execute(Context& c, const Revoke& s) {
  if (s.onObject) revokeFromObject(c, s);
  else revokeSystem(c, s);
}

}  // namespace tarvik::server::ddl
