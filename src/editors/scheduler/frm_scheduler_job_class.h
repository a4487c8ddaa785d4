#pragma once
// The scheduler job class editor: one job class of SYS (its consumer
// group, service, logging level, log history and comment); a new class is
// created with create_job_class, an existing one changed in place, so its
// jobs and grants stay.

#include "editors/scheduler/scheduler_editor.h"
#include "editors/scheduler/scheduler_script.h"

namespace tarvik::editors {

class frmSchedulerJobClass : public SchedulerEditor {
  Q_OBJECT
 public:
  explicit frmSchedulerJobClass(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::ComboBox* cboConsumerGroup = nullptr;
  ui::TextBox* txtService = nullptr;
  ui::ComboBox* cboLoggingLevel = nullptr;
  ui::TextBox* txtLogHistory = nullptr;
  ui::RichTextBox* txtComment = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;

  // The window's fields as the builders read them, each with its loaded value.
  JobClassState State() const;

 protected:
  void FirstActivate() override;
  void LoadFields() override;
  QString NewObjectOwner() const override { return QStringLiteral("SYS"); }
  void FillReferencesList() override;
  void FillReferencedByList() override;
};

QString SchedulerJobClassQuery(const QString& linkSuffix);
QString SchedulerJobClassReferenceQuery(const QString& linkSuffix);
QString SchedulerJobClassReferencedByQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
