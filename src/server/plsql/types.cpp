#include <cmath>
#include <cstdlib>

#include "server/plsql/runner.h"
#include "server/values/number.h"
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
  if (v.rules && (v.rules->constant || v.rules->notNull)) {
    // %TYPE takes the type, not CONSTANT or NOT NULL
    auto r = std::make_shared<Constraint>(*v.rules);
    r->constant = r->notNull = false;
    out.rules = r;
  } else {
    out.rules = v.rules;
  }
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
  // a built-in scalar type needs no look-up in the catalog
  static const char* scalars[] = {"RAW", "BLOB", "BFILE", "ROWID", "UROWID", "INTERVAL", "SIGNTYPE"};
  bool scalar = names.size() == 1 && typeClassOf(names[0]) != 'O';
  for (const char* w : scalars) scalar = scalar || (names.size() == 1 && names[0] == w);
  if (!scalar)
    if (auto v = schemaCollection(names)) return *v;
  if (!scalar)
    if (auto v = schemaObject(names)) return *v;
  return {};
}

namespace {

std::shared_ptr<Constraint> columnRules(const ColumnDesc& c) {
  auto r = std::make_shared<Constraint>();
  switch (c.type) {
    case OraType::Number:
    case OraType::Float:
      r->kind = 'N';
      r->precision = c.precision;
      r->scale = c.hasScale ? c.scale : 0;
      if (!c.hasScale && c.precision == 0) r->precision = 0;
      break;
    case OraType::Varchar2:
    case OraType::NVarchar2:
    case OraType::Char:
    case OraType::NChar:
      r->kind = 'C';
      r->length = c.size;
      break;
    default: return nullptr;
  }
  return r;
}

size_t characters(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xc0) != 0x80) ++n;
  return n;
}

}  // namespace

// The constraint a scalar type as written puts on its variable; null when
// it puts none.
std::shared_ptr<Constraint> Runner::constraintOf(Range type, Scope& scope) {
  if (type.empty()) return nullptr;
  size_t k = type.b;
  std::vector<std::string> names = dottedAt(k, type.e);
  if (names.empty()) return nullptr;
  if (k + 1 < type.e && toks_[k].isOp("%") && toks_[k + 1].isIdent("TYPE")) {
    if (Variable* x = findName(names, scope)) return x->rules ? std::make_shared<Constraint>(*x->rules) : nullptr;
    if (names.size() < 2) return nullptr;
    // TABLE.COLUMN%TYPE or OWNER.TABLE.COLUMN%TYPE: the column's type
    std::string table;
    for (size_t i = 0; i + 1 < names.size(); ++i) table += (table.empty() ? "" : ".") + quoteIdent(names[i]);
    try {
      std::vector<Param> none;
      auto c = sqlSession().executeNested("SELECT " + quoteIdent(names.back()) + " FROM " + table + " WHERE 1 = 0", none);
      auto r = columnRules(c->columns().at(0));
      if (r) {
        r->notNull = false;
      }
      return r;
    } catch (const OraError&) {
      return nullptr;
    }
  }
  if (names.size() == 1)
    if (const DeclRef* t = scope.findType(names[0]); t && !t->decl->type.empty()) {
      const auto& def = t->runner->toks_[t->decl->type.b];
      if (def.isIdent("RECORD") || def.isIdent("REF") || def.isIdent("TABLE") || def.isIdent("VARRAY")) return nullptr;
      return t->runner->constraintOf(t->decl->type, *t->scope);  // SUBTYPE
    }
  if (names.size() != 1) return nullptr;
  const std::string& w = names[0];
  auto r = std::make_shared<Constraint>();
  bool open = k < type.e && toks_[k].isOp("(");
  auto number = [&](size_t at) { return at < type.e ? std::atoi(toks_[at].text.c_str()) : 0; };
  static const char* texts[] = {"VARCHAR2", "VARCHAR", "CHAR", "NVARCHAR2", "NCHAR", "STRING"};
  static const char* integers[] = {"PLS_INTEGER", "BINARY_INTEGER", "INTEGER", "INT", "SMALLINT", "NATURAL",
                                   "NATURALN", "POSITIVE", "POSITIVEN", "SIMPLE_INTEGER"};
  for (const char* x : texts)
    if (w == x) {
      r->kind = 'C';
      r->length = open ? number(k + 1) : (w == "CHAR" || w == "NCHAR" ? 1 : 0);
      return r;
    }
  for (const char* x : integers)
    if (w == x) {
      r->kind = 'I';
      r->notNull = w == "NATURALN" || w == "POSITIVEN" || w == "SIMPLE_INTEGER";
      return r;
    }
  if (w == "NUMBER" || w == "DECIMAL" || w == "NUMERIC" || w == "DEC" || w == "FLOAT" || w == "REAL" ||
      w == "DOUBLE" || w == "BINARY_DOUBLE" || w == "BINARY_FLOAT") {
    r->kind = 'N';
    if (open && w != "FLOAT") {
      r->precision = number(k + 1);
      if (k + 3 < type.e && toks_[k + 2].isOp(",")) r->scale = number(k + 3) * (toks_[k + 3].isOp("-") ? -1 : 1);
    }
    return r;
  }
  return nullptr;
}

void Runner::conform(const Constraint& rules, Variable& v, const Token& t) {
  (void)t;
  if (v.value.isNull() && !v.boolean) {
    if (rules.notNull) throw OraError(6502, "PL/SQL: numeric or value error");
    return;
  }
  switch (rules.kind) {
    case 'N':
    case 'I': {
      if (v.boolean) return;
      if (v.value.kind() != Value::Kind::Number && v.value.kind() != Value::Kind::Text) return;
      // the common case: a number where any number goes, an integer where one must be
      if (v.value.kind() == Value::Kind::Number && rules.precision == 0 && rules.scale == 0 &&
          (rules.kind == 'N' || v.value.raw().find_first_of(".eE") == std::string::npos))
        return;
      auto n = values::parseNumber(v.value.raw());
      if (!n) throw OraError(6502, "PL/SQL: numeric or value error: character to number conversion error");
      const int places = rules.kind == 'I' ? 0 : rules.scale;
      if ((rules.kind == 'I' || rules.precision > 0 || rules.scale != 0) && !(n->isInt() && places >= 0)) {
        values::Decimal d = n->decimal();
        d.round(places);
        n = values::Number::of(d);
      }
      // no more digits left of the point than precision - scale
      if (rules.precision > 0 && !n->isZero() && n->decimal().exp > rules.precision - rules.scale)
        throw OraError(6502, "PL/SQL: numeric or value error: number precision too large");
      v.value = Value::number(values::toCanonical(*n));
      return;
    }
    case 'C': {
      if (v.boolean) return;
      if (v.value.kind() == Value::Kind::Number) {
        auto n = values::parseNumber(v.value.raw());
        if (n) v.value = Value::text(values::toTm9(*n));
      }
      if (rules.length > 0 && static_cast<int64_t>(characters(v.value.raw())) > rules.length)
        throw OraError(6502, "PL/SQL: numeric or value error: character string buffer too small");
      return;
    }
    default: return;
  }
}

namespace {
// Types made of types: a declaration that names itself (TYPE t IS VARRAY(2)
// OF t) would nest without end.
thread_local int tTypeNesting = 0;
}  // namespace

Variable Runner::instantiateType(const DeclRef& type) {
  Range r = type.decl->type;
  Scope& scope = *type.scope;
  if (r.empty()) return {};
  struct Level {
    Level() { ++tTypeNesting; }
    ~Level() { --tTypeNesting; }
  } level;
  if (tTypeNesting > 64)
    throw OraError(6550, "line " + std::to_string(toks_[r.b].line) + ", column " + std::to_string(toks_[r.b].column) +
                             ":\nPLS-00318: type \"" + type.decl->name +
                             "\" is malformed because it is a non-REF mutually recursive type");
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
