#pragma once
// The DBMS_JOB job editor: one job of the server's job queue as DBA_JOBS
// or ALL_JOBS shows it; a new job is submitted and an existing one changed
// through one PL/SQL block that calls SYS.DBMS_JOB with the job number
// bound in and out.

#include "editors/program/program_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

namespace tarvik::editors {

class frmJobQueue : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmJobQueue(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::TextBox* txtJob = nullptr;
  ui::RichTextBox* txtWhat = nullptr;
  ui::TextBox* txtNextDate = nullptr;
  ui::TextBox* txtInterval = nullptr;
  ui::TextBox* txtLastDate = nullptr;
  ui::TextBox* txtThisDate = nullptr;
  ui::TextBox* txtTotalTime = nullptr;
  ui::TextBox* txtFailures = nullptr;
  ui::RichTextBox* txtNLS = nullptr;
  ui::CheckBox* chkBroken = nullptr;

  // The job's number as text ("23" for the browser's key "J23").
  QString ObjectKey() const { return ObjectId(); }

  // The submit block.
  bool BuildCreateStatement(QString& text) override;
  // The alter block of the fields changed since the load.
  bool BuildAlterStatement(QString& text) override;
  JobScriptState ScriptState() const;
  void ApplyChanges() override;
  void ShowCreateScript() override;
  void UpdateApplyButton() override;

 protected:
  void LoadFields() override;
  void FirstActivate() override;
  void TakeCreatedObject() override;
};

// The load's query: DBA_JOBS or ALL_JOBS, with the link suffix.
QString JobQuery(bool dba, const QString& linkSuffix);

}  // namespace tarvik::editors
