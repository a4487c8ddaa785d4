#pragma once
// The Resource Manager's groups, plans and directives as a pending area
// holds them (DBMS_RESOURCE_MANAGER), and the changes made on them whole.

#include <map>
#include <string>

#include "server/api.h"

namespace tarvik::server::packages {

using Row = std::map<std::string, Value>;

// The groups, plans and directives (keyed by plan and group or subplan).
struct Schema {
  std::map<std::string, Row> groups;
  std::map<std::string, Row> plans;
  std::map<std::string, Row> directives;
};

inline std::string directiveKey(const std::string& plan, const std::string& target) {
  return plan + '\x1f' + target;
}

// DELETE_PLAN_CASCADE: the plan, its directives and what they lead to, but
// for mandatory groups and plans; ORA-29388 (and nothing deleted) when a
// group or plan below it is part of another top-plan too.
void deletePlanCascade(Schema& schema, const std::string& plan);

// OTHER_GROUPS is the resource manager's own: no user starts in it
// (ORA-29395) and no switch privilege names it (ORA-29397).
void refuseInternalGroup(bool initial, const std::string& group);

}  // namespace tarvik::server::packages
