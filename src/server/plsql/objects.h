#pragma once
// Values of schema object types in PL/SQL: a variable holds a record of the
// type's attributes; in SQL, binds and the client the same value is the text
// form of a SQL object (types/udt.h). These convert between the two.

#include <optional>

#include "server/api.h"
#include "server/types/udt.h"

namespace tarvik::server::plsql {

struct Variable;

// A value as an element or attribute of a SQL object or collection: a
// scalar, or an object variable with its attributes.
types::Datum datumOf(const Variable& v);

// The SQL text of an object variable; nullopt when `v` is no object.
std::optional<Value> objectText(const Variable& v);

// Stores into the object variable `x` what `v` holds when that is an object
// of its type in SQL text form, or NULL; false when `v` is neither.
bool storeObjectText(Variable& x, const Variable& v);

}  // namespace tarvik::server::plsql
