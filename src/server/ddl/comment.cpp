// COMMENT ON TABLE / COLUMN / MATERIALIZED VIEW; an empty text removes it.
// A materialized view takes COMMENT ON MATERIALIZED VIEW only, as in 10g.

#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

std::unique_ptr<Comment> parseComment(DdlParser& p) {
  auto s = std::make_unique<Comment>();
  p.expectWord("ON");
  if (p.acceptWord("COLUMN")) s->onColumn = true;
  else if (p.acceptWord("MATERIALIZED")) {
    p.expectWord("VIEW");
    s->onMaterializedView = true;
  }
  else if (!p.acceptWord("TABLE")) p.fail(905, "missing keyword");
  auto parts = p.p.parseQualifiedName();
  if (s->onColumn) {
    if (p.p.acceptOp(".")) parts.push_back(p.p.parseName());
    if (parts.size() < 2) p.fail(904, "invalid identifier");
    s->column = parts.back();
    parts.pop_back();
  }
  s->owner = parts.size() > 1 ? parts[0] : p.schema;
  s->table = parts.back();
  p.expectWord("IS");
  s->text = p.stringLiteral();
  p.end();
  return s;
}

void execute(Context& c, const Comment& s) {
  auto obj = c.catalog.findObject(s.owner, s.table);
  if (s.onMaterializedView && (!obj || obj->type != "MATERIALIZED VIEW"))
    throw OraError(12003, "materialized view \"" + s.owner + "\".\"" + s.table + "\" does not exist");
  if (!obj || (obj->type != "TABLE" && obj->type != "VIEW" && obj->type != "MATERIALIZED VIEW"))
    throw OraError(942, "table or view does not exist");
  // A materialized view's own comment is set through its own keyword.
  if (!s.onColumn && !s.onMaterializedView && obj->type == "MATERIALIZED VIEW")
    throw OraError(12098, "cannot comment on the materialized view");
  c.requireOn(s.owner, s.table, obj->type, "COMMENT ANY TABLE", OraError(942, "table or view does not exist"));
  // COMMENTS is a VARCHAR2(4000) column: longer texts (in bytes) are refused.
  if (s.text.size() > 4000) throw OraError(1401, "inserted value too large for column");
  if (s.onColumn) {
    bool found = false;
    for (const auto& ci : c.catalog.columns(obj->id)) found = found || ci.name == s.column;
    if (!found) throw OraError(904, "\"" + s.column + "\": invalid identifier");
  }
  Atomic txn(c.db);
  exec(c, "INSERT INTO dd_comment (owner, table_name, column_name, comments) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT (owner, table_name, column_name) DO UPDATE SET comments = excluded.comments",
       {s.owner, s.table, s.column, s.text});
  if (s.text.empty())
    exec(c, "DELETE FROM dd_comment WHERE owner = ?1 AND table_name = ?2 AND column_name = ?3",
         {s.owner, s.table, s.column});
  txn.commit();
}

}  // namespace tarvik::server::ddl
