// The popup menus of the browser's nodes. Each builds its items from the
// node's kind and database, shows the shared popup menu and carries out
// the choice; actions whose windows do not exist yet show the
// under-development box.
#include <QApplication>

#include "core/frmmenu.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/object_kinds.h"
#include "core/picklists.h"
#include "core/runtime_error.h"
#include "editors/framework/editor_request.h"
#include "editors/framework/object_popup.h"
#include "mainwin/frm_oracle.h"
#include "mainwin/single_windows.h"
#include "mainwin/subprogram_calls.h"
#include "platform/ui/ui_services.h"

namespace tarvik::mainwin {

using core::PopupMenuHost;

namespace {

bool OnMainDatabase(const core::EditorRequest& r) { return r.RequestDatabase == core::MainDatabaseName; }

// Runs a popup's action with the common failure frame: the pointer back
// to the default, the error box, the shared menu unloaded.
template <typename F>
void PopupFrame(F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    core::ShowErrorBox(core::ErrorDescription(e));
  }
  core::frmMenu::Unload();
}

// "New Package Body" names the type "PACKAGE BODY".
QString TypeOfNewItem(const QString& caption) { return caption.mid(4).toUpper(); }

void OpenUserEditor(core::EditorRequest request, const QString& mode) {
  request.RequestMode = mode;
  editors::OpenEditorWindow(QStringLiteral("frmUser"), request);
}

// A new object of the type a "New <Type>" item names, on the request's
// database and owner.
void OpenNewObjectEditor(core::EditorRequest request, const QString& choice) {
  request.RequestType = TypeOfNewItem(choice);
  request.RequestName.clear();
  editors::OpenObjectEditor(std::move(request), QStringLiteral("new"));
}

using Loader = void (frmOracle::*)(Node*);

// "Refresh", and after a separator the items offered on the logged-on
// database only.
QStringList RefreshItems(const core::EditorRequest& r, const QStringList& mainOnly) {
  QStringList items{"Refresh"};
  if (OnMainDatabase(r)) items << "-" << mainOnly;
  return items;
}

// Reads the selected node's level again from scratch.
void ReloadLevel(frmOracle& window, Loader load) {
  ui::HourglassGuard hourglass;
  Node* node = window.tvwObject()->currentItem();
  window.RemoveChildNodes(node);
  (window.*load)(node);
}

// Puts a level that has been read back behind its placeholder, opened
// again when it was open; a level not read yet stays as it is. A level
// that was read empty is loaded again by `loadEmpty` when one is given.
void RefreshLevel(frmOracle& window, KeyClass keyClass, Loader loadEmpty) {
  ui::HourglassGuard hourglass;
  BrowserTree* tree = window.tvwObject();
  Node* node = tree->currentItem();
  Node* first = BrowserTree::FirstChild(node);
  if (!first) {
    if (loadEmpty) (window.*loadEmpty)(node);
  } else if (BrowserTree::Tag(first) != kTagPlaceholder) {
    const bool expanded = node->isExpanded();
    const QString key = BrowserTree::Key(node);
    window.ResetNode(node);
    if (Node* fresh = tree->Find(keyClass, key)) fresh->setExpanded(expanded);
  }
}

// The popup of a type folder, of users' objects or of system objects.
void ShowFolderPopup(frmOracle& window, Loader loadEmpty) {
  PopupFrame([&] {
    const QString choice = PopupMenuHost(&window, RefreshItems(window.Request(), {"New"}));
    if (choice == QLatin1String("Refresh")) {
      RefreshLevel(window, KeyClass::Folder, loadEmpty);
      window.RefreshLevelIcon(window.tvwObject()->currentItem());
    } else if (choice == QLatin1String("New")) {
      editors::OpenObjectEditor(window.Request(), QStringLiteral("new"));
    }
  });
}

}  // namespace

void frmOracle::ShowDatabasePopup() {
  PopupFrame([&] {
    const QString choice = PopupMenuHost(this, {"Refresh", "-", "New User", "-", "DB Information"});
    if (choice == QLatin1String("Refresh")) {
      ReloadLevel(*this, &frmOracle::LoadUsers);
    } else if (choice == QLatin1String("New User")) {
      if (core::HasSessionPrivilege("CREATE USER", true)) OpenUserEditor(request_, "new");
    } else if (choice == QLatin1String("DB Information")) {
      ShowSingleWindow(QStringLiteral("frmDBInformation"), true, request_);
    }
  });
}

void frmOracle::ShowUserPopup() {
  PopupFrame([&] {
    QStringList items{"Refresh"};
    if (request_.RequestOwner != QLatin1String("PUBLIC")) {
      if (OnMainDatabase(request_))
        items << "-" << "New" << "View" << "Edit" << "Drop" << "-" << core::NewPopupItems(core::NewMenu::UserObjects);
      else
        items << "-" << "View";
    }
    const QString choice = PopupMenuHost(this, items);
    const QString lower = choice.toLower();
    if (lower == QLatin1String("refresh")) {
      RefreshLevel(*this, KeyClass::UserLevel, &frmOracle::AddUserPlaceholder);
      RefreshLevelIcon(tvwObject_->currentItem());
    } else if (lower == QLatin1String("new")) {
      if (core::HasSessionPrivilege("CREATE USER", true)) OpenUserEditor(request_, "new");
    } else if (lower == QLatin1String("view")) {
      OpenUserEditor(request_, "view");
    } else if (lower == QLatin1String("edit")) {
      if (request_.RequestOwner == core::CurrentUser || core::HasSessionPrivilege("ALTER USER", true))
        OpenUserEditor(request_, "edit");
    } else if (lower == QLatin1String("drop")) {
      DropRequestedUser();
    } else if (choice.contains(QLatin1String("New"))) {
      OpenNewObjectEditor(request_, choice);
    }
  });
}

void frmOracle::ShowObjectTypePopup() { ShowFolderPopup(*this, &frmOracle::LoadObjects); }

void frmOracle::ShowSystemObjectFolderPopup() {
  PopupFrame([&] {
    const QString choice =
        PopupMenuHost(this, RefreshItems(request_, core::NewPopupItems(core::NewMenu::SystemObjects)));
    if (choice == QLatin1String("Refresh")) {
      ReloadLevel(*this, &frmOracle::LoadSystemTypes);
    } else if (choice.startsWith(QLatin1String("New "))) {
      core::EditorRequest request = request_;
      request.RequestType = TypeOfNewItem(choice);
      editors::OpenObjectEditor(std::move(request), QStringLiteral("new"));
    }
  });
}

// A system type folder left empty (its view refused or no rows) simply
// loads again.
void frmOracle::ShowSystemTypePopup() { ShowFolderPopup(*this, &frmOracle::LoadSystemObjects); }

void frmOracle::ShowRecycleBinPopup() {
  PopupFrame([&] {
    const QString choice = PopupMenuHost(this, RefreshItems(request_, {"Purge"}));
    if (choice == QLatin1String("Refresh")) {
      ReloadLevel(*this, &frmOracle::LoadRecycleBin);
    } else if (choice == QLatin1String("Purge")) {
      PurgeRecycleBin(tvwObject_->currentItem());
    }
  });
}

void frmOracle::ShowRecycleBinEntryPopup() {
  PopupFrame([&] {
    QStringList items{"Information"};
    if (OnMainDatabase(request_)) {
      items << "-";
      if (BrowserTree::Image(tvwObject_->currentItem()) != QLatin1String("index")) items << "Restore";
      items << "Purge";
    }
    const QString choice = PopupMenuHost(this, items);
    if (!choice.isEmpty()) RecycleBinEntryAction(tvwObject_->currentItem(), choice);
  });
}

// The object popup is the framework's; the browser adds its debugger launch.
void frmOracle::ShowObjectPopup() {
  editors::ShowObjectPopupMenu(this, request_, [this](const QString& choice) {
    if (choice == QLatin1String("debugging")) LaunchDebugger(request_, false);
  });
}

void frmOracle::ShowSubprogramPopup() {
  PopupFrame([&] {
    if (PopupMenuHost(this, {"Debugging"}).toLower() == QLatin1String("debugging"))
      LaunchDebugger(request_, true);
  });
}

}  // namespace tarvik::mainwin
