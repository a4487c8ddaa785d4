// The grid's keyboard and mouse handling, and the frozen columns drawn over
// the scrolled view.
#include "platform/ui/flexgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "platform/ui/flexgrid_delegate.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

namespace tarvik::ui {

// The lookup goes through the indexAt override, so a point over the frozen columns gives the
// frozen cell. Row and column become -1 together, which lets callers test mouseRow_ alone.
void FlexGrid::setMouseCell(const QPoint& viewportPos) {
  const QModelIndex idx = indexAt(viewportPos);
  mouseRow_ = idx.isValid() ? idx.row() : -1;
  mouseCol_ = idx.isValid() ? idx.column() : -1;
}

// A key passes through up to three stages: KeyDown, the navigation keys, then KeyPress and
// editing. Both signals hand out a pointer, and a handler that writes 0 there swallows the key.
void FlexGrid::keyPressEvent(QKeyEvent* e) {
  int code = vbKeyCode(e);
  if (code) {
    emit KeyDown(&code, vbShift(e->modifiers()));
    if (code == 0) return;
  }
  // One row less than fits, so a row of the old page stays in sight: a 200 pixel viewport with 20
  // pixel rows gives 10 - 1 = 9. The inner max avoids a division by zero, the outer one keeps the
  // step at least 1.
  const int pageRows = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) - 1);
  switch (e->key()) {
    case Qt::Key_Up: moveBy(-1, 0); return;
    case Qt::Key_Down: moveBy(1, 0); return;
    case Qt::Key_Left: moveBy(0, -1); return;
    case Qt::Key_Right: moveBy(0, 1); return;
    case Qt::Key_PageUp: moveBy(-pageRows, 0); return;
    case Qt::Key_PageDown: moveBy(pageRows, 0); return;
    case Qt::Key_Home: moveBy(0, -cols()); return;
    case Qt::Key_End: moveBy(0, cols()); return;
    case Qt::Key_F2:
      if (editable_ != flexEDNone) startEdit(QString(), false);
      return;
    default: break;
  }
  // Read from the event, not from code, so a changed but nonzero KeyDown value has no effect here.
  // A key without a character goes to the base class.
  int ascii = vbKeyAscii(e);
  if (!ascii) {
    QTableView::keyPressEvent(e);
    return;
  }
  // The handler may put another character in place: 97 changed to 65 starts the edit with "A".
  // KeyPress is sent for a read-only grid too; the editing tests come after it.
  emit KeyPress(&ascii);
  if (ascii == 0 || editable_ == flexEDNone || !isDataCell(row_, col_)) return;
  // A check cell never opens an editor from typing: a space toggles it and other characters are
  // dropped.
  if (isCheckCell(row_, col_)) {
    if (ascii == ' ') toggleCheck();
    return;
  }
  // Codes below 32 are control characters; they have been reported by KeyPress but must not become
  // the first text of an edit.
  if (ascii >= 32) startEdit(QString(QChar(ascii)), false);
}

void FlexGrid::mousePressEvent(QMouseEvent* e) {
  // Drops a request left by an earlier press, so that this press alone decides whether its release
  // opens a list.
  listOnRelease_ = false;
  // Must come before MouseDown, so the mouse cell is already current when handlers run.
  setMouseCell(e->position().toPoint());
  if (focusPolicy() != Qt::NoFocus && !hasFocus() && !isEditing()) setFocus(Qt::MouseFocusReason);
  // The event counts from the viewport, which lies inside the headers; the signal reports
  // positions from the grid's own corner, in twips.
  const QPoint gridPos = viewport()->mapTo(this, e->position().toPoint());
  emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), Twips::toTwips(gridPos.x()), Twips::toTwips(gridPos.y()));
  // Remembers a left press on a cell; without it the release sends no Click.
  pressed_ = e->button() == Qt::LeftButton && mouseRow_ >= 0;
  if (e->button() != Qt::LeftButton) return;  // the right button moves nothing
  const int r = mouseRow_, c = mouseCol_;
  if (r < 0) return;
  if (c == outlineCol_ && isDataCell(r, c) && data_->hasOutlineChildren(r)) {
    const QRect box = FlexGridDelegate::outlineBox(visualRect(data_->index(r, c)), data_->rowOutlineLevel(r));
    // The target is 2 pixels larger on each side, so a box 9 pixels wide answers over 13.
    if (box.adjusted(-2, -2, 2, 2).contains(e->position().toPoint())) {
      // Toggling a node leaves the current cell and an open editor alone. As pressed_ is already
      // set, Click still follows on release.
      data_->setIsCollapsed(r, !data_->isCollapsed(r));
      return;
    }
  }
  if (!isDataCell(r, c)) return;
  // Must be worked out before changeCurrent moves row_ and col_.
  pressWasOnCurrent_ = r == row_ && c == col_;
  if (isEditing()) finishEditing(true);
  if (!pressWasOnCurrent_) {
    // Shift moves only the far corner of the selection; row_ and col_ stay as its anchor.
    if (e->modifiers() & Qt::ShiftModifier && row_ >= 0 && selectionMode_ == flexSelectionFree) {
      rowSel_ = r;
      colSel_ = c;
      syncSelection();
      return;
    }
    // A false result means the move did not go through, so nothing may be toggled or opened for
    // the clicked cell.
    if (!changeCurrent(r, c)) return;
    // A check cell toggles on the same click that reaches it. Any other cell only leaves a
    // request, and the release tests whether it is a list cell by then.
    if (editable_ == flexEDKbdMouse && isCheckCell(r, c)) toggleCheck();
    else listOnRelease_ = editable_ == flexEDKbdMouse;
  } else if (editable_ == flexEDKbdMouse) {
    // On the cell that was already current, a check toggles and a text editor opens at once, while
    // a list waits for the release.
    if (isCheckCell(r, c)) toggleCheck();
    else if (isListCell(r, c)) listOnRelease_ = true;
    else startEdit(QString(), true);
  }
}

// A list cell opens its list when the click is over, after Click, whose
// handler may still choose the list. Opened during the press, the list
// would take the release as a choice and close at once.
void FlexGrid::mouseReleaseEvent(QMouseEvent* e) {
  setMouseCell(e->position().toPoint());
  // The exchange clears the request whichever button was released, so it can't carry over to a
  // later click.
  const bool openList = std::exchange(listOnRelease_, false) && e->button() == Qt::LeftButton;
  if (pressed_ && e->button() == Qt::LeftButton) {
    // Cleared before Click is sent, so a handler that runs its own event loop finds the press
    // already used up.
    pressed_ = false;
    emit Click();
  }
  // Tested afresh because the Click handler may have started an edit or moved the current cell. A
  // release on another cell than the current one opens nothing.
  if (openList && !isEditing() && isListCell(row_, col_) && mouseRow_ == row_ && mouseCol_ == col_)
    startEdit(QString(), true);
}

// Qt delivers this event in place of the second press, so MouseDown is sent from here. pressed_ is
// not set, so the release that follows sends DblClick no second Click.
void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  setMouseCell(e->position().toPoint());
  const QPoint gridPos = viewport()->mapTo(this, e->position().toPoint());
  emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), Twips::toTwips(gridPos.x()), Twips::toTwips(gridPos.y()));
  if (e->button() != Qt::LeftButton) return;
  // A double click that arrives without its first press still lands on its cell.
  if (isDataCell(mouseRow_, mouseCol_) && (mouseRow_ != row_ || mouseCol_ != col_)) {
    if (isEditing()) finishEditing(true);
    changeCurrent(mouseRow_, mouseCol_);
  }
  emit DblClick();
  // Checked after DblClick, whose handler may have moved the current cell; the editor opens only
  // if the clicked cell is still current.
  if (editable_ == flexEDKbdMouse && mouseRow_ == row_ && mouseCol_ == col_ && isDataCell(row_, col_) &&
      !isCheckCell(row_, col_))
    startEdit(QString(), true);
}

// The base class is not called, so dragging does not extend the selection.
void FlexGrid::mouseMoveEvent(QMouseEvent* e) { setMouseCell(e->position().toPoint()); }

// Header events are seen here before the header gets them. headerMouse reports them first, so
// Click comes before sectionClicked.
bool FlexGrid::eventFilter(QObject* obj, QEvent* e) {
  const bool onHeader = obj == horizontalHeader()->viewport() || obj == verticalHeader()->viewport();
  if (onHeader && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
                   e->type() == QEvent::MouseButtonDblClick)) {
    auto* me = static_cast<QMouseEvent*>(e);
    headerMouse(obj, me);
    // Over the frozen header the scrolled header beneath must not act.
    if (obj == horizontalHeader()->viewport() && !frozenHeader_->isHidden() &&
        me->position().x() < frozenHeader_->width()) {
      // The event is stopped below, so the header can't send this itself; mouseCol_ was just set
      // by headerMouse to the frozen column.
      if (e->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && mouseCol_ >= 0)
        emit horizontalHeader()->sectionClicked(mouseCol_);
      return true;
    }
  }
  return QTableView::eventFilter(obj, e);
}

void FlexGrid::headerMouse(QObject* header, QMouseEvent* e) {
  const bool horizontal = header == horizontalHeader()->viewport();
  const QPoint p = e->position().toPoint();
  if (horizontal) {
    mouseRow_ = 0;
    // Over the overlay the frozen header must answer, since the header beneath would name the
    // column scrolled under it.
    mouseCol_ = !frozenHeader_->isHidden() && p.x() < frozenHeader_->width() ? frozenHeader_->logicalIndexAt(p.x())
                                                                            : horizontalHeader()->logicalIndexAt(p.x());
  } else {
    mouseRow_ = verticalHeader()->logicalIndexAt(p.y());
    mouseCol_ = 0;
  }
  // A point past the last section gives -1 for one index; both are then cleared, as setMouseCell
  // does.
  if (mouseRow_ < 0 || mouseCol_ < 0) mouseRow_ = mouseCol_ = -1;
  const QPoint gridPos = static_cast<QWidget*>(header)->mapTo(this, p);
  const int x = Twips::toTwips(gridPos.x()), y = Twips::toTwips(gridPos.y());
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      // An open edit is finished before handlers hear of the press, so they don't run with a
      // half-typed value.
      if (isEditing()) finishEditing(true);
      emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), x, y);
      // Unlike a press in the cells, this one counts even past the last section, and Click then
      // follows with the mouse cell at -1.
      pressed_ = e->button() == Qt::LeftButton;
      break;
    case QEvent::MouseButtonRelease:
      if (pressed_ && e->button() == Qt::LeftButton) {
        pressed_ = false;
        emit Click();
      }
      break;
    case QEvent::MouseButtonDblClick:
      emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), x, y);
      if (e->button() == Qt::LeftButton) emit DblClick();
      break;
    default: break;
  }
}

// Turns the application's focus changes into one GotFocus on entry and one LostFocus on exit.
// Moves between the grid and its editors send neither, because the parent walk finds the grid from
// any child. A null widget counts as outside.
void FlexGrid::onFocusChanged(QWidget*, QWidget* now) {
  auto inside = [this](QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
      if (p == this) return true;
    return false;
  };
  const bool in = inside(now);
  if (in && !hasFocusInside_) {
    hasFocusInside_ = true;
    emit GotFocus();
  } else if (!in && hasFocusInside_) {
    // The edit ends before LostFocus goes out, so its handler runs with the editing done.
    if (isEditing()) finishEditing(true);
    hasFocusInside_ = false;
    emit LostFocus();
  }
}

void FlexGrid::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  // Scrolling moves the viewport's children; the frozen overlays stay put.
  if (!frozenView_->isHidden()) frozenView_->move(0, 0);
  if (!frozenHeader_->isHidden()) frozenHeader_->move(0, 0);
  placeCellButton();
}

void FlexGrid::changeEvent(QEvent* e) {
  QTableView::changeEvent(e);
  // The grid font is set property by property; rows follow its height.
  if (e->type() == QEvent::FontChange) {
    applyRowHeight();
    for (int c = 0; c < cols(); ++c) applyColWidth(c);
  }
}

void FlexGrid::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  updateFrozen();
  placeCellButton();
}

// ---------------------------------------------------------------- frozen columns

// The cell's "..." button, and the frozen columns' view and header drawn
// over the grid's own.
void FlexGrid::buildOverlays() {
  cellButton_ = new QToolButton(viewport());
  cellButton_->setObjectName(QStringLiteral("cellButton"));
  cellButton_->setText(QStringLiteral("..."));
  cellButton_->setFocusPolicy(Qt::NoFocus);
  cellButton_->hide();
  connect(cellButton_, &QToolButton::clicked, this, &FlexGrid::onCellButtonClicked);

  frozenView_ = new QTableView(viewport());
  frozenView_->setObjectName(QStringLiteral("frozenColumns"));
  frozenView_->setModel(data_);
  // Must follow setModel, which gives a view a selection model of its own. The grid needs its
  // model before this point too, or it has no selection model to share.
  frozenView_->setSelectionModel(selectionModel());
  frozenView_->setItemDelegate(delegate_);
  // The overlay only paints: the grid owns every editor, so the delegate's
  // commit and close requests are the grid's alone.
  disconnect(delegate_, nullptr, frozenView_, nullptr);
  frozenView_->setFocusPolicy(Qt::NoFocus);
  // Clicks fall through to the grid's viewport, where indexAt turns them back into frozen cells.
  frozenView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  frozenView_->setFrameShape(QFrame::NoFrame);
  frozenView_->horizontalHeader()->hide();
  frozenView_->verticalHeader()->hide();
  frozenView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  frozenView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozenView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll bar values are copied one to one, so the overlay must scroll in the same unit as
  // the grid.
  frozenView_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  frozenView_->setWordWrap(false);
  frozenView_->hide();
  frozenHeader_ = new QHeaderView(Qt::Horizontal, horizontalHeader()->viewport());
  frozenHeader_->setModel(data_);
  frozenHeader_->setAttribute(Qt::WA_TransparentForMouseEvents);
  frozenHeader_->setHighlightSections(false);
  frozenHeader_->hide();
  connect(verticalScrollBar(), &QScrollBar::valueChanged, frozenView_->verticalScrollBar(), &QScrollBar::setValue);
}

// A negative count means none. There is no upper limit here, as the users of frozenCols_ stop at
// cols().
void FlexGrid::setFrozenCols(int n) {
  frozenCols_ = std::max(0, n);
  updateFrozen();
}

// With 1 fixed column and 2 frozen ones, columns 1 and 2 are frozen. A hidden column still counts,
// so callers that draw test that themselves.
bool FlexGrid::isFrozenCol(int c) const {
  return frozenCols_ > 0 && c >= fixedCols() && c < fixedCols() + frozenCols_ && c < cols();
}

int FlexGrid::frozenWidth() const {
  int w = 0;
  for (int c = fixedCols(); c < fixedCols() + frozenCols_ && c < cols(); ++c)
    if (!isColumnHidden(c)) w += columnWidth(c);
  return w;
}

// The frozen columns are drawn by an overlay over the left of the viewport
// (and of the column header) that shares the store and the selection; the
// grid itself keeps handling the mouse and the editing of those cells.
void FlexGrid::updateFrozen() {
  if (!frozenView_) return;
  // Zero also when all the frozen columns are hidden; the overlays then go away.
  const int width = frozenCols_ > 0 ? frozenWidth() : 0;
  if (width <= 0) {
    frozenView_->hide();
    frozenHeader_->hide();
    return;
  }
  // Visits all columns, not just the frozen ones, so a column that is no longer frozen is hidden
  // in the overlay again.
  for (int c = 0; c < cols(); ++c) {
    const bool show = isFrozenCol(c) && !isColumnHidden(c);
    frozenView_->setColumnHidden(c, !show);
    frozenHeader_->setSectionHidden(c, !show);
    if (show) {
      frozenView_->setColumnWidth(c, columnWidth(c));
      frozenHeader_->resizeSection(c, columnWidth(c));
    }
  }
  QPalette pal = palette();
  frozenView_->setPalette(pal);
  frozenView_->setShowGrid(showGrid());
  frozenView_->setGeometry(0, 0, width, viewport()->height());
  // The connected signal fires only on a change, so a grid already scrolled when columns are
  // frozen needs its position copied once.
  frozenView_->verticalScrollBar()->setValue(verticalScrollBar()->value());
  frozenView_->show();
  if (!horizontalHeader()->isHidden()) {
    frozenHeader_->setGeometry(0, 0, width, horizontalHeader()->height());
    frozenHeader_->show();
  } else {
    frozenHeader_->hide();
  }
  // The overlay goes up first and the other visible children after it; in the reverse order it
  // would cover an open editor.
  frozenView_->raise();
  for (QWidget* w : viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w != frozenView_ && w->isVisible()) w->raise();  // editors and the cell button stay on top
}

// Over the overlay the column comes from the overlay and the row from the grid, as the two share
// their vertical position.
QModelIndex FlexGrid::indexAt(const QPoint& pos) const {
  if (frozenView_ && !frozenView_->isHidden() && pos.x() >= 0 && pos.x() < frozenView_->width()) {
    const int c = frozenView_->columnAt(pos.x());
    const int r = rowAt(pos.y());
    if (r >= 0 && c >= 0) return data_->index(r, c);
  }
  return QTableView::indexAt(pos);
}

QRect FlexGrid::visualRect(const QModelIndex& index) const {
  if (index.isValid() && frozenView_ && !frozenView_->isHidden() && isFrozenCol(index.column())) {
    const QRect r = QTableView::visualRect(index);
    // Only the left edge comes from the overlay: a column scrolled to -150 in the grid may be
    // drawn at 0. Editors and hit tests placed by this rectangle then match what is seen.
    return QRect(frozenView_->columnViewportPosition(index.column()), r.top(), r.width(), r.height());
  }
  return QTableView::visualRect(index);
}

void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  if (frozenView_ && !frozenView_->isHidden() && isFrozenCol(index.column())) {
    // Only the rows scroll for a frozen cell.
    QTableView::scrollTo(data_->index(index.row(), std::max(0, horizontalHeader()->logicalIndexAt(frozenView_->width() + 1))), hint);
    return;
  }
  QTableView::scrollTo(index, hint);
  if (frozenView_ && !frozenView_->isHidden()) {
    const int left = QTableView::visualRect(index).left();
    // The base class may leave the cell in the viewport but under the overlay. With an overlay 120
    // wide and a cell starting at 80, covered is 40 and the bar goes back by 40.
    const int covered = frozenView_->width() - left;
    if (covered > 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
  }
}

}  // namespace tarvik::ui
