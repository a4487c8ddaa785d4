// REGEXP_LIKE, REGEXP_INSTR, REGEXP_SUBSTR and REGEXP_REPLACE: POSIX
// extended expressions with Oracle's match parameters ('i', 'c'; 'n' and
// 'm' as far as the engine's expressions allow), positions in characters.

#include <list>
#include <regex>
#include <utility>

#include "server/values/functions.h"
#include "server/values/utf8.h"

namespace tarvik::server::values {

namespace {

[[noreturn]] void badExpression(const std::regex_error& e) {
  switch (e.code()) {
    case std::regex_constants::error_paren: fail("ORA-12725: unmatched parentheses in regular expression");
    case std::regex_constants::error_brack: fail("ORA-12726: unmatched bracket in regular expression");
    case std::regex_constants::error_backref: fail("ORA-12727: invalid back reference in regular expression");
    case std::regex_constants::error_range: fail("ORA-12728: invalid range in regular expression");
    default: fail("ORA-12733: regular expression too long or invalid");
  }
}

// The compiled expressions of the last calls: a statement calls with one
// pattern row after row.
const std::regex& compiled(const std::string& pattern, const std::string& match) {
  bool icase = false;
  for (char c : match) {
    if (c == 'i') icase = true;
    else if (c == 'c') icase = false;
    else if (c != 'n' && c != 'm' && c != 'x') fail("ORA-01760: illegal argument for function");
  }
  auto flags = std::regex::ECMAScript | (icase ? std::regex::icase : std::regex::ECMAScript);
  thread_local std::list<std::pair<std::string, std::regex>> cache;
  const std::string key = std::string(icase ? "i" : "c") + pattern;
  for (auto it = cache.begin(); it != cache.end(); ++it)
    if (it->first == key) {
      cache.splice(cache.begin(), cache, it);
      return cache.front().second;
    }
  try {
    cache.emplace_front(key, std::regex(pattern, flags));
  } catch (const std::regex_error& e) {
    badExpression(e);
  }
  if (cache.size() > 16) cache.pop_back();
  return cache.front().second;
}

// The byte offset of character `pos` (1-based) of s; s.size() past its end.
size_t byteOfChar(const std::string& s, int64_t pos) {
  size_t b = 0;
  for (int64_t k = 1; k < pos && b < s.size(); ++k) b += utf8Len(static_cast<unsigned char>(s[b]));
  return std::min(b, s.size());
}

int64_t charOfByte(const std::string& s, size_t byte) {
  int64_t n = 1;
  for (size_t b = 0; b < byte && b < s.size(); b += utf8Len(static_cast<unsigned char>(s[b]))) ++n;
  return n;
}

int64_t positiveArg(Args& a, int k, int64_t dflt, const char* what) {
  if (a.size() <= k) return dflt;
  auto v = a.integer(k);
  if (!v) return dflt;
  if (*v < (std::string(what) == "occurrence" ? 0 : 1)) fail(outOfRange(std::to_string(*v)));
  return *v;
}

std::string matchArg(Args& a, int k) { return a.size() > k ? a.text(k).value_or("") : std::string(); }

// The `occurrence`-th match at or after character `pos`.
bool nth(const std::string& s, const std::regex& re, int64_t pos, int64_t occurrence, std::smatch& m,
         size_t& start) {
  size_t from = byteOfChar(s, pos);
  if (pos > 1 && from >= s.size() && pos > charOfByte(s, s.size())) return false;
  for (int64_t k = 0; k < occurrence; ++k) {
    if (from > s.size()) return false;
    auto flags = from > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
    if (!std::regex_search(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), m, re, flags)) return false;
    start = from + static_cast<size_t>(m.position(0));
    from = start + std::max<size_t>(static_cast<size_t>(m.length(0)), 1);
  }
  return true;
}

// REGEXP_LIKE(source, pattern [, match]): 1 or 0.
void regexpLike(Args& a) {
  a.requireCount(2, 3);
  const auto s = a.text(0), p = a.text(1);
  if (!s || !p) return a.resultNull();
  a.resultInt(std::regex_search(*s, compiled(*p, matchArg(a, 2))) ? 1 : 0);
}

// REGEXP_INSTR(source, pattern [, position [, occurrence [, return_option [, match]]]]).
void regexpInstr(Args& a) {
  a.requireCount(2, 6);
  const auto s = a.text(0), p = a.text(1);
  if (!s || !p) return a.resultNull();
  const int64_t pos = positiveArg(a, 2, 1, "position"), occ = std::max<int64_t>(positiveArg(a, 3, 1, "occurrence"), 1);
  const int64_t after = a.size() > 4 ? a.integer(4).value_or(0) : 0;
  std::smatch m;
  size_t start = 0;
  if (!nth(*s, compiled(*p, matchArg(a, 5)), pos, occ, m, start)) return a.resultInt(0);
  a.resultInt(charOfByte(*s, after ? start + static_cast<size_t>(m.length(0)) : start));
}

// REGEXP_SUBSTR(source, pattern [, position [, occurrence [, match]]]).
void regexpSubstr(Args& a) {
  a.requireCount(2, 5);
  const auto s = a.text(0), p = a.text(1);
  if (!s || !p) return a.resultNull();
  const int64_t pos = positiveArg(a, 2, 1, "position"), occ = std::max<int64_t>(positiveArg(a, 3, 1, "occurrence"), 1);
  std::smatch m;
  size_t start = 0;
  if (!nth(*s, compiled(*p, matchArg(a, 4)), pos, occ, m, start)) return a.resultNull();
  a.resultText(m.str(0));
}

// Oracle's \1..\9 in a replacement.
std::string replacementOf(const std::smatch& m, const std::string& rep) {
  std::string out;
  for (size_t i = 0; i < rep.size(); ++i) {
    if (rep[i] == '\\' && i + 1 < rep.size() && rep[i + 1] >= '1' && rep[i + 1] <= '9') {
      size_t g = static_cast<size_t>(rep[i + 1] - '0');
      if (g < m.size()) out += m.str(g);
      ++i;
    } else if (rep[i] == '\\' && i + 1 < rep.size() && rep[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else {
      out += rep[i];
    }
  }
  return out;
}

// REGEXP_REPLACE(source, pattern [, replacement [, position [, occurrence [, match]]]]):
// occurrence 0 replaces every match.
void regexpReplace(Args& a) {
  a.requireCount(2, 6);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  const auto p = a.text(1);
  if (!p) return a.resultText(*s);
  const std::string rep = a.size() > 2 ? a.text(2).value_or("") : std::string();
  const int64_t pos = positiveArg(a, 3, 1, "position"), occ = positiveArg(a, 4, 0, "occurrence");
  const std::regex& re = compiled(*p, matchArg(a, 5));
  size_t from = byteOfChar(*s, pos);
  std::string out = s->substr(0, from);
  int64_t seen = 0;
  while (from <= s->size()) {
    std::smatch m;
    auto flags = from > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
    if (!std::regex_search(s->begin() + static_cast<std::ptrdiff_t>(from), s->end(), m, re, flags)) break;
    const size_t start = from + static_cast<size_t>(m.position(0)), len = static_cast<size_t>(m.length(0));
    ++seen;
    out += s->substr(from, start - from);
    out += occ == 0 || seen == occ ? replacementOf(m, rep) : m.str(0);
    from = start + len;
    if (len == 0) {
      if (from < s->size()) {
        size_t step = utf8Len(static_cast<unsigned char>((*s)[from]));
        out += s->substr(from, step);
        from += step;
      } else {
        ++from;
      }
    }
    if (occ != 0 && seen == occ) break;
  }
  if (from < s->size()) out += s->substr(from);
  a.resultText(out);
}

}  // namespace

void registerRegexpFunctions(Registrar& r) {
  r.add("REGEXP_LIKE", entry<regexpLike>);
  r.add("REGEXP_INSTR", entry<regexpInstr>);
  r.add("REGEXP_SUBSTR", entry<regexpSubstr>);
  r.add("REGEXP_REPLACE", entry<regexpReplace>);
}

}  // namespace tarvik::server::values
