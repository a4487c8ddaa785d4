#include <gtest/gtest.h>

#include "server/api.h"
#include "support/demo_database.h"

namespace tarvik::test {
namespace {

std::string scalar(server::Session& session, const std::string& sql) {
  auto cursor = session.execute(sql);
  std::vector<server::Value> row;
  return cursor->fetch(row) ? row[0].raw() : std::string();
}

TEST(DemoDatabaseFixture, EachFixtureStartsFromAFreshCopy) {
  {
    DemoDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    EXPECT_EQ(qgetenv("ORACLE_HOME"), db.oracleHome().toUtf8());
    auto session = server::logon("ORCL", "SCOTT", "TIGER");
    session->execute("CREATE TABLE FIXTURE_MARK (N NUMBER)");
    EXPECT_EQ(scalar(*session, "SELECT COUNT(*) FROM FIXTURE_MARK"), "0");
    session->close();
  }
  DemoDatabase db;
  ASSERT_TRUE(db.isValid());
  auto session = server::logon("ORCL", "SCOTT", "TIGER");
  EXPECT_THROW(scalar(*session, "SELECT COUNT(*) FROM FIXTURE_MARK"), server::OraError);
}

}  // namespace
}  // namespace tarvik::test
