#pragma once
// The queue editor: one Advanced Queuing queue as ALL_QUEUES shows it,
// with its subscribers from ALL_QUEUE_SUBSCRIBERS. A new queue is made by
// one PL/SQL block that calls sys.dbms_aqadm.create_queue; an existing one
// changes its retry settings, comment and enqueue/dequeue state through
// alter_queue, start_queue and stop_queue.

#include "editors/program/program_scripts.h"
#include "editors/skeleton/editor_skeleton.h"

class QPushButton;

namespace tarvik::editors {

class frmQueue : public EditorSkeleton {
  Q_OBJECT
 public:
  explicit frmQueue(const core::EditorRequest& request, QWidget* parent = nullptr);

  ui::TextBox* txtQueueTable = nullptr;
  QPushButton* cmdQueueTable = nullptr;
  ui::ComboBox* cboQueueType = nullptr;
  ui::CheckBox* chkConsumer = nullptr;
  QLabel* lblConsumer = nullptr;
  ui::TextBox* txtComment = nullptr;
  ui::TextBox* txtMaxRetries = nullptr;
  ui::TextBox* txtRetryDelay = nullptr;
  ui::TextBox* txtRetention = nullptr;
  ui::CheckBox* chkEnqueue = nullptr;
  ui::CheckBox* chkDequeue = nullptr;
  ui::FlexGrid* fgConsumer = nullptr;

  // The create_queue block.
  bool BuildCreateStatement(QString& text) override;
  // The calls that bring the loaded queue to the fields, empty when none
  // of them changed.
  bool BuildAlterStatement(QString& text) override;
  QueueScriptState ScriptState() const;
  void ApplyEditMode() override;
  void ApplyFonts() override;
  void ShowCreateScript() override;

 protected:
  void LoadFields() override;
  void FirstActivate() override;
  void LayoutKindPages() override;
};

// The load's queries, with the link suffix after the view.
QString QueueQuery(const QString& linkSuffix);
QString QueueSubscriberQuery(const QString& linkSuffix);

}  // namespace tarvik::editors
