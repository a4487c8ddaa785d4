#include "editors/scheduler/scheduler_editor.h"

#include <algorithm>

#include <QLabel>

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/script_lines.h"
#include "core/texthelpers.h"
#include "editors/framework/dependency_lists.h"
#include "editors/framework/object_grants.h"
#include "platform/ui/caption_level.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_view.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"

namespace tarvik::editors {

namespace {

using core::kCrLf;

}  // namespace

SchedulerEditor::SchedulerEditor(const QString& type, const QString& caption, const QString& privileges,
                                 const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({type, caption, privileges, QString(), /*references=*/false}, request, parent) {}

QString SchedulerEditor::GrantTarget(bool /*creating*/) const { return PrivilegeObject(); }

QString SchedulerEditor::PrivilegeObject() const {
  if (cboOwner) return ObjectText();
  return core::GetOwnerPrefix(txtOwner ? txtOwner->text() : ObjectOwner()) + ScriptName(txtName);
}

void SchedulerEditor::RouteDragOver(QWidget* source, QWidget* target, int x, int y) {
  if (!source || source != lblLineX || target != this) return EditorSkeleton::RouteDragOver(source, target, x, y);
  const QWidget* page = fraBorder(1);
  const int left = ui::Twips::toTwips(page->mapTo(this, QPoint(0, 0))).x(), width = ui::Twips::width(page);
  if (width <= 120) return;
  MoveDependencySplitter(x <= left + 60 ? 0.0 : x >= left + width - 60 ? 1.0 : double(x - left - 30) / (width - 120));
}

void SchedulerEditor::FillReferencedBy() {
  FillReferencesList();
  FillReferencedByList();
}

void SchedulerEditor::FillReferencesList() {
  ShowReferences(lvwRef, ObjectOwner(), ObjectType(), ObjectName(), ObjectDatabase());
}

void SchedulerEditor::FillReferencedByList() {
  ShowReferencedBy(lvwRefBy, ObjectOwner(), ObjectType(), ObjectName(), ObjectDatabase());
}

QLabel* SchedulerEditor::Place(QWidget* page, const QString& caption, QWidget* field, int left, int top, int width,
                               int height, bool above) {
  auto* label = new QLabel(caption, page);
  field->setParent(page);
  ui::Twips::setGeometry(field, left, top, width, height);
  if (above) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    ui::Twips::setGeometry(label, left, top - 255, width, 240);
  } else {
    // As wide as its text and ending 60 twips before its field: a caption
    // box reaching back to the page's edge would lie over another column.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int room = ui::Twips::toPixels(left - 60);
    const int width = std::min(room, label->sizeHint().width());
    label->setGeometry(room - width, ui::Twips::toPixels(top), width, ui::Twips::toPixels(300));
    ui::LevelWithField(label, field);
  }
  return label;
}

void SchedulerEditor::ShowCreateScript() {
  try {
    QString block, privileges;
    if (!BuildCreateStatement(block)) return;
    if (!BuildGrantScript(fgPriv, PrivilegeObject(), privileges, QString())) return;
    ScriptPreview(block + kCrLf + kCrLf + privileges);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

QList<CheckedItem> CheckedItems(const ui::ListView* list) {
  QList<CheckedItem> items;
  for (int i = 1; i <= list->count(); ++i) {
    const ui::ListItem* item = list->itemAt(i);
    items.append({item->text(), TickField(item->checked(), item->tag() == QLatin1String("1"))});
  }
  return items;
}

QString SchedulerReferenceHead(const QString& objectView, const QString& schedulerView, const QString& linkSuffix) {
  return QStringLiteral("SELECT b.OBJECT_ID, \r\n"
                        "       b.OWNER, \r\n"
                        "       b.OBJECT_NAME as NAME, \r\n"
                        "       b.OBJECT_TYPE as TYPE, \r\n"
                        "       b.STATUS \r\n"
                        "FROM   ") +
         objectView + linkSuffix + QStringLiteral(" b, \r\n       ") + schedulerView + linkSuffix +
         QStringLiteral(" a \r\n");
}

}  // namespace tarvik::editors
