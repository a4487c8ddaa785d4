// DBMS_AQADM: queue tables, queues and their subscribers. Each call
// commits the caller's work first and its own change with it, as Oracle's
// administrative calls do. A queue is an object of type QUEUE; a queue
// table is known to the AQ views only (it holds no messages here).

#include <cctype>

#include "server/ddl/context.h"
#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/aq_common.h"
#include "server/packages/packages.h"
#include "server/plsql/runner.h"
#include "server/security/privileges.h"
#include "server/session/server_session.h"
#include "server/types/udt.h"
#include "server/values/utf8.h"
#include "server/values/whole_number.h"

namespace tarvik::server::packages {

namespace {

using namespace aq;

std::string text(const Value& v) { return v.isNull() ? std::string() : v.raw(); }

// The caller executes the package (a grant, a role or EXECUTE ANY
// PROCEDURE) and works in its own schema; another needs MANAGE ANY QUEUE.
void requireFor(ServerSession& s, const std::string& owner) {
  requireExecute(s, "DBMS_AQADM");
  if (owner == s.context().user) return;
  auto p = security::privilegesOf(s.db(), s.context().user);
  if (!p->has("MANAGE ANY QUEUE")) throw OraError(1031, "insufficient privileges");
  if (!s.catalog().findUser(owner)) throw OraError(1918, "user '" + owner + "' does not exist");
}

void run(sqlite3* db, const std::string& sql, const std::vector<std::optional<std::string>>& binds) {
  Stmt st(db, sql);
  for (size_t i = 0; i < binds.size(); ++i) st.bindOpt(static_cast<int>(i + 1), binds[i]);
  st.run();
}

// A whole-number argument, or nullopt when NULL or absent.
std::optional<int64_t> number(const CallArgs& a, size_t position, const char* name) {
  Value v = a.value(position, name);
  if (v.isNull()) return std::nullopt;
  return values::wholeNumber<int64_t>(v.toDouble());
}

std::optional<std::string> optionalText(const CallArgs& a, size_t position, const char* name) {
  Value v = a.value(position, name);
  if (v.isNull()) return std::nullopt;
  return v.raw();
}

void requireQueueTable(sqlite3* db, const QName& t) {
  if (!found(db, "SELECT 1 FROM dd_queue_table WHERE owner = ?1 AND queue_table = ?2", {t.owner, t.name}))
    throw OraError(24002, "QUEUE_TABLE " + t.text() + " does not exist");
}

void insertQueue(ServerSession& s, const QName& q, const std::string& table, const std::string& type, int64_t retries,
                 int64_t delay, const std::string& retention, const std::optional<std::string>& comment) {
  run(s.db(),
      "INSERT INTO dd_queue (owner, name, queue_table, queue_type, max_retries, retry_delay, enqueue_enabled, "
      "dequeue_enabled, retention, user_comment) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0, ?7, ?8)",
      {q.owner, q.name, table, type, std::to_string(retries), std::to_string(delay), retention, comment});
  s.catalog().createObject(q.owner, q.name, "QUEUE");
}

void dropQueue(ServerSession& s, const QName& q) {
  if (auto obj = s.catalog().findObject(q.owner, q.name, objectNamespace("QUEUE"))) s.catalog().dropObject(obj->id);
  run(s.db(), "DELETE FROM dd_queue WHERE owner = ?1 AND name = ?2", {q.owner, q.name});
  run(s.db(), "DELETE FROM dd_queue_subscriber WHERE owner = ?1 AND queue_name = ?2", {q.owner, q.name});
  run(s.db(), "DELETE FROM dd_aq_recipient WHERE msgid IN (SELECT msgid FROM dd_aq_message WHERE owner = ?1 AND "
              "queue = ?2)", {q.owner, q.name});
  run(s.db(), "DELETE FROM dd_aq_message WHERE owner = ?1 AND queue = ?2", {q.owner, q.name});
  run(s.db(), "DELETE FROM dd_tab_priv WHERE owner = ?1 AND table_name = ?2", {q.owner, q.name});
}

// The queue's own exception queue that a queue table comes with.
std::string defaultExceptionQueue(const std::string& table) { return "AQ$_" + table + "_E"; }

std::string sortOrder(const std::optional<std::string>& list) {
  if (!list) return "ENQUEUE_TIME";
  std::string out;
  std::string item;
  auto add = [&](std::string col) {
    col = namePart(col, *list);
    if (col == "ENQ_TIME") col = "ENQUEUE_TIME";
    else if (col != "PRIORITY") throw OraError(24004, "invalid column name " + col + " in SORT_LIST");
    if (out.find(col) != std::string::npos) throw OraError(24004, "invalid column name " + col + " in SORT_LIST");
    out += (out.empty() ? "" : ", ") + col;
  };
  for (char c : *list) {
    if (c == ',') {
      add(item);
      item.clear();
    } else {
      item += c;
    }
  }
  add(item);
  return out;
}

void createQueueTable(ServerSession& s, const CallArgs& a) {
  a.check({"QUEUE_TABLE", "QUEUE_PAYLOAD_TYPE", "STORAGE_CLAUSE", "SORT_LIST", "MULTIPLE_CONSUMERS",
           "MESSAGE_GROUPING", "COMMENT", "AUTO_COMMIT", "PRIMARY_INSTANCE", "SECONDARY_INSTANCE", "COMPATIBLE",
           "SECURE"});
  QName t = parseName(s, a.value(0, "QUEUE_TABLE"), "QUEUE_TABLE");
  requireFor(s, t.owner);
  const std::string payload = text(a.value(1, "QUEUE_PAYLOAD_TYPE"));
  std::string type = "RAW";
  std::optional<std::string> objectType;
  if (values::asciiUpperText(payload) != "RAW") {
    std::string owner = t.owner, name = payload;
    if (auto dot = payload.find('.'); dot != std::string::npos) {
      owner = namePart(payload.substr(0, dot), payload);
      name = payload.substr(dot + 1);
    }
    name = payload.empty() ? std::string() : namePart(name, payload);
    if (name.empty() || !types::findUserType(s.db(), owner, name)) throw OraError(902, "invalid datatype");
    type = "OBJECT";
    objectType = owner + "." + name;
  }
  const std::string order = sortOrder(optionalText(a, 3, "SORT_LIST"));
  const bool multiple = a.boolean(4, "MULTIPLE_CONSUMERS", false);
  const auto grouping = number(a, 5, "MESSAGE_GROUPING").value_or(0);
  if (grouping != 0 && grouping != 1) throw OraError(24007, "invalid value " + std::to_string(grouping) +
                                                              ", MESSAGE_GROUPING should be non-negative");
  s.commitWork();
  ddl::Atomic txn(s.db());
  if (found(s.db(), "SELECT 1 FROM dd_queue_table WHERE owner = ?1 AND queue_table = ?2", {t.owner, t.name}))
    throw OraError(24001, "cannot create QUEUE_TABLE, " + t.text() + " already exists");
  if (s.catalog().findObject(t.owner, t.name)) throw OraError(955, "name is already used by an existing object");
  const QName exceptionQueue{t.owner, defaultExceptionQueue(t.name)};
  if (findQueue(s.db(), exceptionQueue))
    throw OraError(24006, "cannot create QUEUE, " + exceptionQueue.text() + " already exists");
  auto instance = [&](size_t position, const char* name) -> std::optional<std::string> {
    return std::to_string(number(a, position, name).value_or(0));
  };
  run(s.db(),
      "INSERT INTO dd_queue_table (owner, queue_table, type, object_type, sort_order, recipients, message_grouping, "
      "compatible, primary_instance, secondary_instance, user_comment, secure) VALUES "
      "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      {t.owner, t.name, type, objectType, order, multiple ? "MULTIPLE" : "SINGLE",
       grouping ? "TRANSACTIONAL" : "NONE", optionalText(a, 10, "COMPATIBLE").value_or("10.0.0"),
       instance(8, "PRIMARY_INSTANCE"), instance(9, "SECONDARY_INSTANCE"), optionalText(a, 6, "COMMENT"),
       a.boolean(11, "SECURE", false) ? "YES" : "NO"});
  insertQueue(s, exceptionQueue, t.name, "EXCEPTION_QUEUE", 0, 0, "0", std::string("exception queue"));
  txn.commit();
}

void createQueue(ServerSession& s, const CallArgs& a) {
  a.check({"QUEUE_NAME", "QUEUE_TABLE", "QUEUE_TYPE", "MAX_RETRIES", "RETRY_DELAY", "RETENTION_TIME",
           "DEPENDENCY_TRACKING", "COMMENT", "AUTO_COMMIT"});
  QName q = parseName(s, a.value(0, "QUEUE_NAME"), "QUEUE_NAME");
  QName t = parseName(s, a.value(1, "QUEUE_TABLE"), "QUEUE_TABLE");
  if (text(a.value(1, "QUEUE_TABLE")).find('.') == std::string::npos) t.owner = q.owner;
  if (t.owner != q.owner)
    throw OraError(24037, "schema " + q.owner + " in QUEUE_NAME is not same as schema " + t.owner + " in QUEUE_TABLE");
  requireFor(s, q.owner);
  const int64_t kind = number(a, 2, "QUEUE_TYPE").value_or(0);
  static const char* const kTypes[] = {"NORMAL_QUEUE", "EXCEPTION_QUEUE", "NON_PERSISTENT_QUEUE"};
  if (kind < 0 || kind > 2)
    throw OraError(24009, "invalid value " + std::to_string(kind) + ", QUEUE_TYPE should be NORMAL_QUEUE or EXCEPTION_QUEUE");
  const int64_t retries = number(a, 3, "MAX_RETRIES").value_or(5);
  if (retries < 0) throw OraError(24013, "invalid value " + std::to_string(retries) + ", MAX_RETRIES should be non-negative");
  const int64_t delay = number(a, 4, "RETRY_DELAY").value_or(0);
  if (delay < 0) throw OraError(24007, "invalid value " + std::to_string(delay) + ", RETRY_DELAY should be non-negative");
  const int64_t retention = number(a, 5, "RETENTION_TIME").value_or(0);
  if (retention < -1)
    throw OraError(24014, "invalid value " + std::to_string(retention) +
                              ", RETENTION_TIME should be FOREVER or non-negative");
  std::optional<std::string> comment = optionalText(a, 7, "COMMENT");
  if (comment && values::utf8Chars(*comment).size() > 50)
    throw OraError(6502, "PL/SQL: numeric or value error: character string buffer too small");
  s.commitWork();
  ddl::Atomic txn(s.db());
  requireQueueTable(s.db(), t);
  if (findQueue(s.db(), q) || s.catalog().findObject(q.owner, q.name, objectNamespace("QUEUE")))
    throw OraError(24006, "cannot create QUEUE, " + q.text() + " already exists");
  insertQueue(s, q, t.name, kTypes[kind], retries, delay, retention == -1 ? "FOREVER" : std::to_string(retention),
              comment);
  txn.commit();
}

// alter_queue: a NULL leaves the setting as it is.
void alterQueue(ServerSession& s, const CallArgs& a) {
  a.check({"QUEUE_NAME", "MAX_RETRIES", "RETRY_DELAY", "RETENTION_TIME", "AUTO_COMMIT", "COMMENT"});
  QName q = parseName(s, a.value(0, "QUEUE_NAME"), "QUEUE_NAME");
  requireFor(s, q.owner);
  const auto retries = number(a, 1, "MAX_RETRIES");
  if (retries && *retries < 0)
    throw OraError(24013, "invalid value " + std::to_string(*retries) + ", MAX_RETRIES should be non-negative");
  const auto delay = number(a, 2, "RETRY_DELAY");
  if (delay && *delay < 0)
    throw OraError(24007, "invalid value " + std::to_string(*delay) + ", RETRY_DELAY should be non-negative");
  const auto retention = number(a, 3, "RETENTION_TIME");
  if (retention && *retention < -1)
    throw OraError(24014, "invalid value " + std::to_string(*retention) +
                              ", RETENTION_TIME should be FOREVER or non-negative");
  std::optional<std::string> comment = optionalText(a, 5, "COMMENT");
  if (comment && values::utf8Chars(*comment).size() > 50)
    throw OraError(6502, "PL/SQL: numeric or value error: character string buffer too small");
  s.commitWork();
  ddl::Atomic txn(s.db());
  queueOrFail(s.db(), q);
  auto text = [](const std::optional<int64_t>& n) -> std::optional<std::string> {
    if (!n) return std::nullopt;
    return *n == -1 ? std::string("FOREVER") : std::to_string(*n);
  };
  run(s.db(),
      "UPDATE dd_queue SET max_retries = coalesce(?3, max_retries), retry_delay = coalesce(?4, retry_delay), "
      "retention = coalesce(?5, retention), user_comment = coalesce(?6, user_comment) WHERE owner = ?1 AND name = ?2",
      {q.owner, q.name, retries ? std::optional<std::string>(std::to_string(*retries)) : std::nullopt,
       delay ? std::optional<std::string>(std::to_string(*delay)) : std::nullopt, text(retention), comment});
  if (auto obj = s.catalog().findObject(q.owner, q.name, objectNamespace("QUEUE"))) s.catalog().touch(obj->id);
  txn.commit();
}

// start_queue and stop_queue: TRUE changes the flag, FALSE leaves it.
void switchQueue(ServerSession& s, const CallArgs& a, bool start) {
  if (start) a.check({"QUEUE_NAME", "ENQUEUE", "DEQUEUE"});
  else a.check({"QUEUE_NAME", "ENQUEUE", "DEQUEUE", "WAIT"});
  QName q = parseName(s, a.value(0, "QUEUE_NAME"), "QUEUE_NAME");
  requireFor(s, q.owner);
  const bool enqueue = a.boolean(1, "ENQUEUE", true), dequeue = a.boolean(2, "DEQUEUE", true);
  s.commitWork();
  ddl::Atomic txn(s.db());
  QueueRow row = queueOrFail(s.db(), q);
  // only dequeue ever works on an exception queue
  const bool exceptionQueue = row.type == "EXCEPTION_QUEUE";
  if (enqueue && !(start && exceptionQueue)) row.enqueue = start;
  if (dequeue) row.dequeue = start;
  run(s.db(), "UPDATE dd_queue SET enqueue_enabled = ?3, dequeue_enabled = ?4 WHERE owner = ?1 AND name = ?2",
      {q.owner, q.name, row.enqueue ? "1" : "0", row.dequeue ? "1" : "0"});
  txn.commit();
}

void dropQueueCall(ServerSession& s, const CallArgs& a) {
  a.check({"QUEUE_NAME", "AUTO_COMMIT"});
  QName q = parseName(s, a.value(0, "QUEUE_NAME"), "QUEUE_NAME");
  requireFor(s, q.owner);
  s.commitWork();
  ddl::Atomic txn(s.db());
  QueueRow row = queueOrFail(s.db(), q);
  if (row.enqueue || row.dequeue) throw OraError(24011, "cannot drop QUEUE, " + q.text() + " should be stopped first");
  dropQueue(s, q);
  txn.commit();
  security::invalidatePrivileges();
}

void dropQueueTable(ServerSession& s, const CallArgs& a) {
  a.check({"QUEUE_TABLE", "FORCE", "AUTO_COMMIT"});
  QName t = parseName(s, a.value(0, "QUEUE_TABLE"), "QUEUE_TABLE");
  requireFor(s, t.owner);
  const bool force = a.boolean(1, "FORCE", false);
  s.commitWork();
  ddl::Atomic txn(s.db());
  requireQueueTable(s.db(), t);
  std::vector<std::string> queues;
  {
    Stmt st(s.db(), "SELECT name FROM dd_queue WHERE owner = ?1 AND queue_table = ?2");
    st.bind(1, t.owner).bind(2, t.name);
    while (st.step()) queues.push_back(st.getText(0));
  }
  for (const auto& name : queues)
    if (!force && name != defaultExceptionQueue(t.name))
      throw OraError(24012, "cannot drop QUEUE_TABLE, some queues in " + t.text() + " have not been dropped");
  for (const auto& name : queues) dropQueue(s, {t.owner, name});
  run(s.db(), "DELETE FROM dd_queue_table WHERE owner = ?1 AND queue_table = ?2", {t.owner, t.name});
  dropQueueView(s, t.owner, t.name);
  txn.commit();
  security::invalidatePrivileges();
}

void addSubscriber(ServerSession& s, const CallArgs& a) {
  a.check({"QUEUE_NAME", "SUBSCRIBER", "RULE", "TRANSFORMATION", "QUEUE_TO_QUEUE", "DELIVERY_MODE"});
  QName q = parseName(s, a.value(0, "QUEUE_NAME"), "QUEUE_NAME");
  requireFor(s, q.owner);
  Agent agent = agentOf(a.find(1, "SUBSCRIBER"));
  if (!agent.name && !agent.address) throw OraError(24047, "invalid agent name NULL, agent name should be of the form NAME");
  const std::string name = agent.name ? namePart(*agent.name, *agent.name) : std::string();
  const int64_t mode = number(a, 5, "DELIVERY_MODE").value_or(1);
  static const char* const kModes[] = {"", "PERSISTENT", "BUFFERED", "PERSISTENT_OR_BUFFERED"};
  if (mode < 1 || mode > 3) throw OraError(24007, "invalid value " + std::to_string(mode) + ", DELIVERY_MODE should be non-negative");
  s.commitWork();
  ddl::Atomic txn(s.db());
  QueueRow row = queueOrFail(s.db(), q);
  std::string recipients;
  {
    Stmt st(s.db(), "SELECT recipients FROM dd_queue_table WHERE owner = ?1 AND queue_table = ?2");
    st.bind(1, q.owner).bind(2, row.queueTable);
    if (st.step()) recipients = st.getText(0);
  }
  if (recipients != "MULTIPLE" || row.type == "EXCEPTION_QUEUE")
    throw OraError(24039, "Queue " + q.name + " not created in queue table for multiple consumers");
  const std::string address = agent.address.value_or("");
  if (found(s.db(), "SELECT 1 FROM dd_queue_subscriber WHERE owner = ?1 AND queue_name = ?2 AND consumer_name = ?3 "
                    "AND address = ?4", {q.owner, q.name, name, address}))
    throw OraError(24034, "application " + name + " is already a subscriber for queue " + q.text());
  run(s.db(),
      "INSERT INTO dd_queue_subscriber (owner, queue_name, consumer_name, address, protocol, transformation, "
      "delivery_mode, queue_to_queue, rule) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
      {q.owner, q.name, name, address,
       agent.protocol ? std::optional<std::string>(std::to_string(*agent.protocol)) : std::optional<std::string>("0"),
       optionalText(a, 3, "TRANSFORMATION"), std::string(kModes[mode]),
       a.boolean(4, "QUEUE_TO_QUEUE", false) ? "TRUE" : "FALSE", optionalText(a, 2, "RULE")});
  txn.commit();
}

// The package's constants; its calls are the native procedures above.
const char* kSpec = R"(PACKAGE DBMS_AQADM AS
  normal_queue           CONSTANT BINARY_INTEGER := 0;
  exception_queue        CONSTANT BINARY_INTEGER := 1;
  non_persistent_queue   CONSTANT BINARY_INTEGER := 2;
  none                   CONSTANT BINARY_INTEGER := 0;
  transactional          CONSTANT BINARY_INTEGER := 1;
  infinite               CONSTANT BINARY_INTEGER := -1;
  persistent             CONSTANT BINARY_INTEGER := 1;
  buffered               CONSTANT BINARY_INTEGER := 2;
  persistent_or_buffered CONSTANT BINARY_INTEGER := 3;
END DBMS_AQADM;
)";

const char* kBody = R"(PACKAGE BODY DBMS_AQADM AS
END DBMS_AQADM;
)";

const char* kAgentType = "TYPE aq$_agent AS OBJECT (name VARCHAR2(30), address VARCHAR2(1024), protocol NUMBER)";

}  // namespace

void registerAqAdmin() {
  const char* pkg = "DBMS_AQADM";
  registerProcedure(pkg, "CREATE_QUEUE_TABLE", createQueueTable);
  registerProcedure(pkg, "CREATE_QUEUE", createQueue);
  registerProcedure(pkg, "ALTER_QUEUE", alterQueue);
  registerProcedure(pkg, "START_QUEUE", [](ServerSession& s, const CallArgs& a) { switchQueue(s, a, true); });
  registerProcedure(pkg, "STOP_QUEUE", [](ServerSession& s, const CallArgs& a) { switchQueue(s, a, false); });
  registerProcedure(pkg, "DROP_QUEUE", dropQueueCall);
  registerProcedure(pkg, "DROP_QUEUE_TABLE", dropQueueTable);
  registerProcedure(pkg, "ADD_SUBSCRIBER", addSubscriber);
}

void createAqObjects(sqlite3* db) {
  storeSystemSource(db, "DBMS_AQADM", "PACKAGE", kSpec);
  storeSystemSource(db, "DBMS_AQADM", "PACKAGE BODY", kBody);
  Catalog c(db);
  if (c.findObject("SYS", "AQ$_AGENT")) return;
  c.createObject("SYS", "AQ$_AGENT", "TYPE");
  storeSystemSource(db, "AQ$_AGENT", "TYPE", kAgentType);
  Stmt grant(db, "INSERT OR IGNORE INTO dd_tab_priv (grantee, owner, table_name, grantor, privilege) "
                 "VALUES ('PUBLIC', 'SYS', 'AQ$_AGENT', 'SYS', 'EXECUTE')");
  grant.run();
}

}  // namespace tarvik::server::packages
