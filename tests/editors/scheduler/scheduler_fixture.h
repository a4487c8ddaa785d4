#pragma once
// The scheduler editors on a main window logged on to a fresh demo
// database, and what their tests do as the user does.

#include "editors/scheduler/frm_scheduler_job.h"
#include "editors/scheduler/frm_scheduler_job_class.h"
#include "editors/scheduler/frm_scheduler_program.h"
#include "editors/scheduler/frm_scheduler_schedule.h"
#include "editors/scheduler/frm_scheduler_window.h"
#include "editors/scheduler/frm_scheduler_window_group.h"
#include "editors/scheduler/register_scheduler.h"
#include "editors/editor_fixture.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_text.h"

namespace tarvik::test {

class SchedulerTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    editors::RegisterSchedulerWindows();
  }
  editors::frmSchedulerJob* OpenJob(const QString& mode, const QString& owner, const QString& name) {
    return OpenEditor<editors::frmSchedulerJob>("JOB", mode, owner, name);
  }
  editors::frmSchedulerJobClass* OpenClass(const QString& mode, const QString& name) {
    return OpenEditor<editors::frmSchedulerJobClass>("JOB CLASS", mode, "SYS", name);
  }
  // The user picks an item of a drop-down list.
  static void Choose(ui::ComboBox* combo, const QString& item) {
    emit combo->GotFocus();
    combo->setText(item);
  }
  // The user enters a multi-line box and types.
  static void TypeRich(editors::EditorSkeleton* w, ui::RichTextBox* box, const QString& text) {
    w->RememberFieldValue(box);
    box->setText(text);
  }
  // The items of a list: their texts joined by "|".
  static QString Items(const ui::ListView* list) {
    QStringList texts;
    for (int i = 1; i <= list->count(); ++i) texts << list->itemAt(i)->text();
    return texts.join('|');
  }
  static QString Ticked(const ui::ListView* list) {
    QStringList texts;
    for (int i = 1; i <= list->count(); ++i)
      if (list->itemAt(i)->checked()) texts << list->itemAt(i)->text();
    return texts.join('|');
  }
  // The last notice's text without the box's padding.
  QString LastNotice() const { return boxes.count() ? boxes.last().prompt.trimmed() : QString(); }
};

}  // namespace tarvik::test
