// Functions on a value's bytes: DUMP and VSIZE (of Oracle's internal forms,
// by the type code the binder passes), LENGTHB, SUBSTRB and INSTRB (bytes
// of AL32UTF8; INSTRB is INSTR's) and ORA_HASH.

#include <cstdio>

#include "server/values/functions.h"
#include "server/values/utf8.h"

namespace tarvik::server::values {
namespace {

// NUMBER's internal bytes: an exponent byte, then base-100 digits (d + 1;
// 101 - d for negatives, which end in 102 when shorter than 20 digits).
std::string numberBytes(const Number& n) {
  if (n.isZero()) return std::string(1, static_cast<char>(128));
  std::string t = toCanonical(n);
  const bool negative = t[0] == '-';
  if (negative) t.erase(0, 1);
  const size_t point = t.find('.');
  std::string whole = t.substr(0, point), fraction = point == std::string::npos ? "" : t.substr(point + 1);
  if (whole == "0") whole.clear();
  if (whole.size() % 2) whole.insert(0, "0");
  if (fraction.size() % 2) fraction += "0";
  const std::string digits = whole + fraction;
  std::vector<int> pairs;
  for (size_t i = 0; i < digits.size(); i += 2) pairs.push_back((digits[i] - '0') * 10 + digits[i + 1] - '0');
  size_t first = 0;
  while (first < pairs.size() && pairs[first] == 0) ++first;
  size_t last = pairs.size();
  while (last > first && pairs[last - 1] == 0) --last;
  const int exponent = static_cast<int>(whole.size() / 2) - 1 - static_cast<int>(first);
  std::string out(1, static_cast<char>(negative ? 62 - exponent : 193 + exponent));
  for (size_t i = first; i < last; ++i) out += static_cast<char>(negative ? 101 - pairs[i] : pairs[i] + 1);
  if (negative && last - first < 20) out += static_cast<char>(102);
  return out;
}

int field(const std::string& s, size_t at, size_t len) { return std::atoi(s.substr(at, len).c_str()); }

// A date or timestamp's internal bytes from its storage text: type 12 (a
// column: century and year + 100, time + 1) or 13 (an expression: the year
// in two little-endian bytes, the time as is, and a zero).
std::string dateBytes(const std::string& s, int type) {
  const bool bc = !s.empty() && s[0] == '-';
  const std::string d = bc ? s.substr(1) : s;
  int year = field(d, 0, 4) * (bc ? -1 : 1);
  const int mon = field(d, 5, 2), day = field(d, 8, 2), h = field(d, 11, 2), mi = field(d, 14, 2), sec = field(d, 17, 2);
  std::string out;
  if (type == 13) {
    const int y = year & 0xFFFF;
    for (int v : {y & 0xFF, y >> 8, mon, day, h, mi, sec, 0}) out += static_cast<char>(v);
    return out;
  }
  const int century = year / 100, yy = year % 100;
  for (int v : {century + 100, yy + 100, mon, day, h + 1, mi + 1, sec + 1}) out += static_cast<char>(v);
  // a timestamp's fraction in nanoseconds, four bytes big-endian, when not zero
  if (type == 180 && d.size() > 20) {
    std::string f = d.substr(20, 9);
    while (f.size() < 9) f += '0';
    const long nanos = std::atol(f.c_str());
    if (nanos)
      for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((nanos >> shift) & 0xFF);
  }
  return out;
}

bool isCharType(int type) { return type == 1 || type == 96 || type == 112; }

// The bytes Oracle keeps for a value of the type code.
std::string internalBytes(Args& a, int k, int type) {
  if (type == 2) return numberBytes(*a.number(k));
  if (type == 12 || type == 13 || type == 180) return dateBytes(*a.text(k), type);
  if (type == 23) {
    const auto* p = static_cast<const char*>(sqlite3_value_blob(a.raw(k)));
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(a.raw(k))));
  }
  return *a.text(k);
}

std::string byteText(unsigned char b, int format) {
  char buf[8];
  if (format == 8) std::snprintf(buf, sizeof buf, "%o", b);
  else if (format == 16) std::snprintf(buf, sizeof buf, "%x", b);
  else if (format == 17 && b >= 0x20 && b < 0x7F) std::snprintf(buf, sizeof buf, "%c", b);
  else if (format == 17) std::snprintf(buf, sizeof buf, "%x", b);
  else std::snprintf(buf, sizeof buf, "%u", b);
  return buf;
}

// ORA_DUMP(type code, x [, format [, start [, length]]]).
void dump(Args& a) {
  a.requireCount(2, 5);
  if (a.isNull(1)) return a.resultText(std::string("NULL"));
  const int type = static_cast<int>(a.integer(0).value_or(1));
  const int64_t fmt = a.size() > 2 ? a.integer(2).value_or(10) : 10;
  const int format = static_cast<int>(fmt % 1000);
  const std::string bytes = internalBytes(a, 1, type);
  const int64_t n = static_cast<int64_t>(bytes.size());
  int64_t start = a.size() > 3 ? a.integer(3).value_or(1) : 1;
  if (start < 0) start = std::max<int64_t>(1, n + start + 1);
  if (start == 0) start = 1;
  const int64_t len = a.size() > 4 ? a.integer(4).value_or(n) : n;
  std::string out = "Typ=" + std::to_string(type) + " Len=" + std::to_string(n);
  if (fmt >= 1000 && isCharType(type)) out += " CharacterSet=AL32UTF8";
  out += ": ";
  for (int64_t i = start - 1, shown = 0; i < n && shown < len; ++i, ++shown)
    out += (shown ? "," : "") + byteText(static_cast<unsigned char>(bytes[static_cast<size_t>(i)]), format);
  a.resultText(out);
}

// ORA_VSIZE(type code, x).
void vsize(Args& a) {
  a.requireCount(2, 2);
  if (a.isNull(1)) return a.resultNull();
  const int type = static_cast<int>(a.integer(0).value_or(1));
  a.resultInt(static_cast<int64_t>(internalBytes(a, 1, type == 13 ? 12 : type).size()));
}

void lengthb(Args& a) {
  a.requireCount(1, 1);
  const auto s = a.text(0);
  if (!s) return a.resultNull();
  a.resultInt(static_cast<int64_t>(s->size()));
}

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// SUBSTRB: bytes; a character cut at either end becomes a blank.
void substrb(Args& a) {
  a.requireCount(2, 3);
  const auto s = a.text(0);
  const auto pos = a.integer(1);
  std::optional<int64_t> len;
  if (a.size() == 3) {
    len = a.integer(2);
    if (!len || *len < 1) return a.resultNull();
  }
  if (!s || !pos) return a.resultNull();
  const int64_t n = static_cast<int64_t>(s->size());
  int64_t start = *pos == 0 ? 1 : *pos;
  if (start < 0) start = n + start + 1;
  if (start < 1 || start > n) return a.resultNull();
  const int64_t end = len ? std::min(n, start - 1 + *len) : n;
  size_t from = static_cast<size_t>(start - 1), to = static_cast<size_t>(end);
  std::string head, tail;
  if (continuation((*s)[from])) {
    head = " ";
    while (from < to && continuation((*s)[from])) ++from;
  }
  if (to < s->size() && continuation((*s)[to])) {
    size_t lead = to;
    while (lead > from && continuation((*s)[lead - 1])) --lead;
    if (lead > from) {
      to = lead - 1;
      tail = " ";
    }
  }
  a.resultText(head + s->substr(from, to > from ? to - from : 0) + tail);
}

// ORA_HASH(x [, max bucket [, seed]]): a bucket from 0 to max (4294967295
// by default); FNV-1a over the value's text and the seed.
void oraHash(Args& a) {
  a.requireCount(1, 3);
  int64_t buckets = 4294967295LL, seed = 0;
  if (a.size() > 1) buckets = a.integer(1).value_or(-1);
  if (a.size() > 2) seed = a.integer(2).value_or(-1);
  if (buckets < 0 || buckets > 4294967295LL) fail(outOfRange(a.text(1).value_or("")));
  if (seed < 0 || seed > 4294967295LL) fail(outOfRange(a.text(2).value_or("")));
  if (a.isNull(0)) return a.resultNull();
  uint64_t h = 14695981039346656037ULL ^ static_cast<uint64_t>(seed);
  const std::string text = *a.text(0);
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
  a.resultInt(static_cast<int64_t>(h % (static_cast<uint64_t>(buckets) + 1)));
}

}  // namespace

void registerEncodingFunctions(Registrar& r) {
  r.add("ORA_DUMP", entry<dump>);
  r.add("ORA_VSIZE", entry<vsize>);
  r.add("LENGTHB", entry<lengthb>);
  r.add("SUBSTRB", entry<substrb>);
  r.add("ORA_HASH", entry<oraHash>);
}

}  // namespace tarvik::server::values
