#pragma once
// Stand-ins for the windows that other parts of the program provide, and a
// fixture that registers them by class name for one test: they record what
// their load found in the request globals, and the worksheets the commands
// relayed to them.

#include <QAction>
#include <QCloseEvent>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "core/globals.h"
#include "core/mainhooks.h"
#include "editors/framework/editor_request.h"
#include "main_window_fixture.h"
#include "platform/ui/common_dialog.h"
#include "platform/ui/toolbar.h"

namespace tarvik::test {

class StandInWindow : public QWidget {
  Q_OBJECT
 public:
  StandInWindow(const core::EditorRequest& request, const QString& windowClass, const QString& caption,
                bool takesFileType)
      : windowClass(windowClass) {
    setWindowTitle(caption);
    // The load: takes the request as the opener gave it and empties the file.
    mode = request.RequestMode;
    database = request.RequestDatabase;
    owner = request.RequestOwner;
    type = request.RequestType;
    name = request.RequestName;
    filePath = core::OpenFilePath;
    fileType = core::OpenFileType;
    core::OpenFilePath.clear();
    if (takesFileType) core::OpenFileType = 0;
  }
  QString windowClass, mode, database, owner, type, name, filePath;
  int fileType = 0;
  bool refuseClose = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (refuseClose) event->ignore();
  }
};

// A window that takes the worksheet commands.
class StandInWorksheet : public StandInWindow {
  Q_OBJECT
 public:
  // Switches the main window's worksheet commands on, as a worksheet does.
  StandInWorksheet(const core::EditorRequest& request, const QString& windowClass, const QString& caption,
                   bool takesFileType)
      : StandInWindow(request, windowClass, caption, takesFileType) {
    if (const auto& enable = core::mainWindowHooks().EnableToolbarButton)
      for (const char* key : {"execute", "break", "commit", "rollback"}) enable(QString::fromLatin1(key), true);
  }
  QStringList keys;
  Q_INVOKABLE void subToolbar(const QString& key) { keys << key; }
};

class StandInTest : public MainWindowTest {
 protected:
  void SetUp() override { popupRunner_ = mainwin::frmOracle::menuPopup(); }

  void TearDown() override {
    MainWindowTest::TearDown();
    // The registrations the stand-ins replaced come back.
    for (auto it = replaced_.cbegin(); it != replaced_.cend(); ++it) {
      if (*it)
        editors::RegisterEditorWindow(it.key(), *it);
      else
        editors::UnregisterEditorWindow(it.key());
    }
    ui::setFileDialogHandler({});
    mainwin::frmOracle::menuPopup() = popupRunner_;
  }

  // Registers a stand-in under a window class for this test.
  template <typename Window = StandInWindow>
  void Register(const QString& windowClass, const QString& caption = QString(), bool takesFileType = false) {
    if (!replaced_.contains(windowClass)) replaced_.insert(windowClass, editors::EditorWindowFactoryOf(windowClass));
    const QString title = caption.isEmpty() ? windowClass : caption;
    editors::RegisterEditorWindow(windowClass, [=, this](const core::EditorRequest& request) {
      auto* window = new Window(request, windowClass, title, takesFileType);
      created_ << window;
      return window;
    });
  }
  // Makes sure no window of the class is registered for this test.
  void Unregister(const QString& windowClass) {
    if (!replaced_.contains(windowClass)) replaced_.insert(windowClass, editors::EditorWindowFactoryOf(windowClass));
    editors::UnregisterEditorWindow(windowClass);
  }
  // The worksheet and program windows that the menus and the toolbar open files into.
  void RegisterFileWindows() {
    Register<StandInWorksheet>("frmSQLWindow", "SQL Window");
    Register<StandInWorksheet>("frmPivotWindow", "Pivot Window");
    Register("frmProcedure", "Program", true);
  }

  // The stand-ins created so far (closed ones included, as null).
  QList<StandInWindow*> Created(const QString& windowClass = QString()) const {
    QList<StandInWindow*> list;
    for (const auto& w : created_)
      if (w && (windowClass.isEmpty() || w->windowClass == windowClass)) list << w.data();
    return list;
  }
  int OpenChildren() const {
    int n = 0;
    for (QMdiSubWindow* sub : window->mdiArea()->subWindowList())
      if (sub->isVisible()) ++n;
    return n;
  }

 private:
  QList<QPointer<StandInWindow>> created_;
  QHash<QString, editors::EditorWindowFactory> replaced_;
  mainwin::frmOracle::MenuPopupRunner popupRunner_;
};

}  // namespace tarvik::test
