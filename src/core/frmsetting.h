#pragma once
// The settings dialog: one preview per stored font, each with a Font
// button; OK stores the four fonts and moves FontGeneration on.

#include <QDialog>

#include "core/activation.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace tarvik::ui {
class CommonDialog;
class FlexGrid;
class RichTextBox;
class TabStrip;
class TextBox;
class TreeView;
}  // namespace tarvik::ui

namespace tarvik::core {

class frmSetting : public QDialog {
  Q_OBJECT
 public:
  explicit frmSetting(QWidget* parent = nullptr);
  ~frmSetting() override;

  ui::TabStrip* tabObject;
  QGroupBox* fraBorder1;
  QLabel* lblTitle[4] = {};
  ui::TreeView* tvwObject;
  ui::RichTextBox* txtEditor;
  ui::FlexGrid* fgGrid;
  ui::TextBox* txtText;
  QPushButton* cmdFontObject;
  QPushButton* cmdFontEditor;
  QPushButton* cmdFontGrid;
  QPushButton* cmdFontText;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  void Form_Activate() { activation_->Activate(); }
  void cmdFontObject_Click();
  void cmdFontEditor_Click();
  void cmdFontGrid_Click();
  void cmdFontText_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

  bool FirstActivation() const { return activation_->FirstActivation(); }

 protected:

 private:
  void fillSampleGrid();
  void fontButton(QWidget* preview);

  ui::CommonDialog* ctlCommonDialog;
  void firstActivate();
  WindowActivation* activation_ = nullptr;
};

// Shows the dialog modally; it is gone when this returns.
void ShowSettingDialog(QWidget* parent = nullptr);

}  // namespace tarvik::core
