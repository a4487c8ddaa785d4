#pragma once
// What GRANT and REVOKE share: reading privileges, grantees and objects,
// and finding them in the dictionary.

#include <string>
#include <vector>

#include "server/ddl/context.h"
#include "server/ddl/ddl_parser.h"

namespace tarvik::server::ddl {

// One privilege or role: words up to ",", ON or TO/FROM ("ON COMMIT REFRESH" is one).
std::string privilegeWords(DdlParser& p);
// grantee, ... (PUBLIC, users, roles)
std::vector<std::string> granteeList(DdlParser& p);
// ON [DIRECTORY] name: the object's name as written.
std::vector<std::string> grantObjectName(DdlParser& p, bool directory);

struct ObjectTarget {
  std::string owner, name, type;
};

// The object a grant is on (ORA-00942 when there is none).
ObjectTarget grantObject(Context& c, const std::vector<std::string>& name, bool directory);
// Every grantee must exist (ORA-01917).
void checkGrantees(Context& c, const std::vector<std::string>& grantees);
// The object privileges that apply to a kind of object.
const std::vector<std::string>& privilegesFor(const std::string& type);
bool isSystemPrivilege(Context& c, const std::string& name);

}  // namespace tarvik::server::ddl
