#include <gtest/gtest.h>

#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "client_home.h"
#include "server/engine/instance.h"

using namespace tarvik::ado;
using tarvik::test::kScott;

namespace {

class Keyset : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvik::test::sharedHome();
    a_.Open(QString::fromLatin1(kScott));
    b_.Open(QString::fromLatin1(kScott));
    a_.Execute(QStringLiteral("CREATE TABLE KS (ID NUMBER PRIMARY KEY, NAME VARCHAR2(20), QTY NUMBER)"));
    a_.Execute(QStringLiteral("INSERT INTO KS VALUES (1, 'one', 10)"));
    a_.Execute(QStringLiteral("INSERT INTO KS VALUES (2, 'two', 20)"));
    a_.Execute(QStringLiteral("INSERT INTO KS VALUES (3, 'three', NULL)"));
  }
  void TearDown() override {
    if (a_.State() == adStateOpen) {
      try {
        a_.RollbackTrans();
      } catch (const AdoError&) {
      }
      a_.Execute(QStringLiteral("DROP TABLE KS"));
    }
  }

  QStringList rows(Connection& c) {
    QStringList out;
    Recordset rs = c.Execute(QStringLiteral("SELECT ID, NAME, QTY FROM KS ORDER BY ID"));
    for (; !rs.Eof(); rs.MoveNext())
      out << rs.Fields(0).Text() + '|' + rs.Fields(1).Text() + '|' + rs.Fields(2).Text();
    return out;
  }

  Connection a_, b_;
};

}  // namespace

TEST_F(Keyset, BatchEditsPostByRowidAndShowAfterCommit) {
  a_.BeginTrans();
  Recordset rs;
  rs.Open(QStringLiteral("SELECT ID, NAME, QTY FROM KS ORDER BY ID"), a_, adOpenKeyset, adLockBatchOptimistic);
  ASSERT_TRUE(rs.Updatable());
  QVariant second;
  for (; !rs.Eof(); rs.MoveNext())
    if (rs.Fields(0).Text() == QLatin1String("2")) second = rs.Bookmark();
  // Found again by the bookmark's text, as a grid keeps it.
  rs.setBookmark(second.toString());
  rs.Fields(QStringLiteral("NAME")).setValue(QStringLiteral("TWO"));
  EXPECT_EQ(rs.Status(), adRecModified);
  rs.MoveFirst();
  rs.Delete();
  rs.AddNew();
  rs.Fields(QStringLiteral("ID")) = 4;
  rs.Fields(QStringLiteral("NAME")) = QStringLiteral("four");
  EXPECT_EQ(rs.Status(), adRecNew);
  rs.Update();
  rs.UpdateBatch();
  EXPECT_EQ(rs.Status(), adRecUnmodified);
  // The server named the added row, so it can be changed again at once.
  rs.Fields(QStringLiteral("NAME")) = QStringLiteral("FOUR");
  rs.UpdateBatch();

  const QStringList expected{QStringLiteral("2|TWO|20"), QStringLiteral("3|three|"), QStringLiteral("4|FOUR|")};
  EXPECT_EQ(rows(a_), expected);
  EXPECT_EQ(rows(b_).size(), 3);
  EXPECT_TRUE(rows(b_).contains(QStringLiteral("1|one|10")));  // not committed yet
  a_.CommitTrans();
  EXPECT_EQ(rows(b_), expected);
}

TEST_F(Keyset, RowChangedOrGoneSinceReadFailsItsPost) {
  Recordset rs;
  rs.Open(QStringLiteral("SELECT ID, NAME, QTY FROM KS ORDER BY ID"), a_, adOpenKeyset, adLockBatchOptimistic);
  b_.Execute(QStringLiteral("UPDATE KS SET QTY = 11 WHERE ID = 1"));
  b_.Execute(QStringLiteral("DELETE FROM KS WHERE ID = 3"));

  rs.MoveFirst();
  const QVariant first = rs.Bookmark();
  rs.Fields(QStringLiteral("NAME")) = QStringLiteral("ONE");
  rs.MoveNext();
  rs.Fields(QStringLiteral("NAME")) = QStringLiteral("TWO");
  rs.MoveNext();
  rs.Delete();
  try {
    rs.UpdateBatch();
    FAIL() << "conflict not reported";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.Number(), adErrConcurrencyViolation);
  }
  EXPECT_EQ(a_.Errors().Count(), 2);  // row 1 changed, row 3 gone
  rs.setBookmark(first);
  EXPECT_TRUE(rs.Status() & adRecConcurrencyViolation);
  EXPECT_EQ(rs.Fields(QStringLiteral("NAME")).Text(), QStringLiteral("ONE"));  // the change is kept
  // Row 2 could be written, but a batch goes in whole or not at all.
  EXPECT_EQ(rows(b_), (QStringList{QStringLiteral("1|one|11"), QStringLiteral("2|two|20")}));
  rs.MoveNext();
  EXPECT_EQ(rs.Status(), adRecModified) << "still pending";

  rs.CancelBatch();
  rs.setBookmark(first);
  EXPECT_EQ(rs.Fields(QStringLiteral("NAME")).Text(), QStringLiteral("one"));
}

TEST_F(Keyset, ABatchInsideATransactionIsOneUnitAndWaitsForAnotherSessionsRowLock) {
  a_.BeginTrans();
  a_.Execute(QStringLiteral("UPDATE KS SET QTY = 12 WHERE ID = 1"));  // earlier work of the transaction
  Recordset rs;
  rs.Open(QStringLiteral("SELECT ID, NAME, QTY FROM KS ORDER BY ID"), a_, adOpenKeyset, adLockBatchOptimistic);
  rs.MoveFirst();
  rs.Fields(QStringLiteral("NAME")) = QStringLiteral("ONE");
  rs.AddNew();
  rs.Fields(QStringLiteral("ID")) = 2;  // taken
  try {
    rs.UpdateBatch();
    FAIL() << "duplicate key not reported";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.NativeError(), 1);
  }
  const QStringList unchanged{QStringLiteral("1|one|12"), QStringLiteral("2|two|20"), QStringLiteral("3|three|")};
  EXPECT_EQ(rows(a_), unchanged) << "the batch left nothing, the earlier work stays";
  EXPECT_TRUE(rs.Status() & adRecIntegrityViolation);

  rs.CancelBatch();
  b_.BeginTrans();
  b_.Execute(QStringLiteral("UPDATE KS SET QTY = 0 WHERE ID = 3"));
  tarvik::server::setLockWaitTimeout(200);
  rs.MoveLast();
  rs.Fields(QStringLiteral("NAME")) = QStringLiteral("THREE");
  try {
    rs.UpdateBatch();
    FAIL() << "lock not reported";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.NativeError(), 54);
    EXPECT_TRUE(e.Description().startsWith(QLatin1String("ORA-00054: resource busy")));
  }
  tarvik::server::setLockWaitTimeout(3000);
  b_.RollbackTrans();
  rs.UpdateBatch();  // the same change goes through once the lock is gone
  EXPECT_EQ(rows(a_).at(2), QStringLiteral("3|THREE|"));
}

TEST_F(Keyset, OracleErrorsOfAPostReachTheCaller) {
  Recordset rs;
  rs.Open(QStringLiteral("SELECT ID, NAME FROM KS"), a_, adOpenKeyset, adLockBatchOptimistic);
  rs.AddNew();
  rs.Fields(QStringLiteral("ID")) = QStringLiteral("not a number");
  try {
    rs.UpdateBatch();
    FAIL() << "no error";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.NativeError(), 1722);
    EXPECT_TRUE(e.Description().startsWith(QLatin1String("ORA-01722")));
  }
}

TEST_F(Keyset, ReadOnlyAndJoinedResultsRefuseEdits) {
  Recordset ro;
  ro.Open(QStringLiteral("SELECT ID, NAME FROM KS"), a_, adOpenKeyset, adLockReadOnly);
  EXPECT_FALSE(ro.Updatable());
  EXPECT_THROW(ro.AddNew(), AdoError);

  Recordset joined;
  joined.Open(QStringLiteral("SELECT a.ID, b.NAME FROM KS a, KS b WHERE a.ID = b.ID"), a_, adOpenKeyset, adLockBatchOptimistic);
  EXPECT_FALSE(joined.Updatable());
  EXPECT_THROW(joined.Fields(0).setValue(5), AdoError);
}

TEST_F(Keyset, OptimisticLockingPostsAtUpdate) {
  Recordset rs;
  rs.Open(QStringLiteral("SELECT ID, QTY FROM KS WHERE ID = 3"), a_, adOpenKeyset, adLockOptimistic);
  rs.Fields(QStringLiteral("QTY")) = 33;
  rs.Update();
  EXPECT_EQ(rows(b_).at(2), QStringLiteral("3|three|33"));
}
