// The layer against the demo database, as the tool meets it.
#include <gtest/gtest.h>

#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "support/demo_database.h"

using namespace tarvik::ado;

namespace {

QString scott(const QString& password = QStringLiteral("tiger"), const QString& alias = QStringLiteral("ORCL")) {
  return QStringLiteral("Provider=OraOLEDB.Oracle;Persist Security Info=True;User ID=scott;Password=%1;Data Source=%2")
      .arg(password, alias);
}

class Demo : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db_.isValid()) << db_.error().toStdString(); }
  // The demo script grows with the server; until SCOTT.EMP builds, the
  // tests that read it skip instead of failing.
  bool empReady() {
    try {
      Connection c;
      c.Open(scott());
      c.Execute(QStringLiteral("SELECT EMPNO FROM EMP WHERE ROWNUM = 1"));
      return true;
    } catch (const AdoError&) {
      return false;
    }
  }
  tarvik::test::DemoDatabase db_;
};

}  // namespace

TEST_F(Demo, LogonRightWrongAndUnknown) {
  Connection ok;
  ok.Open(scott());
  EXPECT_EQ(ok.State(), adStateOpen);

  struct Case {
    QString cs;
    long code;
    QString text;
  } cases[] = {
      {scott(QStringLiteral("lion")), 1017, QStringLiteral("ORA-01017: invalid username/password; logon denied")},
      {scott(QStringLiteral("tiger"), QStringLiteral("ATLANTIS")), 12154,
       QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified")},
  };
  for (const Case& c : cases) {
    Connection cn;
    try {
      cn.Open(c.cs);
      ADD_FAILURE() << c.cs.toStdString();
    } catch (const AdoError& e) {
      EXPECT_EQ(e.NativeError(), c.code);
      EXPECT_EQ(e.Description(), c.text);
    }
  }
  // An alias whose entry names no database.
  Connection nowhere;
  try {
    nowhere.Open(scott(QStringLiteral("tiger"), QStringLiteral("NOWHERE")));
    ADD_FAILURE() << "NOWHERE opened";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.NativeError(), 12514);
    EXPECT_TRUE(e.Description().startsWith(QLatin1String("ORA-12514: ")));
  }
}

TEST_F(Demo, EmpColumnsCarryAdoTypesAndSizes) {
  ASSERT_TRUE(empReady()) << "SCOTT.EMP is not in the demo database";
  Connection c;
  c.Open(scott());
  Recordset rs;
  rs.Open(QStringLiteral("SELECT * FROM EMP WHERE ROWNUM < 1"), c);
  struct Case {
    const char* name;
    DataTypeEnum type;
    long size;
  } cases[] = {{"EMPNO", adNumeric, -1}, {"ENAME", adVarChar, 10}, {"JOB", adVarChar, 9},   {"MGR", adNumeric, -1},
               {"HIREDATE", adDBTimeStamp, -1}, {"SAL", adNumeric, -1}, {"COMM", adNumeric, -1}, {"DEPTNO", adNumeric, -1}};
  ASSERT_EQ(rs.Fields().Count(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rs.Fields(i).Name(), QString::fromLatin1(cases[i].name));
    EXPECT_EQ(rs.Fields(i).Type(), cases[i].type) << cases[i].name;
    if (cases[i].size >= 0) {
      EXPECT_EQ(rs.Fields(i).DefinedSize(), cases[i].size) << cases[i].name;
    }
  }
  EXPECT_EQ(rs.Fields(QStringLiteral("SAL")).Precision(), 7);
  EXPECT_EQ(rs.Fields(QStringLiteral("SAL")).NumericScale(), 2);
}

TEST_F(Demo, WorksheetEditOfEmpIsSeenByAnotherSessionAfterCommit) {
  ASSERT_TRUE(empReady()) << "SCOTT.EMP is not in the demo database";
  Connection ws, main;
  ws.Open(scott());
  main.Open(scott());
  ws.BeginTrans();
  Recordset rs;
  rs.Open(QStringLiteral("SELECT EMPNO, ENAME, SAL FROM EMP WHERE EMPNO = 7369"), ws, adOpenKeyset, adLockBatchOptimistic);
  ASSERT_FALSE(rs.Eof());
  rs.Fields(QStringLiteral("SAL")) = QStringLiteral("1234.5");
  rs.UpdateBatch();
  auto sal = [](Connection& c) {
    Recordset r = c.Execute(QStringLiteral("SELECT SAL FROM EMP WHERE EMPNO = 7369"));
    return r.Fields(0).Text();
  };
  EXPECT_EQ(sal(ws), QStringLiteral("1234.5"));
  EXPECT_EQ(sal(main), QStringLiteral("800"));
  ws.CommitTrans();
  EXPECT_EQ(sal(main), QStringLiteral("1234.5"));
}

// A block whose OUT parameter receives a REF CURSOR gives that cursor's
// rows as the command's recordset.
TEST_F(Demo, RefCursorOutParameterReadsAsTheRecordset) {
  Connection c;
  c.Open(scott());
  Command cmd;
  cmd.setActiveConnection(c);
  cmd.setCommandText(QStringLiteral("begin SCOTT.EMP_PKG.LIST_DEPT(?, ?); end;"));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("P_DEPTNO"), adInteger, adParamInput, 0, 10));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("P_ROWS"), adVarChar, adParamOutput, 255));
  Recordset rs = cmd.Execute();
  QStringList names;
  for (; !rs.Eof(); rs.MoveNext()) names << rs.Fields(QStringLiteral("ENAME")).Text();
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("CLARK"), QStringLiteral("KING"), QStringLiteral("MILLER")}));
  EXPECT_FALSE(cmd.Parameters()[1].Value().isValid());
}
