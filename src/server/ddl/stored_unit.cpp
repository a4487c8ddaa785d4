// CREATE [OR REPLACE] PROCEDURE/FUNCTION/PACKAGE [BODY]/TRIGGER/TYPE [BODY]
// and ALTER ... COMPILE read into their trees; the PL/SQL part runs them
// (plsql/units.cpp).

#include "server/ddl/statements.h"

namespace tarvik::server::ddl {

std::unique_ptr<CreateStoredUnit> parseCreateStoredUnit(DdlParser& p, const CreateOptions& o) {
  auto s = std::make_unique<CreateStoredUnit>();
  s->options = o;
  s->source = std::string(p.p.text().substr(p.p.peek().begin));
  return s;
}

std::unique_ptr<AlterCompile> parseAlterCompile(DdlParser& p, const std::string& type) {
  auto s = std::make_unique<AlterCompile>();
  s->type = type;
  s->targetType = type;
  s->object = p.name("object");
  if (type == "TRIGGER" && (p.peekWord("ENABLE") || p.peekWord("DISABLE"))) {
    s->enableTrigger = p.acceptWord("ENABLE");
    if (!*s->enableTrigger) p.expectWord("DISABLE");
    p.end();
    return s;
  }
  if (type == "PACKAGE BODY" || type == "TYPE BODY") p.fail(922, "missing or invalid option");
  p.expectWord("COMPILE");
  if (p.acceptWord("BODY")) {
    if (type != "PACKAGE" && type != "TYPE") p.fail(922, "missing or invalid option");
    s->targetType = type + " BODY";
  } else if (p.acceptWord("SPECIFICATION") || p.acceptWord("PACKAGE")) {
  }
  p.acceptWord("DEBUG");
  // compiler settings: NAME = value ...
  while (p.p.peek().isName() && !p.peekWord("REUSE") && p.p.peek(1).isOp("=")) {
    p.p.next();
    p.p.next();
    p.p.next();
  }
  if (p.acceptWord("REUSE")) p.expectWord("SETTINGS");
  p.end();
  return s;
}

}  // namespace tarvik::server::ddl
