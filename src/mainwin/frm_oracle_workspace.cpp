// The main window as the editors' workspace: the browser's loaded nodes
// kept in step after a create, drop or recompile elsewhere, and the
// windows editors and tools ask for. Only nodes that exist are touched; a
// part of the tree not expanded yet shows the current state when it loads.
#include "core/globals.h"
#include "core/messages.h"
#include "core/object_kinds.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/editor_request.h"
#include "editors/framework/node_upkeep.h"
#include "mainwin/browser_statements.h"
#include "mainwin/filled_window.h"
#include "mainwin/frm_oracle.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/rich_text.h"
#include "worksheets/frm_sql_window.h"

namespace tarvik::mainwin {

namespace {

bool HoldsOnlyPlaceholder(const Node* node) {
  const Node* first = BrowserTree::FirstChild(node);
  return first && BrowserTree::Tag(first) == kTagPlaceholder;
}

// The node's key by the kind of object.
QString ObjectNodeKey(const QString& database, const QString& owner, const QString& type, const QString& name,
                      const QString& objectId) {
  const core::ObjectKind* kind = core::FindObjectKind(type);
  const core::NodeKey key = kind ? kind->nodeKey : core::NodeKey::ObjectId;
  if (key == core::NodeKey::JobNumber) return database + "\\J" + objectId;
  if (key == core::NodeKey::OwnerAndName) return database + '\\' + owner + '\\' + name;
  return database + '\\' + objectId;
}

// The type folder under the owner, added when the owner has been expanded;
// nullptr when the new node has nowhere to go yet.
Node* FolderForNewNode(BrowserTree* tree, const QString& database, const QString& owner, const QString& type) {
  const QString folderKey = database + '\\' + owner + '\\' + type;
  Node* folder = tree->Find(KeyClass::Folder, folderKey);
  if (folder) return HoldsOnlyPlaceholder(folder) ? nullptr : folder;
  Node* user = tree->Find(KeyClass::UserLevel, database + '\\' + owner);
  if (!user) return nullptr;
  if (user->childCount() == 1 && HoldsOnlyPlaceholder(user)) return nullptr;
  return tree->Add(user, BrowserTree::Relation::Child, folderKey, core::ToProperCase(type), kTagObjectType,
                   QStringLiteral("object_type"));
}

// A loaded parent takes the new node as its last child; it is made
// visible, selected and highlighted.
void AddLastChild(BrowserTree* tree, Node* parent, const QString& key, const QString& text, const QString& tag,
                  const QString& image) {
  Node* node = tree->Add(parent, BrowserTree::Relation::Child, key, text, tag, image);
  tree->scrollToItem(node);  // expands the parents too
  tree->setCurrentItem(node);
  node->setSelected(true);
}

}  // namespace

void frmOracle::SystemObjectCreated(const QString& database, const QString& folderType, const QString& name) {
  const QString db = database.isEmpty() ? core::MainDatabaseName : database;
  const QString folderKey = db + '\\' + folderType;
  Node* folder = tvwObject_->Find(KeyClass::Folder, folderKey);
  if (!folder || HoldsOnlyPlaceholder(folder)) return;
  AddLastChild(tvwObject_, folder, folderKey + '\\' + name, name, kTagSystemItem, folderType.toLower());
}

void frmOracle::UserCreated(const QString& database, const QString& user) {
  const QString db = database.isEmpty() ? core::MainDatabaseName : database;
  Node* root = tvwObject_->Find(KeyClass::Root, db);
  if (!root || HoldsOnlyPlaceholder(root)) return;
  AddLastChild(tvwObject_, root, db + '\\' + user, user, kTagUser, QStringLiteral("user"));
}

void frmOracle::ObjectCreated(const QString& database, const QString& owner, const QString& type,
                              const QString& name, const QString& objectId) {
  const QString db = database.isEmpty() ? core::MainDatabaseName : database;
  Node* folder = FolderForNewNode(tvwObject_, db, owner, type);
  if (!folder) return;
  const QString image = TypeImageKey(type);
  if (!ImageListHas(image)) throw TreeKeyError(QStringLiteral("Element not found"));
  AddLastChild(tvwObject_, folder, ObjectNodeKey(db, owner, type, name, objectId), name, kTagObject, image);
}

void frmOracle::ObjectDropped(const QString& database, const QString& owner, const QString& type,
                              const QString& objectId) {
  const QString db = database.isEmpty() ? core::MainDatabaseName : database;
  QString folderKey = db;
  KeyClass folderClass = KeyClass::Root;
  if (!owner.isEmpty()) {
    folderKey += '\\' + owner;
    folderClass = KeyClass::UserLevel;
    if (!type.isEmpty()) {
      folderKey += '\\' + type;
      folderClass = KeyClass::Folder;
    }
  }
  Node* folder = tvwObject_->Item(folderClass, folderKey);
  if (!objectId.isEmpty() && folder->childCount() != 1)
    tvwObject_->Remove(tvwObject_->Item(KeyClass::Object, db + '\\' + objectId));
  else
    tvwObject_->Remove(folder);
}

void frmOracle::ObjectStatusChanged(const core::EditorRequest& object) {
  using editors::FirstQueryValue;
  try {
    const QString& database = object.RequestDatabase;
    const QString& owner = object.RequestOwner;
    const QString& type = object.RequestType;
    const QString view = core::ObjectsViewName + core::GetLinkSuffix(database);
    core::TextBinds binds{{"P_OWNER", owner}};
    if (!owner.isEmpty()) {
      if (Node* user = tvwObject_->Find(KeyClass::UserLevel, database + '\\' + owner)) {
        const bool bad = FirstQueryValue(editors::UserStatusQuery(view), binds).toDouble() != 0;
        BrowserTree::SetImage(user, bad ? "user_error" : "user");
      }
      binds.push_back({"P_TYPE", type});
      if (!type.isEmpty()) {
        if (Node* folder = tvwObject_->Find(KeyClass::Folder, database + '\\' + owner + '\\' + type)) {
          const bool bad = FirstQueryValue(editors::TypeStatusQuery(view), binds).toDouble() != 0;
          BrowserTree::SetImage(folder, bad ? "object_type_error" : "object_type");
        }
      }
    } else {
      binds.push_back({"P_TYPE", type});
    }
    if (object.RequestName.isEmpty()) return;
    binds.push_back({"P_NAME", object.RequestName});
    const QString status = FirstQueryValue(editors::ObjectStatusQuery(view), binds);
    if (Node* node = tvwObject_->Find(KeyClass::Object, database + '\\' + object.RequestObjectId))
      BrowserTree::SetImage(node, ui::TypeIconKey(type, status != QLatin1String("VALID")));
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmOracle::ObjectValid(const QString& database, const QString& type, const QString& objectId) {
  if (Node* node = tvwObject_->Find(KeyClass::Object, database + QChar('\\') + objectId))
    BrowserTree::SetImage(node, ui::TypeIconKey(type, false));
}

void frmOracle::OpenEditor(core::EditorRequest request) {
  const QString mode = request.RequestMode;
  editors::OpenObjectEditor(std::move(request), mode);
}

void frmOracle::OpenWorksheet(const QString& text) {
  OpenFilledWindow<worksheets::frmSQLWindow>(QStringLiteral("frmSQLWindow"),
                                             [&](auto& sheet) { sheet.txtSQL()->setText(text); });
}

}  // namespace tarvik::mainwin
