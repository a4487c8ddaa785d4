/*
 * Stores the texts, colours, pictures, row flags and column settings of a grid and serves them to
 * Qt views as a flat table model. A row either holds its own cell texts or carries a non-negative
 * key, with which cellText reads them from source_ on demand. Visible cell changes go through
 * cellChanged, which can hold its signals back during a bulk fill. Methods that insert, remove or
 * sort rows, or alter the outline, end with recomputeCollapse, which works out the rows folded
 * away. Changes to the shape or order of rows_ sit between Qt's paired before and after signals,
 * and that order must be kept.
 */
#include "platform/ui/flexgrid_data.h"

#include <QStringList>
#include <algorithm>

#include "platform/ui/platform_error.h"
#include "platform/ui/vb_types.h"

namespace tarvik::ui {

FlexGridData::FlexGridData(QObject* parent) : QAbstractTableModel(parent) {}
FlexGridData::~FlexGridData() = default;

// Valid rows are 0 to rows() - 1, so an empty grid rejects every row. The name passed in what only
// labels the exception text.
void FlexGridData::checkRow(int row, const char* what) const {
  if (row < 0 || row >= rows())
    throw PlatformError(QStringLiteral("%1: row %2 out of range (rows %3)").arg(what).arg(row).arg(rows()));
}
void FlexGridData::checkCol(int col, const char* what) const {
  if (col < 0 || col >= cols_)
    throw PlatformError(QStringLiteral("%1: column %2 out of range (cols %3)").arg(what).arg(col).arg(cols_));
}
void FlexGridData::checkCell(int row, int col, const char* what) const {
  checkRow(row, what);
  checkCol(col, what);
}

FlexGridData::Row FlexGridData::makeRow() const {
  Row r;
  r.cells.resize(size_t(cols_));
  return r;
}

// Does no range check itself, so callers must pass a valid cell. A row with a key has no cells to
// index, which is why the key is tested first; with no source set, such a row reads as empty text.
QString FlexGridData::cellText(int row, int col) const {
  const Row& r = rows_[size_t(row)];
  if (r.key < 0) return r.cells[size_t(col)].text;
  return source_ ? source_->text(r.key, colInfo_[size_t(col)].sourceCol) : QString();
}

// Turns a source row into one that owns its texts. All columns are read at once, because after the
// key becomes -1 cellText looks only at the row's own cells. The key is saved first, since the
// lookups below still need it. Without a source the cells stay empty, which matches what cellText
// returned before.
void FlexGridData::holdTexts(Row& r) const {
  const int key = r.key;
  r.key = -1;
  r.cells.resize(size_t(cols_));
  if (!source_) return;
  for (int c = 0; c < cols_; ++c) r.cells[size_t(c)].text = source_->text(key, colInfo_[size_t(c)].sourceCol);
}

// Negative counts are treated as 0, and an unchanged count returns without any signal. New rows
// own empty cells, and a shrink drops rows from the end.
void FlexGridData::setRows(int n) {
  n = std::max(0, n);
  const int old = rows();
  if (n == old) return;
  if (n > old) {
    beginInsertRows({}, old, n - 1);
    // Geometric growth: a grid filled row by row stays linear.
    if (size_t(n) > rows_.capacity()) rows_.reserve(std::max(size_t(n), rows_.capacity() * 2));
    for (int i = old; i < n; ++i) rows_.push_back(makeRow());
    endInsertRows();
  } else {
    beginRemoveRows({}, n, old - 1);
    // Memory is given back only above a capacity of 1024 and when less than a quarter stays in
    // use: at capacity 4096, shrinking to 1000 rows releases it, while shrinking to 1024 keeps it.
    rows_.resize(size_t(n));
    // A large result dropped for a small one gives its memory back.
    if (rows_.capacity() > 1024 && size_t(n) < rows_.capacity() / 4) rows_.shrink_to_fit();
    endRemoveRows();
  }
  // Keeps fixedRows_ from exceeding the row count, which the loops and index ranges built on it
  // rely on.
  if (fixedRows_ > n) fixedRows_ = n;
  recomputeCollapse();
}

void FlexGridData::setCols(int n) {
  n = std::max(0, n);
  const int old = cols_;
  if (n == old) return;
  if (n > old) beginInsertColumns({}, old, n - 1);
  else beginRemoveColumns({}, n, old - 1);
  cols_ = n;
  colInfo_.resize(size_t(n));
  // A new column reads the source column of the same number. moveColumn later carries this value
  // along with the column, so position and source column can differ.
  for (int c = old; c < n; ++c) colInfo_[size_t(c)].sourceCol = c;
  // Source rows are passed over because they hold no cells; holdTexts sizes them if they ever need
  // some.
  for (Row& r : rows_)
    if (r.key < 0) r.cells.resize(size_t(n));
  if (n > old) endInsertColumns();
  else endRemoveColumns();
  if (fixedCols_ > n) fixedCols_ = n;
}

// Out-of-range counts throw here, whereas setRows clamps. The whole grid is reported as changed
// because the fixed state and the default alignment of cells depend on this count.
void FlexGridData::setFixedRows(int n) {
  if (n < 0 || n > rows()) throw PlatformError(QStringLiteral("FixedRows %1 out of range").arg(n));
  fixedRows_ = n;
  if (rows() && cols_) emit dataChanged(index(0, 0), index(rows() - 1, cols_ - 1));
  if (cols_) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

void FlexGridData::setFixedCols(int n) {
  if (n < 0 || n > cols_) throw PlatformError(QStringLiteral("FixedCols %1 out of range").arg(n));
  fixedCols_ = n;
  if (rows() && cols_) emit dataChanged(index(0, 0), index(rows() - 1, cols_ - 1));
  if (rows()) emit headerDataChanged(Qt::Vertical, 0, rows() - 1);
}

// Expects row1 <= row2 and col1 <= col2; callers with free corners swap them first. Row 0 and
// column 0 also feed the headers when they are fixed, so a change there needs a header signal as
// well.
void FlexGridData::cellChanged(int row1, int col1, int row2, int col2) {
  if (suspendNotify_) {
    pendingChange_ = true;
    return;
  }
  emit dataChanged(index(row1, col1), index(row2, col2));
  if (row1 == 0 && fixedRows_ > 0) emit headerDataChanged(Qt::Horizontal, col1, col2);
  if (col1 == 0 && fixedCols_ > 0) emit headerDataChanged(Qt::Vertical, row1, row2);
}

void FlexGridData::setNotifySuspended(bool suspended) {
  suspendNotify_ = suspended;
  // However many changes came in while suspended, listeners get one signal spanning the grid.
  // Without a pending change nothing is emitted.
  if (!suspended && pendingChange_) {
    pendingChange_ = false;
    if (rows() && cols_) emit dataChanged(index(0, 0), index(rows() - 1, cols_ - 1));
  }
}

QString FlexGridData::textMatrix(int row, int col) const {
  checkCell(row, col, "TextMatrix");
  return cellText(row, col);
}

void FlexGridData::setTextMatrix(int row, int col, const QString& text) {
  checkCell(row, col, "TextMatrix");
  // Writing the same text again ends here: no signal goes out and the cell is not touched.
  if (cellText(row, col) == text) return;
  cellRef(row, col).text = text;
  cellChanged(row, col, row, col);
}

double FlexGridData::valueMatrix(int row, int col) const { return leadingNumber(textMatrix(row, col)); }

QColor FlexGridData::cellBackColor(int row, int col) const {
  checkCell(row, col, "CellBackColor");
  const CellExtra* e = extraAt(row, col);
  return e ? e->back : QColor();
}
QColor FlexGridData::cellForeColor(int row, int col) const {
  checkCell(row, col, "CellForeColor");
  const CellExtra* e = extraAt(row, col);
  return e ? e->fore : QColor();
}

// The two corners may come in any order. Rows and columns are swapped independently, so corners
// (5,1) and (2,3) cover rows 2 to 5 and columns 1 to 3. Both corners are checked before the first
// cell is written, so a bad range changes nothing.
void FlexGridData::setCellBackColor(int row1, int col1, int row2, int col2, const QColor& color) {
  checkCell(row1, col1, "CellBackColor");
  checkCell(row2, col2, "CellBackColor");
  if (row1 > row2) std::swap(row1, row2);
  if (col1 > col2) std::swap(col1, col2);
  for (int r = row1; r <= row2; ++r)
    for (int c = col1; c <= col2; ++c) cellRef(r, c).ext().back = color;
  cellChanged(row1, col1, row2, col2);
}

void FlexGridData::setCellForeColor(int row1, int col1, int row2, int col2, const QColor& color) {
  checkCell(row1, col1, "CellForeColor");
  checkCell(row2, col2, "CellForeColor");
  if (row1 > row2) std::swap(row1, row2);
  if (col1 > col2) std::swap(col1, col2);
  for (int r = row1; r <= row2; ++r)
    for (int c = col1; c <= col2; ++c) cellRef(r, c).ext().fore = color;
  cellChanged(row1, col1, row2, col2);
}

QPixmap FlexGridData::cellPicture(int row, int col) const {
  checkCell(row, col, "CellPicture");
  const CellExtra* e = extraAt(row, col);
  return e ? e->picture : QPixmap();
}
int FlexGridData::cellPictureAlignment(int row, int col) const {
  checkCell(row, col, "CellPictureAlignment");
  const CellExtra* e = extraAt(row, col);
  return e ? e->pictureAlign : int(flexAlignRightCenter);
}
void FlexGridData::setCellPicture(int row, int col, const QPixmap& picture, int alignment) {
  checkCell(row, col, "CellPicture");
  CellExtra& e = cellRef(row, col).ext();
  e.picture = picture;
  e.pictureAlign = alignment;
  cellChanged(row, col, row, col);
}

QVariant FlexGridData::cellData(int row, int col) const {
  checkCell(row, col, "Cell data");
  const CellExtra* e = extraAt(row, col);
  return e ? e->data : QVariant();
}
void FlexGridData::setCellData(int row, int col, const QVariant& data) {
  checkCell(row, col, "Cell data");
  // Emits no change signal, unlike the setters for text, colour, picture and alignment.
  cellRef(row, col).ext().data = data;
}

int FlexGridData::cellAlignment(int row, int col) const {
  checkCell(row, col, "CellAlignment");
  const CellExtra* e = extraAt(row, col);
  // -1 means the cell has no alignment of its own, and data() then falls back to the column
  // settings.
  return e ? e->alignment : -1;
}
void FlexGridData::setCellAlignment(int row, int col, int alignment) {
  checkCell(row, col, "CellAlignment");
  cellRef(row, col).ext().alignment = alignment;
  cellChanged(row, col, row, col);
}

int FlexGridData::colDataType(int col) const { checkCol(col, "ColDataType"); return colInfo_[size_t(col)].type; }
void FlexGridData::setColDataType(int col, int type) {
  checkCol(col, "ColDataType");
  colInfo_[size_t(col)].type = type;
  if (rows()) cellChanged(0, col, rows() - 1, col);
}
int FlexGridData::colAlignment(int col) const { checkCol(col, "ColAlignment"); return colInfo_[size_t(col)].alignment; }
void FlexGridData::setColAlignment(int col, int alignment) {
  checkCol(col, "ColAlignment");
  colInfo_[size_t(col)].alignment = alignment;
  if (rows()) cellChanged(0, col, rows() - 1, col);
}
int FlexGridData::fixedAlignment(int col) const { checkCol(col, "FixedAlignment"); return colInfo_[size_t(col)].fixedAlignment; }
void FlexGridData::setFixedAlignment(int col, int alignment) {
  checkCol(col, "FixedAlignment");
  colInfo_[size_t(col)].fixedAlignment = alignment;
  // Only the fixed rows use this alignment, so only they are reported as changed.
  if (fixedRows_) cellChanged(0, col, fixedRows_ - 1, col);
}
QString FlexGridData::colFormat(int col) const { checkCol(col, "ColFormat"); return colInfo_[size_t(col)].format; }
void FlexGridData::setColFormat(int col, const QString& format) {
  checkCol(col, "ColFormat");
  colInfo_[size_t(col)].format = format;
  if (rows()) cellChanged(0, col, rows() - 1, col);
}
QString FlexGridData::colComboList(int col) const { checkCol(col, "ColComboList"); return colInfo_[size_t(col)].comboList; }
void FlexGridData::setColComboList(int col, const QString& list) {
  checkCol(col, "ColComboList");
  colInfo_[size_t(col)].comboList = list;
}
bool FlexGridData::colHidden(int col) const { checkCol(col, "ColHidden"); return colInfo_[size_t(col)].hidden; }
void FlexGridData::setColHidden(int col, bool hidden) {
  checkCol(col, "ColHidden");
  // An unchanged state returns without a signal; setColWidth below emits its signal even for an
  // equal width.
  if (colInfo_[size_t(col)].hidden == hidden) return;
  colInfo_[size_t(col)].hidden = hidden;
  emit colHiddenChanged(col);
}
int FlexGridData::colWidth(int col) const { checkCol(col, "ColWidth"); return colInfo_[size_t(col)].width; }
void FlexGridData::setColWidth(int col, int twips) {
  checkCol(col, "ColWidth");
  colInfo_[size_t(col)].width = twips;
  emit colWidthChanged(col);
}
int FlexGridData::colSort(int col) const { checkCol(col, "ColSort"); return colInfo_[size_t(col)].sort; }
void FlexGridData::setColSort(int col, int order) { checkCol(col, "ColSort"); colInfo_[size_t(col)].sort = order; }
QVariant FlexGridData::colData(int col) const { checkCol(col, "ColData"); return colInfo_[size_t(col)].data; }
void FlexGridData::setColData(int col, const QVariant& data) { checkCol(col, "ColData"); colInfo_[size_t(col)].data = data; }

bool FlexGridData::rowHidden(int row) const { checkRow(row, "RowHidden"); return rows_[size_t(row)].hidden; }
void FlexGridData::setRowHidden(int row, bool hidden) {
  checkRow(row, "RowHidden");
  Row& r = rows_[size_t(row)];
  if (r.hidden == hidden) return;
  r.hidden = hidden;
  emit rowVisibilityChanged(row);
}
QVariant FlexGridData::rowData(int row) const {
  checkRow(row, "RowData");
  const Row& r = rows_[size_t(row)];
  return r.data ? *r.data : QVariant();
}
void FlexGridData::setRowData(int row, const QVariant& data) {
  checkRow(row, "RowData");
  // The value is allocated only when set, so a row without data costs just a null pointer and
  // reads back as an invalid QVariant.
  rows_[size_t(row)].data = std::make_unique<QVariant>(data);
}

bool FlexGridData::isSubtotal(int row) const { checkRow(row, "IsSubtotal"); return rows_[size_t(row)].subtotal; }
void FlexGridData::setIsSubtotal(int row, bool on) {
  checkRow(row, "IsSubtotal");
  rows_[size_t(row)].subtotal = on;
  // Switches on the outline work that recomputeCollapse skips for plain grids. Turning a subtotal
  // off leaves the flag set, so the recompute still runs and can bring back rows that were folded
  // away.
  if (on) hasOutline_ = true;
  recomputeCollapse();
  if (cols_) cellChanged(row, 0, row, cols_ - 1);
}
int FlexGridData::rowOutlineLevel(int row) const { checkRow(row, "RowOutlineLevel"); return rows_[size_t(row)].level; }
void FlexGridData::setRowOutlineLevel(int row, int level) {
  checkRow(row, "RowOutlineLevel");
  // Levels below 0 become 0, because recomputeCollapse uses -1 to mean that no collapsed node is
  // in force.
  rows_[size_t(row)].level = std::max(0, level);
  recomputeCollapse();
  if (cols_) cellChanged(row, 0, row, cols_ - 1);
}
bool FlexGridData::isCollapsed(int row) const { checkRow(row, "IsCollapsed"); return rows_[size_t(row)].collapsed; }
void FlexGridData::setIsCollapsed(int row, bool collapsed) {
  checkRow(row, "IsCollapsed");
  if (rows_[size_t(row)].collapsed == collapsed) return;
  rows_[size_t(row)].collapsed = collapsed;
  recomputeCollapse();
  if (cols_) cellChanged(row, 0, row, cols_ - 1);
}

bool FlexGridData::hasOutlineChildren(int row) const {
  checkRow(row, "IsSubtotal");
  const Row& r = rows_[size_t(row)];
  if (!r.subtotal) return false;
  // Looking at the next row is enough, since children follow their node directly. A level 1 node
  // followed by a level 2 node has children; followed by a plain row or another level 1 node it
  // has none.
  const size_t next = size_t(row) + 1;
  return next < rows_.size() && rows_[next].subtotal && rows_[next].level > r.level;
}

bool FlexGridData::rowIsHiddenInView(int row) const {
  checkRow(row, "RowHidden");
  const Row& r = rows_[size_t(row)];
  // Two separate reasons hide a row: hidden is set by the caller, collapsedAway by the outline.
  // Expanding a node therefore does not reveal a row the caller hid.
  return r.hidden || r.collapsedAway;
}

// A collapsed node hides the node rows after it with a deeper level, up to
// the next row of its own level or above.
void FlexGridData::recomputeCollapse() {
  if (!hasOutline_) return;  // plain grids pay nothing per row insert
  bool changed = false;
  int hideDeeperThan = -1;  // level of the collapsed node in force, -1 none
  for (size_t i = size_t(fixedRows_); i < rows_.size(); ++i) {
    Row& r = rows_[i];
    bool away = false;
    if (hideDeeperThan >= 0) {
      // A row that is not a subtotal also ends the fold, whatever its level. With levels 0
      // (collapsed), 1, 2, 0, the two middle rows go away and the last one resets the marker and
      // stays.
      if (r.subtotal && r.level > hideDeeperThan) away = true;
      else hideDeeperThan = -1;
    }
    // A collapsed node that is itself folded away must not replace the outer level. With levels 1
    // (collapsed), 2 (collapsed), 3, 2, the marker stays 1 and the last row is hidden too; had it
    // become 2, that row would reappear.
    if (!away && r.subtotal && r.collapsed) hideDeeperThan = r.level;
    if (r.collapsedAway != away) {
      r.collapsedAway = away;
      changed = true;
    }
  }
  // Fixed rows are never folded away. This clears a mark left on a row that was folded before it
  // became fixed.
  for (size_t i = 0; i < size_t(fixedRows_) && i < rows_.size(); ++i) {
    if (rows_[i].collapsedAway) { rows_[i].collapsedAway = false; changed = true; }
  }
  if (changed) emit visibilityReset();
}

// A negative row appends, and row equal to rows() does the same; anything larger throws before the
// insert begins.
void FlexGridData::addItem(const QString& tabbedText, int row) {
  if (row < 0) row = rows();
  if (row > rows()) throw PlatformError(QStringLiteral("AddItem: row %1 out of range").arg(row));
  beginInsertRows({}, row, row);
  Row r = makeRow();
  if (!tabbedText.isEmpty()) {
    // Surplus parts are dropped and missing ones leave empty cells: three tabbed texts in a
    // two-column grid fill both columns and lose the third.
    const QStringList parts = tabbedText.split('\t');
    for (int c = 0; c < cols_ && c < parts.size(); ++c) r.cells[size_t(c)].text = parts[c];
  }
  rows_.insert(rows_.begin() + row, std::move(r));
  endInsertRows();  // views shift the hidden state of the rows below themselves
  recomputeCollapse();
}

// Takes the strings out of the caller's lists and leaves the vector empty. The whole block is one
// insert for the views, and the outline is recomputed once rather than per row.
void FlexGridData::appendRows(std::vector<QStringList>&& texts) {
  if (texts.empty()) return;
  const int old = rows();
  const size_t n = rows_.size() + texts.size();
  beginInsertRows({}, old, old + int(texts.size()) - 1);
  if (n > rows_.capacity()) rows_.reserve(std::max(n, rows_.capacity() * 2));
  for (QStringList& list : texts) {
    Row r = makeRow();
    const size_t m = std::min(size_t(cols_), size_t(list.size()));
    for (size_t c = 0; c < m; ++c) r.cells[c].text = std::move(list[qsizetype(c)]);
    rows_.push_back(std::move(r));
  }
  texts.clear();
  endInsertRows();
  recomputeCollapse();
}

void FlexGridData::setSource(const FlexGridSource* source) {
  // The pointer is kept and used at each later read, so the source must stay alive while rows with
  // keys depend on it. Existing source rows read from the new source at once, with their old keys.
  source_ = source;
  if (rows() && cols_) cellChanged(0, 0, rows() - 1, cols_ - 1);
}

void FlexGridData::appendSourceRows(const std::vector<int>& keys) {
  if (keys.empty()) return;
  const int old = rows();
  const size_t n = rows_.size() + keys.size();
  beginInsertRows({}, old, old + int(keys.size()) - 1);
  if (n > rows_.capacity()) rows_.reserve(std::max(n, rows_.capacity() * 2));
  for (int key : keys) {
    Row r;
    // A negative key would mark the row as owning its texts, although no cells are made here, so
    // keys are clamped: -5 becomes 0.
    r.key = std::max(0, key);
    rows_.push_back(std::move(r));
  }
  endInsertRows();
  recomputeCollapse();
}

void FlexGridData::removeItem(int row) {
  checkRow(row, "RemoveItem");
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
  if (fixedRows_ > rows()) fixedRows_ = rows();
  recomputeCollapse();
}

// Empties texts and cell attributes but keeps the row and column counts, column settings and row
// flags. Source rows lose their key and get empty cells of their own; otherwise their texts would
// still come from the source.
void FlexGridData::clear() {
  for (Row& r : rows_) {
    if (r.key >= 0) {
      r.key = -1;
      r.cells.resize(size_t(cols_));
    }
    for (Cell& c : r.cells) {
      c.text.clear();
      c.extra.reset();
    }
  }
  if (rows() && cols_) cellChanged(0, 0, rows() - 1, cols_ - 1);
}

void FlexGridData::moveColumn(int from, int to) {
  checkCol(from, "ColPosition");
  checkCol(to, "ColPosition");
  if (from == to) return;
  emit layoutAboutToBeChanged();
  // The target is the column's final position, because the insert happens after the erase. Moving
  // 0 to 2 in A, B, C, D gives B, C, D and then B, C, A, D.
  auto move = [&](auto& vec) {
    auto item = std::move(vec[size_t(from)]);
    vec.erase(vec.begin() + from);
    vec.insert(vec.begin() + to, std::move(item));
  };
  move(colInfo_);
  for (Row& r : rows_)
    if (r.key < 0) move(r.cells);
  emit layoutChanged();
  // Hidden flags and widths moved with their columns, so state that a listener keeps by column
  // number has to be applied again.
  emit visibilityReset();
}

namespace {
// A cell text of a sort, with its number when it is one.
struct SortText {
  // Parsing happens once per text, ahead of the sort, so comparisons do not repeat it. The text is
  // moved in last because the number is read from it first.
  QString text;
  bool numeric = false;
  double number = 0;
  static SortText of(QString t) {
    SortText s;
    s.numeric = isNumericText(t);
    if (s.numeric) s.number = t.trimmed().toDouble();
    s.text = std::move(t);
    return s;
  }
};
int compareGeneric(const SortText& a, const SortText& b) {
  // Two numbers compare by value, so 9 comes before 10, where a text comparison would put 10
  // first.
  if (a.numeric && b.numeric) return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
  return QString::compare(a.text, b.text, Qt::CaseInsensitive);
}
}  // namespace

void FlexGridData::sortRows(int row1, int row2, const std::vector<SortKey>& keys) {
  if (row1 > row2) std::swap(row1, row2);
  // All range checks come before the first layout signal, so a bad row or column throws with no
  // signal left unpaired.
  checkRow(row1, "Sort");
  checkRow(row2, "Sort");
  for (const SortKey& k : keys) checkCol(k.col, "Sort");
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Read after the signal above, because views may create persistent indexes in response to it.
  const QModelIndexList before = persistentIndexList();
  const size_t count = size_t(row2 - row1 + 1);
  // Each sorted column's texts are read once (a row may read them from the
  // source), with whether they are numbers.
  std::vector<const SortKey*> used;
  // Keys with any other order value are ignored. If none remain, the rows keep their order.
  for (const SortKey& k : keys)
    if (k.order == flexSortGenericAscending || k.order == flexSortGenericDescending) used.push_back(&k);
  std::vector<std::vector<SortText>> texts(used.size());
  for (size_t u = 0; u < used.size(); ++u) {
    texts[u].reserve(count);
    for (size_t i = 0; i < count; ++i) texts[u].push_back(SortText::of(cellText(row1 + int(i), used[u]->col)));
  }
  std::vector<int> order(count);
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    for (size_t u = 0; u < used.size(); ++u) {
      const int c = compareGeneric(texts[u][size_t(a)], texts[u][size_t(b)]);
      // Descending reverses the comparison, not the result, so rows with equal keys keep their
      // relative order in both directions.
      if (c != 0) return used[u]->order == flexSortGenericAscending ? c < 0 : c > 0;
    }
    return false;
  });
  // Positions become absolute row numbers. For rows 2 to 4 holding b, c, a, ascending order is 2,
  // 0, 1 and becomes 4, 2, 3; newPos then sends old row 2 to 3, row 3 to 4 and row 4 to 2.
  for (int& i : order) i += row1;
  std::vector<Row> sorted;
  sorted.reserve(order.size());
  std::vector<int> newPos(size_t(row2 - row1 + 1));
  for (size_t i = 0; i < order.size(); ++i) {
    sorted.push_back(std::move(rows_[size_t(order[i])]));
    newPos[size_t(order[i] - row1)] = row1 + int(i);
  }
  // Rows go back only after all of them have been moved out, as writing in place would overwrite
  // rows not yet taken. Whole rows move, with their flags, data and keys.
  for (size_t i = 0; i < sorted.size(); ++i) rows_[size_t(row1) + i] = std::move(sorted[i]);
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& idx : before) {
    const int r = idx.row();
    // Indexes inside the range follow their row to its new place, so a selection stays on the same
    // content; those outside keep theirs.
    after.push_back(r >= row1 && r <= row2 ? index(newPos[size_t(r - row1)], idx.column()) : idx);
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  recomputeCollapse();
  // Emitted even if the outline did not change, since hidden flags moved with their rows.
  emit visibilityReset();
}

// Takes over the counts and texts only. Texts are read through cellText, so source rows arrive as
// plain rows that need no source. Column settings already here stay, and the fixed counts are cut
// down to fit.
void FlexGridData::copyFrom(const FlexGridData& other) {
  beginResetModel();
  cols_ = other.cols_;
  colInfo_.resize(size_t(cols_));
  rows_.clear();
  rows_.reserve(other.rows_.size());
  for (int row = 0; row < other.rows(); ++row) {
    Row r = makeRow();
    for (int c = 0; c < cols_; ++c) r.cells[size_t(c)].text = other.cellText(row, c);
    rows_.push_back(std::move(r));
  }
  fixedRows_ = std::min(fixedRows_, rows());
  fixedCols_ = std::min(fixedCols_, cols_);
  endResetModel();
  emit visibilityReset();
}

// Qt asks for children by passing a valid parent; a table has none, so the answer must be 0.
int FlexGridData::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows(); }
int FlexGridData::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant FlexGridData::data(const QModelIndex& index, int role) const {
  // A stale or foreign position gives an empty value here, where the direct accessors would throw.
  if (!index.isValid() || index.row() >= rows() || index.column() >= cols_) return {};
  const int row = index.row(), col = index.column();
  const CellExtra* extra = extraAt(row, col);
  const Col& ci = colInfo_[size_t(col)];
  const bool fixed = row < fixedRows_ || col < fixedCols_;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return cellText(row, col);
    case Qt::TextAlignmentRole: {
      // The cell's own alignment wins, then the fixed alignment in fixed rows, then the column's.
      // If that comes out as general, a number goes right and other text left, but fixed cells go
      // left even when numeric: 12 is right-aligned in a body cell and left-aligned in a header.
      int a = extra && extra->alignment >= 0 ? extra->alignment : -1;
      if (a < 0 && row < fixedRows_ && ci.fixedAlignment >= 0) a = ci.fixedAlignment;
      if (a < 0) a = ci.alignment;
      if (a == flexAlignGeneral) a = !fixed && isNumericText(cellText(row, col)) ? flexAlignRightCenter : flexAlignLeftCenter;
      if (a == flexAlignCenterCenter) return int(Qt::AlignCenter);
      if (a == flexAlignRightCenter) return int(Qt::AlignRight | Qt::AlignVCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
      // An invalid colour means none was set, so the view falls back to its own; storing QColor()
      // thus removes a cell's colour.
      if (extra && extra->back.isValid()) return extra->back;
      return {};
    case Qt::ForegroundRole:
      if (extra && extra->fore.isValid()) return extra->fore;
      return {};
    case Qt::DecorationRole:
      if (extra && !extra->picture.isNull()) return extra->picture;
      return {};
    case CellDataRole:
      return extra ? extra->data : QVariant();
    case IsFixedRole:
      return fixed;
    case ColTypeRole:
      return ci.type;
    case OutlineLevelRole:
      return rows_[size_t(row)].level;
    case PictureAlignmentRole:
      return extra ? extra->pictureAlign : int(flexAlignRightCenter);
    default:
      return {};
  }
}

bool FlexGridData::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  // setTextMatrix does the change signalling, so none is needed here. True is returned even when
  // the text was already the same.
  setTextMatrix(index.row(), index.column(), value.toString());
  return true;
}

namespace {
QString printable(const QString& text) {
  QString out;
  out.reserve(text.size());
  // Drops control characters, including tabs and line breaks, without putting a space in their
  // place: A, tab, B becomes AB.
  for (QChar ch : text)
    if (ch.unicode() >= 32) out += ch;
  return out;
}
QVariant alignmentValue(int a, bool numeric) {
  if (a == flexAlignGeneral) a = numeric ? flexAlignRightCenter : flexAlignLeftCenter;
  if (a == flexAlignCenterCenter) return int(Qt::AlignCenter);
  if (a == flexAlignRightCenter) return int(Qt::AlignRight | Qt::AlignVCenter);
  return int(Qt::AlignLeft | Qt::AlignVCenter);
}
}  // namespace

QVariant FlexGridData::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    // The column header exists only through a fixed row 0; with no fixed rows the header gets no
    // values from here.
    if (fixedRows_ < 1 || section < 0 || section >= cols_ || rows_.empty()) return {};
    const CellExtra* extra = extraAt(0, section);
    if (role == Qt::DisplayRole) return printable(cellText(0, section));
    if (role == Qt::TextAlignmentRole) {
      const Col& ci = colInfo_[size_t(section)];
      int a = extra && extra->alignment >= 0 ? extra->alignment : ci.fixedAlignment;
      if (a < 0) a = ci.alignment;
      return alignmentValue(a, false);
    }
    if (role == Qt::ForegroundRole && extra && extra->fore.isValid()) return extra->fore;
    return {};
  }
  if (fixedCols_ < 1 || section < 0 || section >= rows() || cols_ == 0) return {};
  if (role == Qt::DisplayRole) return printable(cellText(section, 0));
  // The row header follows the alignment of column 0 as a whole; alignments set on single cells
  // are not consulted.
  if (role == Qt::TextAlignmentRole) return alignmentValue(colInfo_[0].alignment, false);
  return {};
}

Qt::ItemFlags FlexGridData::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Fixed cells get the same flags as the rest, so a view that must keep them from being edited
  // has to ask for IsFixedRole.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

}  // namespace tarvik::ui
