#pragma once
// SQL object and collection types (CREATE TYPE ... AS OBJECT / AS TABLE OF
// / AS VARRAY) and their values.
//
// A type's shape is read from the source of its TYPE part, so the PL/SQL
// side's CREATE TYPE stays the one place that stores it. A value of such a
// type crosses SQL, binds and columns as one text, the JSON form of a
// Datum:
//   object      {"t":"OWNER.NAME","v":[attribute, ...]}
//   collection  {"t":"OWNER.NAME","v":[element, ...]}
//   number      a JSON number (3.5), text and dates a JSON string,
//   binary      {"x":"hex digits"}, NULL null.
// Attributes and elements of object or collection types nest the same way.
// A NULL object or collection is SQL NULL, not a text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/api.h"
#include "server/engine/hooks.h"

struct sqlite3;

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::types {

// One value inside an object or collection value.
struct Datum {
  enum class Kind { Null, Number, Text, Binary, Object, Collection };
  Kind kind = Kind::Null;
  std::string scalar;        // Number: decimal text; Text: the text; Binary: the bytes
  std::string typeName;      // Object, Collection: "OWNER.NAME"
  std::vector<Datum> items;  // Object: attributes in order; Collection: elements

  bool isNull() const { return kind == Kind::Null; }
  static Datum number(std::string decimal) { return {Kind::Number, std::move(decimal), {}, {}}; }
  static Datum text(std::string s) { return {Kind::Text, std::move(s), {}, {}}; }
  static Datum binary(std::string bytes) { return {Kind::Binary, std::move(bytes), {}, {}}; }
};

std::string encode(const Datum& d);
// nullopt when the text is no encoded object or collection.
std::optional<Datum> decode(std::string_view text);

// The shape of an object or collection type.
struct UserType {
  enum class Kind { Object, Table, Varray };
  Kind kind = Kind::Object;
  std::string owner;
  std::string name;
  struct Attribute {
    std::string name;
    ColumnDesc type;  // a user type: Object or Collection with typeName "OWNER.NAME"
  };
  std::vector<Attribute> attributes;  // Object
  ColumnDesc element;                 // Table, Varray
  int64_t limit = 0;                  // Varray
  std::string qualified() const { return owner + "." + name; }
  bool isCollection() const { return kind != Kind::Object; }
};

// The type `name` in `owner`'s schema (the type's own spelling, upper case
// for plain names); nullopt when there is none.
std::optional<UserType> findUserType(sqlite3* db, const std::string& owner, const std::string& name);
// As above, from "OWNER.NAME".
std::optional<UserType> findUserType(sqlite3* db, const std::string& qualified);

// A column or attribute whose data type is a user type: Object or
// Collection, typeName "OWNER.NAME" (owner defaulting to `schema`). Other
// descriptions stay as they are.
void describeUserType(sqlite3* db, const std::string& schema, const std::string& typeOwner, ColumnDesc& d);

// What a value of this description is inside a Datum.
Datum::Kind datumKindOf(const ColumnDesc& d);

// The SQL functions of object and collection values and the row source of
// collections (ORA_COLL_ROWS), on every connection.
void registerFunctions(sqlite3* db);

// Constructors in SQL: TYPE_NAME(args) and OWNER.TYPE_NAME(args).
std::optional<FunctionBinding> resolveConstructor(ServerSession& s, const std::vector<std::string>& names,
                                                  const std::vector<std::string>& argNames);

// The columns TABLE(collection) gives: the element's attributes for a
// collection of objects, else COLUMN_VALUE. The row source names them
// c0, c1, ... in this order.
std::vector<ColumnDesc> collectionColumns(sqlite3* db, const UserType& collection);

}  // namespace tarvik::server::types
