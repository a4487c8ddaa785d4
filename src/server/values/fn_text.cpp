// Character functions; positions and lengths count characters.
#include <algorithm>

#include "server/values/functions.h"
#include "server/values/utf8.h"

namespace tarvik::server::values {
namespace {

using Chars = std::vector<std::string_view>;

void substr(Args& a) {
  a.requireCount(2, 3);
  const auto s = a.text(0);
  const auto pos = a.integer(1);
  std::optional<int64_t> len;
  if (a.size() == 3) {
    len = a.integer(2);
    if (!len) return a.resultNull();
    if (*len < 1) return a.resultNull();
  }
  if (!s || !pos) return a.resultNull();
  const Chars chars = utf8Chars(*s);
  const int64_t n = static_cast<int64_t>(chars.size());
  int64_t start = *pos == 0 ? 1 : *pos;
  if (start < 0) start = n + start + 1;
  if (start < 1 || start > n) return a.resultNull();
  const int64_t end = len ? std::min(n, start - 1 + std::min(*len, n)) : n;
  a.resultText(joinChars(chars, static_cast<size_t>(start - 1), static_cast<size_t>(end)));
}

// Each byte of s as a unit of its own (INSTRB).
Chars byteUnits(std::string_view s) {
  Chars out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) out.push_back(s.substr(i, 1));
  return out;
}

// INSTR(s, sub [, position [, occurrence]]): a negative position searches
// backwards from that many characters (INSTRB: bytes) before the end.
template <bool Bytes>
void instr(Args& a) {
  a.requireCount(2, 4);
  const auto s = a.text(0), sub = a.text(1);
  std::optional<int64_t> pos = int64_t{1}, occ = int64_t{1};
  if (a.size() >= 3) pos = a.integer(2);
  if (a.size() >= 4) occ = a.integer(3);
  if (!s || !sub || !pos || !occ) return a.resultNull();
  if (*occ < 1) fail(outOfRange(std::to_string(*occ)));
  if (*pos == 0) return a.resultInt(0);
  const Chars hay = Bytes ? byteUnits(*s) : utf8Chars(*s), needle = Bytes ? byteUnits(*sub) : utf8Chars(*sub);
  const int64_t n = static_cast<int64_t>(hay.size()), m = static_cast<int64_t>(needle.size());
  auto matchAt = [&](int64_t i) {
    for (int64_t k = 0; k < m; ++k)
      if (hay[static_cast<size_t>(i + k)] != needle[static_cast<size_t>(k)]) return false;
    return true;
  };
  int64_t found = 0;
  if (*pos > 0) {
    for (int64_t i = *pos - 1; i + m <= n; ++i)
      if (matchAt(i) && ++found == *occ) return a.resultInt(i + 1);
  } else {
    for (int64_t i = std::min(n + *pos, n - m); i >= 0; --i)
      if (matchAt(i) && ++found == *occ) return a.resultInt(i + 1);
  }
  a.resultInt(0);
}

void length(Args& a) {
  a.requireCount(1, 1);
  // An empty LOB (EMPTY_CLOB(), EMPTY_BLOB()) is a zero-length BLOB: not
  // NULL, as an empty text is, but a LOB of length 0.
  if (sqlite3_value_type(a.raw(0)) == SQLITE_BLOB && sqlite3_value_bytes(a.raw(0)) == 0) return a.resultInt(0);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  a.resultInt(static_cast<int64_t>(utf8Chars(*s).size()));
}

void lower(Args& a) {
  a.requireCount(1, 2);  // NLS_LOWER: the NLS parameter changes nothing here
  const auto s = a.text(0);
  a.resultText(s ? std::optional(utf8Lower(*s)) : std::nullopt);
}

void upper(Args& a) {
  a.requireCount(1, 2);  // NLS_UPPER: the NLS parameter changes nothing here
  // A scan runs UPPER(column) once per row: the text is read in place and
  // ASCII, the common case, goes straight into the buffer SQLite keeps.
  std::string scratch;
  const auto s = a.textView(0, scratch);
  if (!s) return a.resultNull();
  if (std::none_of(s->begin(), s->end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    auto* out = static_cast<char*>(sqlite3_malloc64(s->size()));
    if (!out) return sqlite3_result_error_nomem(a.context());
    for (size_t i = 0; i < s->size(); ++i) {
      const char c = (*s)[i];
      out[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    sqlite3_result_text64(a.context(), out, s->size(), sqlite3_free, SQLITE_UTF8);
    return;
  }
  a.resultText(utf8Upper(*s));
}

void initcap(Args& a) {
  a.requireCount(1, 2);  // NLS_INITCAP: the NLS parameter changes nothing here
  const auto s = a.text(0);
  a.resultText(s ? std::optional(utf8Initcap(*s)) : std::nullopt);
}

// Trims the characters of `set` from the left and/or right of s.
std::string trimSet(const std::string& s, const std::string& set, bool left, bool right) {
  const Chars chars = utf8Chars(s), setChars = utf8Chars(set);
  auto inSet = [&](std::string_view c) { return std::find(setChars.begin(), setChars.end(), c) != setChars.end(); };
  size_t b = 0, e = chars.size();
  if (left)
    while (b < e && inSet(chars[b])) ++b;
  if (right)
    while (e > b && inSet(chars[e - 1])) --e;
  return joinChars(chars, b, e);
}

template <bool Left, bool Right>
void trimImpl(Args& a) {
  a.requireCount(1, 2);
  const auto s = a.text(0);
  std::optional<std::string> set = std::string(" ");
  if (a.size() == 2) {
    set = a.text(1);
    // TRIM takes one character; LTRIM and RTRIM take a set.
    if (set && Left && Right && utf8Chars(*set).size() != 1) fail("ORA-30001: trim set should have only one character");
  }
  if (!s || !set) return a.resultNull();
  a.resultText(trimSet(*s, *set, Left, Right));
}

// LPAD/RPAD(s, n, fill[, bytes]): the generator adds the most bytes the
// VARCHAR2 result holds (4000 in SQL, 32767 in PL/SQL); the rest is cut.
template <bool Left>
void pad(Args& a) {
  a.requireCount(2, 4);
  const auto s = a.text(0);
  const auto n = a.integer(1);
  std::optional<std::string> fill = std::string(" ");
  if (a.size() >= 3) fill = a.text(2);
  if (!s || !n || !fill || *n < 1) return a.resultNull();
  const Chars chars = utf8Chars(*s), fillChars = utf8Chars(*fill);
  const size_t want = static_cast<size_t>(std::min<int64_t>(*n, 1 << 20));
  std::string out;
  if (chars.size() >= want) {
    out = joinChars(chars, 0, want);
  } else {
    std::string padding;
    for (size_t k = 0; k < want - chars.size(); ++k) padding += fillChars[k % fillChars.size()];
    out = Left ? padding + *s : *s + padding;
  }
  const auto limit = a.size() == 4 ? a.integer(3) : std::nullopt;
  if (limit && *limit >= 0 && out.size() > static_cast<size_t>(*limit)) {
    size_t cut = static_cast<size_t>(*limit);
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  a.resultText(out);
}

void replace(Args& a) {
  a.requireCount(2, 3);
  const auto s = a.text(0), from = a.text(1);
  const auto to = a.size() == 3 ? a.text(2) : std::nullopt;
  if (!s) return a.resultNull();
  if (!from) return a.resultText(*s);
  std::string out;
  size_t i = 0;
  for (size_t hit; (hit = s->find(*from, i)) != std::string::npos; i = hit + from->size()) {
    out.append(*s, i, hit - i);
    if (to) out += *to;
  }
  out.append(*s, i);
  a.resultText(out);
}

void translate(Args& a) {
  a.requireCount(3, 3);
  const auto s = a.text(0), from = a.text(1), to = a.text(2);
  if (!s || !from || !to) return a.resultNull();
  const Chars fromChars = utf8Chars(*from), toChars = utf8Chars(*to);
  std::string out;
  for (std::string_view c : utf8Chars(*s)) {
    const auto it = std::find(fromChars.begin(), fromChars.end(), c);
    if (it == fromChars.end()) {
      out += c;
    } else {
      const size_t k = static_cast<size_t>(it - fromChars.begin());
      if (k < toChars.size()) out += toChars[k];
    }
  }
  a.resultText(out);
}

// CHR(n): the bytes of n in the database character set, big-endian.
void chr(Args& a) {
  a.requireCount(1, 1);
  const auto n = a.integer(0);
  if (!n) return a.resultNull();
  if (*n < 0 || *n > 0xFFFFFFFFLL) fail(outOfRange(std::to_string(*n)));
  std::string out;
  for (uint32_t v = static_cast<uint32_t>(*n); v; v >>= 8) out.insert(out.begin(), static_cast<char>(v & 0xFF));
  if (out.empty()) out.push_back('\0');
  sqlite3_result_text(a.context(), out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// ASCII(s): the code of the first character, its UTF-8 bytes read as one number.
void ascii(Args& a) {
  a.requireCount(1, 1);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  const std::string_view first = utf8Chars(*s).front();
  int64_t v = 0;
  for (char c : first) v = (v << 8) | static_cast<unsigned char>(c);
  a.resultInt(v);
}

void rawToHex(Args& a) {
  a.requireCount(1, 1);
  if (a.isNull(0)) return a.resultNull();
  if (a.type(0) == SQLITE_BLOB) return a.resultText(textOf(a.raw(0)));
  // A text argument is read as hex, as Oracle converts it to RAW first.
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  const std::string bytes = hexToBytes(*s);
  a.resultText(toHex(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size())));
}

void hexToRaw(Args& a) {
  a.requireCount(1, 1);
  if (a.isNull(0)) return a.resultNull();
  if (a.type(0) == SQLITE_BLOB) return a.resultValue(0);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  a.resultBlob(hexToBytes(*s));
}

// American Soundex: the first letter, then the codes of the consonants
// that follow, neighbours with one code (also across H and W) once.
void soundex(Args& a) {
  a.requireCount(1, 1);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  static const char* codes = "01230120022455012623010202";  // A..Z
  std::string out;
  char last = 0;
  for (char c : *s) {
    c = asciiUpper(c);
    if (c < 'A' || c > 'Z') continue;
    const char code = codes[c - 'A'];
    if (out.empty()) {
      out += c;
      last = code;
      continue;
    }
    if (c == 'H' || c == 'W') continue;
    if (code != '0' && code != last) out += code;
    last = code;
    if (out.size() == 4) break;
  }
  if (out.empty()) return a.resultNull();
  out.resize(4, '0');
  a.resultText(out);
}

}  // namespace

void registerTextFunctions(Registrar& r) {
  r.add("SUBSTR", entry<substr>);
  r.add("INSTR", entry<instr<false>>);
  r.add("INSTRB", entry<instr<true>>);
  r.add("LENGTH", entry<length>);
  r.add("LOWER", entry<lower>);
  r.add("UPPER", entry<upper>);
  r.add("INITCAP", entry<initcap>);
  r.add("NLS_LOWER", entry<lower>);
  r.add("NLS_UPPER", entry<upper>);
  r.add("NLS_INITCAP", entry<initcap>);
  r.add("TRIM", entry<trimImpl<true, true>>);
  r.add("LTRIM", entry<trimImpl<true, false>>);
  r.add("RTRIM", entry<trimImpl<false, true>>);
  r.add("LPAD", entry<pad<true>>);
  r.add("RPAD", entry<pad<false>>);
  r.add("REPLACE", entry<replace>);
  r.add("TRANSLATE", entry<translate>);
  r.add("CHR", entry<chr>);
  r.add("ASCII", entry<ascii>);
  r.add("RAWTOHEX", entry<rawToHex>);
  r.add("HEXTORAW", entry<hexToRaw>);
  r.add("SOUNDEX", entry<soundex>);
}

}  // namespace tarvik::server::values
