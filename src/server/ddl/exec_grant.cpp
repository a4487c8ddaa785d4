/*
 * Parses and carries out GRANT and REVOKE against the dd_ privilege tables of the SQLite
 * dictionary. Both entry points first collect the privilege words; a following ON leads to object
 * privileges in dd_tab_priv, its absence to roles in dd_role_priv and system privileges in
 * dd_sys_priv. Granting reads the whole statement and checks it before opening a transaction,
 * whereas revoking checks and deletes pair by pair inside one. Object revocation follows the
 * grantor column recursively, so the grantor chosen when a row is written decides what a later
 * revoke takes with it. Successful paths commit first and call security::invalidatePrivileges
 * afterwards.
 */
#include <algorithm>
#include <functional>
#include <set>

#include "server/ddl/executors.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

namespace {

// Object privileges by the kind of object they apply to.
const std::vector<std::string>& privilegesFor(const std::string& type) {
  // checkFits accepts exactly what these lists contain, and ALL starts from them less the words
  // grantObject filters out, so a word added here can affect both.
  static const std::vector<std::string> table = {"ALTER", "DELETE", "INDEX", "INSERT", "SELECT", "UPDATE",
                                                 "REFERENCES", "ON COMMIT REFRESH", "QUERY REWRITE", "DEBUG",
                                                 "FLASHBACK"};
  static const std::vector<std::string> view = {"DELETE", "INSERT", "SELECT", "UPDATE", "REFERENCES", "UNDER",
                                                "MERGE VIEW", "ON COMMIT REFRESH", "QUERY REWRITE", "DEBUG",
                                                "FLASHBACK"};
  static const std::vector<std::string> sequence = {"ALTER", "SELECT"};
  static const std::vector<std::string> unit = {"EXECUTE", "DEBUG"};
  static const std::vector<std::string> type_ = {"EXECUTE", "DEBUG", "UNDER"};
  static const std::vector<std::string> directory = {"READ", "WRITE"};
  // For a type with no list, a named privilege fails in checkFits, while ALL passes and expands to
  // nothing.
  static const std::vector<std::string> none;
  if (type == "TABLE") return table;
  if (type == "VIEW") return view;
  if (type == "SEQUENCE") return sequence;
  if (type == "PROCEDURE" || type == "FUNCTION" || type == "PACKAGE" || type == "LIBRARY") return unit;
  if (type == "TYPE") return type_;
  if (type == "DIRECTORY") return directory;
  return none;
}

// The union of the lists above plus ALL. It lets checkFits tell an unknown word from a known
// privilege on the wrong kind of object; a word missing here still works where its list allows it,
// but elsewhere gets the general error 990.
const std::set<std::string>& objectPrivilegeWords() {
  static const std::set<std::string> words = {"ALTER", "DELETE", "INDEX", "INSERT", "SELECT", "UPDATE",
                                              "REFERENCES", "ON COMMIT REFRESH", "QUERY REWRITE", "DEBUG",
                                              "FLASHBACK", "UNDER", "MERGE VIEW", "EXECUTE", "READ", "WRITE", "ALL"};
  return words;
}

// One privilege or role: words up to ",", ON or TO/FROM ("ON COMMIT REFRESH" is one).
std::string privilegeWords(Context& c) {
  std::string out;
  for (;;) {
    const auto& t = c.p.peek();
    if (!t.isName() || t.isOp(",")) break;
    // Only an unquoted TO or FROM ends the name, so a quoted role name may be either word.
    if (t.kind == sql::TokenKind::Ident && (t.text == "TO" || t.text == "FROM")) break;
    // ON belongs to the name only as its first word with COMMIT next. In "ON COMMIT REFRESH ON t"
    // the first ON is kept and the second stops the loop, leaving t to the caller.
    if (t.isIdent("ON") && !(out.empty() && c.peekWord("COMMIT", 1))) break;
    // Words are joined by one space whatever the spacing typed, which gives the form compared with
    // the lists and dictionary names. Quoted words keep their case.
    out += (out.empty() ? "" : " ") + (t.kind == sql::TokenKind::QuotedIdent ? t.text : upper(t.text));
    c.p.next();
  }
  if (out.empty()) c.fail(990, "missing or invalid privilege");
  if (out == "ALL PRIVILEGES") out = "ALL";
  return out;
}

// Reads the comma-separated grantees and stops at the first unknown one. PUBLIC needs no lookup.
// Repeats are kept: a grant just writes the same row twice, but a revoke of a named privilege
// fails on the second pass because the row is already gone.
std::vector<std::string> grantees(Context& c) {
  std::vector<std::string> out;
  do {
    std::string g = c.anyWord();
    if (g != "PUBLIC" && !c.catalog.findUser(g)) throw OraError(1917, "user or role '" + g + "' does not exist");
    out.push_back(g);
  } while (c.p.acceptOp(","));
  return out;
}

bool isRole(Context& c, const std::string& name) { return exists(c, "SELECT 1 FROM dd_role WHERE role = ?1", {name}); }
bool isSystemPrivilege(Context& c, const std::string& name) {
  return exists(c, "SELECT 1 FROM dd_system_privilege WHERE name = ?1", {name});
}

// Would granting `role` to `grantee` close a cycle?
bool roleReaches(Context& c, const std::string& from, const std::string& target) {
  // Catches a role granted to itself, which needs no stored row.
  if (from == target) return true;
  std::vector<std::string> pending{from};
  std::set<std::string> seen;
  while (!pending.empty()) {
    std::string r = pending.back();
    pending.pop_back();
    // A role can be reached by several paths; expanding it once keeps the walk finite even if the
    // stored grants already contain a loop.
    if (!seen.insert(r).second) continue;
    Stmt st(c.db, "SELECT granted_role FROM dd_role_priv WHERE grantee = ?1");
    st.bind(1, r);
    while (st.step()) {
      // If A was granted to B, then granting B to A starts at B, finds A among the roles B holds
      // and reports the cycle.
      if (st.getText(0) == target) return true;
      pending.push_back(st.getText(0));
    }
  }
  return false;
}

// Owner and name key the dd_tab_priv rows, while type selects the privilege list.
struct ObjectTarget {
  std::string owner, name, type;
};

// Reads the object after ON and returns it as the dictionary knows it. The resolved owner and name
// are used rather than the words typed, so that grant and revoke address the same rows however the
// object was written.
ObjectTarget objectOf(Context& c, bool directory) {
  if (directory) {
    std::string n = c.p.parseName();
    if (!exists(c, "SELECT 1 FROM dd_directory WHERE directory_name = ?1", {n}))
      throw OraError(942, "table or view does not exist");
    // Directories have no schema of their own here, so their privileges are filed under SYS.
    return {"SYS", n, "DIRECTORY"};
  }
  auto parts = c.p.parseQualifiedName();
  std::optional<ObjectInfo> obj = c.session.resolveObject(parts, false);
  if (!obj) throw OraError(942, "table or view does not exist");
  if (obj->type == "DATABASE LINK" || obj->type == "CONTEXT") throw OraError(2224, "EXECUTE privilege not allowed for tables");
  return {obj->owner, obj->name, obj->type};
}

// Returns quietly when the privilege suits the object type, otherwise picks the error by type.
// SELECT on a procedure gives 2225 and EXECUTE on a table 2224, while SELECT on a type falls
// through to 990.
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

void grantObject(Context& c, const std::vector<std::string>& privs, bool directory) {
  ObjectTarget o = objectOf(c, directory);
  c.expectWord("TO");
  auto to = grantees(c);
  bool grantOption = false, hierarchy = false;
  // The two options may come in either order, each with its own WITH.
  while (c.acceptWord("WITH")) {
    if (c.acceptWord("GRANT")) grantOption = true;
    else {
      c.expectWord("HIERARCHY");
      hierarchy = true;
    }
    c.expectWord("OPTION");
  }
  c.end();
  std::vector<std::string> expanded;
  // All privileges are checked and expanded before the rights test, which therefore works on
  // single privileges and never sees ALL.
  for (const auto& p : privs) {
    checkFits(p, o.type);
    if (p == "ALL") {
      // For a table this leaves ALTER, DELETE, INDEX, INSERT, SELECT, UPDATE and REFERENCES; for a
      // procedure just EXECUTE. The words skipped here have to be granted by name.
      for (const auto& q : privilegesFor(o.type))
        if (q != "DEBUG" && q != "FLASHBACK" && q != "QUERY REWRITE" && q != "ON COMMIT REFRESH" && q != "UNDER" &&
            q != "MERGE VIEW")
          expanded.push_back(q);
    } else {
      expanded.push_back(p);
    }
  }
  // The owner grants anything; others need the grant option or GRANT ANY OBJECT PRIVILEGE.
  if (o.owner != c.user && !c.has("GRANT ANY OBJECT PRIVILEGE")) {
    // Each privilege needs its own grantable row held by the user directly. ALL on a table thus
    // needs the grant option on all seven, and one gap rejects the whole statement.
    for (const auto& p : expanded)
      if (!exists(c, "SELECT 1 FROM dd_tab_priv WHERE owner = ?1 AND table_name = ?2 AND privilege = ?3 AND "
                     "grantable = 'YES' AND grantee = ?4", {o.owner, o.name, p, c.user}))
        throw OraError(1031, "insufficient privileges");
  }
  if (hierarchy && !(o.type == "TABLE" || o.type == "VIEW")) throw OraError(990, "missing or invalid privilege");
  // A grant made through GRANT ANY OBJECT PRIVILEGE is recorded as the owner's, so it does not
  // hang on the granting user's own rows in revokeCascade.
  std::string grantor = o.owner == c.user || c.has("GRANT ANY OBJECT PRIVILEGE") ? o.owner : c.user;
  Atomic txn(c.db);
  for (const auto& g : to) {
    if (g == o.owner) continue;  // grants to the owner are ignored, as Oracle does
    // The grantor is part of the key, so the same privilege from two grantors makes two rows.
    // Repeating a grant can raise grantable and hierarchy to YES but never lowers them: a plain
    // GRANT after WITH GRANT OPTION leaves the option in place.
    for (const auto& p : expanded)
      exec(c, "INSERT INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege, grantable, hierarchy) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (grantee, owner, table_name, grantor, privilege) DO "
              "UPDATE SET grantable = CASE WHEN excluded.grantable = 'YES' THEN 'YES' ELSE grantable END, "
              "hierarchy = CASE WHEN excluded.hierarchy = 'YES' THEN 'YES' ELSE hierarchy END",
           {g, o.owner, o.name, grantor, p, grantOption ? "YES" : "NO", hierarchy ? "YES" : "NO"});
  }
  txn.commit();
  security::invalidatePrivileges();
}

void grantSystem(Context& c, const std::vector<std::string>& privs) {
  c.expectWord("TO");
  auto to = grantees(c);
  bool admin = false;
  if (c.acceptWord("WITH")) {
    c.expectWord("ADMIN");
    c.expectWord("OPTION");
    admin = true;
  }
  c.end();
  // Every name is checked before the first write. The role test comes first, so a name that is
  // both a role and a system privilege counts as a role, here and in the write loop below.
  for (const auto& p : privs) {
    if (isRole(c, p)) {
      if (!c.has("GRANT ANY ROLE") && !exists(c, "SELECT 1 FROM dd_role_priv WHERE grantee = ?1 AND granted_role = ?2 "
                                                 "AND admin_option = 'YES'", {c.user, p}))
        throw OraError(1031, "insufficient privileges");
      // Each role is tested against each grantee, which also covers cycles made by several new
      // grants together: such a cycle must run over stored grants from one listed role to one
      // listed grantee.
      for (const auto& g : to)
        if (isRole(c, g) && roleReaches(c, p, g)) throw OraError(1934, "circular role grant detected");
    } else if (isSystemPrivilege(c, p) || p == "ALL") {
      if (!c.has("GRANT ANY PRIVILEGE") &&
          !exists(c, "SELECT 1 FROM dd_sys_priv WHERE grantee = ?1 AND privilege = ?2 AND admin_option = 'YES'",
                  {c.user, p}))
        throw OraError(1031, "insufficient privileges");
    } else if (p.find(' ') == std::string::npos) {
      // A single unknown word is taken for a role name; an unknown name with a space in it gets
      // 990 instead.
      throw OraError(1919, "role '" + p + "' does not exist");
    } else {
      throw OraError(990, "missing or invalid privilege");
    }
  }
  Atomic txn(c.db);
  for (const auto& g : to) {
    for (const auto& p : privs) {
      if (isRole(c, p)) {
        exec(c, "INSERT INTO dd_role_priv VALUES (?1, ?2, ?3, 'YES') ON CONFLICT (grantee, granted_role) DO UPDATE "
                "SET admin_option = CASE WHEN excluded.admin_option = 'YES' THEN 'YES' ELSE admin_option END",
             {g, p, admin ? "YES" : "NO"});
        // RESOURCE brings UNLIMITED TABLESPACE to users, as in Oracle 10g.
        if (p == "RESOURCE" && !isRole(c, g) && g != "PUBLIC")
          exec(c, "INSERT OR IGNORE INTO dd_sys_priv VALUES (?1, 'UNLIMITED TABLESPACE', 'NO')", {g});
      } else {
        // By now the name is a system privilege or ALL, since the checking loop rejected the rest.
        std::vector<std::string> list;
        if (p == "ALL") {
          // These two are left out of ALL and have to be granted by name.
          Stmt st(c.db, "SELECT name FROM dd_system_privilege WHERE name NOT IN ('SYSDBA', 'SYSOPER')");
          while (st.step()) list.push_back(st.getText(0));
        } else {
          list.push_back(p);
        }
        for (const auto& q : list)
          exec(c, "INSERT INTO dd_sys_priv VALUES (?1, ?2, ?3) ON CONFLICT (grantee, privilege) DO UPDATE SET "
                  "admin_option = CASE WHEN excluded.admin_option = 'YES' THEN 'YES' ELSE admin_option END",
               {g, q, admin ? "YES" : "NO"});
      }
    }
  }
  txn.commit();
  security::invalidatePrivileges();
}

// Removes a grant and, through the grant option, what its grantee passed on.
void revokeCascade(Context& c, const std::string& grantee, const ObjectTarget& o, const std::string& priv) {
  // Deleting before the search below makes the recursion end. If A and B granted the privilege to
  // each other, A's row is gone by the time B is handled, so A is not visited again.
  exec(c, "DELETE FROM dd_tab_priv WHERE grantee = ?1 AND owner = ?2 AND table_name = ?3 AND privilege = ?4",
       {grantee, o.owner, o.name, priv});
  // The grantees are gathered first because the recursive calls delete from the table being read.
  std::vector<std::string> passedOn;
  Stmt st(c.db, "SELECT grantee FROM dd_tab_priv WHERE grantor = ?1 AND owner = ?2 AND table_name = ?3 AND "
                "privilege = ?4");
  st.bind(1, grantee).bind(2, o.owner).bind(3, o.name).bind(4, priv);
  while (st.step()) passedOn.push_back(st.getText(0));
  for (const auto& g : passedOn) revokeCascade(c, g, o, priv);
}

}  // namespace

void grant(Context& c) {
  std::vector<std::string> privs;
  do {
    privs.push_back(privilegeWords(c));
    if (c.p.peekOp("(")) c.parenthesized();  // column list: granted on the table
  } while (c.p.acceptOp(","));
  // privilegeWords stops in front of ON, so this word alone decides between object privileges and
  // system privileges or roles.
  if (c.acceptWord("ON")) {
    bool directory = c.acceptWord("DIRECTORY");
    grantObject(c, privs, directory);
  } else {
    grantSystem(c, privs);
  }
}

void revoke(Context& c) {
  std::vector<std::string> privs;
  do {
    privs.push_back(privilegeWords(c));
  } while (c.p.acceptOp(","));
  if (c.acceptWord("ON")) {
    bool directory = c.acceptWord("DIRECTORY");
    ObjectTarget o = objectOf(c, directory);
    c.expectWord("FROM");
    auto from = grantees(c);
    if (c.acceptWord("CASCADE")) c.expectWord("CONSTRAINTS");
    c.acceptWord("FORCE");
    c.end();
    Atomic txn(c.db);
    for (const auto& g : from) {
      for (const auto& p : privs) {
        std::vector<std::string> list;
        if (p == "ALL") {
          // ALL covers what the grantee actually holds on the object, so holding nothing is no
          // error, unlike a named privilege. The names are copied out before revokeCascade changes
          // the table.
          Stmt st(c.db, "SELECT privilege FROM dd_tab_priv WHERE grantee = ?1 AND owner = ?2 AND table_name = ?3");
          st.bind(1, g).bind(2, o.owner).bind(3, o.name);
          while (st.step()) list.push_back(st.getText(0));
        } else {
          list.push_back(p);
        }
        for (const auto& q : list) {
          // The owner may revoke a grant whoever made it, while a grantor needs a row of their
          // own. A privilege that was never granted matches no row and ends in the same error.
          bool mine = exists(c, "SELECT 1 FROM dd_tab_priv WHERE grantee = ?1 AND owner = ?2 AND table_name = ?3 AND "
                                "privilege = ?4 AND (grantor = ?5 OR ?5 = ?2 OR ?6 = 1)",
                             {g, o.owner, o.name, q, c.user, c.has("GRANT ANY OBJECT PRIVILEGE") ? "1" : "0"});
          if (!mine) throw OraError(1927, "cannot REVOKE privileges you did not grant");
          revokeCascade(c, g, o, q);
        }
      }
    }
    txn.commit();
    security::invalidatePrivileges();
    return;
  }
  c.expectWord("FROM");
  auto from = grantees(c);
  c.end();
  Atomic txn(c.db);
  for (const auto& g : from) {
    for (const auto& p : privs) {
      if (isRole(c, p)) {
        // The right to revoke is tested before whether the grantee holds the role, so a user
        // lacking it gets 1031 in either case. An exception here leaves txn uncommitted, including
        // deletes for earlier pairs.
        if (!c.has("GRANT ANY ROLE") && !exists(c, "SELECT 1 FROM dd_role_priv WHERE grantee = ?1 AND granted_role = "
                                                   "?2 AND admin_option = 'YES'", {c.user, p}))
          throw OraError(1031, "insufficient privileges");
        if (!exists(c, "SELECT 1 FROM dd_role_priv WHERE grantee = ?1 AND granted_role = ?2", {g, p}))
          throw OraError(1951, "ROLE '" + p + "' not granted to '" + g + "'");
        exec(c, "DELETE FROM dd_role_priv WHERE grantee = ?1 AND granted_role = ?2", {g, p});
      } else {
        if (!isSystemPrivilege(c, p)) throw OraError(990, "missing or invalid privilege");
        if (!c.has("GRANT ANY PRIVILEGE") && !exists(c, "SELECT 1 FROM dd_sys_priv WHERE grantee = ?1 AND privilege "
                                                        "= ?2 AND admin_option = 'YES'", {c.user, p}))
          throw OraError(1031, "insufficient privileges");
        if (!exists(c, "SELECT 1 FROM dd_sys_priv WHERE grantee = ?1 AND privilege = ?2", {g, p}))
          throw OraError(1952, "system privileges not granted to '" + g + "'");
        // Only the named grantee's row goes. What that grantee passed on through the admin option
        // stays, in contrast to revokeCascade for objects.
        exec(c, "DELETE FROM dd_sys_priv WHERE grantee = ?1 AND privilege = ?2", {g, p});
      }
    }
  }
  txn.commit();
  security::invalidatePrivileges();
}

}  // namespace tarvik::server::ddl
