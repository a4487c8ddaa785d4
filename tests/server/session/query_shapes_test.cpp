// Query texts that differ only in the literals compared with a column in
// their WHERE share one parse, one translation and one prepared statement
// once two of them were translated whole: each still gives the columns,
// rows and errors it gives translated whole, beside pending rows too.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/session/literal_shapes.h"
#include "server/session/query_shapes.h"
#include "server/session/server_session.h"
#include "server/test_home.h"

using namespace tarvik;

namespace {

// A query's answer: its columns (name, type, size, precision, scale) and
// rows, or its error.
std::string answer(server::Session& s, const std::string& sql) {
  try {
    std::vector<server::Param> none;
    auto c = s.execute(sql, none);
    std::string out;
    for (const server::ColumnDesc& d : c->columns())
      out += d.name + " " + d.typeName + "(" + std::to_string(d.size) + "," + std::to_string(d.precision) + "," +
             std::to_string(d.scale) + ");";
    // sorted: not every query here orders its rows
    std::vector<std::string> rows = test::rowsOf(*c);
    std::sort(rows.begin(), rows.end());
    for (const std::string& line : rows) out += "\n" + line;
    return out;
  } catch (const server::OraError& e) {
    return e.what();
  }
}

// Whether the session learnt a translation that this text takes.
bool shares(server::Session& s, const std::string& sql) {
  const auto text = server::dml::literalText(sql);
  if (!text) return false;
  auto& session = static_cast<server::ServerSession&>(s);
  const auto shape = server::dml::LiteralShapes::of(session).shape(text->key);
  return shape->learnt && shape->learnt->fits(text->literals) && shape->query &&
         sql.compare(0, shape->query->head.size(), shape->query->head) == 0;
}

}  // namespace

// Every query runs in a session that learnt its shape and in one whose
// learning another session's commit ends before each statement (its texts
// are translated whole), in autocommit and beside pending rows: both give
// the same answers.
TEST(QueryShapes, TextsOfASharedShapeAnswerAsTranslatedWhole) {
  test::TestHome home;
  auto sys = home.sys();
  for (const char* sql :
       {"CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS", "GRANT CREATE SESSION TO U",
        "CREATE TABLE U.Q (ID NUMBER(6) PRIMARY KEY, NAME VARCHAR2(8), CODE CHAR(3), AMOUNT NUMBER(6,2), BORN DATE)",
        "INSERT INTO U.Q VALUES (1, 'one', 'a', 1.5, DATE '2006-01-05')",
        "INSERT INTO U.Q VALUES (2, 'two', 'bb', -2.25, DATE '2017-12-31')",
        "INSERT INTO U.Q VALUES (3, NULL, NULL, NULL, NULL)", "INSERT INTO U.Q VALUES (4, '7', '7', 7, SYSDATE - 1)",
        "CREATE TABLE PING (N NUMBER)", "INSERT INTO PING VALUES (0)", "COMMIT"})
    sys->execute(sql);
  auto byId = [](const std::string& id) { return "SELECT ID, NAME FROM Q WHERE ID = " + id; };
  auto byName = [](const std::string& name) { return "SELECT ID, CODE FROM Q WHERE NAME = " + name; };
  auto byCode = [](const std::string& code) { return "SELECT ID, NAME FROM Q WHERE CODE = '" + code + "'"; };
  auto byAmount = [](const std::string& op, const std::string& amount) {
    return "SELECT ID, AMOUNT * 2, ROUND(AMOUNT) FROM Q WHERE AMOUNT " + op + " " + amount;
  };
  auto byBorn = [](const std::string& born) { return "SELECT ID FROM Q WHERE BORN < DATE '" + born + "' ORDER BY 1"; };
  auto onDay = [](const std::string& day) {
    return "SELECT COUNT(*), MAX(NAME) FROM Q WHERE BORN = TO_DATE('" + day + "', 'YYYY-MM-DD')";
  };
  auto either = [](const std::string& id, const std::string& name) {
    return "SELECT NAME || '!' FROM Q WHERE " + id + " = ID OR NAME = '" + name + "' GROUP BY NAME ORDER BY 1 DESC";
  };
  auto named = [](const std::string& comment, const std::string& id) {
    return "SELECT ID /*" + comment + "*/ + 1, 'k' FROM Q WHERE ID = " + id;
  };
  auto first = [](const std::string& rows, const std::string& id) {
    return "SELECT ID FROM Q WHERE ID > " + id + " AND ROWNUM <= " + rows;
  };
  const std::vector<std::string> learning = {
      byId("1"),          byId("2"),          byName("'one'"),    byName("'two'"),         byCode("a"),
      byCode("bb"),       byAmount(">=", "1.25"), byAmount(">=", "2.75"), byAmount("<", "-1.5"), byAmount("<", "-2.5"),
      byBorn("2010-01-01"), byBorn("2011-02-03"), onDay("2006-01-05"), onDay("2017-12-31"),  either("1", "two"),
      either("2", "one"), named("a", "1"),    named("a", "2"),    first("2", "1"),         first("2", "2")};
  const struct {
    std::string sql;
    bool shared;
  } cases[] = {
      {byId("3"), true},
      {byId("5"), true},
      {byId("999999"), true},
      {byId("123456789012345"), true},
      // a text that reads as a number has a shape of its own, one that does not another
      {byId("'4'"), false},
      {byId("'x'"), false},
      {byName("'7'"), false},
      {byName("'five'"), true},
      {byName("'it''s'"), true},
      {byName("'ninechars'"), true},
      // blank-padded against CHAR
      {byCode("a  "), true},
      {byCode("7"), false},
      {byCode("e"), true},
      {byCode("abcd"), true},
      {byAmount(">=", "5.55"), true},
      {byAmount(">=", "0.01"), true},
      {byAmount(">=", "1.50"), false},  // one place once its zero is gone
      {byAmount("<", "-0.5"), true},
      {byAmount("<", "-9999.5"), true},
      {byBorn("2017-12-31"), true},
      {byBorn("2017-13-01"), true},
      {byBorn("20x7-01-01"), true},
      {onDay("2020-02-29"), true},
      {onDay("2019-02-29"), true},
      {onDay("2019-1x-01"), true},
      {either("5", "one"), true},
      {either("4", "nobody"), true},
      // the select list as written names the columns
      {named("a", "3"), true},
      {named("b", "3"), false},
      {named("a ", "3"), false},
      // a limit is no value compared with a column
      {first("2", "3"), true},
      {first("9", "1"), false},
  };
  std::vector<std::string> answers[2][2];
  for (const bool pending : {false, true})
    for (const bool learnt : {true, false}) {
      SCOPED_TRACE(std::string(learnt ? "learnt" : "translated whole") + (pending ? ", pending rows" : ""));
      auto u = home.logon("U", "U");
      auto ping = [&] {
        if (!learnt) sys->execute("UPDATE PING SET N = N + 1");
      };
      if (pending) {
        u->setAutoCommit(false);
        u->execute("INSERT INTO Q VALUES (5, 'five', 'e', 5.55, DATE '2020-02-29')");
        u->execute("INSERT INTO Q VALUES (6, 'it''s', 'bb', -9999.99, DATE '2006-01-05')");
        u->execute("UPDATE Q SET NAME = 'one' WHERE ID = 2");
      }
      for (const std::string& sql : learning) {
        ping();
        answer(*u, sql);
      }
      for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        ping();
        EXPECT_EQ(shares(*u, c.sql), learnt && c.shared);
        answers[pending][learnt].push_back(answer(*u, c.sql));
      }
      if (pending) u->execute("ROLLBACK");
    }
  for (const bool pending : {false, true}) EXPECT_EQ(answers[pending][1], answers[pending][0]);
  // a few of them, as they must read
  const std::vector<std::string>& seen = answers[1][1];
  EXPECT_EQ(seen[1], "ID NUMBER(22,6,0);NAME VARCHAR2(8,0,0);\n5|five");
  EXPECT_EQ(seen[5], "ORA-01722: invalid number");
  EXPECT_EQ(seen[10], "ID NUMBER(22,6,0);NAME VARCHAR2(8,0,0);\n1|one");
  EXPECT_EQ(seen[20], "ORA-01843: not a valid month");
  EXPECT_EQ(seen[28], "ID/*B*/+1 NUMBER(22,0,0);'K' CHAR(1,0,0);\n4|k");
}

// What was learnt follows the catalog: another session's DDL reaches the
// next text of a learnt shape, its columns and rows as they are now.
TEST(QueryShapes, DdlReachesTheNextTextOfALearntShape) {
  test::TestHome home;
  auto sys = home.sys();
  for (const char* sql : {"CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                          "GRANT CREATE SESSION TO U", "CREATE TABLE U.T (ID NUMBER(4), NAME VARCHAR2(5))",
                          "INSERT INTO U.T VALUES (1, 'a')", "INSERT INTO U.T VALUES (2, 'b')", "COMMIT"})
    sys->execute(sql);
  auto u = home.logon("U", "U");
  for (const char* sql : {"SELECT * FROM T WHERE ID = 1", "SELECT * FROM T WHERE ID = 2"}) answer(*u, sql);
  ASSERT_TRUE(shares(*u, "SELECT * FROM T WHERE ID = 3"));
  EXPECT_EQ(answer(*u, "SELECT * FROM T WHERE ID = 2"), "ID NUMBER(22,4,0);NAME VARCHAR2(5,0,0);\n2|b");
  sys->execute("ALTER TABLE U.T ADD (CODE CHAR(2) DEFAULT 'x')");
  EXPECT_EQ(answer(*u, "SELECT * FROM T WHERE ID = 1"),
            "ID NUMBER(22,4,0);NAME VARCHAR2(5,0,0);CODE CHAR(2,0,0);\n1|a|x ");
  sys->execute("DROP TABLE U.T");
  EXPECT_EQ(answer(*u, "SELECT * FROM T WHERE ID = 1"), "ORA-00942: table or view does not exist");
}

// A query whose two literals hold one value (its shape learns once beside
// a text of distinct values), learnt beside pending rows: run without them,
// a text of it and the same text spaced otherwise (the first's own
// translation does not answer it) learn only that text from the two. The
// shape keeps what it learnt for other values too, and each text takes
// the one its translation was learnt with.
TEST(QueryShapes, ATextRunAgainKeepsWhatItsShapeLearntForOtherValues) {
  test::TestHome home;
  auto sys = home.sys();
  for (const char* sql : {"CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                          "GRANT CREATE SESSION TO U", "CREATE TABLE U.D (ID NUMBER(5) PRIMARY KEY, AMOUNT NUMBER(5,1))",
                          "INSERT INTO U.D SELECT LEVEL, LEVEL FROM DUAL CONNECT BY LEVEL <= 9", "COMMIT"})
    sys->execute(sql);
  auto u = home.logon("U", "U");
  u->setAutoCommit(false);
  auto pend = [&] { u->execute("UPDATE D SET AMOUNT = 0 WHERE ID = 9"); };
  auto sel = [](int v, const char* gap = " ") {
    return "SELECT ID, AMOUNT FROM D WHERE ID = " + std::to_string(v) + " AND" + gap + "AMOUNT = " + std::to_string(v);
  };
  // the learnt translation answered it
  auto tookLearnt = [&](const std::string& sql, int v) {
    const std::string want = std::to_string(v) + "|" + std::to_string(v);
    EXPECT_EQ(answer(*u, sql), "ID NUMBER(22,5,0);AMOUNT NUMBER(22,5,1);\n" + want) << sql;
    const auto shape = server::dml::LiteralShapes::of(static_cast<server::ServerSession&>(*u))
                            .shape(server::dml::literalText(sql)->key);
    return shape->learnt && shape->query && shape->query->kept != nullptr;
  };
  pend();
  for (int v = 1; v <= 2; ++v) tookLearnt(sel(v), v);
  EXPECT_TRUE(tookLearnt(sel(3), 3));
  u->execute("ROLLBACK");
  EXPECT_FALSE(tookLearnt(sel(1, "  "), 1));
  pend();
  EXPECT_TRUE(tookLearnt(sel(4), 4));
  u->execute("ROLLBACK");
  EXPECT_FALSE(tookLearnt(sel(1, "   "), 1));
  pend();
  EXPECT_TRUE(tookLearnt(sel(5), 5));
  EXPECT_TRUE(tookLearnt(sel(6), 6));
  // both kept: each text takes the one its translation was learnt with
  u->execute("ROLLBACK");
  EXPECT_TRUE(tookLearnt(sel(1, "    "), 1));
  pend();
  EXPECT_TRUE(tookLearnt(sel(7), 7));
  u->execute("ROLLBACK");
}
