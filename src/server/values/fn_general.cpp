// NULL handling, DECODE, comparisons, concatenation and LIKE.
#include "server/values/functions.h"
#include "server/values/utf8.h"

namespace tarvik::server::values {
namespace {

// Compares two non-NULL values: as numbers when `numeric`, else as text.
int compareAs(bool numeric, sqlite3_value* a, sqlite3_value* b) {
  if (numeric) return compare(numberOf(a), numberOf(b));
  const int c = textOf(a).compare(textOf(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Returns argument k converted to the type of `like` (numeric or text).
void resultAs(Args& a, int k, int likeType) {
  if (a.isNull(k)) return a.resultNull();
  if (likeType == SQLITE_INTEGER || likeType == SQLITE_FLOAT) return a.result(numberOf(a.raw(k)));
  if (likeType == SQLITE_TEXT) return a.resultText(textOf(a.raw(k)));
  a.resultValue(k);
}

void nvl(Args& a) {
  a.requireCount(2, 2);
  if (!a.isNull(0)) return a.resultValue(0);
  a.resultValue(1);
}

void nvl2(Args& a) {
  a.requireCount(3, 3);
  if (!a.isNull(0)) return a.resultValue(1);
  resultAs(a, 2, a.type(1));
}

void coalesce(Args& a) {
  a.requireCount(2, -1);
  for (int k = 0; k < a.size(); ++k)
    if (!a.isNull(k)) return a.resultValue(k);
  a.resultNull();
}

// DECODE(expr, search, result [, search, result]... [, default])
void decode(Args& a) {
  a.requireCount(3, 255);
  const int pairs = (a.size() - 1) / 2;
  const bool hasDefault = (a.size() - 1) % 2 == 1;
  const bool numeric = a.isNull(1) ? a.isNumeric(0) : a.isNumeric(1);
  int chosen = hasDefault ? a.size() - 1 : -1;
  for (int p = 0; p < pairs; ++p) {
    const int s = 1 + 2 * p;
    const bool match = a.isNull(s) ? a.isNull(0)
                                   : !a.isNull(0) && compareAs(numeric, a.raw(0), a.raw(s)) == 0;
    if (match) {
      chosen = s + 1;
      break;
    }
  }
  if (chosen < 0) return a.resultNull();
  // The result takes the type of the first result; a NULL first result
  // leaves the chosen value as it is.
  resultAs(a, chosen, a.type(2));
}

void greatestOrLeast(Args& a, int sign) {
  a.requireCount(1, -1);
  if (a.anyNull()) return a.resultNull();
  const bool numeric = a.isNumeric(0);
  int best = 0;
  for (int k = 1; k < a.size(); ++k)
    if (compareAs(numeric, a.raw(k), a.raw(best)) * sign > 0) best = k;
  resultAs(a, best, a.type(0));
}
void greatest(Args& a) { greatestOrLeast(a, 1); }
void least(Args& a) { greatestOrLeast(a, -1); }

// ORA_CMP(a, b): -1, 0, 1 or NULL; a number against a text compares as numbers.
void oraCmp(Args& a) {
  a.requireCount(2, 2);
  if (a.anyNull()) return a.resultNull();
  a.resultInt(compareAs(a.isNumeric(0) || a.isNumeric(1), a.raw(0), a.raw(1)));
}

void concat(Args& a) {
  a.requireCount(1, -1);
  std::string out;
  for (int k = 0; k < a.size(); ++k)
    if (!a.isNull(k)) out += textOf(a.raw(k));
  a.resultText(out);
}

using Chars = std::vector<std::string_view>;

// Pattern element: a literal character, '%' (any run) or '_' (one character).
struct PatternItem {
  enum Kind { Literal, Any, One } kind;
  std::string_view ch;
};

std::vector<PatternItem> compilePattern(const Chars& pattern, const std::optional<std::string>& escape) {
  std::vector<PatternItem> items;
  for (size_t k = 0; k < pattern.size(); ++k) {
    const std::string_view c = pattern[k];
    if (escape && c == *escape) {
      if (k + 1 >= pattern.size() || (pattern[k + 1] != "%" && pattern[k + 1] != "_" && pattern[k + 1] != *escape))
        fail("ORA-01424: missing or illegal character following the escape character");
      items.push_back({PatternItem::Literal, pattern[++k]});
    } else if (c == "%") {
      items.push_back({PatternItem::Any, c});
    } else if (c == "_") {
      items.push_back({PatternItem::One, c});
    } else {
      items.push_back({PatternItem::Literal, c});
    }
  }
  return items;
}

bool likeMatch(const Chars& text, const std::vector<PatternItem>& pat) {
  size_t t = 0, p = 0, starP = SIZE_MAX, starT = 0;
  while (t < text.size()) {
    if (p < pat.size() && pat[p].kind == PatternItem::Any) {
      starP = p++;
      starT = t;
    } else if (p < pat.size() && (pat[p].kind == PatternItem::One || pat[p].ch == text[t])) {
      ++p;
      ++t;
    } else if (starP != SIZE_MAX) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p].kind == PatternItem::Any) ++p;
  return p == pat.size();
}

void oraLike(Args& a) {
  a.requireCount(2, 3);
  std::optional<std::string> escape;
  if (a.size() == 3) {
    escape = a.text(2);
    if (!escape) return a.resultNull();
    if (utf8Chars(*escape).size() != 1) fail("ORA-01425: escape character must be character string of length 1");
  }
  const auto text = a.text(0), pattern = a.text(1);
  if (!text || !pattern) return a.resultNull();
  a.resultInt(likeMatch(utf8Chars(*text), compilePattern(utf8Chars(*pattern), escape)) ? 1 : 0);
}

}  // namespace

void registerGeneralFunctions(Registrar& r) {
  r.add("NVL", entry<nvl>);
  r.add("NVL2", entry<nvl2>);
  r.add("COALESCE", entry<coalesce>);
  r.add("DECODE", entry<decode>);
  r.add("GREATEST", entry<greatest>);
  r.add("LEAST", entry<least>);
  r.add("ORA_CMP", entry<oraCmp>);
  r.add("ORA_CONCAT", entry<concat>);
  r.add("ORA_LIKE", entry<oraLike>);
}

}  // namespace tarvik::server::values
