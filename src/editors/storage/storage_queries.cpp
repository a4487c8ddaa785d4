#include "editors/storage/storage_queries.h"

#include <QStringList>

#include "core/script_lines.h"
#include "core/texthelpers.h"
#include "editors/framework/column_types.h"

namespace tarvik::editors {

namespace {

using core::kCrLf;

QString Lines(const QStringList& lines) { return lines.join(kCrLf); }

// A size column written by the size rule (M, K or plain bytes), as three
// lines of a select list.
QStringList SizeUnitCase(const QString& column) {
  return {
      QStringLiteral("       case when %1 >= 1048576 and mod(%1, 1048576) = 0 then (%1 / 1048576) || 'M' ").arg(column),
      QStringLiteral("            when %1 >= 1024 and mod(%1, 1024) = 0 then (%1 / 1024) || 'K' ").arg(column),
      QStringLiteral("            else %1 || '' end as %1, ").arg(column),
  };
}

// The select list and the joined views of both index queries, up to the
// index view itself.
QStringList IndexQueryHead(const QString& link) {
  QStringList lines{
      QStringLiteral("SELECT a.TABLE_OWNER, a.TABLE_NAME, b.OBJECT_TYPE, "),
      QStringLiteral("       case when a.INDEX_TYPE = 'IOT - TOP' then a.INDEX_TYPE "),
      QStringLiteral("            when c.CONSTRAINT_TYPE = 'P' then 'PRIMARY' "),
      QStringLiteral("            when a.INDEX_TYPE = 'BITMAP' then a.INDEX_TYPE "),
      QStringLiteral("            when a.UNIQUENESS = 'UNIQUE' then a.UNIQUENESS "),
      QStringLiteral("            else 'NORMAL' end as INDEX_TYPE, "),
      QStringLiteral("       case when a.PARTITIONED = 'YES' then 'PARTITION' "),
      QStringLiteral("            when a.TABLESPACE_NAME IS NULL then 'TEMPORARY' "),
      QStringLiteral("            else 'NORMAL' end as STORAGE_TYPE, "),
      QStringLiteral("       a.TABLESPACE_NAME, a.PCT_FREE, a.INI_TRANS, a.MAX_TRANS, "),
  };
  lines << SizeUnitCase(QStringLiteral("INITIAL_EXTENT")) << SizeUnitCase(QStringLiteral("NEXT_EXTENT"));
  lines << QStringLiteral("       MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE ")
        << QStringLiteral("FROM   ALL_CONSTRAINTS") + link + QStringLiteral(" c, ")
        << QStringLiteral("       ALL_OBJECTS") + link + QStringLiteral(" b, ");
  return lines;
}

}  // namespace

// The indexed object belongs to the table's owner, not the index's.
QString IndexQuery(const QString& view, const QString& link) {
  QStringList lines = IndexQueryHead(link);
  lines << QStringLiteral("       ") + view + link + QStringLiteral(" a ")
        << QStringLiteral("WHERE  c.OWNER (+) = a.OWNER ")
        << QStringLiteral("AND    c.CONSTRAINT_NAME (+) = a.INDEX_NAME ")
        << QStringLiteral("AND    b.OWNER (+) = a.TABLE_OWNER ")
        << QStringLiteral("AND    b.OBJECT_NAME (+) = a.TABLE_NAME ")
        << QStringLiteral("AND    b.SUBOBJECT_NAME (+) IS NULL ")
        << QStringLiteral("AND    a.OWNER = :P_OWNER ")
        << QStringLiteral("AND    a.INDEX_NAME= :P_NAME ");
  return Lines(lines);
}

// Without owner conditions the constraint and the object of another
// schema that bear the same names would join as well.
QString UserIndexQuery(const QString& link) {
  QStringList lines = IndexQueryHead(link);
  lines << QStringLiteral("       USER_INDEXES") + link + QStringLiteral(" a ")
        << QStringLiteral("WHERE  c.OWNER (+) = USER ")
        << QStringLiteral("AND    c.CONSTRAINT_NAME (+) = a.INDEX_NAME ")
        << QStringLiteral("AND    b.OWNER (+) = a.TABLE_OWNER ")
        << QStringLiteral("AND    b.OBJECT_NAME (+) = a.TABLE_NAME ")
        << QStringLiteral("AND    b.SUBOBJECT_NAME (+) IS NULL ")
        << QStringLiteral("AND    a.INDEX_NAME= :P_NAME ");
  return Lines(lines);
}

QString IndexColumnQuery(const QString& link) {
  return QStringLiteral("SELECT COLUMN_NAME || decode(DESCEND, 'ASC', '', ' DESC') COLUMN_NAME \r\n"
                        "FROM   ALL_IND_COLUMNS") +
         link +
         QStringLiteral(" \r\n"
                        "WHERE  INDEX_OWNER = ? \r\n"
                        "AND    INDEX_NAME = ? \r\n"
                        "ORDER BY COLUMN_POSITION \r\n");
}

QString IndexExpressionQuery(const QString& link) {
  return QStringLiteral("SELECT COLUMN_POSITION, COLUMN_EXPRESSION \r\n"
                        "FROM   ALL_IND_EXPRESSIONS") +
         link +
         QStringLiteral(" \r\n"
                        "WHERE  INDEX_OWNER = ? \r\n"
                        "AND    INDEX_NAME = ? \r\n");
}

QString IndexExpressionKey(const QString& expression) {
  const QString e = expression.trimmed();
  if (e.size() > 2 && e.startsWith(QChar('"')) && e.endsWith(QChar('"')) && !e.mid(1, e.size() - 2).contains(QChar('"')))
    return core::QuoteIdent(e.mid(1, e.size() - 2));
  return expression;
}

QString IndexPartitionQuery(const QString& link) {
  const QStringList lines{
      QStringLiteral("SELECT PARTITION_NAME, HIGH_VALUE, "),
      QStringLiteral("       decode(TABLESPACE_NAME, null, '', 'tablespace ' || TABLESPACE_NAME || ' ') || "),
      QStringLiteral("           decode(PCT_FREE, null, '', 'pctfree ' || PCT_FREE || ' ') || "),
      QStringLiteral("           decode(INI_TRANS, null, '', 'initrans ' || INI_TRANS || ' ') || "),
      QStringLiteral("           decode(MAX_TRANS, null, '', 'maxtrans '     || MAX_TRANS || ' ') || "),
      QStringLiteral("           'storage ( ' || "),
      QStringLiteral("           decode(INITIAL_EXTENT, null, '', "),
      QStringLiteral("               'initial ' || case  when INITIAL_EXTENT >= 1048576 and mod(INITIAL_EXTENT, "
                     "1048576) = 0 then (INITIAL_EXTENT / 1048576) || 'M' "),
      QStringLiteral("                                   when INITIAL_EXTENT >= 1024 and mod(INITIAL_EXTENT, 1024) = "
                     "0 then (INITIAL_EXTENT / 1024) || 'K' "),
      QStringLiteral("                                   else INITIAL_EXTENT || '' end  || ' ') || "),
      QStringLiteral("           decode(NEXT_EXTENT, null, '', "),
      QStringLiteral("               'next ' ||    case  when NEXT_EXTENT >= 1048576 and mod(NEXT_EXTENT, 1048576) = 0 "
                     "then (NEXT_EXTENT / 1048576) || 'M' "),
      QStringLiteral("                                   when NEXT_EXTENT >= 1024 and mod(NEXT_EXTENT, 1024) = 0 then "
                     "(NEXT_EXTENT / 1024) || 'K' "),
      QStringLiteral("                                   else NEXT_EXTENT || '' end  || ' ') || "),
      QStringLiteral("           decode(MIN_EXTENT, null, '', 'minextents ' || MIN_EXTENT || ' ') || "),
      QStringLiteral("           decode(MAX_EXTENT, null, '', 'maxextents ' || decode(MAX_EXTENT, 2147483645, "
                     "'unlimited', MAX_EXTENT) || ' ') || "),
      QStringLiteral("           decode(PCT_INCREASE, null, '', 'pctincrease ' || PCT_INCREASE) || "),
      QStringLiteral("           ' )'  as STORAGE, "),
      QStringLiteral("       TABLESPACE_NAME, "),
      QStringLiteral("       PCT_FREE, "),
      QStringLiteral("       INI_TRANS, "),
      QStringLiteral("       MAX_TRANS, "),
      QStringLiteral("       decode(INITIAL_EXTENT, null, '', "),
      QStringLiteral("              case when INITIAL_EXTENT >= 1048576 and mod(INITIAL_EXTENT, 1048576) = 0 then "
                     "(INITIAL_EXTENT / 1048576) || 'M' "),
      QStringLiteral("                   when INITIAL_EXTENT >= 1024 and mod(INITIAL_EXTENT, 1024) = 0 then "
                     "(INITIAL_EXTENT / 1024) || 'K' "),
      QStringLiteral("                   else INITIAL_EXTENT || '' end) as INITIAL_EXTENT, "),
      QStringLiteral("       decode(NEXT_EXTENT, null, '', "),
      QStringLiteral("              case when NEXT_EXTENT >= 1048576 and mod(NEXT_EXTENT, 1048576) = 0 then "
                     "(NEXT_EXTENT / 1048576) || 'M' "),
      QStringLiteral("                   when NEXT_EXTENT >= 1024 and mod(NEXT_EXTENT, 1024) = 0 then (NEXT_EXTENT / "
                     "1024) || 'K' "),
      QStringLiteral("                   else NEXT_EXTENT || '' end) as NEXT_EXTENT, "),
      QStringLiteral("       MIN_EXTENT, "),
      QStringLiteral("       decode(MAX_EXTENT, null, '', decode(MAX_EXTENT, 2147483645, 'unlimited', MAX_EXTENT)) as "
                     "MAX_EXTENT, "),
      QStringLiteral("       PCT_INCREASE "),
      QStringLiteral("FROM   ALL_IND_PARTITIONS") + link + QStringLiteral(" "),
      QStringLiteral("WHERE  INDEX_OWNER = ? AND    INDEX_NAME = ? ORDER BY PARTITION_POSITION"),
  };
  return Lines(lines);
}

QString ClusterQuery(const QString& link) {
  QStringList lines{QStringLiteral("SELECT TABLESPACE_NAME, PCT_FREE, PCT_USED, INI_TRANS, MAX_TRANS, ")};
  lines << SizeUnitCase(QStringLiteral("INITIAL_EXTENT")) << SizeUnitCase(QStringLiteral("NEXT_EXTENT"));
  lines << QStringLiteral("       MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE, KEY_SIZE, ")
        << QStringLiteral("       CLUSTER_TYPE, HASHKEYS, decode(trim(SINGLE_TABLE), 'N', 0, 1) as SINGLE_TABLE, "
                          "FUNCTION,  ")
        << QStringLiteral("       trim(DEGREE) as DEGREE, decode(DEPENDENCIES, 'DISABLED', 0, 1) as DEPENDENCIES, "
                          "decode(CACHE, 'N', 0, 1) as CACHE ")
        << QStringLiteral("FROM   ALL_CLUSTERS") + link + QStringLiteral(" a ")
        << QStringLiteral("WHERE  a.OWNER = :P_OWNER ") << QStringLiteral("AND    a.CLUSTER_NAME= :P_NAME ");
  return Lines(lines);
}

QString ClusterColumnQuery(const QString& link) {
  QStringList lines{QStringLiteral("SELECT a.COLUMN_NAME, ")};
  lines << ColumnTypeLines();
  lines.last() += QStringLiteral(" ");
  lines << QStringLiteral("FROM   ALL_TAB_COLUMNS") + link + QStringLiteral(" a ") << QStringLiteral("WHERE  a.OWNER = :P_OWNER ")
        << QStringLiteral("AND    a.TABLE_NAME = :P_NAME ") << QStringLiteral("ORDER BY a.COLUMN_ID ");
  return Lines(lines);
}

QString ClusterIndexQuery(const QString& view, const QString& link) {
  QStringList lines{QStringLiteral("SELECT INDEX_NAME, TABLESPACE_NAME, PCT_FREE, INI_TRANS, MAX_TRANS, ")};
  lines << SizeUnitCase(QStringLiteral("INITIAL_EXTENT")) << SizeUnitCase(QStringLiteral("NEXT_EXTENT"));
  lines << QStringLiteral("       MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE ")
        << QStringLiteral("FROM   ") + view + link + QStringLiteral(" a ")
        << QStringLiteral("WHERE  a.TABLE_OWNER = :P_OWNER ") << QStringLiteral("AND    a.TABLE_NAME= :P_NAME ");
  return Lines(lines);
}

namespace {

// The select list and order of both queries of the stored objects.
QStringList ClusterTablesColumns(const QString& link) {
  return {QStringLiteral("       b.OBJECT_ID, "),
          QStringLiteral("       b.OWNER, "),
          QStringLiteral("       b.OBJECT_NAME as NAME, "),
          QStringLiteral("       b.OBJECT_TYPE as TYPE, "),
          QStringLiteral("       b.STATUS "),
          QStringLiteral("FROM   ALL_OBJECTS") + link + QStringLiteral(" b, ")};
}
const QStringList kClusterTablesOrder{QStringLiteral("ORDER BY b.OWNER, "), QStringLiteral("       b.OBJECT_TYPE, "),
                                      QStringLiteral("       b.OBJECT_NAME ")};

}  // namespace

QString ClusterTablesDbaQuery(const QString& link) {
  return Lines(QStringList{QStringLiteral("SELECT /*+ all_rows */ "), QStringLiteral("       DISTINCT")} +
               ClusterTablesColumns(link) +
               QStringList{QStringLiteral("       DBA_CLU_COLUMNS") + link + QStringLiteral(" a "),
                           QStringLiteral("WHERE  b.OWNER = a.OWNER "),
                           QStringLiteral("AND    b.OBJECT_NAME = a.TABLE_NAME "),
                           QStringLiteral("AND    a.OWNER = :P_OWNER "),
                           QStringLiteral("AND    a.CLUSTER_NAME = :P_NAME")} +
               kClusterTablesOrder);
}

QString ClusterTablesUserQuery(const QString& link) {
  return Lines(QStringList{QStringLiteral("SELECT DISTINCT")} + ClusterTablesColumns(link) +
               QStringList{QStringLiteral("       USER_CLU_COLUMNS") + link + QStringLiteral(" a "),
                           QStringLiteral("WHERE  b.OWNER = :P_OWNER "),
                           QStringLiteral("AND    b.OBJECT_NAME = a.TABLE_NAME "),
                           QStringLiteral("AND    a.CLUSTER_NAME = :P_NAME")} +
               kClusterTablesOrder);
}

QString ClusterStoredTablesQuery() {
  return QStringLiteral("SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = ? AND CLUSTER_NAME = ? ORDER BY TABLE_NAME");
}

}  // namespace tarvik::editors
