#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

using namespace tarvik::ado;

namespace {
QString storeString(const QString& path) {
  return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security info=False;jet oledb:database password=tundra7352")
      .arg(path);
}
}  // namespace

TEST(JetProvider, RunsSqliteSqlWithPositionalParameters) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("oracle"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE Logon (UserName TEXT(30), Password TEXT, DataSource TEXT, LastConnected DATETIME, N INTEGER)",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);

  Connection c;
  c.Open(storeString(path));
  EXPECT_EQ(c.State(), adStateOpen);
  Command cmd;
  cmd.setActiveConnection(c);
  cmd.setCommandText(QStringLiteral("INSERT INTO Logon (UserName, Password, DataSource, N) VALUES (?, ?, ?, ?)"));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("u"), adVarChar, adParamInput, 255, QStringLiteral("scott")));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("p"), adVarChar, adParamInput, 255, QStringLiteral("ti'ger")));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("d"), adVarChar, adParamInput, 255, QString()));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("n"), adInteger, adParamInput, 0, 7));
  long affected = 0;
  cmd.Execute(&affected);
  EXPECT_EQ(affected, 1);

  c.BeginTrans();
  c.Execute(QStringLiteral("DELETE FROM Logon"));
  c.RollbackTrans();

  Recordset rs;
  rs.Open(QStringLiteral("SELECT UserName, Password, N, COUNT(*) AS Cnt FROM Logon"), c, adOpenStatic, adLockReadOnly);
  EXPECT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs.Fields(QStringLiteral("username")).Value().toString(), QStringLiteral("scott"));
  EXPECT_EQ(rs.Fields(QStringLiteral("Password")).Value().toString(), QStringLiteral("ti'ger"));
  EXPECT_EQ(rs.Fields(QStringLiteral("N")).Value(), QVariant(qlonglong(7)));
  EXPECT_EQ(rs.Fields(QStringLiteral("UserName")).Type(), adVarWChar);
  EXPECT_EQ(rs.Fields(QStringLiteral("UserName")).DefinedSize(), 30);
  EXPECT_EQ(rs.Fields(QStringLiteral("N")).Type(), adInteger);
  EXPECT_FALSE(rs.Updatable());
  c.Close();
}

TEST(JetProvider, MissingStoreAndBadSqlAreReported) {
  QTemporaryDir dir;
  Connection c;
  try {
    c.Open(storeString(dir.filePath(QStringLiteral("oracle"))));
    FAIL() << "opened a missing file";
  } catch (const AdoError& e) {
    EXPECT_TRUE(e.Description().startsWith(QLatin1String("Could not find file")));
  }
  EXPECT_EQ(c.Errors().Count(), 1);

  const QString path = dir.filePath(QStringLiteral("oracle"));
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  sqlite3_close(db);
  c.Open(storeString(path));
  EXPECT_THROW(c.Execute(QStringLiteral("SELECT * FROM Nothing")), AdoError);
  EXPECT_EQ(c.Errors().Count(), 1);
}

TEST(Providers, UnknownProviderIsRefused) {
  Connection c;
  EXPECT_THROW(c.Open(QStringLiteral("Provider=SQLOLEDB;Data Source=x")), AdoError);
  EXPECT_EQ(c.State(), adStateClosed);
}
