#include <cmath>
#include <optional>
#include <utility>

#include "server/plsql/runner.h"

// Index-by tables, nested tables and VARRAYs: their declaration,
// constructors, elements (in expressions, as targets and in SQL) and the
// methods COUNT, FIRST, LAST, NEXT, PRIOR, EXISTS, LIMIT, DELETE, EXTEND
// and TRIM.

namespace tarvik::server::plsql {

namespace {

[[noreturn]] void uninitialized() { throw OraError(6531, "Reference to uninitialized collection"); }
[[noreturn]] void beyondCount() { throw OraError(6533, "Subscript beyond count"); }
[[noreturn]] void outsideLimit() { throw OraError(6532, "Subscript outside of limit"); }

int64_t integerOf(const Variable& v) {
  if (v.value.isNull()) throw OraError(6502, "PL/SQL: numeric or value error: NULL index table key value");
  double d = v.value.toDouble();
  if (v.value.kind() == Value::Kind::Text && !std::isfinite(d))
    throw OraError(6502, "PL/SQL: numeric or value error: character to number conversion error");
  return static_cast<int64_t>(std::llround(d));
}

Variable number(int64_t n) {
  Variable v;
  v.value = Value::integer(n);
  return v;
}

Variable text(const std::string& s) {
  Variable v;
  if (!s.empty()) v.value = Value::text(s);
  return v;
}

Variable newElement(const Collection& c) { return c.element ? *c.element : Variable{}; }

}  // namespace

// TABLE OF t [NOT NULL] [INDEX BY k], VARRAY(n) OF t, VARYING ARRAY(n) OF t
Variable Runner::instantiateCollection(Range def, Scope& scope) {
  auto c = std::make_unique<Collection>();
  size_t k = def.b;
  if (toks_[k].isIdent("TABLE")) {
    c->kind = Collection::Nested;
    ++k;
  } else {
    c->kind = Collection::Varray;
    if (toks_[k].isIdent("VARYING")) ++k;
    k += 1;  // VARRAY / ARRAY
    if (k + 2 < def.e && toks_[k].isOp("(")) {
      c->limit = std::atoll(toks_[k + 1].text.c_str());
      k += 3;
    }
  }
  if (k < def.e && toks_[k].isIdent("OF")) ++k;
  Range element{k, def.e};
  for (size_t j = k; j < def.e; ++j) {
    if (toks_[j].isIdent("NOT") || toks_[j].isIdent("INDEX")) element.e = std::min(element.e, j);
    if (toks_[j].isIdent("INDEX") && j + 2 < def.e && toks_[j + 1].isIdent("BY")) {
      c->kind = Collection::IndexBy;
      const std::string& key = toks_[j + 2].text;
      c->byText = key == "VARCHAR2" || key == "VARCHAR" || key == "STRING" || key == "LONG";
    }
  }
  c->initialized = c->kind == Collection::IndexBy;
  c->element = std::make_shared<const Variable>(instantiate(element, scope));
  Variable v;
  v.coll = Boxed<Collection>(std::move(c));
  return v;
}

// The element at `index`; with `create` an index-by table gains it.
Variable* Runner::element(Variable& var, const Variable& index, bool create, const Token& t) {
  Collection& c = *var.coll;
  if (!c.initialized) uninitialized();
  if (c.byText) {
    if (index.value.isNull()) throw OraError(6502, "PL/SQL: numeric or value error: NULL index table key value");
    std::string key = index.value.raw();
    auto it = c.textItems.find(key);
    if (it != c.textItems.end()) return &it->second;
    if (!create) throw OraError(1403, "no data found");
    return &(c.textItems[key] = newElement(c));
  }
  int64_t i = integerOf(index);
  auto it = c.items.find(i);
  if (it != c.items.end()) return &it->second;
  if (c.kind != Collection::IndexBy) {
    if (i < 1 || i > c.allocated) {
      if (c.kind == Collection::Varray && (i < 1 || i > c.limit)) outsideLimit();
      beyondCount();
    }
    if (!create) throw OraError(1403, "no data found");
  } else if (!create) {
    throw OraError(1403, "no data found");
  }
  (void)t;
  return &(c.items[i] = newElement(c));
}

std::optional<Variable> Runner::schemaCollection(const std::vector<std::string>& names) {
  auto type = s_.resolveObject(names, false);
  if (!type || type->type != "TYPE") return std::nullopt;
  checkTypeUse(s_, *type);
  // TYPE name [FORCE] {AS | IS} {TABLE OF ... | VARRAY(n) OF ...}
  Runner source(s_, sourceOf(s_, *type, "TYPE"), nullptr);
  const auto& t = source.toks_;
  size_t k = 0;
  while (k < t.size() && !t[k].isIdent("AS") && !t[k].isIdent("IS")) ++k;
  if (k + 1 >= t.size() || !(t[k + 1].isIdent("TABLE") || t[k + 1].isIdent("VARRAY") || t[k + 1].isIdent("VARYING")))
    return std::nullopt;
  size_t end = k + 1;
  while (end < t.size() && t[end].kind != TokenKind::End && !t[end].isOp(";")) ++end;
  Scope none;
  Variable v = source.instantiateCollection({k + 1, end}, none);
  v.coll->typeName = type->name;
  return v;
}

// coll(args) where args is "( expr )".
Variable* Runner::elementAt(Variable& coll, Range args, Scope& scope, bool create) {
  auto list = commaList({args.b + 1, args.e - 1});
  if (list.size() != 1)
    throw OraError(6550, at(toks_[args.b]) + "PLS-00306: wrong number or types of arguments in call to '" +
                             coll.coll->typeName + "'");
  Variable index;
  evaluate(list[0], scope, index);
  return element(coll, index, create, toks_[args.b]);
}

// TYPE(a, b, ...) for a nested table or VARRAY type in scope.
bool Runner::collectionConstructor(const std::vector<std::string>& names, Range args, Scope& scope, Variable& result,
                                   bool schema) {
  const DeclRef* type = !schema && names.size() == 1 ? scope.findType(names[0]) : nullptr;
  Variable v;
  if (type) {
    Range def = type->decl->type;
    if (def.empty()) return false;
    const auto& ttoks = type->runner->toks_;
    if (!ttoks[def.b].isIdent("TABLE") && !ttoks[def.b].isIdent("VARRAY") && !ttoks[def.b].isIdent("VARYING")) return false;
    v = type->runner->instantiateType(*type);
  } else if (auto shape = schema && names.size() <= 2 ? schemaCollection(names) : std::nullopt) {
    v = std::move(*shape);
  } else {
    return false;
  }
  if (!v.coll || v.coll->kind == Collection::IndexBy) return false;
  Collection& c = *v.coll;
  c.initialized = true;
  c.typeName = names.back();
  for (Range r : commaList({args.b + 1, args.e - 1})) {
    Variable x = newElement(c);
    Variable e;
    evaluate(r, scope, e);
    if (x.record && !e.record) throw OraError(6550, at(toks_[r.b]) + "PLS-00382: expression is of wrong type");
    x = e;
    c.items[++c.allocated] = std::move(x);
  }
  if (c.kind == Collection::Varray && c.allocated > c.limit) outsideLimit();
  result = std::move(v);
  return true;
}

namespace {

// The arguments a method takes, fewest and most; none for a name that is not a method used this way.
std::optional<std::pair<size_t, size_t>> methodArity(const std::string& m, bool expression) {
  if (expression) {
    if (m == "EXISTS" || m == "NEXT" || m == "PRIOR") return std::pair<size_t, size_t>{1, 1};
    if (m == "COUNT" || m == "LIMIT" || m == "FIRST" || m == "LAST") return std::pair<size_t, size_t>{0, 0};
  } else {
    if (m == "DELETE" || m == "EXTEND") return std::pair<size_t, size_t>{0, 2};
    if (m == "TRIM") return std::pair<size_t, size_t>{0, 1};
  }
  return std::nullopt;
}

Variable exists(const Collection& c, const Variable& key) {
  if (!c.initialized) return truthValue(false);
  if (c.byText) return truthValue(!key.value.isNull() && c.textItems.count(key.value.raw()));
  return truthValue(!key.value.isNull() && c.items.count(integerOf(key)));
}

// The key after (NEXT) or before (PRIOR) key, null when there is none.
Variable neighbour(const Collection& c, const Variable& key, bool next) {
  if (key.value.isNull()) return Variable{};
  if (c.byText) {
    auto it = next ? c.textItems.upper_bound(key.value.raw()) : c.textItems.lower_bound(key.value.raw());
    if (next && it != c.textItems.end()) return text(it->first);
    if (!next && it != c.textItems.begin()) return text(std::prev(it)->first);
    return Variable{};
  }
  auto it = next ? c.items.upper_bound(integerOf(key)) : c.items.lower_bound(integerOf(key));
  if (next && it != c.items.end()) return number(it->first);
  if (!next && it != c.items.begin()) return number(std::prev(it)->first);
  return Variable{};
}

// COUNT, LIMIT, FIRST, LAST, NEXT and PRIOR.
Variable query(const Collection& c, const std::string& m, const std::vector<Variable>& a) {
  if (m == "COUNT") return number(static_cast<int64_t>(c.count()));
  if (m == "LIMIT") return c.kind == Collection::Varray ? number(c.limit) : Variable{};
  if (m == "NEXT" || m == "PRIOR") return neighbour(c, a[0], m == "NEXT");
  bool first = m == "FIRST";
  if (c.byText && !c.textItems.empty()) return text(first ? c.textItems.begin()->first : c.textItems.rbegin()->first);
  if (!c.byText && !c.items.empty()) return number(first ? c.items.begin()->first : c.items.rbegin()->first);
  return Variable{};
}

}  // namespace

// coll.METHOD[(args)] as an expression (result set) or a statement
// (result null); false when `names` is not a collection's method.
bool Runner::collectionMethod(const std::vector<std::string>& names, Range args, Scope& scope, Variable* result) {
  if (names.size() < 2) return false;
  Variable* var = findName({names.begin(), names.end() - 1}, scope);
  if (!var || !var->coll) return false;
  Collection& c = *var->coll;
  const std::string& m = names.back();
  std::vector<Variable> a;
  if (!args.empty())
    for (Range r : commaList({args.b + 1, args.e - 1})) {
      a.emplace_back();
      evaluate(r, scope, a.back());
    }
  bool expression = result != nullptr;
  auto arity = methodArity(m, expression);
  auto checkArity = [&] {
    if (a.size() < arity->first || a.size() > arity->second)
      throw OraError(6550, at(toks_[args.empty() ? 0 : args.b]) + "PLS-00306: wrong number or types of arguments in call to '" +
                               m + "'");
  };
  if (m == "EXISTS" && expression) {
    checkArity();
    *result = exists(c, a[0]);
    return true;
  }
  if (!c.initialized) uninitialized();
  if (!arity) return false;
  checkArity();
  if (expression) *result = query(c, m, a);
  else changeCollection(*var, m, a, args);
  return true;
}

// DELETE, EXTEND and TRIM.
void Runner::changeCollection(Variable& var, const std::string& m, const std::vector<Variable>& a, Range args) {
  Collection& c = *var.coll;
  if (m == "DELETE") {
    if (a.empty()) {
      c.items.clear();
      c.textItems.clear();
      if (c.kind != Collection::IndexBy) c.allocated = 0;
      return;
    }
    if (c.kind == Collection::Varray)
      throw OraError(6550, at(toks_[args.b]) + "PLS-00306: wrong number or types of arguments in call to 'DELETE'");
    if (c.byText) {
      std::string lo = a[0].value.raw(), hi = a.size() > 1 ? a[1].value.raw() : lo;
      c.textItems.erase(c.textItems.lower_bound(lo), lo <= hi ? c.textItems.upper_bound(hi) : c.textItems.lower_bound(lo));
      return;
    }
    int64_t lo = integerOf(a[0]), hi = a.size() > 1 ? integerOf(a[1]) : lo;
    if (lo <= hi) c.items.erase(c.items.lower_bound(lo), c.items.upper_bound(hi));
    return;
  }
  if (c.kind == Collection::IndexBy)
    throw OraError(6550, at(toks_[0]) + "PLS-00306: wrong number or types of arguments in call to '" + m + "'");
  int64_t n = a.empty() ? 1 : integerOf(a[0]);
  if (m == "TRIM") {
    if (n > c.allocated) beyondCount();
    for (int64_t i = 0; i < n; ++i) c.items.erase(c.allocated--);
    return;
  }
  Variable copy = a.size() > 1 ? *element(var, a[1], false, toks_[args.b]) : newElement(c);
  if (c.kind == Collection::Varray && c.allocated + n > c.limit) outsideLimit();
  for (int64_t i = 0; i < n; ++i) c.items[++c.allocated] = copy;
}

// BULK COLLECT INTO: each target collection gets one column of the rows,
// from index 1, replacing what it held.
void Runner::bulkInto(const std::vector<Range>& targets, const std::vector<ColumnDesc>& columns,
                      std::vector<std::vector<Value>>& rows, Scope& scope) {
  std::vector<Variable*> colls;
  for (Range t : targets) {
    Variable* x = lvalue(t, scope);
    if (!x || !x->coll)
      throw OraError(6550, at(toks_[t.b]) + "PLS-00497: cannot mix between single row and multi-row (BULK) in INTO list");
    colls.push_back(x);
  }
  bool records = colls.size() == 1 && columns.size() > 1;
  if (!records && colls.size() != columns.size())
    throw OraError(6550, at(toks_[targets.front().b]) + "PLS-00394: wrong number of values in the INTO list of a FETCH statement");
  for (Variable* x : colls) {
    Collection& c = *x->coll;
    c.items.clear();
    c.textItems.clear();
    c.initialized = true;
    c.allocated = 0;
  }
  for (auto& row : rows)
    for (size_t t = 0; t < colls.size(); ++t) {
      Collection& c = *colls[t]->coll;
      Variable e = newElement(c);
      if (records) {
        if (!e.record || e.record->fields.size() != row.size())
          throw OraError(6504, "PL/SQL: Return types of Result Set variables or query do not match");
        for (size_t i = 0; i < row.size(); ++i) e.record->fields[i].value = row[i];
      } else {
        e.value = row[t];
      }
      c.items[++c.allocated] = std::move(e);
    }
}

}  // namespace tarvik::server::plsql
