// CREATE [PUBLIC] DATABASE LINK and DROP [PUBLIC] DATABASE LINK.

#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

// name[.domain...]
std::string linkName(DdlParser& p) {
  std::string name = p.p.parseName();
  while (p.p.acceptOp(".")) name += "." + p.p.parseName();
  return name;
}

}  // namespace

std::unique_ptr<CreateDatabaseLink> parseCreateDatabaseLink(DdlParser& p, const CreateOptions& o) {
  auto s = std::make_unique<CreateDatabaseLink>();
  s->isPublic = o.isPublic;
  s->shared = o.shared;
  s->name = linkName(p);
  if (p.acceptWord("CONNECT")) {
    p.expectWord("TO");
    if (!p.acceptWord("CURRENT_USER")) {
      s->user = p.p.parseName();
      p.expectWord("IDENTIFIED");
      p.expectWord("BY");
      s->password = p.p.next().text;
    }
  }
  if (p.acceptWord("AUTHENTICATED")) {
    p.expectWord("BY");
    s->authUser = p.p.parseName();
    p.expectWord("IDENTIFIED");
    p.expectWord("BY");
    s->authPassword = p.p.next().text;
  }
  if (p.acceptWord("USING")) s->host = p.stringLiteral();
  p.end();
  return s;
}

void execute(Context& c, const CreateDatabaseLink& s) {
  std::string owner = s.isPublic ? "PUBLIC" : c.user;
  c.require(s.isPublic ? "CREATE PUBLIC DATABASE LINK" : "CREATE DATABASE LINK");
  if (exists(c, "SELECT 1 FROM dd_db_link WHERE owner = ?1 AND db_link = ?2", {owner, s.name}))
    throw OraError(2011, "duplicate database link name");
  Atomic txn(c.db);
  c.catalog.createObject(owner, s.name, "DATABASE LINK");
  Stmt st(c.db, "INSERT INTO dd_db_link (owner, db_link, username, password, host, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  st.bind(1, owner).bind(2, s.name);
  // the password is kept as a user's is: its verifier, which the link's
  // logon presents to the remote database
  if (s.user.empty()) st.bindNull(3).bindNull(4); else st.bind(3, s.user).bind(4, passwordHash(s.user, s.password));
  st.bind(5, s.host).bind(6, nowText());
  st.run();
  if (s.shared) {
    Stmt shared(c.db, "INSERT INTO dd_db_link_shared (owner, db_link, auth_user, auth_password) VALUES (?1, ?2, ?3, ?4)");
    shared.bind(1, owner).bind(2, s.name);
    if (s.authUser.empty()) shared.bindNull(3).bindNull(4);
    else shared.bind(3, s.authUser).bind(4, passwordHash(s.authUser, s.authPassword));
    shared.run();
  }
  txn.commit();
}

std::unique_ptr<DropDatabaseLink> parseDropDatabaseLink(DdlParser& p, bool isPublic) {
  auto s = std::make_unique<DropDatabaseLink>();
  s->isPublic = isPublic;
  s->name = linkName(p);
  p.end();
  return s;
}

void execute(Context& c, const DropDatabaseLink& s) {
  std::string owner = s.isPublic ? "PUBLIC" : c.user;
  if (s.isPublic) c.require("DROP PUBLIC DATABASE LINK");
  if (!exists(c, "SELECT 1 FROM dd_db_link WHERE owner = ?1 AND db_link = ?2", {owner, s.name}))
    throw OraError(2024, "database link not found");
  Atomic txn(c.db);
  for (const auto& o : c.catalog.findObjects(owner, s.name))
    if (o.type == "DATABASE LINK") c.catalog.dropObject(o.id);
  exec(c, "DELETE FROM dd_db_link WHERE owner = ?1 AND db_link = ?2", {owner, s.name});
  exec(c, "DELETE FROM dd_db_link_shared WHERE owner = ?1 AND db_link = ?2", {owner, s.name});
  txn.commit();
}

}  // namespace tarvik::server::ddl
