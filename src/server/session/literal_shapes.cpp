#include "server/session/literal_shapes.h"

#include <charconv>
#include <set>

#include "server/engine/sqlite_util.h"
#include "server/session/row_query_shape.h"
#include "server/sql/generator.h"
#include "server/api.h"
#include "server/sql/quoted_number.h"
#include "server/values/number.h"

namespace tarvik::server::dml {

namespace {

constexpr size_t kMostLiterals = 64;

// Integers up to 15 digits: always NUMBER literals stored as integers.
bool plainInteger(const std::string& s) {
  if (s.empty() || s.size() > 15) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether a quoted text reads as a number; nullopt for one whose number
// overflows, which the whole-text path reports (ORA-01426).
std::optional<bool> readsAsNumber(const std::string& text) {
  try {
    return sql::quotedNumberSql(text).has_value();
  } catch (const OraError&) {
    return std::nullopt;
  }
}

// How the generator writes a literal into the row query: a text quoted, a
// text that reads as a number where a number is wanted, a number literal
// in its canonical form.
std::optional<std::string> written(const TextLiteral& l, const std::string& value, bool asNumber) {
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

bool comparison(const std::string& op) {
  return op == "=" || op == "<>" || op == "!=" || op == "^=" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

// A column of the statement's table; ROWNUM and LEVEL read a literal as a
// limit, NEXTVAL and CURRVAL are no columns.
bool plainColumn(const sql::Expr& e) {
  if (e.kind != sql::ExprKind::Column || e.outerJoin || e.names.empty() || e.names.size() > 3) return false;
  if (e.quotedName) return true;
  const std::string& last = e.names.back();
  return last != "ROWNUM" && last != "LEVEL" && last != "NEXTVAL" && last != "CURRVAL";
}

void asValue(const sql::Expr* e, std::set<size_t>& at) {
  if (e && (e->kind == sql::ExprKind::Number || e->kind == sql::ExprKind::String) && !e->parenthesized)
    at.insert(e->begin);
}

void condition(const sql::Expr* e, std::set<size_t>& at) {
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

std::optional<LiteralText> literalText(std::string_view sql) {
  std::vector<sql::Token> toks;
  try {
    toks = sql::tokenize(sql);
  } catch (const OraError&) {
    return std::nullopt;  // the parse reports it
  }
  if (toks.size() < 3) return std::nullopt;
  const bool dml = toks[0].isIdent("UPDATE") || toks[0].isIdent("DELETE") ||
                   (toks[0].isIdent("INSERT") && toks[1].isIdent("INTO"));
  if (!dml) return std::nullopt;
  LiteralText out;
  out.key.reserve(sql.size() + 16);
  for (const sql::Token& t : toks) {
    if (t.kind == sql::TokenKind::End) break;
    if (t.kind == sql::TokenKind::Bind) return std::nullopt;
    const bool number = t.kind == sql::TokenKind::Number && plainInteger(t.text);
    // a plain '...' (not N'...' nor q'[...]'); '' is NULL
    const bool text = t.kind == sql::TokenKind::String && sql[t.begin] == '\'' && !t.text.empty() &&
                      t.text.find('\0') == std::string::npos;
    if (number || text) {
      const std::optional<bool> asNumber = number ? std::optional<bool>(false) : readsAsNumber(t.text);
      if (!asNumber) return std::nullopt;
      out.key += '\x01';
      out.key += number ? '#' : *asNumber ? 'n' : 's';
      out.literals.push_back({t.text, number, t.begin});
      continue;
    }
    out.key += static_cast<char>('0' + static_cast<int>(t.kind));
    out.key += t.text;
    out.key += '\x1f';
  }
  if (out.literals.empty() || out.literals.size() > kMostLiterals) return std::nullopt;
  out.tokens = std::move(toks);
  return out;
}

std::vector<bool> literalsAsValues(const sql::Statement& st, const LiteralText& text) {
  std::set<size_t> at;
  if (st.kind == sql::StatementKind::Insert && !st.select && st.inserts.empty() && st.values.size() == 1)
    for (const auto& v : st.values[0]) asValue(v.get(), at);
  if (st.kind == sql::StatementKind::Update)
    for (const auto& a : st.sets)
      if (a.columns.size() == 1) asValue(a.value.get(), at);
  if (st.kind == sql::StatementKind::Update || st.kind == sql::StatementKind::Delete) condition(st.where.get(), at);
  std::vector<bool> out;
  out.reserve(text.literals.size());
  for (const TextLiteral& l : text.literals) out.push_back(at.count(l.begin) > 0);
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
    // exactly one literal's value, in one written form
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
  t.shape_ = std::move(*b);
  return t;
}

bool LiteralTemplate::fits(const std::vector<TextLiteral>& literals) const {
  if (literals.size() != fixed_.size()) return false;
  for (size_t k = 0; k < literals.size(); ++k)
    if (fixed_[k] && *fixed_[k] != literals[k].value) return false;
  return true;
}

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
    const auto w = written(literals[p.literal], literals[p.literal].value, p.asNumber);
    if (!w) {
      if (shape) shape->reset();
      return std::nullopt;
    }
    out += pieces_[j];
    if (made) {
      const size_t k = parameters_[j];
      auto one = parameterOf(*w);
      if (one && one->index() == made->values[k].index()) {
        made->values[k] = std::move(*one);
        made->spans[k] = {out.size(), out.size() + w->size()};
      } else {
        made = nullptr;
        shape->reset();
      }
    }
    out += *w;
  }
  out += pieces_.back();
  if (made) {
    // the spans between places move with the lengths of the values before them
    size_t place = 0;
    ptrdiff_t moved = 0;
    for (size_t k = 0; k < made->spans.size(); ++k) {
      if (place < parameters_.size() && parameters_[place] == k) {
        moved = static_cast<ptrdiff_t>(made->spans[k].second) - static_cast<ptrdiff_t>(shape_.spans[k].second);
        ++place;
        continue;
      }
      made->spans[k].first = static_cast<size_t>(static_cast<ptrdiff_t>(made->spans[k].first) + moved);
      made->spans[k].second = static_cast<size_t>(static_cast<ptrdiff_t>(made->spans[k].second) + moved);
    }
  }
  return out;
}

LiteralShapes& LiteralShapes::of(ServerSession& s) {
  if (auto* kept = static_cast<LiteralShapes*>(s.extension("SHAPES"))) return *kept;
  return static_cast<LiteralShapes&>(s.setExtension("SHAPES", std::make_unique<LiteralShapes>()));
}

std::shared_ptr<LiteralShape> LiteralShapes::shape(const std::string& key) {
  if (auto it = byKey_.find(key); it != byKey_.end()) return it->second;
  if (byKey_.size() >= kMost) byKey_.clear();
  return byKey_.emplace(key, std::make_shared<LiteralShape>()).first->second;
}

}  // namespace tarvik::server::dml
