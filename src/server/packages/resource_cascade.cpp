#include <set>
#include <vector>

#include "server/packages/resource_schema.h"

namespace tarvik::server::packages {

namespace {

bool mandatory(const std::map<std::string, Row>& rows, const std::string& name) {
  auto it = rows.find(name);
  if (it == rows.end()) return false;
  auto m = it->second.find("MANDATORY");
  return m != it->second.end() && !m->second.isNull() && m->second.raw() == "YES";
}

// The plan and every plan and group its directives lead to.
std::set<std::string> subtree(const Schema& schema, const std::string& plan) {
  std::set<std::string> seen{plan};
  std::vector<std::string> todo{plan};
  while (!todo.empty()) {
    const std::string at = todo.back();
    todo.pop_back();
    for (const auto& [key, row] : schema.directives) {
      if (row.at("PLAN").raw() != at) continue;
      const std::string target = row.at("GROUP_OR_SUBPLAN").raw();
      if (seen.insert(target).second && schema.plans.count(target)) todo.push_back(target);
    }
  }
  return seen;
}

}  // namespace

void deletePlanCascade(Schema& schema, const std::string& plan) {
  const std::set<std::string> below = subtree(schema, plan);
  // checked whole before anything goes: an error leaves the area as it was
  for (const auto& [key, row] : schema.directives) {
    const std::string target = row.at("GROUP_OR_SUBPLAN").raw();
    if (target == plan || !below.count(target) || below.count(row.at("PLAN").raw())) continue;
    if (mandatory(schema.groups, target) || mandatory(schema.plans, target)) continue;
    throw OraError(29388, "plan/consumer_group " + target + " is part of more than one top-plan");
  }
  for (auto it = schema.directives.begin(); it != schema.directives.end();) {
    const std::string& owner = it->second.at("PLAN").raw();
    it = below.count(owner) && !mandatory(schema.plans, owner) ? schema.directives.erase(it) : std::next(it);
  }
  for (const std::string& name : below) {
    if (!mandatory(schema.plans, name)) schema.plans.erase(name);
    if (!mandatory(schema.groups, name)) schema.groups.erase(name);
  }
}

void refuseInternalGroup(bool initial, const std::string& group) {
  if (group != "OTHER_GROUPS") return;
  if (initial) throw OraError(29395, "cannot set the initial consumer group to " + group);
  throw OraError(29397, "cannot grant/revoke switch privilege for " + group);
}

}  // namespace tarvik::server::packages
