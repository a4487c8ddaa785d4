#pragma once
// The scheduler program editor: one DBMS_SCHEDULER program (its type,
// action, flags, comment and arguments). A new program is created
// disabled, its arguments defined and then enabled; an existing one is
// changed in place, so its jobs and grants stay with it.

#include "editors/scheduler/scheduler_editor.h"
#include "editors/scheduler/scheduler_script.h"

namespace tarvik::editors {

class frmSchedulerProgram : public SchedulerEditor {
  Q_OBJECT
 public:
  explicit frmSchedulerProgram(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::ComboBox* cboType = nullptr;
  ui::RichTextBox* txtAction = nullptr;
  ui::RichTextBox* txtComment = nullptr;
  ui::CheckBox* chkEnabled = nullptr;
  ui::CheckBox* chkDetached = nullptr;
  ui::FlexGrid* fgArgument = nullptr;
  ui::FlexGridData* fgArgumentBack = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  void ApplyEditMode() override;

  // The window's fields as the builders read them, each with its loaded
  // value, and the argument grid beside its twin.
  ProgramState State() const;

 protected:
  void FirstActivate() override;
  void LoadFields() override;
  // The create block writes the arguments.
  void KeepCreatedBaseline() override;
  void FillReferencedByList() override;
  void LayoutKindPages() override;

 private:
  QString ProgramNameText() const;
  int declaredArguments_ = 0;  // NUMBER_OF_ARGUMENTS as loaded
};

QString SchedulerProgramQuery(const QString& linkSuffix);
QString SchedulerProgramArgumentQuery(const QString& linkSuffix);
// The jobs that run the program.
QString SchedulerProgramReferencedByQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
