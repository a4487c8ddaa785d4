#include "server/ddl_trial.h"

#include <stdexcept>

#include "server/engine/schema_additions.h"
#include "server/engine/sqlite_util.h"
#include "server/security/privileges.h"
#include "server/session/server_session.h"
#include "server/sql/parser.h"

// Each DDL executor makes its work atomic with a savepoint when a
// transaction is already open, so the statements of a trial nest inside
// this one and its rollback takes back all of them.

namespace tarvik::server {

namespace {

struct TrialTransaction {
  sqlite3* db;
  explicit TrialTransaction(sqlite3* d) : db(d) { execSql(db, "BEGIN IMMEDIATE"); }
  ~TrialTransaction() {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // A GRANT or DROP among the statements forgot the privilege sets; what
    // was read again inside the trial must not outlive it.
    security::invalidatePrivileges();
  }
  TrialTransaction(const TrialTransaction&) = delete;
  TrialTransaction& operator=(const TrialTransaction&) = delete;
};

}  // namespace

void tryDdl(Session& session, const std::vector<std::string>& statements) {
  auto* s = dynamic_cast<ServerSession*>(&session);
  if (!s) throw std::invalid_argument("tryDdl: not a server session");
  for (const std::string& sql : statements)
    if (sql::Parser(sql).parseStatement().kind != sql::StatementKind::Ddl)
      throw std::invalid_argument("tryDdl: not a DDL statement: " + sql);
  session.commit();
  TrialTransaction trial(s->db());
  // Brings the connection's schema up to date, as a statement's own
  // transaction does.
  SchemaChange change(s->db(), false);
  for (const std::string& sql : statements) session.execute(sql);
}

}  // namespace tarvik::server
