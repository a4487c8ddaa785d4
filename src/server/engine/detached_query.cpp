// ORA_SUBQUERY(sql, p1, ...): a part of a statement run as a statement of
// its own, on the same connection, for the row at hand (see
// sql/gen_detach.cpp): its one value, NULL when it yields no row. The
// statement is prepared once per run of the statement that calls it.

#include <sqlite3.h>

#include "server/engine/instance.h"

namespace tarvik::server {

namespace {

struct Prepared {
  sqlite3_stmt* stmt = nullptr;
  ~Prepared() { sqlite3_finalize(stmt); }
};

void fail(sqlite3_context* ctx, sqlite3* db, int rc) {
  sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
  sqlite3_result_error_code(ctx, rc);
}

void fnSubquery(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  sqlite3* db = sqlite3_context_db_handle(ctx);
  auto* kept = static_cast<Prepared*>(sqlite3_get_auxdata(ctx, 0));
  Prepared local;
  Prepared* p = kept;
  if (!p) {
    const char* sql = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int rc = sqlite3_prepare_v2(db, sql ? sql : "", sqlite3_value_bytes(argv[0]), &local.stmt, nullptr);
    if (rc != SQLITE_OK) return fail(ctx, db, rc);
    auto* fresh = new Prepared{local.stmt};
    local.stmt = nullptr;
    sqlite3_set_auxdata(ctx, 0, fresh, [](void* x) { delete static_cast<Prepared*>(x); });
    p = static_cast<Prepared*>(sqlite3_get_auxdata(ctx, 0));
    if (!p) {
      // SQLite kept no copy (and freed it): prepare one for this row only
      rc = sqlite3_prepare_v2(db, sql ? sql : "", sqlite3_value_bytes(argv[0]), &local.stmt, nullptr);
      if (rc != SQLITE_OK) return fail(ctx, db, rc);
      p = &local;
    }
  }
  sqlite3_stmt* st = p->stmt;
  sqlite3_reset(st);
  for (int k = 1; k < argc; ++k) sqlite3_bind_value(st, k, argv[k]);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
  else if (rc == SQLITE_DONE) sqlite3_result_null(ctx);
  else fail(ctx, db, rc);
  sqlite3_reset(st);
}

}  // namespace

void registerSubqueryFunction(sqlite3* db) {
  sqlite3_create_function(db, "ORA_SUBQUERY", -1, SQLITE_UTF8, nullptr, fnSubquery, nullptr, nullptr);
}

}  // namespace tarvik::server
