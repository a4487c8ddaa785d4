#pragma once
// The consumer group editor: the group's comment and CPU method, the users
// and roles that may switch to it, and the plans that give it a directive.
// Groups belong to SYS; they are created and changed by one pending-area
// block of DBMS_RESOURCE_MANAGER calls.

#include "editors/resource/resource_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

namespace tarvik::editors {

class frmConsumerGroup : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmConsumerGroup(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::RichTextBox* txtComment = nullptr;
  ui::TextBox* txtCPUMethod = nullptr;
  ui::TextBox* txtStatus = nullptr;
  ui::TextBox* txtMandatory = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  void ApplyChanges() override;
  void TakeCreatedObject() override;
  void ShowCreateScript() override;

  // The window as the blocks read it.
  ConsumerGroupState State() const;

 protected:
  void LoadFields() override;
  void FillReferencedBy() override;
  QString NewObjectOwner() const override { return QStringLiteral("SYS"); }
  void LayoutKindPages() override;

 private:
};

// The load's query and the plans that give a group a directive; `link` is
// the link suffix of the window's database.
QString ConsumerGroupQuery(const QString& link);
QString ConsumerGroupPlansQuery(const QString& link);

// Registers frmConsumerGroup and frmResourcePlan with the editor framework.
void RegisterResourceWindows();

}  // namespace tarvik::editors
