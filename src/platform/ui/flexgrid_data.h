#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace tarvik::ui {

// Column data types that steer sorting, alignment and the check box.
enum FlexDataType : int {
  flexDTEmpty = 0,
  flexDTDouble = 5,
  flexDTDate = 7,
  flexDTString = 8,
  flexDTBoolean = 11,  // a check box per data row
};

// Alignments: left, centre, right (all vertically centred); general puts
// numbers right and the rest left.
enum FlexAlignment : int {
  flexAlignLeftCenter = 1,
  flexAlignCenterCenter = 4,
  flexAlignRightCenter = 7,
  flexAlignGeneral = 9,
};

enum FlexSortOrder : int {
  flexSortNone = 0,
  flexSortGenericAscending = 1,
  flexSortGenericDescending = 2,
  flexSortUseColSort = 10,
};

// Texts a grid shows without holding them (a large result kept elsewhere):
// a row appended by key reads its cells here, by its key and the column's
// place when the column was made, until a cell of the row is set; from then
// on the row holds its own texts. An unknown key reads as empty cells.
class FlexGridSource {
 public:
  virtual ~FlexGridSource() = default;
  virtual QString text(int key, int col) const = 0;
};

// The cell store of a grid, also used alone as the hidden twin of a grid.
// Rows and columns count from 0 and include the fixed ones. Setting cells
// raises no grid event; it only notifies attached views.
class FlexGridData : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Roles beyond Qt's, read by the view and its delegate.
  enum Role {
    CellDataRole = Qt::UserRole + 1,  // the free value per cell (Cell data)
    IsFixedRole,
    ColTypeRole,
    OutlineLevelRole,
    PictureAlignmentRole,
  };

  explicit FlexGridData(QObject* parent = nullptr);
  ~FlexGridData() override;

  // Counts (fixed rows and columns included). Growing appends empty rows or
  // columns; shrinking drops from the end.
  int rows() const { return int(rows_.size()); }
  int cols() const { return cols_; }
  void setRows(int n);
  void setCols(int n);
  int fixedRows() const { return fixedRows_; }
  int fixedCols() const { return fixedCols_; }
  void setFixedRows(int n);
  void setFixedCols(int n);

  QString textMatrix(int row, int col) const;
  void setTextMatrix(int row, int col, const QString& text);
  // The leading number of the cell text (the value of check-box cells).
  double valueMatrix(int row, int col) const;

  // Cell attributes; a default (invalid) colour means the grid's colour.
  QColor cellBackColor(int row, int col) const;
  QColor cellForeColor(int row, int col) const;
  void setCellBackColor(int row1, int col1, int row2, int col2, const QColor& c);
  void setCellForeColor(int row1, int col1, int row2, int col2, const QColor& c);
  QPixmap cellPicture(int row, int col) const;
  int cellPictureAlignment(int row, int col) const;
  void setCellPicture(int row, int col, const QPixmap& picture, int alignment = flexAlignRightCenter);
  QVariant cellData(int row, int col) const;
  void setCellData(int row, int col, const QVariant& data);
  int cellAlignment(int row, int col) const;  // -1 when the column's applies
  void setCellAlignment(int row, int col, int alignment);

  // Columns.
  int colDataType(int col) const;
  void setColDataType(int col, int type);
  int colAlignment(int col) const;
  void setColAlignment(int col, int alignment);
  int fixedAlignment(int col) const;  // alignment of the fixed cells, -1 = column's
  void setFixedAlignment(int col, int alignment);
  QString colFormat(int col) const;
  void setColFormat(int col, const QString& format);
  QString colComboList(int col) const;
  void setColComboList(int col, const QString& list);
  bool colHidden(int col) const;
  void setColHidden(int col, bool hidden);
  int colWidth(int col) const;  // twips; -1 = default
  void setColWidth(int col, int twips);
  int colSort(int col) const;
  void setColSort(int col, int order);
  QVariant colData(int col) const;
  void setColData(int col, const QVariant& data);

  // Rows. Hidden rows stay in the store and are counted.
  bool rowHidden(int row) const;
  void setRowHidden(int row, bool hidden);
  QVariant rowData(int row) const;
  void setRowData(int row, const QVariant& data);

  // Outline: a node row has a level; collapsing hides the rows below it of a
  // deeper level. Collapse hiding is kept apart from RowHidden.
  bool isSubtotal(int row) const;
  void setIsSubtotal(int row, bool on);
  int rowOutlineLevel(int row) const;
  void setRowOutlineLevel(int row, int level);
  bool isCollapsed(int row) const;
  void setIsCollapsed(int row, bool collapsed);
  bool hasOutlineChildren(int row) const;
  // Hidden either way (RowHidden or inside a collapsed node).
  bool rowIsHiddenInView(int row) const;

  // Inserts an empty row at `row` (appends when row < 0 or == rows()); the
  // text is split at tabs over the columns. Removing drops the row with every
  // attribute.
  void addItem(const QString& tabbedText = QString(), int row = -1);
  // Appends one row per list in a single insert; a list gives the texts of
  // the first cells (extra texts are dropped). The texts are taken, not
  // copied, so a block filled from a result holds each text once.
  void appendRows(std::vector<QStringList>&& rows);
  // Appends one row per key in a single insert; the rows read their texts
  // from the source (not owned; rows without one read empty).
  void setSource(const FlexGridSource* source);
  void appendSourceRows(const std::vector<int>& keys);
  void removeItem(int row);
  // Empties every cell text (and attributes) but keeps the counts.
  void clear();
  // Moves column `from` to position `to`; data and column settings travel.
  void moveColumn(int from, int to);
  // Stable sort of rows [row1, row2] by the given columns, each with its order
  // (generic: numbers compare as numbers when both texts are numbers).
  struct SortKey {
    int col;
    int order;
  };
  void sortRows(int row1, int row2, const std::vector<SortKey>& keys);
  // Takes the other store's counts and every cell text (twin copy).
  void copyFrom(const FlexGridData& other);

  // While suspended, cell changes are gathered into one update when drawing
  // resumes. Structure changes still notify at once.
  void setNotifySuspended(bool suspended);
  bool notifySuspended() const { return suspendNotify_; }

  // QAbstractTableModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Row 0 serves the column header and column 0 the row header when fixed.
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 signals:
  // Raised when a row's visibility in views changes (hidden or collapse).
  void rowVisibilityChanged(int row);
  void colHiddenChanged(int col);
  void colWidthChanged(int col);
  // Many rows changed visibility at once (sort, outline, counts).
  void visibilityReset();

 private:
  struct CellExtra {
    QColor back, fore;
    QPixmap picture;
    int pictureAlign = flexAlignRightCenter;
    QVariant data;
    int alignment = -1;
  };
  struct Cell {
    QString text;
    std::unique_ptr<CellExtra> extra;
    Cell() = default;
    Cell(const Cell& o) : text(o.text), extra(o.extra ? std::make_unique<CellExtra>(*o.extra) : nullptr) {}
    Cell(Cell&&) noexcept = default;
    Cell& operator=(const Cell& o) {
      text = o.text;
      extra = o.extra ? std::make_unique<CellExtra>(*o.extra) : nullptr;
      return *this;
    }
    Cell& operator=(Cell&&) noexcept = default;
    CellExtra& ext() {
      if (!extra) extra = std::make_unique<CellExtra>();
      return *extra;
    }
  };
  struct Row {
    std::vector<Cell> cells;  // empty while the row reads the source
    int key = -1;             // the source's key, -1 when the row holds its texts
    bool hidden = false;
    bool collapsedAway = false;
    bool subtotal = false;
    bool collapsed = false;
    int level = 0;
    std::unique_ptr<QVariant> data;  // RowData, rarely set: a large grid's rows stay small
  };
  struct Col {
    int type = flexDTEmpty;
    int alignment = flexAlignGeneral;
    int fixedAlignment = -1;
    QString format;
    QString comboList;
    bool hidden = false;
    int width = -1;
    int sort = flexSortNone;
    QVariant data;
    int sourceCol = 0;  // the column the source knows it by
  };

  void checkCell(int row, int col, const char* what) const;
  void checkRow(int row, const char* what) const;
  void checkCol(int col, const char* what) const;
  // Unchecked reads: the text, and the attributes (null when none).
  QString cellText(int row, int col) const;
  const CellExtra* extraAt(int row, int col) const {
    const Row& r = rows_[size_t(row)];
    return r.key >= 0 ? nullptr : r.cells[size_t(col)].extra.get();
  }
  // A cell to change: a row that read the source takes its texts first.
  Cell& cellRef(int row, int col) {
    Row& r = rows_[size_t(row)];
    if (r.key >= 0) holdTexts(r);
    return r.cells[size_t(col)];
  }
  void holdTexts(Row& r) const;
  void cellChanged(int row1, int col1, int row2, int col2);
  void recomputeCollapse();
  Row makeRow() const;

  std::vector<Row> rows_;
  std::vector<Col> colInfo_;
  const FlexGridSource* source_ = nullptr;
  int cols_ = 0;
  int fixedRows_ = 0;
  int fixedCols_ = 0;
  bool suspendNotify_ = false;
  bool pendingChange_ = false;
  bool hasOutline_ = false;
};

}  // namespace tarvik::ui
