// The locked-object monitor: a row lock held by one session and waited for
// by another shows both sessions on the table, the holder blocking, with
// the waiter's statement among its cursors; kill frees the waiter.

#include <QStringList>

#include <chrono>
#include <thread>

#include "core/messages.h"
#include "monitor_fixture.h"
#include "monitors/frm_locked_object.h"
#include "platform/ui/rich_text.h"
#include "server/engine/instance.h"

namespace tarvik::monitors {
namespace {

class LockedObjects : public MonitorTest {
 protected:
  void TearDown() override {
    if (waiter_.joinable()) waiter_.join();
    MonitorTest::TearDown();
  }
  std::unique_ptr<frmLockedObject> Open() {
    auto w = std::make_unique<frmLockedObject>();
    w->show();
    w->Form_Activate();
    return w;
  }
  std::thread waiter_;
};

TEST_F(LockedObjects, ShowsTheHolderBlockingAndTheWaitersStatement) {
  server::setLockWaitTimeout(20000);
  auto holder = Connect("SCOTT", "TIGER", "SQL Window");
  auto waiter = Connect("SCOTT", "TIGER", "SQL Window");
  const QString holderSid = core::QueryScalar("SELECT sys_context('USERENV', 'SID') FROM DUAL", holder.get());
  const QString waiterSid = core::QueryScalar("SELECT sys_context('USERENV', 'SID') FROM DUAL", waiter.get());
  holder->BeginTrans();
  holder->Execute("UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = 7369");
  QString waiterError;
  waiter_ = std::thread([&] {
    try {
      waiter->Execute("UPDATE EMP SET SAL = SAL + 2 WHERE EMPNO = 7369");
    } catch (const std::exception& e) {
      waiterError = QString::fromUtf8(e.what()).left(9);
    }
  });
  for (int i = 0; i < 500 && Main("SELECT count(*) FROM V$SESSION WHERE LOCKWAIT IS NOT NULL AND SID = " +
                                  waiterSid) != "1"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  auto w = Open();
  ui::FlexGrid* g = w->fgSession();
  ASSERT_EQ(g->cols(), 15);
  const QStringList head = {"",     "Sid",      "Serial#", "Audsid",  "Type",    "Mode",         "Request", "Ctime",
                            "Blocking", "Username", "Machine", "Osuser", "Process", "Object Owner", "Object Name"};
  for (int c = 0; c < head.size(); ++c) EXPECT_EQ(g->textMatrix(0, c), head[c]) << c;
  const int held = RowWith(g, "Sid", holderSid);
  const int waits = RowWith(g, "Sid", waiterSid);
  ASSERT_GT(held, 0);
  ASSERT_GT(waits, 0);
  EXPECT_EQ(Column(g, "Type").filter("DML").size(), Column(g, "Type").size()) << "only DML locks name objects";
  auto row = [&](int r) {
    QStringList cells;
    for (const char* h : {"Type", "Mode", "Blocking", "Username", "Object Owner", "Object Name"})
      cells << g->textMatrix(r, ColumnOf(g, h));
    return cells.join("|");
  };
  EXPECT_EQ(row(held), "DML|Row-X (SX)|Blocking|SCOTT|SCOTT|EMP");
  EXPECT_EQ(row(waits).section('|', 2), "Not Blocking|SCOTT|SCOTT|EMP");
  EXPECT_EQ(g->row(), 1);

  // the waiter's cursors hold the statement it waits in
  g->setRow(waits);
  ui::FlexGrid* cur = w->fgCursor();
  ASSERT_EQ(cur->cols(), 11);
  EXPECT_EQ(cur->textMatrix(0, 1), "Hash_value");
  EXPECT_EQ(cur->textMatrix(0, 10), "Sql_text");
  const int waitRow = RowWith(cur, "Sql_text", "UPDATE EMP SET SAL = SAL + 2 WHERE EMPNO = 7369");
  ASSERT_GT(waitRow, 0) << Column(cur, "Sql_text").join("\n").toStdString();
  w->Toolbar()->click("sql");
  cur->setRow(waitRow);
  EXPECT_EQ(w->txtSQL()->text(), "UPDATE EMP SET SAL = SAL + 2 WHERE EMPNO = 7369");

  // killing the holder lets the waiter go on
  g->setRow(RowWith(g, "Sid", holderSid));
  ASSERT_TRUE(w->Toolbar()->buttonEnabled("kill"));
  boxes_->answer(ui::vbYes);
  w->Toolbar()->click("kill");
  waiter_.join();
  EXPECT_EQ(waiterError, "");
  EXPECT_EQ(RowWith(g, "Sid", holderSid), 0);
  EXPECT_EQ(boxes_->count(), 1);
}

TEST_F(LockedObjects, NoLocksLeaveAnEmptyListAndNoKill) {
  auto w = Open();
  EXPECT_EQ(w->fgSession()->rows(), 1);
  EXPECT_FALSE(w->Toolbar()->buttonEnabled("kill"));
  EXPECT_EQ(w->fgCursor()->rows(), 1);
  EXPECT_FALSE(w->Toolbar()->exists("traceon"));
  EXPECT_FALSE(w->Toolbar()->exists("background"));
  // the guards speak in a critical box titled 경고, unpadded
  int position = 2;
  emit w->fgSession()->BeforeMoveColumn(3, &position);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(boxes_->last().prompt, "1~3 번은 고정 Column이므로 이동 할 수 없습니다!");
  EXPECT_EQ(boxes_->last().title, "경고");
  EXPECT_EQ(boxes_->last().style & ui::vbCritical, ui::vbCritical);
  position = 1;
  emit w->fgCursor()->BeforeMoveColumn(4, &position);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(boxes_->last().prompt, "1 번 Column으로 이동 할 수 없습니다!");
}

}  // namespace
}  // namespace tarvik::monitors
