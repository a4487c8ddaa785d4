#pragma once
// Materialized views: their rows are the query's result, kept in a table of
// their own and recomputed on refresh (DBMS_MVIEW.REFRESH).

#include <string>

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::ddl {

// Recomputes the rows of owner.name from its query (ORA-23401 when there
// is no such materialized view, ORA-12008 when its query fails) and
// commits, as a refresh does.
void refreshMaterializedView(ServerSession& session, const std::string& owner, const std::string& name);

}  // namespace tarvik::server::ddl
