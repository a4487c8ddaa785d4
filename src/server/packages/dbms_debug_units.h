#pragma once
// The stored unit a breakpoint names, as it is now.

#include <optional>
#include <set>
#include <string>

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::packages {

struct UnitSource {
  std::string stamp;    // moves with every compile of the unit
  std::set<int> lines;  // the lines a statement starts on
};

// The unit of namespace `ns` (1 specs and standalone units, 2 bodies,
// 3 triggers); nullopt when there is none.
std::optional<UnitSource> unitSource(ServerSession& s, int ns, const std::string& owner, const std::string& name);

// A unit type's namespace as above (0 for none), and its LIBUNITTYPE
// (-1 for a type DBMS_DEBUG has no number for).
int namespaceOf(const std::string& type);
int libunittypeOf(const std::string& type);

}  // namespace tarvik::server::packages
