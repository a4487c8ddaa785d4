// The profile editor on a fresh demo database, opened as the browser opens
// it, applied on the server and loaded again.
#include <QGroupBox>

#include "core/messages.h"
#include "editors/security/frm_profile.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tab_strip.h"
#include "security_fixture.h"

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

class ProfileEditorTest : public SecurityEditorTest {
 protected:
  frmProfile* Open(const QString& mode, const QString& name, const QString& database = QString()) {
    return OpenEditor<frmProfile>("PROFILE", mode, QString(), name, database);
  }
  static void FillAll(frmProfile* w, const QString& value) {
    for (ui::ComboBox* box : w->Limits) Type(box, value);
  }
};

TEST_F(ProfileEditorTest, EditLoadsTheLimitsAndAltersTheOneChanged) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmProfile* w = Open("edit", "APP_PROF");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Profile : APP_PROF");
  EXPECT_EQ(w->txtName->text(), "APP_PROF");
  EXPECT_EQ(w->fraResource->title(), "Resource limit");
  EXPECT_EQ(w->Limit("cboSessionUser")->text(), "4");
  EXPECT_EQ(w->Limit("cboConnectTime")->text(), "480");
  EXPECT_EQ(w->Limit("cboLogicalSession")->text(), "DEFAULT");
  EXPECT_EQ(w->Limit("cboVerifyFunction")->text(), "NULL");
  EXPECT_EQ(w->Limit("cboConnectTime")->tag(), "480");
  EXPECT_TRUE(w->txtName->isReadOnly());
  EXPECT_FALSE(w->Limit("cboConnectTime")->locked());
  ASSERT_EQ(w->lvwUser->count(), 1);
  EXPECT_EQ(w->lvwUser->itemAt(1)->text(), "HR");
  EXPECT_EQ(w->lvwUser->itemAt(1)->tag(), "USER");
  EXPECT_EQ(w->lvwUser->itemAt(1)->smallIcon(), "user");
  EXPECT_FALSE(Enabled(w, "apply"));

  // A choice from the list counts; back to the loaded text takes it back.
  ui::ComboBox* connect = w->Limit("cboConnectTime");
  emit connect->GotFocus();
  connect->setListIndex(1);
  EXPECT_EQ(connect->text(), "UNLIMITED");
  EXPECT_EQ(w->ChangeCount(), 1);
  EXPECT_TRUE(Enabled(w, "apply"));
  Type(w->Limit("cboIdleTime"), "30");
  Type(w->Limit("cboIdleTime"), "60");
  EXPECT_EQ(w->ChangeCount(), 1);
  EXPECT_EQ(AlterText(w), Lines({"/* Alter Profile Script */", "ALTER PROFILE APP_PROF LIMIT"}) +
                              "   CONNECT_TIME UNLIMITED");

  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Value("SELECT LIMIT FROM DBA_PROFILES WHERE PROFILE = 'APP_PROF' AND RESOURCE_NAME = 'CONNECT_TIME'"),
            "UNLIMITED");
  EXPECT_EQ(connect->text(), "UNLIMITED");
  EXPECT_EQ(connect->tag(), "UNLIMITED");
  EXPECT_EQ(w->ChangeCount(), 0);
  EXPECT_FALSE(Enabled(w, "apply"));

  // Lower case typed over UNLIMITED is a change of its own, written as typed.
  Type(connect, "unlimited");
  EXPECT_EQ(w->ChangeCount(), 1);
  EXPECT_TRUE(AlterText(w).endsWith("   CONNECT_TIME unlimited"));

  // Nothing changed: the notice, nothing runs.
  w->Toolbar->click("refresh");
  EXPECT_EQ(w->ChangeCount(), 0);
  w->ApplyChanges();
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, core::PadBoxText("처리할 작업이 없습니다!"));

  // The preview is the CREATE of the present values.
  const QString preview = Script(w);
  EXPECT_TRUE(preview.startsWith(Lines({"/* Create Profile Script */", "CREATE PROFILE APP_PROF LIMIT",
                                        "   SESSIONS_PER_USER 4"})))
      << preview.toStdString();
  EXPECT_TRUE(preview.endsWith("   PASSWORD_VERIFY_FUNCTION NULL;\r\n"));
}

TEST_F(ProfileEditorTest, TheDefaultProfileIsAlteredByItsName) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  frmProfile* w = Open("edit", "DEFAULT");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Limit("cboSessionUser")->text(), "UNLIMITED");
  EXPECT_GT(w->lvwUser->count(), 3);
  Type(w->Limit("cboLoginAttempt"), "20");
  EXPECT_EQ(AlterText(w), Lines({"/* Alter Profile Script */", "ALTER PROFILE DEFAULT LIMIT"}) +
                              "   FAILED_LOGIN_ATTEMPTS 20");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->Limit("cboLoginAttempt")->text(), "20");
}

TEST_F(ProfileEditorTest, NewProfileIsCheckedCreatedAndJoinsTheExpandedFolder) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  mainwin::Node* system = ExpandUser("System Object");
  ASSERT_NE(system, nullptr);
  mainwin::Node* folder = Expand(system->child(1));
  const int before = folder->childCount();

  frmProfile* w = Open("new", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Profile : New");
  for (ui::ComboBox* box : w->Limits) EXPECT_EQ(box->text(), "");
  EXPECT_FALSE(Enabled(w, "apply"));
  EXPECT_FALSE(Enabled(w, "refresh"));
  Type(w->Limit("cboIdleTime"), "10");
  EXPECT_FALSE(Enabled(w, "apply"));  // no name yet
  Type(w->txtName, "tmp_prof");
  EXPECT_TRUE(Enabled(w, "apply"));
  // Every limit is required, in the table's order.
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1);
  EXPECT_EQ(boxes.last().prompt, core::PadBoxText("Session per User 를 입력하세요!"));
  EXPECT_EQ(boxes.last().title, "작업지시");

  FillAll(w, "DEFAULT");
  Type(w->Limit("cboSessionUser"), "2");
  EXPECT_EQ(CreateText(w), Lines({"/* Create Profile Script */", "CREATE PROFILE tmp_prof LIMIT",
                                  "   SESSIONS_PER_USER 2", "   CPU_PER_SESSION DEFAULT", "   CPU_PER_CALL DEFAULT",
                                  "   CONNECT_TIME DEFAULT", "   IDLE_TIME DEFAULT",
                                  "   LOGICAL_READS_PER_SESSION DEFAULT", "   LOGICAL_READS_PER_CALL DEFAULT",
                                  "   COMPOSITE_LIMIT DEFAULT", "   PRIVATE_SGA DEFAULT",
                                  "   FAILED_LOGIN_ATTEMPTS DEFAULT", "   PASSWORD_LIFE_TIME DEFAULT",
                                  "   PASSWORD_REUSE_TIME DEFAULT", "   PASSWORD_REUSE_MAX DEFAULT",
                                  "   PASSWORD_LOCK_TIME DEFAULT", "   PASSWORD_GRACE_TIME DEFAULT"}) +
                                "   PASSWORD_VERIFY_FUNCTION DEFAULT");
  w->Toolbar->click("apply");
  ASSERT_EQ(boxes.count(), 1) << LastBox();
  // The server stored the name in upper case: the window reloads it so.
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->windowTitle(), "Profile : TMP_PROF");
  EXPECT_EQ(w->txtName->text(), "TMP_PROF");
  EXPECT_EQ(w->Limit("cboSessionUser")->text(), "2");
  EXPECT_EQ(w->ChangeCount(), 0);
  EXPECT_EQ(Value("SELECT LIMIT FROM DBA_PROFILES WHERE PROFILE = 'TMP_PROF' AND RESOURCE_NAME = "
                  "'SESSIONS_PER_USER'"),
            "2");
  ASSERT_EQ(folder->childCount(), before + 1);
  mainwin::Node* node = Find(mainwin::KeyClass::Object, Root() + "\\PROFILE\\TMP_PROF");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(mainwin::BrowserTree::Tag(node), "SO");
  EXPECT_EQ(mainwin::BrowserTree::Image(node), "profile");
}

TEST_F(ProfileEditorTest, BadLimitsAreRefusedByTheServerAndNothingIsCreated) {
  ASSERT_TRUE(Start("SYSTEM", "MANAGER"));
  for (const char* bad : {"abc", "-5"}) {
    frmProfile* w = Open("new", "");
    ASSERT_NE(w, nullptr);
    Type(w->txtName, "BAD_PROF");
    FillAll(w, "DEFAULT");
    Type(w->Limit("cboSessionUser"), bad);
    boxes.clear();
    w->Toolbar->click("apply");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().prompt.startsWith("ORA-02377")) << boxes.last().prompt.toStdString();
    EXPECT_EQ(boxes.last().title, "Tarvik");
    EXPECT_EQ(w->ModeName(), "new");
    EXPECT_EQ(w->txtName->text(), "BAD_PROF");
    EXPECT_EQ(Value("SELECT count(*) FROM DBA_PROFILES WHERE PROFILE = 'BAD_PROF'"), "0");
  }
}

}  // namespace
}  // namespace tarvik::test
