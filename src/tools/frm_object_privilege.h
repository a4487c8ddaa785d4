#pragma once
// Object Privilege: the object privileges the user gives one grantee,
// edited in a grid against thirteen privileges and applied as single
// GRANT and REVOKE statements; the grants the user made and received.

#include <QString>
#include <QWidget>

#include <array>

class QLabel;

namespace tarvik::ui {
class CheckBox;
class ComboBox;
class FlexGrid;
class FlexGridData;
class TabStrip;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::tools {

class frmObjectPrivilege : public QWidget {
  Q_OBJECT
 public:
  explicit frmObjectPrivilege(QWidget* parent = nullptr);
  ~frmObjectPrivilege() override;

  ui::Toolbar* Toolbar = nullptr;
  QWidget* fraRange1 = nullptr;
  ui::ComboBox* cboGrantee = nullptr;
  QWidget* fraRange3 = nullptr;
  ui::CheckBox* chkPublic = nullptr;
  ui::TabStrip* tabObject = nullptr;
  std::array<QWidget*, 4> fraBorder{};  // 1 to 3
  ui::FlexGrid* fgPriv = nullptr;
  ui::FlexGridData* fgBack = nullptr;  // fgPriv as loaded
  ui::FlexGrid* fgMade = nullptr;
  ui::FlexGrid* fgRecd = nullptr;

  void LoadPrivilegeTab(int index);
  void LoadGrantTab();
  void LoadGrantedTab();
  void LoadReceivedTab();
  // Runs a GRANT or REVOKE per changed cell, from the top; stops at the
  // first failure, with the twin already describing what did run.
  void ApplyGrantChanges();
  bool TabLoaded(int index) const { return tabLoaded_[index]; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void DispatchKey(const QString& key);
  void TabBeforeClick(bool* cancel);
  void TabClick();
  void LoadGrid(ui::FlexGrid* grid, const QString& sql, int idColumns,
                const std::vector<std::pair<QString, QVariant>>& params);
  QWidget* RangeOf(int tab) const;

  std::array<bool, 4> tabLoaded_{};
  bool inResize_ = false;
};

// The privilege keywords in column order (Select .. Under).
const QStringList& PrivilegeHeaders();
QString GrantTabQuery(const QString& currentUser);
QString GrantedTabQuery();
QString ReceivedTabQuery();
// "   GRANT p ON obj TO grantee" [" WITH GRANT OPTION "] / "   REVOKE p ON obj FROM grantee".
QString GrantStatement(const QString& privilege, const QString& object, const QString& grantee, bool grantOption);
QString RevokeStatement(const QString& privilege, const QString& object, const QString& grantee);

}  // namespace tarvik::tools
