#pragma once
// Who may do what: the system privileges, enabled roles and object
// privileges of a user, read from the dictionary and cached until the next
// GRANT, REVOKE or DROP changes them.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

struct sqlite3;

namespace tarvik::server::security {

struct PrivilegeSet {
  std::string user;
  std::set<std::string> sysPrivs;  // direct, PUBLIC's and through enabled roles
  std::set<std::string> roles;     // enabled roles, transitively
  // "OWNER.NAME" -> privileges held on it (directly, through PUBLIC or a role)
  std::map<std::string, std::set<std::string>> objectPrivs;

  bool isSys() const { return user == "SYS"; }
  bool has(const std::string& sysPriv) const { return isSys() || sysPrivs.count(sysPriv) > 0; }
  bool hasAnyOn(const std::string& owner, const std::string& name) const;
  bool hasOn(const std::string& owner, const std::string& name, const std::string& priv) const;
  // Grantees whose grants reach this user: itself, PUBLIC, enabled roles.
  bool reaches(const std::string& grantee) const;
};

// The privileges of `user` on this connection's database.
std::shared_ptr<const PrivilegeSet> privilegesOf(sqlite3* db, const std::string& user);

// Forgets every cached privilege set; called after any change to grants,
// roles or users.
void invalidatePrivileges();
// The sets cached for this connection at data version `from` hold at
// `to`: what committed in between changed no grant (the session's own
// growth of a segment, which writes the space tables alone).
void carryPrivileges(sqlite3* db, unsigned from, unsigned to);
// Moves at every invalidatePrivileges(): what was decided on privileges
// read before holds while it stays put (and nothing was committed since).
uint64_t privilegesGeneration();

// The roles a SET ROLE enabled on this connection (with the roles they
// hold); nullopt goes back to the user's default roles.
void setEnabledRoles(sqlite3* db, std::optional<std::set<std::string>> roles);
// A new connection starts from the default roles and no cached sets; what
// was cached for it is forgotten again when it closes.
void resetConnection(sqlite3* db);

// While one lives on this thread, privileges count without roles: a
// definer's-rights unit compiles with its owner's own grants and PUBLIC's.
class RolesDisabled {
 public:
  RolesDisabled();
  ~RolesDisabled();
  RolesDisabled(const RolesDisabled&) = delete;
  RolesDisabled& operator=(const RolesDisabled&) = delete;
};

// Throws ORA-01031 unless `user` holds the system privilege.
void requireSysPriv(sqlite3* db, const std::string& user, const std::string& priv);

// May `user` see the object in the ALL_ views: own, PUBLIC, any object
// privilege on it, or an ANY privilege of its kind.
bool maySee(const PrivilegeSet& p, const std::string& owner, const std::string& name, const std::string& type);

// Whether the user may read DBA_ and V$ views.
bool mayReadCatalog(const PrivilegeSet& p);

}  // namespace tarvik::server::security
