/*
 * Builds the pivot window, lays out its panes in twips and turns mouse drags into moves of field
 * labels or of the splitter. PivotDragTracker filters the mouse events of the splitter and the
 * field labels and passes them to dragOver and dropOn, which find the control under the pointer. A
 * dropped label changes only fields_; LayoutPivotFields then moves the labels to match, so lblCol_
 * indices and the field numbers in fields_ must stay in step. pivotHeight_ and sqlHeight_ share
 * the room above the status bar, and each height change goes through dockBottom. While running_ is
 * set, closing is put off, because the run still holds the recordset.
 */
#include "worksheets/frm_pivot_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTimer>

#include "core/activation.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "editors/framework/editor_request.h"
#include "platform/ado/recordset.h"
#include "platform/ui/design_size.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "worksheets/main_commands.h"
#include "worksheets/sql_pane.h"

namespace tarvik::worksheets {

namespace {

// All these sizes are twips. The first two serve both as the opening size and as the smallest size
// given to KeepDesignSize.
constexpr int kMinWidth = 7500;
constexpr int kMinHeight = 6180;
constexpr int kSplitterHeight = 60;
constexpr int kMinPivotHeight = 1200;
constexpr int kMinSqlHeight = 600;
constexpr int kLabelGap = 60;

// Qt geometry is in pixels while the layout arithmetic here is in twips, so values cross over only
// through these helpers and ui::Twips::setGeometry.
int px(int twips) { return ui::Twips::toPixels(twips); }
int tw(int pixels) { return ui::Twips::toTwips(pixels); }

// Twips of a widget's place in its parent.
int leftOf(const QWidget* w) { return tw(w->x()); }
int topOf(const QWidget* w) { return tw(w->y()); }
int widthOf(const QWidget* w) { return tw(w->width()); }
int heightOf(const QWidget* w) { return tw(w->height()); }

QLabel* areaLabel(QWidget* parent, int left, int top, int width, int height, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFrameShape(QFrame::Box);
  ui::Twips::setGeometry(l, left, top, width, height);
  return l;
}

}  // namespace

// The labels drag themselves when pressed and moved; the splitter drags as
// soon as it is pressed. Moving over a control and releasing on it reach
// the window as VB's DragOver and DragDrop would, with the control under
// the pointer as the target.
class PivotDragTracker : public QObject {
 public:
  explicit PivotDragTracker(frmPivotWindow& w) : QObject(&w), w_(w) {}

 protected:
  // Returning true swallows the event, so the label itself does not see a left press, or the moves
  // and release that belong to it.
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton) return false;
        source_ = watched;
        press_ = m->globalPosition().toPoint();
        // A press on the splitter is a drag at once; a field label must first travel the start
        // distance, so a plain click on it drops nothing.
        dragging_ = watched == w_.lblGide_;
        if (dragging_) w_.lblGide_MouseDown(tw(m->position().toPoint().y()));
        return true;
      }
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        // Only the control that took the press may go on with the drag.
        if (watched != source_ || !(m->buttons() & Qt::LeftButton)) return false;
        const QPoint at = m->globalPosition().toPoint();
        if (!dragging_ && (at - press_).manhattanLength() >= QApplication::startDragDistance()) {
          dragging_ = true;
          QApplication::setOverrideCursor(watched == w_.lblGide_ ? Qt::SizeVerCursor : Qt::DragMoveCursor);
        }
        // Qt keeps sending moves to the pressed label wherever the pointer is, so the control
        // below it has to be looked up from the global position.
        if (dragging_) w_.dragOver(w_.childAt(w_.mapFromGlobal(at)), at);
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (watched != source_ || m->button() != Qt::LeftButton) return false;
        // The drag state is copied and cleared before dropOn runs, so the tracker is ready for the
        // next press whatever the drop does.
        const bool dropped = dragging_;
        if (dragging_ && QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        dragging_ = false;
        source_ = nullptr;
        const QPoint at = m->globalPosition().toPoint();
        if (dropped) w_.dropOn(w_.childAt(w_.mapFromGlobal(at)), watched, at);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  frmPivotWindow& w_;
  QObject* source_ = nullptr;
  QPoint press_;
  bool dragging_ = false;
};

frmPivotWindow::frmPivotWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Pivot Window"));
  // The tracker must exist before buildControls, which installs it as event filter on the
  // splitter.
  drag_ = new PivotDragTracker(*this);
  buildControls();
  ui::Twips::resize(this, kMinWidth, kMinHeight);

  core::WindowActivation::Steps steps;
  steps.each = [this] {
    // Set before SyncMainCommandState, which reads it to choose between taking and releasing the
    // main commands.
    active_ = true;
    // every activation sets the fonts anew
    core::ApplyFontSetting(txtSQL_, core::EditorFont);
    core::ApplyFontSetting(fg_, core::GridFont);
    SyncMainCommandState();
  };
  steps.deactivate = [this] { Form_Deactivate(); };
  activation_ = new core::WindowActivation(this, std::move(steps));
}

// Covers a window destroyed without an accepted close event.
frmPivotWindow::~frmPivotWindow() { closeRecordset(); }

void frmPivotWindow::buildControls() {
  txtSQL_ = new ui::RichTextBox(this);
  txtSQL_->setObjectName(QStringLiteral("txtSQL"));
  connect(txtSQL_, &ui::RichTextBox::KeyDown, this, [this](int* keyCode, int) {
    // Has the same effect as the "execute" key of subToolbar.
    if (*keyCode == 116) DescribePivotQuery();
  });
  statusBar_ = new ui::StatusBar(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar"));
  statusBar_->setSizeGripEnabled(false);
  // statusText and showStatusMessage find the panel by this key.
  statusBar_->addPanel(QStringLiteral("msg"), QString(), -1, true);
  connect(statusBar_, &ui::StatusBar::PanelDblClick, this, &frmPivotWindow::showStatusMessage);
  buildPivotArea();
}

void frmPivotWindow::buildPivotArea() {
  picData_ = new QWidget(this);
  picData_->setObjectName(QStringLiteral("picData"));
  // Hidden at first, so Form_Resize gives the SQL pane the whole room until the pivot area is
  // shown.
  picData_->hide();
  lblGide_ = new QLabel(picData_);
  lblGide_->setObjectName(QStringLiteral("lblGide"));
  lblGide_->setFrameShape(QFrame::Box);
  lblGide_->setCursor(Qt::SizeVerCursor);
  ui::Twips::setGeometry(lblGide_, 0, 0, 15000, kSplitterHeight);
  lblGide_->installEventFilter(drag_);
  // These left and top values are lasting: picData_Resize reads them back and changes only widths
  // and heights. Neighbours stand 30 twips apart, for example the field bar ends at 60 + 330 = 390
  // and the column area starts at 420.
  lblBorder_[PivotFieldBar] = areaLabel(picData_, 0, 60, 8055, 330, "lblBorder0");
  lblBorder_[PivotRowFields] = areaLabel(picData_, 0, 780, 1200, 1920, "lblBorder1");
  lblBorder_[PivotColumnFields] = areaLabel(picData_, 1230, 420, 6825, 330, "lblBorder2");
  lblBorder_[PivotDataField] = areaLabel(picData_, 0, 420, 1200, 330, "lblBorder3");
  fg_ = new ui::FlexGrid(picData_);
  fg_->setObjectName(QStringLiteral("fg"));
  ui::Twips::setGeometry(fg_, 1230, 780, 6825, 1920);

  coolBar_ = new ui::CoolBar(picData_);
  coolBar_->setObjectName(QStringLiteral("CoolBar"));
  toolbar_ = new ui::Toolbar(coolBar_);
  toolbar_->setObjectName(QStringLiteral("Toolbar"));
  toolbar_->addButton(QStringLiteral("first"), QStringLiteral("first"), ui::tbrDefault, QStringLiteral("처음부터조회"));
  toolbar_->addButton(QStringLiteral("next"), QStringLiteral("next"), ui::tbrDefault, QStringLiteral("계속조회"));
  toolbar_->addButton(QStringLiteral("stop"), QStringLiteral("stop"), ui::tbrDefault, QStringLiteral("조회중지"));
  coolBar_->addBand(toolbar_, 3330, 390, true);
  ui::Twips::setGeometry(coolBar_, 8055 - 3330, kSplitterHeight, 3330, 390);
  connect(toolbar_, &ui::Toolbar::ButtonClick, this, [this](const QString& key) {
    // Stop only raises a flag; nothing is closed here, since the run may be in the middle of using
    // the recordset.
    if (key == QLatin1String("first") || key == QLatin1String("next")) RunPivot(key);
    else if (key == QLatin1String("stop")) breakRequested_ = true;
  });
  setRunButtons(true, false, false);

  // the hidden template of the field labels
  auto* templ = new QLabel(picData_);
  templ->setObjectName(QStringLiteral("lblCol0"));
  templ->hide();
  // The template fills index 0, so field n has its label at lblCol_[n], and 0 can mean "no field"
  // in LayoutPivotFields and dropOn.
  lblCol_.push_back(templ);
}

QLabel* frmPivotWindow::lblCol(int n) const {
  return n >= 0 && n < static_cast<int>(lblCol_.size()) ? lblCol_[static_cast<size_t>(n)] : nullptr;
}

QString frmPivotWindow::statusText() const { return statusBar_->panelText(QStringLiteral("msg")); }

void frmPivotWindow::showStatusMessage(const QString& key) {
  if (key != QLatin1String("msg")) return;
  const QString text = statusText();
  if (!text.isEmpty()) core::MsgBox(text, core::BoxIcon::Information, QStringLiteral("메세지확인"));
}

void frmPivotWindow::setRunButtons(bool first, bool next, bool stop) {
  toolbar_->setButtonEnabled(QStringLiteral("first"), first);
  toolbar_->setButtonEnabled(QStringLiteral("next"), next);
  toolbar_->setButtonEnabled(QStringLiteral("stop"), stop);
}

void frmPivotWindow::subToolbar(const QString& key) {
  const QString k = key.toLower();
  if (k == QLatin1String("execute")) DescribePivotQuery();
  else if (k == QLatin1String("close")) close();
}

// ---------------------------------------------------------------- activation

void frmPivotWindow::Form_Activate() { activation_->Activate(); }

void frmPivotWindow::Form_Deactivate() {
  // A deactivation that comes after closeEvent, or twice in a row, finds the flag already cleared
  // and does nothing.
  if (!active_) return;
  active_ = false;
  SyncMainCommandState();
}

// Activated: Execute on; Break, Commit, Rollback and SQL Trace off (the
// window takes none of them). Deactivated or closed: all off, unless
// another command window was activated in its place and holds them.
void frmPivotWindow::SyncMainCommandState() {
  if (!active_) {
    ReleaseMainCommands(this);
    return;
  }
  MainCommands state;
  state.execute = true;
  TakeMainCommands(this, state);
}

void frmPivotWindow::closeEvent(QCloseEvent* e) {
  if (running_) {
    // the run holds the recordset: stop it and close when it returns
    breakRequested_ = true;
    closeAfterRun_ = true;
    e->ignore();
    return;
  }
  closeRecordset();
  // Cleared first so that the call below releases the main commands instead of taking them.
  active_ = false;
  SyncMainCommandState();
  e->accept();
}

// ---------------------------------------------------------------- layout

int frmPivotWindow::clientHeight() const { return tw(height()); }

// Uses the size hint, not the present height, so the result does not depend on an earlier layout.
int frmPivotWindow::statusHeight() const { return tw(statusBar_->sizeHint().height()); }

void frmPivotWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Form_Resize();
}

void frmPivotWindow::Form_Resize() {
  if (ui::KeepDesignSize(this, kMinWidth, kMinHeight)) return;
  const int room = clientHeight() - statusHeight();
  // isHidden is true only for an explicit hide; isVisible would also be false while the window
  // itself is not yet shown.
  if (picData_->isHidden()) {
    sqlHeight_ = room;
    dockBottom();
    return;
  }
  // The SQL pane keeps its height and the pivot area takes the change until it would shrink to its
  // minimum. With sqlHeight_ 4000, a room of 6000 gives the pivot 2000; a room of 5000 would leave
  // 1000, so the pivot gets 1200 and the SQL pane 3800.
  if (room - sqlHeight_ > kMinPivotHeight) {
    pivotHeight_ = room - sqlHeight_;
  } else {
    pivotHeight_ = kMinPivotHeight;
    sqlHeight_ = room - kMinPivotHeight;
  }
  dockBottom();
  picData_Resize();
}

// The status bar at the bottom edge, the pivot area right above it, the
// SQL pane over the rest.
void frmPivotWindow::dockBottom() {
  const int w = tw(width());
  const int sb = statusHeight();
  const int top = clientHeight() - sb;
  ui::Twips::setGeometry(statusBar_, 0, top, w, sb);
  if (picData_->isHidden()) {
    ui::Twips::setGeometry(txtSQL_, 0, 0, w, top);
    return;
  }
  ui::Twips::setGeometry(picData_, 0, top - pivotHeight_, w, pivotHeight_);
  ui::Twips::setGeometry(txtSQL_, 0, 0, w, std::max(0, top - pivotHeight_));
}

// Both ways of moving the splitter end here. picData_Resize also records the new sqlHeight_, which
// the next Form_Resize tries to keep.
void frmPivotWindow::setPivotHeight(int twips) {
  pivotHeight_ = twips;
  dockBottom();
  picData_Resize();
}

void frmPivotWindow::picData_Resize() {
  sqlHeight_ = clientHeight() - statusHeight() - (picData_->isHidden() ? 0 : pivotHeight_);
  const int w = tw(width());
  const int h = pivotHeight_;
  ui::Twips::setGeometry(lblGide_, 0, 0, w, kSplitterHeight);
  ui::Twips::setGeometry(coolBar_, std::max(0, w - 3330), kSplitterHeight, 3330, 390);
  // The grid keeps its corner and reaches to the right and bottom edges: a width of 8055 and a
  // height of 2700 give 8055 - 1230 = 6825 by 2700 - 780 = 1920. The lower bound of 0 prevents
  // negative sizes.
  ui::Twips::setGeometry(fg_, leftOf(fg_), topOf(fg_), std::max(0, w - leftOf(fg_)), std::max(0, h - topOf(fg_)));
  QLabel* bar = lblBorder_[PivotFieldBar];
  ui::Twips::setGeometry(bar, leftOf(bar), topOf(bar), w, heightOf(bar));
  QLabel* columns = lblBorder_[PivotColumnFields];
  ui::Twips::setGeometry(columns, leftOf(columns), topOf(columns), std::max(0, w - leftOf(columns)), heightOf(columns));
  QLabel* rows = lblBorder_[PivotRowFields];
  ui::Twips::setGeometry(rows, leftOf(rows), topOf(rows), widthOf(rows), std::max(0, h - topOf(rows)));
  // The run toolbar lies on the same strip as the field bar, so it is raised above it; the field
  // labels follow and end on top.
  coolBar_->raise();
  for (size_t n = 1; n < lblCol_.size(); ++n) lblCol_[n]->raise();
}

// Field bar and column area in one line, the row area in one column, the
// data area at its first place; labels do not wrap.
void frmPivotWindow::LayoutPivotFields() {
  // Goes place by place through all areas, because each label is positioned from the one before it
  // in its area, which must already have moved.
  for (int i = 1; i <= fields_.FieldCount(); ++i) {
    bool any = false;
    for (int area = PivotFieldBar; area <= PivotDataField; ++area) {
      const int n = fields_.AreaSlots(area, i);
      // A slot of 0 is an empty place; the data area shows only its first field.
      if (n == 0 || (area == PivotDataField && i > 1)) continue;
      any = true;
      QLabel* label = lblCol_[static_cast<size_t>(n)];
      QLabel* border = lblBorder_[static_cast<size_t>(area)];
      int left = leftOf(border) + kLabelGap;
      int top = topOf(border) + kLabelGap;
      if (i > 1) {
        const QLabel* before = lblCol_[static_cast<size_t>(fields_.AreaSlots(area, i - 1))];
        if (area == PivotRowFields) {
          left = leftOf(before);
          top = topOf(before) + heightOf(before) + kLabelGap;
        } else {
          // Example for the field bar: the first label starts at 0 + 60 = 60; if it is 900 wide,
          // the second starts at 60 + 900 + 60 = 1020.
          left = leftOf(before) + widthOf(before) + kLabelGap;
          top = topOf(before);
        }
      }
      label->move(px(left), px(top));
    }
    // Places are taken to be filled without gaps, so a place empty in every area ends the layout.
    if (!any) break;
  }
}

// ---------------------------------------------------------------- splitter

void frmPivotWindow::lblGide_MouseDown(int grabYTwips) { splitterGrabY_ = grabYTwips; }

void frmPivotWindow::txtSQL_DragOver(int yTwips) {
  const int room = clientHeight() - statusHeight();
  // The pane starts at the window's top, so its y is also the window's. With room 6000, y 2030 and
  // grab 30, the splitter goes to 2000 and the pivot gets 4000; at y 400 the SQL pane stops at 600
  // and the pivot gets 5400.
  const double top = yTwips - splitterGrabY_;
  setPivotHeight(room - (top >= kMinSqlHeight ? static_cast<int>(top) : kMinSqlHeight));
}

void frmPivotWindow::SplitterDrop(int yPivotTwips) {
  // Here y counts from the top of the pivot area, so a release at the grab point changes nothing.
  // With height 4000 and grab 30, y 1030 gives 3000, while y 3500 would give 530 and is raised to
  // 1200.
  const int height = pivotHeight_ - static_cast<int>(yPivotTwips - splitterGrabY_);
  setPivotHeight(std::max(height, kMinPivotHeight));
}

// ---------------------------------------------------------------- labels

void frmPivotWindow::unloadFieldLabels() {
  // Counts down and spares the template: with four entries it deletes 3, 2 and 1. The fields are
  // cleared along with them, so no field number refers to a deleted label.
  for (size_t n = lblCol_.size(); n-- > 1;) delete lblCol_[n];
  lblCol_.resize(1);
  fields_.Clear();
}

QLabel* frmPivotWindow::createFieldLabel(int n, const QString& column, bool numeric) {
  // The blanks are padding that fieldNames strips again; change both together.
  auto* label = new QLabel(QStringLiteral(" ") + column + QStringLiteral(" "), picData_);
  label->setObjectName(QStringLiteral("lblCol%1").arg(n));
  label->setFrameShape(QFrame::Box);
  label->setAutoFillBackground(true);
  QPalette colours = label->palette();
  colours.setColor(QPalette::Window, numeric ? QColor(192, 0, 192) : QColor(0, 0, 255));
  colours.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(colours);
  QFont font(QStringLiteral("굴림체"));
  font.setPointSize(9);
  label->setFont(font);
  label->adjustSize();
  label->installEventFilter(drag_);
  label->show();
  label->raise();
  // Grows the list to reach index n; slots skipped on the way hold null.
  if (static_cast<int>(lblCol_.size()) <= n) lblCol_.resize(static_cast<size_t>(n) + 1, nullptr);
  lblCol_[static_cast<size_t>(n)] = label;
  return label;
}

QStringList frmPivotWindow::fieldNames(int area) const {
  QStringList names;
  // Names come in the order of their places. One character is cut at each end, so " SAL " reads
  // "SAL" and blanks belonging to the column name stay.
  for (int p = 1; p <= fields_.CountIn(area); ++p) names << lblCol_[static_cast<size_t>(fields_.AreaSlots(area, p))]->text().mid(1).chopped(1);
  return names;
}

void frmPivotWindow::lblBorder_DragDrop(int area, int source, int xTwips, int yTwips) {
  const QLabel* border = lblBorder_[static_cast<size_t>(area)];
  const bool downward = area == PivotRowFields;
  const double dropAt = downward ? yTwips : xTwips;
  auto middleOf = [&](int field) {
    const QLabel* l = lblCol_[static_cast<size_t>(field)];
    // Middles are measured from the border's own corner, as the drop point is: a label at 1020,
    // 900 wide, in a border at 0 has its middle at 1470.
    return downward ? topOf(l) + heightOf(l) / 2.0 - topOf(border) : leftOf(l) + widthOf(l) / 2.0 - leftOf(border);
  };
  // The insertion point is worked out while the labels still stand at their old places; they move
  // only afterwards.
  fields_.DropOnArea(source, area, fields_.InsertionPoint(area, dropAt, middleOf));
  LayoutPivotFields();
}

void frmPivotWindow::lblCol_DragDrop(int target, int source) {
  fields_.DropOnField(source, target);
  LayoutPivotFields();
}

void frmPivotWindow::dragOver(QWidget* target, const QPoint& globalPos) {
  for (QWidget* w = target; w && w != this; w = w->parentWidget())
    if (w == txtSQL_) {
      // Over the SQL pane the splitter follows during the move; over the pivot area the height
      // changes only on the drop. The walk up the parents is needed because the pointer may be
      // over an inner widget of the pane.
      txtSQL_DragOver(tw(txtSQL_->mapFromGlobal(globalPos).y()));
      return;
    }
}

// The control under the pointer takes the drop: an area or field label
// takes a field label; the splitter, the pivot area's background, the grid
// and the run toolbar end a move of the splitter, whatever was dragged.
void frmPivotWindow::dropOn(QWidget* target, QObject* source, const QPoint& globalPos) {
  // Stays 0 when the splitter was dragged, and the labels and areas then ignore the drop.
  int field = 0;
  for (size_t n = 1; n < lblCol_.size(); ++n)
    if (lblCol_[n] == source) field = static_cast<int>(n);
  for (QWidget* w = target; w && w != this; w = w->parentWidget()) {
    for (size_t n = 1; n < lblCol_.size(); ++n)
      if (w == lblCol_[n]) {
        // The return below is needed even when nothing was moved: the walk would otherwise climb
        // to picData_ and count as a splitter drop.
        if (field) lblCol_DragDrop(static_cast<int>(n), field);
        return;
      }
    for (int area = PivotFieldBar; area <= PivotDataField; ++area)
      if (w == lblBorder_[static_cast<size_t>(area)]) {
        const QPoint at = w->mapFromGlobal(globalPos);
        if (field) lblBorder_DragDrop(area, field, tw(at.x()), tw(at.y()));
        return;
      }
    if (w == lblGide_ || w == fg_ || w == coolBar_ || w == toolbar_ || w == picData_) {
      // Whichever of these controls was hit, y is converted to the pivot area's own coordinates,
      // as SplitterDrop expects.
      SplitterDrop(tw(picData_->mapFromGlobal(globalPos).y()));
      return;
    }
    // Nothing is left to do here, since dragOver has already set the height during the move.
    if (w == txtSQL_) return;
  }
}

void RegisterPivotWindow() {
  editors::RegisterEditorWindow(QStringLiteral("frmPivotWindow"), [] { return new frmPivotWindow; });
}

}  // namespace tarvik::worksheets
