#include "editors/framework/editor_request.h"
#include "editors/scheduler/frm_scheduler_job.h"
#include "editors/scheduler/frm_scheduler_job_class.h"
#include "editors/scheduler/register_scheduler.h"

namespace tarvik::editors {

void RegisterSchedulerWindows() {
  RegisterEditor<frmSchedulerJob>(QStringLiteral("frmSchedulerJob"));
  RegisterEditor<frmSchedulerJobClass>(QStringLiteral("frmSchedulerJobClass"));
}

}  // namespace tarvik::editors
