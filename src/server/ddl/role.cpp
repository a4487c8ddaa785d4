// CREATE ROLE, ALTER ROLE and DROP ROLE.

#include "server/ddl/accounts.h"
#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

// NOT IDENTIFIED | IDENTIFIED {BY password | EXTERNALLY | GLOBALLY}:
// what PASSWORD_REQUIRED shows; the password for BY.
std::string identification(DdlParser& p, std::string* password) {
  p.expectWord("IDENTIFIED");
  if (p.acceptWord("EXTERNALLY")) return "EXTERNAL";
  if (p.acceptWord("GLOBALLY")) return "GLOBAL";
  p.expectWord("BY");
  std::string text = passwordText(p);
  if (password) *password = text;
  return "YES";
}

// The role's holders WITH ADMIN OPTION may change it; others need `anyPriv`.
void requireRoleAdmin(Context& c, const std::string& name, const char* anyPriv) {
  if (!isRole(c, name)) throw OraError(1919, "role '" + name + "' does not exist");
  if (!c.has(anyPriv) && !exists(c, "SELECT 1 FROM dd_role_priv WHERE grantee = ?1 AND granted_role = ?2 "
                                    "AND admin_option = 'YES'", {c.user, name}))
    throw OraError(1031, "insufficient privileges");
}

}  // namespace

bool isRole(Context& c, const std::string& name) {
  return exists(c, "SELECT 1 FROM dd_role WHERE role = ?1", {name});
}

std::unique_ptr<CreateRole> parseCreateRole(DdlParser& p) {
  auto s = std::make_unique<CreateRole>();
  s->name = p.p.parseName();
  if (p.acceptWord("NOT")) p.expectWord("IDENTIFIED");
  else if (p.peekWord("IDENTIFIED")) s->passwordRequired = identification(p, &s->password);
  p.end();
  return s;
}

void execute(Context& c, const CreateRole& s) {
  c.require("CREATE ROLE");
  if (c.catalog.findUser(s.name))
    throw OraError(1921, "role name '" + s.name + "' conflicts with another user or role name");
  Atomic txn(c.db);
  int64_t id = c.catalog.createUser(s.name, s.password, true);
  exec(c, "INSERT INTO dd_role (role, role_id, password_required, password_hash) VALUES (?1, ?2, ?3, ?4)",
       {s.name, std::to_string(id), s.passwordRequired, s.password.empty() ? "" : passwordHash(s.name, s.password)});
  // The creator holds the new role with ADMIN OPTION, as Oracle grants it.
  exec(c, "INSERT OR IGNORE INTO dd_role_priv VALUES (?1, ?2, 'YES', 'YES')", {c.user, s.name});
  txn.commit();
  security::invalidatePrivileges();
}

std::unique_ptr<AlterRole> parseAlterRole(DdlParser& p) {
  auto s = std::make_unique<AlterRole>();
  s->name = p.p.parseName();
  if (p.acceptWord("NOT")) p.expectWord("IDENTIFIED");
  else s->passwordRequired = identification(p, &s->password);
  p.end();
  return s;
}

void execute(Context& c, const AlterRole& s) {
  requireRoleAdmin(c, s.name, "ALTER ANY ROLE");
  Atomic txn(c.db);
  exec(c, "UPDATE dd_role SET password_required = ?1, password_hash = ?2 WHERE role = ?3",
       {s.passwordRequired, s.password.empty() ? "" : passwordHash(s.name, s.password), s.name});
  txn.commit();
}

std::unique_ptr<DropRole> parseDropRole(DdlParser& p) {
  auto s = std::make_unique<DropRole>();
  s->name = p.p.parseName();
  p.end();
  return s;
}

void execute(Context& c, const DropRole& s) {
  requireRoleAdmin(c, s.name, "DROP ANY ROLE");
  Atomic txn(c.db);
  exec(c, "DELETE FROM dd_role WHERE role = ?1", {s.name});
  dropGrantee(c, s.name);
  txn.commit();
  security::invalidatePrivileges();
}

}  // namespace tarvik::server::ddl
