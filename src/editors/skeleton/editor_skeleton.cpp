// The editor window itself: what it takes from the request, its frame,
// first activation, layout, fonts, the lock by mode and the frame of the
// load.

#include "editors/skeleton/editor_skeleton.h"

#include <QEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QResizeEvent>

#include <algorithm>

#include "core/activation.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/framework/dependency_lists.h"
#include "editors/framework/edit_tracking.h"
#include "editors/framework/object_grants.h"
#include "editors/framework/script_state.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

// The smallest window in twips (1440 to the inch). The window opens at this size, and
// LayoutEditorForm grows it back to it unless it is maximized or minimized.
constexpr int kMinWidth = 7500;
constexpr int kMinHeight = 6180;
// The General page's captions end this far before their fields.
constexpr int kTitleGap = 180;
constexpr int kFieldWidth = 3000;
constexpr int kFieldHeight = 315;
constexpr int kCheckSize = 195;

QColor ModeBackColor(EditorMode mode) {
  return ui::vbColor(mode == EditorMode::View ? ui::vbGrey : ui::vbWindowBackground);
}

}  // namespace

// Anything but "new" and "view" opens the object to edit.
EditorMode EditorModeOf(const QString& name) {
  // The comparison is exact, so "NEW" in capitals would open the object to edit.
  if (name == QLatin1String("new")) return EditorMode::New;
  if (name == QLatin1String("view")) return EditorMode::View;
  return EditorMode::Edit;
}

QString EditorModeName(EditorMode mode) {
  switch (mode) {
    case EditorMode::New:
      return QStringLiteral("new");
    case EditorMode::View:
      return QStringLiteral("view");
    // Leaves the switch for the common return below, so the function has a result on every path.
    case EditorMode::Edit:
      break;
  }
  return QStringLiteral("edit");
}

EditorSkeleton::EditorSkeleton(EditorKind kind, const core::EditorRequest& request, QWidget* parent)
    : QWidget(parent),
      kind_(std::move(kind)),
      database_(request.RequestDatabase),
      owner_(request.RequestOwner),
      type_(request.RequestType),
      name_(request.RequestName),
      objectId_(request.RequestObjectId),
      mode_(EditorModeOf(request.RequestMode)) {
  // The frame comes before the resize, because a resize leads to LayoutEditorForm, which uses the
  // toolbar, the tab strip and the counter without testing them for null.
  BuildFrame();
  ui::Twips::resize(this, kMinWidth, kMinHeight);
  const QString iconKey = ui::TypeIconKey(kind_.objectType, false);
  if (ui::ImageList1().has(iconKey)) setWindowIcon(ui::ImageList1().get(iconKey));

  // The steps are only stored here. The first one reaches LoadFields, which is pure virtual, and
  // needs the pages the kind's constructor has yet to add, so it must wait until the window is
  // activated.
  core::WindowActivation::Steps steps;
  steps.fonts = [this] { ApplyFonts(); };
  steps.first = [this] { FirstActivate(); };
  activation_ = new core::WindowActivation(this, std::move(steps));
}

EditorSkeleton::~EditorSkeleton() = default;

bool EditorSkeleton::FirstActivation() const { return activation_->FirstActivation(); }

int EditorSkeleton::ChangeCount() const { return ChangeCountOf(txtChangeCnt); }

void EditorSkeleton::ActivateEditorForm() { activation_->Activate(); }

// ---- building the window ----

QWidget* EditorSkeleton::AddPage(const QString& key, const QString& caption, ui::FlexGrid* grid,
                                 ui::FlexGridData* twin) {
  auto* frame = new QWidget(this);
  // The number is taken before the page is stored, so the first page is fraBorder1 and matches
  // fraBorder(1), which reads pages_ at 0.
  frame->setObjectName(QStringLiteral("fraBorder%1").arg(pages_.size() + 1));
  frame->setAutoFillBackground(true);
  frame->hide();  // a page shows when its tab is chosen
  tabObject->addTab(key, caption);
  pages_.push_back(Page{key, frame, grid, twin});
  // Only a grid passed in here is moved to the frame and joins grids_, through which ApplyFonts
  // gives it the grid font.
  if (grid) {
    grid->setParent(frame);
    grids_ << grid;
  }
  return frame;
}

void EditorSkeleton::AddTitledField(QWidget* page, int index, const QString& caption, QWidget* field, int top,
                                    int fieldLeft) {
  auto* title = new QLabel(caption, page);
  title->setObjectName(QStringLiteral("lblTitle%1").arg(index));
  title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  const bool check = qobject_cast<ui::CheckBox*>(field) != nullptr;
  const int fieldHeight = check ? kCheckSize : kFieldHeight;
  // The caption starts at the page's left edge and is right-aligned, so its width sets where it
  // ends: with the default field position 2370 it is 2190 wide and leaves the gap of 180.
  ui::Twips::setGeometry(title, 0, top, fieldLeft - kTitleGap, kFieldHeight);
  field->setParent(page);
  // A check box is centred on the height of a text field: at top 600 it lands at 600 + (315 - 195)
  // / 2 = 660. For other fields the shift is 0.
  ui::Twips::setGeometry(field, fieldLeft, top + (kFieldHeight - fieldHeight) / 2, check ? kCheckSize : kFieldWidth,
                         fieldHeight);
  // An index used twice replaces the earlier caption in lblTitle, though both labels stay on the
  // page.
  titles_.insert(index, title);
}

void EditorSkeleton::AddOwnerAndName(QWidget* page, int ownerTop, int nameTop, FieldLock ownerLock, int fieldLeft) {
  cboOwner = new ui::ComboBox;
  cboOwner->setObjectName(QStringLiteral("cboOwner"));
  cboOwner->setStyle(ui::vbComboDropdown);
  txtName = new ui::TextBox;
  txtName->setObjectName(QStringLiteral("txtName"));
  // Captions 0 and 1 are taken by owner and name, so a kind using this numbers its further
  // captions from 2.
  AddTitledField(page, 0, QStringLiteral("Owner"), cboOwner, ownerTop, fieldLeft);
  AddTitledField(page, 1, QStringLiteral("Name"), txtName, nameTop, fieldLeft);
  AddField(cboOwner, ownerLock);
  AddField(txtName, FieldLock::CreateOnly);
}

void EditorSkeleton::AddOwnerTextAndName(QWidget* page, int ownerTop, int nameTop, int fieldLeft) {
  txtOwner = new ui::TextBox;
  txtOwner->setObjectName(QStringLiteral("txtOwner"));
  txtName = new ui::TextBox;
  txtName->setObjectName(QStringLiteral("txtName"));
  AddTitledField(page, 0, QStringLiteral("Owner"), txtOwner, ownerTop, fieldLeft);
  AddTitledField(page, 1, QStringLiteral("Name"), txtName, nameTop, fieldLeft);
  // txtOwner is not given to AddField, so it stays out of fields_: its edits are not counted,
  // SnapshotFieldTags skips it, and ApplyEditMode has to lock it by name.
  core::SetControlReadOnly(txtOwner, true);
  AddField(txtName, FieldLock::CreateOnly);
}

void EditorSkeleton::AddField(ui::TextBox* field, FieldLock lock, FieldCount count) {
  fields_.push_back({field, lock});
  if (count == FieldCount::OnChange)
    connect(field, &ui::TextBox::Change, this, [this, field] { CountFieldChange(field); });
  // Connected for ByKind too, since the kind's own handlers count through CountFieldChange and
  // need the value the field had when it got the focus.
  connect(field, &ui::TextBox::GotFocus, this, [this, field] { RememberFieldValue(field); });
}

void EditorSkeleton::AddField(ui::ComboBox* field, FieldLock lock, FieldCount count) {
  fields_.push_back({field, lock});
  // Two signals are needed: in a Visual Basic style combo box typing raises Change, while choosing
  // an item raises Click.
  if (count == FieldCount::OnChange) {
    connect(field, &ui::ComboBox::Change, this, [this, field] { CountFieldChange(field); });
    connect(field, &ui::ComboBox::Click, this, [this, field] { CountFieldChange(field); });
  }
  connect(field, &ui::ComboBox::GotFocus, this, [this, field] { RememberFieldValue(field); });
}

void EditorSkeleton::AddField(ui::CheckBox* field, FieldLock lock, FieldCount count) {
  fields_.push_back({field, lock});
  if (count == FieldCount::OnChange)
    connect(field, &ui::CheckBox::Click, this, [this, field] { CountFieldChange(field); });
  connect(field, &ui::CheckBox::GotFocus, this, [this, field] { RememberFieldValue(field); });
}

void EditorSkeleton::AddField(ui::OptionButton* field, FieldLock lock) {
  fields_.push_back({field, lock});
  // There is no FieldCount choice for option buttons; the base counts each click.
  connect(field, &ui::OptionButton::Click, this, [this, field] { CountFieldChange(field); });
  connect(field, &ui::OptionButton::GotFocus, this, [this, field] { RememberFieldValue(field); });
}

// A field without an entry counts on txtChangeCnt. Edits sent to another counter do not show in
// ChangeCount, which reads txtChangeCnt alone.
void EditorSkeleton::CountOn(QWidget* field, ui::TextBox* counter) { counters_.insert(field, counter); }

// A rich-text box has no GotFocus of its own.
void EditorSkeleton::AddField(ui::RichTextBox* field, FieldLock lock, FieldCount count) {
  fields_.push_back({field, lock});
  if (count == FieldCount::OnChange)
    connect(field, &ui::RichTextBox::Change, this, [this, field] { CountFieldChange(field); });
  // The window watches the box's events instead, and eventFilter below remembers the value when
  // focus comes in.
  field->installEventFilter(this);
}

bool EditorSkeleton::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn)
    if (auto* rich = qobject_cast<ui::RichTextBox*>(watched)) RememberFieldValue(rich);
  // The event is passed on, not consumed, so the box still handles its own focus.
  return QWidget::eventFilter(watched, e);
}

// ---- the counted fields' values and Tags ----

QString EditorSkeleton::FieldValue(const QWidget* field) {
  if (auto* text = qobject_cast<const ui::TextBox*>(field)) return text->text();
  if (auto* combo = qobject_cast<const ui::ComboBox*>(field)) return combo->text();
  if (auto* check = qobject_cast<const ui::CheckBox*>(field)) return QString::number(check->value());
  if (auto* rich = qobject_cast<const ui::RichTextBox*>(field)) return rich->text();
  if (auto* option = qobject_cast<const ui::OptionButton*>(field))
    return option->value() ? QStringLiteral("True") : QStringLiteral("False");
  // An unknown control type is an error rather than an empty value, which could pass for an
  // unedited field. A new kind of counted field needs a branch here, in FieldTag and in
  // SetFieldTag.
  throw core::RuntimeError(core::ErrTypeMismatch);
}

QString EditorSkeleton::FieldTag(const QWidget* field) {
  if (auto* text = qobject_cast<const ui::TextBox*>(field)) return text->tag();
  if (auto* combo = qobject_cast<const ui::ComboBox*>(field)) return combo->tag();
  if (auto* check = qobject_cast<const ui::CheckBox*>(field)) return check->tag();
  if (auto* rich = qobject_cast<const ui::RichTextBox*>(field)) return rich->tag();
  if (auto* option = qobject_cast<const ui::OptionButton*>(field)) return option->tag();
  throw core::RuntimeError(core::ErrTypeMismatch);
}

void EditorSkeleton::SetFieldTag(QWidget* field, const QString& tag) {
  if (auto* text = qobject_cast<ui::TextBox*>(field)) return text->setTag(tag);
  if (auto* combo = qobject_cast<ui::ComboBox*>(field)) return combo->setTag(tag);
  if (auto* check = qobject_cast<ui::CheckBox*>(field)) return check->setTag(tag);
  if (auto* rich = qobject_cast<ui::RichTextBox*>(field)) return rich->setTag(tag);
  if (auto* option = qobject_cast<ui::OptionButton*>(field)) return option->setTag(tag);
  throw core::RuntimeError(core::ErrTypeMismatch);
}

void EditorSkeleton::SnapshotFieldTags() {
  // From here each field's Tag equals its value, the state in which nothing is edited. Run it only
  // once all fields are filled, or a Tag would keep a stale value.
  for (const Field& f : fields_) SetFieldTag(f.widget, FieldValue(f.widget));
}

QString EditorSkeleton::ScriptName(const ui::TextBox* field) { return WrittenName(FieldOf(field)); }

bool EditorSkeleton::Listed(const ui::ComboBox* field, const QString& text) {
  // The match is exact, with case: "scott" is not found in a list holding "SCOTT". An empty list
  // gives false.
  for (int i = 0; i < field->listCount(); ++i)
    if (field->list(i) == text) return true;
  return false;
}

// An item of the list came from the dictionary as well.
QString EditorSkeleton::ScriptName(const ui::ComboBox* field) { return WrittenName(FieldOf(field)); }

QString EditorSkeleton::OwnerPrefix(const ui::ComboBox* field) { return WrittenOwner(FieldOf(field)); }

QString EditorSkeleton::ObjectText() const {
  // Without an owner combo, which includes kinds with txtOwner, the object is named by its name
  // alone.
  return (cboOwner ? OwnerPrefix(cboOwner) : QString()) + ScriptName(txtName);
}

// ---- activation ----

QString EditorSkeleton::NewObjectOwner() const { return core::CurrentUser; }

void EditorSkeleton::FirstActivate() {
  // The name in the request, not the mode, decides between loading and starting a new object. A
  // request without a name takes the second branch whatever its mode says.
  if (!name_.isEmpty()) {
    // Set before the load, so that a window whose load fails still tells which object it was
    // opened for.
    setWindowTitle(kind_.caption + QStringLiteral(" : ") + owner_ + QChar('.') + name_ +
                   core::GetLinkSuffix(database_));
    Toolbar->setButtonEnabled(QStringLiteral("refresh"), true);
    LoadObject();
  } else {
    if (cboOwner) {
      core::FillUserCombo(cboOwner, QString());
      // Set before its Tag, so the preset counts as the first change.
      cboOwner->setText(owner_.isEmpty() ? NewObjectOwner() : owner_);
      cboOwner->setTag(cboOwner->text());
    } else if (txtOwner) {
      // Counts nothing: the box has no change handler.
      if (owner_.isEmpty()) owner_ = NewObjectOwner();
      txtOwner->setText(owner_);
      txtOwner->setTag(owner_);
    }
    setWindowTitle(kind_.caption + QStringLiteral(" : New"));
    if (fgPriv) {
      fgPriv->setRows(1);
      CopyGrid(fgPriv, fgPrivBack);  // the twin of an empty grid: the header only
    }
    // LoadObject does this on the other branch; a new object has no load, so its locks and toolbar
    // are set here.
    ApplyEditMode();
  }
  if (fgPriv) {
    // Reached after a failed load as well, since LoadObject catches the exception and reports it.
    // The choice lists and the first page are thus set up either way.
    fgPriv->setColComboList(kPrivGrantee, core::GranteeListExcept(owner_, database_));
    fgPriv->setColComboList(kPrivPrivilege, kind_.privilegeList);
  }
  // AddPage hides the pages it makes, so none is visible until this call.
  ShowTabPage();
}

void EditorSkeleton::ApplyFonts() {
  for (const Field& f : fields_)
    if (!qobject_cast<ui::CheckBox*>(f.widget))
      core::ApplyFontSetting(f.widget, qobject_cast<ui::RichTextBox*>(f.widget) ? core::EditorFont : core::TextFont);
  for (ui::FlexGrid* grid : grids_) core::ApplyFontSetting(grid, core::GridFont);
  if (lvwRef) core::ApplyFontSetting(lvwRef, core::ObjectFont);
  if (lvwRefBy) core::ApplyFontSetting(lvwRefBy, core::ObjectFont);
  update();
}

// ---- mode ----

void EditorSkeleton::ApplyEditMode() {
  for (const Field& f : fields_) {
    // A CreateOnly field locks as soon as the CREATE ran, though the mode is still New. If the
    // CREATE works and a later GRANT fails, owner and name are locked while Editable fields stay
    // open for the next apply.
    const bool locked = f.lock == FieldLock::Never        ? true
                        : f.lock == FieldLock::CreateOnly ? mode_ != EditorMode::New || createRan_
                                                          : mode_ == EditorMode::View;
    core::SetControlReadOnly(f.widget, locked);
  }
  const QColor back = ModeBackColor(mode_);
  if (fgPriv) fgPriv->setBackColor(back);
  if (lvwRef) lvwRef->setBackColor(back);
  if (lvwRefBy) lvwRefBy->setBackColor(back);
  // The locked owner box is not in fields_, so the loop above does not reach it.
  if (txtOwner) core::SetControlReadOnly(txtOwner, true);
  // A new object has nothing in the dictionary to read again.
  Toolbar->setButtonEnabled(QStringLiteral("refresh"), mode_ != EditorMode::New);
  // The editing buttons are hidden in mode "view", not merely disabled, and shown again when the
  // mode allows edits.
  for (const char* key : {"apply", "addseparator", "add", "delete"})
    Toolbar->setButtonVisible(QString::fromLatin1(key), mode_ != EditorMode::View);
}

// ---- the load ----

ado::Recordset EditorSkeleton::OpenObjectQuery(const QString& sql) const {
  // The values come from the window's own owner_ and name_, not from the fields, so a reload finds
  // the same object whatever the user has typed.
  return core::RunBoundQuery(sql, {{QStringLiteral("OWNER"), owner_}, {QStringLiteral("NAME"), name_}});
}

void EditorSkeleton::LoadObject() {
  ui::HourglassGuard hourglass;
  try {
    // The order matters: fields first, then their Tags from the new values. Taken the other way
    // round, the Tags would hold the former values and loaded data would look edited.
    LoadFields();
    SnapshotFieldTags();
    if (fgPriv) {
      LoadObjectGrants(fgPriv, owner_, name_, database_);
      // The twin is copied after the grants are loaded, so it holds the loaded state that later
      // edits are compared with.
      CopyGrid(fgPriv, fgPrivBack);
    }
    // A kind with `references` off keeps lvwRef untouched here and can fill it itself through
    // FillReferencesFrom.
    if (lvwRef && kind_.references) ShowReferences(lvwRef, owner_, type_, name_, database_);
    if (lvwRefBy) FillReferencedBy();
    loadFailed_ = false;
    ApplyEditMode();
    // Filling the fields can run the counting handlers, so the count goes to 0 only after the last
    // of them. What FinishLoad changes in a counted field can count again.
    txtChangeCnt->setText(QStringLiteral("0"));
    FinishLoad();
  } catch (const std::exception& e) {
    ReportLoadError(core::ErrorDescription(e));
    // Fields half filled over old Tags must not be applied.
    loadFailed_ = true;
    // The locks must follow the mode after a failure too. The count is not reset and FinishLoad
    // does not run on this path, so the apply button is brought up to date separately.
    ApplyEditMode();
    UpdateApplyButton();
  }
}

void EditorSkeleton::FillReferencedBy() { ShowReferencedBy(lvwRefBy, owner_, type_, name_, database_); }

void EditorSkeleton::ReportLoadError(const QString& description) { core::ShowErrorBox(description); }

// ---- layout ----

void EditorSkeleton::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutEditorForm();
}

void EditorSkeleton::LayoutEditorForm() {
  // Inside an MDI area the subwindow around the editor carries the minimized or maximized state;
  // standing alone, the editor carries it itself. The cast gives null when there is no parent.
  auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
  const QWidget* state = frame ? static_cast<QWidget*>(frame) : this;
  // A minimized window has no useful size to lay out, and growing it to the minimum would be
  // wrong.
  if (state->isMinimized()) return;
  // Each side grows on its own: 7000 by 7000 becomes 7500 by 7000. A maximized window is laid out
  // at the size it has, even below the minimum.
  if (!state->isMaximized() && (tw::width(this) < kMinWidth || tw::height(this) < kMinHeight)) {
    // The resize comes back here with the larger size.
    ui::Twips::resize(this, std::max(tw::width(this), kMinWidth), std::max(tw::height(this), kMinHeight));
    return;
  }
  const int w = tw::width(this), h = tw::height(this);
  ui::Twips::setGeometry(Toolbar, 0, 30, w, tw::height(Toolbar));
  ui::Twips::move(txtChangeCnt, w - tw::width(txtChangeCnt) - 120, 120);
  // Read after the toolbar was placed: with a toolbar 600 high the tabs start at 30 + 600 + 30 =
  // 660.
  const int tabTop = tw::top(Toolbar) + tw::height(Toolbar) + 30;
  ui::Twips::setGeometry(tabObject, 0, tabTop, w, ui::Twips::toTwips(tabObject->sizeHint().height()));
  // The pages start at least 360 below the top of the tab strip, even if the strip reports a
  // smaller height.
  const int pageTop = tabTop + std::max(360, tw::height(tabObject));
  // The pages lie on top of one another in one rectangle, 60 from the left, right and bottom
  // edges. In a window 7500 wide each is 7380 wide.
  for (const Page& page : pages_) ui::Twips::setGeometry(page.frame, 60, pageTop, w - 120, h - pageTop - 60);
  // Done after the pages are placed, since the grid takes its size from its page. The 210 is the
  // 150 above the grid plus 60 below it.
  if (fgPriv) {
    const QWidget* page = fgPriv->parentWidget();
    ui::Twips::setGeometry(fgPriv, 60, 150, tw::width(page) - 120, tw::height(page) - 210);
  }
  LayoutReferencePage();
  // Comes last, so a kind can size its own panes from pages that already have their final
  // geometry.
  LayoutKindPages();
}

}  // namespace tarvik::editors
