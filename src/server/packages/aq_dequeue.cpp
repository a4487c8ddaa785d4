// DBMS_AQ.DEQUEUE: the first message of a queue that the options pick
// (by id, correlation, consumer; FIRST_MESSAGE or on after what this
// session was shown), browsed, locked or removed at COMMIT; waits for one
// up to the options' WAIT, polling.

#include <algorithm>
#include <chrono>
#include <thread>

#include "server/engine/catalog.h"
#include "server/engine/shared_locks.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/aq_common.h"
#include "server/packages/aq_store.h"
#include "server/packages/packages.h"
#include "server/plsql/objects.h"
#include "server/plsql/runner.h"
#include "server/session/server_session.h"

namespace tarvik::server::packages {

namespace {

using namespace aq;

enum Mode { kBrowse = 1, kLocked = 2, kRemove = 3, kRemoveNodata = 4 };
constexpr int kFirstMessage = 1;

struct Options {
  std::string consumer;
  int mode = kRemove;
  int navigation = 3;
  int64_t wait = -1;
  bool immediate = false;
  std::optional<std::string> msgid, correlation;
};

struct Candidate {
  std::string msgid;
  int64_t priority = 0, seq = 0, rowid = 0;
  bool own = false;
};

// Oracle's LIKE on the correlation: % any run, _ one character.
bool likeMatch(const char* p, const char* v) {
  for (; *p; ++p, ++v) {
    if (*p == '%') {
      for (const char* rest = v;; ++rest) {
        if (likeMatch(p + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*v || (*p != '_' && *p != *v)) return false;
  }
  return !*v;
}

bool wanted(const Options& o, const std::string& msgid, const std::optional<std::string>& corrid) {
  if (o.msgid && *o.msgid != msgid) return false;
  if (o.correlation && (!corrid || !likeMatch(o.correlation->c_str(), corrid->c_str()))) return false;
  return true;
}

// Ready messages, those whose delay is over, and in an exception queue the
// expired ones moved there.
std::vector<Candidate> candidates(ServerSession& s, const QName& q, const Options& o, bool multiple) {
  std::vector<Candidate> out;
  AqWork& work = AqWork::of(s);
  Stmt st(s.db(), "SELECT rowid, msgid, priority, seq, corrid FROM dd_aq_message m WHERE owner = ?1 AND queue = ?2 "
                  "AND (state IN (0, 3) OR (state = 1 AND datetime(enq_time, '+' || delay || ' seconds') <= ?3)) AND "
                  "(?4 = '' OR EXISTS (SELECT 1 FROM dd_aq_recipient r WHERE r.msgid = m.msgid AND "
                  "r.consumer_name = ?4 AND r.deq_time IS NULL))");
  st.bind(1, q.owner).bind(2, q.name).bind(3, nowText()).bind(4, multiple ? o.consumer : std::string());
  while (st.step()) {
    std::optional<std::string> corrid;
    if (!st.isNull(4)) corrid = st.getText(4);
    Candidate c{st.getText(1), st.getInt(2), st.getInt(3), st.getInt(0), false};
    if (wanted(o, c.msgid, corrid) && !work.removed(c.msgid, o.consumer)) out.push_back(c);
  }
  for (const Message& m : work.enqueued()) {
    if (m.owner != q.owner || m.queue != q.name || m.state != 0 || !wanted(o, m.msgid, m.corrid)) continue;
    if (multiple && std::none_of(m.recipients.begin(), m.recipients.end(),
                                 [&](const Recipient& r) { return r.name == o.consumer; }))
      continue;
    if (!work.removed(m.msgid, o.consumer)) out.push_back({m.msgid, m.priority, m.seq, 0, true});
  }
  return out;
}

void sortFor(std::vector<Candidate>& c, const std::string& order) {
  const bool priorityFirst = order.rfind("PRIORITY", 0) == 0;
  const bool byPriority = order.find("PRIORITY") != std::string::npos;
  std::stable_sort(c.begin(), c.end(), [&](const Candidate& a, const Candidate& b) {
    if (priorityFirst && a.priority != b.priority) return a.priority < b.priority;
    if (a.seq != b.seq) return a.seq < b.seq;
    return byPriority && a.priority < b.priority;
  });
}

// The message the options pick now, locked for this session unless browsed.
std::optional<Candidate> pick(ServerSession& s, const QName& q, int64_t queueId, const Options& o,
                              const QueueTableRow& t) {
  auto list = candidates(s, q, o, t.multiple);
  sortFor(list, t.sortOrder);
  AqWork& work = AqWork::of(s);
  auto& seen = work.seen(q.text() + "/" + o.consumer);
  if (o.navigation == kFirstMessage) seen.clear();
  for (const Candidate& c : list) {
    if (!o.msgid && seen.count(c.msgid)) continue;
    if (!c.own && o.mode != kBrowse && !work.claim(queueId, c.rowid)) continue;
    seen.insert(c.msgid);
    return c;
  }
  return std::nullopt;
}

Options optionsOf(const CallArg* arg) {
  Options o;
  if (auto consumer = textField(arg, "CONSUMER_NAME")) o.consumer = namePart(*consumer, *consumer);
  o.mode = static_cast<int>(numberField(arg, "DEQUEUE_MODE", kRemove));
  o.navigation = static_cast<int>(numberField(arg, "NAVIGATION", 3));
  o.wait = numberField(arg, "WAIT", -1);
  o.immediate = immediate(numberField(arg, "VISIBILITY", 2));
  o.msgid = textField(arg, "MSGID");
  o.correlation = textField(arg, "CORRELATION");
  return o;
}

// Waits as the options say for a message; ORA-25228 when none came.
Candidate await(ServerSession& s, const QName& q, int64_t queueId, const Options& o, const QueueTableRow& t) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::max<int64_t>(o.wait, 0));
  for (;;) {
    if (auto c = pick(s, q, queueId, o, t)) return *c;
    if (o.wait >= 0 && std::chrono::steady_clock::now() >= deadline)
      throw OraError(25228, "timeout or end-of-fetch during message dequeue from " + q.text());
    s.checkCancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void setField(plsql::Record& r, const char* name, const Value& v) {
  if (plsql::Variable* f = r.field(name)) f->value = v;
}

Value orNull(const std::optional<std::string>& t) { return t ? Value::text(*t) : Value(); }

void writeProperties(const CallArg* arg, const Message& m) {
  if (!arg || !arg->variable || !arg->variable->record || !arg->setVariable) return;
  plsql::Variable v = *arg->variable;
  plsql::Record& r = *v.record;
  setField(r, "PRIORITY", Value::integer(m.priority));
  setField(r, "DELAY", Value::integer(m.delay));
  setField(r, "EXPIRATION", Value::integer(m.expiration.value_or(-1)));
  setField(r, "CORRELATION", orNull(m.corrid));
  setField(r, "ATTEMPTS", Value::integer(m.retryCount));
  setField(r, "EXCEPTION_QUEUE", orNull(m.exceptionQueue));
  setField(r, "ENQUEUE_TIME", Value::date(m.enqTime));
  setField(r, "STATE", Value::integer(m.state));
  if (plsql::Variable* sender = r.field("SENDER_ID"); sender && m.hasSender) {
    types::Datum d{types::Datum::Kind::Object, {}, "SYS.AQ$_AGENT", {}};
    d.items = {types::Datum::text(m.sender.name),
               m.sender.address.empty() ? types::Datum{} : types::Datum::text(m.sender.address),
               m.sender.protocol ? types::Datum::number(std::to_string(*m.sender.protocol)) : types::Datum{}};
    plsql::Variable text;
    text.value = Value::text(types::encode(d));
    plsql::storeObjectText(*sender, text);
  }
  arg->setVariable(v);
}

void writePayload(const CallArg* arg, const Message& m, const QueueTableRow& t) {
  if (!arg) return;
  const bool objectActual = arg->variable && arg->variable->record && !arg->variable->record->objectType.empty();
  if (objectActual != (t.type != "RAW") || (objectActual && arg->variable->record->objectType != *t.objectType))
    throw OraError(25215, "user_data type and queue type do not match");
  if (!objectActual) {
    if (!arg->set) throw OraError(6550, "line 1, column 7:\nPLS-00363: expression cannot be used as an assignment target");
    arg->set(m.payload);
    return;
  }
  plsql::Variable v = *arg->variable;
  plsql::Variable text;
  text.value = m.payload;
  plsql::storeObjectText(v, text);
  if (arg->setVariable) arg->setVariable(v);
}

}  // namespace

void dequeue(ServerSession& s, const CallArgs& a) {
  const CallQueue call = callQueue(s, a, "DEQUEUE");
  const QName& q = call.name;
  const QueueRow& row = call.row;
  if (!row.dequeue) throw OraError(25226, "dequeue failed, queue " + q.text() + " is not enabled for dequeue");
  const QueueTableRow& table = call.table;
  Options o = optionsOf(a.find(1, "DEQUEUE_OPTIONS"));
  // an exception queue's messages have no recipients left
  const bool multiple = table.multiple && row.type != "EXCEPTION_QUEUE";
  if (multiple && o.consumer.empty()) throw OraError(25231, "cannot dequeue because CONSUMER_NAME not specified");
  if (!multiple) o.consumer.clear();
  QueueTableRow t = table;
  t.multiple = multiple;
  const auto queue = s.catalog().findObject(q.owner, q.name, objectNamespace("QUEUE"));
  const Candidate c = await(s, q, queue ? queue->id : 0, o, t);
  AqWork& work = AqWork::of(s);
  std::optional<Message> m;
  for (const Message& e : work.enqueued())
    if (e.msgid == c.msgid) m = e;
  if (!m) m = storedMessage(s.db(), c.msgid);
  if (!m) throw OraError(25228, "timeout or end-of-fetch during message dequeue from " + q.text());
  if (o.mode == kRemove || o.mode == kRemoveNodata) {
    Removal r{c.msgid, o.consumer, row.retention != "0", nowText(), s.context().user, !c.own};
    if (o.immediate && !c.own) writeNow(s, nullptr, &r);
    else work.remove(std::move(r));
  }
  if (o.mode != kRemoveNodata) writePayload(a.find(3, "PAYLOAD"), *m, t);
  writeProperties(a.find(2, "MESSAGE_PROPERTIES"), *m);
  a.set(4, "MSGID", Value::binary(c.msgid));
}

}  // namespace tarvik::server::packages
