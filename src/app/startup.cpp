#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

#include "debugger/frm_plsql_debuger.h"
#include "exportimport/frm_export.h"
#include "monitors/register.h"
#include "platform/ui/design_font.h"
#include "platform/ui/icon_registry.h"
#include "server/jobs/job_queue.h"
#include "editors/program/frm_procedure.h"
#include "editors/security/security_windows.h"
#include "editors/schema/frm_sequence.h"
#include "editors/table/frm_table.h"
#include "editors/storage/frm_index.h"
#include "editors/space/frm_tablespace.h"
#include "editors/resource/frm_consumer_group.h"
#include "editors/scheduler/register_scheduler.h"
#include "tools/tool_windows.h"
#include "worksheets/frm_explain_plan.h"
#include "worksheets/frm_pivot_window.h"
#include "worksheets/frm_sql_window.h"

#ifdef TARVIK_HAS_MAINWIN
#include "mainwin/frm_oracle.h"
#endif

namespace tarvik::app {

QString programFolder() {
  QString dir = QCoreApplication::applicationDirPath();
  if (!dir.endsWith('/')) dir += '/';
  return dir;
}

void initApplication(QApplication& app) {
  app.setApplicationName(QStringLiteral("Tarvik"));
  app.setApplicationDisplayName(QString());
  app.setWindowIcon(ui::ApplicationIcon());
  ui::UseDesignFont();
  worksheets::RegisterWorksheetWindows();
  worksheets::RegisterPivotWindow();
  worksheets::RegisterExplainPlanWindow();
  editors::RegisterProgramWindows();
  editors::RegisterSchemaWindows();
  editors::RegisterSecurityWindows();
  editors::RegisterTableWindows();
  editors::RegisterStorageWindows();
  editors::RegisterSpaceWindows();
  editors::RegisterResourceWindows();
  editors::RegisterSchedulerWindows();
  debugger::RegisterDebuggerWindows();
  exportimport::RegisterExportImportWindows();
  monitors::RegisterMonitorWindows();
  tools::RegisterToolWindows();
}

QWidget* createStartupWindow() {
#ifdef TARVIK_HAS_MAINWIN
  // The main window's load shows the logon dialog; nobody logged on ends
  // the program before the window is ever shown.
  auto* window = new mainwin::frmOracle;
  if (!window->Form_Load()) {
    delete window;
    return nullptr;
  }
  return window;
#else
  auto* window = new QMainWindow;
  window->setWindowTitle(QStringLiteral("Tarvik"));
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  return window;
#endif
}

int run(int argc, char** argv) {
  QApplication app(argc, argv);
  initApplication(app);
  QWidget* window = createStartupWindow();
  if (!window) return 0;
  window->show();
  // Due DBMS_JOB jobs run while the program has a database open.
  server::jobs::startJobQueue(std::chrono::seconds(5));
  int rc = app.exec();
  delete window;
  server::jobs::stopJobQueue();
  return rc;
}

}  // namespace tarvik::app
