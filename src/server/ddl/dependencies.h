#pragma once
// The dependency records of views and synonyms: what a name refers to,
// here or through a database link, as the dependency views show it.

#include <string>
#include <vector>

#include "server/ddl/context.h"
#include "server/sql/ast.h"

namespace tarvik::server::ddl {

// Records that the dependant (owner, name, type) refers to `names`
// (NAME or OWNER.NAME) through `link` ("" for this database). A local
// name that is a synonym gives a record of the synonym and, unless the
// dependant is a synonym itself, one of what it stands for; a name that
// does not resolve is NON-EXISTENT. A remote name
// without an owner belongs to the link's user. `seen` keeps one record per
// referenced object.
void recordReference(Context& c, const std::string& owner, const std::string& name, const std::string& type,
                     const std::vector<std::string>& names, const std::string& link,
                     std::vector<std::string>& seen);

// The tables, views and synonyms a query names in its FROM clauses and
// subqueries, in the order written.
std::vector<const sql::TableRef*> queryTables(const sql::Select& query);

// Records what a view's or materialized view's query names: every table,
// view or synonym in its FROM clauses and subqueries, once each.
void recordQueryReferences(Context& c, const std::string& owner, const std::string& name, const std::string& type,
                           const sql::Select& query);

}  // namespace tarvik::server::ddl
