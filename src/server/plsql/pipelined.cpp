#include "server/plsql/pipelined.h"

#include "server/plsql/objects.h"
#include "server/plsql/runner.h"

namespace tarvik::server::plsql {

namespace {

thread_local Pipe* tPipe = nullptr;

}  // namespace

Pipe::Pipe(ServerSession& s, const std::string& owner, const std::string& returnType, const sql::Token& at)
    : outer_(tPipe) {
  std::optional<types::UserType> type;
  if (auto o = s.resolveObject({returnType}, false); o && o->type == "TYPE")
    type = types::findUserType(s.db(), o->owner, o->name);
  else
    type = types::findUserType(s.db(), owner, returnType);
  if (!type || !type->isCollection())
    throw OraError(6550, "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) +
                             ":\nPLS-00630: pipelined functions must have a supported collection return type");
  rows_.kind = types::Datum::Kind::Collection;
  rows_.typeName = type->qualified();
  element_ = type->element;
  tPipe = this;
}

Pipe::~Pipe() { tPipe = outer_; }

Pipe* Pipe::current() { return tPipe; }

void Pipe::send(const Variable& v) {
  if (v.record && v.record->objectType.empty() && element_.type == OraType::Object) {
    // a record's fields in order make the element object
    types::Datum row;
    row.kind = types::Datum::Kind::Object;
    row.typeName = element_.typeName;
    for (const auto& f : v.record->fields) row.items.push_back(datumOf(f));
    rows_.items.push_back(std::move(row));
    return;
  }
  if ((v.record && v.record->objectType.empty()) || v.coll || v.cursor)
    throw OraError(6550, "PLS-00382: expression is of wrong type");
  rows_.items.push_back(datumOf(v));
}

Variable Pipe::result() const {
  Variable v;
  v.value = Value::text(types::encode(rows_));
  return v;
}

}  // namespace tarvik::server::plsql
