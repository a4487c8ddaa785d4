// A DML text's shape: its key and its classed literals, read in one pass.
#include "server/session/literal_shapes.h"

#include <array>
#include <cstring>

#include "server/session/literal_classes.h"
#include "server/sql/token.h"
#include "server/values/utf8.h"

namespace tarvik::server::dml {

using namespace literal_classes;

namespace {

// Per byte: its upper case where it goes on a name, else 0.
constexpr std::array<char, 256> kNameUpper = [] {
  std::array<char, 256> t{};
  using namespace sql::chars;
  for (int c = 0; c < 256; ++c)
    if (kClasses[static_cast<size_t>(c)] & (kLetter | kDigit | kNameOnly))
      t[static_cast<size_t>(c)] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return t;
}();

// A DML text read once, as the lexer reads its tokens, into its key and its
// classed literals, without making the tokens (the parse, when one is made,
// reads the text again). Any text the lexer refuses has no shape.
class ShapeScanner {
 public:
  ShapeScanner(std::string_view s, LiteralText& out) : s_(s), out_(out) {}

  bool run() {
    if (!dmlStart()) return false;
    // a token writes at most three bytes for each of its own (a one-byte
    // operator): the key is written in place, cut to its length at the end
    out_.key.resize(3 * s_.size() + 1);
    w_ = out_.key.data();
    out_.literals.reserve(8);
    used_ = 0;
    put(std::string_view(word_, 8));
    for (size_t count = 1;; ++count) {
      skipBlanksAndComments();
      if (pos_ >= s_.size()) break;
      const char* const from = w_;
      if (!token()) return false;
      // what the token just read makes of a minus or a quoted text next
      const std::string_view k(from, static_cast<size_t>(w_ - from));
      unaryNext_ = signFollows(k);
      afterDate_ = k == "0DATE\x1f";
      if (count == 1 && !intoFollows()) return false;
    }
    out_.key.resize(static_cast<size_t>(w_ - out_.key.data()));
    out_.literals.resize(used_);
    return used_ > 0;
  }

 private:
  char at(size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
  static unsigned char u(char c) { return static_cast<unsigned char>(c); }

  // The first word: INSERT, UPDATE, DELETE or SELECT (a name as the lexer reads it).
  bool dmlStart() {
    skipBlanksAndComments();
    const size_t begin = pos_;
    while (pos_ < s_.size() && sql::chars::identChar(u(s_[pos_]))) ++pos_;
    if (pos_ - begin != 6 || !sql::chars::identStart(u(s_[begin]))) return false;
    // its key
    word_[0] = '0';
    for (size_t i = 0; i < 6; ++i) word_[i + 1] = values::asciiUpper(s_[begin + i]);
    word_[7] = '\x1f';
    const std::string_view w(word_ + 1, 6);
    return w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "SELECT";
  }

  // Whether a minus right after the token `k` (its key) is a sign: after
  // =, (, , a comparison or an operator no operand goes before it. Asked
  // after every token: its bytes, not string compares.
  static bool signFollows(std::string_view k) {
    if (k.size() == 3 && k[0] == '5') {
      switch (k[1]) {
        case '=': case '(': case ',': case '<': case '>': case '+': case '-': case '*': case '/': return true;
        default: return false;
      }
    }
    if (k.size() != 4 || k[0] != '5') return false;
    const char a = k[1], b = k[2];
    return (b == '=' && (a == '<' || a == '>')) || (a == '<' && b == '>') || (a == '|' && b == '|');
  }

  // An INSERT's second token is INTO.
  bool intoFollows() const {
    const std::string_view key(out_.key.data(), static_cast<size_t>(w_ - out_.key.data()));
    return key[1] != 'I' || key == "0INSERT\x1f" "0INTO\x1f";
  }

  void skipBlanksAndComments() {
    for (;;) {
      size_t i = pos_;
      while (i < s_.size() && sql::chars::blank(u(s_[i]))) ++i;
      pos_ = i;
      if (at(pos_) == '-' && at(pos_ + 1) == '-') {
        const size_t eol = s_.find('\n', pos_);
        pos_ = eol == std::string_view::npos ? s_.size() : eol;
        continue;
      }
      if (at(pos_) == '/' && at(pos_ + 1) == '*') {
        const size_t close = s_.find("*/", pos_ + 2);
        pos_ = close == std::string_view::npos ? s_.size() : close + 2;
        continue;
      }
      return;
    }
  }

  // One token into the key (a classed literal as its class); false for a
  // bind or a text the lexer refuses.
  bool token() {
    const size_t begin = pos_;
    const char c = s_[pos_];
    // most tokens are names: those that start no N'', q'' or Nq''
    const char lower = static_cast<char>(c | 0x20);
    if (lower != 'n' && lower != 'q' && sql::chars::identStart(u(c))) return name(begin);
    const bool national = c == 'n' || c == 'N';
    if (national && at(pos_ + 1) == '\'') {
      ++pos_;
      return string(begin);
    }
    if ((c == 'q' || c == 'Q') && at(pos_ + 1) == '\'' && pos_ + 2 < s_.size()) return quoted();
    if (national && (at(pos_ + 1) == 'q' || at(pos_ + 1) == 'Q') && at(pos_ + 2) == '\'') {
      ++pos_;
      return quoted();
    }
    if (c == '\'') return string(begin);
    if (c == '"') return quotedName();
    if (sql::chars::identStart(u(c))) return name(begin);
    if (sql::chars::digit(u(c)) || (c == '.' && sql::chars::digit(u(at(pos_ + 1))))) return number(begin);
    // a minus where no operand goes before it is the number's sign, as the
    // parser reads it
    if (c == '-' && unaryNext_ &&
        (sql::chars::digit(u(at(pos_ + 1))) || (at(pos_ + 1) == '.' && sql::chars::digit(u(at(pos_ + 2))))))
      return number(begin);
    // a bind (:NAME, :1, :"Name", ?) has no shape
    if (c == ':') {
      const char next = at(pos_ + 1);
      if (next == '=') return op(2);
      if (sql::chars::identStart(u(next)) || sql::chars::digit(u(next)) || next == '"') return false;
      return op(1);
    }
    switch (c) {
      case '|': return at(pos_ + 1) == '|' && op(2);
      case '<': return op((at(pos_ + 1) == '=' || at(pos_ + 1) == '>') ? 2 : 1);
      case '>': return op(at(pos_ + 1) == '=' ? 2 : 1);
      case '!':
      case '^':
      case '~':
        // read as <>
        if (at(pos_ + 1) != '=') return false;
        pos_ += 2;
        put("5<>\x1f");
        return true;
      case '=': return op(at(pos_ + 1) == '>' ? 2 : 1);
      case '.': return op(at(pos_ + 1) == '.' ? 2 : 1);
      case '(': case ')': case ',': case ';': case '+': case '-': case '*': case '/':
      case '@': case '%': case '[': case ']': case '{': case '}': case '&':
        return op(1);
      default:
        return false;  // ORA-00911
    }
  }

  // A name, upper-cased.
  bool name(size_t begin) {
    // locals: a byte written through the key's pointer could be any member
    const char* p = s_.data() + pos_;
    const char* const end = s_.data() + s_.size();
    char* w = w_;
    *w++ = '0';
    for (char up; p < end && (up = kNameUpper[u(*p)]) != 0; ++p) *w++ = up;
    if (p - s_.data() - begin > 30) return false;  // ORA-00972
    *w++ = '\x1f';
    w_ = w;
    pos_ = static_cast<size_t>(p - s_.data());
    return true;
  }

  void put(std::string_view bytes) {
    char* w = w_;
    for (char b : bytes) *w++ = b;
    w_ = w;
  }

  bool op(size_t n) {
    char* w = w_;
    *w++ = '5';
    for (size_t i = 0; i < n; ++i) *w++ = s_[pos_ + i];
    *w++ = '\x1f';
    w_ = w;
    pos_ += n;
    return true;
  }

  bool number(size_t begin) {
    const bool negative = s_[pos_] == '-';
    if (negative) ++pos_;
    const size_t digitsAt = pos_;
    while (sql::chars::digit(u(at(pos_)))) ++pos_;
    if (at(pos_) == '.' && at(pos_ + 1) != '.') {
      ++pos_;
      while (sql::chars::digit(u(at(pos_)))) ++pos_;
    }
    if ((at(pos_) == 'e' || at(pos_) == 'E') &&
        (sql::chars::digit(u(at(pos_ + 1))) ||
         ((at(pos_ + 1) == '+' || at(pos_ + 1) == '-') && sql::chars::digit(u(at(pos_ + 2)))))) {
      ++pos_;
      if (at(pos_) == '+' || at(pos_) == '-') ++pos_;
      while (sql::chars::digit(u(at(pos_)))) ++pos_;
    }
    const std::string_view text = s_.substr(digitsAt, pos_ - digitsAt);
    // 1f / 1d suffixes of binary literals
    if ((at(pos_) == 'f' || at(pos_) == 'F' || at(pos_) == 'd' || at(pos_) == 'D') &&
        !sql::chars::identChar(u(at(pos_ + 1))))
      ++pos_;
    if (const std::optional<uint8_t> places = numberClass(text)) {
      *w_++ = '\x01';
      if (negative) *w_++ = '-';
      if (*places == 0) {
        *w_++ = '#';
      } else {
        *w_++ = '.';
        *w_++ = static_cast<char>('0' + *places);
      }
      TextLiteral& l = next();
      l.value.assign(s_.data() + begin, text.size() + (negative ? 1 : 0));
      take(l, begin, true, false, *places, false);
      return used_ <= kMostLiterals;
    }
    if (negative) put("5-\x1f");
    *w_++ = '3';
    put(text);
    *w_++ = '\x1f';
    return true;
  }

  // '...' at pos_ (N'...' begins before it); a plain one that is not ''
  // and holds no NUL is a literal of its class.
  bool string(size_t begin) {
    ++pos_;
    // read into the next literal's value, taken only when it is one
    TextLiteral& l = next();
    std::string& v = l.value;
    // most texts double no quote: their value is the run up to the first
    const size_t quote = s_.find('\'', pos_);
    if (quote == std::string_view::npos) return false;  // ORA-01756
    if (at(quote + 1) != '\'') {
      v.assign(s_.data() + pos_, quote - pos_);
      pos_ = quote + 1;
    } else if (v.clear(); !doubledQuotes(v)) {
      return false;
    }
    const bool plain = s_[begin] == '\'' && !v.empty() && std::memchr(v.data(), '\0', v.size()) == nullptr;
    if (afterDate_ && plain && v.size() == 10) {
      put("\x01" "d");
      take(l, begin, false, false, 0, true);
      return used_ <= kMostLiterals;
    }
    if (plain) {
      const std::optional<bool> asNumber = readsAsNumber(v);
      if (!asNumber) return false;
      *w_++ = '\x01';
      *w_++ = *asNumber ? 'n' : 's';
      take(l, begin, false, *asNumber, 0, false);
      return used_ <= kMostLiterals;
    }
    *w_++ = '2';
    put(v);
    *w_++ = '\x1f';
    return true;
  }

  // The literal to fill next: one the buffers hold from a text read
  // before (its value's room serves again), else a new one.
  TextLiteral& next() {
    if (used_ < out_.literals.size()) return out_.literals[used_];
    return out_.literals.emplace_back();
  }

  // The literal filled next is one of the text's, read from `begin` to pos_.
  void take(TextLiteral& l, size_t begin, bool number, bool readsAsNumber, uint8_t places, bool date) {
    l.number = number;
    l.begin = begin;
    l.end = pos_;
    l.readsAsNumber = readsAsNumber;
    l.places = places;
    l.date = date;
    ++used_;
  }

  // A text's value from pos_ where it doubles a quote: into `v`, pos_ past
  // its closing quote; false when none closes it.
  bool doubledQuotes(std::string& v) {
    for (;;) {
      const size_t quote = s_.find('\'', pos_);
      if (quote == std::string_view::npos) return false;  // ORA-01756
      v.append(s_.data() + pos_, quote - pos_);
      pos_ = quote + 1;
      if (at(pos_) != '\'') return true;
      v += '\'';
      ++pos_;
    }
  }

  // q'<delim>...<delim>' at pos_ on the q
  bool quoted() {
    pos_ += 2;
    const char open = at(pos_);
    char close = open;
    if (open == '[') close = ']';
    else if (open == '(') close = ')';
    else if (open == '{') close = '}';
    else if (open == '<') close = '>';
    if (pos_ < s_.size()) ++pos_;
    char* w = w_;
    *w++ = '2';
    size_t i = pos_;
    for (;;) {
      if (i >= s_.size()) return false;  // ORA-01756
      if (s_[i] == close && i + 1 < s_.size() && s_[i + 1] == '\'') break;
      *w++ = s_[i++];
    }
    pos_ = i + 2;
    *w++ = '\x1f';
    w_ = w;
    return true;
  }

  bool quotedName() {
    const size_t end = s_.find('"', pos_ + 1);
    if (end == std::string_view::npos) return false;  // ORA-01740
    const size_t length = end - pos_ - 1;
    if (length == 0 || length > 30) return false;  // ORA-01741, ORA-00972
    *w_++ = '1';
    put(s_.substr(pos_ + 1, length));
    *w_++ = '\x1f';
    pos_ = end + 1;
    return true;
  }

  std::string_view s_;
  LiteralText& out_;
  size_t pos_ = 0;
  char* w_ = nullptr;  // where the key goes on
  size_t used_ = 0;    // the literals read so far (out_.literals may hold more, to be filled)
  char word_[8] = {};  // the first word's key
  bool unaryNext_ = false;  // a minus here is a sign: after =, (, , a comparison or an operator
  bool afterDate_ = false;  // the name DATE came last
};

}  // namespace

std::optional<LiteralText> literalText(std::string_view sql) {
  std::optional<LiteralText> out(std::in_place);
  if (!readLiteralText(sql, *out)) out.reset();
  return out;
}

bool readLiteralText(std::string_view sql, LiteralText& out) { return ShapeScanner(sql, out).run(); }

}  // namespace tarvik::server::dml
