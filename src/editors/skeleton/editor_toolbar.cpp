// How the user drives an editor: the toolbar keys, the tab pages with the
// row buttons, the change count that decides when "apply" can be pressed,
// and the drag of the References page's splitter.

#include <QLabel>
#include <QMdiSubWindow>

#include "core/messages.h"
#include "core/runtime_error.h"
#include "editors/framework/dependency_panes.h"
#include "editors/framework/edit_tracking.h"
#include "editors/skeleton/editor_skeleton.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {

// The buttons in their order on the bar, as they stand before any code
// runs. ApplyEditMode then shows "apply", the separator, "add" and
// "delete" outside mode "view" and enables "refresh" outside mode "new";
// UpdateApplyButton enables "apply"; ShowTabPage and EditGridRow enable
// "add" and "delete". "column" belongs to the view editors, which show it;
// "ddl" stays hidden in every editor.
struct ToolbarKey {
  const char* key;
  const char* toolTip;
  ui::ToolbarButtonStyle style;
  bool visible;
  bool enabled;
};
constexpr ToolbarKey kToolbarKeys[] = {
    {"refresh", "refresh", ui::tbrDefault, true, true},
    {"apply", "apply", ui::tbrDefault, true, false},
    {"column", "", ui::tbrDefault, false, false},
    {"script", "create script", ui::tbrDefault, true, true},
    {"ddl", "", ui::tbrDefault, false, false},
    {"addseparator", "", ui::tbrSeparator, false, true},
    {"add", "add item", ui::tbrDefault, false, false},
    {"delete", "delete item", ui::tbrDefault, false, false},
    {"close", "close", ui::tbrDefault, true, true},
};


}  // namespace

void EditorSkeleton::BuildFrame() {
  Toolbar = new ui::Toolbar(this);
  Toolbar->setObjectName(QStringLiteral("Toolbar"));
  for (const ToolbarKey& k : kToolbarKeys) {
    const QString key = QString::fromLatin1(k.key);
    if (k.style == ui::tbrSeparator)
      Toolbar->addSeparatorButton(key);
    else
      Toolbar->addButton(key, key, k.style, QString::fromLatin1(k.toolTip));
    Toolbar->setButtonVisible(key, k.visible);
    Toolbar->setButtonEnabled(key, k.enabled);
  }
  connect(Toolbar, &ui::Toolbar::ButtonClick, this, &EditorSkeleton::DispatchToolbarKey);

  txtChangeCnt = new ui::TextBox(this);
  txtChangeCnt->setObjectName(QStringLiteral("txtChangeCnt"));
  txtChangeCnt->setLocked(true);
  txtChangeCnt->setAlignment(Qt::AlignCenter);
  txtChangeCnt->setText(QStringLiteral("0"));
  ui::Twips::resize(txtChangeCnt, 600, 285);
  txtChangeCnt->hide();
  connect(txtChangeCnt, &ui::TextBox::Change, this, &EditorSkeleton::UpdateApplyButton);
  // Back at the loaded state (a load, or every edit undone): nothing that
  // ran before is left for an apply to pass over.
  connect(txtChangeCnt, &ui::TextBox::Change, this, [this] {
    if (ChangeCount() == 0) ForgetAppliedStatements();
  });

  tabObject = new ui::TabStrip(this);
  tabObject->setObjectName(QStringLiteral("tabObject"));
  connect(tabObject, &ui::TabStrip::BeforeClick, this, [this](bool*) { HideTabPage(); });
  connect(tabObject, &ui::TabStrip::Click, this, &EditorSkeleton::ShowTabPage);
}

// ---- toolbar ----

void EditorSkeleton::DispatchToolbarKey(const QString& key) {
  try {
    if (key == QLatin1String("refresh")) {
      ForgetAppliedStatements();
      LoadObject();
    } else if (key == QLatin1String("apply")) {
      // A CREATE that ran in an apply that failed later: from here the
      // window edits the object it made.
      if (CreatePending()) {
        TakeCreatedObject();
        ApplyEditMode();
        createTaken_ = true;
      }
      struct Taken {
        bool& taken;
        ~Taken() { taken = false; }
      } taken{createTaken_};
      ApplyChanges();
    } else if (key == QLatin1String("script")) {
      ShowCreateScript();
    } else if (key == QLatin1String("add") || key == QLatin1String("delete")) {
      EditPageRows(key);
    } else if (key == QLatin1String("close")) {
      UnloadEditorForm();
    } else {
      DispatchKindKey(key);
    }
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void EditorSkeleton::EditPageRows(const QString& key) {
  if (const Page* page = SelectedPage(); page && page->grid)
    EditGridRow(key, page->grid, page->twin, txtChangeCnt, Toolbar);
}

void EditorSkeleton::UnloadEditorForm() {
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
    frame->close();
  else
    close();
}

// ---- tab pages ----

const EditorSkeleton::Page* EditorSkeleton::SelectedPage() const {
  const int index = tabObject->selectedIndex();
  return index >= 1 && index <= int(pages_.size()) ? &pages_[size_t(index - 1)] : nullptr;
}

void EditorSkeleton::HideTabPage() {
  if (const Page* page = SelectedPage()) page->frame->hide();
}

void EditorSkeleton::ShowTabPage() {
  const Page* page = SelectedPage();
  if (!page) return;
  page->frame->show();
  page->frame->raise();
  const bool rows = mode_ != EditorMode::View && page->grid;
  Toolbar->setButtonEnabled(QStringLiteral("add"), rows);
  Toolbar->setButtonEnabled(QStringLiteral("delete"),
                            rows && page->grid->row() > 0 && RowDeletable(page->grid, page->grid->row()));
  update();
}

// ---- change counting ----

void EditorSkeleton::UpdateApplyButton() {
  const bool named = (!cboOwner || !cboOwner->text().isEmpty()) && txtName && !txtName->text().isEmpty();
  Toolbar->setButtonEnabled(QStringLiteral("apply"), !loadFailed_ && ChangeCount() > 0 && named);
}

void EditorSkeleton::CountFieldChange(QWidget* field) {
  TrackChangeCount(counters_.value(field, txtChangeCnt), FieldTag(field), focusValue_, FieldValue(field));
}

void EditorSkeleton::CountChange(ui::TextBox* counter, const QString& loadedValue, const QString& newValue) {
  TrackChangeCount(counter, loadedValue, focusValue_, newValue);
}

void EditorSkeleton::RememberFieldValue(QWidget* field) { focusValue_ = FieldValue(field); }

namespace {

QString CellValue(const ui::FlexGridData& data, int row, int col) {
  return data.colDataType(col) == ui::flexDTBoolean ? QString::number(data.valueMatrix(row, col))
                                                    : data.textMatrix(row, col);
}

}  // namespace

void EditorSkeleton::RememberCellValue(const ui::FlexGrid* grid, int row, int col) {
  focusValue_ = CellValue(*grid->gridData(), row, col);
}

// The twin holds no column types of its own: the grid's tell how to read it.
void EditorSkeleton::CountCellEdit(ui::FlexGrid* grid, ui::FlexGridData* twin, int row, int col) {
  const QString loaded = grid->colDataType(col) == ui::flexDTBoolean ? QString::number(twin->valueMatrix(row, col))
                                                                     : twin->textMatrix(row, col);
  TrackChangeCount(txtChangeCnt, loaded, focusValue_, CellValue(*grid->gridData(), row, col));
  MarkRowState(grid, twin, row, col);
}

// ---- the References page's splitter ----

void EditorSkeleton::RouteDragOver(QWidget* source, QWidget* target, int x, int y) {
  if (!source || source != lblLineX || !target) return;
  const DependencyPanes panes{fraBorder(1), lblRef, lvwRef, lblLineX, lvwRefBy, lblRefBy};
  DragDependencySplitter(panes, splitRatio_, source, target, x, y);
}

// The splitter keeps the pointer while it is dragged: the control under
// the pointer is found here, as the drag-over of that control would tell.
void EditorSkeleton::ForwardDragOver(int xTwips, int yTwips) {
  QWidget* page = lblLineX->parentWidget();
  const QPoint inWindow = page->mapTo(this, ui::Twips::toPixels(QRect(xTwips, yTwips, 0, 0)).topLeft());
  QWidget* target = childAt(inWindow);
  if (!target) target = this;
  // A list's viewport stands for the list itself.
  for (QWidget* w = target; w && w != this; w = w->parentWidget()) {
    if (w == page || w->parentWidget() == page) {
      target = w;
      break;
    }
  }
  const QPoint inTarget = target->mapFrom(this, inWindow);
  RouteDragOver(lblLineX, target, ui::Twips::toTwips(inTarget.x()), ui::Twips::toTwips(inTarget.y()));
}

}  // namespace tarvik::editors
