#include "server/plsql/runner.h"
#include "server/engine/sqlite_util.h"
#include "server/values/utf8.h"

// The shapes of declared variables: scalars, records (declared, %ROWTYPE
// of a table or cursor, %TYPE of another variable) and cursor variables;
// and where values land: INTO lists and assignment targets.

namespace tarvik::server::plsql {

namespace {

// A copy of `v`'s shape with every value NULL.
Variable emptied(const Variable& v) {
  Variable out;
  if (v.record) {
    auto r = std::make_unique<Record>();
    r->names = v.record->names;
    for (const auto& f : v.record->fields) r->fields.push_back(emptied(f));
    out.record = Boxed<Record>(std::move(r));
  }
  if (v.cursor) out.cursor = std::make_shared<CursorState>();
  if (v.coll) {
    auto c = std::make_unique<Collection>();
    c->kind = v.coll->kind;
    c->byText = v.coll->byText;
    c->limit = v.coll->limit;
    c->initialized = c->kind == Collection::IndexBy;
    c->element = v.coll->element;
    c->typeName = v.coll->typeName;
    out.coll = Boxed<Collection>(std::move(c));
  }
  return out;
}

Variable newCursorVariable() {
  Variable v;
  v.cursor = std::make_shared<CursorState>();
  return v;
}

}  // namespace

std::vector<std::string> Runner::dottedAt(size_t& k, size_t end) const {
  std::vector<std::string> names;
  while (k < end && toks_[k].isName()) {
    names.push_back(toks_[k].text);
    ++k;
    if (k + 1 < end && toks_[k].isOp(".") && toks_[k + 1].isName()) ++k;
    else break;
  }
  return names;
}

Record Runner::rowShape(const std::vector<ColumnDesc>& columns) {
  Record r;
  for (const auto& c : columns) {
    r.names.push_back(c.name);
    r.fields.emplace_back();
  }
  return r;
}

std::vector<ColumnDesc> Runner::describeQuery(Range query, Scope& scope) {
  std::vector<Param> params;
  std::string sql = rewrite(query, scope, params);
  auto c = sqlSession().executeNested(sql, params);
  std::vector<ColumnDesc> cols = c->columns();
  c->close();
  return cols;
}

Variable Runner::instantiate(Range type, Scope& scope) {
  if (type.empty()) return {};
  size_t k = type.b;
  std::vector<std::string> names = dottedAt(k, type.e);
  if (names.empty()) return {};
  if (k + 1 < type.e && toks_[k].isOp("%") && toks_[k + 1].isIdent("TYPE")) {
    if (Variable* x = findName(names, scope)) return emptied(*x);
    return {};  // a column's type
  }
  if (k + 1 < type.e && toks_[k].isOp("%") && toks_[k + 1].isIdent("ROWTYPE")) {
    Variable v;
    if (Variable* c = names.size() == 1 ? scope.find(names[0]) : nullptr; c && c->cursorDef) {
      const CursorDef& def = *c->cursorDef;
      Scope params;
      params.parent = def.scope;
      for (const auto& f : def.decl->params) params.vars[f.name] = Variable{};
      v.record = Boxed<Record>(std::make_unique<Record>(rowShape(def.runner->describeQuery(def.decl->type, params))));
      return v;
    }
    std::string table;
    for (const auto& n : names) table += (table.empty() ? "" : ".") + quoteIdent(n);
    std::vector<Param> none;
    auto c = sqlSession().executeNested("SELECT * FROM " + table + " WHERE 1 = 0", none);
    v.record = Boxed<Record>(std::make_unique<Record>(rowShape(c->columns())));
    return v;
  }
  if (names.size() == 1 && names[0] == "SYS_REFCURSOR") return newCursorVariable();
  if (names.size() == 1)
    if (const DeclRef* t = scope.findType(names[0])) return t->runner->instantiateType(*t);
  if (names.size() >= 2) {
    // a package's type: PKG.T or OWNER.PKG.T
    std::vector<std::string> pkgNames(names.begin(), names.end() - 1);
    auto pkg = s_.resolveObject(pkgNames, false);
    if (pkg && pkg->type == "PACKAGE") {
      UnitState& u = unitState(*pkg, pkgNames, toks_[type.b], false);
      if (const DeclRef* t = u.specScope.findType(names.back())) return t->runner->instantiateType(*t);
    }
  }
  return {};
}

Variable Runner::instantiateType(const DeclRef& type) {
  Range r = type.decl->type;
  Scope& scope = *type.scope;
  if (r.empty()) return {};
  if (toks_[r.b].isIdent("REF")) return newCursorVariable();
  if (toks_[r.b].isIdent("RECORD")) {
    // RECORD ( field type [NOT NULL] [{:= | DEFAULT} expr], ... )
    auto rec = std::make_unique<Record>();
    size_t k = r.b + 2;
    while (k < r.e && toks_[k].isName()) {
      std::string name = toks_[k].text;
      Range ft{k + 1, k + 1}, init{};
      int depth = 0;
      size_t j = k + 1;
      for (; j < r.e; ++j) {
        if (toks_[j].isOp("(")) ++depth;
        if (toks_[j].isOp(")") && depth-- == 0) break;
        if (depth == 0 && toks_[j].isOp(",")) break;
        if (depth == 0 && ft.e == ft.b && (toks_[j].isOp(":=") || toks_[j].isIdent("DEFAULT") || toks_[j].isIdent("NOT"))) {
          ft.e = j;
          if (!toks_[j].isIdent("NOT")) init.b = j + 1;
        }
      }
      if (ft.e == ft.b) ft.e = j;
      if (init.b) init.e = j;
      Variable f = instantiate(ft, scope);
      if (!init.empty()) {
        Variable v;
        evaluate(init, scope, v);
        f.value = v.value;
        f.boolean = v.boolean;
      }
      rec->names.push_back(name);
      rec->fields.push_back(std::move(f));
      k = j + 1;
    }
    Variable v;
    v.record = Boxed<Record>(std::move(rec));
    return v;
  }
  if (toks_[r.b].isIdent("TABLE") || toks_[r.b].isIdent("VARRAY") || toks_[r.b].isIdent("VARYING")) {
    Variable v = instantiateCollection(r, scope);
    v.coll->typeName = type.decl->name;
    return v;
  }
  return instantiate(r, scope);  // SUBTYPE s IS base
}

std::vector<Range> Runner::commaList(Range r) const {
  std::vector<Range> out;
  Range cur{r.b, r.b};
  int depth = 0;
  for (size_t j = r.b; j < r.e; ++j) {
    if (toks_[j].isOp("(")) ++depth;
    if (toks_[j].isOp(")")) --depth;
    if (depth == 0 && toks_[j].isOp(",")) {
      cur.e = j;
      out.push_back(cur);
      cur = {j + 1, j + 1};
    }
  }
  cur.e = r.e;
  if (!cur.empty() || !out.empty()) out.push_back(cur);
  return out;
}

// name[.field...][(index)[.field...]]: a local, a field, a package
// variable or a collection's element (created in an index-by table).
Variable* Runner::lvalue(Range r, Scope& scope) {
  size_t k = r.b;
  std::vector<std::string> names = dottedAt(k, r.e);
  if (names.empty()) return nullptr;
  Variable* x = findName(names, scope);
  if (k == r.e || !x) return k == r.e ? x : nullptr;
  if (!x->coll || !toks_[k].isOp("(")) return nullptr;
  size_t open = k;
  int depth = 0;
  for (; k < r.e; ++k) {
    if (toks_[k].isOp("(")) ++depth;
    if (toks_[k].isOp(")") && --depth == 0) break;
  }
  if (k >= r.e) return nullptr;
  x = elementAt(*x, {open, k + 1}, scope, true);
  ++k;
  while (x && k + 1 < r.e && toks_[k].isOp(".") && toks_[k + 1].isName()) {
    x = x->record ? x->record->field(toks_[k + 1].text) : nullptr;
    k += 2;
  }
  return k == r.e ? x : nullptr;
}

void Runner::intoTargets(const std::vector<Range>& targets, const std::vector<ColumnDesc>& columns,
                         std::vector<Value>& row, Scope& scope) {
  if (targets.size() == 1 && row.size() != 1)
    if (Variable* x = lvalue(targets[0], scope); x && x->record) {
      Record& rec = *x->record;
      if (rec.fields.empty()) rec = rowShape(columns);
      if (rec.fields.size() != row.size())
        throw OraError(6504, "PL/SQL: Return types of Result Set variables or query do not match");
      for (size_t i = 0; i < row.size(); ++i) {
        rec.fields[i].value = std::move(row[i]);
        rec.fields[i].boolean.reset();
      }
      return;
    }
  if (targets.size() == 1 && row.size() == 1)
    if (Variable* x = lvalue(targets[0], scope); x && x->record && x->record->fields.size() == 1) {
      x->record->fields[0].value = std::move(row[0]);
      return;
    }
  if (row.size() != targets.size())
    throw OraError(6550, at(toks_[targets.front().b]) +
                             "PLS-00394: wrong number of values in the INTO list of a FETCH statement");
  for (size_t i = 0; i < targets.size(); ++i) {
    Variable v;
    v.value = std::move(row[i]);
    assign(targets[i], scope, v);
  }
}

}  // namespace tarvik::server::plsql
