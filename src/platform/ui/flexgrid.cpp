#include "platform/ui/flexgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "platform/ui/flexgrid_delegate.h"
#include "platform/ui/platform_error.h"
#include "platform/ui/twips.h"
#include "platform/ui/vb_types.h"

namespace tarvik::ui {

namespace {
constexpr int kDefaultColWidthTwips = 960;
}

FlexGrid::FlexGrid(QWidget* parent)
    : QTableView(parent), data_(new FlexGridData(this)), delegate_(new FlexGridDelegate(this)) {
  setModel(data_);
  setItemDelegate(delegate_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  QTableView::setSelectionMode(QAbstractItemView::ExtendedSelection);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setMouseTracking(true);
  setUpHeaders();
  followData();
  connect(qApp, &QApplication::focusChanged, this, &FlexGrid::onFocusChanged);
  buildOverlays();

  data_->setCols(2);
  data_->setRows(1);
  data_->setFixedRows(1);
  data_->setFixedCols(1);
  applyRowHeight();
  applyHeaders();
}

void FlexGrid::setUpHeaders() {
  QHeaderView* hh = horizontalHeader();
  hh->setDefaultSectionSize(Twips::toPixels(kDefaultColWidthTwips));
  hh->setMinimumSectionSize(4);
  hh->setSectionsClickable(true);
  hh->setHighlightSections(false);
  hh->setSectionResizeMode(QHeaderView::Interactive);
  hh->viewport()->installEventFilter(this);
  QHeaderView* vh = verticalHeader();
  vh->setSectionResizeMode(QHeaderView::Fixed);
  vh->setHighlightSections(false);
  vh->setSectionsClickable(true);
  vh->viewport()->installEventFilter(this);
  connect(hh, &QHeaderView::sectionMoved, this, &FlexGrid::onHeaderSectionMoved);
  connect(hh, &QHeaderView::sectionResized, this, &FlexGrid::onHeaderSectionResized);
  connect(hh, &QHeaderView::sectionClicked, this, [this](int logical) {
    if (!(explorerBar_ & flexExSort) || fixedRows() < 1 || rows() <= fixedRows() + 1) return;
    sortOrder_ = (sortCol_ == logical && sortOrder_ == flexSortGenericAscending) ? flexSortGenericDescending
                                                                                  : flexSortGenericAscending;
    sortCol_ = logical;
    data_->sortRows(fixedRows(), rows() - 1, {{logical, sortOrder_}});
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(
        logical, sortOrder_ == flexSortGenericAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  });
}

void FlexGrid::followData() {
  connect(data_, &FlexGridData::rowVisibilityChanged, this, &FlexGrid::applyRowVisibility);
  connect(data_, &FlexGridData::visibilityReset, this, &FlexGrid::applyAllRowVisibility);
  connect(data_, &FlexGridData::colHiddenChanged, this, &FlexGrid::applyColHidden);
  connect(data_, &FlexGridData::colWidthChanged, this, &FlexGrid::applyColWidth);
  // Row 0 is the header: when it changes hands, every row's state is redone.
  connect(data_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int) {
    if (first == 0) {
      applyHeaders();
      applyAllRowVisibility();
    }
  });
  connect(data_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int) {
    if (first == 0) applyAllRowVisibility();
  });
  connect(data_, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
    for (int c = first; c <= last; ++c) applyColWidth(c);
    if (first == 0) applyHeaders();
  });
  connect(data_, &QAbstractItemModel::modelReset, this, [this] { applyHeaders(); });
  connect(data_, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int first, int last) {
    if (o == Qt::Horizontal)
      for (int c = first; c <= last; ++c) applyColWidth(c);
  });
}

FlexGrid::~FlexGrid() {
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  // an open editor is destroyed with the widget's children, after this
  delegate_->forgetGrid();
}

// ---------------------------------------------------------------- counts

void FlexGrid::setRows(int n) {
  if (isEditing() && editRow_ >= n) finishEditing(false);
  data_->setRows(n);
  if (row_ >= n || rowSel_ >= n) {
    rowSel_ = std::min(rowSel_, n - 1);
    const int target = n - 1 >= fixedRows() ? n - 1 : -1;
    if (row_ >= n) {
      const int oldRow = row_, oldCol = col_;
      bool cancel = false;
      emit BeforeRowColChange(oldRow, oldCol, target, target < 0 ? -1 : col_, &cancel);
      row_ = target;
      if (target < 0) col_ = -1;
      rowSel_ = row_;
      colSel_ = col_;
      syncSelection();
      emit AfterRowColChange(oldRow, oldCol, row_, col_);
    }
  }
  updateCellButton(false);
}

void FlexGrid::setCols(int n) {
  if (isEditing() && editCol_ >= n) finishEditing(false);
  data_->setCols(n);
  if (col_ >= n) {
    const int oldRow = row_, oldCol = col_;
    bool cancel = false;
    const int target = n - 1 >= fixedCols() ? n - 1 : -1;
    emit BeforeRowColChange(oldRow, oldCol, target < 0 ? -1 : row_, target, &cancel);
    col_ = target;
    if (target < 0) row_ = -1;
    rowSel_ = row_;
    colSel_ = col_;
    syncSelection();
    emit AfterRowColChange(oldRow, oldCol, row_, col_);
  }
  if (colSel_ >= n) colSel_ = col_;
  applyHeaders();
}

void FlexGrid::setFixedRows(int n) {
  data_->setFixedRows(n);
  applyHeaders();
}

void FlexGrid::setFixedCols(int n) {
  data_->setFixedCols(n);
  applyHeaders();
}

QString FlexGrid::text() const {
  if (row_ < 0 || col_ < 0) throw PlatformError(QStringLiteral("Text: no current cell"));
  return data_->textMatrix(row_, col_);
}

void FlexGrid::setText(const QString& t) {
  if (row_ < 0 || col_ < 0) throw PlatformError(QStringLiteral("Text: no current cell"));
  data_->setTextMatrix(row_, col_, t);
}

void FlexGrid::addItem(const QString& tabbedText, int row) {
  data_->addItem(tabbedText, row);
}

void FlexGrid::removeItem(int row) {
  if (isEditing() && editRow_ == row) finishEditing(false);
  data_->removeItem(row);
  if (row_ >= rows()) setRows(rows());  // moves the cursor off the vanished row
  if (rowSel_ >= rows()) rowSel_ = row_;
  syncSelection();
  updateCellButton(false);
}

// ---------------------------------------------------------------- columns

int FlexGrid::colWidth(int c) const {
  const int w = data_->colWidth(c);
  if (w >= 0) return w;
  if (c == 0 && fixedCols() >= 1) return Twips::toTwips(verticalHeader()->width());
  return Twips::toTwips(horizontalHeader()->sectionSize(c));
}

void FlexGrid::setColWidthMin(int twips) {
  colWidthMin_ = twips;
  horizontalHeader()->setMinimumSectionSize(twips > 0 ? Twips::toPixels(twips) : 4);
}

void FlexGrid::setColWidthMax(int twips) {
  colWidthMax_ = twips;
  horizontalHeader()->setMaximumSectionSize(twips > 0 ? Twips::toPixels(twips) : 1048575);
}

void FlexGrid::setRowHeightMin(int twips) {
  rowHeightMin_ = twips;
  applyRowHeight();
}

void FlexGrid::setExtendLastCol(bool on) { horizontalHeader()->setStretchLastSection(on); }

void FlexGrid::setAllowUserResizing(bool on) {
  horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void FlexGrid::setOutlineCol(int c) {
  outlineCol_ = c;
  viewport()->update();
}

void FlexGrid::setCellButtonPicture(const QPixmap& p) {
  cellButtonPicture_ = p;
  if (p.isNull()) {
    cellButton_->setIcon(QIcon());
    cellButton_->setText(QStringLiteral("..."));
  } else {
    cellButton_->setIcon(QIcon(p));
  }
}

QColor FlexGrid::backColor() const { return palette().color(QPalette::Base); }

void FlexGrid::setBackColor(const QColor& c) {
  QPalette pal = palette();
  pal.setColor(QPalette::Base, c);
  setPalette(pal);
}

void FlexGrid::setForeColor(const QColor& c) {
  QPalette pal = palette();
  pal.setColor(QPalette::Text, c);
  setPalette(pal);
}

// ---------------------------------------------------------------- current cell

bool FlexGrid::isDataCell(int r, int c) const {
  return r >= fixedRows() && c >= fixedCols() && r < rows() && c < cols();
}

bool FlexGrid::isCheckCell(int r, int c) const {
  return isDataCell(r, c) && data_->colDataType(c) == flexDTBoolean;
}

void FlexGrid::setRow(int r) {
  if (r < -1 || r >= rows()) throw PlatformError(QStringLiteral("Row %1 out of range").arg(r));
  int c = col_;
  if (r >= 0 && c < 0) c = fixedCols() < cols() ? fixedCols() : -1;
  changeCurrent(r, r < 0 ? -1 : c);
}

void FlexGrid::setCol(int c) {
  if (c < -1 || c >= cols()) throw PlatformError(QStringLiteral("Col %1 out of range").arg(c));
  int r = row_;
  if (c >= 0 && r < 0) r = fixedRows() < rows() ? fixedRows() : -1;
  changeCurrent(r, c);
}

void FlexGrid::setRowCol(int r, int c) {
  if (r < -1 || r >= rows()) throw PlatformError(QStringLiteral("Row %1 out of range").arg(r));
  if (c < -1 || c >= cols()) throw PlatformError(QStringLiteral("Col %1 out of range").arg(c));
  changeCurrent(r, c);
}

bool FlexGrid::changeCurrent(int r, int c) {
  if (r == row_ && c == col_) {
    rowSel_ = r;
    colSel_ = c;
    syncSelection();
    return true;
  }
  if (isEditing()) finishEditing(true);
  bool cancel = false;
  const int oldRow = row_, oldCol = col_;
  emit BeforeRowColChange(oldRow, oldCol, r, c, &cancel);
  if (cancel) return false;
  cellButton_->hide();
  row_ = r;
  col_ = c;
  rowSel_ = r;
  colSel_ = c;
  syncSelection();
  emit AfterRowColChange(oldRow, oldCol, r, c);
  updateCellButton(true);
  return true;
}

void FlexGrid::setRowSel(int r) {
  if (r < -1 || r >= rows()) throw PlatformError(QStringLiteral("RowSel %1 out of range").arg(r));
  rowSel_ = r;
  syncSelection();
}

void FlexGrid::setColSel(int c) {
  if (c < -1 || c >= cols()) throw PlatformError(QStringLiteral("ColSel %1 out of range").arg(c));
  colSel_ = c;
  syncSelection();
}

void FlexGrid::select(int row1, int col1, int row2, int col2) {
  if (row2 < 0) row2 = row1;
  if (col2 < 0) col2 = col1;
  if (row2 >= rows() || col2 >= cols())
    throw PlatformError(QStringLiteral("Select: range out of the grid"));
  changeCurrent(row1, col1);
  rowSel_ = row2;
  colSel_ = col2;
  syncSelection();
}

void FlexGrid::setSelectionMode(int mode) {
  selectionMode_ = mode;
  setSelectionBehavior(mode == flexSelectionByRow ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  syncSelection();
}

void FlexGrid::syncSelection() {
  QItemSelectionModel* sm = selectionModel();
  if (!sm) return;
  if (row_ < 0 || col_ < 0 || row_ >= rows() || col_ >= cols()) {
    sm->clear();
    return;
  }
  const QModelIndex cur = data_->index(row_, col_);
  sm->setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
  const int r1 = std::min(row_, rowSel_ < 0 ? row_ : rowSel_), r2 = std::max(row_, rowSel_);
  const int c1 = std::min(col_, colSel_ < 0 ? col_ : colSel_), c2 = std::max(col_, colSel_);
  if (selectionMode_ == flexSelectionByRow) {
    sm->select(QItemSelection(data_->index(r1, 0), data_->index(r2, cols() - 1)), QItemSelectionModel::ClearAndSelect);
  } else if (r1 == r2 && c1 == c2) {
    sm->clearSelection();
  } else {
    sm->select(QItemSelection(data_->index(r1, c1), data_->index(r2, c2)), QItemSelectionModel::ClearAndSelect);
  }
}

void FlexGrid::showCell(int r, int c) {
  if (r < 0 || c < 0 || r >= rows() || c >= cols()) return;
  scrollTo(data_->index(r, c));
}

int FlexGrid::nextVisibleRow(int from, int step) const {
  for (int r = from + step; r >= fixedRows() && r < rows(); r += step)
    if (!data_->rowIsHiddenInView(r)) return r;
  return -1;
}

int FlexGrid::nextVisibleCol(int from, int step) const {
  for (int c = from + step; c >= fixedCols() && c < cols(); c += step)
    if (!data_->colHidden(c)) return c;
  return -1;
}

void FlexGrid::moveBy(int dRow, int dCol) {
  int r = row_, c = col_;
  if (r < fixedRows() || c < fixedCols()) {
    r = nextVisibleRow(fixedRows() - 1, 1);
    c = nextVisibleCol(fixedCols() - 1, 1);
    if (r < 0 || c < 0) return;
    changeCurrent(r, c);
    showCell(r, c);
    return;
  }
  const int stepR = dRow < 0 ? -1 : 1;
  for (int i = 0; i < std::abs(dRow); ++i) {
    const int n = nextVisibleRow(r, stepR);
    if (n < 0) break;
    r = n;
  }
  const int stepC = dCol < 0 ? -1 : 1;
  for (int i = 0; i < std::abs(dCol); ++i) {
    const int n = nextVisibleCol(c, stepC);
    if (n < 0) break;
    c = n;
  }
  if (changeCurrent(r, c)) showCell(r, c);
}

QModelIndex FlexGrid::moveCursor(CursorAction, Qt::KeyboardModifiers) {
  // The grid moves its own cursor so that every move raises the row events.
  return currentIndex();
}

// ---------------------------------------------------------------- sorting

void FlexGrid::sort(int order) {
  if (row_ < 0 || col_ < 0) return;
  const int r1 = std::min(row_, rowSel_ < 0 ? row_ : rowSel_), r2 = std::max(row_, rowSel_);
  const int c1 = std::min(col_, colSel_ < 0 ? col_ : colSel_), c2 = std::max(col_, colSel_);
  std::vector<FlexGridData::SortKey> keys;
  for (int c = c1; c <= c2; ++c) keys.push_back({c, order == flexSortUseColSort ? data_->colSort(c) : order});
  data_->sortRows(r1, r2, keys);
  syncSelection();
}

void FlexGrid::setExplorerBar(int flags) {
  explorerBar_ = flags;
  horizontalHeader()->setSectionsMovable(flags & flexExMove);
  horizontalHeader()->setSortIndicatorShown(false);
}

void FlexGrid::onHeaderSectionMoved(int logical, int oldVisual, int newVisual) {
  if (inMoveRevert_) return;
  // The view keeps visual order = logical order; the data moves instead.
  inMoveRevert_ = true;
  horizontalHeader()->moveSection(newVisual, oldVisual);
  inMoveRevert_ = false;
  int position = newVisual;
  emit BeforeMoveColumn(logical, &position);
  if (position == logical || position < fixedCols() || position >= cols()) return;
  if (isEditing()) finishEditing(true);
  data_->moveColumn(logical, position);
}

void FlexGrid::onHeaderSectionResized(int logical, int, int newSize) {
  if (isFrozenCol(logical)) updateFrozen();
  // Hiding a column reports a zero size; the column keeps its width.
  if (inWidthSync_ || newSize == 0 || horizontalHeader()->isSectionHidden(logical)) return;
  int px = newSize;
  if (colWidthMin_ > 0) px = std::max(px, Twips::toPixels(colWidthMin_));
  if (colWidthMax_ > 0) px = std::min(px, Twips::toPixels(colWidthMax_));
  inWidthSync_ = true;
  if (px != newSize) horizontalHeader()->resizeSection(logical, px);
  data_->setColWidth(logical, Twips::toTwips(px));
  inWidthSync_ = false;
  placeCellButton();
}

// ---------------------------------------------------------------- editing

QString FlexGrid::effectiveComboList(int r, int c) const {
  if (!comboList_.isEmpty()) return comboList_;
  if (c < 0 || c >= cols() || r < 0) return {};
  return data_->colComboList(c);
}

bool FlexGrid::isEditing() const { return !editor_.isNull(); }

bool FlexGrid::isListCell(int r, int c) const {
  if (!isDataCell(r, c) || isCheckCell(r, c)) return false;
  const ComboListSpec spec = parseComboList(effectiveComboList(r, c));
  return !spec.button && (spec.editable || !spec.items.isEmpty());
}

void FlexGrid::editCell() {
  if (!isDataCell(row_, col_)) return;
  startEdit(QString(), false);
}

bool FlexGrid::startEdit(const QString& typed, bool fromMouse) {
  if (!isDataCell(row_, col_)) return false;
  if (isEditing()) return true;
  bool cancel = false;
  emit BeforeEdit(row_, col_, &cancel);
  if (cancel) {
    cellButton_->hide();
    return false;
  }
  if (isCheckCell(row_, col_)) return false;  // boxes toggle; they have no editor
  if (isEditing()) return true;                // a handler opened it already
  cellButton_->hide();
  editRow_ = row_;
  editCol_ = col_;
  const QModelIndex idx = data_->index(row_, col_);
  showCell(row_, col_);
  if (!edit(idx, QAbstractItemView::AllEditTriggers, nullptr)) {
    editRow_ = editCol_ = -1;
    return false;
  }
  QWidget* ed = indexWidget(idx);
  if (!ed) {
    editRow_ = editCol_ = -1;
    return false;
  }
  editorCreated(ed, row_, col_);
  if (auto* line = qobject_cast<QLineEdit*>(ed)) {
    if (!typed.isEmpty()) line->setText(typed);
  } else if (auto* combo = qobject_cast<QComboBox*>(ed)) {
    if (!typed.isEmpty()) {
      if (combo->isEditable()) combo->setEditText(typed);
      else {
        for (int i = 0; i < combo->count(); ++i)
          if (combo->itemText(i).startsWith(typed, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            break;
          }
      }
    } else if (fromMouse || !combo->isEditable()) {
      combo->showPopup();
    }
  }
  return true;
}

void FlexGrid::editorCreated(QWidget* editor, int, int) {
  editor_ = editor;
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    connect(line, &QLineEdit::textChanged, this, &FlexGrid::emitChangeEdit);
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    if (combo->isEditable()) {
      connect(combo, &QComboBox::editTextChanged, this, &FlexGrid::emitChangeEdit);
      combo->lineEdit()->installEventFilter(delegate_);
    } else {
      connect(combo, &QComboBox::currentIndexChanged, this, &FlexGrid::emitChangeEdit);
    }
    // A choice from the list ends the edit.
    connect(combo, &QComboBox::activated, this, [this, combo](int) {
      if (editor_ == combo) finishEditing(true);
    }, Qt::QueuedConnection);
  }
}

void FlexGrid::emitChangeEdit() {
  if (isEditing()) emit ChangeEdit();
}

void FlexGrid::finishEditing(bool commit) {
  QWidget* ed = editor_;
  if (!ed) return;
  if (commit) commitData(ed);
  closeEditor(ed, QAbstractItemDelegate::NoHint);
}

void FlexGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint) {
  const bool ours = editor == editor_;
  const int r = editRow_, c = editCol_;
  if (ours) {
    editor_ = nullptr;
    editRow_ = editCol_ = -1;
  }
  QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
  if (ours) {
    emit AfterEdit(r, c);
    updateCellButton(false);
  }
}

QString FlexGrid::editText() const {
  if (auto* line = qobject_cast<QLineEdit*>(editor_.data())) return line->text();
  if (auto* combo = qobject_cast<QComboBox*>(editor_.data())) return combo->currentText();
  return {};
}

void FlexGrid::setEditText(const QString& t) {
  if (auto* line = qobject_cast<QLineEdit*>(editor_.data())) line->setText(t);
  else if (auto* combo = qobject_cast<QComboBox*>(editor_.data())) {
    if (combo->isEditable()) combo->setEditText(t);
    else combo->setCurrentIndex(combo->findText(t));
  }
}

namespace {
QLineEdit* lineOf(QWidget* editor) {
  if (auto* line = qobject_cast<QLineEdit*>(editor)) return line;
  if (auto* combo = qobject_cast<QComboBox*>(editor)) return combo->lineEdit();
  return nullptr;
}
}  // namespace

int FlexGrid::editSelStart() const {
  QLineEdit* line = lineOf(editor_);
  if (!line) return 0;
  return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
}

void FlexGrid::setEditSelStart(int s) {
  if (QLineEdit* line = lineOf(editor_)) line->setCursorPosition(s);
}

int FlexGrid::editSelLength() const {
  QLineEdit* line = lineOf(editor_);
  return line ? int(line->selectedText().size()) : 0;
}

void FlexGrid::setEditSelLength(int n) {
  if (QLineEdit* line = lineOf(editor_)) {
    const int start = line->cursorPosition();
    line->setSelection(start, n);
  }
}

void FlexGrid::toggleCheck() {
  if (!isCheckCell(row_, col_)) return;
  bool cancel = false;
  emit BeforeEdit(row_, col_, &cancel);
  if (cancel) return;
  // A user toggle always writes "1" or "0".
  data_->setTextMatrix(row_, col_, data_->valueMatrix(row_, col_) != 0 ? QStringLiteral("0") : QStringLiteral("1"));
  emit AfterEdit(row_, col_);
}

void FlexGrid::updateCellButton(bool raiseBeforeEdit) {
  if (isEditing() || editable_ == flexEDNone || !isDataCell(row_, col_) ||
      effectiveComboList(row_, col_) != QLatin1String("...")) {
    cellButton_->hide();
    return;
  }
  if (raiseBeforeEdit) {
    bool cancel = false;
    emit BeforeEdit(row_, col_, &cancel);
    if (cancel || isEditing()) {
      cellButton_->hide();
      return;
    }
  } else if (cellButton_->isHidden()) {
    return;  // only a cell change shows the button
  }
  placeCellButton();
  cellButton_->show();
}

void FlexGrid::placeCellButton() {
  if (!isDataCell(row_, col_)) return;
  const QRect r = visualRect(data_->index(row_, col_));
  const int w = std::min(r.height(), r.width());
  cellButton_->setGeometry(r.right() - w + 1, r.top(), w, r.height());
}

void FlexGrid::onCellButtonClicked() {
  if (isEditing()) finishEditing(true);
  if (row_ >= 0 && col_ >= 0) emit CellButtonClick(row_, col_);
}

// ---------------------------------------------------------------- drawing

void FlexGrid::setRedraw(bool on) {
  if (redraw_ == on) return;
  redraw_ = on;
  data_->setNotifySuspended(!on);
  setUpdatesEnabled(on);
  if (on) {
    viewport()->update();
    placeCellButton();
  }
}

void FlexGrid::autoSize(int c1, int c2, int maxRows) {
  if (c2 < 0) c2 = c1;
  if (c1 > c2) std::swap(c1, c2);
  const QFontMetrics fm(font());
  const int n = maxRows > 0 ? std::min(rows(), maxRows) : rows();
  for (int c = std::max(0, c1); c <= c2 && c < cols(); ++c) {
    int px = 0;
    const QString format = data_->colFormat(c);
    for (int r = 0; r < n; ++r) {
      QString t = data_->textMatrix(r, c);
      if (r >= fixedRows() && !format.isEmpty()) t = formatNumberText(t, format);
      px = std::max(px, fm.horizontalAdvance(t));
    }
    if (data_->colDataType(c) == flexDTBoolean) px = std::max(px, 16);
    if (c == outlineCol_) px += FlexGridDelegate::outlineIndent(8);
    int twips = Twips::toTwips(px + 10);
    if (colWidthMin_ > 0) twips = std::max(twips, colWidthMin_);
    if (colWidthMax_ > 0) twips = std::min(twips, colWidthMax_);
    data_->setColWidth(c, twips);
  }
}

void FlexGrid::applyRowHeight() {
  const int h = std::max(Twips::toPixels(rowHeightMin_), fontMetrics().height() + 4);
  verticalHeader()->setMinimumSectionSize(std::min(h, 8));
  verticalHeader()->setDefaultSectionSize(h);
  frozenView_->verticalHeader()->setMinimumSectionSize(std::min(h, 8));
  frozenView_->verticalHeader()->setDefaultSectionSize(h);
  frozenView_->setFont(font());
}

void FlexGrid::applyHeaders() {
  const bool headerRow = fixedRows() >= 1;
  const bool headerCol = fixedCols() >= 1;
  horizontalHeader()->setVisible(headerRow);
  verticalHeader()->setVisible(headerCol && !(cols() > 0 && data_->colHidden(0)));
  if (rows() > 0) applyRowVisibility(0);
  for (int c = 0; c < cols(); ++c) {
    applyColHidden(c);
    applyColWidth(c);
  }
}

void FlexGrid::applyRowVisibility(int r) {
  if (r < 0 || r >= rows()) return;
  const bool hide = data_->rowIsHiddenInView(r) || (r == 0 && fixedRows() >= 1);
  if (isRowHidden(r) != hide) QTableView::setRowHidden(r, hide);
  if (frozenView_->isRowHidden(r) != hide) frozenView_->setRowHidden(r, hide);
}

void FlexGrid::applyAllRowVisibility() {
  for (int r = 0; r < rows(); ++r) applyRowVisibility(r);
  for (int c = 0; c < cols(); ++c) {
    applyColHidden(c);
    applyColWidth(c);
  }
  updateFrozen();
  placeCellButton();
  viewport()->update();
}

void FlexGrid::applyColHidden(int c) {
  if (c < 0 || c >= cols()) return;
  if (c == 0 && fixedCols() >= 1) {
    QTableView::setColumnHidden(0, true);
    verticalHeader()->setVisible(!data_->colHidden(0));
    return;
  }
  QTableView::setColumnHidden(c, data_->colHidden(c));
  updateFrozen();
}

void FlexGrid::applyColWidth(int c) {
  if (c < 0 || c >= cols()) return;
  const int tw = data_->colWidth(c);
  int px = tw >= 0 ? Twips::toPixels(tw) : Twips::toPixels(kDefaultColWidthTwips);
  // A header is never cut: the column shows at least its header's width
  // in the font used, whatever width it keeps.
  if (px > 0 && fixedRows() >= 1 && !(c == 0 && fixedCols() >= 1) &&
      !data_->headerData(c, Qt::Horizontal).toString().isEmpty())
    px = std::max(px, horizontalHeader()->sectionSizeHint(c));
  inWidthSync_ = true;
  if (c == 0 && fixedCols() >= 1) verticalHeader()->setFixedWidth(px);
  if (horizontalHeader()->sectionSize(c) != px && !horizontalHeader()->isSectionHidden(c))
    horizontalHeader()->resizeSection(c, px);
  else if (horizontalHeader()->isSectionHidden(c))
    horizontalHeader()->resizeSection(c, px);
  inWidthSync_ = false;
  if (isFrozenCol(c)) updateFrozen();
}

void FlexGrid::cloneSettingsFrom(const FlexGrid& other) {
  setCols(other.cols());
  setRows(other.rows());
  setFixedRows(other.fixedRows());
  setFixedCols(other.fixedCols());
  for (int c = 0; c < cols(); ++c) {
    data_->setColWidth(c, other.data_->colWidth(c));
    data_->setColAlignment(c, other.data_->colAlignment(c));
    data_->setFixedAlignment(c, other.data_->fixedAlignment(c));
    data_->setColDataType(c, other.data_->colDataType(c));
    data_->setColFormat(c, other.data_->colFormat(c));
    data_->setColComboList(c, other.data_->colComboList(c));
    data_->setColHidden(c, other.data_->colHidden(c));
  }
  for (int r = 0; r < other.fixedRows(); ++r)
    for (int c = 0; c < cols(); ++c) data_->setTextMatrix(r, c, other.data_->textMatrix(r, c));
  editable_ = other.editable_;
  setSelectionMode(other.selectionMode_);
  setExplorerBar(other.explorerBar_);
  setOutlineCol(other.outlineCol_);
  colWidthMin_ = other.colWidthMin_;
  colWidthMax_ = other.colWidthMax_;
  rowHeightMin_ = other.rowHeightMin_;
  setPalette(other.palette());
  setFont(other.font());
  setShowGrid(other.showGrid());
  horizontalHeader()->setStretchLastSection(other.horizontalHeader()->stretchLastSection());
  cellButtonPicture_ = other.cellButtonPicture_;
  frozenCols_ = other.frozenCols_;
  applyRowHeight();
  applyHeaders();
  updateFrozen();
}

}  // namespace tarvik::ui
