#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "server/engine/hooks.h"
#include "server/engine/instance.h"
#include "server/session/server_session.h"
#include "server/test_home.h"
#include "server/values/number.h"
#include "server/values/number_storage.h"

using namespace tarvik;
using test::bind;
using test::one;

namespace {

class Cursors : public ::testing::Test {
 protected:
  void SetUp() override {
    s = home.sys();
    s->execute("CREATE TABLE T (ID NUMBER, NAME VARCHAR2(10))");
    s->execute("INSERT INTO T VALUES (1, 'one')");
    s->execute("INSERT INTO T VALUES (2, 'two')");
  }
  test::TestHome home;
  std::unique_ptr<server::Session> s;
};

// A single-row INSERT's result names the row it wrote, autocommit or in a
// transaction, still after later statements ran; one of several rows names none.
TEST_F(Cursors, AnInsertNamesTheRowItWrote) {
  for (const bool autoCommit : {true, false}) {
    SCOPED_TRACE(autoCommit ? "autocommit" : "transaction");
    s->setAutoCommit(autoCommit);
    auto c = s->execute("INSERT INTO T VALUES (3, 'three')");
    s->execute("INSERT INTO T VALUES (4, 'four')");
    EXPECT_EQ(c->rowid(), one(*s, "SELECT ROWID FROM T WHERE ID = 3"));
    EXPECT_EQ(s->execute("INSERT INTO T SELECT ID + 10, NAME FROM T WHERE ID < 3")->rowid(), "");
    s->rollback();
    s->execute("DELETE FROM T WHERE ID > 2");
  }
}

// A view's INSERT that its trigger carries out names no row: not the row
// its trigger wrote, nor one an INSERT before it wrote.
TEST_F(Cursors, AnInsertIntoAViewNamesNoRow) {
  s->execute("CREATE VIEW V AS SELECT ID, NAME FROM T");
  s->execute("CREATE TRIGGER V_INS INSTEAD OF INSERT ON V FOR EACH ROW "
             "BEGIN INSERT INTO T VALUES (:NEW.ID, :NEW.NAME); END;");
  EXPECT_NE(s->execute("INSERT INTO T VALUES (3, 'three')")->rowid(), "");
  EXPECT_EQ(s->execute("INSERT INTO V VALUES (4, 'four')")->rowid(), "");
  EXPECT_EQ(one(*s, "SELECT NAME FROM T WHERE ID = 4"), "four");
}

TEST_F(Cursors, RowsOfOneTableCarryTheirRowidAndSource) {
  auto c = s->execute("SELECT NAME, ID * 2 DOUBLED FROM T ORDER BY ID");
  ASSERT_TRUE(c->source().has_value());
  EXPECT_EQ(c->source()->owner, "SYS");
  EXPECT_EQ(c->source()->table, "T");
  EXPECT_EQ(c->source()->baseColumns, (std::vector<std::string>{"NAME", ""}));
  std::vector<server::Value> row;
  ASSERT_TRUE(c->fetch(row));
  std::string rid = c->rowid();
  EXPECT_EQ(rid.size(), 18u);
  // a post by ROWID finds the row again
  std::vector<server::Param> p{bind(server::Value::text("uno")), bind(server::Value::text(rid))};
  EXPECT_EQ(s->execute("UPDATE T SET NAME = :1 WHERE ROWID = :2", p)->rowsAffected(), 1);
  EXPECT_EQ(one(*s, "SELECT NAME FROM T WHERE ID = 1"), "uno");
  EXPECT_EQ(one(*s, "SELECT ROWID FROM T WHERE ID = 1"), rid);
  // joins, groups and set operations are not updatable
  EXPECT_FALSE(s->execute("SELECT count(*) FROM T")->source().has_value());
  EXPECT_FALSE(s->execute("SELECT a.ID FROM T a, T b WHERE a.ID = b.ID")->source().has_value());
  EXPECT_FALSE(s->execute("SELECT ID FROM T UNION SELECT 3 FROM DUAL")->source().has_value());
}

TEST_F(Cursors, NonQueriesGiveAnEmptyResultWithTheirCount) {
  auto c = s->execute("UPDATE T SET NAME = NAME");
  EXPECT_EQ(c->kind(), server::StatementKind::Update);
  EXPECT_TRUE(c->columns().empty());
  EXPECT_EQ(c->rowsAffected(), 2);
  std::vector<server::Value> row;
  EXPECT_FALSE(c->fetch(row));
}

TEST_F(Cursors, ExplainPlanFillsThePlanTable) {
  s->execute("CREATE TABLE PLAN_TABLE (STATEMENT_ID VARCHAR2(30), TIMESTAMP DATE, ID NUMBER, PARENT_ID NUMBER, "
             "OPERATION VARCHAR2(30), OPTIONS VARCHAR2(255), OBJECT_OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30), "
             "OBJECT_TYPE VARCHAR2(30), OPTIMIZER VARCHAR2(255), COST NUMBER, CARDINALITY NUMBER, BYTES NUMBER, "
             "CPU_COST NUMBER, IO_COST NUMBER, DEPTH NUMBER, POSITION NUMBER)");
  s->execute("EXPLAIN PLAN SET STATEMENT_ID = '42' INTO PLAN_TABLE FOR SELECT * FROM T WHERE ID = 1");
  EXPECT_EQ(test::rows(*s, "SELECT ID, PARENT_ID, OPERATION, OPTIONS, OBJECT_NAME, OPTIMIZER FROM PLAN_TABLE "
                           "WHERE STATEMENT_ID = '42' ORDER BY ID"),
            (std::vector<std::string>{"0|<null>|SELECT STATEMENT|<null>|<null>|ALL_ROWS",
                                      "1|0|TABLE ACCESS|FULL|T|ANALYZED"}));
  EXPECT_EQ(test::errorOf(*s, "EXPLAIN PLAN FOR SELECT * FROM NOPE"), 942);
  EXPECT_EQ(test::errorOf(*s, "EXPLAIN PLAN FOR SELECT * FROM T;"), 911);
}

TEST_F(Cursors, StatementsThroughALinkRunOnTheLinkedDatabase) {
  // a second database, reached through a link named REMOTE
  std::string remoteFile = (home.home() / "oradata" / "REMOTE" / "remote.dbf").string();
  auto remote = server::Instance::openFile(remoteFile, "REMOTE", true);
  server::setLinkResolver([&](server::ServerSession&, const std::string& link) {
    if (link != "REMOTE") throw server::OraError(2019, "connection description for remote database not found");
    return server::LinkTarget{remoteFile, "SYS", "", true};
  });
  s->execute("CREATE TABLE T_LOCAL_ONLY (X NUMBER)");
  EXPECT_EQ(one(*s, "SELECT sys_context('USERENV', 'DB_NAME') FROM DUAL@REMOTE"), "REMOTE");
  EXPECT_EQ(test::errorOf(*s, "SELECT * FROM T_LOCAL_ONLY@REMOTE"), 942);
  EXPECT_EQ(test::errorOf(*s, "SELECT * FROM DUAL@NOWHERE"), 2019);
  s->execute("CREATE TABLE T2 (X NUMBER)");
  EXPECT_EQ(test::errorOf(*s, "SELECT * FROM T2, DUAL@REMOTE"), 2019);  // mixing databases
  server::setLinkResolver(nullptr);
}

}  // namespace

namespace {

TEST_F(Cursors, RowCheckSeesNewRowsAndRefusesTheStatement) {
  std::vector<std::string> seen;
  server::setRowCheck([&](server::ServerSession&, const server::ObjectInfo& t, const std::vector<server::ColumnInfo>& cols,
                          const std::vector<server::RowChange>& rows) {
    for (const auto& r : rows) {
      if (r.kind == server::RowChange::Kind::Delete) {
        seen.push_back(t.name + " delete");
        continue;
      }
      seen.push_back(t.name + " " + cols[1].name + "=" + r.newValues[1].raw());
      if (r.newValues[1].raw() == "bad") throw server::OraError(2290, "check constraint (SYS.T_CK) violated");
    }
  });
  s->execute("INSERT INTO T VALUES (3, 'three')");
  EXPECT_EQ(test::errorOf(*s, "INSERT INTO T SELECT ID + 10, decode(ID, 2, 'bad', 'ok') FROM T"), 2290);
  s->setAutoCommit(false);
  EXPECT_EQ(test::errorOf(*s, "UPDATE T SET NAME = 'bad' WHERE ID = 1"), 2290);
  s->execute("DELETE FROM T WHERE ID = 3");
  s->commit();
  server::setRowCheck(nullptr);
  EXPECT_EQ(test::rows(*s, "SELECT ID, NAME FROM T ORDER BY ID"), (std::vector<std::string>{"1|one", "2|two"}));
  EXPECT_EQ(seen.front(), "T NAME=three");
  EXPECT_EQ(seen.back(), "T delete");
}

// A NUMBER bind goes to SQLite as its number's stored form, whatever way
// its text is read: a plain integer (bound without the general parse) and
// every other spelling alike.
TEST(NumberBinds, GoInAsTheirNumbersStoredForm) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  auto bound = [db](const std::function<void(sqlite3_stmt*)>& bind) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT typeof(?1), quote(?1)", -1, &st, nullptr), SQLITE_OK);
    bind(st);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    std::string out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    out += " ";
    out += reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
    return out;
  };
  for (const char* text : {"0", "-0", "007", "42", "-42", "123456789012345678", "-123456789012345678",
                           "1234567890123456789", "9223372036854775807", "-9223372036854775808",
                           "9223372036854775808", "99999999999999999999", "1.5", "-2.50", "+5", " 5", "1e3", "-"}) {
    SCOPED_TRACE(text);
    const std::vector<server::Param> params{test::bind(server::Value::number(text))};
    const std::string viaParams = bound([&](sqlite3_stmt* st) { server::bindStatementParams(st, params, 1); });
    const auto n = server::values::parseNumber(text);
    const std::string viaNumber =
        bound([&](sqlite3_stmt* st) { n ? server::values::bindNumber(st, 1, *n) : (void)sqlite3_bind_text(st, 1, text, -1, SQLITE_TRANSIENT); });
    EXPECT_EQ(viaParams, viaNumber);
  }
  // a text stays text, however much it looks like a number
  const std::vector<server::Param> textual{test::bind(server::Value::text("42"))};
  EXPECT_EQ(bound([&](sqlite3_stmt* st) { server::bindStatementParams(st, textual, 1); }), "text '42'");
  sqlite3_close(db);
}

}  // namespace

// A connection's kept statements: a text asked again after its statement
// was dropped to make room (it was among the last found) gets a fresh one,
// and a text whose statement is in use gets one of its own.
TEST(KeptStatements, TextAskedAfterItsStatementWasDroppedOrWhileInUseGetsItsOwn) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  server::keepStatements(db);
  auto value = [&](const std::string& sql) {
    server::Stmt st(db, sql);
    return st.step() ? st.getInt(0) : -1;
  };
  EXPECT_EQ(value("SELECT 7"), 7);
  EXPECT_EQ(value("SELECT 7"), 7);  // found by its text, now among the last found
  for (int i = 100; i < 400; ++i) EXPECT_EQ(value("SELECT " + std::to_string(i)), i);
  EXPECT_EQ(value("SELECT 7"), 7);
  EXPECT_EQ(value("SELECT 7"), 7);
  {
    server::Stmt held(db, "SELECT 8");
    ASSERT_TRUE(held.step());
    EXPECT_EQ(value("SELECT 8"), 8);
    EXPECT_EQ(held.getInt(0), 8);
  }
  server::closeConnection(db);
}
