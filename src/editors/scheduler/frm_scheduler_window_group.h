#pragma once
// The scheduler window group editor: one window group of SYS, its member
// windows ticked in the list of every window, its Enabled state and
// comment. A new group is created with its ticked windows; an existing
// one gains and loses members in place.

#include "editors/scheduler/scheduler_editor.h"
#include "editors/scheduler/scheduler_script.h"

namespace tarvik::editors {

class frmSchedulerWindowGroup : public SchedulerEditor {
  Q_OBJECT
 public:
  explicit frmSchedulerWindowGroup(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::ListView* lvwAllWindow = nullptr;
  ui::ListView* lvwSelectedWindow = nullptr;
  ui::CheckBox* chkSelected = nullptr;
  ui::CheckBox* chkEnabled = nullptr;
  ui::RichTextBox* txtComment = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  void ApplyEditMode() override;

  // The window's fields as the builders read them, each with its loaded value.
  WindowGroupState State() const;

 protected:
  void FirstActivate() override;
  void LoadFields() override;
  // The create block writes the members.
  void KeepCreatedBaseline() override;
  void FillReferencesList() override;
  void FillReferencedByList() override;
  QString NewObjectOwner() const override { return QStringLiteral("SYS"); }

 private:
  void FillAllWindows();
  void ShowSelectedList();
};

QString SchedulerWindowGroupQuery(const QString& linkSuffix);
QString SchedulerWindowGroupReferenceQuery(const QString& linkSuffix);
QString SchedulerWindowGroupReferencedByQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
