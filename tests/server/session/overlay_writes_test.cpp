// A transaction's writes into its overlay keep what they can from one
// statement to the next; what they keep must follow the committed rows.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/dml_rows.h"
#include "server/session/overlay_statements.h"
#include "server/session/server_session.h"
#include "server/test_home.h"

using namespace tarvik;

namespace {

// Runs `sql` on a connection of its own to the database file, committed
// at once, as a writer that takes no row ids through the lock file would.
void writeBeside(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  server::configureConnection(db);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// An INSERT's row id lies above every committed row, also one committed
// by another connection after the transaction's last INSERT read them.
TEST(OverlayWrites, AnInsertTakesARowIdAboveRowsCommittedSinceTheLastOne) {
  test::TestHome home;
  auto sys = home.sys();
  home.createUser("SCOTT", "TIGER");
  sys->execute("CREATE TABLE SCOTT.T (ID NUMBER PRIMARY KEY, V VARCHAR2(10))");
  sys->execute("INSERT INTO SCOTT.T VALUES (1, 'one')");
  sys->execute("INSERT INTO SCOTT.T VALUES (2, 'two')");
  auto a = home.logon("SCOTT", "TIGER");
  a->setAutoCommit(false);
  const std::string store =
      server::quoteIdent(static_cast<server::ServerSession&>(*a).resolveObject({"SCOTT", "T"})->store);
  a->execute("INSERT INTO T VALUES (3, 'three')");
  // the next row id the transaction would take if it went by what it read before
  writeBeside(home.dbFile(), "INSERT INTO " + store + "(rowid, ID, V) SELECT max(rowid) + 2, 40, 'beside' FROM " + store);
  a->execute("INSERT INTO T VALUES (4, 'four')");
  EXPECT_EQ(test::rows(*a, "SELECT count(DISTINCT ROWID), count(*) FROM T"), std::vector<std::string>{"5|5"});
  ASSERT_NO_THROW(a->commit());
  EXPECT_EQ(test::rows(*a, "SELECT ID FROM T ORDER BY ID"),
            (std::vector<std::string>{"1", "2", "3", "4", "40"}));
}


// A new key in a transaction is looked for among the committed keys unless
// it lies above all of them: the highest committed key itself, one
// committed by another session since the transaction's last INSERT, and
// keys compared across integers and decimals, or on a key's first column,
// all meet. Each statement runs in the same open transaction, in order.
TEST(OverlayWrites, ANewKeyMeetsEveryCommittedKeyAtOrAboveTheHighest) {
  test::TestHome home;
  auto sys = home.sys();
  home.createUser("SCOTT", "TIGER");
  sys->execute("CREATE TABLE SCOTT.T (ID NUMBER PRIMARY KEY, V VARCHAR2(10))");
  sys->execute("CREATE TABLE SCOTT.R (N NUMBER UNIQUE)");
  sys->execute("CREATE TABLE SCOTT.P (A NUMBER, B VARCHAR2(10), CONSTRAINT P_AB UNIQUE (A, B))");
  sys->execute("INSERT INTO SCOTT.T VALUES (1, 'one')");
  sys->execute("INSERT INTO SCOTT.T VALUES (2, 'two')");
  sys->execute("INSERT INTO SCOTT.R VALUES (-2.5)");
  sys->execute("INSERT INTO SCOTT.R VALUES (7.5)");
  sys->execute("INSERT INTO SCOTT.P VALUES (5, 'x')");
  auto a = home.logon("SCOTT", "TIGER");
  auto b = home.logon("SCOTT", "TIGER");
  a->setAutoCommit(false);
  struct Step {
    const char* sql;
    int error;  // in `a` unless `beside`
    bool beside = false;
  };
  const Step steps[] = {
      {"INSERT INTO T VALUES (3, 'three')", 0},
      {"INSERT INTO T VALUES (2, 'again')", 1},  // the highest committed key
      {"INSERT INTO T VALUES (4, 'four')", 0},
      {"INSERT INTO T VALUES (10, 'b')", 0, true},  // committed by another session
      {"INSERT INTO T VALUES (10, 'a')", 1},
      {"INSERT INTO T VALUES (11, 'eleven')", 0},
      {"INSERT INTO R VALUES (8)", 0},
      {"INSERT INTO R VALUES (7.5)", 1},
      {"INSERT INTO R VALUES (7)", 0},
      {"INSERT INTO R VALUES (-2.5)", 1},
      {"INSERT INTO R VALUES (9.25)", 0},
      {"INSERT INTO R VALUES (12)", 0, true},
      {"INSERT INTO R VALUES (12.0)", 1},
      {"INSERT INTO P VALUES (6, 'x')", 0},
      {"INSERT INTO P VALUES (5, 'x')", 1},
      {"INSERT INTO P VALUES (5, 'y')", 0},
  };
  for (const Step& step : steps)
    EXPECT_EQ(test::errorOf(step.beside ? *b : *a, step.sql), step.error) << step.sql;
  ASSERT_NO_THROW(a->commit());
  EXPECT_EQ(test::rows(*a, "SELECT ID FROM T ORDER BY ID"),
            (std::vector<std::string>{"1", "2", "3", "4", "10", "11"}));
  EXPECT_EQ(test::rows(*a, "SELECT N FROM R ORDER BY N"),
            (std::vector<std::string>{"-2.5", "7", "7.5", "8", "9.25", "12"}));
  EXPECT_EQ(test::rows(*a, "SELECT A || B FROM P ORDER BY A, B"), (std::vector<std::string>{"5x", "5y", "6x"}));
}


// A transaction that only inserts writes no key index into its pending
// rows; the first read of them makes it. A read by a kept translation (the
// same text after a ROLLBACK) or after a failed statement that had made it
// finds it made.
TEST(OverlayWrites, PendingRowsAreIndexedByTheirKeysOnceAnythingReadsThem) {
  test::TestHome home;
  auto sys = home.sys();
  home.createUser("SCOTT", "TIGER");
  sys->execute("CREATE TABLE SCOTT.T (ID NUMBER PRIMARY KEY, V VARCHAR2(10))");
  auto a = home.logon("SCOTT", "TIGER");
  a->setAutoCommit(false);
  auto& session = static_cast<server::ServerSession&>(*a);
  const std::string pending = "ins$" + std::to_string(session.resolveObject({"SCOTT", "T"})->id);
  // the indexes of the table's pending rows in a session's pending database
  auto indexesIn = [&](server::ServerSession& of) {
    server::Stmt q(of.db(), "SELECT count(*) FROM \"pending$\".sqlite_master WHERE type = 'index' AND tbl_name = ?1");
    q.bind(1, pending);
    q.step();
    return q.getInt(0);
  };
  auto indexes = [&] { return indexesIn(session); };
  a->execute("INSERT INTO T VALUES (1, 'one')");
  a->execute("INSERT INTO T VALUES (2, 'two')");
  EXPECT_EQ(indexes(), 0);
  // a lone COUNT(*) counts them without reading them: nothing to index
  EXPECT_EQ(test::rows(*a, "SELECT COUNT(*) FROM T"), std::vector<std::string>{"2"});
  EXPECT_EQ(indexes(), 0);
  EXPECT_EQ(test::rows(*a, "SELECT COUNT(*) FROM T WHERE ID > 1"), std::vector<std::string>{"1"});
  EXPECT_EQ(indexes(), 1);
  EXPECT_EQ(test::rows(*a, "SELECT V FROM T WHERE ID = 2"), std::vector<std::string>{"two"});
  a->rollback();
  a->execute("INSERT INTO T VALUES (3, 'three')");
  EXPECT_EQ(indexes(), 1);
  EXPECT_EQ(test::rows(*a, "SELECT V FROM T WHERE ID = 2"), std::vector<std::string>{});
  a->rollback();

  // another session, which never read the table's pending rows
  auto b = home.logon("SCOTT", "TIGER");
  b->setAutoCommit(false);
  auto& other = static_cast<server::ServerSession&>(*b);
  auto otherIndexes = [&] { return indexesIn(other); };
  b->execute("INSERT INTO T VALUES (5, 'five')");
  EXPECT_EQ(otherIndexes(), 0);
  // the duplicate's check asks the pending rows by the index it makes; the
  // failed statement takes the index back
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO T VALUES (5, 'again')"), 1);
  EXPECT_EQ(test::rows(*b, "SELECT V FROM T WHERE ID = 5"), std::vector<std::string>{"five"});
  EXPECT_EQ(otherIndexes(), 1);
  b->rollback();

  // an UPDATE by a key no pending row holds reads the committed rows alone;
  // one by a pending key reads the pending rows, by their index
  sys->execute("INSERT INTO SCOTT.T SELECT LEVEL + 6, 'seven' FROM DUAL CONNECT BY LEVEL <= 3");
  auto c = home.logon("SCOTT", "TIGER");
  c->setAutoCommit(false);
  auto& third = static_cast<server::ServerSession&>(*c);
  c->execute("INSERT INTO T VALUES (1, 'one')");
  c->execute("INSERT INTO T VALUES (2, 'two')");
  EXPECT_EQ(c->execute("UPDATE T SET V = 'nine' WHERE ID = 9")->rowsAffected(), 1);
  EXPECT_EQ(c->execute("UPDATE T SET V = 'eight' WHERE ID = 8")->rowsAffected(), 1);
  EXPECT_EQ(c->execute("DELETE FROM T WHERE ID = 7")->rowsAffected(), 1);
  EXPECT_EQ(c->execute("DELETE FROM T WHERE ID = 6")->rowsAffected(), 0);
  EXPECT_EQ(indexesIn(third), 0);
  EXPECT_EQ(c->execute("UPDATE T SET V = 'NINE' WHERE ID = 9")->rowsAffected(), 1);
  EXPECT_EQ(indexesIn(third), 1);
  EXPECT_EQ(c->execute("UPDATE T SET V = 'TWO' WHERE ID = 2")->rowsAffected(), 1);
  EXPECT_EQ(test::rows(*c, "SELECT ID || V FROM T ORDER BY ID"),
            (std::vector<std::string>{"1one", "2TWO", "8eight", "9NINE"}));
}


// A failed statement takes back the overlays it made, its trigger's among
// them, and leaves those made before it: the transaction's next reads and
// writes of each table go on as if it had not run.
TEST(OverlayWrites, AFailedStatementTakesBackTheOverlaysItMade) {
  test::TestHome home;
  auto sys = home.sys();
  home.createUser("SCOTT", "TIGER");
  for (const char* sql : {"CREATE TABLE SCOTT.T (ID NUMBER PRIMARY KEY, V VARCHAR2(10))",
                          "CREATE TABLE SCOTT.L (V VARCHAR2(10))", "CREATE TABLE SCOTT.E (V VARCHAR2(10))",
                          "INSERT INTO SCOTT.T VALUES (1, 'one')",
                          "CREATE TRIGGER SCOTT.T_LOG BEFORE INSERT ON SCOTT.T FOR EACH ROW "
                          "BEGIN INSERT INTO SCOTT.L VALUES (:NEW.V); END;"})
    sys->execute(sql);
  auto a = home.logon("SCOTT", "TIGER");
  a->setAutoCommit(false);
  a->execute("INSERT INTO E VALUES ('before')");
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(test::errorOf(*a, "INSERT INTO T VALUES (1, 'again')"), 1);
    EXPECT_EQ(test::rows(*a, "SELECT count(*) FROM L"), std::vector<std::string>{"0"});
    EXPECT_EQ(test::rows(*a, "SELECT V FROM T"), std::vector<std::string>{"one"});
    EXPECT_EQ(test::rows(*a, "SELECT V FROM E"), std::vector<std::string>{"before"});
  }
  a->execute("INSERT INTO T VALUES (2, 'two')");
  EXPECT_EQ(test::rows(*a, "SELECT V FROM L"), std::vector<std::string>{"two"});
  EXPECT_EQ(test::rows(*a, "SELECT V FROM T ORDER BY ID"), (std::vector<std::string>{"one", "two"}));
  a->commit();
  EXPECT_EQ(test::rows(*sys, "SELECT V FROM SCOTT.L"), std::vector<std::string>{"two"});
}

// The overlays live in a database of the connection's own: making them,
// copying them for a savepoint and dropping them prepare none of the
// connection's other statements again, as any table made or dropped in
// TEMP does (a TEMP name may hide one of main). The table has no key, so
// no statement makes an index, which SQLite follows by preparing every
// statement again wherever it is made.
TEST(OverlayWrites, OverlaysMadeAndDroppedPrepareNoOtherStatementAgain) {
  test::TestHome home;
  auto sys = home.sys();
  home.createUser("SCOTT", "TIGER");
  sys->execute("CREATE TABLE SCOTT.N (ID NUMBER, V VARCHAR2(10))");
  sys->execute("INSERT INTO SCOTT.N VALUES (1, 'one')");
  auto a = home.logon("SCOTT", "TIGER");
  a->setAutoCommit(false);
  // the session's connection knows the new table from here on
  EXPECT_EQ(test::rows(*a, "SELECT V FROM N"), std::vector<std::string>{"one"});
  sqlite3* db = static_cast<server::ServerSession&>(*a).db();
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM main.sqlite_master", -1, &st, nullptr), SQLITE_OK);
  auto preparedAgain = [&] {
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    sqlite3_reset(st);
    return sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
  };
  ASSERT_EQ(preparedAgain(), 0);
  for (const char* sql : {"INSERT INTO N VALUES (2, 'two')", "SELECT V FROM N WHERE ID = 2", "SAVEPOINT S",
                          "UPDATE N SET V = 'uno' WHERE ID = 1", "ROLLBACK TO S", "COMMIT",
                          "DELETE FROM N WHERE ID = 1", "ROLLBACK"}) {
    a->execute(sql);
    EXPECT_EQ(preparedAgain(), 0) << sql;
  }
  server::execSql(db, "CREATE TEMP TABLE probe (x)");
  EXPECT_EQ(preparedAgain(), 1);
  server::execSql(db, "DROP TABLE temp.probe");
  sqlite3_finalize(st);
  EXPECT_EQ(test::rows(*sys, "SELECT V FROM SCOTT.N ORDER BY ID"), (std::vector<std::string>{"one", "two"}));
}

server::dml::Cell integerCell(int64_t i) {
  server::dml::Cell c;
  c.type = SQLITE_INTEGER;
  c.i = i;
  return c;
}

server::dml::Cell realCell(double d) {
  server::dml::Cell c;
  c.type = SQLITE_FLOAT;
  c.d = d;
  return c;
}

server::dml::Cell textCell(const std::string& s) {
  server::dml::Cell c;
  c.type = SQLITE_TEXT;
  c.s = s;
  return c;
}

// The pending keys' counts of a transaction meet wherever SQLite stores two
// keys as equal, whatever type each was written as, and part where the
// values plainly differ. Each pair is first put to SQLite itself: a column
// of the kind named holds the first key, and looking up the second finds it.
TEST(OverlayWrites, PendingKeysMeetWhereSqliteStoresTheKeysAsEqual) {
  using server::dml::Cell;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE k(n NUMBER, t VARCHAR2(40))", nullptr, nullptr, nullptr), SQLITE_OK);
  auto equalInSqlite = [&](const char* column, const Cell& a, const Cell& b) {
    sqlite3_exec(db, "DELETE FROM k", nullptr, nullptr, nullptr);
    server::Stmt put(db, std::string("INSERT INTO k(") + column + ") VALUES (?1)");
    server::dml::bindCell(put.raw(), 1, a);
    put.run();
    server::Stmt find(db, std::string("SELECT count(*) FROM k WHERE ") + column + " IS ?1");
    server::dml::bindCell(find.raw(), 1, b);
    find.step();
    return find.getInt(0) == 1;
  };
  auto spelt = [&](const char* sql, const Cell& a) {
    server::Stmt q(db, sql);
    server::dml::bindCell(q.raw(), 1, a);
    q.step();
    return server::dml::readCell(q.raw(), 0);
  };
  struct Pair {
    const char* column;
    Cell a, b;
  };
  std::vector<Pair> equal = {
      {"n", integerCell(7), textCell("7")},       {"n", integerCell(7), textCell(" 7 ")},
      {"n", integerCell(7), textCell("+7")},      {"n", integerCell(7), textCell("7.0")},
      {"n", integerCell(7), textCell("7e0")},     {"n", integerCell(7), realCell(7.0)},
      {"n", textCell("0.25"), textCell(".25")},   {"n", realCell(0.0), realCell(-0.0)},
      {"n", integerCell(-3), textCell("-3.")},    {"t", integerCell(5), textCell("5")},
      {"t", realCell(2.5), textCell("2.5")},      {"t", textCell("abc"), textCell("abc")},
      {"n", integerCell(123456789012345678), textCell("123456789012345678")},
  };
  std::mt19937_64 random(7);
  for (int k = 0; k < 3000; ++k) {
    // a number a text column spells with 15 digits, read back as a text
    const double x = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 90);
    equal.push_back({"t", realCell(x), spelt("SELECT CAST(?1 AS TEXT)", realCell(x))});
    // a text of more digits than a double holds, as a numeric column reads it
    std::string digits = std::to_string(random() % 1000000000) + std::to_string(random() % 1000000000) + "." +
                         std::to_string(random() % 1000000000) + std::to_string(random());
    equal.push_back({"n", textCell(digits), spelt("SELECT CAST(?1 AS NUMERIC)", textCell(digits))});
  }
  size_t checked = 0;
  for (const Pair& p : equal) {
    ASSERT_TRUE(equalInSqlite(p.column, p.a, p.b)) << p.a.s << p.a.i << p.a.d << " / " << p.b.s;
    server::PendingKeys keys(1);
    keys.count(0, {&p.a});
    keys.count(0, {&p.b});
    EXPECT_FALSE(keys.alone(0, {&p.b})) << p.column << ": " << p.a.type << " " << p.a.s << p.a.i << " " << p.a.d
                                        << " / " << p.b.type << " " << p.b.s << p.b.i << " " << p.b.d;
    ++checked;
  }
  EXPECT_EQ(checked, equal.size());

  // keys of two parts meet on both, NULL meeting NULL
  const Cell one = integerCell(1), oneText = textCell("1"), x = textCell("x"), y = textCell("y"), null;
  server::PendingKeys keys(2);
  keys.count(0, {&one, &x});
  keys.count(1, {&one, &null});
  keys.count(0, {&oneText, &y});
  EXPECT_TRUE(keys.alone(0, {&oneText, &y}));
  keys.count(0, {&oneText, &x});
  EXPECT_FALSE(keys.alone(0, {&oneText, &x}));
  keys.count(1, {&oneText, &null});
  EXPECT_FALSE(keys.alone(1, {&oneText, &null}));

  // values apart are counted apart
  server::PendingKeys apart(1);
  const Cell values[] = {integerCell(5), integerCell(6), textCell("5.5"), realCell(1e20), textCell("x5"),
                         textCell("5 5"), integerCell(-5)};
  for (const Cell& c : values) apart.count(0, {&c});
  for (const Cell& c : values) EXPECT_TRUE(apart.alone(0, {&c})) << c.type << " " << c.s << c.i << " " << c.d;
  sqlite3_close(db);
}

// An UPDATE or DELETE that pins a unique key reads the committed rows alone
// only while no pending row can hold that key: keys the transaction moved,
// deleted and wrote again, or wrote in another spelling still find their
// pending rows, and a key moved away finds none.
TEST(OverlayWrites, AStatementThatPinsAKeyFindsThePendingRowsThatHoldIt) {
  test::TestHome home;
  home.createUser("SCOTT", "TIGER");
  auto a = home.logon("SCOTT", "TIGER");
  a->execute("CREATE TABLE T (ID NUMBER PRIMARY KEY, CODE VARCHAR2(10) UNIQUE, V VARCHAR2(10))");
  a->execute("CREATE TABLE P (A NUMBER, B VARCHAR2(5), V VARCHAR2(10), CONSTRAINT P_UQ UNIQUE (A, B))");
  for (const char* sql : {"INSERT INTO T VALUES (1, 'a', 'one')", "INSERT INTO T VALUES (2, 'b', 'two')",
                          "INSERT INTO T VALUES (3, 'c', 'three')", "INSERT INTO P VALUES (1, 'x', 'p1')",
                          "INSERT INTO P VALUES (1, NULL, 'p2')"})
    a->execute(sql);
  a->setAutoCommit(false);
  struct Step {
    const char* sql;
    int64_t rows;  // -1: a block, not counted
  };
  const std::vector<std::string> committedT = {"1|a|one", "2|b|two", "3|c|three"};
  const struct {
    const char* what;
    std::vector<Step> steps;
    const char* query;
    std::vector<std::string> after;
  } cases[] = {
      {"a key moved in and out by pending UPDATEs",
       {{"UPDATE T SET ID = 50 WHERE ID = 1", 1},
        {"UPDATE T SET V = 'moved' WHERE ID = 50", 1},
        {"UPDATE T SET V = 'gone' WHERE ID = 1", 0},
        {"UPDATE T SET ID = 1 WHERE ID = 50", 1},
        {"UPDATE T SET V = 'back' WHERE ID = 1", 1},
        {"DELETE FROM T WHERE ID = 50", 0}},
       "SELECT * FROM T ORDER BY ID",
       {"1|a|back", "2|b|two", "3|c|three"}},
      {"deleted, then inserted again",
       {{"DELETE FROM T WHERE ID = 2", 1},
        {"UPDATE T SET V = 'none' WHERE ID = 2", 0},
        {"INSERT INTO T VALUES (2, 'b', 'again')", 1},
        {"UPDATE T SET V = 'again2' WHERE ID = 2", 1}},
       "SELECT * FROM T ORDER BY ID",
       {"1|a|one", "2|b|again2", "3|c|three"}},
      {"inserted, then changed and deleted",
       {{"INSERT INTO T VALUES (9, 'i', 'nine')", 1},
        {"UPDATE T SET V = 'nine2' WHERE ID = 9", 1},
        {"DELETE FROM T WHERE ID = 9", 1},
        {"DELETE FROM T WHERE ID = 9", 0}},
       "SELECT * FROM T ORDER BY ID",
       committedT},
      {"a key written as a text, asked as a number and as texts",
       {{"INSERT INTO T VALUES ('7', 'g', 'seven')", 1},
        {"UPDATE T SET V = 's' WHERE ID = 7", 1},
        {"UPDATE T SET V = 't' WHERE ID = '7'", 1},
        {"DELETE FROM T WHERE ID = ' 07 '", 1}},
       "SELECT * FROM T ORDER BY ID",
       committedT},
      {"deleted by its key, asked again in another spelling",
       {{"UPDATE T SET V = 'first' WHERE ID = 1", 1},
        {"DELETE FROM T WHERE ID = 3", 1},
        {"UPDATE T SET V = 'x' WHERE ID = '3'", 0},
        {"DELETE FROM T WHERE ID = 3", 0}},
       "SELECT * FROM T ORDER BY ID",
       {"1|a|first", "2|b|two"}},
      {"deleted by the only unique key, asked again in another spelling",
       {{"UPDATE P SET V = 'f' WHERE A = 1 AND B IS NULL", 1},
        {"DELETE FROM P WHERE A = 1 AND B = 'x'", 1},
        {"UPDATE P SET V = 'again' WHERE A = '1' AND B = 'x'", 0}},
       "SELECT * FROM P ORDER BY A",
       {"1|<null>|f"}},
      {"deleted by one unique key, asked by the other",
       {{"UPDATE T SET V = 'first' WHERE ID = 1", 1},
        {"DELETE FROM T WHERE CODE = 'b'", 1},
        {"UPDATE T SET V = 'y' WHERE ID = 2", 0},
        {"UPDATE T SET CODE = 'c2' WHERE ID = 3", 1},
        {"UPDATE T SET V = 'z' WHERE CODE = 'c'", 0}},
       "SELECT * FROM T ORDER BY ID",
       {"1|a|first", "3|c2|three"}},
      {"a unique key besides the primary key",
       {{"UPDATE T SET CODE = 'z' WHERE ID = 3", 1},
        {"UPDATE T SET V = 'zed' WHERE CODE = 'z'", 1},
        {"UPDATE T SET V = 'old' WHERE CODE = 'c'", 0}},
       "SELECT * FROM T ORDER BY ID",
       {"1|a|one", "2|b|two", "3|z|zed"}},
      {"a key of two columns, one of them NULL",
       {{"INSERT INTO P VALUES (2, 'y', 'p3')", 1},
        {"UPDATE P SET V = 'q' WHERE A = 2 AND B = 'y'", 1},
        {"UPDATE P SET A = 3 WHERE A = 1 AND B = 'x'", 1},
        {"DELETE FROM P WHERE B = 'x' AND A = 3", 1},
        {"UPDATE P SET V = 'n' WHERE A = 1 AND B IS NULL", 1}},
       "SELECT * FROM P ORDER BY A",
       {"1|<null>|n", "2|y|q"}},
      {"a key bound in a block",
       {{"UPDATE T SET ID = 60 WHERE ID = 3", 1},
        {"DECLARE n NUMBER := 60; BEGIN UPDATE T SET V = 'bound' WHERE ID = n; END;", -1},
        {"BEGIN FOR i IN 1 .. 2 LOOP UPDATE T SET V = 'loop' WHERE ID = i; END LOOP; END;", -1},
        {"DECLARE n NUMBER := 3; BEGIN DELETE FROM T WHERE ID = n; END;", -1}},
       "SELECT * FROM T ORDER BY ID",
       {"1|a|loop", "2|b|loop", "60|c|bound"}},
      {"a key moved before a savepoint that is rolled back to",
       {{"UPDATE T SET ID = 70 WHERE ID = 1", 1},
        {"SAVEPOINT s", -1},
        {"DELETE FROM T WHERE ID = 70", 1},
        {"ROLLBACK TO s", -1},
        {"UPDATE T SET V = 'kept' WHERE ID = 70", 1}},
       "SELECT * FROM T ORDER BY ID",
       {"2|b|two", "3|c|three", "70|a|kept"}},
  };
  for (const auto& c : cases) {
    for (const Step& step : c.steps) {
      int64_t n = -1;
      ASSERT_NO_THROW(n = a->execute(step.sql)->rowsAffected()) << c.what << ": " << step.sql;
      if (step.rows >= 0) {
        EXPECT_EQ(n, step.rows) << c.what << ": " << step.sql;
      }
    }
    EXPECT_EQ(test::rows(*a, c.query), c.after) << c.what;
    a->rollback();
    EXPECT_EQ(test::rows(*a, "SELECT * FROM T ORDER BY ID"), committedT) << c.what;
  }
}

// An overlay keeps the pinned row queries of its last 128 texts: past them
// the oldest go, and their texts, run again, find their rows as before.
TEST(OverlayWrites, RowQueriesPastThoseAnOverlayKeepsFindTheirRowsAgain) {
  test::TestHome home;
  home.createUser("SCOTT", "TIGER");
  auto a = home.logon("SCOTT", "TIGER");
  a->execute("CREATE TABLE T (ID NUMBER PRIMARY KEY, V VARCHAR2(10))");
  a->execute("INSERT INTO T VALUES (1, 'one')");
  a->execute("INSERT INTO T VALUES (2, 'two')");
  a->setAutoCommit(false);
  // each text its own row query: k - 1 conditions more, no literal in them
  auto update = [&](int k, int id) {
    std::string sql = "UPDATE T SET V = 'v" + std::to_string(k) + "' WHERE ID = " + std::to_string(id);
    for (int i = 1; i < k; ++i) sql += " AND ID = ID";
    return a->execute(sql)->rowsAffected();
  };
  for (int k = 1; k <= 130; ++k) ASSERT_EQ(update(k, 1 + k % 2), 1) << k;
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(update(k, 1 + k % 2), 1) << k;
  EXPECT_EQ(test::rows(*a, "SELECT * FROM T ORDER BY ID"), (std::vector<std::string>{"1|v2", "2|v3"}));
  a->rollback();
  EXPECT_EQ(test::rows(*a, "SELECT * FROM T ORDER BY ID"), (std::vector<std::string>{"1|one", "2|two"}));
}

// A row query read up to its one row only where it can give no other (an
// INSERT's VALUES, a pinned whole unique key): statements in a transaction
// whose queries look pinned, or meet one key in several rows, still write
// every row.
TEST(OverlayWrites, AStatementOfSeveralRowsWritesEachWhereAKeyLooksPinned) {
  test::TestHome home;
  home.createUser("SCOTT", "TIGER");
  auto a = home.logon("SCOTT", "TIGER");
  a->execute("CREATE TABLE T (ID NUMBER PRIMARY KEY, V VARCHAR2(10))");
  a->execute("CREATE TABLE P (A NUMBER, B VARCHAR2(5), V VARCHAR2(10), CONSTRAINT P_UQ UNIQUE (A, B))");
  for (const char* sql : {"INSERT INTO T VALUES (1, 'one')", "INSERT INTO T VALUES (2, 'two')",
                          "INSERT INTO T VALUES (3, 'three')", "INSERT INTO P VALUES (1, 'x', 'p1')",
                          "INSERT INTO P VALUES (1, NULL, 'p2')", "INSERT INTO P VALUES (1, 'y', 'p3')"})
    a->execute(sql);
  a->setAutoCommit(false);
  const struct {
    const char* sql;
    int64_t rows;
    const char* query;
    std::vector<std::string> after;
  } cases[] = {
      {"INSERT INTO T SELECT ID + 10, V FROM T WHERE ID = 1 OR ID = 2", 2, "SELECT count(*) FROM T", {"6"}},
      {"INSERT INTO T (ID, V) VALUES (4, 'four')", 1, "SELECT V FROM T WHERE ID = 4", {"four"}},
      {"UPDATE T SET V = 'or' WHERE ID = 1 OR ID = 2", 2, "SELECT count(*) FROM T WHERE V = 'or'", {"2"}},
      {"DELETE FROM T WHERE ID = 3 OR V = 'two'", 2, "SELECT ID FROM T ORDER BY ID", {"1", "100"}},
      {"UPDATE P SET V = 'half' WHERE A = 1", 3, "SELECT count(*) FROM P WHERE V = 'half'", {"3"}},
      {"DELETE FROM P WHERE A = 1 AND (B = 'x' OR B IS NULL)", 2, "SELECT B FROM P ORDER BY B", {"y", "z"}},
      {"DELETE FROM P WHERE A = 1 AND B = 'y'", 1, "SELECT count(*) FROM P", {"3"}},
  };
  for (const auto& c : cases) {
    // both tables have pending rows: their row queries read the overlays
    a->execute("INSERT INTO T VALUES (100, 'x')");
    a->execute("INSERT INTO P VALUES (9, 'z', 'pz')");
    EXPECT_EQ(a->execute(c.sql)->rowsAffected(), c.rows) << c.sql;
    EXPECT_EQ(test::rows(*a, c.query), c.after) << c.sql;
    a->rollback();
  }
}

// A row a pinned key found is known by that key only in the statement that
// found it: after a failed statement another session may give it another
// key, and a later statement that hides it without a query of its own (an
// ON DELETE CASCADE) makes the new key ask the hidden rows.
TEST(OverlayWrites, ARowFoundByAFailedStatementIsHiddenByTheKeyItHasWhenHidden) {
  test::TestHome home;
  home.createUser("SCOTT", "TIGER");
  auto a = home.logon("SCOTT", "TIGER");
  auto b = home.logon("SCOTT", "TIGER");
  a->execute("CREATE TABLE P (ID NUMBER PRIMARY KEY)");
  a->execute("CREATE TABLE C (ID NUMBER PRIMARY KEY, PID NUMBER REFERENCES P ON DELETE CASCADE, V VARCHAR2(5))");
  for (const char* sql : {"INSERT INTO P VALUES (1)", "INSERT INTO P VALUES (2)", "INSERT INTO C VALUES (1, 2, 'one')",
                          "INSERT INTO C VALUES (5, 1, 'five')"})
    a->execute(sql);
  a->setAutoCommit(false);
  a->execute("UPDATE C SET V = 'a' WHERE ID = 1");
  EXPECT_EQ(test::errorOf(*a, "UPDATE C SET V = 'far too long' WHERE ID = 5"), 12899);
  b->execute("UPDATE C SET ID = 500 WHERE ID = 5");
  EXPECT_EQ(a->execute("DELETE FROM P WHERE ID = 1")->rowsAffected(), 1);
  EXPECT_EQ(a->execute("UPDATE C SET V = 'x' WHERE ID = 500")->rowsAffected(), 0);
  EXPECT_EQ(test::rows(*a, "SELECT ID, V FROM C ORDER BY ID"), std::vector<std::string>{"1|a"});
  a->rollback();
}

// A statement of one committed row that goes on in a held transaction
// hides and writes it without its savepoint when nothing was written
// before it in the statement; a failure after its writes (a key, a
// parent, a check) still leaves every row as it was, whether the
// transaction had changed the row before or not.
TEST(OverlayWrites, AFailedStatementOfOneRowLeavesTheRowsAsTheyWere) {
  test::TestHome home;
  home.createUser("SCOTT", "TIGER");
  auto a = home.logon("SCOTT", "TIGER");
  a->execute("CREATE TABLE P (ID NUMBER PRIMARY KEY)");
  a->execute("CREATE TABLE T (ID NUMBER PRIMARY KEY, U NUMBER UNIQUE, PID NUMBER REFERENCES P, V VARCHAR2(5))");
  a->execute("CREATE TABLE L (N NUMBER)");
  for (const char* sql : {"INSERT INTO P VALUES (1)", "INSERT INTO T VALUES (1, 10, 1, 'a')",
                          "INSERT INTO T VALUES (2, 20, 1, 'b')", "INSERT INTO T VALUES (3, 30, NULL, 'c')"})
    a->execute(sql);
  a->setAutoCommit(false);
  struct Step {
    const char* sql;
    int error;  // 0: one row written
    std::vector<std::string> rows;
  };
  const std::vector<std::string> changed{"1|10|1|x", "2|20|1|b", "3|30|<null>|c"};
  const std::vector<std::string> deleted{"1|10|1|x", "3|30|<null>|c"};
  const std::vector<std::string> after{"1|11|1|y", "3|20|<null>|c"};
  const Step steps[] = {
      {"UPDATE T SET V = 'x' WHERE ID = 1", 0, changed},
      {"UPDATE T SET U = 20 WHERE ID = 3", 1, changed},
      {"UPDATE T SET PID = 9 WHERE ID = 3", 2291, changed},
      {"UPDATE T SET U = 30 WHERE ID = 1", 1, changed},
      {"UPDATE T SET V = 'far too long' WHERE ID = 2", 12899, changed},
      {"DELETE FROM P WHERE ID = 1", 2292, changed},
      {"UPDATE P SET ID = 5 WHERE ID = 1", 2292, changed},
      {"DELETE FROM T WHERE ID = 2", 0, deleted},
      {"UPDATE T SET U = 30 WHERE ID = 1", 1, deleted},
      {"INSERT INTO T VALUES (4, 10, NULL, 'd')", 1, deleted},
      {"UPDATE T SET U = 20 WHERE ID = 3", 0, {"1|10|1|x", "3|20|<null>|c"}},
      {"UPDATE T SET U = 11, V = 'y' WHERE U = 10", 0, after},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.sql);
    // the step goes on in the transaction the statement before held
    a->execute("INSERT INTO L VALUES (1)");
    if (step.error) EXPECT_EQ(test::errorOf(*a, step.sql), step.error);
    else EXPECT_EQ(a->execute(step.sql)->rowsAffected(), 1);
    EXPECT_EQ(test::rows(*a, "SELECT ID, U, PID, V FROM T ORDER BY ID"), step.rows);
  }
  a->commit();
  auto b = home.logon("SCOTT", "TIGER");
  EXPECT_EQ(test::rows(*b, "SELECT ID, U, PID, V FROM T ORDER BY ID"), after);
  EXPECT_EQ(test::one(*b, "SELECT count(*) FROM L"), "12");
  EXPECT_EQ(test::rows(*b, "SELECT ID FROM P"), std::vector<std::string>{"1"});
}

// A committed row's image alone hides it, a deleted one's row id: a row
// given another key, or changed, deleted, inserted again under its key
// and changed again, in and out of savepoints, by statements of one row
// and of several, and a row another session committed above the
// transaction's new rows' ids, is seen once (or not at all) at each step,
// counted, read and written by its key alike, and committed so.
TEST(OverlayWrites, ARowChangedDeletedAndInsertedAgainIsSeenOnceAtEachStep) {
  test::TestHome home;
  home.createUser("SCOTT", "TIGER");
  auto a = home.logon("SCOTT", "TIGER");
  auto b = home.logon("SCOTT", "TIGER");
  a->execute("CREATE TABLE T (ID NUMBER PRIMARY KEY, V VARCHAR2(10))");
  for (const char* sql : {"INSERT INTO T VALUES (1, 'a')", "INSERT INTO T VALUES (2, 'b')",
                          "INSERT INTO T VALUES (3, 'c')"})
    a->execute(sql);
  a->setAutoCommit(false);
  struct Step {
    const char* sql;
    std::vector<std::string> rows;  // as `a` sees them after it
    bool beside = false;            // run by another session, committed
  };
  const Step steps[] = {
      {"UPDATE T SET ID = 4 WHERE ID = 3", {"1|a", "2|b", "4|c"}},
      {"UPDATE T SET V = 'q' WHERE ID = 3", {"1|a", "2|b", "4|c"}},
      {"UPDATE T SET V = 'x' WHERE ID = 2", {"1|a", "2|x", "4|c"}},
      {"SAVEPOINT S1", {"1|a", "2|x", "4|c"}},
      {"DELETE FROM T WHERE ID = 2", {"1|a", "4|c"}},
      {"SAVEPOINT S2", {"1|a", "4|c"}},
      {"INSERT INTO T VALUES (2, 'y')", {"1|a", "2|y", "4|c"}},
      {"UPDATE T SET V = 'z' WHERE ID = 2", {"1|a", "2|z", "4|c"}},
      {"ROLLBACK TO S2", {"1|a", "4|c"}},
      {"ROLLBACK TO S1", {"1|a", "2|x", "4|c"}},
      {"UPDATE T SET V = V || 'v'", {"1|av", "2|xv", "4|cv"}},
      {"DELETE FROM T WHERE ID = 2", {"1|av", "4|cv"}},
      {"INSERT INTO T VALUES (2, 'w')", {"1|av", "2|w", "4|cv"}},
      {"INSERT INTO T VALUES (9, 'n')", {"1|av", "2|w", "4|cv", "9|n"}, true},
      {"UPDATE T SET V = 'm' WHERE ID = 9", {"1|av", "2|w", "4|cv", "9|m"}},
      {"DELETE FROM T WHERE ID IN (1, 2)", {"4|cv", "9|m"}},
      {"INSERT INTO T VALUES (2, 'k')", {"2|k", "4|cv", "9|m"}},
      {"SAVEPOINT S3", {"2|k", "4|cv", "9|m"}},
      {"DELETE FROM T WHERE ID = 9", {"2|k", "4|cv"}},
      {"ROLLBACK TO S3", {"2|k", "4|cv", "9|m"}},
      {"COMMIT", {"2|k", "4|cv", "9|m"}},
      // a transaction that deletes only
      {"DELETE FROM T WHERE ID = 4", {"2|k", "9|m"}},
      {"UPDATE T SET V = 'q' WHERE ID = 4", {"2|k", "9|m"}},
      {"COMMIT", {"2|k", "9|m"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.sql);
    (step.beside ? b : a)->execute(step.sql);
    EXPECT_EQ(test::rows(*a, "SELECT ID, V FROM T ORDER BY ID"), step.rows);
    EXPECT_EQ(test::one(*a, "SELECT COUNT(*) FROM T"), std::to_string(step.rows.size()));
    std::string two = "<no row>";
    for (const std::string& r : step.rows)
      if (r.rfind("2|", 0) == 0) two = r.substr(2);
    EXPECT_EQ(test::one(*a, "SELECT V FROM T WHERE ID = 2"), two);
  }
  EXPECT_EQ(test::rows(*b, "SELECT ID, V FROM T ORDER BY ID"), steps[std::size(steps) - 1].rows);
}

}  // namespace

// A table's overlay outlives its transaction, emptied, so that the next
// one's statements find theirs prepared: the next transaction sees none of
// the last one's rows however it ended, and once the table's columns or
// unique keys change the overlay is made anew for them.
TEST(OverlayWrites, TheNextTransactionOfATableStartsFromItsCommittedRows) {
  test::TestHome home;
  home.createUser("SCOTT", "TIGER");
  auto a = home.logon("SCOTT", "TIGER");
  a->execute("CREATE TABLE T (ID NUMBER PRIMARY KEY, V VARCHAR2(5))");
  a->execute("INSERT INTO T VALUES (1, 'a')");
  a->execute("INSERT INTO T VALUES (2, 'b')");
  a->setAutoCommit(false);
  struct Step {
    const char* sql;
    int error;
    std::vector<std::string> rows;
  };
  const Step steps[] = {
      {"UPDATE T SET V = 'x' WHERE ID = 1", 0, {"1|x", "2|b"}},
      {"ROLLBACK", 0, {"1|a", "2|b"}},
      {"UPDATE T SET V = 'y' WHERE ID = 2", 0, {"1|a", "2|y"}},
      {"COMMIT", 0, {"1|a", "2|y"}},
      {"DELETE FROM T WHERE ID = 1", 0, {"2|y"}},
      {"INSERT INTO T VALUES (3, 'c')", 0, {"2|y", "3|c"}},
      {"COMMIT", 0, {"2|y", "3|c"}},
      {"UPDATE T SET V = 'z' WHERE ID = 3", 0, {"2|y", "3|z"}},
      {"ROLLBACK", 0, {"2|y", "3|c"}},
      {"ALTER TABLE T ADD (W NUMBER)", 0, {"2|y|<null>", "3|c|<null>"}},
      {"UPDATE T SET W = 5 WHERE ID = 2", 0, {"2|y|5", "3|c|<null>"}},
      {"ROLLBACK", 0, {"2|y|<null>", "3|c|<null>"}},
      {"ALTER TABLE T ADD CONSTRAINT T_V UNIQUE (V)", 0, {"2|y|<null>", "3|c|<null>"}},
      {"UPDATE T SET V = 'c' WHERE ID = 2", 1, {"2|y|<null>", "3|c|<null>"}},
      {"INSERT INTO T VALUES (4, 'd', NULL)", 0, {"2|y|<null>", "3|c|<null>", "4|d|<null>"}},
      {"UPDATE T SET V = 'd' WHERE ID = 2", 1, {"2|y|<null>", "3|c|<null>", "4|d|<null>"}},
      {"COMMIT", 0, {"2|y|<null>", "3|c|<null>", "4|d|<null>"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.sql);
    if (step.error) EXPECT_EQ(test::errorOf(*a, step.sql), step.error);
    else a->execute(step.sql);
    EXPECT_EQ(test::rows(*a, "SELECT * FROM T ORDER BY ID"), step.rows);
  }
  auto b = home.logon("SCOTT", "TIGER");
  EXPECT_EQ(test::rows(*b, "SELECT * FROM T ORDER BY ID"), steps[std::size(steps) - 1].rows);
}
