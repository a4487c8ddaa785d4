// The stored units the debugger's breakpoints name: the lines a statement
// starts on, and the stamp of the compile a breakpoint was set against.

#include "server/packages/dbms_debug_units.h"

#include <algorithm>
#include <vector>

#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/plsql/frontend.h"
#include "server/plsql/runner.h"
#include "server/plsql/syntax.h"
#include "server/session/server_session.h"
#include "server/sql/token.h"

namespace tarvik::server::packages {

namespace {

// The lines of a stored unit where a statement starts.
void statementLines(const std::vector<plsql::Statement>& list, std::set<int>& out);
void blockLines(const plsql::Block& b, std::set<int>& out) {
  statementLines(b.body, out);
  for (const auto& h : b.handlers) statementLines(h.body, out);
  for (const auto& sub : b.subs)
    if (sub->body) blockLines(*sub->body, out);
}
void statementLines(const std::vector<plsql::Statement>& list, std::set<int>& out) {
  for (const auto& st : list) {
    out.insert(st.line);
    for (const auto& br : st.branches) statementLines(br.second, out);
    statementLines(st.elseBody, out);
    if (st.block) blockLines(*st.block, out);
  }
}

}  // namespace

std::optional<UnitSource> unitSource(ServerSession& s, int ns, const std::string& owner, const std::string& name) {
  std::vector<const char*> types;
  if (ns == 1) types = {"PROCEDURE", "FUNCTION", "PACKAGE", "TYPE"};
  else if (ns == 2) types = {"PACKAGE BODY", "TYPE BODY"};
  else if (ns == 3) types = {"TRIGGER"};
  else return std::nullopt;
  for (const auto& o : s.catalog().findObjects(owner, name)) {
    if (std::find_if(types.begin(), types.end(), [&](const char* t) { return o.type == t; }) == types.end()) continue;
    std::string text = plsql::sourceOf(s, o, o.type.c_str());
    if (text.empty()) return std::nullopt;
    UnitSource u;
    // the compile the unit is at: a unit created again within the same
    // second, even with the same text, is another compile
    std::string compiles;
    {
      Stmt st(s.db(), "SELECT compiles FROM dd_compile WHERE obj_id = ?1");
      st.bind(1, o.id);
      if (st.step()) compiles = st.getText(0);
    }
    u.stamp = std::to_string(o.id) + "|" + compiles + "|" + o.status + "|" + text;
    try {
      std::string body = ns == 3 ? plsql::analyze(text).trigger.body : text;
      auto toks = sql::tokenize(body);
      auto block = ns == 3 ? plsql::parseBlock(toks) : plsql::parseUnit(toks);
      if (block) blockLines(*block, u.lines);
    } catch (const OraError&) {
      // a unit that does not parse has no line to stop at
    }
    return u;
  }
  return std::nullopt;
}

int namespaceOf(const std::string& type) {
  if (type.empty()) return 0;
  if (type == "PACKAGE BODY" || type == "TYPE BODY") return 2;
  if (type == "TRIGGER") return 3;
  return 1;
}

int libunittypeOf(const std::string& type) {
  if (type.empty()) return 0;
  if (type == "PROCEDURE") return 7;
  if (type == "FUNCTION") return 8;
  if (type == "PACKAGE") return 9;
  if (type == "PACKAGE BODY") return 11;
  if (type == "TRIGGER") return 12;
  return -1;
}

}  // namespace tarvik::server::packages
