#pragma once
// What the compiler finds beyond syntax: calls of procedures that do not
// exist or are not visible (PLS-00201, PLS-00302, PLS-00905), assignments
// to undeclared names (PLS-00201), a package body that leaves out what its
// PACKAGE part declares (PLS-00323). Anonymous blocks report the first as
// ORA-06550; stored units keep them all in ALL_ERRORS.

#include <set>
#include <string>
#include <vector>

#include "server/engine/catalog.h"
#include "server/plsql/frontend.h"
#include "server/plsql/syntax.h"
#include "server/sql/token.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::plsql {

// The errors of a block whose enclosing scopes declare `locals`. A stored
// unit's check (`stored`) leaves privileges and the validity of callees to
// the call.
std::vector<CompileError> checkNames(ServerSession& s, const std::vector<sql::Token>& toks, const Block& b,
                                     std::set<std::string> locals, bool stored);

// A stored unit's source from its kind word: syntax the light front end
// lets through, then the checks above.
// `uses` receives the stored objects the unit refers to (the procedures
// it calls, the tables and sequences its SQL names), for ALL_DEPENDENCIES.
std::vector<CompileError> checkUnit(ServerSession& s, const std::string& owner, const std::string& type,
                                    const std::string& source, std::vector<ObjectInfo>* uses = nullptr);

}  // namespace tarvik::server::plsql
