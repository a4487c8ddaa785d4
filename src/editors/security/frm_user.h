#pragma once
// The user editor: a user's account (password, tablespaces, profile,
// expiry and lock), its quotas, roles, system and object privileges. What
// may change follows the session's privileges: ALTER USER opens all of it,
// the user's own account only the password.

#include "editors/security/grant_grids.h"

class QLabel;

namespace tarvik::editors {

class frmUser : public GrantGridsEditor {
  Q_OBJECT
 public:
  explicit frmUser(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::TextBox* txtPassword = nullptr;
  ui::ComboBox* cboDefaultTablespace = nullptr;
  ui::ComboBox* cboTemporaryTablespace = nullptr;
  ui::ComboBox* cboProfile = nullptr;
  ui::CheckBox* chkPasswordExpire = nullptr;
  ui::CheckBox* chkAccountLock = nullptr;
  QLabel* lblExpiryDate = nullptr;
  QLabel* lblLockDate = nullptr;
  QLabel* lblCreated = nullptr;
  ui::FlexGrid* fgQuota = nullptr;
  ui::FlexGridData* fgQuotaBack = nullptr;

  QString UserDatabase() const { return ObjectDatabase(); }
  QString EditedUser() const { return editedUser_; }
  QString AccessLevel() const { return accessLevel_; }

  // The fields and grids as the scripts read them.
  UserState State() const;

  void LoadObject() override;
  void ApplyEditMode() override;
  void UpdateApplyButton() override;
  void AfterApply() override;
  void TakeCreatedObject() override;
  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;

  // The grids' handlers, by grid.
  void GuardUserGridEdit(ui::FlexGrid* grid, int row, int col, bool* cancel);
  void UserGridClick(ui::FlexGrid* grid);
  void UserGridMouseDown(ui::FlexGrid* grid, ui::FlexGridData* twin, int button);

 protected:
  void FirstActivate() override;
  void LoadFields() override {}
  void LayoutKindPages() override;
  void EditPageRows(const QString& key) override;
  bool GridClicksAct() const override;

 private:
  // the constructor's steps
  void BuildGeneralPage(QWidget* general);
  void BuildQuotaPage();
  void ConnectGrids();
  bool GridsOpen() const;
  void UpdateRowButtons();
  void FillChoiceLists();
  void Refuse(const QString& text);
  void ReadAccount(const QString& sql, const core::TextBinds& binds);
  bool Built(const BuiltScript& script, QString& text);

  QString editedUser_;
  QString accessLevel_;
  bool loadFailed_ = false;
};

// The load's queries, as one line each; `link` is the link suffix.
QString UserAccountQuery(const QString& link, bool own);
QString UserQuotasQuery(const QString& link, bool own);
QString UserRolesQuery(const QString& link, bool own);
QString UserSystemPrivilegesQuery(const QString& link, bool own);
QString UserObjectGrantsQuery(const QString& link, bool own);

}  // namespace tarvik::editors
