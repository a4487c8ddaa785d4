#pragma once
// The statements a transaction's writes run on one table's overlay,
// prepared at their first use and kept with the overlay: every single-row
// statement of a transaction would otherwise find or prepare each of them
// again. They name the overlay's TEMP tables, so they go with it (COMMIT,
// ROLLBACK, the failed statement that made it, the session's end).

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server {

struct Overlay;

class OverlayStatements {
 public:
  OverlayStatements(sqlite3* db, const Overlay& o);

  // INSERT OR REPLACE of a row (rid, then `cols`) into the pending rows.
  Stmt& put(const std::vector<ColumnInfo>& cols);
  // A committed row ?1 hidden (changed or deleted).
  Stmt& hide();
  // The pending row ?1 taken out.
  Stmt& unput();
  // Whether ?1 is one of the table's committed rows.
  Stmt& committed();
  // Per unique key of the table (Overlay::uniqueKeys): whether the key's
  // values ?2.. of the pending row ?1 are another row's the session sees.
  Stmt& uniqueCheck(size_t key);
  // The highest row id committed to the table. Kept while the statements
  // read the same committed rows: the data version has not moved and
  // nothing of main is written in the running transaction.
  int64_t committedMax();

  // Resets a kept statement at the end of its use, so none is left busy
  // over the overlay's tables (their DROP, the connection's pooling).
  struct Done {
    Stmt& st;
    ~Done() { sqlite3_reset(st.raw()); }
  };

 private:
  sqlite3* db_;
  std::string store_, ins_, del_;
  std::vector<std::pair<std::string, std::vector<std::string>>> keys_;
  std::optional<Stmt> put_, hide_, unput_, committed_, max_;
  std::vector<std::string> putColumns_;
  std::vector<std::optional<Stmt>> unique_;
  bool maxKnown_ = false;
  unsigned maxVersion_ = 0;
  int64_t maxRowid_ = 0;
};

// The overlay's statements, made at the first ask.
OverlayStatements& overlayStatements(sqlite3* db, const Overlay& o);

}  // namespace tarvik::server
