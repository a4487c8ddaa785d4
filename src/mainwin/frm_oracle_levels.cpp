// The browser tree's roots, its lazy loading on expansion and the level
// procedures that read each level from the dictionary.
#include <QApplication>
#include <QStringBuilder>

#include <optional>
#include <string>

#include "core/globals.h"
#include "core/recordset_helpers.h"
#include "core/messages.h"
#include "core/object_kinds.h"
#include "core/picklists.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "mainwin/browser_statements.h"
#include "mainwin/frm_oracle.h"
#include "platform/ui/ui_services.h"
#include "platform/ado/command.h"
#include "platform/ado/recordset.h"
#include "server/api.h"

namespace tarvik::mainwin {

using core::CanSelectFrom;
using core::GetLinkSuffix;

namespace {

// The hourglass for the length of a scope, restored on every way out.
// Runs a statement on the main connection with its values bound by position.
ado::Recordset OpenQuery(const QString& sql, const core::TextBinds& binds = {}) {
  return core::RunBoundQuery(sql, binds);
}

// A field's text in the current row, NULL as empty. A level finds its
// fields by name once and reads each value once per row; a text or a plain
// number (the most of a level's values) without making its variant.
QString ValueText(const ado::Field& field) {
  const server::Value& raw = field.RawValue();
  if (raw.isNull()) return QString();
  if (QString text = PlainValueText(raw); !text.isNull()) return text;
  return field.Value().toString();
}

// ValueText(field) == "1", without making the text of a plain 1.
bool IsOne(const ado::Field& field) {
  const server::Value& raw = field.RawValue();
  if (raw.kind() == server::Value::Kind::Number && raw.raw() == "1") return true;
  return ValueText(field) == QLatin1String("1");
}

// ValueText of a field whose rows repeat a few texts (a level's icon
// suffixes): a text the same as the last row's is not made again.
class RepeatedText {
 public:
  const QString& Of(const ado::Field& field) {
    const server::Value& raw = field.RawValue();
    if (raw.kind() != server::Value::Kind::Text) {
      last_.reset();
      text_ = ValueText(field);
    } else if (!last_ || *last_ != raw.raw()) {
      last_ = raw.raw();
      text_ = ValueText(field);
    }
    return text_;
  }

 private:
  std::optional<std::string> last_;
  QString text_;
};

// An object's number in a key, as the editors write it when they add the
// node of an object they made (core::FieldText): through a double,
// ValueText would give 100000 as "1e+05".
QString NumberText(const ado::Field& field) {
  const server::Value& value = field.RawValue();
  if (value.kind() == server::Value::Kind::Number)
    if (QString text = PlainWholeNumber(value.raw()); !text.isNull()) return text;
  return field.IsNull() ? QString() : field.Text();
}

// A key ending in an object's number as NumberText gives it, in one
// allocation where the number is plain digits.
QString NumberKey(QStringView prefix, const ado::Field& field) {
  const server::Value& value = field.RawValue();
  if (value.kind() == server::Value::Kind::Number && IsPlainWholeNumber(value.raw()))
    return prefix % QLatin1String(value.raw().data(), qsizetype(value.raw().size()));
  return prefix % NumberText(field);
}

QString FieldText(ado::Recordset& rs, const QString& name) { return ValueText(rs.Fields(name)); }

double FieldNumber(ado::Recordset& rs, const QString& name) {
  return FieldText(rs, name).toDouble();
}

QString TrimTrailingBlanks(QString text) {
  while (text.endsWith(' ')) text.chop(1);
  return text;
}

void ReportFailure(const std::exception& e) { core::ShowErrorBox(core::ErrorDescription(e)); }

// The objects view of a database: on a link the remote user may lack the
// DBA view, so it is probed there.
QString ObjectsViewFor(const QString& link) {
  if (link.isEmpty()) return core::ObjectsViewName;
  return CanSelectFrom("DBA_OBJECTS" + link, false) ? QStringLiteral("DBA_OBJECTS")
                                                    : QStringLiteral("ALL_OBJECTS");
}

}  // namespace

Node* frmOracle::Ancestor(Node* node, int levels) const {
  for (int i = 0; i < levels && node; ++i) node = node->parent();
  if (!node) throw core::RuntimeError(core::ErrObjectNotSet);
  return node;
}

QString frmOracle::AncestorText(Node* node, int levels) const {
  return Ancestor(node, levels)->text(0);
}

Node* frmOracle::RootOf(Node* node) const {
  while (node->parent()) node = node->parent();
  return node;
}

void frmOracle::BuildBrowserRoots() {
  BrowserTree* tree = tvwObject_;
  tree->hide();
  Node* main = nullptr;
  try {
    tree->Clear();
    main = tree->Add(nullptr, BrowserTree::Relation::Child, core::MainDatabaseName,
                     core::MainDatabaseName, kTagDatabase, QStringLiteral("db"));
    tree->AddPlaceholder(main, QStringLiteral("dblink"));
    ado::Recordset rs = OpenQuery(DbLinksStatement());
    while (!rs.Eof()) {
      ado::Field& f = rs.Fields(0);
      const QString name = f.IsNull() ? QString() : TrimTrailingBlanks(f.Value().toString());
      Node* root = tree->Add(nullptr, BrowserTree::Relation::Child, name, core::ToProperCase(name),
                             kTagDatabase, QStringLiteral("db"));
      tree->AddPlaceholder(root, QStringLiteral("User"));
      rs.MoveNext();
    }
    rs.Close();
    main->setExpanded(true);
    tree->show();
  } catch (const std::exception& e) {
    tree->show();
    ReportFailure(e);
  }
}

void frmOracle::tvwObject_Expand(Node* node) {
  try {
    Node* first = BrowserTree::FirstChild(node);
    if (!first || BrowserTree::Tag(first) != kTagPlaceholder) return;
    ui::HourglassGuard hourglass;
    tvwObject_->Remove(first);
    const QString tag = BrowserTree::Tag(node);
    if (tag == kTagDatabase)
      LoadUsers(node);
    else if (tag == kTagUser)
      LoadObjectTypes(node);
    else if (tag == kTagObjectType)
      LoadObjects(node);
    else if (tag == kTagRecycleBinDba || tag == kTagRecycleBinUser)
      LoadRecycleBin(node);
    else if (tag == kTagSystemObject)
      LoadSystemTypes(node);
    else if (tag == kTagSystemType)
      LoadSystemObjects(node);
    else if (tag == kTagObject)
      LoadObjectChildren(node);
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

void frmOracle::RemoveChildNodes(Node* node) { tvwObject_->RemoveChildren(node); }

void frmOracle::ResetNode(Node* node) {
  try {
    const QString key = BrowserTree::Key(node);
    const QString text = node->text(0);
    const QString tag = BrowserTree::Tag(node);
    const QString image = BrowserTree::Image(node);
    Node* parent = node->parent();
    if (!parent) throw core::RuntimeError(core::ErrInvalidCall);
    const int at = parent->indexOfChild(node);
    Node* relative = parent;
    auto relation = BrowserTree::Relation::Child;
    if (parent->childCount() > 1) {
      if (at == 0) {
        relative = parent->child(1);
        relation = BrowserTree::Relation::Previous;
      } else {
        relative = parent->child(at - 1);
        relation = BrowserTree::Relation::Next;
      }
    }
    tvwObject_->Remove(node);
    Node* fresh = tvwObject_->Add(relative, relation, key, text, tag, image);
    tvwObject_->setCurrentItem(fresh);
    tvwObject_->AddPlaceholder(fresh, QStringLiteral("Child"));
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

void frmOracle::AddLevelNode(Node* parent, const QString& key, const QString& text,
                             const QString& tag, const QString& image, bool placeholder,
                             const QString& placeholderText) {
  Node* node = tvwObject_->Add(parent, BrowserTree::Relation::Child, key, text, tag, image);
  if (placeholder) tvwObject_->AddPlaceholder(node, placeholderText);
}

void frmOracle::LoadUsers(Node* node) {
  if (node->childCount()) return;
  try {
    const QString rootKey = BrowserTree::Key(node);
    const QString link = GetLinkSuffix(rootKey);
    const QString view = ObjectsViewFor(link);
    const QString me = link.isEmpty() ? core::CurrentUser : QString();
    RecycleBinView bin = RecycleBinView::None;
    if (CanSelectFrom("DBA_RECYCLEBIN" + link, false))
      bin = RecycleBinView::Dba;
    else if (CanSelectFrom("USER_RECYCLEBIN" + link, false))
      bin = RecycleBinView::User;
    ado::Recordset rs = OpenQuery(UsersStatement(link, view, me, bin));
    while (!rs.Eof()) {
      const QString name = FieldText(rs, "NAME");
      const double status = FieldNumber(rs, "STATUS");
      const bool child = FieldNumber(rs, "CHILD") > 0;
      const int type = int(FieldNumber(rs, "TYPE"));
      const QString key = rootKey + '\\' + name;
      if (type == 0 || type == 1 || type == 2) {
        AddLevelNode(node, key, name, kTagUser, status == 0 ? "user" : "user_error", child,
                     "Object Type");
      } else if (type == 3) {
        AddLevelNode(node, key, name, kTagSystemObject, "system", child, "Object Type");
      } else if (type == 8 || type == 9) {
        AddLevelNode(node, key, name, type == 8 ? kTagRecycleBinDba : kTagRecycleBinUser,
                     "recyclebin", child, "Object Type");
      }
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

void frmOracle::LoadObjectTypes(Node* node) {
  if (node->childCount()) return;
  try {
    const QString link = GetLinkSuffix(AncestorText(node, 1));
    const QString objects = ObjectsViewFor(link);
    const QString jobs = CanSelectFrom("DBA_JOBS" + link, false) ? QStringLiteral("DBA_JOBS")
                                                                 : QStringLiteral("ALL_JOBS");
    const QString owner = node->text(0);
    ado::Recordset rs = OpenQuery(ObjectTypesStatement(objects, jobs, link),
                                  {{"P_OWNER", owner}, {"P_OWNER2", owner}});
    const QString userKey = BrowserTree::Key(node);
    while (!rs.Eof()) {
      const QString name = FieldText(rs, "NAME");
      AddLevelNode(node, userKey + '\\' + name, core::ToProperCase(name), kTagObjectType,
                   FieldNumber(rs, "STATUS") == 0 ? "object_type" : "object_type_error",
                   FieldNumber(rs, "CHILD") > 0, "Object");
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

void frmOracle::LoadSystemTypes(Node* node) {
  if (node->childCount()) return;
  try {
    const QString database = AncestorText(node, 1);
    const std::pair<const char*, const char*> folders[] = {
        {"\\TABLESPACE", "Tablespace"}, {"\\PROFILE", "Profile"}, {"\\ROLE", "Role"}};
    for (const auto& [part, text] : folders)
      AddLevelNode(node, database + part, text, kTagSystemType, "object_type", true, "Object Type");
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

void frmOracle::LoadSystemObjects(Node* node) {
  if (node->childCount()) return;
  try {
    const QString link = GetLinkSuffix(AncestorText(node, 2));
    const QString folder = node->text(0);
    QString sql;
    if (folder == QLatin1String("Tablespace")) {
      const QString view = CanSelectFrom("DBA_TABLESPACES" + link, false)
                               ? QStringLiteral("DBA_TABLESPACES")
                               : QStringLiteral("USER_TABLESPACES");
      sql = TablespacesStatement(view, link);
    } else if (folder == QLatin1String("Profile")) {
      if (!CanSelectFrom("DBA_PROFILES" + link, true)) return;
      sql = ProfilesStatement(link);
    } else if (folder == QLatin1String("Role")) {
      if (!CanSelectFrom("DBA_ROLES" + link, true)) return;
      sql = RolesStatement(link);
    } else {
      return;
    }
    ado::Recordset rs = OpenQuery(sql);
    const QString keyPrefix = BrowserTree::Key(node) + '\\';
    const QString image = folder.toLower();
    BrowserTree::Pictures images;
    const ado::Field& name = rs.Fields("NAME");
    BrowserTree::Batch batch(*tvwObject_, node);
    while (!rs.Eof()) {
      const QString text = ValueText(name);
      images.Set(batch.Add(keyPrefix + text, text, kTagSystemItem), image);
      rs.MoveNext();
    }
    batch.End();
    rs.Close();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

void frmOracle::LoadRecycleBin(Node* node) {
  if (node->childCount()) return;
  try {
    const QString database = AncestorText(node, 1);
    const QString link = GetLinkSuffix(database);
    const RecycleBinView bin =
        BrowserTree::Tag(node) == kTagRecycleBinDba ? RecycleBinView::Dba : RecycleBinView::User;
    ado::Recordset rs = OpenQuery(RecycleBinStatement(bin, link));
    BrowserTree::Pictures images;
    const ado::Field& ownerField = rs.Fields("OWNER");
    const ado::Field& id = rs.Fields("ID");
    const ado::Field& name = rs.Fields("NAME");
    const ado::Field& type = rs.Fields("TYPE");
    BrowserTree::Batch batch(*tvwObject_, node);
    while (!rs.Eof()) {
      QString owner = ValueText(ownerField);
      if (owner.isEmpty()) owner = core::CurrentUser;
      Node* item = batch.Add(database + '\\' + NumberText(id), owner + '.' + ValueText(name),
                             kTagRecycleBinEntry);
      images.Set(item, ValueText(type).toLower());
      rs.MoveNext();
    }
    batch.End();
    rs.Close();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

void frmOracle::LoadObjects(Node* node) {
  if (node->childCount()) return;
  try {
    Node* root = Ancestor(node, 2);
    const QString database = root->text(0);
    const QString databaseKey = BrowserTree::Key(root);
    const QString owner = AncestorText(node, 1);
    const QString type = node->text(0).toUpper();
    request_.RequestDatabase = database;
    request_.RequestOwner = owner;
    request_.RequestType = type;
    const QString link = GetLinkSuffix(database);
    const core::ObjectKind* kind = core::FindObjectKind(type);
    const core::NodeKey nodeKey = kind ? kind->nodeKey : core::NodeKey::ObjectId;
    const bool jobs = nodeKey == core::NodeKey::JobNumber;
    const bool dbaJobs = jobs && CanSelectFrom("DBA_JOBS" + link, false);
    const QString sql = ObjectsStatementFor(type, ObjectsViewFor(link), dbaJobs, link);
    std::vector<std::pair<QString, QString>> binds{{"P_OWNER", owner}, {"P_TYPE", type},
                                                   {"P_OWNER2", owner}, {"P_TYPE2", type}};
    binds.resize(size_t(ObjectsStatementBindCount(type)));
    ado::Recordset rs = OpenQuery(sql, binds);
    const bool links = nodeKey == core::NodeKey::OwnerAndName;
    const QString keyPrefix = databaseKey + (jobs ? QStringLiteral("\\J") : QStringLiteral("\\")) +
                              (links ? owner + '\\' : QString());
    BrowserTree::Pictures images(TypeImageKey(type));
    const QString placeholder = QStringLiteral("Object");
    const ado::Field& id = rs.Fields("ID");
    const ado::Field& name = rs.Fields("NAME");
    const ado::Field& child = rs.Fields("CHILD");
    const ado::Field& icon = rs.Fields("ICON_TYPE");
    RepeatedText iconText;
    BrowserTree::Batch batch(*tvwObject_, node);
    while (!rs.Eof()) {
      const QString text = ValueText(name);
      // the key in one allocation of its own length, not the prefix's grown copy
      Node* item =
          batch.Add(links ? QString(QStringView(keyPrefix) % text) : NumberKey(keyPrefix, id), text, kTagObject);
      if (IsOne(child)) batch.AddPlaceholder(item, placeholder);
      images.Set(item, iconText.Of(icon));
      rs.MoveNext();
    }
    batch.End();
    rs.Close();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

void frmOracle::LoadObjectChildren(Node* node) {
  if (node->childCount()) return;
  try {
    const QString database = AncestorText(node, 3);
    const QString owner = AncestorText(node, 2);
    const QString type = AncestorText(node, 1).toUpper();
    const QString name = node->text(0);
    request_.RequestDatabase = database;
    request_.RequestOwner = owner;
    request_.RequestType = type;
    request_.RequestName = name;
    const QString sql = ObjectChildrenStatement(type, GetLinkSuffix(database));
    if (sql.isEmpty()) return;
    ado::Recordset rs = OpenQuery(sql, {{"P_OWNER", owner}, {"P_NAME", name}});
    const core::ObjectKind* kind = core::FindObjectKind(type);
    const bool package = kind && kind->children == core::BrowserChildren::Subprograms;
    const QString keyPrefix = BrowserTree::Key(node) + '\\';
    BrowserTree::Pictures images;
    const ado::Field& childName = rs.Fields("NAME");
    const ado::Field& childType = rs.Fields("TYPE");
    const ado::Field* overload = package ? &rs.Fields("OVERLOAD") : nullptr;
    BrowserTree::Batch batch(*tvwObject_, node);
    while (!rs.Eof()) {
      const QString child = ValueText(childName);
      const QString key = overload ? keyPrefix + child + '\\' + ValueText(*overload) : keyPrefix + child;
      Node* item = batch.Add(key, child, package ? kTagSubprogram : kTagColumn);
      images.Set(item, ChildImageKey(ValueText(childType)));
      rs.MoveNext();
    }
    batch.End();
    rs.Close();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

}  // namespace tarvik::mainwin
