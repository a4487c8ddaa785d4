#include "utilities/owner_remap.h"

#include <cctype>

namespace tarvik::utilities {

namespace {

bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool SameUpper(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A name that needs no quotes: upper case letters, digits, _ $ #.
bool PlainName(const std::string& s) {
  if (s.empty() || !(s[0] >= 'A' && s[0] <= 'Z')) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#')) return false;
  return true;
}

// Skips blanks after a name; true when a "." follows.
bool DotFollows(const std::string& s, size_t at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  return at < s.size() && s[at] == '.';
}

}  // namespace

std::string RemapOwner(const std::string& sql, const std::string& from, const std::string& to) {
  std::string out;
  out.reserve(sql.size());
  const std::string quotedTo = "\"" + to + "\"";
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == '\'') {  // literal, '' inside
      size_t j = i + 1;
      while (j < n && !(sql[j] == '\'' && (j + 1 >= n || sql[j + 1] != '\''))) j += sql[j] == '\'' ? 2 : 1;
      out.append(sql, i, j + 1 - i);
      i = j + 1;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const size_t j = sql.find('\n', i);
      const size_t end = j == std::string::npos ? n : j;
      out.append(sql, i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t j = sql.find("*/", i + 2);
      const size_t end = j == std::string::npos ? n : j + 2;
      out.append(sql, i, end - i);
      i = end;
    } else if (c == '"') {
      const size_t j = sql.find('"', i + 1);
      const size_t end = j == std::string::npos ? n : j + 1;
      const std::string name = sql.substr(i + 1, end - i - 2);
      if (j != std::string::npos && name == from && DotFollows(sql, end))
        out += quotedTo;
      else
        out.append(sql, i, end - i);
      i = end;
    } else if (IsIdentChar(c) && (i == 0 || !IsIdentChar(sql[i - 1]))) {
      size_t j = i;
      while (j < n && IsIdentChar(sql[j])) ++j;
      const std::string word = sql.substr(i, j - i);
      const bool qualifier = SameUpper(word, from) && DotFollows(sql, j) && (i == 0 || sql[i - 1] != '.');
      out += !qualifier ? word : PlainName(to) ? to : quotedTo;
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace tarvik::utilities
