// Rows of a large INSERT committed in chunks before the statement ends:
// the ranges other sessions leave out of what they read, and the per-table
// generation that tells a reader one may be in flight.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "server/engine/catalog.h"
#include "server/engine/inflight.h"
#include "server/engine/shared_locks.h"
#include "server/engine/sqlite_util.h"
#include "server/test_home.h"

using namespace tarvik;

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

}  // namespace
