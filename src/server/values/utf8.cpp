#include "server/values/utf8.h"

namespace tarvik::server::values {
namespace {

// Decodes the character at s[i] (advancing i); stray bytes come back as
// themselves with `valid` false so that they are copied unchanged.
char32_t decode(std::string_view s, size_t& i, size_t& len) {
  const auto c = static_cast<unsigned char>(s[i]);
  len = utf8Len(c);
  if (len == 1 || i + len > s.size()) {
    len = 1;
    return c < 0x80 ? c : 0xFFFFFFFF;
  }
  char32_t cp = c & (len == 2 ? 0x1F : (len == 3 ? 0x0F : 0x07));
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      len = 1;
      return 0xFFFFFFFF;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t toUpper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c == 0xFF) return 0x178;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Pairs upper/lower: even/odd from U+0100 and U+014A, odd/even in between.
    const bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddLower ? (c % 2 == 0) : (c % 2 == 1)) return c - 1;
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

char32_t toLower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c == 0x178) return 0xFF;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    const bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddLower ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
    return c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

bool isWordChar(char32_t c) {
  if ((c >= '0' && c <= '9') || toUpper(c) != c || toLower(c) != c) return true;
  return c >= 0x80 && c != 0xFFFFFFFF && c != 0xD7 && c != 0xF7 && !(c >= 0x80 && c <= 0xBF) &&
         !(c >= 0x2000 && c <= 0x206F) && !(c >= 0x3000 && c <= 0x303F);
}

template <typename Map>
std::string mapChars(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  bool wordStart = true;
  for (size_t i = 0; i < s.size();) {
    size_t len = 1;
    const char32_t cp = decode(s, i, len);
    if (cp == 0xFFFFFFFF) {
      out.append(s.substr(i, len));
      wordStart = true;
    } else {
      encode(map(cp, wordStart), out);
      wordStart = !isWordChar(cp);
    }
    i += len;
  }
  return out;
}

}  // namespace

namespace {

// Most text is ASCII: it maps byte by byte without decoding.
bool allAscii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

void utf8Upper(std::string_view s, std::string& out) {
  if (allAscii(s)) {
    out.assign(s);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return;
  }
  out = mapChars(s, [](char32_t c, bool) { return toUpper(c); });
}

std::string utf8Upper(std::string_view s) {
  std::string out;
  utf8Upper(s, out);
  return out;
}

std::string utf8Lower(std::string_view s) {
  if (allAscii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
  }
  return mapChars(s, [](char32_t c, bool) { return toLower(c); });
}

std::string utf8Initcap(std::string_view s) {
  return mapChars(s, [](char32_t c, bool start) { return start ? toUpper(c) : toLower(c); });
}

void appendUtf8(std::string& out, char32_t cp) { encode(cp, out); }

}  // namespace tarvik::server::values
