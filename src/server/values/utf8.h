#pragma once
// Character (not byte) positions in UTF-8 text: Oracle's character
// functions count characters of the AL32UTF8 database character set.

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::server::values {

// Byte length of the character starting with lead byte c (1 for stray bytes).
inline size_t utf8Len(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// The characters of s, each as its bytes.
inline std::vector<std::string_view> utf8Chars(std::string_view s) {
  std::vector<std::string_view> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8Len(static_cast<unsigned char>(s[i]));
    if (i + n > s.size()) n = s.size() - i;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// The UTF-8 bytes of code point cp, appended to out.
void appendUtf8(std::string& out, char32_t cp);

inline std::string joinChars(const std::vector<std::string_view>& chars, size_t from, size_t to) {
  std::string out;
  for (size_t k = from; k < to && k < chars.size(); ++k) out += chars[k];
  return out;
}

// Case mapping of Latin-1, Latin Extended-A, Greek and Cyrillic letters as
// well as ASCII; other characters (Hangul among them) have no case.
std::string utf8Upper(std::string_view s);
// The same into `out`, whose buffer a caller may reuse from row to row.
void utf8Upper(std::string_view s, std::string& out);
std::string utf8Lower(std::string_view s);
// INITCAP: first letter of each word upper, the rest lower.
std::string utf8Initcap(std::string_view s);

inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
// Upper case of the ASCII letters only, whatever the process locale says.
inline std::string asciiUpperText(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = asciiUpper(c);
  return r;
}
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace tarvik::server::values
