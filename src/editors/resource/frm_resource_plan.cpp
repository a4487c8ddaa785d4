#include "editors/resource/frm_resource_plan.h"

#include <QLabel>

#include "core/fillers.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/node_upkeep.h"
#include "editors/framework/object_grants.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

constexpr int kRightButton = 2;
constexpr int kConsumerPage = 2;

struct Column {
  const char* header;
  int width;
};
const Column kDirectiveColumns[kDirColumns] = {
    {"", 300},           {"Group Name", 2700},        {"Type", 1800},          {"CPU1", 660},
    {"CPU2", 660},       {"CPU3", 660},               {"CPU4", 660},           {"CPU5", 660},
    {"CPU6", 660},       {"CPU7", 660},               {"CPU8", 660},           {"Active Session Pool", 1575},
    {"Queueing", 960},   {"Parallel Limit", 1140},    {"Switch Group", 1155},  {"Switch Time", 960},
    {"Switch Estimate", 1230}, {"Max Est Exec Time", 1500}, {"Undo Pool", 1005}, {"Max Idle Time", 1260},
    {"Max Idle Blocker Time", 1755}, {"Switch Time in Call", 1530}, {"Comment", 6000}, {"Status", 960},
    {"Mandatory", 960},
};

// A right-aligned caption ending at x 1290 and its field at x 1350.
void AddRow(QWidget* page, int index, const QString& caption, QWidget* field, int top, int width, int height) {
  auto* title = new QLabel(caption, page);
  title->setObjectName(QStringLiteral("lblTitle%1").arg(index));
  title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ui::Twips::setGeometry(title, 0, top, 1290, 300);
  field->setParent(page);
  ui::Twips::setGeometry(field, 1350, top, width, height);
}

ui::TextBox* NewText(const char* name, int maxLength) {
  auto* box = new ui::TextBox;
  box->setObjectName(QString::fromLatin1(name));
  box->setMaxLength(maxLength);
  return box;
}

}  // namespace

QString ResourcePlanQuery(const QString& link) {
  return QStringList{QStringLiteral("SELECT CPU_METHOD, "),
                     QStringLiteral("       ACTIVE_SESS_POOL_MTH, "),
                     QStringLiteral("       PARALLEL_DEGREE_LIMIT_MTH, "),
                     QStringLiteral("       QUEUEING_MTH, "),
                     QStringLiteral("       COMMENTS, "),
                     QStringLiteral("       STATUS, "),
                     QStringLiteral("       MANDATORY "),
                     QStringLiteral("FROM   DBA_RSRC_PLANS") + link + QStringLiteral(" "),
                     QStringLiteral("WHERE  PLAN = :P_NAME ")}
      .join(QStringLiteral("\r\n"));
}

QString PlanDirectiveQuery(double oracleVersion, const QString& link) {
  QStringList lines{QStringLiteral("SELECT GROUP_OR_SUBPLAN, "), QStringLiteral("       TYPE, ")};
  for (int level = 1; level <= 8; ++level) lines << QStringLiteral("       CPU_P%1, ").arg(level);
  lines << QStringLiteral("       ACTIVE_SESS_POOL_P1, ") << QStringLiteral("       QUEUEING_P1, ")
        << QStringLiteral("       PARALLEL_DEGREE_LIMIT_P1, ") << QStringLiteral("       SWITCH_GROUP, ")
        << QStringLiteral("       SWITCH_TIME, ") << QStringLiteral("       SWITCH_ESTIMATE, ")
        << QStringLiteral("       MAX_EST_EXEC_TIME, ") << QStringLiteral("       UNDO_POOL, ");
  if (oracleVersion >= 10)
    lines << QStringLiteral("       MAX_IDLE_TIME, ") << QStringLiteral("       MAX_IDLE_BLOCKER_TIME, ")
          << QStringLiteral("       SWITCH_TIME_IN_CALL, ");
  lines << QStringLiteral("       COMMENTS, ") << QStringLiteral("       STATUS, ") << QStringLiteral("       MANDATORY ")
        << QStringLiteral("FROM   DBA_RSRC_PLAN_DIRECTIVES") + link + QStringLiteral(" ")
        << QStringLiteral("WHERE  PLAN = :P_NAME ");
  return lines.join(QStringLiteral("\r\n"));
}

QString PlanGroupsQuery(const QString& link) {
  return QStringList{QStringLiteral("SELECT b.OBJECT_ID, "),
                     QStringLiteral("       b.OWNER, "),
                     QStringLiteral("       b.OBJECT_NAME as NAME, "),
                     QStringLiteral("       b.OBJECT_TYPE as TYPE, "),
                     QStringLiteral("       b.STATUS "),
                     QStringLiteral("FROM   DBA_OBJECTS") + link + QStringLiteral(" b, "),
                     QStringLiteral("       DBA_RSRC_PLAN_DIRECTIVES") + link + QStringLiteral(" a "),
                     QStringLiteral("WHERE  b.OWNER = 'SYS' "),
                     QStringLiteral("AND    b.OBJECT_NAME = a.GROUP_OR_SUBPLAN "),
                     QStringLiteral("AND    a.PLAN = :P_NAME "),
                     QStringLiteral("AND    a.TYPE = 'CONSUMER_GROUP' "),
                     QStringLiteral("ORDER BY b.OWNER, "),
                     QStringLiteral("       b.OBJECT_TYPE, "),
                     QStringLiteral("       b.OBJECT_NAME ")}
      .join(QStringLiteral("\r\n"));
}

frmResourcePlan::frmResourcePlan(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("RESOURCE PLAN"), QStringLiteral("Resource Plan"),
                      QStringLiteral("|Read|Write|All"), QString(), /*references=*/false},
                     request, parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  BuildDirectiveGrid();
  AddPage(QStringLiteral("consumer"), QStringLiteral("Consumer"), fgConsumer, fgConsumerBack);
  txtOwner = NewText("txtOwner", 30);
  txtName = NewText("txtName", 30);
  txtCPUMethod = NewText("txtCPUMethod", 30);
  txtActiveSession = NewText("txtActiveSession", 30);
  txtParallelLimit = NewText("txtParallelLimit", 30);
  txtQueueing = NewText("txtQueueing", 30);
  txtComment = new ui::RichTextBox;
  txtComment->setObjectName(QStringLiteral("txtComment"));
  txtStatus = NewText("txtStatus", 30);
  txtMandatory = NewText("txtMandatory", 3);
  AddRow(general, 0, QStringLiteral("Owner"), txtOwner, 270, 3000, 300);
  AddRow(general, 1, QStringLiteral("Name"), txtName, 660, 3000, 300);
  AddRow(general, 2, QStringLiteral("CPU Method"), txtCPUMethod, 1050, 3000, 300);
  AddRow(general, 3, QStringLiteral("Active Session"), txtActiveSession, 1440, 3000, 300);
  AddRow(general, 4, QStringLiteral("Parallel Limit"), txtParallelLimit, 1830, 3000, 300);
  AddRow(general, 5, QStringLiteral("Queueing"), txtQueueing, 2220, 3000, 300);
  AddRow(general, 6, QStringLiteral("Comment"), txtComment, 2610, 5700, 1200);
  AddRow(general, 7, QStringLiteral("Status"), txtStatus, 3900, 3000, 300);
  AddRow(general, 8, QStringLiteral("Mandatory"), txtMandatory, 4290, 900, 300);
  AddField(txtName, FieldLock::CreateOnly);
  for (ui::TextBox* box : {txtCPUMethod, txtActiveSession, txtParallelLimit, txtQueueing})
    AddField(box, FieldLock::Editable);
  AddField(txtComment, FieldLock::Editable);
  AddField(txtStatus, FieldLock::Never);
  AddField(txtMandatory, FieldLock::Never);
  AddPrivilegePage();
  AddReferencePage();
  connect(fgPriv, &ui::FlexGrid::AfterRowColChange, this, [this] {
    if (Mode() != EditorMode::View && tabObject->selectedIndex() == 3)
      Toolbar->setButtonEnabled(QStringLiteral("delete"), fgPriv->row() > 0);
  });
}

void frmResourcePlan::BuildDirectiveGrid() {
  fgConsumer = new ui::FlexGrid;
  fgConsumer->setObjectName(QStringLiteral("fgConsumer"));
  fgConsumerBack = new ui::FlexGridData(this);
  fgConsumerBack->setObjectName(QStringLiteral("fgConsumerBack"));
  fgConsumer->setFixedRows(1);
  fgConsumer->setFixedCols(1);
  SetDesignHeaders();
  fgConsumer->setEditable(ui::flexEDKbdMouse);
  connect(fgConsumer, &ui::FlexGrid::BeforeEdit, this, &frmResourcePlan::GuardDirectiveEdit);
  connect(fgConsumer, &ui::FlexGrid::AfterEdit, this, &frmResourcePlan::CountDirectiveEdit);
  connect(fgConsumer, &ui::FlexGrid::AfterRowColChange, this, &frmResourcePlan::FollowDirectiveRow);
  connect(fgConsumer, &ui::FlexGrid::MouseDown, this,
          [this](int button, int, int, int) { ShowDirectivePopup(button); });
}

// The design-time grid: the header row alone.
void frmResourcePlan::SetDesignHeaders() {
  fgConsumer->setRows(1);
  fgConsumer->setCols(kDirColumns);
  for (int c = 0; c < kDirColumns; ++c) {
    fgConsumer->setTextMatrix(0, c, QString::fromLatin1(kDirectiveColumns[c].header));
    fgConsumer->setColWidth(c, kDirectiveColumns[c].width);
  }
  CopyGrid(fgConsumer, fgConsumerBack);
}

void frmResourcePlan::LayoutKindPages() {
  for (ui::FlexGrid* grid : {fgConsumer, fgPriv}) {
    const QWidget* page = grid->parentWidget();
    ui::Twips::setGeometry(grid, 60, 60, ui::Twips::width(page) - 120, ui::Twips::height(page) - 120);
  }
}

// ---- the load ----

void frmResourcePlan::LoadFields() {
  const QString link = core::GetLinkSuffix(ObjectDatabase());
  const core::TextBinds binds{{QStringLiteral("P_NAME"), ObjectName()}};
  ado::Recordset rs = core::RunBoundQuery(ResourcePlanQuery(link), binds);
  try {
    if (!rs.Eof()) {
      const auto field = [&](const char* column) { return core::FieldText(rs.Fields(QString::fromLatin1(column))); };
      txtOwner->setText(ObjectOwner());
      txtName->setText(ObjectName());
      txtCPUMethod->setText(field("CPU_METHOD"));
      txtActiveSession->setText(field("ACTIVE_SESS_POOL_MTH"));
      txtParallelLimit->setText(field("PARALLEL_DEGREE_LIMIT_MTH"));
      txtQueueing->setText(field("QUEUEING_MTH"));
      txtComment->setText(field("COMMENTS"));
      txtStatus->setText(field("STATUS"));
      txtMandatory->setText(field("MANDATORY"));
    }
    rs.Close();
    txtOwner->setTag(txtOwner->text());
    rs = core::RunBoundQuery(PlanDirectiveQuery(core::OracleVersion, link), binds);
    core::FillGridFromRecordset(rs, fgConsumer, true);
    rs.Close();
  } catch (...) {
    core::CloseQuietly(rs);
    throw;
  }
  if (fgConsumer->cols() == kDirColumns - 3) {
    // a server before release 10 has no idle and call-switch columns: they
    // stay empty, so every column keeps its place
    fgConsumer->setCols(kDirColumns);
    for (int r = 0; r < fgConsumer->rows(); ++r)
      for (int c = kDirColumns - 1; c >= kDirMaxIdleTime; --c)
        fgConsumer->setTextMatrix(r, c, c >= kDirComment ? fgConsumer->textMatrix(r, c - 3) : QString());
    for (int c = kDirMaxIdleTime; c <= kDirSwitchTimeInCall; ++c)
      fgConsumer->setTextMatrix(0, c, QString::fromLatin1(kDirectiveColumns[c].header));
  }
  CopyGrid(fgConsumer, fgConsumerBack);
  fgConsumer->autoSize(1, fgConsumer->cols() - 1);
}

// lvwRef: the consumer groups the plan's directives name; lvwRefBy: what
// depends on the plan.
void frmResourcePlan::FillReferencedBy() {
  FillReferencesFrom(PlanGroupsQuery(core::GetLinkSuffix(ObjectDatabase())), {{QStringLiteral("P_NAME"), ObjectName()}},
                     ObjectDatabase(), lvwRef);
  EditorSkeleton::FillReferencedBy();
}

void frmResourcePlan::ApplyEditMode() {
  EditorSkeleton::ApplyEditMode();
  fgConsumer->setBackColor(ui::vbColor(Mode() == EditorMode::View ? ui::vbGrey : ui::vbWindowBackground));
}

// ---- the directive grid ----

void frmResourcePlan::GuardDirectiveEdit(int row, int col, bool* cancel) {
  const bool loadedRow = row < fgConsumerBack->rows() && fgConsumerBack->textMatrix(row, 0) == core::RowStateUnchanged;
  if (Mode() == EditorMode::View || row < 1 || col < 1 || col == kDirType || col >= kDirStatus || (col == kDirGroup && loadedRow)) {
    *cancel = true;
    return;
  }
  RememberCellValue(fgConsumer, row, col);
}

void frmResourcePlan::CountDirectiveEdit(int row, int col) { CountCellEdit(fgConsumer, fgConsumerBack, row, col); }

void frmResourcePlan::FollowDirectiveRow() {
  if (Mode() == EditorMode::View || tabObject->selectedIndex() != kConsumerPage) return;
  Toolbar->setButtonEnabled(QStringLiteral("delete"), fgConsumer->row() > 0);
}

void frmResourcePlan::ShowDirectivePopup(int button) {
  if (Mode() == EditorMode::View || button != kRightButton) return;
  ShowGridRowPopupMenu(fgConsumer, fgConsumerBack, txtChangeCnt);
}

// ---- the blocks and apply ----

ResourcePlanState frmResourcePlan::State() const {
  ResourcePlanState s;
  s.name = txtName->text();
  s.comment = {txtComment->text(), txtComment->tag()};
  s.cpuMethod = {txtCPUMethod->text(), txtCPUMethod->tag()};
  s.activeSession = {txtActiveSession->text(), txtActiveSession->tag()};
  s.parallelLimit = {txtParallelLimit->text(), txtParallelLimit->tag()};
  s.queueing = {txtQueueing->text(), txtQueueing->tag()};
  const ScriptGrid directives(*fgConsumer->gridData(), *fgConsumerBack);
  for (int r = 1; r < directives.rows(); ++r) s.rows.push_back(directives.row(r));
  return s;
}

bool frmResourcePlan::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return BuildCreatePlanBlock(State()); }, text);
}

bool frmResourcePlan::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return BuildAlterPlanBlock(State()); }, text);
}

QString frmResourcePlan::GrantObject() const { return core::GetOwnerPrefix(ObjectOwner()) + ScriptName(txtName); }

void frmResourcePlan::ShowCreateScript() {
  try {
    QString block, privileges;
    if (!BuildCreateStatement(block)) return;
    if (!BuildGrantScript(fgPriv, GrantObject(), privileges, QString())) return;
    ScriptPreview(block + QStringLiteral("\r\n\r\n") + privileges);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

// A new plan's grants name it without its owner, as one identifier.
QString frmResourcePlan::GrantTarget(bool creating) const { return creating ? ScriptName(txtName) : GrantObject(); }

void frmResourcePlan::TakeCreatedObject() { TakeCreatedPackageObject(); }

// The directives were written by the block that created the plan.
void frmResourcePlan::KeepCreatedBaseline() { CopyGrid(fgConsumer, fgConsumerBack); }

}  // namespace tarvik::editors
