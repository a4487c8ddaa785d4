#pragma once
// Expression trees the parser builds for the statements it rewrites.

#include <vector>

#include "server/sql/ast.h"

namespace tarvik::server::sql {

// The conjunction of the non-null parts: null when there are none, the part
// itself when there is one.
ExprPtr allOf(std::vector<ExprPtr> parts);

}  // namespace tarvik::server::sql
