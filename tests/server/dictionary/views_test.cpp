/*
 * Runs the dictionary views against a fresh in-memory SQLite database for each test. The fixture
 * builds the core tables, then the dictionary on top of them, and the tests read the views with
 * plain SQLite queries or look them up through the catalog and findView. Views are stored under a
 * single name with the owner inside it, such as "SYS.V_$VERSION", so the queries quote the whole
 * name.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "server/dictionary/dictionary.h"
#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/security/privileges.h"
#include "server/session/current.h"

using namespace tarvik::server;

namespace {

class DictionaryDb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    Catalog::createCoreTables(db_, "ORCL");
    dictionary::createDictionary(db_, "ORCL");
    // The call takes no database, so what it clears is not tied to db_ and must not carry over
    // from the previous test's database.
    security::invalidatePrivileges();
  }
  // sqlite3_close refuses a connection that still has open statements, so the tests keep their
  // Stmt objects local.
  void TearDown() override { sqlite3_close(db_); }

  // Returns the first column of each row as text, with NULL shown as "<null>" so that it differs
  // from an empty string.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    Stmt st(db_, sql);
    while (st.step()) out.push_back(st.isNull(0) ? "<null>" : st.getText(0));
    return out;
  }

  sqlite3* db_ = nullptr;
};

TEST_F(DictionaryDb, EveryViewRunsAndHasItsDeclaredColumns) {
  for (const auto& v : dictionary::allViews()) {
    SCOPED_TRACE(v.name);
    Stmt st(db_, "SELECT * FROM " + quoteIdent(v.sqliteName));
    // The counts must agree before the loop uses the declared index on the actual columns.
    ASSERT_EQ(sqlite3_column_count(st.raw()), static_cast<int>(v.columns.size()));
    for (size_t i = 0; i < v.columns.size(); ++i)
      EXPECT_EQ(sqlite3_column_name(st.raw(), static_cast<int>(i)), v.columns[i].name);
    // Preparing proves that the names resolve; running also brings out errors raised while rows
    // are computed.
    st.run();
  }
}

TEST_F(DictionaryDb, ViewsAreSysObjectsWithPublicSynonyms) {
  Catalog c(db_);
  auto view = c.findObject("SYS", "ALL_OBJECTS");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->type, "VIEW");
  EXPECT_TRUE(c.findObject("PUBLIC", "ALL_OBJECTS"));
  EXPECT_TRUE(c.findObject("SYS", "V_$VERSION"));
  EXPECT_TRUE(c.findObject("PUBLIC", "V$VERSION"));
  ASSERT_NE(dictionary::findView("V_$SESSION"), nullptr);
  // The same pointer is expected, so the view name and its public synonym lead to one definition.
  EXPECT_EQ(dictionary::findView("V_$SESSION"), dictionary::findView("V$SESSION"));
  EXPECT_EQ(dictionary::findView("V$SESSION")->access, dictionary::ViewAccess::Catalog);
  EXPECT_EQ(dictionary::findView("ALL_OBJECTS")->access, dictionary::ViewAccess::Public);
}

TEST_F(DictionaryDb, VersionBannerFirstRow) {
  auto rows = column("SELECT BANNER FROM \"SYS.V_$VERSION\"");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Production");
  EXPECT_EQ(column("SELECT NAME FROM \"SYS.V_$DATABASE\""), std::vector<std::string>{"ORCL"});
}

TEST_F(DictionaryDb, SessionPrivilegesFollowRoles) {
  SessionContext ctx;
  ctx.user = "SYSTEM";
  // The session views depend on the current session, so the scope has to outlive the queries
  // below.
  SessionContextScope scope(&ctx);
  auto roles = column("SELECT ROLE FROM \"SYS.SESSION_ROLES\" ORDER BY 1");
  EXPECT_EQ(roles, (std::vector<std::string>{"DBA", "EXECUTE_CATALOG_ROLE", "EXP_FULL_DATABASE",
                                             "IMP_FULL_DATABASE", "SELECT_CATALOG_ROLE"}));
  auto privs = column("SELECT PRIVILEGE FROM \"SYS.SESSION_PRIVS\" WHERE PRIVILEGE LIKE 'SELECT ANY%' ORDER BY 1");
  EXPECT_EQ(privs, (std::vector<std::string>{"SELECT ANY DICTIONARY", "SELECT ANY SEQUENCE", "SELECT ANY TABLE",
                                             "SELECT ANY TRANSACTION"}));
  auto p = security::privilegesOf(db_, "SYSTEM");
  EXPECT_TRUE(security::mayReadCatalog(*p));
}

TEST_F(DictionaryDb, TablespacesInOracleOrder) {
  // There is no ORDER BY: the order the view itself gives is what is tested.
  EXPECT_EQ(column("SELECT TABLESPACE_NAME FROM \"SYS.DBA_TABLESPACES\""),
            (std::vector<std::string>{"SYSTEM", "UNDOTBS1", "SYSAUX", "TEMP", "USERS"}));
}

}  // namespace
