#pragma once
// The resource plan editor: the plan's methods and comment, its directives
// (one per consumer group or subplan, 25 columns), its privileges and the
// consumer groups it names. Plans belong to SYS; a plan and its directives
// are created and changed by one pending-area block, followed by the
// privilege statements.

#include "editors/resource/resource_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

namespace tarvik::editors {

class frmResourcePlan : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmResourcePlan(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::TextBox* txtCPUMethod = nullptr;
  ui::TextBox* txtActiveSession = nullptr;
  ui::TextBox* txtParallelLimit = nullptr;
  ui::TextBox* txtQueueing = nullptr;
  ui::RichTextBox* txtComment = nullptr;
  ui::TextBox* txtStatus = nullptr;
  ui::TextBox* txtMandatory = nullptr;
  ui::FlexGrid* fgConsumer = nullptr;
  ui::FlexGridData* fgConsumerBack = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  QString GrantTarget(bool creating) const override;
  void TakeCreatedObject() override;
  void KeepCreatedBaseline() override;
  void ShowCreateScript() override;
  void ApplyEditMode() override;

  // The window as the blocks read it.
  ResourcePlanState State() const;

  // The directive grid's handlers.
  void GuardDirectiveEdit(int row, int col, bool* cancel);
  void CountDirectiveEdit(int row, int col);
  void FollowDirectiveRow();
  void ShowDirectivePopup(int button);

 protected:
  void LoadFields() override;
  void FillReferencedBy() override;
  QString NewObjectOwner() const override { return QStringLiteral("SYS"); }
  void LayoutKindPages() override;

 private:
  void BuildDirectiveGrid();
  void SetDesignHeaders();
  // The owner-prefixed plan as the privilege statements name it.
  QString GrantObject() const;
};

// The load's queries and the consumer groups a plan names; `link` is the
// link suffix of the window's database.
QString ResourcePlanQuery(const QString& link);
QString PlanDirectiveQuery(double oracleVersion, const QString& link);
QString PlanGroupsQuery(const QString& link);

}  // namespace tarvik::editors
