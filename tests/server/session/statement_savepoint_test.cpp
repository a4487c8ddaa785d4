// A statement gone on with in an open transaction (WriteTxn's `resumed`)
// undoes its own work alone; our SQLite build takes its savepoint without
// running a statement for it.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <optional>
#include <string>

#include "server/engine/sqlite_util.h"

using namespace tarvik;

// WriteTxn takes our build's call (cmake/sqlite-statement-savepoint.patch)
// when it is there (own_sqlite_test.cpp: exactly with our build), and runs
// the SAVEPOINT and RELEASE statements on the system's library; the tests
// below cover both.

namespace {

struct MemoryDb {
  MemoryDb() {
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    run("CREATE TEMP TABLE t (k INTEGER PRIMARY KEY)");
  }
  ~MemoryDb() { sqlite3_close(db); }
  void run(const std::string& sql) const { EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
  void insert(int k) const { run("INSERT INTO t VALUES (" + std::to_string(k) + ")"); }
  std::string keys() const {
    server::Stmt st(db, "SELECT group_concat(k) FROM (SELECT k FROM t ORDER BY k)");
    return st.step() ? st.getText(0) : "";
  }
  sqlite3* db = nullptr;
};

}  // namespace

// The rows of the statements before stay whether the statement commits or
// fails, and a nested write (a trigger's) that fails inside it undoes alone.
TEST(ResumedStatement, AFailureUndoesTheStatementAlone) {
  MemoryDb m;
  m.run("BEGIN");
  m.insert(1);
  {
    server::WriteTxn statement(m.db, server::WriteTxn::TakeOver{}, true);
    m.insert(2);
    {
      server::WriteTxn trigger(m.db);
      m.insert(3);
    }
    {
      server::WriteTxn trigger(m.db);
      m.insert(4);
      trigger.commit();
    }
    m.insert(5);
    statement.commit();
  }
  EXPECT_EQ(m.keys(), "1,2,4,5");

  m.run("BEGIN");
  m.insert(6);
  {
    std::optional<server::WriteTxn> statement;
    statement.emplace(m.db, server::WriteTxn::TakeOver{}, true);
    m.insert(7);
    m.insert(8);
    // a key refused inside the statement: it fails whole
    EXPECT_NE(sqlite3_exec(m.db, "INSERT INTO t VALUES (7)", nullptr, nullptr, nullptr), SQLITE_OK);
    statement.reset();
  }
  // the transaction ends with the failed statement, what came before kept
  EXPECT_EQ(sqlite3_get_autocommit(m.db), 1);
  EXPECT_EQ(m.keys(), "1,2,4,5,6");
}

// The savepoint goes before the statement's first write only when nothing
// was written under it yet; then a failure leaves the statement's writes
// to its owner to take back, and the transaction still ends with it.
TEST(ResumedStatement, ItsSavepointGoesEarlyOnlyWhileNothingWasWritten) {
  struct Case {
    const char* before;  // run under the savepoint before asking
    bool released;
  };
  const Case cases[] = {
      {"SELECT count(*) FROM t", true},
      {"INSERT INTO t VALUES (2)", false},
      {"CREATE TEMP TABLE u (x)", false},
      {"DELETE FROM t WHERE k = 5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    // the system's library has no such call: the savepoint stays
    const bool released = TARVIK_OWN_SQLITE && c.released;
    MemoryDb m;
    m.run("BEGIN");
    m.insert(1);
    {
      std::optional<server::WriteTxn> statement;
      statement.emplace(m.db, server::WriteTxn::TakeOver{}, true);
      m.run(c.before);
      EXPECT_EQ(statement->releaseUnwritten(), released);
      m.insert(3);
      statement.reset();
    }
    EXPECT_EQ(sqlite3_get_autocommit(m.db), 1);
    // a released savepoint took nothing back: the owner's part
    EXPECT_EQ(m.keys(), released ? "1,3" : "1");
  }
}
