// Conversion functions: TO_BINARY_DOUBLE and TO_BINARY_FLOAT, UNISTR, NLSSORT,
// COMPOSE and DECOMPOSE (of the Latin-1 letters),
// TO_MULTI_BYTE and TO_SINGLE_BYTE, the NLS_CHARSET_ functions, CAST's
// precision check, and the time zone ones: FROM_TZ, SYS_EXTRACT_UTC,
// TZ_OFFSET.

#include <cstdio>
#include <limits>
#include <vector>

#include "server/values/datetime.h"
#include "server/values/functions.h"
#include "server/values/utf8.h"

namespace tarvik::server::values {
namespace {

// UNISTR: \xxxx is the UTF-16 code unit xxxx (pairs make one character),
// \\ a backslash; any other backslash ORA-30186.
void unistr(Args& a) {
  a.requireCount(1, 1);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  std::string out;
  uint32_t high = 0;
  for (size_t i = 0; i < s->size(); ++i) {
    if ((*s)[i] != '\\') {
      out += (*s)[i];
      continue;
    }
    if (i + 1 < s->size() && (*s)[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    if (i + 4 >= s->size() || s->substr(i + 1, 4).find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      fail("ORA-30186: '\\' must be followed by four hexadecimal characters or another '\\'");
    const uint32_t unit = static_cast<uint32_t>(std::stoul(s->substr(i + 1, 4), nullptr, 16));
    i += 4;
    if (unit >= 0xD800 && unit < 0xDC00) {
      high = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit < 0xE000 && high) {
      appendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
      high = 0;
      continue;
    }
    appendUtf8(out, unit);
  }
  a.resultText(out);
}

// TO_MULTI_BYTE / TO_SINGLE_BYTE: ASCII and its full-width forms.
template <bool Multi>
void widthForms(Args& a) {
  a.requireCount(1, 1);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  std::string out;
  for (std::string_view c : utf8Chars(*s)) {
    if (Multi && c.size() == 1 && c[0] > 0x20 && c[0] < 0x7F) appendUtf8(out, 0xFF01 + static_cast<uint32_t>(c[0] - 0x21));
    else if (Multi && c == " ") appendUtf8(out, 0x3000);
    else if (!Multi && c.size() == 3 && c[0] == '\xEF' && (c[1] == '\xBC' || c[1] == '\xBD')) {
      const uint32_t cp = ((static_cast<uint32_t>(c[1]) & 0x3F) << 6) | (static_cast<uint32_t>(c[2]) & 0x3F) | 0xF000;
      if (cp >= 0xFF01 && cp <= 0xFF5E) out += static_cast<char>(cp - 0xFF01 + 0x21);
      else out += c;
    } else if (!Multi && c == "\xE3\x80\x80") out += ' ';
    else out += c;
  }
  a.resultText(out);
}

struct Charset {
  const char* name;
  int id;
  int width;  // bytes of a fixed-width set, else 0
};

const Charset kCharsets[] = {{"US7ASCII", 1, 0},        {"WE8DEC", 2, 0},       {"WE8ISO8859P1", 31, 0},
                             {"EE8ISO8859P2", 32, 0},   {"WE8ISO8859P15", 46, 0}, {"WE8MSWIN1252", 178, 0},
                             {"JA16EUC", 830, 0},       {"JA16SJIS", 832, 0},   {"KO16KSC5601", 840, 0},
                             {"KO16MSWIN949", 846, 0},  {"ZHS16GBK", 852, 0},   {"ZHT16BIG5", 865, 0},
                             {"UTF8", 871, 0},          {"AL32UTF8", 873, 0},   {"JA16EUCFIXED", 1830, 2},
                             {"AL16UTF16", 2000, 2}};

void charsetId(Args& a) {
  a.requireCount(1, 1);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  const std::string name = utf8Upper(*s);
  if (name == "CHAR_CS") return a.resultInt(873);
  if (name == "NCHAR_CS") return a.resultInt(2000);
  for (const Charset& c : kCharsets)
    if (name == c.name) return a.resultInt(c.id);
  a.resultNull();
}

void charsetName(Args& a) {
  a.requireCount(1, 1);
  const auto id = a.integer(0);
  if (!id) return a.resultNull();
  for (const Charset& c : kCharsets)
    if (*id == c.id) return a.resultText(std::string(c.name));
  a.resultNull();
}

void charsetDeclLen(Args& a) {
  a.requireCount(2, 2);
  const auto bytes = a.integer(0), id = a.integer(1);
  if (!bytes || !id) return a.resultNull();
  for (const Charset& c : kCharsets)
    if (*id == c.id && c.width) return a.resultInt(*bytes / c.width);
  a.resultInt(*bytes);
}

// TO_BINARY_DOUBLE / TO_BINARY_FLOAT of a number or of text (also 'INF',
// '-INF' and 'NaN'); a float keeps single precision.
template <bool Float>
void toBinary(Args& a) {
  a.requireCount(1, 3);
  if (a.isNull(0)) return a.resultNull();
  double v;
  const std::string t = a.isNumeric(0) ? std::string() : utf8Upper(*a.text(0));
  if (t == "INF" || t == "+INF") v = std::numeric_limits<double>::infinity();
  else if (t == "-INF") v = -std::numeric_limits<double>::infinity();
  else if (t == "NAN") v = std::numeric_limits<double>::quiet_NaN();
  else v = a.number(0)->toDouble();
  if (Float) v = static_cast<double>(static_cast<float>(v));
  sqlite3_result_double(a.context(), v);
}

// ORA_CAST_PRECISION(x, precision, scale): x (rounded to its scale) must
// have at most precision - scale digits before the point (ORA-01438).
void castPrecision(Args& a) {
  a.requireCount(3, 3);
  const auto x = a.number(0);
  const auto p = a.integer(1), s = a.integer(2);
  if (!x) return a.resultNull();
  const Number x0 = *x;
  const Number limit = *parseNumber("1E" + std::to_string(*p - *s));
  if (compare(x0.isNegative() ? neg(x0) : x0, limit) >= 0)
    fail("ORA-01438: value larger than specified precision allowed for this column");
  a.result(x0);
}

// A time zone as an offset in minutes: [+|-]H[H]:MM, or UTC / GMT.
int zoneMinutes(const std::string& zone) {
  const std::string z = utf8Upper(zone);
  if (z == "UTC" || z == "GMT" || z == "Z") return 0;
  size_t i = 0;
  int sign = 1;
  if (i < z.size() && (z[i] == '+' || z[i] == '-')) sign = z[i++] == '-' ? -1 : 1;
  const size_t colon = z.find(':', i);
  const std::string hh = z.substr(i, colon == std::string::npos ? std::string::npos : colon - i);
  const std::string mm = colon == std::string::npos ? "0" : z.substr(colon + 1);
  if (hh.empty() || hh.size() > 2 || hh.find_first_not_of("0123456789") != std::string::npos)
    fail("ORA-01882: timezone region not found");
  if (mm.empty() || mm.size() > 2 || mm.find_first_not_of("0123456789") != std::string::npos)
    fail("ORA-01875: time zone minute must be between -59 and 59");
  const int h = std::stoi(hh), m = std::stoi(mm);
  if (m > 59) fail("ORA-01875: time zone minute must be between -59 and 59");
  if (sign * h < -12 || sign * h > 14) fail("ORA-01874: time zone hour must be between -12 and 14");
  return sign * (h * 60 + m);
}

std::string zoneText(int minutes) {
  const int m = minutes < 0 ? -minutes : minutes;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", minutes < 0 ? '-' : '+', m / 60, m % 60);
  return buf;
}

DateTime storedTime(Args& a, int k) {
  const auto t = a.text(k);
  const auto dt = parseStored(*t);
  if (!dt) fail("ORA-01843: not a valid month");
  return *dt;
}

// FROM_TZ(timestamp, zone): the timestamp in that zone.
void fromTz(Args& a) {
  a.requireCount(2, 2);
  if (a.anyNull()) return a.resultNull();
  DateTime dt = storedTime(a, 0);
  dt.tzMinutes = zoneMinutes(*a.text(1));
  a.resultText(toStoredAs(dt, DateKind::TimestampTz));
}

// SYS_EXTRACT_UTC(timestamp with time zone): the UTC time.
void sysExtractUtc(Args& a) {
  a.requireCount(1, 1);
  if (a.isNull(0)) return a.resultNull();
  DateTime dt = storedTime(a, 0);
  dt.setEpochSeconds(dt.epochSeconds() - int64_t{dt.tzMinutes} * 60);
  dt.tzMinutes = 0;
  a.resultText(toStoredAs(dt, DateKind::Timestamp));
}

void tzOffset(Args& a) {
  a.requireCount(1, 1);
  const auto z = a.text(0);
  if (!z) return a.resultNull();
  a.resultText(zoneText(zoneMinutes(*z)));
}

// CARDINALITY: the elements of a collection's stored form {"t":..,"v":[...]}.
void cardinality(Args& a) {
  a.requireCount(1, 1);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  const size_t start = s->find("\"v\":[");
  if (start == std::string::npos) return a.resultNull();
  int64_t count = 0;
  int depth = 0;
  bool inString = false, any = false;
  for (size_t i = start + 5; i < s->size(); ++i) {
    const char c = (*s)[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') {
      if (depth-- == 0) break;
    }
    if (depth == 0 && c == ',') ++count;
    if (c != ' ') any = true;
  }
  a.resultInt(any ? count + 1 : 0);
}

// The Latin-1 letters with a diacritic: the letter, its base and its
// combining mark.
struct Composed {
  char32_t letter, base, mark;
};

const std::vector<Composed>& composedLetters() {
  static const std::vector<Composed> table = [] {
    static const Composed upper[] = {
        {0xC0, 'A', 0x300}, {0xC1, 'A', 0x301}, {0xC2, 'A', 0x302}, {0xC3, 'A', 0x303}, {0xC4, 'A', 0x308},
        {0xC5, 'A', 0x30A}, {0xC7, 'C', 0x327}, {0xC8, 'E', 0x300}, {0xC9, 'E', 0x301}, {0xCA, 'E', 0x302},
        {0xCB, 'E', 0x308}, {0xCC, 'I', 0x300}, {0xCD, 'I', 0x301}, {0xCE, 'I', 0x302}, {0xCF, 'I', 0x308},
        {0xD1, 'N', 0x303}, {0xD2, 'O', 0x300}, {0xD3, 'O', 0x301}, {0xD4, 'O', 0x302}, {0xD5, 'O', 0x303},
        {0xD6, 'O', 0x308}, {0xD9, 'U', 0x300}, {0xDA, 'U', 0x301}, {0xDB, 'U', 0x302}, {0xDC, 'U', 0x308},
        {0xDD, 'Y', 0x301}};
    std::vector<Composed> t;
    for (const Composed& c : upper) {
      t.push_back(c);
      t.push_back({c.letter + 0x20, c.base + 0x20, c.mark});
    }
    t.push_back({0xFF, 'y', 0x308});
    return t;
  }();
  return table;
}

// The code point of one UTF-8 character of up to three bytes.
char32_t codePoint(std::string_view c) {
  const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(c[k])); };
  if (c.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (c.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return b(0);
}

// COMPOSE and DECOMPOSE of the Latin-1 letters with a diacritic.
template <bool Compose>
void composition(Args& a) {
  a.requireCount(1, 2);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  const std::vector<std::string_view> chars = utf8Chars(*s);
  std::string out;
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t cp = codePoint(chars[i]);
    const Composed* hit = nullptr;
    for (const Composed& c : composedLetters()) {
      const bool match = Compose ? i + 1 < chars.size() && c.base == cp && c.mark == codePoint(chars[i + 1])
                                 : c.letter == cp;
      if (match) hit = &c;
    }
    if (!hit) {
      out += chars[i];
    } else if (Compose) {
      appendUtf8(out, hit->letter);
      ++i;
    } else {
      appendUtf8(out, hit->base);
      appendUtf8(out, hit->mark);
    }
  }
  a.resultText(out);
}

// NLSSORT: the sort key of binary order, the text's bytes and a zero.
void nlssort(Args& a) {
  a.requireCount(1, 2);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  a.resultBlob(*s + std::string(1, '\0'));
}

}  // namespace

void registerConversionFunctions(Registrar& r) {
  r.add("NLSSORT", entry<nlssort>);
  r.add("COMPOSE", entry<composition<true>>);
  r.add("DECOMPOSE", entry<composition<false>>);
  r.add("ORA_CARDINALITY", entry<cardinality>);
  r.add("UNISTR", entry<unistr>);
  r.add("TO_MULTI_BYTE", entry<widthForms<true>>);
  r.add("TO_SINGLE_BYTE", entry<widthForms<false>>);
  r.add("NLS_CHARSET_ID", entry<charsetId>);
  r.add("NLS_CHARSET_NAME", entry<charsetName>);
  r.add("NLS_CHARSET_DECL_LEN", entry<charsetDeclLen>);
  r.add("TO_BINARY_DOUBLE", entry<toBinary<false>>);
  r.add("TO_BINARY_FLOAT", entry<toBinary<true>>);
  r.add("ORA_CAST_PRECISION", entry<castPrecision>);
  r.add("FROM_TZ", entry<fromTz>);
  r.add("SYS_EXTRACT_UTC", entry<sysExtractUtc>);
  r.add("TZ_OFFSET", entry<tzOffset>);
}

}  // namespace tarvik::server::values
