#pragma once
// Table & Column Comments: the comments of one owner's tables, views and
// their columns, edited in two grids and written back with COMMENT.

#include <QWidget>

class QLabel;

namespace tarvik::ui {
class ComboBox;
class FlexGrid;
class TabStrip;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::tools {

class frmComments : public QWidget {
  Q_OBJECT
 public:
  explicit frmComments(QWidget* parent = nullptr);

  ui::Toolbar* Toolbar = nullptr;
  QWidget* fraRange = nullptr;
  ui::ComboBox* cboOwner = nullptr;
  QLabel* lblTable = nullptr;
  ui::ComboBox* cboTable = nullptr;
  ui::TabStrip* tabObject = nullptr;
  ui::FlexGrid* fgTab = nullptr;
  ui::FlexGrid* fgCol = nullptr;

  // Reloads the grid of the selected tab, dropping its edits.
  void LoadComments();
  void ChangeCommentOwner();
  // Writes every edited row of both grids, table comments first.
  void ApplyComments();
  // The owner a row was loaded for.
  static QString RowOwner(const ui::FlexGrid* grid, int row);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void DispatchKey(const QString& key);
  void ShowTab();
  void BeforeEdit(ui::FlexGrid* grid, int row, int col, bool* cancel);
  void MarkEdited(ui::FlexGrid* grid);
  void LoadGrid(ui::FlexGrid* grid, const QString& sql, const QString& owner);
  bool inResize_ = false;
};

// The queries and statements, names and texts as literals with their
// apostrophes doubled; the names in statements quoted where they need it.
QString TableCommentsQuery(const QString& owner);
QString ColumnCommentsQuery(const QString& owner, const QString& table);
QString TableCommentStatement(const QString& owner, const QString& table, const QString& comment);
QString ColumnCommentStatement(const QString& owner, const QString& table, const QString& column,
                               const QString& comment);

}  // namespace tarvik::tools
