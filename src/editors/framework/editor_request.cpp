#include "editors/framework/editor_request.h"

#include <QHash>
#include <QWidget>

#include "core/globals.h"
#include "core/messages.h"
#include "core/object_kinds.h"

namespace tarvik::editors {

namespace {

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

QString EditorWindowClass(const QString& requestType) { return core::ObjectEditorClass(requestType); }

void RegisterEditorWindow(const QString& windowClass, EditorWindowFactory factory) {
  factories().insert(windowClass, std::move(factory));
}

void RegisterEditorWindow(const QString& windowClass, std::function<QWidget*()> factory) {
  factories().insert(windowClass, [factory = std::move(factory)](const EditorRequest&) { return factory(); });
}

bool IsEditorWindowRegistered(const QString& windowClass) {
  return factories().contains(windowClass);
}

EditorWindowFactory EditorWindowFactoryOf(const QString& windowClass) {
  return factories().value(windowClass);
}

void UnregisterEditorWindow(const QString& windowClass) { factories().remove(windowClass); }

void SetEditorWindowHost(EditorWindowHost h) { host() = std::move(h); }

void OpenObjectEditor(EditorRequest request, const QString& mode) {
  using namespace tarvik::core;
  const bool linked = !request.RequestDatabase.isEmpty() && request.RequestDatabase != MainDatabaseName;
  request.RequestMode = linked ? QStringLiteral("view") : mode;
  const QString windowClass = EditorWindowClass(request.RequestType);
  const auto factory = factories().constFind(windowClass);
  if (windowClass.isEmpty() || factory == factories().constEnd()) {
    ShowUnderDevelopment();
    return;
  }
  // A new object has no name yet, nor the key of the object it was opened on.
  if (request.RequestMode == QLatin1String("new")) {
    request.RequestName.clear();
    request.RequestObjectId.clear();
  }
  ShowWindow((*factory)(request));
}

QWidget* OpenEditorWindow(const QString& windowClass, const EditorRequest& request) {
  const auto factory = factories().constFind(windowClass);
  if (factory == factories().constEnd()) {
    core::ShowUnderDevelopment();
    return nullptr;
  }
  QWidget* window = (*factory)(request);
  ShowWindow(window);
  return window;
}

QWidget* CreateEditorWindow(const QString& windowClass, const EditorRequest& request) {
  const auto factory = factories().constFind(windowClass);
  return factory == factories().constEnd() ? nullptr : (*factory)(request);
}

void ShowEditorWindow(QWidget* window) { ShowWindow(window); }

}  // namespace tarvik::editors
