// TRUNCATE TABLE: every row goes at once, committed.

#include "server/ddl/space.h"
#include "server/ddl/statements.h"
#include "server/ddl/table_ops.h"
#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

std::unique_ptr<TruncateTable> parseTruncate(DdlParser& p) {
  auto s = std::make_unique<TruncateTable>();
  p.expectWord("TABLE");
  s->table = p.name();
  for (;;) {
    if (p.acceptWord("REUSE")) s->reuseStorage = true;
    else if (!p.acceptWord("DROP")) break;
    p.expectWord("STORAGE");
  }
  p.end();
  return s;
}

void execute(Context& c, const TruncateTable& s) {
  const QualifiedName& t = s.table;
  const ObjectInfo table = tableToChange(c, t, "DROP ANY TABLE");
  // emptying a parent would leave its children without keys
  if (exists(c, "SELECT 1 FROM dd_constraint f JOIN dd_constraint k ON k.owner = f.r_owner AND k.constraint_name = "
                "f.r_constraint_name WHERE f.constraint_type = 'R' AND f.status = 'ENABLED' AND f.constraint_name NOT "
                "LIKE 'BIN$%' AND k.owner = ?1 AND "
                "k.table_name = ?2 AND NOT (f.owner = ?1 AND f.table_name = ?2)",
             {t.owner, table.name}))
    throw OraError(2266, "unique/primary keys in table referenced by enabled foreign keys");
  Atomic txn(c.db);
  // a global temporary table: this session's rows only
  execSql(c.db, "DELETE FROM " + quoteIdent(table.temporary ? c.session.temporaryStore(table) : table.store));
  c.touch(table.id);
  if (!table.temporary && !s.reuseStorage) trimSegments(c.db, table.id);
  if (!table.temporary) c.rowsChanged.insert(table.id);
  txn.commit();
  c.rowsCommitted();
}

}  // namespace tarvik::server::ddl
