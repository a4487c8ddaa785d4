#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "core/frmconnect.h"
#include "core/frmmenu.h"
#include "core/globals.h"
#include "core/localstore.h"
#include "core/logon.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "support/demo_database.h"
#include "support/program_folder.h"
#include "server_ready.h"

namespace tarvik::core {
namespace {

using test::ServerAnswers;

class LogonDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.isValid()) << db_.error().toStdString();
    ProgramFolder = folder_.path();
  }
  void TearDown() override {
    popupHook() = nullptr;
    Disconnect();
    CurrentUser.clear();
    CurrentDataSource.clear();
  }
  QStringList aliases(frmConnect& dialog) {
    QStringList list;
    for (int i = 0; i < dialog.cboDataSource->count(); ++i) list << dialog.cboDataSource->itemText(i);
    return list;
  }

  test::DemoDatabase db_;
  test::TempProgramFolder folder_;
  ui::MsgBoxRecorder boxes_;
};

TEST_F(LogonDialog, OffersTheDemoAliasesAndLogsOn) {
  frmConnect dialog;
  EXPECT_EQ(dialog.windowTitle(), "Oracle Logon");
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(aliases(dialog), QStringList({"NOWHERE ", "ORCL ", "REMOTE "}));
  dialog.txtUserName->setText("scott");
  dialog.txtPassword->setText("tiger");
  dialog.cboDataSource->setCurrentText("ORCL");
  QSignalSpy finished(&dialog, &QDialog::finished);
  dialog.cmdOK_Click();
  if (ServerAnswers("SELECT BANNER FROM V$VERSION")) {
    EXPECT_EQ(boxes_.count(), 0);
  }
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(CurrentUser, "SCOTT");
  EXPECT_EQ(CurrentDataSource, "ORCL");
}

// Enter in the Database box presses OK: the first Enter logs on.
TEST_F(LogonDialog, EnterInTheDatabaseBoxLogsOnAtOnce) {
  frmConnect dialog;
  dialog.show();
  dialog.txtUserName->setText("scott");
  dialog.txtPassword->setText("tiger");
  dialog.cboDataSource->setFocus();
  QSignalSpy finished(&dialog, &QDialog::finished);
  QTest::keyClicks(dialog.cboDataSource, "ORCL");
  QTest::keyClick(dialog.cboDataSource, Qt::Key_Return);
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(CurrentUser, "SCOTT");
  EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(LogonDialog, WholeLogonInTheUserNameBox) {
  frmConnect dialog;
  dialog.txtUserName->setText("scott/tiger@orcl");
  dialog.cmdOK_Click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(CurrentUser, "SCOTT");
  EXPECT_EQ(CurrentDataSource, "ORCL");
}

TEST_F(LogonDialog, FourthFailureClosesTheDialog) {
  frmConnect dialog;
  dialog.txtUserName->setText("scott");
  dialog.txtPassword->setText("wrong");
  dialog.cboDataSource->setCurrentText("ORCL");
  QSignalSpy finished(&dialog, &QDialog::finished);
  for (int attempt = 1; attempt <= 3; ++attempt) {
    dialog.cmdOK_Click();
    EXPECT_EQ(finished.count(), 0) << attempt;
    EXPECT_EQ(dialog.LogonFailureCount, attempt);
  }
  EXPECT_EQ(dialog.txtPassword->text(), "wrong");  // what was typed stays
  EXPECT_EQ(boxes_.count(), 3);
  EXPECT_EQ(boxes_.last().prompt, "ORA-01017: invalid username/password; logon denied");
  dialog.cmdOK_Click();
  EXPECT_EQ(finished.count(), 1);
  EXPECT_TRUE(CurrentUser.isEmpty());
}

TEST_F(LogonDialog, ValidationAsksBeforeAnyLogon) {
  frmConnect dialog;
  dialog.cmdOK_Click();
  dialog.txtUserName->setText("scott");
  dialog.cmdOK_Click();
  dialog.txtPassword->setText("tiger");
  dialog.cmdOK_Click();
  ASSERT_EQ(boxes_.count(), 3);
  EXPECT_EQ(boxes_.calls()[0].prompt, QStringLiteral("User Name 을 입력 하세요."));
  EXPECT_EQ(boxes_.calls()[1].prompt, QStringLiteral("Password 를 입력 하세요."));
  EXPECT_EQ(boxes_.calls()[2].prompt, QStringLiteral("Database 를 입력 하세요."));
  EXPECT_TRUE(dialog.cboDataSource->currentText().isEmpty());
  EXPECT_EQ(boxes_.calls()[0].title, "Tarvik");
  EXPECT_EQ(boxes_.calls()[0].icon(), 0);
  EXPECT_EQ(dialog.LogonFailureCount, 0);
}

TEST_F(LogonDialog, RememberedLogonFromTheList) {
  SaveLogon("SCOTT", "TIGER", "ORCL");
  SaveLogon("nobody", "x", "");
  frmConnect dialog;
  std::vector<std::pair<int, QString>> shown;
  popupHook() = [&shown](const std::vector<std::pair<int, QString>>& items) {
    shown = items;
    return 2;  // SCOTT@ORCL, the older of the two
  };
  dialog.cmdLogon_Click();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].second, "nobody");  // no data source: no "@"
  EXPECT_EQ(shown[1].second, "SCOTT@ORCL");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(CurrentUser, "SCOTT");
  EXPECT_FALSE(frmMenu::IsLoaded());  // unloaded with the dialog
}

TEST_F(LogonDialog, DismissedListAndEscape) {
  frmConnect dialog;
  int popups = 0;
  popupHook() = [&popups](const std::vector<std::pair<int, QString>>& items) {
    ++popups;
    return items.front().first;
  };
  QTest::keyClick(&dialog, Qt::Key_Escape);  // presses "...", not Cancel
  EXPECT_EQ(popups, 0);  // no logon remembered: no list, not one empty line
  EXPECT_EQ(PopupIndex, 0);
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(dialog.LogonFailureCount, 0);
}

}  // namespace
}  // namespace tarvik::core
