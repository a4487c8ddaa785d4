// CREATE USER, ALTER USER and DROP USER [CASCADE].

#include "server/ddl/accounts.h"
#include "server/ddl/statements.h"
#include "server/ddl/tablespace_rules.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"
#include "server/security/accounts.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

namespace {

void requireTablespace(Context& c, const std::string& ts) {
  if (!exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {ts}))
    throw OraError(959, "tablespace '" + ts + "' does not exist");
}

// A role's name; CONNECT and RESOURCE are role names here, not keywords.
std::string roleWord(DdlParser& p) {
  const bool quoted = p.p.peek().kind == sql::TokenKind::QuotedIdent;
  const std::string word = p.anyWord();
  return quoted ? word : upper(word);
}

// DEFAULT ROLE NONE | ALL [EXCEPT r, ...] | r, ...
void parseDefaultRoles(DdlParser& p, UserClauses& u) {
  std::vector<std::string> roles;
  if (p.acceptWord("NONE")) {
  } else if (p.acceptWord("ALL")) {
    u.defaultAll = true;
    if (p.acceptWord("EXCEPT")) {
      do {
        u.defaultExcept.push_back(roleWord(p));
      } while (p.p.acceptOp(","));
    }
  } else {
    do {
      roles.push_back(roleWord(p));
    } while (p.p.acceptOp(","));
  }
  u.defaultRoles = roles;
}

// One user attribute; false when the next words are none.
bool userClause(DdlParser& p, UserClauses& u, bool alter) {
  if (p.acceptWord("IDENTIFIED")) {
    if (p.acceptWord("EXTERNALLY") || p.acceptWord("GLOBALLY")) {
      u.password = "";
      return true;
    }
    p.expectWord("BY");
    u.password = passwordText(p);
    if (p.acceptWord("REPLACE")) passwordText(p);
  } else if (p.acceptWord("DEFAULT")) {
    if (p.acceptWord("TABLESPACE")) {
      u.defaultTs = p.p.parseName();
    } else {
      p.expectWord("ROLE");
      if (!alter) p.fail(922, "missing or invalid option");
      parseDefaultRoles(p, u);
    }
  } else if (p.acceptWord("TEMPORARY")) {
    p.expectWord("TABLESPACE");
    u.tempTs = p.p.parseName();
  } else if (p.acceptWord("PROFILE")) {
    u.profile = p.anyWord();
  } else if (p.acceptWord("PASSWORD")) {
    p.expectWord("EXPIRE");
    u.expire = true;
  } else if (p.acceptWord("ACCOUNT")) {
    if (p.acceptWord("LOCK")) u.lock = true;
    else {
      p.expectWord("UNLOCK");
      u.lock = false;
    }
  } else if (p.acceptWord("QUOTA")) {
    int64_t q = p.acceptWord("UNLIMITED") ? -1 : p.size();
    p.expectWord("ON");
    u.quotas.push_back({p.p.parseName(), q});
  } else {
    return false;
  }
  return true;
}

UserClauses parseUserClauses(DdlParser& p, bool alter) {
  UserClauses u;
  while (userClause(p, u, alter)) {
  }
  p.end();
  return u;
}

// ACCOUNT_STATUS from its two halves: the password's expiry and the lock.
std::string accountStatus(const std::string& expiry, const std::string& lock) {
  if (expiry.empty() && lock.empty()) return "OPEN";
  if (expiry.empty()) return lock;
  if (lock.empty()) return expiry;
  return expiry + " & " + lock;
}

// EXPIRY_DATE of a password set now: its lifetime later, none when unlimited.
std::string expiryOfNewPassword(Context& c, const std::string& profile) {
  auto life = security::numericLimit(c.db, profile, "PASSWORD_LIFE_TIME");
  if (!life) return {};
  auto t = texts(c, "SELECT strftime('%Y-%m-%d %H:%M:%S', julianday('now', 'localtime') + ?1)",
                 {std::to_string(*life)});
  return t.empty() ? std::string() : t[0];
}

void applyAccount(Context& c, const std::string& name, const UserClauses& u, bool creating) {
  auto info = c.catalog.findUser(name);
  std::string status = info && !creating ? info->accountStatus : "OPEN";
  std::string lock = status.find("LOCKED(TIMED)") != std::string::npos ? "LOCKED(TIMED)"
                     : status.find("LOCKED") != std::string::npos  ? "LOCKED"
                                                                   : "";
  std::string expiry = status.find("EXPIRED(GRACE)") != std::string::npos ? "EXPIRED(GRACE)"
                       : status.find("EXPIRED") != std::string::npos    ? "EXPIRED"
                                                                        : "";
  std::string now = nowText();
  if (u.lock) {
    lock = *u.lock ? "LOCKED" : "";
    exec(c, "UPDATE \"SYS.USER$\" SET LOCK_DATE = ?1 WHERE NAME = ?2", {now, name});
    if (!*u.lock) {
      exec(c, "UPDATE \"SYS.USER$\" SET LOCK_DATE = NULL WHERE NAME = ?1", {name});
      exec(c, "DELETE FROM dd_logon_state WHERE username = ?1", {name});
    }
  }
  bool newPassword = u.password && !u.password->empty();
  if (newPassword || (creating && !u.expire) || (u.profile && expiry.empty())) {
    std::string profile = info ? info->profile : "DEFAULT";
    if (u.profile) profile = *u.profile;
    std::string until = expiryOfNewPassword(c, profile);
    exec(c, "UPDATE \"SYS.USER$\" SET EXPIRY_DATE = nullif(?1, '') WHERE NAME = ?2", {until, name});
    if (newPassword) expiry.clear();
  }
  if (u.expire) {
    expiry = "EXPIRED";
    exec(c, "UPDATE \"SYS.USER$\" SET EXPIRY_DATE = ?1 WHERE NAME = ?2", {now, name});
  }
  exec(c, "UPDATE \"SYS.USER$\" SET ACCOUNT_STATUS = ?1 WHERE NAME = ?2", {accountStatus(expiry, lock), name});
}

// A new password of an existing user meets its profile's reuse limits and
// verify function.
void checkNewPassword(Context& c, const UserInfo& info, const std::string& password) {
  security::checkPasswordReuse(c.db, info.name, info.profile, password);
  std::string fn = security::effectiveLimit(c.db, info.profile, "PASSWORD_VERIFY_FUNCTION");
  if (fn.empty() || fn == "NULL" || fn == "UNLIMITED") return;
  std::vector<Param> params(4);
  params[0].value = Value::text(info.name);
  params[1].value = Value::text(password);
  params[2].value = Value::null();
  params[3].direction = ParamDirection::Out;
  params[3].type = OraType::Number;
  try {
    c.session.executeNested("BEGIN IF SYS.\"" + fn + "\"(:1, :2, :3) THEN :4 := 1; ELSE :4 := 0; END IF; END;",
                            params);
  } catch (const OraError& e) {
    throw OraError(28003, std::string("password verification for the specified password failed\n") + e.what());
  }
  if (params[3].value.isNull() || params[3].value.raw() != "1")
    throw OraError(28003, "password verification for the specified password failed");
}

void applyQuotas(Context& c, const std::string& name, const UserClauses& u) {
  for (const auto& [ts, bytes] : u.quotas) {
    requireTablespace(c, ts);
    if (bytes == 0) {
      exec(c, "DELETE FROM dd_quota WHERE username = ?1 AND tablespace_name = ?2", {name, ts});
      continue;
    }
    exec(c, "INSERT INTO dd_quota (username, tablespace_name, bytes, max_bytes) VALUES (?1, ?2, 0, ?3) "
            "ON CONFLICT (username, tablespace_name) DO UPDATE SET max_bytes = excluded.max_bytes",
         {name, ts, std::to_string(bytes)});
  }
}

void applyDefaultRoles(Context& c, const std::string& name, const UserClauses& u) {
  if (!u.defaultRoles) return;
  for (const auto& r : *u.defaultRoles)
    if (!exists(c, "SELECT 1 FROM dd_role_priv WHERE grantee = ?1 AND granted_role = ?2", {name, r}))
      throw OraError(1955, "DEFAULT ROLE '" + r + "' not granted to user");
  exec(c, "UPDATE dd_role_priv SET default_role = 'NO' WHERE grantee = ?1", {name});
  if (u.defaultAll) {
    exec(c, "UPDATE dd_role_priv SET default_role = 'YES' WHERE grantee = ?1", {name});
    for (const auto& r : u.defaultExcept)
      exec(c, "UPDATE dd_role_priv SET default_role = 'NO' WHERE grantee = ?1 AND granted_role = ?2", {name, r});
  }
  for (const auto& r : *u.defaultRoles)
    exec(c, "UPDATE dd_role_priv SET default_role = 'YES' WHERE grantee = ?1 AND granted_role = ?2", {name, r});
}

void applyUserClauses(Context& c, const std::string& name, const UserClauses& u, bool creating) {
  if (u.password && !u.password->empty()) {
    c.catalog.setPassword(name, *u.password);
    security::rememberPassword(c.db, name, *u.password);
  }
  if (u.defaultTs) requireUserDefaultTablespace(c, *u.defaultTs);
  if (u.defaultTs || creating)
    exec(c, "UPDATE \"SYS.USER$\" SET DEFAULT_TABLESPACE = ?1 WHERE NAME = ?2",
         {u.defaultTs ? *u.defaultTs : defaultPermanentTablespace(c), name});
  if (u.tempTs) requireUserTemporaryTablespace(c, *u.tempTs);
  if (u.tempTs || creating)
    exec(c, "UPDATE \"SYS.USER$\" SET TEMPORARY_TABLESPACE = ?1 WHERE NAME = ?2",
         {u.tempTs ? *u.tempTs : defaultTemporaryTablespace(c), name});
  if (u.profile) {
    if (!exists(c, "SELECT 1 FROM dd_profile WHERE profile = ?1", {*u.profile}))
      throw OraError(2380, "profile " + *u.profile + " does not exist");
    exec(c, "UPDATE \"SYS.USER$\" SET PROFILE = ?1 WHERE NAME = ?2", {*u.profile, name});
  }
  applyAccount(c, name, u, creating);
  applyQuotas(c, name, u);
  applyDefaultRoles(c, name, u);
}

// Everything an owner's cascade removes: tables (with the foreign keys
// into them), other objects, and the dictionary rows they had.
void dropSchema(Context& c, const UserInfo& info, const std::vector<ObjectInfo>& objects) {
  const std::string& name = info.name;
  for (const auto& o : objects)
    if (o.type == "TABLE" && c.catalog.findObjectById(o.id)) {
      dropReferencingForeignKeys(c, o.owner, o.name);
      purgeTable(c, o);
    }
  for (const auto& id : texts(c, "SELECT \"OBJ#\" FROM \"SYS.OBJ$\" WHERE \"OWNER#\" = ?1", {std::to_string(info.id)}))
    c.catalog.dropObject(std::stoll(id));
  for (const char* t : {"dd_constraint", "dd_cons_column", "dd_index", "dd_view", "dd_comment", "dd_source",
                        "dd_error", "dd_procedure", "dd_argument", "dd_trigger", "dd_dependency", "dd_db_link", "dd_db_link_shared", "dd_library",
                        "dd_table", "dd_cluster", "dd_cluster_column", "dd_partition", "dd_part_object",
                        "dd_part_key", "dd_external", "dd_external_location", "dd_clu_column", "dd_recyclebin", "dd_tab_priv",
                        "dd_queue_table", "dd_queue", "dd_queue_subscriber"})
    exec(c, std::string("DELETE FROM ") + t + " WHERE owner = ?1", {name});
  exec(c, "DELETE FROM dd_aq_recipient WHERE msgid IN (SELECT msgid FROM dd_aq_message WHERE owner = ?1)", {name});
  exec(c, "DELETE FROM dd_aq_message WHERE owner = ?1", {name});
  exec(c, "DELETE FROM dd_ind_column WHERE index_owner = ?1", {name});
  exec(c, "DELETE FROM dd_job WHERE schema_user = ?1", {name});
}

}  // namespace

std::string passwordText(DdlParser& p) {
  const auto& t = p.p.peek();
  if (!t.isName() && t.kind != sql::TokenKind::String) p.fail(988, "missing or invalid password(s)");
  // Passwords compare case-insensitively (10g), quoted or not.
  return p.p.next().text;
}

void dropGrantee(Context& c, const std::string& name) {
  for (const char* sql : {"DELETE FROM dd_sys_priv WHERE grantee = ?1", "DELETE FROM dd_role_priv WHERE grantee = ?1",
                          "DELETE FROM dd_role_priv WHERE granted_role = ?1", "DELETE FROM dd_tab_priv WHERE grantee = ?1",
                          "DELETE FROM dd_quota WHERE username = ?1", "DELETE FROM \"SYS.USER$\" WHERE NAME = ?1"})
    exec(c, sql, {name});
}

void identifyUser(Context& c, const std::string& name, const std::string& password) {
  UserClauses u;
  u.password = password;
  if (!c.catalog.findUser(name)) {
    c.require("CREATE USER");
    c.catalog.createUser(name, password);
    applyUserClauses(c, name, u, true);
    return;
  }
  if (name != c.user) c.require("ALTER USER");
  applyUserClauses(c, name, u, false);
}

std::unique_ptr<CreateUser> parseCreateUser(DdlParser& p) {
  auto s = std::make_unique<CreateUser>();
  s->name = p.p.parseName();
  p.expectWord("IDENTIFIED");
  p.p.setPosition(p.p.position() - 1);
  s->clauses = parseUserClauses(p, false);
  return s;
}

void execute(Context& c, const CreateUser& s) {
  c.require("CREATE USER");
  if (c.catalog.findUser(s.name))
    throw OraError(1920, "user name '" + s.name + "' conflicts with another user or role name");
  Atomic txn(c.db);
  c.catalog.createUser(s.name, s.clauses.password ? *s.clauses.password : std::string());
  applyUserClauses(c, s.name, s.clauses, true);
  txn.commit();
  security::invalidatePrivileges();
}

std::unique_ptr<AlterUser> parseAlterUser(DdlParser& p) {
  auto s = std::make_unique<AlterUser>();
  s->name = p.p.parseName();
  s->clauses = parseUserClauses(p, true);
  return s;
}

void execute(Context& c, const AlterUser& s) {
  auto info = c.catalog.findUser(s.name);
  if (!info || info->isRole) throw OraError(1918, "user '" + s.name + "' does not exist");
  const UserClauses& u = s.clauses;
  bool ownPasswordOnly = s.name == c.user && !u.defaultTs && !u.tempTs && !u.profile && !u.lock && !u.expire &&
                         u.quotas.empty();
  if (!ownPasswordOnly) c.require("ALTER USER");
  if (u.password && !u.password->empty()) checkNewPassword(c, *info, *u.password);
  Atomic txn(c.db);
  applyUserClauses(c, s.name, u, false);
  txn.commit();
  security::invalidatePrivileges();
}

std::unique_ptr<DropUser> parseDropUser(DdlParser& p) {
  auto s = std::make_unique<DropUser>();
  s->name = p.p.parseName();
  s->cascade = p.acceptWord("CASCADE");
  p.end();
  return s;
}

void execute(Context& c, const DropUser& s) {
  c.require("DROP USER");
  auto info = c.catalog.findUser(s.name);
  if (!info || info->isRole) throw OraError(1918, "user '" + s.name + "' does not exist");
  if (s.name == c.user || exists(c, "SELECT 1 FROM \"SYS.SESSION$\" WHERE USERNAME = ?1 AND STATUS <> 'KILLED'", {s.name}))
    throw OraError(1940, "cannot drop a user that is currently connected");
  std::vector<ObjectInfo> objects;
  for (const auto& id : texts(c, "SELECT \"OBJ#\" FROM \"SYS.OBJ$\" WHERE \"OWNER#\" = ?1 AND SUBNAME IS NULL",
                              {std::to_string(info->id)}))
    if (auto o = c.catalog.findObjectById(std::stoll(id))) objects.push_back(*o);
  if (!objects.empty() && !s.cascade) throw OraError(1922, "CASCADE must be specified to drop '" + s.name + "'");
  Atomic txn(c.db);
  dropSchema(c, *info, objects);
  dropGrantee(c, s.name);
  security::forgetAccount(c.db, s.name);
  txn.commit();
  security::invalidatePrivileges();
}

}  // namespace tarvik::server::ddl
