#include "editors/framework/object_popup.h"

#include <QApplication>

#include "core/frmmenu.h"
#include "core/frmrename.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/object_drop.h"
#include "core/object_kinds.h"
#include "core/picklists.h"
#include "core/queries.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "core/workspace.h"
#include "editors/framework/editor_request.h"
#include "editors/framework/node_upkeep.h"
#include "editors/framework/object_statements.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"

namespace tarvik::editors {

using namespace tarvik::core;

namespace {

bool OnMainDatabase(const EditorRequest& r) {
  return r.RequestDatabase.isEmpty() || r.RequestDatabase == MainDatabaseName;
}

const char* const kDefaultItems = "New|View|Edit|Rename|Drop";

QStringList Items(const char* items) { return QString::fromLatin1(items).split('|'); }

// Rename only renames the user's own objects.
void RenameRequestedObject(QWidget* owner, const EditorRequest& r) {
  if (r.RequestOwner != CurrentUser) {
    MsgBox(QStringLiteral("Rename 은 Owner만 할수 있습니다!"), BoxIcon::Exclamation, QStringLiteral("확인작업"));
    return;
  }
  frmRename dialog(r, owner);
  dialog.exec();
}

bool OpensEditor(const QString& choice) {
  return choice == QLatin1String("new") || choice == QLatin1String("view") || choice == QLatin1String("edit");
}

void BrowserDrop(EditorRequest& r) {
  const QString type = r.RequestType, owner = r.RequestOwner, name = r.RequestName;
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
  RemoveObjectNode(r.RequestDatabase, owner, type, r.RequestObjectId);
  r.RequestName.clear();
  RefreshObjectStatusIcons(r);
}

void ListDrop(ui::ListView* list, const QString& key, const EditorRequest& r) {
  // Linked items offer no Drop, so the statement is the local one.
  if (MsgBox(ListDropQuestion(r.RequestType, r.RequestOwner, r.RequestName, GetLinkSuffix(r.RequestDatabase)),
             BoxIcon::Question, AppTitle, BoxButtons::YesNo) != BoxAnswer::Yes)
    return;
  ConnectionOrMain().Execute(DropObjectStatement(r.RequestType, r.RequestOwner, r.RequestName));
  list->remove(key);
}

void ListRecompile(ui::ListItem* item, const EditorRequest& r) {
  const QString suffix = GetLinkSuffix(r.RequestDatabase);
  ConnectionOrMain().Execute(RecompileStatement(r.RequestType, r.RequestOwner, r.RequestName, suffix));
  SqlBuffer = RecompiledStatusQuery(r.RequestOwner, r.RequestName, r.RequestType, suffix);
  const QString status = QueryScalar(SqlBuffer);
  item->setSmallIcon(ui::TypeIconKey(r.RequestType, status == QLatin1String("INVALID")));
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
  const ObjectKind* kind = FindObjectKind(type);
  const bool browser = source == PopupSource::BrowserNode;
  const QStringList items =
      Items(kind ? (browser ? kind->browserPopup : kind->listPopup) : kDefaultItems);
  if (onMainDatabase) return items;
  const QString data = browser ? "Query Data" : "Data";
  return items.contains(data) ? QStringList{"View", "-", data} : QStringList{"View"};
}

EditorRequest RequestFromItem(const ui::ListItem& item) {
  EditorRequest r;
  const QString text = item.text();
  const int dot = text.indexOf('.');
  const int at = text.indexOf('@');
  if (dot < 0) {
    r.RequestOwner = CurrentUser;
    r.RequestName = at < 0 ? text : text.left(at);
  } else {
    r.RequestOwner = text.left(dot);
    r.RequestName = at < 0 ? text.mid(dot + 1) : text.mid(dot + 1, at - dot - 1);
  }
  r.RequestType = item.tag();
  const QString key = item.key();
  const int slash = key.indexOf('\\');
  r.RequestDatabase = slash < 0 ? key : key.left(slash);
  r.RequestObjectId = slash < 0 ? QString() : key.mid(slash + 1);
  return r;
}

void ShowObjectPopupMenu(ui::ListView* list) {
  PopupFrame(&ShowPlainBox, [&] {
    ui::ListItem* item = list->selectedItem();
    if (!item) return;
    const EditorRequest r = RequestFromItem(*item);
    const QString key = item->key();
    const QString choice =
        PopupMenuHost(list->window(), ObjectPopupItems(PopupSource::ObjectList, r.RequestType, OnMainDatabase(r)))
            .toLower();
    if (OpensEditor(choice))
      OpenObjectEditor(r, choice);
    else if (choice == QLatin1String("rename"))
      RenameRequestedObject(list->window(), r);
    else if (choice == QLatin1String("drop"))
      ListDrop(list, key, r);
    else if (choice == QLatin1String("data"))
      CurrentWorkspace().OpenWorksheet(ListDataStatement(r.RequestOwner, r.RequestName, r.RequestDatabase));
    else if (choice == QLatin1String("recompile"))
      ListRecompile(item, r);
  });
}

void ShowObjectPopupMenu(QWidget* owner, EditorRequest& r, const BrowserItemAction& browserItem) {
  PopupFrame(&ShowErrorBox, [&] {
    const QString choice =
        PopupMenuHost(owner, ObjectPopupItems(PopupSource::BrowserNode, r.RequestType, OnMainDatabase(r))).toLower();
    if (OpensEditor(choice))
      OpenObjectEditor(r, choice);
    else if (choice == QLatin1String("rename"))
      RenameRequestedObject(owner, r);
    else if (choice == QLatin1String("drop"))
      BrowserDrop(r);
    else if (choice == QLatin1String("query data"))
      CurrentWorkspace().OpenWorksheet(QueryDataStatement(r.RequestOwner, r.RequestName, r.RequestDatabase));
    else if (choice == QLatin1String("recompile")) {
      ConnectionOrMain().Execute(RecompileStatement(r.RequestType, r.RequestOwner, r.RequestName));
      RefreshObjectStatusIcons(r);
    } else if (!choice.isEmpty() && browserItem) {
      browserItem(choice);
    }
  });
}

}  // namespace tarvik::editors
