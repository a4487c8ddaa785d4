// Rows of a large INSERT committed in chunks before the statement ends:
// the ranges other sessions leave out of what they read, and the per-table
// generation that tells a reader one may be in flight.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <iostream>

#include "server/engine/catalog.h"
#include "server/engine/hooks.h"
#include "server/engine/inflight.h"
#include "server/engine/shared_locks.h"
#include "server/engine/sqlite_util.h"
#include "server/test_home.h"
#include "support/child_process.h"

using namespace tarvik;
using test::one;
using test::rows;

namespace {

// A connection of its own to the test database, as the writer's process has.
struct RawDb {
  explicit RawDb(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) ADD_FAILURE() << path;
    sqlite3_busy_timeout(db, 10000);
  }
  ~RawDb() { sqlite3_close(db); }
  sqlite3* db = nullptr;
};

std::string text(const std::vector<server::InflightRange>& ranges) {
  std::string out;
  for (const auto& r : ranges)
    out += std::to_string(r.obj) + ":" + std::to_string(r.lo) + ".." + std::to_string(r.hi) + " sid " +
           std::to_string(r.sid) + "," + std::to_string(r.serial) + " owner " + std::to_string(r.owner) + ";";
  return out;
}

// The ranges go in and out inside the caller's transaction; a database made
// before the table gets it when it is opened.
TEST(InflightRanges, KeptInTheDatabaseAndMadeForOlderOnes) {
  test::TestHome home;
  RawDb raw(home.dbFile());
  EXPECT_EQ(text(server::inflightRanges(raw.db)), "");
  {
    server::WriteTxn txn(raw.db);
    server::insertInflightRange(raw.db, {501, 1001, 21000, 7, 3, 12});
    server::insertInflightRange(raw.db, {500, 40, 50, 8, 1, 13});
    server::insertInflightRange(raw.db, {501, 30001, 40000, 9, 2, 12});
    txn.commit();
  }
  EXPECT_EQ(text(server::inflightRanges(raw.db)),
            "500:40..50 sid 8,1 owner 13;501:1001..21000 sid 7,3 owner 12;501:30001..40000 sid 9,2 owner 12;");
  {
    // rolled back with the chunk that carried it
    server::WriteTxn txn(raw.db);
    server::deleteInflightRange(raw.db, 501, 1001);
  }
  EXPECT_EQ(text(server::inflightRanges(raw.db)),
            "500:40..50 sid 8,1 owner 13;501:1001..21000 sid 7,3 owner 12;501:30001..40000 sid 9,2 owner 12;");
  {
    server::WriteTxn txn(raw.db);
    server::deleteInflightRange(raw.db, 501, 1001);
    server::deleteInflightRange(raw.db, 500, 40);
    txn.commit();
  }
  EXPECT_EQ(text(server::inflightRanges(raw.db)), "501:30001..40000 sid 9,2 owner 12;");
  // one range per table and first row id
  {
    server::WriteTxn txn(raw.db);
    EXPECT_THROW(server::insertInflightRange(raw.db, {501, 30001, 30005, 1, 1, 1}), server::OraError);
  }

  server::execSql(raw.db, "DROP TABLE \"SYS.INFLIGHT$\"");
  server::Catalog::upgradeCoreTables(raw.db);
  EXPECT_EQ(text(server::inflightRanges(raw.db)), "");
}

// The generation counts up for each table alone.
TEST(InflightRanges, GenerationPerTableCountsUp) {
  test::TestHome home;
  auto locks = server::SharedLocks::open(home.dbFile());
  EXPECT_EQ(locks->tableGeneration(501), 0u);
  EXPECT_EQ(locks->bumpTableGeneration(501), 1u);
  EXPECT_EQ(locks->bumpTableGeneration(502), 1u);
  EXPECT_EQ(locks->bumpTableGeneration(501), 2u);
  // beside the table's row ids and commits, not in their place
  EXPECT_EQ(locks->allocateRowids(501, 10, 5), 11);
  locks->committed({501}, 0, 0);
  EXPECT_EQ(locks->bumpTableGeneration(501), 3u);
  EXPECT_EQ(locks->allocateRowids(501, 10, 1), 16);
  EXPECT_EQ(locks->tableGeneration(501), 3u);
  EXPECT_EQ(locks->tableGeneration(502), 1u);
  EXPECT_EQ(locks->tableGeneration(503), 0u);
}

// Plays a chunked write into a table on a connection of its own, as the
// writer's process does: its generation bumped before its first chunk
// commits and after its last, its range in "SYS.INFLIGHT$" in between.
struct PlayedWrite {
  int64_t obj = 0;
  std::string store;
  int sid = 0, serial = 0;

  // The first chunk: rows 3 and 4 at row ids 1001 and 1002 of a range to
  // 1100. Returns the generation it bumped to.
  uint64_t firstChunk(sqlite3* db, server::SharedLocks& locks) const {
    const uint64_t generation = locks.bumpTableGeneration(obj);
    server::WriteTxn txn(db);
    server::execSql(db, "INSERT INTO " + server::quoteIdent(store) +
                            "(rowid, ID, NAME) VALUES (1001, 3, 'three'), (1002, 4, 'four')");
    server::insertInflightRange(db, {obj, 1001, 1100, sid, serial, 1});
    txn.commit();
    return generation;
  }
  // The last chunk: row 5, and the range goes.
  uint64_t lastChunk(sqlite3* db, server::SharedLocks& locks) const {
    {
      server::WriteTxn txn(db);
      server::execSql(db, "INSERT INTO " + server::quoteIdent(store) + "(rowid, ID, NAME) VALUES (1003, 5, 'five')");
      server::deleteInflightRange(db, obj, 1001);
      txn.commit();
    }
    return locks.bumpTableGeneration(obj);
  }
};

// The writer's process: plays the chunk TARVIK_CHILD_CHUNK ("first" or
// "last") and writes the generation it bumped to.
void playAChunk() {
  const auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  try {
    const PlayedWrite w{std::stoll(env("TARVIK_CHILD_OBJ")), env("TARVIK_CHILD_STORE"),
                        std::stoi(env("TARVIK_CHILD_SID")), std::stoi(env("TARVIK_CHILD_SERIAL"))};
    const std::string file = env("TARVIK_CHILD_DB");
    RawDb own(file);
    auto locks = server::SharedLocks::open(file);
    const uint64_t generation =
        env("TARVIK_CHILD_CHUNK") == "first" ? w.firstChunk(own.db, *locks) : w.lastChunk(own.db, *locks);
    std::cout << generation << std::flush;
  } catch (const std::exception& e) {
    std::cout << e.what() << std::flush;
    _exit(3);
  }
}
const test::ChildEntry playsAChunk("plays-a-chunk", playAChunk);

class InflightReads : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = home.sys();
    for (const char* sql :
         {"CREATE USER SCOTT IDENTIFIED BY TIGER", "GRANT CREATE SESSION, CREATE TABLE, CREATE VIEW, "
                                                   "UNLIMITED TABLESPACE TO SCOTT",
          "CREATE TABLE SCOTT.PAR (ID NUMBER CONSTRAINT PAR_PK PRIMARY KEY, NAME VARCHAR2(10))",
          "CREATE TABLE SCOTT.CHI (ID NUMBER CONSTRAINT CHI_PK PRIMARY KEY, PID NUMBER "
          "CONSTRAINT CHI_PAR REFERENCES SCOTT.PAR (ID))",
          "CREATE VIEW SCOTT.PARV AS SELECT ID, NAME FROM SCOTT.PAR", "INSERT INTO SCOTT.PAR VALUES (1, 'one')",
          "INSERT INTO SCOTT.PAR VALUES (2, 'two')", "INSERT INTO SCOTT.CHI VALUES (20, 2)"})
      sys->execute(sql);
    writer = home.logon("SCOTT", "TIGER");
    reader = home.logon("SCOTT", "TIGER");
    server::Stmt q(raw.db, "SELECT \"OBJ#\", STORE FROM \"SYS.OBJ$\" WHERE NAME = 'PAR' AND TYPE = 'TABLE'");
    ASSERT_TRUE(q.step());
    write = {q.getInt(0), q.getText(1), writer->sid(), writer->serial()};
  }

  void firstChunk() { EXPECT_EQ(write.firstChunk(raw.db, *locks) % 2, 1u); }
  void lastChunk() { EXPECT_EQ(write.lastChunk(raw.db, *locks) % 2, 0u); }

  test::TestHome home;
  std::unique_ptr<server::Session> sys, writer, reader;
  RawDb raw{home.dbFile()};
  std::shared_ptr<server::SharedLocks> locks = server::SharedLocks::open(home.dbFile());
  PlayedWrite write;
};

using Lines = std::vector<std::string>;

// While the write is in flight, another session reads, checks and changes
// the table as if its rows were not there; the writer sees them.
TEST_F(InflightReads, OtherSessionsReadAsIfTheRowsWereNotThere) {
  firstChunk();
  const Lines committed{"1|one", "2|two"};
  EXPECT_EQ(rows(*reader, "SELECT ID, NAME FROM SCOTT.PAR ORDER BY ID"), committed);
  EXPECT_EQ(one(*reader, "SELECT NAME FROM SCOTT.PAR WHERE ID = 3"), "<no row>");
  EXPECT_EQ(one(*reader, "SELECT count(*) FROM SCOTT.PAR"), "2");
  EXPECT_EQ(rows(*reader, "SELECT ID, NAME FROM SCOTT.PARV ORDER BY ID"), committed);
  EXPECT_EQ(rows(*reader, "SELECT p.NAME, c.ID FROM SCOTT.PAR p RIGHT JOIN SCOTT.CHI c ON c.PID = p.ID"),
            Lines{"two|20"});
  EXPECT_EQ(rows(*reader, "SELECT ID FROM SCOTT.PAR p WHERE NOT EXISTS (SELECT 1 FROM SCOTT.PAR q "
                          "WHERE q.ID = p.ID + 1) ORDER BY ID"),
            Lines{"2"});
  // a parent in flight is no parent yet
  EXPECT_EQ(test::errorOf(*reader, "INSERT INTO SCOTT.CHI VALUES (30, 3)"), 2291);
  EXPECT_EQ(reader->execute("UPDATE SCOTT.PAR SET NAME = upper(NAME) WHERE ID > 0")->rowsAffected(), 2);
  EXPECT_EQ(reader->execute("DELETE FROM SCOTT.PAR WHERE ID IN (3, 4)")->rowsAffected(), 0);
  // the same in a transaction, its pending rows beside the committed ones
  reader->setAutoCommit(false);
  EXPECT_EQ(reader->execute("UPDATE SCOTT.PAR SET NAME = 'uno' WHERE ID >= 1")->rowsAffected(), 2);
  EXPECT_EQ(rows(*reader, "SELECT ID, NAME FROM SCOTT.PAR ORDER BY ID"), (Lines{"1|uno", "2|uno"}));
  EXPECT_EQ(rows(*reader, "SELECT ID, NAME FROM SCOTT.PARV ORDER BY ID"), (Lines{"1|uno", "2|uno"}));
  EXPECT_EQ(test::errorOf(*reader, "INSERT INTO SCOTT.CHI VALUES (31, 4)"), 2291);
  EXPECT_EQ(reader->execute("DELETE FROM SCOTT.PAR WHERE ID = 4")->rowsAffected(), 0);
  reader->rollback();
  reader->setAutoCommit(true);
  // the writer's own rows
  EXPECT_EQ(rows(*writer, "SELECT ID, NAME FROM SCOTT.PAR ORDER BY ID"),
            (Lines{"1|ONE", "2|TWO", "3|three", "4|four"}));
  EXPECT_EQ(one(*writer, "SELECT count(*) FROM SCOTT.PARV"), "4");

  lastChunk();
  const Lines all{"1|ONE", "2|TWO", "3|three", "4|four", "5|five"};
  EXPECT_EQ(rows(*reader, "SELECT ID, NAME FROM SCOTT.PAR ORDER BY ID"), all);
  EXPECT_EQ(rows(*reader, "SELECT ID, NAME FROM SCOTT.PARV ORDER BY ID"), all);
  EXPECT_EQ(test::errorOf(*reader, "INSERT INTO SCOTT.CHI VALUES (30, 3)"), 0);
}

// A query translated before the first chunk whose first step comes after
// it, and one whose first step reads the older snapshot another cursor of
// its session holds (with the range, after the write ended): neither shows
// an in-flight row.
TEST_F(InflightReads, ChecksTheSnapshotItsFirstStepRead) {
  auto before = reader->execute("SELECT ID, NAME FROM SCOTT.PAR ORDER BY ID");
  auto counted = reader->execute("SELECT count(*) FROM SCOTT.PARV");
  firstChunk();
  std::vector<server::Value> row;
  Lines seen;
  while (before->fetch(row)) seen.push_back(row[0].raw() + "|" + row[1].raw());
  EXPECT_EQ(seen, (Lines{"1|one", "2|two"}));
  ASSERT_TRUE(counted->fetch(row));
  EXPECT_EQ(row[0].raw(), "2");
  counted->close();

  // an open cursor keeps the snapshot with the range while the write ends
  auto holder = reader->execute("SELECT ID FROM SCOTT.CHI UNION ALL SELECT ID FROM SCOTT.CHI");
  ASSERT_TRUE(holder->fetch(row));
  lastChunk();
  EXPECT_EQ(rows(*reader, "SELECT ID, NAME FROM SCOTT.PAR ORDER BY ID"), (Lines{"1|one", "2|two"}));
  EXPECT_EQ(rows(*reader, "SELECT ID, NAME FROM SCOTT.PARV ORDER BY ID"), (Lines{"1|one", "2|two"}));
  holder->close();
  EXPECT_EQ(rows(*reader, "SELECT ID FROM SCOTT.PAR ORDER BY ID"), (Lines{"1", "2", "3", "4", "5"}));
}

// A statement run inside an older snapshot (a trigger's, in its
// statement's) and translated after the write ended still leaves out the
// rows that snapshot holds in flight.
TEST_F(InflightReads, StatementInsideAnOlderSnapshotChecksIt) {
  sys->execute("CREATE TRIGGER SCOTT.CHI_AI AFTER INSERT ON SCOTT.CHI "
               "BEGIN UPDATE SCOTT.PAR SET NAME = 'touched' WHERE ID > 0; END;");
  firstChunk();
  // the write ends once the INSERT read its rows
  bool ended = false;
  server::setRowCheck([&](server::ServerSession&, const server::ObjectInfo& t, const std::vector<server::ColumnInfo>&,
                          const std::vector<server::RowChange>&) {
    if (t.name == "CHI" && !ended) {
      ended = true;
      lastChunk();
    }
  });
  reader->setAutoCommit(false);
  const int code = test::errorOf(*reader, "INSERT INTO SCOTT.CHI SELECT 40, ID FROM SCOTT.PAR WHERE ID = 1");
  server::setRowCheck(nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ended);
  reader->commit();
  EXPECT_EQ(rows(*reader, "SELECT ID, NAME FROM SCOTT.PAR ORDER BY ID"),
            (Lines{"1|touched", "2|touched", "3|three", "4|four", "5|five"}));
}

// The writer in another process (a fresh image: a fork of this one could
// hang on a lock its instance's threads held): its generation and range
// reach this one through the lock file and the database.
TEST_F(InflightReads, WriterInAnotherProcess) {
  auto inChild = [&](const char* chunk) {
    return test::runChildEntry("plays-a-chunk",
                               {{"TARVIK_CHILD_DB", home.dbFile()},
                                {"TARVIK_CHILD_OBJ", std::to_string(write.obj)},
                                {"TARVIK_CHILD_STORE", write.store},
                                {"TARVIK_CHILD_SID", std::to_string(write.sid)},
                                {"TARVIK_CHILD_SERIAL", std::to_string(write.serial)},
                                {"TARVIK_CHILD_CHUNK", chunk}},
                               std::chrono::seconds(60));
  };
  auto before = reader->execute("SELECT ID, NAME FROM SCOTT.PAR ORDER BY ID");
  const test::ChildOutcome first = inChild("first");
  EXPECT_EQ(first.ending, "");
  EXPECT_EQ(first.output, "1");
  std::vector<server::Value> row;
  Lines seen;
  while (before->fetch(row)) seen.push_back(row[0].raw() + "|" + row[1].raw());
  EXPECT_EQ(seen, (Lines{"1|one", "2|two"}));
  EXPECT_EQ(one(*reader, "SELECT count(*) FROM SCOTT.PAR"), "2");
  EXPECT_EQ(test::errorOf(*reader, "INSERT INTO SCOTT.CHI VALUES (30, 3)"), 2291);
  const test::ChildOutcome last = inChild("last");
  EXPECT_EQ(last.ending, "");
  EXPECT_EQ(last.output, "2");
  EXPECT_EQ(one(*reader, "SELECT count(*) FROM SCOTT.PAR"), "5");
  EXPECT_EQ(test::errorOf(*reader, "INSERT INTO SCOTT.CHI VALUES (30, 3)"), 0);
}

}  // namespace
