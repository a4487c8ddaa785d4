// Reads that leave out other sessions' in-flight rows: the rows a chunked
// write committed before its statement ended, listed by range in
// "SYS.INFLIGHT$" (engine/inflight.h). Leaving them out costs a condition
// per row, so a statement does it only for a table whose generation in the
// lock file is odd when it is translated. Its rows are read in a snapshot
// that begins later (a cursor's first step) or began earlier (an open
// transaction, an older cursor's read): either way, once the snapshot is
// there, the tables read without the exclusion are checked, and the
// statement is translated again and run again when one of them had
// in-flight rows in it. The generation never goes back, so an unchanged
// count since the translation proves nothing began or ended in between.

#include "server/engine/instance.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server {

namespace {

// Whether the connection's open snapshot holds a range of another session
// in the table.
bool othersInflight(sqlite3* db, int64_t obj, int sid, int serial) {
  Stmt q(db, "SELECT 1 FROM \"SYS.INFLIGHT$\" WHERE \"OBJ#\" = ?1 AND (SID <> ?2 OR \"SERIAL#\" <> ?3) LIMIT 1");
  q.bind(1, obj).bind(2, int64_t{sid}).bind(3, int64_t{serial});
  return q.step();
}

}  // namespace

TableRead ServerSession::tableRead(const ObjectInfo& t) {
  TableRead r;
  r.obj = t.id;
  SharedLocks& l = locks();
  r.bumps = l.generationBumps();
  r.generation = r.bumps ? l.tableGeneration(t.id) : 0;
  if (r.generation % 2 || forcedExclusions_.count(t.id)) r.exclude = InflightExclusion{t.id, ctx_.sid, ctx_.serial};
  return r;
}

std::optional<InflightExclusion> ServerSession::inflightNow(const ObjectInfo& t) {
  if (t.temporary) return std::nullopt;
  const InflightExclusion mine{t.id, ctx_.sid, ctx_.serial};
  // outside a transaction the read begins a snapshot of its own later
  if (sqlite3_get_autocommit(db_)) return mine;
  // the transaction's snapshot begins before the generation is read
  if (txnStateOfMain(db_) == SQLITE_TXN_NONE) dataVersion(db_);
  // read after the snapshot began: a table never bumped had no rows in flight in it
  SharedLocks& l = locks();
  if (!l.generationBumps() || !l.tableGeneration(t.id)) return std::nullopt;
  if (forcedExclusions_.count(t.id) || othersInflight(db_, t.id, ctx_.sid, ctx_.serial)) return mine;
  return std::nullopt;
}

std::vector<int64_t> ServerSession::missedExclusions(const std::vector<TableRead>& reads, bool fresh, bool held,
                                                     const std::set<int64_t>& tried) {
  std::vector<int64_t> missed;
  if (reads.empty()) return missed;
  SharedLocks& l = locks();
  const uint64_t bumps = l.generationBumps();
  if (!bumps) return missed;
  // nothing bumped since the translation, which came before the snapshot
  bool quiet = fresh;
  for (const TableRead& r : reads) quiet = quiet && r.bumps == bumps;
  if (quiet) return missed;
  for (const TableRead& r : reads) {
    if (r.exclude || tried.count(r.obj)) continue;
    const uint64_t now = l.tableGeneration(r.obj);
    if (!now) continue;
    if (fresh && now == r.generation && now % 2 == 0) continue;
    if (!held || othersInflight(db_, r.obj, ctx_.sid, ctx_.serial)) missed.push_back(r.obj);
  }
  return missed;
}

}  // namespace tarvik::server
