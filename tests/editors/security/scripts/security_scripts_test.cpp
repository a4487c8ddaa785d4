// The scripts of the profile, role and user editors from plain state.

#include <gtest/gtest.h>

#include "editors/security/security_scripts.h"

namespace tarvik::editors {
namespace {

QString lines(std::initializer_list<const char*> parts) {
  QString out;
  for (const char* p : parts) out += QString::fromUtf8(p) + "\r\n";
  return out;
}

GrantEntry grant(const char* name, bool granted, bool admin, bool wasGranted, bool wasAdmin) {
  return {name, TickField(granted, wasGranted), TickField(admin, wasAdmin)};
}

ObjectGrant objectRow(const char* owner, const char* object, const char* privilege, bool grantable, bool loaded,
                      bool wasGrantable = false) {
  ObjectGrant g;
  g.owner = owner;
  g.object = object;
  g.privilege = privilege;
  g.grantable = TickField(grantable, wasGrantable);
  g.loaded = loaded;
  return g;
}

// ---- the shared grant diff ----

TEST(GrantChanges, EachRowTurnsIntoItsStatements) {
  struct Case {
    GrantEntry row;
    QStringList expected;
  } cases[] = {
      {grant("CONNECT", true, false, false, false), {"GRANT CONNECT TO R;"}},
      {grant("CONNECT", true, true, false, false), {"GRANT CONNECT TO R WITH ADMIN OPTION;"}},
      {grant("CONNECT", false, false, true, false), {"REVOKE CONNECT FROM R;"}},
      {grant("CONNECT", true, true, true, false), {"GRANT CONNECT TO R WITH ADMIN OPTION;"}},
      {grant("CONNECT", true, false, true, true), {"REVOKE CONNECT FROM R;", "GRANT CONNECT TO R;"}},
      {grant("CONNECT", true, true, true, true), {}},
      {grant("CONNECT", false, false, false, false), {}},
  };
  for (const auto& c : cases) {
    GrantStatements got = GrantChanges({c.row}, QStringLiteral("R"));
    EXPECT_EQ(got.statements, c.expected) << (c.row.granted.text + c.row.admin.text + c.row.granted.tag + c.row.admin.tag).toStdString();
    EXPECT_EQ(got.faultRow, -1);
  }
}

TEST(GrantChanges, AdminWithoutTheGrantStopsAtThatRow) {
  std::vector<GrantEntry> rows = {grant("A", true, false, false, false), grant("B", false, true, true, true)};
  EXPECT_EQ(GrantChanges(rows, "R").faultRow, 1);
  EXPECT_EQ(GrantsToCreate(rows, "R").faultRow, 1);
}

TEST(ObjectGrantChanges, RemovedAddedAndChangedOptions) {
  ObjectGrant removed = objectRow("SCOTT", "DEPT", "SELECT", false, true);
  removed.deleted = true;
  ObjectGrant hierarchy = objectRow("SCOTT", "EMP_V", "SELECT", false, true);
  hierarchy.hierarchy = TickField(true, true);
  std::vector<ObjectGrant> rows = {
      removed,
      objectRow("SCOTT", "EMP", "SELECT", true, false),
      objectRow("SCOTT", "EMP", "UPDATE", false, true, true),
      objectRow("SCOTT", "EMP", "INSERT", true, true, false),
      hierarchy,
      objectRow("", "", "", false, false),
  };
  GrantStatements got = ObjectGrantChanges(rows, "R");
  EXPECT_EQ(got.statements, QStringList({"REVOKE SELECT ON SCOTT.DEPT FROM R;",
                                         "GRANT SELECT ON SCOTT.EMP TO R WITH GRANT OPTION;",
                                         "REVOKE UPDATE ON SCOTT.EMP FROM R;", "GRANT UPDATE ON SCOTT.EMP TO R;",
                                         "GRANT INSERT ON SCOTT.EMP TO R WITH GRANT OPTION;"}));
  EXPECT_EQ(got.faultRow, -1);
  EXPECT_EQ(ObjectGrantChanges({objectRow("SCOTT", "", "", false, false)}, "R").faultRow, 0);
}

// ---- profiles ----

ProfileState filledProfile() {
  ProfileState s;
  s.name = "APP2";
  for (auto& v : s.limits) v = {"DEFAULT", "DEFAULT"};
  return s;
}

TEST(ProfileScripts, CreateWritesAllSixteenLimitsInTableOrder) {
  ProfileState s = filledProfile();
  s.limits[0].text = "2";
  s.limits[15].text = "NULL";
  EXPECT_EQ(BuildCreateProfileScript(s).text,
            "/* Create Profile Script */\r\nCREATE PROFILE APP2 LIMIT\r\n   SESSIONS_PER_USER 2\r\n"
            "   CPU_PER_SESSION DEFAULT\r\n   CPU_PER_CALL DEFAULT\r\n   CONNECT_TIME DEFAULT\r\n"
            "   IDLE_TIME DEFAULT\r\n   LOGICAL_READS_PER_SESSION DEFAULT\r\n   LOGICAL_READS_PER_CALL DEFAULT\r\n"
            "   COMPOSITE_LIMIT DEFAULT\r\n   PRIVATE_SGA DEFAULT\r\n   FAILED_LOGIN_ATTEMPTS DEFAULT\r\n"
            "   PASSWORD_LIFE_TIME DEFAULT\r\n   PASSWORD_REUSE_TIME DEFAULT\r\n   PASSWORD_REUSE_MAX DEFAULT\r\n"
            "   PASSWORD_LOCK_TIME DEFAULT\r\n   PASSWORD_GRACE_TIME DEFAULT\r\n   PASSWORD_VERIFY_FUNCTION NULL");
}

TEST(ProfileScripts, AlterHoldsOnlyTheChangedLimitsCaseSensitively) {
  ProfileState s = filledProfile();
  EXPECT_FALSE(BuildAlterProfileScript(s).refused());
  EXPECT_EQ(BuildAlterProfileScript(s).text, "");
  s.limits[3].tag = "UNLIMITED";
  s.limits[3].text = "unlimited";
  s.limits[4].text = "UNLIMITED";
  EXPECT_EQ(BuildAlterProfileScript(s).text,
            "/* Alter Profile Script */\r\nALTER PROFILE APP2 LIMIT\r\n   CONNECT_TIME unlimited\r\n"
            "   IDLE_TIME UNLIMITED");
}

TEST(ProfileScripts, TheFirstEmptyFieldInTableOrderIsNamed) {
  ProfileState s;
  s.name = "P";
  for (const auto build : {BuildCreateProfileScript, BuildAlterProfileScript}) {
    BuiltScript r = build(s);
    EXPECT_TRUE(r.refused());
    EXPECT_EQ(r.refusal, QString::fromUtf8("Session per User 를 입력하세요!"));
  }
  s = filledProfile();
  s.limits[7].text.clear();
  EXPECT_EQ(BuildCreateProfileScript(s).refusal, QString::fromUtf8("Composites Limit 을 입력하세요!"));
  s.name.clear();
  EXPECT_EQ(BuildAlterProfileScript(s).refusal, QString::fromUtf8("Profile Name 을 입력하세요!"));
}

// ---- roles ----

TEST(RoleScripts, NewRoleWithNothingTicked) {
  RoleState s;
  s.name = "R1";
  s.roles = {grant("CONNECT", false, false, false, false)};
  EXPECT_EQ(BuildCreateRoleScript(s).text, lines({"/* Create Role Script */", "CREATE ROLE R1", "   NOT IDENTIFIED;"}));
}

TEST(RoleScripts, NewRoleWithPasswordAndGrantsInGroups) {
  RoleState s;
  s.name = "R1";
  s.identified = {"IDENTIFIED BY PASSWORD", ""};
  s.password = {"secret", ""};
  s.roles = {grant("CONNECT", true, true, false, false), grant("DBA", false, false, false, false)};
  s.systemPrivileges = {grant("CREATE TABLE", true, false, false, false)};
  ObjectGrant hidden = objectRow("SCOTT", "DEPT", "SELECT", false, true);
  hidden.deleted = true;
  s.objects = {objectRow("SCOTT", "EMP", "SELECT", true, false), hidden};
  EXPECT_EQ(BuildCreateRoleScript(s).text,
            lines({"/* Create Role Script */", "CREATE ROLE R1", "   IDENTIFIED BY secret;", "",
                   "/* Grant Role Privilege Script */", "GRANT CONNECT TO R1 WITH ADMIN OPTION;", "",
                   "/* Grant System Privilege Script */", "GRANT CREATE TABLE TO R1;", "",
                   "/* Grant Object Privilege Script */", "GRANT SELECT ON SCOTT.EMP TO R1 WITH GRANT OPTION;"}));
}

TEST(RoleScripts, AlterOfIdentificationRolesAndPrivileges) {
  RoleState s;
  s.name = "APP_ROLE";
  s.identified = {"IDENTIFIED EXTERNALLY", "NOT IDENTIFIED"};
  s.roles = {grant("CONNECT", true, false, false, false)};
  s.systemPrivileges = {grant("CREATE TABLE", false, false, true, false)};
  EXPECT_EQ(BuildAlterRoleScript(s).text,
            lines({"/* Alter Role Script */", "ALTER ROLE APP_ROLE", "   IDENTIFIED EXTERNALLY;", "",
                   "/* Grant & Revoke Role Privilege Script */", "GRANT CONNECT TO APP_ROLE;", "",
                   "/* Grant & Revoke System Privilege Script */", "REVOKE CREATE TABLE FROM APP_ROLE;"}));
  s.identified.text = s.identified.tag;
  EXPECT_EQ(BuildAlterRoleScript(s).text,
            lines({"", "/* Grant & Revoke Role Privilege Script */", "GRANT CONNECT TO APP_ROLE;", "",
                   "/* Grant & Revoke System Privilege Script */", "REVOKE CREATE TABLE FROM APP_ROLE;"}));
  s.roles.clear();
  s.systemPrivileges.clear();
  EXPECT_FALSE(BuildAlterRoleScript(s).refused());
  EXPECT_EQ(BuildAlterRoleScript(s).text, "");
}

TEST(RoleScripts, NoticesPointAtTheRow) {
  RoleState s;
  s.name = "R";
  s.systemPrivileges = {grant("A", false, false, false, false), grant("B", false, true, false, false)};
  BuiltScript r = BuildCreateRoleScript(s);
  EXPECT_TRUE(r.refused());
  EXPECT_EQ(r.refusal, "Grant System Privilege Error!");
  EXPECT_EQ(r.grid, kSystemGrid);
  EXPECT_EQ(r.row, 1);
  s.systemPrivileges.clear();
  s.objects = {objectRow("SCOTT", "", "", false, false)};
  EXPECT_EQ(BuildCreateRoleScript(s).refusal, QString::fromUtf8("Object 권한설정에 문제가 있습니다!"));
  EXPECT_EQ(BuildAlterRoleScript(s).refusal, QString::fromUtf8("Object 권한이 잘못 되어있습니다!"));
}

// ---- users ----

UserGrantRow userRow(const char* name, bool admin, bool def, bool loaded) {
  UserGrantRow r;
  r.name = name;
  r.admin = TickField(admin, loaded && admin);
  r.defaultRole = TickField(def, loaded && def);
  r.loaded = loaded;
  return r;
}

QuotaRow quota(const char* tablespace, const char* quota, const char* loadedTablespace = "",
               const char* loadedQuota = "") {
  return {{tablespace, loadedTablespace}, {quota, loadedQuota}, false};
}

TEST(UserScripts, MinimalCreate) {
  UserState s;
  s.name = "NEWU";
  s.password = "pw";
  EXPECT_EQ(BuildCreateUserScript(s).text, lines({"/* Create User ... */", "CREATE USER NEWU", "   IDENTIFIED BY pw;", ""}));
}

TEST(UserScripts, CreateWithAccountQuotasRolesAndPrivileges) {
  UserState s;
  s.name = "NEWU";
  s.password = "pw";
  s.defaultTablespace = {"USERS", ""};
  s.temporaryTablespace = {"TEMP", ""};
  s.profile = {"APP_PROF", ""};
  s.passwordExpire = s.accountLock = ScriptField{"1", ""};
  s.quotas = {quota("USERS", "10M"), quota("", ""), quota("TS_DATA", "UNLIMITED")};
  s.roles = {userRow("A", false, true, false), userRow("B", true, false, false), userRow("C", false, true, false)};
  s.systemPrivileges = {userRow("CREATE SESSION", false, false, false)};
  s.objects = {objectRow("SCOTT", "EMP", "SELECT", true, false)};
  EXPECT_EQ(BuildCreateUserScript(s).text,
            lines({"/* Create User ... */", "CREATE USER NEWU", "   IDENTIFIED BY pw", "   DEFAULT TABLESPACE USERS",
                   "   TEMPORARY TABLESPACE TEMP", "   PROFILE APP_PROF", "   PASSWORD EXPIRE", "   ACCOUNT LOCK",
                   "   QUOTA 10M ON USERS", "   QUOTA UNLIMITED ON TS_DATA;", "", "/* Grant Role Privilege */",
                   "GRANT A TO NEWU;", "GRANT B TO NEWU WITH ADMIN OPTION;", "GRANT C TO NEWU;",
                   "ALTER USER NEWU DEFAULT ROLE A, C;", "", "/* Grant Role System */", "GRANT CREATE SESSION TO NEWU;",
                   "", "/* Grant Object System */", "GRANT SELECT ON SCOTT.EMP TO NEWU WITH GRANT OPTION;"}));
}

TEST(UserScripts, CreateDefaultRoleLines) {
  UserState s;
  s.name = "U";
  s.roles = {userRow("A", false, true, false), userRow("B", false, true, false)};
  EXPECT_FALSE(BuildCreateUserScript(s).text.contains("DEFAULT ROLE"));
  s.roles = {userRow("A", false, false, false), userRow("B", false, false, false)};
  EXPECT_TRUE(BuildCreateUserScript(s).text.endsWith("ALTER USER U DEFAULT ROLE NONE;\r\n\r\n"));
  s.roles = {userRow("", false, false, false)};
  EXPECT_TRUE(BuildCreateUserScript(s).text.endsWith(
      "/* Grant Role Privilege */\r\nALTER USER U DEFAULT ROLE NONE;\r\n\r\n"));
}

TEST(UserScripts, BadQuotaRowsAreRefusedBeforeAnythingRuns) {
  for (QuotaRow q : {quota("USERS", ""), quota("", "10M"), quota("USERS", "10X"), quota("USERS", "1M; DROP USER X")}) {
    UserState s;
    s.name = "U";
    s.quotas = {q};
    BuiltScript r = BuildCreateUserScript(s);
    EXPECT_TRUE(r.refused()) << q.quota.text.toStdString();
    EXPECT_EQ(r.refusal, QString::fromUtf8("Tablespace 할당이 잘못 되어있습니다!"));
    EXPECT_EQ(r.grid, kQuotaGrid);
    q.tablespace.tag = "USERS";
    q.quota.tag = "1048576";
    s.quotas = {q};
    EXPECT_EQ(BuildAlterUserScript(s).refusal, QString::fromUtf8("Tablespace 할당이 잘못 되었습니다!"));
  }
  EXPECT_TRUE(ValidQuota("10m"));
  EXPECT_TRUE(ValidQuota("unlimited"));
  EXPECT_FALSE(ValidQuota("-1"));
}

UserState loadedUser() {
  UserState s;
  s.name = "SCOTT";
  s.defaultTablespace = {"USERS", "USERS"};
  s.temporaryTablespace = {"TEMP", "TEMP"};
  s.profile = {"DEFAULT", "DEFAULT"};
  s.quotas = {quota("USERS", "UNLIMITED", "USERS", "UNLIMITED"), quota("TS_DATA", "1048576", "TS_DATA", "1048576")};
  s.roles = {userRow("CONNECT", false, true, true), userRow("RESOURCE", true, true, true)};
  s.systemPrivileges = {userRow("CREATE VIEW", false, false, true)};
  s.objects = {objectRow("HR", "JOBS", "SELECT", false, true)};
  return s;
}

TEST(UserScripts, AlterOfAnUnchangedUserIsEmpty) {
  BuiltScript r = BuildAlterUserScript(loadedUser());
  EXPECT_FALSE(r.refused());
  EXPECT_EQ(r.text, "");
}

TEST(UserScripts, AlterAccountAndQuotaClauses) {
  UserState s = loadedUser();
  s.password = "new";
  EXPECT_EQ(BuildAlterUserScript(s).text, lines({"/* Alter User ... */", "ALTER USER SCOTT", "   IDENTIFIED BY new;"}));
  s = loadedUser();
  s.passwordExpire.tag = "1";  // unticking still writes the clause
  s.accountLock.tag = "1";
  s.profile.text = "APP_PROF";
  s.quotas[0].deleted = true;
  s.quotas[1].quota.text = "UNLIMITED";
  s.quotas.push_back(quota("TS_IDX", "5M"));
  EXPECT_EQ(BuildAlterUserScript(s).text,
            lines({"/* Alter User ... */", "ALTER USER SCOTT", "   PROFILE APP_PROF", "   PASSWORD EXPIRE",
                   "   ACCOUNT UNLOCK", "   QUOTA 0 ON USERS", "   QUOTA UNLIMITED ON TS_DATA", "   QUOTA 5M ON TS_IDX;"}));
}

TEST(UserScripts, AlterRolesWithDefaultRoles) {
  UserState s = loadedUser();
  s.roles[1].admin.text = "0";  // admin option taken away
  s.roles.push_back(userRow("APP_ROLE", false, true, false));  // added, default
  s.roles.push_back(userRow("", false, true, false));         // added, left empty
  EXPECT_EQ(BuildAlterUserScript(s).text,
            lines({"", "/* Grant & Revoke Role Privilege */", "REVOKE RESOURCE FROM SCOTT;", "GRANT RESOURCE TO SCOTT;",
                   "GRANT APP_ROLE TO SCOTT;", "ALTER USER SCOTT DEFAULT ROLE CONNECT, RESOURCE, APP_ROLE;"}));
  s = loadedUser();
  s.roles[0].deleted = true;
  s.roles[1].defaultRole.text = "0";
  s.systemPrivileges[0].deleted = true;
  EXPECT_EQ(BuildAlterUserScript(s).text,
            lines({"", "/* Grant & Revoke Role Privilege */", "REVOKE CONNECT FROM SCOTT;",
                   "ALTER USER SCOTT DEFAULT ROLE NONE;", "", "/* Grant & Revoke Role System */",
                   "REVOKE CREATE VIEW FROM SCOTT;"}));
}

TEST(UserScripts, AlterObjectGrantsOnly) {
  UserState s = loadedUser();
  s.objects[0].grantable.text = "1";
  EXPECT_EQ(BuildAlterUserScript(s).text,
            lines({"", "/* Grant & Revoke Object System */", "GRANT SELECT ON HR.JOBS TO SCOTT WITH GRANT OPTION;"}));
  s.objects.push_back(objectRow("SCOTT", "EMP", "", false, false));
  BuiltScript r = BuildAlterUserScript(s);
  EXPECT_TRUE(r.refused());
  EXPECT_EQ(r.refusal, QString::fromUtf8("Object 권한이 잘못 되어있습니다!"));
  EXPECT_EQ(r.row, 1);
}

}  // namespace
}  // namespace tarvik::editors
