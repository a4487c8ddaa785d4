#include "server/session/literal_shapes.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <set>
#include <utility>

#include "server/engine/sqlite_util.h"
#include "server/session/literal_classes.h"
#include "server/session/row_query_shape.h"
#include "server/sql/generator.h"
#include "server/api.h"
#include "server/sql/quoted_number.h"
#include "server/sql/token.h"
#include "server/values/utf8.h"
#include "server/values/number.h"

namespace tarvik::server::dml {

using namespace literal_classes;

namespace {

// A stamp no template's base had before, in any session.
uint64_t newBaseStamp() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// The digits of a classed number as they stand in the query: its
// coefficient without sign, point, leading zeros or the zeros that end its
// places ("-0012.50" -> "125"), at the end of `out`.
void appendNumberDigits(std::string& out, std::string_view v) {
  if (!v.empty() && v.front() == '-') v.remove_prefix(1);
  const size_t dot = v.find('.');
  std::string_view whole = v.substr(0, dot);
  std::string_view places = dot == std::string_view::npos ? std::string_view() : v.substr(dot + 1);
  while (!places.empty() && places.back() == '0') places.remove_suffix(1);
  // the leading zeros run on into the places when the whole part has only those
  const size_t first = whole.find_first_not_of('0');
  if (first != std::string_view::npos) {
    out.append(whole.substr(first));
  } else {
    const size_t inPlaces = places.find_first_not_of('0');
    if (inPlaces == std::string_view::npos) {
      out += '0';
      return;
    }
    places.remove_prefix(inPlaces);
  }
  out.append(places);
}

std::string numberDigits(std::string_view v) {
  std::string digits;
  appendNumberDigits(digits, v);
  return digits;
}

// How the generator writes a literal into the row query: a text quoted, a
// text that reads as a number where a number is wanted, a number literal
// in its canonical form.
std::optional<std::string> written(const TextLiteral& l, const std::string& value, bool asNumber) {
  // DATE 'YYYY-MM-DD' is read at its midnight
  if (l.date) return asNumber ? std::nullopt : std::optional<std::string>(quoteLiteral(value + " 00:00:00"));
  if (l.number) {
    if (!asNumber) return std::nullopt;  // a number literal has one written form
    // a plain integer's canonical form: its digits without leading zeros
    if (plainInteger(value)) {
      const size_t digit = value.find_first_not_of('0');
      return digit == std::string::npos ? std::string("0") : value.substr(digit);
    }
    const auto n = values::parseNumber(value);
    return sql::numberLiteralSql(n ? values::toCanonical(*n) : value);
  }
  if (!asNumber) return quoteLiteral(value);
  return sql::quotedNumberSql(value);
}

// A signed or decimal number's written form split around its digits
// (numberDigits), as numberLiteralSql writes every number of its class:
// "-" before a negative integer's, a decimal's within its division by its
// scale. None for any other number, or one not written so.
std::optional<std::pair<std::string, std::string>> aroundDigits(const TextLiteral& l, const std::string& value) {
  const bool negative = !value.empty() && value.front() == '-';
  if (!l.number || (l.places == 0 && !negative)) return std::nullopt;
  const std::string digits = numberDigits(value);
  std::pair<std::string, std::string> around;
  if (l.places == 0) {
    around.first = "-";
  } else {
    around.first = negative ? "(CAST(-" : "(CAST(";
    around.second = " AS REAL) / 1" + std::string(l.places, '0') + ")";
  }
  const auto w = written(l, value, true);
  if (!w || *w != around.first + digits + around.second) return std::nullopt;
  return around;
}

// The parameter a written value stands for where it is one literal: a
// quoted text, or an integer of at most 18 digits (parameterizeLiterals).
std::optional<LiteralValue> parameterOf(const std::string& w) {
  if (w.size() >= 2 && w.front() == '\'' && w.back() == '\'') {
    std::string value;
    value.reserve(w.size() - 2);
    for (size_t i = 1; i + 1 < w.size(); ++i) {
      if (w[i] == '\'') {
        if (i + 2 >= w.size() || w[i + 1] != '\'') return std::nullopt;
        ++i;
      }
      value += w[i];
    }
    return value;
  }
  if (w.empty() || w.size() > 18) return std::nullopt;
  for (char c : w)
    if (c < '0' || c > '9') return std::nullopt;
  int64_t n = 0;
  if (std::from_chars(w.data(), w.data() + w.size(), n).ec != std::errc()) return std::nullopt;
  return n;
}


// A column of the statement's table; ROWNUM and LEVEL read a literal as a
// limit, NEXTVAL and CURRVAL are no columns.
bool plainColumn(const sql::Expr& e) {
  if (e.kind != sql::ExprKind::Column || e.outerJoin || e.names.empty() || e.names.size() > 3) return false;
  if (e.quotedName) return true;
  const std::string& last = e.names.back();
  return last != "ROWNUM" && last != "LEVEL" && last != "NEXTVAL" && last != "CURRVAL";
}

// Where the placed literals start; a DATE literal's text is the first
// literal after its DATE (`dates`: where those start).
struct ValueStarts {
  std::set<size_t> at, dates;
};

// A literal, a DATE literal, or TO_DATE of a quoted text (its format fixed):
// a text converts to a date alike whatever its value.
void asValue(const sql::Expr* e, ValueStarts& starts) {
  if (!e || e->parenthesized) return;
  if (e->kind == sql::ExprKind::Number || e->kind == sql::ExprKind::String) starts.at.insert(e->begin);
  if (e->kind != sql::ExprKind::Function || e->names.size() != 1 || e->args.empty() ||
      e->args[0]->kind != sql::ExprKind::String || e->args[0]->parenthesized)
    return;
  if (e->names[0] == "ORA$DATE_LITERAL") starts.dates.insert(e->begin);
  else if (e->names[0] == "TO_DATE" && e->args.size() <= 3) starts.at.insert(e->args[0]->begin);
}

// SET col = col2 + n (-, *, /): the number goes into the step as a number
// whatever its value.
void stepValue(const sql::Expr* e, ValueStarts& starts) {
  if (!e || e->parenthesized || e->kind != sql::ExprKind::Binary || e->args.size() != 2 || e->ops.size() > 1 ||
      (e->op != "+" && e->op != "-" && e->op != "*" && e->op != "/") || !plainColumn(*e->args[0]))
    return;
  const sql::Expr& n = *e->args[1];
  if (n.kind == sql::ExprKind::Number && !n.parenthesized) starts.at.insert(n.begin);
}

void condition(const sql::Expr* e, ValueStarts& at) {
  if (!e || e->kind != sql::ExprKind::Binary) return;
  if (e->op == "AND" || e->op == "OR") {
    for (const auto& a : e->args) condition(a.get(), at);
    return;
  }
  if (e->args.size() != 2 || e->ops.size() > 1 || !comparison(e->op)) return;
  if (plainColumn(*e->args[0])) asValue(e->args[1].get(), at);
  else if (plainColumn(*e->args[1])) asValue(e->args[0].get(), at);
}

}  // namespace


namespace {

// The literal of the class of `l` at `at` of `s` as the scanner reads it
// there, into `l`; false when it reads as none of that class.
bool literalAgain(std::string_view s, size_t at, TextLiteral& l) {
  auto c = [&](size_t i) { return static_cast<unsigned char>(i < s.size() ? s[i] : '\0'); };
  if (l.number) {
    size_t p = at;
    // the sign is the class's (the token before it is the same)
    const bool negative = c(p) == '-';
    if (negative != (!l.value.empty() && l.value.front() == '-')) return false;
    if (negative) ++p;
    const size_t digitsAt = p;
    while (sql::chars::digit(c(p))) ++p;
    if (c(p) == '.' && c(p + 1) != '.') {
      ++p;
      while (sql::chars::digit(c(p))) ++p;
    }
    // an exponent makes another token
    if ((c(p) == 'e' || c(p) == 'E') &&
        (sql::chars::digit(c(p + 1)) || ((c(p + 1) == '+' || c(p + 1) == '-') && sql::chars::digit(c(p + 2)))))
      return false;
    if (numberClass(s.substr(digitsAt, p - digitsAt)) != l.places) return false;
    l.value.assign(s.data() + at, p - at);
    l.begin = at;
    if ((c(p) == 'f' || c(p) == 'F' || c(p) == 'd' || c(p) == 'D') && !sql::chars::identChar(c(p + 1))) ++p;
    l.end = p;
    return true;
  }
  if (c(at) != '\'') return false;
  std::string& v = l.value;
  v.clear();
  size_t p = at + 1;
  for (;;) {
    const size_t quote = s.find('\'', p);
    if (quote == std::string_view::npos) return false;
    v.append(s.data() + p, quote - p);
    p = quote + 1;
    if (c(p) != '\'') break;
    v += '\'';
    ++p;
  }
  if (v.empty() || v.find('\0') != std::string::npos) return false;
  if (l.date) {
    if (v.size() != 10) return false;
    l.begin = at;
    l.end = p;
    return true;
  }
  const std::optional<bool> asNumber = readsAsNumber(v);
  if (!asNumber || *asNumber != l.readsAsNumber) return false;
  l.begin = at;
  l.end = p;
  return true;
}

}  // namespace

bool literalTextAgain(std::string_view sql, std::string_view lastSql, LiteralText& text) {
  // the scanner reads the same bytes alike, and a literal's class decides
  // what it writes for it: no token around it looks into it
  size_t from = 0, at = 0;
  for (TextLiteral& l : text.literals) {
    const size_t between = l.begin - from;
    if (sql.size() - at < between || std::memcmp(sql.data() + at, lastSql.data() + from, between) != 0) return false;
    from = l.end;
    if (!literalAgain(sql, at + between, l)) return false;
    at = l.end;
  }
  const size_t rest = sql.size() - at;
  return rest == lastSql.size() - from && std::memcmp(sql.data() + at, lastSql.data() + from, rest) == 0;
}

std::vector<bool> literalsAsValues(const sql::Statement& st, const LiteralText& text) {
  ValueStarts at;
  if (st.kind == sql::StatementKind::Insert && !st.select && st.inserts.empty() && st.values.size() == 1)
    for (const auto& v : st.values[0]) asValue(v.get(), at);
  if (st.kind == sql::StatementKind::Update)
    for (const auto& a : st.sets)
      if (a.columns.size() == 1) {
        asValue(a.value.get(), at);
        stepValue(a.value.get(), at);
      }
  if (st.kind == sql::StatementKind::Update || st.kind == sql::StatementKind::Delete) condition(st.where.get(), at);
  // a query's own WHERE, of one query block (its select list names no placed literal)
  if (st.kind == sql::StatementKind::Select && st.select && st.select->setOp.empty() && st.select->with.empty() &&
      !st.select->forUpdate)
    condition(st.select->where.get(), at);
  std::vector<bool> out;
  out.reserve(text.literals.size());
  for (size_t k = 0; k < text.literals.size(); ++k) {
    const TextLiteral& l = text.literals[k];
    bool placed = at.at.count(l.begin) > 0;
    if (l.date) {
      // its DATE stands after the literal before it
      const auto date = at.dates.lower_bound(k > 0 ? text.literals[k - 1].end : 0);
      placed = date != at.dates.end() && *date < l.begin;
    }
    out.push_back(placed);
  }
  return out;
}

std::optional<std::string> distinctValuesText(std::string_view sql, const LiteralText& text,
                                              const std::vector<bool>& asValues) {
  if (asValues.size() != text.literals.size() || text.literals.size() > kMostLiterals) return std::nullopt;
  std::string out;
  out.reserve(sql.size() + 16 * text.literals.size());
  size_t from = 0;
  for (size_t k = 0; k < text.literals.size(); ++k) {
    const TextLiteral& l = text.literals[k];
    if (l.begin < from || l.end < l.begin || l.end > sql.size()) return std::nullopt;
    out.append(sql.substr(from, l.begin - from));
    from = l.end;
    if (!asValues[k]) {
      out.append(sql.substr(l.begin, l.end - l.begin));
      continue;
    }
    // values of the literal's class, told apart by its number
    const int n = static_cast<int>(k);
    if (l.date) {
      out += "'" + std::to_string(2100 + n) + "-11-23'";
    } else if (l.number) {
      if (!l.value.empty() && l.value.front() == '-') out += '-';
      if (l.places == 0) out += std::to_string(913579000 + n);
      else if (l.places <= 11) out += std::to_string(7000 + n) + "." + std::string(l.places - 1u, '3') + "7";
      else out += "0." + std::to_string(1000 + n) + std::string(l.places - 5u, '3') + "7";
    } else if (l.readsAsNumber) {
      out += "'" + std::to_string(913579000 + n) + "'";
    } else {
      out += "'syn" + std::to_string(n) + "~'";
    }
  }
  out.append(sql.substr(from));
  return out;
}

std::optional<LiteralTemplate> LiteralTemplate::learn(const LiteralSample& first, const LiteralSample& second,
                                                      const std::vector<TextLiteral>& literals,
                                                      const std::vector<bool>& asValues) {
  const size_t n = literals.size();
  if (first.values.size() != n || second.values.size() != n || asValues.size() != n) return std::nullopt;
  const auto a = parameterizeLiterals(first.select);
  const auto b = parameterizeLiterals(second.select);
  if (!a || !b || a->text != b->text) return std::nullopt;
  // the literals whose values differ: each written form must differ too,
  // or its places could not be told from the query's own constants
  std::vector<bool> varies(n, false);
  for (size_t k = 0; k < n; ++k) {
    if (!asValues[k] || first.values[k] == second.values[k]) continue;
    for (bool asNumber : {false, true}) {
      const auto x = written(literals[k], first.values[k], asNumber);
      const auto y = written(literals[k], second.values[k], asNumber);
      if (x.has_value() != y.has_value() || (x && *x == *y)) return std::nullopt;
    }
    varies[k] = true;
  }
  LiteralTemplate t;
  std::vector<bool> placed(n, false);
  size_t from = 0;
  for (size_t j = 0; j < b->spans.size(); ++j) {
    const auto [ab, ae] = a->spans[j];
    const auto [bb, be] = b->spans[j];
    const std::string_view x = std::string_view(first.select).substr(ab, ae - ab);
    const std::string_view y = std::string_view(second.select).substr(bb, be - bb);
    if (x == y) continue;
    // exactly one literal's value, in one written form (a signed or
    // decimal number's: its digits, the rest of its form around them)
    std::optional<Place> found;
    for (size_t k = 0; k < n; ++k) {
      if (!varies[k]) continue;
      for (bool asNumber : {false, true}) {
        const auto wx = written(literals[k], first.values[k], asNumber);
        const auto wy = written(literals[k], second.values[k], asNumber);
        if (!wx || *wx != x || *wy != y) continue;
        if (found) return std::nullopt;
        found = Place{k, asNumber};
      }
      if (aroundDigits(literals[k], first.values[k]) && aroundDigits(literals[k], second.values[k]) &&
          numberDigits(first.values[k]) == x && numberDigits(second.values[k]) == y) {
        // the form around the digits stands in the query at both places
        const auto around = *aroundDigits(literals[k], second.values[k]);
        if (bb < around.first.size() || second.select.compare(bb - around.first.size(), around.first.size(), around.first) != 0 ||
            second.select.compare(be, around.second.size(), around.second) != 0)
          continue;
        if (found) return std::nullopt;
        found = Place{k, true, true};
      }
    }
    if (!found) return std::nullopt;
    placed[found->literal] = true;
    t.pieces_.push_back(second.select.substr(from, bb - from));
    t.places_.push_back(*found);
    t.parameters_.push_back(j);
    from = be;
  }
  for (size_t k = 0; k < n; ++k)
    if (varies[k] && !placed[k]) return std::nullopt;  // a value that changed the query elsewhere, or not at all
  t.pieces_.push_back(second.select.substr(from));
  t.fixed_.resize(n);
  for (size_t k = 0; k < n; ++k)
    if (!varies[k]) t.fixed_[k] = second.values[k];
  t.base_ = second.select;
  t.baseStamp_ = newBaseStamp();
  t.shape_ = std::move(*b);
  return t;
}

bool LiteralTemplate::fits(const std::vector<TextLiteral>& literals) const {
  if (literals.size() != fixed_.size()) return false;
  for (size_t k = 0; k < literals.size(); ++k)
    if (fixed_[k] && *fixed_[k] != literals[k].value) return false;
  return true;
}

namespace {

// A literal's value written at the end of `out`: the usual forms in place,
// their parameters known (an integer as its digits without leading zeros,
// a text quoted), any other as written() makes it. With `one`: the value as
// the query's parameter. False when it has no written form.
bool writeValue(std::string& out, const TextLiteral& l, bool asNumber, bool digits, std::optional<LiteralValue>* one) {
  if (digits) {
    // of the class the place was learnt for: up to 15 digits
    const size_t at = out.size();
    appendNumberDigits(out, l.value);
    if (one) {
      int64_t n = 0;
      for (size_t k = at; k < out.size(); ++k) n = n * 10 + (out[k] - '0');
      *one = n;
    }
    return true;
  }
  if (l.number && asNumber && plainInteger(l.value)) {
    const size_t digit = l.value.find_first_not_of('0');
    if (digit == std::string::npos) out += '0';
    else out.append(l.value, digit);
    if (one) {
      // at most 15 digits
      int64_t n = 0;
      for (char c : l.value) n = n * 10 + (c - '0');
      *one = n;
    }
    return true;
  }
  if (!l.number && !asNumber && l.value.find('\0') == std::string::npos) {
    // a DATE literal's text is read at its midnight (written())
    if (l.date) {
      std::string midnight;
      midnight.reserve(l.value.size() + 9);
      midnight.append(l.value).append(" 00:00:00");
      appendQuoted(out, midnight);
      if (one) *one = std::move(midnight);
      return true;
    }
    appendQuoted(out, l.value);
    if (one) *one = l.value;
    return true;
  }
  const auto w = written(l, l.value, asNumber);
  if (!w) return false;
  out += *w;
  if (one) *one = parameterOf(*w);
  return true;
}

// The spans of the parameters between places (`placed`: per place, its
// parameter) move with the lengths of the values before them.
void moveSpans(ParameterizedQuery& made, const ParameterizedQuery& learnt, const std::vector<size_t>& placed) {
  size_t place = 0;
  ptrdiff_t moved = 0;
  for (size_t k = 0; k < made.spans.size(); ++k) {
    if (place < placed.size() && placed[place] == k) {
      moved = static_cast<ptrdiff_t>(made.spans[k].second) - static_cast<ptrdiff_t>(learnt.spans[k].second);
      ++place;
      continue;
    }
    made.spans[k].first = static_cast<size_t>(static_cast<ptrdiff_t>(made.spans[k].first) + moved);
    made.spans[k].second = static_cast<size_t>(static_cast<ptrdiff_t>(made.spans[k].second) + moved);
  }
}

}  // namespace

std::optional<std::string> LiteralTemplate::select(const std::vector<TextLiteral>& literals,
                                                    std::optional<ParameterizedQuery>* shape) const {
  if (!fits(literals)) {
    if (shape) shape->reset();
    return std::nullopt;
  }
  std::string out;
  out.reserve(base_.size() + 32);
  // the shape follows while each value is one literal of its parameter's
  // kind: the text around it is the learnt query's, so it splits alike
  // (made in the caller's, whose buffers serve again)
  ParameterizedQuery* made = nullptr;
  if (shape) {
    if (*shape) **shape = shape_;
    else shape->emplace(shape_);
    made = &**shape;
  }
  for (size_t j = 0; j < places_.size(); ++j) {
    const Place& p = places_[j];
    out += pieces_[j];
    const size_t at = out.size();
    std::optional<LiteralValue> one;
    if (!writeValue(out, literals[p.literal], p.asNumber, p.digits, made ? &one : nullptr)) {
      if (shape) shape->reset();
      return std::nullopt;
    }
    if (made) {
      const size_t k = parameters_[j];
      if (one && one->index() == made->values[k].index()) {
        made->values[k] = std::move(*one);
        made->spans[k] = {at, out.size()};
      } else {
        made = nullptr;
        shape->reset();
      }
    }
  }
  out += pieces_.back();
  if (made) moveSpans(*made, shape_, parameters_);
  return out;
}

bool LiteralTemplate::rebase(const std::vector<TextLiteral>& literals, const std::string& query) {
  const auto written = select(literals);
  if (!written || *written != query) return false;
  base_ = query;
  baseStamp_ = newBaseStamp();
  return true;
}

void LiteralShape::takeLearnt(LiteralTemplate t) {
  // one learnt from a text run again must not cost the shape its places
  if (t.varies()) {
    aside.reset();
    asideQuery.reset();
  } else if (learnt && learnt->varies()) {
    aside = std::move(learnt);
    asideQuery = std::move(query);
  }
  learnt = std::move(t);
}

bool LiteralShape::rebase(const std::vector<TextLiteral>& literals, const std::string& query) {
  if (!learnt) return false;
  if (learnt->rebase(literals, query)) return true;
  if (!aside || !aside->rebase(literals, query)) return false;
  swapAside();
  return true;
}

bool LiteralShape::takeAside(const std::string& query) {
  if (!aside || aside->base() != query) return false;
  swapAside();
  return true;
}

void LiteralShape::swapAside() {
  std::swap(learnt, aside);
  std::swap(query, asideQuery);
}

LiteralShapes& LiteralShapes::of(ServerSession& s) {
  if (auto* kept = static_cast<LiteralShapes*>(s.extension("SHAPES"))) return *kept;
  return static_cast<LiteralShapes&>(s.setExtension("SHAPES", std::make_unique<LiteralShapes>()));
}

std::shared_ptr<LiteralShape> LiteralShapes::read(ServerSession& s, std::string_view sql,
                                                  std::optional<LiteralText>& text) {
  auto* shapes = static_cast<LiteralShapes*>(s.extension("SHAPES"));
  if (shapes && shapes->last_.valid) {
    Last& last = shapes->last_;
    last.valid = false;
    if (literalTextAgain(sql, last.sql, last.text)) {
      text.emplace(std::move(last.text));
      if (last.shape && !last.shape->dropped) return std::move(last.shape);
      return shapes->shape(text->key);
    }
  }
  // read into the buffers of the text read last, no longer of use
  text.emplace(shapes ? std::move(shapes->last_.text) : LiteralText());
  if (!readLiteralText(sql, *text)) {
    text.reset();
    return nullptr;
  }
  return (shapes ? *shapes : of(s)).shape(text->key);
}

void LiteralShapes::giveBack(ServerSession& s, std::string_view sql, LiteralText&& text,
                             std::shared_ptr<LiteralShape> shape) {
  if (auto* shapes = static_cast<LiteralShapes*>(s.extension("SHAPES"))) {
    Last& last = shapes->last_;
    last.sql.assign(sql);
    last.text = std::move(text);
    last.shape = std::move(shape);
    last.valid = true;
  }
}

std::shared_ptr<LiteralShape> LiteralShapes::shape(const std::string& key) {
  if (auto it = byKey_.find(key); it != byKey_.end()) return it->second;
  if (byKey_.size() >= kMost) {
    // the keys never learnt go first (most are texts seen once); the
    // learnt ones stay while they leave room
    std::erase_if(byKey_, [](const auto& e) {
      e.second->dropped = !e.second->learnt;
      return e.second->dropped;
    });
    if (byKey_.size() >= kMost / 2) {
      for (auto& [k, shape] : byKey_) shape->dropped = true;
      byKey_.clear();
    }
  }
  return byKey_.emplace(key, std::make_shared<LiteralShape>()).first->second;
}

}  // namespace tarvik::server::dml
