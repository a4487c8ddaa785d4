/*
 * Tests how a connect name leads to a database: the name is looked up in tnsnames.ora under the
 * Oracle home, and the first logon builds the database from its creation script. The fixture
 * writes a fresh home for each of its tests and points the server at it, so no test finds a
 * database that another built. The splitter test needs no home, as it hands script text straight
 * to the function.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/api.h"
#include "server/engine/instance.h"
#include "server/test_home.h"

using namespace tarvik;
namespace fs = std::filesystem;

namespace {

class OracleHome : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::path(dir.path().toStdString()) / "oracle_home";
    fs::create_directories(home / "network" / "admin");
    fs::create_directories(home.parent_path() / "scripts");
    // Each unnamed stream closes at the end of its statement, so both files are complete on disk
    // before setOracleHome runs.
    std::ofstream(home / "network" / "admin" / "tnsnames.ora")
        << "# demo home\n"
        << "SCRIPTED.WORLD, SCRIPTED =\n  (DESCRIPTION =\n    (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1521))\n"
        << "    (CONNECT_DATA = (SERVER = DEDICATED)(SERVICE_NAME = scripted)))\n"
        << "BYSID = (DESCRIPTION = (CONNECT_DATA = (SID = OTHER)))\n"
        << "NOWHERE = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = NOWHERE)))\n";
    // The SELECT fails between the inserts and the COMMIT, so the rows are there later only if the
    // build goes on after an error.
    std::ofstream(home.parent_path() / "scripts" / "scripted.sql")
        << "-- a creation script\n"
        << "CREATE USER APP IDENTIFIED BY secret QUOTA UNLIMITED ON SYSTEM;\n"
        << "GRANT CREATE SESSION, CREATE TABLE TO APP;\n"
        << "CONNECT APP/secret\n"
        << "CREATE TABLE NOTES (ID NUMBER,\n  TXT VARCHAR2(20));\n"
        << "INSERT INTO NOTES VALUES (1, 'first; not the end');\n"
        << "INSERT INTO NOTES VALUES (2, 'second');\n"
        << "SELECT * FROM NO_SUCH_TABLE;\n"
        << "COMMIT;\n";
    server::setOracleHome(home.string());
  }
  // Removes the whole folder when the fixture is destroyed, after the sessions local to the test
  // body are gone.
  QTemporaryDir dir;
  fs::path home;
};

// Gives 0 when nothing is thrown; an exception other than OraError passes through and fails the
// test.
int codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const server::OraError& e) {
    return e.code();
  }
  return 0;
}

TEST_F(OracleHome, AliasesResolveThroughTnsnames) {
  EXPECT_EQ(server::resolveAlias("scripted"), "SCRIPTED");
  EXPECT_EQ(server::resolveAlias("SCRIPTED.WORLD"), "SCRIPTED");
  EXPECT_EQ(server::resolveAlias("bysid"), "OTHER");
  EXPECT_EQ(codeOf([] { server::resolveAlias("UNKNOWN"); }), 12154);
  // NOWHERE has an entry but no script, so it gets past the 12154 of an unknown alias and fails
  // later.
  EXPECT_EQ(codeOf([] { server::logon("NOWHERE", "SYS", "x"); }), 12514);
}

TEST_F(OracleHome, BuildsADatabaseFromItsScriptAtFirstLogon) {
  auto s = server::logon("SCRIPTED", "app", "SECRET");
  EXPECT_EQ(test::rows(*s, "SELECT ID, TXT FROM NOTES ORDER BY ID"),
            (std::vector<std::string>{"1|first; not the end", "2|second"}));
  EXPECT_EQ(test::one(*s, "SELECT sys_context('USERENV', 'DB_NAME') FROM DUAL"), "SCRIPTED");
  fs::path folder = home / "oradata" / "SCRIPTED";
  EXPECT_TRUE(fs::exists(folder / "scripted.dbf"));
  std::ifstream log(folder / "create.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("ORA-00942"), std::string::npos);
  // the log quotes the script's statements: only its owner reads it
  EXPECT_EQ(fs::status(folder / "create.log").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // a second logon opens what the first built
  auto again = server::logon("scripted", "APP", "secret");
  // Had the two inserts run again on the same file, this would be 4.
  EXPECT_EQ(test::one(*again, "SELECT count(*) FROM NOTES"), "2");
}

TEST(CreationScript, SplitsStatementsAndUnits) {
  auto parts = server::splitScript(
      "-- header\nREM note\nSET ECHO ON\nCREATE TABLE T (A NUMBER);\n\nINSERT INTO T\n  VALUES (1);\n"
      "CREATE OR REPLACE PROCEDURE P IS\nBEGIN\n  NULL;\nEND;\n/\nCONNECT SCOTT/TIGER\n"
      "BEGIN\n  P;\nEND;\n/\nSELECT 'a;' FROM DUAL;\n");
  ASSERT_EQ(parts.size(), 6u);
  EXPECT_EQ(parts[0], "CREATE TABLE T (A NUMBER)");
  EXPECT_EQ(parts[1], "INSERT INTO T\n  VALUES (1)");
  // A unit ends at the slash line and keeps its last semicolon, while plain SQL loses it.
  EXPECT_EQ(parts[2], "CREATE OR REPLACE PROCEDURE P IS\nBEGIN\n  NULL;\nEND;");
  EXPECT_EQ(parts[3], "CONNECT SCOTT/TIGER");
  EXPECT_EQ(parts[4], "BEGIN\n  P;\nEND;");
  EXPECT_EQ(parts[5], "SELECT 'a;' FROM DUAL");
}

}  // namespace
