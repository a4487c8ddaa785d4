#pragma once
// The dictionary statements of the object browser, one builder per level.
// Lines are joined by CR LF exactly as the server receives them; values
// travel as positional binds, only view names and link suffixes are pasted.

#include <QString>
#include <QStringList>

namespace tarvik::mainwin {

QString JoinLines(const QStringList& lines);

// The database links the user may use, each cut before its first ".".
QString DbLinksStatement();

enum class RecycleBinView { None, Dba, User };

// One row per node under a database root. `me` is the logged-on user on the
// logged-on database, empty on a link root.
QString UsersStatement(const QString& link, const QString& objectsView, const QString& me,
                       RecycleBinView bin);

// Binds: owner, owner.
QString ObjectTypesStatement(const QString& objectsView, const QString& jobsView,
                             const QString& link);

// The Refresh probes of a user and a type folder. Binds: owner, owner
// (objects or jobs); owner (invalid objects); owner, type (invalid
// objects of the type).
QString UserHasObjectsStatement(const QString& objectsView, const QString& link);
QString UserInvalidStatement(const QString& objectsView, const QString& link);
QString FolderInvalidStatement(const QString& objectsView, const QString& link);

QString TablespacesStatement(const QString& view, const QString& link);
QString ProfilesStatement(const QString& link);
QString RolesStatement(const QString& link);

QString RecycleBinStatement(RecycleBinView bin, const QString& link);

// Object statements of a type folder. Binds: owner, type (plain, table);
// owner, type, owner, type (view, index, package); owner (job).
QString PlainObjectsStatement(const QString& objectsView, const QString& link);
QString TableObjectsStatement(const QString& objectsView, const QString& link);
QString ViewObjectsStatement(const QString& objectsView, const QString& link);
QString IndexObjectsStatement(const QString& objectsView, const QString& link);
QString PackageObjectsStatement(const QString& objectsView, const QString& link);
QString JobObjectsStatement(bool dbaJobs, const QString& link);

// The object statement for a folder's upper-cased type.
QString ObjectsStatementFor(const QString& type, const QString& objectsView, bool dbaJobs,
                            const QString& link);
// How many binds the object statement of a type takes (owner/type pairs).
int ObjectsStatementBindCount(const QString& type);

// Child statements of an object node, wrapped in the ROWNUM select. Binds:
// owner, object name. Empty for a type without children.
QString ObjectChildrenStatement(const QString& type, const QString& link);

// The picture of a column or subprogram node by its TYPE value.
QString ChildImageKey(const QString& type);

// "table", "package_body": the image key of an object type.
QString TypeImageKey(const QString& type);

}  // namespace tarvik::mainwin
