// Argument checks made per row: TRIM's set when it is not a literal, and
// the parts of SYS_CONNECT_BY_PATH.

#include "server/values/args.h"
#include "server/values/functions.h"
#include "server/values/utf8.h"

namespace tarvik::server::values {

namespace {

// ORA_TRIM_CHAR(set): the set, one character.
void trimChar(Args& a) {
  a.requireCount(1, 1);
  const auto set = a.text(0);
  if (set && utf8Chars(*set).size() != 1) fail("ORA-30001: trim set should have only one character");
  a.resultText(set);
}

// ORA_PATH_PART(value, separator): the value, which must not hold the separator.
void pathPart(Args& a) {
  a.requireCount(2, 2);
  const auto v = a.text(0), sep = a.text(1);
  if (v && sep && v->find(*sep) != std::string::npos)
    fail("ORA-30004: when using SYS_CONNECT_BY_PATH function, cannot have seperator as part of column value");
  a.resultValue(0);
}

}  // namespace

void registerCheckFunctions(Registrar& r) {
  r.add("ORA_TRIM_CHAR", entry<trimChar>);
  r.add("ORA_PATH_PART", entry<pathPart>);
}

}  // namespace tarvik::server::values
