#include "server/plsql/objects.h"
#include "server/plsql/runner.h"
#include "server/plsql/sql_names.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "server/sql/translator.h"
#include "server/values/number.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

namespace {

Value scalarOf(const Variable& v) { return v.boolean ? Value::integer(*v.boolean ? 1 : 0) : v.value; }

// Token::isOp for a one-character operator, asked for every token of a
// statement a loop runs again.
bool isOpChar(const Token& t, char op) { return t.kind == TokenKind::Op && t.text.size() == 1 && t.text[0] == op; }

}  // namespace

// The tokens of [r.b, r.e) a rewrite may replace: names that are not the
// statement's own SQL names, and binds, each with what its neighbours make
// of it. Every other token is copied as written at every run, so a loop's
// statement looks only at these.
Runner::RewriteShape& Runner::rewriteSlots(Range r, Range skip, Range statement) {
  const std::array<size_t, 6> key{r.b, r.e, skip.b, skip.e, statement.b, statement.e};
  if (lastSlots_ && key == lastSlotsKey_) return *lastSlots_;
  lastSlotsKey_ = key;
  if (auto it = rewriteSlots_.find(key); it != rewriteSlots_.end()) return *(lastSlots_ = &it->second);
  uint64_t own = (static_cast<uint64_t>(statement.b) << 32) | statement.e;
  auto names = sqlNames_.find(own);
  if (names == sqlNames_.end()) names = sqlNames_.emplace(own, sqlOwnNames(sqlSession(), toks_, statement)).first;
  const std::vector<bool>& sqlName = names->second;
  RewriteShape shape;
  for (size_t k = r.b; k < r.e; ++k) {
    if (k >= skip.b && k < skip.e) continue;
    const Token& t = toks_[k];
    if (sqlName[k - statement.b] || !(t.kind == TokenKind::Bind || t.isName())) continue;
    // the statement's verb is a reserved word, never a variable
    if (k == statement.b &&
        (t.isIdent("INSERT") || t.isIdent("UPDATE") || t.isIdent("DELETE") || t.isIdent("SELECT")))
      continue;
    RewriteSlot& slot = shape.slots.emplace_back();
    slot.token = k;
    if (t.isName()) slot.name = t.kind == TokenKind::QuotedIdent ? t.text : values::asciiUpperText(t.text);
    bool afterDot = k > r.b && isOpChar(toks_[k - 1], '.');
    bool dotted = afterDot || (k + 1 < r.e && isOpChar(toks_[k + 1], '.'));
    if (t.kind == TokenKind::Ident && t.text.size() == 7 && t.isIdent("CURRENT") && k + 2 < r.e && k > r.b &&
        toks_[k - 1].isIdent("WHERE") && toks_[k + 1].isIdent("OF") && toks_[k + 2].isName())
      slot.kind = RewriteSlot::CurrentOf;
    else if (t.kind == TokenKind::Bind) slot.kind = RewriteSlot::Bind;
    else if (dotted && !afterDot) slot.kind = RewriteSlot::Dotted;
    else if (k + 2 < r.e && isOpChar(toks_[k + 1], '%') && toks_[k + 2].isName()) slot.kind = RewriteSlot::Attribute;
    else if (!dotted && k + 1 < r.e && isOpChar(toks_[k + 1], '(')) slot.kind = RewriteSlot::MaybeElement;
    else if (!dotted) slot.kind = RewriteSlot::Plain;
    else slot.kind = RewriteSlot::Copied;
  }
  return *(lastSlots_ = &rewriteSlots_.emplace(key, std::move(shape)).first->second);
}

namespace {

// What a run replaced, three numbers a slot: its token, its value's last
// token and whether it is a CURRENT OF. Most runs replace few: those are
// kept on the stack.
class RewriteSteps {
 public:
  void note(size_t v) {
    if (noted_ < kNoted) steps_[noted_] = v;
    else more_.push_back(v);
    ++noted_;
  }
  size_t operator[](size_t n) const { return n < kNoted ? steps_[n] : more_[n - kNoted]; }
  size_t size() const { return noted_; }
  bool sameAs(const std::vector<size_t>& kept) const {
    if (kept.size() != noted_) return false;
    for (size_t n = 0; n < noted_; ++n)
      if (kept[n] != (*this)[n]) return false;
    return true;
  }

 private:
  static constexpr size_t kNoted = 48;
  std::array<size_t, kNoted> steps_;
  std::vector<size_t> more_;  // past kNoted
  size_t noted_ = 0;
};

}  // namespace

std::optional<Value> Runner::slotValue(const RewriteSlot& slot, Range r, Scope& scope, NameMet& met, size_t& last,
                                       const Variable*& scalar) {
  const size_t k = slot.token;
  switch (slot.kind) {
    case RewriteSlot::CurrentOf:
      // WHERE CURRENT OF c: the row c fetched last, by its ROWID
      last = k + 2;
      return currentOf(k + 2, scope);
    case RewriteSlot::Bind: return bindValue(bindOf_.at(k));
    case RewriteSlot::Dotted: return dottedValue(k, r, scope, last);
    case RewriteSlot::Attribute: return attributeValue(k, r, scope, last);
    case RewriteSlot::MaybeElement:
      if (Variable* c = scope.find(toks_[k].text); c && c->coll) return elementValue(*c, k, r, scope, last);
      [[fallthrough]];
    case RewriteSlot::Plain:
      if (!met.name || *met.name != slot.name) {
        met.found = scope.find(slot.name);
        met.name = &slot.name;
      }
      if (Variable* v = met.found) {
        if (!v->boolean && !v->record) {
          scalar = v;
          return std::nullopt;
        }
        std::optional<Value> object = objectText(*v);  // an object variable crosses as the SQL object
        return object ? std::move(object) : scalarOf(*v);
      }
      return std::nullopt;
    case RewriteSlot::Copied: break;
  }
  return std::nullopt;
}

// SQL text of tokens [b, e) with locals and binds replaced by parameters.
// A column of a table the statement names wins over a variable of the
// same name, as the compiler resolves them.
const std::string& Runner::rewrite(Range r, Scope& scope, std::vector<Param>& out, Range skip, Range statement) {
  if (statement.empty()) statement = r;
  RewriteShape& shape = rewriteSlots(r, skip, statement);
  const size_t base = out.size();
  out.reserve(base + shape.slots.size());
  // The values first, each slot replaced noted; a run that replaces as the
  // last one did takes that one's text.
  RewriteSteps steps;
  size_t next = r.b;  // the first token not yet taken
  NameMet met;
  for (const RewriteSlot& slot : shape.slots) {
    const size_t k = slot.token;
    if (k < next) continue;  // part of the value before it
    next = k + 1;
    const Variable* scalar = nullptr;
    size_t last = k;
    std::optional<Value> value = slotValue(slot, r, scope, met, last, scalar);
    if (!value && !scalar) continue;  // copied as written
    Param& p = out.emplace_back();
    char name[24] = {'B'};
    auto [end, ec] = std::to_chars(name + 1, name + sizeof name, out.size());
    (void)ec;
    p.name.assign(name, end);
    if (scalar) p.value = scalar->value;
    else p.value = std::move(*value);
    steps.note(k);
    steps.note(last);
    steps.note(slot.kind == RewriteSlot::CurrentOf);
    next = last + 1;
  }
  if (shape.base == base && steps.sameAs(shape.steps)) return shape.text;
  shape.steps.resize(steps.size());
  for (size_t n = 0; n < steps.size(); ++n) shape.steps[n] = steps[n];
  shape.base = base;
  rewriteText(shape, r, skip, out);
  return shape.text;
}

void Runner::rewriteText(RewriteShape& shape, Range r, Range skip, const std::vector<Param>& out) const {
  std::string sql;
  if (r.b < r.e) sql.reserve(toks_[r.e - 1].end - toks_[r.b].begin + 16);
  // tokens [a, b) as written, each with the space after it, less the skipped ones
  auto copy = [&](size_t a, size_t b) {
    if (a >= b) return;
    size_t until = b < r.e ? toks_[b].begin : toks_[b - 1].end;
    sql.append(text_, toks_[a].begin, until - toks_[a].begin);
  };
  auto written = [&](size_t a, size_t b) {
    copy(a, std::min(b, skip.b));
    copy(std::max(a, skip.e), b);
  };
  const std::vector<size_t>& steps = shape.steps;
  size_t next = r.b;
  for (size_t n = 0, i = shape.base; n < steps.size(); n += 3, ++i) {
    const size_t k = steps[n], last = steps[n + 1];
    written(next, k);
    if (steps[n + 2]) sql += "ROWID = ";
    sql += ':';
    sql += out[i].name;
    size_t after = last + 1 < r.e ? toks_[last + 1].begin : toks_[last].end;
    sql.append(text_, toks_[last].end, after - toks_[last].end);
    next = last + 1;
  }
  written(next, r.e);
  shape.text = std::move(sql);
}

// The token closing the parenthesis opened at token open, or end.
size_t Runner::closingParen(size_t open, size_t end) const {
  size_t close = open;
  for (int depth = 0; close < end; ++close) {
    if (toks_[close].isOp("(")) ++depth;
    if (toks_[close].isOp(")") && --depth == 0) break;
  }
  return close;
}

// A record's field, PKG.VAR or OWNER.PKG.VAR, t.COUNT or t.NEXT(i) at token k as one value; last is set to
// the last token it takes.
std::optional<Value> Runner::dottedValue(size_t k, Range r, Scope& scope, size_t& last) {
  std::vector<std::string> names;
  size_t end = k;
  for (size_t j = k; j < r.e && toks_[j].isName(); j += 2) {
    names.push_back(toks_[j].kind == TokenKind::QuotedIdent ? toks_[j].text : values::asciiUpperText(toks_[j].text));
    end = j;
    if (!(j + 1 < r.e && toks_[j + 1].isOp("."))) break;
  }
  bool call = end + 1 < r.e && (toks_[end + 1].isOp("(") || toks_[end + 1].isOp("."));
  Variable* v = nullptr;
  Variable method;
  if (!call && scope.find(names[0])) v = findName(names, scope);  // a record's field
  else if (!call && (names.size() == 2 || names.size() == 3)) v = packageVariable(names, toks_[k]);
  if (!v && !call && collectionMethod(names, {}, scope, &method)) v = &method;  // t.COUNT
  if (!v && call && toks_[end + 1].isOp("(")) {
    // t.NEXT(i), t.EXISTS(i) ...
    size_t close = closingParen(end + 1, r.e);
    if (close < r.e && collectionMethod(names, {end + 1, close + 1}, scope, &method)) {
      v = &method;
      end = close;
    }
  }
  if (!v || v->record || v->cursor) return std::nullopt;
  last = end;
  return scalarOf(*v);
}

// c%ROWCOUNT, SQL%FOUND, SQL%BULK_EXCEPTIONS(i).ERROR_CODE ... at token k:
// the attribute's value; last is set to the last token it takes.
std::optional<Value> Runner::attributeValue(size_t k, Range r, Scope& scope, size_t& last) {
  size_t end = k + 2;
  if (end + 1 < r.e && toks_[end + 1].isOp("(")) {
    end = closingParen(end + 1, r.e);
    while (end + 2 < r.e && toks_[end + 1].isOp(".") && toks_[end + 2].isName()) end += 2;
  }
  const Expr& attr = expression({k, end + 1});
  if (attr.kind != Expr::Attr) return std::nullopt;
  Variable v;
  cursorAttribute(attr, scope, v);
  last = end;
  return v.value;
}

// t(i) and t(i).field at token k: the element's value; last is set to the last token it takes.
Value Runner::elementValue(Variable& coll, size_t k, Range r, Scope& scope, size_t& last) {
  size_t close = closingParen(k + 1, r.e);
  Variable* el = elementAt(coll, {k + 1, close + 1}, scope, false);
  last = close;
  while (el && last + 2 < r.e && toks_[last + 1].isOp(".") && toks_[last + 2].isName()) {
    el = el->record ? el->record->field(toks_[last + 2].text) : nullptr;
    last += 2;
  }
  return el ? el->value : Value();
}

Value Runner::bindValue(size_t index) {
  auto it = assigned_.find(index);
  if (it != assigned_.end()) return it->second;
  return params_ ? (*params_)[index].value : Value();
}

namespace {

[[noreturn]] void characterToNumber() {
  throw OraError(6502, "PL/SQL: numeric or value error: character to number conversion error");
}

// A number for the fast path: nullopt when the value is of a kind the
// fast path leaves to SQL (dates, intervals, raw).
std::optional<values::Number> numberOf(const Variable& v) {
  if (v.boolean) return std::nullopt;
  switch (v.value.kind()) {
    case Value::Kind::Number: {
      auto n = values::parseNumber(v.value.raw());
      if (!n) characterToNumber();
      return n;
    }
    case Value::Kind::Text: {
      auto n = values::parseNumber(v.value.raw());
      if (!n) characterToNumber();
      return n;
    }
    default: return std::nullopt;
  }
}

Value numberValue(const values::Number& n) {
  return Value::number(values::toCanonical(n));
}

void setTruth(Variable& v, std::optional<bool> t) {
  v.record.reset();
  v.coll.reset();
  v.cursor.reset();
  v.cursorDef = nullptr;
  v.boolean = t;
  v.value = t ? Value::integer(*t ? 1 : 0) : Value();
}

void setValue(Variable& v, Value value) {
  v.record.reset();
  v.coll.reset();
  v.cursor.reset();
  v.cursorDef = nullptr;
  v.boolean.reset();
  v.value = std::move(value);
}

bool isScalarText(const Variable& v) {
  return !v.boolean && (v.value.kind() == Value::Kind::Text || v.value.kind() == Value::Kind::Number ||
                        v.value.kind() == Value::Kind::Null);
}

// -1/0/1, or nullopt when the fast path cannot compare the two.
std::optional<int> compareValues(const Variable& a, const Variable& b) {
  if (a.boolean || b.boolean) {
    if (!a.boolean || !b.boolean) return std::nullopt;
    return static_cast<int>(*a.boolean) - static_cast<int>(*b.boolean);
  }
  auto ka = a.value.kind(), kb = b.value.kind();
  using K = Value::Kind;
  if (ka == K::Number || kb == K::Number) {
    if ((ka != K::Number && ka != K::Text) || (kb != K::Number && kb != K::Text)) return std::nullopt;
    auto x = numberOf(a), y = numberOf(b);
    return values::compare(*x, *y);
  }
  if (ka == kb && (ka == K::Text || ka == K::Date || ka == K::Timestamp)) {
    int c = a.value.raw().compare(b.value.raw());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return std::nullopt;
}

}  // namespace

const Expr& Runner::expression(Range r) {
  uint64_t key = (static_cast<uint64_t>(r.b) << 32) | r.e;
  auto it = exprs_.find(key);
  if (it != exprs_.end()) return *it->second;
  auto e = readExpression(toks_, r, [this](size_t k) {
    auto b = bindOf_.find(k);
    return b == bindOf_.end() ? SIZE_MAX : b->second;
  });
  return *exprs_.emplace(key, std::move(e)).first->second;
}

void Runner::evaluate(Range r, Scope& scope, Variable& v) { eval(expression(r), scope, v); }

bool Runner::condition(Range r, Scope& scope) {
  Variable v;
  eval(expression(r), scope, v, true);
  return v.truth().value_or(false);
}

// Through SQL: SELECT <expression> FROM DUAL with locals and binds as
// parameters; a condition as CASE WHEN, NULL when unknown.
void Runner::sqlValue(Range r, Scope& scope, Variable& v, bool asCondition) {
  std::vector<Param> params;
  std::string text = rewrite(r, scope, params);
  std::string sql = asCondition ? "SELECT CASE WHEN " + text + " THEN 1 WHEN NOT (" + text + ") THEN 0 END FROM DUAL"
                                : "SELECT " + text + " FROM DUAL";
  if (asCondition) {
    // the parameters of the second copy
    size_t n = params.size();
    for (size_t i = 0; i < n; ++i) params.push_back(params[i]);
  }
  auto c = [&] {
    sql::PlsqlValueScope plsqlValue;
    return sqlSession().executeNested(sql, params);
  }();
  std::vector<Value> row;
  if (!c->fetch(row) || row.empty()) throw OraError(1403, "no data found");
  if (asCondition) setTruth(v, row[0].isNull() ? std::nullopt : std::optional<bool>(row[0].raw() == "1"));
  else setValue(v, row[0]);
}

void Runner::eval(const Expr& e, Scope& scope, Variable& v, bool asCondition) {
  switch (e.kind) {
    case Expr::Literal:
      if (e.truth >= 0) setTruth(v, e.truth == 1);
      else setValue(v, e.value);
      return;
    case Expr::Bind: setValue(v, bindValue(e.index)); return;
    case Expr::Name: return evalName(e, scope, v, asCondition);
    case Expr::Attr: return cursorAttribute(e, scope, v);
    case Expr::Call: return evalCall(e, scope, v, asCondition);
    case Expr::Neg: return evalNeg(e, scope, v);
    case Expr::Arith: return evalArith(e, scope, v);
    case Expr::Concat: return evalConcat(e, scope, v);
    case Expr::Compare: return evalCompare(e, scope, v);
    case Expr::And:
    case Expr::Or: return evalLogic(e, scope, v);
    case Expr::Not: {
      eval(*e.kids[0], scope, v, true);
      auto x = v.truth();
      return setTruth(v, x ? std::optional<bool>(!*x) : std::nullopt);
    }
    case Expr::IsNull: {
      eval(*e.kids[0], scope, v);
      bool isNull = v.coll ? !v.coll->initialized : v.value.isNull() && !v.boolean && !v.record && !v.cursor;
      return setTruth(v, isNull != e.negated);
    }
    case Expr::Between: return evalBetween(e, scope, v);
    case Expr::In: return evalIn(e, scope, v);
    case Expr::Sql: return sqlValue(e.range, scope, v, asCondition || e.truth == 1);
  }
}

void Runner::evalName(const Expr& e, Scope& scope, Variable& v, bool asCondition) {
  if (const Variable* x = findName(e.names, scope)) {
    v = *x;
    return;
  }
  // outside a handler: no error
  if (e.names.size() == 1 && e.names[0] == "SQLERRM") return setValue(v, Value::text(errorMessage(0)));
  if (e.names.size() == 1 && e.names[0] == "SQLCODE") return setValue(v, Value::integer(0));
  if (collectionMethod(e.names, {}, scope, &v)) return;
  if (objectMethod(e.names, e.range.b, {}, scope, &v)) return;
  if (auto direct = directValue(e.range, scope)) {
    v = std::move(*direct);
    return;
  }
  return sqlValue(e.range, scope, v, asCondition);
}

void Runner::evalCall(const Expr& e, Scope& scope, Variable& v, bool asCondition) {
  Variable* x = e.names.size() <= 2 ? findName(e.names, scope) : nullptr;
  if (x && x->coll) {
    const Variable* el = elementAt(*x, e.args, scope, false);
    for (const auto& f : e.fields) el = el && el->record ? el->record->field(f) : nullptr;
    if (!el) return sqlValue(e.range, scope, v, asCondition);
    v = *el;
    return;
  }
  if (updatedColumns_ && e.names.size() == 1 && e.names[0] == "UPDATING") {
    Variable column;
    evaluate({e.args.b + 1, e.args.e - 1}, scope, column);
    std::string name = values::asciiUpperText(column.value.raw());
    bool updating = scope.find("UPDATING") && scope.find("UPDATING")->truth().value_or(false) &&
                    std::find(updatedColumns_->begin(), updatedColumns_->end(), name) != updatedColumns_->end();
    return setTruth(v, updating);
  }
  if (e.names.size() == 1 && e.names[0] == "SQLERRM" && e.fields.empty() && !scope.findSubs("SQLERRM")) {
    Variable code;
    evaluate({e.args.b + 1, e.args.e - 1}, scope, code);
    auto n = numberOf(code);
    return setValue(v, Value::text(errorMessage(n ? n->truncatedInt() : 0)));
  }
  if (e.fields.empty() && collectionMethod(e.names, e.args, scope, &v)) return;
  if (e.fields.empty() && collectionConstructor(e.names, e.args, scope, v)) return;
  if (e.fields.empty() && objectMethod(e.names, e.range.b, e.args, scope, &v)) return;
  if (e.fields.empty() && userConstructor(e.names, e.range.b, e.args, scope, v)) return;
  if (!e.fields.empty()) {
    // f(...).attr: an attribute of the object a function or constructor gives
    Variable made;
    std::optional<Variable> base;
    if (userConstructor(e.names, e.range.b, e.args, scope, made)) base = std::move(made);
    else base = directValue({e.range.b, e.args.e}, scope);
    if (base && !base->record && !base->value.isNull())
      if (auto d = types::decode(base->value.raw())) {
        // an object in its SQL text form (a collection has no schemaObject): its attributes by name
        auto dot = d->typeName.find('.');
        std::optional<Variable> object = schemaObject({d->typeName.substr(0, dot), d->typeName.substr(dot + 1)});
        if (object && storeObjectText(*object, *base)) base = std::move(object);
      }
    const Variable* field = base ? &*base : nullptr;
    for (const auto& f : e.fields) field = field && field->record ? field->record->field(f) : nullptr;
    if (field) {
      v = *field;
      return;
    }
  }
  if (auto direct = directValue(e.range, scope)) {
    v = std::move(*direct);
    return;
  }
  if (e.fields.empty() && collectionConstructor(e.names, e.args, scope, v, true)) return;
  return sqlValue(e.range, scope, v, asCondition);
}

void Runner::evalNeg(const Expr& e, Scope& scope, Variable& v) {
  eval(*e.kids[0], scope, v);
  if (v.value.isNull()) return setValue(v, Value());
  auto n = numberOf(v);
  if (!n) return sqlValue(e.range, scope, v, false);
  return setValue(v, numberValue(values::neg(*n)));
}

void Runner::evalArith(const Expr& e, Scope& scope, Variable& v) {
  Variable a, b;
  eval(*e.kids[0], scope, a);
  eval(*e.kids[1], scope, b);
  if ((a.value.isNull() && !a.boolean) || (b.value.isNull() && !b.boolean)) {
    if (isScalarText(a) && isScalarText(b)) return setValue(v, Value());
    return sqlValue(e.range, scope, v, false);
  }
  auto x = numberOf(a);
  auto y = x ? numberOf(b) : std::nullopt;
  if (!x || !y) return sqlValue(e.range, scope, v, false);
  values::Number r;
  try {
    switch (e.op[0]) {
      case '+': r = values::add(*x, *y); break;
      case '-': r = values::sub(*x, *y); break;
      case '*': r = values::mul(*x, *y); break;
      default: r = values::div(*x, *y); break;
    }
  } catch (const std::exception&) {
    if (e.op[0] == '/' && y->isZero()) throw OraError(1476, "divisor is equal to zero");
    throw OraError(6502, "PL/SQL: numeric or value error");
  }
  return setValue(v, numberValue(r));
}

void Runner::evalConcat(const Expr& e, Scope& scope, Variable& v) {
  Variable a, b;
  eval(*e.kids[0], scope, a);
  eval(*e.kids[1], scope, b);
  if (!isScalarText(a) || !isScalarText(b)) return sqlValue(e.range, scope, v, false);
  auto text = [](const Variable& x) -> std::string {
    if (x.value.kind() == Value::Kind::Number) {
      auto n = values::parseNumber(x.value.raw());
      return n ? values::toTm9(*n) : x.value.raw();
    }
    return x.value.raw();
  };
  std::string r = text(a) + text(b);
  return setValue(v, r.empty() ? Value() : Value::text(std::move(r)));
}

void Runner::evalCompare(const Expr& e, Scope& scope, Variable& v) {
  Variable a, b;
  eval(*e.kids[0], scope, a);
  eval(*e.kids[1], scope, b);
  if ((a.value.isNull() && !a.boolean) || (b.value.isNull() && !b.boolean)) return setTruth(v, std::nullopt);
  auto c = compareValues(a, b);
  if (!c) return sqlValue(e.range, scope, v, true);
  const std::string& o = e.op;
  bool r = o == "=" ? *c == 0 : o == "<>" ? *c != 0 : o == "<" ? *c < 0 : o == ">" ? *c > 0 : o == "<=" ? *c <= 0 : *c >= 0;
  return setTruth(v, r);
}

// AND and OR: FALSE AND ... and TRUE OR ... decide without the right side.
void Runner::evalLogic(const Expr& e, Scope& scope, Variable& v) {
  Variable a;
  eval(*e.kids[0], scope, a, true);
  auto x = a.truth();
  bool isAnd = e.kind == Expr::And;
  if (x && *x != isAnd) return setTruth(v, x);  // FALSE AND ..., TRUE OR ...
  Variable b;
  eval(*e.kids[1], scope, b, true);
  auto y = b.truth();
  if (y && *y != isAnd) return setTruth(v, y);
  if (!x || !y) return setTruth(v, std::nullopt);
  return setTruth(v, isAnd);
}

void Runner::evalBetween(const Expr& e, Scope& scope, Variable& v) {
  Variable x, lo, hi;
  eval(*e.kids[0], scope, x);
  eval(*e.kids[1], scope, lo);
  eval(*e.kids[2], scope, hi);
  auto part = [](const Variable& a, const Variable& b, bool& fallback) -> std::optional<bool> {
    if (a.value.isNull() || b.value.isNull()) return std::nullopt;
    auto c = compareValues(a, b);
    if (!c) fallback = true;
    return c && *c >= 0;
  };
  bool fallback = false;
  auto p = part(x, lo, fallback), q = part(hi, x, fallback);
  if (fallback) return sqlValue(e.range, scope, v, true);
  std::optional<bool> r;
  if ((p && !*p) || (q && !*q)) r = false;
  else if (p && q) r = true;
  if (r && e.negated) r = !*r;
  return setTruth(v, r);
}

void Runner::evalIn(const Expr& e, Scope& scope, Variable& v) {
  Variable x;
  eval(*e.kids[0], scope, x);
  if (x.value.isNull()) return setTruth(v, std::nullopt);
  bool unknown = false;
  for (size_t i = 1; i < e.kids.size(); ++i) {
    Variable y;
    eval(*e.kids[i], scope, y);
    if (y.value.isNull()) {
      unknown = true;
      continue;
    }
    auto c = compareValues(x, y);
    if (!c) return sqlValue(e.range, scope, v, true);
    if (*c == 0) return setTruth(v, !e.negated);
  }
  return setTruth(v, unknown ? std::nullopt : std::optional<bool>(e.negated));
}

// A local, a record's field, or a package variable (and its fields).
Variable* Runner::findName(const std::vector<std::string>& names, Scope& scope) {
  Variable* x = scope.find(names[0]);
  size_t k = 1;
  if (!x && names.size() >= 2) {
    // PKG.VAR[.FIELD] or OWNER.PKG.VAR[.FIELD]
    for (size_t n = std::min<size_t>(3, names.size()); n >= 2 && !x; --n) {
      x = packageVariable({names.begin(), names.begin() + static_cast<long>(n)}, toks_.front());
      k = n;
    }
  }
  for (; x && k < names.size(); ++k) x = x->record ? x->record->field(names[k]) : nullptr;
  return x;
}

// An assignment target: a local, a record's field, a package variable
// or a bind; null when the range is none of these.
std::function<void(const Variable&)> Runner::target(Range r, Scope& scope) {
  const Token& t = toks_[r.b];
  if (r.e - r.b == 1 && t.kind == TokenKind::Bind) {
    size_t index = bindOf_.at(r.b);
    return [this, index](const Variable& v) {
      auto it = sameName_.find(index);
      std::vector<size_t> all = it == sameName_.end() ? std::vector<size_t>{index} : it->second;
      for (size_t i : all) {
        assigned_[i] = v.value;
        if (v.cursor) assignedCursors_[i] = v.cursor;
        else assignedCursors_.erase(i);
      }
    };
  }
  if (Variable* x = lvalue(r, scope))
    return [this, x, at = r.b](const Variable& v) { store(*x, v, toks_[at]); };
  return nullptr;
}

// Assignment into a variable: records take records, cursor variables
// cursors; an explicit cursor stays what it is.
void Runner::store(Variable& x, const Variable& v, const Token& t) {
  if (storeObjectText(x, v)) return;  // an object made or read in SQL
  if (x.record && !v.record && !x.record->fields.empty())
    throw OraError(6550, at(t) + "PLS-00382: expression is of wrong type");
  if (x.coll && !v.coll) {
    if (!v.value.isNull() || v.boolean || v.record || v.cursor)
      throw OraError(6550, at(t) + "PLS-00382: expression is of wrong type");
    // NULL makes a nested table or VARRAY atomically null again
    Collection& c = *x.coll;
    c.items.clear();
    c.textItems.clear();
    c.allocated = 0;
    c.initialized = c.kind == Collection::IndexBy;
    return;
  }
  const CursorDef* def = x.cursorDef;
  if (std::shared_ptr<const Constraint> rules = x.rules) {
    if (rules->constant)
      throw OraError(6550, at(t) + "PLS-00363: expression '" + rules->name + "' cannot be used as an assignment target");
    Variable fitted = v;
    conform(*rules, fitted, t);
    x = std::move(fitted);
    x.rules = std::move(rules);
  } else {
    x = v;
    x.rules = nullptr;  // a constant's value makes no constant of its target
  }
  x.cursorDef = def;
}

void Runner::assign(Range r, Scope& scope, const Variable& v) {
  if (r.e - r.b == 1 && toks_[r.b].isName())  // the common case: a local
    if (Variable* x = scope.find(toks_[r.b].text)) return store(*x, v, toks_[r.b]);
  auto set = target(r, scope);
  if (!set) {
    const Token& t = toks_[r.b];
    throw OraError(6550, "line " + std::to_string(t.line) + ", column " + std::to_string(t.column) +
                             ":\nPLS-00201: identifier '" + values::asciiUpperText(t.text) + "' must be declared");
  }
  set(v);
}

}  // namespace tarvik::server::plsql
