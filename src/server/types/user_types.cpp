// The shapes of object and collection types, read from the source of
// their specifications.

#include "server/engine/catalog.h"
#include "server/engine/sqlite_util.h"
#include "server/sql/parser.h"
#include "server/types/udt.h"

namespace tarvik::server::types {

namespace {

using sql::Parser;

bool startsMethod(const Parser& p) {
  for (const char* w : {"MEMBER", "STATIC", "MAP", "ORDER", "CONSTRUCTOR", "FINAL", "OVERRIDING", "NOT", "PRAGMA",
                        "INSTANTIABLE"})
    if (p.peekKeyword(w)) return true;
  return false;
}

// A type as written in its TYPE part, described; user types are
// described in the owner's schema.
ColumnDesc describeSpec(sqlite3* db, const std::string& owner, Parser& p) {
  sql::TypeSpec spec = p.parseType();
  ColumnInfo info = columnFromType(spec);
  ColumnDesc d = info.describe();
  describeUserType(db, owner, info.typeOwner, d);
  return d;
}

// The attributes up to the first method; the rest of the list is skipped.
void parseAttributes(sqlite3* db, const std::string& owner, Parser& p, UserType& t) {
  p.expectOp("(");
  int depth = 1;
  bool attributes = true;
  while (depth > 0 && !p.atEnd()) {
    if (attributes && !startsMethod(p)) {
      UserType::Attribute a;
      a.name = p.parseName();
      a.type = describeSpec(db, owner, p);
      a.type.name = a.name;
      t.attributes.push_back(std::move(a));
      if (p.acceptOp(",")) continue;
      p.expectOp(")");
      return;
    }
    attributes = false;
    if (p.peekOp("(")) ++depth;
    if (p.peekOp(")")) --depth;
    p.next();
  }
}

UserType parseSpecification(sqlite3* db, const std::string& owner, const std::string& source) {
  Parser p(source);
  if (p.acceptKeyword("CREATE")) {
    if (p.acceptKeyword("OR")) p.expectKeyword("REPLACE");
  }
  p.expectKeyword("TYPE");
  UserType t;
  std::vector<std::string> names = p.parseQualifiedName("type");
  t.owner = names.size() > 1 ? names[0] : owner;
  t.name = names.back();
  p.acceptKeyword("FORCE");
  if (p.acceptKeyword("AUTHID")) p.next();
  if (p.acceptKeyword("UNDER")) {
    std::vector<std::string> super = p.parseQualifiedName("type");
    auto parent = findUserType(db, super.size() > 1 ? super[0] : owner, super.back());
    if (parent) t.attributes = parent->attributes;
    if (p.peekOp("(")) parseAttributes(db, owner, p, t);
    return t;
  }
  if (!p.acceptKeyword("AS")) p.expectKeyword("IS");
  if (p.acceptKeyword("OBJECT")) {
    parseAttributes(db, owner, p, t);
    return t;
  }
  if (p.acceptKeyword("TABLE")) {
    t.kind = UserType::Kind::Table;
  } else {
    t.kind = UserType::Kind::Varray;
    if (p.acceptKeyword("VARYING")) p.expectKeyword("ARRAY");
    else p.expectKeyword("VARRAY");
    p.expectOp("(");
    t.limit = p.typeInteger();
    p.expectOp(")");
  }
  p.expectKeyword("OF");
  t.element = describeSpec(db, owner, p);
  t.element.name = "COLUMN_VALUE";
  return t;
}

}  // namespace

std::optional<UserType> findUserType(sqlite3* db, const std::string& owner, const std::string& name) {
  Stmt st(db, "SELECT text FROM dd_source WHERE owner = ?1 AND name = ?2 AND type = 'TYPE' ORDER BY line");
  st.bind(1, owner).bind(2, name);
  std::string source;
  while (st.step()) source += st.getText(0);
  if (source.empty()) return std::nullopt;
  try {
    return parseSpecification(db, owner, source);
  } catch (const OraError&) {
    return std::nullopt;  // a TYPE part that does not compile has no shape
  }
}

std::optional<UserType> findUserType(sqlite3* db, const std::string& qualified) {
  const size_t dot = qualified.find('.');
  if (dot == std::string::npos) return std::nullopt;
  return findUserType(db, qualified.substr(0, dot), qualified.substr(dot + 1));
}

void describeUserType(sqlite3* db, const std::string& schema, const std::string& typeOwner, ColumnDesc& d) {
  if (d.type != OraType::Object || d.typeName.find('.') != std::string::npos) return;
  const std::string owner = typeOwner.empty() ? schema : typeOwner;
  auto t = findUserType(db, owner, d.typeName);
  if (!t) return;
  d.type = t->isCollection() ? OraType::Collection : OraType::Object;
  d.typeName = t->qualified();
}

Datum::Kind datumKindOf(const ColumnDesc& d) {
  switch (d.type) {
    case OraType::Number: case OraType::Float: case OraType::BinaryFloat: case OraType::BinaryDouble:
      return Datum::Kind::Number;
    case OraType::Raw: case OraType::LongRaw: case OraType::Blob:
      return Datum::Kind::Binary;
    case OraType::Object: return Datum::Kind::Object;
    case OraType::Collection: return Datum::Kind::Collection;
    default: return Datum::Kind::Text;
  }
}

std::vector<ColumnDesc> collectionColumns(sqlite3* db, const UserType& collection) {
  std::vector<ColumnDesc> cols;
  if (collection.element.type == OraType::Object) {
    if (auto element = findUserType(db, collection.element.typeName)) {
      for (const auto& a : element->attributes) cols.push_back(a.type);
      return cols;
    }
  }
  cols.push_back(collection.element);
  return cols;
}

}  // namespace tarvik::server::types
