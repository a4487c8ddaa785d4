// NULL handling, DECODE, comparisons, concatenation and LIKE.
#include <algorithm>
#include <charconv>

#include "server/values/functions.h"
#include "server/values/utf8.h"

namespace tarvik::server::values {
namespace {

bool binaryNumber(sqlite3_value* v) {
  const int t = sqlite3_value_type(v);
  return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// Compares two non-NULL values: as numbers when `numeric`, else as text.
// INTEGER and REAL forms of different doubles are in the order of those
// doubles (distinct decimals of up to 15 digits round to distinct doubles).
int compareAs(bool numeric, sqlite3_value* a, sqlite3_value* b) {
  if (numeric && binaryNumber(a) && binaryNumber(b)) {
    const double x = sqlite3_value_double(a), y = sqlite3_value_double(b);
    if (x != y) return x < y ? -1 : 1;
  }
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

// a || b: a VARCHAR2 of SQL holds 4000 bytes, one of a PL/SQL expression
// 32767; with a CLOB part the result is a CLOB of any length. The parts are
// arguments `first` on; bit k of `numbers` marks part k as a NUMBER, made
// text as TO_CHAR makes it: a BLOB there is a number's stored form, not RAW.
void concatUpTo(Args& a, int first, uint64_t numbers, size_t limit, const char* tooLong) {
  a.requireCount(first + 1, -1);
  std::string out;
  for (int k = first; k < a.size(); ++k) {
    switch (a.type(k)) {
      case SQLITE_TEXT: {
        // a text as it is, without a copy of its own
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(a.raw(k)));
        out.append(p, static_cast<size_t>(sqlite3_value_bytes(a.raw(k))));
        break;
      }
      case SQLITE_INTEGER: {
        // an integer's TM9 is its digits
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, sqlite3_value_int64(a.raw(k))).ptr);
        break;
      }
      case SQLITE_NULL: break;
      default:
        if (a.isNull(k)) break;
        if (k - first < 64 && (numbers >> (k - first) & 1)) out += toTm9(*a.number(k));
        else out += textOf(a.raw(k));
    }
  }
  if (out.size() > limit) fail(tooLong);
  a.resultText(out);
}

constexpr const char* kConcatTooLong = "ORA-01489: result of string concatenation is too long";
constexpr const char* kPlsqlConcatTooLong =
    "ORA-06502: PL/SQL: numeric or value error: character string buffer too small";

void concat(Args& a) { concatUpTo(a, 0, 0, 4000, kConcatTooLong); }

void concatPlsql(Args& a) { concatUpTo(a, 0, 0, 32767, kPlsqlConcatTooLong); }

// The same with the mask of number parts first (a literal of the statement).
uint64_t numberParts(Args& a) {
  a.requireCount(2, -1);
  return static_cast<uint64_t>(sqlite3_value_int64(a.raw(0)));
}

void concatNum(Args& a) { concatUpTo(a, 1, numberParts(a), 4000, kConcatTooLong); }

void concatPlsqlNum(Args& a) { concatUpTo(a, 1, numberParts(a), 32767, kPlsqlConcatTooLong); }

void concatLob(Args& a) { concatUpTo(a, 0, 0, std::string::npos, ""); }

// A compiled LIKE pattern: literal runs, '%' and '_'. Kept with the
// statement (SQLite auxiliary data) while the pattern is constant.
struct LikePattern {
  enum Kind { Literal, Any, One };
  struct Item {
    Kind kind;
    std::string text;
  };
  std::string source, escape;
  std::vector<Item> items;
};

LikePattern compilePattern(const std::string& pattern, const std::optional<std::string>& escape) {
  LikePattern p;
  p.source = pattern;
  p.escape = escape.value_or("");
  auto literal = [&](std::string_view c) {
    if (p.items.empty() || p.items.back().kind != LikePattern::Literal) p.items.push_back({LikePattern::Literal, {}});
    p.items.back().text += c;
  };
  const std::vector<std::string_view> chars = utf8Chars(pattern);
  for (size_t k = 0; k < chars.size(); ++k) {
    const std::string_view c = chars[k];
    if (escape && c == *escape) {
      if (k + 1 >= chars.size() || (chars[k + 1] != "%" && chars[k + 1] != "_" && chars[k + 1] != *escape))
        fail("ORA-01424: missing or illegal character following the escape character");
      literal(chars[++k]);
    } else if (c == "%") {
      if (p.items.empty() || p.items.back().kind != LikePattern::Any) p.items.push_back({LikePattern::Any, {}});
    } else if (c == "_") {
      p.items.push_back({LikePattern::One, {}});
    } else {
      literal(c);
    }
  }
  return p;
}

size_t nextChar(std::string_view s, size_t i) { return std::min(s.size(), i + utf8Len(static_cast<unsigned char>(s[i]))); }

bool likeMatch(std::string_view text, const LikePattern& pat) {
  const auto& items = pat.items;
  size_t t = 0, p = 0, starP = SIZE_MAX, starT = 0;
  while (t < text.size() || (p < items.size() && items[p].kind == LikePattern::Any)) {
    if (p < items.size() && items[p].kind == LikePattern::Any) {
      starP = p++;
      starT = t;
      if (p == items.size()) return true;
      continue;
    }
    if (t < text.size() && p < items.size()) {
      const auto& item = items[p];
      if (item.kind == LikePattern::One) {
        t = nextChar(text, t);
        ++p;
        continue;
      }
      if (starP != SIZE_MAX && starP + 1 == p) {
        // Right after a %: jump to the literal's next occurrence.
        const size_t at = text.find(item.text, t);
        if (at == std::string_view::npos) return false;
        t = at + item.text.size();
        starT = at;
        ++p;
        continue;
      }
      if (text.compare(t, item.text.size(), item.text) == 0) {
        t += item.text.size();
        ++p;
        continue;
      }
    }
    if (starP == SIZE_MAX || starT >= text.size()) return false;
    p = starP + 1;
    t = starT = nextChar(text, starT);
  }
  return p == items.size();
}

// LIKE of `text` against argument 1, escaped by argument 2 when given.
void likeOf(Args& a, std::optional<std::string_view> text) {
  a.requireCount(2, 3);
  std::optional<std::string> escape;
  if (a.size() == 3) {
    escape = a.text(2);
    if (!escape) return a.resultNull();
    if (utf8Chars(*escape).size() != 1) fail("ORA-01425: escape character must be character string of length 1");
  }
  std::string patternScratch;
  const auto pattern = a.textView(1, patternScratch);
  if (!text || !pattern) return a.resultNull();
  auto* cached = static_cast<LikePattern*>(sqlite3_get_auxdata(a.context(), 1));
  if (!cached || cached->source != *pattern || cached->escape != escape.value_or("")) {
    cached = new LikePattern(compilePattern(std::string(*pattern), escape));
    sqlite3_set_auxdata(a.context(), 1, cached, [](void* p) { delete static_cast<LikePattern*>(p); });
    cached = static_cast<LikePattern*>(sqlite3_get_auxdata(a.context(), 1));
    if (!cached) {
      // SQLite may drop the data at once; match with a fresh compile.
      return a.resultInt(likeMatch(*text, compilePattern(std::string(*pattern), escape)) ? 1 : 0);
    }
  }
  a.resultInt(likeMatch(*text, *cached) ? 1 : 0);
}

void oraLike(Args& a) {
  // read in place: a scan calls this once per row
  std::string scratch;
  likeOf(a, a.textView(0, scratch));
}

// ORA_LIKE(UPPER(s), ...) in one call: a search through every row folds
// each text into one reused buffer instead of a fresh result of UPPER.
void oraLikeUpper(Args& a) {
  std::string scratch;
  const auto text = a.textView(0, scratch);
  if (!text) return likeOf(a, std::nullopt);
  thread_local std::string upper;
  utf8Upper(*text, upper);
  likeOf(a, std::string_view(upper));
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
  r.add("ORA_CONCAT_PLSQL", entry<concatPlsql>);
  r.add("ORA_CONCAT_LOB", entry<concatLob>);
  r.add("ORA_CONCAT_NUM", entry<concatNum>);
  r.add("ORA_CONCAT_PLSQL_NUM", entry<concatPlsqlNum>);
  r.add("ORA_LIKE", entry<oraLike>);
  r.add("ORA_LIKE_UPPER", entry<oraLikeUpper>);
}

}  // namespace tarvik::server::values
