#include <gtest/gtest.h>

#include "core/frmconnect.h"
#include "core/globals.h"
#include "core/localstore.h"
#include "core/logon.h"
#include "core/mainhooks.h"
#include "core/picklists.h"
#include "core/runtime_error.h"
#include "platform/ado/connection.h"
#include "platform/ui/message_box.h"
#include "support/demo_database.h"
#include "support/program_folder.h"
#include "server_ready.h"

namespace tarvik::core {
namespace {

TEST(OracleVersion, ReadFromTheBannersRelease) {
  const std::pair<const char*, double> cases[] = {
      {"Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Prod", 10.2},
      {"Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production", 9.2},
      {"Oracle Database 11g Release 11.1.0.6.0 - Production", 11.1},
      {"", 0},
  };
  for (const auto& [banner, version] : cases) EXPECT_DOUBLE_EQ(ParseOracleVersion(banner), version) << banner;
  for (const char* bad : {"Oracle Database 10g", "Release 10.2", "Release 10.2.0.1.0"}) {
    EXPECT_THROW(ParseOracleVersion(bad), RuntimeError) << bad;
  }
}

TEST(LogonText, UserPasswordAtAliasForms) {
  struct Case {
    const char* box;
    const char* user;
    const char* password;
    const char* alias;
  };
  const Case cases[] = {
      {"scott", "scott", "", ""},
      {"scott/tiger", "scott", "tiger", ""},
      {"scott/tiger@orcl", "scott", "tiger", "orcl"},
      {"scott@orcl", "scott@orcl", "", ""},
      {"scott/ti@ger@orcl", "scott", "ti", "ger@orcl"},
  };
  for (const Case& c : cases) {
    const LogonText logon = ParseLogonText(c.box);
    EXPECT_EQ(logon.UserName, c.user) << c.box;
    EXPECT_EQ(logon.Password, c.password) << c.box;
    EXPECT_EQ(logon.DataSource, c.alias) << c.box;
  }
}

TEST(TnsNames, AliasesAsTheDialogListsThem) {
  const QString text = QStringLiteral(
      "# comment = here\r\n"
      "ORCL =\r\n"
      "  (DESCRIPTION =\r\n"
      "    (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1521))\r\n"
      "  )\r\n"
      "ORCL.WORLD=(DESCRIPTION=(ADDRESS=(HOST=h)))\r\n"
      "\r\n"
      "SALES\r\n"
      "= (DESCRIPTION = (ADDRESS = (HOST = h)))\r\n"
      "IFILE = other.ora\r\n"
      "\t(CONNECT_DATA = x)\r\n"
      "LAST = (DESCRIPTION=)");
  EXPECT_EQ(ParseTnsNames(text), QStringList({"ORCL ", "ORCL.WORLD", "SALES", "IFILE ", "\t(CONNECT_DATA "}));
}

class LogonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.isValid()) << db_.error().toStdString();
    ProgramFolder = folder_.path();
    mainWindowHooks().SetCaption = [this](const QString& caption) { caption_ = caption; };
  }
  void TearDown() override {
    Disconnect();
    mainWindowHooks().SetCaption = nullptr;
    CurrentUser.clear();
    CurrentPassword.clear();
    CurrentDataSource.clear();
  }

  test::DemoDatabase db_;
  test::TempProgramFolder folder_;
  ui::MsgBoxRecorder boxes_;
  QString caption_;
};

TEST_F(LogonTest, RightLogonFillsTheSessionGlobals) {
  REQUIRE_SERVER_ANSWERS("SELECT BANNER FROM V$VERSION");
  ASSERT_TRUE(LogOn("scott", "tiger", "orcl", MainConnection)) << boxes_.calls().front().prompt.toStdString();
  EXPECT_EQ(boxes_.count(), 0);
  EXPECT_EQ(CurrentUser, "SCOTT");
  EXPECT_EQ(CurrentPassword, "TIGER");
  EXPECT_EQ(CurrentDataSource, "ORCL");
  EXPECT_EQ(MainDatabaseName, "Orcl(local)");
  EXPECT_DOUBLE_EQ(OracleVersion, 10.2);
  EXPECT_GT(SessionAudsid, 0);
  EXPECT_EQ(caption_, "Tarvik (SCOTT@ORCL)");
  EXPECT_EQ(MainConnection->ConnectionString(),
            "Provider=OraOLEDB.Oracle;User ID=scott;Password=tiger;Data Source=orcl;Persist Security Info=True");
  QueryTable history;
  ASSERT_EQ(LoadLogonHistory(history), 1);
  EXPECT_EQ(history[1][1], "scott");  // stored as typed
  EXPECT_EQ(history[1][3], "orcl");
}

TEST_F(LogonTest, WrongPasswordShowsTheProvidersMessageAndKeepsTheOldGlobals) {
  ASSERT_TRUE(LogOn("SCOTT", "TIGER", "ORCL", MainConnection));
  boxes_.clear();
  EXPECT_FALSE(LogOn("SCOTT", "WRONG", "ORCL", MainConnection));
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().title, QStringLiteral("작업오류"));
  EXPECT_EQ(boxes_.last().prompt, "ORA-01017: invalid username/password; logon denied");
  EXPECT_EQ(CurrentUser, "SCOTT");
  ASSERT_TRUE(MainConnection);  // a new connection that is not open
  EXPECT_EQ(MainConnection->State(), ado::adStateClosed);
}

TEST_F(LogonTest, UnknownAliasFails) {
  EXPECT_FALSE(LogOn("SCOTT", "TIGER", "NOSUCH", MainConnection));
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_TRUE(boxes_.last().prompt.startsWith("ORA-12154")) << boxes_.last().prompt.toStdString();
  EXPECT_TRUE(CurrentUser.isEmpty());
}

TEST_F(LogonTest, AliasWithTheBlankTheListKeepsResolves) {
  // The Database list offers "ORCL " as tnsnames.ora writes it.
  REQUIRE_SERVER_ANSWERS("SELECT BANNER FROM V$VERSION");
  ASSERT_TRUE(LogOn("SCOTT", "TIGER", "ORCL ", MainConnection));
  EXPECT_EQ(CurrentDataSource, "ORCL ");
  EXPECT_EQ(caption_, "Tarvik (SCOTT@ORCL )");
}

TEST_F(LogonTest, EmptyDataSourceGoesIntoTheCaptionUnchanged) {
  // With no alias there is no database to reach; the caption is only set on success.
  EXPECT_EQ([] {
    CurrentUser = "SCOTT";
    CurrentDataSource = "";
    return MainCaption();
  }(), "Tarvik (SCOTT@)");
}

TEST_F(LogonTest, ObjectsViewFollowsTheProbe) {
  ASSERT_TRUE(LogOn("SCOTT", "TIGER", "ORCL", MainConnection));
  REQUIRE_SERVER_ANSWERS("SELECT 1 FROM ALL_OBJECTS WHERE ROWNUM = 1");
  boxes_.clear();
  EXPECT_EQ(ObjectsViewName, "ALL_OBJECTS");
  EXPECT_FALSE(CanSelectFrom("DBA_OBJECTS", false));
  EXPECT_EQ(boxes_.count(), 0);
  EXPECT_FALSE(CanSelectFrom("DBA_OBJECTS", true));
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().prompt, QStringLiteral("DBA_OBJECTS 대한 조회 권한이 없습니다 !") + QString(10, ' '));
  EXPECT_EQ(boxes_.last().icon(), ui::vbExclamation);
  EXPECT_EQ(boxes_.last().title, "Tarvik");

  ASSERT_TRUE(LogOn("SYSTEM", "MANAGER", "ORCL", MainConnection));
  EXPECT_EQ(ObjectsViewName, "DBA_OBJECTS");
}

TEST_F(LogonTest, SessionPrivilegeProbe) {
  ASSERT_TRUE(LogOn("SCOTT", "TIGER", "ORCL", MainConnection));
  REQUIRE_SERVER_ANSWERS("SELECT 1 FROM SESSION_PRIVS");
  boxes_.clear();
  EXPECT_TRUE(HasSessionPrivilege("CREATE SESSION", false));
  EXPECT_FALSE(HasSessionPrivilege("CREATE USER", true));
  ASSERT_EQ(boxes_.count(), 1);
  EXPECT_EQ(boxes_.last().prompt, QStringLiteral("CREATE USER 권한이 없습니다 !") + QString(10, ' '));
  ASSERT_TRUE(LogOn("SYSTEM", "MANAGER", "ORCL", MainConnection));
  EXPECT_TRUE(HasSessionPrivilege("CREATE USER", false));
}

}  // namespace
}  // namespace tarvik::core
