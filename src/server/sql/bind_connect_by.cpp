// CONNECT BY bound: the one source it walks, START WITH and the CONNECT BY
// condition (PRIOR and LEVEL allowed), the paths and roots the query reads,
// ORDER SIBLINGS BY.

#include <functional>

#include "server/sql/binder.h"

namespace tarvik::server::sql {

namespace {

// The SYS_CONNECT_BY_PATH calls and CONNECT_BY_ROOT operators of an
// expression; with `prior`, its PRIOR operators too (the select list's).
void findPaths(const Expr* e, std::vector<const Expr*>& out, bool prior = false) {
  if (!e) return;
  if (e->kind == ExprKind::Function && e->names.size() == 1 && e->names[0] == "SYS_CONNECT_BY_PATH") out.push_back(e);
  if (e->kind == ExprKind::Unary && (e->op == "CONNECT_BY_ROOT" || (prior && e->op == "PRIOR"))) out.push_back(e);
  for (const auto& a : e->args) findPaths(a.get(), out, prior);
}

bool hasPrior(const Expr* e) {
  if (!e) return false;
  if (e->kind == ExprKind::Unary && e->op == "PRIOR") return true;
  for (const auto& a : e->args)
    if (hasPrior(a.get())) return true;
  return false;
}

std::string pathKey(const Expr& e) { return std::to_string(e.begin) + ":" + std::to_string(e.end); }

// CONNECT_BY_ISLEAF and CONNECT_BY_ISCYCLE tell what the walk found: the
// walk's own conditions cannot read them.
void refuseWalkFlags(const Expr* e) {
  if (!e) return;
  if (e->kind == ExprKind::Column && e->names.size() == 1 && !e->quotedName &&
      (e->names[0] == "CONNECT_BY_ISLEAF" || e->names[0] == "CONNECT_BY_ISCYCLE"))
    throw OraError(976, "Specified pseudocolumn or operator not allowed here.");
  for (const auto& a : e->args) refuseWalkFlags(a.get());
}

}  // namespace

void Binder::bindConnectBy(const Select& s, BoundSelect& out, Scope& scope) {
  if (scope.sources.size() != 1) throw OraError(1437, "cannot have join with CONNECT BY");
  BoundSource& src = *scope.sources[0];
  auto cb = std::make_unique<BoundConnectBy>();
  cb->source = &src;
  cb->noCycle = s.noCycle;
  // the paths anywhere in the query, each read from the walked row alone
  std::vector<const Expr*> found;
  for (const auto& it : s.items) findPaths(it.expr.get(), found, true);
  findPaths(s.where.get(), found);
  findPaths(s.having.get(), found);
  for (const auto& o : s.orderBy) findPaths(o.expr.get(), found, true);
  std::map<std::string, size_t> keys;
  src.hasLevel = true;  // a path may read LEVEL
  Scope rowScope;
  rowScope.sources = scope.sources;
  Scope priorScope = rowScope;
  priorScope.priorSource = &src;
  for (const Expr* p : found) {
    if (keys.count(pathKey(*p))) continue;
    keys[pathKey(*p)] = cb->paths.size();
    BoundConnectBy::Path path;
    path.prior = p->kind == ExprKind::Unary && p->op == "PRIOR";
    path.value = path.prior ? bindExpr(*p, priorScope) : bindExpr(*p->args[0], rowScope);
    if (p->kind == ExprKind::Function) {
      if (p->args.size() != 2) throw OraError(909, "invalid number of arguments");
      path.separator = bindExpr(*p->args[1], rowScope);
      if (path.separator->nullLiteral) throw OraError(30003, "illegal parameter in SYS_CONNECT_BY_PATH function");
    }
    cb->paths.push_back(std::move(path));
  }
  // the conditions see LEVEL and the prior row
  Scope inner;
  inner.sources = scope.sources;
  inner.parent = scope.parent;
  inner.priorSource = &src;
  refuseOuterMark(s.startWith.get());
  refuseOuterMark(s.connectBy.get());
  refuseWalkFlags(s.startWith.get());
  refuseWalkFlags(s.connectBy.get());
  if (s.startWith) requireCondition(*s.startWith);
  requireCondition(*s.connectBy);
  if (s.startWith) cb->startWith = bindExpr(*s.startWith, inner);
  cb->condition = bindExpr(*s.connectBy, inner);
  cb->walk = hasPrior(s.connectBy.get());
  for (const OrderItem& o : s.siblingsOrder) cb->siblings.push_back({bindExpr(*o.expr, inner), 0, o.desc, o.nulls});
  // the rest of the query reads the walked rows, which have no ROWID
  cb->keyByRowid = src.hasRowid;
  src.paths = keys;
  src.hasIsCycle = s.noCycle;
  src.hasRowid = false;
  out.connectBy = std::move(cb);
}

}  // namespace tarvik::server::sql
