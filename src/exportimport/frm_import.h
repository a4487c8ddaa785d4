/*
 * Declares a UtilityWindow whose controls hold the import settings themselves. State copies them
 * out for the text builder, ReadParameterText writes them from file text, and ApplyScopeRule keeps
 * the name boxes in step with the scope.
 */
#pragma once
// The import window: the dump file, From User, To User and Table List by
// scope, the imp options; runs imp and reads and saves its parameter files.

#include "exportimport/utility_window.h"

namespace tarvik::ui {
// Forward declarations are enough, as the header uses these classes through pointers.
class CheckBox;
class ComboBox;
class TextBox;
}  // namespace tarvik::ui

namespace tarvik::exportimport {

class frmImport : public UtilityWindow {
  Q_OBJECT
 public:
  explicit frmImport(QWidget* parent = nullptr);

  // The controls belong to their Qt parents, so callers must not delete them.
  ui::TextBox* txtFromUser() const { return txtFromUser_; }
  ui::TextBox* txtToUser() const { return txtToUser_; }
  ui::TextBox* txtTables() const { return txtTables_; }
  ui::CheckBox* chkRows() const { return chkRows_; }
  ui::CheckBox* chkGrants() const { return chkGrants_; }
  ui::CheckBox* chkConstraints() const { return chkConstraints_; }
  ui::CheckBox* chkIndexes() const { return chkIndexes_; }
  ui::CheckBox* chkCommit() const { return chkCommit_; }
  ui::CheckBox* chkIgnore() const { return chkIgnore_; }
  ui::CheckBox* chkShow() const { return chkShow_; }
  ui::CheckBox* chkDestroy() const { return chkDestroy_; }
  ui::TextBox* txtBuffer() const { return txtBuffer_; }
  ui::TextBox* txtRecordLength() const { return txtRecordLength_; }
  ui::TextBox* txtFeedback() const { return txtFeedback_; }
  ui::ComboBox* cboStatistics() const { return cboStatistics_; }

  // Acts once per change of scope; the scope box's tag remembers the last one.
  void ApplyScopeRule();
  ImportParameters State() const;

 protected:
  ParameterBuild BuildText(bool withPassword) override;
  void ReadParameterText(const QString& text) override;
  void ApplyFonts() override;
  void SetDefaults() override;
  void LayoutGeneral() override;

 private:

  // These pointers have no value until the constructor assigns them.
  ui::TextBox *txtFromUser_, *txtToUser_, *txtTables_;
  // Starts as null because LayoutGeneral tests it.
  QWidget* fraOption_ = nullptr;
  ui::CheckBox *chkRows_, *chkGrants_, *chkConstraints_, *chkIndexes_;
  ui::CheckBox *chkCommit_, *chkIgnore_, *chkShow_, *chkDestroy_;
  ui::TextBox *txtBuffer_, *txtRecordLength_, *txtFeedback_;
  ui::ComboBox* cboStatistics_ = nullptr;
};

}  // namespace tarvik::exportimport
