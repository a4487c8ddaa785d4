// The menu bar of the main window: six menus of items by index, the click
// handler of each item array, and the windows the items open.
#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <initializer_list>

#include "core/frmabout.h"
#include "core/globals.h"
#include "core/localstore.h"
#include "core/messages.h"
#include "core/object_kinds.h"
#include "core/picklists.h"
#include "core/runtime_error.h"
#include "editors/framework/editor_request.h"
#include "mainwin/frm_oracle.h"
#include "mainwin/single_windows.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"

namespace tarvik::mainwin {

namespace {

struct Item {
  int index;
  const char* caption;
  bool hidden = false;
  bool disabled = false;
};

void AddItems(ui::MenuArray* menu, std::initializer_list<Item> items) {
  for (const Item& item : items) {
    menu->setItem(item.index, QString::fromUtf8(item.caption));
    if (item.hidden) menu->setVisible(item.index, false);
    if (item.disabled) menu->setEnabled(item.index, false);
  }
}

// An item that owns a submenu.
ui::MenuArray* AddSubmenu(ui::MenuArray* owner, int index, QWidget* parent, const QString& name) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(name);
  owner->item(index)->setMenu(menu);
  auto* items = new ui::MenuArray(menu);
  items->setObjectName(name);
  return items;
}

const QString kSqlFilter = QStringLiteral("SQL Script (*.sql)|*.sql|All Files (*.*)|*.*");
const QString kProgramFilter = QStringLiteral(
    "All Program units (*.fnc, *.prc, *.pck, *.bdy, *.tyb, *.tpb, *.trg)|*.fnc;*.prc;*.pck;*.bdy;*.tyb;*.tpb;*.trg|"
    "Functions(*.fnc)|*.fnc|Procedures (*.prc)|*.prc|Packages (*.pck)|*.pck|Package Bodies (*.bdy)|*.bdy|"
    "Type (*.typ)|*.typ|Type Bodies (*.tpb)|*.tpb|Triggers (*.trg)|*.trg|All Files (*.*)|*.*");

// The request every New item gives the window it opens.
core::EditorRequest NewRequest(const QString& type) {
  core::EditorRequest request;
  request.RequestMode = QStringLiteral("new");
  request.RequestDatabase = core::MainDatabaseName;
  request.RequestOwner = core::CurrentUser;
  request.RequestType = type;
  return request;
}

// The items of a New menu, from the object kinds table.
void AddKindItems(ui::MenuArray* menu, core::NewMenu which) {
  for (const core::ObjectKind& kind : core::ObjectKinds())
    if (kind.newMenu == which) menu->setItem(kind.newIndex, QString::fromLatin1(kind.newCaption));
}

// Opens a new object of the kind behind a New menu's item.
void OpenNewKind(core::NewMenu which, int index) {
  const core::ObjectKind* kind = core::FindNewMenuKind(which, index);
  if (!kind) return;
  editors::OpenObjectEditor(NewRequest(QString::fromLatin1(kind->type)), QStringLiteral("new"));
}

// Runs a click handler's body; what escapes it is shown, never dropped.
template <typename Body>
void Guarded(Body body) {
  try {
    body();
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

}  // namespace

void frmOracle::BuildMenus() {
  QMenuBar* bar = menuBar();
  const char* titles[] = {" Object ", " Session ", " Tools ", " DBA Tools ", " Windows ", " Help "};
  for (int i = 0; i < 6; ++i) {
    mnuMenu_[i] = bar->addMenu(QString::fromLatin1(titles[i]));
    mnuMenu_[i]->setObjectName(QStringLiteral("mnuMenu%1").arg(i));
  }

  mnuObject_ = new ui::MenuArray(mnuMenu_[0]);
  AddItems(mnuObject_, {{11, "New"}, {12, "Open"}, {20, "-"}, {21, "Save"}, {22, "Save As"},
                        {23, "Save All", true}, {30, "-"}, {31, "Close"}, {32, "Close All"}, {40, "-"},
                        {41, "Object Browser"}, {90, "-"}, {99, "Exit"}});
  mnuObject_->setChecked(41, true);

  mnuNew_ = AddSubmenu(mnuObject_, 11, this, QStringLiteral("mnuNew"));
  AddItems(mnuNew_, {{1, "SQL Window"}, {2, "SQL Window (OO4O)"}, {3, "Pivot Window"},
                     {4, "Program Window", true, true}, {5, "Debuger Window"}, {6, "Explain Plan Window"},
                     {10, "-"}});
  mnuNewSub_ = new ui::MenuArray(mnuNew_->menu());
  AddItems(mnuNewSub_, {{1, "User Objects"}, {2, "System Objects"}});
  mnuNewObject_ = AddSubmenu(mnuNewSub_, 1, this, QStringLiteral("mnuNewObject"));
  AddKindItems(mnuNewObject_, core::NewMenu::UserObjects);
  mnuNewSystem_ = AddSubmenu(mnuNewSub_, 2, this, QStringLiteral("mnuNewSystem"));
  AddKindItems(mnuNewSystem_, core::NewMenu::SystemObjects);

  mnuOpen_ = AddSubmenu(mnuObject_, 12, this, QStringLiteral("mnuOpen"));
  AddItems(mnuOpen_, {{0, "SQL Script"}, {1, "SQL Script (Pivot)"}, {2, "Program File"}});

  mnuSession_ = new ui::MenuArray(mnuMenu_[1]);
  AddItems(mnuSession_, {{1, "Connect"}, {2, "Disconnect", true}, {10, "-"}});
  mnuSession_->setItem(11, QStringLiteral("Execute"), QKeySequence(Qt::Key_F5));
  mnuSession_->setVisible(11, false);
  mnuSession_->setEnabled(11, false);
  AddItems(mnuSession_, {{12, "Break", false, true}, {13, "Commit", false, true}, {14, "Rollback", false, true},
                         {15, "SQL Trace", false, true}, {20, "-"}, {21, "Privilege"}});
  mnuPrivilege_ = AddSubmenu(mnuSession_, 21, this, QStringLiteral("mnuPrivilege"));
  AddItems(mnuPrivilege_, {{1, "Role privilege"}, {2, "System privilege"}});

  mnuTools_ = new ui::MenuArray(mnuMenu_[2]);
  AddItems(mnuTools_, {{1, "PL/SQL Debug"}, {2, "TKProf", true, true}, {3, "Export"}, {4, "Improt"}, {10, "-"},
                       {11, "Find Objects"}, {12, "Invalid Objects"}, {13, "Commnets"}, {14, "Object Privilege"},
                       {15, "Partition"}, {16, "Find Source"}});

  mnuDBA_ = new ui::MenuArray(mnuMenu_[3]);
  AddItems(mnuDBA_, {{1, "Sessions"}, {2, "Locked Object"}, {3, "Tablespace"}, {4, "Free Space"}, {20, "-"},
                     {21, "LogMiner"}, {22, "", true}, {30, "-"}, {31, "Alter system"}, {40, "-"},
                     {41, "DB Information"}});
  mnuAlterSystem_ = AddSubmenu(mnuDBA_, 31, this, QStringLiteral("mnuAlterSystem"));
  AddItems(mnuAlterSystem_, {{1, "Flush Shared Pool"}, {2, "Flush Buffer Cache"}});

  mnuWindows_ = new ui::MenuArray(mnuMenu_[4]);
  AddItems(mnuWindows_, {{0, "Cascade"}, {1, "Tile Horizontal"}, {2, "Tile Vertica"}, {3, "Arrange Icons"}});
  connect(mnuMenu_[4], &QMenu::aboutToShow, this, &frmOracle::ListChildWindows);

  mnuHelp_ = new ui::MenuArray(mnuMenu_[5]);
  AddItems(mnuHelp_, {{1, "Tarvik Help"}, {4, "-"}, {5, "Tarvik Setting"}, {6, "-"}, {7, "About..."}});

  const std::pair<ui::MenuArray*, void (frmOracle::*)(int)> handlers[] = {
      {mnuObject_, &frmOracle::mnuObject_Click},         {mnuNew_, &frmOracle::mnuNew_Click},
      {mnuNewObject_, &frmOracle::mnuNewObject_Click},   {mnuNewSystem_, &frmOracle::mnuNewSystem_Click},
      {mnuOpen_, &frmOracle::mnuOpen_Click},             {mnuSession_, &frmOracle::mnuSession_Click},
      {mnuPrivilege_, &frmOracle::mnuPrivilege_Click},   {mnuTools_, &frmOracle::mnuTools_Click},
      {mnuDBA_, &frmOracle::mnuDBA_Click},               {mnuAlterSystem_, &frmOracle::mnuAlterSystem_Click},
      {mnuWindows_, &frmOracle::mnuWindows_Click},       {mnuHelp_, &frmOracle::mnuHelp_Click},
  };
  for (const auto& [menu, handler] : handlers) connect(menu, &ui::MenuArray::Click, this, handler);
}

// ---- Object ----

void frmOracle::mnuObject_Click(int index) {
  Guarded([&] {
    switch (index) {
      case 31:
        if (QMdiSubWindow* sub = mdiArea_->currentSubWindow()) sub->close();
        break;
      case 32:
        CloseAllChildren();
        break;
      case 41: {
        // The check mark follows the pane, whichever way it was closed.
        const bool show = picObject_->isHidden();
        mnuObject_->setChecked(41, show);
        picObject_->setVisible(show);
        break;
      }
      case 99:
        close();
        break;
      default:
        break;
    }
  });
}

void frmOracle::CloseAllChildren() {
  // A child that refuses to close would stay active and be asked forever:
  // each child is asked once, and the next one gets its turn.
  QList<QMdiSubWindow*> tried;
  while (QMdiSubWindow* sub = mdiArea_->currentSubWindow()) {
    if (tried.contains(sub)) break;
    tried << sub;
    sub->close();
    if (mdiArea_->currentSubWindow() == sub) mdiArea_->activateNextSubWindow();
  }
}

void frmOracle::mnuNew_Click(int index) {
  static const char* const windows[] = {nullptr,          "frmSQLWindow",    "frmSQLWindowOO4O", "frmPivotWindow",
                                        nullptr,          "frmPLSQLDebuger", "frmExplainPlan"};
  if (index < 1 || index > 6 || !windows[index]) return;
  Guarded([&] {
    editors::OpenEditorWindow(QString::fromLatin1(windows[index]), NewRequest(mnuNew_->item(index)->text().toUpper()));
  });
}

void frmOracle::mnuNewObject_Click(int index) {
  Guarded([&] { OpenNewKind(core::NewMenu::UserObjects, index); });
}

void frmOracle::mnuNewSystem_Click(int index) {
  Guarded([&] { OpenNewKind(core::NewMenu::SystemObjects, index); });
}

void frmOracle::mnuOpen_Click(int index) {
  if (index < 0 || index > 2) return;
  Guarded([&] {
    CommonDialog.filter = index == 2 ? kProgramFilter : kSqlFilter;
    if (!CommonDialog.showOpen(this) || CommonDialog.fileName.isEmpty()) return;
    const QString path = CommonDialog.fileName;
    const QString windowClass = FileWindowClass(index);
    if (!editors::IsEditorWindowRegistered(windowClass)) {
      core::ShowUnderDevelopment();
      return;
    }
    // A program file that cannot be read opens no window.
    if (index == 2 && !CheckProgramFile(path)) return;
    core::OpenFilePath = path;
    core::OpenFileType = index;
    QWidget* window = editors::CreateEditorWindow(windowClass);
    window->setWindowTitle(window->windowTitle() + QStringLiteral(" - ") + QFileInfo(path).fileName());
    editors::ShowEditorWindow(window);
    core::SaveRecentFile(path, QString::number(index));
  });
}

// ---- Session ----

void frmOracle::mnuSession_Click(int index) {
  Guarded([&] {
    switch (index) {
      case 1:
        RunLogonDialog();
        break;
      case 11:
        CommandRelay(QStringLiteral("execute"));
        break;
      case 12:
        CommandRelay(QStringLiteral("break"));
        break;
      case 13:
        CommandRelay(QStringLiteral("commit"));
        break;
      case 14:
        CommandRelay(QStringLiteral("rollback"));
        break;
      case 15:
        CommandRelay(QStringLiteral("trace"));
        break;
      default:
        break;
    }
  });
}

void frmOracle::mnuPrivilege_Click(int index) {
  Guarded([&] {
    if (index == 1) ShowSingleWindow(QStringLiteral("frmSessionRole"), false);
    if (index == 2) ShowSingleWindow(QStringLiteral("frmSessionPriv"), false);
  });
}

// ---- Tools ----

void frmOracle::mnuTools_Click(int index) {
  Guarded([&] {
    switch (index) {
      case 1:
        editors::OpenEditorWindow(QStringLiteral("frmPLSQLDebuger"));
        break;
      case 3:
        ShowSingleWindow(QStringLiteral("frmExport"));
        break;
      case 4:
        ShowSingleWindow(QStringLiteral("frmImport"));
        break;
      case 11:
        ShowSingleWindow(QStringLiteral("frmFindObject"));
        break;
      case 12:
        ShowSingleWindow(QStringLiteral("frmInvalidObject"));
        break;
      case 13:
        ShowSingleWindow(QStringLiteral("frmComments"));
        break;
      case 14:
        ShowSingleWindow(QStringLiteral("frmObjectPrivilege"));
        break;
      case 15:
        ShowSingleWindow(QStringLiteral("frmPartition"));
        break;
      case 16:
        ShowSingleWindow(QStringLiteral("frmFindSource"));
        break;
      default:
        break;
    }
  });
}

// ---- DBA Tools ----

void frmOracle::mnuDBA_Click(int index) {
  Guarded([&] {
    switch (index) {
      case 1:
        if (!core::CanSelectFrom(QStringLiteral("V$SESSION"), false)) {
          core::MsgBox(QStringLiteral("Session정보 사용권한이 없습니다!"), core::BoxIcon::Exclamation,
                       QStringLiteral("권한확인"));
          return;
        }
        ShowSingleWindow(QStringLiteral("frmSessions"));
        break;
      case 2:
        ShowSingleWindow(QStringLiteral("frmLockedObject"));
        break;
      case 3:
        ShowSingleWindow(QStringLiteral("frmTablespaceList"));
        break;
      case 4:
        ShowSingleWindow(QStringLiteral("frmFreeSpace"));
        break;
      case 21:
        ShowSingleWindow(QStringLiteral("frmLogMiner"));
        break;
      case 41: {
        core::EditorRequest request;
        request.RequestDatabase = core::MainDatabaseName;
        ShowSingleWindow(QStringLiteral("frmDBInformation"), true, request);
        break;
      }
      default:
        break;
    }
  });
}

void frmOracle::mnuAlterSystem_Click(int index) {
  if (index != 1 && index != 2) return;
  Guarded([&] {
    if (!core::HasSessionPrivilege(QStringLiteral("ALTER SYSTEM"), true)) return;
    const QString what = index == 1 ? QStringLiteral("shared pool") : QStringLiteral("buffer cache");
    const QString question = QStringLiteral("Clear all data from the ") + what +
                             QStringLiteral(" in the system global area (SGA).") + QString(5, QChar(' ')) +
                             QStringLiteral("\r\nAre you sure?");
    if (core::MsgBox(question, core::BoxIcon::Question, core::AppTitle, core::BoxButtons::YesNo) !=
        core::BoxAnswer::Yes)
      return;
    if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
    core::MainConnection->Execute(index == 1 ? QStringLiteral("ALTER SYSTEM FLUSH SHARED_POOL")
                                             : QStringLiteral("ALTER SYSTEM FLUSH BUFFER_CACHE"));
    core::ShowDoneBox(QStringLiteral("Complete!"));
  });
}

// ---- Windows ----

void frmOracle::mnuWindows_Click(int index) {
  Guarded([&] {
    switch (index) {
      case 0:
        mdiArea_->cascadeSubWindows();
        break;
      case 1:
        TileChildren(Qt::Horizontal);
        break;
      case 2:
        TileChildren(Qt::Vertical);
        break;
      case 3:
        ArrangeIcons();
        break;
      default:
        break;
    }
  });
}

void frmOracle::TileChildren(Qt::Orientation orientation) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* sub : mdiArea_->subWindowList())
    if (sub->isVisible() && !sub->isMinimized()) windows << sub;
  if (windows.isEmpty()) return;
  const QRect area = mdiArea_->viewport()->rect();
  const int n = int(windows.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = windows[i];
    if (sub->isMaximized()) sub->showNormal();
    // Horizontal: bands one above the other; vertical: columns side by side.
    if (orientation == Qt::Horizontal) {
      const int top = area.height() * i / n;
      sub->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
    } else {
      const int left = area.width() * i / n;
      sub->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
    }
  }
}

void frmOracle::ArrangeIcons() {
  const QRect area = mdiArea_->viewport()->rect();
  int left = 0;
  for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
    if (!sub->isVisible() || !sub->isMinimized()) continue;
    sub->move(left, area.height() - sub->height());
    left += sub->width();
  }
}

void frmOracle::ListChildWindows() {
  qDeleteAll(windowListItems_);
  windowListItems_.clear();
  const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
  if (windows.isEmpty()) return;
  QMenu* menu = mnuMenu_[4];
  windowListItems_ << menu->addSeparator();
  int n = 0;
  for (QMdiSubWindow* sub : windows) {
    if (!sub->isVisible()) continue;
    QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
    item->setCheckable(true);
    item->setChecked(sub == mdiArea_->currentSubWindow());
    connect(item, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
      if (sub) mdiArea_->setActiveSubWindow(sub);
    });
    windowListItems_ << item;
  }
}

// ---- Help ----

void frmOracle::mnuHelp_Click(int index) {
  Guarded([&] {
    if (index == 5) core::ShowSettingWithFocusHop(mdiArea_, this);
    if (index == 7) core::ShowAboutBox(this);
  });
}

}  // namespace tarvik::mainwin
