// CREATE [OR REPLACE] [PUBLIC] SYNONYM and DROP PUBLIC SYNONYM (a private
// synonym drops like other objects, drop_object.cpp).

#include "server/ddl/dependencies.h"
#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

std::unique_ptr<CreateSynonym> parseCreateSynonym(DdlParser& p, const CreateOptions& o) {
  auto s = std::make_unique<CreateSynonym>();
  s->options = o;
  s->synonym = p.name("synonym");
  if (o.isPublic) {
    if (s->synonym.ownerGiven) p.fail(933, "SQL command not properly ended");
    s->synonym.owner = "PUBLIC";
  }
  p.expectWord("FOR");
  QualifiedName t = p.name();
  s->target = {t.owner, t.name, ""};
  if (p.p.acceptOp("@")) {
    s->target.link = p.p.parseName();
    while (p.p.acceptOp(".")) s->target.link += "." + p.p.parseName();
    if (!t.ownerGiven) s->target.owner.clear();
  }
  p.end();
  return s;
}

void execute(Context& c, const CreateSynonym& s) {
  const QualifiedName& syn = s.synonym;
  if (s.options.isPublic) c.require("CREATE PUBLIC SYNONYM");
  else c.requireFor(syn.owner, "CREATE SYNONYM", "CREATE ANY SYNONYM");
  if (s.target.link.empty() && s.target.owner == syn.owner && s.target.name == syn.name)
    throw OraError(1471, "cannot create a synonym with same name as object");
  Atomic txn(c.db);
  auto old = c.catalog.findObject(syn.owner, syn.name);
  std::string created;
  if (old) {
    if (!s.options.orReplace || old->type != "SYNONYM")
      throw OraError(955, "name is already used by an existing object");
    created = createdOf(c, old->id);
    c.invalidateDependants(syn.owner, syn.name);
    c.catalog.dropObject(old->id);
    exec(c, "DELETE FROM dd_dependency WHERE owner = ?1 AND name = ?2 AND type = 'SYNONYM'", {syn.owner, syn.name});
  }
  int64_t id = c.catalog.createSynonym(syn.owner, syn.name, s.target);
  if (old) keepIdentity(c, id, old->id, created);
  std::vector<std::string> target{s.target.name};
  if (!s.target.owner.empty()) target.insert(target.begin(), s.target.owner);
  std::vector<std::string> seen;
  recordReference(c, syn.owner, syn.name, "SYNONYM", target, s.target.link, seen);
  txn.commit();
}

std::unique_ptr<DropPublicSynonym> parseDropPublicSynonym(DdlParser& p) {
  auto s = std::make_unique<DropPublicSynonym>();
  s->name = p.p.parseName();
  p.acceptWord("FORCE");
  p.end();
  return s;
}

void execute(Context& c, const DropPublicSynonym& s) {
  c.require("DROP PUBLIC SYNONYM");
  auto obj = c.catalog.findObject("PUBLIC", s.name);
  if (!obj || obj->type != "SYNONYM") throw OraError(1432, "public synonym to be dropped does not exist");
  Atomic txn(c.db);
  c.invalidateDependants("PUBLIC", s.name);
  c.catalog.dropObject(obj->id);
  txn.commit();
}

}  // namespace tarvik::server::ddl
