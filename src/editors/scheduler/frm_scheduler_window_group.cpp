#include "editors/scheduler/frm_scheduler_window_group.h"

#include <algorithm>

#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/script_state.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

const QString kOrderLines = QStringLiteral("ORDER BY b.OWNER, \r\n       b.OBJECT_TYPE, \r\n       b.OBJECT_NAME ");

// A list item's icon where the lists have their images.
void AddWindowItem(ui::ListView* list, const QString& name) {
  try {
    list->add(name, name, QStringLiteral("window"));
  } catch (const std::exception&) {
    list->add(name, name);
  }
}

}  // namespace

QString SchedulerWindowGroupQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT ENABLED, \r\n       COMMENTS \r\nFROM   DBA_SCHEDULER_WINDOW_GROUPS") + linkSuffix +
         QStringLiteral(" \r\nWHERE  WINDOW_GROUP_NAME = :P_NAME ");
}

QString SchedulerWindowGroupReferenceQuery(const QString& linkSuffix) {
  return SchedulerReferenceHead(QStringLiteral("ALL_OBJECTS"), QStringLiteral("ALL_SCHEDULER_WINGROUP_MEMBERS"),
                                linkSuffix) +
         QStringLiteral("WHERE  b.OWNER = 'SYS' \r\n"
                        "AND    b.OBJECT_NAME = a.WINDOW_NAME \r\n"
                        "AND    a.WINDOW_GROUP_NAME = :P_NAME \r\n") +
         kOrderLines;
}

QString SchedulerWindowGroupReferencedByQuery(const QString& linkSuffix) {
  // The job's own owner: a job without a program is listed too.
  return SchedulerReferenceHead(QStringLiteral("DBA_OBJECTS"), QStringLiteral("DBA_SCHEDULER_JOBS"), linkSuffix) +
         QStringLiteral("WHERE  b.OWNER = a.OWNER \r\n"
                        "AND    b.OBJECT_NAME = a.JOB_NAME \r\n"
                        "AND    a.SCHEDULE_OWNER = :P_OWNER \r\n"
                        "AND    a.SCHEDULE_NAME = :P_NAME \r\n"
                        "AND    a.SCHEDULE_TYPE = 'WINDOW_GROUP' \r\n") +
         kOrderLines;
}

frmSchedulerWindowGroup::frmSchedulerWindowGroup(const core::EditorRequest& request, QWidget* parent)
    : SchedulerEditor(QStringLiteral("WINDOW GROUP"), QStringLiteral("Scheduler Window Group"), QString(), request,
                      parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  AddPrivilegePage();
  AddReferencePage();
  txtOwner = NewBox<ui::TextBox>("txtOwner");
  txtName = NewBox<ui::TextBox>("txtName");
  lvwAllWindow = NewBox<ui::ListView>("lvwAllWindow");
  lvwSelectedWindow = NewBox<ui::ListView>("lvwSelectedWindow");
  chkSelected = NewBox<ui::CheckBox>("chkSelected");
  chkEnabled = NewBox<ui::CheckBox>("chkEnabled");
  txtComment = NewBox<ui::RichTextBox>("txtComment");
  Place(general, QStringLiteral("Owner"), txtOwner, 1140, 180, 3000, 300);
  Place(general, QStringLiteral("Name"), txtName, 1140, 570, 3000, 300);
  Place(general, QStringLiteral("Window List"), lvwAllWindow, 1140, 960, 5880, 2760);
  lvwSelectedWindow->setParent(general);
  ui::Twips::setGeometry(lvwSelectedWindow, 1140, 960, 5880, 2760);
  lvwSelectedWindow->hide();
  chkSelected->setParent(general);
  chkSelected->setText(QStringLiteral("Selected List"));
  ui::Twips::setGeometry(chkSelected, 5790, 720, 1230, 195);
  // As wide as its caption in the font used.
  chkSelected->resize(std::max(chkSelected->width(), chkSelected->sizeHint().width()), chkSelected->height());
  Place(general, QStringLiteral("Enabled"), chkEnabled, 1140, 3810, 195, 195);
  Place(general, QStringLiteral("Comment"), txtComment, 1140, 4110, 5880, 600);
  txtOwner->setMaxLength(30);
  txtName->setMaxLength(30);
  lvwAllWindow->setCheckboxes(true);
  core::SetControlReadOnly(txtOwner, true);
  AddField(txtName, FieldLock::CreateOnly);
  AddField(chkEnabled, FieldLock::Editable);
  AddField(txtComment, FieldLock::Editable);
  connect(chkSelected, &ui::CheckBox::Click, this, [this] { ShowSelectedList(); });
  // A ticked or cleared window is a change against its loaded state.
  connect(lvwAllWindow, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    auto* window = static_cast<ui::ListItem*>(item);
    const QString now = window->checked() ? QStringLiteral("1") : QString();
    QString before = window->checked() ? QString() : QStringLiteral("1");
    TrackChangeCount(txtChangeCnt, window->tag(), before, now);
  });
}

void frmSchedulerWindowGroup::FirstActivate() {
  SchedulerEditor::FirstActivate();
  if (Mode() == EditorMode::New) {
    // The server creates a group enabled, with the windows ticked here.
    chkEnabled->setValue(1);
    chkEnabled->setTag(QStringLiteral("1"));
    try {
      FillAllWindows();
    } catch (const std::exception& e) {
      core::ShowErrorBox(core::ErrorDescription(e));
    }
  }
}

void frmSchedulerWindowGroup::FillAllWindows() {
  const QSignalBlocker quiet(lvwAllWindow);
  lvwAllWindow->removeAll();
  ado::Recordset all = core::RunBoundQuery(QStringLiteral("SELECT WINDOW_NAME\r\nFROM   DBA_SCHEDULER_WINDOWS") +
                                               core::GetLinkSuffix(ObjectDatabase()) +
                                               QStringLiteral(" \r\nORDER BY WINDOW_NAME"),
                                           {});
  for (; !all.Eof(); all.MoveNext()) {
    AddWindowItem(lvwAllWindow, core::FieldText(all.Fields(0)));
    lvwAllWindow->itemAt(lvwAllWindow->count())->setChecked(false);
  }
  all.Close();
}

void frmSchedulerWindowGroup::LoadFields() {
  const QString suffix = core::GetLinkSuffix(ObjectDatabase());
  ado::Recordset rs = core::RunBoundQuery(SchedulerWindowGroupQuery(suffix), {{QStringLiteral("P_NAME"), ObjectName()}});
  if (!rs.Eof()) {
    txtOwner->setText(ObjectOwner());
    txtName->setText(ObjectName());
    chkEnabled->setValue(core::FieldText(rs.Fields(0)) == QLatin1String("TRUE") ? 1 : 0);
    txtComment->setText(core::FieldText(rs.Fields(1)).left(240));
  }
  rs.Close();
  txtOwner->setTag(txtOwner->text());
  FillAllWindows();
  const QSignalBlocker quiet(lvwAllWindow);
  lvwSelectedWindow->removeAll();
  ado::Recordset members = core::RunBoundQuery(
      QStringLiteral("SELECT WINDOW_NAME\r\nFROM   DBA_SCHEDULER_WINGROUP_MEMBERS") + suffix +
          QStringLiteral(" \r\nWHERE  WINDOW_GROUP_NAME = :P_NAME \r\nORDER BY WINDOW_NAME"),
      {{QStringLiteral("P_NAME"), ObjectName()}});
  for (; !members.Eof(); members.MoveNext()) {
    const QString name = core::FieldText(members.Fields(0));
    AddWindowItem(lvwSelectedWindow, name);
    if (lvwAllWindow->exists(name)) {
      lvwAllWindow->item(name)->setChecked(true);
      lvwAllWindow->item(name)->setTag(QStringLiteral("1"));
    }
  }
  members.Close();
}

void frmSchedulerWindowGroup::FillReferencesList() {
  FillReferencesFrom(SchedulerWindowGroupReferenceQuery(core::GetLinkSuffix(ObjectDatabase())),
                     {{QStringLiteral("P_NAME"), ObjectName()}}, ObjectDatabase());
}

void frmSchedulerWindowGroup::FillReferencedByList() {
  FillReferencesFrom(SchedulerWindowGroupReferencedByQuery(core::GetLinkSuffix(ObjectDatabase())),
                     {{QStringLiteral("P_OWNER"), ObjectOwner()}, {QStringLiteral("P_NAME"), ObjectName()}},
                     ObjectDatabase(), lvwRefBy);
}

void frmSchedulerWindowGroup::ShowSelectedList() {
  const bool selected = chkSelected->value() == 1;
  lvwSelectedWindow->setVisible(selected);
  lvwAllWindow->setVisible(!selected);
}

void frmSchedulerWindowGroup::ApplyEditMode() {
  SchedulerEditor::ApplyEditMode();
  const bool view = Mode() == EditorMode::View;
  if (view) chkSelected->setValue(1);
  core::SetControlReadOnly(chkSelected, view);
  core::SetControlReadOnly(lvwAllWindow, view);
  lvwSelectedWindow->setBackColor(ui::vbColor(view ? ui::vbGrey : ui::vbWindowBackground));
  ShowSelectedList();
}

WindowGroupState frmSchedulerWindowGroup::State() const {
  WindowGroupState s;
  s.name = txtName->text().isEmpty() ? QString() : ScriptName(txtName);
  s.comment = Within(FieldOf(txtComment), 240);
  s.enabled = FieldOf(chkEnabled);
  s.windows = CheckedItems(lvwAllWindow);
  return s;
}

bool frmSchedulerWindowGroup::BuildCreateStatement(QString& text) {
  return TakeBuilt([&] { return BuildWindowGroupCreateBlock(State()); }, text);
}

bool frmSchedulerWindowGroup::BuildAlterStatement(QString& text) {
  return TakeBuilt([&] { return BuildWindowGroupAlterBlock(State()); }, text);
}

void frmSchedulerWindowGroup::KeepCreatedBaseline() {
  for (int i = 1; i <= lvwAllWindow->count(); ++i)
    lvwAllWindow->itemAt(i)->setTag(lvwAllWindow->itemAt(i)->checked() ? QStringLiteral("1") : QString());
}

}  // namespace tarvik::editors
