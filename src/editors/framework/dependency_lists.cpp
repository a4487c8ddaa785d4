#include "editors/framework/dependency_lists.h"

#include <QStringList>

#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"

namespace tarvik::editors {

namespace {

// Column positions in both queries' rows.
enum Field : int { kObjectId = 0, kOwner = 1, kName = 2, kType = 3 };
// The references query's link column and both queries' status column.
constexpr int kRefLink = 4, kRefStatus = 6, kByStatus = 4;

enum class OnFailure { Quiet, PlainBox };

QString Database(const QString& database) { return database.isEmpty() ? core::MainDatabaseName : database; }

// Runs a loader's query and adds its rows; `baseOf` names the database a
// row belongs to.
template <typename BaseOf>
bool Fill(ui::ListView* list, const QString& sql, const core::TextBinds& binds, int statusField, BaseOf&& baseOf,
          OnFailure onFailure) {
  list->removeAll();
  ado::Recordset rs;
  try {
    rs = core::RunBoundQuery(sql, binds);
    while (!rs.Eof()) {
      const QString base = baseOf(rs);
      const QString type = core::FieldText(rs.Fields(kType));
      const bool invalid = core::FieldText(rs.Fields(statusField)) == QLatin1String("INVALID");
      ui::ListItem* item = list->add(base + '\\' + core::FieldText(rs.Fields(kObjectId)),
                                     core::FieldText(rs.Fields(kOwner)) + '.' + core::FieldText(rs.Fields(kName)) +
                                         core::GetLinkSuffix(base),
                                     ui::TypeIconKey(type, invalid));
      item->setTag(type);
      rs.MoveNext();
    }
    rs.Close();
    return true;
  } catch (const std::exception& e) {
    core::CloseQuietly(rs);
    if (onFailure == OnFailure::PlainBox) core::ShowPlainBox(core::ErrorDescription(e));
    return false;
  }
}

bool LoadReferencedByWith(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                          const QString& database, OnFailure onFailure) {
  const QString base = Database(database);
  return Fill(list, ReferencedByQuery(core::GetLinkSuffix(base)),
              {{"p_ref_owner", owner}, {"p_ref_type", type}, {"p_ref_name", name}, {"P_OWNER", owner},
               {"P_NAME", name}},
              kByStatus, [&](ado::Recordset&) { return base; }, onFailure);
}

bool LoadReferencesWith(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                        const QString& database, bool dba, OnFailure onFailure) {
  const QString base = Database(database);
  const bool table = type == QLatin1String("TABLE");
  core::TextBinds binds{{"P_OWNER", owner}, {"P_TYPE", type}, {"P_NAME", name}};
  if (table) binds.insert(binds.end(), {{"P_OWNER2", owner}, {"P_NAME2", name}});
  // A reference through a link of its own belongs to that link's database.
  auto baseOf = [&](ado::Recordset& rs) {
    const QString link = core::FieldText(rs.Fields(kRefLink));
    return link.isEmpty() ? base : link;
  };
  return Fill(list, ReferencesQuery(dba, table, core::GetLinkSuffix(base)), binds, kRefStatus, baseOf, onFailure);
}

}  // namespace

QString ReferencedByQuery(const QString& s) {
  return QStringList{"SELECT b.OBJECT_ID, ",
                     "       a.OWNER, ",
                     "       a.NAME, ",
                     "       a.TYPE, ",
                     "       b.STATUS ",
                     "FROM   ALL_OBJECTS" + s + " b, ",
                     "      (SELECT OWNER, ",
                     "              TYPE, ",
                     "              NAME, ",
                     "              decode(OWNER, REFERENCED_OWNER, 0, 1) SORT_SEQ ",
                     "       FROM   ALL_DEPENDENCIES" + s + " ",
                     "       WHERE  REFERENCED_OWNER = :p_ref_owner ",
                     "       AND    REFERENCED_TYPE = :p_ref_type ",
                     "       AND    REFERENCED_NAME = :p_ref_name ",
                     "       UNION ",
                     "       SELECT OWNER, ",
                     "              'SYNONYM', ",
                     "              SYNONYM_NAME, ",
                     "              decode(OWNER, TABLE_OWNER, 0, 1) ",
                     "       FROM   ALL_SYNONYMS" + s + " ",
                     "       WHERE  TABLE_OWNER = :P_OWNER ",
                     "       AND    TABLE_NAME = :P_NAME ) a ",
                     "WHERE  b.OWNER = a.OWNER ",
                     "AND    b.OBJECT_TYPE = a.TYPE ",
                     "AND    b.OBJECT_NAME = a.NAME ",
                     "ORDER BY a.SORT_SEQ, a.OWNER, a.TYPE, a.NAME "}
      .join("\r\n");
}

QString ReferencesQuery(bool dba, bool table, const QString& s) {
  const QString kind = dba ? QStringLiteral("DBA") : QStringLiteral("ALL");
  QStringList lines{"SELECT /*+ ORDERED */ "};
  if (dba) lines << "       DISTINCT ";
  lines << "       b.OBJECT_ID, "
        << "       a.REFERENCED_OWNER  as OWNER, "
        << "       a.REFERENCED_NAME   as NAME, "
        << "       a.REFERENCED_TYPE   as TYPE, "
        << "       a.REFERENCED_LINK_NAME as DBLINK, "
        << "       decode(a.REFERENCED_OWNER, a.OWNER, 0, 1), "
        << "       b.STATUS "
        << "FROM   " + kind + "_DEPENDENCIES" + s + " a, "
        << "       " + kind + "_OBJECTS" + s + " b  "
        << "WHERE  a.OWNER = :P_OWNER "
        << "AND    a.TYPE = :P_TYPE "
        << "AND    a.NAME = :P_NAME "
        << "AND    b.OWNER = a.REFERENCED_OWNER "
        << "AND    b.OBJECT_NAME = a.REFERENCED_NAME "
        << "AND    b.OBJECT_TYPE = a.REFERENCED_TYPE ";
  if (table) {
    lines << "UNION "
          << "SELECT c.OBJECT_ID, "
          << "       c.OWNER, "
          << "       c.OBJECT_NAME, "
          << "       c.OBJECT_TYPE, "
          << "       '', "
          << "       decode(c.OWNER, a.OWNER, 0, 0), "
          << "       c.STATUS "
          << "FROM   " + kind + "_OBJECTS" + s + " c, "
          << "       " + kind + "_CONSTRAINTS" + s + " b, "
          << "       " + kind + "_CONSTRAINTS" + s + " a "
          << "WHERE  c.OWNER = b.OWNER "
          << "AND    c.OBJECT_NAME = b.TABLE_NAME "
          << "AND    b.OWNER = a.R_OWNER "
          << "AND    b.CONSTRAINT_NAME = a.R_CONSTRAINT_NAME "
          << "AND    a.OWNER = :P_OWNER2 "
          << "AND    a.TABLE_NAME = :P_NAME2 ";
  }
  lines << "ORDER BY 6, 2, 4, 3 ";
  return lines.join("\r\n");
}

bool LoadReferencedBy(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                      const QString& database) {
  return LoadReferencedByWith(list, owner, type, name, database, OnFailure::Quiet);
}

bool LoadReferencedByRetry(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                           const QString& database) {
  return LoadReferencedByWith(list, owner, type, name, database, OnFailure::PlainBox);
}

bool LoadReferencesDba(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                       const QString& database) {
  return LoadReferencesWith(list, owner, type, name, database, true, OnFailure::Quiet);
}

bool LoadReferencesAll(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                       const QString& database) {
  return LoadReferencesWith(list, owner, type, name, database, false, OnFailure::PlainBox);
}

void ShowReferences(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                    const QString& database) {
  try {
    if (!LoadReferencesDba(list, owner, type, name, database)) LoadReferencesAll(list, owner, type, name, database);
  } catch (const std::exception& e) {
    core::ShowPlainBox(core::ErrorDescription(e));
  }
}

void ShowReferencedBy(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                      const QString& database) {
  try {
    if (!LoadReferencedBy(list, owner, type, name, database))
      LoadReferencedByRetry(list, owner, type, name, database);
  } catch (const std::exception& e) {
    core::ShowPlainBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::editors
