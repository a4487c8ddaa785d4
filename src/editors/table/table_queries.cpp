#include "editors/table/table_queries.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/texthelpers.h"
#include "editors/framework/column_types.h"

namespace tarvik::editors {

namespace {

QString Lines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

// The size in bytes as the size rule shows it: whole megabytes with "M",
// whole kilobytes with "K", else plain bytes.
QStringList SizeCase(const QString& col) {
  return {QStringLiteral("case when %1 >= 1048576 and mod(%1, 1048576) = 0 then (%1 / 1048576) || 'M' ").arg(col),
          QStringLiteral("when %1 >= 1024 and mod(%1, 1024) = 0 then (%1 / 1024) || 'K' ").arg(col),
          QStringLiteral("else %1 || '' end").arg(col)};
}

// The size rule under its own name, ending the select-list line.
QStringList SizeColumn(const QString& col, const QString& alias) {
  QStringList lines = SizeCase(col);
  lines.last() += QStringLiteral(" as %1, ").arg(alias);
  return lines;
}

// The size rule, empty for NULL.
QStringList NullableSizeColumn(const QString& col, const QString& alias) {
  QStringList lines = SizeCase(col);
  lines.first().prepend(QStringLiteral("decode(%1, null, '', ").arg(col));
  lines.last() += QStringLiteral(") as %1, ").arg(alias);
  return lines;
}

// A storage text of one segment, each piece only when its column is filled:
// "tablespace USERS pctfree 10 ... storage ( initial 64K ... pctincrease 0 )".
QStringList StorageText(const QString& p, bool pctUsed, const QString& minExtents, const QString& maxExtents) {
  QStringList lines;
  const auto piece = [&](const QString& col, const QString& word) {
    lines << QStringLiteral("decode(%1%2, null, '', '%3 ' || %1%2 || ' ') || ").arg(p, col, word);
  };
  piece(QStringLiteral("PCT_FREE"), QStringLiteral("pctfree"));
  if (pctUsed) piece(QStringLiteral("PCT_USED"), QStringLiteral("pctused"));
  piece(QStringLiteral("INI_TRANS"), QStringLiteral("initrans"));
  piece(QStringLiteral("MAX_TRANS"), QStringLiteral("maxtrans"));
  lines << QStringLiteral("'storage ( ' || ");
  for (const auto& [col, word] : {std::pair{QStringLiteral("INITIAL_EXTENT"), QStringLiteral("initial")},
                                  std::pair{QStringLiteral("NEXT_EXTENT"), QStringLiteral("next")}}) {
    QStringList size = SizeCase(p + col);
    size.first().prepend(QStringLiteral("decode(%1%2, null, '', '%3 ' || ").arg(p, col, word));
    size.last() += QStringLiteral(" || ' ') || ");
    lines << size;
  }
  piece(minExtents, QStringLiteral("minextents"));
  lines << QStringLiteral("decode(%1%2, null, '', 'maxextents ' || decode(%1%2, 2147483645, 'unlimited', %1%2) || ' ') || ")
               .arg(p, maxExtents);
  lines << QStringLiteral("decode(%1PCT_INCREASE, null, '', 'pctincrease ' || %1PCT_INCREASE) || ").arg(p);
  lines << QStringLiteral("' )'");
  return lines;
}

QString ConstraintTypeOrder(const QString& alias) {
  return QStringLiteral("decode(%1.CONSTRAINT_TYPE, 'P', 1, 'U', 2, 'R', 3, 'C', 4, 5)").arg(alias);
}

// The four flags of a constraint as 1 or 0.
QStringList ConstraintFlags(const QString& a) {
  return {QStringLiteral("       decode(%1.STATUS, 'ENABLED', 1, 0), ").arg(a),
          QStringLiteral("       decode(%1.DEFERRABLE, 'DEFERRABLE', 1, 0), ").arg(a),
          QStringLiteral("       decode(%1.DEFERRED, 'DEFERRED', 1, 0), ").arg(a),
          QStringLiteral("       decode(%1.VALIDATED, 'VALIDATED', 1, 0), ").arg(a),
          QStringLiteral("       decode(%1.RELY, 'RELY', 1, 0), ").arg(a)};
}

}  // namespace

QString TablePropertiesQuery(const QString& link, bool compression) {
  QStringList l{QStringLiteral("SELECT TABLESPACE_NAME, "), QStringLiteral("       PCT_FREE, "),
                QStringLiteral("       PCT_USED, "),      QStringLiteral("       INI_TRANS, "),
                QStringLiteral("       MAX_TRANS, ")};
  l << SizeColumn(QStringLiteral("INITIAL_EXTENT"), QStringLiteral("INITIAL_EXTENT"));
  l << SizeColumn(QStringLiteral("NEXT_EXTENT"), QStringLiteral("NEXT_EXTENT"));
  l << QStringLiteral("       a.MIN_EXTENTS, ") << QStringLiteral("       a.MAX_EXTENTS, ")
    << QStringLiteral("       a.PCT_INCREASE, ") << QStringLiteral("       a.CLUSTER_OWNER, ")
    << QStringLiteral("       a.CLUSTER_NAME, ") << QStringLiteral("       a.TEMPORARY, ")
    << QStringLiteral("       a.DURATION, ") << QStringLiteral("       b.COMMENTS, ")
    << QStringLiteral("       case when IOT_TYPE IS NOT NULL then 'Index-Organized' ")
    << QStringLiteral("       when CLUSTER_NAME IS NOT NULL then 'Cluster' ")
    << QStringLiteral("       when TEMPORARY = 'Y' then 'Temporary' ")
    << QStringLiteral("       when PARTITIONED = 'YES' then 'Partition' ")
    << QStringLiteral("       when c.OWNER IS NOT NULL then 'External' ")
    << QStringLiteral("       else 'Normal' end as TABLE_TYPE, ");
  if (compression) l << QStringLiteral("       a.COMPRESSION, ");
  l << QStringLiteral("       a.LOGGING, ") << QStringLiteral("       a.CACHE, ") << QStringLiteral("       a.FREELISTS, ")
    << QStringLiteral("       a.FREELIST_GROUPS, ") << QStringLiteral("       a.BUFFER_POOL, ")
    << QStringLiteral("       c.TYPE_OWNER, ") << QStringLiteral("       c.TYPE_NAME, ")
    << QStringLiteral("       c.DEFAULT_DIRECTORY_OWNER, ") << QStringLiteral("       c.DEFAULT_DIRECTORY_NAME, ")
    << QStringLiteral("       c.ACCESS_PARAMETERS, ") << QStringLiteral("       c.REJECT_LIMIT ")
    << QStringLiteral("FROM   ALL_EXTERNAL_TABLES%1 c, ALL_TAB_COMMENTS%1 b, ALL_TABLES%1 a ").arg(link)
    << QStringLiteral("WHERE  c.OWNER (+) = a.OWNER ") << QStringLiteral("AND    c.TABLE_NAME (+) = a.TABLE_NAME ")
    << QStringLiteral("AND    b.OWNER (+) = a.OWNER ") << QStringLiteral("AND    b.TABLE_NAME (+) = a.TABLE_NAME ")
    << QStringLiteral("AND    a.OWNER = :P_OWNER ") << QStringLiteral("AND    a.TABLE_NAME= :P_NAME ");
  return Lines(l);
}

QString OverflowQuery(const QString& link, bool compression) {
  QStringList l{QStringLiteral("SELECT a.TABLESPACE_NAME, "), QStringLiteral("       a.PCT_FREE, "),
                QStringLiteral("       a.PCT_USED, "),        QStringLiteral("       a.INI_TRANS, "),
                QStringLiteral("       a.MAX_TRANS, ")};
  l << SizeColumn(QStringLiteral("a.INITIAL_EXTENT"), QStringLiteral("INITIAL_EXTENT"));
  l << SizeColumn(QStringLiteral("a.NEXT_EXTENT"), QStringLiteral("NEXT_EXTENT"));
  l << QStringLiteral("       a.MIN_EXTENTS, ") << QStringLiteral("       a.MAX_EXTENTS, ")
    << QStringLiteral("       a.PCT_INCREASE, ");
  if (compression) l << QStringLiteral("       a.COMPRESSION, ");
  l << QStringLiteral("       a.LOGGING, ") << QStringLiteral("       a.CACHE, ") << QStringLiteral("       a.FREELISTS, ")
    << QStringLiteral("       a.FREELIST_GROUPS, ") << QStringLiteral("       a.BUFFER_POOL, ")
    << QStringLiteral("       b.PCT_THRESHOLD, ") << QStringLiteral("       (SELECT c.COLUMN_NAME ")
    << QStringLiteral("        FROM   ALL_TAB_COLUMNS%1 c ").arg(link)
    << QStringLiteral("        WHERE  c.OWNER = b.TABLE_OWNER ")
    << QStringLiteral("        AND    c.TABLE_NAME = b.TABLE_NAME ")
    << QStringLiteral("        AND    c.COLUMN_ID = b.INCLUDE_COLUMN) as COLUMN_NAME ")
    << QStringLiteral("FROM   ALL_TABLES%1 a, ALL_INDEXES%1 b ").arg(link)
    << QStringLiteral("WHERE  a.OWNER (+) = b.TABLE_OWNER ") << QStringLiteral("AND    a.IOT_NAME (+) = b.TABLE_NAME ")
    << QStringLiteral("AND    b.TABLE_OWNER = :P_OWNER ") << QStringLiteral("AND    b.TABLE_NAME= :P_NAME ");
  return Lines(l);
}

QString ClusterTableColumnsQuery(const QString& link, bool dba) {
  if (dba)
    return Lines({QStringLiteral("SELECT TAB_COLUMN_NAME "), QStringLiteral("FROM   DBA_CLU_COLUMNS%1 ").arg(link),
                  QStringLiteral("WHERE  OWNER = :P_OWNER "), QStringLiteral("AND    CLUSTER_NAME = :p_cluster_name "),
                  QStringLiteral("AND    TABLE_NAME = :p_table_name ")});
  return Lines({QStringLiteral("SELECT TAB_COLUMN_NAME "), QStringLiteral("FROM   USER_CLU_COLUMNS%1 ").arg(link),
                QStringLiteral("WHERE  CLUSTER_NAME = :p_cluster_name "),
                QStringLiteral("AND    TABLE_NAME = :p_table_name ")});
}

QString ClusterKeyColumnsQuery(const QString& link) {
  return Lines({QStringLiteral("SELECT a.COLUMN_NAME, "),
                QStringLiteral("       lower(a.DATA_TYPE) || decode(a.DATA_TYPE, 'VARCHAR2', '(' || a.DATA_LENGTH || ')', "),
                QStringLiteral("           'CHAR', '(' || a.DATA_LENGTH || ')', "),
                QStringLiteral("           'NUMBER', decode( nvl(a.DATA_PRECISION, 0), 0, '', "),
                QStringLiteral("               decode( nvl(a.DATA_SCALE, 0), 0, '(' || a.DATA_PRECISION || ')', "),
                QStringLiteral("                   '(' || a.DATA_PRECISION || ',' || a.DATA_SCALE || ')'))) as TYPE "),
                QStringLiteral("FROM   ALL_TAB_COLUMNS%1 a ").arg(link), QStringLiteral("WHERE  a.OWNER = ? "),
                QStringLiteral("AND    a.TABLE_NAME = ? "), QStringLiteral("ORDER BY a.COLUMN_ID ")});
}

QString ClusterTablesQuery(const QString& link, bool dba) {
  if (dba)
    return Lines({QStringLiteral("SELECT TABLE_NAME, TAB_COLUMN_NAME "),
                  QStringLiteral("FROM   DBA_CLU_COLUMNS%1 ").arg(link), QStringLiteral("WHERE  OWNER = ? "),
                  QStringLiteral("AND    CLUSTER_NAME = ? ")}) +
           QStringLiteral("\r\n");
  return QStringLiteral("SELECT TABLE_NAME FROM   ALL_TABLES%1 WHERE  OWNER = ? AND    CLUSTER_NAME = ? ").arg(link);
}

QString PartitionTypeQuery(const QString& link) {
  return Lines({QStringLiteral("SELECT PARTITIONING_TYPE "), QStringLiteral("FROM   ALL_PART_TABLES%1 ").arg(link),
                QStringLiteral("WHERE  OWNER = :P_OWNER "), QStringLiteral("AND    TABLE_NAME = :P_NAME ")});
}

QString PartitionKeyColumnsQuery(const QString& link, bool subpartition) {
  const QString view = subpartition ? QStringLiteral("ALL_SUBPART_KEY_COLUMNS") : QStringLiteral("ALL_PART_KEY_COLUMNS");
  return Lines({QStringLiteral("SELECT COLUMN_NAME"), QStringLiteral("FROM   %1%2 ").arg(view, link),
                QStringLiteral("WHERE  OWNER = :P_OWNER "), QStringLiteral("AND    NAME = :P_NAME "),
                QStringLiteral("ORDER BY COLUMN_POSITION ")});
}

QString PartitionsQuery(const QString& link) {
  QStringList l{QStringLiteral("SELECT PARTITION_NAME, "), QStringLiteral("       HIGH_VALUE, "),
                QStringLiteral("       decode(TABLESPACE_NAME, null, '', 'tablespace ' || TABLESPACE_NAME || ' ') || ")};
  l << StorageText(QString(), true, QStringLiteral("MIN_EXTENT"), QStringLiteral("MAX_EXTENT"));
  l.last() += QStringLiteral(" as STORAGE, ");
  l << QStringLiteral("       TABLESPACE_NAME, ") << QStringLiteral("       PCT_FREE, ")
    << QStringLiteral("       PCT_USED, ") << QStringLiteral("       INI_TRANS, ") << QStringLiteral("       MAX_TRANS, ");
  l << NullableSizeColumn(QStringLiteral("INITIAL_EXTENT"), QStringLiteral("INITIAL_EXTENT"));
  l << NullableSizeColumn(QStringLiteral("NEXT_EXTENT"), QStringLiteral("NEXT_EXTENT"));
  l << QStringLiteral("       MIN_EXTENT, ")
    << QStringLiteral("       decode(MAX_EXTENT, null, '', decode(MAX_EXTENT, 2147483645, 'unlimited', MAX_EXTENT)) as MAX_EXTENT, ")
    << QStringLiteral("       PCT_INCREASE ") << QStringLiteral("FROM   ALL_TAB_PARTITIONS%1 ").arg(link)
    << QStringLiteral("WHERE  TABLE_OWNER = :P_OWNER ") << QStringLiteral("AND    TABLE_NAME = :P_NAME ")
    << QStringLiteral("ORDER BY PARTITION_POSITION");
  return Lines(l);
}

QString ExternalLocationsQuery(const QString& link) {
  return Lines({QStringLiteral("SELECT DIRECTORY_OWNER, DIRECTORY_NAME, LOCATION "),
                QStringLiteral("FROM   ALL_EXTERNAL_LOCATIONS%1 ").arg(link), QStringLiteral("WHERE  OWNER = :P_OWNER "),
                QStringLiteral("AND    TABLE_NAME = :P_NAME ")});
}

QString TableColumnsQuery(const QString& link) {
  QStringList l{QStringLiteral("SELECT a.COLUMN_NAME, ")};
  l << ColumnTypeLines();
  l.last() += QStringLiteral(", ");
  l << QStringLiteral("       decode(a.NULLABLE, 'Y', 1, 0), ") << QStringLiteral("       a.DATA_DEFAULT, ")
    << QStringLiteral("       b.COMMENTS ")
    << QStringLiteral("FROM   ALL_TAB_COLUMNS%1 a, ALL_COL_COMMENTS%1 b ").arg(link)
    << QStringLiteral("WHERE  b.OWNER = a.OWNER ") << QStringLiteral("AND    b.TABLE_NAME = a.TABLE_NAME ")
    << QStringLiteral("AND    b.COLUMN_NAME = a.COLUMN_NAME ") << QStringLiteral("AND    a.OWNER = :P_OWNER ")
    << QStringLiteral("AND    a.TABLE_NAME = :P_NAME ") << QStringLiteral("ORDER BY a.COLUMN_ID ");
  return Lines(l);
}

QString ConstraintsQuery(const QString& link) {
  QStringList l{QStringLiteral("SELECT a.CONSTRAINT_NAME, "),
                QStringLiteral("       decode(a.CONSTRAINT_TYPE, 'P', 'Primary', 'U', 'Unique', 'R', 'Foreign', 'C', 'Check', ''), "),
                QStringLiteral("       '', "),
                QStringLiteral("       a.R_OWNER, "),
                QStringLiteral("       b.TABLE_NAME, "),
                QStringLiteral("       '', "),
                QStringLiteral("       initcap(a.DELETE_RULE), "),
                QStringLiteral("       a.SEARCH_CONDITION, ")};
  l << ConstraintFlags(QStringLiteral("a"));
  l << QStringLiteral("       a.LAST_CHANGE, ") << QStringLiteral("       a.INDEX_NAME ")
    << QStringLiteral("FROM   ALL_CONSTRAINTS%1 a, ALL_CONSTRAINTS%1 b ").arg(link)
    << QStringLiteral("WHERE  b.OWNER (+) = a.R_OWNER ") << QStringLiteral("AND    b.CONSTRAINT_NAME (+) = a.R_CONSTRAINT_NAME ")
    << QStringLiteral("AND    a.OWNER = :P_OWNER ") << QStringLiteral("AND    a.TABLE_NAME = :P_NAME ")
    << QStringLiteral("ORDER BY %1, ").arg(ConstraintTypeOrder(QStringLiteral("a")))
    << QStringLiteral("       a.CONSTRAINT_NAME ");
  return Lines(l);
}

QString ConstraintColumnsQuery(const QString& link) {
  const auto branch = [&](const QString& columnType, const QString& owner, const QString& name, const QString& ownerBind,
                          const QString& nameBind) {
    return QStringList{QStringLiteral("SELECT %1, ").arg(ConstraintTypeOrder(QStringLiteral("a"))),
                       QStringLiteral("       a.CONSTRAINT_NAME, "),
                       QStringLiteral("       %1, ").arg(columnType),
                       QStringLiteral("       b.POSITION, "),
                       QStringLiteral("       b.COLUMN_NAME, "),
                       QStringLiteral("       a.SEARCH_CONDITION "),
                       QStringLiteral("FROM   ALL_CONS_COLUMNS%1 b, ALL_CONSTRAINTS%1 a ").arg(link),
                       QStringLiteral("WHERE  b.OWNER = a.%1 ").arg(owner),
                       QStringLiteral("AND    b.CONSTRAINT_NAME = a.%1 ").arg(name),
                       QStringLiteral("AND    a.OWNER = :%1 ").arg(ownerBind),
                       QStringLiteral("AND    a.TABLE_NAME = :%1 ").arg(nameBind)};
  };
  QStringList l = branch(QStringLiteral("0 as COLUMN_TYPE"), QStringLiteral("OWNER"), QStringLiteral("CONSTRAINT_NAME"),
                         QStringLiteral("P_OWNER"), QStringLiteral("P_NAME"));
  l << QStringLiteral("UNION ALL ");
  l << branch(QStringLiteral("1"), QStringLiteral("R_OWNER"), QStringLiteral("R_CONSTRAINT_NAME"),
              QStringLiteral("P_OWNER2"), QStringLiteral("P_NAME2"));
  l << QStringLiteral("ORDER BY 1, 2, 3, 4 ");
  return Lines(l);
}

namespace {

QStringList ReferencingKeysFrom(const QString& link, bool columns) {
  QStringList l;
  l << (columns ? QStringLiteral("FROM   ALL_CONS_COLUMNS%1 c, ALL_CONSTRAINTS%1 b, ALL_CONSTRAINTS%1 a ").arg(link)
                : QStringLiteral("FROM   ALL_CONSTRAINTS%1 a, ALL_CONSTRAINTS%1 b ").arg(link))
    << QStringLiteral("WHERE  a.OWNER = :P_OWNER ") << QStringLiteral("AND    a.TABLE_NAME = :P_NAME ")
    << QStringLiteral("AND    b.R_OWNER = a.OWNER ") << QStringLiteral("AND    b.R_CONSTRAINT_NAME = a.CONSTRAINT_NAME ");
  if (columns)
    l << QStringLiteral("AND    c.OWNER = b.OWNER ") << QStringLiteral("AND    c.CONSTRAINT_NAME = b.CONSTRAINT_NAME ");
  l << QStringLiteral("ORDER BY %1, ").arg(ConstraintTypeOrder(QStringLiteral("a")))
    << QStringLiteral("       a.CONSTRAINT_NAME, ") << QStringLiteral("       b.OWNER, ");
  l << (columns ? QStringLiteral("       b.CONSTRAINT_NAME, ") : QStringLiteral("       b.CONSTRAINT_NAME "));
  if (columns) l << QStringLiteral("       c.POSITION ");
  return l;
}

}  // namespace

QString ReferencingKeysQuery(const QString& link) {
  QStringList l{QStringLiteral("SELECT b.OWNER, "),           QStringLiteral("       b.CONSTRAINT_NAME, "),
                QStringLiteral("       b.TABLE_NAME, "),      QStringLiteral("       '', "),
                QStringLiteral("       b.R_CONSTRAINT_NAME, "), QStringLiteral("       initcap(b.DELETE_RULE), ")};
  l << ConstraintFlags(QStringLiteral("b"));
  l << QStringLiteral("       b.LAST_CHANGE ");
  l << ReferencingKeysFrom(link, false);
  return Lines(l);
}

QString ReferencingKeyColumnsQuery(const QString& link) {
  QStringList l{QStringLiteral("SELECT b.OWNER, "), QStringLiteral("       b.CONSTRAINT_NAME, "),
                QStringLiteral("       c.COLUMN_NAME ")};
  l << ReferencingKeysFrom(link, true);
  return Lines(l);
}

namespace {

// The order of an index: the one of the primary key, those of unique keys,
// then the others.
QString IndexOrderSubquery(const QString& link, const QString& indent, bool outer) {
  const QString plus = outer ? QStringLiteral(" (+)") : QString();
  return Lines({QStringLiteral("(SELECT decode(b.CONSTRAINT_TYPE, 'P', 1, 'U', 2, 3) "),
                indent + QStringLiteral(" FROM   ALL_CONSTRAINTS%1 b ").arg(link),
                indent + QStringLiteral(" WHERE  b.OWNER%1 = a.%2 ").arg(plus, outer ? QStringLiteral("OWNER") : QStringLiteral("INDEX_OWNER")),
                indent + QStringLiteral(" AND    b.INDEX_NAME%1 = a.INDEX_NAME)").arg(plus)});
}

}  // namespace

QString IndexesQuery(const QString& link, bool scalarSubqueries) {
  QStringList l{scalarSubqueries ? QStringLiteral("SELECT a.OWNER, ") : QStringLiteral("SELECT /*+ RULE */ a.OWNER, "),
                QStringLiteral("       a.INDEX_NAME, "),
                QStringLiteral("       initcap(decode(a.INDEX_TYPE, 'BITMAP', 'BITMAP', decode(a.UNIQUENESS, 'NONUNIQUE', 'NORMAL', a.UNIQUENESS))), "),
                QStringLiteral("       '', "),
                QStringLiteral("       decode(a.TABLESPACE_NAME, null, decode(a.PARTITIONED, 'YES', 'Partition Index', ''), "),
                QStringLiteral("       'tablespace ' || a.TABLESPACE_NAME || ' ' || ")};
  l << StorageText(QStringLiteral("a."), false, QStringLiteral("MIN_EXTENTS"), QStringLiteral("MAX_EXTENTS"));
  l.last() += QStringLiteral(") as STORAGE, ");
  if (scalarSubqueries)
    l << QStringLiteral("       (SELECT b.CONSTRAINT_NAME") << QStringLiteral("        FROM   ALL_CONSTRAINTS%1 b ").arg(link)
      << QStringLiteral("        WHERE  b.OWNER (+) = a.OWNER ")
      << QStringLiteral("        AND    b.INDEX_NAME (+) = a.INDEX_NAME), ");
  else
    l << QStringLiteral("       b.CONSTRAINT_NAME, ");
  l << QStringLiteral("       a.TABLESPACE_NAME, ") << QStringLiteral("       a.PCT_FREE, ")
    << QStringLiteral("       a.INI_TRANS, ") << QStringLiteral("       a.MAX_TRANS, ");
  l << NullableSizeColumn(QStringLiteral("a.INITIAL_EXTENT"), QStringLiteral("INITIAL_EXTENT"));
  l << NullableSizeColumn(QStringLiteral("a.NEXT_EXTENT"), QStringLiteral("NEXT_EXTENT"));
  l << QStringLiteral("       a.MIN_EXTENTS, ")
    << QStringLiteral("       decode(a.MAX_EXTENTS, null, '', decode(a.MAX_EXTENTS, 2147483645, 'unlimited', a.MAX_EXTENTS)), ")
    << QStringLiteral("       a.PCT_INCREASE ");
  if (scalarSubqueries) {
    l << QStringLiteral("FROM   ALL_INDEXES%1 a ").arg(link) << QStringLiteral("WHERE  a.TABLE_OWNER = :P_OWNER ")
      << QStringLiteral("AND    a.TABLE_NAME = :P_NAME ")
      << QStringLiteral("ORDER BY ") + IndexOrderSubquery(link, QStringLiteral("        "), true) + QStringLiteral(", ")
      << QStringLiteral("       a.INDEX_NAME ");
  } else {
    l << QStringLiteral("FROM   ALL_INDEXES%1 a, ALL_CONSTRAINTS%1 b ").arg(link)
      << QStringLiteral("WHERE  a.TABLE_OWNER = :P_OWNER ") << QStringLiteral("AND    a.TABLE_NAME = :P_NAME ")
      << QStringLiteral("AND    b.OWNER (+) = a.OWNER ") << QStringLiteral("AND    b.INDEX_NAME (+) = a.INDEX_NAME ")
      << QStringLiteral("ORDER BY decode(b.CONSTRAINT_TYPE, 'P', 1, 'U', 2, 3), ")
      << QStringLiteral("       a.INDEX_NAME ");
  }
  return Lines(l);
}

QString IndexColumnsQuery(const QString& link, bool scalarSubqueries) {
  if (scalarSubqueries)
    return Lines({QStringLiteral("SELECT a.INDEX_OWNER, "), QStringLiteral("       a.INDEX_NAME, "),
                  QStringLiteral("       a.COLUMN_NAME, "),
                  QStringLiteral("       ") + IndexOrderSubquery(link, QStringLiteral("       "), false) + QStringLiteral(" "),
                  QStringLiteral("FROM   ALL_IND_COLUMNS%1 a ").arg(link), QStringLiteral("WHERE  a.TABLE_OWNER = :P_OWNER "),
                  QStringLiteral("AND    a.TABLE_NAME = :P_NAME "), QStringLiteral("ORDER BY 4, "),
                  QStringLiteral("       a.INDEX_NAME, "), QStringLiteral("       a.COLUMN_POSITION ")});
  return Lines({QStringLiteral("SELECT /*+ RULE */ a.INDEX_OWNER, "), QStringLiteral("       a.INDEX_NAME, "),
                QStringLiteral("       a.COLUMN_NAME "),
                QStringLiteral("FROM   ALL_IND_COLUMNS%1 a, ALL_CONSTRAINTS%1 b ").arg(link),
                QStringLiteral("WHERE  a.TABLE_OWNER = :P_OWNER "), QStringLiteral("AND    a.TABLE_NAME = :P_NAME "),
                QStringLiteral("AND    b.OWNER (+) = a.INDEX_OWNER "), QStringLiteral("AND    b.INDEX_NAME (+) = a.INDEX_NAME "),
                QStringLiteral("ORDER BY decode(b.CONSTRAINT_TYPE, 'P', 1, 'U', 2, 3), "),
                QStringLiteral("       a.INDEX_NAME, "), QStringLiteral("       a.COLUMN_POSITION ")});
}

QString TriggersQuery(const QString& link) {
  return Lines({QStringLiteral("SELECT TRIGGER_NAME, "), QStringLiteral("       TRIGGER_TYPE, "),
                QStringLiteral("       TRIGGERING_EVENT, "), QStringLiteral("       COLUMN_NAME, "),
                QStringLiteral("       REFERENCING_NAMES, "), QStringLiteral("       WHEN_CLAUSE, "),
                QStringLiteral("       STATUS, "), QStringLiteral("       DESCRIPTION, "),
                QStringLiteral("       ACTION_TYPE, "), QStringLiteral("       TRIGGER_BODY "),
                QStringLiteral("FROM   ALL_TRIGGERS%1 ").arg(link), QStringLiteral("WHERE  TABLE_OWNER = :P_OWNER "),
                QStringLiteral("AND    TABLE_NAME = :P_NAME "), QStringLiteral("ORDER BY TRIGGER_NAME ")});
}

QString ReferencedTablesQuery(const QString& owner) {
  return QStringLiteral("   SELECT  TABLE_NAME    FROM    ALL_TABLES    WHERE   OWNER       = '") +
         core::EscapeLiteral(owner) + QStringLiteral("' ");
}

bool IsNotNullCondition(const QString& condition) {
  static const QRegularExpression form(QStringLiteral(R"(^"(?:[^"]|"")+" IS NOT NULL$)"));
  return form.match(condition).hasMatch();
}

}  // namespace tarvik::editors
