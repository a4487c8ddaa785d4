#include "server/plsql/frontend.h"

#include <set>

#include "server/api.h"
#include "server/sql/token.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

namespace {

using sql::Token;
using sql::TokenKind;

// ALL_ARGUMENTS' DATA_TYPE of a PL/SQL type as written.
std::string dataTypeOf(const std::vector<Token>& type, const std::set<std::string>& refCursors,
                       const std::set<std::string>& records, std::string& typeName) {
  if (type.empty()) return {};
  std::string w = type[0].kind == TokenKind::QuotedIdent ? type[0].text : values::asciiUpperText(type[0].text);
  for (size_t i = 1; i < type.size(); ++i)
    if (type[i].isOp("%")) return i + 1 < type.size() && type[i + 1].isIdent("ROWTYPE") ? "PL/SQL RECORD" : "NUMBER";
  if (w == "NUMBER" || w == "INTEGER" || w == "INT" || w == "DECIMAL" || w == "NUMERIC" || w == "SMALLINT" ||
      w == "REAL" || w == "NATURAL" || w == "POSITIVE")
    return w == "REAL" ? "FLOAT" : "NUMBER";
  if (w == "VARCHAR2" || w == "VARCHAR" || w == "STRING") return "VARCHAR2";
  if (w == "PLS_INTEGER" || w == "BINARY_INTEGER" || w == "SIMPLE_INTEGER") return "BINARY_INTEGER";
  if (w == "BOOLEAN") return "PL/SQL BOOLEAN";
  if (w == "SYS_REFCURSOR") return "REF CURSOR";
  if (w == "TIMESTAMP") {
    for (const auto& t : type)
      if (t.isIdent("LOCAL")) return "TIMESTAMP WITH LOCAL TIME ZONE";
    for (const auto& t : type)
      if (t.isIdent("ZONE")) return "TIMESTAMP WITH TIME ZONE";
    return "TIMESTAMP";
  }
  if (w == "INTERVAL") {
    for (const auto& t : type)
      if (t.isIdent("DAY")) return "INTERVAL DAY TO SECOND";
    return "INTERVAL YEAR TO MONTH";
  }
  if (w == "LONG" && type.size() > 1 && type[1].isIdent("RAW")) return "LONG RAW";
  static const std::set<std::string> plain = {"CHAR", "NCHAR", "NVARCHAR2", "DATE", "CLOB", "NCLOB", "BLOB", "BFILE",
                                              "RAW", "LONG", "ROWID", "FLOAT", "BINARY_FLOAT", "BINARY_DOUBLE"};
  if (plain.count(w)) return w;
  std::string last = type.back().kind == TokenKind::QuotedIdent ? type.back().text : values::asciiUpperText(type.back().text);
  if (refCursors.count(last)) return "REF CURSOR";
  if (records.count(last)) return "PL/SQL RECORD";
  typeName = last;
  return "OBJECT";
}

class Analyzer {
 public:
  explicit Analyzer(std::string_view src) : src_(src) {}

  UnitInfo run() {
    try {
      toks_ = sql::tokenize(src_);
    } catch (const OraError& e) {
      info_.errors.push_back({1, 1, std::string("PLS-00103: ") + e.message(), 103});
      return info_;
    }
    header();
    return info_;
  }

 private:
  const Token& at(size_t k = 0) const { return toks_[std::min(i_ + k, toks_.size() - 1)]; }
  bool word(const char* w, size_t k = 0) const { return at(k).isIdent(w); }
  bool accept(const char* w) {
    if (!word(w)) return false;
    ++i_;
    return true;
  }
  bool op(const char* o, size_t k = 0) const { return at(k).isOp(o); }
  bool end() const { return at().kind == TokenKind::End; }

  void error(const Token& t, const std::string& text, int number = 103) {
    if (!info_.errors.empty()) return;  // the first error is the one that counts here
    info_.errors.push_back({t.line, t.column, text, number});
  }
  void encountered(const Token& t, const std::string& expecting) {
    std::string sym = t.kind == TokenKind::End ? "end-of-file" : t.text;
    error(t, "PLS-00103: Encountered the symbol \"" + sym + "\" when expecting one of the following:\n\n   " + expecting);
  }

  std::vector<std::string> dottedName() {
    std::vector<std::string> n;
    if (!at().isName()) return n;
    n.push_back(at().text);
    ++i_;
    while (op(".") && at(1).isName()) {
      n.push_back(at(1).text);
      i_ += 2;
    }
    return n;
  }

  void header() {
    std::string kind = values::asciiUpperText(at().text);
    ++i_;
    if ((kind == "PACKAGE" || kind == "TYPE") && accept("BODY")) kind += " BODY";
    info_.type = kind;
    info_.name = dottedName();
    if (info_.name.empty()) return encountered(at(), "<an identifier>");
    if (kind == "PROCEDURE" || kind == "FUNCTION") {
      Subprogram s = subprogramHeader(info_.name.back(), kind == "FUNCTION");
      info_.subprograms.push_back(s);
      if (word("AUTHID")) {
        i_ += 2;  // CURRENT_USER | DEFINER
        while (accept("DETERMINISTIC") || accept("PIPELINED") || accept("PARALLEL_ENABLE")) {
        }
      }
      if (accept("IS") || accept("AS")) {
        if (word("LANGUAGE") || word("EXTERNAL")) return;
        stack_.push_back(Frame::Sub);
        body();
      } else {
        encountered(at(), "( ; is with authid as cluster order using external deterministic parallel_enable pipelined");
      }
      return;
    }
    if (kind == "PACKAGE") return packageSpec();
    if (kind == "PACKAGE BODY" || kind == "TYPE BODY") {
      if (!accept("IS") && !accept("AS")) return encountered(at(), "is as");
      stack_.push_back(Frame::Body);
      body();
      return;
    }
    if (kind == "TRIGGER") return trigger();
    if (kind == "TYPE") {
      size_t from = i_;
      varrayLimit();
      i_ = from;
      typeSpecEnd();
    }
    // other than that, object and collection declarations are not checked further
  }

  // Nothing may follow a type's declaration and its ";".
  void typeSpecEnd() {
    int depth = 0;
    while (!end()) {
      if (op("(")) ++depth;
      if (op(")")) --depth;
      if (depth == 0 && (op("/") || (op(";") && at(1).kind != TokenKind::End))) {
        const Token& t = op("/") ? at() : at(1);
        return error(t, trailingSymbolError(t.text));
      }
      ++i_;
    }
  }

  // TYPE t AS VARRAY(n): n is a whole number.
  void varrayLimit() {
    while (!end() && !word("AS") && !word("IS")) ++i_;
    ++i_;
    if (!accept("VARRAY") && !(accept("VARYING") && accept("ARRAY"))) return;
    if (!op("(")) return;
    const Token& n = at(1);
    if (n.kind == TokenKind::Number && n.text.find_first_not_of("0123456789") != std::string::npos)
      error(n, "PLS-00325: non-integral numeric literal " + n.text + " is inappropriate in this context", 325);
  }

  Subprogram subprogramHeader(const std::string& name, bool function) {
    Subprogram s;
    s.name = name;
    s.isFunction = function;
    s.line = at().line;
    if (op("(")) {
      ++i_;
      while (!end()) {
        Argument a;
        if (!at().isName()) {
          encountered(at(), "<an identifier>");
          return s;
        }
        a.name = at().text;
        ++i_;
        bool in = accept("IN"), out = accept("OUT");
        accept("NOCOPY");
        a.inOut = in && out ? "IN/OUT" : out ? "OUT" : "IN";
        std::vector<Token> type;
        int depth = 0;
        while (!end() && !(depth == 0 && (op(",") || op(")") || op(":=") || word("DEFAULT")))) {
          if (op("(")) ++depth;
          if (op(")")) --depth;
          type.push_back(at());
          ++i_;
        }
        a.dataType = dataTypeOf(type, refCursors_, records_, a.typeName);
        if (!type.empty()) a.plsType = values::asciiUpperText(type[0].text);
        if (op(":=") || word("DEFAULT")) {
          ++i_;
          size_t from = at().begin;
          depth = 0;
          size_t to = from;
          while (!end() && !(depth == 0 && (op(",") || op(")")))) {
            if (op("(")) ++depth;
            if (op(")")) --depth;
            to = at().end;
            ++i_;
          }
          a.defaulted = true;
          a.defaultText = std::string(src_.substr(from, to - from));
        }
        s.args.push_back(a);
        if (op(",")) {
          ++i_;
          continue;
        }
        if (op(")")) {
          ++i_;
          break;
        }
        encountered(at(), ", )");
        return s;
      }
    }
    if (function) {
      if (!accept("RETURN")) {
        encountered(at(), "return");
        return s;
      }
      std::vector<Token> type;
      while (!end() && !word("IS") && !word("AS") && !op(";") && !word("DETERMINISTIC") && !word("PIPELINED") &&
             !word("PARALLEL_ENABLE") && !word("RESULT_CACHE")) {
        type.push_back(at());
        ++i_;
      }
      s.result.dataType = dataTypeOf(type, refCursors_, records_, s.result.typeName);
      if (!type.empty()) s.result.plsType = values::asciiUpperText(type[0].text);
      s.result.inOut = "OUT";
    }
    while (accept("DETERMINISTIC") || accept("PIPELINED") || accept("PARALLEL_ENABLE") || accept("RESULT_CACHE")) {
    }
    return s;
  }

  void packageSpec() {
    if (!accept("IS") && !accept("AS")) {
      if (word("AUTHID")) {
        i_ += 2;
        if (!accept("IS") && !accept("AS")) return encountered(at(), "is as");
      } else {
        return encountered(at(), "is as authid");
      }
    }
    while (!end()) {
      if (word("END")) {
        ++i_;
        if (at().isName() && !op(";")) ++i_;
        if (!op(";")) return encountered(at(), ";");
        ++i_;
        if (!end()) error(at(), trailingSymbolError(at().text));
        return;
      }
      if (word("PROCEDURE") || word("FUNCTION")) {
        bool fn = word("FUNCTION");
        ++i_;
        std::string name = at().text;
        ++i_;
        info_.subprograms.push_back(subprogramHeader(name, fn));
        if (!op(";")) return encountered(at(), ";");
        ++i_;
        continue;
      }
      if (word("TYPE") && at(1).isName() && word("IS", 2)) {
        std::string name = values::asciiUpperText(at(1).text);
        if (word("REF", 3)) refCursors_.insert(name);
        else if (word("RECORD", 3)) records_.insert(name);
      }
      // Any other declaration runs to its ";".
      int depth = 0;
      while (!end() && !(depth == 0 && op(";"))) {
        if (op("(")) ++depth;
        if (op(")")) --depth;
        if (depth == 0 && word("END")) return encountered(at(), ":= . ( @ % ;");
        ++i_;
      }
      if (end()) return encountered(at(), "end");
      ++i_;
    }
    encountered(at(), "end");
  }

  void trigger() {
    if (accept("BEFORE")) info_.trigger.timing = "BEFORE";
    else if (accept("AFTER")) info_.trigger.timing = "AFTER";
    else if (accept("INSTEAD")) {
      accept("OF");
      info_.trigger.timing = "INSTEAD OF";
    } else return encountered(at(), "before after instead");
    std::string events;
    while (!end()) {
      std::string e = values::asciiUpperText(at().text);
      if (e != "INSERT" && e != "UPDATE" && e != "DELETE") return encountered(at(), "insert update delete");
      ++i_;
      events += (events.empty() ? "" : " OR ") + e;
      if (e == "UPDATE" && accept("OF")) {
        std::string cols;
        do {
          cols += (cols.empty() ? "" : ",") + values::asciiUpperText(at().text);
          ++i_;
        } while (op(",") && (++i_, true));
        info_.trigger.columns = cols;
      }
      if (!accept("OR")) break;
    }
    info_.trigger.event = events;
    if (!accept("ON")) return encountered(at(), "on or");
    info_.trigger.table = dottedName();
    if (accept("REFERENCING")) {
      std::string newName = "NEW", oldName = "OLD";
      while (word("NEW") || word("OLD") || word("PARENT")) {
        bool isNew = word("NEW");
        bool isOld = word("OLD");
        ++i_;
        accept("AS");
        std::string n = values::asciiUpperText(at().text);
        ++i_;
        if (isNew) newName = n;
        else if (isOld) oldName = n;
      }
      info_.trigger.referencing = "REFERENCING NEW AS " + newName + " OLD AS " + oldName;
    } else {
      info_.trigger.referencing = "REFERENCING NEW AS NEW OLD AS OLD";
    }
    if (accept("FOR")) {
      accept("EACH");
      accept("ROW");
      info_.trigger.forEachRow = true;
    }
    if (accept("WHEN")) {
      if (!op("(")) return encountered(at(), "(");
      size_t from = at(1).begin;
      int depth = 0;
      size_t to = from;
      do {
        if (op("(")) ++depth;
        if (op(")")) --depth;
        if (depth > 0) to = at().end;
        ++i_;
      } while (!end() && depth > 0);
      info_.trigger.when = std::string(src_.substr(from, to - from));
      if (!info_.trigger.when.empty() && info_.trigger.when.back() == ')') info_.trigger.when.pop_back();
    }
    size_t bodyFrom = at().begin;
    std::string desc(src_.substr(toks_[1].begin, bodyFrom - toks_[1].begin));
    while (!desc.empty() && (desc.back() == ' ' || desc.back() == '\n' || desc.back() == '\r')) desc.pop_back();
    info_.trigger.description = desc + "\n";
    info_.trigger.body = std::string(src_.substr(bodyFrom));
    if (!word("BEGIN") && !word("DECLARE") && !word("CALL")) return encountered(at(), "begin declare call");
    body();
  }

  enum class Frame { Sub, Body, Declare, Begin, If, Loop, Case, CaseExpr };

  bool isStatementStartIdent() const { return at().isName() || at().kind == TokenKind::Bind; }

  // How a keyword of the body was taken: as a block's structure, not at all (a statement's word), or as the
  // end of the scan (the unit's end, or an error reported).
  enum class Step { Taken, NotTaken, Finished };

  Step fail(const Token& t, const std::string& expecting) {
    encountered(t, expecting);
    return Step::Finished;
  }

  void body() {
    bool statementOpen = false;  // inside a simple statement that must end with ";"
    int parens = 0;
    while (!end()) {
      const Token& t = at();
      if (t.isOp("(")) ++parens;
      if (t.isOp(")")) --parens;
      if (t.isOp(";")) {
        statementOpen = false;
        ++i_;
        continue;
      }
      if (t.kind == TokenKind::Ident && parens == 0) {
        Step step = keyword(t, statementOpen);
        if (step == Step::Finished) return;
        if (step == Step::Taken) continue;
      }
      if (!statementOpen && parens == 0 && (isStatementStartIdent() || t.kind == TokenKind::Ident)) statementOpen = true;
      if (t.isName() && at(1).isOp(".") && at(2).isName()) {
        std::vector<std::string> ref{t.kind == TokenKind::QuotedIdent ? t.text : values::asciiUpperText(t.text),
                                     at(2).kind == TokenKind::QuotedIdent ? at(2).text : values::asciiUpperText(at(2).text)};
        info_.references.push_back(ref);
      }
      ++i_;
    }
    if (!stack_.empty()) encountered(at(), "end not pragma final instantiable order overriding static member "
                                           "constructor map");
  }

  // A word of the block structure at the current token.
  Step keyword(const Token& t, bool& statementOpen) {
    const std::string& w = t.text;
    if (w == "EXCEPTION" && at(1).isOp(";")) return Step::NotTaken;  // a declaration: name EXCEPTION;
    if (statementOpen && (w == "END" || w == "BEGIN" || w == "ELSIF" || w == "EXCEPTION") &&
        !(w == "END" && !stack_.empty() && stack_.back() == Frame::CaseExpr))
      return fail(t, ":= . ( @ % ;");
    if (w == "END") return endOf(t);
    if (w == "BEGIN") {
      if (!stack_.empty() && (stack_.back() == Frame::Sub || stack_.back() == Frame::Declare)) stack_.back() = Frame::Begin;
      else stack_.push_back(Frame::Begin);
    } else if (w == "CASE") {
      stack_.push_back(statementOpen ? Frame::CaseExpr : Frame::Case);
    } else if (w == "LOOP" || w == "THEN" || w == "ELSE") {
      if (w == "LOOP") stack_.push_back(Frame::Loop);
      statementOpen = false;
    } else if (w == "ELSIF") {
      // its condition follows, up to THEN
    } else if (statementOpen) {
      return Step::NotTaken;
    } else if (w == "DECLARE") {
      stack_.push_back(Frame::Declare);
    } else if (w == "MEMBER" || w == "STATIC" || w == "CONSTRUCTOR" || w == "MAP" || w == "ORDER" ||
               w == "OVERRIDING" || w == "FINAL" || w == "INSTANTIABLE") {
      // modifiers of a type's subprogram
    } else if (w == "PROCEDURE" || w == "FUNCTION") {
      return subprogram();
    } else if (w == "IF") {
      stack_.push_back(Frame::If);
    } else if (w != "WHEN" && w != "EXCEPTION") {  // an exception handler or CASE branch: up to THEN
      return Step::NotTaken;
    }
    ++i_;
    return Step::Taken;
  }

  // A local or package subprogram: forward declaration or body.
  Step subprogram() {
    ++i_;
    int depth = 0;
    while (!end() && !(depth == 0 && (op(";") || word("IS") || (word("AS") && !at(1).isIdent("RESULT"))))) {
      if (op("(")) ++depth;
      if (op(")")) --depth;
      ++i_;
    }
    if (op(";")) {
      ++i_;
      return Step::Taken;
    }
    if (end()) return Step::Taken;
    ++i_;
    if (word("LANGUAGE") || word("EXTERNAL")) {
      while (!end() && !op(";")) ++i_;
      return Step::Taken;
    }
    stack_.push_back(Frame::Sub);
    return Step::Taken;
  }

  // END [IF | LOOP | CASE | name] ; closing the innermost frame.
  Step endOf(const Token& t) {
    ++i_;
    if (stack_.empty()) return fail(t, "end-of-file");
    Frame f = stack_.back();
    stack_.pop_back();
    if (word("IF") || word("LOOP") || (word("CASE") && f != Frame::CaseExpr)) {
      Frame want = word("IF") ? Frame::If : word("LOOP") ? Frame::Loop : Frame::Case;
      if (f != want)
        return fail(at(), f == Frame::If ? "if" : f == Frame::Loop ? "loop" : f == Frame::Case ? "case" : ";");
      ++i_;
      if (!op(";")) return fail(at(), ";");
      return Step::Taken;
    }
    if (f == Frame::CaseExpr) return Step::Taken;
    if (f == Frame::If || f == Frame::Loop || f == Frame::Case)
      return fail(at(), std::string(f == Frame::If ? "if" : f == Frame::Loop ? "loop" : "case"));
    // Package initialisation: one END closes the section and the body.
    if (f == Frame::Begin && !stack_.empty() && stack_.back() == Frame::Body && isUnitEnd()) stack_.pop_back();
    if (at().isName() && !word("IF") && !word("LOOP")) ++i_;
    if (!op(";") && !end()) return fail(at(), ";");
    if (op(";")) ++i_;
    if (stack_.empty()) {
      if (!end()) error(at(), trailingSymbolError(at().text));
      return Step::Finished;
    }
    return Step::Taken;
  }

  // After END [name] ; comes the end of the unit.
  bool isUnitEnd() const {
    size_t k = 0;
    if (at(k).isName()) ++k;
    if (at(k).isOp(";")) ++k;
    return at(k).kind == TokenKind::End;
  }

  std::string_view src_;
  std::vector<Token> toks_;
  size_t i_ = 0;
  UnitInfo info_;
  std::vector<Frame> stack_;
  std::set<std::string> refCursors_, records_;
};

}  // namespace

UnitInfo analyze(std::string_view source) { return Analyzer(source).run(); }

std::string normalizedSource(std::string_view source) {
  std::string s;
  s.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i)
    if (!(source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n')) s += source[i];
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string trailingSymbolError(const std::string& symbol) {
  if (symbol == "/") return "PLS-00103: Encountered the symbol \"/\" The symbol \"/\" was ignored.";
  return "PLS-00103: Encountered the symbol \"" + symbol + "\"";
}

std::vector<std::string> sourceLines(std::string_view source) {
  std::string s = normalizedSource(source);
  std::vector<std::string> lines;
  size_t from = 0;
  while (from <= s.size()) {
    size_t nl = s.find('\n', from);
    if (nl == std::string::npos) {
      lines.push_back(s.substr(from));
      break;
    }
    lines.push_back(s.substr(from, nl - from + 1));
    from = nl + 1;
  }
  return lines;
}

}  // namespace tarvik::server::plsql
