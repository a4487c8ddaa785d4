/*
 * Shows one queue on a General page and a Consumer page beside the privilege and reference pages,
 * and lets the user create or alter it. The constructor builds the controls and registers the
 * fields; LoadFields fills them from the two queries, and ApplyEditMode locks them by mode and
 * queue type, again after each click in the type list. No PL/SQL is written here: ScriptState
 * gathers the fields, and CreateQueueScript or AlterQueueScript turns them into a block.
 */
#include "editors/program/frm_queue.h"

#include <QLabel>
#include <QPushButton>

#include "core/fillers.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/script_lines.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/list_view.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

// These words are the list entries, the values ApplyEditMode compares with, and the constant names
// the create block writes after sys.dbms_aqadm, so they must keep the spelling of the package and
// of the QUEUE_TYPE column.
const QString kNormal = QStringLiteral("NORMAL_QUEUE");
const QString kException = QStringLiteral("EXCEPTION_QUEUE");
const QString kNonPersistent = QStringLiteral("NON_PERSISTENT_QUEUE");

// The fields of the General page: left edge and the top of each row.
constexpr int kLeft = 1410;
// Ten tops in twips: index 0 and 1 are owner and name, 2 to 9 the eight entries of rows in the
// constructor. A further row needs a further top, or kTops[index] reads past the end.
constexpr int kTops[] = {480, 870, 1260, 1650, 2040, 2430, 2820, 3210, 3630, 4020};

template <typename Box>
Box* NewBox(const char* name) {
  auto* box = new Box;
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

// The suffix is joined directly to the view name, so an empty one leaves plain ALL_QUEUES.
// LoadFields reads the columns by name, so their order does not matter.
QString QueueQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT * \r\n"
                        "FROM   ALL_QUEUES") +
         linkSuffix +
         QStringLiteral(" \r\n"
                        "WHERE  OWNER = :P_OWNER \r\n"
                        "AND    NAME = :P_NAME \r\n");
}

// The queue is matched by QUEUE_NAME here, not NAME, but the binds are those of QueueQuery, so
// OpenObjectQuery serves both.
QString QueueSubscriberQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT CONSUMER_NAME, \r\n"
                        "       ADDRESS, \r\n"
                        "       PROTOCOL, \r\n"
                        "       TRANSFORMATION, \r\n"
                        "       DELIVERY_MODE, \r\n"
                        "       QUEUE_TO_QUEUE \r\n"
                        "FROM   ALL_QUEUE_SUBSCRIBERS") +
         linkSuffix +
         QStringLiteral(" \r\n"
                        "WHERE  OWNER = :P_OWNER \r\n"
                        "AND    QUEUE_NAME = :P_NAME \r\n");
}

// The server grants ENQUEUE and DEQUEUE on a queue (ALL for both), so the
// privilege column offers those.
frmQueue::frmQueue(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("QUEUE"), QStringLiteral("Queue"), QStringLiteral("|Enqueue|Dequeue|All"),
                      QString()},
                     request, parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  AddOwnerAndName(general, kTops[0], kTops[1], FieldLock::Never);
  txtQueueTable = NewBox<ui::TextBox>("txtQueueTable");
  cboQueueType = NewBox<ui::ComboBox>("cboQueueType");
  cboQueueType->setStyle(ui::vbComboList);
  txtComment = NewBox<ui::TextBox>("txtComment");
  txtMaxRetries = NewBox<ui::TextBox>("txtMaxRetries");
  txtRetryDelay = NewBox<ui::TextBox>("txtRetryDelay");
  txtRetention = NewBox<ui::TextBox>("txtRetention");
  chkEnqueue = NewBox<ui::CheckBox>("chkEnqueue");
  chkDequeue = NewBox<ui::CheckBox>("chkDequeue");
  const std::pair<const char*, QWidget*> rows[] = {
      {"Queue Table", txtQueueTable}, {"Queue Type", cboQueueType}, {"Comment", txtComment},
      {"Max Retries", txtMaxRetries}, {"Retry Delay", txtRetryDelay}, {"Retention", txtRetention},
      {"Enqueue", chkEnqueue},        {"Dequeue", chkDequeue}};
  // Owner and name hold rows 0 and 1, so the list begins at 2 and row i is rows[i - 2]: txtComment
  // is rows[2], gets index 4 and the top 2040.
  int index = 2;
  for (const auto& [caption, field] : rows) {
    AddTitledField(general, index, QString::fromLatin1(caption), field, kTops[index]);
    ++index;
  }
  // Fields from x 1410, captions right-aligned before them.
  for (int i = 0; i < index; ++i) {
    QWidget* field = i == 0 ? static_cast<QWidget*>(cboOwner) : i == 1 ? static_cast<QWidget*>(txtName) : rows[i - 2].second;
    const bool check = qobject_cast<ui::CheckBox*>(field) != nullptr;
    const int width = field == txtComment ? 5400
                      : (field == txtMaxRetries || field == txtRetryDelay || field == txtRetention) ? 900
                      : check ? ui::Twips::width(field)
                              : 3000;
    // The caption runs from 0 to 1290, which leaves a gap of 120 twips before the field at 1410.
    ui::Twips::setGeometry(lblTitle(i), 0, kTops[i], kLeft - 120, 315);
    ui::Twips::setGeometry(field, kLeft, ui::Twips::top(field), width, ui::Twips::height(field));
  }
  cmdQueueTable = new QPushButton(QStringLiteral("..."), general);
  cmdQueueTable->setObjectName(QStringLiteral("cmdQueueTable"));
  ui::Twips::setGeometry(cmdQueueTable, kLeft + 3000, kTops[2], 300, 300);
  cmdQueueTable->hide();
  chkConsumer = NewBox<ui::CheckBox>("chkConsumer");
  chkConsumer->setParent(general);
  ui::Twips::setGeometry(chkConsumer, kLeft + 3150, kTops[3] + 60, 195, 195);
  lblConsumer = new QLabel(QStringLiteral("Multiple Consumers"), general);
  lblConsumer->setObjectName(QStringLiteral("lblConsumer"));
  ui::Twips::setGeometry(lblConsumer, kLeft + 3405, kTops[3], 1800, 315);
  for (const QString& type : {kNormal, kException, kNonPersistent}) cboQueueType->addItem(type);
  cboQueueType->setListIndex(-1);  // a new queue starts with no type chosen

  // A queue's table and type are fixed once it exists (there is no call
  // that changes them); the other fields lock by type in ApplyEditMode.
  AddField(txtQueueTable, FieldLock::CreateOnly);
  AddField(cboQueueType, FieldLock::CreateOnly);
  AddField(txtComment, FieldLock::Editable);
  for (ui::TextBox* box : {txtMaxRetries, txtRetryDelay, txtRetention}) AddField(box, FieldLock::Editable);
  for (ui::CheckBox* box : {chkEnqueue, chkDequeue}) AddField(box, FieldLock::Editable);
  // Connected after AddField: a choice counts, then locks or unlocks.
  connect(cboQueueType, &ui::ComboBox::Click, this, &frmQueue::ApplyEditMode);

  QWidget* consumers = AddPage(QStringLiteral("consumer"), QStringLiteral("Consumer"));
  fgConsumer = NewBox<ui::FlexGrid>("fgConsumer");
  fgConsumer->setParent(consumers);
  fgConsumer->setFixedCols(1);
  fgConsumer->setRows(1);
  AddPrivilegePage();
  AddReferencePage(QStringLiteral("reference"), QStringLiteral("Reference"));
}

// The owner has to be in place before the base class activates the window, and the change count is
// cleared after it, so that a new queue starts at 0. In other modes the count stays as the base
// left it.
void frmQueue::FirstActivate() {
  // A new queue is created in the logged-on user's schema: that is its
  // owner for the box, the browser node and the reload.
  if (ObjectName().isEmpty()) SetObject(core::CurrentUser, ObjectType(), ObjectName());
  EditorSkeleton::FirstActivate();
  // The preset owner is no change of the user's.
  if (Mode() == EditorMode::New) txtChangeCnt->setText(QStringLiteral("0"));
}

void frmQueue::LayoutKindPages() {
  const QWidget* page = fgConsumer->parentWidget();
  ui::Twips::setGeometry(fgConsumer, 60, 60, ui::Twips::width(page) - 120, ui::Twips::height(page) - 120);
}

void frmQueue::ApplyFonts() {
  for (QWidget* field : std::initializer_list<QWidget*>{cboOwner, txtName}) core::ApplyFontSetting(field, core::TextFont);
  core::ApplyFontSetting(fgPriv, core::GridFont);
  core::ApplyFontSetting(lvwRef, core::ObjectFont);
  core::ApplyFontSetting(lvwRefBy, core::ObjectFont);
  update();
}

// The base class sets its locks first and the lines after it adjust them by type, so the order
// must stay. Outside view mode a normal queue has its three numbers and both boxes open, a
// non-persistent one just the boxes, an exception queue neither. With no type chosen the numbers
// are locked and the boxes open.
void frmQueue::ApplyEditMode() {
  EditorSkeleton::ApplyEditMode();
  const bool view = Mode() == EditorMode::View;
  const QString type = cboQueueType->text();
  for (ui::TextBox* box : {txtMaxRetries, txtRetryDelay, txtRetention})
    core::SetControlReadOnly(box, type != kNormal || view);
  for (ui::CheckBox* box : {chkEnqueue, chkDequeue}) core::SetControlReadOnly(box, type == kException || view);
  cmdQueueTable->setVisible(!view);
  const bool nonPersistent = type == kNonPersistent;
  chkConsumer->setVisible(nonPersistent);
  lblConsumer->setVisible(nonPersistent);
  fgConsumer->setBackColor(ui::vbColor(nonPersistent && !view ? ui::vbWindowBackground : ui::vbGrey));
  Toolbar->setButtonEnabled(QStringLiteral("ddl"), Mode() != EditorMode::New);
}

void frmQueue::LoadFields() {
  const QString suffix = core::GetLinkSuffix(ObjectDatabase());
  // One Recordset variable serves both queries, so the first is closed before the second is
  // opened. If either step throws, the catch closes it quietly and passes the error on; fields
  // already set keep their new values.
  ado::Recordset rs = OpenObjectQuery(QueueQuery(suffix));
  try {
    // Without a row these fields are left untouched. Owner and name come from the object the
    // window was opened for, not from the row.
    if (!rs.Eof()) {
      const auto field = [&](const char* column) { return core::FieldText(rs.Fields(QString::fromLatin1(column))); };
      cboOwner->setText(ObjectOwner());
      txtName->setText(ObjectName());
      txtQueueTable->setText(field("QUEUE_TABLE"));
      const QString type = field("QUEUE_TYPE");
      if (type.isEmpty()) cboQueueType->setListIndex(-1);
      else cboQueueType->setText(type);
      txtComment->setText(field("USER_COMMENT"));
      txtMaxRetries->setText(field("MAX_RETRIES"));
      txtRetryDelay->setText(field("RETRY_DELAY"));
      txtRetention->setText(field("RETENTION"));
      // The value is trimmed, so YES padded with blanks still ticks the box; any other value, an
      // empty one included, clears it.
      chkEnqueue->setValue(field("ENQUEUE_ENABLED").trimmed() == QLatin1String("YES") ? 1 : 0);
      chkDequeue->setValue(field("DEQUEUE_ENABLED").trimmed() == QLatin1String("YES") ? 1 : 0);
    }
    rs.Close();
    // Below 10.2 the subscriber query is not sent and the grid keeps its contents.
    if (core::OracleVersion >= 10.2) {
      rs = OpenObjectQuery(QueueSubscriberQuery(suffix));
      core::FillGridFromRecordset(rs, fgConsumer, true);
      rs.Close();
    }
  } catch (...) {
    core::CloseQuietly(rs);
    throw;
  }
  // Column 0 is fixed and is left out. With that column alone the range would run from 1 to 0,
  // hence the test.
  if (fgConsumer->cols() > 1) fgConsumer->autoSize(1, fgConsumer->cols() - 1);
}

// The block, an empty line and the GRANT lines; no ";" after the block.
void frmQueue::ShowCreateScript() {
  try {
    QString block, privileges;
    if (!CreateScript(block, privileges)) return;
    ScriptPreview(block + kCrLf + kCrLf + privileges);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

// The values are given by position, so their order must be that of the members of
// QueueScriptState. The last one names the loaded queue with its owner for the alter calls; it
// comes from the object, not from txtName, which the create block uses.
QueueScriptState frmQueue::ScriptState() const {
  return {FieldOf(txtName),       FieldOf(txtQueueTable), FieldOf(cboQueueType), FieldOf(txtComment),
          FieldOf(txtMaxRetries), FieldOf(txtRetryDelay), FieldOf(txtRetention), FieldOf(chkEnqueue),
          FieldOf(chkDequeue),    core::QuoteIdent(ObjectOwner()) + QChar('.') + core::QuoteIdent(ObjectName())};
}

bool frmQueue::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return CreateQueueScript(ScriptState()); }, text);
}

bool frmQueue::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return AlterQueueScript(ScriptState()); }, text);
}

}  // namespace tarvik::editors
