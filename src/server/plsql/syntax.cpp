#include "server/plsql/syntax.h"

#include <cctype>
#include <cstdlib>

#include "server/api.h"
#include "server/plsql/frontend.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

namespace {

using sql::Token;
using sql::TokenKind;

// ---- parsing ---------------------------------------------------------------

class BlockParser {
 public:
  BlockParser(const std::vector<Token>& toks) : t_(toks) {}

  std::shared_ptr<Block> parseTop() {
    auto b = block();
    if (t_[i_].kind != TokenKind::End) fail(t_[i_], "end-of-file");
    return b;
  }
  // A stored unit's source from its kind word: PROCEDURE/FUNCTION (the
  // one subprogram in `subs`), PACKAGE (declarations), PACKAGE BODY
  // (declarations, definitions and the initialisation part as `body`).
  std::shared_ptr<Block> parseUnit() {
    auto b = std::make_shared<Block>();
    if (word("PROCEDURE") || word("FUNCTION")) {
      b->subs.push_back(subprogram());
    } else {
      if (!accept("TYPE")) expect("PACKAGE");  // a TYPE BODY reads as a package body of its methods
      accept("BODY");
      qualifiedName();
      int depth = 0;
      while (at().kind != TokenKind::End && !(depth == 0 && (word("IS") || word("AS")))) {
        if (at().isOp("(")) ++depth;
        if (at().isOp(")")) --depth;
        ++i_;
      }
      if (!accept("IS")) expect("AS");
      declarations(*b);
      if (word("BEGIN")) {
        mainPart(*b);
      } else {
        expect("END");
        if (at().isName()) ++i_;
        expectSemicolon();
      }
    }
    if (at().kind != TokenKind::End)
      throw OraError(6550, "line " + std::to_string(at().line) + ", column " + std::to_string(at().column) + ":\n" +
                               trailingSymbolError(at().text));
    return b;
  }

 private:
  const Token& at(size_t k = 0) const { return t_[std::min(i_ + k, t_.size() - 1)]; }
  bool word(const char* w, size_t k = 0) const { return at(k).isIdent(w); }
  // MEMBER, STATIC, MAP ... before a type's method.
  bool methodModifier(size_t k = 0) const {
    for (const char* w : {"MEMBER", "STATIC", "CONSTRUCTOR", "MAP", "ORDER", "OVERRIDING", "FINAL", "INSTANTIABLE"})
      if (word(w, k)) return true;
    return false;
  }
  bool accept(const char* w) {
    if (!word(w)) return false;
    ++i_;
    return true;
  }
  [[noreturn]] void fail(const Token& t, std::string expecting) const {
    std::string sym = t.kind == TokenKind::End ? "end-of-file" : t.text;
    for (char& c : expecting) c = values::asciiLower(c);  // the compiler lists keywords in lower case
    throw OraError(6550, "line " + std::to_string(t.line) + ", column " + std::to_string(t.column) +
                             ":\nPLS-00103: Encountered the symbol \"" + sym +
                             "\" when expecting one of the following:\n\n   " + expecting);
  }
  void expect(const char* w) {
    if (!accept(w)) fail(at(), values::asciiUpperText(w));
  }
  void expectSemicolon() {
    if (!at().isOp(";")) fail(at(), ";");
    ++i_;
  }
  // Up to the ";" ending a simple statement (not consumed).
  size_t statementEnd() {
    int depth = 0, cases = 0;  // CASE ... END expressions inside
    size_t k = i_;
    while (t_[k].kind != TokenKind::End) {
      if (t_[k].isOp("(")) ++depth;
      if (t_[k].isOp(")")) --depth;
      if (depth == 0 && t_[k].isOp(";")) return k;
      if (t_[k].isIdent("CASE")) ++cases;
      if (cases > 0 && t_[k].isIdent("END")) {
        --cases;
        ++k;
        continue;
      }
      if (depth == 0 && cases == 0 && t_[k].kind == TokenKind::Ident && k > i_ &&
          (t_[k].text == "END" || t_[k].text == "BEGIN" || t_[k].text == "ELSIF" || t_[k].text == "EXCEPTION" ||
           t_[k].text == "LOOP"))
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
    while (!word("BEGIN") && !word("END") && at().kind != TokenKind::End) {
      while (methodModifier() && (methodModifier(1) || word("PROCEDURE", 1) || word("FUNCTION", 1))) ++i_;
      if (word("PROCEDURE") || word("FUNCTION")) {
        b.subs.push_back(subprogram());
        continue;
      }
      if (word("PRAGMA") && word("EXCEPTION_INIT", 1) && at(2).isOp("(") && at(3).isName() && at(4).isOp(",")) {
        size_t k = 5;
        bool minus = at(k).isOp("-");
        if (minus) ++k;
        if (at(k).kind == TokenKind::Number) b.exceptionCodes[values::asciiUpperText(at(3).text)] = std::atoi(at(k).text.c_str()) * (minus ? -1 : 1);
      }
      if (word("PRAGMA")) {
        if (word("AUTONOMOUS_TRANSACTION", 1)) b.autonomous = true;
        i_ = statementEnd() + 1;
        continue;
      }
      if (word("CURSOR") || word("TYPE") || word("SUBTYPE")) {
        // CURSOR c [(params)] [RETURN t] IS select; {TYPE | SUBTYPE} t IS definition;
        Declaration d;
        d.kind = word("CURSOR") ? Declaration::Cursor : Declaration::Type;
        d.line = at().line;
        ++i_;
        if (!at().isName()) fail(at(), "<an identifier>");
        d.name = nameOf(at());
        d.at = i_;
        ++i_;
        if (d.kind == Declaration::Cursor && at().isOp("(")) d.params = formals();
        if (d.kind == Declaration::Cursor && accept("RETURN"))
          while (at().kind != TokenKind::End && !word("IS")) ++i_;
        expect("IS");
        size_t end = statementEnd();
        d.type = {i_, end};
        i_ = end + 1;
        b.decls.push_back(d);
        continue;
      }
      if (!at().isName()) fail(at(), "begin function pragma procedure subtype type <an identifier>");
      Declaration d;
      d.line = at().line;
      d.name = at().text;
      d.at = i_;
      ++i_;
      d.exception = word("EXCEPTION") && at(1).isOp(";");
      if (d.exception) d.kind = Declaration::Exception;
      d.constant = accept("CONSTANT");
      size_t end = statementEnd();
      d.type = {i_, end};
      for (size_t k = i_; k < end; ++k) {
        if (t_[k].isIdent("NOT") && k + 1 < end && t_[k + 1].isIdent("NULL")) {
          d.notNull = true;
          d.type.e = std::min(d.type.e, k);
        }
        if (t_[k].isOp(":=") || t_[k].isIdent("DEFAULT")) {
          d.init = {k + 1, end};
          d.type.e = std::min(d.type.e, k);
          break;
        }
      }
      i_ = end + 1;
      b.decls.push_back(d);
    }
  }

  std::string nameOf(const Token& t) const { return t.kind == TokenKind::QuotedIdent ? t.text : values::asciiUpperText(t.text); }

  // ( name [IN] [OUT] [NOCOPY] type [{:= | DEFAULT} expr], ... )
  std::vector<Formal> formals() {
    std::vector<Formal> out;
    ++i_;
    for (;;) {
      Formal f;
      if (!at().isName()) fail(at(), "<an identifier>");
      f.name = nameOf(at());
      ++i_;
      bool in = accept("IN"), out_ = accept("OUT");
      accept("NOCOPY");
      f.mode = in && out_ ? "IN/OUT" : out_ ? "OUT" : "IN";
      f.type = values::asciiUpperText(at().text);
      f.typeRange.b = i_;
      int depth = 0;
      while (at().kind != TokenKind::End) {
        if (depth == 0 && (at().isOp(",") || at().isOp(")") || at().isOp(":=") || word("DEFAULT"))) break;
        if (at().isOp("(")) ++depth;
        if (at().isOp(")")) --depth;
        ++i_;
      }
      f.typeRange.e = i_;
      if (at().isOp(":=") || word("DEFAULT")) {
        ++i_;
        f.def.b = i_;
        depth = 0;
        while (at().kind != TokenKind::End && !(depth == 0 && (at().isOp(",") || at().isOp(")")))) {
          if (at().isOp("(")) ++depth;
          if (at().isOp(")")) --depth;
          ++i_;
        }
        f.def.e = i_;
      }
      out.push_back(f);
      if (at().isOp(",")) {
        ++i_;
        continue;
      }
      if (!at().isOp(")")) fail(at(), ", )");
      ++i_;
      return out;
    }
  }

  std::vector<std::string> qualifiedName() {
    std::vector<std::string> names;
    for (;;) {
      if (!at().isName()) fail(at(), "<an identifier>");
      names.push_back(at().kind == TokenKind::QuotedIdent ? at().text : values::asciiUpperText(at().text));
      ++i_;
      if (!at().isOp(".")) return names;
      ++i_;
    }
  }

  // PROCEDURE name [(formals)] {IS|AS} ... END; or FUNCTION ... RETURN type;
  // a declaration ends at the ";" after the header.
  std::shared_ptr<SubprogramDef> subprogram() {
    auto d = std::make_shared<SubprogramDef>();
    d->line = at().line;
    d->column = at().column;
    d->isFunction = accept("FUNCTION");
    if (!d->isFunction) expect("PROCEDURE");
    d->name = qualifiedName().back();
    if (at().isOp("(")) d->formals = formals();
    if (d->isFunction) {
      expect("RETURN");
      d->returnType = values::asciiUpperText(at().text);
      if (word("SELF") && word("AS", 1) && word("RESULT", 2)) {
        d->constructor = true;
        d->returnType = d->name;
        i_ += 3;
      }
    }
    // the rest of the header: the return type, DETERMINISTIC, AUTHID ...
    while (at().kind != TokenKind::End && !word("IS") && !word("AS") && !at().isOp(";")) {
      if (word("PIPELINED")) d->pipelined = true;
      ++i_;
    }
    if (at().isOp(";")) {
      ++i_;
      return d;
    }
    ++i_;
    d->body = std::make_shared<Block>();
    declarations(*d->body);
    mainPart(*d->body);
    return d;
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
          h.names.push_back(values::asciiUpperText(at().text));
          h.at.push_back(i_);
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

  // Blocks, IFs, loops and CASEs nest at most as deep as Oracle lets them;
  // deeper input is refused before the parser runs out of stack.
  std::vector<Statement> statements() {
    constexpr int kMaxNesting = 255;
    struct Level {
      int& n;
      ~Level() { --n; }
    } level{++nesting_};
    if (nesting_ > kMaxNesting)
      throw OraError(6550, "line " + std::to_string(at().line) + ", column " + std::to_string(at().column) +
                               ":\nPLS-00123: program too large (Parse Nodes)");
    std::vector<Statement> out;
    while (at().kind != TokenKind::End && !word("END") && !word("EXCEPTION") && !word("ELSIF") && !word("ELSE") &&
           !word("WHEN"))
      out.push_back(statement());
    return out;
  }

  // Tokens up to the word `stop` at nesting depth 0 (not consumed).
  Range until(const char* stop) {
    Range r{i_, i_};
    int depth = 0, cases = 0;
    while (at().kind != TokenKind::End && !(depth == 0 && cases == 0 && word(stop))) {
      if (at().isOp("(")) ++depth;
      if (at().isOp(")")) --depth;
      if (word("CASE")) ++cases;
      if (word("END") && cases > 0) --cases;
      if (at().isOp(";")) fail(at(), stop);
      ++i_;
    }
    r.e = i_;
    if (r.empty()) fail(at(), "an expression");
    return r;
  }

  void loopBody(Statement& s) {
    expect("LOOP");
    ++loops_;
    s.branches.back().second = statements();
    --loops_;
    expect("END");
    expect("LOOP");
    if (at().isName()) ++i_;
    expectSemicolon();
  }

  Statement statement() {
    // <<label>>: loops and blocks may carry one; EXIT leaves the innermost loop
    Statement s;
    while (at().isOp("<") && at(1).isOp("<") && at(2).isName() && at(3).isOp(">") && at(4).isOp(">")) {
      s.labels.push_back(nameOf(at(2)));
      i_ += 5;
    }
    s.line = at().line;
    size_t start = i_;
    s.start = start;
    if (word("BEGIN") || word("DECLARE")) {
      s.kind = Statement::Nested;
      s.block = block();
      return s;
    }
    if (loopStatement(s) || exitStatement(s) || cursorStatement(s) || gotoStatement(s) || forallStatement(s) ||
        pipeStatement(s) || caseStatement(s) || ifStatement(s))
      return s;
    simpleStatement(s, start);
    return s;
  }

  // LOOP, WHILE ... LOOP, FOR i IN lo .. hi LOOP, cursor FOR loops.
  bool loopStatement(Statement& s) {
    if (word("LOOP")) {
      s.kind = Statement::Loop;
      s.branches.push_back({Range{}, {}});
      loopBody(s);
      return true;
    }
    if (accept("WHILE")) {
      s.kind = Statement::Loop;
      s.branches.push_back({until("LOOP"), {}});
      loopBody(s);
      return true;
    }
    if (!accept("FOR")) return false;
    s.kind = Statement::Loop;
    if (!at().isName()) fail(at(), "<an identifier>");
    s.index = values::asciiUpperText(at().text);
    ++i_;
    expect("IN");
    s.reverse = accept("REVERSE");
    s.low.b = i_;
    int depth = 0;
    while (at().kind != TokenKind::End && !(depth == 0 && (at().isOp("..") || word("LOOP")))) {
      if (at().isOp("(")) ++depth;
      if (at().isOp(")")) --depth;
      ++i_;
    }
    s.low.e = i_;
    if (!at().isOp("..")) {
      // a cursor FOR loop: FOR r IN c[(args)] or FOR r IN (SELECT ...)
      s.cursorLoop = true;
      if (s.low.empty()) fail(at(), "an expression");
    } else {
      ++i_;
      s.high = until("LOOP");
    }
    s.branches.push_back({Range{}, {}});
    loopBody(s);
    return true;
  }

  // EXIT / CONTINUE [label] [WHEN condition];
  bool exitStatement(Statement& s) {
    if (!word("EXIT") && !(word("CONTINUE") && !at(1).isOp(":=") && !at(1).isOp("(") && !at(1).isOp(".")))
      return false;
    if (loops_ == 0)
      throw OraError(6550, "line " + std::to_string(at().line) + ", column " + std::to_string(at().column) +
                               ":\nPLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop");
    s.kind = word("EXIT") ? Statement::Exit : Statement::Continue;
    ++i_;
    if (at().isName() && !word("WHEN")) {
      s.index = nameOf(at());  // the loop's label
      ++i_;
    }
    if (accept("WHEN")) s.when = {i_, statementEnd()};
    i_ = statementEnd();
    expectSemicolon();
    return true;
  }

  // OPEN, FETCH and CLOSE of a cursor.
  bool cursorStatement(Statement& s) {
    static const std::pair<const char*, Statement::Kind> cursorWords[] = {
        {"OPEN", Statement::Open}, {"FETCH", Statement::Fetch}, {"CLOSE", Statement::Close}};
    for (const auto& [w, kind] : cursorWords)
      if (word(w) && (at(1).isName() || (kind == Statement::Open && at(1).kind == TokenKind::Bind))) {
        s.kind = kind;
        size_t end = statementEnd();
        s.all = {i_, end};
        i_ = end + 1;
        return true;
      }
    return false;
  }

  bool gotoStatement(Statement& s) {
    if (!word("GOTO") || !at(1).isName()) return false;
    s.kind = Statement::Goto;
    s.index = nameOf(at(1));
    i_ += 2;
    expectSemicolon();
    return true;
  }

  // FORALL i IN lo .. hi | INDICES OF t | VALUES OF t [SAVE EXCEPTIONS] dml;
  bool forallStatement(Statement& s) {
    if (!accept("FORALL")) return false;
    s.kind = Statement::Forall;
    if (!at().isName()) fail(at(), "<an identifier>");
    s.index = nameOf(at());
    ++i_;
    expect("IN");
    size_t end = statementEnd();
    size_t k = i_;
    while (k < end && !t_[k].isIdent("INSERT") && !t_[k].isIdent("UPDATE") && !t_[k].isIdent("DELETE") &&
           !t_[k].isIdent("MERGE") && !t_[k].isIdent("EXECUTE"))
      ++k;
    if (k == end) fail(t_[end], "insert update delete merge execute");
    if (!at().isIdent("INDICES") && !at().isIdent("VALUES")) {
      size_t dots = i_;
      while (dots < k && !t_[dots].isOp("..")) ++dots;
      if (dots == i_) fail(t_[dots], "( - + case mod new not null <an identifier>");
      if (dots + 1 >= k) fail(t_[k], "..");
    }
    s.low = {i_, k};
    s.all = {k, end};
    i_ = end + 1;
    return true;
  }

  // PIPE ROW ( expr );
  bool pipeStatement(Statement& s) {
    if (!word("PIPE") || !word("ROW", 1)) return false;
    s.kind = Statement::Pipe;
    size_t end = statementEnd();
    if (!at(2).isOp("(") || !t_[end - 1].isOp(")")) fail(at(2), "(");
    s.all = {i_, end};
    i_ = end + 1;
    return true;
  }

  // CASE [selector] WHEN ... THEN ... [ELSE ...] END CASE;
  bool caseStatement(Statement& s) {
    if (!accept("CASE")) return false;
    s.kind = Statement::Case;
    if (!word("WHEN")) s.selector = until("WHEN");
    while (accept("WHEN")) {
      Range value = until("THEN");
      expect("THEN");
      s.branches.push_back({value, statements()});
    }
    if (s.branches.empty()) fail(at(), "WHEN");
    if (accept("ELSE")) {
      s.hasElse = true;
      s.elseBody = statements();
    }
    expect("END");
    expect("CASE");
    if (at().isName()) ++i_;
    expectSemicolon();
    return true;
  }

  // IF ... THEN ... [ELSIF ...] [ELSE ...] END IF;
  bool ifStatement(Statement& s) {
    if (!accept("IF")) return false;
    s.kind = Statement::If;
    for (;;) {
      Range cond = until("THEN");
      expect("THEN");
      s.branches.push_back({cond, statements()});
      if (accept("ELSIF")) continue;
      if (accept("ELSE")) s.elseBody = statements();
      break;
    }
    expect("END");
    expect("IF");
    expectSemicolon();
    return true;
  }

  // A statement up to its ";": NULL, COMMIT, ROLLBACK, EXECUTE IMMEDIATE,
  // RAISE, RETURN, SQL, an assignment or a call.
  void simpleStatement(Statement& s, size_t start) {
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
    else if (w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "MERGE" || w == "SELECT" || w == "WITH" || w == "LOCK" ||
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
  }


  const std::vector<Token>& t_;
  size_t i_ = 0;
  int loops_ = 0;  // loops around the statement being read
  int nesting_ = 0;  // statement lists around the one being read
};

}  // namespace

std::shared_ptr<Block> parseBlock(const std::vector<Token>& toks) { return BlockParser(toks).parseTop(); }

std::shared_ptr<Block> parseUnit(const std::vector<Token>& toks) { return BlockParser(toks).parseUnit(); }

}  // namespace tarvik::server::plsql
