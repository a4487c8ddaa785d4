#include "server/engine/inflight.h"

#include "server/engine/sqlite_util.h"

namespace tarvik::server {

void insertInflightRange(sqlite3* db, const InflightRange& r) {
  Stmt s(db, "INSERT INTO \"SYS.INFLIGHT$\"(\"OBJ#\", LO, HI, SID, \"SERIAL#\", OWNER) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  s.bind(1, r.obj).bind(2, r.lo).bind(3, r.hi).bind(4, r.sid).bind(5, r.serial).bind(6, r.owner);
  s.run();
}

void deleteInflightRange(sqlite3* db, int64_t obj, int64_t lo) {
  Stmt s(db, "DELETE FROM \"SYS.INFLIGHT$\" WHERE \"OBJ#\" = ?1 AND LO = ?2");
  s.bind(1, obj).bind(2, lo);
  s.run();
}

std::vector<InflightRange> inflightRanges(sqlite3* db) {
  Stmt s(db, "SELECT \"OBJ#\", LO, HI, SID, \"SERIAL#\", OWNER FROM \"SYS.INFLIGHT$\" ORDER BY \"OBJ#\", LO");
  std::vector<InflightRange> out;
  while (s.step()) out.push_back({s.getInt(0), s.getInt(1), s.getInt(2), s.getInt(3), s.getInt(4), s.getInt(5)});
  return out;
}

}  // namespace tarvik::server
