#pragma once
// The role editor: a role's identification, every role and system
// privilege of the database with its Granted and Admin Option boxes, and
// its object privileges. Apply turns the boxes and rows into GRANT and
// REVOKE statements run one by one.

#include "editors/security/grant_grids.h"

class QFrame;

namespace tarvik::editors {

class frmRole : public GrantGridsEditor {
  Q_OBJECT
 public:
  explicit frmRole(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::ComboBox* cboIdentifiedType = nullptr;
  ui::TextBox* txtPassword = nullptr;
  QFrame* fraRange = nullptr;
  ui::CheckBox* chkInclude = nullptr;

  // The fields and grids as the scripts read them.
  RoleState State() const;

  void ApplyEditMode() override;
  void UpdateApplyButton() override;
  void TakeCreatedObject() override;
  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;

  // The Click of chkInclude: rows not granted hidden while it is ticked.
  void SelectedItemFilter();
  // The role and system privilege grids' handlers.
  void GuardGrantEdit(ui::FlexGrid* grid, int row, int col, bool* cancel);
  void CountGrantEdit(ui::FlexGrid* grid, ui::FlexGridData* twin, int row, int col);

 protected:
  void FirstActivate() override;
  void LoadFields() override;
  void FinishLoad() override;
  void LayoutKindPages() override;
  void EditPageRows(const QString& key) override;
  bool GridClicksAct() const override;

 private:
  void IdentificationChosen();
  bool Built(const BuiltScript& script, QString& text);
};

// The load's queries, lines joined by CR LF; all but the identification
// bind P_ROLE outside mode "new" and read the logged-on database.
QString RoleIdentificationQuery(const QString& linkSuffix);
QString RoleGrantsQuery(EditorMode mode);
QString RoleSystemPrivilegesQuery(EditorMode mode);
QString RoleObjectGrantsQuery();

}  // namespace tarvik::editors
