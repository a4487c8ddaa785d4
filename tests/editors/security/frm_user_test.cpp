// The user editor on a fresh demo database: the DBA road, the own account
// and a stranger's, the grids' diffs applied on the server and loaded again.
#include <QLabel>
#include <QMdiArea>

#include "core/messages.h"
#include "editors/security/frm_user.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/tab_strip.h"
#include "security_fixture.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class UserEditorTest : public SecurityEditorTest {
 protected:
  frmUser* Open(const QString& mode, const QString& user) {
    return OpenEditor<frmUser>("USER", mode, user, user);
  }
  static QString GridRows(const ui::FlexGrid* grid) {
    QStringList rows;
    for (int r = 1; r < grid->rows(); ++r) {
      QStringList cells;
      for (int c = 1; c < grid->cols(); ++c) cells << grid->textMatrix(r, c);
      rows << cells.join('|');
    }
    return rows.join('\n');
  }
  static int RowOf(const ui::FlexGrid* grid, const QString& name) {
    for (int r = 1; r < grid->rows(); ++r)
      if (grid->textMatrix(r, 1) == name) return r;
    ADD_FAILURE() << "no row " << name.toStdString();
    return -1;
  }
  // The user edits a cell as the grid lets him.
  static void Edit(ui::FlexGrid* grid, int row, int col, const QString& value) {
    bool cancel = false;
    emit grid->BeforeEdit(row, col, &cancel);
    ASSERT_FALSE(cancel) << "cell " << row << "," << col;
    grid->setTextMatrix(row, col, value);
    emit grid->AfterEdit(row, col);
  }
  // "add" on a grid's page, then the cells typed.
  static int AddRow(frmUser* w, const char* page, ui::FlexGrid* grid, std::initializer_list<QString> cells) {
    w->tabObject->select(page);
    w->Toolbar->click("add");
    const int row = grid->rows() - 1;
    int col = 1;
    for (const QString& cell : cells) {
      if (!cell.isNull()) Edit(grid, row, col, cell);
      ++col;
    }
    return row;
  }
  static void Delete(frmUser* w, const char* page, ui::FlexGrid* grid, int row) {
    w->tabObject->select(page);
    grid->setRowCol(row, 1);
    emit grid->Click();
    w->Toolbar->click("delete");
  }
};

TEST_F(UserEditorTest, TheDbaRoadLoadsAndAltersAnotherUser) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmUser* w = Open("edit", "SCOTT");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "User : SCOTT");
  EXPECT_EQ(w->AccessLevel(), "DBA");
  EXPECT_EQ(w->txtName->text(), "SCOTT");
  EXPECT_TRUE(w->txtName->isReadOnly());
  EXPECT_EQ(w->cboDefaultTablespace->text(), "USERS");
  EXPECT_EQ(w->cboTemporaryTablespace->text(), "TEMP");
  EXPECT_EQ(w->cboProfile->text(), "DEFAULT");
  EXPECT_EQ(w->chkPasswordExpire->value(), 0);
  EXPECT_EQ(w->chkAccountLock->value(), 0);
  EXPECT_FALSE(w->lblCreated->text().isEmpty());
  EXPECT_EQ(GridRows(w->fgQuota), "TS_DATA|10485760\nUSERS|UNLIMITED");
  EXPECT_EQ(GridRows(w->fgRole), "CONNECT|0|1\nRESOURCE|0|1");
  EXPECT_EQ(GridRows(w->fgSystem),
            "CREATE DATABASE LINK|0\nCREATE JOB|0\nCREATE MATERIALIZED VIEW|0\nCREATE SYNONYM|0\nCREATE VIEW|0\n"
            "DEBUG CONNECT SESSION|0\nUNLIMITED TABLESPACE|0");
  EXPECT_EQ(w->ChangeCount(), 0);
  const int objectRows = w->fgObject->rows();
  EXPECT_FALSE(Enabled(w, "apply"));
  EXPECT_TRUE(Visible(w, "add"));
  EXPECT_TRUE(Enabled(w, "script"));
  // A loaded row keeps its key; its quota and boxes change.
  bool cancel = false;
  emit w->fgQuota->BeforeEdit(1, 1, &cancel);
  EXPECT_TRUE(cancel);

  Type(w->txtPassword, "LION");
  Tick(w->chkAccountLock, 1);
  Type(w->cboProfile, "APP_PROF");
  Delete(w, "quota", w->fgQuota, RowOf(w->fgQuota, "TS_DATA"));
  Edit(w->fgQuota, RowOf(w->fgQuota, "USERS"), 2, "20M");
  AddRow(w, "quota", w->fgQuota, {"TS_IDX", "1M"});
  Edit(w->fgRole, RowOf(w->fgRole, "CONNECT"), 2, "1");
  Edit(w->fgRole, RowOf(w->fgRole, "RESOURCE"), 3, "0");
  AddRow(w, "role", w->fgRole, {"APP_READER"});
  EXPECT_EQ(w->fgRole->textMatrix(w->fgRole->rows() - 1, 3), "1");
  Delete(w, "system", w->fgSystem, RowOf(w->fgSystem, "CREATE SYNONYM"));
  AddRow(w, "system", w->fgSystem, {"CREATE TABLE", "1"});
  AddRow(w, "object", w->fgObject, {QString(), "HR", "TABLE", "EMPLOYEES", "SELECT", "1"});
  EXPECT_EQ(AlterText(w), Lines({"/* Alter User ... */", "ALTER USER SCOTT", "   IDENTIFIED BY LION",
                                 "   PROFILE APP_PROF", "   ACCOUNT LOCK", "   QUOTA 0 ON TS_DATA",
                                 "   QUOTA 20M ON USERS", "   QUOTA 1M ON TS_IDX;", "",
                                 "/* Grant & Revoke Role Privilege */", "GRANT CONNECT TO SCOTT WITH ADMIN OPTION;",
                                 "GRANT APP_READER TO SCOTT;", "ALTER USER SCOTT DEFAULT ROLE CONNECT, APP_READER;", "",
                                 "/* Grant & Revoke Role System */", "REVOKE CREATE SYNONYM FROM SCOTT;",
                                 "GRANT CREATE TABLE TO SCOTT WITH ADMIN OPTION;", "",
                                 "/* Grant & Revoke Object System */",
                                 "GRANT SELECT ON HR.EMPLOYEES TO SCOTT WITH GRANT OPTION;"}));

  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, core::PadBoxText("작업내용이 변경되었습니다!"));
  EXPECT_EQ(Rows("SELECT TABLESPACE_NAME, MAX_BYTES FROM DBA_TS_QUOTAS WHERE USERNAME = 'SCOTT' ORDER BY 1"),
            "TS_IDX|1048576\nUSERS|20971520");
  EXPECT_EQ(Rows("SELECT PROFILE, ACCOUNT_STATUS FROM DBA_USERS WHERE USERNAME = 'SCOTT'"), "APP_PROF|LOCKED");
  EXPECT_EQ(GridRows(w->fgRole), "APP_READER|0|1\nCONNECT|1|1\nRESOURCE|0|0");
  EXPECT_EQ(GridRows(w->fgQuota), "TS_IDX|1048576\nUSERS|20971520");
  EXPECT_EQ(w->fgObject->rows(), objectRows + 1);
  EXPECT_EQ(w->chkAccountLock->value(), 1);
  EXPECT_FALSE(w->lblLockDate->text().isEmpty());
  EXPECT_EQ(w->ChangeCount(), 0);
  EXPECT_EQ(w->txtPassword->text(), "");
  // Nothing changed since the reload: nothing to run.
  EXPECT_EQ(AlterText(w), "");
}

TEST_F(UserEditorTest, NewUserIsCreatedWithQuotaAndRolesAndJoinsTheBrowser) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmUser* w = Open("new", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "User : New");
  EXPECT_FALSE(Enabled(w, "refresh"));
  EXPECT_GT(w->cboDefaultTablespace->count(), 0);
  Tick(w->chkAccountLock, 1);
  EXPECT_FALSE(Enabled(w, "apply"));  // a box alone counts nothing in a new user
  Tick(w->chkAccountLock, 0);
  Type(w->txtName, "tmp_user");
  Type(w->txtPassword, "pw");
  EXPECT_TRUE(Enabled(w, "apply"));
  EXPECT_EQ(CreateText(w), Lines({"/* Create User ... */", "CREATE USER tmp_user", "   IDENTIFIED BY pw;", ""}));

  // A quota the server cannot read is refused before anything runs.
  const int quota = AddRow(w, "quota", w->fgQuota, {"USERS", "10X"});
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "Tablespace 할당이 잘못 되어있습니다!");
  EXPECT_EQ(boxes.last().title, "Tarvik");
  EXPECT_EQ(Value("SELECT count(*) FROM DBA_USERS WHERE USERNAME = 'TMP_USER'"), "0");
  Edit(w->fgQuota, quota, 2, "1M");
  Type(w->cboDefaultTablespace, "USERS");
  AddRow(w, "role", w->fgRole, {"CONNECT"});
  AddRow(w, "role", w->fgRole, {"APP_READER", QString(), "0"});
  EXPECT_EQ(CreateText(w), Lines({"/* Create User ... */", "CREATE USER tmp_user", "   IDENTIFIED BY pw",
                                  "   DEFAULT TABLESPACE USERS", "   QUOTA 1M ON USERS;", "",
                                  "/* Grant Role Privilege */", "GRANT CONNECT TO tmp_user;",
                                  "GRANT APP_READER TO tmp_user;", "ALTER USER tmp_user DEFAULT ROLE CONNECT;", ""}));
  boxes.clear();
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1) << LastBox();
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->EditedUser(), "TMP_USER");
  EXPECT_EQ(w->windowTitle(), "User : TMP_USER");
  EXPECT_EQ(w->txtName->text(), "TMP_USER");
  EXPECT_EQ(GridRows(w->fgQuota), "USERS|1048576");
  EXPECT_EQ(GridRows(w->fgRole), "APP_READER|0|0\nCONNECT|0|1");
  mainwin::Node* node = Find(mainwin::KeyClass::UserLevel, Root() + "\\TMP_USER");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(mainwin::BrowserTree::Image(node), "user");
}

TEST_F(UserEditorTest, OwnAccountOpensOnlyThePassword) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmUser* w = Open("edit", "SCOTT");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->AccessLevel(), "OWNER");
  EXPECT_FALSE(w->txtPassword->isReadOnly());
  EXPECT_TRUE(w->cboDefaultTablespace->locked());
  EXPECT_FALSE(w->chkAccountLock->isEnabled());
  EXPECT_FALSE(Visible(w, "add"));
  EXPECT_FALSE(Enabled(w, "script"));
  EXPECT_EQ(w->cboDefaultTablespace->text(), "USERS");
  EXPECT_EQ(w->cboProfile->text(), "");
  EXPECT_EQ(GridRows(w->fgQuota), "TS_DATA|10485760\nUSERS|UNLIMITED");
  EXPECT_EQ(GridRows(w->fgRole), "CONNECT|0|1\nRESOURCE|0|1");
  Type(w->txtPassword, "LION");
  EXPECT_EQ(AlterText(w), Lines({"/* Alter User ... */", "ALTER USER SCOTT", "   IDENTIFIED BY LION;"}));
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, core::PadBoxText("작업내용이 변경되었습니다!"));
  auto session = server::logon("ORCL", "SCOTT", "LION");
  session->close();
}

TEST_F(UserEditorTest, AnotherUserIsRefusedForEditAndShownBareForView) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  const int windows = window->mdiArea()->subWindowList().size();
  Open("edit", "HR");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "ALTER USER 권한이 없습니다 !");
  EXPECT_EQ(boxes.last().title, "Tarvik");
  Open("new", "");
  ASSERT_EQ(boxes.count(), 2);
  EXPECT_EQ(boxes.last().prompt, "CREATE USER 권한이 없습니다!");
  QCoreApplication::processEvents();
  EXPECT_EQ(window->mdiArea()->subWindowList().size(), windows);

  frmUser* w = Open("view", "HR");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(boxes.count(), 2) << LastBox();
  EXPECT_EQ(w->AccessLevel(), "USER");
  EXPECT_EQ(w->txtName->text(), "HR");
  EXPECT_FALSE(w->lblCreated->text().isEmpty());
  EXPECT_EQ(w->cboDefaultTablespace->text(), "");
  EXPECT_EQ(w->fgRole->rows(), 1);
  EXPECT_FALSE(Visible(w, "apply"));
  EXPECT_FALSE(Enabled(w, "script"));
}

TEST_F(UserEditorTest, QuotesInTypedValuesNeverRunASecondStatement) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  for (const auto& [name, password] : {std::pair{"BAD'USER", "pw"}, std::pair{"BAD USER", "pw"},
                                       std::pair{"QUOTED_PW", "pw'; DROP USER SCOTT CASCADE; --"}}) {
    boxes.clear();
    frmUser* w = Open("new", "");
    ASSERT_NE(w, nullptr);
    Type(w->txtName, name);
    Type(w->txtPassword, password);
    w->Toolbar->click("apply");
    ASSERT_EQ(boxes.count(), 1) << name;
    EXPECT_EQ(boxes.last().title, "작업오류") << name;
    EXPECT_EQ(w->ModeName(), "new");
  }
  EXPECT_EQ(Value("SELECT count(*) FROM DBA_USERS WHERE USERNAME = 'SCOTT'"), "1");
  EXPECT_EQ(Value("SELECT count(*) FROM DBA_USERS WHERE USERNAME LIKE 'BAD%' OR USERNAME = 'QUOTED_PW'"), "0");
}

}  // namespace
}  // namespace tarvik::test
