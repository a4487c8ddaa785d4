// A debugger's reads and assignments in a stopped frame: the text a user
// typed is read with this runner's expression machinery against the
// frame's scope, so fields, elements, package variables, conversions and
// constraints behave as they do in the program itself.
#include "server/plsql/runner.h"
#include "server/session/server_session.h"
#include "server/values/oracle_functions.h"
#include "server/values/utf8.h"

namespace tarvik::server::plsql {

namespace {

using Access = Execution::Access;

// The access code of an error raised while reading or assigning.
Access accessOf(const OraError& e) {
  switch (e.code()) {
    case 1403: return Access::BadIndex;        // no such element
    case 6531: return Access::NullCollection;  // an uninitialised collection
    case 6533:
    case 6532: return Access::BadIndex;
    case 6550: {
      std::string t = e.what();
      if (t.find("PLS-00201") != std::string::npos || t.find("PLS-00302") != std::string::npos) return Access::NoName;
      return Access::Malformed;
    }
    case 904: return Access::NoName;
    case 6502:
      if (std::string(e.what()).find("conversion") != std::string::npos) return Access::Malformed;
      return Access::Constraint;
    default: return Access::Malformed;
  }
}

}  // namespace

Execution::Access Runner::debugRead(Scope& scope, std::string& text) {
  const size_t end = toks_.size() - 1;  // the closing End token
  if (end == 0 || !toks_[0].isName()) return Access::NoName;
  // the first name must be something the frame sees
  std::vector<std::string> names;
  for (size_t k = 0; k < end && toks_[k].isName(); k += 2) {
    names.push_back(toks_[k].text);
    if (k + 1 >= end || !toks_[k + 1].isOp(".")) break;
  }
  Variable* first = scope.find(names[0]);
  if (!first) {
    Token t = toks_[0];
    if (!packageVariable(names, t)) return Access::NoName;
  }
  Variable v;
  try {
    evaluate({0, end}, scope, v);
  } catch (const OraError& e) {
    return accessOf(e);
  }
  if (v.coll) return Access::Collection;
  if (v.record || v.cursor) return Access::NotScalar;
  if (v.boolean) {
    text = *v.boolean ? "TRUE" : "FALSE";
    return Access::Ok;
  }
  if (v.value.isNull()) return Access::Null;
  switch (v.value.kind()) {
    case Value::Kind::Number: text = numberToOracleText(v.value.raw()).value_or(v.value.raw()); break;
    case Value::Kind::Text: text = v.value.raw(); break;
    default: {
      // dates, timestamps, intervals, raw: as TO_CHAR gives them in this session
      std::vector<Param> params(1);
      params[0].value = v.value;
      try {
        auto c = sqlSession().executeNested("SELECT TO_CHAR(:1) FROM DUAL", params);
        std::vector<Value> row;
        if (c->fetch(row) && !row.empty() && !row[0].isNull()) text = row[0].raw();
        c->close();
      } catch (const OraError& e) {
        return accessOf(e);
      }
    }
  }
  return Access::Ok;
}

Execution::Access Runner::debugAssign(Scope& scope) {
  size_t end = toks_.size() - 1;
  while (end > 0 && toks_[end - 1].isOp(";")) --end;
  size_t at = 0;
  int depth = 0;
  for (size_t k = 0; k < end && !at; ++k) {
    if (toks_[k].isOp("(")) ++depth;
    if (toks_[k].isOp(")")) --depth;
    if (depth == 0 && toks_[k].isOp(":=")) at = k;
  }
  if (at == 0 || at + 1 >= end || !toks_[0].isName()) return Access::Malformed;
  Variable* whole = scope.find(toks_[0].text);
  if (!whole) {
    std::vector<std::string> names;
    for (size_t k = 0; k < at && toks_[k].isName(); k += 2) {
      names.push_back(toks_[k].text);
      if (k + 1 >= at || !toks_[k + 1].isOp(".")) break;
    }
    Token t = toks_[0];
    if (!packageVariable(names, t)) return Access::NoName;
  }
  Variable* x = nullptr;
  try {
    x = lvalue({0, at}, scope);
  } catch (const OraError& e) {
    return accessOf(e);
  }
  if (!x) return Access::NoName;
  if (x->record || x->coll || x->cursor) return Access::NotScalar;
  Variable v;
  try {
    evaluate({at + 1, end}, scope, v);
  } catch (const OraError&) {
    return Access::Malformed;
  }
  if (v.record || v.coll || v.cursor) return Access::Malformed;
  if (v.value.isNull() && !v.boolean && x->rules && x->rules->notNull) return Access::NotNull;
  if (x->rules && x->rules->constant) return Access::Constraint;
  try {
    store(*x, v, toks_[0]);
  } catch (const OraError& e) {
    return accessOf(e);
  }
  return Access::Ok;
}

}  // namespace tarvik::server::plsql
