#pragma once
// Oracle's number for the kind of a statement (V$SESSION.COMMAND, as
// AUDIT_ACTIONS numbers them): 2 INSERT, 3 SELECT, 47 PL/SQL EXECUTE...

#include <string_view>

namespace tarvik::server {

// The number of the statement `sql` begins; 0 when it is none Oracle numbers.
int commandType(std::string_view sql);

}  // namespace tarvik::server
