#include "server/plsql/expr.h"

#include <functional>

#include "server/values/number.h"

namespace tarvik::server::plsql {

namespace {

using sql::Token;
using sql::TokenKind;

struct NotFast {};

// One level of the reader's recursion; past the limit the expression is
// left to SQL, whose parser stops deep nesting with its error.
class Deeper {
 public:
  explicit Deeper(int& depth) : depth_(depth) {
    if (depth_ >= 300) throw NotFast{};
    ++depth_;
  }
  ~Deeper() { --depth_; }
  Deeper(const Deeper&) = delete;
  Deeper& operator=(const Deeper&) = delete;

 private:
  int& depth_;
};

class Reader {
 public:
  Reader(const std::vector<Token>& t, Range r, const std::function<size_t(size_t)>& bindOf)
      : t_(t), i_(r.b), end_(r.e), bindOf_(bindOf) {}

  std::unique_ptr<Expr> whole() {
    auto e = disjunction();
    if (i_ != end_) throw NotFast{};
    return e;
  }

 private:
  const Token& at(size_t k = 0) const {
    static const Token none;
    return i_ + k < end_ ? t_[i_ + k] : none;
  }
  bool word(const char* w, size_t k = 0) const { return at(k).isIdent(w); }
  bool op(const char* o, size_t k = 0) const { return at(k).isOp(o); }

  std::unique_ptr<Expr> node(Expr::Kind k, size_t from) {
    auto e = std::make_unique<Expr>();
    e->kind = k;
    e->range = {from, i_};
    return e;
  }
  std::unique_ptr<Expr> binary(Expr::Kind k, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b, std::string o = {}) {
    auto e = std::make_unique<Expr>();
    e->kind = k;
    e->range = {a->range.b, b->range.e};
    e->op = std::move(o);
    e->kids.push_back(std::move(a));
    e->kids.push_back(std::move(b));
    return e;
  }

  std::unique_ptr<Expr> disjunction() {
    Deeper deeper(depth_);  // parentheses in parentheses
    auto e = conjunction();
    while (word("OR")) {
      ++i_;
      e = binary(Expr::Or, std::move(e), conjunction());
    }
    return e;
  }
  std::unique_ptr<Expr> conjunction() {
    auto e = negation();
    while (word("AND")) {
      ++i_;
      e = binary(Expr::And, std::move(e), negation());
    }
    return e;
  }
  std::unique_ptr<Expr> negation() {
    Deeper deeper(depth_);  // NOT NOT ...
    if (word("NOT")) {
      size_t from = i_++;
      auto kid = negation();
      auto e = node(Expr::Not, from);
      e->kids.push_back(std::move(kid));
      return e;
    }
    return comparison();
  }

  std::unique_ptr<Expr> comparison() {
    size_t from = i_;
    auto e = additive();
    static const char* ops[] = {"=", "<>", "!=", "^=", "~=", "<", ">", "<=", ">="};
    for (const char* o : ops)
      if (op(o)) {
        ++i_;
        std::string name = o;
        if (name == "!=" || name == "^=" || name == "~=") name = "<>";
        return binary(Expr::Compare, std::move(e), additive(), name);
      }
    if (word("IS")) {
      ++i_;
      bool negated = word("NOT");
      if (negated) ++i_;
      if (!word("NULL")) throw NotFast{};
      ++i_;
      auto n = node(Expr::IsNull, from);
      n->negated = negated;
      n->kids.push_back(std::move(e));
      return n;
    }
    bool negated = word("NOT") && (word("LIKE", 1) || word("BETWEEN", 1) || word("IN", 1));
    if (negated) ++i_;
    if (word("LIKE")) {
      // through SQL, with its ESCAPE
      ++i_;
      additive();
      if (word("ESCAPE")) {
        ++i_;
        additive();
      }
      auto n = node(Expr::Sql, from);
      n->truth = 1;  // a condition
      return n;
    }
    if (word("BETWEEN")) {
      ++i_;
      auto lo = additive();
      if (!word("AND")) throw NotFast{};
      ++i_;
      auto hi = additive();
      auto n = node(Expr::Between, from);
      n->negated = negated;
      n->kids.push_back(std::move(e));
      n->kids.push_back(std::move(lo));
      n->kids.push_back(std::move(hi));
      return n;
    }
    if (word("IN")) {
      ++i_;
      if (!op("(") || word("SELECT", 1)) throw NotFast{};
      ++i_;
      std::vector<std::unique_ptr<Expr>> list;
      for (;;) {
        list.push_back(additive());
        if (op(",")) {
          ++i_;
          continue;
        }
        if (!op(")")) throw NotFast{};
        ++i_;
        break;
      }
      auto n = node(Expr::In, from);
      n->negated = negated;
      n->kids.push_back(std::move(e));
      for (auto& x : list) n->kids.push_back(std::move(x));
      return n;
    }
    if (negated) throw NotFast{};
    return e;
  }

  std::unique_ptr<Expr> additive() {
    auto e = multiplicative();
    for (;;) {
      if (op("+") || op("-")) {
        std::string o = at().text;
        ++i_;
        e = binary(Expr::Arith, std::move(e), multiplicative(), o);
      } else if (op("||")) {
        ++i_;
        e = binary(Expr::Concat, std::move(e), multiplicative());
      } else {
        return e;
      }
    }
  }
  std::unique_ptr<Expr> multiplicative() {
    auto e = unary();
    while (op("*") || op("/")) {
      std::string o = at().text;
      ++i_;
      e = binary(Expr::Arith, std::move(e), unary(), o);
    }
    return e;
  }
  std::unique_ptr<Expr> unary() {
    Deeper deeper(depth_);  // - - ...
    if (op("-") || op("+")) {
      bool minus = op("-");
      size_t from = i_++;
      auto kid = unary();
      if (!minus) return kid;
      auto e = node(Expr::Neg, from);
      e->kids.push_back(std::move(kid));
      return e;
    }
    return primary();
  }

  // Skips to the matching ")" of the "(" at i_.
  void skipParens() {
    int depth = 0;
    while (i_ < end_) {
      if (op("(")) ++depth;
      if (op(")") && --depth == 0) {
        ++i_;
        return;
      }
      ++i_;
    }
    throw NotFast{};
  }

  std::unique_ptr<Expr> primary() {
    if (at().kind == TokenKind::Ident)
      if (auto e = keywordExpr()) return e;
    return at().isName() ? reference() : atom();
  }

  // A number, a string, a bind or a parenthesised expression.
  std::unique_ptr<Expr> atom() {
    size_t from = i_;
    const Token& t = at();
    switch (t.kind) {
      case TokenKind::Number: {
        auto n = values::parseNumber(t.text);
        if (!n) throw NotFast{};
        ++i_;
        auto e = node(Expr::Literal, from);
        e->value = Value::number(values::toCanonical(*n));
        return e;
      }
      case TokenKind::String: {
        ++i_;
        auto e = node(Expr::Literal, from);
        if (!t.text.empty()) e->value = Value::text(t.text);
        return e;
      }
      case TokenKind::Bind: {
        size_t index = bindOf_(i_);
        if (index == SIZE_MAX) throw NotFast{};
        ++i_;
        auto e = node(Expr::Bind, from);
        e->index = index;
        return e;
      }
      case TokenKind::Op: {
        if (!t.isOp("(") || word("SELECT", 1) || word("WITH", 1)) throw NotFast{};
        ++i_;
        auto e = disjunction();
        if (!op(")")) throw NotFast{};
        ++i_;
        e->range = {from, i_};  // a fallback reads the parentheses too
        return e;
      }
      default: throw NotFast{};
    }
  }

  // NULL, TRUE, FALSE or a CASE expression; null for any other word that is not reserved.
  std::unique_ptr<Expr> keywordExpr() {
    size_t from = i_;
    const Token& t = at();
    if (t.text == "NULL" || t.text == "TRUE" || t.text == "FALSE") {
      ++i_;
      auto e = node(Expr::Literal, from);
      if (t.text != "NULL") {
        e->truth = t.text == "TRUE";
        e->value = Value::integer(e->truth);
      }
      return e;
    }
    if (t.text == "CASE") {
      int depth = 0;
      while (i_ < end_) {
        if (word("CASE")) ++depth;
        if (word("END") && --depth == 0) break;
        ++i_;
      }
      if (i_ >= end_) throw NotFast{};
      ++i_;
      return node(Expr::Sql, from);
    }
    if (sql::isReservedWord(t.text) && t.text != "SQL") throw NotFast{};
    return nullptr;
  }

  // A name, a cursor attribute, or a call or element (with fields after it).
  std::unique_ptr<Expr> reference() {
    size_t from = i_;
    std::vector<std::string> names;
    for (;;) {
      if (!at().isName()) throw NotFast{};
      names.push_back(at().text);
      ++i_;
      if (op(".") && at(1).isName()) {
        ++i_;
        continue;
      }
      break;
    }
    if (op("%")) {
      ++i_;
      if (!at().isName() || names.size() != 1) throw NotFast{};
      std::string attr = at().text;
      ++i_;
      Range args{};
      if (op("(")) {  // SQL%BULK_ROWCOUNT(i)
        args.b = i_;
        skipParens();
        args.e = i_;
      }
      std::vector<std::string> fields;  // SQL%BULK_EXCEPTIONS(i).ERROR_CODE, SQL%BULK_EXCEPTIONS.COUNT
      while (op(".") && at(1).isName()) {
        fields.push_back(at(1).text);
        i_ += 2;
      }
      auto e = node(Expr::Attr, from);
      e->names = std::move(names);
      e->op = attr;
      e->args = args;
      e->fields = std::move(fields);
      return e;
    }
    if (op("(")) {
      size_t open = i_;
      skipParens();
      Range args{open, i_};
      std::vector<std::string> fields;
      while (op(".") && at(1).isName()) {
        fields.push_back(at(1).text);
        i_ += 2;
      }
      if (op("(") || op("%") || op(".")) throw NotFast{};
      auto e = node(Expr::Call, from);
      e->names = std::move(names);
      e->args = args;
      e->fields = std::move(fields);
      return e;
    }
    auto e = node(Expr::Name, from);
    e->names = std::move(names);
    return e;
  }

  const std::vector<Token>& t_;
  size_t i_, end_;
  const std::function<size_t(size_t)>& bindOf_;
  int depth_ = 0;
};

}  // namespace

std::unique_ptr<Expr> readExpression(const std::vector<Token>& toks, Range r,
                                     const std::function<size_t(size_t)>& bindOf) {
  try {
    return Reader(toks, r, bindOf).whole();
  } catch (const NotFast&) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Sql;
    e->range = r;
    return e;
  }
}

}  // namespace tarvik::server::plsql
