#include <gtest/gtest.h>

#include "core/frmproperty.h"
#include "core/frmrename.h"
#include "core/globals.h"
#include "core/logon.h"
#include "core/queries.h"
#include "core/runtime_error.h"
#include "main_connection.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "support/demo_database.h"

namespace tarvik::core {
namespace {

class SharedDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.isValid()) << db_.error().toStdString();
    test::OpenMainConnection("SCOTT", "TIGER");
    CurrentUser = "SCOTT";
    MainConnection->Execute("CREATE TABLE EMP_COPY (N NUMBER)");
    MainConnection->Execute("CREATE TABLE \"tab one\" (N NUMBER)");
    request.RequestDatabase = MainDatabaseName;
    request.RequestOwner = "SCOTT";
    request.RequestType = "TABLE";
  }
  void TearDown() override {
    Disconnect();
    CurrentUser.clear();
  }
  bool tableExists(const QString& name) {
    ui::MsgBoxRecorder quiet;
    return !QueryScalar("SELECT COUNT(*) FROM " + name).isEmpty();
  }

  EditorRequest request;
  test::DemoDatabase db_;
  ui::MsgBoxRecorder boxes_;
};

TEST_F(SharedDialogs, RenameEnablesOkOnlyForAChangedName) {
  request.RequestName = "EMP_COPY";
  frmRename dialog(request);
  EXPECT_EQ(dialog.windowTitle(), "Rename table SCOTT.EMP_COPY");
  EXPECT_EQ(dialog.txtNowName->text(), "EMP_COPY");
  EXPECT_TRUE(dialog.txtNowName->isReadOnly());
  EXPECT_FALSE(dialog.cmdOK->isEnabled());
  dialog.txtNewName->setText("EMP_NEW");
  EXPECT_TRUE(dialog.cmdOK->isEnabled());
  dialog.txtNewName->setText("EMP_COPY");
  EXPECT_FALSE(dialog.cmdOK->isEnabled());
  dialog.txtNewName->setText("emp_copy");
  EXPECT_TRUE(dialog.cmdOK->isEnabled());
  dialog.txtNewName->setText("");
  EXPECT_TRUE(dialog.cmdOK->isEnabled());
  dialog.resize(10, 10);
  EXPECT_GE(ui::Twips::width(&dialog), 4500 - 15);
  EXPECT_GE(ui::Twips::height(&dialog), 2100 - 15);
}

TEST_F(SharedDialogs, RenameRefusesAnotherOwnersObject) {
  request.RequestOwner = "HR";
  request.RequestName = "EMPLOYEES";
  frmRename dialog(request);
  dialog.txtNewName->setText("X");
  dialog.cmdOK_Click();
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, QStringLiteral("확인작업"));
  EXPECT_EQ(boxes_.last().icon(), ui::vbExclamation);
  EXPECT_EQ(boxes_.last().prompt, QStringLiteral("Rename 은 Owner만 할수 있습니다!"));
  EXPECT_EQ(RenameStatement("EMP", "EMP2"), "RENAME EMP TO EMP2");
  EXPECT_EQ(RenameStatement("tab one", "T"), "RENAME \"tab one\" TO T");
  // The new name is one identifier or nothing runs.
  EXPECT_EQ(RenameStatement("EMP", "\"e m;p\""), "RENAME EMP TO \"e m;p\"");
  EXPECT_THROW(RenameStatement("EMP", "X;\r\nDROP TABLE DEPT"), RuntimeError);
}

TEST_F(SharedDialogs, RenameRunsOnTheMainConnection) {
  MainConnection->Execute("CREATE TABLE RN_PROBE (N NUMBER)");
  MainConnection->Execute("RENAME RN_PROBE TO RN_PROBE2");
  request.RequestName = "EMP_COPY";
  {
    frmRename dialog(request);
    dialog.txtNewName->setText("EMP_NEW");
    dialog.cmdOK_Click();
    EXPECT_EQ(boxes_.count(), 0);
    EXPECT_TRUE(tableExists("EMP_NEW"));
    EXPECT_FALSE(tableExists("EMP_COPY"));
  }
  request.RequestName = "tab one";  // not a plain name: RENAME must quote it
  {
    frmRename dialog(request);
    dialog.txtNewName->setText("TAB_ONE");
    dialog.cmdOK_Click();
    EXPECT_EQ(boxes_.count(), 0);
    EXPECT_TRUE(tableExists("TAB_ONE"));
  }
  request.RequestName = "EMP_NEW";
  frmRename dialog(request);
  dialog.txtNewName->setText("TAB_ONE");  // in use
  dialog.cmdOK_Click();
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, QStringLiteral("작업오류"));
  EXPECT_TRUE(boxes_.last().prompt.startsWith("ORA-")) << boxes_.last().prompt.toStdString();
}

TEST_F(SharedDialogs, PropertySheetListsTheFirstRow) {
  EXPECT_EQ(PropertyName("CAN_UNDROP"), "Can Undrop");
  frmProperty* sheet = frmProperty::Instance();
  EXPECT_EQ(sheet, frmProperty::Instance());
  sheet->gsubSelectProperty("SELECT 'EMP' AS OBJECT_NAME, 'YES' AS CAN_UNDROP, NULL AS NOTHING_HERE FROM DUAL");
  ASSERT_EQ(sheet->fg->rows(), 4);
  EXPECT_EQ(sheet->fg->textMatrix(1, 1), "Object Name");
  EXPECT_EQ(sheet->fg->textMatrix(1, 2), "EMP");
  EXPECT_EQ(sheet->fg->textMatrix(2, 1), "Can Undrop");
  EXPECT_EQ(sheet->fg->textMatrix(3, 2), "");
  sheet->gsubSelectProperty("SELECT 1 AS A FROM DUAL WHERE 1 = 0");
  EXPECT_EQ(sheet->fg->rows(), 4);  // no row: the grid stays
  sheet->gsubSelectProperty("SELECT NOPE FROM DUAL");
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, QStringLiteral("작업오류"));
  delete sheet;
}

}  // namespace
}  // namespace tarvik::core
