// ALL_OBJECTS read the way the browser and the object lists read it: one
// owner's objects of one type, and the TIMESTAMP text beside LAST_DDL_TIME.

#include <gtest/gtest.h>

#include <regex>

#include "server/api.h"
#include "server/test_home.h"

using namespace tarvik;

namespace {

// Checks what the object and index-column views report for a small schema built afresh before each
// test. An administrator session creates the user ANN, whose own session then makes tables, a
// sequence and a view. The tests read these back through either session, as text rows with columns
// joined by a bar, and compare them with literal values or with each other.
class ObjectsView : public ::testing::Test {
 protected:
  void SetUp() override {
    sys_ = home_.sys();
    for (const char* sql : {"CREATE USER ANN IDENTIFIED BY ANN DEFAULT TABLESPACE USERS",
                            "GRANT CREATE SESSION, CREATE TABLE, CREATE SEQUENCE, CREATE VIEW TO ANN",
                            "ALTER USER ANN QUOTA UNLIMITED ON USERS"})
      sys_->execute(sql);
    ann_ = home_.logon("ANN", "ANN");
    // B is created before A, so insertion order cannot pass for name order. AB and BA would show
    // up among the tables if the type filter failed.
    for (const char* sql : {"CREATE TABLE B (ID NUMBER PRIMARY KEY)", "CREATE TABLE A (ID NUMBER)",
                            "CREATE SEQUENCE AB", "CREATE TABLE C (ID NUMBER)", "CREATE VIEW BA AS SELECT ID FROM A"})
      ann_->execute(sql);
  }

  // Declared before the sessions, so it is destroyed after them.
  test::TestHome home_;
  std::unique_ptr<server::Session> sys_;
  std::unique_ptr<server::Session> ann_;
};

TEST_F(ObjectsView, OneTypeOfOneOwnerInNameOrder) {
  struct Case {
    const char* type;
    std::vector<std::string> names;
  };
  // INDEX expects no names because the unnamed primary key's index has a SYS name, which the query
  // filters out; the unfiltered count below finds it.
  for (const Case& c : {Case{"TABLE", {"A", "B", "C"}}, Case{"SEQUENCE", {"AB"}}, Case{"VIEW", {"BA"}},
                        Case{"INDEX", {}}, Case{"SYNONYM", {}}}) {
    SCOPED_TRACE(c.type);
    std::vector<server::Param> params{{"P_OWNER", server::Value::text("ANN")},
                                      {"P_TYPE", server::Value::text(c.type)}};
    auto names = test::rows(*sys_,
                            "SELECT OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = :P_OWNER AND OBJECT_TYPE = :P_TYPE "
                            "AND OBJECT_NAME NOT LIKE 'SYS%' AND SUBOBJECT_NAME IS NULL ORDER BY 1",
                            params);
    EXPECT_EQ(names, c.names);
  }
  // The primary key's index is an object of the owner too.
  EXPECT_EQ(test::rows(*ann_, "SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_TYPE = 'INDEX'"),
            std::vector<std::string>{"1"});
}

TEST_F(ObjectsView, TimestampIsTheLastDdlTimeAsText) {
  ann_->execute("ALTER TABLE A ADD (NAME VARCHAR2(10))");
  auto rows = test::rows(*ann_,
                         "SELECT OBJECT_NAME, TIMESTAMP, TO_CHAR(LAST_DDL_TIME, 'YYYY-MM-DD:HH24:MI:SS') "
                         "FROM USER_OBJECTS WHERE OBJECT_NAME IN ('A', 'AB', 'BA') ORDER BY 1");
  // An empty result would otherwise pass the loop unchecked.
  ASSERT_EQ(rows.size(), 3u);
  // The last group accepts anything, so a differing date fails in the comparison with both values
  // shown.
  const std::regex form(R"(([A-Z]+)\|(\d{4}-\d\d-\d\d:\d\d:\d\d:\d\d)\|(.*))");
  for (const auto& r : rows) {
    SCOPED_TRACE(r);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r, m, form));
    EXPECT_EQ(m[2].str(), m[3].str());
  }
}

TEST_F(ObjectsView, IndexColumnsCarryTheLengthsOfTheirColumns) {
  ann_->execute("CREATE TABLE D (CODE VARCHAR2(10), NOTE NVARCHAR2(20), N NUMBER(5))");
  ann_->execute("CREATE INDEX D_IX ON D (CODE, NOTE, N)");
  // NOTE's 20 characters take two bytes each, giving 40; N reports 22 despite its precision of 5,
  // and no character length.
  EXPECT_EQ(test::rows(*ann_, "SELECT COLUMN_NAME, COLUMN_LENGTH, CHAR_LENGTH FROM ALL_IND_COLUMNS "
                              "WHERE INDEX_OWNER = 'ANN' AND INDEX_NAME = 'D_IX' ORDER BY COLUMN_POSITION"),
            (std::vector<std::string>{"CODE|10|10", "NOTE|40|20", "N|22|0"}));
}

}  // namespace
