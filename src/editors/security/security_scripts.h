#pragma once
// The scripts of the profile, role and user editors, built from plain
// state: what the fields and grids hold now and what they held when
// loaded. Pure functions; the windows fill the state and show the notice.

#include <QString>

#include <array>
#include <vector>

#include "editors/security/privilege_grants.h"

namespace tarvik::editors {

// A built script, or the validation notice that stopped the build and the
// row it points at.
struct SecurityScript {
  enum Grid { None = -1, Roles = 0, SystemPrivileges = 1, ObjectPrivileges = 2, Quotas = 3 };
  bool ok = true;
  QString script;
  QString notice;
  Grid grid = None;
  int row = -1;  // index of the row in that grid's list
};

// ---- profiles ----

// One limit box of the profile editor.
struct ProfileLimit {
  const char* box;       // cboSessionUser
  const char* label;     // "Session per User"
  const char* resource;  // SESSIONS_PER_USER, also the DDL keyword
  const char* notice;    // shown when the box is empty
  bool password;         // in the "Password limit" group
};
extern const std::array<ProfileLimit, 16> kProfileLimits;

struct ProfileState {
  QString name;
  std::array<QString, 16> limits;  // in the order of kProfileLimits
  std::array<QString, 16> loaded;  // the Tags: as loaded
};

// CREATE PROFILE with all sixteen limits (no closing ";").
SecurityScript BuildCreateProfileScript(const ProfileState& s);
// ALTER PROFILE with the limits that differ from their loaded text; empty
// when none does.
SecurityScript BuildAlterProfileScript(const ProfileState& s);

// ---- roles ----

struct RoleState {
  QString name;
  QString identified;  // "NOT IDENTIFIED", "IDENTIFIED BY PASSWORD", ... or empty
  QString identifiedLoaded;
  QString password;
  QString passwordLoaded;
  std::vector<GrantEntry> roles;  // every row of the role grid
  std::vector<GrantEntry> systemPrivileges;
  std::vector<ObjectGrant> objects;
};

SecurityScript BuildCreateRoleScript(const RoleState& s);
SecurityScript BuildAlterRoleScript(const RoleState& s);

// ---- users ----

struct QuotaRow {
  QString tablespace;
  QString quota;  // "UNLIMITED", bytes as loaded, or as typed (10M)
  QString loadedTablespace;
  QString loadedQuota;
  bool deleted = false;
};

// A row of the user's role or system privilege grid. `loaded` rows came
// from the dictionary; `deleted` ones were removed by the user.
struct UserGrantRow {
  QString name;
  bool admin = false;
  bool defaultRole = false;  // roles only
  bool loaded = false;
  bool deleted = false;
  bool loadedAdmin = false;
  bool loadedDefault = false;
};

struct UserState {
  QString name;
  QString password;
  QString defaultTablespace, defaultTablespaceLoaded;
  QString temporaryTablespace, temporaryTablespaceLoaded;
  QString profile, profileLoaded;
  bool passwordExpire = false, passwordExpireLoaded = false;
  bool accountLock = false, accountLockLoaded = false;
  std::vector<QuotaRow> quotas;
  std::vector<UserGrantRow> roles;
  std::vector<UserGrantRow> systemPrivileges;
  std::vector<ObjectGrant> objects;
};

// Whether a quota cell holds what QUOTA takes: a whole number, optionally
// with K, M, G or T, or UNLIMITED.
bool ValidQuota(const QString& quota);

SecurityScript BuildCreateUserScript(const UserState& s);
SecurityScript BuildAlterUserScript(const UserState& s);

}  // namespace tarvik::editors
