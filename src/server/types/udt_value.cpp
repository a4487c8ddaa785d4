// The text form of object and collection values (JSON), written and read.

#include <cstdio>

#include "server/types/udt.h"

namespace tarvik::server::types {

namespace {

const char kHex[] = "0123456789ABCDEF";

void appendString(std::string& out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void append(std::string& out, const Datum& d) {
  switch (d.kind) {
    case Datum::Kind::Null: out += "null"; break;
    case Datum::Kind::Number: out += d.scalar; break;
    case Datum::Kind::Text: appendString(out, d.scalar); break;
    case Datum::Kind::Binary:
      out += "{\"x\":\"";
      for (unsigned char c : d.scalar) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      out += "\"}";
      break;
    case Datum::Kind::Object:
    case Datum::Kind::Collection:
      out += "{\"t\":";
      appendString(out, d.typeName);
      out += ",\"v\":[";
      for (size_t i = 0; i < d.items.size(); ++i) {
        if (i) out += ',';
        append(out, d.items[i]);
      }
      out += "]}";
      break;
  }
}

struct Invalid {};
[[noreturn]] void invalid() { throw Invalid{}; }

class Reader {
 public:
  explicit Reader(std::string_view t) : t_(t) {}

  Datum value() {
    skip();
    if (i_ >= t_.size()) invalid();
    const char c = t_[i_];
    if (c == 'n') {
      word("null");
      return {};
    }
    if (c == '"') return Datum::text(string());
    if (c == '{') return object();
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    invalid();
  }
  void end() {
    skip();
    if (i_ != t_.size()) invalid();
  }

 private:
  void skip() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t')) ++i_;
  }
  void expect(char c) {
    skip();
    if (i_ >= t_.size() || t_[i_] != c) invalid();
    ++i_;
  }
  bool accept(char c) {
    skip();
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void word(std::string_view w) {
    if (t_.substr(i_, w.size()) != w) invalid();
    i_ += w.size();
  }
  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    invalid();
  }
  std::string string() {
    expect('"');
    std::string out;
    while (i_ < t_.size() && t_[i_] != '"') {
      char c = t_[i_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= t_.size()) invalid();
      c = t_[i_++];
      switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (i_ + 4 > t_.size()) invalid();
          unsigned code = 0;
          for (int k = 0; k < 4; ++k) code = code * 16 + static_cast<unsigned>(hexDigit(t_[i_++]));
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          }
          break;
        }
        default: out += c;
      }
    }
    expect('"');
    return out;
  }
  Datum number() {
    const size_t b = i_;
    while (i_ < t_.size() && (std::string_view("+-.eE").find(t_[i_]) != std::string_view::npos ||
                              (t_[i_] >= '0' && t_[i_] <= '9')))
      ++i_;
    return Datum::number(std::string(t_.substr(b, i_ - b)));
  }
  Datum object() {
    expect('{');
    Datum d;
    std::string key = string();
    expect(':');
    if (key == "x") {
      const std::string hex = string();
      if (hex.size() % 2) invalid();
      std::string bytes;
      for (size_t k = 0; k < hex.size(); k += 2)
        bytes += static_cast<char>(hexDigit(hex[k]) * 16 + hexDigit(hex[k + 1]));
      expect('}');
      return Datum::binary(std::move(bytes));
    }
    if (key != "t") invalid();
    d.typeName = string();
    expect(',');
    if (string() != "v") invalid();
    expect(':');
    expect('[');
    if (!accept(']')) {
      do {
        d.items.push_back(value());
      } while (accept(','));
      expect(']');
    }
    expect('}');
    // Which of the two it is, the type says; both read alike.
    d.kind = Datum::Kind::Collection;
    return d;
  }

  std::string_view t_;
  size_t i_ = 0;
};

}  // namespace

std::string encode(const Datum& d) {
  std::string out;
  append(out, d);
  return out;
}

std::optional<Datum> decode(std::string_view text) {
  try {
    Reader r(text);
    Datum d = r.value();
    r.end();
    if (d.kind != Datum::Kind::Collection) return std::nullopt;
    return d;
  } catch (const Invalid&) {
    return std::nullopt;
  }
}

}  // namespace tarvik::server::types
