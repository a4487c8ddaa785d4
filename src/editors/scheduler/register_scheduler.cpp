#include "editors/framework/editor_request.h"
#include "editors/scheduler/frm_scheduler_job.h"
#include "editors/scheduler/frm_scheduler_job_class.h"
#include "editors/scheduler/frm_scheduler_program.h"
#include "editors/scheduler/frm_scheduler_schedule.h"
#include "editors/scheduler/frm_scheduler_window.h"
#include "editors/scheduler/frm_scheduler_window_group.h"
#include "editors/scheduler/register_scheduler.h"

namespace tarvik::editors {

void RegisterSchedulerWindows() {
  RegisterEditor<frmSchedulerJob>(QStringLiteral("frmSchedulerJob"));
  RegisterEditor<frmSchedulerJobClass>(QStringLiteral("frmSchedulerJobClass"));
  RegisterEditor<frmSchedulerProgram>(QStringLiteral("frmSchedulerProgram"));
  RegisterEditor<frmSchedulerSchedule>(QStringLiteral("frmSchedulerSchedule"));
  RegisterEditor<frmSchedulerWindow>(QStringLiteral("frmSchedulerWindow"));
  RegisterEditor<frmSchedulerWindowGroup>(QStringLiteral("frmSchedulerWindowGroup"));
}

}  // namespace tarvik::editors
