#include "server/ddl/dependencies.h"

#include <algorithm>

#include "server/engine/sqlite_util.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

namespace {

struct Dependant {
  const std::string& owner;
  const std::string& name;
  const std::string& type;
};

void add(Context& c, const Dependant& d, const std::string& refOwner, const std::string& refName,
         const std::string& refType, const std::string& link, std::vector<std::string>& seen) {
  const std::string key = refOwner + "." + refName + "\x1f" + refType + "@" + link;
  if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
  seen.push_back(key);
  c.addDependency(d.owner, d.name, d.type, refOwner, refName, refType, link);
}

// Whom a link connects as: its user, or for a CURRENT_USER link the
// dependant's owner. The dependant's own link comes before a public one.
std::string linkUser(Context& c, const std::string& link, const std::string& owner) {
  Stmt st(c.db, "SELECT username FROM dd_db_link WHERE db_link = ?1 AND owner IN (?2, 'PUBLIC') "
                "ORDER BY owner = 'PUBLIC'");
  st.bind(1, link).bind(2, owner);
  if (st.step() && !st.isNull(0)) return st.getText(0);
  return owner;
}

void collectTables(const sql::Select& s, std::vector<const sql::TableRef*>& out);

void collectRef(const sql::TableRef& t, std::vector<const sql::TableRef*>& out) {
  if (t.kind == sql::TableRef::Kind::Table) out.push_back(&t);
  if (t.select) collectTables(*t.select, out);
  if (t.left) collectRef(*t.left, out);
  if (t.right) collectRef(*t.right, out);
}

void collectExpr(const sql::Expr* e, std::vector<const sql::TableRef*>& out) {
  if (!e) return;
  if (e->select) collectTables(*e->select, out);
  for (const auto& a : e->args) collectExpr(a.get(), out);
}

void collectTables(const sql::Select& s, std::vector<const sql::TableRef*>& out) {
  for (const auto& m : s.members) collectTables(*m, out);
  for (const auto& w : s.with)
    if (w.select) collectTables(*w.select, out);
  for (const auto& f : s.from) collectRef(*f, out);
  collectExpr(s.where.get(), out);
  for (const auto& i : s.items) collectExpr(i.expr.get(), out);
}

// The object a name finds first: in the current schema, then as a public
// synonym; OWNER.NAME directly. Synonyms are not followed.
std::optional<ObjectInfo> firstHop(Context& c, const std::vector<std::string>& names) {
  if (names.size() == 2) return c.catalog.findObject(names[0], names[1]);
  if (names.size() != 1) return std::nullopt;
  auto o = c.catalog.findObject(c.schema, names[0]);
  return o ? o : c.catalog.findObject("PUBLIC", names[0]);
}

}  // namespace

void recordReference(Context& c, const std::string& owner, const std::string& name, const std::string& type,
                     const std::vector<std::string>& names, const std::string& link,
                     std::vector<std::string>& seen) {
  const Dependant d{owner, name, type};
  if (!link.empty()) {
    const std::string refOwner = names.size() > 1 ? names[0] : linkUser(c, link, owner);
    add(c, d, refOwner, names.back(), "TABLE", link, seen);
    return;
  }
  auto first = firstHop(c, names);
  if (!first) {
    add(c, d, names.size() > 1 ? names[0] : c.schema, names.back(), "NON-EXISTENT", "", seen);
    return;
  }
  add(c, d, first->owner, first->name, first->type, "", seen);
  // A synonym depends on its own target alone.
  if (first->type != "SYNONYM" || type == "SYNONYM") return;
  // What the synonym stands for, as far as it can be followed.
  auto syn = c.catalog.synonym(first->id);
  if (!syn) return;
  std::vector<std::string> target = syn->owner.empty() ? std::vector<std::string>{syn->name}
                                                       : std::vector<std::string>{syn->owner, syn->name};
  if (!syn->link.empty()) {
    recordReference(c, owner, name, type, target, syn->link, seen);
    return;
  }
  try {
    if (auto o = c.session.resolveObject(target, false)) add(c, d, o->owner, o->name, o->type, "", seen);
  } catch (const OraError&) {
    // A broken chain of synonyms: the view depends on the first one only.
  }
}

std::vector<const sql::TableRef*> queryTables(const sql::Select& query) {
  std::vector<const sql::TableRef*> refs;
  collectTables(query, refs);
  return refs;
}

void recordQueryReferences(Context& c, const std::string& owner, const std::string& name, const std::string& type,
                           const sql::Select& query) {
  std::vector<std::string> seen;
  for (const auto* r : queryTables(query)) recordReference(c, owner, name, type, r->names, r->link, seen);
}

}  // namespace tarvik::server::ddl
