#pragma once
// The item picker: the rows of the query in SqlBuffer, each with a check
// box; OK returns, in ValueEditorText, a carriage return and the value of
// grid column SelectItemColumn for every checked row.

#include <QDialog>

#include "core/activation.h"

class QPushButton;

namespace tarvik::ui {
class FlexGrid;
class TextBox;
}  // namespace tarvik::ui

namespace tarvik::core {

class frmSelectItem : public QDialog {
  Q_OBJECT
 public:
  explicit frmSelectItem(QWidget* parent = nullptr);

  ui::FlexGrid* fg;
  ui::TextBox* txtChangeCnt;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  bool FirstActivation() const { return activation_->FirstActivation(); }

  void Form_Activate() { activation_->Activate(); }
  void Form_Resize();
  void fg_BeforeEdit(int row, int col, bool* cancel);
  void fg_AfterEdit(int row, int col);
  void txtChangeCnt_Change();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void firstActivate();
  WindowActivation* activation_ = nullptr;
};

}  // namespace tarvik::core
