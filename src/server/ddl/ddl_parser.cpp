#include "server/ddl/ddl_parser.h"

#include "server/api.h"

namespace tarvik::server::ddl {

bool Storage::any() const {
  return tablespace || pctFree || pctUsed || iniTrans || maxTrans || initial || next || minExtents || maxExtents ||
         pctIncrease || freelists || freelistGroups || bufferPool || logging || compress || cache;
}

Storage Storage::over(const Storage& more) const {
  Storage s = *this;
  auto take = [](auto& into, const auto& from) {
    if (from) into = from;
  };
  take(s.tablespace, more.tablespace);
  take(s.pctFree, more.pctFree);
  take(s.pctUsed, more.pctUsed);
  take(s.iniTrans, more.iniTrans);
  take(s.maxTrans, more.maxTrans);
  take(s.initial, more.initial);
  take(s.next, more.next);
  take(s.minExtents, more.minExtents);
  take(s.maxExtents, more.maxExtents);
  take(s.pctIncrease, more.pctIncrease);
  take(s.freelists, more.freelists);
  take(s.freelistGroups, more.freelistGroups);
  take(s.bufferPool, more.bufferPool);
  take(s.logging, more.logging);
  take(s.compress, more.compress);
  take(s.cache, more.cache);
  take(s.rowDependencies, more.rowDependencies);
  take(s.degree, more.degree);
  return s;
}

DdlParser::DdlParser(sql::TokenizedText statement, std::string currentSchema)
    : p(statement.text, std::move(statement.tokens)), schema(std::move(currentSchema)) {}

QualifiedName DdlParser::name(const char* what) {
  auto parts = p.parseQualifiedName(what);
  QualifiedName q;
  if (parts.size() >= 2) {
    q.owner = parts[0];
    q.name = parts[1];
    q.ownerGiven = true;
  } else {
    q.owner = schema;
    q.name = parts[0];
  }
  return q;
}

void DdlParser::end() {
  p.acceptOp(";");
  if (!p.atEnd()) fail(933, "SQL command not properly ended");
}

bool DdlParser::acceptWords(const char* first, const char* second) {
  if (!peekWord(first) || !peekWord(second, 1)) return false;
  p.next();
  p.next();
  return true;
}

int64_t DdlParser::integer() {
  bool neg = p.acceptOp("-");
  if (!neg) p.acceptOp("+");
  const auto& t = p.peek();
  if (t.kind != sql::TokenKind::Number) fail(2017, "integer value required");
  int64_t v = 0;
  try {
    const double d = std::stod(t.text);
    if (!(d > -9e18 && d < 9e18)) fail(2017, "integer value required");
    v = static_cast<int64_t>(d);
  } catch (const std::exception&) {
    fail(2017, "integer value required");
  }
  p.next();
  return neg ? -v : v;
}

int64_t DdlParser::size() {
  const auto& num = p.peek();
  int64_t v = integer();
  const auto& unit = p.peek();
  if (unit.kind == sql::TokenKind::Ident && unit.begin == num.end) {
    int64_t f = unit.text == "K" ? 1024 : unit.text == "M" ? 1024 * 1024 : unit.text == "G" ? 1024ll * 1024 * 1024
                : unit.text == "T" ? 1024ll * 1024 * 1024 * 1024 : 0;
    if (f) {
      p.next();
      return v * f;
    }
  }
  return v;
}

std::string DdlParser::anyWord() {
  const auto& t = p.peek();
  if (t.kind == sql::TokenKind::Ident) return p.next().text;
  return p.parseName();
}

std::string DdlParser::stringLiteral() {
  if (p.peek().kind != sql::TokenKind::String) fail(1780, "string literal required");
  return p.next().text;
}

std::vector<std::string> DdlParser::nameList() {
  std::vector<std::string> out;
  p.expectOp("(");
  do {
    out.push_back(p.parseName());
  } while (p.acceptOp(","));
  p.expectOp(")");
  return out;
}

std::string DdlParser::expressionText() {
  size_t from = p.position();
  p.parseExpression();
  return text(from, p.position());
}

std::string DdlParser::parenthesized() {
  p.expectOp("(");
  size_t from = p.position();
  int depth = 1;
  while (!p.atEnd()) {
    if (p.peekOp("(")) ++depth;
    if (p.peekOp(")") && --depth == 0) break;
    p.next();
  }
  size_t to = p.position();
  p.expectOp(")");
  return from == to ? std::string() : text(from, to);
}

bool DdlParser::storageClause(Storage& s) {
  if (acceptWord("TABLESPACE")) {
    s.tablespace = p.parseName();
    return true;
  }
  struct Num {
    const char* word;
    std::optional<int64_t> Storage::*field;
  };
  for (const Num& n : {Num{"PCTFREE", &Storage::pctFree}, Num{"PCTUSED", &Storage::pctUsed},
                       Num{"INITRANS", &Storage::iniTrans}, Num{"MAXTRANS", &Storage::maxTrans}}) {
    if (acceptWord(n.word)) {
      const int64_t v = integer();
      const bool trans = n.field == &Storage::iniTrans || n.field == &Storage::maxTrans;
      if (trans && (v < 1 || v > 255))
        fail(n.field == &Storage::iniTrans ? 2207 : 2209,
             n.field == &Storage::iniTrans ? "invalid INITRANS option value" : "invalid MAXTRANS option value");
      if (!trans && (v < 0 || v > 99)) fail(2211, "invalid value for PCTFREE or PCTUSED");
      s.*(n.field) = v;
      if (s.pctFree && s.pctUsed && *s.pctFree + *s.pctUsed > 100)
        fail(4000, "the sum of PCTUSED and PCTFREE cannot exceed 100");
      return true;
    }
  }
  if (acceptWord("LOGGING")) return s.logging = true, true;
  if (acceptWord("NOLOGGING")) return s.logging = false, true;
  if (acceptWord("COMPRESS")) {
    if (p.peek().kind == sql::TokenKind::Number) integer();
    return s.compress = true, true;
  }
  if (acceptWord("NOCOMPRESS")) return s.compress = false, true;
  if (acceptWord("CACHE")) return s.cache = true, true;
  if (acceptWord("NOCACHE")) return s.cache = false, true;
  if (acceptWord("PARALLEL")) {
    s.degree = p.peek().kind == sql::TokenKind::Number ? std::to_string(integer()) : "DEFAULT";
    return true;
  }
  if (acceptWord("NOPARALLEL")) return s.degree = "1", true;
  if (acceptWord("ROWDEPENDENCIES")) return s.rowDependencies = true, true;
  if (acceptWord("NOROWDEPENDENCIES")) return s.rowDependencies = false, true;
  for (const char* w : {"MONITORING", "NOMONITORING", "NOSORT", "REVERSE", "ONLINE"})
    if (acceptWord(w)) return true;
  if (acceptWords("COMPUTE", "STATISTICS")) return true;
  if (!acceptWord("STORAGE")) return false;
  storageParameters(s);
  return true;
}

// STORAGE ( INITIAL n NEXT n ... )
void DdlParser::storageParameters(Storage& s) {
  p.expectOp("(");
  if (p.peekOp(")")) fail(2143, "invalid STORAGE option");
  // Each value is checked as it is read: an extent has a size and a count
  // of at least one, a growth is never negative.
  auto atLeast = [this](int64_t v, int64_t least, int code, const char* option) {
    if (v < least) fail(code, std::string("invalid ") + option + " storage option value");
    return v;
  };
  while (!p.acceptOp(")")) {
    if (acceptWord("INITIAL")) s.initial = atLeast(size(), 1, 2218, "INITIAL");
    else if (acceptWord("NEXT")) s.next = atLeast(size(), 1, 2219, "NEXT");
    else if (acceptWord("MINEXTENTS")) s.minExtents = atLeast(integer(), 1, 2220, "MINEXTENTS");
    else if (acceptWord("MAXEXTENTS"))
      s.maxExtents = acceptWord("UNLIMITED") ? 2147483645 : atLeast(integer(), 1, 2221, "MAXEXTENTS");
    else if (acceptWord("PCTINCREASE")) s.pctIncrease = atLeast(integer(), 0, 2222, "PCTINCREASE");
    else if (acceptWord("FREELISTS")) s.freelists = integer();
    else if (acceptWord("FREELIST")) {
      expectWord("GROUPS");
      s.freelistGroups = integer();
    } else if (acceptWord("BUFFER_POOL")) {
      std::string pool = anyWord();
      if (pool != "DEFAULT" && pool != "KEEP" && pool != "RECYCLE") fail(2143, "invalid STORAGE option");
      s.bufferPool = pool;
    } else if (acceptWord("OPTIMAL")) {
      if (!acceptWord("NULL")) atLeast(size(), 0, 2223, "OPTIMAL");
    } else {
      fail(2143, "invalid STORAGE option");
    }
  }
}

}  // namespace tarvik::server::ddl
