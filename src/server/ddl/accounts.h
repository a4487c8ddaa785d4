#pragma once
// What the statements on users, roles and privileges share.

#include <string>

#include "server/ddl/context.h"
#include "server/ddl/ddl_parser.h"

namespace tarvik::server::ddl {

// A password as written, quoted or not (ORA-00988 when there is none).
std::string passwordText(DdlParser& p);
bool isRole(Context& c, const std::string& name);
// GRANT ... IDENTIFIED BY: creates the user with the password (CREATE USER)
// or sets an existing user's password (ALTER USER unless it is the caller).
void identifyUser(Context& c, const std::string& name, const std::string& password);
// Removes a user's or role's privileges, role grants, quotas and USER$ row.
void dropGrantee(Context& c, const std::string& name);

}  // namespace tarvik::server::ddl
