#pragma once
// Pipelined table functions: PIPE ROW sends a row of the function's
// collection type; the rows sent make the function's value as SQL reads it
// (TABLE(f(...))), the text form of a SQL collection.

#include <string>

#include "server/api.h"
#include "server/types/udt.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::sql {
struct Token;
}

namespace tarvik::server::plsql {

struct Variable;

// The rows of the pipelined function running on this thread, while it runs.
class Pipe {
 public:
  // `returnType` as the function's RETURN names it; PLS-00630 when it is
  // no schema collection type.
  Pipe(ServerSession& s, const std::string& owner, const std::string& returnType, const sql::Token& at);
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // PIPE ROW (v): a row of the collection's element type.
  void send(const Variable& v);
  // The function's value: the collection of the rows sent.
  Variable result() const;

  static Pipe* current();

 private:
  types::Datum rows_;
  ColumnDesc element_;
  Pipe* outer_;
};

}  // namespace tarvik::server::plsql
