// The database link editor on a fresh demo database: links load as the
// dictionary keeps them, a new link's statement follows its boxes, and an
// applied link is usable at once.
#include "editors/program/frm_dblink.h"
#include "editors/program/frm_procedure.h"
#include "editors/editor_fixture.h"
#include "platform/ui/flexgrid.h"

#include <QGroupBox>

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class DBLinkEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    RegisterProgramWindows();
  }
  frmDBLink* Open(const QString& mode, const QString& owner, const QString& name) {
    return OpenEditor<frmDBLink>("DATABASE LINK", mode, owner, name, QString(),
                                 name.isEmpty() ? QString() : owner + "\\" + name);
  }
  static QString Notice(const QString& text) {
    const int pad = text.size() < 30 ? (30 - int(text.size())) / 2 : 0;
    return text.size() < 30 ? QString(pad, ' ') + text + QString(pad + 10, ' ') : text;
  }
};

TEST_F(DBLinkEditorTest, LinksLoadAsTheDictionaryKeepsThemAndStayLocked) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmDBLink* pub = Open("edit", "PUBLIC", "LOOPBACK");
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(pub->windowTitle(), "Database Link : PUBLIC.LOOPBACK");
  EXPECT_EQ(pub->txtOwner->text(), "PUBLIC");
  EXPECT_EQ(pub->txtName->text(), "LOOPBACK");
  EXPECT_EQ(pub->chkPublic->value(), 1);
  EXPECT_EQ(pub->txtConnectUser->text(), "SCOTT");
  EXPECT_EQ(pub->txtConnectString->text(), "ORCL");
  EXPECT_EQ(pub->txtConnectPassword->text(), "");
  EXPECT_EQ(pub->chkShared->value(), 0);
  EXPECT_EQ(pub->chkCurrentUser->value(), 0);
  EXPECT_EQ(pub->txtChangeCnt->text(), "0");
  // An existing link can change nothing but its privileges.
  for (QWidget* field : std::initializer_list<QWidget*>{pub->txtName, pub->txtConnectUser, pub->txtConnectString})
    EXPECT_TRUE(qobject_cast<ui::TextBox*>(field)->isReadOnly());
  EXPECT_FALSE(pub->chkPublic->isEnabled());
  EXPECT_FALSE(pub->fraConnect->isEnabled());
  EXPECT_FALSE(pub->fraAuthentication->isEnabled());
  EXPECT_TRUE(Visible(pub, "apply"));

  // The preview of an existing link: its user without a password, after the notice.
  EXPECT_EQ(Preview(pub), "/* Create or replace Database Link Script */\r\n"
                          "CREATE PUBLIC DATABASE LINK LOOPBACK\r\n"
                          "CONNECT TO SCOTT IDENTIFIED BY \r\n"
                          "USING 'ORCL';\r\n\r\n");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, Notice("Connect User / Password 를 입력하세요!"));
}

TEST_F(DBLinkEditorTest, PrivateAndCurrentUserLinksOfTheirOwners) {
  ASSERT_TRUE(Start("HR", "HR"));
  frmDBLink* w = Open("view", "HR", "CURRENT_USER_LINK");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->chkPublic->value(), 0);
  EXPECT_EQ(w->txtConnectUser->text(), "");
  EXPECT_EQ(w->txtConnectString->text(), "ORCL");
  EXPECT_FALSE(Visible(w, "apply"));
}

TEST_F(DBLinkEditorTest, TheBoxesShapeANewLinksStatement) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmDBLink* w = Open("new", "", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Database Link : New");
  EXPECT_EQ(w->txtOwner->text(), "SCOTT");
  EXPECT_TRUE(w->fraConnect->isEnabled());
  EXPECT_FALSE(w->fraAuthentication->isEnabled());

  // "Public" switches the owner shown; twice is no change.
  Tick(w->chkPublic, 1);
  EXPECT_EQ(w->txtOwner->text(), "PUBLIC");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  Tick(w->chkPublic, 0);
  EXPECT_EQ(w->txtOwner->text(), "SCOTT");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");

  QString text;
  EXPECT_FALSE(w->BuildCreateStatement(text));
  EXPECT_EQ(boxes.last().prompt, Notice("Database Link Name 을 입력하세요!"));
  Type(w->txtName, "TO_HR");
  EXPECT_FALSE(w->BuildCreateStatement(text));
  EXPECT_EQ(boxes.last().prompt, Notice("Connect String을 입력하세요!"));
  Type(w->txtConnectString, "OR'CL");
  Type(w->txtConnectUser, "HR");
  Type(w->txtConnectPassword, "HR");
  EXPECT_EQ(CreateText(w), "/* Create or replace Database Link Script */\r\n"
                           "CREATE DATABASE LINK TO_HR\r\n"
                           "CONNECT TO HR IDENTIFIED BY HR\r\n"
                           "USING 'OR''CL'");

  // "Current User" empties and locks the connect boxes; clearing it brings them back.
  Tick(w->chkCurrentUser, 1);
  EXPECT_EQ(w->txtConnectUser->text(), "");
  EXPECT_FALSE(w->fraConnect->isEnabled());
  // "Shared" with "Public": the words in their order, and the authentication line.
  Tick(w->chkShared, 1);
  Tick(w->chkPublic, 1);
  EXPECT_TRUE(w->fraAuthentication->isEnabled());
  Type(w->txtAuthUser, "HR");
  Type(w->txtAuthPassword, "HR");
  boxes.clear();
  EXPECT_EQ(CreateText(w), "/* Create or replace Database Link Script */\r\n"
                           "CREATE SHARED PUBLIC DATABASE LINK TO_HR\r\n"
                           "CONNECT TO CURRENT_USER \r\n"
                           "AUTHENTICATED BY HR IDENTIFIED BY HR\r\n"
                           "USING 'OR''CL'");
  EXPECT_EQ(boxes.count(), 0);
  Tick(w->chkShared, 0);
  EXPECT_EQ(w->txtAuthUser->text(), "");
  Tick(w->chkCurrentUser, 0);
  EXPECT_EQ(w->txtConnectUser->text(), "");
  EXPECT_TRUE(w->fraConnect->isEnabled());
}

TEST_F(DBLinkEditorTest, AnAppliedLinkReachesItsDatabaseWithItsCredentials) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmDBLink* w = Open("new", "", "");
  ASSERT_NE(w, nullptr);
  Type(w->txtName, "to_hr");
  Type(w->txtConnectUser, "HR");
  Type(w->txtConnectPassword, "HR");
  Type(w->txtConnectString, "ORCL");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->ObjectName(), "TO_HR");
  EXPECT_EQ(w->txtConnectUser->text(), "HR");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_EQ(Value("SELECT USER FROM DUAL@TO_HR"), "HR");

  // A wrong password is the server's to refuse when the link is used.
  frmDBLink* bad = Open("new", "", "");
  Type(bad->txtName, "BAD_HR");
  Type(bad->txtConnectUser, "HR");
  Type(bad->txtConnectPassword, "NOT_HR");
  Type(bad->txtConnectString, "ORCL");
  bad->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Value("SELECT USER FROM DUAL@TO_HR"), "HR");
  EXPECT_THROW(Value("SELECT USER FROM DUAL@BAD_HR"), std::exception);

  // A link name in use: the plain box with the server's error; the window stays new.
  frmDBLink* twice = Open("new", "", "");
  Type(twice->txtName, "TO_HR");
  Type(twice->txtConnectUser, "HR");
  Type(twice->txtConnectPassword, "HR");
  Type(twice->txtConnectString, "ORCL");
  twice->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, "ORA-02011: duplicate database link name");
  EXPECT_EQ(twice->ModeName(), "new");
}

}  // namespace
}  // namespace tarvik::test
