#include "editors/framework/editor_request.h"

#include <QHash>
#include <QWidget>

#include "core/globals.h"
#include "core/messages.h"

namespace tarvik::editors {

namespace {

struct Dispatch {
  const char* type;
  const char* windowClass;
};

// In comparison order.
constexpr Dispatch kDispatch[] = {
    {"TABLE", "frmTable"},
    {"CONTEXT", "frmContext"},
    {"CLUSTER", "frmCluster"},
    {"VIEW", "frmView"},
    {"MATERIALIZED VIEW", "frmMView"},
    {"INDEX", "frmIndex"},
    {"SEQUENCE", "frmSequence"},
    {"DIRECTORY", "frmDirectory"},
    {"LIBRARY", "frmLibrary"},
    {"SYNONYM", "frmSynonym"},
    {"QUEUE", "frmQueue"},
    {"CONSUMER GROUP", "frmConsumerGroup"},
    {"RESOURCE PLAN", "frmResourcePlan"},
    {"PROGRAM", "frmSchedulerProgram"},
    {"SCHEDULE", "frmSchedulerSchedule"},
    {"WINDOW", "frmSchedulerWindow"},
    {"WINDOW GROUP", "frmSchedulerWindowGroup"},
    {"JOB", "frmSchedulerJob"},
    {"JOB CLASS", "frmSchedulerJobClass"},
    {"DATABASE LINK", "frmDBLink"},
    {"JOB QUEUE", "frmJobQueue"},
    {"USER", "frmUser"},
    {"TABLESPACE", "frmTablespace"},
    {"ROLE", "frmRole"},
    {"PROFILE", "frmProfile"},
    {"PROCEDURE", "frmProcedure"},
    {"FUNCTION", "frmProcedure"},
    {"PACKAGE", "frmProcedure"},
    {"PACKAGE BODY", "frmProcedure"},
    {"TYPE", "frmProcedure"},
    {"TYPE BODY", "frmProcedure"},
    {"TRIGGER", "frmProcedure"},
};

QHash<QString, EditorWindowFactory>& factories() {
  static QHash<QString, EditorWindowFactory> map;
  return map;
}

EditorWindowHost& host() {
  static EditorWindowHost h;
  return h;
}

void ShowWindow(QWidget* window) {
  if (host())
    host()(window);
  else
    window->show();
}

}  // namespace

QString EditorWindowClass(const QString& requestType) {
  for (const auto& d : kDispatch)
    if (requestType == QLatin1String(d.type)) return QString::fromLatin1(d.windowClass);
  return QString();
}

void RegisterEditorWindow(const QString& windowClass, EditorWindowFactory factory) {
  factories().insert(windowClass, std::move(factory));
}

bool IsEditorWindowRegistered(const QString& windowClass) {
  return factories().contains(windowClass);
}

EditorWindowFactory EditorWindowFactoryOf(const QString& windowClass) {
  return factories().value(windowClass);
}

void UnregisterEditorWindow(const QString& windowClass) { factories().remove(windowClass); }

void SetEditorWindowHost(EditorWindowHost h) { host() = std::move(h); }

void OpenObjectEditor(const QString& mode) {
  using namespace tarvik::core;
  const bool linked = !RequestDatabase.isEmpty() && RequestDatabase != MainDatabaseName;
  RequestMode = linked ? QStringLiteral("view") : mode;
  const QString windowClass = EditorWindowClass(RequestType);
  const auto factory = factories().constFind(windowClass);
  if (windowClass.isEmpty() || factory == factories().constEnd()) {
    ShowUnderDevelopment();
    return;
  }
  // A window takes the request in its load, which runs as it is created.
  // A new object has no name yet, nor the key of the object it was opened on.
  if (RequestMode == QLatin1String("new")) {
    RequestName.clear();
    RequestObjectId.clear();
  }
  ShowWindow((*factory)());
}

QWidget* OpenEditorWindow(const QString& windowClass) {
  const auto factory = factories().constFind(windowClass);
  if (factory == factories().constEnd()) {
    core::ShowUnderDevelopment();
    return nullptr;
  }
  QWidget* window = (*factory)();
  ShowWindow(window);
  return window;
}

QWidget* CreateEditorWindow(const QString& windowClass) {
  const auto factory = factories().constFind(windowClass);
  return factory == factories().constEnd() ? nullptr : (*factory)();
}

void ShowEditorWindow(QWidget* window) { ShowWindow(window); }

}  // namespace tarvik::editors
