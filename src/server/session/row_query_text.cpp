// The row query a DML statement's shape reads by: its literals made
// parameters, and its key pinned where the WHERE clause names it.

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "server/engine/sqlite_util.h"
#include "server/session/row_query_shape.h"

namespace tarvik::server::dml {

namespace {

bool identifierChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' || c == '$' ||
         u >= 0x80;
}

// Words of the constructs where a literal means more than its value, or a
// parameter cannot stand: ORDER BY 2, GROUP BY 1 (the literals after them
// stay as written: 1 of the two), a window frame's offset, an index a
// partial condition proved, likelihood()'s constant (2 and more: the text
// stays whole).
int literalsMatterAfter(std::string_view word) {
  // asked of every word of every row query: the words' lengths are known here
  static constexpr std::string_view kWords[] = {"ORDER",   "GROUP",      "PRECEDING", "FOLLOWING",
                                                "INDEXED", "LIKELIHOOD", "RAISE"};
  if (word.size() < 5 || word.size() > 10) return 0;
  for (size_t w = 0; w < std::size(kWords); ++w) {
    if (kWords[w].size() != word.size()) continue;
    bool same = true;
    for (size_t k = 0; k < word.size() && same; ++k) same = (word[k] & ~0x20) == kWords[w][k];
    if (same) return w < 2 ? 1 : 2;
  }
  return 0;
}

}  // namespace

namespace {

// Past a string literal that opens at `i`: the index after its closing
// quote, its value in `value`; nullopt when it does not close.
std::optional<size_t> pastString(std::string_view sql, size_t i, std::string& value) {
  for (size_t j = i + 1;; ++j) {
    if (j >= sql.size()) return std::nullopt;
    if (sql[j] != '\'') {
      value += sql[j];
    } else if (j + 1 < sql.size() && sql[j + 1] == '\'') {
      value += '\'';
      ++j;
    } else {
      return j + 1;
    }
  }
}

// Past a quoted name ("", ``, []) that opens at `i`.
std::optional<size_t> pastQuotedName(std::string_view sql, size_t i) {
  const char close = sql[i] == '[' ? ']' : sql[i];
  for (size_t j = i + 1;; ++j) {
    if (j >= sql.size()) return std::nullopt;
    if (sql[j] != close) continue;
    if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
      ++j;
      continue;
    }
    return j + 1;
  }
}

bool digitAt(std::string_view sql, size_t k) { return k < sql.size() && sql[k] >= '0' && sql[k] <= '9'; }

// Past a number token whole: 12, 1.5, .5, 1e-5, 0x1F; `integer`: it is
// digits alone.
size_t pastNumber(std::string_view sql, size_t i, bool& integer) {
  const size_t n = sql.size();
  size_t j = i;
  while (digitAt(sql, j)) ++j;
  integer = j > i;
  if (j < n && sql[j] == '.') {
    integer = false;
    ++j;
    while (digitAt(sql, j)) ++j;
  }
  if (j < n && (sql[j] == 'e' || sql[j] == 'E') &&
      (digitAt(sql, j + 1) || (j + 1 < n && (sql[j + 1] == '+' || sql[j + 1] == '-') && digitAt(sql, j + 2)))) {
    integer = false;
    j += 2;
    while (digitAt(sql, j)) ++j;
  }
  while (j < n && identifierChar(sql[j])) {
    integer = false;
    ++j;
  }
  return j;
}

}  // namespace

void bindLiteralValues(sqlite3_stmt* st, const std::vector<LiteralValue>& values, bool copyTexts) {
  for (size_t k = 0; k < values.size(); ++k) {
    const int at = static_cast<int>(k) + 1;
    if (const auto* v = std::get_if<int64_t>(&values[k])) {
      sqlite3_bind_int64(st, at, *v);
    } else {
      const std::string& text = std::get<std::string>(values[k]);
      sqlite3_bind_text(st, at, text.data(), static_cast<int>(text.size()), copyTexts ? SQLITE_TRANSIENT : SQLITE_STATIC);
    }
  }
}

std::optional<ParameterizedQuery> parameterizeLiterals(std::string_view sql) {
  constexpr size_t kMostLiterals = 64;
  ParameterizedQuery out;
  out.text.reserve(sql.size() + 16);
  auto parameter = [&](LiteralValue v, size_t begin, size_t end) {
    out.values.push_back(std::move(v));
    out.spans.emplace_back(begin, end);
    out.text += '?';
    out.text += std::to_string(out.values.size());
  };
  const size_t n = sql.size();
  size_t i = 0;
  // past ORDER or GROUP: literals stay as written
  bool written = false;
  while (i < n) {
    const char c = sql[i];
    // a literal or name glued to what goes before (X'0A' is a blob) stays as written
    const bool glued = written || (i > 0 && identifierChar(sql[i - 1]));
    if (c == '\'') {
      std::string value;
      const std::optional<size_t> end = pastString(sql, i, value);
      if (!end) return std::nullopt;
      if (glued) out.text.append(sql.substr(i, *end - i));
      else parameter(std::move(value), i, *end);
      i = *end;
    } else if (c == '"' || c == '`' || c == '[') {
      const std::optional<size_t> end = pastQuotedName(sql, i);
      if (!end) return std::nullopt;
      out.text.append(sql.substr(i, *end - i));
      i = *end;
    } else if (digitAt(sql, i) || (c == '.' && digitAt(sql, i + 1))) {
      bool integer = false;
      const size_t j = pastNumber(sql, i, integer);
      int64_t value = 0;
      if (integer && !glued && j - i <= 18 && std::from_chars(sql.data() + i, sql.data() + j, value).ec == std::errc())
        parameter(value, i, j);
      else
        out.text.append(sql.substr(i, j - i));
      i = j;
    } else if (c == '?' || c == ':' || c == '@' || c == '$') {
      // the text's own parameters would clash with the new ones
      return std::nullopt;
    } else if (identifierChar(c)) {
      size_t j = i;
      while (j < n && identifierChar(sql[j])) ++j;
      const int matter = literalsMatterAfter(sql.substr(i, j - i));
      if (matter > 1) return std::nullopt;
      written = written || matter == 1;
      out.text.append(sql.substr(i, j - i));
      i = j;
    } else {
      // a comment
      if ((c == '-' || c == '/') && i + 1 < n && sql[i + 1] == (c == '-' ? '-' : '*')) return std::nullopt;
      out.text += c;
      ++i;
    }
  }
  if (out.values.empty() || out.values.size() > kMostLiterals) return std::nullopt;
  return out;
}

namespace {

// Past the quoted string or name that starts at s[i] (its quote doubled
// inside); npos when it is never closed.
size_t pastQuoted(std::string_view s, size_t i) {
  const char quote = s[i];
  for (size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] != quote) continue;
    if (j + 1 < s.size() && s[j + 1] == quote) {
      ++j;
      continue;
    }
    return j + 1;
  }
  return std::string_view::npos;
}

// Where `word` first stands in s outside quotes and parentheses; npos when
// nowhere (or the parentheses do not balance before it).
size_t atDepthZero(std::string_view s, std::string_view word) {
  int depth = 0;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      i = pastQuoted(s, i);
      if (i == std::string_view::npos) return i;
      continue;
    }
    if (depth == 0 && s.substr(i, word.size()) == word) return i;
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return std::string_view::npos;
    ++i;
  }
  return std::string_view::npos;
}

// The parenthesis that closes the one at s[open]; npos when none does.
size_t closing(std::string_view s, size_t open) {
  int depth = 0;
  for (size_t i = open; i < s.size();) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      i = pastQuoted(s, i);
      if (i == std::string_view::npos) return i;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return i;
    ++i;
  }
  return std::string_view::npos;
}

bool wholeGroup(std::string_view s) { return !s.empty() && s[0] == '(' && closing(s, 0) == s.size() - 1; }

// A parameter's number from its digits, all of `s`; 0 when it is none.
int parameterNumber(std::string_view s) {
  if (s.empty() || s.size() > 6) return 0;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

using Equalities = std::vector<std::pair<std::string_view, int>>;  // quoted column, parameter

// `alias."COL" = ?n` or `?n = alias."COL"`, the whole of `s`.
void equality(std::string_view s, std::string_view alias, Equalities& out) {
  auto column = [&](std::string_view c) -> std::string_view {
    if (c.size() <= alias.size() + 1 || c.substr(0, alias.size()) != alias || c[alias.size()] != '.') return {};
    c.remove_prefix(alias.size() + 1);
    if (c[0] != '"') return {};
    const size_t end = pastQuoted(c, 0);
    return end == std::string_view::npos ? std::string_view() : c.substr(0, end);
  };
  const size_t eq = atDepthZero(s, " = ");
  if (eq == std::string_view::npos) return;
  std::string_view left = s.substr(0, eq), right = s.substr(eq + 3);
  if (!left.empty() && left[0] == '?') std::swap(left, right);
  const std::string_view col = column(left);
  if (col.empty() || col.size() != left.size() - alias.size() - 1 || right.empty() || right[0] != '?') return;
  if (const int n = parameterNumber(right.substr(1))) out.emplace_back(col, n);
}

// The equalities among the conjuncts of `s`: parenthesized terms joined by
// AND at its top, each taken apart the same way; anything else at a level
// (OR, NOT, BETWEEN ... AND) makes that level one condition that pins
// nothing.
void conjuncts(std::string_view s, std::string_view alias, Equalities& out) {
  std::vector<std::string_view> parts;
  for (std::string_view rest = s;;) {
    const size_t at = atDepthZero(rest, " AND ");
    parts.push_back(rest.substr(0, at));
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 5);
  }
  if (parts.size() == 1) {
    if (wholeGroup(s)) conjuncts(s.substr(1, s.size() - 2), alias, out);
    else equality(s, alias, out);
    return;
  }
  for (std::string_view p : parts)
    if (!wholeGroup(p)) return;
  for (std::string_view p : parts) conjuncts(p.substr(1, p.size() - 2), alias, out);
}

}  // namespace

std::optional<PinnedRowQuery> pinnedRowQuery(std::string_view query, std::string_view committedHead,
                                             std::string_view hiddenTest, std::string_view pendingArm,
                                             const std::vector<std::pair<std::string, std::vector<std::string>>>& keys) {
  // SELECT ... FROM (<committed arm> UNION ALL <pending arm>) AS t1 WHERE (...) [LIMIT n]
  constexpr std::string_view kFrom = " FROM ", kAs = " AS ", kWhere = " WHERE ", kLimit = " LIMIT ";
  if (query.substr(0, 7) != "SELECT ") return std::nullopt;
  const size_t from = atDepthZero(query, kFrom);
  if (from == std::string_view::npos) return std::nullopt;
  const size_t open = from + kFrom.size();
  if (query.substr(open, committedHead.size()) != committedHead) return std::nullopt;
  const size_t close = closing(query, open);
  if (close == std::string_view::npos || close - open < committedHead.size() + pendingArm.size() ||
      query.substr(close - pendingArm.size(), pendingArm.size()) != pendingArm)
    return std::nullopt;
  std::string_view rest = query.substr(close + 1);
  if (rest.substr(0, kAs.size()) != kAs) return std::nullopt;
  rest.remove_prefix(kAs.size());
  size_t aliasEnd = 0;
  while (aliasEnd < rest.size() && identifierChar(rest[aliasEnd]) && static_cast<unsigned char>(rest[aliasEnd]) < 0x80)
    ++aliasEnd;
  const std::string_view alias = rest.substr(0, aliasEnd);
  rest.remove_prefix(aliasEnd);
  if (alias.empty() || rest.substr(0, kWhere.size()) != kWhere) return std::nullopt;
  rest.remove_prefix(kWhere.size());
  if (rest.empty() || rest[0] != '(') return std::nullopt;
  const size_t whereEnd = closing(rest, 0);
  if (whereEnd == std::string_view::npos) return std::nullopt;
  // a LIMIT (ROWNUM) takes from the same rows
  if (std::string_view after = rest.substr(whereEnd + 1); !after.empty()) {
    if (after.substr(0, kLimit.size()) != kLimit) return std::nullopt;
    after.remove_prefix(kLimit.size());
    if (!after.empty() && after[0] == '?') after.remove_prefix(1);
    if (parameterNumber(after) == 0 && after != "0") return std::nullopt;
  }
  Equalities equal;
  conjuncts(rest.substr(0, whereEnd + 1), alias, equal);
  if (equal.empty()) return std::nullopt;
  for (size_t k = 0; k < keys.size(); ++k) {
    PinnedRowQuery pinned;
    for (const std::string& c : keys[k].second) {
      const std::string quoted = quoteIdent(c);
      auto it = std::find_if(equal.begin(), equal.end(), [&](const auto& e) { return e.first == quoted; });
      if (it == equal.end()) break;
      pinned.params.push_back(it->second);
    }
    if (keys[k].second.empty() || pinned.params.size() != keys[k].second.size()) continue;
    pinned.key = k;
    const size_t armEnd = close - pendingArm.size();
    pinned.committedOnly.reserve(query.size() - pendingArm.size());
    pinned.committedOnly.append(query.substr(0, armEnd));
    pinned.committedOnly.append(query.substr(close));
    // "... WHERE <hidden test>[ AND <more>]" in the committed arm
    const std::string_view arm = query.substr(open, armEnd - open);
    if (const size_t test = arm.find(hiddenTest); test != std::string_view::npos && !hiddenTest.empty() &&
                                                  test >= kWhere.size() &&
                                                  arm.substr(test - kWhere.size(), kWhere.size()) == kWhere) {
      const size_t after = test + hiddenTest.size();
      constexpr std::string_view kAnd = " AND ";
      if (arm.substr(after, kAnd.size()) == kAnd)
        pinned.unprobed = pinned.committedOnly.substr(0, open + test) + pinned.committedOnly.substr(open + after + kAnd.size());
      else if (after == arm.size())
        pinned.unprobed = pinned.committedOnly.substr(0, open + test - kWhere.size()) + pinned.committedOnly.substr(open + after);
    }
    return pinned;
  }
  return std::nullopt;
}

}  // namespace tarvik::server::dml
