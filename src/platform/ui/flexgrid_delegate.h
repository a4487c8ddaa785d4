#pragma once

#include <QStyledItemDelegate>

namespace tarvik::ui {

class FlexGrid;

// Draws check boxes, number formats, outline marks and hides the row-state
// markers; makes the editors: a line edit, a closed or open drop-down list,
// or a line edit with a "..." button. Reports editor keys to the grid before
// the editor acts on them.
class FlexGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit FlexGridDelegate(FlexGrid* grid);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The grid is going: an editor closing after it filters nothing more.
  void forgetGrid() { grid_ = nullptr; }

  // Width of the outline indent at a level, in pixels.
  static int outlineIndent(int level);
  // The +/- box of an outline node inside a cell rectangle.
  static QRect outlineBox(const QRect& cell, int level);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
  bool eventFilter(QObject* editor, QEvent* event) override;

 private:
  FlexGrid* grid_;
};

// Splits a choice list: "a|b|c" (closed), "|a|b" (open to typed text).
struct ComboListSpec {
  bool button = false;    // "..."
  bool editable = false;  // leading "|"
  QStringList items;
};
ComboListSpec parseComboList(const QString& list);

}  // namespace tarvik::ui
