#pragma once
// Tokens of Oracle SQL and PL/SQL text.

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::server::sql {

enum class TokenKind {
  Ident,        // unquoted identifier or keyword; `text` upper-cased
  QuotedIdent,  // "Name" with the quotes removed, case kept
  String,       // '...' (also N'...' and q'[...]'), quotes removed and '' undoubled
  Number,       // 12, 1.5, .5, 1e10 as written
  Bind,         // :NAME or :1 (text = name upper-cased) or ? (text empty)
  Op,           // punctuation: ( ) , . ; + - * / || = <> != ^= < > <= >= @ := => .. % (+) is three tokens
  End
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  size_t begin = 0;  // byte offsets in the source
  size_t end = 0;
  int line = 1;
  int column = 1;

  bool isIdent(const char* upper) const { return kind == TokenKind::Ident && text == upper; }
  bool isOp(const char* op) const { return kind == TokenKind::Op && text == op; }
  // An identifier of either form (names of tables, columns, aliases).
  bool isName() const { return kind == TokenKind::Ident || kind == TokenKind::QuotedIdent; }
};

// A statement's text and its tokens: tokenized once, then handed on to the
// code that parses the statement further (a DDL executor).
struct TokenizedText {
  std::string_view text;
  std::vector<Token> tokens;
};

// The lexer's classes of bytes, asked of every byte of every statement:
// ASCII by a table (every byte from 0x80 on is part of a name; a blank only
// where isspace says so, so any locale reads the same).
namespace chars {
enum : uint8_t { kLetter = 1, kDigit = 2, kNameOnly = 4, kBlank = 8 };
inline constexpr std::array<uint8_t, 256> kClasses = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kLetter;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kLetter;
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit;
  t['_'] = t['$'] = t['#'] = kNameOnly;
  for (int c = 0x80; c < 256; ++c) t[c] = kLetter;
  t[' '] = kBlank;
  for (int c = '\t'; c <= '\r'; ++c) t[c] = kBlank;
  return t;
}();
inline bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool identStart(unsigned char c) { return kClasses[c] & kLetter; }
inline bool identChar(unsigned char c) { return kClasses[c] & (kLetter | kDigit | kNameOnly); }
inline bool blank(unsigned char c) { return (kClasses[c] & kBlank) || (c >= 0x80 && std::isspace(c)); }
}  // namespace chars

// Splits `text` into tokens; the last token is End. Comments and hints are
// skipped. Throws OraError for an unterminated string or quoted name
// (ORA-01756 / ORA-01740) and for a character that starts no token (ORA-00911).
std::vector<Token> tokenize(std::string_view text);

// True for the words Oracle reserves in SQL (they cannot be aliases or
// unquoted names).
bool isReservedWord(const std::string& upper);

}  // namespace tarvik::server::sql
