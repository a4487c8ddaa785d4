#include "server/packages/aq_common.h"

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/dotted_name.h"
#include "server/packages/packages.h"
#include "server/plsql/runner.h"
#include "server/security/privileges.h"
#include "server/session/server_session.h"
#include "server/types/udt.h"
#include "server/values/utf8.h"

namespace tarvik::server::packages::aq {

void invalidName() { throw OraError(44003, "invalid SQL name"); }

std::string namePart(const std::string& p, const std::string&) {
  auto part = namePartOf(p, 0);
  if (!part) invalidName();
  return *part;
}

QName parseName(ServerSession& s, const Value& v, const char* what) {
  const std::string t = v.isNull() ? std::string() : v.raw();
  auto parsed = splitDottedName(t, 0);
  if (!parsed) invalidName();
  QName n{parsed->owner.empty() ? s.context().user : parsed->owner, parsed->name};
  if (values::utf8Chars(n.name).size() > kMaxAqName)
    throw OraError(24019, std::string("identifier for ") + what + " too long, should not be greater than 24 characters");
  return n;
}

void requireExecute(ServerSession& s, const char* package) {
  auto p = security::privilegesOf(s.db(), s.context().user);
  if (!p->hasOn("SYS", package, "EXECUTE") && !p->has("EXECUTE ANY PROCEDURE"))
    throw OraError(6550, std::string("line 1, column 7:\nPLS-00201: identifier '") + package + "' must be declared");
}

bool found(sqlite3* db, const std::string& sql, const std::vector<std::string>& binds) {
  Stmt st(db, sql);
  for (size_t i = 0; i < binds.size(); ++i) st.bind(static_cast<int>(i + 1), binds[i]);
  return st.step();
}

std::optional<QueueRow> findQueue(sqlite3* db, const QName& q) {
  Stmt st(db, "SELECT queue_table, queue_type, enqueue_enabled, dequeue_enabled, retention FROM dd_queue "
              "WHERE owner = ?1 AND name = ?2");
  st.bind(1, q.owner).bind(2, q.name);
  if (!st.step()) return std::nullopt;
  return QueueRow{st.getText(0), st.getText(1), st.getInt(2) != 0, st.getInt(3) != 0, st.getText(4)};
}

QueueRow queueOrFail(sqlite3* db, const QName& q) {
  auto row = findQueue(db, q);
  if (!row) throw OraError(24010, "QUEUE " + q.text() + " does not exist");
  return *row;
}

QueueTableRow queueTableOf(sqlite3* db, const std::string& owner, const std::string& table) {
  Stmt st(db, "SELECT type, object_type, recipients, sort_order FROM dd_queue_table WHERE owner = ?1 AND "
              "queue_table = ?2");
  st.bind(1, owner).bind(2, table);
  QueueTableRow r;
  if (!st.step()) return r;
  r.type = st.getText(0);
  if (!st.isNull(1)) r.objectType = st.getText(1);
  r.multiple = st.getText(2) == "MULTIPLE";
  r.sortOrder = st.getText(3);
  return r;
}

Agent agentOf(const plsql::Variable& v) {
  Agent agent;
  auto scalar = [](const plsql::Variable* f) -> std::optional<std::string> {
    if (!f || f->value.isNull()) return std::nullopt;
    return f->value.raw();
  };
  if (v.record) {
    plsql::Record& r = *v.record;
    agent.name = scalar(r.field("NAME"));
    agent.address = scalar(r.field("ADDRESS"));
    if (auto p = scalar(r.field("PROTOCOL"))) agent.protocol = static_cast<int64_t>(std::stod(*p));
    return agent;
  }
  const std::string text = v.value.isNull() ? std::string() : v.value.raw();
  if (auto d = types::decode(text); d && d->items.size() == 3) {
    auto item = [&](size_t i) -> std::optional<std::string> {
      if (d->items[i].isNull()) return std::nullopt;
      return d->items[i].scalar;
    };
    agent.name = item(0);
    agent.address = item(1);
    if (auto p = item(2)) agent.protocol = static_cast<int64_t>(std::stod(*p));
  }
  return agent;
}

Agent agentOf(const CallArg* arg) {
  if (!arg) return {};
  if (arg->variable) return agentOf(*arg->variable);
  plsql::Variable v;
  v.value = arg->value;
  return agentOf(v);
}

const Value* recordField(const CallArg* arg, const char* field) {
  if (!arg || !arg->variable || !arg->variable->record) return nullptr;
  const plsql::Variable* f = arg->variable->record->field(field);
  return f ? &f->value : nullptr;
}

int64_t numberField(const CallArg* arg, const char* field, int64_t fallback) {
  const Value* v = recordField(arg, field);
  if (!v || v->isNull()) return fallback;
  return static_cast<int64_t>(v->toDouble());
}

std::optional<std::string> textField(const CallArg* arg, const char* field) {
  const Value* v = recordField(arg, field);
  if (!v || v->isNull()) return std::nullopt;
  return v->raw();
}

void requireQueueRight(ServerSession& s, const QName& q, const std::string& action) {
  if (q.owner == s.context().user) return;
  auto p = security::privilegesOf(s.db(), s.context().user);
  if (p->hasOn(q.owner, q.name, action) || p->has(action + " ANY QUEUE")) return;
  throw OraError(1031, "insufficient privileges");
}

CallQueue callQueue(ServerSession& s, const CallArgs& a, const std::string& action) {
  const std::string options = action + "_OPTIONS";
  a.check({"QUEUE_NAME", options.c_str(), "MESSAGE_PROPERTIES", "PAYLOAD", "MSGID"});
  requireExecute(s, "DBMS_AQ");
  CallQueue q;
  q.name = parseName(s, a.value(0, "QUEUE_NAME"), "QUEUE_NAME");
  q.row = queueOrFail(s.db(), q.name);
  requireQueueRight(s, q.name, action);
  q.table = queueTableOf(s.db(), q.name.owner, q.row.queueTable);
  return q;
}

ImmediateWrite::ImmediateWrite(ServerSession& s) {
  const bool own = txnStateOfMain(s.db()) == SQLITE_TXN_WRITE;
  if (!own) lock_ = std::unique_lock<std::mutex>(s.instance().adminMutex());
  db_ = own ? s.db() : s.instance().admin();
  if (!own) txn_.emplace(db_);
}

}  // namespace tarvik::server::packages::aq
