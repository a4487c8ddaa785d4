// AQ$<queue table>: the view of a queue table's messages, one row per
// message (per message and recipient in a table for several consumers).

#include <mutex>
#include <optional>

#include <sqlite3.h>

#include "server/engine/catalog.h"
#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/aq_common.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"

namespace tarvik::server::packages::aq {

namespace {

ColumnInfo column(const std::string& name, const std::string& type) {
  sql::Parser p(type);
  ColumnInfo info = columnFromType(p.parseType());
  info.name = name;
  return info;
}

std::string viewName(const std::string& table) { return "AQ$" + table; }

struct ViewColumn {
  std::string name, type, expr;
};

std::vector<ViewColumn> viewColumns(const QueueTableRow& t) {
  std::string state = "CASE m.state WHEN 0 THEN 'READY' WHEN 1 THEN 'WAIT' WHEN 2 THEN 'PROCESSED' "
                      "WHEN 3 THEN 'EXPIRED' END";
  if (t.multiple) state = "CASE WHEN r.deq_time IS NOT NULL THEN 'PROCESSED' ELSE " + state + " END";
  const std::string deq = t.multiple ? "r." : "m.";
  std::vector<ViewColumn> cols = {
      {"QUEUE", "VARCHAR2(30)", "m.queue"},
      {"MSG_ID", "RAW(16)", "m.msgid"},
      {"CORR_ID", "VARCHAR2(128)", "m.corrid"},
      {"MSG_PRIORITY", "NUMBER", "m.priority"},
      {"MSG_STATE", "VARCHAR2(9)", state},
      {"DELAY", "DATE", "CASE WHEN m.delay > 0 THEN datetime(m.enq_time, '+' || m.delay || ' seconds') END"},
      {"EXPIRATION", "NUMBER", "m.expiration"},
      {"ENQ_TIME", "DATE", "m.enq_time"},
      {"ENQ_USER_ID", "VARCHAR2(30)", "m.enq_user"},
      {"DEQ_TIME", "DATE", deq + "deq_time"},
      {"DEQ_USER_ID", "VARCHAR2(30)", deq + "deq_user"},
      {"RETRY_COUNT", "NUMBER", "m.retry_count"},
      {"EXCEPTION_QUEUE_OWNER", "VARCHAR2(30)", "m.exception_qschema"},
      {"EXCEPTION_QUEUE", "VARCHAR2(30)", "m.exception_queue"},
      {"USER_DATA", t.objectType ? *t.objectType : "BLOB", "m.user_data"}};
  if (t.multiple) {
    cols.push_back({"CONSUMER_NAME", "VARCHAR2(30)", "r.consumer_name"});
    cols.push_back({"ADDRESS", "VARCHAR2(1024)", "nullif(r.address, '')"});
    cols.push_back({"PROTOCOL", "NUMBER", "r.protocol"});
  }
  cols.push_back({"SENDER_NAME", "VARCHAR2(30)", "m.sender_name"});
  cols.push_back({"SENDER_ADDRESS", "VARCHAR2(1024)", "m.sender_address"});
  cols.push_back({"SENDER_PROTOCOL", "NUMBER", "m.sender_protocol"});
  return cols;
}

void makeView(Catalog& catalog, const std::string& owner, const std::string& table, const QueueTableRow& t) {
  std::string select;
  std::vector<ColumnInfo> infos;
  for (const auto& c : viewColumns(t)) {
    select += (select.empty() ? "SELECT " : ", ") + c.expr + " AS " + quoteIdent(c.name);
    infos.push_back(column(c.name, c.type));
  }
  select += " FROM dd_aq_message m";
  if (t.multiple) select += " JOIN dd_aq_recipient r ON r.msgid = m.msgid";
  select += " WHERE m.owner = " + quoteLiteral(owner) + " AND m.queue_table = " + quoteLiteral(table);
  catalog.createView(owner, viewName(table), select, infos);
}

}  // namespace

// The view comes with the queue table's first message, written at once on
// the instance's connection (inside the session's own write, on its own).
void ensureQueueView(ServerSession& s, const std::string& owner, const std::string& table, const QueueTableRow& t) {
  if (s.catalog().findObject(owner, viewName(table))) return;
  ImmediateWrite w(s);
  Catalog catalog(w.db());
  if (!catalog.findObject(owner, viewName(table))) makeView(catalog, owner, table, t);
  w.commit();
}

void dropQueueView(ServerSession& s, const std::string& owner, const std::string& table) {
  auto view = s.catalog().findObject(owner, viewName(table));
  if (!view || view->type != "VIEW") return;
  execSql(s.db(), "DROP VIEW IF EXISTS " + quoteIdent(view->store));
  s.catalog().dropObject(view->id);
}

}  // namespace tarvik::server::packages::aq
