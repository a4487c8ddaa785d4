#include "editors/framework/object_popup.h"

#include <QApplication>

#include "core/frmmenu.h"
#include "core/frmrename.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/object_drop.h"
#include "core/picklists.h"
#include "core/queries.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/editor_request.h"
#include "editors/framework/node_upkeep.h"
#include "editors/framework/object_statements.h"
#include "mainwin/filled_window.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_text.h"
#include "worksheets/frm_sql_window.h"

namespace tarvik::editors {

using namespace tarvik::core;

namespace {

bool OneOf(const QString& type, std::initializer_list<const char*> types) {
  for (const char* t : types)
    if (type == QLatin1String(t)) return true;
  return false;
}

bool OnMainDatabase() { return RequestDatabase.isEmpty() || RequestDatabase == MainDatabaseName; }

QStringList BrowserItems(const QString& type) {
  const QStringList open{"New", "View", "Edit"};
  if (OneOf(type, {"TABLE"})) return open + QStringList{"Rename", "Drop", "-", "Query Data"};
  if (OneOf(type, {"VIEW"})) return open + QStringList{"Rename", "Drop", "-", "Query Data", "-", "Recompile"};
  if (OneOf(type, {"PROCEDURE", "FUNCTION"}))
    return open + QStringList{"Rename", "Drop", "-", "Recompile", "Debugging"};
  if (OneOf(type, {"PACKAGE", "PACKAGE BODY", "TYPE", "TYPE BODY", "JAVA SOURCE"}))
    return open + QStringList{"Rename", "Drop", "-", "Recompile"};
  if (OneOf(type, {"PROFILE", "ROLE"})) return open + QStringList{"Drop"};
  return open + QStringList{"Rename", "Drop"};
}

QStringList ListItems(const QString& type) {
  const QStringList open{"New", "View", "Edit"};
  if (OneOf(type, {"TABLE"})) return open + QStringList{"Rename", "Drop", "-", "Data"};
  if (OneOf(type, {"VIEW"})) return open + QStringList{"Rename", "Drop", "-", "Data", "-", "Recompile"};
  if (OneOf(type, {"PROCEDURE", "FUNCTION", "PACKAGE", "PACKAGE BODY", "TYPE", "TYPE BODY", "JAVA SOURCE"}))
    return open + QStringList{"Rename", "Drop", "-", "Recompile"};
  if (OneOf(type, {"SEQUENCE"})) return open + QStringList{"Rename", "Drop"};
  if (OneOf(type, {"SYNONYM"})) return QStringList{"New", "View", "Rename", "Drop"};
  if (OneOf(type, {"USER"})) return open + QStringList{"Drop"};
  return open + QStringList{"Rename", "Drop"};
}

// Rename only renames the user's own objects.
void RenameRequestedObject(QWidget* owner) {
  if (RequestOwner != CurrentUser) {
    MsgBox(QStringLiteral("Rename 은 Owner만 할수 있습니다!"), BoxIcon::Exclamation, QStringLiteral("확인작업"));
    return;
  }
  frmRename dialog(owner);
  dialog.exec();
}

bool OpensEditor(const QString& choice) {
  return choice == QLatin1String("new") || choice == QLatin1String("view") || choice == QLatin1String("edit");
}

// The data of the request's table or view in a new worksheet, which runs
// the text at its first activation.
void OpenDataWindow(const QString& statement) {
  mainwin::OpenFilledWindow<worksheets::frmSQLWindow>(
      QStringLiteral("frmSQLWindow"), [&](auto& sheet) { sheet.txtSQL()->setText(statement); });
}

void BrowserDrop() {
  const QString type = RequestType, owner = RequestOwner, name = RequestName;
  if (owner != CurrentUser) {
    const QString privilege = DropPrivilege(type, owner);
    if (!privilege.isEmpty() && !HasSessionPrivilege(privilege, false)) {
      MsgBox(QStringLiteral("privilege"), BoxIcon::None, AppTitle);
      return;
    }
  }
  if (MsgBox(BrowserDropQuestion(type, owner, name), BoxIcon::Question, AppTitle, BoxButtons::YesNo) !=
      BoxAnswer::Yes)
    return;
  ConnectionOrMain().Execute(DropObjectStatement(type, owner, name));
  RemoveObjectNode(RequestDatabase, owner, type, RequestObjectId);
  RequestName.clear();
  RefreshObjectStatusIcons();
}

void ListDrop(ui::ListView* list, const QString& key) {
  // Linked items offer no Drop, so the statement is the local one.
  if (MsgBox(ListDropQuestion(RequestType, RequestOwner, RequestName, GetLinkSuffix(RequestDatabase)),
             BoxIcon::Question, AppTitle, BoxButtons::YesNo) != BoxAnswer::Yes)
    return;
  ConnectionOrMain().Execute(DropObjectStatement(RequestType, RequestOwner, RequestName));
  list->remove(key);
}

void ListRecompile(ui::ListItem* item) {
  const QString suffix = GetLinkSuffix(RequestDatabase);
  ConnectionOrMain().Execute(RecompileStatement(RequestType, RequestOwner, RequestName, suffix));
  SqlBuffer = RecompiledStatusQuery(RequestOwner, RequestName, RequestType, suffix);
  const QString status = QueryScalar(SqlBuffer);
  item->setSmallIcon(ui::TypeIconKey(RequestType, status == QLatin1String("INVALID")));
}

// The failure frame of both popups: the pointer back, the box, the menu gone.
template <typename F>
void PopupFrame(void (*report)(const QString&), F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    report(ErrorDescription(e));
  }
  frmMenu::Unload();
  PopupChoice.clear();
}

}  // namespace

QStringList ObjectPopupItems(PopupSource source, const QString& type, bool onMainDatabase) {
  if (!onMainDatabase) {
    const QString data = source == PopupSource::BrowserNode ? "Query Data" : "Data";
    return OneOf(type, {"TABLE", "VIEW"}) ? QStringList{"View", "-", data} : QStringList{"View"};
  }
  return source == PopupSource::BrowserNode ? BrowserItems(type) : ListItems(type);
}

void FillRequestFromItem(const ui::ListItem& item) {
  const QString text = item.text();
  const int dot = text.indexOf('.');
  const int at = text.indexOf('@');
  if (dot < 0) {
    RequestOwner = CurrentUser;
    RequestName = at < 0 ? text : text.left(at);
  } else {
    RequestOwner = text.left(dot);
    RequestName = at < 0 ? text.mid(dot + 1) : text.mid(dot + 1, at - dot - 1);
  }
  RequestType = item.tag();
  const QString key = item.key();
  const int slash = key.indexOf('\\');
  RequestDatabase = slash < 0 ? key : key.left(slash);
  RequestObjectId = slash < 0 ? QString() : key.mid(slash + 1);
}

void ShowObjectPopupMenu(ui::ListView* list) {
  PopupFrame(&ShowPlainBox, [&] {
    ui::ListItem* item = list->selectedItem();
    if (!item) return;
    FillRequestFromItem(*item);
    const QString key = item->key();
    const QString choice =
        PopupMenuHost(list->window(), ObjectPopupItems(PopupSource::ObjectList, RequestType, OnMainDatabase()))
            .toLower();
    if (OpensEditor(choice))
      OpenObjectEditor(choice);
    else if (choice == QLatin1String("rename"))
      RenameRequestedObject(list->window());
    else if (choice == QLatin1String("drop"))
      ListDrop(list, key);
    else if (choice == QLatin1String("data"))
      OpenDataWindow(ListDataStatement(RequestOwner, RequestName, RequestDatabase));
    else if (choice == QLatin1String("recompile"))
      ListRecompile(item);
  });
}

void ShowObjectPopupMenu(QWidget* owner, const BrowserItemAction& browserItem) {
  PopupFrame(&ShowErrorBox, [&] {
    const QString choice =
        PopupMenuHost(owner, ObjectPopupItems(PopupSource::BrowserNode, RequestType, OnMainDatabase())).toLower();
    if (OpensEditor(choice))
      OpenObjectEditor(choice);
    else if (choice == QLatin1String("rename"))
      RenameRequestedObject(owner);
    else if (choice == QLatin1String("drop"))
      BrowserDrop();
    else if (choice == QLatin1String("query data"))
      OpenDataWindow(QueryDataStatement(RequestOwner, RequestName, RequestDatabase));
    else if (choice == QLatin1String("recompile")) {
      ConnectionOrMain().Execute(RecompileStatement(RequestType, RequestOwner, RequestName));
      RefreshObjectStatusIcons();
    } else if (!choice.isEmpty() && browserItem) {
      browserItem(choice);
    }
  });
}

}  // namespace tarvik::editors
