#include <gtest/gtest.h>

#include <QFile>

#include <memory>

#include "core/globals.h"
#include "core/logon.h"
#include "editors/framework/editor_request.h"
#include "editors/program/frm_procedure.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "support/demo_database.h"
#include "support/program_folder.h"

namespace tarvik::editors {
namespace {

TEST(ProgramCreateLine, KindAndOwnerFollowTheCaseOfTheSource) {
  struct Case {
    const char* line;
    const char* type;
    const char* owner;
    const char* name;
    const char* created;
  };
  const Case cases[] = {
      {"package body payroll is\n", "PACKAGE BODY", "HR", "PAYROLL", "create or replace package body payroll is\n"},
      {"package body payroll is\n", "PACKAGE BODY", "SCOTT", "PAYROLL",
       "create or replace package body scott.payroll is\n"},
      {"Package Body Payroll Is\n", "PACKAGE BODY", "SCOTT", "PAYROLL",
       "Create or Replace Package Body Scott.Payroll Is\n"},
      {"PACKAGE BODY payroll IS\n", "PACKAGE BODY", "SCOTT", "PAYROLL",
       "CREATE OR REPLACE PACKAGE BODY scott.payroll IS\n"},
      {"procedure PayRoll is\n", "PROCEDURE", "SCOTT", "PAYROLL", "create or replace procedure SCOTT.PayRoll is\n"},
      {"PROCEDURE   PING  \n", "PROCEDURE", "HR", "PING", "CREATE OR REPLACE PROCEDURE PING\n"},
      // A source that names its owner gets it once.
      {"FUNCTION SCOTT.GET_SALARY RETURN NUMBER\n", "FUNCTION", "SCOTT", "GET_SALARY",
       "CREATE OR REPLACE FUNCTION SCOTT.GET_SALARY RETURN NUMBER\n"},
      {"function \"SCOTT\".get_salary\n", "FUNCTION", "SCOTT", "GET_SALARY",
       "create or replace function \"SCOTT\".get_salary\n"},
  };
  // HR is the logged-on user: its own units get no owner.
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramCreateLine(c.line, c.type, c.owner, c.name, QStringLiteral("HR")), c.created) << c.line;
  }
}

class ProgramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.isValid()) << db_.error().toStdString();
    core::ProgramFolder = folder_.path();
  }
  void TearDown() override {
    SetEditorWindowHost(nullptr);
    core::Disconnect();
  }

  test::DemoDatabase db_;
  test::TempProgramFolder folder_;
  ui::MsgBoxRecorder boxes_;
};

TEST_F(ProgramWindowTest, AProgramFileIsTakenAtLoadAndShownAtTheFirstActivation) {
  const QString path = folder_.filePath(QStringLiteral("ping.prc"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("create or replace procedure ping is\r\nbegin\r\n  null;\r\nend;\r\n");
  }
  core::RequestName.clear();
  core::OpenFilePath = path;
  core::OpenFileType = 2;
  frmProcedure window;
  EXPECT_EQ(core::OpenFilePath, "");
  EXPECT_EQ(core::OpenFileType, 0);
  EXPECT_EQ(window.FilePath(), path);
  EXPECT_EQ(window.FileType(), 2);
  window.setWindowTitle(QStringLiteral("Procedure - ping.prc"));
  window.Form_Activate();
  EXPECT_EQ(window.txtSource()->text(), "create or replace procedure ping is\r\nbegin\r\n  null;\r\nend;\r\n");
  EXPECT_FALSE(window.txtSource()->locked());
  EXPECT_EQ(window.windowTitle(), "Procedure - ping.prc") << "the opener's caption stays";
  EXPECT_EQ(boxes_.count(), 0);

  core::OpenFilePath = folder_.filePath(QStringLiteral("gone.prc"));
  frmProcedure missing;
  missing.Form_Activate();
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, "작업오류");
}

TEST_F(ProgramWindowTest, AStoredProgramOpensReadOnlyWithItsSource) {
  ASSERT_TRUE(core::LogOn(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("ORCL"),
                          core::MainConnection));
  RegisterProgramWindows();
  QWidget* shown = nullptr;
  SetEditorWindowHost([&](QWidget* w) { shown = w; });
  core::RequestDatabase = core::MainDatabaseName;
  core::RequestOwner = QStringLiteral("SCOTT");
  core::RequestType = QStringLiteral("FUNCTION");
  core::RequestName = QStringLiteral("GET_SALARY");
  OpenObjectEditor(QStringLiteral("edit"));
  std::unique_ptr<QWidget> owned(shown);
  auto* window = qobject_cast<frmProcedure*>(shown);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(core::RequestName, "") << "the load empties the request";
  EXPECT_EQ(window->ObjectOwner(), "SCOTT");
  EXPECT_FALSE(window->windowIcon().isNull()) << "the function picture";
  window->Form_Activate();
  EXPECT_EQ(window->windowTitle(), "FUNCTION : SCOTT.GET_SALARY");
  const QStringList lines = window->txtSource()->text().split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 6) << window->txtSource()->text().toStdString();
  EXPECT_TRUE(lines[0].startsWith("CREATE OR REPLACE FUNCTION SCOTT.GET_SALARY")) << lines[0].toStdString();
  EXPECT_TRUE(window->txtSource()->text().contains("RETURN V_SAL;"));
  EXPECT_FALSE(window->txtSource()->text().contains('\n' + QString('\n')));
  EXPECT_TRUE(window->txtSource()->locked());
  EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(ProgramWindowTest, ANewUnitShowsAnEmptyBox) {
  core::RequestType = QStringLiteral("PACKAGE");
  core::RequestMode = QStringLiteral("new");
  core::RequestName.clear();
  frmProcedure window;
  window.Form_Activate();
  EXPECT_EQ(window.windowTitle(), "PACKAGE : New");
  EXPECT_EQ(window.txtSource()->text(), "");
  EXPECT_FALSE(window.txtSource()->locked());
}

}  // namespace
}  // namespace tarvik::editors
