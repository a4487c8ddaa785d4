// The queue editor on a fresh demo database: the demo's queues load with
// their subscribers and grants, the queue type locks the fields that do not
// apply to it, a new queue's block is created on the server, and an
// existing one is changed in place.
#include "editors/program/frm_queue.h"
#include "editors/program/frm_procedure.h"
#include "editors/editor_fixture.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/vb_types.h"

#include <QLabel>
#include <QPushButton>

using namespace tarvik;
using namespace tarvik::editors;

namespace tarvik::test {
namespace {

// Drives the queue window as a user would: fields are typed and ticked, toolbar keys are clicked,
// and the outcome is read from the widgets, the recorded message boxes and queries on the server's
// views. Open brings up a window in a given mode, Fill enters the three fields a new queue must
// have, and Locked and Notice turn widget states and notice texts into values that can be
// compared. Each test logs on with Start before it opens a window. The record of message boxes
// runs on through a test, so the loops over refused input clear it before each apply.
class QueueEditorTest : public EditorTest {
 protected:
  // The base set-up runs first, and the program windows are registered before a test opens one by
  // its type name, such as "QUEUE".
  void SetUp() override {
    EditorTest::SetUp();
    RegisterProgramWindows();
  }
  // An existing queue is opened with the object id looked up from its owner and name. An empty
  // name means a new queue, which has no id yet, so an empty string is passed and no lookup is
  // made.
  frmQueue* Open(const QString& mode, const QString& owner, const QString& name) {
    return OpenEditor<frmQueue>("QUEUE", mode, owner, name, QString(),
                                name.isEmpty() ? QString() : ObjectId(owner, name, "QUEUE"));
  }
  // Builds the padded form in which a short notice is shown: half of what is missing to 30
  // characters goes in front, and that half plus 10 goes behind. "Queue Name 을 입력하세요!" has 19
  // characters, so pad is (30 - 19) / 2 = 5, with 5 blanks before and 15 after. A text of 30 or
  // more characters is left as it is.
  static QString Notice(const QString& text) {
    const int pad = text.size() < 30 ? (30 - int(text.size())) / 2 : 0;
    return text.size() < 30 ? QString(pad, ' ') + text + QString(pad + 10, ' ') : text;
  }
  // A text box is locked by being read-only and a combo box by its own flag, so both are asked
  // before the general test. What remains, such as a check box, counts as locked when it is
  // disabled.
  static bool Locked(QWidget* field) {
    if (auto* box = qobject_cast<ui::TextBox*>(field)) return box->isReadOnly();
    if (auto* combo = qobject_cast<ui::ComboBox*>(field)) return combo->locked();
    return !field->isEnabled();
  }
  // A new queue's fields as the user fills them.
  static void Fill(frmQueue* w, const QString& name, const QString& table, const QString& type) {
    Type(w->txtName, name);
    Type(w->txtQueueTable, table);
    // An empty type leaves the combo box untouched, so a choice made earlier stays. An empty name
    // or table, in contrast, is typed and clears its field.
    if (!type.isEmpty()) Type(w->cboQueueType, type);
  }
};

TEST_F(QueueEditorTest, TheDemoQueueLoadsWithItsSubscribersAndGrants) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmQueue* w = Open("edit", "SCOTT", "ORDERS_Q");
  ASSERT_NE(w, nullptr);
  // Loading must raise no message box. LastBox is streamed so that a failure shows what the box
  // said.
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->windowTitle(), "Queue : SCOTT.ORDERS_Q");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  EXPECT_EQ(w->txtName->text(), "ORDERS_Q");
  EXPECT_EQ(w->txtQueueTable->text(), "ORDERS_QT");
  EXPECT_EQ(w->cboQueueType->text(), "NORMAL_QUEUE");
  EXPECT_EQ(w->txtComment->text(), "New orders");
  EXPECT_EQ(w->txtMaxRetries->text(), "3");
  EXPECT_EQ(w->txtRetryDelay->text(), "60");
  EXPECT_EQ(w->txtRetention->text(), "3600");
  EXPECT_EQ(w->chkEnqueue->value(), 1);
  EXPECT_EQ(w->chkDequeue->value(), 1);
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  // A freshly loaded queue has a change count of 0, so there is nothing to apply yet.
  EXPECT_FALSE(Enabled(w, "apply"));
  EXPECT_TRUE(Enabled(w, "refresh"));
  EXPECT_EQ(w->tabObject->count(), 4);

  // The subscribers with the view's column names above them.
  QStringList header;
  // Row 0 holds the headings, and column 0 is skipped because the data columns start at 1.
  for (int c = 1; c < w->fgConsumer->cols(); ++c) header << w->fgConsumer->textMatrix(0, c);
  EXPECT_EQ(header.join('|'), "Consumer_name|Address|Protocol|Transformation|Delivery_mode|Queue_to_queue");
  EXPECT_EQ(Rows(w->fgConsumer), "BILLING||0||PERSISTENT|FALSE\nSHIPPING||0||PERSISTENT|FALSE");
  // The row count includes the heading row, so 2 means a single grant, found in row 1.
  EXPECT_EQ(w->fgPriv->rows(), 2);
  EXPECT_EQ(w->fgPriv->textMatrix(1, 2), "HR");
  EXPECT_EQ(w->fgPriv->textMatrix(1, 3), "ENQUEUE");

  // Name, table and type are fixed once the queue exists; a normal queue's
  // numbers and switches stay open; the "..." button shows and does nothing.
  for (QWidget* field : std::initializer_list<QWidget*>{w->cboOwner, w->txtName, w->txtQueueTable, w->cboQueueType})
    EXPECT_TRUE(Locked(field)) << field->objectName().toStdString();
  for (QWidget* field : std::initializer_list<QWidget*>{w->txtComment, w->txtMaxRetries, w->txtRetryDelay,
                                                       w->txtRetention, w->chkEnqueue, w->chkDequeue})
    EXPECT_FALSE(Locked(field)) << field->objectName().toStdString();
  EXPECT_TRUE(w->cmdQueueTable->isVisibleTo(w));
  EXPECT_FALSE(w->chkConsumer->isVisibleTo(w));
  // The grid is grey because a normal queue is not the type that opens the subscriber fields; the
  // type table in the next test covers both colours.
  EXPECT_EQ(w->fgConsumer->backColor(), ui::vbColor(ui::vbGrey));

  // The exception queue in "view": everything locked, its subscribers none.
  frmQueue* v = Open("view", "SCOTT", "ORDERS_EQ");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->cboQueueType->text(), "EXCEPTION_QUEUE");
  EXPECT_EQ(v->chkEnqueue->value(), 0);
  EXPECT_EQ(v->chkDequeue->value(), 1);
  // One row is the heading alone, so the exception queue lists no subscribers.
  EXPECT_EQ(v->fgConsumer->rows(), 1);
  for (QWidget* field : std::initializer_list<QWidget*>{v->txtComment, v->txtMaxRetries, v->chkEnqueue, v->chkDequeue})
    EXPECT_TRUE(Locked(field)) << field->objectName().toStdString();
  // "view" hides the table button and the apply key, but refresh stays usable because the queue
  // can still be loaded again.
  EXPECT_FALSE(v->cmdQueueTable->isVisibleTo(v));
  EXPECT_FALSE(Visible(v, "apply"));
  EXPECT_TRUE(Enabled(v, "refresh"));
}

TEST_F(QueueEditorTest, ANewQueueCountsTypedFieldsAndLocksByType) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmQueue* w = Open("new", "", "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Queue : New");
  EXPECT_EQ(w->cboOwner->text(), "SCOTT");
  // The owner of a new queue is preset to the logged-on user and cannot be changed.
  EXPECT_TRUE(Locked(w->cboOwner));
  EXPECT_EQ(w->cboQueueType->listIndex(), -1);
  EXPECT_EQ(w->fgPriv->rows(), 1);
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  // There is no stored queue to load again until the new one has been applied.
  EXPECT_FALSE(Enabled(w, "refresh"));

  // A name counts; clearing it again does not; the switches never count here.
  Type(w->txtName, "Q1");
  EXPECT_EQ(w->txtChangeCnt->text(), "1");
  EXPECT_TRUE(Enabled(w, "apply"));
  Type(w->txtName, "");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_FALSE(Enabled(w, "apply"));
  // The create block checked at the end of this test has no argument for these three boxes, which
  // fits their not being counted in a new window.
  Tick(w->chkEnqueue, 1);
  Tick(w->chkDequeue, 1);
  Tick(w->chkConsumer, 1);
  EXPECT_EQ(w->txtChangeCnt->text(), "0");

  // No type: the numbers are locked; each type then locks what does not apply.
  Type(w->txtMaxRetries, "4");
  struct Case {
    const char* type;
    // numbersLocked stands for Max Retries, Retry Delay and Retention together, switchesLocked for
    // enqueue and dequeue, and consumerShown for the consumer box, its label and the colour of the
    // subscriber grid.
    bool numbersLocked, switchesLocked, consumerShown;
  };
  // One window runs through the rows in turn, so the order matters: the last type,
  // NON_PERSISTENT_QUEUE, stays selected and appears in the create block below.
  const Case cases[] = {{"NORMAL_QUEUE", false, false, false},
                        {"EXCEPTION_QUEUE", true, true, false},
                        {"NON_PERSISTENT_QUEUE", true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Type(w->cboQueueType, c.type);
    for (QWidget* field : std::initializer_list<QWidget*>{w->txtMaxRetries, w->txtRetryDelay, w->txtRetention})
      EXPECT_EQ(Locked(field), c.numbersLocked);
    for (QWidget* field : std::initializer_list<QWidget*>{w->chkEnqueue, w->chkDequeue})
      EXPECT_EQ(Locked(field), c.switchesLocked);
    EXPECT_EQ(w->chkConsumer->isVisibleTo(w), c.consumerShown);
    EXPECT_EQ(w->lblConsumer->isVisibleTo(w), c.consumerShown);
    // The consumer box is shown or hidden by type but is not locked by it, so this holds in all
    // three rows.
    EXPECT_FALSE(Locked(w->chkConsumer));
    EXPECT_EQ(w->fgConsumer->backColor(), ui::vbColor(c.consumerShown ? ui::vbWindowBackground : ui::vbGrey));
  }
  // The count is of fields that differ, not of edits: the type was set three times in the loop and
  // still adds only 1.
  EXPECT_EQ(w->txtChangeCnt->text(), "2");  // the type and Max Retries

  // Text typed before a field was locked stays in it and in the block.
  Fill(w, "Q1", "ORDERS_QT", "");
  // Max Retries still holds the 4 typed while no type was chosen. The two numbers left empty come
  // out as arguments without a value; the script is built as the fields stand.
  EXPECT_EQ(CreateText(w), "/* Create Queue Script */\r\n"
                           "begin\r\n"
                           "    sys.dbms_aqadm.create_queue(\r\n"
                           "        queue_name => 'Q1',\r\n"
                           "        queue_table => 'ORDERS_QT',\r\n"
                           "        queue_type => sys.dbms_aqadm.NON_PERSISTENT_QUEUE,\r\n"
                           "        max_retries => 4,\r\n"
                           "        retry_delay => ,\r\n"
                           "        retention_time => ,\r\n"
                           "        comment => '');\r\n"
                           "end;");
}

TEST_F(QueueEditorTest, AMissingNameTableOrTypeIsNoticedAndNothingRuns) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Case {
    const char *name, *table, *type, *notice;
  };
  // Each row leaves a different one of the three required fields empty, so each reaches its own
  // notice while the other two are filled.
  const Case cases[] = {{"", "ORDERS_QT", "NORMAL_QUEUE", "Queue Name 을 입력하세요!"},
                        {"Q1", "", "NORMAL_QUEUE", "Queue Table 을 입력하세요!"},
                        {"Q1", "ORDERS_QT", "", "Queue Type 을 선택하세요!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    frmQueue* w = Open("new", "", "");
    ASSERT_NE(w, nullptr);
    Fill(w, c.name, c.table, c.type);
    Type(w->txtComment, "x");
    // The boxes of the previous row would otherwise be counted with this one's.
    boxes.clear();
    // ApplyChanges is called directly, so the check of the fields is reached whether or not the
    // toolbar's apply key is on.
    w->ApplyChanges();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, Notice(c.notice));
    // A refused apply must leave the window a new one: changing to "edit" would treat a queue that
    // does not exist as stored.
    EXPECT_EQ(w->ModeName(), "new");
    EXPECT_EQ(w->windowTitle(), "Queue : New");
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_QUEUES WHERE NAME = 'Q1'"), "0");
}

TEST_F(QueueEditorTest, ANewQueueIsCreatedGrantedAndReloaded) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmQueue* w = Open("new", "", "");
  ASSERT_NE(w, nullptr);
  // The name is typed in lower case on purpose: the script carries rush_q as typed, while the
  // server stores an unquoted name in upper case and the window reloads it as RUSH_Q.
  Fill(w, "rush_q", "ORDERS_QT", "NORMAL_QUEUE");
  Type(w->txtMaxRetries, "2");
  Type(w->txtRetryDelay, "30");
  Type(w->txtRetention, "0");
  Type(w->txtComment, "Rush orders, the customer's own");
  AddGrant(w, "HR", "Dequeue");
  // The comment's apostrophe is doubled because the text stands inside a quoted literal:
  // customer's becomes customer''s. The numbers go in without apostrophes.
  const QString block = "/* Create Queue Script */\r\n"
                        "begin\r\n"
                        "    sys.dbms_aqadm.create_queue(\r\n"
                        "        queue_name => 'rush_q',\r\n"
                        "        queue_table => 'ORDERS_QT',\r\n"
                        "        queue_type => sys.dbms_aqadm.NORMAL_QUEUE,\r\n"
                        "        max_retries => 2,\r\n"
                        "        retry_delay => 30,\r\n"
                        "        retention_time => 0,\r\n"
                        "        comment => 'Rush orders, the customer''s own');\r\n"
                        "end;";
  // The preview: the block, an empty line, the grants naming the queue in the user's schema.
  EXPECT_EQ(Preview(w), block + "\r\n\r\n/* Grant & Revoke Privilege */\r\nGRANT Dequeue ON rush_q TO HR;\r\n");

  // Apply runs the block and then the grant, and reloads the window from the server, so the checks
  // that follow read stored values and not what was typed.
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->ModeName(), "edit");
  EXPECT_EQ(w->ObjectOwner(), "SCOTT");
  EXPECT_EQ(w->ObjectName(), "RUSH_Q");
  EXPECT_EQ(w->windowTitle(), "Queue : SCOTT.RUSH_Q");
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_EQ(w->txtName->text(), "RUSH_Q");
  EXPECT_TRUE(Locked(w->txtName));
  EXPECT_EQ(w->txtComment->text(), "Rush orders, the customer's own");
  // create_queue does not start a queue: enqueue and dequeue stay off until start_queue is called
  // for them.
  EXPECT_EQ(w->chkEnqueue->value(), 0);
  EXPECT_EQ(w->fgPriv->textMatrix(1, 2), "HR");
  EXPECT_EQ(w->fgPriv->textMatrix(1, 3), "DEQUEUE");
  // The three columns are joined into one string so that a single value proves the type and both
  // numbers.
  EXPECT_EQ(Value("SELECT QUEUE_TYPE || ' ' || MAX_RETRIES || ' ' || RETRY_DELAY FROM ALL_QUEUES WHERE OWNER = "
                  "'SCOTT' AND NAME = 'RUSH_Q'"),
            "NORMAL_QUEUE 2 30");
  EXPECT_FALSE(ObjectId("SCOTT", "RUSH_Q", "QUEUE").isEmpty());
}

TEST_F(QueueEditorTest, BadInputIsRefusedByTheServerAndCreatesNothing) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  struct Case {
    const char *name, *retries, *prefix, *title;
  };
  // The title tells which side refused in these rows: the server's ORA errors come under "Tarvik",
  // while the name check made before anything is sent comes under the other title.
  const Case cases[] = {
      {"Q2", "", "ORA-00936", "Tarvik"},     // "max_retries => ," has no value
      {"Q2", "abc", "ORA-06550", "Tarvik"},  // a word is no number
      {"Q2", "-1", "ORA-24013", "Tarvik"},   // a negative number
      // a name that is no identifier is refused before anything runs
      {"Q2')); end; --", "1", "The name Q2')); end; -- is not valid: the character ' is allowed only", "작업오류"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retries);
    frmQueue* w = Open("new", "", "");
    ASSERT_NE(w, nullptr);
    Fill(w, c.name, "ORDERS_QT", "NORMAL_QUEUE");
    Type(w->txtMaxRetries, c.retries);
    Type(w->txtRetryDelay, "0");
    Type(w->txtRetention, "0");
    // The grant gives every row something to run after the block, so the last check can show that
    // a failed create stops the grants too.
    AddGrant(w, "HR", "Enqueue");
    boxes.clear();
    w->Toolbar->click("apply");
    ASSERT_EQ(boxes.count(), 1);
    // Just the start is compared, since the message goes on after the error code.
    EXPECT_TRUE(boxes.last().prompt.startsWith(c.prefix)) << LastBox();
    EXPECT_EQ(boxes.last().title, QString::fromUtf8(c.title));
    EXPECT_EQ(w->ModeName(), "new");
    EXPECT_EQ(w->windowTitle(), "Queue : New");
  }
  // The pattern covers the plain name Q2 as well as the longer name of the last row.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_QUEUES WHERE NAME LIKE 'Q2%'"), "0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_TAB_PRIVS WHERE TABLE_NAME LIKE 'Q2%'"), "0");
}

TEST_F(QueueEditorTest, AnExistingQueueChangesInPlace) {
  ASSERT_TRUE(Start("SCOTT", "TIGER"));
  frmQueue* w = Open("edit", "SCOTT", "ORDERS_Q");
  ASSERT_NE(w, nullptr);
  // Nothing changed: nothing to do.
  EXPECT_EQ(AlterText(w), "");
  Type(w->txtMaxRetries, "9");
  Type(w->txtComment, "Orders' queue");
  Tick(w->chkEnqueue, 0);
  // The two texts and the enqueue switch make 3. In an existing queue a switch does count, unlike
  // in a new one.
  EXPECT_EQ(w->txtChangeCnt->text(), "3");
  // The settings and the switches go to different procedures in one block. alter_queue names just
  // the two settings that changed. In stop_queue, TRUE selects what to stop, so enqueue => TRUE
  // turns enqueue off and dequeue => FALSE leaves dequeue as it was.
  EXPECT_EQ(AlterText(w), "/* Alter Queue Script */\r\n"
                          "begin\r\n"
                          "    sys.dbms_aqadm.alter_queue(\r\n"
                          "        queue_name => 'SCOTT.ORDERS_Q',\r\n"
                          "        max_retries => 9,\r\n"
                          "        comment => 'Orders'' queue');\r\n"
                          "    sys.dbms_aqadm.stop_queue(\r\n"
                          "        queue_name => 'SCOTT.ORDERS_Q',\r\n"
                          "        enqueue => TRUE,\r\n"
                          "        dequeue => FALSE);\r\n"
                          "end;");
  // The preview still shows the create block of the fields.
  EXPECT_TRUE(Preview(w).startsWith("/* Create Queue Script */\r\n"));
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(w->txtChangeCnt->text(), "0");
  EXPECT_EQ(w->txtMaxRetries->text(), "9");
  EXPECT_EQ(w->txtComment->text(), "Orders' queue");
  EXPECT_EQ(w->chkEnqueue->value(), 0);
  // Dequeue must still be on, since the stop call named enqueue alone.
  EXPECT_EQ(w->chkDequeue->value(), 1);

  // Ticked again: start_queue for enqueue alone.
  Tick(w->chkEnqueue, 1);
  // The reload made the stored values the new basis for comparison, so the earlier changes no
  // longer appear and no alter_queue call is written.
  EXPECT_EQ(AlterText(w), "/* Alter Queue Script */\r\n"
                          "begin\r\n"
                          "    sys.dbms_aqadm.start_queue(\r\n"
                          "        queue_name => 'SCOTT.ORDERS_Q',\r\n"
                          "        enqueue => TRUE,\r\n"
                          "        dequeue => FALSE);\r\n"
                          "end;");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  // TRIM removes blanks around the two flags, so that they compare as plain words.
  EXPECT_EQ(Value("SELECT TRIM(ENQUEUE_ENABLED) || TRIM(DEQUEUE_ENABLED) FROM USER_QUEUES WHERE NAME = 'ORDERS_Q'"),
            "YESYES");

  // A grant taken back runs alone.
  w->fgPriv->setRow(1);
  // The delete key follows both the page shown and the current row, so the grant's row is set and
  // the privilege page is selected before the key is used.
  w->tabObject->select("privilege");
  ASSERT_TRUE(Enabled(w, "delete"));
  w->Toolbar->click("delete");
  w->Toolbar->click("apply");
  EXPECT_EQ(boxes.count(), 0) << LastBox();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USER_TAB_PRIVS WHERE TABLE_NAME = 'ORDERS_Q'"), "0");
}

}  // namespace
}  // namespace tarvik::test
