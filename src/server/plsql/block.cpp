#include "server/plsql/block.h"

#include <map>
#include <memory>
#include <optional>

#include "server/engine/sqlite_util.h"
#include "server/packages/packages.h"
#include "server/session/server_session.h"
#include "server/sql/token.h"

namespace tarvik::server::plsql {

namespace {

using sql::Token;
using sql::TokenKind;

struct Range {
  size_t b = 0, e = 0;  // tokens [b, e)
  bool empty() const { return b >= e; }
};

struct Block;

struct Statement {
  enum Kind { Null, Assign, Call, Sql, Commit, Rollback, ExecImmediate, If, Nested, Raise, RaiseError, Return };
  Kind kind = Null;
  Range all;
  size_t assignAt = 0;  // Assign: the ":=" token
  std::vector<std::pair<Range, std::vector<Statement>>> branches;  // If
  std::vector<Statement> elseBody;
  std::shared_ptr<Block> block;
  int line = 0;
};

struct Declaration {
  std::string name;
  Range init;
};

struct Handler {
  std::vector<std::string> names;
  std::vector<Statement> body;
};

struct Block {
  std::vector<Declaration> decls;
  std::vector<Statement> body;
  std::vector<Handler> handlers;
};

std::string upperOf(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// ---- parsing ---------------------------------------------------------------

class BlockParser {
 public:
  BlockParser(const std::vector<Token>& toks) : t_(toks) {}

  std::shared_ptr<Block> parseTop() {
    auto b = block();
    if (t_[i_].kind != TokenKind::End) fail(t_[i_], "end-of-file");
    return b;
  }
  // A unit's body after IS/AS: declarations, BEGIN ... END.
  std::shared_ptr<Block> parseUnitBody(size_t from) {
    i_ = from;
    auto b = std::make_shared<Block>();
    declarations(*b);
    mainPart(*b);
    return b;
  }

 private:
  const Token& at(size_t k = 0) const { return t_[std::min(i_ + k, t_.size() - 1)]; }
  bool word(const char* w, size_t k = 0) const { return at(k).isIdent(w); }
  bool accept(const char* w) {
    if (!word(w)) return false;
    ++i_;
    return true;
  }
  [[noreturn]] void fail(const Token& t, const std::string& expecting) const {
    std::string sym = t.kind == TokenKind::End ? "end-of-file" : t.text;
    throw OraError(6550, "line " + std::to_string(t.line) + ", column " + std::to_string(t.column) +
                             ":\nPLS-00103: Encountered the symbol \"" + sym +
                             "\" when expecting one of the following:\n\n   " + expecting);
  }
  void expect(const char* w) {
    if (!accept(w)) fail(at(), upperOf(w));
  }
  void expectSemicolon() {
    if (!at().isOp(";")) fail(at(), ";");
    ++i_;
  }
  // Up to the ";" ending a simple statement (not consumed).
  size_t statementEnd() {
    int depth = 0;
    size_t k = i_;
    while (t_[k].kind != TokenKind::End) {
      if (t_[k].isOp("(")) ++depth;
      if (t_[k].isOp(")")) --depth;
      if (depth == 0 && t_[k].isOp(";")) return k;
      if (depth == 0 && t_[k].kind == TokenKind::Ident && k > i_ &&
          (t_[k].text == "END" || t_[k].text == "BEGIN" || t_[k].text == "ELSIF" || t_[k].text == "EXCEPTION"))
        fail(t_[k], ":= . ( @ % ;");
      ++k;
    }
    fail(t_[k], ";");
  }

  std::shared_ptr<Block> block() {
    auto b = std::make_shared<Block>();
    if (accept("DECLARE")) declarations(*b);
    mainPart(*b);
    return b;
  }

  void declarations(Block& b) {
    while (!word("BEGIN") && at().kind != TokenKind::End) {
      if (word("TYPE") || word("SUBTYPE") || word("CURSOR") || word("PRAGMA")) {
        i_ = statementEnd() + 1;
        continue;
      }
      if (!at().isName()) fail(at(), "begin function pragma procedure subtype type <an identifier>");
      Declaration d;
      d.name = at().text;
      ++i_;
      size_t end = statementEnd();
      for (size_t k = i_; k < end; ++k)
        if (t_[k].isOp(":=") || t_[k].isIdent("DEFAULT")) {
          d.init = {k + 1, end};
          break;
        }
      i_ = end + 1;
      b.decls.push_back(d);
    }
  }

  void mainPart(Block& b) {
    expect("BEGIN");
    b.body = statements();
    if (b.body.empty()) fail(at(), "begin case declare exit for goto if loop mod null pragma raise return select update "
                                   "while with <an identifier>");
    if (accept("EXCEPTION")) {
      while (accept("WHEN")) {
        Handler h;
        do {
          h.names.push_back(upperOf(at().text));
          ++i_;
        } while (accept("OR"));
        expect("THEN");
        h.body = statements();
        b.handlers.push_back(std::move(h));
      }
    }
    expect("END");
    if (at().isName()) ++i_;
    expectSemicolon();
  }

  std::vector<Statement> statements() {
    std::vector<Statement> out;
    while (at().kind != TokenKind::End && !word("END") && !word("EXCEPTION") && !word("ELSIF") && !word("ELSE") &&
           !word("WHEN"))
      out.push_back(statement());
    return out;
  }

  Statement statement() {
    Statement s;
    s.line = at().line;
    size_t start = i_;
    if (word("BEGIN") || word("DECLARE")) {
      s.kind = Statement::Nested;
      s.block = block();
      return s;
    }
    if (accept("IF")) {
      s.kind = Statement::If;
      for (;;) {
        Range cond{i_, i_};
        while (at().kind != TokenKind::End && !word("THEN")) ++i_;
        cond.e = i_;
        expect("THEN");
        s.branches.push_back({cond, statements()});
        if (accept("ELSIF")) continue;
        if (accept("ELSE")) s.elseBody = statements();
        break;
      }
      expect("END");
      expect("IF");
      expectSemicolon();
      return s;
    }
    size_t end = statementEnd();
    s.all = {start, end};
    std::string w = at().kind == TokenKind::Ident ? at().text : "";
    if (w == "NULL") s.kind = Statement::Null;
    else if (w == "COMMIT") s.kind = Statement::Commit;
    else if (w == "ROLLBACK") s.kind = Statement::Rollback;
    else if (w == "EXECUTE" && word("IMMEDIATE", 1)) s.kind = Statement::ExecImmediate;
    else if (w == "RAISE") s.kind = Statement::Raise;
    else if (w == "RAISE_APPLICATION_ERROR") s.kind = Statement::RaiseError;
    else if (w == "RETURN") s.kind = Statement::Return;
    else if (w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "MERGE" || w == "SELECT" || w == "LOCK" ||
             w == "SAVEPOINT" || w == "SET")
      s.kind = Statement::Sql;
    else {
      s.kind = Statement::Call;
      for (size_t k = start; k < end; ++k)
        if (t_[k].isOp(":=")) {
          s.kind = Statement::Assign;
          s.assignAt = k;
          break;
        }
      if (s.kind == Statement::Call && !at().isName()) fail(at(), "begin case declare end exit for goto if loop");
    }
    i_ = end + 1;
    return s;
  }

  const std::vector<Token>& t_;
  size_t i_ = 0;
};

// ---- running ---------------------------------------------------------------

struct Variable {
  Value value;
  std::optional<bool> boolean;
};

struct Scope {
  std::map<std::string, Variable> vars;
  Scope* parent = nullptr;
  Variable* find(const std::string& n) {
    for (Scope* s = this; s; s = s->parent) {
      auto it = s->vars.find(n);
      if (it != s->vars.end()) return &it->second;
    }
    return nullptr;
  }
};

struct ReturnSignal {};

int sqlcodeOf(const OraError& e) { return e.code() == 1403 ? 100 : -e.code(); }

bool handles(const Handler& h, const OraError& e) {
  for (const auto& n : h.names) {
    if (n == "OTHERS") return true;
    if ((n == "NO_DATA_FOUND" && (e.code() == 1403 || e.code() == 100)) || (n == "TOO_MANY_ROWS" && e.code() == 1422) ||
        (n == "ZERO_DIVIDE" && e.code() == 1476) || (n == "DUP_VAL_ON_INDEX" && e.code() == 1) ||
        (n == "VALUE_ERROR" && e.code() == 6502) || (n == "INVALID_NUMBER" && e.code() == 1722))
      return true;
  }
  return false;
}

class Runner {
 public:
  Runner(ServerSession& s, std::string text, std::vector<Param>* params)
      : s_(s), text_(std::move(text)), toks_(sql::tokenize(text_)), params_(params) {
    // Binds by position: each ":name" (first appearance) or "?" is the next
    // parameter. A caller that passes one parameter per occurrence (as the
    // OO4O layer does) gets them per occurrence, and an assignment reaches
    // every occurrence of the name.
    std::map<std::string, size_t> byName;
    size_t occurrences = 0;
    for (const auto& t : toks_)
      if (t.kind == TokenKind::Bind) ++occurrences;
    std::map<std::string, std::vector<size_t>> named;
    for (size_t k = 0; k < toks_.size(); ++k) {
      if (toks_[k].kind != TokenKind::Bind) continue;
      size_t index;
      if (toks_[k].text.empty()) index = next_++;
      else if (auto it = byName.find(toks_[k].text); it != byName.end()) index = it->second;
      else index = byName[toks_[k].text] = next_++;
      bindOf_[k] = index;
    }
    if (params_ && next_ < occurrences && params_->size() >= occurrences) {
      next_ = 0;
      for (size_t k = 0; k < toks_.size(); ++k) {
        if (toks_[k].kind != TokenKind::Bind) continue;
        bindOf_[k] = next_;
        if (!toks_[k].text.empty()) named[toks_[k].text].push_back(next_);
        ++next_;
      }
      for (const auto& [name, list] : named)
        for (size_t i : list) sameName_[i] = list;
    }
    if (params_ && params_->size() < next_) throw OraError(1008, "not all variables bound");
  }

  const std::vector<Token>& tokens() const { return toks_; }

  void run(const Block& b, Scope* parent) {
    Scope scope;
    scope.parent = parent;
    for (const auto& d : b.decls) {
      Variable v;
      if (!d.init.empty()) evaluate(d.init, scope, v);
      scope.vars[upperOf(d.name)] = v;
    }
    try {
      statements(b.body, scope);
    } catch (const OraError& e) {
      for (const auto& h : b.handlers) {
        if (!handles(h, e)) continue;
        Scope hs;
        hs.parent = &scope;
        hs.vars["SQLCODE"] = {Value::integer(sqlcodeOf(e)), {}};
        hs.vars["SQLERRM"] = {Value::text(e.what()), {}};
        current_.push_back(e);
        statements(h.body, hs);
        current_.pop_back();
        return;
      }
      throw;
    }
  }

  void writeBack() {
    if (!params_) return;
    for (const auto& [index, v] : assigned_) (*params_)[index].value = v;
  }

  // Parameters of a stored procedure as locals of its body.
  void bindFormals(Scope& scope, const std::vector<std::pair<std::string, Variable>>& formals) {
    for (const auto& [n, v] : formals) scope.vars[n] = v;
  }

 private:
  void statements(const std::vector<Statement>& list, Scope& scope) {
    for (const auto& st : list) statement(st, scope);
  }

  void statement(const Statement& st, Scope& scope) {
    switch (st.kind) {
      case Statement::Null: return;
      case Statement::Commit: return s_.commitWork();
      case Statement::Rollback: return s_.rollbackWork();
      case Statement::Nested: return run(*st.block, &scope);
      case Statement::Return: throw ReturnSignal{};
      case Statement::If:
        for (const auto& [cond, body] : st.branches)
          if (condition(cond, scope)) return statements(body, scope);
        return statements(st.elseBody, scope);
      case Statement::Assign: {
        Variable v;
        evaluate({st.assignAt + 1, st.all.e}, scope, v);
        assign({st.all.b, st.assignAt}, scope, v);
        return;
      }
      case Statement::Sql: return sqlStatement(st.all, scope);
      case Statement::ExecImmediate: return executeImmediate(st.all, scope);
      case Statement::Raise: {
        if (st.all.e - st.all.b == 1 && !current_.empty()) throw current_.back();
        std::string name = st.all.e - st.all.b > 1 ? upperOf(toks_[st.all.b + 1].text) : "";
        if (name == "NO_DATA_FOUND") throw OraError(1403, "no data found");
        if (name == "TOO_MANY_ROWS") throw OraError(1422, "exact fetch returns more than requested number of rows");
        throw OraError(6510, "PL/SQL: unhandled user-defined exception");
      }
      case Statement::RaiseError: {
        auto args = arguments({st.all.b + 1, st.all.e});
        if (args.size() < 2) throw OraError(6550, "PLS-00306: wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'");
        Variable code, msg;
        evaluate(args[0].second, scope, code);
        evaluate(args[1].second, scope, msg);
        int n = static_cast<int>(-code.value.toDouble());
        if (n < 20000 || n > 20999) throw OraError(21000, "error number argument to raise_application_error of " +
                                                              std::to_string(-n) + " is out of range");
        throw OraError(n, msg.value.isNull() ? "" : msg.value.raw());
      }
      case Statement::Call: return call(st.all, scope);
    }
  }

  // SQL text of tokens [b, e) with locals and binds replaced by parameters.
  std::string rewrite(Range r, Scope& scope, std::vector<Param>& out, Range skip = {}) {
    std::string sql;
    for (size_t k = r.b; k < r.e; ++k) {
      if (k >= skip.b && k < skip.e) continue;
      const Token& t = toks_[k];
      size_t until = k + 1 < r.e ? toks_[k + 1].begin : t.end;
      std::string piece = text_.substr(t.begin, until - t.begin);
      bool dotted = (k > r.b && toks_[k - 1].isOp(".")) || (k + 1 < r.e && toks_[k + 1].isOp("."));
      if (t.kind == TokenKind::Bind) {
        size_t index = bindOf_.at(k);
        out.push_back({"B" + std::to_string(out.size() + 1), bindValue(index), ParamDirection::In});
        piece = ":B" + std::to_string(out.size()) + text_.substr(t.end, until - t.end);
      } else if (t.isName() && !dotted) {
        if (Variable* v = scope.find(t.kind == TokenKind::QuotedIdent ? t.text : upperOf(t.text))) {
          Value val = v->boolean ? Value::integer(*v->boolean ? 1 : 0) : v->value;
          out.push_back({"B" + std::to_string(out.size() + 1), val, ParamDirection::In});
          piece = ":B" + std::to_string(out.size()) + text_.substr(t.end, until - t.end);
        }
      }
      sql += piece;
    }
    return sql;
  }

  Value bindValue(size_t index) {
    auto it = assigned_.find(index);
    if (it != assigned_.end()) return it->second;
    return params_ ? (*params_)[index].value : Value();
  }

  void evaluate(Range r, Scope& scope, Variable& v) {
    if (r.e - r.b == 1 && (toks_[r.b].isIdent("TRUE") || toks_[r.b].isIdent("FALSE"))) {
      v.boolean = toks_[r.b].isIdent("TRUE");
      v.value = Value::integer(*v.boolean ? 1 : 0);
      return;
    }
    if (r.e - r.b == 1) {
      const Token& t = toks_[r.b];
      if (t.kind == TokenKind::Bind) {
        v.value = bindValue(bindOf_.at(r.b));
        return;
      }
      if (t.isName())
        if (Variable* x = scope.find(t.kind == TokenKind::QuotedIdent ? t.text : upperOf(t.text))) {
          v = *x;
          return;
        }
    }
    std::vector<Param> params;
    std::string sql = "SELECT " + rewrite(r, scope, params) + " FROM DUAL";
    auto c = s_.executeNested(sql, params);
    std::vector<Value> row;
    if (!c->fetch(row) || row.empty()) throw OraError(1403, "no data found");
    v.value = row[0];
    v.boolean.reset();
  }

  bool condition(Range r, Scope& scope) {
    if (r.e - r.b == 1)
      if (Variable* x = scope.find(upperOf(toks_[r.b].text)); x && x->boolean) return *x->boolean;
    std::vector<Param> params;
    std::string sql = "SELECT CASE WHEN " + rewrite(r, scope, params) + " THEN 1 ELSE 0 END FROM DUAL";
    auto c = s_.executeNested(sql, params);
    std::vector<Value> row;
    return c->fetch(row) && !row.empty() && row[0].raw() == "1";
  }

  // An assignment target: a local or a bind.
  std::function<void(const Value&)> target(Range r, Scope& scope) {
    if (r.e - r.b != 1) return nullptr;
    const Token& t = toks_[r.b];
    if (t.kind == TokenKind::Bind) {
      size_t index = bindOf_.at(r.b);
      return [this, index](const Value& v) {
        auto it = sameName_.find(index);
        if (it == sameName_.end()) assigned_[index] = v;
        else
          for (size_t i : it->second) assigned_[i] = v;
      };
    }
    if (t.isName())
      if (Variable* x = scope.find(t.kind == TokenKind::QuotedIdent ? t.text : upperOf(t.text)))
        return [x](const Value& v) {
          x->value = v;
          x->boolean.reset();
        };
    return nullptr;
  }

  void assign(Range r, Scope& scope, const Variable& v) {
    if (r.e - r.b == 1 && toks_[r.b].isName())
      if (Variable* x = scope.find(upperOf(toks_[r.b].text))) {
        *x = v;
        return;
      }
    auto set = target(r, scope);
    if (!set) {
      const Token& t = toks_[r.b];
      throw OraError(6550, "line " + std::to_string(t.line) + ", column " + std::to_string(t.column) +
                               ":\nPLS-00201: identifier '" + upperOf(t.text) + "' must be declared");
    }
    set(v.value);
  }

  // The arguments of a call: (name or "", token range) each.
  std::vector<std::pair<std::string, Range>> arguments(Range r) {
    std::vector<std::pair<std::string, Range>> out;
    if (r.b >= r.e || !toks_[r.b].isOp("(")) return out;
    size_t k = r.b + 1;
    int depth = 0;
    Range cur{k, k};
    std::string name;
    for (; k < r.e; ++k) {
      const Token& t = toks_[k];
      if (depth == 0 && t.isOp("=>") && k == cur.b + 1) {
        name = upperOf(toks_[cur.b].text);
        cur.b = k + 1;
        continue;
      }
      if (t.isOp("(")) ++depth;
      if (t.isOp(")")) {
        if (depth == 0) {
          cur.e = k;
          if (!cur.empty()) out.push_back({name, cur});
          break;
        }
        --depth;
      }
      if (depth == 0 && t.isOp(",")) {
        cur.e = k;
        out.push_back({name, cur});
        name.clear();
        cur = {k + 1, k + 1};
      }
    }
    return out;
  }

  void call(Range r, Scope& scope) {
    std::vector<std::string> names;
    size_t k = r.b;
    while (k < r.e && toks_[k].isName()) {
      names.push_back(toks_[k].kind == TokenKind::QuotedIdent ? toks_[k].text : upperOf(toks_[k].text));
      ++k;
      if (k < r.e && toks_[k].isOp(".")) ++k;
      else break;
    }
    auto args = arguments({k, r.e});
    std::vector<packages::CallArg> actuals;
    for (const auto& [name, range] : args) {
      packages::CallArg a;
      a.name = name;
      Variable v;
      evaluate(range, scope, v);
      a.value = v.value;
      a.boolean = v.boolean;
      a.set = target(range, scope);
      actuals.push_back(std::move(a));
    }
    if (!names.empty() && names[0] == "SYS" && names.size() == 3) names.erase(names.begin());
    if (names.size() == 2)
      if (const packages::Procedure* p = packages::findProcedure(names[0], names[1])) {
        (*p)(s_, packages::CallArgs(std::move(actuals)));
        return;
      }
    callStored(names, r, actuals);
  }

  void callStored(const std::vector<std::string>& names, Range r, std::vector<packages::CallArg>& actuals);

  void sqlStatement(Range r, Scope& scope) {
    // SELECT ... INTO targets FROM ...: the INTO list is ours, the rest is SQL.
    Range into{0, 0};
    std::vector<Range> targets;
    if (toks_[r.b].isIdent("SELECT")) {
      int depth = 0;
      for (size_t k = r.b; k < r.e; ++k) {
        if (toks_[k].isOp("(")) ++depth;
        if (toks_[k].isOp(")")) --depth;
        if (depth == 0 && toks_[k].isIdent("INTO")) {
          into.b = k;
          size_t j = k + 1;
          Range cur{j, j};
          while (j < r.e && !toks_[j].isIdent("FROM")) {
            if (toks_[j].isOp(",")) {
              cur.e = j;
              targets.push_back(cur);
              cur = {j + 1, j + 1};
            }
            ++j;
          }
          cur.e = j;
          targets.push_back(cur);
          into.e = j;
          break;
        }
      }
    }
    std::vector<Param> params;
    std::string sql = rewrite(r, scope, params, into);
    auto c = s_.executeNested(sql, params);
    if (into.e == 0) {
      rowCount_ = c->rowsAffected();
      return;
    }
    std::vector<Value> row;
    if (!c->fetch(row)) throw OraError(1403, "no data found");
    std::vector<Value> extra;
    if (c->fetch(extra)) throw OraError(1422, "exact fetch returns more than requested number of rows");
    if (row.size() != targets.size()) throw OraError(6550, "PLS-00394: wrong number of values in the INTO list of a FETCH statement");
    for (size_t i = 0; i < targets.size(); ++i) {
      Variable v;
      v.value = row[i];
      assign(targets[i], scope, v);
    }
  }

  void executeImmediate(Range r, Scope& scope) {
    size_t b = r.b + 2;
    size_t e = r.e;
    std::vector<Range> usingArgs;
    for (size_t k = b; k < r.e; ++k)
      if (toks_[k].isIdent("USING")) {
        e = k;
        size_t j = k + 1;
        Range cur{j, j};
        for (; j < r.e; ++j) {
          if (toks_[j].isIdent("IN") || toks_[j].isIdent("OUT")) {
            cur.b = j + 1;
            continue;
          }
          if (toks_[j].isOp(",")) {
            cur.e = j;
            usingArgs.push_back(cur);
            cur = {j + 1, j + 1};
          }
        }
        cur.e = r.e;
        usingArgs.push_back(cur);
        break;
      }
    Variable text;
    evaluate({b, e}, scope, text);
    std::vector<Param> params;
    for (const auto& u : usingArgs) {
      Variable v;
      evaluate(u, scope, v);
      params.push_back({"", v.value, ParamDirection::In});
    }
    std::string stmt = text.value.isNull() ? "" : text.value.raw();
    while (!stmt.empty() && (stmt.back() == ';' || std::isspace(static_cast<unsigned char>(stmt.back())))) {
      if (stmt.back() == ';' && upperOf(stmt).find("END") != std::string::npos) break;
      stmt.pop_back();
    }
    auto c = s_.executeNested(stmt, params);
    rowCount_ = c->rowsAffected();
  }

  ServerSession& s_;
  std::string text_;
  std::vector<Token> toks_;
  std::vector<Param>* params_;
  std::map<size_t, size_t> bindOf_;
  std::map<size_t, std::vector<size_t>> sameName_;
  size_t next_ = 0;
  std::map<size_t, Value> assigned_;
  std::vector<OraError> current_;
  int64_t rowCount_ = 0;
};

void Runner::callStored(const std::vector<std::string>& names, Range r, std::vector<packages::CallArg>& actuals) {
  const Token& t = toks_[r.b];
  auto undeclared = [&]() {
    std::string full;
    for (const auto& n : names) full += (full.empty() ? "" : ".") + n;
    return OraError(6550, "line " + std::to_string(t.line) + ", column " + std::to_string(t.column) +
                              ":\nPLS-00201: identifier '" + full + "' must be declared\nORA-06550: line " +
                              std::to_string(t.line) + ", column " + std::to_string(t.column) +
                              ":\nPL/SQL: Statement ignored");
  };
  auto obj = s_.resolveObject(names, false);
  if (!obj || obj->type != "PROCEDURE") throw undeclared();
  checkAccess(s_, *obj, Access::Execute);
  if (obj->status != "VALID")
    throw OraError(6550, "line " + std::to_string(t.line) + ", column " + std::to_string(t.column) +
                             ":\nPLS-00905: object " + obj->owner + "." + obj->name + " is invalid");
  std::string source;
  {
    Stmt st(s_.db(), "SELECT text FROM dd_source WHERE owner = ?1 AND name = ?2 AND type = 'PROCEDURE' ORDER BY line");
    st.bind(1, obj->owner).bind(2, obj->name);
    while (st.step()) source += st.getText(0);
  }
  // Formal parameters in order, with their modes and defaults.
  struct Formal {
    std::string name, mode, defaultText;
  };
  std::vector<Formal> formals;
  {
    Stmt st(s_.db(), "SELECT argument_name, in_out, default_value FROM dd_argument WHERE object_id = ?1 AND "
                     "argument_name IS NOT NULL ORDER BY position");
    st.bind(1, obj->id);
    while (st.step()) formals.push_back({st.getText(0), st.getText(1), st.getText(2)});
  }
  Runner unit(s_, source, nullptr);
  const auto& ut = unit.tokens();
  size_t k = 0;
  int depth = 0;
  for (; k < ut.size(); ++k) {
    if (ut[k].isOp("(")) ++depth;
    if (ut[k].isOp(")")) --depth;
    if (depth == 0 && (ut[k].isIdent("IS") || ut[k].isIdent("AS"))) break;
  }
  BlockParser parser(ut);
  auto body = parser.parseUnitBody(k + 1);
  std::vector<std::pair<std::string, Variable>> locals;
  std::vector<std::pair<size_t, const packages::CallArg*>> outs;
  size_t positional = 0;
  for (size_t i = 0; i < formals.size(); ++i) {
    const packages::CallArg* actual = nullptr;
    for (const auto& a : actuals)
      if (!a.name.empty() && a.name == formals[i].name) actual = &a;
    if (!actual && positional < actuals.size() && actuals[positional].name.empty()) actual = &actuals[positional++];
    Variable v;
    if (actual) {
      v.value = actual->value;
      v.boolean = actual->boolean;
      if (formals[i].mode != "IN") outs.push_back({i, actual});
    } else if (upperOf(formals[i].defaultText) == "TRUE" || upperOf(formals[i].defaultText) == "FALSE") {
      v.boolean = upperOf(formals[i].defaultText) == "TRUE";
      v.value = Value::integer(*v.boolean ? 1 : 0);
    } else if (!formals[i].defaultText.empty()) {
      std::vector<Param> none;
      auto c = s_.executeNested("SELECT " + formals[i].defaultText + " FROM DUAL", none);
      std::vector<Value> row;
      if (c->fetch(row)) v.value = row[0];
    } else if (formals[i].mode == "IN") {
      throw OraError(6550, "line " + std::to_string(t.line) + ", column " + std::to_string(t.column) +
                               ":\nPLS-00306: wrong number or types of arguments in call to '" + obj->name + "'");
    }
    if (formals[i].mode == "OUT") v.value = Value();
    locals.push_back({formals[i].name, v});
  }
  Scope scope;
  unit.bindFormals(scope, locals);
  try {
    unit.run(*body, &scope);
  } catch (const ReturnSignal&) {
  }
  for (const auto& [i, actual] : outs) {
    if (!actual->set)
      throw OraError(6550, "line " + std::to_string(t.line) + ", column " + std::to_string(t.column) +
                               ":\nPLS-00363: expression cannot be used as an assignment target");
    actual->set(scope.vars[formals[i].name].value);
  }
}

}  // namespace

void runBlock(ServerSession& session, std::string_view sql, std::vector<Param>& params) {
  std::string text(sql);
  // CALL proc(args) and EXEC proc(args) are one-call blocks.
  size_t lead = text.find_first_not_of(" \t\r\n");
  if (lead != std::string::npos) {
    std::string first = upperOf(text.substr(lead, text.find_first_of(" \t\r\n(", lead) - lead));
    if (first == "CALL" || first == "EXEC" || first == "EXECUTE") {
      std::string rest = text.substr(text.find_first_of(" \t\r\n", lead));
      while (!rest.empty() && (rest.back() == ';' || std::isspace(static_cast<unsigned char>(rest.back())))) rest.pop_back();
      text = "BEGIN " + rest + "; END;";
    }
  }
  Runner runner(session, text, &params);
  BlockParser parser(runner.tokens());
  auto block = parser.parseTop();  // a block that does not compile runs nothing
  try {
    runner.run(*block, nullptr);
  } catch (const ReturnSignal&) {
  }
  runner.writeBack();
}

}  // namespace tarvik::server::plsql
