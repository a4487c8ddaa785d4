#pragma once
// The export window: the dump file, the scope and its objects in a tree
// with check boxes, the exp options; runs exp and reads and saves its
// parameter files.

#include "exportimport/utility_window.h"

class QWidget;

namespace tarvik::ui {
class CheckBox;
class ComboBox;
class RichTextBox;
class TextBox;
class TreeNode;
class TreeView;
}  // namespace tarvik::ui

namespace tarvik::exportimport {

class frmExport : public UtilityWindow {
  Q_OBJECT
 public:
  explicit frmExport(QWidget* parent = nullptr);

  ui::TreeView* tvwObject() const { return tvwObject_; }
  ui::CheckBox* chkRows() const { return chkRows_; }
  ui::CheckBox* chkGrants() const { return chkGrants_; }
  ui::CheckBox* chkConstraints() const { return chkConstraints_; }
  ui::CheckBox* chkIndexes() const { return chkIndexes_; }
  ui::CheckBox* chkTriggers() const { return chkTriggers_; }
  ui::CheckBox* chkDirect() const { return chkDirect_; }
  ui::CheckBox* chkConsistent() const { return chkConsistent_; }
  ui::CheckBox* chkRecord() const { return chkRecord_; }
  ui::CheckBox* chkCompress() const { return chkCompress_; }
  ui::TextBox* txtBuffer() const { return txtBuffer_; }
  ui::TextBox* txtRecordLength() const { return txtRecordLength_; }
  ui::TextBox* txtFeedback() const { return txtFeedback_; }
  ui::ComboBox* cboStatistics() const { return cboStatistics_; }
  ui::RichTextBox* txtQuery() const { return txtQuery_; }
  QString PendingUncheckKey() const { return pendingUncheckKey_; }

  void LoadScopeTree();
  void LoadOwnerTables(ui::TreeNode* node);
  void ApplyQueryRule();
  void SetExportDefaults() { SetDefaults(); }
  void BuildExportParameterFile() { BuildParameterFile(); }
  void SaveExportParameterFileAs() { SaveParameterFileAs(); }
  void ReadExportParameterFile() { ReadParameterFile(); }
  // The window's state as the parameter-file builder reads it.
  ExportParameters State() const;

  // A placeholder's key: "X" and the owner, kept apart from every owner key.
  static QString PlaceholderKey(const QString& owner);

 protected:
  ParameterBuild BuildText(bool withPassword) override;
  void ReadParameterText(const QString& text) override;
  void ApplyFonts() override;
  void SetDefaults() override;
  void LayoutGeneral() override;

 private:
  void CheckNode(const QString& key);
  void tvwObject_NodeCheck(ui::TreeNode* node);
  void tvwObject_MouseUp();

  ui::TreeView* tvwObject_ = nullptr;
  QWidget* fraOption_ = nullptr;
  ui::CheckBox *chkRows_, *chkGrants_, *chkConstraints_, *chkIndexes_, *chkTriggers_;
  ui::CheckBox *chkDirect_, *chkConsistent_, *chkRecord_, *chkCompress_;
  ui::TextBox *txtBuffer_, *txtRecordLength_, *txtFeedback_;
  ui::ComboBox* cboStatistics_ = nullptr;
  ui::RichTextBox* txtQuery_ = nullptr;
  QString pendingUncheckKey_;
};

void RegisterExportImportWindows();

}  // namespace tarvik::exportimport
