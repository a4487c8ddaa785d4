// Rows of an index-organized table come in key order: a full scan follows
// the unique SQLite index of its primary key.

#include "server/ddl/dispatch.h"
#include "server/engine/hooks.h"
#include "server/engine/index_names.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

namespace {

ScanOrderInfo keyOrder(ServerSession& s, const ObjectInfo& table) {
  ScanOrderInfo order;
  Stmt st(s.db(), "SELECT k.owner, k.constraint_name FROM dd_table t JOIN dd_constraint k ON "
                  "k.owner = t.owner AND k.table_name = t.table_name AND k.constraint_type = 'P' AND "
                  "k.status = 'ENABLED' WHERE t.obj_id = ?1 AND t.iot_type = 'IOT'");
  st.bind(1, table.id);
  if (!st.step()) return order;
  const std::string index = indexStoreName(s.db(), st.getText(0), st.getText(1));
  Stmt made(s.db(), "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1");
  made.bind(1, index);
  if (!made.step()) return order;
  order.index = index;
  Stmt cols(s.db(), "SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
  cols.bind(1, order.index);
  while (cols.step()) order.columns.push_back(cols.getText(0));
  return order;
}

}  // namespace

void registerScanOrder() { setScanOrder(keyOrder); }

}  // namespace tarvik::server::ddl
