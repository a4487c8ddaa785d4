#pragma once
// The profile editor: the sixteen resource and password limits of one
// profile and the users that hold it. A new profile is created with every
// limit; an existing one is altered by the limits that changed.

#include <array>

#include "editors/security/security_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

class QGroupBox;

namespace tarvik::editors {

class frmProfile : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmProfile(const core::EditorRequest& request, QWidget* parent = nullptr);

  QGroupBox* fraResource = nullptr;
  QGroupBox* fraPassword = nullptr;
  ui::ListView* lvwUser = nullptr;
  // The limit boxes in the order of kProfileLimits (cboSessionUser first).
  std::array<ui::ComboBox*, 16> Limits{};
  ui::ComboBox* Limit(const char* box) const;

  // The fields as the scripts read them.
  ProfileState State() const;

  void TakeCreatedObject() override;
  void ShowCreateScript() override;
  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;

 protected:
  void FirstActivate() override;
  void LoadFields() override;
  void LayoutKindPages() override;

 private:
};

// The load's two queries, lines joined by CR LF, binding P_PROFILE.
QString ProfileLimitsQuery(const QString& linkSuffix);
QString ProfileUsersQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
