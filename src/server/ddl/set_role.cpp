// SET ROLE r [IDENTIFIED BY p], ... | ALL [EXCEPT r, ...] | NONE: the roles
// this session has enabled, until the next SET ROLE or the end of it.

#include <set>

#include "server/ddl/accounts.h"
#include "server/ddl/statements.h"
#include "server/engine/hooks.h"
#include "server/engine/sqlite_util.h"
#include "server/security/privileges.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

namespace {

struct RoleChoice {
  std::string role;
  std::optional<std::string> password;
};

// The roles granted to the user itself (the only ones SET ROLE may name).
std::set<std::string> grantedRoles(Context& c) {
  auto roles = texts(c, "SELECT granted_role FROM dd_role_priv WHERE grantee = ?1", {c.user});
  return {roles.begin(), roles.end()};
}

void setRole(ServerSession& session, sql::TokenizedText statement) {
  DdlParser p(std::move(statement), session.context().user);
  p.expectWord("SET");
  p.expectWord("ROLE");
  Context c(session);
  std::set<std::string> granted = grantedRoles(c);
  std::set<std::string> chosen;
  if (p.acceptWord("NONE")) {
    p.end();
  } else if (p.acceptWord("ALL")) {
    std::set<std::string> except;
    if (p.acceptWord("EXCEPT")) {
      do {
        std::string r = p.anyWord();  // CONNECT and RESOURCE are reserved words
        if (!granted.count(r)) throw OraError(1924, "role '" + r + "' not granted or does not exist");
        except.insert(r);
      } while (p.p.acceptOp(","));
    }
    p.end();
    // ALL leaves out the roles that need a password.
    for (const auto& r : granted)
      if (!except.count(r) && !exists(c, "SELECT 1 FROM dd_role WHERE role = ?1 AND password_required = 'YES'", {r}))
        chosen.insert(r);
  } else {
    std::vector<RoleChoice> named;
    do {
      RoleChoice rc;
      rc.role = p.anyWord();
      if (p.acceptWord("IDENTIFIED")) {
        p.expectWord("BY");
        rc.password = passwordText(p);
      }
      named.push_back(rc);
    } while (p.p.acceptOp(","));
    p.end();
    for (const auto& rc : named) {
      if (!granted.count(rc.role)) throw OraError(1924, "role '" + rc.role + "' not granted or does not exist");
      auto hash = texts(c, "SELECT coalesce(password_hash, '') FROM dd_role WHERE role = ?1 AND password_required = 'YES'",
                        {rc.role});
      if (!hash.empty() && (!rc.password || hash[0] != passwordHash(rc.role, *rc.password)))
        throw OraError(1979, "missing or invalid password for role '" + rc.role + "'");
      chosen.insert(rc.role);
    }
  }
  security::setEnabledRoles(session.db(), chosen);
}

}  // namespace

void registerSetRole() {
  registerDdlExecutor("SET", [](ServerSession& s, sql::TokenizedText statement, std::vector<Param>&) -> int64_t {
    setRole(s, std::move(statement));
    return 0;
  });
}

}  // namespace tarvik::server::ddl
