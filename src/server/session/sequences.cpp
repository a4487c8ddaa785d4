// Sequences: NEXTVAL out of the instance's cache of CACHE n numbers,
// CURRVAL per session.

#include <mutex>

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server {

static bool sameSequence(const SequenceInfo& a, const SequenceInfo& b) {
  return a.increment == b.increment && a.minValue == b.minValue && a.maxValue == b.maxValue && a.cycle == b.cycle &&
         a.cache == b.cache && a.lastNumber == b.lastNumber;
}

int64_t ServerSession::nextValue(int64_t sequenceId) {
  // Inside this session's own write (a DML taking NEXTVAL per row) the
  // instance's connection would wait on our lock: take the number in the
  // statement's transaction, which the statement commits whatever the
  // session's transaction does later. Such a number is never cached: a
  // failed statement gives it back with its rows.
  const bool own = txnStateOfMain(db_) == SQLITE_TXN_WRITE;
  std::unique_lock<std::mutex> g(instance_->adminMutex(), std::defer_lock);
  if (!own) g.lock();
  sqlite3* a = own ? db_ : instance_->admin();
  std::optional<WriteTxn> txn;
  if (!own) txn.emplace(a);  // holds the write lock before the cache's mutex
  Catalog c(a);
  auto q = c.sequence(sequenceId);
  if (!q) throw OraError(2289, "sequence does not exist");
  std::lock_guard<std::mutex> sg(instance_->sequenceMutex());
  auto& caches = instance_->sequenceCaches();
  if (auto it = caches.find(sequenceId); it != caches.end()) {
    if (it->second.left > 0 && sameSequence(it->second.info, *q)) {
      int64_t v = it->second.next;
      it->second.next += q->increment;
      --it->second.left;
      currval_[sequenceId] = v;
      return v;
    }
    caches.erase(it);
  }
  int64_t v = q->lastNumber;
  long double maxV = std::strtold(q->maxValue.c_str(), nullptr);
  long double minV = std::strtold(q->minValue.c_str(), nullptr);
  if ((q->increment > 0 && static_cast<long double>(v) > maxV) || (q->increment < 0 && static_cast<long double>(v) < minV)) {
    if (!q->cycle) {
      auto obj = c.findObjectById(sequenceId);
      throw OraError(8004, "sequence " + (obj ? obj->name : std::string()) + ".NEXTVAL exceeds " +
                               (q->increment > 0 ? "MAXVALUE" : "MINVALUE") + " and cannot be instantiated");
    }
    v = q->increment > 0 ? static_cast<int64_t>(minV) : static_cast<int64_t>(maxV);
  }
  // CACHE n takes n numbers at once, none past the limit
  int64_t n = 1;
  if (!own && q->cache > 1) {
    long double room = q->increment > 0 ? (maxV - static_cast<long double>(v)) / static_cast<long double>(q->increment)
                                        : (static_cast<long double>(v) - minV) / static_cast<long double>(-q->increment);
    n = room + 1 < static_cast<long double>(q->cache) ? static_cast<int64_t>(room) + 1 : q->cache;
  }
  int64_t highwater = v + q->increment * n;
  Stmt u(a, "UPDATE \"SYS.SEQ$\" SET HIGHWATER = ? WHERE \"OBJ#\" = ?");
  u.bind(1, highwater).bind(2, sequenceId);
  u.run();
  if (txn) txn->commit();
  if (n > 1) {
    Instance::SequenceCache cache;
    cache.info = *q;
    cache.info.lastNumber = highwater;
    cache.next = v + q->increment;
    cache.left = n - 1;
    caches[sequenceId] = cache;
  }
  currval_[sequenceId] = v;
  return v;
}

int64_t ServerSession::nextSequenceNumber(int64_t sequenceId, const SequenceInfo& row) {
  std::lock_guard<std::mutex> sg(instance_->sequenceMutex());
  const auto& caches = instance_->sequenceCaches();
  const auto it = caches.find(sequenceId);
  return it != caches.end() && it->second.left > 0 && sameSequence(it->second.info, row) ? it->second.next
                                                                                        : row.lastNumber;
}

void ServerSession::forgetSequenceCache(int64_t sequenceId) {
  std::lock_guard<std::mutex> sg(instance_->sequenceMutex());
  instance_->sequenceCaches().erase(sequenceId);
}

int64_t ServerSession::rowNextValue(int64_t sequenceId, int64_t statement, int occurrence) {
  const uint64_t bit = uint64_t(1) << (occurrence & 63);
  RowNumber& r = rowNumbers_[sequenceId];
  if (r.statement != statement || (r.used & bit)) r = RowNumber{statement, nextValue(sequenceId), 0};
  r.used |= bit;
  return r.value;
}

int64_t ServerSession::currentValue(int64_t sequenceId) {
  auto it = currval_.find(sequenceId);
  if (it == currval_.end()) {
    auto obj = catalog_.findObjectById(sequenceId);
    throw OraError(8002, "sequence " + (obj ? obj->name : std::string()) + ".CURRVAL is not yet defined in this session");
  }
  return it->second;
}

}  // namespace tarvik::server
