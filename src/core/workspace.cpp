#include "core/workspace.h"

namespace tarvik::core {

namespace {

class SilentWorkspace final : public Workspace {
 public:
  void ObjectCreated(const QString&, const QString&, const QString&, const QString&, const QString&) override {}
  void SystemObjectCreated(const QString&, const QString&, const QString&) override {}
  void UserCreated(const QString&, const QString&) override {}
  void ObjectDropped(const QString&, const QString&, const QString&, const QString&) override {}
  void ObjectStatusChanged(const EditorRequest&) override {}
  void ObjectValid(const QString&, const QString&, const QString&) override {}
  void OpenEditor(EditorRequest) override {}
  void OpenWorksheet(const QString&) override {}
};

Workspace*& installed() {
  static Workspace* workspace = nullptr;
  return workspace;
}

}  // namespace

Workspace& CurrentWorkspace() {
  static SilentWorkspace silent;
  return installed() ? *installed() : silent;
}

void InstallWorkspace(Workspace* workspace) { installed() = workspace; }

void UninstallWorkspace(Workspace* workspace) {
  if (installed() == workspace) installed() = nullptr;
}

}  // namespace tarvik::core
