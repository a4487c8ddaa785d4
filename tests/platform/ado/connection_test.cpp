#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <thread>

#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "client_home.h"

using namespace tarvik::ado;
using tarvik::test::kScott;

namespace {

class AdoServer : public ::testing::Test {
 protected:
  void SetUp() override { tarvik::test::sharedHome(); }

  static Connection open(const QString& cs = QString::fromLatin1(kScott)) {
    Connection c;
    c.setConnectionTimeout(10);
    c.Open(cs);
    return c;
  }

  static QString scalar(Connection& c, const QString& sql) {
    Recordset rs = c.Execute(sql);
    return rs.Eof() ? QStringLiteral("<none>") : rs.Fields(0).Text();
  }
};

}  // namespace

TEST_F(AdoServer, LogonFailuresCarryOraclesExactTexts) {
  struct Case {
    const char* connectionString;
    long code;
    const char* text;
  } cases[] = {
      {"Provider=OraOLEDB.Oracle;Data Source=CLIENTDB;User ID=scott;Password=wrong", 1017,
       "ORA-01017: invalid username/password; logon denied"},
      {"Provider=MSDAORA.1;Data Source=CLIENTDB;User ID=nobody;Password=tiger", 1017,
       "ORA-01017: invalid username/password; logon denied"},
      {"Provider=OraOLEDB.Oracle;Data Source=NOSUCHALIAS;User ID=scott;Password=tiger", 12154,
       "ORA-12154: TNS:could not resolve the connect identifier specified"},
  };
  for (const Case& c : cases) {
    Connection cn;
    try {
      cn.Open(QString::fromLatin1(c.connectionString));
      ADD_FAILURE() << "logon succeeded: " << c.connectionString;
    } catch (const AdoError& e) {
      EXPECT_EQ(e.Description(), QString::fromLatin1(c.text));
      EXPECT_EQ(e.NativeError(), c.code);
      ASSERT_EQ(cn.Errors().Count(), 1);
      EXPECT_EQ(cn.Errors()[0].Description(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(cn.State(), adStateClosed);
  }
}

TEST_F(AdoServer, LogonWithEitherProviderAndAnyPasswordCase) {
  for (const char* cs : {"Provider=OraOLEDB.Oracle;Data Source=CLIENTDB;User ID=scott;Password=TIGER",
                         "Provider=MSDAORA.1;Persist Security Info=True;User ID=SCOTT;Password=tiger;Data Source=clientdb"}) {
    Connection c = open(QString::fromLatin1(cs));
    EXPECT_EQ(c.State(), adStateOpen);
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT USER FROM DUAL")), QStringLiteral("SCOTT"));
    c.Close();
    EXPECT_EQ(c.State(), adStateClosed);
  }
  // Credentials given apart from the string win over it.
  Connection c;
  c.Open(QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=CLIENTDB;User ID=x;Password=y"), QStringLiteral("scott"),
         QStringLiteral("tiger"));
  EXPECT_EQ(c.State(), adStateOpen);
}

TEST_F(AdoServer, ALogonInThePasswordsGracePeriodOpensWithItsWarningInErrors) {
  Connection sys = open(QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=CLIENTDB;User ID=sys;Password=change_on_install"));
  sys.Execute(QStringLiteral("CREATE PROFILE ADO_GRACE LIMIT PASSWORD_LIFE_TIME 1/86400 PASSWORD_GRACE_TIME 3"));
  sys.Execute(QStringLiteral("CREATE USER ADO_GRACE IDENTIFIED BY PW PROFILE ADO_GRACE"));
  sys.Execute(QStringLiteral("GRANT CREATE SESSION TO ADO_GRACE"));
  EXPECT_EQ(sys.Errors().Count(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  Connection c = open(QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=CLIENTDB;User ID=ado_grace;Password=pw"));
  EXPECT_EQ(c.State(), adStateOpen);
  ASSERT_EQ(c.Errors().Count(), 1);
  EXPECT_EQ(c.Errors()[0].Description(), QStringLiteral("ORA-28002: the password will expire within 3 days"));
  EXPECT_EQ(c.Errors()[0].NativeError(), 28002);
  EXPECT_EQ(scalar(c, QStringLiteral("SELECT USER FROM DUAL")), QStringLiteral("ADO_GRACE"));
}

TEST_F(AdoServer, ParametersBindByPositionWhateverTheirNames) {
  Connection c = open();
  Command cmd;
  cmd.setActiveConnection(c);
  cmd.setCommandType(adCmdText);
  cmd.setCommandText(QStringLiteral("SELECT DNAME FROM DEPT WHERE DEPTNO = :P_DEPTNO AND LOC = ? AND 1 = :P_ALL"));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("FIRST"), adVarChar, adParamInput, 255, QStringLiteral("20")));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("P_LOC"), adVarChar, adParamInput, 255, QStringLiteral("DALLAS")));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("P_ALL"), adInteger, adParamInput, 0, 1));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("UNUSED"), adVarChar, adParamInput, 255, QStringLiteral("x")));
  {
    Recordset rs = cmd.Execute();
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(QStringLiteral("dname")).Value().toString(), QStringLiteral("RESEARCH"));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
  }
  // Removed by name and appended again: the order, not the name, decides.
  cmd.Parameters().Delete(QStringLiteral("first"));
  cmd.Parameters().Delete(QStringLiteral("P_LOC"));
  cmd.Parameters().Delete(QStringLiteral("P_ALL"));
  cmd.Parameters().Delete(QStringLiteral("UNUSED"));
  cmd.setCommandText(QStringLiteral("SELECT COUNT(*) FROM DEPT WHERE DEPTNO > :A OR DNAME = :A"));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("Z"), adInteger, adParamInput, 0, 15));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("Y"), adVarChar, adParamInput, 255, QStringLiteral("ACCOUNTING")));
  Recordset rs = cmd.Execute();
  EXPECT_EQ(rs.Fields(0).Text(), QStringLiteral("4"));
  EXPECT_THROW(cmd.Parameters().Delete(QStringLiteral("NOPE")), AdoError);
}

TEST_F(AdoServer, ValuesNeverEnterTheStatementText) {
  Connection c = open();
  Command cmd;
  cmd.setActiveConnection(c);
  cmd.setCommandText(QStringLiteral("SELECT COUNT(*) FROM DEPT WHERE DNAME = :P_NAME"));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("P_NAME"), adVarChar, adParamInput, 255,
                                              QStringLiteral("x' OR 'a' = 'a")));
  Recordset rs = cmd.Execute();
  EXPECT_EQ(rs.Fields(0).Text(), QStringLiteral("0"));
}

TEST_F(AdoServer, FieldTypeCodesAndSizesFollowTheColumns) {
  Connection c = open();
  Recordset rs;
  rs.Open(QStringLiteral("SELECT ID, V, NV, C, NC, N, NP, F, D, TS, R, CL, BL, V || C AS VC, COUNT_ONE FROM KINDS, "
                         "(SELECT 1 AS COUNT_ONE FROM DUAL) WHERE ROWNUM < 1"),
          c);
  struct Case {
    const char* name;
    DataTypeEnum type;
    long size;  // -1: not checked
  } cases[] = {
      {"ID", adNumeric, -1},  {"V", adVarChar, 120},   {"NV", adVarWChar, 30}, {"C", adChar, 3},
      {"NC", adWChar, 2},     {"N", adNumeric, -1},    {"NP", adNumeric, -1},  {"F", adNumeric, -1},
      {"D", adDBTimeStamp, -1}, {"TS", adDBTimeStamp, -1}, {"R", adVarBinary, 16}, {"CL", adLongVarChar, -1},
      {"BL", adLongVarBinary, -1}, {"VC", adVarChar, 123}, {"COUNT_ONE", adNumeric, -1},
  };
  ASSERT_EQ(rs.Fields().Count(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < rs.Fields().Count(); ++i) {
    const Case& k = cases[i];
    Field& f = rs.Fields(i);
    EXPECT_EQ(f.Name(), QString::fromLatin1(k.name));
    EXPECT_EQ(f.Type(), k.type) << k.name;
    if (k.size >= 0) {
      EXPECT_EQ(f.DefinedSize(), k.size) << k.name;
    }
  }
  EXPECT_EQ(rs.Fields(QStringLiteral("NP")).Precision(), 7);
  EXPECT_EQ(rs.Fields(QStringLiteral("NP")).NumericScale(), 2);
  EXPECT_TRUE(rs.Eof());
  EXPECT_TRUE(rs.Bof());
  EXPECT_THROW(rs.Fields(QStringLiteral("MISSING")), AdoError);
}

TEST_F(AdoServer, ValuesAndNullsReadBackInTheirFixedForms) {
  Connection c = open();
  Recordset rs = c.Execute(QStringLiteral("SELECT N, NP, D, V, CL FROM KINDS WHERE ID = 1"));
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(rs.Fields(QStringLiteral("N")).Text(), QStringLiteral("0.5"));
  EXPECT_EQ(rs.Fields(QStringLiteral("NP")).Value().toDouble(), 12345.67);
  EXPECT_EQ(rs.Fields(QStringLiteral("D")).Text(), QStringLiteral("2026-12-12 05:00:00"));
  EXPECT_EQ(rs.Fields(QStringLiteral("V")).ActualSize(), 3);
  EXPECT_TRUE(rs.Fields(QStringLiteral("CL")).IsNull());
  EXPECT_EQ(rs.Fields(QStringLiteral("CL")).Text(), QString());
}

TEST_F(AdoServer, EveryStatementOpensAsARecordset) {
  Connection c = open();
  long affected = -1;
  Recordset ddl = c.Execute(QStringLiteral("CREATE TABLE EVERY_KIND (X NUMBER)"), &affected);
  EXPECT_EQ(ddl.Fields().Count(), 0);
  EXPECT_EQ(ddl.State(), adStateClosed);
  EXPECT_TRUE(ddl.Eof());

  Recordset dml;
  dml.Open(QStringLiteral("INSERT INTO EVERY_KIND SELECT DEPTNO FROM DEPT"), c, adOpenKeyset, adLockBatchOptimistic);
  EXPECT_EQ(dml.Fields().Count(), 0);
  EXPECT_EQ(dml.RecordsAffected(), 4);

  c.Execute(QStringLiteral("DELETE FROM EVERY_KIND WHERE X > 15"), &affected);
  EXPECT_EQ(affected, 3);
  c.Execute(QStringLiteral("DROP TABLE EVERY_KIND"));
}

TEST_F(AdoServer, ServerErrorsAreRaisedAndKeptUntilCleared) {
  Connection c = open();
  try {
    c.Execute(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    FAIL() << "no error";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.Description(), QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(e.Number(), adErrErrorsInCommand);
  }
  ASSERT_EQ(c.Errors().Count(), 1);
  EXPECT_EQ(c.Errors()[0].NativeError(), 942);
  c.Errors().Clear();
  EXPECT_EQ(c.Errors().Count(), 0);
  // The connection stays usable.
  EXPECT_EQ(scalar(c, QStringLiteral("SELECT 1 FROM DUAL")), QStringLiteral("1"));
}

TEST_F(AdoServer, RolledBackTransactionLeavesNothing) {
  Connection c = open();
  Connection other = open();
  c.BeginTrans();
  long affected = 0;
  c.Execute(QStringLiteral("INSERT INTO DEPT (DEPTNO, DNAME) VALUES (91, 'TEMP')"), &affected);
  EXPECT_EQ(affected, 1);
  EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM DEPT WHERE DEPTNO = 91")), QStringLiteral("1"));
  EXPECT_EQ(scalar(other, QStringLiteral("SELECT COUNT(*) FROM DEPT WHERE DEPTNO = 91")), QStringLiteral("0"));
  c.RollbackTrans();
  EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM DEPT WHERE DEPTNO = 91")), QStringLiteral("0"));
  EXPECT_THROW(c.CommitTrans(), AdoError);  // none active
}

TEST_F(AdoServer, StaticRecordsetCountsAndRereads) {
  Connection c = open();
  Recordset rs;
  rs.setCursorLocation(adUseClient);
  rs.Open(QStringLiteral("SELECT DEPTNO FROM DEPT ORDER BY DEPTNO"), c, adOpenStatic, adLockOptimistic);
  EXPECT_EQ(rs.RecordCount(), 4);
  rs.MoveLast();
  EXPECT_EQ(rs.Fields(0).Text(), QStringLiteral("40"));
  rs.MoveFirst();
  EXPECT_EQ(rs.Fields(0).Text(), QStringLiteral("10"));

  Recordset fwd = c.Execute(QStringLiteral("SELECT DEPTNO FROM DEPT ORDER BY DEPTNO"));
  EXPECT_EQ(fwd.RecordCount(), -1);
  fwd.MoveNext();
  EXPECT_THROW(fwd.MoveFirst(), AdoError);
}

TEST_F(AdoServer, AsyncExecutionKeepsEventsFlowing) {
  Connection c = open();
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  Recordset rs;
  rs.Open(QStringLiteral("SELECT COUNT(*) FROM DEPT a, DEPT b, DEPT c"), c, adOpenForwardOnly, adLockReadOnly, adAsyncExecute);
  EXPECT_TRUE(fired);
  EXPECT_EQ(rs.Fields(0).Text(), QStringLiteral("64"));
}
