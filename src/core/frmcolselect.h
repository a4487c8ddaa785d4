#pragma once
// The column picker: an ordered choice of a table's columns. Input
// ColumnPickAll ("A,B,C") and ColumnPickSelected (the cell's text); after
// OK with a non-empty choice ColumnPickSelected holds it joined by ", ".

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace tarvik::core {

class frmColSelect : public QDialog {
  Q_OBJECT
 public:
  explicit frmColSelect(QWidget* parent = nullptr);

  QLabel* lblTitle[2] = {};
  QListWidget* lstColumn[2] = {};  // 0 all columns, 1 the chosen ones
  QPushButton* cmdMove[4] = {};    // ">", ">>", "<", "<<"
  QPushButton* cmdOKCancel[2] = {};  // "OK", "Cancel"

  void cmdMove_Click(int index);
  void lstColumn_DblClick(int index);
  void cmdOKCancel_Click(int index);

 private:
  void Form_Load();
  void moveItem(int from, int row);
};

// Shows the picker modally; the result is in ColumnPickSelected.
void ShowColumnPicker(QWidget* parent = nullptr);

}  // namespace tarvik::core
