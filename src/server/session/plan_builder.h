#pragma once
// The execution plan EXPLAIN PLAN writes: SQLite's own query plan of the
// translated statement, told in Oracle's operations (TABLE ACCESS, INDEX,
// NESTED LOOPS, HASH JOIN, SORT, VIEW, UNION-ALL, FILTER, COUNT ...), with
// the objects it reads and estimates from the tables' row counts.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/engine/catalog.h"
#include "server/sql/ast.h"

namespace tarvik::server {

class ServerSession;

// One line of the plan, in the order of its ID (0, 1, 2 ...).
struct PlanLine {
  int id = 0;
  int parentId = -1;  // -1 for the statement's own line
  int depth = 0;
  int position = 0;   // among its siblings from 1; the cost on line 0
  std::string operation, options;
  std::string objectOwner, objectName, objectType;
  std::optional<int64_t> cost, cardinality, bytes, cpuCost, ioCost;
};

// What the plan is built from: the statement explained, the SQLite SELECT
// its translation ran (for DML the rows it writes), and the translator's
// table aliases.
struct PlanSource {
  const sql::Statement* statement = nullptr;
  std::string sqliteSelect;  // empty for an INSERT ... VALUES without a query
  std::map<std::string, ObjectInfo> aliases;
  std::optional<ObjectInfo> target;  // the table an INSERT, UPDATE or DELETE writes
};

std::vector<PlanLine> BuildExecutionPlan(ServerSession& session, const PlanSource& source);

}  // namespace tarvik::server
