#include "server/packages/aq_store.h"

#include <sqlite3.h>

#include <mutex>

#include "server/engine/instance.h"
#include "server/engine/shared_locks.h"
#include "server/engine/sqlite_util.h"
#include "server/packages/aq_common.h"

namespace tarvik::server::packages::aq {

namespace {

void bindBlob(Stmt& st, int i, const std::string& bytes) {
  sqlite3_bind_blob(st.raw(), i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void bindNumber(Stmt& st, int i, const std::optional<int64_t>& n) {
  if (n) st.bind(i, *n);
  else st.bindNull(i);
}

void insertMessage(sqlite3* db, const Message& m) {
  Stmt st(db, "INSERT INTO dd_aq_message (msgid, owner, queue_table, queue, seq, corrid, priority, state, delay, "
              "expiration, enq_time, enq_user, retry_count, exception_qschema, exception_queue, sender_name, "
              "sender_address, sender_protocol, user_data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
              "?12, 0, ?13, ?14, ?15, ?16, ?17, ?18)");
  bindBlob(st, 1, m.msgid);
  st.bind(2, m.owner).bind(3, m.queueTable).bind(4, m.queue).bind(5, m.seq).bindOpt(6, m.corrid);
  st.bind(7, m.priority).bind(8, int64_t(m.state)).bind(9, m.delay);
  bindNumber(st, 10, m.expiration);
  st.bind(11, m.enqTime).bind(12, m.enqUser);
  std::optional<std::string> schema, queue;
  if (m.exceptionQueue) {
    auto dot = m.exceptionQueue->find('.');
    schema = m.exceptionQueue->substr(0, dot);
    queue = m.exceptionQueue->substr(dot + 1);
  }
  st.bindOpt(13, schema).bindOpt(14, queue);
  if (m.hasSender) {
    st.bind(15, m.sender.name).bindOpt(16, m.sender.address.empty() ? std::nullopt
                                                                     : std::optional<std::string>(m.sender.address));
    bindNumber(st, 17, m.sender.protocol);
  } else {
    st.bindNull(15).bindNull(16).bindNull(17);
  }
  if (m.payload.isNull()) st.bindNull(18);
  else if (m.payload.kind() == Value::Kind::Binary) bindBlob(st, 18, m.payload.raw());
  else st.bind(18, m.payload.raw());
  st.run();
  for (const auto& r : m.recipients) {
    Stmt rec(db, "INSERT INTO dd_aq_recipient (msgid, consumer_name, address, protocol) VALUES (?1, ?2, ?3, ?4)");
    bindBlob(rec, 1, m.msgid);
    rec.bind(2, r.name).bind(3, r.address);
    bindNumber(rec, 4, r.protocol);
    rec.run();
  }
}

void runWithId(sqlite3* db, const std::string& sql, const std::string& msgid,
               const std::vector<std::string>& more = {}) {
  Stmt st(db, sql);
  bindBlob(st, 1, msgid);
  for (size_t i = 0; i < more.size(); ++i) st.bind(static_cast<int>(i + 2), more[i]);
  st.run();
}

// A message every recipient has consumed is kept as PROCESSED while the
// queue retains messages, else deleted.
void applyRemoval(sqlite3* db, const Removal& r) {
  if (!r.consumer.empty()) {
    runWithId(db, "UPDATE dd_aq_recipient SET deq_time = ?2, deq_user = ?3 WHERE msgid = ?1 AND consumer_name = ?4",
              r.msgid, {r.time, r.user, r.consumer});
    Stmt left(db, "SELECT 1 FROM dd_aq_recipient WHERE msgid = ?1 AND deq_time IS NULL");
    bindBlob(left, 1, r.msgid);
    if (left.step()) return;
  }
  if (r.retain) {
    runWithId(db, "UPDATE dd_aq_message SET state = 2, deq_time = ?2, deq_user = ?3 WHERE msgid = ?1", r.msgid,
              {r.time, r.user});
    return;
  }
  runWithId(db, "DELETE FROM dd_aq_recipient WHERE msgid = ?1", r.msgid);
  runWithId(db, "DELETE FROM dd_aq_message WHERE msgid = ?1", r.msgid);
}

void countRetry(sqlite3* db, const Removal& r) {
  runWithId(db, "UPDATE dd_aq_message SET retry_count = retry_count + 1 WHERE msgid = ?1", r.msgid);
  runWithId(db, "UPDATE dd_aq_message SET state = 3, exception_qschema = coalesce(exception_qschema, owner), "
                "exception_queue = coalesce(exception_queue, 'AQ$_' || queue_table || '_E'), "
                "queue = coalesce(exception_queue, 'AQ$_' || queue_table || '_E') WHERE msgid = ?1 AND "
                "retry_count > (SELECT q.max_retries FROM dd_queue q WHERE q.owner = dd_aq_message.owner AND "
                "q.name = dd_aq_message.queue)",
            r.msgid);
}

}  // namespace

AqWork::AqWork(ServerSession& s) : session_(s), locks_(s.instance().locks()), sid_(s.sid()) {}

AqWork& AqWork::of(ServerSession& s) {
  if (auto* e = s.extension("DBMS_AQ")) return static_cast<AqWork&>(*e);
  return static_cast<AqWork&>(s.setExtension("DBMS_AQ", std::unique_ptr<AqWork>(new AqWork(s))));
}

void AqWork::apply(sqlite3* db) {
  for (const auto& m : enqueued_) insertMessage(db, m);
  for (const auto& r : removed_) applyRemoval(db, r);
}

void AqWork::ended(bool committed) {
  if (!committed) {
    for (const auto& r : removed_)
      if (r.stored) writeNow(session_, nullptr, &r, true);
    // what was dequeued comes round again, from the first message
    seen_.clear();
  }
  enqueued_.clear();
  removed_.clear();
  marks_.clear();
  // the transaction is over: its claims on messages go with it
  if (claimed_) locks_.dropAll(sid_);
  claimed_ = false;
}

void AqWork::rollbackTo(int k) {
  auto it = marks_.find(k);
  const auto [enq, rem] = it == marks_.end() ? std::pair<size_t, size_t>{0, 0} : it->second;
  if (enqueued_.size() > enq) enqueued_.resize(enq);
  if (removed_.size() > rem) removed_.resize(rem);
}

bool AqWork::removed(const std::string& msgid, const std::string& consumer) const {
  for (const auto& r : removed_)
    if (r.msgid == msgid && r.consumer == consumer) return true;
  return false;
}

bool AqWork::claim(int64_t queueId, int64_t rowid) {
  if (locks_.lockRows(queueId, {rowid}, sid_) != 0) return false;
  claimed_ = true;
  return true;
}

void writeNow(ServerSession& s, const Message* m, const Removal* r, bool retry) {
  ImmediateWrite w(s);
  if (m) insertMessage(w.db(), *m);
  if (r && retry) countRetry(w.db(), *r);
  else if (r) applyRemoval(w.db(), *r);
  w.commit();
}

bool immediate(int64_t visibility) {
  if (visibility != 1 && visibility != 2)
    throw OraError(25201, "invalid value, VISIBILITY should be ON_COMMIT or IMMEDIATE");
  return visibility == 1;
}

int64_t nextSeq(ServerSession& s) {
  Stmt st(s.db(), "SELECT coalesce(max(seq), 0) FROM dd_aq_message");
  st.step();
  int64_t n = st.getInt(0);
  for (const auto& m : AqWork::of(s).enqueued()) n = std::max(n, m.seq);
  return n + 1;
}

std::optional<Message> storedMessage(sqlite3* db, const std::string& msgid) {
  Stmt st(db, "SELECT owner, queue_table, queue, seq, corrid, priority, state, delay, expiration, enq_time, enq_user, "
              "retry_count, exception_qschema, exception_queue, sender_name, sender_address, sender_protocol, "
              "user_data, typeof(user_data) FROM dd_aq_message WHERE msgid = ?1");
  bindBlob(st, 1, msgid);
  if (!st.step()) return std::nullopt;
  Message m;
  m.msgid = msgid;
  m.owner = st.getText(0);
  m.queueTable = st.getText(1);
  m.queue = st.getText(2);
  m.seq = st.getInt(3);
  if (!st.isNull(4)) m.corrid = st.getText(4);
  m.priority = st.getInt(5);
  m.state = static_cast<int>(st.getInt(6));
  m.delay = st.getInt(7);
  if (!st.isNull(8)) m.expiration = st.getInt(8);
  m.enqTime = st.getText(9);
  m.enqUser = st.getText(10);
  m.retryCount = st.getInt(11);
  if (!st.isNull(13)) m.exceptionQueue = st.getText(12) + "." + st.getText(13);
  if (!st.isNull(14)) {
    m.hasSender = true;
    m.sender.name = st.getText(14);
    m.sender.address = st.getText(15);
    if (!st.isNull(16)) m.sender.protocol = st.getInt(16);
  }
  if (!st.isNull(17)) m.payload = st.getText(18) == "blob" ? Value::binary(st.getText(17)) : Value::text(st.getText(17));
  return m;
}

}  // namespace tarvik::server::packages::aq
