// Statement texts the server keeps (the SQL area, V$SESSION, V$SQLTEXT)
// never hold a password: what follows IDENTIFIED BY, and a REPLACE of the
// old password after it, is masked in the statement's tokens (comments
// between the words change nothing) and wherever the words stand in the
// text (string literals of a PL/SQL block too).
#include <cctype>
#include <utility>
#include <vector>

#include "server/session/server_session.h"
#include "server/sql/token.h"

namespace tarvik::server {

namespace {

bool wordAt(const std::string& s, size_t at, std::string_view word) {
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

// The statement's own words, read as the parser reads them: comments
// between IDENTIFIED, BY, the password and REPLACE hide nothing.
void maskByTokens(std::string& s) {
  // most statements hold no password: they are not read twice
  bool any = false;
  for (size_t at = 0; at < s.size() && !any; ++at) any = wordAt(s, at, "IDENTIFIED");
  if (!any) return;
  std::vector<sql::Token> t;
  try {
    t = sql::tokenize(s);
  } catch (const OraError&) {
    return;  // text that does not tokenize is left to the word scan below
  }
  std::vector<std::pair<size_t, size_t>> ranges;
  auto password = [&](size_t k) { return k < t.size() && t[k].kind != sql::TokenKind::End; };
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (!t[i].isIdent("IDENTIFIED") || !t[i + 1].isIdent("BY") || !password(i + 2)) continue;
    ranges.emplace_back(t[i + 2].begin, t[i + 2].end);
    if (i + 3 < t.size() && t[i + 3].isIdent("REPLACE") && password(i + 4)) ranges.emplace_back(t[i + 4].begin, t[i + 4].end);
  }
  for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
    if (r->second > r->first && r->second <= s.size()) s.replace(r->first, r->second - r->first, "********");
}

}  // namespace

std::string maskPasswords(std::string_view sql) {
  std::string s(sql);
  maskByTokens(s);
  for (size_t at = 0; at < s.size(); ++at) {
    if (!wordAt(s, at, "IDENTIFIED")) continue;
    size_t by = skipBlanks(s, at + 10);
    if (!wordAt(s, by, "BY")) continue;
    at = maskWord(s, skipBlanks(s, by + 2));
    const size_t replace = skipBlanks(s, at);
    if (wordAt(s, replace, "REPLACE")) at = maskWord(s, skipBlanks(s, replace + 7));
  }
  return s;
}

}  // namespace tarvik::server
