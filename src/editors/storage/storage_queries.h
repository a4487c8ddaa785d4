#pragma once
// The dictionary queries of the index and cluster editors, by name, so a
// test can run each one against the server. `link` is the link suffix
// ("@REMOTE" or empty) that follows every view name. Lines end with CR LF
// as the windows send them.

#include <QString>

namespace tarvik::editors {

// ---- the index editor ----

// The index row with its classified type and storage type; `view` is
// ALL_INDEXES or DBA_INDEXES. Binds :P_OWNER and :P_NAME.
QString IndexQuery(const QString& view, const QString& link);
// The same row of the logged-on user's index from USER_INDEXES; binds
// :P_NAME alone.
QString UserIndexQuery(const QString& link);
// The index columns in position order, a descending one with " DESC".
// Binds the owner and the name.
QString IndexColumnQuery(const QString& link);
// The expressions of the index's keys by position (a descending key is
// one over a hidden column). Binds the owner and the name.
QString IndexExpressionQuery(const QString& link);
// The key an expression stands for: a column's name as the dictionary
// spells it (quoted where it needs), any other expression as stored.
QString IndexExpressionKey(const QString& expression);
// The partitions of an index with a storage summary. Binds the owner and
// the name.
QString IndexPartitionQuery(const QString& link);

// ---- the cluster editor ----

// The cluster row; binds :P_OWNER and :P_NAME.
QString ClusterQuery(const QString& link);
// The key columns with their type texts; binds :P_OWNER and :P_NAME.
QString ClusterColumnQuery(const QString& link);
// The cluster index; `view` is DBA_INDEXES or USER_INDEXES. Binds
// :P_OWNER and :P_NAME.
QString ClusterIndexQuery(const QString& view, const QString& link);
// The objects stored in the cluster, through DBA_CLU_COLUMNS or, for the
// logged-on user's own cluster, USER_CLU_COLUMNS. Both bind :P_OWNER and
// :P_NAME.
QString ClusterTablesDbaQuery(const QString& link);
QString ClusterTablesUserQuery(const QString& link);
// The tables a DROP CLUSTER ... INCLUDING TABLES takes with it; binds the
// owner and the cluster name.
QString ClusterStoredTablesQuery();

}  // namespace tarvik::editors
