#pragma once
// The scripts of the profile, role and user editors, built from plain
// state: what the fields and grids hold now and what they held when
// loaded. Pure functions; the windows fill the state and show the notice.

#include <QString>

#include <array>
#include <vector>

#include "editors/framework/script_state.h"
#include "editors/security/privilege_grants.h"

namespace tarvik::editors {

// The grids a refusal of these builders points at (BuiltScript::grid); the
// row is the index in that grid's list.
enum SecurityGrid { kNoGrid = -1, kRoleGrid = 0, kSystemGrid = 1, kObjectGrid = 2, kQuotaGrid = 3 };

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
  std::array<ScriptField, 16> limits;  // in the order of kProfileLimits, each with its Tag
};

// CREATE PROFILE with all sixteen limits (no closing ";").
BuiltScript BuildCreateProfileScript(const ProfileState& s);
// ALTER PROFILE with the limits that differ from their loaded text; empty
// when none does.
BuiltScript BuildAlterProfileScript(const ProfileState& s);

// ---- roles ----

struct RoleState {
  QString name;
  ScriptField identified;  // "NOT IDENTIFIED", "IDENTIFIED BY PASSWORD", ... or empty
  ScriptField password;
  std::vector<GrantEntry> roles;  // every row of the role grid
  std::vector<GrantEntry> systemPrivileges;
  std::vector<ObjectGrant> objects;
};

BuiltScript BuildCreateRoleScript(const RoleState& s);
BuiltScript BuildAlterRoleScript(const RoleState& s);

// ---- users ----

struct QuotaRow {
  ScriptField tablespace;
  ScriptField quota;  // "UNLIMITED", bytes as loaded, or as typed (10M)
  bool deleted = false;
};

// A row of the user's role or system privilege grid. `loaded` rows came
// from the dictionary; `deleted` ones were removed by the user.
struct UserGrantRow {
  QString name;
  ScriptField admin;        // "1" or "0", now and as loaded (TickField)
  ScriptField defaultRole;  // roles only
  bool loaded = false;
  bool deleted = false;
};

struct UserState {
  QString name;
  QString password;
  ScriptField defaultTablespace, temporaryTablespace, profile;
  ScriptField passwordExpire, accountLock;  // "1" ticked, now and as loaded
  std::vector<QuotaRow> quotas;
  std::vector<UserGrantRow> roles;
  std::vector<UserGrantRow> systemPrivileges;
  std::vector<ObjectGrant> objects;
};

// Whether a quota cell holds what QUOTA takes: a whole number, optionally
// with K, M, G or T, or UNLIMITED.
bool ValidQuota(const QString& quota);

BuiltScript BuildCreateUserScript(const UserState& s);
BuiltScript BuildAlterUserScript(const UserState& s);

}  // namespace tarvik::editors
