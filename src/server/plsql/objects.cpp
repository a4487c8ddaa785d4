#include "server/plsql/objects.h"

#include "server/plsql/runner.h"

namespace tarvik::server::plsql {

namespace {

Value valueOf(const types::Datum& d) {
  switch (d.kind) {
    case types::Datum::Kind::Null: return Value();
    case types::Datum::Kind::Number: return Value::number(d.scalar);
    case types::Datum::Kind::Binary: return Value::binary(d.scalar);
    case types::Datum::Kind::Text: return d.scalar.empty() ? Value() : Value::text(d.scalar);
    default: return Value::text(types::encode(d));
  }
}

}  // namespace

types::Datum datumOf(const Variable& v) {
  if (v.record && !v.record->objectType.empty()) {
    types::Datum d;
    d.kind = types::Datum::Kind::Object;
    d.typeName = v.record->objectType;
    for (const auto& f : v.record->fields) d.items.push_back(datumOf(f));
    return d;
  }
  if (v.boolean) return types::Datum::number(*v.boolean ? "1" : "0");
  const Value& x = v.value;
  if (x.isNull()) return {};
  if (x.kind() == Value::Kind::Number) return types::Datum::number(x.raw());
  if (x.kind() == Value::Kind::Binary) return types::Datum::binary(x.raw());
  if (auto d = types::decode(x.raw())) return *d;  // an object or collection made in SQL
  return types::Datum::text(x.raw());
}

std::optional<Value> objectText(const Variable& v) {
  if (!v.record || v.record->objectType.empty()) return std::nullopt;
  return Value::text(types::encode(datumOf(v)));
}

bool storeObjectText(Variable& x, const Variable& v) {
  if (!x.record || x.record->objectType.empty() || v.record || v.coll || v.cursor || v.boolean) return false;
  Record& r = *x.record;
  if (v.value.isNull()) {
    for (auto& f : r.fields) f = Variable{};
    return true;
  }
  auto d = types::decode(v.value.raw());
  // the text form reads the same for objects and collections: the type tells
  if (!d || (d->kind != types::Datum::Kind::Object && d->kind != types::Datum::Kind::Collection)) return false;
  if (d->typeName != r.objectType)
    throw OraError(932, "inconsistent datatypes: expected " + r.objectType + " got " + d->typeName);
  for (size_t i = 0; i < r.fields.size() && i < d->items.size(); ++i) {
    r.fields[i] = Variable{};
    r.fields[i].value = valueOf(d->items[i]);
    }
  return true;
}

// A variable of a schema object type: a record of its attributes.
std::optional<Variable> Runner::schemaObject(const std::vector<std::string>& names) {
  auto o = s_.resolveObject(names, false);
  if (!o || o->type != "TYPE") return std::nullopt;
  checkTypeUse(s_, *o);
  auto type = types::findUserType(s_.db(), o->owner, o->name);
  if (!type || type->isCollection()) return std::nullopt;
  auto r = std::make_unique<Record>();
  r->objectType = type->qualified();
  for (const auto& a : type->attributes) {
    r->names.push_back(a.name);
    r->fields.emplace_back();
  }
  Variable v;
  v.record = Boxed<Record>(std::move(r));
  return v;
}

// OBJ.METHOD[(args)]: the method of the object's type runs from its TYPE
// BODY with SELF bound to the object.
bool Runner::objectMethod(const std::vector<std::string>& names, size_t nameAt, Range args, Scope& scope, Variable* result) {
  if (names.size() < 2) return false;
  Variable* obj = findName({names.begin(), names.end() - 1}, scope);
  if (!obj || !obj->record || obj->record->objectType.empty()) return false;
  const std::string& method = names.back();
  const Token& t = toks_[nameAt];
  auto dot = obj->record->objectType.find('.');
  auto type = s_.resolveObject({obj->record->objectType.substr(0, dot), obj->record->objectType.substr(dot + 1)}, false);
  if (!type || type->type != "TYPE") return false;
  UnitState& u = unitState(*type, names, t, tInQuery > 0);
  auto it = u.bodyScope.subs.find(method);
  if (it == u.bodyScope.subs.end())
    throw OraError(6550, at(t) + "PLS-00302: component '" + method + "' must be declared\nORA-06550: " + at(t) +
                             "PL/SQL: Statement ignored");
  auto actuals = callArguments(args, scope);
  const SubRef& ref = choose(it->second, actuals, result != nullptr, t, method);
  Variable value = ref.runner->invoke(ref, actuals, t, obj);
  if (result) *result = std::move(value);
  return true;
}

// A user-defined constructor runs with SELF an object of NULL attributes
// and gives SELF back; the attribute-value constructor serves any call
// that none of them takes.
bool Runner::userConstructor(const std::vector<std::string>& names, size_t nameAt, Range args, Scope& scope,
                             Variable& result) {
  if (names.empty() || names.size() > 2 || scope.find(names[0])) return false;
  auto type = s_.resolveObject(names, false);
  if (!type || type->type != "TYPE" || !findUnit(s_, *type, "TYPE BODY")) return false;
  std::optional<Variable> self = schemaObject(names);
  if (!self) return false;
  const Token& t = toks_[nameAt];
  UnitState& u = unitState(*type, names, t, tInQuery > 0);
  auto it = u.bodyScope.subs.find(type->name);
  if (it == u.bodyScope.subs.end()) return false;
  auto actuals = callArguments(args, scope);
  std::vector<SubRef> fitting;
  for (const auto& ref : it->second)
    if (ref.def->constructor && fit(*ref.def, actuals)) fitting.push_back(ref);
  if (fitting.empty()) return false;
  const SubRef& ref = choose(fitting, actuals, true, t, type->name);
  result = ref.runner->invoke(ref, actuals, t, &*self);
  return true;
}

}  // namespace tarvik::server::plsql
