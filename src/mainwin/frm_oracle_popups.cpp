// The popup menus of the browser's nodes. Each builds its items from the
// node's kind and database, shows the shared popup menu and carries out
// the choice; actions whose windows do not exist yet show the
// under-development box.
#include <QApplication>

#include "core/frmmenu.h"
#include "core/frmrename.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/runtime_error.h"
#include "editors/framework/editor_request.h"
#include "mainwin/frm_oracle.h"

namespace tarvik::mainwin {

using core::PopupMenuHost;
using core::RequestDatabase;

namespace {

bool OnMainDatabase() { return RequestDatabase == core::MainDatabaseName; }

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

class Hourglass {
 public:
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;
};

const QStringList kNewTypeItems = {
    "New Table",         "New View",        "New Index",        "New Procedure",
    "New Function",      "New Package",     "New Package Body", "New Trigger",
    "New Sequence",      "New Synonym",     "New Materialized View", "New Job Queue",
    "New Job",           "New Job Class",   "New Program",      "New Schedule",
    "New Window",        "New Window Group", "New Database Link", "New Operator",
    "New Directory",     "New Type",        "New Type Body"};

// "New Package Body" names the type "PACKAGE BODY".
QString TypeOfNewItem(const QString& caption) { return caption.mid(4).toUpper(); }

void OpenUserEditor(const QString& mode) {
  core::RequestMode = mode;
  editors::OpenEditorWindow(QStringLiteral("frmUser"));
}

}  // namespace

void frmOracle::ShowDatabasePopup() {
  PopupFrame([&] {
    const QString choice = PopupMenuHost(this, {"Refresh", "-", "New User", "-", "DB Information"});
    Node* node = tvwObject_->currentItem();
    if (choice == QLatin1String("Refresh")) {
      Hourglass hourglass;
      RemoveChildNodes(node);
      LoadUsers(node);
    } else if (choice == QLatin1String("New User")) {
      if (core::HasSessionPrivilege("CREATE USER", true)) OpenUserEditor("new");
    } else if (choice == QLatin1String("DB Information")) {
      editors::OpenEditorWindow(QStringLiteral("frmDBInformation"));
    }
  });
}

void frmOracle::ShowUserPopup() {
  PopupFrame([&] {
    QStringList items{"Refresh"};
    if (core::RequestOwner != QLatin1String("PUBLIC")) {
      if (OnMainDatabase())
        items << "-" << "New" << "View" << "Edit" << "Drop" << "-" << kNewTypeItems;
      else
        items << "-" << "View";
    }
    const QString choice = PopupMenuHost(this, items);
    const QString lower = choice.toLower();
    Node* node = tvwObject_->currentItem();
    if (lower == QLatin1String("refresh")) {
      Hourglass hourglass;
      Node* first = BrowserTree::FirstChild(node);
      if (first && BrowserTree::Tag(first) != kTagPlaceholder) {
        const bool expanded = node->isExpanded();
        const QString key = BrowserTree::Key(node);
        ResetNode(node);
        if (Node* fresh = tvwObject_->Find(KeyClass::UserLevel, key)) fresh->setExpanded(expanded);
      }
    } else if (lower == QLatin1String("new")) {
      if (core::HasSessionPrivilege("CREATE USER", true)) OpenUserEditor("new");
    } else if (lower == QLatin1String("view")) {
      OpenUserEditor("view");
    } else if (lower == QLatin1String("edit")) {
      if (core::RequestOwner == core::CurrentUser || core::HasSessionPrivilege("ALTER USER", true))
        OpenUserEditor("edit");
    } else if (lower == QLatin1String("drop")) {
      DropRequestedUser();
    } else if (choice.contains(QLatin1String("New"))) {
      core::RequestType = TypeOfNewItem(choice);
      core::RequestName.clear();
      editors::OpenObjectEditor("new");
    }
  });
}

void frmOracle::ShowObjectTypePopup() {
  PopupFrame([&] {
    QStringList items{"Refresh"};
    if (OnMainDatabase()) items << "-" << "New";
    const QString choice = PopupMenuHost(this, items);
    Node* node = tvwObject_->currentItem();
    if (choice == QLatin1String("Refresh")) {
      Hourglass hourglass;
      Node* first = BrowserTree::FirstChild(node);
      if (!first) {
        LoadObjects(node);
      } else if (BrowserTree::Tag(first) != kTagPlaceholder) {
        const bool expanded = node->isExpanded();
        const QString key = BrowserTree::Key(node);
        ResetNode(node);
        if (Node* fresh = tvwObject_->Find(KeyClass::Folder, key)) fresh->setExpanded(expanded);
      }
    } else if (choice == QLatin1String("New")) {
      editors::OpenObjectEditor("new");
    }
  });
}

void frmOracle::ShowSystemObjectFolderPopup() {
  PopupFrame([&] {
    QStringList items{"Refresh"};
    if (OnMainDatabase()) items << "-" << "New Tablespace" << "New Role" << "New Profile";
    const QString choice = PopupMenuHost(this, items);
    Node* node = tvwObject_->currentItem();
    if (choice == QLatin1String("Refresh")) {
      Hourglass hourglass;
      RemoveChildNodes(node);
      LoadSystemTypes(node);
    } else if (choice.startsWith(QLatin1String("New "))) {
      core::RequestType = TypeOfNewItem(choice);
      editors::OpenObjectEditor("new");
    }
  });
}

void frmOracle::ShowSystemTypePopup() {
  PopupFrame([&] {
    QStringList items{"Refresh"};
    if (OnMainDatabase()) items << "-" << "New";
    const QString choice = PopupMenuHost(this, items);
    Node* node = tvwObject_->currentItem();
    if (choice == QLatin1String("Refresh")) {
      Hourglass hourglass;
      Node* first = BrowserTree::FirstChild(node);
      if (!first) {
        // A folder left empty (its view refused or no rows) simply loads again.
        LoadSystemObjects(node);
      } else if (BrowserTree::Tag(first) != kTagPlaceholder) {
        const bool expanded = node->isExpanded();
        const QString key = BrowserTree::Key(node);
        ResetNode(node);
        if (Node* fresh = tvwObject_->Find(KeyClass::Folder, key)) fresh->setExpanded(expanded);
      }
    } else if (choice == QLatin1String("New")) {
      editors::OpenObjectEditor("new");
    }
  });
}

void frmOracle::ShowRecycleBinPopup() {
  PopupFrame([&] {
    QStringList items{"Refresh"};
    if (OnMainDatabase()) items << "-" << "Purge";
    const QString choice = PopupMenuHost(this, items);
    Node* node = tvwObject_->currentItem();
    if (choice == QLatin1String("Refresh")) {
      Hourglass hourglass;
      RemoveChildNodes(node);
      LoadRecycleBin(node);
    } else if (choice == QLatin1String("Purge")) {
      PurgeRecycleBin(node);
    }
  });
}

void frmOracle::ShowRecycleBinEntryPopup() {
  PopupFrame([&] {
    QStringList items{"Information"};
    if (OnMainDatabase()) {
      items << "-";
      if (BrowserTree::Image(tvwObject_->currentItem()) != QLatin1String("index")) items << "Restore";
      items << "Purge";
    }
    const QString choice = PopupMenuHost(this, items);
    if (!choice.isEmpty()) RecycleBinEntryAction(tvwObject_->currentItem(), choice);
  });
}

void frmOracle::ShowObjectPopup() {
  PopupFrame([&] {
    const QString& type = core::RequestType;
    auto is = [&](std::initializer_list<const char*> types) {
      for (const char* t : types)
        if (type == QLatin1String(t)) return true;
      return false;
    };
    QStringList items;
    if (!OnMainDatabase()) {
      items << "View";
      if (is({"TABLE", "VIEW"})) items << "-" << "Query Data";
    } else if (is({"TABLE"})) {
      items << "New" << "View" << "Edit" << "Rename" << "Drop" << "-" << "Query Data";
    } else if (is({"VIEW"})) {
      items << "New" << "View" << "Edit" << "Rename" << "Drop" << "-" << "Query Data" << "-"
            << "Recompile";
    } else if (is({"PROCEDURE", "FUNCTION"})) {
      items << "New" << "View" << "Edit" << "Rename" << "Drop" << "-" << "Recompile" << "Debugging";
    } else if (is({"PACKAGE", "PACKAGE BODY", "TYPE", "TYPE BODY", "JAVA SOURCE"})) {
      items << "New" << "View" << "Edit" << "Rename" << "Drop" << "-" << "Recompile";
    } else if (is({"PROFILE", "ROLE"})) {
      items << "New" << "View" << "Edit" << "Drop";
    } else {
      items << "New" << "View" << "Edit" << "Rename" << "Drop";
    }
    const QString choice = PopupMenuHost(this, items);
    if (choice == QLatin1String("New") || choice == QLatin1String("View") ||
        choice == QLatin1String("Edit")) {
      editors::OpenObjectEditor(choice.toLower());
    } else if (choice == QLatin1String("Rename")) {
      if (core::RequestOwner != core::CurrentUser) {
        core::MsgBox(QStringLiteral("Rename 은 Owner만 할수 있습니다!"), core::BoxIcon::Exclamation,
                     QStringLiteral("확인작업"));
      } else {
        core::frmRename dialog(this);
        dialog.exec();
      }
    } else if (choice == QLatin1String("Drop")) {
      DropRequestedObject();
    } else if (choice == QLatin1String("Recompile")) {
      RecompileRequestedObject();
    } else if (!choice.isEmpty()) {
      // Query Data and Debugging: their windows come with the worksheets
      // and the debugger.
      core::ShowUnderDevelopment();
    }
  });
}

void frmOracle::ShowSubprogramPopup() {
  PopupFrame([&] {
    const QString choice = PopupMenuHost(this, {"Debugging"});
    if (!choice.isEmpty()) core::ShowUnderDevelopment();
  });
}

}  // namespace tarvik::mainwin
