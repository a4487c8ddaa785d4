#pragma once
// The scheduler job editor: one DBMS_SCHEDULER job on seven pages
// (General, Program, Schedule, Arguments, Privileges, References, Log),
// its fields locked by mode, job type, schedule type and server release;
// a new job is created disabled, given its attributes and argument values
// and then enabled; an existing one is changed in place attribute by
// attribute.

#include "editors/scheduler/scheduler_editor.h"
#include "editors/scheduler/scheduler_script.h"

namespace tarvik::editors {

class frmSchedulerJob : public SchedulerEditor {
  Q_OBJECT
 public:
  explicit frmSchedulerJob(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::TextBox* txtCreator = nullptr;
  ui::TextBox* txtJobClass = nullptr;
  ui::TextBox* txtScheduleLimit = nullptr;
  ui::ComboBox* cboLoggingLevel = nullptr;
  ui::TextBox* txtMaxFailures = nullptr;
  ui::TextBox* txtMaxRuns = nullptr;
  ui::TextBox* txtPriority = nullptr;
  ui::RichTextBox* txtComment = nullptr;
  ui::ListView* lvwRaiseEvents = nullptr;
  ui::CheckBox* chkEnabled = nullptr;
  ui::CheckBox* chkAutoDrop = nullptr;
  ui::CheckBox* chkRestartable = nullptr;
  ui::CheckBox* chkStopOnWindow = nullptr;
  ui::ComboBox* cboJobType = nullptr;
  ui::TextBox* txtProgram = nullptr;
  ui::RichTextBox* txtAction = nullptr;
  ui::ComboBox* cboScheduleType = nullptr;
  ui::TextBox* txtSchedule = nullptr;
  ui::TextBox* txtStartDate = nullptr;
  ui::TextBox* txtEndDate = nullptr;
  ui::RichTextBox* txtInterval = nullptr;
  ui::TextBox* txtQueue = nullptr;
  ui::RichTextBox* txtCondition = nullptr;
  ui::FlexGrid* fgArgument = nullptr;
  ui::FlexGridData* fgArgumentBack = nullptr;
  ui::FlexGrid* fgLog = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  void ApplyEditMode() override;
  void ApplyFonts() override;

  // The window's fields as the builders read them, each with its loaded value.
  JobState State() const;

 protected:
  void FirstActivate() override;
  void LoadFields() override;
  void FinishLoad() override;
  // The create block writes the arguments and the events raised.
  void KeepCreatedBaseline() override;
  void FillReferencesList() override;
  void LayoutKindPages() override;

 private:
  // the constructor's steps
  void BuildGeneralPage(QWidget* general);
  void BuildProgramPage(QWidget* program);
  void BuildSchedulePage(QWidget* schedule);
  void AddJobFields();
  void BuildArgumentGrid();
  void BuildLogGrid();
  void SwitchJobType();
  void SwitchScheduleType();
  // A loaded value a list does not offer is shown all the same, locked.
  void ShowListValue(ui::ComboBox* combo, const QString& value);
  QString JobNameText() const;
  QStringList unknownLists_;
  int declaredArguments_ = 0;  // NUMBER_OF_ARGUMENTS as loaded
};

// The load's queries (the link suffix after each view).
QString SchedulerJobQuery(const QString& linkSuffix);
QString SchedulerJobArgumentQuery(const QString& linkSuffix);
QString SchedulerJobLogQuery(const QString& linkSuffix);
// The References list: the job's class, program and schedule.
QString SchedulerJobReferenceQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
