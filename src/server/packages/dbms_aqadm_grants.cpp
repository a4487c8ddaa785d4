// DBMS_AQADM's queue privileges and the removal of a subscriber. A queue
// privilege is the GRANT or REVOKE statement of the queue's ENQUEUE and
// DEQUEUE, run as the caller (so its checks and errors are the
// statement's); like the package's other calls they commit.

#include "server/ddl/context.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/aq_common.h"
#include "server/packages/packages.h"
#include "server/session/server_session.h"
#include "server/values/utf8.h"

namespace tarvik::server::packages {

namespace {

using namespace aq;

// ENQUEUE, DEQUEUE or ALL, as the statement spells it.
std::string privilegeOf(const Value& v) {
  const std::string p = values::asciiUpperText(v.isNull() ? std::string() : v.raw());
  if (p != "ENQUEUE" && p != "DEQUEUE" && p != "ALL") throw OraError(990, "missing or invalid privilege");
  return p;
}

std::string grantee(const Value& v) {
  const std::string t = v.isNull() ? std::string() : v.raw();
  return quoteIdent(namePart(t, t));
}

// GRANT_QUEUE_PRIVILEGE and REVOKE_QUEUE_PRIVILEGE.
void queuePrivilege(ServerSession& s, const CallArgs& a, bool grant) {
  if (grant) a.check({"PRIVILEGE", "QUEUE_NAME", "GRANTEE", "GRANT_OPTION"});
  else a.check({"PRIVILEGE", "QUEUE_NAME", "GRANTEE"});
  requireExecute(s, "DBMS_AQADM");
  const std::string privilege = privilegeOf(a.value(0, "PRIVILEGE"));
  const QName q = parseName(s, a.value(1, "QUEUE_NAME"), "QUEUE_NAME");
  queueOrFail(s.db(), q);
  const std::string on = " ON " + quoteIdent(q.owner) + "." + quoteIdent(q.name);
  const std::string to = grantee(a.value(2, "GRANTEE"));
  std::vector<Param> none;
  if (grant)
    s.executeNested("GRANT " + privilege + on + " TO " + to +
                        (a.boolean(3, "GRANT_OPTION", false) ? " WITH GRANT OPTION" : ""),
                    none);
  else
    s.executeNested("REVOKE " + privilege + on + " FROM " + to, none);
}

void grantQueuePrivilege(ServerSession& s, const CallArgs& a) { queuePrivilege(s, a, true); }
void revokeQueuePrivilege(ServerSession& s, const CallArgs& a) { queuePrivilege(s, a, false); }

void run(sqlite3* db, const std::string& sql, const std::vector<std::string>& binds) {
  Stmt st(db, sql);
  for (size_t i = 0; i < binds.size(); ++i) st.bind(static_cast<int>(i + 1), binds[i]);
  st.run();
}

// The subscriber goes, and with it what the queue's messages still held
// for it; a message nobody else waits for goes too.
void removeSubscriber(ServerSession& s, const CallArgs& a) {
  a.check({"QUEUE_NAME", "SUBSCRIBER"});
  const QName q = parseName(s, a.value(0, "QUEUE_NAME"), "QUEUE_NAME");
  requireExecute(s, "DBMS_AQADM");
  if (q.owner != s.context().user) requireQueueRight(s, q, "MANAGE");
  Agent agent = agentOf(a.find(1, "SUBSCRIBER"));
  if (!agent.name && !agent.address) throw OraError(24047, "invalid agent name NULL, agent name should be of the form NAME");
  const std::string name = agent.name ? namePart(*agent.name, *agent.name) : std::string();
  const std::string address = agent.address.value_or("");
  s.commitWork();
  ddl::Atomic txn(s.db());
  const QueueRow row = queueOrFail(s.db(), q);
  if (!queueTableOf(s.db(), q.owner, row.queueTable).multiple || row.type == "EXCEPTION_QUEUE")
    throw OraError(24039, "Queue " + q.name + " not created in queue table for multiple consumers");
  if (!found(s.db(), "SELECT 1 FROM dd_queue_subscriber WHERE owner = ?1 AND queue_name = ?2 AND consumer_name = ?3 "
                     "AND address = ?4", {q.owner, q.name, name, address}))
    throw OraError(24035, "AQ agent " + name + " is not a subscriber for queue " + q.text());
  run(s.db(), "DELETE FROM dd_queue_subscriber WHERE owner = ?1 AND queue_name = ?2 AND consumer_name = ?3 AND "
              "address = ?4", {q.owner, q.name, name, address});
  run(s.db(), "DELETE FROM dd_aq_recipient WHERE consumer_name = ?3 AND address = ?4 AND deq_time IS NULL AND msgid IN "
              "(SELECT msgid FROM dd_aq_message WHERE owner = ?1 AND queue = ?2)", {q.owner, q.name, name, address});
  // what the others have all consumed is processed: kept while the queue retains messages
  const std::string done = " WHERE owner = ?1 AND queue = ?2 AND state <> 2 AND NOT EXISTS (SELECT 1 FROM "
                           "dd_aq_recipient r WHERE r.msgid = dd_aq_message.msgid AND r.deq_time IS NULL)";
  if (row.retention != "0")
    run(s.db(), "UPDATE dd_aq_message SET state = 2" + done + " AND EXISTS (SELECT 1 FROM dd_aq_recipient r WHERE "
                "r.msgid = dd_aq_message.msgid)", {q.owner, q.name});
  run(s.db(), "DELETE FROM dd_aq_recipient WHERE msgid IN (SELECT msgid FROM dd_aq_message" + done + ")",
      {q.owner, q.name});
  run(s.db(), "DELETE FROM dd_aq_message" + done, {q.owner, q.name});
  txn.commit();
}

}  // namespace

void registerAqAdminGrants() {
  static const NamedProcedure kProcedures[] = {{"GRANT_QUEUE_PRIVILEGE", grantQueuePrivilege},
                                               {"REVOKE_QUEUE_PRIVILEGE", revokeQueuePrivilege},
                                               {"REMOVE_SUBSCRIBER", removeSubscriber}};
  registerProcedures("DBMS_AQADM", kProcedures);
}

}  // namespace tarvik::server::packages
