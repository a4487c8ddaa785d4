#include "editors/framework/node_upkeep.h"

#include <QStringList>

#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "mainwin/browser_statements.h"
#include "mainwin/browser_tree.h"
#include "mainwin/frm_oracle.h"
#include "platform/ado/recordset.h"
#include "platform/ui/icon_registry.h"

namespace tarvik::editors {

using mainwin::BrowserTree;
using mainwin::KeyClass;
using mainwin::Node;

namespace {

BrowserTree* Tree() {
  auto* main = mainwin::frmOracle::instance();
  return main ? main->tvwObject() : nullptr;
}

// The first field of the first row, "" for none or NULL.
QString FirstValue(const QString& sql, const core::TextBinds& binds) {
  ado::Recordset rs = core::RunBoundQuery(sql, binds);
  QString value;
  try {
    if (!rs.Eof()) value = core::FieldText(rs.Fields(0));
  } catch (...) {
    core::CloseQuietly(rs);
    throw;
  }
  rs.Close();
  return value;
}

QString InvalidCountQuery(const QString& view, bool byType) {
  QStringList lines{"SELECT count(*) ",
                    "FROM   DUAL ",
                    "WHERE  EXISTS (SELECT  1 ",
                    "               FROM    " + view + ' ',
                    "               WHERE   OWNER       = :P_OWNER "};
  if (byType) lines << "               AND     OBJECT_TYPE = :P_TYPE ";
  lines << "               AND     STATUS      = 'INVALID') ";
  return lines.join("\r\n");
}

bool HoldsOnlyPlaceholder(const Node* node) {
  const Node* first = BrowserTree::FirstChild(node);
  return first && BrowserTree::Tag(first) == mainwin::kTagPlaceholder;
}

// The node's key by the kind of object.
QString ObjectNodeKey(const QString& database, const QString& owner, const QString& type, const QString& name,
                      const QString& objectId) {
  if (type == QLatin1String("JOB QUEUE")) return database + "\\J" + objectId;
  if (type == QLatin1String("DATABASE LINK")) return database + '\\' + owner + '\\' + name;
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
  return tree->Add(user, BrowserTree::Relation::Child, folderKey, core::ToProperCase(type),
                   mainwin::kTagObjectType, QStringLiteral("object_type"));
}

}  // namespace

QString UserStatusQuery(const QString& view) { return InvalidCountQuery(view, false); }
QString TypeStatusQuery(const QString& view) { return InvalidCountQuery(view, true); }

QString ObjectStatusQuery(const QString& view) {
  return QStringList{"SELECT STATUS ", "FROM   " + view + ' ', "WHERE  OWNER       = :P_OWNER ",
                     "AND    OBJECT_TYPE = :P_TYPE ", "AND    OBJECT_NAME = :P_NAME ", ""}
      .join("\r\n");
}

QString ObjectIdQuery(const QString& linkSuffix) {
  return "SELECT OBJECT_ID FROM ALL_OBJECTS" + linkSuffix +
         " WHERE OWNER = :P_OWNER AND OBJECT_TYPE = :P_TYPE AND OBJECT_NAME = :P_NAME ";
}

void AddObjectNode(const QString& database, const QString& owner, const QString& objectType,
                   const QString& name, QString& objectId) {
  const QString db = database.isEmpty() ? core::MainDatabaseName : database;
  if (objectId.isEmpty())
    objectId = FirstValue(ObjectIdQuery(core::GetLinkSuffix(db)),
                          {{"P_OWNER", owner}, {"P_TYPE", objectType}, {"P_NAME", name}});
  BrowserTree* tree = Tree();
  if (!tree) return;
  Node* folder = FolderForNewNode(tree, db, owner, objectType);
  if (!folder) return;
  const QString image = mainwin::TypeImageKey(objectType);
  if (!mainwin::ImageListHas(image)) throw mainwin::TreeKeyError(QStringLiteral("Element not found"));
  Node* node = tree->Add(folder, BrowserTree::Relation::Child,
                         ObjectNodeKey(db, owner, objectType, name, objectId), name, mainwin::kTagObject, image);
  tree->scrollToItem(node);  // expands the parents too
  tree->setCurrentItem(node);
  node->setSelected(true);
}

namespace {

// A loaded parent takes the new node as its last child; it is made
// visible, selected and highlighted.
void AddLastChild(BrowserTree* tree, Node* parent, const QString& key, const QString& text, const QString& tag,
                  const QString& image) {
  Node* node = tree->Add(parent, BrowserTree::Relation::Child, key, text, tag, image);
  tree->scrollToItem(node);
  tree->setCurrentItem(node);
  node->setSelected(true);
}

}  // namespace

void AddSystemObjectNode(const QString& database, const QString& folderType, const QString& name) {
  BrowserTree* tree = Tree();
  if (!tree) return;
  const QString db = database.isEmpty() ? core::MainDatabaseName : database;
  const QString folderKey = db + '\\' + folderType;
  Node* folder = tree->Find(KeyClass::Folder, folderKey);
  if (!folder || HoldsOnlyPlaceholder(folder)) return;
  AddLastChild(tree, folder, folderKey + '\\' + name, name, mainwin::kTagSystemItem, folderType.toLower());
}

void AddUserNode(const QString& database, const QString& user) {
  BrowserTree* tree = Tree();
  if (!tree) return;
  const QString db = database.isEmpty() ? core::MainDatabaseName : database;
  Node* root = tree->Find(KeyClass::Root, db);
  if (!root || HoldsOnlyPlaceholder(root)) return;
  AddLastChild(tree, root, db + '\\' + user, user, mainwin::kTagUser, QStringLiteral("user"));
}

void RemoveObjectNode(const QString& database, const QString& owner, const QString& objectType,
                      const QString& objectId) {
  BrowserTree* tree = Tree();
  if (!tree) return;
  const QString db = database.isEmpty() ? core::MainDatabaseName : database;
  QString folderKey = db;
  KeyClass folderClass = KeyClass::Root;
  if (!owner.isEmpty()) {
    folderKey += '\\' + owner;
    folderClass = KeyClass::UserLevel;
    if (!objectType.isEmpty()) {
      folderKey += '\\' + objectType;
      folderClass = KeyClass::Folder;
    }
  }
  Node* folder = tree->Item(folderClass, folderKey);
  if (!objectId.isEmpty() && folder->childCount() != 1)
    tree->Remove(tree->Item(KeyClass::Object, db + '\\' + objectId));
  else
    tree->Remove(folder);
}

void RefreshObjectStatusIcons() {
  BrowserTree* tree = Tree();
  if (!tree) return;
  try {
    const QString& database = core::RequestDatabase;
    const QString& owner = core::RequestOwner;
    const QString& type = core::RequestType;
    const QString view = core::ObjectsViewName + core::GetLinkSuffix(database);
    core::TextBinds binds{{"P_OWNER", owner}};
    if (!owner.isEmpty()) {
      if (Node* user = tree->Find(KeyClass::UserLevel, database + '\\' + owner)) {
        const bool bad = FirstValue(UserStatusQuery(view), binds).toDouble() != 0;
        BrowserTree::SetImage(user, bad ? "user_error" : "user");
      }
      binds.push_back({"P_TYPE", type});
      if (!type.isEmpty()) {
        if (Node* folder = tree->Find(KeyClass::Folder, database + '\\' + owner + '\\' + type)) {
          const bool bad = FirstValue(TypeStatusQuery(view), binds).toDouble() != 0;
          BrowserTree::SetImage(folder, bad ? "object_type_error" : "object_type");
        }
      }
    } else {
      binds.push_back({"P_TYPE", type});
    }
    if (core::RequestName.isEmpty()) return;
    binds.push_back({"P_NAME", core::RequestName});
    const QString status = FirstValue(ObjectStatusQuery(view), binds);
    if (Node* node = tree->Find(KeyClass::Object, database + '\\' + core::RequestObjectId))
      BrowserTree::SetImage(node, ui::TypeIconKey(type, status != QLatin1String("VALID")));
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::editors
