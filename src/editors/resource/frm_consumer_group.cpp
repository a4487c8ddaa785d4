#include "editors/resource/frm_consumer_group.h"

#include <QLabel>

#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/editor_request.h"
#include "editors/framework/node_upkeep.h"
#include "editors/framework/object_grants.h"
#include "editors/resource/frm_resource_plan.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"

namespace tarvik::editors {

namespace {


// A right-aligned caption ending at x 1200 and its field at x 1260.
void AddRow(QWidget* page, int index, const QString& caption, QWidget* field, int top, int width, int height) {
  auto* title = new QLabel(caption, page);
  title->setObjectName(QStringLiteral("lblTitle%1").arg(index));
  title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ui::Twips::setGeometry(title, 0, top, 1200, 300);
  field->setParent(page);
  ui::Twips::setGeometry(field, 1260, top, width, height);
}

ui::TextBox* NewText(const char* name, int maxLength) {
  auto* box = new ui::TextBox;
  box->setObjectName(QString::fromLatin1(name));
  box->setMaxLength(maxLength);
  return box;
}

}  // namespace

QString ConsumerGroupQuery(const QString& link) {
  return QStringLiteral("SELECT CPU_METHOD, COMMENTS, STATUS, MANDATORY \r\n"
                        "FROM   DBA_RSRC_CONSUMER_GROUPS") +
         link +
         QStringLiteral(" \r\n"
                        "WHERE  CONSUMER_GROUP = :P_CONSUMER_GROUP \r\n");
}

QString ConsumerGroupPlansQuery(const QString& link) {
  return QStringList{QStringLiteral("SELECT b.OBJECT_ID, "),
                     QStringLiteral("       b.OWNER, "),
                     QStringLiteral("       b.OBJECT_NAME as NAME, "),
                     QStringLiteral("       b.OBJECT_TYPE as TYPE, "),
                     QStringLiteral("       b.STATUS "),
                     QStringLiteral("FROM   DBA_OBJECTS") + link + QStringLiteral(" b, "),
                     QStringLiteral("       DBA_RSRC_PLAN_DIRECTIVES") + link + QStringLiteral(" a "),
                     QStringLiteral("WHERE  b.OWNER = 'SYS' "),
                     QStringLiteral("AND    b.OBJECT_TYPE = 'RESOURCE PLAN' "),
                     QStringLiteral("AND    b.OBJECT_NAME = a.PLAN "),
                     QStringLiteral("AND    a.GROUP_OR_SUBPLAN = :P_NAME "),
                     QStringLiteral("AND    a.TYPE = 'CONSUMER_GROUP' "),
                     QStringLiteral("ORDER BY b.OWNER, "),
                     QStringLiteral("       b.OBJECT_TYPE, "),
                     QStringLiteral("       b.OBJECT_NAME ")}
      .join(QStringLiteral("\r\n"));
}

frmConsumerGroup::frmConsumerGroup(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("CONSUMER GROUP"), QStringLiteral("Consumer Group"), QStringLiteral("|Execute"),
                      QString(), /*references=*/false},
                     request, parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  txtOwner = NewText("txtOwner", 30);
  txtName = NewText("txtName", 30);
  txtComment = new ui::RichTextBox;
  txtComment->setObjectName(QStringLiteral("txtComment"));
  txtCPUMethod = NewText("txtCPUMethod", 30);
  txtStatus = NewText("txtStatus", 30);
  txtMandatory = NewText("txtMandatory", 3);
  AddRow(general, 0, QStringLiteral("Owner"), txtOwner, 390, 3000, 300);
  AddRow(general, 1, QStringLiteral("Name"), txtName, 780, 3000, 300);
  AddRow(general, 2, QStringLiteral("Comment"), txtComment, 1170, 5700, 1200);
  AddRow(general, 3, QStringLiteral("CPU Method"), txtCPUMethod, 2460, 3000, 300);
  AddRow(general, 4, QStringLiteral("Status"), txtStatus, 2850, 3000, 300);
  AddRow(general, 5, QStringLiteral("Mandatory"), txtMandatory, 3240, 900, 300);
  AddField(txtName, FieldLock::CreateOnly);
  AddField(txtComment, FieldLock::Editable);
  AddField(txtCPUMethod, FieldLock::Editable);
  AddField(txtStatus, FieldLock::Never);
  AddField(txtMandatory, FieldLock::Never);
  AddPrivilegePage();
  AddReferencePage();
  connect(fgPriv, &ui::FlexGrid::AfterRowColChange, this, [this] {
    if (Mode() != EditorMode::View && tabObject->selectedIndex() == 2)
      Toolbar->setButtonEnabled(QStringLiteral("delete"), fgPriv->row() > 0);
  });
}

void frmConsumerGroup::LayoutKindPages() {
  const QWidget* page = fgPriv->parentWidget();
  ui::Twips::setGeometry(fgPriv, 60, 60, ui::Twips::width(page) - 120, ui::Twips::height(page) - 120);
}

// ---- the load ----

void frmConsumerGroup::LoadFields() {
  ado::Recordset rs = core::RunBoundQuery(ConsumerGroupQuery(core::GetLinkSuffix(ObjectDatabase())),
                                          {{QStringLiteral("P_CONSUMER_GROUP"), ObjectName()}});
  try {
    if (!rs.Eof()) {
      const auto field = [&](const char* column) { return core::FieldText(rs.Fields(QString::fromLatin1(column))); };
      txtOwner->setText(ObjectOwner());
      txtName->setText(ObjectName());
      txtCPUMethod->setText(field("CPU_METHOD"));
      txtComment->setText(field("COMMENTS"));
      txtStatus->setText(field("STATUS"));
      txtMandatory->setText(field("MANDATORY"));
    }
  } catch (...) {
    core::CloseQuietly(rs);
    throw;
  }
  rs.Close();
  txtOwner->setTag(txtOwner->text());
}

// The plans that give the group a directive.
void frmConsumerGroup::FillReferencedBy() {
  FillReferencesFrom(ConsumerGroupPlansQuery(core::GetLinkSuffix(ObjectDatabase())),
                     {{QStringLiteral("P_NAME"), ObjectName()}}, ObjectDatabase(), lvwRefBy);
}

// ---- the blocks ----

ConsumerGroupState frmConsumerGroup::State() const {
  ConsumerGroupState s;
  s.name = txtName->text();
  s.comment = {txtComment->text(), txtComment->tag()};
  s.cpuMethod = {txtCPUMethod->text(), txtCPUMethod->tag()};
  const ScriptGrid grid(*fgPriv->gridData(), *fgPrivBack);
  for (int r = 1; r < grid.rows(); ++r)
    s.rows.push_back({grid.cell(r, kPrivGrantee), grid.cell(r, kPrivPrivilege), grid.tick(r, kPrivGrantable),
                      grid.row(r).deleted});
  return s;
}

bool frmConsumerGroup::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return BuildCreateConsumerGroupBlock(State()); }, text);
}

bool frmConsumerGroup::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return BuildAlterConsumerGroupBlock(State()); }, text);
}

void frmConsumerGroup::ShowCreateScript() {
  try {
    QString block;
    if (BuildCreateStatement(block)) ScriptPreview(block);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

// One block does it all, the switch privileges with the rest.
void frmConsumerGroup::ApplyChanges() {
  const bool creating = Mode() == EditorMode::New;
  QString block;
  if (!(creating ? BuildCreateStatement(block) : BuildAlterStatement(block))) return;
  RunApply({{block}, creating ? 0 : -1});
}

// The caption keeps "New".
void frmConsumerGroup::TakeCreatedObject() { TakeCreatedPackageObject(/*keepCaption=*/true); }

void RegisterResourceWindows() {
  RegisterEditor<frmConsumerGroup>(QStringLiteral("frmConsumerGroup"));
  RegisterEditor<frmResourcePlan>(QStringLiteral("frmResourcePlan"));
}

}  // namespace tarvik::editors
