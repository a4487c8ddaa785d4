#include "mainwin/browser_statements.h"

#include "core/object_kinds.h"

namespace tarvik::mainwin {

namespace {

const QString kBin = QStringLiteral("BIN$%==$%");

// The view, index and package statements share their shape; only the child
// view and its join lines differ.
struct ExistsShape {
  QString childView;
  QString ownerJoin;
  QString nameJoin;
  QString secondOwnerBind;
  QString secondTypeBind;
};

QString TwoHalvesStatement(const QString& objectsView, const QString& link, const ExistsShape& s) {
  const QString from = "FROM   " + objectsView + link + " a ";
  const QString child = "               FROM   " + s.childView + link + " d ";
  return JoinLines({
      "SELECT ",
      "       OBJECT_ID as ID, ",
      "       OBJECT_NAME as NAME, ",
      "       1 as CHILD, ",
      "       decode(STATUS, 'INVALID', '_error', '') as ICON_TYPE ",
      from,
      "WHERE  OWNER = :P_OWNER ",
      "AND    OBJECT_TYPE = :P_TYPE ",
      "AND    OBJECT_NAME NOT LIKE 'BIN$%==$%' ",
      "AND    SUBOBJECT_NAME IS NULL ",
      "AND    EXISTS (SELECT 1 ",
      child,
      s.ownerJoin,
      s.nameJoin,
      "UNION ALL ",
      "SELECT OBJECT_ID as ID, ",
      "       OBJECT_NAME as NAME, ",
      "       0 as CHILD, ",
      "       decode(STATUS, 'INVALID', '_error', '') as ICON_TYPE ",
      from,
      s.secondOwnerBind,
      s.secondTypeBind,
      "AND    OBJECT_NAME NOT LIKE 'BIN$%==$%' ",
      "AND    SUBOBJECT_NAME IS NULL ",
      "AND    NOT EXISTS (SELECT 1 ",
      child,
      s.ownerJoin,
      s.nameJoin,
      "ORDER BY 2 ",
  });
}

// A text pasted between apostrophes, with its apostrophes doubled.
QString Literal(QString text) { return text.replace('\'', QStringLiteral("''")); }

}  // namespace

QString JoinLines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

QString DbLinksStatement() {
  return QStringLiteral(
      "SELECT distinct decode(instr(DB_LINK,'.'), 0, DB_LINK, substr(DB_LINK, 1, "
      "instr(DB_LINK,'.') - 1)) FROM ALL_DB_LINKS");
}

QString UsersStatement(const QString& link, const QString& view, const QString& me,
                       RecycleBinView bin) {
  QStringList l{
      "SELECT NAME, ",
      "       max(STATUS) as STATUS, ",
      "       max(CHILD) as CHILD, ",
      "       max(TYPE) as TYPE ",
      "FROM  (",
      "       SELECT USERNAME as NAME, ",
      "              1 as STATUS, ",
      "              1 as CHILD, ",
      "              0 as TYPE ",
      "       FROM   ALL_USERS" + link + " a ",
      "       WHERE  EXISTS (SELECT 1 ",
      "                      FROM    " + view + link + " b ",
      "                      WHERE   b.OWNER = a.USERNAME ",
      "                      AND     b.OBJECT_TYPE <> 'LOB' ",
      "                      AND     b.OBJECT_NAME NOT LIKE '" + kBin + "' ",
      "                      AND     b.STATUS = 'INVALID') ",
      "       UNION ALL ",
      "       SELECT USERNAME, 0, 1, 0 ",
      "       FROM   ALL_USERS" + link + " a ",
      "       WHERE  EXISTS  (SELECT  1 ",
      "                       FROM    " + view + link + " b ",
      "                       WHERE   b.OWNER = a.USERNAME ",
      "                       AND     b.OBJECT_TYPE <> 'LOB' ",
      "                       AND     b.OBJECT_NAME NOT LIKE '" + kBin + "')",
      "       OR     EXISTS  (SELECT  1 ",
      "                       FROM    ALL_JOBS" + link + " b ",
      "                       WHERE   b.SCHEMA_USER = a.USERNAME) ",
      "       UNION ALL ",
      "       SELECT  USERNAME, 0, 0, ",
      "              decode(USERNAME, '" + Literal(me) + "', 0, 1) ",
      "       FROM   ALL_USERS" + link + " a ",
      "       UNION ALL ",
      "       SELECT 'PUBLIC', 1, 1, 2 ",
      "       FROM   DUAL" + link + " a ",
      "       WHERE  EXISTS (SELECT  1 ",
      "                      FROM    " + view + link + " b ",
      "                      WHERE   b.OWNER = 'PUBLIC' ",
      "                      AND     b.OBJECT_TYPE <> 'LOB' ",
      "                      AND     b.OBJECT_NAME NOT LIKE '" + kBin + "' ",
      "                      AND     b.STATUS = 'INVALID') ",
      "       UNION ALL ",
      "       SELECT 'PUBLIC', 0, 1, 2 ",
      "       FROM   DUAL" + link + " a ",
      "       WHERE  EXISTS (SELECT  1 ",
      "                      FROM    " + view + link + " b ",
      "                      WHERE   b.OWNER = 'PUBLIC' ",
      "                      AND     b.OBJECT_TYPE <> 'LOB' ",
      "                      AND     b.OBJECT_NAME NOT LIKE '" + kBin + "') ",
      "       UNION ALL ",
      "       SELECT 'PUBLIC', 0, 0, 1 ",
      "       FROM   DUAL" + link + " a ",
      "       UNION ALL ",
      "       SELECT 'System Object', 0, 1, 3 ",
      "       FROM   DUAL" + link + " a ",
  };
  if (bin != RecycleBinView::None) {
    const bool dba = bin == RecycleBinView::Dba;
    l << "       UNION ALL "
      << "       SELECT 'Recycle Bin', "
      << "              0, "
      << "              nvl(max(1), 0), "
      << (dba ? QStringLiteral("              8 ") : QStringLiteral("              9 "))
      << "       FROM   DUAL" + link + " "
      << "       WHERE  EXISTS (SELECT 1 "
      << QString("                      FROM   ") + (dba ? "DBA_RECYCLEBIN" : "USER_RECYCLEBIN") + link + ") ";
  }
  l << "      ) "
    << "GROUP BY NAME "
    << "ORDER BY 4, 1 ";
  return JoinLines(l);
}

QString ObjectTypesStatement(const QString& objects, const QString& jobs, const QString& link) {
  return JoinLines({
      "SELECT OBJECT_TYPE as NAME, ",
      "       max(decode(STATUS, 'INVALID', 1, 0)) as STATUS, ",
      "       max(1) as CHILD ",
      "FROM   " + objects + link + " ",
      "WHERE  OWNER = ? ",
      "AND    OBJECT_NAME NOT LIKE '" + kBin + "' ",
      "AND    OBJECT_TYPE <> 'LOB' ",
      "AND    SUBOBJECT_NAME  IS NULL ",
      "GROUP BY OBJECT_TYPE ",
      "UNION ALL ",
      "SELECT DISTINCT 'JOB QUEUE', ",
      "       0, ",
      "       1 ",
      "FROM   " + jobs + link + " ",
      "WHERE  SCHEMA_USER = ? ",
      "ORDER BY 1 ",
  });
}

QString UserHasObjectsStatement(const QString& objects, const QString& link) {
  return JoinLines({
      "SELECT count(*) ",
      "FROM   DUAL ",
      "WHERE  EXISTS (SELECT  1 ",
      "       FROM " + objects + link + " ",
      "       WHERE OWNER = ? )",
      "OR     EXISTS (SELECT  1 ",
      "               FROM    ALL_JOBS" + link + " b ",
      "               WHERE   b.SCHEMA_USER = ?) ",
  });
}

QString UserInvalidStatement(const QString& objects, const QString& link) {
  return JoinLines({
      "SELECT count(*) ",
      "FROM   DUAL ",
      "WHERE  EXISTS (SELECT  1 ",
      "       FROM " + objects + link + " ",
      "       WHERE OWNER = ? ",
      "       AND STATUS = 'INVALID') ",
  });
}

QString FolderInvalidStatement(const QString& objects, const QString& link) {
  return JoinLines({
      "SELECT count(*) ",
      "FROM   DUAL ",
      "WHERE  EXISTS (SELECT  1 ",
      "               FROM    " + objects + link + " ",
      "               WHERE   OWNER = :P_OWNER ",
      "               AND     OBJECT_TYPE = :P_TYPE ",
      "               AND     STATUS = 'INVALID') ",
  });
}

QString TablespacesStatement(const QString& view, const QString& link) {
  return JoinLines({"SELECT TABLESPACE_NAME as NAME ", "FROM   " + view + link + " ", "ORDER BY 1 "});
}

QString ProfilesStatement(const QString& link) {
  return JoinLines({"SELECT DISTINCT PROFILE as NAME ", "FROM   DBA_PROFILES" + link + " ", "ORDER BY 1 "});
}

QString RolesStatement(const QString& link) {
  return JoinLines({"SELECT ROLE as NAME ", "FROM   DBA_ROLES" + link + " ", "ORDER BY 1 "});
}

QString RecycleBinStatement(RecycleBinView bin, const QString& link) {
  const bool dba = bin == RecycleBinView::Dba;
  return JoinLines({
      "SELECT PURGE_OBJECT as ID, ",
      dba ? QStringLiteral("       OWNER, ") : QStringLiteral("       '' OWNER, "),
      "       TYPE, ",
      "       ORIGINAL_NAME as NAME ",
      QString("FROM   ") + (dba ? "DBA_RECYCLEBIN" : "USER_RECYCLEBIN") + link + " ",
      "WHERE  CAN_UNDROP = 'YES' ",
      "OR     CAN_PURGE = 'YES' ",
      dba ? QStringLiteral("ORDER BY 2, 4 ") : QStringLiteral("ORDER BY 4 "),
  });
}

QString PlainObjectsStatement(const QString& view, const QString& link) {
  return JoinLines({
      "SELECT /*+ Rule */ ",
      "       OBJECT_ID as ID, ",
      "       OBJECT_NAME as NAME, ",
      "       0 as CHILD, ",
      "       decode(STATUS, 'INVALID', '_error', '') as ICON_TYPE ",
      "FROM   " + view + link + " ",
      "WHERE  OWNER = :P_OWNER ",
      "AND    OBJECT_TYPE = :P_TYPE ",
      "AND    OBJECT_NAME NOT LIKE 'BIN$%==$%' ",
      "AND    SUBOBJECT_NAME IS NULL ",
      "ORDER BY 2 ",
  });
}

QString TableObjectsStatement(const QString& view, const QString& link) {
  return JoinLines({
      "SELECT a.OBJECT_ID as ID, ",
      "       a.OBJECT_NAME as NAME, ",
      "       1 as CHILD, ",
      "       '_' || decode(b.IOT_TYPE, NULL, ",
      "            decode(b.CLUSTER_NAME, NULL, ",
      "            decode(b.TEMPORARY, 'Y', 'temporary', ",
      "            decode(b.PARTITIONED, 'YES', 'partition', ",
      "            decode(c.OWNER, NULL, 'normal', ",
      "            'external') ) ), 'cluster'), 'iot') || ",
      "           decode(a.STATUS, 'INVALID', '_error', '') as ICON_TYPE ",
      "FROM   ALL_EXTERNAL_TABLES" + link + " c, ",
      "       ALL_TABLES" + link + " b, ",
      "       " + view + link + " a ",
      "WHERE  c.OWNER (+) = a.OWNER ",
      "AND    c.TABLE_NAME (+) = a.OBJECT_NAME ",
      "AND    b.OWNER (+) = a.OWNER ",
      "AND    b.TABLE_NAME (+) = a.OBJECT_NAME ",
      "AND    a.OWNER = :P_OWNER ",
      "AND    a.OBJECT_TYPE = :P_TYPE ",
      "AND    a.OBJECT_NAME NOT LIKE 'BIN$%==$%' ",
      "AND    a.SUBOBJECT_NAME IS NULL ",
      "ORDER BY 2 ",
  });
}

QString ViewObjectsStatement(const QString& view, const QString& link) {
  return TwoHalvesStatement(view, link,
                            {"ALL_TAB_COLUMNS", "               WHERE  d.OWNER = a.OWNER ",
                             "               AND    d.TABLE_NAME = a.OBJECT_NAME) ",
                             "WHERE  OWNER = :P_OWNER2 ", "AND    OBJECT_TYPE = :P_TYPE2 "});
}

QString IndexObjectsStatement(const QString& view, const QString& link) {
  return TwoHalvesStatement(view, link,
                            {"ALL_IND_COLUMNS", "               WHERE  d.INDEX_OWNER = a.OWNER ",
                             "               AND    d.INDEX_NAME = a.OBJECT_NAME) ",
                             "WHERE  OWNER = :P_OWNER ", "AND    OBJECT_TYPE = :P_TYPE "});
}

QString PackageObjectsStatement(const QString& view, const QString& link) {
  return TwoHalvesStatement(view, link,
                            {"ALL_PROCEDURES", "               WHERE  d.OWNER = a.OWNER ",
                             "               AND    d.OBJECT_NAME = a.OBJECT_NAME) ",
                             "WHERE  OWNER = :P_OWNER ", "AND    OBJECT_TYPE = :P_TYPE "});
}

QString JobObjectsStatement(bool dbaJobs, const QString& link) {
  return JoinLines({
      "SELECT ",
      "       JOB as ID, ",
      "       'Job #' || JOB as NAME, ",
      "       0 as CHILD, ",
      "       '' as ICON_TYPE ",
      QString(dbaJobs ? "FROM   DBA_JOBS" : "FROM   ALL_JOBS") + link + " ",
      "WHERE  SCHEMA_USER = :P_OWNER ",
  });
}

namespace {

core::BrowserList ListOf(const QString& type) {
  const core::ObjectKind* kind = core::FindObjectKind(type);
  return kind ? kind->list : core::BrowserList::Plain;
}

}  // namespace

QString ObjectsStatementFor(const QString& type, const QString& view, bool dbaJobs,
                            const QString& link) {
  switch (ListOf(type)) {
    case core::BrowserList::Table: return TableObjectsStatement(view, link);
    case core::BrowserList::View: return ViewObjectsStatement(view, link);
    case core::BrowserList::Index: return IndexObjectsStatement(view, link);
    case core::BrowserList::Package: return PackageObjectsStatement(view, link);
    case core::BrowserList::Job: return JobObjectsStatement(dbaJobs, link);
    case core::BrowserList::Plain: break;
  }
  return PlainObjectsStatement(view, link);
}

int ObjectsStatementBindCount(const QString& type) {
  switch (ListOf(type)) {
    case core::BrowserList::Job: return 1;
    case core::BrowserList::View:
    case core::BrowserList::Index:
    case core::BrowserList::Package: return 4;
    case core::BrowserList::Table:
    case core::BrowserList::Plain: break;
  }
  return 2;
}

QString ObjectChildrenStatement(const QString& type, const QString& link) {
  const core::ObjectKind* kind = core::FindObjectKind(type);
  const core::BrowserChildren children = kind ? kind->children : core::BrowserChildren::None;
  QString inner;
  if (children == core::BrowserChildren::Columns) {
    inner = JoinLines({
        "SELECT COLUMN_NAME as NAME, ",
        "       DATA_TYPE as TYPE ",
        "FROM   ALL_TAB_COLUMNS" + link + " ",
        "WHERE  OWNER = :P_OWNER ",
        "AND    TABLE_NAME = :P_NAME ",
        "ORDER BY COLUMN_ID ",
    });
  } else if (children == core::BrowserChildren::IndexColumns) {
    inner = JoinLines({
        "SELECT a.COLUMN_NAME as NAME, ",
        "       b.DATA_TYPE as TYPE ",
        "FROM   ALL_IND_COLUMNS" + link + " a, ",
        "       ALL_TAB_COLUMNS" + link + " b ",
        "WHERE  a.INDEX_OWNER = :P_OWNER ",
        "AND    a.INDEX_NAME = :P_NAME ",
        "AND    b.OWNER = a.TABLE_OWNER ",
        "AND    b.TABLE_NAME = a.TABLE_NAME ",
        "AND    b.COLUMN_NAME = a.COLUMN_NAME ",
        "ORDER BY a.COLUMN_POSITION ",
    });
  } else if (children == core::BrowserChildren::Subprograms) {
    inner = JoinLines({
        "SELECT OBJECT_NAME as NAME, ",
        "       OVERLOAD, ",
        "       decode(min(POSITION), 0, 'FUNCTION', 'PROCEDURE') as TYPE ",
        "FROM   ALL_ARGUMENTS" + link + " a ",
        "WHERE  OWNER = :P_OWNER ",
        "AND    PACKAGE_NAME = :P_NAME ",
        "AND    DATA_LEVEL = 0",
        "GROUP BY OBJECT_NAME, OVERLOAD ",
        "ORDER BY OBJECT_NAME, OVERLOAD ",
    });
  } else {
    return QString();
  }
  return "SELECT ROWNUM as NO, a.* FROM (" + inner + ") a";
}

QString ChildImageKey(const QString& type) {
  static const struct {
    const char* image;
    QStringList types;
  } kTable[] = {
      {"package_procedure", {"PROCEDURE"}},
      {"package_function", {"FUNCTION"}},
      {"column_char", {"CHAR", "VARCHAR", "VARCHAR2", "NCHAR", "NVARCHAR2"}},
      {"column_number", {"NUMBER", "FLOAT", "DOUBLE", "BINARY_FLOAT", "BINARY_DOUBLE"}},
      {"column_date", {"DATE", "TIMESTAMP"}},
      {"column_raw", {"RAW", "LONG RAW"}},
      {"column_rowid", {"ROWID"}},
      {"column_lob", {"CLOB", "BLOB", "BFILE", "NCLOB"}},
  };
  for (const auto& row : kTable)
    if (row.types.contains(type)) return QString::fromLatin1(row.image);
  if (type.left(9) == QLatin1String("TIMESTAMP")) return QStringLiteral("column_date");
  return QStringLiteral("column");
}

QString TypeImageKey(const QString& type) { return core::ObjectIconKey(type); }

}  // namespace tarvik::mainwin
