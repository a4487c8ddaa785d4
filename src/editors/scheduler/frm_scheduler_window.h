#pragma once
// The scheduler window editor: one window of SYS (its resource plan, a
// named schedule or a calendar of its own, duration, priority, flags and
// comment). A new window is created and enabled; an existing one is
// changed in place, so its jobs and grants stay, and unticking Active
// closes it.

#include "editors/scheduler/scheduler_editor.h"
#include "editors/scheduler/scheduler_script.h"

namespace tarvik::editors {

class frmSchedulerWindow : public SchedulerEditor {
  Q_OBJECT
 public:
  explicit frmSchedulerWindow(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::ComboBox* cboResourcePlan = nullptr;
  ui::ComboBox* cboType = nullptr;
  ui::ComboBox* cboSchedule = nullptr;
  ui::TextBox* txtStartDate = nullptr;
  ui::TextBox* txtEndDate = nullptr;
  ui::RichTextBox* txtInterval = nullptr;
  ui::TextBox* txtDuration = nullptr;
  ui::ComboBox* cboPriority = nullptr;
  ui::CheckBox* chkEnabled = nullptr;
  ui::CheckBox* chkActive = nullptr;
  ui::RichTextBox* txtComment = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  void ApplyEditMode() override;
  // The new window's values, set through the fields.
  void ApplyWindowDefaults();

  // The window's fields as the builders read them, each with its loaded value.
  WindowState State() const;

 protected:
  void FirstActivate() override;
  void LoadFields() override;
  void FillReferencedByList() override;
  QString NewObjectOwner() const override { return QStringLiteral("SYS"); }

 private:
  void SwitchType();
};

QString SchedulerWindowQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
