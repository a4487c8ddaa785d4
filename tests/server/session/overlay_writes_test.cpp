// A transaction's writes into its overlay keep what they can from one
// statement to the next; what they keep must follow the committed rows.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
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
  sys->execute("CREATE USER SCOTT IDENTIFIED BY TIGER");
  sys->execute("GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO SCOTT");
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

}  // namespace
