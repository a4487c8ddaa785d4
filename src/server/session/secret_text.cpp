// Statement texts the server keeps (the SQL area, V$SESSION, V$SQLTEXT)
// never hold a password: what follows IDENTIFIED BY, and a REPLACE of the
// old password after it, is masked in the statement's tokens (comments
// between the words change nothing) and wherever the words stand in the
// text (string literals of a PL/SQL block too).
#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "server/session/server_session.h"
#include "server/sql/token.h"

namespace tarvik::server {

namespace {

bool wordAt(std::string_view s, size_t at, std::string_view word) {
  if (at + word.size() > s.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
  const bool before = at == 0 || !(std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '_');
  const size_t end = at + word.size();
  const bool after = end == s.size() || !(std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_');
  return before && after;
}

size_t skipBlanks(const std::string& s, size_t at) {
  while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  return at;
}

// Masks the password that starts at `at` (quoted or not); returns where it ended.
size_t maskWord(std::string& s, size_t at) {
  size_t end = at;
  if (end < s.size() && s[end] == '"') {
    end = s.find('"', end + 1);
    end = end == std::string::npos ? s.size() : end + 1;
  } else {
    while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end])) && s[end] != ';' && s[end] != '\'')
      ++end;
  }
  if (end == at) return at;
  s.replace(at, end - at, "********");
  return at + 8;
}

// Every statement's text is asked: only where an F stands (found by
// memchr, a few bytes at a time; rarer in statements than the word's I) is
// the word looked for around it.
bool mayHoldPassword(std::string_view s) {
  constexpr size_t kF = 6;  // IDENTIFIED's F
  for (const char f : {'F', 'f'})
    for (size_t at = s.find(f, kF); at != std::string_view::npos; at = s.find(f, at + 1))
      if (wordAt(s, at - kF, "IDENTIFIED")) return true;
  return false;
}

// The passwords of a statement, read as the parser reads it (comments
// between IDENTIFIED, BY, the password and REPLACE hide nothing): the
// tokens' byte ranges in the text.
std::vector<std::pair<size_t, size_t>> passwordRanges(std::string_view sql) {
  std::vector<std::pair<size_t, size_t>> ranges;
  // most statements hold no password: they are not read twice
  if (!mayHoldPassword(sql)) return ranges;
  std::vector<sql::Token> t;
  try {
    t = sql::tokenize(sql);
  } catch (const OraError&) {
    return ranges;  // text that does not tokenize is left to the word scan
  }
  auto password = [&](size_t k) { return k < t.size() && t[k].kind != sql::TokenKind::End; };
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (!t[i].isIdent("IDENTIFIED") || !t[i + 1].isIdent("BY") || !password(i + 2)) continue;
    ranges.emplace_back(t[i + 2].begin, t[i + 2].end);
    if (i + 3 < t.size() && t[i + 3].isIdent("REPLACE") && password(i + 4)) ranges.emplace_back(t[i + 4].begin, t[i + 4].end);
  }
  std::erase_if(ranges, [&](const auto& r) { return r.second <= r.first || r.second > sql.size(); });
  return ranges;
}

void maskByTokens(std::string& s) {
  const auto ranges = passwordRanges(s);
  for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) s.replace(r->first, r->second - r->first, "********");
}

}  // namespace

std::vector<std::string> passwordsIn(std::string_view sql) {
  std::vector<std::string> out;
  for (const auto& [b, e] : passwordRanges(sql)) {
    std::string_view p = sql.substr(b, e - b);
    if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
    if (!p.empty()) out.emplace_back(p);
  }
  return out;
}

// A statement built at run time (concatenated, from a variable or a bind)
// holds the password only as pieces of the text that built it: every
// whole occurrence goes, and so does every string or number literal that is
// a piece of one.
std::string maskSecrets(std::string_view text, const std::vector<std::string>& secrets) {
  std::string s(text);
  if (secrets.empty()) return s;
  std::vector<std::pair<size_t, size_t>> ranges;
  try {
    for (const sql::Token& t : sql::tokenize(s)) {
      if (t.kind != sql::TokenKind::String && t.kind != sql::TokenKind::Number) continue;
      if (t.text.empty()) continue;
      for (const auto& secret : secrets)
        if (secret.find(t.text) != std::string::npos) {
          ranges.emplace_back(t.begin, t.end);
          break;
        }
    }
  } catch (const OraError&) {
    // a text that does not tokenize loses the whole occurrences below
  }
  for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
    if (r->second > r->first && r->second <= s.size()) {
      const bool quoted = s[r->first] == '\'' && s[r->second - 1] == '\'' && r->second - r->first >= 2;
      s.replace(r->first, r->second - r->first, quoted ? "'********'" : "********");
    }
  for (const auto& secret : secrets)
    if (secret.size() >= 4)  // a shorter one would take every such run of letters with it
      for (size_t at = s.find(secret); at != std::string::npos; at = s.find(secret, at + 8))
      s.replace(at, secret.size(), "********");
  return s;
}

std::string maskPasswords(std::string_view sql) {
  std::string s;
  maskPasswords(sql, s);
  return s;
}

void maskPasswords(std::string_view sql, std::string& s) {
  s.assign(sql);
  if (!mayHoldPassword(s)) return;
  maskByTokens(s);
  for (size_t at = 0; at < s.size(); ++at) {
    if (!wordAt(s, at, "IDENTIFIED")) continue;
    size_t by = skipBlanks(s, at + 10);
    if (!wordAt(s, by, "BY")) continue;
    at = maskWord(s, skipBlanks(s, by + 2));
    const size_t replace = skipBlanks(s, at);
    if (wordAt(s, replace, "REPLACE")) at = maskWord(s, skipBlanks(s, replace + 7));
  }
}

}  // namespace tarvik::server
