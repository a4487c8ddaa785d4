#include <string_view>
#include <unordered_set>

#include "server/api.h"
#include "server/sql/token.h"
#include "server/values/utf8.h"

namespace tarvik::server::sql {

namespace {

class Lexer {
 public:
  explicit Lexer(std::string_view t) : s_(t) {}

  std::vector<Token> run() {
    std::vector<Token> out;
    // about a token for every five bytes of a statement's text
    out.reserve(s_.size() / 5 + 4);
    for (;;) {
      skipBlanksAndComments();
      // read in place: nothing else is added while it is read
      Token& tok = out.emplace_back();
      tok.begin = pos_;
      tok.line = line_;
      tok.column = static_cast<int>(pos_ - lineStart_) + 1;
      if (pos_ >= s_.size()) {
        tok.kind = TokenKind::End;
        tok.end = pos_;
        return out;
      }
      readToken(tok);
      tok.end = pos_;
    }
  }

 private:
  char at(size_t i) const { return i < s_.size() ? s_[i] : '\0'; }

  void advance() {
    if (pos_ >= s_.size()) return;  // a quote or prefix may end the text
    if (s_[pos_] == '\n') {
      ++line_;
      lineStart_ = pos_ + 1;
    }
    ++pos_;
  }

  void skipBlanksAndComments() {
    for (;;) {
      while (pos_ < s_.size() && chars::blank(static_cast<unsigned char>(s_[pos_]))) advance();
      if (at(pos_) == '-' && at(pos_ + 1) == '-') {
        while (pos_ < s_.size() && s_[pos_] != '\n') advance();
        continue;
      }
      if (at(pos_) == '/' && at(pos_ + 1) == '*') {
        advance();
        advance();
        while (pos_ < s_.size() && !(s_[pos_] == '*' && at(pos_ + 1) == '/')) advance();
        if (pos_ < s_.size()) {
          advance();
          advance();
        }
        continue;
      }
      return;
    }
  }

  void readToken(Token& tok) {
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (readLiteral(tok, c)) return;
    if (chars::identStart(c)) {
      size_t b = pos_;
      // no line ends within a name
      while (pos_ < s_.size() && chars::identChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      tok.kind = TokenKind::Ident;
      tok.text = values::asciiUpperText(s_.substr(b, pos_ - b));
      checkLength(tok.text);
      return;
    }
    if (chars::digit(c) || (c == '.' && chars::digit(static_cast<unsigned char>(at(pos_ + 1))))) {
      readNumber(tok);
      return;
    }
    if (c == ':') return readColon(tok);
    if (c == '?') {
      advance();
      tok.kind = TokenKind::Bind;
      return;
    }
    if (!readOperator(tok, c)) throw OraError(911, "invalid character");
  }

  // 'text', N'text', q'[text]', Nq'[text]' and "Name"; false for others.
  bool readLiteral(Token& tok, unsigned char c) {
    bool national = (c == 'n' || c == 'N');
    if (national && at(pos_ + 1) == '\'') {
      advance();
      readString(tok);
    } else if ((c == 'q' || c == 'Q') && at(pos_ + 1) == '\'' && pos_ + 2 < s_.size()) {
      readQuoted(tok);
    } else if (national && (at(pos_ + 1) == 'q' || at(pos_ + 1) == 'Q') && at(pos_ + 2) == '\'') {
      advance();
      readQuoted(tok);
    } else if (c == '\'') {
      readString(tok);
    } else if (c == '"') {
      readQuotedIdent(tok);
    } else {
      return false;
    }
    return true;
  }

  // :NAME, :1 and :"Name" binds; := and a lone colon.
  void readColon(Token& tok) {
    if (at(pos_ + 1) == '=') return op(tok, 2);
    if (chars::identStart(static_cast<unsigned char>(at(pos_ + 1))) || chars::digit(static_cast<unsigned char>(at(pos_ + 1)))) {
      advance();
      size_t b = pos_;
      while (pos_ < s_.size() && chars::identChar(static_cast<unsigned char>(s_[pos_]))) advance();
      tok.kind = TokenKind::Bind;
      tok.text = values::asciiUpperText(s_.substr(b, pos_ - b));
      return;
    }
    if (at(pos_ + 1) == '"') {
      advance();
      Token q;
      readQuotedIdent(q);
      tok.kind = TokenKind::Bind;
      tok.text = q.text;
      return;
    }
    op(tok, 1);
  }

  // Punctuation; != ^= ~= read as <>. False for a character that starts none.
  bool readOperator(Token& tok, unsigned char c) {
    switch (c) {
      case '|':
        if (at(pos_ + 1) != '|') return false;
        op(tok, 2);
        return true;
      case '<': op(tok, (at(pos_ + 1) == '=' || at(pos_ + 1) == '>') ? 2 : 1); return true;
      case '>': op(tok, at(pos_ + 1) == '=' ? 2 : 1); return true;
      case '!':
      case '^':
      case '~':
        if (at(pos_ + 1) != '=') return false;
        op(tok, 2);
        tok.text = "<>";
        return true;
      case '=': op(tok, at(pos_ + 1) == '>' ? 2 : 1); return true;
      case '.': op(tok, at(pos_ + 1) == '.' ? 2 : 1); return true;
      case '(': case ')': case ',': case ';': case '+': case '-': case '*': case '/':
      case '@': case '%': case '[': case ']': case '{': case '}': case '&':
        op(tok, 1);
        return true;
      default:
        return false;
    }
  }

  void op(Token& tok, size_t n) {
    tok.kind = TokenKind::Op;
    tok.text = std::string(s_.substr(pos_, n));
    for (size_t i = 0; i < n; ++i) advance();
  }

  void readNumber(Token& tok) {
    size_t b = pos_;
    while (chars::digit(static_cast<unsigned char>(at(pos_)))) advance();
    if (at(pos_) == '.' && at(pos_ + 1) != '.') {
      advance();
      while (chars::digit(static_cast<unsigned char>(at(pos_)))) advance();
    }
    if ((at(pos_) == 'e' || at(pos_) == 'E') &&
        (chars::digit(static_cast<unsigned char>(at(pos_ + 1))) ||
         ((at(pos_ + 1) == '+' || at(pos_ + 1) == '-') && chars::digit(static_cast<unsigned char>(at(pos_ + 2)))))) {
      advance();
      if (at(pos_) == '+' || at(pos_) == '-') advance();
      while (chars::digit(static_cast<unsigned char>(at(pos_)))) advance();
    }
    tok.kind = TokenKind::Number;
    tok.text = std::string(s_.substr(b, pos_ - b));
    // 1f / 1d suffixes of binary literals
    if ((at(pos_) == 'f' || at(pos_) == 'F' || at(pos_) == 'd' || at(pos_) == 'D') &&
        !chars::identChar(static_cast<unsigned char>(at(pos_ + 1))))
      advance();
  }

  // Moves on to `to`, counting the lines passed.
  void skipTo(size_t to) {
    for (; pos_ < to; ++pos_)
      if (s_[pos_] == '\n') {
        ++line_;
        lineStart_ = pos_ + 1;
      }
  }

  void readString(Token& tok) {
    advance();  // opening quote
    std::string v;
    for (;;) {
      const size_t quote = s_.find('\'', pos_);
      if (quote == std::string_view::npos) throw OraError(1756, "quoted string not properly terminated");
      v.append(s_.substr(pos_, quote - pos_));
      skipTo(quote);
      if (at(pos_ + 1) == '\'') {
        v += '\'';
        advance();
        advance();
        continue;
      }
      advance();
      break;
    }
    tok.kind = TokenKind::String;
    tok.text = std::move(v);
  }

  // q'<delim>...<delim>'
  void readQuoted(Token& tok) {
    advance();  // q
    advance();  // '
    char open = at(pos_);
    char close = open;
    if (open == '[') close = ']';
    else if (open == '(') close = ')';
    else if (open == '{') close = '}';
    else if (open == '<') close = '>';
    advance();
    std::string v;
    for (;;) {
      if (pos_ >= s_.size()) throw OraError(1756, "quoted string not properly terminated");
      if (s_[pos_] == close && at(pos_ + 1) == '\'') {
        advance();
        advance();
        break;
      }
      v += s_[pos_];
      advance();
    }
    tok.kind = TokenKind::String;
    tok.text = std::move(v);
  }

  void readQuotedIdent(Token& tok) {
    advance();
    size_t b = pos_;
    while (pos_ < s_.size() && s_[pos_] != '"') advance();
    if (pos_ >= s_.size()) throw OraError(1740, "missing double quote in identifier");
    tok.text = std::string(s_.substr(b, pos_ - b));
    advance();
    if (tok.text.empty()) throw OraError(1741, "illegal zero-length identifier");
    checkLength(tok.text);
    tok.kind = TokenKind::QuotedIdent;
  }

  // Names are at most 30 bytes long.
  static void checkLength(const std::string& name) {
    if (name.size() > 30) throw OraError(972, "identifier is too long");
  }

  std::string_view s_;
  size_t pos_ = 0;
  int line_ = 1;
  size_t lineStart_ = 0;
};

}  // namespace

std::vector<Token> tokenize(std::string_view text) { return Lexer(text).run(); }

bool isReservedWord(const std::string& w) {
  static const std::unordered_set<std::string_view> kWords = {
      "ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY", "CHAR", "CHECK",
      "CLUSTER", "COLUMN", "COMMENT", "COMPRESS", "CONNECT", "CREATE", "CURRENT", "DATE", "DECIMAL", "DEFAULT",
      "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "EXCLUSIVE", "EXISTS", "FILE", "FLOAT", "FOR", "FROM",
      "GRANT", "GROUP", "HAVING", "IDENTIFIED", "IMMEDIATE", "IN", "INCREMENT", "INDEX", "INITIAL", "INSERT",
      "INTEGER", "INTERSECT", "INTO", "IS", "LEVEL", "LIKE", "LOCK", "LONG", "MAXEXTENTS", "MINUS", "MLSLABEL",
      "MODE", "MODIFY", "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT", "NULL", "NUMBER", "OF", "OFFLINE", "ON",
      "ONLINE", "OPTION", "OR", "ORDER", "PCTFREE", "PRIOR", "PRIVILEGES", "PUBLIC", "RAW", "RENAME",
      "RESOURCE", "REVOKE", "ROW", "ROWID", "ROWNUM", "ROWS", "SELECT", "SESSION", "SET", "SHARE", "SIZE",
      "SMALLINT", "START", "SUCCESSFUL", "SYNONYM", "SYSDATE", "TABLE", "THEN", "TO", "TRIGGER", "UID",
      "UNION", "UNIQUE", "UPDATE", "USER", "VALIDATE", "VALUES", "VARCHAR", "VARCHAR2", "VIEW", "WHENEVER",
      "WHERE", "WITH"};
  return kWords.count(w) > 0;
}

}  // namespace tarvik::server::sql
