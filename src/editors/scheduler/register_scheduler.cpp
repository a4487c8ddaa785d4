#include "editors/framework/editor_request.h"
#include "editors/scheduler/frm_scheduler_job.h"
#include "editors/scheduler/frm_scheduler_job_class.h"
#include "editors/scheduler/register_scheduler.h"

namespace tarvik::editors {

void RegisterSchedulerWindows() {
  RegisterEditorWindow(QStringLiteral("frmSchedulerJob"), [] { return new frmSchedulerJob; });
  RegisterEditorWindow(QStringLiteral("frmSchedulerJobClass"), [] { return new frmSchedulerJobClass; });
}

}  // namespace tarvik::editors
