#include "editors/framework/node_upkeep.h"

#include <QStringList>

#include "core/globals.h"
#include "core/recordset_helpers.h"
#include "core/texthelpers.h"
#include "core/workspace.h"
#include "platform/ado/recordset.h"

namespace tarvik::editors {

namespace {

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

QString FirstQueryValue(const QString& sql, const core::TextBinds& binds) {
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

void AddObjectNode(const QString& database, const QString& owner, const QString& objectType,
                   const QString& name, QString& objectId) {
  const QString db = database.isEmpty() ? core::MainDatabaseName : database;
  if (objectId.isEmpty())
    objectId = FirstQueryValue(ObjectIdQuery(core::GetLinkSuffix(db)),
                               {{"P_OWNER", owner}, {"P_TYPE", objectType}, {"P_NAME", name}});
  core::CurrentWorkspace().ObjectCreated(db, owner, objectType, name, objectId);
}

void AddSystemObjectNode(const QString& database, const QString& folderType, const QString& name) {
  core::CurrentWorkspace().SystemObjectCreated(database, folderType, name);
}

void AddUserNode(const QString& database, const QString& user) { core::CurrentWorkspace().UserCreated(database, user); }

void RemoveObjectNode(const QString& database, const QString& owner, const QString& objectType,
                      const QString& objectId) {
  core::CurrentWorkspace().ObjectDropped(database, owner, objectType, objectId);
}

void RefreshObjectStatusIcons(const core::EditorRequest& request) {
  core::CurrentWorkspace().ObjectStatusChanged(request);
}

}  // namespace tarvik::editors
