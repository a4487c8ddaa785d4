#pragma once
// Every kind of database object the tool knows, one row each: its editor
// window, its browser folder, its popups, how it is dropped, its picture,
// its New-menu entry and how its DDL is read. Adding a kind is a row here
// plus the editor's own files; the browser, the menus, the popups, the
// drop and the editor dispatch read the row.

#include <QString>
#include <QStringList>

#include <vector>

namespace tarvik::core {

// The statement that lists a type folder's objects.
enum class BrowserList { Plain, Table, View, Index, Package, Job };
// The statement that lists an object node's children.
enum class BrowserChildren { None, Columns, IndexColumns, Subprograms };
// How an object node is keyed after the database segment.
enum class NodeKey { ObjectId, JobNumber, OwnerAndName };
// How the object is dropped.
enum class DropBy {
  Statement,         // DROP <type> [owner.]name, PUBLIC for a public one
  NoSchema,          // DROP <type> name
  JobNumber,         // dbms_job.remove of "Job #<n>"
  Scheduler,         // a dbms_scheduler call on owner.name
  SchedulerNoOwner,  // a dbms_scheduler call on the bare name
  Queue,             // stop and drop through dbms_aqadm
  PendingArea,       // a dbms_resource_manager call inside a pending area
};
enum class NewMenu { None, UserObjects, SystemObjects };

struct ObjectKind {
  const char* type = "";    // the request type, "PACKAGE BODY"
  const char* editor = "";  // the editor's window class; "" when the kind has none
  const char* icon = "";    // the picture key in ImageList1
  BrowserList list = BrowserList::Plain;
  BrowserChildren children = BrowserChildren::None;
  NodeKey nodeKey = NodeKey::ObjectId;
  // The object popups' items, "|"-separated, "-" a separator.
  const char* browserPopup = "New|View|Edit|Rename|Drop";
  const char* listPopup = "New|View|Edit|Rename|Drop";
  // The system privilege that lets a session drop another user's object:
  // nullptr for "DROP ANY <type>", "" when none does and the server decides.
  const char* dropPrivilege = nullptr;
  const char* publicDropPrivilege = "";  // for PUBLIC's objects
  DropBy drop = DropBy::Statement;
  const char* dropCall = "";      // the package procedure of a drop by package
  const char* dropArgument = "";  // its argument name (pending area calls)
  bool metadataNoOwner = false;   // dbms_metadata.get_ddl takes no schema
  const char* metadataType = "";  // dbms_metadata.get_ddl's name of the type when it differs ("DB_LINK")
  // The entry of the New menus: the menu, the item's index and caption,
  // and the place among the "New <Type>" items of a user's (or the system
  // folder's) popup; 0 when the popup does not offer it.
  NewMenu newMenu = NewMenu::None;
  int newIndex = 0;
  const char* newCaption = "";
  int newPopupOrder = 0;
};

const std::vector<ObjectKind>& ObjectKinds();
// The row of a request type, compared exactly; nullptr for an unknown one.
const ObjectKind* FindObjectKind(const QString& type);
// The row whose New-menu entry is `index` of `menu`; nullptr for none.
const ObjectKind* FindNewMenuKind(NewMenu menu, int index);

// The editor window class of a type, "" when it has none.
QString ObjectEditorClass(const QString& type);
// The picture key of a type: the row's, else the type in lower case with
// blanks as "_".
QString ObjectIconKey(const QString& type);
// The "New <Type>" items a popup of `menu` offers, in their order.
QStringList NewPopupItems(NewMenu menu);

}  // namespace tarvik::core
