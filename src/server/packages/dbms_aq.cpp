// DBMS_AQ.ENQUEUE: a message into a queue, with its options and properties
// as the package's records hold them. The message is the transaction's
// until COMMIT (aq_store.h).

#include <cctype>
#include <random>

#include "server/packages/aq_common.h"
#include "server/packages/aq_store.h"
#include "server/packages/packages.h"
#include "server/plsql/objects.h"
#include "server/plsql/runner.h"
#include "server/session/server_session.h"
#include "server/engine/sqlite_util.h"
#include "server/values/utf8.h"

namespace tarvik::server::packages {

void dequeue(ServerSession& s, const CallArgs& a);

namespace {

using namespace aq;

std::string newMsgid() {
  thread_local std::mt19937_64 gen{std::random_device{}()};
  std::string id(16, '\0');
  for (size_t i = 0; i < 16; i += 8) {
    const uint64_t r = gen();
    for (size_t k = 0; k < 8; ++k) id[i + k] = static_cast<char>((r >> (8 * k)) & 0xff);
  }
  return id;
}

// The payload as the queue table stores it: RAW bytes, or an object of the
// table's type as its SQL text.
Value payloadOf(const CallArg* arg, const QueueTableRow& t) {
  if (!arg) throw OraError(6550, "line 1, column 7:\nPLS-00306: wrong number or types of arguments in call to 'ENQUEUE'");
  std::optional<std::string> type;
  Value v = arg->value;
  if (arg->variable && arg->variable->record && !arg->variable->record->objectType.empty()) {
    type = arg->variable->record->objectType;
    v = *plsql::objectText(*arg->variable);
  } else if (!v.isNull() && v.kind() == Value::Kind::Text) {
    // the text form reads the same for objects and collections: the name tells
    if (auto d = types::decode(v.raw()); d && !d->typeName.empty()) type = d->typeName;
  }
  const bool rawQueue = t.type == "RAW";
  if (rawQueue != !type || (type && *type != t.objectType.value_or("")))
    throw OraError(25215, "user_data type and queue type do not match");
  if (rawQueue && !v.isNull() && v.kind() != Value::Kind::Binary) {
    const std::string hex = v.raw();
    auto digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (hex.size() % 2) throw OraError(25215, "user_data type and queue type do not match");
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
      if (!digit(hex[i]) || !digit(hex[i + 1])) throw OraError(25215, "user_data type and queue type do not match");
      bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    v = Value::binary(bytes);
  }
  return v;
}

// Who the message is for: the properties' recipient list, else the
// queue's subscribers; a queue for one consumer takes no list.
std::vector<Recipient> recipientsOf(ServerSession& s, const QName& q, const CallArg* props, bool multiple) {
  std::vector<Recipient> out;
  if (props && props->variable && props->variable->record)
    if (const plsql::Variable* list = props->variable->record->field("RECIPIENT_LIST"); list && list->coll)
      for (const auto& [i, item] : list->coll->items) {
        Agent agent = agentOf(item);
        if (!agent.name) continue;
        out.push_back({namePart(*agent.name, *agent.name), agent.address.value_or(""), agent.protocol});
      }
  if (!multiple) {
    if (!out.empty()) throw OraError(24039, "Queue " + q.name + " not created in queue table for multiple consumers");
    return out;
  }
  if (out.empty()) {
    Stmt st(s.db(), "SELECT consumer_name, address, protocol FROM dd_queue_subscriber WHERE owner = ?1 AND "
                    "queue_name = ?2 ORDER BY rowid");
    st.bind(1, q.owner).bind(2, q.name);
    while (st.step()) out.push_back({st.getText(0), st.getText(1), st.getInt(2)});
  }
  if (out.empty()) throw OraError(24033, "no recipients for message");
  return out;
}

void readProperties(Message& m, const CallArg* props) {
  m.priority = numberField(props, "PRIORITY", 1);
  m.delay = numberField(props, "DELAY", 0);
  if (m.delay < 0) throw OraError(25203, "invalid value " + std::to_string(m.delay) + ", DELAY should be non-negative");
  const int64_t expiration = numberField(props, "EXPIRATION", -1);
  if (expiration < -1 || expiration == 0)
    throw OraError(25209, "invalid value " + std::to_string(expiration) +
                              ", EXPIRATION should be non-negative or NEVER");
  if (expiration > 0) m.expiration = expiration;
  m.corrid = textField(props, "CORRELATION");
  m.exceptionQueue = textField(props, "EXCEPTION_QUEUE");
  m.state = m.delay > 0 ? 1 : 0;
  if (props && props->variable && props->variable->record)
    if (const plsql::Variable* sender = props->variable->record->field("SENDER_ID"))
      if (Agent agent = agentOf(*sender); agent.name) {
        m.hasSender = true;
        m.sender = {*agent.name, agent.address.value_or(""), agent.protocol};
      }
}

void enqueue(ServerSession& s, const CallArgs& a) {
  const CallQueue call = callQueue(s, a, "ENQUEUE");
  const QName& q = call.name;
  const QueueRow& row = call.row;
  if (row.type == "EXCEPTION_QUEUE")
    throw OraError(25206, "enqueue failed, enqueue to exception queue " + q.text() + " not permitted");
  if (!row.enqueue) throw OraError(25207, "enqueue failed, queue " + q.text() + " is disabled from enqueueing");
  const QueueTableRow& table = call.table;
  const CallArg* props = a.find(2, "MESSAGE_PROPERTIES");
  Message m;
  m.owner = q.owner;
  m.queueTable = row.queueTable;
  m.queue = q.name;
  readProperties(m, props);
  m.payload = payloadOf(a.find(3, "PAYLOAD"), table);
  m.recipients = recipientsOf(s, q, props, table.multiple);
  m.msgid = newMsgid();
  m.seq = nextSeq(s);
  m.enqTime = nowText();
  m.enqUser = s.context().user;
  ensureQueueView(s, q.owner, row.queueTable, table);
  if (immediate(numberField(a.find(1, "ENQUEUE_OPTIONS"), "VISIBILITY", 2))) writeNow(s, &m, nullptr);
  else AqWork::of(s).enqueue(m);
  a.set(4, "MSGID", Value::binary(m.msgid));
}

}  // namespace

void registerAq() {
  static const NamedProcedure kProcedures[] = {{"ENQUEUE", enqueue}, {"DEQUEUE", dequeue}};
  registerProcedures("DBMS_AQ", kProcedures);
}

}  // namespace tarvik::server::packages
