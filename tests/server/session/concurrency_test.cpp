// Two transactions side by side: a statement that needs a key, a parent row
// or a table another transaction holds pending waits for that transaction,
// then fails or goes on as the other's COMMIT or ROLLBACK decides.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <sqlite3.h>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"
#include "server/session/side_by_side.h"
#include "server/test_home.h"

using namespace tarvik;
using test::one;
using test::SideBySide;

namespace {

using Clock = std::chrono::steady_clock;

// Foreign keys between two open transactions: every order of parent and
// child changes, committed or rolled back, ends with no orphan and refuses
// only what Oracle refuses.
TEST_F(SideBySide, ForeignKeysWaitForTheOtherTransaction) {
  struct Case {
    const char* aSql;
    const char* bSql;
    bool commitA;
    int bError;  // after A's end
  };
  const Case cases[] = {
      {"DELETE FROM PAR WHERE ID = 1", "INSERT INTO CHI VALUES (10, 1)", true, 2291},
      {"DELETE FROM PAR WHERE ID = 1", "INSERT INTO CHI VALUES (10, 1)", false, 0},
      {"INSERT INTO CHI VALUES (10, 1)", "DELETE FROM PAR WHERE ID = 1", true, 2292},
      {"INSERT INTO CHI VALUES (10, 1)", "DELETE FROM PAR WHERE ID = 1", false, 0},
      {"UPDATE PAR SET ID = 3 WHERE ID = 1", "INSERT INTO CHI VALUES (10, 1)", true, 2291},
      {"UPDATE PAR SET ID = 3 WHERE ID = 1", "INSERT INTO CHI VALUES (10, 1)", false, 0},
      {"UPDATE PAR SET ID = 3 WHERE ID = 1", "UPDATE CHI SET PID = 1 WHERE ID = 20", true, 2291},
      {"INSERT INTO CHI VALUES (10, 1)", "UPDATE PAR SET ID = 3 WHERE ID = 1", true, 2292},
      {"INSERT INTO CHI VALUES (10, 1)", "UPDATE PAR SET ID = 3 WHERE ID = 1", false, 0},
      {"UPDATE CHI SET PID = 1 WHERE ID = 20", "DELETE FROM PAR WHERE ID = 1", true, 2292},
      {"INSERT INTO PAR VALUES (5, 'five')", "INSERT INTO CHI VALUES (10, 5)", true, 0},
      {"INSERT INTO PAR VALUES (5, 'five')", "INSERT INTO CHI VALUES (10, 5)", false, 2291},
  };
  for (const Case& c : cases) {
    bWaitsForA(c.aSql, c.bSql, c.commitA, c.bError, true);
    // back to the first rows for the next case
    sys->execute("DELETE FROM SCOTT.CHI WHERE ID <> 20");
    sys->execute("DELETE FROM SCOTT.PAR WHERE ID NOT IN (1, 2)");
    sys->execute("UPDATE SCOTT.CHI SET PID = 2");
    sys->execute("MERGE INTO SCOTT.PAR p USING (SELECT 1 ID FROM DUAL) s ON (p.ID = s.ID) "
                 "WHEN NOT MATCHED THEN INSERT VALUES (1, 'one')");
  }
}

// A transaction's later statements on a table (a loop's INSERTs) claim
// their keys as its first did: a key or parent the other transaction holds
// pending waits, then fails or goes on.
TEST_F(SideBySide, LaterStatementsOfATransactionWaitForPendingKeys) {
  struct Case {
    const char* bSql;
    bool commitA;
    int bError;  // after A's end
  };
  const char* aSql = "INSERT INTO PAR VALUES (5, 'five')";
  const Case cases[] = {
      {"BEGIN INSERT INTO CHI VALUES (11, 2); INSERT INTO CHI VALUES (10, 5); END;", false, 2291},
      {"BEGIN INSERT INTO CHI VALUES (11, 2); INSERT INTO CHI VALUES (10, 5); END;", true, 0},
      {"BEGIN FOR i IN 6 .. 8 LOOP INSERT INTO PAR VALUES (i, 'b'); END LOOP; INSERT INTO PAR VALUES (5, 'b'); END;",
       true, 1},
      {"BEGIN UPDATE CHI SET PID = 1 WHERE ID = 20; INSERT INTO CHI (PID, ID) VALUES (5, 10); END;", false, 2291},
  };
  for (const Case& c : cases) {
    bWaitsForA(aSql, c.bSql, c.commitA, c.bError, false);
    sys->execute("DELETE FROM SCOTT.PAR WHERE ID NOT IN (1, 2)");
  }
}

// A block's statement that fails after putting its row (a duplicate of a
// committed or of the block's own pending key, a missing parent, a key
// another transaction held pending until it committed) is taken back
// alone: the handler goes on, the statements before and after stay, and a
// later statement of the block counts exactly those rows.
TEST_F(SideBySide, AFailedStatementOfABlockTakesBackItsRowAlone) {
  struct Case {
    const char* loop;      // its second turn fails
    const char* aPending;  // A's open INSERT the statement waits for, if any
    std::vector<std::string> par, chi;  // the keys after the block commits
  };
  const Case cases[] = {
      {"INSERT INTO PAR VALUES (DECODE(i, 9, 1, i), 'l')", nullptr, {"1", "2", "7", "8", "43"}, {"20", "30", "31"}},
      {"INSERT INTO PAR VALUES (DECODE(i, 9, 8, i), 'l')", nullptr, {"1", "2", "7", "8", "43"}, {"20", "30", "31"}},
      {"INSERT INTO CHI VALUES (32 + i, DECODE(i, 9, 99, 7))", nullptr, {"1", "2", "7", "34"}, {"20", "30", "31", "40"}},
      {"INSERT INTO PAR VALUES (DECODE(i, 9, 5, i), 'l')", "INSERT INTO PAR VALUES (5, 'a')",
       {"1", "2", "5", "7", "8", "53"}, {"20", "30", "31"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    // the statements before put into both tables (the first into each
    // makes its overlay, which commits): the loop's second turn goes on in
    // the transaction its first held
    const std::string block = std::string("DECLARE n NUMBER; BEGIN "
                                          "INSERT INTO PAR VALUES (7, 'seven'); INSERT INTO CHI VALUES (30, 7); "
                                          "BEGIN FOR i IN 8 .. 9 LOOP ") +
                              c.loop +
                              "; END LOOP; EXCEPTION WHEN OTHERS THEN NULL; END; "
                              "INSERT INTO CHI VALUES (31, 2); "
                              "SELECT (SELECT count(*) FROM PAR) * 10 + (SELECT count(*) FROM CHI) INTO n FROM DUAL; "
                              "INSERT INTO PAR VALUES (n, 'seen'); END;";
    if (c.aPending) {
      a->execute(c.aPending);
      auto [code, waited] = afterOther(block, true);
      EXPECT_TRUE(waited);
      EXPECT_EQ(code, 0);
    } else {
      EXPECT_EQ(test::errorOf(*b, block), 0);
    }
    b->commit();
    EXPECT_EQ(test::rows(*sys, "SELECT ID FROM SCOTT.PAR ORDER BY ID"), c.par);
    EXPECT_EQ(test::rows(*sys, "SELECT ID FROM SCOTT.CHI ORDER BY ID"), c.chi);
    sys->execute("DELETE FROM SCOTT.CHI WHERE ID <> 20");
    sys->execute("DELETE FROM SCOTT.PAR WHERE ID NOT IN (1, 2)");
  }
}

// Changes that leave the parent key alone, and children of one parent from
// both sides, do not wait.
TEST_F(SideBySide, ForeignKeysDoNotWaitForOtherRowsOrColumns) {
  a->execute("UPDATE PAR SET NAME = 'uno' WHERE ID = 1");
  a->execute("INSERT INTO CHI VALUES (11, 2)");
  auto start = Clock::now();
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO CHI VALUES (10, 1)"), 0);
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO CHI VALUES (12, 2)"), 0);
  EXPECT_EQ(test::errorOf(*b, "DELETE FROM PAR WHERE ID = 3"), 0);
  // a wait would last the 3 s lock wait time-out
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
  a->commit();
  b->commit();
  EXPECT_EQ(one(*sys, "SELECT count(*) FROM SCOTT.CHI"), "4");
}

// A statement in a transaction reads what was committed before it ran,
// also while a cursor of its session still holds an older read open.
TEST_F(SideBySide, AStatementReadsTheCommitsBeforeItWhileACursorIsOpen) {
  auto cursor = a->execute("SELECT ID FROM PAR ORDER BY ID");
  std::vector<server::Value> row;
  ASSERT_TRUE(cursor->fetch(row));
  b->execute("UPDATE PAR SET NAME = 'uno' WHERE ID = 1");
  b->commit();
  EXPECT_EQ(a->execute("UPDATE PAR SET NAME = 'eins' WHERE ID = 1 AND NAME = 'one'")->rowsAffected(), 0);
  EXPECT_EQ(a->execute("UPDATE PAR SET NAME = 'eins' WHERE ID = 1 AND NAME = 'uno'")->rowsAffected(), 1);
  a->commit();
  EXPECT_EQ(one(*sys, "SELECT NAME FROM SCOTT.PAR WHERE ID = 1"), "eins");
}

// A key another transaction inserts or removes: the INSERT waits, then
// fails with ORA-00001 or goes on.
TEST_F(SideBySide, DuplicateKeysWaitForTheOtherTransaction) {
  struct Case {
    const char* aSql;
    bool commitA;
    bool bAutoCommit;
    int bError;
  };
  const Case cases[] = {
      {"INSERT INTO PAR VALUES (5, 'a')", true, false, 1},
      {"INSERT INTO PAR VALUES (5, 'a')", false, false, 0},
      {"INSERT INTO PAR VALUES (5, 'a')", true, true, 1},
      {"UPDATE PAR SET ID = 5 WHERE ID = 2", true, false, 1},
      {"DELETE FROM PAR WHERE ID = 1", true, false, 0},
      {"DELETE FROM PAR WHERE ID = 1", false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.aSql) + (c.commitA ? " / commit" : " / rollback"));
    sys->execute("DELETE FROM SCOTT.CHI");
    a->execute(c.aSql);
    b->setAutoCommit(c.bAutoCommit);
    const std::string key = std::string(c.aSql).find("ID = 1") != std::string::npos ? "1" : "5";
    auto [code, waited] = afterOther("INSERT INTO PAR VALUES (" + key + ", 'b')", c.commitA);
    EXPECT_TRUE(waited);
    EXPECT_EQ(code, c.bError);
    b->commit();
    b->setAutoCommit(false);
    EXPECT_EQ(one(*sys, "SELECT count(*) - count(DISTINCT ID) FROM SCOTT.PAR"), "0");
    sys->execute("DELETE FROM SCOTT.PAR");
    sys->execute("INSERT INTO SCOTT.PAR VALUES (1, 'one')");
    sys->execute("INSERT INTO SCOTT.PAR VALUES (2, 'two')");
  }
}

// The lock file's entries outgrow its first size within one statement:
// locks and key claims from before and after the growth are found by the
// other session, and all of them go with the transaction.
TEST_F(SideBySide, LocksPastTheLockFilesFirstSizeHoldAndGo) {
  b->execute("UPDATE PAR SET NAME = 'b' WHERE ID = 1");
  a->execute("INSERT INTO PAR SELECT LEVEL + 10, 'a' FROM DUAL CONNECT BY LEVEL <= 9000");
  server::setLockWaitTimeout(200);
  EXPECT_EQ(test::errorOf(*a, "UPDATE PAR SET NAME = 'a' WHERE ID = 1"), 54);
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO PAR VALUES (11, 'b')"), 54);
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO PAR VALUES (9010, 'b')"), 54);
  a->rollback();
  // nothing of A's is left to wait for
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO PAR VALUES (11, 'b')"), 0);
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO PAR VALUES (9010, 'b')"), 0);
  b->rollback();
  EXPECT_EQ(test::errorOf(*a, "UPDATE PAR SET NAME = 'a' WHERE ID = 1"), 0);
}

// A key claim keeps the key's first bytes only: a long key pending in one
// transaction keeps out the same key, and one that differs early, never.
TEST_F(SideBySide, ALongKeyPendingKeepsOutTheSameKeyOnly) {
  sys->execute("CREATE TABLE SCOTT.LONGK (K VARCHAR2(200) PRIMARY KEY)");
  const std::string same(150, 'k'), other = "x" + std::string(149, 'k');
  a->execute("INSERT INTO LONGK VALUES ('" + same + "')");
  server::setLockWaitTimeout(200);
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO LONGK VALUES ('" + same + "')"), 54);
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO LONGK VALUES ('" + other + "')"), 0);
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO LONGK VALUES ('k')"), 0);
  a->rollback();
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO LONGK VALUES ('" + same + "')"), 0);
  b->rollback();
}

// Oracle's table lock modes against each other (NOWAIT fails at once).
TEST_F(SideBySide, LockTableModesFollowOraclesCompatibility) {
  const char* modes[] = {"ROW SHARE", "ROW EXCLUSIVE", "SHARE", "SHARE ROW EXCLUSIVE", "EXCLUSIVE"};
  // held (row) against wanted (column): 1 when both may be held at once
  const int compatible[5][5] = {
      {1, 1, 1, 1, 0}, {1, 1, 0, 0, 0}, {1, 0, 1, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
  };
  for (int held = 0; held < 5; ++held)
    for (int wanted = 0; wanted < 5; ++wanted) {
      SCOPED_TRACE(std::string(modes[held]) + " / " + modes[wanted]);
      a->execute(std::string("LOCK TABLE PAR IN ") + modes[held] + " MODE");
      auto start = Clock::now();
      EXPECT_EQ(test::errorOf(*b, std::string("LOCK TABLE PAR IN ") + modes[wanted] + " MODE NOWAIT"),
                compatible[held][wanted] ? 0 : 54);
      EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
      a->rollback();
      b->rollback();
    }
}

// An exclusive lock keeps out other sessions' INSERT and DELETE until it
// ends; the lock views show it; a share lock held with DML of one's own is
// share row exclusive.
TEST_F(SideBySide, LockTableBlocksWritersAndShowsInTheLockViews) {
  a->execute("LOCK TABLE PAR IN EXCLUSIVE MODE");
  const std::string views = "SELECT l.TYPE || ' ' || l.LMODE || ' ' || o.LOCKED_MODE FROM V$LOCK l, V$LOCKED_OBJECT o, "
                            "DBA_OBJECTS d WHERE l.TYPE = 'TM' AND l.SID = " + std::to_string(a->sid()) +
                            " AND o.SESSION_ID = l.SID AND o.OBJECT_ID = l.ID1 AND d.OBJECT_ID = l.ID1 AND "
                            "d.OBJECT_NAME = 'PAR'";
  EXPECT_EQ(test::rows(*sys, views), std::vector<std::string>{"TM 6 6"});
  auto [insertError, insertWaited] = afterOther("INSERT INTO PAR VALUES (7, 'b')", true);
  EXPECT_EQ(insertError, 0);
  EXPECT_TRUE(insertWaited);
  b->commit();
  a->execute("LOCK TABLE PAR IN EXCLUSIVE MODE");
  auto [deleteError, deleteWaited] = afterOther("DELETE FROM PAR WHERE ID = 7", false);
  EXPECT_EQ(deleteError, 0);
  EXPECT_TRUE(deleteWaited);
  b->commit();
  EXPECT_EQ(one(*sys, "SELECT count(*) FROM SCOTT.PAR"), "2");

  a->execute("LOCK TABLE PAR IN SHARE MODE");
  a->execute("UPDATE PAR SET NAME = 'x' WHERE ID = 1");
  EXPECT_EQ(test::rows(*sys, views), std::vector<std::string>{"TM 5 5"});
  EXPECT_EQ(test::errorOf(*b, "LOCK TABLE PAR IN ROW SHARE MODE NOWAIT"), 0);
  a->rollback();
  b->rollback();
  EXPECT_EQ(test::rows(*sys, views), std::vector<std::string>{});
}

// LOCK TABLE needs the table to be one's own, any privilege on it, or
// LOCK ANY TABLE.
TEST_F(SideBySide, LockTableChecksPrivileges) {
  sys->execute("CREATE USER ADAMS IDENTIFIED BY WOOD");
  sys->execute("GRANT CREATE SESSION TO ADAMS");
  auto adams = home.logon("ADAMS", "WOOD");
  adams->setAutoCommit(false);
  EXPECT_EQ(test::errorOf(*adams, "LOCK TABLE SCOTT.PAR IN EXCLUSIVE MODE"), 942);
  sys->execute("GRANT INSERT ON SCOTT.PAR TO ADAMS");
  EXPECT_EQ(test::errorOf(*adams, "LOCK TABLE SCOTT.PAR IN EXCLUSIVE MODE"), 0);
  adams->rollback();
  EXPECT_EQ(test::errorOf(*adams, "LOCK TABLE SCOTT.CHI IN SHARE MODE"), 942);
  sys->execute("GRANT LOCK ANY TABLE TO ADAMS");
  EXPECT_EQ(test::errorOf(*adams, "LOCK TABLE SCOTT.CHI IN SHARE MODE"), 0);
  adams->rollback();
}

// A cancel stops the running call or, between calls, the next one: a
// client fetching row by row stops at the first fetch after the cancel,
// whenever it comes; the call after that runs again.
TEST_F(SideBySide, CancelStopsTheRunningOrTheNextCall) {
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    auto cursor = a->execute("SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 1000000");
    std::atomic<bool> sent{false};
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 10)));
      a->cancel();
      sent = true;
    });
    int error = 0;
    bool fetchedAfterCancel = false;
    std::vector<server::Value> row;
    for (int i = 0; i < 1000000 && !error; ++i) {
      const bool after = sent.load();
      try {
        if (!cursor->fetch(row)) break;
        if (after) fetchedAfterCancel = true;
      } catch (const server::OraError& e) {
        error = e.code();
      }
    }
    canceller.join();
    EXPECT_EQ(error, 1013);
    EXPECT_FALSE(fetchedAfterCancel);
    EXPECT_EQ(one(*a, "SELECT 1 FROM DUAL"), "1");
  }
  // a cancel while the session is idle fails its next statement only
  a->cancel();
  EXPECT_EQ(test::errorOf(*a, "SELECT 1 FROM DUAL"), 1013);
  EXPECT_EQ(one(*a, "SELECT 1 FROM DUAL"), "1");
}

// A cancel that stops a PL/SQL loop of INSERTs undoes the block's work
// alone: the pending rows of the calls before stay, however many the undoing
// puts back (it runs whole, though the cancel still holds), and the
// transaction goes on.
TEST_F(SideBySide, ACancelledLoopUndoesItsBlockAlone) {
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    a->execute("INSERT INTO PAR SELECT LEVEL + 2, 'p' FROM DUAL CONNECT BY LEVEL <= 300");
    auto block = std::async(std::launch::async, [&] {
      return test::errorOf(*a, "BEGIN FOR i IN 1 .. 10000000 LOOP INSERT INTO PAR VALUES (i + 1000, 'n'); "
                               "INSERT INTO CHI VALUES (i + 100, 1); END LOOP; END;");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 10 * round));
    a->cancel();
    ASSERT_EQ(block.get(), 1013);
    EXPECT_EQ(one(*a, "SELECT count(*) || ',' || max(ID) || ',' || (SELECT count(*) FROM CHI) FROM PAR"), "302,302,1");
    a->execute("INSERT INTO CHI VALUES (30, 3)");
    a->rollback();
    EXPECT_EQ(one(*a, "SELECT count(*) || ',' || (SELECT count(*) FROM CHI) FROM PAR"), "2,1");
  }
}

// A top-level DML statement in a transaction leaves its SQLite transaction
// held for the next one, which goes on in it only while nothing committed
// since: it still sees the other session's commit (its key, its row), takes
// its row locks, and a failure undoes it alone.
TEST_F(SideBySide, TopLevelStatementsGoOnInAHeldTransactionOnlyWhileNothingCommits) {
  server::setIdleHold(60000);
  struct Restore {
    ~Restore() { server::setIdleHold(5); }
  } restore;
  sqlite3* db = dynamic_cast<server::ServerSession&>(*a).db();
  // with the kept state off nothing is held and every answer is the same
  const bool held = server::keptUsable(server::Kept::HeldTransactions);
  // the table's first pending rows make their overlay, its key index at the
  // first read of them: such a statement commits
  for (const char* name : {"a0", "a1", "a2"}) a->execute(std::string("UPDATE PAR SET NAME = '") + name + "' WHERE ID = 1");
  ASSERT_EQ(server::heldIdle(db), held);
  // another session commits: the held snapshot is stale, for the tables the
  // statement only reads too
  b->execute("INSERT INTO CHI VALUES (21, 1)");
  b->commit();
  EXPECT_EQ(a->execute("INSERT INTO PAR SELECT ID + 100, 'c' FROM CHI")->rowsAffected(), 2);
  ASSERT_EQ(server::heldIdle(db), held);
  b->execute("INSERT INTO PAR VALUES (3, 'b')");
  b->commit();
  EXPECT_EQ(test::errorOf(*a, "INSERT INTO PAR VALUES (3, 'a')"), 1);
  EXPECT_EQ(a->execute("UPDATE PAR SET NAME = 'a3' WHERE ID = 3")->rowsAffected(), 1);
  // resumed: its row lock is taken, its failure undoes it alone
  ASSERT_EQ(server::heldIdle(db), held);
  EXPECT_EQ(a->execute("UPDATE PAR SET NAME = 'a2' WHERE ID = 2")->rowsAffected(), 1);
  ASSERT_EQ(server::heldIdle(db), held);
  EXPECT_EQ(test::errorOf(*a, "INSERT INTO PAR VALUES (2, 'dup')"), 1);
  a->execute("UPDATE PAR SET NAME = 'a2' WHERE ID = 1");
  server::setLockWaitTimeout(200);
  EXPECT_EQ(test::errorOf(*b, "UPDATE PAR SET NAME = 'b' WHERE ID = 2"), 54);
  ASSERT_EQ(server::heldIdle(db), held);
  // anything but DML ends the hold
  EXPECT_EQ(test::rows(*a, "SELECT ID || NAME FROM PAR ORDER BY ID"),
            (std::vector<std::string>{"1a2", "2a2", "3a3", "120c", "121c"}));
  EXPECT_FALSE(server::heldIdle(db));
  b->execute("INSERT INTO PAR VALUES (4, 'b')");
  b->commit();
  a->rollback();
  EXPECT_EQ(test::rows(*sys, "SELECT ID || NAME FROM SCOTT.PAR ORDER BY ID"),
            (std::vector<std::string>{"1one", "2two", "3b", "4b"}));
}

// A session that idles with a held transaction has it ended by the instance
// (a held read pins the WAL); its rows stay pending, and it may close or be
// killed meanwhile.
TEST_F(SideBySide, AnIdleHeldTransactionEndsAndItsRowsStayPending) {
  // a passive checkpoint copies every frame: no reader keeps an older snapshot
  auto checkpointsAll = [&] {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(home.dbFile().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // a read opens the WAL
    EXPECT_EQ(sqlite3_exec(raw, "PRAGMA schema_version", nullptr, nullptr, nullptr), SQLITE_OK);
    int log = -1, copied = -2;
    for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
      if (sqlite3_wal_checkpoint_v2(raw, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied) == SQLITE_OK &&
          log == copied)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sqlite3_close(raw);
    return log == copied;
  };
  a->execute("INSERT INTO PAR VALUES (3, 'a')");
  a->execute("INSERT INTO PAR VALUES (4, 'a')");
  // lands after a's held snapshot began
  b->execute("UPDATE PAR SET NAME = 'b' WHERE ID = 2");
  b->commit();
  EXPECT_TRUE(checkpointsAll());
  a->execute("INSERT INTO PAR VALUES (5, 'a')");
  a->execute("UPDATE PAR SET NAME = 'x' WHERE ID = 4");
  EXPECT_TRUE(checkpointsAll());
  a->execute("DELETE FROM PAR WHERE ID = 3");
  a->commit();
  EXPECT_EQ(test::rows(*b, "SELECT ID || NAME FROM PAR ORDER BY ID"), (std::vector<std::string>{"1one", "2b", "4x", "5a"}));
  // statements around the idle spell's length race the instance's end of
  // the hold: none is lost or applied twice
  for (int i = 0; i < 60; ++i) {
    a->execute("INSERT INTO PAR VALUES (" + std::to_string(100 + i) + ", 'r')");
    if (i % 3 == 0) b->execute("UPDATE PAR SET NAME = 'b' WHERE ID = 1");
    if (i % 3 == 0) b->commit();
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 40)));
  }
  a->commit();
  EXPECT_EQ(one(*b, "SELECT COUNT(*) || ',' || MIN(ID) || ',' || MAX(ID) FROM PAR WHERE ID >= 100"), "60,100,159");
  // a session closed or killed with a held transaction leaves nothing
  for (const bool kill : {false, true}) {
    SCOPED_TRACE(kill);
    auto c = home.logon("SCOTT", "TIGER");
    c->setAutoCommit(false);
    c->execute("UPDATE PAR SET NAME = 'c' WHERE ID = 1");
    c->execute("UPDATE PAR SET NAME = 'c' WHERE ID = 2");
    if (kill) {
      sys->execute("ALTER SYSTEM KILL SESSION '" + std::to_string(c->sid()) + "," + std::to_string(c->serial()) + "'");
      EXPECT_EQ(test::errorOf(*c, "UPDATE PAR SET NAME = 'c' WHERE ID = 2"), 28);
    }
    c.reset();
    EXPECT_EQ(b->execute("UPDATE PAR SET NAME = 'b2' WHERE ID IN (1, 2)")->rowsAffected(), 2);
    b->rollback();
  }
}

// A session whose locks cannot go when it closes (another connection holds
// the database's write lock past the busy time) still leaves the instance;
// its entry and locks go at the next clean-up, and nobody reads the closed
// session meanwhile.
TEST_F(SideBySide, ASessionLeavesEvenWhenItsLocksCannotGoAtOnce) {
  a->execute("UPDATE PAR SET NAME = 'a' WHERE ID = 1");
  const int sid = a->sid();
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(home.dbFile().c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  a->close();
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  a.reset();
  EXPECT_EQ(test::errorOf(*b, "UPDATE PAR SET NAME = 'b' WHERE ID = 1"), 0);
  EXPECT_EQ(one(*sys, "SELECT count(*) FROM V$SESSION WHERE SID = " + std::to_string(sid)), "0");
}

// The locks of a transaction are not in the database file: while another
// connection holds its write lock, statements in a transaction take their
// row locks and keys, and a session with locks logs off at once.
TEST_F(SideBySide, TransactionsAndLogoffsGoOnWhileAnotherConnectionWrites) {
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(home.dbFile().c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(test::errorOf(*b, "UPDATE PAR SET NAME = 'b' WHERE ID = 2"), 0);
  EXPECT_EQ(test::errorOf(*b, "INSERT INTO PAR VALUES (7, 'seven')"), 0);
  EXPECT_EQ(test::errorOf(*b, "DELETE FROM CHI WHERE ID = 20"), 0);
  EXPECT_EQ(test::errorOf(*a, "UPDATE PAR SET NAME = 'a' WHERE ID = 1"), 0);
  const std::string bSid = std::to_string(b->sid()), aSid = std::to_string(a->sid());
  EXPECT_EQ(test::rows(*sys, "SELECT TYPE, LMODE FROM V$LOCK WHERE SID = " + bSid + " ORDER BY TYPE"),
            (std::vector<std::string>{"TM|3", "TM|3", "TX|6", "TX|6"}));
  // a duplicate of B's pending key still waits for B
  server::setLockWaitTimeout(300);
  EXPECT_EQ(test::errorOf(*a, "INSERT INTO PAR VALUES (7, 'again')"), 54);
  server::setLockWaitTimeout(10000);
  a->close();
  EXPECT_EQ(one(*sys, "SELECT count(*) FROM V$LOCK WHERE SID = " + aSid), "0");
  EXPECT_EQ(one(*sys, "SELECT count(*) FROM V$SESSION WHERE SID = " + aSid), "0");
  EXPECT_EQ(test::errorOf(*b, "UPDATE PAR SET NAME = 'b' WHERE ID = 1"), 0);
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  b->commit();
  EXPECT_EQ(test::rows(*sys, "SELECT ID, NAME FROM SCOTT.PAR ORDER BY ID"),
            (std::vector<std::string>{"1|b", "2|b", "7|seven"}));
  EXPECT_EQ(one(*sys, "SELECT count(*) FROM SCOTT.CHI"), "0");
  EXPECT_EQ(one(*sys, "SELECT count(*) FROM V$LOCK"), "0");
}

// An autocommit statement holds the database's write lock only while it
// writes its checked rows: while one waits in its trigger for another
// session's row, an autocommit INSERT into another table, a logon and a
// logoff go on.
TEST_F(SideBySide, AutocommitHoldsTheWriteLockOnlyToWriteItsRows) {
  sys->execute("CREATE TABLE SCOTT.LOG (X NUMBER)");
  sys->execute("CREATE TRIGGER SCOTT.PAR_BI BEFORE INSERT ON SCOTT.PAR FOR EACH ROW "
               "BEGIN UPDATE SCOTT.CHI SET PID = PID WHERE ID = 20; END;");
  a->execute("UPDATE CHI SET PID = 2 WHERE ID = 20");
  auto c = home.logon("SCOTT", "TIGER");
  const std::string waiting =
      "SELECT count(*) FROM V$SESSION WHERE LOCKWAIT IS NOT NULL AND SID = " + std::to_string(c->sid());
  auto inserting = std::async(std::launch::async, [&] { return test::errorOf(*c, "INSERT INTO PAR VALUES (9, 'nine')"); });
  for (int i = 0; i < 2000 && one(*sys, waiting) != "1"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(one(*sys, waiting), "1");
  auto d = home.logon("SCOTT", "TIGER");
  EXPECT_EQ(test::errorOf(*d, "INSERT INTO LOG VALUES (1)"), 0);
  d.reset();
  a->rollback();
  EXPECT_EQ(inserting.get(), 0);
  EXPECT_EQ(test::rows(*sys, "SELECT X FROM SCOTT.LOG"), std::vector<std::string>{"1"});
  EXPECT_EQ(one(*sys, "SELECT NAME FROM SCOTT.PAR WHERE ID = 9"), "nine");
}

// DDL that empties or moves a table's rows counts as a commit of them: an
// UPDATE that waited in its trigger while another session truncated the
// table runs again on what is left, and neither counts nor brings back the
// rows that went.
TEST_F(SideBySide, AStatementThatWaitedThroughATruncateSeesTheRowsGone) {
  sys->execute("CREATE TABLE SCOTT.T (ID NUMBER CONSTRAINT T_PK PRIMARY KEY, N VARCHAR2(10))");
  sys->execute("CREATE TRIGGER SCOTT.T_BU BEFORE UPDATE ON SCOTT.T FOR EACH ROW "
               "BEGIN UPDATE SCOTT.CHI SET PID = PID WHERE ID = 20; END;");
  for (const bool autocommit : {true, false}) {
    SCOPED_TRACE(autocommit ? "autocommit" : "in a transaction");
    sys->execute("INSERT INTO SCOTT.T VALUES (1, 'one')");
    a->execute("UPDATE CHI SET PID = 2 WHERE ID = 20");
    auto c = home.logon("SCOTT", "TIGER");
    c->setAutoCommit(autocommit);
    const std::string waiting =
        "SELECT count(*) FROM V$SESSION WHERE LOCKWAIT IS NOT NULL AND SID = " + std::to_string(c->sid());
    auto updating = std::async(std::launch::async, [&] { return c->execute("UPDATE T SET N = 'uno' WHERE ID = 1")->rowsAffected(); });
    for (int i = 0; i < 2000 && one(*sys, waiting) != "1"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(one(*sys, waiting), "1");
    EXPECT_EQ(test::errorOf(*sys, "TRUNCATE TABLE SCOTT.T"), 0);
    a->rollback();
    EXPECT_EQ(updating.get(), 0);
    if (!autocommit) c->commit();
    EXPECT_EQ(test::rows(*sys, "SELECT ID, N FROM SCOTT.T"), std::vector<std::string>{});
  }
}

// ---- another process ----------------------------------------------------------

}  // namespace
