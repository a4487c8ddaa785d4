#pragma once
// The scheduler schedule editor: one calendar or event schedule. A new
// one is created with create_schedule or create_event_schedule; an
// existing one is changed in place, so the jobs that follow it and its
// grants stay.

#include "editors/scheduler/scheduler_editor.h"
#include "editors/scheduler/scheduler_script.h"

class QLabel;

namespace tarvik::editors {

class frmSchedulerSchedule : public SchedulerEditor {
  Q_OBJECT
 public:
  explicit frmSchedulerSchedule(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::TextBox* txtStartDate = nullptr;
  ui::TextBox* txtEndDate = nullptr;
  ui::ComboBox* cboType = nullptr;
  ui::RichTextBox* txtInterval = nullptr;
  ui::RichTextBox* txtCondition = nullptr;
  ui::TextBox* txtQueue = nullptr;
  ui::RichTextBox* txtComment = nullptr;
  QLabel* lblCondition = nullptr;
  QLabel* lblQueue = nullptr;

  bool BuildCreateStatement(QString& text) override;
  bool BuildAlterStatement(QString& text) override;
  void ApplyEditMode() override;
  // The splitter follows the pointer over its page only, as every editor's does.
  void RouteDragOver(QWidget* source, QWidget* target, int x, int y) override {
    EditorSkeleton::RouteDragOver(source, target, x, y);
  }

  // The window's fields as the builders read them, each with its loaded value.
  ScheduleState State() const;

 protected:
  void FirstActivate() override;
  void LoadFields() override;
  void FillReferencedByList() override;

 private:
  void SwitchType();
  bool unknownType_ = false;
};

QString SchedulerScheduleQuery(const QString& linkSuffix);
// The jobs that follow the schedule (also the window's list).
QString SchedulerScheduleReferencedByQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
