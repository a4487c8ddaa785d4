#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTableView>

#include "platform/ui/flexgrid_data.h"

class QHeaderView;
class QToolButton;

namespace tarvik::ui {

class FlexGridDelegate;

enum FlexEditable : int { flexEDNone = 0, flexEDKbd = 1, flexEDKbdMouse = 2 };
enum FlexSelectionMode : int { flexSelectionFree = 0, flexSelectionByRow = 1 };
// Explorer bar: header clicks sort, header drags move columns.
enum FlexExplorerBar : int { flexExNone = 0, flexExSort = 1, flexExMove = 2, flexExSortAndMove = 3 };

// The grid behind every window's grid: a view over a FlexGridData store
// with the events the windows handle. Row 0 (the first fixed row) is shown as
// the column header and column 0 (the first fixed column) as the row header,
// so both stay in view; further fixed rows and columns are drawn as grey
// cells. Fixed cells are never edited and never become current by the user.
//
// Events are signals with the names the windows use; by-reference arguments
// are pointers that the grid reads back after the handlers ran, so handlers
// must be connected directly (the default for objects of one thread).
class FlexGrid : public QTableView {
  Q_OBJECT
 public:
  explicit FlexGrid(QWidget* parent = nullptr);
  ~FlexGrid() override;

  FlexGridData* gridData() const { return data_; }

  // ---- counts and cells (forwarded to the store) ----
  int rows() const { return data_->rows(); }
  int cols() const { return data_->cols(); }
  // A shrink that drops the current cell moves it, with the row/col events.
  void setRows(int n);
  void setCols(int n);
  int fixedRows() const { return data_->fixedRows(); }
  int fixedCols() const { return data_->fixedCols(); }
  void setFixedRows(int n);
  void setFixedCols(int n);
  QString textMatrix(int r, int c) const { return data_->textMatrix(r, c); }
  void setTextMatrix(int r, int c, const QString& t) { data_->setTextMatrix(r, c, t); }
  double valueMatrix(int r, int c) const { return data_->valueMatrix(r, c); }
  // Text of the current cell.
  QString text() const;
  void setText(const QString& t);
  void addItem(const QString& tabbedText = QString(), int row = -1);
  // Rows appended in blocks (FlexGridData::appendRows): one insert per block.
  void appendRows(std::vector<QStringList>&& texts) { data_->appendRows(std::move(texts)); }
  // Rows that read their texts from a source (FlexGridData::appendSourceRows).
  void setSource(const FlexGridSource* source) { data_->setSource(source); }
  void appendSourceRows(const std::vector<int>& keys) { data_->appendSourceRows(keys); }
  void removeItem(int row);
  void clear() { data_->clear(); }

  // ---- columns ----
  int colWidth(int c) const;  // twips
  void setColWidth(int c, int twips) { data_->setColWidth(c, twips); }
  int colAlignment(int c) const { return data_->colAlignment(c); }
  void setColAlignment(int c, int a) { data_->setColAlignment(c, a); }
  int fixedAlignment(int c) const { return data_->fixedAlignment(c); }
  void setFixedAlignment(int c, int a) { data_->setFixedAlignment(c, a); }
  int colDataType(int c) const { return data_->colDataType(c); }
  void setColDataType(int c, int t) { data_->setColDataType(c, t); }
  QString colFormat(int c) const { return data_->colFormat(c); }
  void setColFormat(int c, const QString& f) { data_->setColFormat(c, f); }
  QString colComboList(int c) const { return data_->colComboList(c); }
  void setColComboList(int c, const QString& l) { data_->setColComboList(c, l); }
  bool colHidden(int c) const { return data_->colHidden(c); }
  void setColHidden(int c, bool h) { data_->setColHidden(c, h); }
  int colSort(int c) const { return data_->colSort(c); }
  void setColSort(int c, int order) { data_->setColSort(c, order); }
  // Moves a column from code (no event).
  void setColPosition(int c, int position) { data_->moveColumn(c, position); }
  int colWidthMin() const { return colWidthMin_; }
  int colWidthMax() const { return colWidthMax_; }
  void setColWidthMin(int twips);
  void setColWidthMax(int twips);
  int rowHeightMin() const { return rowHeightMin_; }
  void setRowHeightMin(int twips);
  void setExtendLastCol(bool on);
  void setAllowUserResizing(bool on);
  void setGridLines(bool on) { setShowGrid(on); }

  // ---- rows ----
  bool rowHidden(int r) const { return data_->rowHidden(r); }
  void setRowHidden(int r, bool h) { data_->setRowHidden(r, h); }
  QVariant rowData(int r) const { return data_->rowData(r); }
  void setRowData(int r, const QVariant& d) { data_->setRowData(r, d); }
  bool isSubtotal(int r) const { return data_->isSubtotal(r); }
  void setIsSubtotal(int r, bool on) { data_->setIsSubtotal(r, on); }
  int rowOutlineLevel(int r) const { return data_->rowOutlineLevel(r); }
  void setRowOutlineLevel(int r, int l) { data_->setRowOutlineLevel(r, l); }
  bool isCollapsed(int r) const { return data_->isCollapsed(r); }
  void setIsCollapsed(int r, bool c) { data_->setIsCollapsed(r, c); }
  // The column that draws the outline tree (-1 none).
  int outlineCol() const { return outlineCol_; }
  void setOutlineCol(int c);

  // ---- cell attributes ----
  void setCellBackColor(int r1, int c1, int r2, int c2, const QColor& color) { data_->setCellBackColor(r1, c1, r2, c2, color); }
  void setCellForeColor(int r1, int c1, int r2, int c2, const QColor& color) { data_->setCellForeColor(r1, c1, r2, c2, color); }
  QColor cellBackColor(int r, int c) const { return data_->cellBackColor(r, c); }
  QColor cellForeColor(int r, int c) const { return data_->cellForeColor(r, c); }
  void setCellPicture(int r, int c, const QPixmap& p, int alignment = flexAlignRightCenter) { data_->setCellPicture(r, c, p, alignment); }
  QVariant cellData(int r, int c) const { return data_->cellData(r, c); }
  void setCellData(int r, int c, const QVariant& d) { data_->setCellData(r, c, d); }
  // Picture drawn on every cell button of the grid.
  void setCellButtonPicture(const QPixmap& p);
  QColor backColor() const;
  void setBackColor(const QColor& c);
  void setForeColor(const QColor& c);
  QString tag() const { return tag_; }
  void setTag(const QString& t) { tag_ = t; }

  // ---- current cell and selection ----
  int row() const { return row_; }
  int col() const { return col_; }
  // Setting the current cell from code raises BeforeRowColChange and
  // AfterRowColChange when it changes. -1 means no current cell.
  void setRow(int r);
  void setCol(int c);
  void setRowCol(int r, int c);
  int rowSel() const { return rowSel_; }
  int colSel() const { return colSel_; }
  void setRowSel(int r);
  void setColSel(int c);
  void select(int row1, int col1, int row2 = -1, int col2 = -1);
  int selectionMode() const { return selectionMode_; }
  void setSelectionMode(int mode);
  int mouseRow() const { return mouseRow_; }
  int mouseCol() const { return mouseCol_; }
  void showCell(int r, int c);
  // Leading non-fixed columns kept in view while scrolling sideways; they
  // are selected and edited as any other cell.
  int frozenCols() const { return frozenCols_; }
  void setFrozenCols(int n);
  // The columns under the frozen overlay: [fixedCols, fixedCols + frozen).
  bool isFrozenCol(int c) const;
  QModelIndex indexAt(const QPoint& viewportPos) const override;
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  // ---- sorting and column moves ----
  // flexSortGenericAscending/Descending by the current column, or
  // flexSortUseColSort by each column's ColSort, over rows Row..RowSel and
  // columns Col..ColSel. Raises no event.
  void sort(int order);
  int explorerBar() const { return explorerBar_; }
  void setExplorerBar(int flags);

  // ---- editing ----
  int editable() const { return editable_; }
  void setEditable(int e) { editable_ = e; updateCellButton(false); }
  // Per-edit list: a non-empty one overrides the column's for the next edit.
  QString comboList() const { return comboList_; }
  void setComboList(const QString& l) { comboList_ = l; }
  // The list in force for a cell: the per-edit list, else the column's.
  QString effectiveComboList(int r, int c) const;
  // Opens the editor on the current cell from code (also when Editable is 0);
  // raises BeforeEdit, which may cancel. A check-box cell toggles instead.
  void editCell();
  bool isEditing() const;
  QString editText() const;
  void setEditText(const QString& t);
  int editSelStart() const;
  void setEditSelStart(int s);
  int editSelLength() const;
  void setEditSelLength(int n);
  // Ends an open edit: writes the editor's text (commit) or keeps the old one.
  // AfterEdit fires either way.
  void finishEditing(bool commit = true);

  // ---- drawing ----
  bool redraw() const { return redraw_; }
  void setRedraw(bool on);
  // Fits the widths of columns c1..c2 to their texts (header included),
  // within ColWidthMin/Max; only the first maxRows rows when maxRows > 0.
  void autoSize(int c1, int c2 = -1, int maxRows = 0);

  // Copies the design settings (counts, fixed, widths, types, alignments,
  // lists, editable, colours, font) of another grid: run-time copies.
  void cloneSettingsFrom(const FlexGrid& other);

  // For tests and the delegate: the cell button overlay shown on the current cell.
  QToolButton* cellButton() const { return cellButton_; }

 signals:
  void BeforeEdit(int row, int col, bool* cancel);
  void AfterEdit(int row, int col);
  void ChangeEdit();
  void BeforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool* cancel);
  void AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
  void BeforeMoveColumn(int col, int* position);
  void CellButtonClick(int row, int col);
  void KeyDownEdit(int row, int col, int* keyCode, int shift);
  void KeyPressEdit(int row, int col, int* keyAscii);
  void Click();
  void DblClick();
  void KeyDown(int* keyCode, int shift);
  void KeyPress(int* keyAscii);
  void MouseDown(int button, int shift, int x, int y);
  void GotFocus();
  void LostFocus();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

 private:
  friend class FlexGridDelegate;
  // the constructor's steps
  void setUpHeaders();
  void followData();
  void buildOverlays();
  bool isDataCell(int r, int c) const;
  bool isCheckCell(int r, int c) const;
  // A cell whose editor is a drop-down list.
  bool isListCell(int r, int c) const;
  // Moves the current cell with the events; false when cancelled.
  bool changeCurrent(int r, int c);
  void syncSelection();
  bool startEdit(const QString& typed, bool fromMouse);
  void toggleCheck();
  void updateCellButton(bool raiseBeforeEdit);
  void placeCellButton();
  void onCellButtonClicked();
  void editorCreated(QWidget* editor, int r, int c);
  void emitChangeEdit();
  void applyHeaders();
  void applyRowVisibility(int r);
  void applyAllRowVisibility();
  void applyColHidden(int c);
  void applyColWidth(int c);
  void applyRowHeight();
  void onHeaderSectionMoved(int logical, int oldVisual, int newVisual);
  void onHeaderSectionResized(int logical, int oldSize, int newSize);
  void headerMouse(QObject* header, QMouseEvent* e);
  void onFocusChanged(QWidget* old, QWidget* now);
  void setMouseCell(const QPoint& viewportPos);
  int nextVisibleRow(int from, int step) const;
  int nextVisibleCol(int from, int step) const;
  void moveBy(int dRow, int dCol);
  void updateFrozen();
  int frozenWidth() const;

  FlexGridData* data_;
  FlexGridDelegate* delegate_;
  int row_ = -1, col_ = -1;
  int rowSel_ = -1, colSel_ = -1;
  int mouseRow_ = -1, mouseCol_ = -1;
  int editable_ = flexEDNone;
  int selectionMode_ = flexSelectionFree;
  int explorerBar_ = flexExNone;
  int outlineCol_ = -1;
  int frozenCols_ = 0;
  int colWidthMin_ = 0, colWidthMax_ = 0;
  int rowHeightMin_ = 0;
  bool redraw_ = true;
  bool inMoveRevert_ = false;
  bool inWidthSync_ = false;
  bool pressWasOnCurrent_ = false;
  bool pressed_ = false;
  bool listOnRelease_ = false;  // the press chose a cell whose list opens at the release
  bool hasFocusInside_ = false;
  QString comboList_;
  QString tag_;
  QPointer<QWidget> editor_;
  int editRow_ = -1, editCol_ = -1;
  QToolButton* cellButton_ = nullptr;
  QTableView* frozenView_ = nullptr;      // child of the viewport
  QHeaderView* frozenHeader_ = nullptr;   // child of the column header's viewport
  QPixmap cellButtonPicture_;
  int sortCol_ = -1;
  int sortOrder_ = flexSortNone;
};

// Suspends drawing for a fill and resumes it on every way out.
class RedrawGuard {
 public:
  explicit RedrawGuard(FlexGrid* grid) : grid_(grid), was_(grid->redraw()) { grid_->setRedraw(false); }
  ~RedrawGuard() { grid_->setRedraw(was_); }
  RedrawGuard(const RedrawGuard&) = delete;
  RedrawGuard& operator=(const RedrawGuard&) = delete;

 private:
  FlexGrid* grid_;
  bool was_;
};

}  // namespace tarvik::ui
