/*
 * Executes the statements that manage users, roles and profiles. Users and roles share the
 * SYS.USER$ catalog and therefore one set of names, and a role has an extra dd_role row. CREATE
 * USER and ALTER USER parse their clauses into one UserClauses value, which is applied only once
 * the statement is complete and permitted. Changes to users, and creating or dropping a role, end
 * by calling security::invalidatePrivileges() after the commit. Profiles are stored as one
 * dd_profile row per resource, so changing a limit is an update of an existing row.
 */
#include <algorithm>
#include <set>

#include "server/ddl/executors.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

namespace {

// Asks dd_role because a lookup in the user catalog finds users as well as roles.
bool isRole(Context& c, const std::string& name) {
  return exists(c, "SELECT 1 FROM dd_role WHERE role = ?1", {name});
}

void requireTablespace(Context& c, const std::string& ts) {
  if (!exists(c, "SELECT 1 FROM dd_tablespace WHERE tablespace_name = ?1", {ts}))
    throw OraError(959, "tablespace '" + ts + "' does not exist");
}

// Accepts a bare name, a quoted name or a string literal. The token is checked before it is
// consumed, so the error is raised at the offending token.
std::string passwordText(Context& c) {
  const auto& t = c.p.peek();
  if (!t.isName() && t.kind != sql::TokenKind::String) c.fail(988, "missing or invalid password(s)");
  // Passwords compare case-insensitively (10g), quoted or not.
  return c.p.next().text;
}

// The user attributes CREATE USER and ALTER USER share.
struct UserClauses {
  // An unset value means the clause was not written, so ALTER USER leaves that attribute alone.
  // For the password this differs from an empty string, which stands for a user identified
  // externally or globally.
  std::optional<std::string> password, defaultTs, tempTs, profile;
  bool expire = false;
  // Has three states: unset keeps the current lock, true locks and false unlocks.
  std::optional<bool> lock;
  std::vector<std::pair<std::string, int64_t>> quotas;  // tablespace, bytes (-1 unlimited)
  std::optional<std::vector<std::string>> defaultRoles;  // empty: NONE
  // Goes with an empty but set defaultRoles. The flag is what tells ALL from NONE, and
  // defaultExcept holds the roles left out of ALL.
  bool defaultAll = false;
  std::vector<std::string> defaultExcept;
};

// Reads the clauses in any order until a word does not fit, and c.end() then rejects anything left
// over. A repeated clause replaces the earlier one, except for quotas, which add up in a list, one
// for each tablespace.
void parseUserClauses(Context& c, UserClauses& u, bool alter) {
  for (;;) {
    if (c.acceptWord("IDENTIFIED")) {
      if (c.acceptWord("EXTERNALLY") || c.acceptWord("GLOBALLY")) {
        u.password = "";
        continue;
      }
      c.expectWord("BY");
      u.password = passwordText(c);
      if (c.acceptWord("REPLACE")) passwordText(c);
    } else if (c.acceptWord("DEFAULT")) {
      if (c.acceptWord("TABLESPACE")) {
        u.defaultTs = c.p.parseName();
      } else {
        c.expectWord("ROLE");
        // A user being created has no granted roles yet, so there is nothing a default could refer
        // to.
        if (!alter) c.fail(922, "missing or invalid option");
        std::vector<std::string> roles;
        if (c.acceptWord("NONE")) {
        } else if (c.acceptWord("ALL")) {
          u.defaultAll = true;
          if (c.acceptWord("EXCEPT")) {
            do {
              u.defaultExcept.push_back(c.p.parseName());
            } while (c.p.acceptOp(","));
          }
        } else {
          do {
            roles.push_back(c.p.parseName());
          } while (c.p.acceptOp(","));
        }
        // Set for NONE and ALL too, with an empty list, because its presence is what tells
        // applyUserClauses that the clause was given.
        u.defaultRoles = roles;
      }
    } else if (c.acceptWord("TEMPORARY")) {
      c.expectWord("TABLESPACE");
      u.tempTs = c.p.parseName();
    } else if (c.acceptWord("PROFILE")) {
      u.profile = c.anyWord();
    } else if (c.acceptWord("PASSWORD")) {
      c.expectWord("EXPIRE");
      u.expire = true;
    } else if (c.acceptWord("ACCOUNT")) {
      if (c.acceptWord("LOCK")) u.lock = true;
      else {
        c.expectWord("UNLOCK");
        u.lock = false;
      }
    } else if (c.acceptWord("QUOTA")) {
      int64_t q = c.acceptWord("UNLIMITED") ? -1 : c.size();
      c.expectWord("ON");
      u.quotas.push_back({c.p.parseName(), q});
    } else {
      break;
    }
  }
  c.end();
}

// Writes the parsed clauses to the user's row, which must already exist because they are applied
// as updates. Expects to run inside the caller's transaction: a missing tablespace or profile is
// noticed only when its clause is reached, after earlier updates have been made.
void applyUserClauses(Context& c, const std::string& name, const UserClauses& u, bool creating) {
  auto info = c.catalog.findUser(name);
  // An empty password from EXTERNALLY or GLOBALLY is not passed to setPassword.
  if (u.password && !u.password->empty()) c.catalog.setPassword(name, *u.password);
  // CREATE USER falls back to SYSTEM, and to TEMP for temporary data, while ALTER USER without the
  // clause changes nothing.
  if (u.defaultTs) {
    requireTablespace(c, *u.defaultTs);
    exec(c, "UPDATE \"SYS.USER$\" SET DEFAULT_TABLESPACE = ?1 WHERE NAME = ?2", {*u.defaultTs, name});
  } else if (creating) {
    exec(c, "UPDATE \"SYS.USER$\" SET DEFAULT_TABLESPACE = 'SYSTEM' WHERE NAME = ?1", {name});
  }
  if (u.tempTs) {
    requireTablespace(c, *u.tempTs);
    exec(c, "UPDATE \"SYS.USER$\" SET TEMPORARY_TABLESPACE = ?1 WHERE NAME = ?2", {*u.tempTs, name});
  } else if (creating) {
    exec(c, "UPDATE \"SYS.USER$\" SET TEMPORARY_TABLESPACE = 'TEMP' WHERE NAME = ?1", {name});
  }
  if (u.profile) {
    if (!exists(c, "SELECT 1 FROM dd_profile WHERE profile = ?1", {*u.profile}))
      throw OraError(2380, "profile " + *u.profile + " does not exist");
    exec(c, "UPDATE \"SYS.USER$\" SET PROFILE = ?1 WHERE NAME = ?2", {*u.profile, name});
  }
  // The status text combines two independent facts, so it is split into flags, changed and put
  // together again. For "EXPIRED & LOCKED", ACCOUNT UNLOCK clears only the lock and leaves
  // "EXPIRED".
  std::string status = info && !creating ? info->accountStatus : "OPEN";
  bool locked = status.find("LOCKED") != std::string::npos;
  bool expired = status.find("EXPIRED") != std::string::npos;
  std::string now = nowText();
  if (u.lock) {
    locked = *u.lock;
    exec(c, "UPDATE \"SYS.USER$\" SET LOCK_DATE = ?1 WHERE NAME = ?2", {locked ? now : std::string(), name});
    // Unlocking ends with NULL, which replaces the empty string the previous update wrote.
    if (!locked) exec(c, "UPDATE \"SYS.USER$\" SET LOCK_DATE = NULL WHERE NAME = ?1", {name});
  }
  // An explicit expiry outranks a new password: "IDENTIFIED BY x PASSWORD EXPIRE" ends as expired,
  // so the password serves only until it is changed. A new password alone takes an expired account
  // back to "OPEN" if it is not locked.
  if (u.expire) {
    expired = true;
    exec(c, "UPDATE \"SYS.USER$\" SET EXPIRY_DATE = ?1 WHERE NAME = ?2", {now, name});
  } else if (u.password && !u.password->empty() && !creating) {
    expired = false;
  }
  status = expired && locked ? "EXPIRED & LOCKED" : expired ? "EXPIRED" : locked ? "LOCKED" : "OPEN";
  exec(c, "UPDATE \"SYS.USER$\" SET ACCOUNT_STATUS = ?1 WHERE NAME = ?2", {status, name});
  for (const auto& [ts, bytes] : u.quotas) {
    requireTablespace(c, ts);
    // A quota of 0 is expressed by having no row. Other values, including -1 for unlimited, are
    // stored in max_bytes, and the bytes column of an existing row is left as it was.
    if (bytes == 0) {
      exec(c, "DELETE FROM dd_quota WHERE username = ?1 AND tablespace_name = ?2", {name, ts});
      continue;
    }
    exec(c, "INSERT INTO dd_quota (username, tablespace_name, bytes, max_bytes) VALUES (?1, ?2, 0, ?3) "
            "ON CONFLICT (username, tablespace_name) DO UPDATE SET max_bytes = excluded.max_bytes",
         {name, ts, std::to_string(bytes)});
  }
  // All named roles are checked before a flag changes. The flags are then cleared and set anew, so
  // the clause replaces the former defaults: with R1 as default, "DEFAULT ROLE R2" leaves only R2.
  // NONE stops after the clearing, and ALL sets every flag and then clears those after EXCEPT.
  if (u.defaultRoles) {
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
}

// Serves users and roles alike. A role can be a grantee and also be granted to others, so
// dd_role_priv is cleared from both sides. For a user the second of these normally matches
// nothing.
void dropGrantee(Context& c, const std::string& name) {
  for (const char* sql : {"DELETE FROM dd_sys_priv WHERE grantee = ?1", "DELETE FROM dd_role_priv WHERE grantee = ?1",
                          "DELETE FROM dd_role_priv WHERE granted_role = ?1", "DELETE FROM dd_tab_priv WHERE grantee = ?1",
                          "DELETE FROM dd_quota WHERE username = ?1", "DELETE FROM \"SYS.USER$\" WHERE NAME = ?1"})
    exec(c, sql, {name});
}

}  // namespace

void createUser(Context& c) {
  std::string name = c.p.parseName();
  // Makes IDENTIFIED compulsory as the first clause, then steps back one token so that
  // parseUserClauses can read the word itself.
  c.expectWord("IDENTIFIED");
  c.p.setPosition(c.p.position() - 1);
  c.require("CREATE USER");
  UserClauses u;
  parseUserClauses(c, u, false);
  // The lookup also finds roles, since they share the catalog with users.
  if (c.catalog.findUser(name)) throw OraError(1920, "user name '" + name + "' conflicts with another user or role name");
  Atomic txn(c.db);
  c.catalog.createUser(name, u.password ? *u.password : std::string());
  // Needs the row made by createUser. Passing true makes it fill in the default tablespaces and
  // start from the status OPEN.
  applyUserClauses(c, name, u, true);
  txn.commit();
  security::invalidatePrivileges();
}

void alterUser(Context& c) {
  std::string name = c.p.parseName();
  UserClauses u;
  parseUserClauses(c, u, true);
  auto info = c.catalog.findUser(name);
  if (!info || info->isRole) throw OraError(1918, "user '" + name + "' does not exist");
  // Users may change their own password without ALTER USER. Any of the clauses tested here makes
  // the privilege necessary, even for one's own account.
  bool ownPasswordOnly = name == c.user && !u.defaultTs && !u.tempTs && !u.profile && !u.lock && !u.expire &&
                         u.quotas.empty();
  if (!ownPasswordOnly) c.require("ALTER USER");
  Atomic txn(c.db);
  applyUserClauses(c, name, u, false);
  txn.commit();
  security::invalidatePrivileges();
}

// Removes a user with the whole schema: tables first, then the other objects, the dictionary rows,
// and last the grants and the user row.
void dropUser(Context& c) {
  std::string name = c.p.parseName();
  bool cascade = c.acceptWord("CASCADE");
  c.end();
  c.require("DROP USER");
  auto info = c.catalog.findUser(name);
  if (!info || info->isRole) throw OraError(1918, "user '" + name + "' does not exist");
  if (name == c.user) throw OraError(1940, "cannot drop a user that is currently connected");
  // Rows with a subname are left out, as they belong to an object that is already listed. An empty
  // list means the user can be dropped without CASCADE.
  std::vector<ObjectInfo> objects;
  {
    Stmt st(c.db, "SELECT \"OBJ#\" FROM \"SYS.OBJ$\" WHERE \"OWNER#\" = ?1 AND SUBNAME IS NULL");
    st.bind(1, info->id);
    while (st.step())
      if (auto o = c.catalog.findObjectById(st.getInt(0))) objects.push_back(*o);
  }
  if (!objects.empty() && !cascade) throw OraError(1922, "CASCADE must be specified to drop '" + name + "'");
  Atomic txn(c.db);
  // An earlier purge may already have taken a listed table along, so each is looked up again.
  // Foreign keys that refer to the table are dropped first, as they may belong to tables that
  // remain, in other schemas too.
  for (const auto& o : objects)
    if (o.type == "TABLE" && c.catalog.findObjectById(o.id)) {
      dropReferencingForeignKeys(c, o.owner, o.name);
      purgeTable(c, o);
    }
  {
    // Queried afresh because the purges have removed rows. This time parts with a subname are
    // included, so nothing stays behind under this owner number.
    Stmt st(c.db, "SELECT \"OBJ#\" FROM \"SYS.OBJ$\" WHERE \"OWNER#\" = ?1");
    st.bind(1, info->id);
    std::vector<int64_t> rest;
    while (st.step()) rest.push_back(st.getInt(0));
    for (auto id : rest) c.catalog.dropObject(id);
  }
  // These tables share a column called owner. The two deletes that follow are separate because
  // their tables name that column differently. For dd_tab_priv this removes grants on the user's
  // objects, while dropGrantee removes those made to the user.
  for (const char* t : {"dd_constraint", "dd_cons_column", "dd_index", "dd_view", "dd_comment", "dd_source",
                        "dd_error", "dd_procedure", "dd_argument", "dd_trigger", "dd_dependency", "dd_db_link",
                        "dd_table", "dd_cluster", "dd_cluster_column", "dd_partition", "dd_part_object",
                        "dd_part_key", "dd_external", "dd_recyclebin", "dd_tab_priv"})
    exec(c, std::string("DELETE FROM ") + t + " WHERE owner = ?1", {name});
  exec(c, "DELETE FROM dd_ind_column WHERE index_owner = ?1", {name});
  exec(c, "DELETE FROM dd_job WHERE schema_user = ?1", {name});
  dropGrantee(c, name);
  txn.commit();
  security::invalidatePrivileges();
}

// A role gets a row in the user catalog, marked as a role by the last argument of createUser, and
// a dd_role row with the same id. password_required records how it is identified: NO, YES,
// EXTERNAL or GLOBAL.
void createRole(Context& c) {
  std::string name = c.p.parseName();
  std::string required = "NO";
  std::string password;
  if (c.acceptWord("NOT")) c.expectWord("IDENTIFIED");
  else if (c.acceptWord("IDENTIFIED")) {
    if (c.acceptWord("EXTERNALLY")) required = "EXTERNAL";
    else if (c.acceptWord("GLOBALLY")) required = "GLOBAL";
    else {
      c.expectWord("BY");
      password = passwordText(c);
      required = "YES";
    }
  }
  c.end();
  c.require("CREATE ROLE");
  if (c.catalog.findUser(name)) throw OraError(1921, "role name '" + name + "' conflicts with another user or role name");
  Atomic txn(c.db);
  int64_t id = c.catalog.createUser(name, password, true);
  exec(c, "INSERT INTO dd_role (role, role_id, password_required, password_hash) VALUES (?1, ?2, ?3, ?4)",
       {name, std::to_string(id), required, password.empty() ? "" : passwordHash(name, password)});
  // The creator holds the new role with ADMIN OPTION, as Oracle grants it.
  exec(c, "INSERT OR IGNORE INTO dd_role_priv VALUES (?1, ?2, 'YES', 'YES')", {c.user, name});
  txn.commit();
  security::invalidatePrivileges();
}

void alterRole(Context& c) {
  std::string name = c.p.parseName();
  std::string required = "NO";
  if (c.acceptWord("NOT")) c.expectWord("IDENTIFIED");
  else {
    c.expectWord("IDENTIFIED");
    if (c.acceptWord("EXTERNALLY")) required = "EXTERNAL";
    else if (c.acceptWord("GLOBALLY")) required = "GLOBAL";
    else {
      c.expectWord("BY");
      passwordText(c);
      required = "YES";
    }
  }
  c.end();
  if (!isRole(c, name)) throw OraError(1919, "role '" + name + "' does not exist");
  // Someone who holds the role with ADMIN OPTION may alter it without the system privilege, and
  // the same rule applies to DROP ROLE.
  if (!c.has("ALTER ANY ROLE") && !exists(c, "SELECT 1 FROM dd_role_priv WHERE grantee = ?1 AND granted_role = ?2 "
                                             "AND admin_option = 'YES'", {c.user, name}))
    throw OraError(1031, "insufficient privileges");
  Atomic txn(c.db);
  exec(c, "UPDATE dd_role SET password_required = ?1 WHERE role = ?2", {required, name});
  txn.commit();
}

void dropRole(Context& c) {
  std::string name = c.p.parseName();
  c.end();
  if (!isRole(c, name)) throw OraError(1919, "role '" + name + "' does not exist");
  if (!c.has("DROP ANY ROLE") && !exists(c, "SELECT 1 FROM dd_role_priv WHERE grantee = ?1 AND granted_role = ?2 "
                                            "AND admin_option = 'YES'", {c.user, name}))
    throw OraError(1031, "insufficient privileges");
  Atomic txn(c.db);
  exec(c, "DELETE FROM dd_role WHERE role = ?1", {name});
  // Takes the role away from everyone it was granted to and removes its row from the user catalog,
  // which frees the name for a new user or role.
  dropGrantee(c, name);
  txn.commit();
  security::invalidatePrivileges();
}

namespace {

// The order matters: createProfile labels the first nine entries, up to PRIVATE_SGA, as KERNEL and
// the rest as PASSWORD. A new resource has to go into the right group, and the 9 there must
// follow.
const char* const kResources[] = {
    "COMPOSITE_LIMIT", "SESSIONS_PER_USER", "CPU_PER_SESSION", "CPU_PER_CALL", "LOGICAL_READS_PER_SESSION",
    "LOGICAL_READS_PER_CALL", "IDLE_TIME", "CONNECT_TIME", "PRIVATE_SGA", "FAILED_LOGIN_ATTEMPTS",
    "PASSWORD_LIFE_TIME", "PASSWORD_REUSE_TIME", "PASSWORD_REUSE_MAX", "PASSWORD_VERIFY_FUNCTION",
    "PASSWORD_LOCK_TIME", "PASSWORD_GRACE_TIME"};

// Reads pairs of resource and value up to the end of the statement. LIMIT alone gives an empty
// list, and for a repeated resource the last value wins because the callers apply the pairs in
// order.
std::vector<std::pair<std::string, std::string>> parseLimits(Context& c) {
  c.expectWord("LIMIT");
  std::vector<std::pair<std::string, std::string>> out;
  while (!c.p.atEnd() && !c.p.peekOp(";")) {
    std::string res = c.p.parseName();
    if (std::find(std::begin(kResources), std::end(kResources), res) == std::end(kResources))
      c.fail(2376, "invalid or redundant resource");
    std::string value;
    if (c.acceptWord("UNLIMITED")) value = "UNLIMITED";
    else if (c.acceptWord("DEFAULT")) value = "DEFAULT";
    else if (c.acceptWord("NULL")) value = "NULL";
    else if (res == "PASSWORD_VERIFY_FUNCTION") value = c.p.parseName();
    else if (res == "PRIVATE_SGA") value = std::to_string(c.size());
    else {
      // The expression is parsed only to find where it ends, and its source text is stored
      // unevaluated: "PASSWORD_LOCK_TIME 1/24" keeps "1/24".
      size_t from = c.p.position();
      c.p.parseExpression();
      value = c.text(from, c.p.position());
    }
    out.push_back({res, value});
  }
  c.end();
  return out;
}

}  // namespace

void createProfile(Context& c) {
  std::string name = c.p.parseName();
  auto limits = parseLimits(c);
  c.require("CREATE PROFILE");
  if (exists(c, "SELECT 1 FROM dd_profile WHERE profile = ?1", {name}))
    throw OraError(2379, "profile " + name + " already exists");
  Atomic txn(c.db);
  // Every known resource gets a row with the limit DEFAULT before the given limits are applied.
  // That is why the updates here and in alterProfile always have a row to change.
  for (size_t i = 0; i < std::size(kResources); ++i)
    exec(c, "INSERT INTO dd_profile VALUES (?1, ?2, ?3, 'DEFAULT')", {name, kResources[i], i < 9 ? "KERNEL" : "PASSWORD"});
  for (const auto& [res, value] : limits)
    exec(c, "UPDATE dd_profile SET lim = ?1 WHERE profile = ?2 AND resource_name = ?3", {value, name, res});
  txn.commit();
}

// Changes only the resources named in the statement; the others keep their limits.
void alterProfile(Context& c) {
  std::string name = c.p.parseName();
  auto limits = parseLimits(c);
  c.require("ALTER PROFILE");
  if (!exists(c, "SELECT 1 FROM dd_profile WHERE profile = ?1", {name}))
    throw OraError(2380, "profile " + name + " does not exist");
  Atomic txn(c.db);
  for (const auto& [res, value] : limits)
    exec(c, "UPDATE dd_profile SET lim = ?1 WHERE profile = ?2 AND resource_name = ?3", {value, name, res});
  txn.commit();
}

void dropProfile(Context& c) {
  std::string name = c.p.parseName();
  bool cascade = c.acceptWord("CASCADE");
  c.end();
  c.require("DROP PROFILE");
  if (!exists(c, "SELECT 1 FROM dd_profile WHERE profile = ?1", {name}))
    throw OraError(2380, "profile " + name + " does not exist");
  // DEFAULT has to remain, since users of a dropped profile are moved to it below.
  if (name == "DEFAULT") throw OraError(2381, "cannot drop PUBLIC_DEFAULT profile");
  if (!cascade && exists(c, "SELECT 1 FROM \"SYS.USER$\" WHERE PROFILE = ?1", {name}))
    throw OraError(2382, "profile " + name + " has users assigned, cannot drop without CASCADE");
  Atomic txn(c.db);
  // With CASCADE the users are moved before the profile's rows go, so no user row names a missing
  // profile. Without it the check above has already shown that there are none to move.
  exec(c, "UPDATE \"SYS.USER$\" SET PROFILE = 'DEFAULT' WHERE PROFILE = ?1", {name});
  exec(c, "DELETE FROM dd_profile WHERE profile = ?1", {name});
  txn.commit();
}

}  // namespace tarvik::server::ddl
