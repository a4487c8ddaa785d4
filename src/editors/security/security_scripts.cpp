/*
 * Builds the SQL text that creates or alters a profile, role or user from plain state, touching
 * neither a window nor a connection. A builder returns either its whole script or, at the first
 * fault it finds, a refusal in its place, so no half-built text gets out. The create builders
 * write out the current values, while the alter builders compare them with the loaded ones and
 * leave the text empty when there is nothing to change. Grants come after the statement for the
 * role or user itself, mostly through the shared grant functions.
 */
#include "editors/security/security_scripts.h"

#include <QRegularExpression>

namespace tarvik::editors {

// Entry i belongs to ProfileState::limits[i], so moving an entry here without filling the state in
// the same new order would write a value under the wrong keyword. The order also decides the order
// of the clauses and which empty box is reported first.
const std::array<ProfileLimit, 16> kProfileLimits = {{
    {"cboSessionUser", "Session per User", "SESSIONS_PER_USER", "Session per User 를 입력하세요!", false},
    {"cboCPUSession", "CPU per Session", "CPU_PER_SESSION", "CPU per Session 을 입력하세요!", false},
    {"cboCPUCall", "CPU per Call", "CPU_PER_CALL", "CPU per Call 를 입력하세요!", false},
    {"cboConnectTime", "Connect Time", "CONNECT_TIME", "Connect Time 을 입력하세요!", false},
    {"cboIdleTime", "Idle Time", "IDLE_TIME", "Idle Time 을 입력하세요!", false},
    {"cboLogicalSession", "Logical reads per Session", "LOGICAL_READS_PER_SESSION",
     "Logical reads per Session 을 입력하세요!", false},
    {"cboLogicalCall", "Logical reads per Call", "LOGICAL_READS_PER_CALL", "Logical reads per Call 을 입력하세요!",
     false},
    {"cboCompositeLimit", "Composite Limit", "COMPOSITE_LIMIT", "Composites Limit 을 입력하세요!", false},
    {"cboPrivateSGA", "Private SGA", "PRIVATE_SGA", "Private SGA 을 입력하세요!", false},
    {"cboLoginAttempt", "Faild Login attempts", "FAILED_LOGIN_ATTEMPTS",
     "Password Faild Login Attempts 을 입력하세요!", true},
    {"cboLifeTime", "Lift Time", "PASSWORD_LIFE_TIME", "Password Lift Time 을 입력하세요!", true},
    {"cboReuseTime", "Reuse Time", "PASSWORD_REUSE_TIME", "Password Reuse Time 을 입력하세요!", true},
    {"cboReuseMax", "Reuse Max", "PASSWORD_REUSE_MAX", "Password Reuse Max 을 입력하세요!", true},
    {"cboLockTime", "Lock Time", "PASSWORD_LOCK_TIME", "Password Lock Time 을 입력하세요!", true},
    {"cboGraceTime", "Grace Time", "PASSWORD_GRACE_TIME", "Password Grace Time 을 입력하세요!", true},
    {"cboVerifyFunction", "Verify Function", "PASSWORD_VERIFY_FUNCTION", "Password Verify Function 을 입력하세요!",
     true},
}};

namespace {

// The defaults serve faults outside a grid, such as an empty profile name: grid and row are then
// both -1. A row passed in must be an index into the list as the caller supplied it, not into a
// filtered copy.
BuiltScript refused(const QString& notice, SecurityGrid grid = kNoGrid, int row = -1) {
  BuiltScript r = Refused(notice);
  r.grid = grid;
  r.row = row;
  return r;
}

// The name and then every limit must be filled.
bool profileFilled(const ProfileState& s, BuiltScript& out) {
  if (s.name.isEmpty()) {
    out = refused(QStringLiteral("Profile Name 을 입력하세요!"));
    return false;
  }
  // Stops at the first gap: with Connect Time and Idle Time both empty, only the Connect Time
  // notice comes out. On false, out already holds the refusal and the caller returns it unchanged.
  for (size_t i = 0; i < kProfileLimits.size(); ++i)
    if (!s.limits[i].filled()) {
      out = refused(QString::fromUtf8(kProfileLimits[i].notice));
      return false;
    }
  return true;
}

QString limitLine(size_t i, const QString& value) {
  // The line break leads instead of trailing, so the first limit can be appended straight after
  // LIMIT and the finished script ends without a break.
  return kCrLf + "   " + QString::fromLatin1(kProfileLimits[i].resource) + " " + value;
}

// The identification written after CREATE ROLE or ALTER ROLE and the name.
QString identificationClause(const RoleState& s) {
  // This choice is not valid SQL as it stands: its word PASSWORD has to give way to the password
  // itself. Other choices are written word for word, and an empty one counts as NOT IDENTIFIED.
  if (s.identified.text == QLatin1String("IDENTIFIED BY PASSWORD"))
    return kCrLf + "   IDENTIFIED BY " + s.password.text + ";" + kCrLf;
  return kCrLf + "   " + (s.identified.filled() ? s.identified.text : QStringLiteral("NOT IDENTIFIED")) + ";" + kCrLf;
}

// A later group of a script: an empty line before its header.
QString laterGroup(const QString& header, const QStringList& statements) {
  return statements.isEmpty() ? QString() : kCrLf + ScriptGroup(header, statements);
}

std::vector<GrantEntry> userGrantEntries(const std::vector<UserGrantRow>& rows) {
  std::vector<GrantEntry> out;
  for (const UserGrantRow& r : rows) {
    // A loaded row now deleted becomes granted 0, was 1, which GrantChanges turns into a revoke;
    // an added row becomes 1, was 0, a grant. The admin option is combined with the same
    // conditions, so a deleted row whose admin box is still ticked does not look like an admin
    // option without its grant, which would be a fault.
    out.push_back({r.name, TickField(!r.deleted, r.loaded),
                   TickField(!r.deleted && r.admin.ticked(), r.loaded && r.admin.wasTicked())});
  }
  return out;
}

}  // namespace

// ---- profiles ----

BuiltScript BuildCreateProfileScript(const ProfileState& s) {
  BuiltScript out;
  if (!profileFilled(s, out)) return out;
  out.text = "/* Create Profile Script */" + kCrLf + "CREATE PROFILE " + s.name + " LIMIT";
  for (size_t i = 0; i < kProfileLimits.size(); ++i) out.text += limitLine(i, s.limits[i].text);
  return out;
}

BuiltScript BuildAlterProfileScript(const ProfileState& s) {
  BuiltScript out;
  // Unchanged limits must be filled too: clearing a box is refused, not taken as a wish to leave
  // that limit alone.
  if (!profileFilled(s, out)) return out;
  QString lines;
  for (size_t i = 0; i < kProfileLimits.size(); ++i)
    if (s.limits[i].set()) lines += limitLine(i, s.limits[i].text);
  if (!lines.isEmpty()) out.text = "/* Alter Profile Script */" + kCrLf + "ALTER PROFILE " + s.name + " LIMIT" + lines;
  return out;
}

// ---- roles ----

BuiltScript BuildCreateRoleScript(const RoleState& s) {
  BuiltScript out;
  // The CREATE has to come first, since the role must exist before it can receive grants. If a
  // grid is refused further down, this text is dropped with out.
  out.text = "/* Create Role Script */" + kCrLf + "CREATE ROLE " + s.name + identificationClause(s);
  GrantStatements roles = GrantsToCreate(s.roles, s.name);
  if (roles.faultRow >= 0)
    return refused(QStringLiteral("Grant Role Privilege Error!"), kRoleGrid, roles.faultRow);
  GrantStatements privileges = GrantsToCreate(s.systemPrivileges, s.name);
  if (privileges.faultRow >= 0)
    return refused(QStringLiteral("Grant System Privilege Error!"), kSystemGrid,
                   privileges.faultRow);
  // With false, rows marked deleted get no grant; BuildCreateUserScript passes true.
  GrantStatements objects = ObjectGrantsToCreate(s.objects, s.name, false);
  if (objects.faultRow >= 0)
    return refused(QStringLiteral("Object 권한설정에 문제가 있습니다!"), kObjectGrid,
                   objects.faultRow);
  out.text += laterGroup(QStringLiteral("/* Grant Role Privilege Script */"), roles.statements);
  out.text += laterGroup(QStringLiteral("/* Grant System Privilege Script */"), privileges.statements);
  out.text += laterGroup(QStringLiteral("/* Grant Object Privilege Script */"), objects.statements);
  return out;
}

BuiltScript BuildAlterRoleScript(const RoleState& s) {
  BuiltScript out;
  // Either change alone needs the statement: a new password leaves the identification choice as
  // loaded. With neither changed, the script consists of the grant groups only.
  if (s.identified.changed() || s.password.changed())
    out.text = "/* Alter Role Script */" + kCrLf + "ALTER ROLE " + s.name + identificationClause(s);
  GrantStatements roles = GrantChanges(s.roles, s.name);
  if (roles.faultRow >= 0)
    return refused(QStringLiteral("Grant Role Privilege Error!"), kRoleGrid, roles.faultRow);
  GrantStatements privileges = GrantChanges(s.systemPrivileges, s.name);
  if (privileges.faultRow >= 0)
    return refused(QStringLiteral("Grant System Privilege Error!"), kSystemGrid,
                   privileges.faultRow);
  GrantStatements objects = ObjectGrantChanges(s.objects, s.name);
  if (objects.faultRow >= 0)
    return refused(QStringLiteral("Object 권한이 잘못 되어있습니다!"), kObjectGrid,
                   objects.faultRow);
  out.text += laterGroup(QStringLiteral("/* Grant & Revoke Role Privilege Script */"), roles.statements);
  out.text += laterGroup(QStringLiteral("/* Grant & Revoke System Privilege Script */"), privileges.statements);
  out.text += laterGroup(QStringLiteral("/* Grant & Revoke Object Privilege Script */"), objects.statements);
  return out;
}

// ---- users ----

bool ValidQuota(const QString& quota) {
  // Anchored at both ends, so 10M, 500 and unlimited pass, while 1.5G, "10 M" and an empty text
  // fail.
  static const QRegularExpression re(QStringLiteral("^(\\d+[KkMmGgTt]?|[Uu][Nn][Ll][Ii][Mm][Ii][Tt][Ee][Dd])$"));
  return re.match(quota).hasMatch();
}

BuiltScript BuildCreateUserScript(const UserState& s) {
  const QString quotaNotice = QStringLiteral("Tablespace 할당이 잘못 되어있습니다!");
  BuiltScript out;
  const QString& n = s.name;
  QString text = "/* Create User ... */" + kCrLf + "CREATE USER " + n + kCrLf + "   IDENTIFIED BY " + s.password + kCrLf;
  if (s.defaultTablespace.filled()) text += "   DEFAULT TABLESPACE " + s.defaultTablespace.text + kCrLf;
  if (s.temporaryTablespace.filled()) text += "   TEMPORARY TABLESPACE " + s.temporaryTablespace.text + kCrLf;
  if (s.profile.filled()) text += "   PROFILE " + s.profile.text + kCrLf;
  if (s.passwordExpire.ticked()) text += "   PASSWORD EXPIRE" + kCrLf;
  if (s.accountLock.ticked()) text += "   ACCOUNT LOCK" + kCrLf;
  for (size_t i = 0; i < s.quotas.size(); ++i) {
    const QuotaRow& q = s.quotas[i];
    // A wholly blank row is passed over, but it still counts in i, so a refusal points at the
    // right grid row.
    if (!q.tablespace.filled() && !q.quota.filled()) continue;
    // A quota the server cannot read would fail the whole CREATE: say so first.
    if (!q.tablespace.filled() || !q.quota.filled() || !ValidQuota(q.quota.text))
      return refused(quotaNotice, kQuotaGrid, static_cast<int>(i));
    text += "   QUOTA " + q.quota.text + " ON " + q.tablespace.text + kCrLf;
  }
  // Removes the last CR LF so that the semicolon closes the final clause on its own line. The
  // IDENTIFIED BY line ends in a break, so there is one to remove even when no optional clause was
  // written.
  text.chop(2);
  text += ";" + kCrLf + kCrLf;

  if (!s.roles.empty()) {
    text += "/* Grant Role Privilege */" + kCrLf;
    QStringList defaults;
    for (const UserGrantRow& r : s.roles) {
      if (r.name.isEmpty()) continue;
      text += GrantText(r.name, n, r.admin.ticked()) + kCrLf;
      if (r.defaultRole.ticked()) defaults << r.name;
    }
    // The server makes granted roles default for a new user, so nothing is written when every row
    // is ticked. Of three roles with two ticked, those two are listed. A nameless row counts in
    // the size, so its presence makes the list explicit even if all named roles are ticked.
    if (defaults.isEmpty())
      text += "ALTER USER " + n + " DEFAULT ROLE NONE;" + kCrLf;
    else if (defaults.size() < static_cast<int>(s.roles.size()))
      text += "ALTER USER " + n + " DEFAULT ROLE " + defaults.join(QStringLiteral(", ")) + ";" + kCrLf;
    text += kCrLf;
  }
  if (!s.systemPrivileges.empty()) {
    text += "/* Grant Role System */" + kCrLf;
    for (const UserGrantRow& r : s.systemPrivileges)
      if (!r.name.isEmpty()) text += GrantText(r.name, n, r.admin.ticked()) + kCrLf;
    text += kCrLf;
  }
  if (!s.objects.empty()) {
    GrantStatements objects = ObjectGrantsToCreate(s.objects, n, true);
    if (objects.faultRow >= 0)
      return refused(QStringLiteral("Object 권한설정에 문제가 있습니다!"), kObjectGrid,
                     objects.faultRow);
    text += "/* Grant Object System */" + kCrLf;
    for (const QString& st : objects.statements) text += st + kCrLf;
  }
  out.text = text;
  return out;
}

BuiltScript BuildAlterUserScript(const UserState& s) {
  const QString quotaNotice = QStringLiteral("Tablespace 할당이 잘못 되었습니다!");
  BuiltScript out;
  const QString& n = s.name;
  QString clauses;
  // An empty password means the present one stays.
  if (!s.password.isEmpty()) clauses += "   IDENTIFIED BY " + s.password + kCrLf;
  if (s.defaultTablespace.changed()) clauses += "   DEFAULT TABLESPACE " + s.defaultTablespace.text + kCrLf;
  if (s.temporaryTablespace.changed()) clauses += "   TEMPORARY TABLESPACE " + s.temporaryTablespace.text + kCrLf;
  if (s.profile.changed()) clauses += "   PROFILE " + s.profile.text + kCrLf;
  if (s.passwordExpire.changed()) clauses += "   PASSWORD EXPIRE" + kCrLf;
  if (s.accountLock.changed())
    clauses += (s.accountLock.ticked() ? QStringLiteral("   ACCOUNT LOCK") : QStringLiteral("   ACCOUNT UNLOCK")) + kCrLf;
  for (size_t i = 0; i < s.quotas.size(); ++i) {
    const QuotaRow& q = s.quotas[i];
    if (q.deleted) {
      // The tablespace as loaded: the row's key cannot change.
      clauses += "   QUOTA 0 ON " + (q.tablespace.tag.isEmpty() ? q.tablespace.text : q.tablespace.tag) + kCrLf;
      continue;
    }
    bool changed = q.tablespace.changed() || q.quota.changed();
    if (!changed) continue;
    // Only a changed row gets here. It needs a tablespace and a readable quota to give a clause;
    // one that is only partly usable refuses the whole script.
    if (q.quota.set() && q.tablespace.filled() && ValidQuota(q.quota.text)) {
      clauses += "   QUOTA " + q.quota.text + " ON " + q.tablespace.text + kCrLf;
    } else if (q.tablespace.filled() || q.quota.filled()) {
      return refused(quotaNotice, kQuotaGrid, static_cast<int>(i));
    }
  }
  QString text;
  // Without clauses there must be no ALTER USER, as the bare statement would be invalid. Otherwise
  // the last line break makes room for the semicolon, as in the create script.
  if (!clauses.isEmpty()) {
    clauses.chop(2);
    text = "/* Alter User ... */" + kCrLf + "ALTER USER " + n + kCrLf + clauses + ";" + kCrLf;
  }

  QStringList roleStatements;
  {
    std::vector<UserGrantRow> rows;
    for (size_t i = 0; i < s.roles.size(); ++i)
      if (s.roles[i].deleted || !s.roles[i].name.isEmpty()) rows.push_back(s.roles[i]);
    // The fault row can be ignored: userGrantEntries never yields an admin option without its
    // grant. Its index would refer to the filtered rows anyway.
    roleStatements = GrantChanges(userGrantEntries(rows), n).statements;
    bool flag = false;
    QStringList defaults;
    // DEFAULT ROLE replaces the user's whole default list, so one difference means writing all
    // ticked roles again. If A is loaded as default and B is added unticked, the statement names A
    // alone, which keeps B from being a default. A removed role does not set the flag.
    for (const UserGrantRow& r : s.roles) {
      if (r.deleted || r.name.isEmpty()) continue;
      if (!r.loaded || r.defaultRole.ticked() != r.defaultRole.wasTicked()) flag = true;
      if (r.defaultRole.ticked()) defaults << r.name;
    }
    // Appended after the grants, because a role must be granted before it can be named as a
    // default.
    if (flag)
      roleStatements << "ALTER USER " + n + " DEFAULT ROLE " +
                            (defaults.isEmpty() ? QStringLiteral("NONE") : defaults.join(QStringLiteral(", "))) + ";";
  }
  QStringList privilegeStatements;
  {
    std::vector<UserGrantRow> rows;
    for (const UserGrantRow& r : s.systemPrivileges)
      if (r.deleted || !r.name.isEmpty()) rows.push_back(r);
    privilegeStatements = GrantChanges(userGrantEntries(rows), n).statements;
  }
  GrantStatements objects = ObjectGrantChanges(s.objects, n);
  if (objects.faultRow >= 0)
    return refused(QStringLiteral("Object 권한이 잘못 되어있습니다!"), kObjectGrid,
                   objects.faultRow);
  text += laterGroup(QStringLiteral("/* Grant & Revoke Role Privilege */"), roleStatements);
  text += laterGroup(QStringLiteral("/* Grant & Revoke Role System */"), privilegeStatements);
  text += laterGroup(QStringLiteral("/* Grant & Revoke Object System */"), objects.statements);
  out.text = text;
  return out;
}

}  // namespace tarvik::editors
