// The main toolbar: logon, New and Open with their drop-downs, and the
// worksheet commands passed on to the active child window.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "core/globals.h"
#include "core/localstore.h"
#include "core/logon.h"
#include "core/mainhooks.h"
#include "core/messages.h"
#include "core/program_file.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/editor_request.h"
#include "mainwin/frm_oracle.h"
#include "platform/ui/controls.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::mainwin {

namespace {

struct ButtonDef {
  const char* key;
  const char* toolTip;
  bool dropDown;
};

constexpr ButtonDef kButtons[] = {
    {"logon", "Logon", true},     {"new", "New", false},          {"open", "Open", true},
    {"save", "Save", false},      {"execute", "Execute (F5)", false}, {"break", "Break", false},
    {"commit", "Commit", false},  {"rollback", "Rollback", false},
};

constexpr int kBandMinWidth = 8100;
constexpr int kBandMinHeight = 450;

const QString kFileMissing = QStringLiteral(" 파일이 존재하지 않습니다!");

// The active child when it takes commands (has subToolbar), else nullptr.
// The current child is used, so a menu or dialog of the main window holding
// the focus does not hide it.
QWidget* CommandTarget(QMdiArea* area) {
  QMdiSubWindow* sub = area->currentSubWindow();
  QWidget* child = sub ? sub->widget() : nullptr;
  if (!child || child->metaObject()->indexOfMethod("subToolbar(QString)") < 0) return nullptr;
  return child;
}

}  // namespace

frmOracle::MenuPopupRunner& frmOracle::menuPopup() {
  static MenuPopupRunner runner = [](QMenu* menu, const QPoint& globalPos) { menu->exec(globalPos); };
  return runner;
}

void frmOracle::BuildToolbar() {
  coolBar_ = new ui::CoolBar(this);
  coolBar_->setObjectName(QStringLiteral("CoolBar"));
  toolbar_ = new ui::Toolbar(coolBar_);
  toolbar_->setObjectName(QStringLiteral("Toolbar"));
  for (const ButtonDef& b : kButtons) {
    const QString key = QString::fromLatin1(b.key);
    toolbar_->addButton(key, key, b.dropDown ? ui::tbrDropdown : ui::tbrDefault, QString::fromLatin1(b.toolTip));
  }
  coolBar_->addBand(toolbar_, kBandMinWidth, kBandMinHeight);
  // Like their Session menu items, the worksheet commands wait for an
  // active worksheet, which switches them on.
  for (const char* key : {"execute", "break", "commit", "rollback"})
    toolbar_->setButtonEnabled(QString::fromLatin1(key), false);

  connect(toolbar_, &ui::Toolbar::ButtonClick, this, &frmOracle::Toolbar_ButtonClick);
  // Queued: choosing an entry may refill the very menu it came from.
  connect(toolbar_, &ui::Toolbar::ButtonMenuClick, this, &frmOracle::Toolbar_ButtonMenuClick,
          Qt::QueuedConnection);
  InstallToolbarHooks();
}

void frmOracle::InstallToolbarHooks() {
  core::MainWindowHooks& hooks = core::mainWindowHooks();
  hooks.FillLogonMenu = [this](const std::vector<core::DropDownEntry>& entries) {
    FillToolbarMenu(QStringLiteral("logon"), entries);
  };
  hooks.FillRecentFiles = [this](const std::vector<core::DropDownEntry>& entries) {
    FillToolbarMenu(QStringLiteral("open"), entries);
  };
  hooks.EnableToolbarButton = [this](const QString& key, bool enabled) {
    if (toolbar_->exists(key)) toolbar_->setButtonEnabled(key, enabled);
  };
  hooks.EnableSessionItem = [this](int index, bool enabled) {
    if (mnuSession_ && mnuSession_->exists(index)) mnuSession_->setEnabled(index, enabled);
  };
}

void frmOracle::FillToolbarMenu(const QString& buttonKey, const std::vector<core::DropDownEntry>& entries) {
  toolbar_->clearButtonMenus(buttonKey);
  int n = 0;
  for (const core::DropDownEntry& entry : entries)
    toolbar_->addButtonMenu(buttonKey, buttonKey + QString::number(++n), entry.Text, entry.Tag);
}

bool frmOracle::CommandRelay(const QString& key) {
  QWidget* child = CommandTarget(mdiArea_);
  if (!child) return false;
  return QMetaObject::invokeMethod(child, "subToolbar", Qt::DirectConnection, Q_ARG(QString, key));
}

void frmOracle::RunLogonDialog() {
  if (logonDialog()) logonDialog()(this);
  BuildBrowserRoots();
}

void frmOracle::Toolbar_ButtonClick(const QString& key) {
  try {
    if (key == QLatin1String("logon")) {
      RunLogonDialog();
    } else if (key == QLatin1String("new") || key == QLatin1String("open")) {
      const bool isNew = key == QLatin1String("new");
      QMenu* menu = mnuObject_->item(isNew ? 11 : 12)->menu();
      const QPoint at(ui::Twips::toPixels(isNew ? 810 : 1260), ui::Twips::toPixels(480));
      if (menuPopup()) menuPopup()(menu, coolBar_->mapToGlobal(at));
    } else if (key == QLatin1String("commit") || key == QLatin1String("rollback")) {
      // Without a worksheet there is no transaction to ask about.
      if (!CommandTarget(mdiArea_)) return;
      const QString question = key == QLatin1String("commit") ? QStringLiteral("Commit current transaction?")
                                                              : QStringLiteral("Rollback current transaction?");
      if (core::MsgBox(question, core::BoxIcon::Question, QStringLiteral("Transaction"),
                       core::BoxButtons::YesNo) == core::BoxAnswer::Yes)
        CommandRelay(key);
    } else {
      CommandRelay(key);
    }
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmOracle::Toolbar_ButtonMenuClick(const QString& buttonKey, const QString& menuKey) {
  try {
    QString text;
    for (QAction* entry : toolbar_->action(buttonKey)->menu()->actions())
      if (entry->objectName() == menuKey) text = entry->text();
    const QString tag = toolbar_->buttonMenuTag(buttonKey, menuKey);
    if (buttonKey == QLatin1String("logon"))
      LogOnRemembered(text, tag);
    else if (buttonKey == QLatin1String("open"))
      OpenRecentFile(text, tag);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

std::pair<QString, QString> frmOracle::SplitLogonEntry(const QString& entry) {
  const qsizetype at = entry.indexOf(QChar('@'));
  if (at < 0) return {entry, QString()};
  return {entry.left(at), entry.mid(at + 1)};
}

void frmOracle::LogOnRemembered(const QString& entry, const QString& password) {
  const auto [user, dataSource] = SplitLogonEntry(entry);
  // LogOn shows its own failure; the dialog then lets the user correct it.
  if (!core::LogOn(user, password, dataSource, core::MainConnection) && logonDialog()) logonDialog()(this);
  BuildBrowserRoots();
}

QString frmOracle::FileWindowClass(int openType) {
  switch (openType) {
    case 0:
    case 1: return QStringLiteral("frmSQLWindow");
    default: return QStringLiteral("frmProcedure");
  }
}

bool frmOracle::CheckProgramFile(const QString& path) {
  QString text, error;
  if (core::ReadProgramFile(path, text, error)) return true;
  core::ShowErrorBox(error);
  return false;
}

void frmOracle::OpenRecentFile(const QString& path, const QString& openType) {
  core::OpenFilePath = path;
  core::OpenFileType = openType.trimmed().toInt();
  if (!core::FileExists(core::OpenFilePath)) {
    core::MsgBox(core::OpenFilePath + kFileMissing, core::BoxIcon::Exclamation, core::AppTitle);
    core::OpenFilePath.clear();
    return;
  }
  if (FileWindowClass(core::OpenFileType) == QLatin1String("frmProcedure") && !CheckProgramFile(path)) {
    core::OpenFilePath.clear();
    core::OpenFileType = 0;
    return;
  }
  QWidget* window = editors::CreateEditorWindow(FileWindowClass(core::OpenFileType));
  if (!window) {
    // Nobody would take the request; it must not reach the next window.
    core::OpenFilePath.clear();
    core::OpenFileType = 0;
    core::ShowUnderDevelopment();
    return;
  }
  window->setWindowTitle(window->windowTitle() + QStringLiteral(" - ") + path);
  editors::ShowEditorWindow(window);
  core::SaveRecentFile(path, QString::number(openType.trimmed().toInt()));
}

}  // namespace tarvik::mainwin
