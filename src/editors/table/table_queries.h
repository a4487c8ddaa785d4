#pragma once
// The table editor's dictionary queries, all in one place: each returns the
// statement's text (lines joined by CR LF) with the link suffix of the
// table's database behind every view name. The window binds the owner and
// the table name (P_OWNER, P_NAME) in marker order.

#include <QString>

namespace tarvik::editors {

// ---- the General page ----
// The table's properties, its comment and its external-table row; one row.
// COMPRESSION is selected only from release 10 on.
QString TablePropertiesQuery(const QString& link, bool compression);
// The overflow segment and PCTTHRESHOLD / INCLUDING of an index-organized
// table: one row per index of the table.
QString OverflowQuery(const QString& link, bool compression);
// The table's columns that map to its cluster key: the DBA_ view binds the
// cluster's owner, cluster and table; the USER_ view cluster and table.
QString ClusterTableColumnsQuery(const QString& link, bool dba);
// A cluster's key columns ("?" markers: owner, cluster).
QString ClusterKeyColumnsQuery(const QString& link);
// The tables stored in a cluster ("?" markers: owner, cluster); from the
// DBA_ view with their cluster columns, else from ALL_TABLES without.
QString ClusterTablesQuery(const QString& link, bool dba);
// Partitioning type, partition and subpartition key columns, partitions.
QString PartitionTypeQuery(const QString& link);
QString PartitionKeyColumnsQuery(const QString& link, bool subpartition);
QString PartitionsQuery(const QString& link);
// The locations of an external table.
QString ExternalLocationsQuery(const QString& link);

// ---- the grids ----
QString TableColumnsQuery(const QString& link);
QString ConstraintsQuery(const QString& link);
// The constraints' own and referenced columns; binds P_OWNER, P_NAME,
// P_OWNER2, P_NAME2.
QString ConstraintColumnsQuery(const QString& link);
// Foreign keys of other tables that reference this table, and their columns.
QString ReferencingKeysQuery(const QString& link);
QString ReferencingKeyColumnsQuery(const QString& link);
// Indexes and their columns: correlated subqueries from release 10 on,
// outer joins under the rule hint before.
QString IndexesQuery(const QString& link, bool scalarSubqueries);
QString IndexColumnsQuery(const QString& link, bool scalarSubqueries);
QString TriggersQuery(const QString& link);
// The tables of an owner for the "Ref table" cell (logged-on database only);
// the owner goes between apostrophes, each of its apostrophes doubled.
QString ReferencedTablesQuery(const QString& owner);

// True for the condition Oracle keeps for a NOT NULL constraint: a quoted
// column name and " IS NOT NULL", nothing else. Such constraints belong to
// the Columns tab's Null box.
bool IsNotNullCondition(const QString& condition);

}  // namespace tarvik::editors
