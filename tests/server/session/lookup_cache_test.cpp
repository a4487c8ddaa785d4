// A session keeps what its statements looked up in the catalog from one
// statement to the next. A change made meanwhile, by another session of
// this process or by another process, is seen by its very next statement.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "server/engine/sqlite_util.h"
#include "server/session/lookup_cache.h"
#include "server/test_home.h"
#include "support/child_process.h"

using namespace tarvik;

namespace {

// A statement's whole outcome: its column names and rows, or its error.
std::string outcome(server::Session& s, const std::string& sql) {
  try {
    std::vector<server::Param> none;
    auto c = s.execute(sql, none);
    std::string out;
    for (const auto& col : c->columns()) out += (out.empty() ? "" : ",") + col.name;
    out += ":";
    std::vector<server::Value> row;
    while (c->fetch(row)) {
      out += " ";
      for (size_t i = 0; i < row.size(); ++i) out += (i ? "|" : "") + (row[i].isNull() ? "<null>" : row[i].raw());
    }
    return out;
  } catch (const server::OraError& e) {
    return e.what();
  }
}

// Runs each line of `script` as SYS, in this process or in a fresh one.
void runAsSys(test::TestHome& home, const std::string& script, bool otherProcess) {
  if (!otherProcess) {
    auto sys = home.sys();
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) sys->execute(line);
    return;
  }
  const pid_t pid = test::startChildEntry(
      "runs-a-script-as-sys", {{"TARVIK_CHILD_HOME", home.home().string()}, {"TARVIK_CHILD_SCRIPT", script}});
  ASSERT_GE(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

// The other process of runAsSys: exit status 0 when every line ran.
void runScriptAsSys() {
  const char* home = std::getenv("TARVIK_CHILD_HOME");
  const char* script = std::getenv("TARVIK_CHILD_SCRIPT");
  if (!home || !script) _exit(2);
  try {
    server::setOracleHome(home);
    auto sys = server::logon("TEST", "SYS", "CHANGE_ON_INSTALL");
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) sys->execute(line);
  } catch (const server::OraError&) {
    _exit(3);
  }
}
const test::ChildEntry runsAScriptAsSys("runs-a-script-as-sys", runScriptAsSys);

TEST(LookupCache, TheNextStatementSeesWhatAnotherSessionOrProcessChanged) {
  struct Case {
    const char* change;
    const char* query;     // R's, before and after the change
    const char* before;
    const char* after;
    const char* script;    // SYS's change, a statement a line
  };
  const Case cases[] = {
      {"a dropped table", "SELECT * FROM U.DROPPED", "ID: 1", "ORA-00942: table or view does not exist",
       "DROP TABLE U.DROPPED PURGE"},
      {"a table made again with other columns", "SELECT * FROM U.REMADE", "ID: 1", "NAME,N: x|2",
       "DROP TABLE U.REMADE PURGE\nCREATE TABLE U.REMADE (NAME VARCHAR2(10), N NUMBER)\n"
       "INSERT INTO U.REMADE VALUES ('x', 2)\nCOMMIT\nGRANT SELECT ON U.REMADE TO R"},
      {"a column added", "SELECT * FROM U.GROWN", "ID: 1", "ID,EXTRA: 1|<null>", "ALTER TABLE U.GROWN ADD (EXTRA NUMBER)"},
      {"a new synonym", "SELECT * FROM NAMED_LATER", "ORA-00942: table or view does not exist", "ID: 1",
       "CREATE SYNONYM R.NAMED_LATER FOR U.TARGET"},
      {"a private synonym before the public one", "SELECT * FROM SHADOWED", "ID: 1", "ID: 2",
       "CREATE SYNONYM R.SHADOWED FOR U.SECOND"},
      {"a synonym pointed elsewhere", "SELECT * FROM MOVED", "ID: 1", "ID: 2",
       "CREATE OR REPLACE PUBLIC SYNONYM MOVED FOR U.SECOND"},
      {"a grant revoked", "SELECT * FROM U.REVOKED", "ID: 1", "ORA-00942: table or view does not exist",
       "REVOKE SELECT ON U.REVOKED FROM R"},
      {"a grant given", "SELECT * FROM U.GRANTED_LATER", "ORA-00942: table or view does not exist", "ID: 1",
       "GRANT SELECT ON U.GRANTED_LATER TO R"},
  };
  for (const bool otherProcess : {false, true}) {
    SCOPED_TRACE(otherProcess ? "another process" : "another session");
    test::TestHome home;
    auto sys = home.sys();
    for (const char* sql : {"CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                            "CREATE USER R IDENTIFIED BY R DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                            "GRANT CREATE SESSION TO R"})
      sys->execute(sql);
    for (const char* table : {"DROPPED", "REMADE", "GROWN", "TARGET", "FIRST", "REVOKED", "GRANTED_LATER"}) {
      sys->execute(std::string("CREATE TABLE U.") + table + " (ID NUMBER)");
      sys->execute(std::string("INSERT INTO U.") + table + " VALUES (1)");
      if (std::string(table) != "GRANTED_LATER") sys->execute(std::string("GRANT SELECT ON U.") + table + " TO R");
    }
    sys->execute("CREATE TABLE U.SECOND (ID NUMBER)");
    sys->execute("INSERT INTO U.SECOND VALUES (2)");
    sys->execute("GRANT SELECT ON U.SECOND TO R");
    sys->execute("CREATE PUBLIC SYNONYM SHADOWED FOR U.FIRST");
    sys->execute("CREATE PUBLIC SYNONYM MOVED FOR U.FIRST");
    sys->execute("COMMIT");
    auto r = home.logon("R", "R");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.change);
      EXPECT_EQ(outcome(*r, c.query), c.before);
      EXPECT_EQ(outcome(*r, c.query), c.before);  // the second time from what the first looked up
      runAsSys(home, c.script, otherProcess);
      EXPECT_EQ(outcome(*r, c.query), c.after);
    }
  }
}

// A DML text run again in a transaction takes what its run before found
// (its table, its translation) only while nothing changed since: a synonym
// pointed elsewhere by another session or process reaches its very next
// run, for a text with binds and for a text of a learnt literal shape.
TEST(LookupCache, ADmlTextRunAgainSeesWhatAnotherSessionOrProcessChanged) {
  for (const bool otherProcess : {false, true}) {
    SCOPED_TRACE(otherProcess ? "another process" : "another session");
    test::TestHome home;
    auto sys = home.sys();
    for (const char* sql : {"CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                            "CREATE USER R IDENTIFIED BY R", "GRANT CREATE SESSION TO R",
                            "CREATE TABLE U.FIRST (ID NUMBER)", "CREATE TABLE U.SECOND (ID NUMBER)",
                            "GRANT SELECT, INSERT ON U.FIRST TO R", "GRANT SELECT, INSERT ON U.SECOND TO R",
                            "CREATE PUBLIC SYNONYM MOVED FOR U.FIRST", "COMMIT"})
      sys->execute(sql);
    auto r = home.logon("R", "R");
    r->setAutoCommit(false);
    int id = 0;
    for (const bool literal : {false, true}) {
      SCOPED_TRACE(literal ? "literals" : "binds");
      auto insert = [&] {
        std::vector<server::Param> binds(literal ? 0 : 1);
        if (!literal) binds[0].value = server::Value::integer(++id);
        r->execute(literal ? "INSERT INTO MOVED (ID) VALUES (" + std::to_string(++id) + ")"
                           : std::string("INSERT INTO MOVED (ID) VALUES (:1)"),
                   binds);
      };
      runAsSys(home, "CREATE OR REPLACE PUBLIC SYNONYM MOVED FOR U.FIRST", otherProcess);
      // enough runs for the last ones to take what the ones before found
      // (no other statement between them)
      for (int k = 0; k < 5; ++k) insert();
      runAsSys(home, "CREATE OR REPLACE PUBLIC SYNONYM MOVED FOR U.SECOND", otherProcess);
      insert();
      EXPECT_EQ(outcome(*r, "SELECT (SELECT COUNT(*) FROM U.FIRST) F, (SELECT COUNT(*) FROM U.SECOND) S FROM DUAL"),
                "F,S: 5|1");
      r->execute("ROLLBACK");
    }
  }
}

// The cache's checks read main's transaction state by its name's pointer:
// the same answer SQLite gives for "main" in every state, TEMP's and an
// attached database's own states apart.
TEST(LookupCache, MainsTransactionStateIsTheOneSqliteGivesForMain) {
  test::TestHome home;
  const std::string path = (home.home() / "plain.db").string();
  const std::string other = "ATTACH '" + (home.home() / "other.db").string() + "' AS aux";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const struct {
    std::string sql;
    int main;
  } steps[] = {
      {"CREATE TABLE T (X)", SQLITE_TXN_NONE},
      {"BEGIN; SELECT * FROM T", SQLITE_TXN_READ},
      {"CREATE TEMP TABLE P (X); INSERT INTO P VALUES (1)", SQLITE_TXN_READ},
      {"INSERT INTO T VALUES (1)", SQLITE_TXN_WRITE},
      {"COMMIT", SQLITE_TXN_NONE},
      {other + "; CREATE TABLE aux.A (X); BEGIN; INSERT INTO aux.A VALUES (1)", SQLITE_TXN_NONE},
      {"SELECT * FROM T", SQLITE_TXN_READ},
      {"ROLLBACK; DETACH aux", SQLITE_TXN_NONE},
  };
  for (const auto& step : steps) {
    ASSERT_EQ(sqlite3_exec(db, step.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << step.sql;
    EXPECT_EQ(server::txnStateOfMain(db), step.main) << step.sql;
    EXPECT_EQ(server::txnStateOfMain(db), sqlite3_txn_state(db, "main")) << step.sql;
  }
  sqlite3_close(db);
}

// Asked again and again while a statement writes its rows, the cache
// answers from its last check only while that transaction goes on and
// nothing of the file is written in it: a transaction begun anew after
// another connection's commit, or a write of its own, is seen.
TEST(LookupCache, InAStatementItHoldsWhileItsTransactionWritesNothingToTheFile) {
  test::TestHome home;
  const std::string path = (home.home() / "plain.db").string();
  sqlite3* db = nullptr;
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  auto exec = [](sqlite3* c, const char* sql) { ASSERT_EQ(sqlite3_exec(c, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
  exec(db, "PRAGMA journal_mode = WAL; CREATE TABLE T (X)");
  server::keepStatements(db);
  server::LookupCache cache;
  auto kept = [&] { return cache.columns(1) != nullptr; };
  exec(db, "BEGIN; SELECT * FROM T");
  ASSERT_TRUE(cache.usableInStatement(db));
  cache.keepColumns(1, {});
  EXPECT_TRUE(cache.usableInStatement(db));
  EXPECT_TRUE(kept());
  // rows of its own in TEMP leave it
  exec(db, "CREATE TEMP TABLE P (X); INSERT INTO P VALUES (1)");
  EXPECT_TRUE(cache.usableInStatement(db));
  EXPECT_TRUE(kept());
  exec(other, "INSERT INTO T VALUES (1)");
  exec(db, "COMMIT; BEGIN; SELECT * FROM T");
  EXPECT_TRUE(cache.usableInStatement(db));
  EXPECT_FALSE(kept());
  cache.keepColumns(1, {});
  exec(db, "INSERT INTO T VALUES (2)");
  EXPECT_FALSE(cache.usableInStatement(db));
  exec(db, "ROLLBACK");
  // a transaction that only read ends without SQLite's hooks: the next one's BEGIN tells
  {
    server::ReadTxn reads(db);
    exec(db, "SELECT * FROM T");
    ASSERT_TRUE(cache.usableInStatement(db));
    cache.keepColumns(1, {});
  }
  exec(other, "INSERT INTO T VALUES (3)");
  {
    server::ReadTxn reads(db);
    exec(db, "SELECT * FROM T");
    EXPECT_TRUE(cache.usableInStatement(db));
    EXPECT_FALSE(kept());
  }
  sqlite3_close(other);
  server::closeConnection(db);
}

// What a name stands for depends on the schema it is looked up in.
TEST(LookupCache, ANameFollowsTheSessionsCurrentSchema) {
  test::TestHome home;
  auto sys = home.sys();
  for (const char* sql : {"CREATE USER U IDENTIFIED BY U DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                            "CREATE USER R IDENTIFIED BY R DEFAULT TABLESPACE USERS QUOTA UNLIMITED ON USERS",
                          "GRANT CREATE SESSION TO R", "CREATE TABLE U.NAMED (ID NUMBER)",
                          "INSERT INTO U.NAMED VALUES (1)", "GRANT SELECT ON U.NAMED TO R",
                          "CREATE TABLE R.NAMED (ID NUMBER)", "INSERT INTO R.NAMED VALUES (2)", "COMMIT"})
    sys->execute(sql);
  auto r = home.logon("R", "R");
  EXPECT_EQ(outcome(*r, "SELECT * FROM NAMED"), "ID: 2");
  r->execute("ALTER SESSION SET CURRENT_SCHEMA = U");
  EXPECT_EQ(outcome(*r, "SELECT * FROM NAMED"), "ID: 1");
  r->execute("ALTER SESSION SET CURRENT_SCHEMA = R");
  EXPECT_EQ(outcome(*r, "SELECT * FROM NAMED"), "ID: 2");
}

// The session's own DDL, and its pending rows beside a table made since.
TEST(LookupCache, TheSessionsOwnChangesAreSeenByItsNextStatement) {
  test::TestHome home;
  home.createUser("U");
  auto u = home.logon("U", "U");
  u->setAutoCommit(false);
  u->execute("CREATE TABLE T (ID NUMBER)");
  u->execute("INSERT INTO T VALUES (1)");
  EXPECT_EQ(outcome(*u, "SELECT * FROM T"), "ID: 1");
  u->execute("ALTER TABLE T ADD (V VARCHAR2(5))");  // commits the row
  u->execute("INSERT INTO T VALUES (2, 'b')");
  EXPECT_EQ(outcome(*u, "SELECT * FROM T ORDER BY ID"), "ID,V: 1|<null> 2|b");
  u->execute("ROLLBACK");
  EXPECT_EQ(outcome(*u, "SELECT * FROM T ORDER BY ID"), "ID,V: 1|<null>");
  u->execute("DROP TABLE T");
  EXPECT_EQ(outcome(*u, "SELECT * FROM T"), "ORA-00942: table or view does not exist");
}

// A query asked again goes on from what its text gave the first time: its
// binds' values and kinds are each run's own, the statement's kind and its
// columns follow the catalog as it is, and a text that does not parse
// fails every time.
TEST(LookupCache, AQueryAskedAgainTakesEachRunsBinds) {
  test::TestHome home;
  auto sys = home.sys();
  auto bound = [&](server::Value v) {
    std::vector<server::Param> params{{"V", std::move(v)}};
    auto c = sys->execute("SELECT :V AS V FROM DUAL", params);
    std::vector<server::Value> row;
    if (!c->fetch(row)) return std::string("no row");
    return row[0].isNull() ? std::string("<null>") : row[0].raw();
  };
  EXPECT_EQ(bound(server::Value::integer(1)), "1");
  EXPECT_EQ(bound(server::Value::text("x")), "x");
  EXPECT_EQ(bound(server::Value::integer(2)), "2");
  EXPECT_EQ(bound(server::Value::null()), "<null>");
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(outcome(*sys, "SELECT FROM DUAL"), "ORA-00936: missing expression");
  // more texts than are kept, then the first again
  for (int i = 0; i < 80; ++i) EXPECT_EQ(outcome(*sys, "SELECT " + std::to_string(i) + " N FROM DUAL"), "N: " + std::to_string(i));
  EXPECT_EQ(outcome(*sys, " with q as (select 7 n from dual) select * from q"), "N: 7");
  sys->execute("CREATE TABLE SEEN (ID NUMBER)");
  EXPECT_EQ(outcome(*sys, "SELECT * FROM SEEN"), "ID:");
  sys->execute("ALTER TABLE SEEN ADD (NAME VARCHAR2(5))");
  EXPECT_EQ(outcome(*sys, "SELECT * FROM SEEN"), "ID,NAME:");
}

}  // namespace
